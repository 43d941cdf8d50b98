// Jacobi elliptic functions and complete elliptic integrals by the
// arithmetic-geometric mean (Abramowitz and Stegun 16.4 and 17.6).
#include "numerics/SpecFunc.h"

#include "numerics/PairPrecision.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// The mean has converged to full precision long before this many steps
// (the convergence is quadratic).
constexpr int kMaxAgmSteps = 64;

long double RaiseInvalid() {
  std::feraiseexcept(FE_INVALID);
  return kNaN;
}

}  // namespace

long double SechReal(long double x) {
  const long double ax = std::fabs(x);
  if (ax > 40.0L) return 2.0L * std::exp(-ax);  // e^-2|x| is below the rounding
  return 1.0L / std::cosh(x);
}

namespace {

// sn, cn and dn of 0 < m < 1 and |u| at most about K(m).
void JacobiNearZero(long double u, long double m, long double& snOut, long double& cnOut, long double& dnOut) {
  if (u == 0.0L) {
    snOut = 0.0L;
    cnOut = dnOut = 1.0L;
    return;
  }

  // Descending AGM: a_0 = 1, b_0 = sqrt(1 - m), c_0 = sqrt(m). The c_n are
  // formed as c_(n-1)^2 / (4 a_n), which equals (a_(n-1) - b_(n-1)) / 2
  // without its cancellation.
  long double a[kMaxAgmSteps + 1], b[kMaxAgmSteps + 1], c[kMaxAgmSteps + 1];
  const long double m1 = 1.0L - m;
  a[0] = 1.0L;
  b[0] = std::sqrt(m1);
  c[0] = std::sqrt(m);
  int n = 0;
  while (std::fabs(c[n]) > 1e-16L && n < kMaxAgmSteps) {
    a[n + 1] = 0.5L * (a[n] + b[n]);
    b[n + 1] = std::sqrt(a[n] * b[n]);
    c[n + 1] = c[n] * c[n] / (4.0L * a[n + 1]);
    ++n;
  }
  // The amplitudes phi_N = 2^N a_N u, ..., phi_0 = am(u | m) follow from
  // sin(2 phi_(n-1) - phi_n) = (c_n / a_n) sin phi_n. Near m = 1 the
  // amplitude sits close to pi/2 for a long stretch of u, where cos phi_0
  // would lose its relative precision; so the cotangent of the amplitude is
  // carried along as well, through the equivalent relation
  // tan(phi_n - phi_(n-1)) = (b_(n-1) / a_(n-1)) tan phi_(n-1), solved for
  // cot phi_(n-1) (a quadratic whose two roots lie on different branches;
  // the amplitude itself picks the branch).
  long double phi = std::scalbn(a[n] * u, n);
  long double cot = std::cos(phi) / std::sin(phi);
  for (int k = n; k >= 1; --k) {
    const long double prev = 0.5L * (phi + std::asin(c[k] * std::sin(phi) / a[k]));
    const long double beta = b[k - 1] / a[k - 1];
    const long double p = (1.0L + beta) * cot;
    long double big;
    if (std::fabs(p) > 1e100L)
      big = p;
    else if (p == 0.0L)
      big = std::sqrt(beta);
    else
      big = 0.5L * (p + std::copysign(std::sqrt(p * p + 4.0L * beta), p));
    const long double small = -beta / big;
    // The angles in [0, pi) whose cotangents are the roots, against the
    // amplitude reduced to [0, pi).
    const long double alpha = prev - kPi * std::floor(prev / kPi);
    auto distance = [alpha](long double root) {
      const long double d = std::fabs(std::atan2(1.0L, root) - alpha);
      return std::fmin(d, kPi - d);
    };
    cot = distance(big) <= distance(small) ? big : small;
    phi = prev;
  }
  // sn and cn from the cotangent, the signs from the amplitude.
  const long double s = std::sin(phi), co = std::cos(phi);
  long double sn, cn;
  if (std::fabs(s) >= std::fabs(co)) {
    sn = std::copysign(1.0L / std::sqrt(1.0L + cot * cot), s);
    cn = cot * sn;
  } else {
    cn = std::copysign(1.0L / std::sqrt(1.0L + 1.0L / (cot * cot)), co);
    sn = cn / cot;
  }
  snOut = sn;
  cnOut = cn;
  // dn^2 = 1 - m sn^2 = (1 - m) + m cn^2: a sum of two non-negative terms.
  dnOut = std::sqrt(m1 + m * cn * cn);
}

// pi as a pair of 80-bit values.
constexpr TPair kPiPair{3.14159265358979323851280895941L, -5.016557612668332023451758e-20L};

// K(m), 0 < m < 1, to about 128 bits: the arithmetic-geometric mean of 1 and
// sqrt(1 - m) in pair arithmetic.
TPair PairEllipticK(long double m) {
  TPair a{1.0L, 0.0L}, b = PairSqrt(PairSum(1.0L, -m));
  for (int n = 0; n < kMaxAgmSteps; ++n) {
    const TPair d = PairAdd(a, PairNeg(b));
    if (std::fabs(d.hi) <= 1e-36L * a.hi) break;
    const TPair an = PairMul(PairAdd(a, b), 0.5L);
    b = PairSqrt(PairMul(a, b));
    a = an;
  }
  return PairDiv(kPiPair, PairMul(a, 2.0L));
}

// Beyond this |u| the reduction by the period, with K to about 128 bits,
// no longer leaves 1e-18 of the reduced argument.
constexpr long double kJacobiLimit = 1e20L;

}  // namespace

long double JacobiElliptic(int kind, long double u, long double m) {
  if (kind < 1 || kind > 3) return RaiseInvalid();
  if (std::isnan(u) || std::isnan(m)) return kNaN;
  if (m == 0.0L) {
    if (kind == 1) return std::sin(u);
    if (kind == 2) return std::cos(u);
    return 1.0L;
  }
  if (m == 1.0L) return kind == 1 ? std::tanh(u) : SechReal(u);
  if (m < 0.0L || m > 1.0L) return RaiseInvalid();
  if (std::isinf(u) || std::fabs(u) > kJacobiLimit) return RaiseInvalid();

  // sn and cn change sign and dn repeats over a half period 2K: u = 2K n + r
  // with |r| <= K, r formed in pair arithmetic so that it keeps its digits
  // however many periods u spans.
  long double sn, cn, dn;
  const TPair k = PairEllipticK(m);
  if (std::fabs(u) <= k.hi) {
    JacobiNearZero(u, m, sn, cn, dn);
  } else {
    const TPair period = PairMul(k, 2.0L);
    const long double n = std::nearbyint(u / period.hi);
    const TPair r = PairAdd(TPair{u, 0.0L}, PairNeg(PairMul(period, n)));
    long double s0, c0, d0;
    JacobiNearZero(r.hi, m, s0, c0, d0);
    // The low part of r through the derivatives sn' = cn dn, cn' = -sn dn,
    // dn' = -m sn cn.
    sn = s0 + c0 * d0 * r.lo;
    cn = c0 - s0 * d0 * r.lo;
    dn = d0 - m * s0 * c0 * r.lo;
    if (std::fmod(std::fabs(n), 2.0L) == 1.0L) {
      sn = -sn;
      cn = -cn;
    }
  }
  if (kind == 1) return sn;
  if (kind == 2) return cn;
  return dn;
}

long double EllipticK(long double m) {
  if (std::isnan(m)) return m;
  if (m == 1.0L) return SpecialFnInfinity;
  if (m > 1.0L) return RaiseInvalid();
  long double a = 1.0L, b = std::sqrt(1.0L - m);
  for (int n = 0; n < kMaxAgmSteps; ++n) {
    if (std::fabs(a - b) <= 0x1p-64L * a) break;
    const long double an = 0.5L * (a + b);
    b = std::sqrt(a * b);
    a = an;
  }
  return kPi / (2.0L * a);
}

long double EllipticE(long double m) {
  if (std::isnan(m)) return m;
  if (m == 1.0L) return 1.0L;
  if (m > 1.0L) return RaiseInvalid();
  // E = (pi / (2 a_N)) (1 - S/2), S = sum over n >= 0 of 2^n c_n^2, c_0^2 = m.
  long double a = 1.0L, b = std::sqrt(1.0L - m);
  long double c = m / (2.0L * (1.0L + b));  // c_1 = (1 - b_0) / 2
  long double s = m, pow2 = 1.0L;
  for (int n = 1; n <= kMaxAgmSteps; ++n) {
    const long double an = 0.5L * (a + b);
    b = std::sqrt(a * b);
    a = an;
    if (n > 1) c = c * c / (4.0L * a);  // c_n = c_(n-1)^2 / (4 a_n)
    pow2 *= 2.0L;
    const long double term = pow2 * c * c;
    s += term;
    if (!(term > 1e-22L)) break;  // also ends on NaN
  }
  return kPi / (2.0L * a) * (1.0L - 0.5L * s);
}
