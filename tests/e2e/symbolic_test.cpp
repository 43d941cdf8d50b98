// Symbolic derivatives and the simplifier in whole programs, through the
// real Kivrel.syn and kvrun: diff, diffText and simplify in statements,
// declarations and subprogram bodies, their errors with codes and
// positions, and the bundled example application.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

namespace {

using kvtest::Case;

const std::string kDecl = std::string(KV_TEST_DATA) + "/symbolic.kv";

void Check(std::vector<Case> cases)
{
    for (auto& c : cases) c.args.insert(c.args.begin(), {"-d", kDecl, "-e", "setup"});
    kvtest::Check(cases);
}

TEST(KvrunSymbolic, DerivativesInStatementsDeclarationsAndBodies)
{
    Check({
        {{"-x", "diff(x^2, x) + diff(y^2, y)"}, " 7.4\n", "", 0},
        {{"-e", "s = diffText(f(x), x)", "-x", "s", "-x", "simplify(s)"},
         "(2)*(x)^(2-1)*(1)+cos(x)*(1)\n2*x+cos(x)\n", "", 0},
        // in an expression function, a function and one with locals: by a parameter or a local
        {{"-x", "slope(2)", "-x", "second(1)", "-x", "local2(2)"}, " 12\n 12\n 12\n", "", 0},
        // a tree is built once and evaluated at each pass of a loop
        {{"-e", "y = 0; for k = 1..4 do x = k; y = y + diff(x^3, x) _for", "-x", "y"}, " 90\n", "", 0},
        {{"-e", "if diff(sin(x), x) < 1 then s = simplify(x*1) _if", "-x", "s"}, "x\n", "", 0},
        // the derivative of a table value whose argument does not change, and of an array element
        {{"-x", "diff(t(0.25)*x + a[2]*x^2, x)"}, " 8.35\n", "", 0},
        {{"-x", "simplify('')", "-x", "simplify(diffText(g(x, y)*x, x))"}, "\ny*x+(x*y)\n", "", 0},
    });
}

// The text of each derivative evaluates to the derivative's value, and so
// does the simplified text (the simplifier prints folded constants with 15
// digits, as numbers are shown).
TEST(KvrunSymbolic, DerivativeTextsHaveTheDerivativesValue)
{
    const char* sources[] = {
        "x*y/(1 + x)", "(x + 1)*(x - y)", "x - (y + x)", "x^y + y^x", "-x^2", "5!*x", "sin(x)*cos(x)",
        "tg(x) + ctg(x)", "exp(x)*ln(x)", "lg(x) + log10(x)", "log(x, base=y) + log(y, base=x)", "square(x)*sqrt(x)",
        "arctg(x) + arcsin(x) + arccos(x) + arcctg(x)", "sh(x)*ch(x) + th(x) + cth(x)", "round(x) + frac(x*y)",
        "abs(x - 1)*x", "t[1]*x + t(0.5)", "a[2]*x", "case|{x > 1}=>x else x^2 _case", "diff(x^3*y, x)",
        "sum(k*x^k)for(k=1..3)", "sum(x*j)for(j=0..1, step=0.5, j > 0)", "product(x + k)for(k=1..3)",
        "product(x^k)for(k=3..1, k <> 2)", "f(f(x))", "g(x, x^2)",
    };
    for (const char* s : sources) {
        const std::string f = s;
        const std::string d = "diff(" + f + ", x)";
        auto r = kvtest::RunProgram(KV_KVRUN, {"-d", kDecl, "-e", "setup", "-e",
                                               "act('r = ' + diffText(" + f + ", x)); act('q = ' + simplify(diffText(" +
                                                   f + ", x)))",
                                               "-x", "round((r - " + d + ")*1e15)", "-x", "round((q - " + d + ")*1e12)"});
        EXPECT_EQ(r.out, " 0\n 0\n") << f;
        EXPECT_EQ(r.err, "") << f;
    }
}

TEST(KvrunSymbolic, ErrorsWithCodesAndPositions)
{
    Check({
        {{"-x", "diff(ln(x - x), x)"}, "", "error 14 at 14: Function undefined with this argument\n", 1},
        {{"-x", "diff(1/(x - x), x)"}, "", "error 16 at 13: Dividing by zero\n", 1},
        {{"-e", "x = 0", "-x", "diff(x^0.5, x)"}, "", "error 88 at 10: Invalid floating point operation\n", 1},
        {{"-x", "diff(x*1755!, x)"}, "", "error 89 at 12: Floating point overflow\n", 1},
        {{"-x", "diff(t(x), x)"}, "", "error 143 at 9: Can't differentiate TabledFunction\n", 1},
        {{"-x", "diff(a[1]*x, x)"}, "", "error 76 at 9: Undefined value\n", 1},
        {{"-x", "diff(case|{x > 1}=>x _case, x)"}, "", "error 14 at 26: Function undefined with this argument\n",
         1},
        {{"-x", "diff(sum(x*j)for(j=0..1, step=0), x)"}, "",
         "error 18 at 32: Parameter must be in [ 3.64519953188247E-4951 .. 1E+4500 ], but is equal to 0\n", 1},
        {{"-x", "diff(second(x), x)"}, "", "error 142 at 12: Can't differentiate function-subroutine\n", 1},
        {{"-x", "diff(f(x, y), x)"}, "", "error 140 at 9: Expected \")\"\n", 1},
        {{"-x", "diffText(x, 2)"}, "", "error 1 at 13: Invalid symbol; expected name\n", 1},
        {{"-x", "simplify('x+')"}, "", "error 1 at 3: Invalid symbol; expected \"-\", number, \"(\", function, name\n",
         1},
        {{"-x", "simplify('x + ln(0)')"}, "", "error 14 at 9: Function undefined with this argument\n", 1},
        {{"-x", "simplify('x + 1/0 - 1/0')"}, "", "error 88 at 13: Invalid floating point operation\n", 1},
    });
}

TEST(KvrunSymbolic, TheExampleApplication)
{
    const std::string kvx = "/tmp/kv-derivatives-" + std::to_string(getpid()) + ".kvx";
    auto pack = kvtest::RunProgram(KV_KVRUN, {"--pack", kvx, std::string(KV_SOURCE_DIR) + "/examples/derivatives/main.kv"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    kvtest::Check({
        {{"--open", kvx, "-e", "onProgramStart", "-x", "zero", "-x", "steps", "-x", "round(f(zero)*1e15)", "-x", "slope", "-x",
          "simplified", "-x", "curvature", "-x", "steepest"},
         " 2.09455148154233\n 4\n 0\n(3)*(x)^(3-1)*(1)-((0)*(x)+(2)*(1))-(0)\n3*x^2-2\n 12.567308889254\n 3\n", "", 0},
    });
    std::remove(kvx.c_str());
}

} // namespace
