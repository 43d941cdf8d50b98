// Unusual and hostile program text through kvrun: every case here once
// crashed, lost data or gave a wrong result or message.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using kvtest::Case;
using kvtest::Check;
using kvtest::RunProgram;

namespace {

// Writes text into the file and gives its path.
std::string Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> With(const std::string& decl, std::vector<std::string> args)
{
    args.insert(args.begin(), {"-d", decl});
    return args;
}

TEST(Hostile, RangesThatBeginWithAName)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv",
                                "lo = 2; hi = 5; s = 'science'; k = 0; x = 0; total = 0; "
                                "P = record v = 3 _record; p = P");
    Check({
        {With(d, {"-e", "for k = lo..hi do total = total + k _for", "-x", "total"}), " 14\n", "", 0},
        {With(d, {"-e", "for x = lo..hi step 1.5 do total = total + x _for", "-x", "total"}), " 10.5\n", "", 0},
        {With(d, {"-x", "s[lo..hi]", "-x", "s[p.v..hi]"}), "cien\nien\n", "", 0},
        {With(d, {"-x", "sum(k)for(k = lo..hi)", "-x", "product(k)for(k = lo..hi)"}), " 14\n 120\n", "", 0},
        {With(d, {"-x", "integral(x, x = lo..hi, 10)", "-x", "root(x - 3, x = lo..hi, 60)"}), " 10.5\n 3\n", "", 0},
        {With(d, {"-e", "if 3 in [lo..hi] and 3 in (lo..hi) then raise('in') _if"}), "", "error 152 at 52: in\n", 1},
        {With(d, {"-e", "x = random(lo..hi); if x >= lo and x < hi then raise('drawn') _if"}), "",
         "error 152 at 62: drawn\n", 1},
        // A field still follows its record after one ".".
        {With(d, {"-e", "p.v = 4", "-x", "p.v", "-x", "sum(k)for(k = p.v..hi)"}), " 4\n 9\n", "", 0},
        {With(d, {"-x", "p..v"}), "", "error 2 at 2: Invalid symbol\n", 1},
    });
}

TEST(Hostile, QuotesOfTheOtherKindInsideALiteral)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv", "s = \"it's\"; t = 'say \"hi\"'; u = \"don't\" + ' ' + \"won't\";\r\n"
                                              "c: raise(\"it's\"   +   ' done') // a comment\r\n _command");
    Check({
        {With(d, {"-x", "s", "-x", "t", "-x", "u"}), "it's\nsay \"hi\"\ndon't won't\n", "", 0},
        {{"-x", "\"it's\" + \" and \" + \"that's\""}, "it's and that's\n", "", 0},
        {{"-x", "length(\"'\")"}, " 1\n", "", 0},
        // A command keeps such a literal in its stored text.
        {With(d, {"-e", "c"}), "", "error 152 at 104: it's done\n", 1},
        {{"-e", "act(\"it's)"}, "", "error 112 at 5: Unclosed string\n", 1},
    });
    // A long run of alternating quotes is read without recursion: literals
    // one after the other, which no rule takes.
    std::string many = "x = '";
    for (int i = 0; i < 200000; ++i) many += "\"'";
    auto r = RunProgram(KV_KVRUN, {"-d", Write(dir / "many.kv", many)});
    EXPECT_EQ(r.err.rfind("error ", 0), 0u) << r.err;
    EXPECT_EQ(r.status, 1);
}

TEST(Hostile, ModulesAreNotReplacedOrLost)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv",
                                "module A: x = 1; ca: rename module A to Q _command _module; "
                                "module B: y = 2 _module; names = Array[1..4] of String; s = 'str'; n = 5; "
                                "c: rename c to d _command; g: n = 1 _command; f: copy g to f _command; "
                                "k: act('delete k') _command");
    const std::string listing = "listModules() to names";
    Check({
        // Each refusal changes nothing.
        {With(d, {"-e", "rename module A to B", "-x", "B::y"}), "", "error 6 at 20: Duplicate name: \"B\"\n", 1},
        {With(d, {"-e", "try copy module A to B _try", "-x", "B::y", "-x", "A::x"}), " 2\n 1\n", "", 0},
        {With(d, {"-e", "try rename module main to C _try; " + listing, "-x", "names[1] + names[2] + names[3]",
                  "-x", "n"}),
         "main::A::B::\n 5\n", "", 0},
        {With(d, {"-e", "rename module main to C"}), "", "error 137 at 15: Impossible use \"main\"\n", 1},
        {With(d, {"-e", "copy module A to main"}), "", "error 137 at 18: Impossible use \"main\"\n", 1},
        {With(d, {"-e", "try rename n to s _try", "-x", "n", "-x", "s"}), " 5\nstr\n", "", 0},
        {With(d, {"-e", "copy n to s"}), "", "error 6 at 11: Duplicate name: \"s\"\n", 1},
        {With(d, {"-e", "delete main"}), "", "error 137 at 8: Impossible use \"main\"\n", 1},
        // An object or module named twice is deleted once.
        {With(d, {"-e", "delete n, n, A, A", "-x", "s"}), "str\n", "", 0},
        // What may be done still is.
        {With(d, {"-e", "copy module main to C; rename module A to Z; " + listing, "-x",
                  "names[1] + names[2] + names[3] + names[4]", "-x", "C::n + Z::x"}),
         "main::Z::B::C::\n 6\n", "", 0},
        // Running commands are neither renamed, replaced nor deleted.
        {With(d, {"-e", "c"}), "", "error 137 at 145: Impossible use \"rename\"\n", 1},
        {With(d, {"-e", "A::ca"}), "", "error 137 at 36: Impossible use \"rename\"\n", 1},
        {With(d, {"-e", "f"}), "", "error 137 at 194: Impossible use \"copy\"\n", 1},
        {With(d, {"-e", "k"}), "", "error 104 at 8: Attempt to delete running command \"k\"\n", 1},
    });
}

TEST(Hostile, UnsetStringArrayElements)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv",
                                "sa = Array[1..3] of String; sb = Array[1..1] of String; "
                                "procedure put(var s: Array of String, i) s[i] = '' _procedure");
    Check({
        {With(d, {"-x", "sa[2]"}), "", "error 76 at 1: Undefined value\n", 1},
        {With(d, {"-e", "sa[2] = ''", "-x", "'[' + sa[2] + ']'"}), "[]\n", "", 0},
        {With(d, {"-e", "put(sa, 3)", "-x", "'[' + sa[3] + ']'", "-x", "sa[1]"}), "[]\n",
         "error 76 at 1: Undefined value\n", 1},
        // A copy keeps which elements are set.
        {With(d, {"-e", "sa[1] = 'a'; sb = sa", "-x", "sb[1]", "-x", "sb[2]"}), "a\n", "error 76 at 1: Undefined value\n", 1},
    });
}

TEST(Hostile, EnumerationsThatShareItems)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv",
                                "Color = Enum(red, green, blue); Traffic = Enum(red, amber, green); "
                                "Light = Enum(on, off); c = Color; t = Traffic(green); l = Light");
    Check({
        {With(d, {"-e", "c = t", "-x", "c"}), "green\n", "", 0},
        {With(d, {"-e", "if c = t then raise('same') else raise('other') _if"}), "", "error 152 at 48: other\n", 1},
        {With(d, {"-e", "t = red; if c = t then raise('same') _if"}), "", "error 152 at 37: same\n", 1},
        {With(d, {"-e", "t = amber; c = t"}), "",
         "error 253 at 16: expected enumeration variable of type \"main::Color\" to the left from cursor, "
         "\"main::red\", \"main::green\", \"main::blue\"\n",
         1},
        // Types without a common item still do not mix.
        {With(d, {"-e", "c = l"}), "",
         "error 253 at 6: expected enumeration variable of type \"main::Color\" to the left from cursor, "
         "\"main::red\", \"main::green\", \"main::blue\"\n",
         1},
        {With(d, {"-x", "enumIndex(Color, amber)", "-x", "enumIndex(Traffic, c)", "-x", "enumIndex(Color, t)",
                  "-x", "enumIndex(Color, on)"}),
         " 0\n 1\n 2\n 0\n", "", 0},
        {With(d, {"-x", "enumText(enumItem(Color, 1000001))", "-x", "enumText(enumItem(Color, infinity))"}), "green\n",
         "error 18 at 34: Parameter must be in [ -1.18973149535723E+4932 .. 1.18973149535723E+4932 ], but is equal "
         "to infinity\n",
         1},
    });
}

TEST(Hostile, NumbersAtTheirEdges)
{
    Check({
        // The factorial of n rounded.
        {{"-x", "(-0.4)!", "-x", "(-0.5)!", "-x", "2.5!", "-x", "0.4!!"}, " 1\n 1\n 2\n 1\n", "", 0},
        {{"-x", "(-0.6)!"}, "", "error 18 at 4: Parameter must be in [ 0 .. 2.147483647E+9 ], but is equal to -0.6\n", 1},
        // Operations without a value are invalid, not divisions by zero or overflows.
        {{"-x", "infinity/infinity"}, "", "error 88 at 16: Invalid floating point operation\n", 1},
        {{"-x", "infinity - infinity"}, "", "error 88 at 19: Invalid floating point operation\n", 1},
        {{"-x", "infinity*0"}, "", "error 88 at 10: Invalid floating point operation\n", 1},
        {{"-x", "0/0"}, "", "error 16 at 2: Dividing by zero\n", 1},
        {{"-x", "infinity + 1", "-x", "1/infinity"}, "infinity\n 0\n", "", 0},
        // A complex divisor without a value is a failed division, as a zero one is in ctg.
        {{"-x", "<1, 1> / (<5, 0> * <-infinity, 0>)"}, "<1.1E+309,1.1E+309>\n", "", 0},
        // A literal beyond the 80-bit range overflows, as arithmetic does.
        {{"-x", "1.2e4932"}, "", "error 89 at 1: Floating point overflow\n", 1},
        {{"-e", "sleep(-1.2e4932)"}, "", "error 89 at 8: Floating point overflow\n", 1},
        {{"-x", "1e-5000"}, " 0\n", "", 0},
    });
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv", "x = 0");
    // Steps that cannot move the sum's value name one range.
    const std::string range = "Parameter must be in [ 3.64519953188247E-4951 .. 1E+4500 ]";
    Check({
        {With(d, {"-x", "sum(x)for(x = 0..1, step = 0)"}), "", "error 18 at 29: " + range + ", but is equal to 0\n", 1},
        {With(d, {"-x", "sum(x)for(x = 0..1, step = -1)"}), "", "error 18 at 30: " + range + ", but is equal to -1\n", 1},
    });
}

TEST(Hostile, LongStringsAreRefusedBeforeTheyGrow)
{
    // 5 * 2^26 quotes, whose entities would need more than 2^31 - 1 bytes:
    // refused before the text is made (about 1 GB of memory for a moment).
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv", "s = \"'''''\"; k = 0");
    Check({
        {With(d, {"-e", "for k = 1..26 do s = s + s _for", "-x", "length(s)", "-x", "length(encodeQuotes(s))"}),
         " 3.3554432E+8\n", "error 70 at 22: Too long string\n", 1},
    });
}

TEST(Hostile, RecursionThroughRunningText)
{
    kvtest::TempDir dir;
    const std::string d = Write(dir / "d.kv",
                                "depth = 0; deeper: depth = depth + 1; act('deeper') _command");
    Check({
        {With(d, {"-e", "maxRecursionDepth = 50; try deeper _try", "-x", "depth"}), " 52\n", "", 0},
        {With(d, {"-e", "maxRecursionDepth = 50; deeper"}), "",
         "error 102 at 52: Function or command is called through itself more then  50 times\n", 1},
    });
    // With the limit at its largest the native stack stops it, with the same
    // error and how deep the calls nested.
    kvtest::CheckStoppedByStack(With(d, {"-e", "maxRecursionDepth = 2147483647; deeper"}));
}

TEST(Hostile, MessagesSayWhatHappened)
{
    std::string deep(700, '(');
    deep += "1" + std::string(700, ')');
    kvtest::TempDir dir;
    const std::string d = Write(dir / "deep.kv", "x = " + deep);
    const std::string pf = Write(dir / "pf.kv",
                                 "y = 0; shift(x) = x + 10; function sq(x): Number result = x * x _function; "
                                 "function apply(function f(x): Number, v): Number result = f(v) _function; "
                                 "function applyE(expression e(x), v): Number result = e(v) _function");
    Check({
        // One message for a text nested too deeply, however it is read.
        {{"-x", deep}, "", "error 107 at 600: Error: text nested too deeply\n", 1},
        {{"-e", "sleep(" + deep + ")"}, "", "error 107 at 605: Error: text nested too deeply\n", 1},
        {{"-d", d}, "", "error 107 at 604: Error: text nested too deeply\n", 1},
        // Statements that belong to subprograms.
        {{"-e", "return"}, "", "error 137 at 6: Impossible use \"return\"\n", 1},
        {{"-e", "local x = 1"}, "", "error 137 at 7: Impossible use \"local\"\n", 1},
        // Expected items are the language's, never the names of its routines.
        {{"-d", Write(dir / "l.kv", "procedure p() local x = <1, 2> 3 _procedure")}, "",
         "error 1 at 32: Invalid symbol; expected \"^\", \"*\", \"/\", \"+\", \"-\", \";\", \"_procedure\"\n", 1},
        // An expression function is no function of numbers, and the other way round.
        {With(pf, {"-e", "y = apply(shift, 1)"}), "", "error 124 at 11: Invalid signature of function or procedure\n", 1},
        {With(pf, {"-e", "y = applyE(sq, 1)"}), "", "error 124 at 12: Invalid signature of function or procedure\n", 1},
        {With(pf, {"-x", "apply(sq, 3) + applyE(shift, 1)"}), " 20\n", "", 0},
    });
}

TEST(Hostile, KvrunArguments)
{
    kvtest::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const std::string y = Write(dir / "y.kv", "y = 1; y = 2");
    const std::string x = Write(dir / "x.kv", "x = 1");
    std::filesystem::create_directory(dir / "sub");
    Write(dir / "sub/x.kv", "x = 2");
    Check({
        {{"-x", ""}, "", "error 1 at 1: Invalid symbol; expected value\n", 1},
        {{"-d", dir / "folder"}, "", "kvrun: cannot read " + dir / "folder" + ": it is a folder\n", 1},
        {{"--pack", dir / "o.kvx", dir / "folder"}, "", "kvrun: cannot read " + dir / "folder" + ": it is a folder\n", 1},
        // The file of an error among several is named.
        {{"-d", x, "-d", y}, "", "kvrun: " + y + ": error 6 at 8: Duplicate name: \"y\"\n", 1},
        {{"-d", y}, "", "error 6 at 8: Duplicate name: \"y\"\n", 1},
        {{"--pack", dir / "o.kvx", x, y}, "", "kvrun: " + y + ": error 6 at 8: Duplicate name: \"y\"\n", 1},
        // Module names are the whole stem and must be names, one file each.
        {{"--pack", dir / "o.kvx", Write(dir / "a.b.kv", "")}, "", "kvrun: " + dir / "a.b.kv" + ": \"a.b\" is not a module name\n", 1},
        {{"--pack", dir / "o.kvx", Write(dir / ".hidden", "")}, "", "kvrun: " + dir / ".hidden" + ": \".hidden\" is not a module name\n", 1},
        {{"--pack", dir / "o.kvx", Write(dir / "a::b.kv", "")}, "", "kvrun: " + dir / "a::b.kv" + ": \"a::b\" is not a module name\n", 1},
        {{"--pack", dir / "o.kvx", Write(dir / "if.kv", "")}, "", "kvrun: " + dir / "if.kv" + ": \"if\" is not a module name\n", 1},
        {{"--pack", dir / "o.kvx", x, dir / "sub/x.kv"}, "", "kvrun: " + dir / "sub/x.kv" + ": a file of module x was given before\n", 1},
    });
}

TEST(Hostile, CodePagesFollowTheUiLanguage)
{
    kvtest::TempDir dir;
    const std::string ru = Write(dir / "ru.kv", "s = 'привет'");
    Check({
        {{"-RU", "-x", "'привет'", "-x", "length('привет')"}, "привет\n 6\n", "", 0},
        {{"/ru", "-d", ru, "-x", "s + '!'"}, "привет!\n", "", 0},
        {{"-DE", "-x", "'müde'"}, "müde\n", "", 0},
        {{"-x", "'привет'"}, "",
         "kvrun: -x text: the character \"п\" (U+043F) at position 2 cannot be written in the code page "
         "Windows-1252 (-RU chooses Windows-1251)\n",
         1},
        {{"-d", ru}, "",
         "kvrun: " + ru + ": the character \"п\" (U+043F) at position 6 cannot be written in the code page "
         "Windows-1252 (-RU chooses Windows-1251)\n",
         1},
        {{"-RU", "-x", "'ü'"}, "",
         "kvrun: -x text: the character \"ü\" (U+00FC) at position 2 cannot be written in the code page "
         "Windows-1251 (-EN or -DE chooses Windows-1252)\n",
         1},
        {{"-RU", "-x", "'😀'"}, "",
         "kvrun: -x text: the character \"😀\" (U+1F600) at position 2 cannot be written in the code page "
         "Windows-1251\n",
         1},
        // Messages come in the UI language too.
        {{"-RU", "-x", "1/0"}, "", "error 16 at 2: Деление на ноль\n", 1},
        {{"-DE", "-x", "1/0"}, "", "error 16 at 2: Division durch Null\n", 1},
        // Two Cyrillic file names no longer become one module.
        {{"-RU", "--pack", dir / "o.kvx", Write(dir / "при.kv", ""), Write(dir / "вет.kv", "")}, "",
         "kvrun: " + dir / "при.kv" + ": \"при\" is not a module name\n", 1},
    });
}

} // namespace
