// The incomplete gamma functions of real arguments:
//   upper  Gamma(s, x) = integral from x to infinity of t^(s-1) e^-t dt
//   lower  gamma(s, x) = integral from 0 to x of t^(s-1) e^-t dt
// Free functions without state, in 80-bit arithmetic. Like the other
// special functions (numerics/SpecFunc.h) they raise no language errors: an
// argument outside the domain gives a NaN with FE_INVALID raised, a pole
// FE_DIVBYZERO, a result beyond the 80-bit range FE_OVERFLOW.
#pragma once

// Gamma(s, x) for x >= 0 and every real s. Gamma(s, 0) is Gamma(s) for
// s > 0 and SpecialFnInfinity for s <= 0 (the integral diverges). x < 0 is
// an invalid operation.
long double UpperIncompleteGamma(long double s, long double x);

// gamma(s, x) for x >= 0 and every real s that is not 0 or a negative
// integer (those are poles for x > 0: division by zero). gamma(s, 0) = 0.
// x < 0 is an invalid operation.
long double LowerIncompleteGamma(long double s, long double x);
