// Bessel functions of large order, Airy functions of large argument and the
// Jacobi elliptic functions of large argument, against mpmath at 55 digits
// (tests/numerics/gen_large_ref.py -> large_ref.inc). Each bound is stated
// relative to the value's scale: the envelope of the oscillation where the
// function oscillates (so that near a zero the error is absolute, relative
// to the local amplitude), the magnitude elsewhere.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "numerics/SpecFunc.h"
#include "numerics/SpecFunc_Bessel.h"

namespace {

#include "large_ref.inc"

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// J_nu, Y_nu past the turning point (upward recurrence, Hankel's expansion):
// 2e-17 of the envelope. Below it (the engine's continued fraction and
// recurrences over nu steps): 5e-16 of the value up to nu = 5000 (the error
// grows about as nu * 4e-20).
constexpr long double kTolPast = 2e-17L;
constexpr long double kTolBelow = 5e-16L;
// Complex J, Y (of the envelope) and H1, H2 (of their modulus), large orders.
constexpr long double kTolComplex = 5e-17L;
// Ai, Bi of real argument from 2 to 600 and from -12 to -9e13.
constexpr long double kTolAiry = 2e-18L;
// Ai of complex argument, |z| from 5 to 1e13.
constexpr long double kTolComplexAiry = 1e-17L;
// sn, cn, dn up to |u| = 1e19 (absolute: all three are at most 1).
constexpr long double kTolJacobi = 1e-18L;

struct Worst {
  const char* what;
  long double err = 0.0L;
  ~Worst() { std::printf("[ worst    ] %-28s %.3Le\n", what, err); }
  void Note(long double e) {
    if (e > err) err = e;
  }
};

bool Faulted() { return std::fetestexcept(kFaults) != 0; }

long double Dist(const TComplexRec& got, const long double want[2]) {
  return std::hypot(got.Re - want[0], got.Im - want[1]);
}

TEST(LargeOrder, JAndYPastTheTurningPoint) {
  Worst wj{"J, x > nu (of envelope)"}, wy{"Y, x > nu (of envelope)"};
  for (const auto& r : kPastTurningPoint) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double j = BesselJ(r.nu, r.x), y = BesselY(r.nu, r.x);
    EXPECT_FALSE(Faulted()) << "nu=" << (double)r.nu << " x=" << (double)r.x;
    const long double ej = std::fabs(j - r.j) / r.scale, ey = std::fabs(y - r.y) / r.scale;
    wj.Note(ej);
    wy.Note(ey);
    EXPECT_LE(ej, kTolPast) << "J nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)j;
    EXPECT_LE(ey, kTolPast) << "Y nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)y;
  }
}

TEST(LargeOrder, JAndYBelowTheTurningPoint) {
  Worst wj{"J, x < nu"}, wy{"Y, x < nu"};
  for (const auto& r : kBelowTurningPoint) {
    const long double j = BesselJ(r.nu, r.x), y = BesselY(r.nu, r.x);
    const long double ej = std::fabs(j - r.j) / std::fabs(r.j), ey = std::fabs(y - r.y) / std::fabs(r.y);
    wj.Note(ej);
    wy.Note(ey);
    EXPECT_LE(ej, kTolBelow) << "J nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)j;
    EXPECT_LE(ey, kTolBelow) << "Y nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)y;
  }
}

TEST(LargeOrder, ComplexArgumentsOffTheAxis) {
  Worst wj{"J, Y complex (of envelope)"}, wh{"H1, H2 complex"};
  for (const auto& r : kLargeOrderComplex) {
    const TComplexRec z{r.zr, r.zi};
    TComplexRec j, y, h1, h2;
    std::feclearexcept(FE_ALL_EXCEPT);
    ComplexBesselJ(z, r.nu, j);
    ComplexBesselY(z, r.nu, y);
    ComplexHankel1(z, r.nu, h1);
    ComplexHankel2(z, r.nu, h2);
    EXPECT_FALSE(Faulted());
    const long double ej = Dist(j, r.j) / r.scale, ey = Dist(y, r.y) / r.scale;
    const long double e1 = Dist(h1, r.h1) / std::hypot(r.h1[0], r.h1[1]);
    const long double e2 = Dist(h2, r.h2) / std::hypot(r.h2[0], r.h2[1]);
    wj.Note(std::fmax(ej, ey));
    wh.Note(std::fmax(e1, e2));
    const auto where = [&] { return testing::Message() << "nu=" << (double)r.nu << " z=(" << (double)r.zr << ", " << (double)r.zi << ")"; };
    EXPECT_LE(ej, kTolComplex) << "J " << where();
    EXPECT_LE(ey, kTolComplex) << "Y " << where();
    EXPECT_LE(e1, kTolComplex) << "H1 " << where();
    EXPECT_LE(e2, kTolComplex) << "H2 " << where();
  }
}

// Orders from 1000 on: where the value lies far below the smallest subnormal
// it is 0 (and Y, K, I of a negative non-integer order overflow), at once.
// Beyond the order 1e6 the values that neither underflow nor overflow are
// not computed: NaN with FE_INVALID.
TEST(LargeOrder, UnderflowAndOverflowOfHugeOrders) {
  struct Case {
    const char* what;
    long double (*f)(long double, long double);
    long double nu, x, want;
    int flag;
  };
  const long double inf = std::numeric_limits<long double>::infinity();
  const Case cases[] = {
      {"I_2e6(10)", BesselI, 2e6L, 10.0L, 0.0L, 0},
      {"I_2e6(1.2e6)", BesselI, 2e6L, 1.2e6L, 0.0L, 0},
      {"I_2e6(-10)", BesselI, 2e6L, -10.0L, 0.0L, 0},
      {"I_-2e6(10)", BesselI, -2e6L, 10.0L, 0.0L, 0},
      {"I_5e6(4e6)", BesselI, 5e6L, 4e6L, inf, FE_OVERFLOW},
      {"I_-2000000.5(10)", BesselI, -2000000.5L, 10.0L, inf, FE_OVERFLOW},
      {"I_5000(1)", BesselI, 5000.0L, 1.0L, 0.0L, 0},
      {"J_2e6(1e6)", BesselJ, 2e6L, 1e6L, 0.0L, 0},
      {"Y_2e6(1e6)", BesselY, 2e6L, 1e6L, -inf, FE_OVERFLOW},
      {"J_1e6+0.5(10)", BesselJ, 1000000.5L, 10.0L, 0.0L, 0},
      {"J_3000(1)", BesselJ, 3000.0L, 1.0L, 0.0L, 0},
  };
  for (const Case& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double v = c.f(c.nu, c.x);
    EXPECT_EQ(v, c.want) << c.what;
    EXPECT_EQ(std::fetestexcept(kFaults), c.flag) << c.what;
  }
  // The complex functions on the real axis, either side.
  for (long double x : {10.0L, -10.0L, 1e6L, -1e6L}) {
    TComplexRec v;
    std::feclearexcept(FE_ALL_EXCEPT);
    ComplexBesselI(TComplexRec{x, 0.0L}, 2e6L, v);
    EXPECT_EQ(v.Re, 0.0L) << (double)x;
    EXPECT_EQ(v.Im, 0.0L) << (double)x;
    ComplexBesselJ(TComplexRec{x, 0.0L}, 2e6L, v);
    EXPECT_EQ(v.Re, 0.0L) << (double)x;
    EXPECT_EQ(v.Im, 0.0L) << (double)x;
    EXPECT_EQ(std::fetestexcept(kFaults), 0) << (double)x;
  }
  // I_2e6(1.32e6) is about e^-9800: representable, but beyond the order cap.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(std::isnan(BesselI(2e6L, 1.32e6L)));
  EXPECT_TRUE(std::fetestexcept(FE_INVALID));
}

TEST(Airy, LargeRealArguments) {
  Worst wa{"Ai real, large |x|"}, wb{"Bi real, large |x|"};
  for (const auto& r : kAiryLarge) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double ai = AiryReal(1, r.x), bi = AiryReal(2, r.x);
    EXPECT_FALSE(Faulted()) << "x=" << (double)r.x;
    const long double sb = r.x < 0.0L ? r.scale : std::fabs(r.bi);
    const long double ea = std::fabs(ai - r.ai) / r.scale, eb = std::fabs(bi - r.bi) / sb;
    wa.Note(ea);
    wb.Note(eb);
    EXPECT_LE(ea, kTolAiry) << "Ai x=" << (double)r.x << " got " << (double)ai;
    EXPECT_LE(eb, kTolAiry) << "Bi x=" << (double)r.x << " got " << (double)bi;
  }
}

TEST(Airy, LargeComplexArguments) {
  Worst w{"Ai complex, large |z|"};
  for (const auto& r : kComplexAiryLarge) {
    TComplexRec v;
    std::feclearexcept(FE_ALL_EXCEPT);
    ComplexAiryAi(TComplexRec{r.zr, r.zi}, v);
    EXPECT_FALSE(Faulted());
    const long double want[2] = {r.ar, r.ai};
    const long double e = Dist(v, want) / std::hypot(r.ar, r.ai);
    w.Note(e);
    EXPECT_LE(e, kTolComplexAiry) << "z=(" << (double)r.zr << ", " << (double)r.zi << ")";
  }
}

TEST(Jacobi, LargeArguments) {
  Worst w{"sn, cn, dn, large |u|"};
  for (const auto& r : kJacobiLarge) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const long double sn = JacobiElliptic(1, r.u, r.m), cn = JacobiElliptic(2, r.u, r.m),
                      dn = JacobiElliptic(3, r.u, r.m);
    EXPECT_FALSE(Faulted());
    const long double e = std::fmax(std::fabs(sn - r.sn), std::fmax(std::fabs(cn - r.cn), std::fabs(dn - r.dn)));
    w.Note(e);
    EXPECT_LE(e, kTolJacobi) << "u=" << (double)r.u << " m=" << (double)r.m;
  }
  // Beyond |u| = 1e20 the reduction by the period keeps no digit: NaN.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(std::isnan(JacobiElliptic(1, 1e21L, 0.5L)));
  EXPECT_TRUE(std::fetestexcept(FE_INVALID));
  EXPECT_EQ(JacobiElliptic(1, 1e21L, 0.0L), std::sin(1e21L));  // m = 0: the sine, any u
}

// Functions that are real on a part of the real axis give an imaginary part
// of exactly 0 there, and the same real part as the real functions.
TEST(RealAxis, ImaginaryPartsAreExactlyZero) {
  struct Case {
    const char* what;
    void (*f)(const TComplexRec&, long double, TComplexRec&);
    long double (*real)(long double, long double);
    long double nu, x;
  };
  const Case cases[] = {
      {"J_0.5(2)", ComplexBesselJ, BesselJ, 0.5L, 2.0L},   {"Y_100(31)", ComplexBesselY, BesselY, 100.0L, 31.0L},
      {"J_100(150)", ComplexBesselJ, BesselJ, 100.0L, 150.0L}, {"Y_2.5(1e5)", ComplexBesselY, BesselY, 2.5L, 1e5L},
      {"J_3(-5)", ComplexBesselJ, BesselJ, 3.0L, -5.0L},   {"J_-4(-7.5)", ComplexBesselJ, BesselJ, -4.0L, -7.5L},
      {"I_2.5(5)", ComplexBesselI, BesselI, 2.5L, 5.0L},   {"I_2(-5)", ComplexBesselI, BesselI, 2.0L, -5.0L},
      {"I_-3(-2.5)", ComplexBesselI, BesselI, -3.0L, -2.5L}, {"Y_-0.3(4)", ComplexBesselY, BesselY, -0.3L, 4.0L},
  };
  for (const Case& c : cases) {
    TComplexRec v;
    c.f(TComplexRec{c.x, 0.0L}, c.nu, v);
    EXPECT_EQ(v.Im, 0.0L) << c.what;
    EXPECT_EQ(v.Re, c.real(c.nu, c.x)) << c.what;
  }
  // The Hankel functions there: (J, Y) and (J, -Y) of the real functions.
  TComplexRec h1, h2;
  ComplexHankel1(TComplexRec{31.0L, 0.0L}, 100.0L, h1);
  ComplexHankel2(TComplexRec{31.0L, 0.0L}, 100.0L, h2);
  EXPECT_EQ(h1.Re, BesselJ(100.0L, 31.0L));
  EXPECT_EQ(h1.Im, BesselY(100.0L, 31.0L));
  EXPECT_EQ(h2.Im, -BesselY(100.0L, 31.0L));
  // Y of integer order is not real on the negative axis:
  // Y_n(-x) = (-1)^n (Y_n(x) + 2i J_n(x)).
  TComplexRec y;
  ComplexBesselY(TComplexRec{-5.0L, 0.0L}, 3.0L, y);
  EXPECT_NEAR((double)y.Re, (double)-BesselY(3.0L, 5.0L), 1e-18);
  EXPECT_NEAR((double)y.Im, (double)(-2.0L * BesselJ(3.0L, 5.0L)), 1e-18);
}

}  // namespace
