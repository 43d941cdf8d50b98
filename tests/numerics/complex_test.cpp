// Complex arithmetic against reference values computed with mpmath at 40
// digits (gen_complex_ref.py -> complex_ref.inc). Each part is checked on
// its own, at a relative error, so that small parts have to be right too.
#include "numerics/KComplex.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// One row of a unary table: the argument x + iy and the expected parts re and im. The row types
// stand before the include because the tables in it are read as these types.
struct CRef {
  long double x, y, re, im;
};
struct CPowRef {
  long double x, y, r, re, im;
};
struct CDivRef {
  long double ax, ay, bx, by, re, im;
};

#include "complex_ref.inc"

// Inexact and underflow are left out, since ordinary rounding and tiny parts may raise them in a
// correct result.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// A wanted 0 has no relative error, so it must be hit exactly: got 1e-30 gives infinity and fails
// every finite limit, while -0 compares equal to 0 and passes.
long double RelErr(long double got, long double want) {
  if (want == 0.0L) return got == 0.0L ? 0.0L : kInf;
  return std::fabs(got - want) / std::fabs(want);
}

// The larger of the relative errors of the two parts.
long double PartErr(const TComplexRec &got, long double re, long double im) {
  return std::fmax(RelErr(got.Re, re), RelErr(got.Im, im));
}

struct TUnary {
  const char *name;
  // Plain pointer, so a function fits the table only with exactly this signature.
  TComplexRec (*fn)(const TComplexRec &);
  const CRef *table;
  size_t count;
  long double tol;
};

// The one name makes both the printed label and the table kRef_name. That table must be a true
// array visible here, because sizeof counts its rows.
#define KV_UNARY(name, fn, tol) \
  TUnary { #name, fn, kRef_##name, sizeof(kRef_##name) / sizeof(kRef_##name[0]), tol }

// Limits per function, in the relative error of each part. The functions
// built from products of real functions (exp, trigonometric, hyperbolic)
// stay within a few units of 2^-64; the inverse functions and the
// logarithms within a few tens.
const TUnary kUnary[] = {
    KV_UNARY(sqrt, ComplexSqrt, 5e-19L),    KV_UNARY(ln, ComplexLn, 1e-18L),
    KV_UNARY(log10, ComplexLog10, 1e-18L),  KV_UNARY(log2, ComplexLog2, 1e-18L),
    KV_UNARY(exp, ComplexExp, 1e-18L),      KV_UNARY(sin, ComplexSin, 1e-18L),
    KV_UNARY(cos, ComplexCos, 1e-18L),      KV_UNARY(tan, ComplexTan, 2e-18L),
    KV_UNARY(cot, ComplexCot, 2e-18L),      KV_UNARY(sinh, ComplexSinh, 1e-18L),
    KV_UNARY(cosh, ComplexCosh, 1e-18L),    KV_UNARY(tanh, ComplexTanh, 2e-18L),
    KV_UNARY(coth, ComplexCoth, 2e-18L),    KV_UNARY(asin, ComplexArcSin, 2e-18L),
    KV_UNARY(acos, ComplexArcCos, 2e-18L),  KV_UNARY(atan, ComplexArcTan, 2e-18L),
};

TEST(ComplexTest, FunctionsMatchReference) {
  for (const TUnary &f : kUnary) {
    long double worst = 0.0L;
    for (size_t i = 0; i < f.count; ++i) {
      const CRef &r = f.table[i];
      // The exception flags are sticky; without clearing them, a fault from an earlier row would
      // be blamed on this one.
      std::feclearexcept(FE_ALL_EXCEPT);
      const TComplexRec got = f.fn({r.x, r.y});
      // Read directly after the call, before the error arithmetic below can raise flags of its
      // own.
      EXPECT_FALSE(std::fetestexcept(kFaults)) << f.name << "(" << r.x << ", " << r.y << ")";
      const long double err = PartErr(got, r.re, r.im);
      EXPECT_LE(err, f.tol) << f.name << "(" << r.x << ", " << r.y << ") = (" << got.Re << ", "
                            << got.Im << "), want (" << r.re << ", " << r.im << ")";
      // Feeds only the printed summary; the pass or fail decision is made row by row above.
      worst = std::fmax(worst, err);
    }
    std::printf("[ info ] %-6s max relative error per part %.2Le (limit %.0Le)\n", f.name,
                worst, f.tol);
  }
}

TEST(ComplexTest, PowersMatchReference) {
  long double worst = 0.0L;
  for (const CPowRef &r : kRef_power) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const TComplexRec got = ComplexPowerReal({r.x, r.y}, r.r);
    EXPECT_FALSE(std::fetestexcept(kFaults));
    const long double err = PartErr(got, r.re, r.im);
    // Beyond |r| = 10 the limit grows with |r|, the condition number of z^r.
    const long double tol = std::fmax(5e-18L, std::fabs(r.r) * 5e-19L);
    // The two terms of the limit meet at |r| = 10, where both are 5e-18; an exponent of 40 would
    // be allowed 2e-17.
    EXPECT_LE(err, tol) << "(" << r.x << ", " << r.y << ")^" << r.r << " = (" << got.Re << ", "
                        << got.Im << "), want (" << r.re << ", " << r.im << ")";
    // Larger exponents are left out because the summary line quotes the fixed limit, which does
    // not apply to them.
    if (std::fabs(r.r) <= 10.0L) worst = std::fmax(worst, err);
  }
  std::printf("[ info ] power  max relative error per part %.2Le for |r| <= 10 (limit 5e-18)\n",
              worst);
}

// For z = 1 + 1e-10i the modulus rounds to 1, so a root taken from |z| - x would lose the
// imaginary part altogether. The true root is about 1 + 1.25e-21 + 5e-11i, whose real part rounds
// to exactly 1 in an 80-bit long double.
TEST(ComplexTest, SmallPartsOfRootsAndPowersSurvive) {
  const TComplexRec s = ComplexSqrt({1.0L, 1e-10L});
  EXPECT_EQ(s.Re, 1.0L);
  EXPECT_LE(RelErr(s.Im, 5e-11L), 1e-19L);
  const TComplexRec p = ComplexPowerReal({1.0L, 1e-10L}, 0.5L);
  // The power 0.5 has to agree with ComplexSqrt bit for bit, not just within a tolerance.
  EXPECT_EQ(p.Re, s.Re);
  EXPECT_EQ(p.Im, s.Im);
  const TComplexRec q = ComplexPowerReal({1.0L, 1e-10L}, 2.0L);
  // The exact imaginary part of the square is 2xy = 2e-10, and doubling is free of rounding, so
  // equality can be asked for.
  EXPECT_EQ(q.Im, 2e-10L);
}

TEST(ComplexTest, PrincipalValues) {
  // Square roots and powers take the principal value.
  TComplexRec r = ComplexPowerReal({4.0L, 0.0L}, 0.5L);
  EXPECT_EQ(r.Re, 2.0L);
  EXPECT_EQ(r.Im, 0.0L);
  r = ComplexPowerReal({-4.0L, 0.0L}, 0.5L);
  // An exact 0 is required. The rounded pi/2 has a cosine that is tiny but not 0, so a plain polar
  // formula would not pass.
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_EQ(r.Im, 2.0L);
  r = ComplexPowerReal({4.0L, 0.0L}, 2.0L);
  EXPECT_EQ(r.Re, 16.0L);
  EXPECT_EQ(r.Im, 0.0L);
  r = ComplexSqrt({-4.0L, -0.0L});  // a zero imaginary part counts as +0
  EXPECT_EQ(r.Im, 2.0L);
  r = ComplexLn({-1.0L, 0.0L});
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_EQ(r.Im, kPi);
  // On the negative real axis the sign of a zero imaginary part must not choose the side of the
  // cut: both zeros give +pi, unlike atan2, which gives -pi for -0.
  r = ComplexLn({-1.0L, -0.0L});
  EXPECT_EQ(r.Im, kPi);
  r = ComplexLn({0.0L, -1.0L});
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_EQ(r.Im, -kPi / 2.0L);
}

// Conjugate arguments must give exactly conjugate results. The arc cosine has the opposite
// imaginary sign because arccos z = pi/2 - arcsin z.
TEST(ComplexTest, InverseSineAndCosineFollowTheSignOfY) {
  const TComplexRec up = ComplexArcSin({0.5L, 1.0L}), down = ComplexArcSin({0.5L, -1.0L});
  EXPECT_GT(up.Im, 0.0L);
  EXPECT_EQ(down.Im, -up.Im);
  EXPECT_EQ(down.Re, up.Re);
  const TComplexRec cu = ComplexArcCos({0.5L, 1.0L}), cd = ComplexArcCos({0.5L, -1.0L});
  EXPECT_LT(cu.Im, 0.0L);
  EXPECT_EQ(cd.Im, -cu.Im);
  // sin(arcsin z) = z and cos(arccos z) = z in all four quadrants.
  for (long double x : {-0.7L, 0.7L}) {
    for (long double y : {-2.0L, 2.0L}) {
      // The sine undoes every branch of the arc sine, so this round trip checks accuracy only; the
      // sign checks above are what pin the branch. The same holds for the cosine.
      const TComplexRec s = ComplexSin(ComplexArcSin({x, y}));
      const TComplexRec c = ComplexCos(ComplexArcCos({x, y}));
      EXPECT_NEAR(s.Re, x, 1e-17L);
      EXPECT_NEAR(s.Im, y, 1e-17L);
      EXPECT_NEAR(c.Re, x, 1e-17L);
      EXPECT_NEAR(c.Im, y, 1e-17L);
    }
  }
}

TEST(ComplexTest, DivisionMatchesReference) {
  long double worst = 0.0L;
  for (const CDivRef &r : kRef_div) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const TComplexRec got = ComplexDiv({r.ax, r.ay}, {r.bx, r.by});
    EXPECT_FALSE(std::fetestexcept(kFaults));
    const long double err = PartErr(got, r.re, r.im);
    EXPECT_LE(err, 1e-18L) << "(" << r.ax << ", " << r.ay << ") / (" << r.bx << ", " << r.by
                           << ") = (" << got.Re << ", " << got.Im << ")";
    worst = std::fmax(worst, err);
  }
  std::printf("[ info ] div    max relative error per part %.2Le (limit 1e-18)\n", worst);
}

// ComplexDiv reports failure by value: both parts become ComplexDivFailed and no fault flag is
// raised, even for 0/0, infinity/infinity or NaN operands. Callers therefore have to compare with
// the sentinel rather than look at the flags.
TEST(ComplexTest, FailedDivisionGivesTheSentinelWithoutAFault) {
  const struct {
    TComplexRec a, b;
  } cases[] = {
      {{1.0L, 1.0L}, {0.0L, 0.0L}},
      {{0.0L, 0.0L}, {0.0L, 0.0L}},
      {{kInf, 1.0L}, {kInf, 0.0L}},
      {{std::numeric_limits<long double>::quiet_NaN(), 0.0L}, {1.0L, 1.0L}},
      // Divisors without a value, in one part or both.
      {{1.0L, 1.0L}, {std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::quiet_NaN()}},
      {{1.0L, 1.0L}, {-kInf, std::numeric_limits<long double>::quiet_NaN()}},
      {{1.0L, 1.0L}, {std::numeric_limits<long double>::quiet_NaN(), 2.0L}},
  };
  for (const auto &c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const TComplexRec q = ComplexDiv(c.a, c.b);
    EXPECT_EQ(q.Re, ComplexDivFailed);
    EXPECT_EQ(q.Im, ComplexDivFailed);
    EXPECT_FALSE(std::fetestexcept(kFaults));
  }
  // The sentinel lies above the largest double, about 1.8e308, so it stays finite only while held
  // as a long double; narrowed to double it becomes infinity.
  EXPECT_EQ(ComplexDivFailed, 1.1e309L);
  // An infinite divisor gives 0.
  const TComplexRec z = ComplexDiv({1.0L, 2.0L}, {kInf, 0.0L});
  EXPECT_EQ(z.Re, 0.0L);
  EXPECT_EQ(z.Im, 0.0L);
  // The poles of the cotangents go through the division.
  for (auto fn : {ComplexCot, ComplexCoth}) {
    const TComplexRec p = fn({0.0L, 0.0L});
    EXPECT_EQ(p.Re, ComplexDivFailed);
    EXPECT_EQ(p.Im, ComplexDivFailed);
  }
  // A divisor with one zero part is still valid: 1 / 2i = -0.5i.
  const TComplexRec d = ComplexDiv({1.0L, 0.0L}, {0.0L, 2.0L});
  EXPECT_EQ(d.Re, 0.0L);
  EXPECT_EQ(d.Im, -0.5L);
}

TEST(ComplexTest, MathErrorsStayInTheFlags) {
  // Returns the mask of faults raised by one call, whose result is dropped. Each check then picks
  // out the flag it expects, so further flags do not fail it.
  auto faults = [](auto fn) {
    std::feclearexcept(FE_ALL_EXCEPT);
    fn();
    return std::fetestexcept(kFaults);
  };
  EXPECT_TRUE(faults([] { ComplexLn({0.0L, 0.0L}); }) & FE_DIVBYZERO);
  EXPECT_TRUE(faults([] { ComplexPowerReal({0.0L, 0.0L}, 0.0L); }) & FE_INVALID);
  EXPECT_TRUE(faults([] { ComplexPowerReal({0.0L, 0.0L}, -1.0L); }) & FE_DIVBYZERO);
  // Division by a real zero raises the flag, in contrast to ComplexDiv, which stays silent and
  // returns the sentinel.
  EXPECT_TRUE(faults([] { ComplexDivReal({1.0L, 1.0L}, 0.0L); }) & FE_DIVBYZERO);
  // Base 1 has logarithm 0, which then divides; a negative base fails earlier, in the real
  // logarithm, as invalid.
  EXPECT_TRUE(faults([] { ComplexLogBase({2.0L, 1.0L}, 1.0L); }) & FE_DIVBYZERO);
  EXPECT_TRUE(faults([] { ComplexLogBase({2.0L, 1.0L}, -2.0L); }) & FE_INVALID);
  // e^20000 is near 10^8686, beyond the long double limit of about 10^4932.
  EXPECT_TRUE(faults([] { ComplexExp({20000.0L, 0.5L}); }) & FE_OVERFLOW);
  // The arc tangent has poles at i and -i.
  for (long double y : {1.0L, -1.0L}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const TComplexRec t = ComplexArcTan({0.0L, y});
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    EXPECT_TRUE(std::isinf(t.Im));
    // The infinite imaginary part takes the sign of y: +infinity at i, -infinity at -i.
    EXPECT_EQ(std::signbit(t.Im), y < 0.0L);
  }
  const TComplexRec zero = ComplexPowerReal({0.0L, 0.0L}, 2.0L);
  EXPECT_EQ(zero.Re, 0.0L);
  EXPECT_EQ(zero.Im, 0.0L);
}

TEST(ComplexTest, ElementaryCases) {
  TComplexRec r = ComplexSin({0.0L, 0.0L});
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_EQ(r.Im, 0.0L);
  r = ComplexCos({0.0L, 0.0L});
  EXPECT_EQ(r.Re, 1.0L);
  EXPECT_EQ(r.Im, 0.0L);
  r = ComplexMul({1.0L, 2.0L}, {3.0L, -4.0L});
  EXPECT_EQ(r.Re, 11.0L);
  EXPECT_EQ(r.Im, 2.0L);
  EXPECT_EQ(ComplexAbsSqr({3.0L, 4.0L}), 25.0L);
  EXPECT_EQ(ComplexAbs({3.0L, 4.0L}), 5.0L);
  // Squaring these parts would overflow, since 10^8000 is out of range, so the modulus has to be
  // formed with scaling, as hypot does.
  EXPECT_EQ(ComplexAbs({3e4000L, 4e4000L}), 5e4000L);
  r = ComplexConj({1.0L, 2.0L});
  EXPECT_EQ(r.Im, -2.0L);
  r = ComplexSubReal(ComplexAdd(ComplexMake(1.0L, 2.0L), ComplexFromReal(3.0L)), 0.5L);
  EXPECT_EQ(r.Re, 3.5L);
  EXPECT_EQ(r.Im, 2.0L);
  // Worked through: (2 + 4i) - (0.5 + 1i) = 1.5 + 3i.
  r = ComplexSub(ComplexMulReal({1.0L, 2.0L}, 2.0L), ComplexDivReal({1.0L, 2.0L}, 2.0L));
  EXPECT_EQ(r.Re, 1.5L);
  EXPECT_EQ(r.Im, 3.0L);
  // Whole exponents must give exact results, zeros included: (-2)^3 = -8 with no stray imaginary
  // part, and below (1 + i)^-2 = 1 / 2i = -0.5i.
  r = ComplexPowerReal({-2.0L, 0.0L}, 3.0L);
  EXPECT_EQ(r.Re, -8.0L);
  EXPECT_EQ(r.Im, 0.0L);
  r = ComplexPowerReal({1.0L, 1.0L}, -2.0L);
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_EQ(r.Im, -0.5L);
}

// Guards against a function writing part of its result before it has finished reading its
// argument. The reference value is computed into a separate object first, and the comparison is
// exact.
TEST(ComplexTest, ResultMayOverwriteItsArgument) {
  TComplexRec z{0.3L, -0.7L};
  const TComplexRec separate = ComplexArcSin(z);
  z = ComplexArcSin(z);
  EXPECT_EQ(z.Re, separate.Re);
  EXPECT_EQ(z.Im, separate.Im);
  TComplexRec a{1.0L, 2.0L};
  const TComplexRec b{3.0L, 4.0L};
  const TComplexRec q = ComplexDiv(a, b);
  a = ComplexDiv(a, b);
  EXPECT_EQ(a.Re, q.Re);
  EXPECT_EQ(a.Im, q.Im);
  // The division above overwrote a, so it is set again before the squaring.
  a = {1.0L, 2.0L};
  // Both operands and the target are one object: (1 + 2i)^2 = (1 - 4) + 4i.
  a = ComplexMul(a, a);
  EXPECT_EQ(a.Re, -3.0L);
  EXPECT_EQ(a.Im, 4.0L);
}

TEST(ComplexTest, StandardComplexConversions) {
  const TComplexRec z{1.5L, -2.5L};
  const std::complex<long double> s = ToStdComplex(z);
  EXPECT_EQ(s.real(), 1.5L);
  EXPECT_EQ(s.imag(), -2.5L);
  // Scaling by 2 is exact in binary, so the way back can be compared for equality, and the unequal
  // parts would reveal a swap.
  const TComplexRec back = FromStdComplex(s * 2.0L);
  EXPECT_EQ(back.Re, 3.0L);
  EXPECT_EQ(back.Im, -5.0L);
}

}  // namespace
