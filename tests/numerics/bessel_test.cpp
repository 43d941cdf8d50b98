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
constexpr long double kTolRealI = 5e-18L;
constexpr long double kTolComplex = 5e-18L;
constexpr long double kTolAiryReal = 5e-17L;
constexpr long double kTolAiryComplex = 5e-17L;

struct Worst {
  const char* what;
  long double err = 0.0L;
  ~Worst() { std::printf("[ worst    ] %-22s %.3Le\n", what, err); }
  void Note(long double e) { if (e > err) err = e; }
};

long double RelErr(long double got, long double want, long double scale) {
  if (scale == 0.0L) return std::fabs(got - want);
  return std::fabs(got - want) / scale;
}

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
    EXPECT_LE(ej, kTolRealJY) << "J nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)j;
    EXPECT_LE(ey, kTolRealJY) << "Y nu=" << (double)r.nu << " x=" << (double)r.x << " got " << (double)y;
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
    const long double e = RelErrC(v, want, std::hypot(r.ar, r.ai));
    w.Note(e);
    EXPECT_LE(e, kTolAiryComplex) << "z=(" << (double)r.zr << ", " << (double)r.zi << ")";
  }
}

}  // namespace
