// Bessel, Hankel and Airy functions.
//
// One engine computes the modified functions I_nu(u) and K_nu(u) for nu >= 0 and
// Re u >= 0, scaled by e^-u and e^u:
//  - |u| large against the order: Hankel's asymptotic expansion of K, and I from
//    K at u and at u rotated by -+pi (the connection formula), so that both
//    exponentials are kept where they have the same size (the imaginary axis);
//  - otherwise Temme's method: the continued fraction CF1 for I'_nu/I_nu, the
//    backward recurrence down to an order mu in [-1/2, 1/2), K_mu and K_mu+1 by
//    Temme's series (|u| <= 2) or Steed's form of Temme's continued fraction CF2,
//    I_mu from the Wronskian, and K_nu by forward recurrence.
// J, Y and the Hankel functions follow from the engine at u = -iz in the first
// quadrant, and from the rotation and conjugation formulas elsewhere; negative
// orders from the reflection formulas. Ai(z) is sqrt(z/3) K_1/3(zeta) / pi with
// zeta = 2/3 z^3/2 beyond |z| = 1 (K continued to |arg zeta| <= 3 pi/2 through
// I and K at a rotated zeta), and its Maclaurin series inside.
#include "numerics/SpecFunc_Bessel.h"

#include "numerics/PairPrecision.h"

#include <cfenv>
#include <cmath>
#include <complex>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double required");

namespace {

using C = std::complex<long double>;

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kSqrt3 = 1.73205080756887729352744634150587237L;
constexpr long double kEps = std::numeric_limits<long double>::epsilon();
constexpr long double kStop = 2.0L * kEps;      // convergence test of series and fractions
constexpr long double kTiny = 1e-4000L;         // floor of the continued fractions
constexpr long double kHuge = 1e1000L;          // rescaling step of the backward recurrence
constexpr int kMaxIter = 2000000;               // continued fractions
constexpr int kMaxOrderSteps = 1000000;         // recurrence steps between mu and nu
constexpr long double kAsymRadius = 30.0L;      // Hankel expansion from here, if |u| >= nu^2/4 too
// Beyond this |z| the phase 2/3 |z|^(3/2) of Ai(z), carried to about 128
// bits, is no longer good to 1e-16 absolute.
constexpr long double kAiryLimit = 1e14L;
// Ai(0) and -Ai'(0).
constexpr long double kAiry0 = 0.355028053887817239260063186004183176L;
constexpr long double kAiryD0 = 0.258819403792806798405183560189203963L;

// Taylor coefficients of 1/Gamma(1 + x) at x = 0.
constexpr long double kRecGamma[31] = {
    1.0L,
    0.57721566490153286060651209L,
    -0.65587807152025388107701952L,
    -0.042002635034095235529003935L,
    0.1665386113822914895017008L,
    -0.042197734555544336748208301L,
    -0.0096219715278769735621149217L,
    0.0072189432466630995423950103L,
    -0.0011651675918590651121139711L,
    -0.00021524167411495097281572996L,
    0.00012805028238811618615319863L,
    -0.000020134854780788238655689391L,
    -0.0000012504934821426706573453595L,
    0.0000011330272319816958823741296L,
    -0.00000020563384169776071034501541L,
    6.1160951044814158178624987e-9L,
    5.002007644469222930055665e-9L,
    -1.1812745704870201445881266e-9L,
    1.0434267116911005104915403e-10L,
    7.7822634399050712540499373e-12L,
    -3.6968056186422057081878159e-12L,
    5.1003702874544759790154813e-13L,
    -2.0583260535665067832224295e-14L,
    -5.3481225394230179823700173e-15L,
    1.2267786282382607901588938e-15L,
    -1.1812593016974587695137646e-16L,
    1.1866922547516003325797772e-18L,
    1.4123806553180317815558039e-18L,
    -2.2987456844353702065924786e-19L,
    1.7144063219273374333839634e-20L,
    1.3373517304936931148647814e-22L,
};

long double QuietNaN() { return std::numeric_limits<long double>::quiet_NaN(); }

// ---------------------------------------------------------------------------
// Floating-point flags: the public functions keep the caller's flags, compute,
// restore them and then raise only what the result itself shows.

class FlagScope {
 public:
  FlagScope() { fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  void Restore() { fesetexceptflag(&saved_, FE_ALL_EXCEPT); }

 private:
  fexcept_t saved_;
};

long double Report(long double r) {
  if (std::isinf(r)) feraiseexcept(FE_OVERFLOW);
  else if (std::isnan(r)) feraiseexcept(FE_INVALID);
  return r;
}

void Report(C r, TComplexRec& out) {
  const bool inf = std::isinf(r.real()) || std::isinf(r.imag());
  const bool nan = std::isnan(r.real()) || std::isnan(r.imag());
  if (inf) feraiseexcept(FE_OVERFLOW);
  else if (nan) feraiseexcept(FE_INVALID);
  out.Re = r.real();
  out.Im = r.imag();
}

C ToC(const TComplexRec& z) { return C(z.Re, z.Im); }

// ---------------------------------------------------------------------------
// sin(pi x) and cos(pi x) with exact argument reduction (exact 0 at the zeros).

long double ReduceTwo(long double x) {
  long double r = std::fmod(x, 2.0L);  // exact, in (-2, 2)
  if (r > 1.0L) r -= 2.0L;
  else if (r < -1.0L) r += 2.0L;
  return r;  // [-1, 1]
}

long double SinPi(long double x) {
  long double r = ReduceTwo(x);
  if (r > 0.5L) r = 1.0L - r;
  else if (r < -0.5L) r = -1.0L - r;
  return std::sin(kPi * r);
}

long double CosPi(long double x) {
  const long double r = std::fabs(ReduceTwo(x));
  return std::sin(kPi * (0.5L - r));
}

C ExpIPi(long double x) { return C(CosPi(x), SinPi(x)); }  // e^(i pi x)

// a * x + b * y, leaving out a term whose coefficient is exactly 0 (so that an
// infinite value with a zero coefficient does not turn the sum into a NaN).
C Combine(C a, C x, C b, C y) {
  const bool useX = a != C(0.0L, 0.0L);
  const bool useY = b != C(0.0L, 0.0L);
  if (useX && useY) return a * x + b * y;
  if (useX) return a * x;
  if (useY) return b * y;
  return C(0.0L, 0.0L);
}

long double NearestInt(long double x) { return std::nearbyint(x); }
bool IsIntegerOrder(long double nu) { return std::fabs(nu - NearestInt(nu)) <= 1e-12L; }
bool IsHalfIntegerOrder(long double nu) {
  const long double f = std::fabs(nu - std::trunc(nu));
  return std::fabs(f - 0.5L) <= 1e-12L;
}
long double ParitySign(long double n) {  // (-1)^n for an integral n
  return std::fmod(std::fabs(n), 2.0L) == 1.0L ? -1.0L : 1.0L;
}

// ---------------------------------------------------------------------------
// Temme's series for K_mu(u), K_mu+1(u), |mu| <= 1/2, |u| <= 2 (unscaled).

void RecGammaParts(long double mu, long double& gam1, long double& gam2, long double& gampl,
                   long double& gammi) {
  const long double m2 = mu * mu;
  long double odd = 0.0L, even = 0.0L;
  for (int k = 29; k >= 1; k -= 2) odd = odd * m2 + kRecGamma[k];
  for (int k = 30; k >= 0; k -= 2) even = even * m2 + kRecGamma[k];
  gam1 = -odd;               // (1/Gamma(1-mu) - 1/Gamma(1+mu)) / (2 mu)
  gam2 = even;               // (1/Gamma(1-mu) + 1/Gamma(1+mu)) / 2
  gampl = even + mu * odd;   // 1/Gamma(1+mu)
  gammi = even - mu * odd;   // 1/Gamma(1-mu)
}

bool TemmeK(C u, long double mu, C& k0, C& k1) {
  const C x2 = u * 0.5L;
  const long double pimu = kPi * mu;
  const long double fact = (mu == 0.0L) ? 1.0L : pimu / std::sin(pimu);
  const C d = -std::log(x2);
  const C e = mu * d;
  C fact2;
  if (std::abs(e) < 1e-4L) {
    const C e2 = e * e;
    fact2 = 1.0L + e2 / 6.0L * (1.0L + e2 / 20.0L * (1.0L + e2 / 42.0L * (1.0L + e2 / 72.0L)));
  } else {
    fact2 = std::sinh(e) / e;
  }
  long double gam1, gam2, gampl, gammi;
  RecGammaParts(mu, gam1, gam2, gampl, gammi);
  C ff = fact * (gam1 * std::cosh(e) + gam2 * fact2 * d);
  C sum = ff;
  const C ee = std::exp(e);
  C p = 0.5L * ee / gampl;
  C q = 0.5L / (ee * gammi);
  C c = 1.0L;
  const C dd = x2 * x2;
  C sum1 = p;
  const long double mu2 = mu * mu;
  for (int i = 1; i <= 1000; ++i) {
    const long double fi = i;
    ff = (fi * ff + p + q) / (fi * fi - mu2);
    c *= dd / fi;
    p /= (fi - mu);
    q /= (fi + mu);
    const C del = c * ff;
    sum += del;
    const C del1 = c * (p - fi * ff);
    sum1 += del1;
    if (std::isnan(sum.real()) || std::isnan(sum1.real())) return false;
    if (std::abs(del) <= std::abs(sum) * kStop && std::abs(del1) <= std::abs(sum1) * kStop) {
      k0 = sum;
      k1 = sum1 * (2.0L / u);
      return true;
    }
  }
  return false;
}

// Steed's evaluation of Temme's continued fraction: e^u K_mu(u), e^u K_mu+1(u),
// |mu| <= 1/2, Re u >= 0, |u| > 2.
bool SteedK(C u, long double mu, C& ks0, C& ks1) {
  const long double a1 = 0.25L - mu * mu;
  C b = 2.0L * (1.0L + u);
  C d = 1.0L / b;
  C h = d, delh = d;
  C q1 = 0.0L, q2 = 1.0L;
  C q = a1;
  long double c = a1;
  long double a = -a1;
  C s = 1.0L + q * delh;
  bool done = false;
  for (int i = 2; i <= kMaxIter; ++i) {
    a -= 2.0L * (i - 1);
    c = -a * c / i;
    const C qnew = (q1 - b * q2) / a;
    q1 = q2;
    q2 = qnew;
    q += c * qnew;
    b += 2.0L;
    d = 1.0L / (b + a * d);
    delh = (b * d - 1.0L) * delh;
    h += delh;
    const C dels = q * delh;
    s += dels;
    if (std::isnan(s.real()) || std::isnan(h.real())) return false;
    if (std::abs(dels) <= std::abs(s) * kStop &&
        (a1 == 0.0L || std::abs(delh) <= std::abs(h) * kStop)) {
      done = true;
      break;
    }
  }
  if (!done) return false;
  h = a1 * h;
  ks0 = std::sqrt(kPi / (2.0L * u)) / s;
  ks1 = ks0 * (mu + u + 0.5L - h) / u;
  return true;
}

// CF1: I_nu+1(u) / I_nu(u). The modified Lentz method finds how many terms the
// continued fraction needs; the fraction is then evaluated backward from a few
// terms beyond, which keeps full accuracy where the forward evaluation loses it
// (the oscillating range |u| > nu on the imaginary axis).
bool RatioCF1(C u, long double nu, C& ratio) {
  const C xi = 1.0L / u;
  const C xi2 = 2.0L * xi;
  C h = nu * xi;
  if (std::abs(h) < kTiny) h = kTiny;
  C b = xi2 * nu;
  C d = 0.0L;
  C c = h;
  int terms = 0;
  for (int i = 1; i <= kMaxIter; ++i) {
    b += xi2;
    d = b + d;
    if (std::abs(d) < kTiny) d = kTiny;
    d = 1.0L / d;
    c = b + 1.0L / c;
    if (std::abs(c) < kTiny) c = kTiny;
    const C del = c * d;
    h *= del;
    if (std::isnan(h.real()) || std::isnan(h.imag())) return false;
    if (std::abs(del - 1.0L) <= kStop) {
      terms = i;
      break;
    }
  }
  if (terms == 0) return false;
  // r_k = I_nu+k / I_nu+k-1 = 1 / (2 (nu + k) / u + r_k+1), from r = 0 beyond the end.
  const int last = terms + 10 + terms / 8;
  C r = 0.0L;
  for (int k = last; k >= 1; --k) {
    C den = (nu + k) * xi2 + r;
    if (std::abs(den) < kTiny) den = kTiny;
    r = 1.0L / den;
  }
  ratio = r;
  return !(std::isnan(r.real()) || std::isnan(r.imag()));
}

struct ScaledIK {
  C is;  // e^-u I_nu(u)
  C ks;  // e^u K_nu(u)
  bool ok;
};

// Hankel's expansion; fails (ok = false) when the terms stop decreasing first.
ScaledIK AsymptoticIK(C u, long double nu) {
  ScaledIK r{C(), C(), false};
  const long double mu4 = 4.0L * nu * nu;
  const C ui = 1.0L / u;
  C t = 1.0L, sp = 1.0L, sm = 1.0L;
  long double last = 1.0L;
  bool converged = false;
  for (int k = 1; k <= 400; ++k) {
    const long double odd = 2.0L * k - 1.0L;
    t *= ((mu4 - odd * odd) / (8.0L * k)) * ui;
    const long double at = std::abs(t);
    sp += t;
    sm += (k % 2 != 0) ? -t : t;
    if (at == 0.0L || at <= kStop * std::min(std::abs(sp), std::abs(sm)) * 0.25L) {
      converged = true;
      break;
    }
    if (k > 2 && at > last) break;  // diverging before reaching the precision
    last = at;
  }
  if (!converged) return r;
  const C root = std::sqrt(u);
  r.ks = std::sqrt(kPi / 2.0L) / root * sp;
  // I(u) = [e^u S- +- i e^(+-i nu pi) e^-u S+] / sqrt(2 pi u), the sign of Im u.
  const C e2u = std::exp(-2.0L * u);
  const C rot = u.imag() >= 0.0L ? C(0.0L, 1.0L) * ExpIPi(nu) : C(0.0L, -1.0L) * ExpIPi(-nu);
  r.is = (sm + rot * e2u * sp) / (std::sqrt(2.0L * kPi) * root);
  r.ok = true;
  return r;
}

// The engine: nu >= 0, Re u >= 0, u != 0.
ScaledIK ComputeScaledIK(C u, long double nu) {
  const long double au = std::abs(u);
  if (au >= kAsymRadius && au >= 0.25L * nu * nu) {
    ScaledIK r = AsymptoticIK(u, nu);
    if (r.ok) return r;
  }
  ScaledIK r{C(), C(), false};
  const long double nlr = std::floor(nu + 0.5L);
  if (!(nlr <= kMaxOrderSteps)) return r;
  const int nl = static_cast<int>(nlr);
  const long double mu = nu - nl;  // [-1/2, 1/2)
  C ratio;
  if (!RatioCF1(u, nu, ratio)) return r;
  // Backward recurrence I_l-1 = (2 l / u) I_l + I_l+1 from nu down to mu, with
  // I_nu taken as 1.
  const C xi = 1.0L / u;
  C il = 1.0L, il1 = ratio;
  int rescaled = 0;
  for (int l = nl; l >= 1; --l) {
    const C below = (2.0L * (mu + l)) * xi * il + il1;
    il1 = il;
    il = below;
    if (std::abs(il) > kHuge) {
      il /= kHuge;
      il1 /= kHuge;
      ++rescaled;
    }
  }
  const C ratioMu = il1 / il;  // I_mu+1 / I_mu
  C ks0, ks1;
  if (au <= 2.0L) {
    C k0, k1;
    if (!TemmeK(u, mu, k0, k1)) return r;
    const C eu = std::exp(u);
    ks0 = k0 * eu;
    ks1 = k1 * eu;
  } else {
    if (!SteedK(u, mu, ks0, ks1)) return r;
  }
  // Wronskian I_mu K_mu+1 + I_mu+1 K_mu = 1/u.
  const C ismu = 1.0L / (u * (ks1 + ratioMu * ks0));
  C isnu = ismu / il;
  for (int i = 0; i < rescaled; ++i) isnu /= kHuge;
  // Forward recurrence of K, rescaled so that an overflow shows only at the end
  // (as infinite parts, not as the NaNs of infinite differences).
  int grown = 0;
  for (int i = 1; i <= nl; ++i) {
    const C kt = ((mu + i) * 2.0L) * xi * ks1 + ks0;
    ks0 = ks1;
    ks1 = kt;
    if (std::abs(ks1) > kHuge) {
      ks0 /= kHuge;
      ks1 /= kHuge;
      ++grown;
    }
  }
  for (int i = 0; i < grown; ++i) ks0 *= kHuge;
  r.is = isnu;
  r.ks = ks0;
  r.ok = true;
  return r;
}

// ---------------------------------------------------------------------------
// J, Y, H1, H2 of a complex argument (z != 0).

struct JYH {
  C j, y, h1, h2;
};

const C kI(0.0L, 1.0L);

JYH Invalid4() {
  const C n(QuietNaN(), QuietNaN());
  return JYH{n, n, n, n};
}

// nu >= 0, Re z >= 0, Im z >= 0: from the engine at u = -iz.
JYH FromEngine(C z, long double nu) {
  const C u(z.imag(), -z.real());  // -i z, Re u >= 0
  const ScaledIK r = ComputeScaledIK(u, nu);
  if (!r.ok) return Invalid4();
  const C ph = ExpIPi(nu / 2.0L);  // e^(i nu pi/2)
  JYH out;
  out.j = ph * r.is * std::exp(u);                                   // J = e^(i nu pi/2) I(-iz)
  out.h1 = C(0.0L, -2.0L / kPi) * std::conj(ph) * r.ks * std::exp(-u);  // 2/(pi i) e^(-i nu pi/2) K(-iz)
  const C d = out.h1 - out.j;
  out.y = C(d.imag(), -d.real());  // -i (H1 - J)
  out.h2 = 2.0L * out.j - out.h1;
  return out;
}

// Leading terms of Debye's expansions for large orders: ln J_nu(x) below the
// turning point (x < nu), ln I_nu(x) (x > 0). Their relative error is O(1/nu),
// enough to tell a value that underflows far below the smallest subnormal.
long double LnJBelowTurningPoint(long double nu, long double x) {
  const long double q = x / nu;
  const long double th = std::sqrt((1.0L - q) * (1.0L + q));     // tanh alpha, sech alpha = x / nu
  const long double alpha = std::log((1.0L + th) / q);           // arccosh(nu / x)
  return nu * (th - alpha) - 0.5L * std::log(2.0L * kPi * nu * th);
}

long double LnIOfLargeOrder(long double nu, long double x) {
  const long double z = x / nu;
  const long double r = std::sqrt(1.0L + z * z);
  return nu * (r + std::log(z / (1.0L + r))) - 0.5L * std::log(2.0L * kPi * nu) - 0.25L * std::log(1.0L + z * z);
}

// Below this the value is 0 in 80 bits (ln of the smallest subnormal is about
// -11398.8), with a margin for the error of the leading terms.
constexpr long double kLnUnderflow = -11405.0L;
// Above this it overflows (ln of the largest value is about 11356.5).
constexpr long double kLnOverflow = 11362.0L;
// From this order on, an underflow is recognised before the engine runs.
constexpr long double kLargeOrder = 1000.0L;

// J_nu(x) and Y_nu(x) for x > nu >= 2 below the reach of Hankel's expansion,
// by the upward recurrence C_(k+1) = (2k / x) C_k - C_(k-1) from the order
// mu = nu - floor(nu). For orders below x both solutions oscillate with the
// same envelope, so the recurrence neither amplifies nor damps the rounding
// of either: the error stays a few units of the envelope, where the engine's
// continued fraction would need about x terms.
bool UpwardJY(long double x, long double nu, long double& j, long double& y) {
  const long double nl = std::floor(nu);
  if (!(nl <= kMaxOrderSteps)) return false;
  const long double mu = nu - nl;
  const JYH a = FromEngine(C(x, 0.0L), mu), b = FromEngine(C(x, 0.0L), mu + 1.0L);
  long double j0 = a.j.real(), y0 = a.y.real(), j1 = b.j.real(), y1 = b.y.real();
  if (std::isnan(j0) || std::isnan(j1) || std::isnan(y0) || std::isnan(y1)) return false;
  const int steps = static_cast<int>(nl) - 1;
  for (int k = 1; k <= steps; ++k) {
    const long double f = 2.0L * (mu + k) / x;
    const long double j2 = f * j1 - j0, y2 = f * y1 - y0;
    j0 = j1;
    j1 = j2;
    y0 = y1;
    y1 = y2;
  }
  j = j1;
  y = y1;
  return true;
}

// nu >= 0, x > 0: J and Y real, H1 = J + iY and H2 = J - iY, so that no
// rounding noise of the complex engine shows as an imaginary part.
JYH RealPositive(long double x, long double nu) {
  long double j, y;
  if (nu >= kLargeOrder && x < nu && LnJBelowTurningPoint(nu, x) < kLnUnderflow) {
    j = 0.0L;
    y = -std::numeric_limits<long double>::infinity();
  } else if (x > nu && nu >= 2.0L && !(x >= kAsymRadius && x >= 0.25L * nu * nu)) {
    if (!UpwardJY(x, nu, j, y)) return Invalid4();
  } else {
    const JYH v = FromEngine(C(x, 0.0L), nu);
    j = v.j.real();
    y = v.y.real();
  }
  return JYH{C(j, 0.0L), C(y, 0.0L), C(j, y), C(j, -y)};
}

// The same recurrence off the real axis (Re z >= 0, Im z > 0), on H1 and H2:
// each is computed to its own relative accuracy, however different their
// sizes. The error of the other solution that a step admits grows by about
// e^(nu^2 Im z / (2 |z|^2)) over the recurrence; it is used where that
// exponent is at most 1/2.
bool UpwardHankel(C z, long double nu, JYH& out) {
  const long double nl = std::floor(nu);
  if (!(nl <= kMaxOrderSteps)) return false;
  const long double mu = nu - nl;
  const JYH a = FromEngine(z, mu), b = FromEngine(z, mu + 1.0L);
  C p0 = a.h1, q0 = a.h2, p1 = b.h1, q1 = b.h2;
  if (std::isnan(p0.real()) || std::isnan(p1.real()) || std::isnan(q0.real()) || std::isnan(q1.real())) return false;
  const C inv = 1.0L / z;
  const int steps = static_cast<int>(nl) - 1;
  for (int k = 1; k <= steps; ++k) {
    const C f = (2.0L * (mu + k)) * inv;
    const C p2 = f * p1 - p0, q2 = f * q1 - q0;
    p0 = p1;
    p1 = p2;
    q0 = q1;
    q1 = q2;
  }
  out.h1 = p1;
  out.h2 = q1;
  out.j = 0.5L * (p1 + q1);
  const C d = 0.5L * (p1 - q1);
  out.y = C(d.imag(), -d.real());  // (H1 - H2) / (2i)
  return true;
}

// nu >= 0, Re z >= 0, Im z >= 0.
JYH FirstQuadrant(C z, long double nu) {
  if (z.imag() == 0.0L) return RealPositive(z.real(), nu);
  const long double az = std::abs(z);
  if (az > nu && nu >= 2.0L && !(az >= kAsymRadius && az >= 0.25L * nu * nu) &&
      nu * nu * z.imag() <= az * az) {
    JYH out;
    if (UpwardHankel(z, nu, out)) return out;
    return Invalid4();
  }
  return FromEngine(z, nu);
}

JYH Conjugated(const JYH& v) {
  return JYH{std::conj(v.j), std::conj(v.y), std::conj(v.h2), std::conj(v.h1)};
}

JYH NonNegativeOrder(C z, long double nu) {
  const bool lower = z.imag() < 0.0L;
  if (lower) z = std::conj(z);
  JYH out;
  if (z.real() >= 0.0L) {
    out = FirstQuadrant(z, nu);
  } else {
    // z = w e^(i pi) with w = -z in the fourth quadrant.
    const JYH w = Conjugated(FirstQuadrant(std::conj(-z), nu));
    const C e = ExpIPi(nu);
    const C c2(2.0L * e.real(), 0.0L);
    out.j = e * w.j;
    out.y = Combine(std::conj(e), w.y, kI * c2, w.j);
    out.h1 = -std::conj(e) * w.h2;
    out.h2 = Combine(e, w.h1, c2, w.h2);
  }
  return lower ? Conjugated(out) : out;
}

JYH AllOrders(C z, long double nu) {
  if (!(nu < 0.0L)) return NonNegativeOrder(z, nu);
  const long double m = -nu;
  const JYH v = NonNegativeOrder(z, m);
  const C c(CosPi(m), 0.0L), s(SinPi(m), 0.0L);
  JYH out;
  out.j = Combine(c, v.j, -s, v.y);
  out.y = Combine(s, v.j, c, v.y);
  out.h1 = ExpIPi(m) * v.h1;
  out.h2 = ExpIPi(-m) * v.h2;
  return out;
}

// I and K of a complex argument (z != 0).
void ModifiedAll(C z, long double nu, C& iv, C& kv) {
  const long double m = std::fabs(nu);
  // I and K at w = z (right half-plane) or w = -z (left one).
  const bool left = z.real() < 0.0L;
  const C w = left ? -z : z;
  C iw, kw;
  const long double lnI = (w.imag() == 0.0L && m >= kLargeOrder) ? LnIOfLargeOrder(m, w.real()) : 0.0L;
  const long double inf = std::numeric_limits<long double>::infinity();
  if (lnI < kLnUnderflow) {
    iw = C(0.0L, 0.0L);
    kw = C(inf, 0.0L);
  } else if (lnI > kLnOverflow) {
    iw = C(inf, 0.0L);
    kw = C(0.0L, 0.0L);
  } else {
    const ScaledIK r = ComputeScaledIK(w, m);
    if (!r.ok) {
      iv = kv = C(QuietNaN(), QuietNaN());
      return;
    }
    iw = r.is * std::exp(w);
    kw = r.ks * std::exp(-w);
  }
  C im, km;
  if (!left) {
    im = iw;
    km = kw;
  } else {
    // z = w e^(+-i pi); the sign is that of Im z (the negative axis takes +).
    const long double sg = z.imag() >= 0.0L ? 1.0L : -1.0L;
    const C e = ExpIPi(sg * m);
    im = e * iw;
    km = Combine(std::conj(e), kw, C(0.0L, -sg * kPi), iw);
  }
  kv = km;
  if (nu < 0.0L) {
    const long double s = SinPi(m);
    iv = Combine(C(1.0L, 0.0L), im, C(2.0L / kPi * s, 0.0L), km);
  } else {
    iv = im;
  }
}

// ---------------------------------------------------------------------------
// Values at argument 0 (limits from the right; poles give the sentinel).

long double SignOfGamma(long double t) {  // sign of Gamma(t), t not a pole
  if (t > 0.0L) return 1.0L;
  return std::fmod(std::fabs(std::floor(t)), 2.0L) == 1.0L ? -1.0L : 1.0L;
}

// J_nu(0) and I_nu(0): 1 for order 0, 0 for positive and negative integer
// orders, a pole (x/2)^nu / Gamma(nu + 1) for the other negative orders.
long double JIAtZero(long double nu) {
  if (nu == 0.0L) return 1.0L;
  if (nu > 0.0L || IsIntegerOrder(nu)) return 0.0L;
  return SignOfGamma(nu + 1.0L) * kBesselPoleSentinel;
}

// Y_nu(0+): -infinity for nu >= 0; Y_-m = sin(m pi) J_m + cos(m pi) Y_m otherwise.
long double YAtZero(long double nu) {
  if (!(nu < 0.0L)) return -kBesselPoleSentinel;
  const long double m = -nu;
  if (IsHalfIntegerOrder(m)) return 0.0L;
  const long double c = CosPi(m);
  return c > 0.0L ? -kBesselPoleSentinel : kBesselPoleSentinel;
}

long double MathError() {
  feraiseexcept(FE_INVALID);
  return QuietNaN();
}

// ---------------------------------------------------------------------------
// Airy functions.

C AiryMaclaurin(C z, bool bi) {
  const C z3 = z * z * z;
  C f = 1.0L, g = z, tf = 1.0L, tg = z;
  for (int k = 1; k <= 200; ++k) {
    const long double k3 = 3.0L * k;
    tf *= z3 / ((k3 - 1.0L) * k3);
    tg *= z3 / (k3 * (k3 + 1.0L));
    const C nf = f + tf, ng = g + tg;
    if (nf == f && ng == g) break;
    f = nf;
    g = ng;
  }
  if (bi) return kSqrt3 * (kAiry0 * f + kAiryD0 * g);
  return kAiry0 * f - kAiryD0 * g;
}

// zeta = 2/3 t^(3/2) for t > 0, to about 128 bits: the phase and the
// exponent of the Airy functions, which need it to far better than their
// own rounding once zeta is large.
TPair AiryZeta(long double t) {
  const TPair p = PairMul(PairSqrt(TPair{t, 0.0L}), t);
  return PairDiv(PairMul(p, 2.0L), TPair{3.0L, 0.0L});
}

// zeta = 2/3 z^(3/2) (principal branch) for z = x + iy, both parts to about
// 128 bits: sqrt z from |z| + |x| without cancellation, then z sqrt z.
void AiryZeta(long double x, long double y, TPair& zr, TPair& zi) {
  const TPair r = PairSqrt(PairAdd(PairProduct(x, x), PairProduct(y, y)));
  TPair wr, wi;
  if (x >= 0.0L) {
    wr = PairSqrt(PairMul(PairAdd(r, x), 0.5L));
    wi = PairDiv(TPair{y, 0.0L}, PairMul(wr, 2.0L));
  } else {
    wi = PairSqrt(PairMul(PairAdd(r, -x), 0.5L));
    if (y < 0.0L) wi = PairNeg(wi);
    wr = PairDiv(TPair{y, 0.0L}, PairMul(wi, 2.0L));
  }
  const TPair pr = PairAdd(PairMul(wr, x), PairNeg(PairMul(wi, y)));
  const TPair pim = PairAdd(PairMul(wi, x), PairMul(wr, y));
  zr = PairDiv(PairMul(pr, 2.0L), TPair{3.0L, 0.0L});
  zi = PairDiv(PairMul(pim, 2.0L), TPair{3.0L, 0.0L});
}

// The asymptotic series of the Airy functions in 1/zeta (DLMF 9.7): with
// u_0 = 1, u_k = u_(k-1) (6k-5)(6k-3)(6k-1) / (216 k (2k-1)),
//   s = sum (-1)^k u_k zeta^-k,
//   p = sum (-1)^k u_2k zeta^-2k, q = sum (-1)^k u_(2k+1) zeta^-(2k+1).
// Summed until the terms fall below the rounding or start to grow (from
// |zeta| = 25 on, the smallest term is below e^-50).
struct AirySums {
  C s, p, q;
};

AirySums AiryAsymptoticSums(C zeta) {
  const C inv = 1.0L / zeta;
  AirySums r{C(1.0L, 0.0L), C(1.0L, 0.0L), C(0.0L, 0.0L)};
  C power(1.0L, 0.0L);
  long double u = 1.0L, last = 1.0L;
  for (int k = 1; k <= 200; ++k) {
    u *= (6.0L * k - 5.0L) * (6.0L * k - 3.0L) * (6.0L * k - 1.0L) / (216.0L * k * (2.0L * k - 1.0L));
    power *= inv;
    const C term = u * power;
    const long double size = std::abs(term);
    if (size > last) break;
    last = size;
    r.s += (k % 2 != 0) ? -term : term;
    if (k % 2 == 0) r.p += (k % 4 == 0) ? term : -term;
    else r.q += (k % 4 == 1) ? term : -term;
    if (size <= 0.25L * kEps * std::abs(r.s)) break;
  }
  return r;
}

// From this t = -x on, Ai(x) and Bi(x) come from the expansion (zeta >= 27.7).
constexpr long double kAiryAsymptoticFrom = 12.0L;
// From this |z| on, the complex Ai comes from the expansion (|zeta| >= 29.4).
constexpr long double kComplexAiryAsymptoticFrom = 12.5L;

long double AiryRealValue(bool bi, long double x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) <= 1.0L) return AiryMaclaurin(C(x, 0.0L), bi).real();
  constexpr long double kThird = 1.0L / 3.0L;
  if (x > 0.0L) {
    const TPair zeta = AiryZeta(x);
    const ScaledIK r = ComputeScaledIK(C(zeta.hi, 0.0L), kThird);
    if (!r.ok) return QuietNaN();
    const long double root = std::sqrt(x / 3.0L);
    // e^-zeta and e^zeta from both parts of zeta.
    const long double k = r.ks.real() * std::exp(-zeta.hi) * std::exp(-zeta.lo);
    if (!bi) return root * k / kPi;
    return root * (2.0L * r.is.real() * std::exp(zeta.hi) * std::exp(zeta.lo) + kSqrt3 / kPi * k);
  }
  const long double t = -x;
  if (t > kAiryLimit) return QuietNaN();
  if (t >= kAiryAsymptoticFrom) {
    // Ai(-t) = (cos(zeta - pi/4) p + sin(zeta - pi/4) q) / (sqrt(pi) t^1/4),
    // Bi(-t) = (-sin(zeta - pi/4) p + cos(zeta - pi/4) q) / (sqrt(pi) t^1/4).
    const TPair zeta = AiryZeta(t);
    const AirySums sums = AiryAsymptoticSums(C(zeta.hi, 0.0L));
    long double c, s;
    PairCosSin(PairAdd(zeta, -kPi / 4.0L), c, s);
    const long double p = sums.p.real(), q = sums.q.real();
    const long double amp = 1.0L / (std::sqrt(kPi) * std::sqrt(std::sqrt(t)));
    return bi ? amp * (-s * p + c * q) : amp * (c * p + s * q);
  }
  const long double zeta = 2.0L / 3.0L * t * std::sqrt(t);
  const JYH v = NonNegativeOrder(C(zeta, 0.0L), kThird);
  const long double j = v.j.real(), y = v.y.real();
  const long double half = std::sqrt(t) / 2.0L;
  if (!bi) return half * (j - y / kSqrt3);
  return -half * (j / kSqrt3 + y);
}

// e^(-a) c for a = hi + lo, in two halves of e^(-hi) so that a result near
// the ends of the range neither overflows nor underflows early.
C ScaledByExp(C c, TPair a) {
  const long double half = std::exp(-0.5L * a.hi);
  return ((c * std::exp(-a.lo)) * half) * half;
}

// Ai(z) for |z| >= kComplexAiryAsymptoticFrom, z not real.
C ComplexAiryAsymptotic(C z) {
  const long double th = std::arg(z);
  if (std::fabs(th) <= 2.0L * kPi / 3.0L) {
    // Ai(z) = e^-zeta s / (2 sqrt(pi) z^1/4).
    TPair zr, zi;
    AiryZeta(z.real(), z.imag(), zr, zi);
    const AirySums sums = AiryAsymptoticSums(C(zr.hi, zi.hi));
    long double c, s;
    PairCosSin(zi, c, s);
    const C factor = C(c, -s) * sums.s / (2.0L * std::sqrt(kPi) * std::sqrt(std::sqrt(z)));
    return ScaledByExp(factor, zr);
  }
  // Near the negative axis: Ai(-w), w = -z, |arg w| < pi/3:
  // Ai(-w) = (cos(zeta - pi/4) p + sin(zeta - pi/4) q) / (sqrt(pi) w^1/4).
  const C w = -z;
  TPair zr, zi;
  AiryZeta(w.real(), w.imag(), zr, zi);
  const AirySums sums = AiryAsymptoticSums(C(zr.hi, zi.hi));
  long double ca, sa;
  PairCosSin(PairAdd(zr, -kPi / 4.0L), ca, sa);
  // cosh b and sinh b of b = Im zeta, as e^|b| (ch, sh): e^|b| is applied last.
  const long double e = std::fabs(zi.hi);
  const long double g = std::exp(-2.0L * e), gm1 = std::expm1(-2.0L * e);
  const long double sign = zi.hi < 0.0L ? -1.0L : 1.0L;
  long double ch = 0.5L * (1.0L + g), sh = -0.5L * sign * gm1;
  const long double ch2 = ch + sh * zi.lo, sh2 = sh + ch * zi.lo;
  ch = ch2;
  sh = sh2;
  const C cosz(ca * ch, -sa * sh), sinz(sa * ch, ca * sh);  // e^-|b| cos, e^-|b| sin of zeta - pi/4
  const C factor = (cosz * sums.p + sinz * sums.q) / (std::sqrt(kPi) * std::sqrt(std::sqrt(w)));
  return ScaledByExp(factor, TPair{-e, 0.0L});
}

C ComplexAiryValue(C z) {
  const long double r = std::abs(z);
  if (r <= 1.0L) return AiryMaclaurin(z, false);
  if (r >= kComplexAiryAsymptoticFrom) {
    const C ai = ComplexAiryAsymptotic(z);
    if (r > kAiryLimit && ai != C(0.0L, 0.0L)) return C(QuietNaN(), QuietNaN());
    return ai;
  }
  const long double theta = std::arg(z);
  const long double phi = 1.5L * theta;  // arg zeta in (-3 pi/2, 3 pi/2]
  const long double R = 2.0L / 3.0L * r * std::sqrt(r);
  int m = 0;
  if (phi > kPi / 2.0L) m = 1;
  else if (phi < -kPi / 2.0L) m = -1;
  const long double a = phi - m * kPi;  // |a| <= pi/2
  const C w(R * std::cos(a), R * std::sin(a));
  const ScaledIK s = ComputeScaledIK(w, 1.0L / 3.0L);
  if (!s.ok) return C(QuietNaN(), QuietNaN());
  C k = s.ks * std::exp(-w);
  if (m != 0) {
    // K(w e^(i m pi)) = e^(-i m nu pi) K(w) - i pi m I(w)
    const C iw = s.is * std::exp(w);
    k = ExpIPi(-m / 3.0L) * k - C(0.0L, kPi * m) * iw;
  }
  return std::sqrt(z) * k / (kPi * kSqrt3);
}

}  // namespace

// ---------------------------------------------------------------------------
// Real functions.

long double BesselJ(long double nu, long double x) {
  if (std::isnan(nu) || std::isnan(x)) return QuietNaN();
  FlagScope flags;
  long double r;
  if (x == 0.0L) {
    r = JIAtZero(nu);
  } else if (x < 0.0L) {
    if (IsIntegerOrder(nu)) {
      const long double n = NearestInt(nu);
      r = ParitySign(n) * AllOrders(C(-x, 0.0L), n).j.real();
    } else if (IsHalfIntegerOrder(nu)) {
      r = 0.0L;
    } else {
      flags.Restore();
      return MathError();
    }
  } else {
    r = AllOrders(C(x, 0.0L), nu).j.real();
  }
  flags.Restore();
  return Report(r);
}

long double BesselY(long double nu, long double x) {
  if (std::isnan(nu) || std::isnan(x)) return QuietNaN();
  FlagScope flags;
  long double r;
  if (x == 0.0L) {
    r = YAtZero(nu);
  } else if (x < 0.0L) {
    if (IsIntegerOrder(nu)) {
      const long double n = NearestInt(nu);
      r = ParitySign(n) * AllOrders(C(-x, 0.0L), n).y.real();
    } else if (IsHalfIntegerOrder(nu)) {
      r = 0.0L;
    } else {
      flags.Restore();
      return MathError();
    }
  } else {
    r = AllOrders(C(x, 0.0L), nu).y.real();
  }
  flags.Restore();
  return Report(r);
}

long double BesselI(long double nu, long double x) {
  if (std::isnan(nu) || std::isnan(x)) return QuietNaN();
  FlagScope flags;
  long double r;
  if (x == 0.0L) {
    r = JIAtZero(nu);
  } else {
    C iv, kv;
    ModifiedAll(C(std::fabs(x), 0.0L), nu, iv, kv);
    r = iv.real();
    if (x < 0.0L) {
      const long double c = CosPi(nu);
      r = (c == 0.0L) ? 0.0L : c * r;
    }
  }
  flags.Restore();
  return Report(r);
}

long double AiryReal(int kind, long double x) {
  FlagScope flags;
  const long double r = AiryRealValue(kind != 1, x);
  flags.Restore();
  if (std::isnan(x)) return r;
  return Report(r);
}

// ---------------------------------------------------------------------------
// Complex functions.

namespace {

enum class Which { J, Y, H1, H2 };

void CylinderFunction(const TComplexRec& zr, long double nu, Which which, TComplexRec& result) {
  const C z = ToC(zr);
  if (std::isnan(nu) || std::isnan(z.real()) || std::isnan(z.imag())) {
    result.Re = result.Im = QuietNaN();
    return;
  }
  FlagScope flags;
  C v;
  if (z == C(0.0L, 0.0L)) {
    const long double j0 = JIAtZero(nu), y0 = YAtZero(nu);
    switch (which) {
      case Which::J: v = C(j0, 0.0L); break;
      case Which::Y: v = C(y0, 0.0L); break;
      case Which::H1: v = C(j0, y0); break;
      case Which::H2: v = C(j0, -y0); break;
    }
  } else {
    const JYH all = AllOrders(z, nu);
    switch (which) {
      case Which::J: v = all.j; break;
      case Which::Y: v = all.y; break;
      case Which::H1: v = all.h1; break;
      case Which::H2: v = all.h2; break;
    }
    // J is real on the positive axis and, for integer orders, on the negative
    // one; Y on the positive axis only.
    if (z.imag() == 0.0L &&
        ((which == Which::J && (z.real() > 0.0L || IsIntegerOrder(nu))) || (which == Which::Y && z.real() > 0.0L)))
      v = C(v.real(), 0.0L);
  }
  flags.Restore();
  Report(v, result);
}

}  // namespace

void ComplexBesselJ(const TComplexRec& z, long double nu, TComplexRec& result) {
  CylinderFunction(z, nu, Which::J, result);
}

void ComplexBesselY(const TComplexRec& z, long double nu, TComplexRec& result) {
  CylinderFunction(z, nu, Which::Y, result);
}

void ComplexHankel1(const TComplexRec& z, long double nu, TComplexRec& result) {
  CylinderFunction(z, nu, Which::H1, result);
}

void ComplexHankel2(const TComplexRec& z, long double nu, TComplexRec& result) {
  CylinderFunction(z, nu, Which::H2, result);
}

void ComplexBesselI(const TComplexRec& zr, long double nu, TComplexRec& result) {
  const C z = ToC(zr);
  if (std::isnan(nu) || std::isnan(z.real()) || std::isnan(z.imag())) {
    result.Re = result.Im = QuietNaN();
    return;
  }
  FlagScope flags;
  C v;
  if (z == C(0.0L, 0.0L)) {
    v = C(JIAtZero(nu), 0.0L);
  } else {
    C kv;
    ModifiedAll(z, nu, v, kv);
    // Real on the positive axis, and for integer orders on the negative one.
    if (z.imag() == 0.0L && (z.real() > 0.0L || IsIntegerOrder(nu))) v = C(v.real(), 0.0L);
  }
  flags.Restore();
  Report(v, result);
}

void ComplexAiryAi(const TComplexRec& zr, TComplexRec& result) {
  const C z = ToC(zr);
  if (std::isnan(z.real()) || std::isnan(z.imag())) {
    result.Re = result.Im = QuietNaN();
    return;
  }
  if (z.imag() == 0.0L) {
    const long double a = AiryReal(1, z.real());
    result.Re = a;
    result.Im = 0.0L;
    return;
  }
  FlagScope flags;
  const C v = ComplexAiryValue(z);
  flags.Restore();
  Report(v, result);
}
