#pragma once
// The values of the elementary functions as the language computes them,
// shared by the built-in function nodes, the derivative trees and the
// simplifier, so that all three give the same value for the same argument.
//
// A kernel sets fault for a result that has no value and that the
// floating-point flags do not show (a division by an exact 0, an argument
// outside the domain); the callers also test the flags.
#include <cmath>
#include <cstdint>

namespace kv::elementary {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kHalfPi = 1.57079632679489661923132169163975144L;
constexpr long double kTwo63 = 9223372036854775808.0L;

inline long double Ctg(long double x, bool& fault)
{
    const long double t = std::tan(x);
    if (t == 0.0L) fault = true;
    return 1.0L / t;
}

// The library's asin and acos keep full precision next to 1, where the form
// through sqrt(1 - x^2) loses it.
inline long double Arcsin(long double x, bool& fault)
{
    if (!(std::fabs(x) <= 1.0L)) fault = true;
    return std::asin(x);
}

inline long double Arccos(long double x, bool& fault)
{
    if (!(std::fabs(x) <= 1.0L)) fault = true;
    return std::acos(x);
}

// In (0, pi): pi/2 - arctan x while |x| <= 1, else arctan(1/x), plus pi for x < 0.
inline long double Arcctg(long double x)
{
    if (std::fabs(x) <= 1.0L) return kHalfPi - std::atan(x);
    const long double a = std::atan(1.0L / x);
    return x < 0.0L ? a + kPi : a;
}

inline long double Cth(long double x, bool& fault)
{
    if (x == 0.0L) {
        fault = true;
        return 0.0L;
    }
    // Next to 0, 1/x + x/3 is exact to the last bit; tanh(x) is fine elsewhere.
    if (std::fabs(x) < 1e-10L) return 1.0L / x + x / 3.0L;
    return 1.0L / tanhl(x);
}

// x - trunc(x): the fraction keeps the sign of x.
inline long double Frac(long double x) { return x - std::trunc(x); }

inline long double Sign(long double x) { return x > 0.0L ? 1.0L : x < 0.0L ? -1.0L : 0.0L; }

// A whole number r taken as a 64-bit integer: the range is checked on the
// whole value, so the test is exact.
inline long double AsInt64(long double r, bool& fault)
{
    if (!(r >= -kTwo63 && r < kTwo63)) {
        fault = true;
        return 0.0L;
    }
    return static_cast<long double>(static_cast<int64_t>(r));
}

// n(n-step)(n-2 step)... down to the last factor above 1 (n! for step 1,
// n!! for step 2), 1 for n below 2. The product overflows after at most a
// few thousand factors: it stops there and sets overflow.
inline long double Factorial(long double n, long double step, bool& overflow)
{
    long double r = 1.0L;
    for (long double f = n; f > 1.0L; f -= step) {
        r *= f;
        if (std::isinf(r)) {
            overflow = true;
            return r;
        }
    }
    return r;
}

} // namespace kv::elementary
