// Procedures and functions through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using kvtest::RunProgram;

namespace {

const std::string kDecl = std::string(KV_TEST_DATA) + "/procedures.kv";

using kvtest::Case;
using kvtest::Check;

TEST(Procedures, ParametersByValueAndByReference)
{
    Check({
        {{"-d", kDecl, "-e", "swap(a, b)", "-x", "a", "-x", "b"}, " 2\n 1\n", "", 0},
        {{"-d", kDecl, "-e", "sswap(s1, s2)", "-x", "s1 + '/' + s2"}, "right/left\n", "", 0},
        // Array elements are passed by reference too.
        {{"-d", kDecl, "-e", "arr[1] = 10; arr[3] = 30; swap(arr[1], arr[3])", "-x", "arr[1]", "-x", "arr[3]"},
         " 30\n 10\n", "", 0},
        // A by-value parameter is a copy: changing it leaves the argument alone.
        {{"-d", kDecl, "-e", "addTo(total, 5); addTo(total, 7); b = 3; addTo(total, b)", "-x", "total", "-x", "b"},
         " 15\n 3\n", "", 0},
        // A reference passed on by reference reaches the first caller's variable.
        {{"-d", kDecl, "-e", "total = 4; twice(total)", "-x", "total"}, " 8\n", "", 0},
        {{"-d", kDecl, "-e", "down(n, 50)", "-x", "n"}, " 55\n", "", 0},
        {{"-d", kDecl, "-e", "a = 3; b = 4; total = twoWays(a, b)", "-x", "total", "-x", "a", "-x", "b"},
         " 14\n 3\n 8\n", "", 0},
    });
}

TEST(Procedures, FunctionsLocalsAndRecursion)
{
    Check({
        {{"-d", kDecl, "-x", "fact(1)", "-x", "fact(10)", "-x", "fact(20)"},
         " 1\n 3.6288E+6\n 2.43290200817664E+18\n", "", 0},
        {{"-d", kDecl, "-x", "fib(0)", "-x", "fib(1)", "-x", "fib(20)"}, " 0\n 1\n 6765\n", "", 0},
        {{"-d", kDecl, "-x", "sumTo(100)", "-x", "sumTo(0)"}, " 5050\n 0\n", "", 0},
        {{"-d", kDecl, "-x", "greet('you')", "-x", "greet(greet('x'))"}, "hello you\nhello hello x\n", "", 0},
        // The parameter n hides the variable n.
        {{"-d", kDecl, "-x", "fact(3) + n"}, " 11\n", "", 0},
    });
}

TEST(Procedures, Errors)
{
    Check({
        {{"-d", kDecl, "-e", "forever(1)"}, "",
         "error 102 at 547: Function or command is called through itself more then  1000 times\n", 1},
        {{"-d", kDecl, "-e", "swap a"}, "", "error 139 at 6: Expected \"(\"\n", 1},
        {{"-d", kDecl, "-e", "swap(a)"}, "", "error 141 at 7: Expected \",\"\n", 1},
        {{"-d", kDecl, "-e", "swap(a, b, n)"}, "", "error 140 at 10: Expected \")\"\n", 1},
        // A by-reference argument must be assignable.
        {{"-d", kDecl, "-e", "swap(1, a)"}, "", "error 1 at 6: Invalid symbol; expected name\n", 1},
        // A function is no statement, a procedure no value.
        {{"-d", kDecl, "-e", "n = swap(a, b)"}, "",
         "error 1 at 9: Invalid symbol; expected \"::\", \".\", number variable, table, number array, function\n", 1},
        {{"-e", "define('procedure p(x, x) x = 1 _procedure')"}, "", "error 6 at 16: Duplicate name: \"x\"\n", 1},
        {{"-e", "define('procedure p(x) local x = 1 _procedure')"}, "", "error 6 at 22: Duplicate name: \"x\"\n", 1},
        // A failed declaration is forgotten and the main module stays current.
        {{"-e", "try define('procedure p(x) x = _procedure') onException _try; define('q = 5; procedure p(var y) y = 7 _procedure')",
          "-e", "p(q)", "-x", "main::q"},
         " 7\n", "", 0},
    });
    // A limit beyond what the native stack holds still ends with 102.
    kvtest::CheckStoppedByStack({"-d", kDecl, "-e", "maxRecursionDepth = 100000000; forever(1)"});
}

TEST(Procedures, ArrayAndTableParameters)
{
    const std::string arr = std::string(KV_TEST_DATA) + "/procedures_arrays.kv";
    Check({
        // Arrays and tables are passed by reference, also on to another call.
        {{"-d", arr, "-e", "fill(v, 5)", "-x", "v[5]", "-x", "addUp(v, 5)", "-x", "sumVia(v, 3)"}, " 25\n 55\n 14\n", "", 0},
        {{"-d", arr, "-e", "name(names, 2)", "-x", "names[2] + '|'"}, "n|\n", "", 0},
        // An element that was never set cannot be read.
        {{"-d", arr, "-e", "name(names, 2)", "-x", "names[2] + '|' + names[1] + '|'"}, "", "error 76 at 18: Undefined value\n", 1},
        {{"-d", arr, "-x", "tval(t, 0.5)"}, " 0\n", "", 0},
        {{"-d", arr, "-e", "fill(names, 1)"}, "", "error 1 at 11: Invalid symbol; expected \"::\", \".\", number array\n", 1},
        {{"-d", arr, "-e", "fill(v, 6)"}, "", "error 18 at 214: Parameter must be in [ 1 .. 5 ], but is equal to 6\n", 1},
    });
}

TEST(Procedures, RenameKeepsRecursiveCalls)
{
    kvtest::TempDir dir;
    const std::string out = dir / "renamed.kvx";
    // The saved text is compiled again after loading: its recursive call
    // must carry the new name.
    Check({
        {{"-d", kDecl, "-e", "rename fact to f2; save main to '" + out + "'", "-x", "f2(5)"}, " 120\n", "", 0},
        {{"--open", out, "-x", "main::f2(4)"}, " 24\n", "", 0},
    });
}

TEST(Procedures, PackThenOpen)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "lib.kv")
        << "a = 1; b = 2; procedure swap(var x, var y) local t = x; x = y; y = t _procedure;\n"
           "function fact(n): Number import fact; if n <= 1 then result = 1 else result = n * fact(n - 1) _if _function;\n"
           "function greet(who: String): String result = 'hello ' + who _function";
    const std::string out = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", out, dir / "lib.kv"});
    EXPECT_EQ(r.status, 0) << r.err;
    Check({
        {{"--open", out, "-x", "lib::fact(6)", "-x", "lib::greet('x')"}, " 720\nhello x\n", "", 0},
        {{"--open", out, "-e", "module lib: swap(a, b) _module", "-x", "lib::a"}, " 2\n", "", 0},
    });
}

} // namespace
