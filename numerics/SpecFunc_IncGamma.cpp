// The incomplete gamma functions.
//
// Where each piece is used (the choice keeps every subtraction harmless):
// - x >= max(1.5, s + 1): Legendre's continued fraction for Gamma(s, x),
//   evaluated by the modified Lentz method; gamma(s, x) = Gamma(s) - Gamma(s, x)
//   loses nothing there because Gamma(s, x) is the smaller part.
// - s > 1/2 and x below that: the power series of gamma(s, x), whose terms
//   are all positive; Gamma(s, x) = Gamma(s) - gamma(s, x) costs at most one
//   digit there.
// - s <= 1/2 and x < 1.5: for s in [-1/2, 1/2] the series
//   Gamma(s, x) = [Gamma(s) - x^s/s] - sum_{k>=1} (-1)^k x^(s+k) / (k! (s+k)),
//   with the bracket formed as [(Gamma(1+s) - 1) - (x^s - 1)] / s from
//   ln Gamma(1+s) and expm1, so that nothing cancels as s approaches 0;
//   smaller s are reached by the recurrence
//   Gamma(a, x) = (Gamma(a+1, x) - x^a e^-x) / a.
#include "numerics/SpecFunc_IncGamma.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "numerics/SpecFunc.h"

namespace {

constexpr long double kEuler = 0.577215664901532860606512090082L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// A series or fraction stops when its last change is below this part of the sum.
constexpr long double kStop = 0x1p-65L;
constexpr int kMaxSeriesTerms = 1000000;
constexpr int kMaxFractionTerms = 100000;
// Below this x (and for s <= 1/2) the small-argument series is used.
constexpr long double kSmallX = 1.5L;
// The recurrence from [-1/2, 1/2] down to s takes at most this many steps;
// further down the continued fraction converges fast for every x.
constexpr long double kMaxRecurrence = 400.0L;

long double RaiseInvalid() {
  std::feraiseexcept(FE_INVALID);
  return kNaN;
}

// (-1)^k (zeta(k) - 1) / k for k = 2 .. 36 (mpmath, 25 digits).
constexpr long double kLnGammaCoef[35] = {
    3.224670334241132182362076e-1L,  -6.735230105319809513324605e-2L, 2.058080842778454787900092e-2L,
    -7.385551028673985266273097e-3L, 2.890510330741523285752988e-3L,  -1.192753911703260977113936e-3L,
    5.096695247430424223356548e-4L,  -2.231547584535793797614188e-4L, 9.945751278180853371459589e-5L,
    -4.49262367381331417002075e-5L,  2.05072127756706915531665e-5L,   -9.439488275268395903987425e-6L,
    4.374866789907487804181793e-6L,  -2.039215753801366236781901e-6L, 9.55141213040741983285718e-7L,
    -4.49246919876456604329429e-7L,  2.120718480555466586923136e-7L,  -1.004322482396809960872083e-7L,
    4.769810169363980565760193e-8L,  -2.271109460894316491031998e-8L, 1.083865921489695409107492e-8L,
    -5.183475041970046655121249e-9L, 2.483674543802478317185009e-9L,  -1.192140140586091207442548e-9L,
    5.731367241678862013330195e-10L, -2.75952288512423314517815e-10L, 1.330476437424448948149716e-10L,
    -6.422964563838100022082448e-11L, 3.104424774732227276239216e-11L, -1.502138408075414217093301e-11L,
    7.27597448023907966250455e-12L,  -3.527742476575915083615072e-12L, 1.711991790559617908601084e-12L,
    -8.315385841420284819798358e-13L, 4.042200525289440065536009e-13L,
};

// ln Gamma(1 + s) for |s| <= 1/2:
// -ln(1 + s) + (1 - Euler) s + sum_{k>=2} (-1)^k (zeta(k) - 1) s^k / k.
long double LnGammaOnePlus(long double s) {
  long double p = kLnGammaCoef[34];
  for (int k = 33; k >= 0; --k) p = p * s + kLnGammaCoef[k];
  return (-std::log1p(s) + (1.0L - kEuler) * s) + p * s * s;
}

// x^s e^-x for x > 0.
long double Prefactor(long double s, long double x) {
  const long double lx = std::log(x);
  const long double size = std::fmax(std::fabs(s * lx), x);
  // powl and expl keep the full relative accuracy where both factors are in
  // range; with half the exponents the square of the product still is.
  if (size < 11000.0L) return std::pow(x, s) * std::exp(-x);
  if (size < 22000.0L) {
    const long double half = std::pow(x, 0.5L * s) * std::exp(-0.5L * x);
    return half * half;
  }
  return std::exp(s * lx - x);
}

// gamma(s, x) by its power series x^s e^-x sum_{n>=0} x^n / (s (s+1) ... (s+n)),
// for s > 0 and x < max(s + 1, 1.5): all terms positive, ratio below 1.
long double LowerSeries(long double s, long double x) {
  long double term = 1.0L / s;
  long double sum = term;
  for (int n = 1; n <= kMaxSeriesTerms; ++n) {
    term *= x / (s + static_cast<long double>(n));
    sum += term;
    if (term <= kStop * sum || !std::isfinite(sum)) return Prefactor(s, x) * sum;
  }
  return RaiseInvalid();
}

// gamma(s, x) for a negative non-integer s and x < 1.5:
// x^s sum_{k>=0} (-x)^k / (k! (s+k)).
long double LowerSeriesNegative(long double s, long double x) {
  long double power = 1.0L;  // (-x)^k / k!
  long double sum = 1.0L / s;
  for (int k = 1; k <= kMaxSeriesTerms; ++k) {
    power *= -x / static_cast<long double>(k);
    const long double t = power / (s + static_cast<long double>(k));
    sum += t;
    if (std::fabs(t) <= kStop * std::fabs(sum) && static_cast<long double>(k) > -s) break;
  }
  return std::pow(x, s) * sum;
}

// Gamma(s, x) by the continued fraction
// x^s e^-x / (x+1-s - 1(1-s) / (x+3-s - 2(2-s) / (x+5-s - ...))),
// for x >= max(1.5, s + 1) (or s far below 0), where x + 1 - s >= 1.
long double UpperFraction(long double s, long double x) {
  constexpr long double tiny = 1e-4900L;
  long double b = x + 1.0L - s;
  long double c = 1.0L / tiny;
  long double d = 1.0L / b;
  long double h = d;
  for (int i = 1; i <= kMaxFractionTerms; ++i) {
    const long double fi = static_cast<long double>(i);
    const long double an = -fi * (fi - s);
    b += 2.0L;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0L / d;
    const long double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0L) <= kStop) return Prefactor(s, x) * h;
    if (std::isnan(h)) break;
  }
  return RaiseInvalid();
}

// Gamma(s, x) for |s| <= 1/2 and 0 < x < 1.5 (see the head of the file).
long double UpperSmallX(long double s, long double x) {
  const long double lx = std::log(x);
  long double bracket;  // Gamma(s) - x^s / s
  if (s == 0.0L)
    bracket = -kEuler - lx;
  else
    bracket = (std::expm1(LnGammaOnePlus(s)) - std::expm1(s * lx)) / s;
  long double power = 1.0L;  // (-x)^k / k!
  long double sum = 0.0L;
  for (int k = 1; k <= kMaxSeriesTerms; ++k) {
    power *= -x / static_cast<long double>(k);
    const long double t = power / (s + static_cast<long double>(k));
    sum += t;
    if (std::fabs(t) <= kStop * std::fabs(sum)) break;
  }
  const long double xs = s == 0.0L ? 1.0L : std::exp(s * lx);
  return bracket - xs * sum;
}

}  // namespace

long double UpperIncompleteGamma(long double s, long double x) {
  if (std::isnan(s) || std::isnan(x)) return kNaN;
  if (x < 0.0L || std::isinf(s)) return RaiseInvalid();
  if (x == 0.0L) return s > 0.0L ? GammaReal(s) : SpecialFnInfinity;
  if (std::isinf(x)) return 0.0L;
  if (x >= s + 1.0L && (x >= kSmallX || s < -kMaxRecurrence)) return UpperFraction(s, x);
  if (s > 0.5L) return GammaReal(s) - LowerSeries(s, x);
  // s <= 1/2 and x < 1.5: start in [-1/2, 1/2] and recur downwards.
  const long double steps = s < -0.5L ? std::ceil(-0.5L - s) : 0.0L;
  long double a = s + steps;
  long double g = UpperSmallX(a, x);
  for (long double i = 0.0L; i < steps; i += 1.0L) {
    a -= 1.0L;
    g = (g - Prefactor(a, x)) / a;
  }
  return g;
}

long double LowerIncompleteGamma(long double s, long double x) {
  if (std::isnan(s) || std::isnan(x)) return kNaN;
  if (x < 0.0L || std::isinf(s)) return RaiseInvalid();
  if (x == 0.0L) return 0.0L;
  if (s <= 0.0L && s == std::trunc(s)) {  // a pole of the integral
    std::feraiseexcept(FE_DIVBYZERO);
    return kNaN;
  }
  if (std::isinf(x)) return GammaReal(s);
  if (s > 0.0L) {
    if (x < s + 1.0L || x < kSmallX) return LowerSeries(s, x);
    return GammaReal(s) - UpperFraction(s, x);
  }
  if (x < kSmallX) return LowerSeriesNegative(s, x);
  return GammaReal(s) - UpperFraction(s, x);
}
