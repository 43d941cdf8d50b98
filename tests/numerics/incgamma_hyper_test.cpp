// The incomplete gamma functions and the hypergeometric series against
// mpmath (gen_incgamma_hyper_ref.py -> incgamma_ref.inc, hyper_ref.inc).
#include "numerics/SpecFunc_Hyper.h"
#include "numerics/SpecFunc_IncGamma.h"
#include "numerics/SpecFunc.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct IncGammaRef {
  long double s, x, upper;
  int upperOk;
  long double lower;
  int lowerOk;
};
const IncGammaRef kIncGamma[] = {
#include "incgamma_ref.inc"
};

struct HyperRef {
  long double a[3];
  int p;
  long double b[2];
  int q;
  long double x, value, cancellation;
};
const HyperRef kHyper[] = {
#include "hyper_ref.inc"
};

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

long double RelErr(long double got, long double want) { return std::fabs(got - want) / std::fabs(want); }

// Both functions hold 2e-17 of the value (most entries a few units of
// 2^-64), and 1e-16 where |s ln x| or x exceeds 22000 and x^s e^-x is formed
// from its logarithm.
long double IncGammaTolerance(const IncGammaRef& r) {
  return std::fmax(std::fabs(r.s * std::log(r.x)), r.x) > 22000.0L ? 1e-16L : 2e-17L;
}

TEST(IncompleteGamma, UpperAndLowerAgainstReference) {
  long double worstU = 0.0L, worstL = 0.0L;
  for (const auto& r : kIncGamma) {
    if (r.upperOk) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double u = UpperIncompleteGamma(r.s, r.x);
      EXPECT_FALSE(std::fetestexcept(kFaults)) << "Gamma(" << r.s << ", " << r.x << ")";
      const long double e = RelErr(u, r.upper);
      EXPECT_LE(e, IncGammaTolerance(r)) << "Gamma(" << r.s << ", " << r.x << ") = " << u << " want " << r.upper;
      worstU = std::fmax(worstU, e);
    }
    if (r.lowerOk) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double l = LowerIncompleteGamma(r.s, r.x);
      EXPECT_FALSE(std::fetestexcept(kFaults)) << "gamma(" << r.s << ", " << r.x << ")";
      const long double e = RelErr(l, r.lower);
      EXPECT_LE(e, IncGammaTolerance(r)) << "gamma(" << r.s << ", " << r.x << ") = " << l << " want " << r.lower;
      worstL = std::fmax(worstL, e);
    }
  }
  std::printf("[ info ] upper incomplete gamma max relative error %.2Le\n", worstU);
  std::printf("[ info ] lower incomplete gamma max relative error %.2Le\n", worstL);
}

TEST(IncompleteGamma, EndsAndIdentities) {
  // Where Gamma(s) - gamma(s, x) would cancel completely.
  EXPECT_LE(RelErr(UpperIncompleteGamma(0.1L, 25.0L), 7.407572917675046197786685923560212643152e-13L), 1e-18L);
  EXPECT_LE(RelErr(UpperIncompleteGamma(0.5L, 20.0L), 4.501374473277378471215194974471514603774e-10L), 1e-18L);
  for (long double x : {0.25L, 3.0L, 40.0L}) EXPECT_LE(RelErr(UpperIncompleteGamma(1.0L, x), std::exp(-x)), 1e-18L) << x;
  for (long double s : {0.5L, 2.0L, 7.25L}) {
    EXPECT_EQ(UpperIncompleteGamma(s, 0.0L), GammaReal(s));
    EXPECT_EQ(LowerIncompleteGamma(s, 0.0L), 0.0L);
  }
  EXPECT_EQ(UpperIncompleteGamma(-0.5L, 0.0L), SpecialFnInfinity);
  EXPECT_EQ(UpperIncompleteGamma(0.0L, 0.0L), SpecialFnInfinity);
  EXPECT_EQ(UpperIncompleteGamma(2.0L, std::numeric_limits<long double>::infinity()), 0.0L);
}

TEST(IncompleteGamma, FaultsOutsideTheDomain) {
  struct Case {
    long double s, x;
    bool upper;
    int flag;
  } cases[] = {
      {1.0L, -1.0L, true, FE_INVALID},  {1.0L, -1.0L, false, FE_INVALID}, {0.0L, 2.0L, false, FE_DIVBYZERO},
      {-3.0L, 0.5L, false, FE_DIVBYZERO}, {2000.0L, 10.0L, true, FE_OVERFLOW}, {3000.0L, 3500.0L, false, FE_OVERFLOW},
  };
  for (const auto& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = c.upper ? UpperIncompleteGamma(c.s, c.x) : LowerIncompleteGamma(c.s, c.x);
    EXPECT_TRUE(std::fetestexcept(c.flag)) << c.s << " " << c.x << " " << c.upper << " gave " << v;
  }
}

// A sum holds 1e-18 (p + q + 3) times its cancellation (sum of |terms|
// over |sum|), at least: the rounding of each term's operations.
TEST(Hypergeometric, AgainstReference) {
  for (const auto& r : kHyper) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const THyperResult h = HypergeometricPFQ(std::span<const long double>(r.a, r.p), std::span<const long double>(r.b, r.q), r.x);
    ASSERT_EQ(h.Status, THyperStatus::Converged) << "p=" << r.p << " q=" << r.q << " x=" << r.x;
    EXPECT_FALSE(std::fetestexcept(kFaults));
    const long double tol = 1e-18L * (r.p + r.q + 3) * std::fmax(1.0L, r.cancellation);
    EXPECT_LE(RelErr(h.Value, r.value), tol) << "p=" << r.p << " q=" << r.q << " x=" << r.x << " got " << h.Value
                                             << " want " << r.value;
  }
}

TEST(Hypergeometric, EdgesOfTheSeries) {
  const long double one[] = {1.0L};
  const long double a[] = {0.75L};
  // No parameters: e^x; one upper parameter: (1 - x)^-a.
  EXPECT_LE(RelErr(HypergeometricPFQ({}, {}, 1.0L).Value, std::exp(1.0L)), 1e-18L);
  EXPECT_LE(RelErr(HypergeometricPFQ(a, {}, 0.5L).Value, std::pow(0.5L, -0.75L)), 1e-18L);
  EXPECT_EQ(HypergeometricPFQ({}, {}, 0.0L).Value, 1.0L);
  // 1F0(1;;2) grows for ever: more than 2001 terms.
  const THyperResult grow = HypergeometricPFQ(one, {}, 2.0L);
  EXPECT_EQ(grow.Status, THyperStatus::NoConvergence);
  EXPECT_EQ(grow.Terms, kHyperMaxTerms);
  // 0F0(;;-23) = e^-23: its largest terms are 4e8 times the result.
  EXPECT_EQ(HypergeometricPFQ({}, {}, -23.0L).Status, THyperStatus::NoConvergence);
  EXPECT_EQ(HypergeometricPFQ({}, {}, -6.0L).Status, THyperStatus::Converged);
  // Growing alternating terms beyond 1e9: 2F0(1, 1;; -1).
  const long double ones[] = {1.0L, 1.0L};
  EXPECT_EQ(HypergeometricPFQ(ones, {}, -1.0L).Status, THyperStatus::NoConvergence);
  // A lower parameter that reaches 0: 1F1(1; -2; 1) divides by zero.
  const long double minus2[] = {-2.0L};
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(HypergeometricPFQ(one, minus2, 1.0L).Status, THyperStatus::MathFault);
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  // A terminating series: 2F1(-2, 1; 1; x) = (1 - x)^2 stops at its zero term.
  const long double up[] = {-2.0L, 1.0L};
  const THyperResult poly = HypergeometricPFQ(up, one, 0.25L);
  EXPECT_EQ(poly.Value, 0.5625L);
  EXPECT_EQ(poly.Terms, 3);
}

}  // namespace
