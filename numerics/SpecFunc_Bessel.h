// Bessel, Hankel and Airy functions of real order, for real and complex arguments.
//
// All functions are free, keep no state and work in 80-bit extended precision.
// Complex arguments are read completely before the result record is written, so
// the result may be the argument's own record.
//
// Failures are reported the way the floating-point unit reports them: a result
// that cannot be computed (a negative real argument with an order for which the
// real function is not defined, an argument beyond a routine's limits) is a NaN
// with FE_INVALID raised; a result that overflows is an infinity with
// FE_OVERFLOW raised. Intermediate faults that do not reach the result raise no
// flag. At a pole at argument 0 the functions return the sentinel 1e4000 with
// the sign of the limit from the right.
#pragma once

#include "numerics/KComplex.h"

// The value returned at the poles at argument 0.
inline constexpr long double kBesselPoleSentinel = 1e4000L;

// J_nu(x). For x < 0 the order must be an integer (J_n(-x) = (-1)^n J_n(x)) or a
// half-integer (result 0, the real part of the principal value); any other order
// is an invalid operation there.
long double BesselJ(long double nu, long double x);

// Y_nu(x). For x < 0: an integer order gives (-1)^n Y_n(|x|), a half-integer
// order 0 (the real parts of the principal values); any other order is an
// invalid operation. At x = 0: the pole sentinel with the sign of the limit.
long double BesselY(long double nu, long double x);

// I_nu(x). For x < 0 the real part of the principal value, cos(nu pi) I_nu(|x|).
long double BesselI(long double nu, long double x);

// Principal values (branch cut along the negative real axis, arg z in (-pi, pi]).
void ComplexBesselJ(const TComplexRec& z, long double nu, TComplexRec& result);
void ComplexBesselY(const TComplexRec& z, long double nu, TComplexRec& result);
void ComplexHankel1(const TComplexRec& z, long double nu, TComplexRec& result);
void ComplexHankel2(const TComplexRec& z, long double nu, TComplexRec& result);
void ComplexBesselI(const TComplexRec& z, long double nu, TComplexRec& result);

// kind = 1: Ai(x); any other kind: Bi(x).
long double AiryReal(int kind, long double x);

// Ai(z). A real z gives an imaginary part of exactly 0. Beyond |z| = 4e12 (where
// the phase of the result keeps no significant digit) only an underflowed 0 is
// returned; any other result there is a NaN with FE_INVALID raised.
void ComplexAiryAi(const TComplexRec& z, TComplexRec& result);
