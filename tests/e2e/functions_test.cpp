// Expression functions through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using kvtest::RunProgram;

namespace {

const std::string kDecl = std::string(KV_TEST_DATA) + "/functions.kv";

using kvtest::Case;
using kvtest::Check;

TEST(ExprFunctions, Calls)
{
    Check({
        {{"-d", kDecl, "-x", "sq(2)"}, " 5\n", "", 0},
        {{"-d", kDecl, "-x", "hyp(3, 4)"}, " 5\n", "", 0},
        {{"-d", kDecl, "-x", "answer()"}, " 42\n", "", 0},
        {{"-d", kDecl, "-x", "2*fact(5)-1"}, " 239\n", "", 0},
        {{"-d", kDecl, "-x", "-sq(2)^2"}, "-25\n", "", 0},
        // A call inside an argument of the same function has its own frame.
        {{"-d", kDecl, "-x", "sq(sq(2))"}, " 26\n", "", 0},
        // The parameter x hides the variable x, which keeps its value.
        {{"-d", kDecl, "-x", "sq(x)+x"}, " 111\n", "", 0},
        // Other names are those of the declaring module, read at each call.
        {{"-d", kDecl, "-x", "shift(1)"}, " 4\n", "", 0},
        {{"-d", kDecl, "-e", "k = 100; y = shift(1)", "-x", "y"}, " 101\n", "", 0},
        // A declaration may use a function declared before it.
        {{"-d", kDecl, "-x", "y"}, " 10\n", "", 0},
    });
}

TEST(ExprFunctions, Recursion)
{
    Check({
        {{"-d", kDecl, "-x", "fact(1)", "-x", "fact(10)", "-x", "fact(20)"},
         " 1\n 3.6288E+6\n 2.43290200817664E+18\n", "", 0},
        {{"-d", kDecl, "-x", "fib(0)", "-x", "fib(1)", "-x", "fib(20)"}, " 0\n 1\n 6765\n", "", 0},
        // The limit counts the unfinished calls through one call node: fact(12)
        // passes the recursive call 11 times, which a limit of 10 allows.
        {{"-d", kDecl, "-e", "maxRecursionDepth = 10", "-x", "fact(12)", "-x", "fact(13)"}, " 4.790016E+8\n",
         "error 102 at 156: Function or command is called through itself more then  10 times\n", 1},
        {{"-d", kDecl, "-x", "forever(1)"}, "",
         "error 102 at 258: Function or command is called through itself more then  1000 times\n", 1},
    });
    // A limit beyond what the native stack holds still ends with 102.
    kvtest::CheckStoppedByStack({"-d", kDecl, "-e", "maxRecursionDepth = 100000000", "-x", "forever(1)"});
}

TEST(ExprFunctions, ArgumentErrors)
{
    Check({
        {{"-d", kDecl, "-x", "sq 2"}, "", "error 139 at 4: Expected \"(\"\n", 1},
        {{"-d", kDecl, "-x", "sq(1, 2)"}, "", "error 140 at 5: Expected \")\"\n", 1},
        {{"-d", kDecl, "-x", "hyp(1)"}, "", "error 141 at 6: Expected \",\"\n", 1},
        {{"-d", kDecl, "-e", "y = hyp(1; 2)"}, "", "error 141 at 10: Expected \",\"\n", 1},
        {{"-d", kDecl, "-x", "answer(1)"}, "", "error 140 at 8: Expected \")\"\n", 1},
    });
}

TEST(ExprFunctions, Declarations)
{
    Check({
        {{"-e", "define('f(x, x)=x')"}, "", "error 6 at 6: Duplicate name: \"x\"\n", 1},
        {{"-e", "define('f(x)=x; f(y)=y')"}, "", "error 6 at 9: Duplicate name: \"f\"\n", 1},
        // A failed declaration is forgotten and the main module stays current.
        {{"-e", "try define('bad(x)=x+') onException _try; define('q=5; bad(y)=y*3')", "-x", "main::q",
          "-x", "bad(2)"},
         " 5\n 6\n", "", 0},
    });
}

TEST(ExprFunctions, PackThenOpen)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "lib.kv") << "k = 2; f(x)=x^k + 1; fact(n)=case|{n <= 1}=>1 else n * fact(n - 1) _case; y = 0";
    const std::string out = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", out, dir / "lib.kv"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Loaded functions are compiled at their first call.
    Check({
        {{"--open", out, "-x", "lib::f(3)", "-x", "lib::fact(6)"}, " 10\n 720\n", "", 0},
        {{"--open", out, "-e", "module lib: y = f(2) + fact(3) _module", "-x", "lib::y"}, " 11\n", "", 0},
    });
}

} // namespace
