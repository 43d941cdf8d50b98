// Gamma, factorials, log-gamma and the error functions.
#include "numerics/SpecFunc.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kLnPi = 1.144729885849400174143427351353058712L;
constexpr long double kSqrt2Pi = 2.506628274631000502415765284811045253L;
constexpr long double kHalfLn2Pi = 0.918938533204672741780329736405617640L;
constexpr long double kTwoOverSqrtPi = 1.128379167095512573896158903121545172L;
constexpr long double kInvSqrtPi = 0.564189583547756286948079451560772586L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Taylor coefficients of 1/Gamma(z) = sum a_k z^k (Abramowitz and Stegun
// 6.1.34, here to 24 digits).
constexpr long double kRecipGamma[30] = {
    1.0L,                             // a_1
    5.77215664901532860606512e-1L,    // a_2
    -6.5587807152025388107702e-1L,    // a_3
    -4.20026350340952355290039e-2L,   // a_4
    1.66538611382291489501701e-1L,    // a_5
    -4.21977345555443367482083e-2L,   // a_6
    -9.62197152787697356211492e-3L,   // a_7
    7.21894324666309954239501e-3L,    // a_8
    -1.16516759185906511211397e-3L,   // a_9
    -2.1524167411495097281573e-4L,    // a_10
    1.28050282388116186153199e-4L,    // a_11
    -2.01348547807882386556894e-5L,   // a_12
    -1.25049348214267065734536e-6L,   // a_13
    1.13302723198169588237413e-6L,    // a_14
    -2.05633841697760710345015e-7L,   // a_15
    6.1160951044814158178625e-9L,     // a_16
    5.00200764446922293005567e-9L,    // a_17
    -1.18127457048702014458813e-9L,   // a_18
    1.04342671169110051049154e-10L,   // a_19
    7.78226343990507125404994e-12L,   // a_20
    -3.69680561864220570818782e-12L,  // a_21
    5.10037028745447597901548e-13L,   // a_22
    -2.05832605356650678322243e-14L,  // a_23
    -5.34812253942301798237002e-15L,  // a_24
    1.22677862823826079015889e-15L,   // a_25
    -1.18125930169745876951376e-16L,  // a_26
    1.18669225475160033257978e-18L,   // a_27
    1.4123806553180317815558e-18L,    // a_28
    -2.29874568443537020659248e-19L,  // a_29
    1.71440632192733743338396e-20L,   // a_30
};

// Coefficients B_2k / (2k (2k-1)) of the Stirling series of ln Gamma.
constexpr long double kStirling[9] = {
    1.0L / 12.0L,          -1.0L / 360.0L,    1.0L / 1260.0L,
    -1.0L / 1680.0L,       1.0L / 1188.0L,    -691.0L / 360360.0L,
    1.0L / 156.0L,         -3617.0L / 122400.0L, 43867.0L / 244188.0L,
};

// Above this the Stirling series is used (its error there is below 1e-22).
constexpr long double kStirlingFrom = 20.0L;

long double RaiseInvalid() {
  std::feraiseexcept(FE_INVALID);
  return kNaN;
}

long double RaiseOverflow() {
  std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
  return kInf;
}

// 1/Gamma(1 + t) - 1 = sum over k >= 2 of a_k t^(k-1); for |t| <= 1/2.
long double RecipGammaOnePlusMinusOne(long double t) {
  long double s = kRecipGamma[29];
  for (int k = 28; k >= 1; --k) s = s * t + kRecipGamma[k];
  return s * t;
}

// 1/Gamma(1 + t) = sum over k >= 1 of a_k t^(k-1).
long double RecipGammaOnePlus(long double t) {
  long double s = kRecipGamma[29];
  for (int k = 28; k >= 0; --k) s = s * t + kRecipGamma[k];
  return s;
}

// The sum of the Stirling series, S(x) = sum c_k / x^(2k-1), x >= 20.
long double StirlingSum(long double x) {
  const long double ix = 1.0L / x;
  const long double y = ix * ix;
  long double s = kStirling[8];
  for (int k = 7; k >= 0; --k) s = s * y + kStirling[k];
  return s * ix;
}

// Gamma(x) for x > 0.
long double GammaPositive(long double x) {
  if (x < 0.5L) return 1.0L / (x * RecipGammaOnePlus(x));
  if (x <= 2.5L) return GammaNearOne(x);
  if (x < kStirlingFrom) {
    long double c = 1.0L;
    while (x > 2.5L) {  // at most 18 steps; x - 1 is exact here
      x -= 1.0L;
      c *= x;
    }
    return c * GammaNearOne(x);
  }
  if (std::isinf(x)) return kInf;
  if (x > 1800.0L) return RaiseOverflow();
  // sqrt(2 pi) x^(x - 1/2) e^-x e^S(x), the power split in two halves so
  // that no intermediate overflows before the result does.
  const long double t = std::pow(x, 0.5L * (x - 0.5L));
  return ((t * std::exp(-x)) * t) * (kSqrt2Pi * std::exp(StirlingSum(x)));
}

// sin(pi x) for finite x, with the argument reduced exactly.
long double SinPi(long double x) {
  long double r = std::fmod(x, 2.0L);  // exact, in (-2, 2)
  if (r > 1.0L) r -= 2.0L;
  if (r < -1.0L) r += 2.0L;
  if (r > 0.5L) r = 1.0L - r;
  if (r < -0.5L) r = -1.0L - r;
  return std::sin(kPi * r);
}

// x^2 = hi + lo exactly (Veltkamp splitting and Dekker's product).
struct TTwo {
  long double hi, lo;
};

TTwo Square(long double x) {
  const long double c = 4294967297.0L * x;  // 2^32 + 1
  const long double h = c - (c - x);
  const long double l = x - h;
  const long double p = x * x;
  return {p, ((h * h - p) + 2.0L * h * l) + l * l};
}

// exp(-x^2) and exp(x^2) without the error of rounding x^2; |x| < 107.
long double ExpMinusSquare(long double x) {
  const TTwo s = Square(x);
  return std::exp(-s.hi) * (1.0L - s.lo);
}

long double ExpSquare(long double x) {
  const TTwo s = Square(x);
  return std::exp(s.hi) * (1.0L + s.lo);
}

// Below this |x| erf comes from its power series.
constexpr long double kErfSeriesLimit = 1.25L;

// erf x = (2/sqrt pi) e^(-x^2) sum 2^k x^(2k+1) / (1 * 3 * ... * (2k+1)),
// for |x| <= kErfSeriesLimit: all terms of one sign, at most about 40.
long double ErfSeries(long double x) {
  const long double x2 = 2.0L * x * x;
  long double term = x, sum = x;
  for (int k = 1; k < 200; ++k) {
    term *= x2 / static_cast<long double>(2 * k + 1);
    const long double next = sum + term;
    if (next == sum) break;
    sum = next;
  }
  return kTwoOverSqrtPi * ExpMinusSquare(x) * sum;
}

// erfcx y for y > kErfSeriesLimit: Laplace's continued fraction
// erfc y = e^(-y^2)/sqrt(pi) / (y + (1/2)/(y + 1/(y + (3/2)/(y + ...)))),
// evaluated from the bottom with a depth that suffices for 64 bits.
long double ErfcxLarge(long double y) {
  const int depth = y > 1e10L ? 16 : 16 + static_cast<int>(std::fmin(400.0L / (y * y), 400.0L));
  long double t = y;
  for (int n = depth; n >= 1; --n) t = y + 0.5L * static_cast<long double>(n) / t;
  return kInvSqrtPi / t;
}

// erfc y for y > kErfSeriesLimit; 0 where it underflows completely.
long double ErfcLarge(long double y) {
  if (y >= 107.0L) return 0.0L;
  return ExpMinusSquare(y) * ErfcxLarge(y);
}

}  // namespace

long double GammaNearOne(long double x) {
  if (x <= 1.5L) return 1.0L / RecipGammaOnePlus(x - 1.0L);
  return (x - 1.0L) / RecipGammaOnePlus(x - 2.0L);
}

long double GammaReal(long double x) {
  if (std::isnan(x)) return x;
  if (x == 0.0L) return RaiseInvalid();
  if (x > 0.0L) return GammaPositive(x);
  if (std::isinf(x)) return RaiseInvalid();
  if (x == std::trunc(x)) {  // a pole; every x below -2^63 is one
    std::feraiseexcept(FE_DIVBYZERO);
    return kNaN;
  }
  if (x > -0.5L) return 1.0L / (x * RecipGammaOnePlus(x));
  // Reflection: Gamma(x) = -pi / (x sin(pi x) Gamma(-x)); -x is exact.
  const long double s = SinPi(x);
  const long double ax = -x;
  if (ax < 1755.0L) return (-kPi / (x * s)) / GammaPositive(ax);
  // Gamma(-x) overflows; the result is far down in the subnormal range.
  const long double lnAbs = kLnPi - std::log(std::fabs(x * s)) - LnGammaReal(ax);
  return std::copysign(std::exp(lnAbs), s);
}

long double FactorialReal(long double x) {
  if (std::isnan(x)) return x;
  if (x < 0.0L) return FactorialOfNegative;
  if (x <= 1.0L) return 1.0L;
  if (x < 26.0L) {  // exact for the integers up to 25
    long double p = x;
    for (long double f = x - 1.0L; f > 1.0L; f -= 1.0L) p *= f;
    return p;
  }
  if (x > 1800.0L) return RaiseOverflow();
  // x (x-1) ... (x-n+1) = Gamma(x+1) / Gamma(f+1), f = x - n in (0, 1].
  const long double n = std::ceil(x - 1.0L);
  const long double f = x - n;
  return x * GammaPositive(x) / GammaNearOne(1.0L + f);
}

long double DoubleFactorialReal(long double x) {
  if (std::isnan(x)) return x;
  if (x < 0.0L) return FactorialOfNegative;
  if (x <= 1.0L) return 1.0L;
  if (x < 34.0L) {  // exact for the integers up to 33
    long double p = x;
    for (long double f = x - 2.0L; f > 1.0L; f -= 2.0L) p *= f;
    return p;
  }
  if (x > 4000.0L) return RaiseOverflow();
  // With y = x/2 and n factors: 2^n y (y-1) ... (y-n+1) = 2^n Gamma(y+1) / Gamma(g+1),
  // g = y - n in (-1/2, 1/2].
  const long double n = std::ceil(0.5L * (x - 1.0L));
  const long double y = 0.5L * x;
  const long double g = y - n;
  return std::scalbn(y * GammaPositive(y) / GammaNearOne(1.0L + g), static_cast<int>(n));
}

long double LnGammaReal(long double x) {
  if (std::isnan(x)) return x;
  if (x <= 0.0L) return SpecialFnInfinity;
  if (std::isinf(x)) return x;
  if (x < 0.5L) return -std::log(x) - std::log1p(RecipGammaOnePlusMinusOne(x));
  if (x <= 1.5L) return -std::log1p(RecipGammaOnePlusMinusOne(x - 1.0L));
  if (x <= 2.5L) {
    const long double t = x - 2.0L;
    return std::log1p(t) - std::log1p(RecipGammaOnePlusMinusOne(t));
  }
  if (x < kStirlingFrom) return std::log(GammaPositive(x));
  const long double lx = std::log(x);
  return x * (lx - 1.0L) - 0.5L * lx + kHalfLn2Pi + StirlingSum(x);
}

long double ErrorFunction(int kind, long double x) {
  if (kind < ErfKind || kind > ErfcxKind) return RaiseInvalid();
  if (std::isnan(x)) return x;
  const long double y = std::fabs(x);
  if (y <= kErfSeriesLimit) {
    const long double e = ErfSeries(x);
    if (kind == ErfKind) return e;
    if (kind == ErfcKind) return 1.0L - e;
    return (1.0L - e) * ExpSquare(x);
  }
  if (std::isinf(y)) {
    if (kind == ErfKind) return x > 0.0L ? 1.0L : -1.0L;
    if (kind == ErfcKind) return x > 0.0L ? 0.0L : 2.0L;
    return x > 0.0L ? 0.0L : ErfcxOverflow;
  }
  const long double r = kind == ErfcxKind ? ErfcxLarge(y) : ErfcLarge(y);
  return ErfFinish(kind, r, x);
}

long double ErfFinish(int kind, long double r, long double x) {
  switch (kind) {
    case ErfKind:
      return x < 0.0L ? -(1.0L - r) : 1.0L - r;
    case ErfcKind:
      return x < 0.0L ? 2.0L - r : r;
    case ErfcxKind: {
      if (x >= 0.0L) return r;
      // erfcx(x) = 2 exp(x^2) - erfcx(-x); beyond |x| = 106.56 it overflows.
      if (x < -107.0L) return ErfcxOverflow;
      std::fexcept_t saved;
      std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
      const long double v = 2.0L * ExpSquare(x) - r;
      if (!std::isfinite(v)) {
        std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
        return ErfcxOverflow;
      }
      return v;
    }
    default:
      return RaiseInvalid();
  }
}
