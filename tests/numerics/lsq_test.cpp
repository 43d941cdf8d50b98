#include "numerics/LeastSquares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "graded_matrices.h"
#include "matrix_ref.inc"

namespace {

constexpr long double kEps = LDBL_EPSILON;

TArrRec FromCols(int32_t rows, int32_t cols, const long double* data) {
  TArrRec r = ArrNew(rows, cols);
  std::copy(data, data + static_cast<size_t>(rows) * cols, r.Data);
  return r;
}

TArrRec FromCols(int32_t rows, int32_t cols, std::initializer_list<long double> data) {
  return FromCols(rows, cols, data.begin());
}

long double El(const TArrRec& a, int32_t i, int32_t j) { return *ArrElemPtr(a.Data, i + 1, j + 1, a.Rows); }

long double Norm(const std::vector<long double>& v) {
  long double s = 0.0L;
  for (long double x : v) s += x * x;
  return std::sqrt(s);
}

long double Frob(const TArrRec& a) {
  long double s = 0.0L;
  for (int64_t k = 0; k < static_cast<int64_t>(a.Rows) * a.Cols; ++k) s += a.Data[k] * a.Data[k];
  return std::sqrt(s);
}

// y = M x
std::vector<long double> Mul(const TArrRec& m, const std::vector<long double>& x) {
  std::vector<long double> y(static_cast<size_t>(m.Rows), 0.0L);
  for (int32_t i = 0; i < m.Rows; ++i)
    for (int32_t j = 0; j < m.Cols; ++j) y[static_cast<size_t>(i)] += El(m, i, j) * x[static_cast<size_t>(j)];
  return y;
}

// y = M^T x
std::vector<long double> MulT(const TArrRec& m, const std::vector<long double>& x) {
  std::vector<long double> y(static_cast<size_t>(m.Cols), 0.0L);
  for (int32_t j = 0; j < m.Cols; ++j)
    for (int32_t i = 0; i < m.Rows; ++i) y[static_cast<size_t>(j)] += El(m, i, j) * x[static_cast<size_t>(i)];
  return y;
}

std::vector<long double> Sub(std::vector<long double> a, const std::vector<long double>& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] -= b[i];
  return a;
}

// KKT of NNLS, checked from A, b and x alone: x >= 0, w = A^T (b - A x) <= 0
// where x = 0 and w = 0 where x > 0 (within rounding).
void ExpectNnlsOptimal(const TArrRec& a, const std::vector<long double>& b, const std::vector<long double>& x,
                       long double rel) {
  const std::vector<long double> w = MulT(a, Sub(b, Mul(a, x)));
  const long double tol = rel * Frob(a) * (Norm(b) + Frob(a) * Norm(x));
  for (size_t j = 0; j < x.size(); ++j) {
    EXPECT_GE(x[j], 0.0L) << "j=" << j;
    if (x[j] > 0.0L)
      EXPECT_LE(std::fabs(w[j]), tol) << "j=" << j;
    else
      EXPECT_LE(w[j], tol) << "j=" << j;
  }
}

// KKT of min ||E x - f||^2 / 2 (E = I, f = 0 for LDP) subject to G x >= h,
// with the multipliers the solver returns as the certificate.
void ExpectLsiOptimal(const TArrRec* e, const std::vector<long double>& f, const TArrRec& g,
                      const std::vector<long double>& h, const TLdpResult& r, long double rel) {
  const std::vector<long double>& x = r.X;
  const std::vector<long double>& lam = r.Multipliers;
  ASSERT_EQ(lam.size(), h.size());
  const std::vector<long double> grad = e ? MulT(*e, Sub(Mul(*e, x), f)) : x;
  const std::vector<long double> gl = MulT(g, lam);
  const long double scale = (e ? Frob(*e) * (Norm(f) + Frob(*e) * Norm(x)) : Norm(x)) + Frob(g) * Norm(lam) + 1e-30L;
  for (size_t j = 0; j < x.size(); ++j) EXPECT_LE(std::fabs(grad[j] - gl[j]), rel * scale) << "stationarity j=" << j;
  const std::vector<long double> slack = Sub(Mul(g, x), h);
  const long double cscale = Frob(g) * Norm(x) + Norm(h);
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_GE(lam[i], 0.0L) << "i=" << i;
    EXPECT_GE(slack[i], -rel * cscale) << "feasibility i=" << i;
    EXPECT_LE(std::fabs(lam[i] * slack[i]), rel * cscale * (Norm(lam) + 1.0L)) << "complementarity i=" << i;
  }
}

// Farkas: y >= 0, G^T y = 0, h^T y = 1 proves that G x >= h has no solution.
void ExpectInfeasibilityCertificate(const TArrRec& g, const std::vector<long double>& h,
                                    const std::vector<long double>& y) {
  ASSERT_EQ(y.size(), h.size());
  long double hy = 0.0L;
  for (size_t i = 0; i < y.size(); ++i) {
    EXPECT_GE(y[i], 0.0L);
    hy += h[i] * y[i];
  }
  EXPECT_NEAR(static_cast<double>(hy), 1.0, 1e-15);
  for (long double v : MulT(g, y)) EXPECT_LE(std::fabs(v), 1e-15L * Frob(g) * Norm(y));
}

std::vector<long double> Vec(const long double* p, int n) { return std::vector<long double>(p, p + n); }

// ---------------------------------------------------------------- NNLS

TEST(Nnls, MatchesScipyAndSatisfiesKkt) {
  for (const TNnlsRef& ref : kNnlsRefs) {
    SCOPED_TRACE(ref.name);
    TArrHolder a(FromCols(ref.m, ref.n, ref.a));
    const std::vector<long double> b = Vec(ref.b, ref.m);
    const TNnlsResult r = Nnls(a.Get(), b);
    EXPECT_EQ(r.Status, kLsqFinished);
    ASSERT_EQ(r.X.size(), static_cast<size_t>(ref.n));
    long double xmax = 1e-300L;
    for (int j = 0; j < ref.n; ++j) xmax = std::max(xmax, std::fabs(ref.x[j]));
    for (int j = 0; j < ref.n; ++j) {
      // scipy works in double: agreement to about cond(A) * 1e-16.
      EXPECT_LE(std::fabs(r.X[static_cast<size_t>(j)] - ref.x[j]), 1e-11L * xmax) << "j=" << j;
      if (ref.x[j] == 0.0L) {
        EXPECT_EQ(r.X[static_cast<size_t>(j)], 0.0L) << "j=" << j;  // bound held exactly
      }
    }
    ExpectNnlsOptimal(a.Get(), b, r.X, 100 * kEps);
    // The dual vector returned is A^T (b - A x).
    const std::vector<long double> w = MulT(a.Get(), Sub(b, Mul(a.Get(), r.X)));
    for (int j = 0; j < ref.n; ++j)
      EXPECT_NEAR(static_cast<double>(r.W[static_cast<size_t>(j)]), static_cast<double>(w[static_cast<size_t>(j)]),
                  1e-15 * static_cast<double>(Frob(a.Get()) * Norm(b) + 1e-300L));
  }
}

TEST(Nnls, EdgeCases) {
  TArrHolder a(FromCols(4, 3, {1, 0, 2, 1, 2, 1, 0, 1, 0, 3, 1, 1}));
  {  // all w <= 0 at the start: x = 0 at once
    const std::vector<long double> b = {-3, -4, -3, -3};
    const TNnlsResult r = Nnls(a.Get(), b);
    EXPECT_EQ(r.Status, kLsqFinished);
    EXPECT_EQ(r.Iterations, 0);
    for (long double x : r.X) EXPECT_EQ(x, 0.0L);
  }
  {  // b in the cone: the exact non-negative solution
    const std::vector<long double> b = {5, 11, 5, 6};  // A (1, 2, 3)
    const TNnlsResult r = Nnls(a.Get(), b);
    EXPECT_NEAR(static_cast<double>(r.X[0]), 1.0, 1e-17);
    EXPECT_NEAR(static_cast<double>(r.X[1]), 2.0, 1e-17);
    EXPECT_NEAR(static_cast<double>(r.X[2]), 3.0, 1e-17);
  }
  {  // a variable that enters and then leaves ends at exactly 0
    TArrHolder line(FromCols(4, 2, {1, 1, 1, 1, 1, 2, 3, 4}));
    const std::vector<long double> b = {4, 3, 2, 1};
    const TNnlsResult r = Nnls(line.Get(), b);
    EXPECT_EQ(r.X[1], 0.0L);
    EXPECT_NEAR(static_cast<double>(r.X[0]), 2.5, 1e-17);
    EXPECT_GE(r.Iterations, 2);
  }
  {  // iteration cap: status 2 and x = 0
    const std::vector<long double> b = {5, 11, 5, 6};
    const TNnlsResult r = Nnls(a.Get(), b, 0);
    EXPECT_EQ(r.Status, kLsqIterationCap);
    for (long double x : r.X) EXPECT_EQ(x, 0.0L);
  }
}

TEST(Nnls, Errors) {
  TArrHolder a(FromCols(2, 2, {1, 0, 0, 1}));
  const std::vector<long double> shortB = {1};
  const std::vector<long double> nanB = {1, std::nanl("")};
  try {
    (void)Nnls(a.Get(), shortB);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::ShapeMismatch);
  }
  try {
    (void)Nnls(a.Get(), nanB);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::NonFinite);
  }
  TArrRec empty;
  EXPECT_THROW((void)Nnls(empty, shortB), EMatrixError);
}

// ---------------------------------------------------------------- LDP and LSI

TEST(LdpLsi, MatchReferenceAndSatisfyKkt) {
  for (const TLsiRef& ref : kLsiRefs) {
    SCOPED_TRACE(ref.name);
    const bool ldp = ref.m == 0;
    TArrHolder g(FromCols(ref.mg, ref.n, ref.g));
    const std::vector<long double> h = Vec(ref.h, ref.mg);
    TArrHolder e;
    std::vector<long double> f;
    TLdpResult r;
    if (ldp) {
      r = Ldp(g.Get(), h);
    } else {
      e.Get() = FromCols(ref.m, ref.n, ref.e);
      f = Vec(ref.f, ref.m);
      r = Lsi(e.Get(), f, g.Get(), h);
    }
    EXPECT_EQ(r.Status, kLsqFinished);
    ASSERT_EQ(r.Feasible, ref.feasible);
    ASSERT_EQ(r.X.size(), static_cast<size_t>(ref.n));
    if (!ref.feasible) {
      for (long double x : r.X) EXPECT_EQ(x, 0.0L);
      ExpectInfeasibilityCertificate(g.Get(), h, r.Multipliers);
      continue;
    }
    const std::vector<long double> want = Vec(ref.x, ref.n);
    const long double scale = std::max(Norm(want), 1.0L);
    for (int j = 0; j < ref.n; ++j) EXPECT_LE(std::fabs(r.X[static_cast<size_t>(j)] - want[static_cast<size_t>(j)]), 1e-15L * scale) << "j=" << j;
    const long double obj = ldp ? Norm(r.X) : Norm(Sub(Mul(e.Get(), r.X), f));
    EXPECT_LE(std::fabs(obj - ref.obj), 1e-15L * std::max(ref.obj, 1.0L));
    ExpectLsiOptimal(ldp ? nullptr : &e.Get(), f, g.Get(), h, r, 100 * kEps);
  }
}

TEST(Ldp, LargeSolutionIsFeasible) {
  // x1 >= 1e15: the solution norm is far above any absolute threshold.
  TArrHolder g(FromCols(1, 2, {1, 0}));
  const std::vector<long double> h = {1e15L};
  const TLdpResult r = Ldp(g.Get(), h);
  ASSERT_EQ(r.Feasible, 1);
  EXPECT_LE(std::fabs(r.X[0] - 1e15L), 1e-15L * 1e15L);
  EXPECT_EQ(r.X[1], 0.0L);
}

TEST(Ldp, EdgeCasesAndErrors) {
  TArrHolder g(FromCols(2, 1, {1, -1}));
  {  // contradictory rows x >= 1 and -x >= 0
    const std::vector<long double> h = {1, 0};
    const TLdpResult r = Ldp(g.Get(), h);
    EXPECT_EQ(r.Feasible, 0);
    EXPECT_EQ(r.X[0], 0.0L);
    ExpectInfeasibilityCertificate(g.Get(), h, r.Multipliers);
  }
  {  // h <= 0 everywhere: x = 0 is the solution
    const std::vector<long double> h = {-1, -2};
    const TLdpResult r = Ldp(g.Get(), h);
    EXPECT_EQ(r.Feasible, 1);
    EXPECT_EQ(r.X[0], 0.0L);
  }
  {  // a zero row with a positive right side can never hold
    TArrHolder z(FromCols(2, 2, {0, 1, 0, 1}));
    const std::vector<long double> h = {1, 1};
    const TLdpResult r = Ldp(z.Get(), h);
    EXPECT_EQ(r.Feasible, 0);
    ExpectInfeasibilityCertificate(z.Get(), h, r.Multipliers);
  }
  const std::vector<long double> wrong = {1, 2, 3};
  EXPECT_THROW((void)Ldp(g.Get(), wrong), EMatrixError);
}

TEST(Lsi, RankDeficientAndWideE) {
  {  // E = [1 0]: the constraint x2 >= 1 acts along E's null space
    TArrHolder e(FromCols(1, 2, {1, 0})), g(FromCols(1, 2, {0, 1}));
    const std::vector<long double> f = {1}, h = {1};
    const TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
    ASSERT_EQ(r.Feasible, 1);
    EXPECT_NEAR(static_cast<double>(r.X[0]), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.X[1]), 1.0, 1e-8);  // the small-norm minimiser
    EXPECT_GE(r.X[1], 1.0L - 1e-15L);
  }
  {  // 2 x 4 E: f reachable inside the constraints, residual 0
    TArrHolder e(FromCols(2, 4, {1, 0, 2, 1, 0, 3, 1, 1})), g(FromCols(2, 4, {1, 0, 0, 1, 0, 0, 0, 0}));
    const std::vector<long double> f = {3, 5}, h = {0.5L, 0.25L};
    const TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
    ASSERT_EQ(r.Feasible, 1);
    EXPECT_LE(Norm(Sub(Mul(e.Get(), r.X), f)), 1e-15L);
    EXPECT_GE(r.X[0], 0.5L - 1e-15L);
    EXPECT_GE(r.X[1], 0.25L - 1e-15L);
    ExpectLsiOptimal(&e.Get(), f, g.Get(), h, r, 1e-15L);
  }
  {  // E = 0: any feasible point is optimal; the smallest is returned
    TArrHolder e(ArrNew(2, 2)), g(FromCols(1, 2, {1, 1}));
    const std::vector<long double> f = {1, 1}, h = {2};
    const TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
    ASSERT_EQ(r.Feasible, 1);
    EXPECT_NEAR(static_cast<double>(r.X[0]), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.X[1]), 1.0, 1e-15);
  }
}

TEST(Lsi, InactiveConstraintsGiveLeastSquares) {
  TArrHolder e(FromCols(4, 2, {1, 1, 1, 1, 1, 2, 3, 4})), g(FromCols(1, 2, {1, 1}));
  const std::vector<long double> f = {4, 3, 2, 1}, h = {-1e9L};
  const TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
  ASSERT_EQ(r.Feasible, 1);
  EXPECT_NEAR(static_cast<double>(r.X[0]), 5.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.X[1]), -1.0, 1e-15);
  EXPECT_EQ(r.Multipliers[0], 0.0L);
}

TEST(Lsi, Errors) {
  TArrHolder e(FromCols(2, 2, {1, 0, 0, 1})), g3(FromCols(1, 3, {1, 1, 1}));
  const std::vector<long double> f = {1, 1}, h = {0};
  try {
    (void)Lsi(e.Get(), f, g3.Get(), h);
    FAIL() << "no error";
  } catch (const EMatrixError& err) {
    EXPECT_EQ(err.Code(), TMatrixErrc::ShapeMismatch);
  }
  TArrHolder g(FromCols(1, 2, {1, 1}));
  const std::vector<long double> nanf = {1, std::nanl("")};
  EXPECT_THROW((void)Lsi(e.Get(), nanf, g.Get(), h), EMatrixError);
}

// Deterministic uniform numbers in [-1, 1) (splitmix64), and whole numbers.
class TRandom : public graded::TRandom {
 public:
  using graded::TRandom::TRandom;
  int32_t Int(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>((Next() + 1.0L) / 2.0L * (hi - lo + 1)) % (hi - lo + 1); }
};

TArrRec RandomArr(TRandom& rng, int32_t rows, int32_t cols) {
  TArrRec r = ArrNew(rows, cols);
  for (int64_t k = 0; k < static_cast<int64_t>(rows) * cols; ++k) r.Data[k] = rng.Next();
  return r;
}

// Many random problems of all shapes: every solution is a certified KKT
// point (NNLS from A, b and x alone; LDP and LSI with their multipliers).
TEST(LeastSquares, RandomProblemsSatisfyKkt) {
  TRandom rng(2026);
  for (int t = 0; t < 200; ++t) {
    SCOPED_TRACE("nnls " + std::to_string(t));
    const int32_t m = rng.Int(1, 30), n = rng.Int(1, 30);
    TArrHolder a(RandomArr(rng, m, n));
    if (t % 3 == 0)
      for (int64_t k = 0; k < static_cast<int64_t>(m) * n; ++k) a.Get().Data[k] = std::fabs(a.Get().Data[k]);
    std::vector<long double> b(static_cast<size_t>(m));
    for (auto& v : b) v = rng.Next();
    const TNnlsResult r = Nnls(a.Get(), b);
    ASSERT_EQ(r.Status, kLsqFinished);
    ExpectNnlsOptimal(a.Get(), b, r.X, 1000 * kEps);
  }
  for (int t = 0; t < 300; ++t) {
    SCOPED_TRACE("ldp/lsi " + std::to_string(t));
    const bool ldp = t % 2 == 0;
    const int32_t m = rng.Int(1, 20), n = rng.Int(1, 10), mg = rng.Int(1, 15);
    TArrHolder e(RandomArr(rng, m, n)), g(RandomArr(rng, mg, n));
    if (t % 5 == 1 && n > 1)  // rank-deficient E: two equal columns
      for (int32_t i = 0; i < m; ++i) *ArrElemPtr(e.Get().Data, i + 1, n, m) = *ArrElemPtr(e.Get().Data, i + 1, 1, m);
    if (t % 7 == 0 && mg > 1)  // parallel constraint rows
      for (int32_t j = 1; j <= n; ++j) *ArrElemPtr(g.Get().Data, 2, j, mg) = 3 * *ArrElemPtr(g.Get().Data, 1, j, mg);
    if (t % 11 == 0)  // one row scaled up
      for (int32_t j = 1; j <= n; ++j) *ArrElemPtr(g.Get().Data, 1, j, mg) *= 1e8L;
    // Feasible by construction: h = G x0 - slack.
    std::vector<long double> x0(static_cast<size_t>(n)), f(static_cast<size_t>(m)), h(static_cast<size_t>(mg));
    for (auto& v : x0) v = 5 * rng.Next();
    for (auto& v : f) v = 3 * rng.Next();
    const std::vector<long double> gx0 = Mul(g.Get(), x0);
    for (int32_t i = 0; i < mg; ++i) h[static_cast<size_t>(i)] = gx0[static_cast<size_t>(i)] - std::fabs(rng.Next());
    const TLdpResult r = ldp ? Ldp(g.Get(), h) : Lsi(e.Get(), f, g.Get(), h);
    ASSERT_EQ(r.Status, kLsqFinished);
    ASSERT_EQ(r.Feasible, 1);
    ExpectLsiOptimal(ldp ? nullptr : &e.Get(), f, g.Get(), h, r, 1000 * kEps);
  }
}

// A badly scaled problem with a rank-deficient E whose solution cannot be
// certified: it is flagged, never passed off as a solution.
TEST(Lsi, UncertifiedSolutionIsFlagged) {
  const long double ecol[] = {-0xc.4d020861d9e1b6ep-35L, -0x8.65ba2cac3d105a1p-34L, 0xc.e3eff20aefbda18p-34L,
                              0x8.4d2f407371e9eefp-35L,  0x9.82411247cabfac1p-34L,  0x8.21663f1c5b2a97ap-33L,
                              -0xd.5b7fc80938e7ca4p-34L, -0xa.70caaeedd04e76ap-34L, -0xb.318f3e46a1973dbp-34L,
                              0xf.33574053e45f651p-35L};
  TArrHolder e(ArrNew(10, 2));
  for (int i = 0; i < 10; ++i) e.Get().Data[i] = e.Get().Data[10 + i] = ecol[i];
  const std::vector<long double> f = {0x9.e0ebea462d71p-3L, -0xf.b35644de66768p-3L, -0x8.8a457d017dde8p-3L,
                                      -0xc.e88d5c16f48c8p-3L, -0xb.a4a05bc402ccp-4L, -0xd.229055442aa78p-4L,
                                      0x9.e0da9083658ap-2L, -0xc.1ebe823548188p-3L, 0x9.459eac8629a1p-2L,
                                      -0x9.d1f989372e9fp-5L};
  const long double gd[] = {
      0x8.8a4aa8830d88p-4L,   0x9.1dabaf001c92p-4L,   0x8.cbdf62a400aap-5L,   0xb.b4692ab90d64p-5L,
      0xc.6582a8955236p-4L,   -0x9.c927535180928p-4L, -0x9.38176832a0f8p-6L,  -0xf.a95943ae3028p-7L,
      0xa.96f8b64b2e6cp-6L,   0xb.246ff09495aap-5L,   -0xc.faef1c5ab041p-4L,  -0xd.078fcf638f26p-4L,
      -0xb.2fdfe322c98e8p-4L, 0x8.26f11513ed22p-5L,   0xf.4c7461de58cbp-4L,   0xd.12248f3cb7d4p-5L,
      0xe.2bc46ff457e8p-7L,   -0x8.fb7ab7eaead68p-4L, 0xe.323640a7845bp-4L,   -0xe.50234e5fb747p-4L,
      0xe.7185255c45fbp-4L,   0x9.b55fadd96b5p-4L,    0x8.7185d2b7c9a1p-4L,   -0xa.216ed8c14ff3p-4L,
      -0x8.bad58c11d2fd8p-4L, -0x8.83cd337778e8p-4L,  -0xd.fb407c8bca408p-4L, -0xc.91e7823da568p-7L,
      -0xb.8a4ec02bb3f8p-7L,  0xa.35cdada83ab7p-4L};
  TArrHolder g(FromCols(15, 2, gd));
  const std::vector<long double> h = {
      0xd.e9a37e1de965bcp-7L,  0xb.b56f7471867d7fp-3L,  0xa.d02fd0cb21775dp-2L,  -0xa.1cae9951f354ae2p-2L,
      0xc.4dd37c50bacd2f3p-1L, -0xd.c3d65b365c739f6p-1L, -0xc.cf4e65f01429b03p-2L, -0xb.b93095dfb2c0f5dp-2L,
      0xa.df2c3a05de95d67p-2L, 0xe.025a0e0cc5da6d3p-2L,  -0x8.f15ebbdfc7cbfebp-2L, -0x8.c22ff989f00183p-4L,
      -0xa.c79892024d72131p-2L, 0xa.d045523a8df793p-4L,  0xc.b80ced2f524bf72p-3L};
  const TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
  ASSERT_EQ(r.Feasible, 1);
  if (r.Status == kLsqFinished) {
    ExpectLsiOptimal(&e.Get(), f, g.Get(), h, r, 1000 * kEps);
  } else {
    EXPECT_EQ(r.Status, kLsqInaccurate);
  }
}

// Least squares and LSI on the graded and structured matrices of
// graded_matrices.h (whose decomposition once failed to converge): E = A,
// f = A x0, three random constraint rows G, once with h = G x0 - 1 (x0
// strictly feasible, the constraints inactive) and once with the first
// constraint pushed past x0 so that it is active. The solutions are certified
// KKT points within n eps (100 + kappa) relative, kappa = s(1) / s(n) of
// the aimed-at values (capped at 1 / (n eps), the solvers' cut-off), the
// accuracy a solve through the decomposition has; the unconstrained least
// squares solution has a residual within the same bound.
class LsiGraded : public testing::TestWithParam<graded::TFamily> {};

TEST_P(LsiGraded, SolutionsAreCertified) {
  for (const graded::TCase& c : graded::Cases(GetParam())) {
    if (c.Sigma.empty()) continue;
    SCOPED_TRACE(c.Name);
    const int32_t n = c.A.Rows();
    const long double nEps = n * kEps;
    const long double kappa = std::min(c.Sigma.front() / c.Sigma.back(), 1.0L / nEps);
    const long double rel = nEps * (100.0L + kappa);
    TArrHolder e(c.A.ToArr());
    graded::TRandom rng(static_cast<uint64_t>(n));
    std::vector<long double> x0(static_cast<size_t>(n));
    for (auto& v : x0) v = rng.Next();
    const std::vector<long double> f = Mul(e.Get(), x0);

    const std::vector<long double> z = LsqSvdSolve(e.Get(), f);
    EXPECT_LE(Norm(Sub(Mul(e.Get(), z), f)), rel * Frob(e.Get()) * Norm(z));

    TArrHolder g(ArrNew(3, n));
    for (int64_t k = 0; k < 3LL * n; ++k) g.Get().Data[k] = rng.Next();
    std::vector<long double> h = Mul(g.Get(), x0);
    for (auto& v : h) v -= 1.0L;
    TLdpResult r = Lsi(e.Get(), f, g.Get(), h);
    EXPECT_EQ(r.Status, kLsqFinished);
    EXPECT_EQ(r.Feasible, 1);
    ExpectLsiOptimal(&e.Get(), f, g.Get(), h, r, rel);
    h[0] += 2.0L;
    r = Lsi(e.Get(), f, g.Get(), h);
    EXPECT_EQ(r.Status, kLsqFinished);
    EXPECT_EQ(r.Feasible, 1);
    ExpectLsiOptimal(&e.Get(), f, g.Get(), h, r, rel);
    EXPECT_GT(r.Multipliers[0], 0.0L);
  }
}

INSTANTIATE_TEST_SUITE_P(All, LsiGraded, testing::ValuesIn(graded::kAllFamilies),
                         [](const testing::TestParamInfo<graded::TFamily>& i) { return graded::FamilyName(i.param); });

TEST(LdpLsi, RaiseNoFloatingPointFaults) {
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const TLsiRef& ref : kLsiRefs) {
    TArrHolder g(FromCols(ref.mg, ref.n, ref.g));
    const std::vector<long double> h = Vec(ref.h, ref.mg);
    if (ref.m == 0) {
      (void)Ldp(g.Get(), h);
    } else {
      TArrHolder e(FromCols(ref.m, ref.n, ref.e));
      (void)Lsi(e.Get(), Vec(ref.f, ref.m), g.Get(), h);
    }
  }
  for (const TNnlsRef& ref : kNnlsRefs) {
    TArrHolder a(FromCols(ref.m, ref.n, ref.a));
    (void)Nnls(a.Get(), Vec(ref.b, ref.m));
  }
  TArrHolder zg(ArrNew(2, 3));
  (void)Ldp(zg.Get(), std::vector<long double>{0, 0});
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
}

TEST(LsqSvdSolve, MinimumNormSolution) {
  // Rank one: x1 + x2 = 2 (twice); the minimum-norm solution is (1, 1).
  TArrHolder a(FromCols(2, 2, {1, 1, 1, 1}));
  const std::vector<long double> b = {2, 2};
  const std::vector<long double> z = LsqSvdSolve(a.Get(), b);
  EXPECT_NEAR(static_cast<double>(z[0]), 1.0, 1e-18);
  EXPECT_NEAR(static_cast<double>(z[1]), 1.0, 1e-18);
}

}  // namespace
