#include "numerics/KComplex.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;
constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
constexpr long double kLog10E = 0.434294481903251827651128918916605082L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// ArcTan2 with the principal range (-pi, pi]: a zero imaginary part of
// either sign counts as +0, and ArcTan2(0, 0) = 0.
long double ArcTan2(long double y, long double x) {
  if (y == 0.0L) return x < 0.0L ? kPi : 0.0L;
  return std::atan2(y, x);
}

// Error-free transformations: a + b = s + e and a * b = p + e exactly.
struct TTwo {
  long double hi, lo;
};

TTwo TwoSum(long double a, long double b) {
  const long double s = a + b;
  const long double bb = s - a;
  const long double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

TTwo Split(long double a) {
  // Veltkamp's splitting of a 64-bit significand into two 32-bit halves.
  const long double c = 4294967297.0L * a;  // 2^32 + 1
  const long double hi = c - (c - a);
  return {hi, a - hi};
}

TTwo TwoProd(long double a, long double b) {
  const long double p = a * b;
  const TTwo sa = Split(a), sb = Split(b);
  const long double e =
      ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
  return {p, e};
}

// x*x + y*y - 1 with the products exact and the sum in double length, for
// arguments of moderate size (used near the unit circle, where the plain
// formula cancels).
long double SumSqMinusOne(long double x, long double y) {
  const TTwo xx = TwoProd(x, x), yy = TwoProd(y, y);
  const long double terms[4] = {xx.hi, yy.hi, xx.lo, yy.lo};
  long double s = -1.0L, c = 0.0L;
  for (long double t : terms) {
    const TTwo st = TwoSum(s, t);
    s = st.hi;
    c += st.lo;
  }
  return s + c;
}

// ln |z|, accurate also when |z| is close to 1.
long double LnAbs(long double x, long double y) {
  const long double big = std::fmax(std::fabs(x), std::fabs(y));
  if (big >= 0.5L && big <= 1.5L) {
    const long double s = x * x + y * y;
    if (s >= 0.5L && s <= 2.0L) return 0.5L * std::log1p(SumSqMinusOne(x, y));
  }
  return std::log(std::hypot(x, y));
}

TComplexRec IntegerPower(TComplexRec z, unsigned long n) {
  TComplexRec result = ComplexOne;
  bool first = true;
  while (n != 0) {
    if (n & 1UL) {
      result = first ? z : ComplexMul(result, z);
      first = false;
    }
    n >>= 1;
    if (n != 0) z = ComplexMul(z, z);
  }
  return result;
}

// The parts of arcsin and arccos for x >= 0, y >= 0 (Hull, Fairgrieve and
// Tang, "Implementing the complex arcsine and arccosine functions using
// exception handling", 1997): the real part of arcsin, the real part of
// arccos and the common magnitude of the imaginary parts.
struct TAsinParts {
  long double reAsin, reAcos, im;
};

TAsinParts AsinParts(long double x, long double y) {
  if (y == 0.0L) {
    if (x <= 1.0L) return {std::asin(x), std::acos(x), 0.0L};
    return {kHalfPi, 0.0L, std::acosh(x)};
  }
  constexpr long double kBCross = 0.6417L;
  constexpr long double kACross = 1.5L;
  const long double r = std::hypot(x + 1.0L, y);
  const long double s = std::hypot(x - 1.0L, y);
  const long double a = 0.5L * r + 0.5L * s;
  const long double b = x / a;
  TAsinParts p;
  if (b <= kBCross) {
    p.reAsin = std::asin(b);
    p.reAcos = std::acos(b);
  } else if (x <= 1.0L) {
    const long double q =
        std::sqrt(0.5L * (a + x) * (y * y / (r + (x + 1.0L)) + (s + (1.0L - x))));
    p.reAsin = std::atan(x / q);
    p.reAcos = std::atan(q / x);
  } else {
    const long double apx = a + x;
    const long double q =
        y * std::sqrt(0.5L * (apx / (r + (x + 1.0L)) + apx / (s + (x - 1.0L))));
    p.reAsin = std::atan(x / q);
    p.reAcos = std::atan(q / x);
  }
  if (a <= kACross) {
    long double am1;
    if (x < 1.0L)
      am1 = 0.5L * (y * y / (r + (x + 1.0L)) + y * y / (s + (1.0L - x)));
    else
      am1 = 0.5L * (y * y / (r + (x + 1.0L)) + (s + (x - 1.0L)));
    p.im = std::log1p(am1 + std::sqrt(am1 * (a + 1.0L)));
  } else if (a < 1e30L) {
    p.im = std::log(a + std::sqrt((a - 1.0L) * (a + 1.0L)));
  } else {
    p.im = std::log(a) + kLn2;
  }
  return p;
}

// Arg z = k pi/2 + delta with k in {-2, ..., 2} and |delta| <= pi/4, delta
// computed to full relative precision (principal value, Arg of a negative
// real is pi).
void SplitArg(long double x, long double y, int &k, long double &delta) {
  const long double ax = std::fabs(x), ay = std::fabs(y);
  if (x >= ay) {
    k = 0;
    delta = y == 0.0L ? 0.0L : std::atan2(y, x);
  } else if (y >= ax) {
    k = 1;
    delta = -std::atan2(x, y);
  } else if (-y >= ax) {
    k = -1;
    delta = std::atan2(x, -y);
  } else if (y >= 0.0L) {
    k = 2;
    delta = y == 0.0L ? 0.0L : -std::atan2(y, -x);
  } else {
    k = -2;
    delta = std::atan2(-y, -x);
  }
}

// sin(pi q) and cos(pi q) with the argument reduced exactly, so that they
// are exactly 0 at the integers and half-integers.
void SinCosPi(long double q, long double &s, long double &c) {
  long double t = std::fmod(q, 2.0L);  // exact, in (-2, 2)
  if (t > 1.0L) t -= 2.0L;
  if (t <= -1.0L) t += 2.0L;
  const long double n = std::nearbyint(2.0L * t);  // -2 .. 2
  const long double f = t - 0.5L * n;               // exact, |f| <= 1/4
  const long double sf = std::sin(kPi * f), cf = std::cos(kPi * f);
  switch ((static_cast<int>(n) + 4) % 4) {
    case 0: s = sf; c = cf; break;
    case 1: s = cf; c = -sf; break;
    case 2: s = -sf; c = -cf; break;
    default: s = -cf; c = sf; break;
  }
}

// Sign of the imaginary part of arcsin: that of y; on the real axis the
// cut x > 1 takes the value from below.
long double AsinImagSign(long double x, long double y) {
  if (y > 0.0L) return 1.0L;
  if (y < 0.0L) return -1.0L;
  return x > 1.0L ? -1.0L : 1.0L;
}

}  // namespace

TComplexRec ComplexFromReal(long double r) { return {r, 0.0L}; }
TComplexRec ComplexMake(long double re, long double im) { return {re, im}; }
TComplexRec ComplexConj(const TComplexRec &z) { return {z.Re, -z.Im}; }
long double ComplexAbsSqr(const TComplexRec &z) { return z.Re * z.Re + z.Im * z.Im; }
long double ComplexAbs(const TComplexRec &z) { return std::hypot(z.Re, z.Im); }

TComplexRec ComplexAdd(const TComplexRec &a, const TComplexRec &b) {
  return {a.Re + b.Re, a.Im + b.Im};
}
TComplexRec ComplexSub(const TComplexRec &a, const TComplexRec &b) {
  return {a.Re - b.Re, a.Im - b.Im};
}
TComplexRec ComplexSubReal(const TComplexRec &z, long double r) { return {z.Re - r, z.Im}; }
TComplexRec ComplexMul(const TComplexRec &a, const TComplexRec &b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
TComplexRec ComplexMulReal(const TComplexRec &z, long double r) { return {z.Re * r, z.Im * r}; }
TComplexRec ComplexDivReal(const TComplexRec &z, long double r) { return {z.Re / r, z.Im / r}; }

TComplexRec ComplexDiv(const TComplexRec &a, const TComplexRec &b) {
  const TComplexRec failed{ComplexDivFailed, ComplexDivFailed};
  if (b.Re == 0.0L && b.Im == 0.0L) return failed;
  // A divisor without a value has no exponent to scale by.
  if (std::isnan(b.Re) || std::isnan(b.Im)) return failed;
  const bool aFinite = std::isfinite(a.Re) && std::isfinite(a.Im);
  if (std::isinf(b.Re) || std::isinf(b.Im))
    return aFinite ? TComplexRec{0.0L, 0.0L} : failed;
  std::fexcept_t saved;
  std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
  // Scale the divisor by a power of two to about 1: no spurious overflow or
  // underflow in the squared modulus, and the scaling itself is exact.
  const int e = std::ilogb(std::fmax(std::fabs(b.Re), std::fabs(b.Im)));
  const long double c = std::scalbn(b.Re, -e);
  const long double d = std::scalbn(b.Im, -e);
  const long double den = c * c + d * d;
  const long double re = std::scalbn((a.Re * c + a.Im * d) / den, -e);
  const long double im = std::scalbn((a.Im * c - a.Re * d) / den, -e);
  if (std::isnan(re) || std::isnan(im)) {
    std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
    return failed;
  }
  return {re, im};
}

TComplexRec ComplexSqrt(const TComplexRec &z) {
  long double x = z.Re, y = z.Im;
  if (x == 0.0L && y == 0.0L) return {0.0L, 0.0L};
  if (std::isinf(y)) return {kInf, y};
  // Keep the intermediate sums inside the exponent range.
  long double back = 1.0L;
  const long double big = std::fmax(std::fabs(x), std::fabs(y));
  if (big > 0x1p16000L) {
    x = std::scalbn(x, -2);
    y = std::scalbn(y, -2);
    back = 2.0L;
  } else if (big < 0x1p-16000L) {
    x = std::scalbn(x, 200);
    y = std::scalbn(y, 200);
    back = 0x1p-100L;
  }
  const long double t = std::sqrt(0.5L * (std::fabs(x) + std::hypot(x, y)));
  TComplexRec r;
  if (x >= 0.0L) {
    r = {t, y / (2.0L * t)};
  } else {
    r = {std::fabs(y) / (2.0L * t), y < 0.0L ? -t : t};
  }
  return {r.Re * back, r.Im * back};
}

TComplexRec ComplexPowerReal(const TComplexRec &z, long double r) {
  if (std::isnan(r)) return {kNaN, kNaN};
  if (z.Re == 0.0L && z.Im == 0.0L) {
    if (r == 0.0L) {
      std::feraiseexcept(FE_INVALID);
      return {kNaN, kNaN};
    }
    if (r > 0.0L) return {0.0L, 0.0L};
    std::feraiseexcept(FE_DIVBYZERO);
    return {kInf, 0.0L};
  }
  if (r == 0.0L) return ComplexOne;
  if (r == 0.5L) return ComplexSqrt(z);
  if (r == std::trunc(r) && std::fabs(r) <= 1024.0L) {
    const unsigned long n = static_cast<unsigned long>(std::fabs(r));
    return r > 0.0L ? IntegerPower(z, n) : IntegerPower(ComplexDiv(ComplexOne, z), n);
  }
  // Polar form of the principal value: |z|^r (cos u + i sin u), u = r Arg z.
  const long double lnAbs = LnAbs(z.Re, z.Im);
  const long double b = std::fabs(lnAbs) < 1.0L ? std::exp(r * lnAbs)
                                                : std::pow(std::hypot(z.Re, z.Im), r);
  // The angle r Arg z = (r k/2) pi + r delta: the multiple of pi/2 is turned
  // exactly, so parts that vanish or nearly vanish keep their precision.
  int k;
  long double delta;
  SplitArg(z.Re, z.Im, k, delta);
  if (k == 0 && delta == 0.0L) return {b, 0.0L};
  long double sq, cq;
  SinCosPi(0.5L * (r * static_cast<long double>(k)), sq, cq);
  const long double sd = std::sin(r * delta), cd = std::cos(r * delta);
  return {b * (cq * cd - sq * sd), b * (sq * cd + cq * sd)};
}

TComplexRec ComplexLn(const TComplexRec &z) {
  return {LnAbs(z.Re, z.Im), ArcTan2(z.Im, z.Re)};
}

TComplexRec ComplexLog10(const TComplexRec &z) { return ComplexMulReal(ComplexLn(z), kLog10E); }
TComplexRec ComplexLog2(const TComplexRec &z) { return ComplexDivReal(ComplexLn(z), kLn2); }
TComplexRec ComplexLogBase(const TComplexRec &z, long double r) {
  return ComplexDivReal(ComplexLn(z), std::log(r));
}

TComplexRec ComplexExp(const TComplexRec &z) {
  const long double ex = std::exp(z.Re);
  if (z.Im == 0.0L) return {ex, 0.0L};
  return {ex * std::cos(z.Im), ex * std::sin(z.Im)};
}

TComplexRec ComplexSin(const TComplexRec &z) {
  if (z.Im == 0.0L) return {std::sin(z.Re), 0.0L};
  return {std::sin(z.Re) * std::cosh(z.Im), std::cos(z.Re) * std::sinh(z.Im)};
}

TComplexRec ComplexCos(const TComplexRec &z) {
  if (z.Im == 0.0L) return {std::cos(z.Re), 0.0L};
  return {std::cos(z.Re) * std::cosh(z.Im), -(std::sin(z.Re) * std::sinh(z.Im))};
}

TComplexRec ComplexTan(const TComplexRec &z) {
  const long double x = z.Re, y = z.Im;
  if (y == 0.0L) return {std::tan(x), 0.0L};
  if (x == 0.0L) return {0.0L, std::tanh(y)};
  const long double sx = std::sin(x), cx = std::cos(x);
  if (std::fabs(y) > 40.0L) {
    // cosh^2 y and sinh^2 y are equal to working precision.
    return {4.0L * sx * cx * std::exp(-2.0L * std::fabs(y)), y > 0.0L ? 1.0L : -1.0L};
  }
  const long double sh = std::sinh(y), ch = std::cosh(y);
  const long double den = cx * cx + sh * sh;
  return {sx * cx / den, sh * ch / den};
}

TComplexRec ComplexCot(const TComplexRec &z) { return ComplexDiv(ComplexOne, ComplexTan(z)); }

TComplexRec ComplexArcSin(const TComplexRec &z) {
  const TAsinParts p = AsinParts(std::fabs(z.Re), std::fabs(z.Im));
  return {z.Re < 0.0L ? -p.reAsin : p.reAsin, AsinImagSign(z.Re, z.Im) * p.im};
}

TComplexRec ComplexArcCos(const TComplexRec &z) {
  const TAsinParts p = AsinParts(std::fabs(z.Re), std::fabs(z.Im));
  return {z.Re < 0.0L ? kPi - p.reAcos : p.reAcos, -AsinImagSign(z.Re, z.Im) * p.im};
}

TComplexRec ComplexArcTan(const TComplexRec &z) {
  const long double x = z.Re, y = z.Im, ay = std::fabs(y);
  const long double h = std::hypot(x, y);
  if (h > 1e30L) {
    const long double re = x == 0.0L ? std::copysign(kHalfPi, y) : std::copysign(kHalfPi, x);
    return {re, (y / h) / h};
  }
  long double re;
  if (x == 0.0L && ay > 1.0L) {
    re = std::copysign(kHalfPi, y);
  } else {
    const long double big = std::fmax(std::fabs(x), ay);
    const long double d = (big >= 0.5L && big <= 1.5L) ? -SumSqMinusOne(x, y)
                                                       : (1.0L - x * x) - y * y;
    re = 0.5L * std::atan2(x == 0.0L ? 0.0L : 2.0L * x, d);
  }
  // The imaginary part is odd in y; the argument of log1p stays >= 0.
  const long double oneMinus = 1.0L - ay;
  const long double im = 0.25L * std::log1p(4.0L * ay / (x * x + oneMinus * oneMinus));
  return {re, y < 0.0L ? -im : im};
}

TComplexRec ComplexSinh(const TComplexRec &z) {
  if (z.Im == 0.0L) return {std::sinh(z.Re), 0.0L};
  return {std::sinh(z.Re) * std::cos(z.Im), std::cosh(z.Re) * std::sin(z.Im)};
}

TComplexRec ComplexCosh(const TComplexRec &z) {
  if (z.Im == 0.0L) return {std::cosh(z.Re), 0.0L};
  return {std::cosh(z.Re) * std::cos(z.Im), std::sinh(z.Re) * std::sin(z.Im)};
}

TComplexRec ComplexTanh(const TComplexRec &z) {
  // tanh z = -i tan(i z).
  const TComplexRec t = ComplexTan({-z.Im, z.Re});
  return {t.Im, -t.Re};
}

TComplexRec ComplexCoth(const TComplexRec &z) { return ComplexDiv(ComplexOne, ComplexTanh(z)); }
