// Complex arithmetic and complex elementary functions on TComplexRec.
//
// TComplexRec is the complex number of the language: two 80-bit reals, the
// real part first. In memory it is a plain pair of long doubles (32 bytes on
// x86-64 because of the padding of long double); the packed 20-byte form is
// produced only where values are stored (module stream, files).
//
// All functions are free, keep no state and allocate nothing. They return
// the result by value, so a result may be assigned to one of the arguments.
//
// Floating-point faults are not tested here: the math errors of the real
// operations (logarithm of 0, overflow of the exponentials, division of a
// complex by the real 0, ...) are left in the floating-point flags for the
// caller. The one exception is ComplexDiv, which reports a failed division
// by the sentinel value ComplexDivFailed in both parts and leaves the flags
// as they were.
//
// Branch cuts follow the principal values of Abramowitz and Stegun 4.4 with
// counter-clockwise continuity (an argument exactly on a cut takes the
// value of the side from which one reaches it turning counter-clockwise
// around the branch point):
//   ComplexLn, ComplexPowerReal, ComplexSqrt: cut along the negative real
//     axis, the value from above (ComplexLn of -1 is (0, pi)).
//   ComplexArcSin, ComplexArcCos: cuts x < -1 and x > 1 on the real axis;
//     x > 1 takes the value from below, x < -1 the value from above.
//   ComplexArcTan: cuts y > 1 and y < -1 on the imaginary axis; y > 1 takes
//     the value from the right, y < -1 the value from the left.
#pragma once

#include <complex>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kivrel needs the 80-bit extended long double");

#include "numerics/KComplexRec.h"

// The mark of a failed complex division: 1.1e309 in both parts.
inline constexpr long double ComplexDivFailed = 1.1e309L;

inline constexpr TComplexRec ComplexI{0.0L, 1.0L};
inline constexpr TComplexRec ComplexMinusI{0.0L, -1.0L};
inline constexpr TComplexRec ComplexOne{1.0L, 0.0L};

// Conversions to and from the standard complex type, for numerical code that
// works on std::complex<long double> internally.
inline std::complex<long double> ToStdComplex(const TComplexRec &z) {
  return {z.Re, z.Im};
}
inline TComplexRec FromStdComplex(const std::complex<long double> &z) {
  return {z.real(), z.imag()};
}

TComplexRec ComplexFromReal(long double r);
TComplexRec ComplexMake(long double re, long double im);
TComplexRec ComplexConj(const TComplexRec &z);
long double ComplexAbsSqr(const TComplexRec &z);  // x*x + y*y
long double ComplexAbs(const TComplexRec &z);     // |z| without overflow

TComplexRec ComplexAdd(const TComplexRec &a, const TComplexRec &b);
TComplexRec ComplexSub(const TComplexRec &a, const TComplexRec &b);
TComplexRec ComplexSubReal(const TComplexRec &z, long double r);
TComplexRec ComplexMul(const TComplexRec &a, const TComplexRec &b);
TComplexRec ComplexMulReal(const TComplexRec &z, long double r);
// No protection: r = 0 leaves the division-by-zero (or invalid) flag.
TComplexRec ComplexDivReal(const TComplexRec &z, long double r);
// a / b. A zero divisor or a quotient that is not a number gives
// (ComplexDivFailed, ComplexDivFailed) and leaves the flags untouched.
TComplexRec ComplexDiv(const TComplexRec &a, const TComplexRec &b);

// Principal value of z^r = exp(r Ln z). 0^0 raises the invalid flag and
// gives NaN; 0^r with r < 0 raises division by zero and gives (inf, 0).
TComplexRec ComplexPowerReal(const TComplexRec &z, long double r);
// Principal square root (real part >= 0); the same as ComplexPowerReal (z, 0.5).
TComplexRec ComplexSqrt(const TComplexRec &z);

TComplexRec ComplexLn(const TComplexRec &z);  // imaginary part in (-pi, pi]
TComplexRec ComplexLog10(const TComplexRec &z);
TComplexRec ComplexLog2(const TComplexRec &z);
// Ln z / ln r: r = 1 divides by zero, r <= 0 fails in the real logarithm.
TComplexRec ComplexLogBase(const TComplexRec &z, long double r);
TComplexRec ComplexExp(const TComplexRec &z);

TComplexRec ComplexSin(const TComplexRec &z);
TComplexRec ComplexCos(const TComplexRec &z);
TComplexRec ComplexTan(const TComplexRec &z);
TComplexRec ComplexCot(const TComplexRec &z);  // 1 / tan z through ComplexDiv
TComplexRec ComplexArcSin(const TComplexRec &z);
TComplexRec ComplexArcCos(const TComplexRec &z);
// The poles z = i and z = -i raise division by zero (infinite imaginary part).
TComplexRec ComplexArcTan(const TComplexRec &z);

TComplexRec ComplexSinh(const TComplexRec &z);
TComplexRec ComplexCosh(const TComplexRec &z);
TComplexRec ComplexTanh(const TComplexRec &z);
TComplexRec ComplexCoth(const TComplexRec &z);  // 1 / tanh z through ComplexDiv
