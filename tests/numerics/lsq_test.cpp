#include "numerics/LeastSquares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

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
    EXPECT_EQ(Ldp(z.Get(), h).Feasible, 0);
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
