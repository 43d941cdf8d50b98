// Built-in functions, factorials, settings, random numbers, integrals, roots,
// sums, products and case through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

using kvtest::RunProgram;

namespace {

using kvtest::Case;

// x = 0.5, k = 7, y = 0
const std::string kVars = KV_TEST_DATA "/builtins_vars.kv";

using kvtest::Check;

// A case lists the arguments, the expected output, the expected error text and the exit code. Each
// -x prints one value on its own line, with a blank in place of a plus sign. Up to 15 significant
// digits appear and trailing zeros are dropped, which is why sqrt(2) ends in 31 and not 310.
TEST(KvrunBuiltins, ElementaryFunctionsAndBothSpellings)
{
    // Two cases fix choices that are easy to break. acot(-1) is 3 pi / 4, so the result lies
    // between 0 and pi instead of turning negative. th(20000) must give 1 although exp(20000) is
    // beyond the 80-bit range.
    Check({
        {{"-x", "sin(0.5)", "-x", "cos(0.5)"}, " 0.479425538604203\n 0.877582561890373\n", "", 0},
        {{"-x", "tg(1)", "-x", "tan(1)", "-x", "ctg(1)", "-x", "cot(1)"},
         " 1.5574077246549\n 1.5574077246549\n 0.642092615934331\n 0.642092615934331\n", "", 0},
        {{"-x", "exp(1)", "-x", "ln(2)", "-x", "lg(2)", "-x", "log10(1000)", "-x", "log(8, base=2)"},
         " 2.71828182845905\n 0.693147180559945\n 0.301029995663981\n 3\n 3\n", "", 0},
        {{"-x", "square(1.5)", "-x", "sqrt(2)"}, " 2.25\n 1.4142135623731\n", "", 0},
        {{"-x", "arctg(1)", "-x", "atan(1)", "-x", "arcsin(0.5)", "-x", "asin(1)"},
         " 0.785398163397448\n 0.785398163397448\n 0.523598775598299\n 1.5707963267949\n", "", 0},
        {{"-x", "arccos(0.5)", "-x", "acos(-1)", "-x", "arcctg(0)", "-x", "acot(-1)"},
         " 1.0471975511966\n 3.14159265358979\n 1.5707963267949\n 2.35619449019234\n", "", 0},
        {{"-x", "sh(1)", "-x", "ch(1)", "-x", "th(1)", "-x", "cth(1)", "-x", "th(20000)"},
         " 1.1752011936438\n 1.54308063481524\n 0.761594155955765\n 1.31303528549933\n 1\n", "", 0},
        {{"-x", "pi", "-x", "infinity", "-x", "-infinity"}, " 3.14159265358979\ninfinity\n-infinity\n", "", 0},
    });
}

// Ties round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. ceil(-0.5) must
// print a plain 0 without a minus sign, and frac keeps the sign of its argument.
TEST(KvrunBuiltins, RoundingSignsMinimaAndFactorials)
{
    // A factorial rounds its argument first, so 5.5! is 6! = 720. The double factorial steps by
    // two: 7!! = 7 * 5 * 3 = 105. Binding before the power makes 2^3! equal to 2^6 = 64.
    Check({
        {{"-x", "round(2.5)", "-x", "round(3.5)", "-x", "round(-2.5)", "-x", "floor(-0.5)", "-x", "ceil(-0.5)",
          "-x", "trunc(-2.7)"},
         " 2\n 4\n-2\n-1\n 0\n-2\n", "", 0},
        {{"-x", "frac(-2.75)", "-x", "sign(-3)", "-x", "abs(-2.5)"}, "-0.75\n-1\n 2.5\n", "", 0},
        {{"-x", "min(3, -1, 2)", "-x", "max(3, -1, 7)", "-x", "min(4)"}, "-1\n 7\n 4\n", "", 0},
        {{"-x", "5!", "-x", "0!", "-x", "7!!", "-x", "8!!", "-x", "5.5!"}, " 120\n 1\n 105\n 384\n 720\n", "", 0},
        // the factorial binds tighter than ^ and unary minus
        {{"-x", "2^3!", "-x", "-3!", "-x", "3!+1"}, " 64\n-6\n 7\n", "", 0},
    });
}

// Error 18 names the allowed range and the offending value, while error 14 just says that the
// function is undefined there. Both end the run with exit code 1 and print no value.
TEST(KvrunBuiltins, DomainAndRangeErrors)
{
    // The position before this shared tail counts characters from 1. For ln(0) it is 5, the
    // closing parenthesis, and for 1755! it is the exclamation mark. That factorial and exp(12000)
    // both exceed the largest 80-bit number, about 1.19E+4932.
    const std::string undefined = ": Function undefined with this argument\n";
    Check({
        {{"-x", "sin(1e17)"}, "", "error 18 at 6: Parameter must be in [ -1E+16 .. 1E+16 ], but is equal to 1E+17\n", 1},
        {{"-x", "ctg(0)"}, "", "error 14 at 6" + undefined, 1},
        {{"-x", "ln(0)"}, "", "error 14 at 5" + undefined, 1},
        {{"-x", "sqrt(-1)"}, "", "error 14 at 8" + undefined, 1},
        {{"-x", "arcsin(2)"}, "", "error 14 at 9" + undefined, 1},
        {{"-x", "exp(12000)"}, "", "error 14 at 10" + undefined, 1},
        {{"-x", "sh(12000)"}, "", "error 14 at 9" + undefined, 1},
        {{"-x", "trunc(1e30)"}, "", "error 14 at 11" + undefined, 1},
        {{"-x", "log(8, base=1)"}, "", "error 14 at 14" + undefined, 1},
        {{"-x", "1755!"}, "", "error 14 at 5" + undefined, 1},
        {{"-x", "(-1)!"}, "", "error 18 at 4: Parameter must be in [ 0 .. 2.147483647E+9 ], but is equal to -1\n", 1},
        // built-in names are not names of variables
        {{"-e", "sin = 1"}, "", "error 2 at 1: Invalid symbol\n", 1},
    });
}

// Settings are read and assigned like variables, and a value set by -e still holds for a later -x
// in the same run. The recursion depth is rounded to a whole number, so 5.6 reads back as 6.
TEST(KvrunBuiltins, SettingsAndRandomNumbers)
{
    // Random results can't be compared with a fixed text, so the condition is tested inside the
    // program and raise reports success. Error 152 with exit code 1 is therefore the passing
    // outcome; a value out of range would leave the error text empty and fail the case.
    Check({
        {{"-x", "maxRecursionDepth", "-x", "secondLimit", "-x", "noiseScale"}, " 1000\n 1E+6\n 1\n", "", 0},
        {{"-e", "maxRecursionDepth = 5.6", "-x", "maxRecursionDepth"}, " 6\n", "", 0},
        {{"-e", "maxRecursionDepth = -1"}, "",
         "error 18 at 19: Parameter must be in [ 0 .. 2.147483647E+9 ], but is equal to -1\n", 1},
        {{"-e", "secondLimit = 7; noiseScale = 0.5", "-x", "secondLimit + noiseScale"}, " 7.5\n", "", 0},
        // the recursion limit is the one that calls obey
        {{"-d", KV_TEST_DATA "/builtins_recursion.kv", "-e", "maxRecursionDepth = 3; c"}, "",
         "error 102 at 36: Function or command is called through itself more then  3 times\n", 1},
        {{"-e", "randomize", "-x", "random(2..2)", "-x", "noise(0)"}, " 2\n 0\n", "", 0},
        {{"-e", "if {random() >= 0} and {random() < 1} and {random(2..3) >= 2} then raise('in range') _if"}, "",
         "error 152 at 85: in range\n", 1},
        {{"-e", "if {noise(1) >= -1} and {noise(1) < 1} then raise('in range') _if"}, "",
         "error 152 at 62: in range\n", 1},
        {{"-e", "if memory() > 0 then raise('some memory') _if"}, "", "error 152 at 42: some memory\n", 1},
    });
}

// The integral includes both ends of the range, so 1/x fails at x = 0. Simpson's error for exp
// with 100 steps is about h^4 / 180 * (e - 1) = 1e-8 / 180 * 1.71828, or 9.546e-11, which the
// printed difference must show.
TEST(KvrunBuiltins, IntegralsAndRoots)
{
    // In the cases that succeed, the function changes sign over the range: x^2 - 2 goes from -1 to
    // 2 on 1..2. On 2..3 it stays positive, which ends in error 43. Printing x afterwards shows
    // that the search gives 0.5 back.
    Check({
        // 3 steps are taken as 4; the driven variable gets its value back
        {{"-d", kVars, "-x", "integral(x^2, x = 0..1, 3)", "-x", "x"}, " 0.333333333333333\n 0.5\n", "", 0},
        // Simpson's error for 100 steps (mpmath: 9.54589651632e-11) within
        // the rounding of the 80-bit sums.
        {{"-d", kVars, "-x", "integral(exp(x), x = 0..1, 100) - (exp(1) - 1)"}, " 9.54589648429968E-11\n", "", 0},
        {{"-d", kVars, "-x", "integral(x^2, x = 0..1, 1)"}, "",
         "error 18 at 26: Parameter must be in [ 2 .. 2.147483647E+9 ], but is equal to 1\n", 1},
        // the integrand's own error stands
        {{"-d", kVars, "-x", "integral(1/x, x = 0..1, 2)"}, "", "error 16 at 11: Dividing by zero\n", 1},
        {{"-d", kVars, "-x", "root(x^2 - 2, x = 1..2, 64)", "-x", "root(x^2 - 2, x = 1..2, 64) - sqrt(2)", "-x", "x"},
         " 1.4142135623731\n 0\n 0.5\n", "", 0},
        {{"-d", kVars, "-x", "root(x, x = -1..1, 5)"}, " 0\n", "", 0},
        {{"-d", kVars, "-x", "root(x^2 - 2, x = 2..3, 60)"}, "", "error 43 at 27: Root not found\n", 1},
    });
}

// Reversed bounds cover the same values, so 5..1 also sums to 15, and k is 7 again afterwards. A
// condition after the range filters the terms: 2 and 3 leave 4 + 9 = 13. If no term passes, a sum
// is 0 and a product is 1.
TEST(KvrunBuiltins, SumsProductsAndCase)
{
    // The smallest step allowed depends on the bounds. At 1e30 neighbouring 80-bit numbers are
    // 2^36 = 68719476736 apart, so adding 1 would leave x unchanged and the loop could not
    // advance. In a case expression without else, having no true condition is error 14.
    Check({
        {{"-d", kVars, "-x", "sum(k)for(k=1..10)", "-x", "sum(k)for(k=5..1)", "-x", "k"}, " 55\n 15\n 7\n", "", 0},
        {{"-d", kVars, "-x", "sum(k^2)for(k=1..10, k in (2, 3))"}, " 13\n", "", 0},
        {{"-d", kVars, "-x", "sum(x)for(x=0..1,step=0.25)", "-x", "sum(x)for(x=1..0,step=0.25, x > 0.5)", "-x", "x"},
         " 2.5\n 1.75\n 0.5\n", "", 0},
        {{"-d", kVars, "-x", "product(k)for(k=1..6)", "-x", "product(k)for(k=1..6, k > 10)", "-x",
          "sum(k)for(k=1..6, k > 10)"},
         " 720\n 1\n 0\n", "", 0},
        {{"-d", kVars, "-x", "sum(x)for(x=0..1,step=0)"}, "",
         "error 18 at 24: Parameter must be in [ 3.64519953188247E-4951 .. 1E+4500 ], but is equal to 0\n", 1},
        {{"-d", kVars, "-x", "sum(x)for(x=1e30..2e30,step=1)"}, "",
         "error 18 at 30: Parameter must be in [ 6.8719476736E+10 .. 1E+4500 ], but is equal to 1\n", 1},
        {{"-d", kVars, "-x", "sum(k)for(k=1..3e9)"}, "",
         "error 18 at 17: Parameter must be in [ -2.147483647E+9 .. 2.147483647E+9 ], but is equal to 3E+9\n", 1},
        {{"-x", "case|{1 > 2}=>1|{2 > 1}=>2 else 3 _case", "-x", "case|{1 > 2}=>1 else 7 _case"}, " 2\n 7\n", "", 0},
        {{"-d", kVars, "-x", "case|{x>0}=>1|{x<0}=>-1*(1) else 0 _case"}, " 1\n", "", 0},
        {{"-x", "case|{1 > 2}=>1|{3 < 2}=>2 _case"}, "",
         "error 14 at 32: Function undefined with this argument\n", 1},
    });
}

} // namespace
