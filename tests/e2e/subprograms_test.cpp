// Procedures and functions with parameters, results and locals of every
// kind, procedural parameters, literal words, imports, recursion, and
// subprograms saved in application files, through the real Kivrel.syn and
// kvrun.
#include <gtest/gtest.h>

#include <fstream>

#include <string>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using kvtest::Case;
using kvtest::Check;

std::string Data(const std::string& name)
{
    return std::string(KV_TEST_DATA) + "/subprograms_" + name + ".kv";
}

const std::string kParams = Data("params");
const std::string kResults = Data("results");
const std::string kProc = Data("procedural");
const std::string kWords = Data("words");
const std::string kRec = Data("recursion");
const std::string kLocals = Data("locals");
const std::string kLib = Data("library");

TEST(Subprograms, ByValueLeavesTheArgumentAlone)
{
    Check({
        {{"-d", kParams, "-e", "numV(n)", "-x", "n"}, " 1\n", "", 0},
        {{"-d", kParams, "-e", "strV(s)", "-x", "s"}, "abc\n", "", 0},
        {{"-d", kParams, "-e", "boolV(flag)", "-x", "enumText(flag)"}, "true\n", "", 0},
        {{"-d", kParams, "-e", "cplxV(z)", "-x", "z"}, "<1,2>\n", "", 0},
        {{"-d", kParams, "-e", "enumV(c)", "-x", "enumText(c)"}, "green\n", "", 0},
        // A record by value is a copy: neither field changes.
        {{"-d", kParams, "-e", "pt.x = 1; recV(pt)", "-x", "pt.x", "-x", "pt.label"}, " 1\np\n", "", 0},
        // A by-value parameter handed on by reference: only the copy changes.
        {{"-d", kParams, "-e", "n = 3; valThenRef(n)", "-x", "n"}, " 3\n", "", 0},
        // Values that are no variables are fine by value.
        {{"-d", kParams, "-e", "numV(n + 1); strV('x'); cplxV(<0, 1>); enumV(blue); boolV(true)", "-x", "n"},
         " 1\n", "", 0},
    });
}

TEST(Subprograms, ByReferenceChangesTheArgument)
{
    Check({
        {{"-d", kParams, "-e", "numR(n)", "-x", "n"}, " 99\n", "", 0},
        {{"-d", kParams, "-e", "strR(s)", "-x", "s"}, "abcdef\n", "", 0},
        {{"-d", kParams, "-e", "boolR(flag)", "-x", "enumText(flag)"}, "false\n", "", 0},
        // (1 + 2i) * i = -2 + i
        {{"-d", kParams, "-e", "cplxR(z)", "-x", "z"}, "<-2,1>\n", "", 0},
        {{"-d", kParams, "-e", "enumR(c)", "-x", "enumText(c)"}, "blue\n", "", 0},
        {{"-d", kParams, "-e", "enumR(c); enumR(c)", "-x", "enumText(c)"}, "red\n", "", 0},
        {{"-d", kParams, "-e", "pt.x = 1; recR(pt)", "-x", "pt.x", "-x", "pt.label"}, " 6\nmoved\n", "", 0},
        // Arrays and tables are always passed by reference.
        {{"-d", kParams, "-e", "arrN(va); arrS(vs); arrZ(vz); tab(t)", "-x", "va[2]", "-x", "vs[1]", "-x", "vz[2]",
          "-x", "t[1]", "-x", "t(0.5)"},
         " 7\none\n<3,-4>\n 10\n 5\n", "", 0},
        // Elements and fields are assignable arguments too.
        {{"-d", kParams, "-e", "va[1] = 4; numR(va[1]); numR(pt.y)", "-x", "va[1]", "-x", "pt.y"}, " 99\n 99\n", "",
         0},
        {{"-d", kParams, "-e", "vs[2] = 'x'; strR(vs[2])", "-x", "vs[2]"}, "xdef\n", "", 0},
        // An enumeration argument of a type with the very same items is accepted.
        {{"-d", kParams, "-e", "enumR(hue)", "-x", "enumText(hue)"}, "green\n", "", 0},
    });
}

// Elements of number, string and complex arrays are passed by reference.
TEST(Subprograms, ComplexArrayElementByReference)
{
    // (2 + 0i) * i = 2i
    Check({
        {{"-d", kParams, "-e", "vz[1] = <2, 0>; cplxR(vz[1])", "-x", "vz[1]"}, "<0,2>\n", "", 0},
    });
}

// A by-reference array element is the element chosen at the call: changing
// the index variable in the body does not move the parameter to another
// element.
TEST(Subprograms, ArrayElementIsFixedAtTheCall)
{
    Check({
        {{"-d", kParams, "-e", "n = 1; va[1] = 0; va[2] = 0; setAt(va[n], n)", "-x", "va[1]", "-x", "va[2]", "-x", "n"},
         " 5\n 0\n 2\n", "", 0},
        {{"-d", kParams, "-e", "n = 1; vs[1] = 'a'; vs[2] = 'b'; setSAt(vs[n], n)", "-x", "vs[1] + vs[2]"}, "qb\n", "",
         0},
    });
}

TEST(Subprograms, ReferencePassedOnReachesTheFirstCaller)
{
    Check({
        {{"-d", kParams, "-e", "relayN(n); relayS(s); relayB(flag); relayZ(z); relayK(c)", "-x", "n", "-x", "s", "-x",
          "enumText(flag)", "-x", "z", "-x", "enumText(c)"},
         " 99\nabcdef\nfalse\n<-2,1>\nblue\n", "", 0},
        {{"-d", kParams, "-e", "relayR(pt); relayR(pt); relayA(va); relayT(t)", "-x", "pt.x", "-x", "pt.label", "-x",
          "va[2]", "-x", "t[1]"},
         " 10\nmoved\n 7\n 10\n", "", 0},
    });
}

TEST(Subprograms, ArgumentErrors)
{
    Check({
        // A by-reference argument must be a variable.
        {{"-d", kParams, "-e", "numR(1)"}, "", "error 1 at 6: Invalid symbol; expected name\n", 1},
        {{"-d", kParams, "-e", "enumR(green)"}, "", "error 1 at 12: Invalid symbol; expected \"::\", known name\n", 1},
        // An enumeration of other items, by reference and by value.
        {{"-d", kParams, "-e", "enumR(pair)"}, "", "error 145 at 11: Enumeration variable of type: main::Color\n", 1},
        {{"-d", kParams, "-e", "enumV(pair)"}, "", "error 145 at 11: Enumeration variable of type: main::Color\n", 1},
        // A record of another type, even with the same fields.
        {{"-d", kParams, "-e", "recR(pl)"}, "", "error 132 at 8: Record variable of type: main::Point\n", 1},
        {{"-d", kParams, "-e", "recV(pl)"}, "", "error 132 at 8: Record variable of type: main::Point\n", 1},
        {{"-d", kParams, "-e", "numV 1"}, "", "error 139 at 6: Expected \"(\"\n", 1},
        {{"-d", kParams, "-e", "numV(1 2)"}, "", "error 140 at 8: Expected \")\"\n", 1},
        {{"-d", kParams, "-e", "numV(1"}, "", "error 140 at 7: Expected \")\"\n", 1},
    });
}

TEST(Subprograms, ResultsOfEveryKind)
{
    Check({
        {{"-d", kResults, "-x", "half(7)", "-x", "half(half(10)) + 1"}, " 3.5\n 3.5\n", "", 0},
        {{"-d", kResults, "-x", "shout('hi')", "-e", "msg = shout(shout('a'))", "-x", "msg"}, "hi!\na!!\n", "", 0},
        // (1 + 2i)^2 = -3 + 4i; i^2 + (1 + i)^2 = -1 + 2i
        {{"-d", kResults, "-x", "sqr(<1,2>)", "-e", "z = sqr(<0,1>) + sqr(<1,1>)", "-x", "z"}, "<-3,4>\n<-1,2>\n", "",
         0},
        {{"-d", kResults, "-x", "enumText(nextColor(blue))", "-e", "c = nextColor(c); c = nextColor(c)", "-x",
          "enumText(c)"},
         "red\nblue\n", "", 0},
        {{"-d", kResults, "-e", "c = nextColor(green)", "-x", "enumText(c)"}, "blue\n", "", 0},
        // A record result is assigned to a record variable, field by field.
        {{"-d", kResults, "-e", "p = mk(3, 4)", "-x", "p.x", "-x", "p.y", "-x", "p.label", "-x", "dist(p)"},
         " 3\n 4\nmade\n 5\n", "", 0},
        {{"-d", kResults, "-e", "p = mk(3, 4); q = shifted(p, 10)", "-x", "q.x", "-x", "q.y", "-x", "q.label", "-x",
          "p.x"},
         " 13\n 4\nmade\n 3\n", "", 0},
        {{"-d", kResults, "-e", "p = mk(1, 2); q = shifted(shifted(p, 1), 1)", "-x", "q.x"}, " 3\n", "", 0},
        {{"-d", kResults, "-x", "dist(mk(6, 8))"}, " 10\n", "", 0},
        // A record function is no enumeration and no number.
        {{"-d", kResults, "-e", "c = mk(1, 2)"}, "",
         "error 1 at 7: Invalid symbol; expected \"::\", enumeration item, \".\", enumeration variable, function\n", 1},
    });
}

TEST(Subprograms, BooleanResultsAreConditions)
{
    Check({
        {{"-d", kResults, "-e", "if isPos(3) then w = 1 else w = 2 _if", "-x", "w"}, " 1\n", "", 0},
        {{"-d", kResults, "-e", "if isPos(-3) then w = 1 else w = 2 _if", "-x", "w"}, " 2\n", "", 0},
        {{"-d", kResults, "-e", "if both(1, 2) and not isPos(0) then w = 1 else w = 2 _if", "-x", "w"}, " 1\n", "", 0},
        {{"-d", kResults, "-e", "if both(1, -2) then w = 1 else w = 2 _if", "-x", "w"}, " 2\n", "", 0},
        {{"-d", kResults, "-e", "w = 0; while isPos(5 - w) do w = w + 1 _while", "-x", "w"}, " 5\n", "", 0},
        {{"-d", kResults, "-e", "ok = isPos(5)", "-x", "enumText(ok)", "-e", "ok = isPos(5) and isPos(-1)", "-x",
          "enumText(ok)"},
         "true\nfalse\n", "", 0},
    });
}

TEST(Subprograms, ProceduralParameters)
{
    Check({
        // A function parameter with its own heading, and through a named type.
        {{"-d", kProc, "-x", "apply(sq, 7)", "-x", "apply2(sq, 3)"}, " 49\n 81\n", "", 0},
        // Expression-function parameters, with a heading and through a named type.
        {{"-d", kProc, "-x", "applyE(h, 3)", "-x", "applyE2(g2, 3, 4)"}, " 13\n 12\n", "", 0},
        // Procedure parameters with a by-reference parameter reach the caller's variable.
        {{"-d", kProc, "-e", "doTo(bump, total); doTwice(bump, total)", "-x", "total"}, " 3\n", "", 0},
        // Commands: twiceDo runs it twice, thriceVia hands it on and runs it once more.
        {{"-d", kProc, "-e", "twiceDo(inc)", "-x", "count"}, " 2\n", "", 0},
        {{"-d", kProc, "-e", "twiceDo(inc); thriceVia(inc)", "-x", "count"}, " 5\n", "", 0},
        // A procedural parameter handed on to a further call.
        {{"-d", kProc, "-x", "passOn(sq, 5)", "-x", "passOnT(sq, 2)"}, " 26\n 16\n", "", 0},
        // Parameters of other kinds in the nested heading.
        {{"-d", kProc, "-x", "strApply(greet, 'you')"}, "hi you\n", "", 0},
        {{"-d", kProc, "-e", "pt.x = 6", "-x", "ptApply(firstPt, pt)", "-x", "colApply(colIdx, c)"}, " 6\n 3\n", "",
         0},
    });
}

TEST(Subprograms, ProceduralArgumentErrors)
{
    Check({
        // Two parameters where the heading has one.
        {{"-d", kProc, "-e", "total = apply(add, 1)"}, "",
         "error 124 at 18: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-e", "total = apply2(add, 1)"}, "",
         "error 124 at 19: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-e", "total = applyE(g2, 1)"}, "",
         "error 124 at 18: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-e", "total = applyE2(h, 1, 2)"}, "",
         "error 124 at 18: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-e", "doTo(bumpBy, total)"}, "",
         "error 124 at 12: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-e", "doTwice(bumpBy, total)"}, "",
         "error 124 at 15: Invalid signature of function or procedure\n", 1},
        // A by-value parameter where the heading has a by-reference one.
        {{"-d", kProc, "-e", "doTo(byVal, total)"}, "",
         "error 124 at 11: Invalid signature of function or procedure\n", 1},
        // The types that the two headings name must agree: a function of
        // Place records is no function of Point records, nor one of Shade
        // items a function of Color items.
        {{"-d", kProc, "-x", "ptApply(firstPl, pt)"}, "", "error 124 at 16: Invalid signature of function or procedure\n", 1},
        {{"-d", kProc, "-x", "colApply(shIdx, c)"}, "", "error 124 at 15: Invalid signature of function or procedure\n", 1},
        // Arguments that go with the procedural one are checked as usual.
        {{"-d", kProc, "-e", "total = ptApply(firstPt, pl)"}, "",
         "error 132 at 28: Record variable of type: main::Point\n", 1},
        {{"-d", kProc, "-e", "total = colApply(colIdx, sd)"}, "",
         "error 145 at 28: Enumeration variable of type: main::Color\n", 1},
        // A subprogram of another family is no argument at all.
        {{"-d", kProc, "-e", "total = apply(greet, 1)"}, "",
         "error 1 at 20: Invalid symbol; expected \"::\", \".\", function\n", 1},
        {{"-d", kProc, "-e", "doTo(sq, total)"}, "", "error 1 at 8: Invalid symbol; expected \"::\", \".\", procedure\n",
         1},
        {{"-d", kProc, "-e", "twiceDo(bump)"}, "", "error 1 at 13: Invalid symbol; expected \"::\", \".\", command\n", 1},
        {{"-d", kProc, "-e", "total = apply(nosuch, 1)"}, "",
         "error 1 at 21: Invalid symbol; expected \"::\", known name\n", 1},
        {{"-d", kProc, "-e", "total = apply(sq 2)"}, "", "error 141 at 18: Expected \",\"\n", 1},
    });
}

TEST(Subprograms, LiteralWords)
{
    Check({
        {{"-d", kWords, "-e", "move(7 to z)", "-x", "z"}, " 7\n", "", 0},
        // A heading with words is called without commas, also between
        // arguments that no word separates.
        {{"-d", kWords, "-e", "span(0 to 10 step 2 z)", "-x", "z"}, " 5\n", "", 0},
        {{"-d", kWords, "-e", "span(0 to 10 step 2, z)"}, "", "error 1 at 20: Invalid symbol; expected name\n", 1},
        {{"-d", kWords, "-e", "move(7, z)"}, "", "error 107 at 7: Error: Expected \"to\"\n", 1},
        {{"-d", kWords, "-e", "move(7 into z)"}, "", "error 107 at 8: Error: Expected \"to\"\n", 1},
        {{"-d", kWords, "-e", "move(7 'to' z)"}, "", "error 107 at 8: Error: Expected \"to\"\n", 1},
        {{"-d", kWords, "-e", "span(0 to 10 to 2, z)"}, "", "error 107 at 14: Error: Expected \"step\"\n", 1},
        {{"-d", kWords, "-e", "move(7 to 8)"}, "", "error 1 at 11: Invalid symbol; expected name\n", 1},
        // A procedural parameter with words is called with them; an argument
        // with other words has another heading.
        {{"-d", kWords, "-e", "via(move, z)", "-x", "z", "-e", "via2(move, z)", "-x", "z"}, " 3\n 4\n", "", 0},
        {{"-d", kWords, "-e", "via(put, z)"}, "", "error 124 at 8: Invalid signature of function or procedure\n", 1},
        {{"-d", kWords, "-e", "via2(put, z)"}, "", "error 124 at 9: Invalid signature of function or procedure\n", 1},
    });
}

std::vector<std::string> Declare(const std::string& decl)
{
    return {"-d", kWords, "-e", "define('" + decl + "')"};
}

TEST(Subprograms, Imports)
{
    Check({
        {{"-d", kWords, "-e", "withImport(z)", "-x", "z"}, " 10\n", "", 0},
        {{"-d", kWords, "-e", "twoImports(label)", "-x", "label"}, "outer:\n", "", 0},
        {{"-d", kWords, "-e", "modImport(z)", "-x", "z"}, " 3\n", "", 0},
        {{"-d", kWords, "-e", "z = 1; allImport(z)", "-x", "z"}, " 6\n", "", 0},
        {{"-d", kWords, "-e", "allMods(z)", "-x", "z", "-x", "Geo::area()"}, " 20\n 12\n", "", 0},
        // Without an import an outer name is unknown in the body.
        {Declare("procedure p(var y) y = x _procedure"), "",
         "error 1 at 26: Invalid symbol; expected \"::\", known name\n", 1},
        {Declare("procedure p(var y) import module Geo; y = r _procedure"), "",
         "error 1 at 45: Invalid symbol; expected \"::\", known name\n", 1},
        // An import after a local is not found.
        {Declare("procedure p(var y) local k = 1; import x; y = x + k _procedure"), "",
         "error 1 at 49: Invalid symbol; expected \"::\", known name\n", 1},
        {Declare("procedure p(var y) import nosuch; y = 1 _procedure"), "", "error 8 at 27: Unknown name : nosuch\n", 1},
        {Declare("procedure p(var y) import module Nope; y = 1 _procedure"), "", "error 8 at 34: Unknown name : Nope\n",
         1},
        {Declare("procedure p(var y) import y; y = 1 _procedure"), "", "error 6 at 27: Duplicate name: \"y\"\n", 1},
        {Declare("procedure p(var y) import x, x; y = 1 _procedure"), "", "error 6 at 30: Duplicate name: \"x\"\n", 1},
        {Declare("procedure p(var y) import x; local x = 1; y = 1 _procedure"), "",
         "error 6 at 36: Duplicate name: \"x\"\n", 1},
        {Declare("function p(y): Number import result; result = 1 _function"), "", "error 15 at 30: Reserved name\n", 1},
    });
}

TEST(Subprograms, Recursion)
{
    const std::string mutual = "delete isOdd; define('function isOdd(n): Boolean import isEven; "
                               "if n = 0 then result = false else result = isEven(n - 1) _if _function')";
    Check({
        {{"-d", kRec, "-x", "fact(0)", "-x", "fact(5)", "-x", "fib(15)"}, " 1\n 120\n 610\n", "", 0},
        // f(x) = 11x, each call in a fresh frame: 11^3 = 1331.
        {{"-d", kRec, "-x", "f(f(f(1)))", "-x", "f(1) + f(2)"}, " 1331\n 33\n", "", 0},
        // Each level keeps its own local: 4 + 3 + 2 + 1.
        {{"-d", kRec, "-x", "g(4)"}, " 10\n", "", 0},
        // A reference to the local of the calling level: 1 + 2 + ... + n.
        {{"-d", kRec, "-e", "tri(calls, 4)", "-x", "calls", "-e", "calls = 0; tri(calls, 100)", "-x", "calls"},
         " 10\n 5050\n", "", 0},
        // Each level's string local gets one more "b" from the level below.
        {{"-d", kRec, "-e", "calls = strDeep(3, s)", "-x", "s"}, "abbbb\n", "", 0},
        // Calls ended by an error leave no depth behind.
        {{"-d", kRec, "-e", "try calls = deepFail(900) _try; try calls = deepFail(900) _try", "-x", "deep(1001)"},
         " 1001\n", "", 0},
        // Before the stub is replaced, isEven calls the stub.
        {{"-d", kRec, "-e", "if isEven(3) then calls = 1 else calls = 2 _if", "-x", "calls"}, " 2\n", "", 0},
        {{"-d", kRec, "-e", mutual, "-e", "if isEven(10) then calls = 1 else calls = 2 _if", "-x", "calls"}, " 1\n", "",
         0},
        {{"-d", kRec, "-e", mutual, "-e", "if isOdd(7) then calls = 1 else calls = 2 _if", "-x", "calls"}, " 1\n", "",
         0},
        {{"-d", kRec, "-e", mutual, "-e", "if isEven(7) then calls = 1 else calls = 2 _if", "-x", "calls"}, " 2\n", "",
         0},
        // deep(n) passes its recursive call n times; the limit allows one more than it says.
        {{"-d", kRec, "-x", "deep(1001)"}, " 1001\n", "", 0},
        {{"-d", kRec, "-x", "deep(1002)"}, "",
         "error 102 at 799: Function or command is called through itself more then  1000 times\n", 1},
        {{"-d", kRec, "-e", "maxRecursionDepth = 20", "-x", "deep(21)", "-x", "deep(22)"}, " 21\n",
         "error 102 at 799: Function or command is called through itself more then  20 times\n", 1},
        {{"-d", kRec, "-e", "forever(1)"}, "",
         "error 102 at 695: Function or command is called through itself more then  1000 times\n", 1},
    });
}

TEST(Subprograms, Locals)
{
    Check({
        // number, string, boolean, enumeration and complex locals:
        // a = 2, blue is item 3, im((1 + i)^2) = 2, and 100 for s = 'ab'.
        {{"-d", kLocals, "-x", "kinds(1)"}, " 107\n", "", 0},
        {{"-d", kLocals, "-x", "enumLocals()"}, "redblue\n", "", 0},
        // A string local starts again at each call.
        {{"-d", kLocals, "-x", "acc('a') + acc('b')"}, "ab\n", "", 0},
        {{"-d", kLocals, "-x", "strPeek(1)", "-x", "strPeek(0)"}, "kept.\n.\n", "", 0},
        // Array locals of each element kind, of a size known only at the call.
        {{"-d", kLocals, "-x", "arrLocal(4)", "-x", "arrLocal(10)"}, " 10\n 55\n", "", 0},
        {{"-d", kLocals, "-x", "cplxArr()", "-x", "strArr()"}, "<-5,10>\nyx\n", "", 0},
        {{"-d", kLocals, "-x", "loopLocal(4)"}, " 10\n", "", 0},
        // An array local is made again: the value of the last call is gone.
        {{"-d", kLocals, "-x", "peek(1)", "-x", "peek(0)"}, " 5\n", "error 76 at 895: Undefined value\n", 1},
        // A table local: 0 at 0, 6 at 1, 3 half way.
        {{"-d", kLocals, "-x", "tabLocal(3)"}, " 3\n", "", 0},
    });
}

// Calls of everything in the saved module, and what they must give.
const std::string kLibCalls =
    "module Lib: twice(n); setFlag(flag, false); move(7 to count); fill(v); doTwice(inc); c = nextColor(c); "
    "p = mk(3, 4); z = sqr(z); r1 = fact(6); w = shout('x'); r2 = apply2(fact, 3); r3 = applyF(fact, 4); "
    "r4 = scaled(5) + applyE(h, 10); if isPos(-1) then ok = 1 else ok = 2 _if _module";
const std::vector<std::string> kLibResults = {"-x", "Lib::n", "-x", "enumText(Lib::flag)", "-x", "Lib::count",
                                              "-x", "Lib::v[3]", "-x", "enumText(Lib::c)", "-x", "Lib::p.y",
                                              "-x", "Lib::z", "-x", "Lib::r1", "-x", "Lib::w",
                                              "-x", "Lib::r2", "-x", "Lib::r3", "-x", "Lib::r4",
                                              "-x", "Lib::ok", "-x", "Lib::h(2)", "-x", "Lib::fact(5)"};
// n doubles to 4; count is 7 and two more; 3^2; red -> green; (1 + i)^2;
// 6!; fact(fact(3)) = 720; 4!; 5*4 + (10*4 + 1); 2*4 + 1; 5!.
const std::string kLibOut = " 4\nfalse\n 9\n 9\ngreen\n 4\n<0,2>\n 720\nx!\n 720\n 24\n 61\n 2\n 9\n 120\n";

std::vector<std::string> LibRun(std::vector<std::string> first)
{
    first.insert(first.end(), {"-e", kLibCalls});
    first.insert(first.end(), kLibResults.begin(), kLibResults.end());
    return first;
}

TEST(Subprograms, SavedAndLoaded)
{
    kvtest::TempDir dir;
    const std::string plain = dir / "lib.kvx";
    const std::string locked = dir / "locked.kvx";
    Check({
        {{"-d", kLib, "-e", "save Lib to '" + plain + "'; save Lib to '" + locked + "' password 'pw'"}, "", "", 0},
        // As declared, for comparison.
        {LibRun({"-d", kLib}), kLibOut, "", 0},
        {LibRun({"--open", plain}), kLibOut, "", 0},
        {LibRun({"--open", locked}), kLibOut, "", 0},
        {LibRun({"-e", "import from '" + plain + "'"}), kLibOut, "", 0},
        {LibRun({"-e", "import (Lib) from '" + plain + "'"}), kLibOut, "", 0},
        {LibRun({"-e", "import from '" + locked + "' password 'pw'"}), kLibOut, "", 0},
        {LibRun({"-e", "import (Lib) from '" + locked + "' password 'pw'"}), kLibOut, "", 0},
        {{"-e", "import (Lib) from '" + locked + "'"}, "",
         "error 73 at " + std::to_string(20 + locked.size()) + ": Input error\n", 1},
    });
}

// A module block inside a body still sees the parameters.
TEST(Subprograms, ModuleBlockInsideABody)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "blocks.kv") << "module M: y = 0; s = '' _module; w = 'a';\n"
                                        "procedure p(x, var t: String) import module M;\n"
                                        "  module M: y = x * 2; s = t; t = 'z' _module _procedure";
    Check({
        {{"-d", dir / "blocks.kv", "-e", "p(3, w)", "-x", "M::y", "-x", "M::s", "-x", "w"}, " 6\na\nz\n", "", 0},
    });
}

// A declaration takes its first value from a function of any result kind.
TEST(Subprograms, DeclarationsFromFunctionResults)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "decl.kv") << "Color = Enum(red, green); Point = record x = 0; y = 0 _record; calls = 0;\n"
                                      "function nx(k: Color): Color result = enumNext(k) _function;\n"
                                      "function mk(a): Point import calls; calls = calls + 1; result.x = a _function;\n"
                                      "function isP(a): Boolean result = a > 0 _function;\n"
                                      "c = nx(red); p = mk(3); b = isP(-1)";
    Check({
        // The record function runs once for its declaration.
        {{"-d", dir / "decl.kv", "-x", "enumText(c)", "-x", "p.x", "-x", "enumText(b)", "-x", "calls"},
         "green\n 3\nfalse\n 1\n", "", 0},
    });
}

} // namespace
