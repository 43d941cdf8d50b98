// Real special functions of 80-bit arguments: gamma, factorials, log-gamma,
// the error-function family and the Jacobi elliptic functions with the
// complete elliptic integrals.
//
// All functions are free and keep no state. They raise no language errors:
// a result that overflows, a pole and an argument outside a function's
// domain leave the overflow, division-by-zero or invalid flag of the
// floating-point unit set (faults stay masked), and the numerical function
// nodes turn those flags into their language error. The sentinel values
// below are ordinary results; a function that returns a sentinel leaves the
// flags as they were.
#pragma once

#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kivrel needs the 80-bit extended long double");

// Stand-in for an infinite result of the gamma family (log-gamma at 0 and
// below, K(1)).
inline constexpr long double SpecialFnInfinity = 1e4000L;
// The factorial and the double factorial of a negative number.
inline constexpr long double FactorialOfNegative = 1.1e300L;
// erfcx of a negative argument whose value overflows (x below about -106.56).
inline constexpr long double ErfcxOverflow = 1.1e4932L;

// Kinds of ErrorFunction.
inline constexpr int ErfKind = 0;    // erf x
inline constexpr int ErfcKind = 1;   // erfc x = 1 - erf x
inline constexpr int ErfcxKind = 2;  // erfcx x = exp(x^2) erfc x

// Gamma(x) for x in [1, 2] (also usable on [0.5, 2.5]).
long double GammaNearOne(long double x);
// Gamma(x) for every real x. 0 raises invalid, a negative integer division
// by zero (both give NaN); x above about 1755.45 overflows; large negative
// arguments go through the reflection formula.
long double GammaReal(long double x);
// x! extended to reals as the product x (x-1) (x-2) ... of the factors
// greater than 1 (so 2.5! = 2.5 * 1.5); 1 for 0 <= x <= 1; FactorialOfNegative
// for x < 0. Not Gamma(x+1) for non-integers.
long double FactorialReal(long double x);
// x!! as the product x (x-2) (x-4) ... of the factors greater than 1; 1 for
// 0 <= x <= 1; FactorialOfNegative for x < 0.
long double DoubleFactorialReal(long double x);
// ln Gamma(x) for x > 0; SpecialFnInfinity for x <= 0 (also for the negative
// non-integers, where ln |Gamma(x)| is finite: the sentinel is the function's
// documented value there).
long double LnGammaReal(long double x);
// kind ErfKind, ErfcKind or ErfcxKind (another kind raises invalid, NaN).
long double ErrorFunction(int kind, long double x);
// The last step of ErrorFunction for |x| beyond the series range: r is
// erfc(|x|) for kinds 0 and 1 and erfcx(|x|) for kind 2; gives the value at x.
// erfcx of a negative x whose value overflows gives ErfcxOverflow.
long double ErfFinish(int kind, long double r, long double x);

// Jacobi elliptic functions of argument u and parameter m (0 <= m <= 1):
// kind 1 sn, 2 cn, 3 dn. Another kind, or m outside [0, 1], raises invalid
// and gives NaN (the functions have finite values for m < 0 and m > 1 too,
// through the reciprocal-parameter and imaginary-modulus transformations;
// they are not computed here). For 0 < m < 1, u is reduced by the half period
// 2K with K carried to about 128 bits: within 1e-18 up to |u| = 1e20, and
// NaN with invalid beyond.
long double JacobiElliptic(int kind, long double u, long double m);
// Complete elliptic integrals of the first and second kind, parameter m <= 1
// (m > 1, where the integrals are complex, raises invalid).
// EllipticK(1) = SpecialFnInfinity, EllipticE(1) = 1.
long double EllipticK(long double m);
long double EllipticE(long double m);
// 1 / cosh x, without overflow for large |x|.
long double SechReal(long double x);
