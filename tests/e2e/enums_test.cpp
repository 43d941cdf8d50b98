// Enumerations and booleans through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

using kvtest::RunProgram;

namespace {

using kvtest::Case;

// Color and Paint with the items red, green, blue; Light with green, yellow;
// c = red, d = blue, p = green (of Paint), e = c, b = true, f = false.
const std::string kVars = KV_TEST_DATA "/enums_vars.kv";

using kvtest::Check;

// Item indexes count from 1 and wrap round at both ends. In Color, with three items, 0 gives the
// third (blue), -1 the second (green), 4 the first (red), and -7 the second again, since -7 + 9 =
// 2. The next item after the last and the one before the first follow the same circle.
TEST(KvrunEnums, ValuesAndBuiltIns)
{
    Check({
        {{"-d", kVars, "-x", "enumText(c)", "-x", "enumText(d)", "-x", "enumText(e)", "-x", "enumText(b)"},
         "red\nblue\nred\ntrue\n", "", 0},
        {{"-d", kVars, "-x", "enumCount(Color)", "-x", "enumIndex(Color, d)", "-x", "enumIndex(Light, green)"},
         " 3\n 3\n 1\n", "", 0},
        {{"-d", kVars, "-x", "enumText(enumNext(d))", "-x", "enumText(enumPrev(c))", "-x", "enumText(enumFirst(Light))",
          "-x", "enumText(enumLast(Light))"},
         "red\nblue\ngreen\nyellow\n", "", 0},
        {{"-d", kVars, "-x", "enumText(enumItem(Color, 0))", "-x", "enumText(enumItem(Color, -1))", "-x",
          "enumText(enumItem(Color, 4))", "-x", "enumText(enumItem(Color, -7))"},
         "blue\ngreen\nred\ngreen\n", "", 0},
        {{"-d", kVars, "-x", "enumItems(Color)"}, "red,green,blue\n", "", 0},
    });
}

// A raise makes the outcome of a condition visible: its text and position show which branch ran.
// The position is the one just after the call: in the case with "b and not f" the raise takes
// characters 21 to 30, so the error is at 31. In the last case c is red, which Light lacks, so its
// index is 0 until c becomes green.
TEST(KvrunEnums, AssignmentsComparisonsAndBooleans)
{
    Check({
        // two types with the same item names share the items
        {{"-d", kVars, "-e", "c = p; if c = green then raise('shared items') _if"}, "", "error 152 at 47: shared items\n", 1},
        {{"-d", kVars, "-e", "c = blue; if c <> blue then raise('no') else raise('blue') _if"}, "",
         "error 152 at 59: blue\n", 1},
        {{"-d", kVars, "-e", "if d in (red, blue) then raise('in') _if"}, "", "error 152 at 37: in\n", 1},
        {{"-d", kVars, "-e", "if b and not f then raise('b') _if"}, "", "error 152 at 31: b\n", 1},
        {{"-d", kVars, "-e", "b = {1 > 2}; if b then raise('t') else raise('f') _if"}, "", "error 152 at 50: f\n", 1},
        {{"-d", kVars, "-e", "f = true; if f then raise('now true') _if"}, "", "error 152 at 38: now true\n", 1},
        // Values of a type that shares an item (green) with Color: they mix,
        // but Color holds only its own items.
        {{"-d", kVars, "-e", "c = yellow"}, "", "error 253 at 5: expected enumeration variable of type \"main::Color\" to the left from cursor, \"main::red\", \"main::green\", \"main::blue\"\n", 1},
        {{"-d", kVars, "-e", "if c = yellow then raise('equal') else raise('unequal') _if"}, "", "error 152 at 56: unequal\n", 1},
        {{"-d", kVars, "-x", "enumIndex(Light, c)", "-e", "c = green", "-x", "enumIndex(Light, c)"}, " 0\n 1\n", "", 0},
    });
}

// The wrapping of indexes needs at least one item. With none, enumItem reports the empty range 1
// .. 0, and enumFirst fails the same way as a request for item 1. The item list of such a type is
// an empty text, hence the second line break in the expected output.
TEST(KvrunEnums, DeclarationErrorsAndEmptyTypes)
{
    Check({
        {{"-d", KV_TEST_DATA "/enums_duplicate.kv"}, "", "error 6 at 15: Duplicate name: \"a\"\n", 1},
        {{"-d", KV_TEST_DATA "/enums_empty.kv", "-x", "enumCount(None)", "-x", "enumItems(None)"}, " 0\n\n", "", 0},
        // an empty type has no item to give
        {{"-d", KV_TEST_DATA "/enums_empty.kv", "-x", "enumText(enumItem(None, 5))"}, "",
         "error 18 at 26: Parameter must be in [ 1 .. 0 ], but is equal to 5\n", 1},
        {{"-d", KV_TEST_DATA "/enums_empty.kv", "-x", "enumText(enumFirst(None))"}, "",
         "error 18 at 24: Parameter must be in [ 1 .. 0 ], but is equal to 1\n", 1},
    });
}

// Items of another module are written with its name in front, yet enumText gives the bare item
// name. The raise takes its text from k itself, so it also shows that the assignment reached the
// variable.
TEST(KvrunEnums, ItemsAndVariablesOfOtherModules)
{
    // module Pal exports the type Hue = (cyan, magenta), its items and h = magenta; k = Pal::h
    const std::string mods = KV_TEST_DATA "/enums_modules.kv";
    Check({
        {{"-d", mods, "-x", "enumText(k)", "-x", "enumText(Pal::h)", "-x", "enumIndex(Pal::Hue, Pal::cyan)"},
         "magenta\nmagenta\n 1\n", "", 0},
        {{"-d", mods, "-e", "k = Pal::cyan; if k = Pal::cyan then raise(enumText(k)) _if"}, "",
         "error 152 at 56: cyan\n", 1},
    });
}

TEST(KvrunEnums, FieldsOfRecords)
{
    // This text is placed between single quotes in define, so it must contain none itself.
    const std::string decl = "Color = Enum(red, blue); P = record k = Color; b = true _record; p = P";
    // The define is an -e of its own, so that p exists before the next text uses it. In the second
    // case nothing sets p.b: the branch runs only because the field starts as the true given in
    // the record.
    Check({
        {{"-e", "define('" + decl + "')", "-e", "p.k = blue; p.b = false", "-x", "enumText(p.k)", "-x", "enumText(p.b)"},
         "blue\nfalse\n", "", 0},
        {{"-e", "define('" + decl + "')", "-e", "if p.b then p.k = blue _if", "-x", "enumText(p.k)"}, "blue\n", "", 0},
    });
}

TEST(KvrunEnums, FileAndFolderExistence)
{
    const std::string data = KV_TEST_DATA;
    // Six checks are joined with "and", so one wrong answer skips the raise and the run ends
    // without the expected error. kVars is a file and data a folder, and each is tried with both
    // functions.
    const std::string cond = "fileExists('" + kVars + "') and not fileExists('" + data + "') and folderExists('" + data +
                             "') and not folderExists('" + kVars + "') and not folderExists('') and not fileExists('" +
                             data + "/no such file')";
    // The paths are part of the program text, so the error position changes with the place of the
    // data folder. That is why only the end of the message is compared, not the whole line as
    // Check does.
    auto r = RunProgram(KV_KVRUN, {"-e", "if " + cond + " then raise('as expected') _if"});
    EXPECT_NE(r.err.find(": as expected\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
}

// These settings are built in, so no file is declared and the error names their type and items
// without a module. With the status off noise(1) is exactly 0, which gives a fixed text to
// compare. The item "on" belongs to a type that shares nothing with uniform and gauss, and its
// error falls after the 14-character text, at 15; yellow, whose type shares green with Color, is
// reported at its first letter.
TEST(KvrunEnums, NoiseSettings)
{
    Check({
        {{"-x", "enumText(noiseStatus)", "-x", "enumText(noiseType)"}, "on\nuniform\n", "", 0},
        {{"-e", "noiseStatus = off", "-x", "noise(1)", "-x", "enumText(noiseStatus)"}, " 0\noff\n", "", 0},
        {{"-e", "noiseType = gauss", "-x", "enumText(noiseType)"}, "gauss\n", "", 0},
        {{"-e", "noiseType = on"}, "", "error 253 at 15: expected enumeration variable of type \"UniformGauss\" to the left from cursor, \"uniform\", \"gauss\"\n", 1},
    });
}

} // namespace
