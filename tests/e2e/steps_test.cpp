// Loops in real steps through kvrun: for x = a..b step s, the real sums and
// products, and the abscissae of integrals. The k-th value is a + k*s (not
// accumulated), the end is reached within the rounding of those values, and
// a step that cannot change the value is error 18 with the steps that would.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"

namespace {

using kvtest::Check;

// x = 0 and c = 0.
const std::string kVars = std::string(KV_TEST_DATA) + "/steps_vars.kv";

std::vector<std::string> WithDecl(std::vector<std::string> args)
{
    args.insert(args.begin(), {"-d", kVars});
    return args;
}

TEST(Steps, DecimalStepsReachTheEnd)
{
    Check({
        {WithDecl({"-e", "for x = 0..1 step 0.1 do c = c + 1 _for", "-x", "c", "-x", "x"}), " 11\n 1.1\n", "", 0},
        {WithDecl({"-e", "for x = 1..0 step -0.1 do c = c + 1 _for", "-x", "c", "-x", "x"}), " 11\n-0.1\n", "", 0},
        {WithDecl({"-e", "for x = 0..0.3 step 0.1 do c = c + 1 _for", "-x", "c"}), " 4\n", "", 0},
        {WithDecl({"-e", "for x = -1..1 step 0.01 do c = c + 1 _for", "-x", "c"}), " 201\n", "", 0},
        {WithDecl({"-x", "sum(x)for(x = 0..1, step = 0.1)", "-x", "sum(x)for(x = 1..0, step = 0.1)", "-x",
                   "sum(1)for(x = 0..1000, step = 0.001)", "-x", "sum(x)for(x = 0..1, step = 0.1, x > 0.75)"}),
         " 5.5\n 5.5\n 1.000001E+6\n 2.7\n", "", 0},
        // A step that overshoots the end stops before it.
        {WithDecl({"-e", "for x = 0..1 step 0.3 do c = c + x _for", "-x", "c", "-x", "x"}), " 1.8\n 1.2\n", "", 0},
    });
}

TEST(Steps, TheBodyMayMoveTheVariable)
{
    Check({
        // The passes go on from the value the body left: 0, 2, 4, ..., 10.
        {WithDecl({"-e", "for x = 0..10 step 1 do x = x + 1; c = c + 1 _for", "-x", "c", "-x", "x"}), " 6\n 12\n", "",
         0},
        // An infinite end: the loop runs until it is left.
        {WithDecl({"-e", "for x = 0..infinity step 0.5 do if x >= 5 then break _if _for", "-x", "x"}), " 5\n", "", 0},
    });
}

TEST(Steps, StepsThatCannotMoveTheValue)
{
    Check({
        {WithDecl({"-e", "for x = 0..1 step 0 do _for"}), "",
         "error 18 at 20: Parameter must be in [ 3.64519953188247E-4951 .. 1E+4500 ], but is equal to 0\n", 1},
        {WithDecl({"-e", "for x = 1e20..1e20+10 step 1 do _for"}), "",
         "error 18 at 29: Parameter must be in [ 8 .. 1E+4500 ], but is equal to 1\n", 1},
        {WithDecl({"-e", "for x = 1e20..1e20-10 step -2 do c = c + 1 _for", "-x", "c"}), "",
         "error 18 at 30: Parameter must be in [ -1E+4500 .. -8 ], but is equal to -2\n", 1},
        // At the far end of the range: 1 + 1e-30 is 1.
        {WithDecl({"-x", "sum(x)for(x = 0..1, step = 1e-30)"}), "",
         "error 18 at 29: Parameter must be in [ 1.0842021724855E-19 .. 1E+4500 ], but is equal to 1E-30\n", 1},
        {WithDecl({"-e", "for x = 0..1 step 1e-30 do c = c + 1 _for"}), "",
         "error 18 at 20: Parameter must be in [ 1.0842021724855E-19 .. 1E+4500 ], but is equal to 1E-30\n", 1},
        // A sum cannot be left: an infinite end is out of range.
        {WithDecl({"-x", "sum(x)for(x = 0..infinity, step = 1)"}), "",
         "error 18 at 26: Parameter must be in [ -1.18973149535723E+4932 .. 1.18973149535723E+4932 ], but is "
         "equal to infinity\n",
         1},
        {WithDecl({"-e", "for x = -infinity..0 step 1 do _for"}), "",
         "error 18 at 18: Parameter must be in [ -1.18973149535723E+4932 .. 1.18973149535723E+4932 ], but is "
         "equal to -infinity\n",
         1},
    });
}

TEST(Steps, IntegralAbscissaeAreComputed)
{
    Check({
        {WithDecl({"-x", "integral(x, x = 0..1, 10000000)", "-x", "integral(x, x = 1..0, 10000000)", "-x", "x"}),
         " 0.5\n-0.5\n 0\n", "", 0},
    });
}

} // namespace
