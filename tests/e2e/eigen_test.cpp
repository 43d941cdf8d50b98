// The Sturm-Liouville eigenvalue statement in whole programs, through the
// real grammar file and kvrun: a solve in a command with its variables
// given back, the errors as kvrun reports them, and the bundled example
// application.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "tests/support/KvrunCases.h"

namespace {

const std::string kProgram = KV_TEST_DATA "/eigen.kv";

std::string Solve(const std::string& k, const std::string& rest)
{
    return "getEigenValue(number = " + k + ", " + rest + ") to lambda, xs, ys, thetas, rhos";
}

TEST(KvrunEigen, SolvesAndReports)
{
    const std::string sine = "p(x) = 1, q(x) = 0, w(x) = 1, interval = 0..pi, ";
    kvtest::Check({
        // mixed ends y(0) = 0, y'(pi) = 0: (k + 1/2)^2
        {{"-d", kProgram, "-e", Solve("1", sine + "left = regular(1, 0), right = regular(0, 1)"), "-x",
          "round(lambda*1e9)/1e9", "-x", "x", "-x", "tableRootCount(ys)"},
         " 2.25\n 0.5\n 1\n", "", 0},
        // the coefficients of a limit-circle end, differentiated as trees
        {{"-d", kProgram, "-e",
          Solve("0", "p(x) = 1, q(x) = -1/(4*x^2), w(x) = 1, u(x) = sqrt(x), v(x) = sqrt(x)*ln(x), interval = 0..1, "
                     "left = limitCircle(1, 0), right = regular(1, 0)"),
          "-x", "round(lambda*1e9)/1e9"},
         " 5.783185963\n", "", 0},
        {{"-d", kProgram, "-e", Solve("-1", sine + "left = regular(1, 0), right = regular(1, 0)")}, "",
         "error 18 at 26: Parameter must be in [ 0 .. 2.147483646E+9 ], but is equal to -1\n", 1},
        {{"-d", kProgram, "-e", Solve("0", "p(x) = 1, q(x) = 0, w(x) = 1, interval = 1..0, left = regular(1, 0), right = regular(1, 0)")},
         "", "error 82 at 149: Invalid interval bounds\n", 1},
        {{"-d", kProgram, "-e", Solve("0", sine + "left = limitCircle(1, 0), right = regular(1, 0)")}, "",
         "error 13 at 154: Too few parameters\n", 1},
    });
}

TEST(KvrunEigen, InACommand)
{
    // The statement in a command: its coefficients' variable keeps its value.
    kvtest::Check({
        {{"-d", kProgram, "-e", "x = 3", "-e", "findLevel", "-x", "round(lambda*1e9)/1e9", "-x", "x"}, " 16\n 3\n", "", 0},
    });
}

TEST(KvrunEigen, TheExampleApplication)
{
    const std::string kvx = "/tmp/kv-eigenvalues-" + std::to_string(getpid()) + ".kvx";
    auto pack = kvtest::RunProgram(KV_KVRUN, {"--pack", kvx, std::string(KV_SOURCE_DIR) + "/examples/eigenvalues/main.kv"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // Mathieu's equation with q = 1 (b_1 .. b_5 of the Dirichlet problem).
    kvtest::Check({
        {{"--open", kvx, "-e", "onProgramStart", "-x", "round(levels[0]*1e9)/1e9", "-x", "round(levels[1]*1e9)/1e9", "-x",
          "round(levels[4]*1e9)/1e9", "-x", "shape[0, 0]", "-x", "sign(shape[0, 5])", "-x",
          "round(sum(shape[2, j]^2)for(j=0..10)*pi/10*100)/100"},
         "-0.110248817\n 3.917024773\n 25.020840823\n 0\n 1\n 0.99\n", "", 0},
        // and prints them
        {{"--open", kvx, "-e", "onProgramStart", "-x", "report"},
         "  k          lambda\n"
         "  0   -0.1102488170\n"
         "  1    3.9170247730\n"
         "  2    9.0477392598\n"
         "  3   16.0329700814\n"
         "  4   25.0208408233\n"
         "\n"
         " x/pi        y0        y1        y2        y3\n"
         "  0.0   0.00000   0.00000   0.00000   0.00000\n"
         "  0.1   0.17874   0.40563   0.61680   0.75462\n"
         "  0.2   0.38406   0.71349   0.79914   0.55036\n"
         "  0.3   0.61007   0.79155   0.36393  -0.37794\n"
         "  0.4   0.80163   0.52968  -0.37954  -0.75454\n"
         "  0.5   0.88406   0.00000  -0.75499   0.00000\n"
         "  0.6   0.80163  -0.52968  -0.37954   0.75454\n"
         "  0.7   0.61007  -0.79155   0.36393   0.37794\n"
         "  0.8   0.38406  -0.71349   0.79914  -0.55036\n"
         "  0.9   0.17874  -0.40563   0.61680  -0.75462\n"
         "  1.0   0.00000   0.00000   0.00000   0.00000\n"
         "\n",
         "", 0},
    });
    std::remove(kvx.c_str());
}

} // namespace
