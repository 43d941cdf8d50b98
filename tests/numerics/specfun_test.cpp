// Special functions against reference values computed with mpmath at 40
// digits (gen_specfun_ref.py -> specfun_ref.inc).
#include "numerics/SpecFunc.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The same two-field row serves the gamma, log-gamma, factorial and large-x erfcx tables, so each
// check supplies the function to call on x.
struct Ref1 {
  long double x, want;
};
struct ErfRef {
  long double x, erf, erfc, erfcx;
};
// m is the parameter, the square of the modulus, as the identity dn^2 + m sn^2 = 1 tested below
// requires.
struct JacobiRef {
  long double u, m, sn, cn, dn;
};
// k and e are the expected values of EllipticK(m) and EllipticE(m); k is not a modulus.
struct EllipRef {
  long double m, k, e;
};

#include "specfun_ref.inc"

// Underflow and inexact are left out on purpose: a rounded result, or one that fades to 0, is not
// counted as a math error here.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// A zero reference has no relative error, so only an exact 0 passes and anything else gives
// infinity, above any finite limit. A NaN result gives a NaN error, which fails the EXPECT_LE of
// the callers because comparisons with NaN are false.
long double RelErr(long double got, long double want) {
  if (want == 0.0L) return got == 0.0L ? 0.0L : kInf;
  return std::fabs(got - want) / std::fabs(want);
}

// Checks fn against a table at the stated relative error, with no math-error
// flag raised, and prints the worst error seen.
template <class Table, class Fn, class Want>
void CheckTable(const char *what, const Table &table, Fn fn, Want want, long double tol) {
  long double worst = 0.0L;
  for (const auto &r : table) {
    // The flags are sticky, so without this reset one faulty entry would make every later entry of
    // the table look faulty too.
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double got = fn(r);
    // The flags are read before RelErr runs, because its own subtraction and division could raise
    // some, for example on an infinite result.
    const bool fault = std::fetestexcept(kFaults) != 0;
    const long double err = RelErr(got, want(r));
    // The index is a pointer difference, which works because the table is a plain array passed by
    // reference.
    EXPECT_FALSE(fault) << what << " raised a math error, entry " << (&r - table);
    EXPECT_LE(err, tol) << what << " entry " << (&r - table) << ": got " << got << " want "
                        << want(r);
    // A NaN error never becomes the worst one, so the printed maximum covers only comparable
    // entries; the expectation above reports the NaN.
    if (err > worst) worst = err;
  }
  std::printf("[ info ] %-22s max relative error %.2Le (limit %.0Le)\n", what, worst, tol);
}

// One raised flag out of the given set is enough for true. EXPECT_FALSE with kFaults therefore
// demands that none of the three is raised, while EXPECT_TRUE with a single flag says nothing
// about the others.
bool RaisesFault(long double (*fn)(long double), long double x, int flags) {
  std::feclearexcept(FE_ALL_EXCEPT);
  fn(x);
  return std::fetestexcept(flags) != 0;
}

TEST(GammaTest, MatchesReference) {
  // The 80-bit epsilon is 2^-63, about 1.08e-19, so 1e-18 allows roughly nine units of it.
  CheckTable("GammaReal", kGammaRef, [](const Ref1 &r) { return GammaReal(r.x); },
             [](const Ref1 &r) { return r.want; }, 1e-18L);
}

TEST(GammaTest, NearOneAgreesWithGammaOnItsInterval) {
  for (const auto &r : kGammaRef) {
    // GammaNearOne is checked only on the closed interval [1, 2], at half the error allowed to
    // GammaReal.
    if (r.x >= 1.0L && r.x <= 2.0L) {
      EXPECT_LE(RelErr(GammaNearOne(r.x), r.want), 5e-19L) << r.x;
    }
  }
}

TEST(GammaTest, SmallCases) {
  EXPECT_EQ(GammaReal(5.0L), 24.0L);
  EXPECT_EQ(GammaReal(1.0L), 1.0L);
  EXPECT_EQ(GammaReal(2.0L), 1.0L);
  EXPECT_LE(RelErr(GammaReal(0.5L), std::sqrt(kPi)), 1e-18L);
  // From Gamma(x + 1) = x Gamma(x) at x = -0.5: Gamma(-0.5) = Gamma(0.5) / -0.5 = -2 sqrt(pi).
  EXPECT_LE(RelErr(GammaReal(-0.5L), -2.0L * std::sqrt(kPi)), 1e-18L);
}

TEST(GammaTest, PolesRaiseMathErrors) {
  // Zero is reported as invalid and the negative integers as division by zero, yet both return
  // NaN, so only the flag tells them apart.
  EXPECT_TRUE(RaisesFault(GammaReal, 0.0L, FE_INVALID));
  EXPECT_TRUE(std::isnan(GammaReal(0.0L)));
  // From 2^63 upwards in magnitude every 80-bit number is an integer, so -1e30 and -1e4000 are
  // poles just like -1.
  for (long double x : {-1.0L, -3.0L, -170.0L, -1e30L, -1e4000L}) {
    EXPECT_TRUE(RaisesFault(GammaReal, x, FE_DIVBYZERO)) << x;
    EXPECT_TRUE(std::isnan(GammaReal(x))) << x;
  }
  EXPECT_TRUE(RaisesFault(GammaReal, -kInf, FE_INVALID));
}

TEST(GammaTest, OverflowAndUnderflowAtTheEnds) {
  EXPECT_TRUE(RaisesFault(GammaReal, 1755.6L, FE_OVERFLOW));
  EXPECT_TRUE(RaisesFault(GammaReal, 1e4000L, FE_OVERFLOW));
  // Far left of 0 the values fall through the subnormal range to 0, with
  // no math error; the sign alternates between the poles.
  for (long double x : {-1760.5L, -1800.5L, -1e6L - 0.5L}) {
    EXPECT_FALSE(RaisesFault(GammaReal, x, kFaults)) << x;
    // The bound lies a little above the smallest normal number, about 3.4e-4932, so subnormal
    // results and a plain 0 both pass.
    EXPECT_LT(std::fabs(GammaReal(x)), 1e-4930L) << x;
  }
  // Gamma is negative on (-1, 0) and positive on (-2, -1), hence positive where floor(x) is even:
  // floor(-1755.5) = -1756. By reflection the magnitude is pi / Gamma(1756.5); that gamma value
  // overflows, but the quotient is still a nonzero subnormal.
  EXPECT_GT(GammaReal(-1755.5L), 0.0L);
  EXPECT_LT(GammaReal(-1754.5L), 0.0L);
}

TEST(LnGammaTest, MatchesReference) {
  CheckTable("LnGammaReal", kLnGammaRef, [](const Ref1 &r) { return LnGammaReal(r.x); },
             [](const Ref1 &r) { return r.want; }, 1e-18L);
}

TEST(LnGammaTest, ZerosAndSentinel) {
  EXPECT_EQ(LnGammaReal(1.0L), 0.0L);
  EXPECT_EQ(LnGammaReal(2.0L), 0.0L);
  // Zero and negative arguments give the sentinel, even -0.5, where gamma itself is finite but
  // negative. This differs from GammaReal, which returns NaN at its poles.
  for (long double x : {0.0L, -5.0L, -0.5L, -kInf}) EXPECT_EQ(LnGammaReal(x), SpecialFnInfinity);
  // ln Gamma(x) is close to x (ln x - 1). Here ln x is about 11347.2, so the result would be near
  // 1.25e4932, just over the largest 80-bit value of about 1.19e4932.
  EXPECT_TRUE(RaisesFault(LnGammaReal, 1.1e4928L, FE_OVERFLOW));
}

TEST(FactorialTest, MatchesReference) {
  CheckTable("FactorialReal", kFactorialRef, [](const Ref1 &r) { return FactorialReal(r.x); },
             [](const Ref1 &r) { return r.want; }, 1e-18L);
  CheckTable("DoubleFactorialReal", kDoubleFactorialRef,
             [](const Ref1 &r) { return DoubleFactorialReal(r.x); },
             [](const Ref1 &r) { return r.want; }, 1e-18L);
}

TEST(FactorialTest, SmallAndSpecialArguments) {
  EXPECT_EQ(FactorialReal(5.0L), 120.0L);
  // For fractions the factorial is the falling product 2.5 * 1.5 = 3.75, not Gamma(3.5), which is
  // about 3.32. The product stops before factors below 1.
  EXPECT_EQ(FactorialReal(2.5L), 3.75L);
  EXPECT_EQ(FactorialReal(20.0L), 2432902008176640000.0L);
  // 25! exceeds 2^64 but contains 22 factors of two, so its odd part fits the 64-bit significand
  // and exact equality is possible.
  EXPECT_EQ(FactorialReal(25.0L), 15511210043330985984000000.0L);
  EXPECT_EQ(DoubleFactorialReal(7.0L), 105.0L);
  EXPECT_EQ(DoubleFactorialReal(8.0L), 384.0L);
  // Steps of two from 2.5 reach 0.5, which is not multiplied in, so the result is 2.5 itself.
  EXPECT_EQ(DoubleFactorialReal(2.5L), 2.5L);
  for (long double x : {0.0L, 0.5L, 1.0L}) {
    EXPECT_EQ(FactorialReal(x), 1.0L);
    EXPECT_EQ(DoubleFactorialReal(x), 1.0L);
  }
  for (long double x : {-1.0L, -0.5L, -1e4000L}) {
    EXPECT_EQ(FactorialReal(x), FactorialOfNegative);
    EXPECT_EQ(DoubleFactorialReal(x), FactorialOfNegative);
  }
  // Large arguments end in an overflow instead of a long loop.
  EXPECT_TRUE(RaisesFault(FactorialReal, 1e30L, FE_OVERFLOW));
  EXPECT_TRUE(RaisesFault(FactorialReal, 1756.0L, FE_OVERFLOW));
  EXPECT_TRUE(RaisesFault(DoubleFactorialReal, 1e4000L, FE_OVERFLOW));
  EXPECT_TRUE(RaisesFault(DoubleFactorialReal, 3300.0L, FE_OVERFLOW));
}

TEST(ErrorFunctionTest, MatchesReference) {
  CheckTable("erf", kErfRef, [](const ErfRef &r) { return ErrorFunction(ErfKind, r.x); },
             [](const ErfRef &r) { return r.erf; }, 5e-19L);
  CheckTable("erfc", kErfRef, [](const ErfRef &r) { return ErrorFunction(ErfcKind, r.x); },
             [](const ErfRef &r) { return r.erfc; }, 2e-18L);
  CheckTable("erfcx", kErfRef, [](const ErfRef &r) { return ErrorFunction(ErfcxKind, r.x); },
             [](const ErfRef &r) { return r.erfcx; }, 2e-18L);
  // These rows hold only x and erfcx, and the limit goes back to the tighter 5e-19 used for erf.
  CheckTable("erfcx (large x)", kErfcxLargeRef,
             [](const Ref1 &r) { return ErrorFunction(ErfcxKind, r.x); },
             [](const Ref1 &r) { return r.want; }, 5e-19L);
}

TEST(ErrorFunctionTest, SymmetryAndLimits) {
  for (long double x : {0.47L, 0.48L, 1.3L, 5.0L})
    EXPECT_EQ(ErrorFunction(ErfKind, -x), -ErrorFunction(ErfKind, x));
  EXPECT_EQ(ErrorFunction(ErfKind, 0.0L), 0.0L);
  EXPECT_EQ(ErrorFunction(ErfcKind, 0.0L), 1.0L);
  EXPECT_EQ(ErrorFunction(ErfcxKind, 0.0L), 1.0L);
  // erfc(-30) = 2 - erfc(30), and erfc(30) is near 1e-393: representable, but lost when subtracted
  // from 2. The same term vanishes from erf(30) = 1.
  EXPECT_EQ(ErrorFunction(ErfcKind, -30.0L), 2.0L);
  EXPECT_EQ(ErrorFunction(ErfKind, 30.0L), 1.0L);
  // erfc underflows to 0 only where the 80-bit range ends.
  EXPECT_GT(ErrorFunction(ErfcKind, 106.0L), 0.0L);
  // With erfc(x) close to exp(-x^2) / (x sqrt(pi)), x = 106 gives about 1e-4882, still a normal
  // number, while x = 107 gives about 1e-4974, below the smallest subnormal of about 3.6e-4951.
  EXPECT_EQ(ErrorFunction(ErfcKind, 107.0L), 0.0L);
  EXPECT_EQ(ErrorFunction(ErfcKind, kInf), 0.0L);
  EXPECT_EQ(ErrorFunction(ErfKind, -kInf), -1.0L);
}

TEST(ErrorFunctionTest, ErfcxSentinelOnlyBeyondOverflow) {
  // 2 exp(x^2) passes the largest 80-bit number between -106.56 and -106.57.
  for (long double x : {-106.57L, -107.0L, -1e10L, -1e4000L, -kInf}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    // The overflow case is signalled by the return value alone, with no flag raised, so a caller
    // has to compare with ErfcxOverflow.
    EXPECT_EQ(ErrorFunction(ErfcxKind, x), ErfcxOverflow) << x;
    EXPECT_FALSE(std::fetestexcept(kFaults)) << x;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  // 2 exp(106.56^2) is about 5.4e4931, within a factor of three of the largest value, so the
  // result must stay finite and raise nothing on the way.
  const long double v = ErrorFunction(ErfcxKind, -106.56L);
  EXPECT_FALSE(std::fetestexcept(kFaults));
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_GT(v, 1e4931L);
}

TEST(ErrorFunctionTest, FinishStep) {
  // The second argument acts as the complementary value at |x|, and ErfFinish applies kind and
  // sign: erf gives 1 - 0.25, negated for negative x, and erfc at negative x gives 2 - 0.25 =
  // 1.75. These numbers are exact in binary, so equality is fair.
  EXPECT_EQ(ErfFinish(ErfKind, 0.25L, 2.0L), 0.75L);
  EXPECT_EQ(ErfFinish(ErfKind, 0.25L, -2.0L), -0.75L);
  EXPECT_EQ(ErfFinish(ErfcKind, 0.25L, 2.0L), 0.25L);
  EXPECT_EQ(ErfFinish(ErfcKind, 0.25L, -2.0L), 1.75L);
  EXPECT_EQ(ErfFinish(ErfcxKind, 0.25L, 2.0L), 0.25L);
}

TEST(ErrorFunctionTest, UnknownKindIsAMathError) {
  for (int kind : {-1, 3, 100}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(ErrorFunction(kind, 0.5L)));
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    // Cleared again so that the flag left by ErrorFunction cannot satisfy the check on ErfFinish,
    // which must reject a bad kind by itself.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(ErfFinish(kind, 0.5L, 1.0L)));
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
  }
}

// The amplitude, and so every Jacobi function, carries an absolute error of
// a few u * 2^-64 (as a perturbation of u by its last bit would give): the
// limit is 3e-18 up to |u| = 3 and 3e-17 at the table's largest u = 40.
TEST(EllipticTest, JacobiMatchesReference) {
  const char *names[3] = {"sn", "cn", "dn"};
  for (int kind = 1; kind <= 3; ++kind) {
    // The two ranges of |u| have limits a factor of ten apart, so their worst errors are kept and
    // printed separately.
    long double worstSmall = 0.0L, worstLarge = 0.0L;
    for (const auto &r : kJacobiRef) {
      const long double want = kind == 1 ? r.sn : kind == 2 ? r.cn : r.dn;
      std::feclearexcept(FE_ALL_EXCEPT);
      const long double got = JacobiElliptic(kind, r.u, r.m);
      EXPECT_FALSE(std::fetestexcept(kFaults));
      const long double err = RelErr(got, want);
      const bool small = std::fabs(r.u) <= 3.0L;
      EXPECT_LE(err, small ? 3e-18L : 3e-17L)
          << names[kind - 1] << " u=" << r.u << " m=" << r.m << ": got " << got << " want " << want;
      long double &worst = small ? worstSmall : worstLarge;
      if (err > worst) worst = err;
    }
    std::printf("[ info ] %s: max relative error %.2Le for |u| <= 3, %.2Le beyond\n",
                names[kind - 1], worstSmall, worstLarge);
  }
}

TEST(EllipticTest, CompleteIntegralsMatchReference) {
  CheckTable("EllipticK", kEllipRef, [](const EllipRef &r) { return EllipticK(r.m); },
             [](const EllipRef &r) { return r.k; }, 5e-19L);
  CheckTable("EllipticE", kEllipRef, [](const EllipRef &r) { return EllipticE(r.m); },
             [](const EllipRef &r) { return r.e; }, 2e-18L);
}

TEST(EllipticTest, LimitsAndIdentities) {
  for (long double u : {0.3L, -2.0L, 10.0L}) {
    // At m = 0 the functions reduce to sin, cos and 1, and at m = 1 to tanh and sech. Exact
    // equality demands the same bits as the library calls.
    EXPECT_EQ(JacobiElliptic(1, u, 0.0L), std::sin(u));
    EXPECT_EQ(JacobiElliptic(2, u, 0.0L), std::cos(u));
    EXPECT_EQ(JacobiElliptic(3, u, 0.0L), 1.0L);
    EXPECT_EQ(JacobiElliptic(1, u, 1.0L), std::tanh(u));
    EXPECT_EQ(JacobiElliptic(2, u, 1.0L), 1.0L / std::cosh(u));
    EXPECT_EQ(JacobiElliptic(3, u, 1.0L), 1.0L / std::cosh(u));
  }
  for (long double m : {0.1L, 0.5L, 0.9L, 0.999999L}) {
    EXPECT_NEAR(JacobiElliptic(1, EllipticK(m), m), 1.0L, 1e-18L) << m;
    // At u = K(m) cn crosses zero with slope -dn, so an error in K passes straight into it, while
    // sn is at its flat maximum. Hence the wider limit for cn.
    EXPECT_NEAR(JacobiElliptic(2, EllipticK(m), m), 0.0L, 1e-17L) << m;
    for (long double u : {0.4L, 2.2L}) {
      const long double sn = JacobiElliptic(1, u, m), cn = JacobiElliptic(2, u, m);
      const long double dn = JacobiElliptic(3, u, m);
      EXPECT_NEAR(sn * sn + cn * cn, 1.0L, 1e-18L);
      EXPECT_NEAR(dn * dn + m * sn * sn, 1.0L, 1e-18L);
    }
  }
  EXPECT_EQ(EllipticK(0.0L), kPi / 2.0L);
  EXPECT_EQ(EllipticE(0.0L), kPi / 2.0L);
  // K diverges as m approaches 1 and is reported by the sentinel, whereas E stays finite and
  // equals 1.
  EXPECT_EQ(EllipticK(1.0L), SpecialFnInfinity);
  EXPECT_EQ(EllipticE(1.0L), 1.0L);
  EXPECT_EQ(SechReal(0.0L), 1.0L);
  // cosh overflows beyond about 11357, so sech must reach 0 here without forming that overflowing
  // cosh.
  EXPECT_FALSE(RaisesFault(SechReal, 20000.0L, kFaults));
  EXPECT_EQ(SechReal(20000.0L), 0.0L);
  // sech is even, and at 50 it is practically 2 exp(-50). The limit is loose because the literal
  // has only 16 digits.
  EXPECT_LE(RelErr(SechReal(-50.0L), 3.857499695927835e-22L), 1e-15L);
}

TEST(EllipticTest, OutsideTheDomainIsAMathError) {
  EXPECT_TRUE(RaisesFault(EllipticK, 1.5L, FE_INVALID));
  EXPECT_TRUE(RaisesFault(EllipticE, 1.5L, FE_INVALID));
  for (long double m : {-0.5L, 1.5L}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(JacobiElliptic(1, 0.5L, m)));
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
  }
  for (int kind : {0, 4, -1}) {
    // The ends m = 0 and m = 1 have closed forms, so a bad kind is tried there as well as in the
    // interior.
    for (long double m : {0.0L, 0.5L, 1.0L}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      EXPECT_TRUE(std::isnan(JacobiElliptic(kind, 0.5L, m))) << kind << " " << m;
      EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    }
  }
}

}  // namespace
