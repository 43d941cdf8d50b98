// The forms the evaluator builds for common statements, through kvrun: ifs
// that compare numbers (with one or two branches, each of one statement or
// more), and array elements indexed by a variable whose value is whole or
// not (rounded ties to even) or out of the range. Each gives the values and
// the errors (codes and positions) of the general forms.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"

namespace {

using kvtest::Check;

// a = Array[-3..5] (fill sets a[k] = 10k), k, j, c = 0, side(x), count(n).
const std::string kProgram = std::string(KV_TEST_DATA) + "/evaluator.kv";

std::vector<std::string> Filled(std::vector<std::string> args)
{
    args.insert(args.begin(), {"-d", kProgram, "-e", "fill"});
    return args;
}

TEST(Evaluator, IfsThatCompareNumbers)
{
    Check({
        {Filled({"-x", "side(-2)", "-x", "side(0)", "-x", "side(3)"}), "-1\n 0\n 1\n", "", 0},
        // Branches of one statement and of several, in a loop, and the array
        // of a local indexed by a local holding 2.5 (element 2) and 3.
        {Filled({"-x", "count(5)"}), " 45\n", "", 0},
        {Filled({"-e", "for j = 1..9 do if j > 4 then c = c + 1; c = c + 1 _if _for", "-x", "c"}), " 10\n", "", 0},
        {Filled({"-e", "if j = 0 then c = 5 _if; if j <> 0 then c = 7 _if", "-x", "c"}), " 5\n", "", 0},
        {Filled({"-e", "j = 2; if a[j] >= 20 then c = a[j] else c = -1 _if", "-x", "c"}), " 20\n", "", 0},
        // Errors in a branch and in an operand keep their codes and positions.
        {Filled({"-e", "if j < c then c = 1 else c = 1 / j _if"}), "", "error 16 at 33: Dividing by zero\n", 1},
        {Filled({"-e", "j = 1; if j > c then c = 1 / 0 _if"}), "", "error 16 at 29: Dividing by zero\n", 1},
        {Filled({"-e", "for j = 1..7 do if j >= 6 then c = c + a[j] _if _for"}), "",
         "error 18 at 43: Parameter must be in [ -3 .. 5 ], but is equal to 6\n", 1},
    });
}

TEST(Evaluator, ElementsIndexedByAVariable)
{
    Check({
        {Filled({"-e", "j = -3", "-x", "a[j]", "-e", "j = 5", "-x", "a[j]", "-e", "j = -0", "-x", "a[j]"}),
         "-30\n 50\n 0\n", "", 0},
        // Not whole: rounded to the nearest, ties to even.
        {Filled({"-e", "j = 2.5", "-x", "a[j]", "-e", "j = 3.5", "-x", "a[j]", "-e", "j = -2.5", "-x", "a[j]",
              "-e", "j = 1.7", "-x", "a[j]"}),
         " 20\n 40\n-20\n 20\n", "", 0},
        {Filled({"-e", "j = 5.4", "-x", "a[j]"}), "", "error 18 at 4: Parameter must be in [ -3 .. 5 ], but is equal to 5.4\n", 1},
        {Filled({"-e", "j = -4", "-x", "a[j]"}), "", "error 18 at 4: Parameter must be in [ -3 .. 5 ], but is equal to -4\n", 1},
        {Filled({"-e", "j = 1e30", "-e", "a[j] = 1"}), "", "error 18 at 4: Parameter must be in [ -3 .. 5 ], but is equal to 1E+30\n", 1},
        {Filled({"-e", "j = 2; a[j] = 7; j = 2.4; a[j] = a[j] + 1", "-x", "a[2]"}), " 8\n", "", 0},
    });
}

} // namespace
