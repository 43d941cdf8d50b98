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
//
// Orders: the engine runs up to |nu| = 1e6. From |nu| = 1000 on, J_nu(x) for
// 0 < x < nu and I_nu(x) for real x are 0 where the leading term of Debye's
// expansion puts them far below the smallest subnormal (Y and K then
// overflow); beyond |nu| = 1e6 every other value is a NaN with FE_INVALID.
// Accuracy: a few units of 1e-18 of the value (of the envelope of the
// oscillation on the real line past the turning point); below the turning
// point the error of orders above 5000 grows about as nu * 4e-20.
//
// Functions that are real on a part of the real axis (J, Y, I for x > 0; J and
// I of integer order for x < 0) have an imaginary part of exactly 0 there.
#pragma once

#include "numerics/KComplex.h"

// The value returned at the poles at argument 0.
inline constexpr long double kBesselPoleSentinel = 1e4000L;

// J_nu(x). For x < 0 the order must be an integer (J_n(-x) = (-1)^n J_n(x)) or a
// half-integer (result 0, the real part of the principal value); any other order
// is an invalid operation there (the principal value e^(i nu pi) J_nu(|x|) is
// complex: ComplexBesselJ gives it).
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

// Ai(z). A real z gives an imaginary part of exactly 0. The phase 2/3 z^(3/2) is
// carried to about 128 bits, which keeps 1e-16 of it up to |z| = 1e14; beyond,
// only an underflowed 0 is returned, and any other result is a NaN with
// FE_INVALID raised (for AiryReal too, at x < -1e14).
void ComplexAiryAi(const TComplexRec& z, TComplexRec& result);
