// Bessel, Hankel and Airy functions against mpmath reference values
// (tests/numerics/gen_bessel_ref.py, 40 digits).
#include "numerics/SpecFunc_Bessel.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdio>

namespace {

#include "bessel_ref.inc"

// Error bounds, relative to the scale of each reference value (its magnitude, or
// the envelope of the oscillation on the real line past the turning point).
// 80-bit rounding is 1.1e-19; the bounds leave room for the conditioning of the
// functions at large arguments (the phase x of J_nu(x) carries x times the
// rounding of x's own last bit).
constexpr long double kTolRealJY = 5e-18L;
// Exceeding 50 in magnitude is what selects this bound, so an order of exactly 50 or -50 is still
// held to kTolRealJY.
constexpr long double kTolRealJYLargeOrder = 1e-16L;  // |nu| > 50: long recurrences
constexpr long double kTolRealI = 5e-18L;
constexpr long double kTolComplex = 5e-18L;
constexpr long double kTolAiryReal = 5e-17L;
constexpr long double kTolAiryComplex = 5e-17L;

// Running maximum of the errors in one test, printed by the destructor when the test body ends.
// The EXPECT macros do not leave the function, so the figure covers the whole table even when some
// rows fail. A NaN error compares false in Note and is not recorded here; it still fails the
// EXPECT_LE of its row.
struct Worst {
  const char* what;
  long double err = 0.0L;
  ~Worst() { std::printf("[ worst    ] %-22s %.3Le\n", what, err); }
  void Note(long double e) { if (e > err) err = e; }
};

// A zero scale switches to the absolute error, which avoids a division by zero where the reference
// offers no magnitude to compare with.
long double RelErr(long double got, long double want, long double scale) {
  if (scale == 0.0L) return std::fabs(got - want);
  return std::fabs(got - want) / scale;
}

// The error is the distance in the complex plane over one common scale, so a part that is tiny
// beside the other is not judged on its own. With want = (1, 0), scale 1 and got = (1, 1e-19), the
// result is 1e-19, although the imaginary part alone has no correct digit.
long double RelErrC(const TComplexRec& got, const long double want[2], long double scale) {
  const long double d = std::hypot(got.Re - want[0], got.Im - want[1]);
  return scale == 0.0L ? d : d / scale;
}

TEST(BesselReal, JAndYAgainstReference) {
  Worst wj{"J real"}, wy{"Y real"};
  for (const auto& r : kRealJY) {
    const long double j = BesselJ(r.nu, r.x);
    const long double y = BesselY(r.nu, r.x);
    const long double ej = RelErr(j, r.j, r.jscale), ey = RelErr(y, r.y, r.yscale);
    wj.Note(ej);
    wy.Note(ey);
    // One tolerance serves both J and Y of the row, chosen by the magnitude of the order so that
    // large negative orders get the wider bound too.
    const long double tol = std::fabs(r.nu) > 50.0L ? kTolRealJYLargeOrder : kTolRealJY;
    EXPECT_LE(ej, tol) << "J nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)j;
    EXPECT_LE(ey, tol) << "Y nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)y;
  }
}

TEST(BesselReal, IAgainstReference) {
  Worst w{"I real"};
  for (const auto& r : kRealI) {
    const long double v = BesselI(r.nu, r.x);
    const long double e = RelErr(v, r.i, r.scale);
    w.Note(e);
    EXPECT_LE(e, kTolRealI) << "I nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)v;
  }
}

TEST(BesselComplex, JYHankelIAgainstReference) {
  Worst wj{"J complex"}, wy{"Y complex"}, w1{"H1 complex"}, w2{"H2 complex"}, wi{"I complex"};
  for (const auto& r : kComplex) {
    const TComplexRec z{r.zr, r.zi};
    TComplexRec j, y, h1, h2, iv;
    ComplexBesselJ(z, r.nu, j);
    ComplexBesselY(z, r.nu, y);
    ComplexHankel1(z, r.nu, h1);
    ComplexHankel2(z, r.nu, h2);
    ComplexBesselI(z, r.nu, iv);
    const long double e[5] = {RelErrC(j, r.j, r.js), RelErrC(y, r.y, r.ys), RelErrC(h1, r.h1, r.h1s),
                              RelErrC(h2, r.h2, r.h2s), RelErrC(iv, r.i, r.is)};
    wj.Note(e[0]);
    wy.Note(e[1]);
    w1.Note(e[2]);
    w2.Note(e[3]);
    wi.Note(e[4]);
    const char* names[5] = {"J", "Y", "H1", "H2", "I"};
    for (int k = 0; k < 5; ++k)
      EXPECT_LE(e[k], kTolComplex) << names[k] << " nu=" << (double)r.nu << " z=(" << (double)r.zr << ", "
                                   << (double)r.zi << ")";
  }
}

TEST(AiryReal, AiAndBiFromMinus50To50) {
  Worst wa{"Ai real"}, wb{"Bi real"};
  for (const auto& r : kAiry) {
    // The first argument selects the function: 1 gives Ai, 2 gives Bi.
    const long double ai = AiryReal(1, r.x), bi = AiryReal(2, r.x);
    const long double ea = RelErr(ai, r.ai, r.ais), eb = RelErr(bi, r.bi, r.bis);
    wa.Note(ea);
    wb.Note(eb);
    EXPECT_LE(ea, kTolAiryReal) << "Ai x=" << (double)r.x << " got " << (double)ai;
    EXPECT_LE(eb, kTolAiryReal) << "Bi x=" << (double)r.x << " got " << (double)bi;
  }
}

TEST(AiryComplex, AiAgainstReference) {
  Worst w{"Ai complex"};
  for (const auto& r : kComplexAiry) {
    TComplexRec v;
    ComplexAiryAi(TComplexRec{r.zr, r.zi}, v);
    const long double want[2] = {r.ar, r.ai};
    // The scale is the modulus of the reference value itself, so this is a plain relative error,
    // with no envelope as in the real tables.
    const long double e = RelErrC(v, want, std::hypot(r.ar, r.ai));
    w.Note(e);
    EXPECT_LE(e, kTolAiryComplex) << "z=(" << (double)r.zr << ", " << (double)r.zi << ")";
  }
}

// Values at argument 0: the series value where it is finite, the sentinel
// 1e4000 with the sign of the limit from the right at a pole.
TEST(BesselEdges, ValuesAtZero) {
  struct Case { long double nu, j, y, i; };
  // Columns are nu, J, Y, I. For nu = -1.5, J behaves like (x/2)^-1.5 / Gamma(-0.5); Gamma(-0.5)
  // is negative, hence -1e4000. Y of that order equals -J_1.5, because cos(1.5 pi) = 0, and so it
  // is 0 rather than a pole.
  const Case cases[] = {
      {0.0L, 1.0L, -1e4000L, 1.0L},     {1.0L, 0.0L, -1e4000L, 0.0L},    {2.5L, 0.0L, -1e4000L, 0.0L},
      {0.5L, 0.0L, -1e4000L, 0.0L},     {-2.0L, 0.0L, -1e4000L, 0.0L},   {-1.0L, 0.0L, 1e4000L, 0.0L},
      {-0.5L, 1e4000L, 0.0L, 1e4000L},  {-1.5L, -1e4000L, 0.0L, -1e4000L},
      {-0.25L, 1e4000L, -1e4000L, 1e4000L},
  };
  for (const auto& c : cases) {
    // Comparisons are exact because these values are set by rule, not approximated; the complex
    // functions must return the same numbers as the real ones.
    EXPECT_EQ(BesselJ(c.nu, 0.0L), c.j) << "nu=" << (double)c.nu;
    EXPECT_EQ(BesselY(c.nu, 0.0L), c.y) << "nu=" << (double)c.nu;
    EXPECT_EQ(BesselI(c.nu, 0.0L), c.i) << "nu=" << (double)c.nu;
    TComplexRec j, y, h1, h2, iv;
    const TComplexRec z{0.0L, 0.0L};
    ComplexBesselJ(z, c.nu, j);
    ComplexBesselY(z, c.nu, y);
    ComplexHankel1(z, c.nu, h1);
    ComplexHankel2(z, c.nu, h2);
    ComplexBesselI(z, c.nu, iv);
    EXPECT_EQ(j.Re, c.j);
    EXPECT_EQ(j.Im, 0.0L);
    EXPECT_EQ(y.Re, c.y);
    // H1 = J + iY and H2 = J - iY, so with real J and Y the parts can be read off directly. Where
    // Y is 0 the negated value is -0, which still compares equal.
    EXPECT_EQ(h1.Re, c.j);
    EXPECT_EQ(h1.Im, c.y);
    EXPECT_EQ(h2.Im, -c.y);
    EXPECT_EQ(iv.Re, c.i);
  }
  // Ties the literals in the table to the library's constant: changing the sentinel means changing
  // both.
  EXPECT_EQ(kBesselPoleSentinel, 1e4000L);
}

// The worked values of the function descriptions.
TEST(BesselEdges, KnownValues) {
  EXPECT_NEAR(BesselJ(0.0L, 1.0L), 0.7651976865579665514L, 1e-18L);
  // For integer n, J_-n = (-1)^n J_n; with n = 1 the sign flips. The exact comparison requires
  // both orders to give the same magnitude to the last bit.
  EXPECT_EQ(BesselJ(-1.0L, 2.0L), -BesselJ(1.0L, 2.0L));
  // At a negative argument a half-integer order gives a purely imaginary value, (-1)^0.5 = i times
  // J_0.5(1), and the expected real result is 0. Other fractional orders, such as 0.3 in
  // FloatingPointFaults, give NaN instead.
  EXPECT_EQ(BesselJ(0.5L, -1.0L), 0.0L);
  EXPECT_EQ(BesselY(1.0L, -2.0L), -BesselY(1.0L, 2.0L));
  // Y_1/2 = -J_-1/2 since cos(pi/2) = 0.
  EXPECT_NEAR(BesselY(0.5L, 2.0L), -BesselJ(-0.5L, 2.0L), 1e-18L);
  TComplexRec h;
  ComplexHankel1(TComplexRec{2.0L, 0.0L}, 0.0L, h);
  EXPECT_NEAR(h.Re, 0.2238907791412356681L, 1e-18L);   // J_0(2)
  EXPECT_NEAR(h.Im, 0.5103756726497451196L, 1e-18L);   // Y_0(2)
  // The tolerance follows the literal, which has 15 digits, not the accuracy of the function.
  EXPECT_NEAR(AiryReal(1, 0.0L), 0.355028053887817L, 1e-15L);
  EXPECT_NEAR(AiryReal(2, 0.0L), 0.614926627446001L, 1e-15L);
  EXPECT_NEAR(AiryReal(7, 0.0L), 0.614926627446001L, 1e-15L);  // any kind but 1 is Bi
  TComplexRec a;
  ComplexAiryAi(TComplexRec{0.0L, 0.0L}, a);
  EXPECT_NEAR(a.Re, 0.35502805388781724L, 1e-18L);
  EXPECT_EQ(a.Im, 0.0L);
  ComplexAiryAi(TComplexRec{2.0L, 0.0L}, a);
  EXPECT_NEAR(a.Re, 0.0349241304232744L, 1e-16L);
  EXPECT_EQ(a.Im, 0.0L);
  ComplexAiryAi(TComplexRec{-7.5L, 0.0L}, a);  // a real argument keeps an imaginary part of 0
  EXPECT_EQ(a.Im, 0.0L);
  // On the real axis the complex and the real routine must agree bit for bit, not just within a
  // tolerance.
  EXPECT_EQ(a.Re, AiryReal(1, -7.5L));
}

bool Raised(int flags) { return std::fetestexcept(flags) != 0; }
// Underflow and inexact are left out on purpose: ordinary rounding sets inexact, and a result such
// as J_2000(1e-5) is far below the smallest long double.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Results that cannot be computed are NaN with the invalid flag; overflows are
// infinities with the overflow flag; ordinary results raise none of the three,
// whatever happened inside.
TEST(BesselEdges, FloatingPointFaults) {
  // The call is kept as a function pointer so that it runs only after the flags have been cleared.
  // A flag of 0 marks an ordinary, finite result.
  struct Case { const char* what; long double (*f)(); int flag; };
  const Case cases[] = {
      {"J_0.3(-1)", [] { return BesselJ(0.3L, -1.0L); }, FE_INVALID},
      {"Y_0.3(-1)", [] { return BesselY(0.3L, -1.0L); }, FE_INVALID},
      {"I_0(20000)", [] { return BesselI(0.0L, 20000.0L); }, FE_OVERFLOW},
      {"Bi(800)", [] { return AiryReal(2, 800.0L); }, FE_OVERFLOW},
      {"Bi(500)", [] { return AiryReal(2, 500.0L); }, 0},
      {"Ai(-1e15)", [] { return AiryReal(1, -1e15L); }, FE_INVALID},
      {"Ai(-1e13)", [] { return AiryReal(1, -1e13L); }, 0},
      {"Y_30(1e-200)", [] { return BesselY(30.0L, 1e-200L); }, FE_OVERFLOW},
      {"Y_3(-1e-2000)", [] { return BesselY(3.0L, -1e-2000L); }, FE_OVERFLOW},
      {"J_2000(1e-5)", [] { return BesselJ(2000.0L, 1e-5L); }, 0},
      {"J_3(-2)", [] { return BesselJ(3.0L, -2.0L); }, 0},
      {"Y_0(1e-17)", [] { return BesselY(0.0L, 1e-17L); }, 0},
      {"I_2.5(-2)", [] { return BesselI(2.5L, -2.0L); }, 0},
      {"Ai(1e13)", [] { return AiryReal(1, 1e13L); }, 0},
      {"Ai(-50)", [] { return AiryReal(1, -50.0L); }, 0},
      {"K route I_50(1e-3)", [] { return BesselI(50.0L, 1e-3L); }, 0},
  };
  // The overflow cases sit on either side of the long double limit, about 1e4932 or e^11356. Bi(x)
  // grows like exp(2/3 x^1.5): the exponent is about 7454 for x = 500, which fits, and about 15085
  // for x = 800, which does not.
  for (const auto& c : cases) {
    // The flags are sticky, so without this a fault from one case would be blamed on the next.
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = c.f();
    if (c.flag == FE_INVALID) {
      EXPECT_TRUE(std::isnan(v)) << c.what;
    } else if (c.flag == FE_OVERFLOW) {
      EXPECT_TRUE(std::isinf(v)) << c.what;
    } else {
      EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
    // Testing an empty mask always yields false, so ordinary cases have to skip this check.
    if (c.flag != 0) {
      EXPECT_TRUE(Raised(c.flag)) << c.what;
    }
    // Removing the expected flag from the mask leaves the faults that must stay down. An overflow
    // case may therefore raise neither invalid nor divide-by-zero, and with flag 0 all three are
    // forbidden.
    EXPECT_FALSE(Raised(kFaults & ~c.flag)) << c.what;
  }
  // Flags raised before a call are kept.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);
  BesselJ(1.0L, 3.0L);
  EXPECT_TRUE(Raised(FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);

  TComplexRec r;
  ComplexAiryAi(TComplexRec{-1e15L, 1.0L}, r);  // beyond the limit, not underflowed
  EXPECT_TRUE(std::isnan(r.Re));
  EXPECT_TRUE(Raised(FE_INVALID));
  std::feclearexcept(FE_ALL_EXCEPT);
  ComplexAiryAi(TComplexRec{1e13L, 1.0L}, r);  // underflowed
  EXPECT_EQ(r.Re, 0.0L);
  EXPECT_FALSE(Raised(kFaults));
  std::feclearexcept(FE_ALL_EXCEPT);
  // H1 behaves like e^(iz), here e^-20000, while J and Y grow like e^20000. Forming it as J + iY
  // would subtract infinities and give NaN, so this case demands a route that avoids them.
  ComplexHankel1(TComplexRec{0.0L, 20000.0L}, 0.0L, r);  // tiny; J and Y there overflow
  EXPECT_TRUE(std::isfinite(r.Re));
  EXPECT_FALSE(Raised(kFaults));
  std::feclearexcept(FE_ALL_EXCEPT);
  // Same point as above: J itself really is too large here, so its overflow must be reported and
  // not suppressed.
  ComplexBesselJ(TComplexRec{0.0L, 20000.0L}, 0.0L, r);
  EXPECT_TRUE(Raised(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The result record may be the argument's own.
TEST(BesselEdges, ResultMayBeTheArgument) {
  using Fn = void (*)(const TComplexRec&, long double, TComplexRec&);
  // ComplexAiryAi takes no order and does not fit this signature, so it is checked separately
  // below.
  const Fn fns[] = {ComplexBesselJ, ComplexBesselY, ComplexHankel1, ComplexHankel2, ComplexBesselI};
  for (Fn f : fns) {
    TComplexRec z{3.5L, -1.25L}, separate;
    // The call with a separate result has to come first, since the next one overwrites z. A
    // function that stored one part of the result before it had finished reading the argument
    // would give different numbers in the second call.
    f(z, 0.75L, separate);
    f(z, 0.75L, z);
    EXPECT_EQ(z.Re, separate.Re);
    EXPECT_EQ(z.Im, separate.Im);
  }
  TComplexRec z{-2.0L, 1.5L}, separate;
  ComplexAiryAi(z, separate);
  ComplexAiryAi(z, z);
  EXPECT_EQ(z.Re, separate.Re);
  EXPECT_EQ(z.Im, separate.Im);
}

}  // namespace
