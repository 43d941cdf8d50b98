#include "numerics/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cfenv>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "graded_matrices.h"
#include "matrix_ref.inc"

namespace {

constexpr long double kEps = LDBL_EPSILON;

// Deterministic uniform numbers in [-1, 1) (splitmix64).
using graded::TRandom;

TArrRec FromCols(int32_t rows, int32_t cols, const long double* data) {
  TArrRec r = ArrNew(rows, cols);
  std::copy(data, data + static_cast<size_t>(rows) * cols, r.Data);
  return r;
}

// Column-major initializer.
TArrRec FromCols(int32_t rows, int32_t cols, std::initializer_list<long double> data) {
  return FromCols(rows, cols, data.begin());
}

TArrRec Random(int32_t rows, int32_t cols, uint64_t seed, long double scale = 1.0L) {
  TRandom rng(seed);
  TArrRec r = ArrNew(rows, cols);
  for (int64_t k = 0; k < static_cast<int64_t>(rows) * cols; ++k) r.Data[k] = scale * rng.Next();
  return r;
}

long double& El(TArrRec& a, int32_t i, int32_t j) { return *ArrElemPtr(a.Data, i, j, a.Rows); }
long double El(const TArrRec& a, int32_t i, int32_t j) { return *ArrElemPtr(a.Data, i, j, a.Rows); }

long double FrobNorm(const TArrRec& a) {
  long double s = 0.0L;
  for (int64_t k = 0; k < static_cast<int64_t>(a.Rows) * a.Cols; ++k) s += a.Data[k] * a.Data[k];
  return std::sqrt(s);
}

long double MaxAbsDiff(const TArrRec& a, const long double* ref) {
  long double d = 0.0L;
  for (int64_t k = 0; k < static_cast<int64_t>(a.Rows) * a.Cols; ++k)
    d = std::max(d, std::fabs(a.Data[k] - ref[k]));
  return d;
}

long double MaxAbs(const long double* v, int64_t n) {
  long double d = 0.0L;
  for (int64_t k = 0; k < n; ++k) d = std::max(d, std::fabs(v[k]));
  return d;
}

// ||M||_2 of a rows x cols column-major M by power iteration on M^T M (a
// fixed start and 60 steps: ample for the error matrices below, whose
// leading singular values are not clustered tightly enough to stall it).
long double SpectralNorm(const std::vector<long double>& m, int32_t rows, int32_t cols) {
  std::vector<long double> x(static_cast<size_t>(cols)), y(static_cast<size_t>(rows));
  TRandom rng(99);
  for (auto& v : x) v = rng.Next();
  long double sigma = 0.0L;
  for (int it = 0; it < 60; ++it) {
    long double nx = 0.0L;
    for (long double v : x) nx += v * v;
    nx = std::sqrt(nx);
    if (nx == 0.0L) return 0.0L;
    for (auto& v : x) v /= nx;
    for (int32_t i = 0; i < rows; ++i) {
      long double sum = 0.0L;
      for (int32_t j = 0; j < cols; ++j) sum += m[static_cast<size_t>(i) + static_cast<size_t>(rows) * j] * x[static_cast<size_t>(j)];
      y[static_cast<size_t>(i)] = sum;
    }
    long double ny = 0.0L;
    for (long double v : y) ny += v * v;
    sigma = std::sqrt(ny);
    for (int32_t j = 0; j < cols; ++j) {
      long double sum = 0.0L;
      for (int32_t i = 0; i < rows; ++i) sum += m[static_cast<size_t>(i) + static_cast<size_t>(rows) * j] * y[static_cast<size_t>(i)];
      x[static_cast<size_t>(j)] = sum;
    }
  }
  return sigma;
}

// ||Q^T Q - I||_2 for a square Q.
long double OrthogonalityError(const TArrRec& q) {
  const int32_t n = q.Cols;
  std::vector<long double> m(static_cast<size_t>(n) * n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      long double d = 0.0L;
      for (int32_t k = 1; k <= q.Rows; ++k) d += El(q, k, i) * El(q, k, j);
      m[static_cast<size_t>(i - 1) + static_cast<size_t>(n) * (j - 1)] = d - ((i == j) ? 1.0L : 0.0L);
    }
  return SpectralNorm(m, n, n);
}

// ||A - U diag(S) V^T||_2.
long double ReconstructionError(const TArrRec& a, const TArrRec& u, const TArrRec& s, const TArrRec& v) {
  const int32_t k = std::min(a.Rows, a.Cols);
  std::vector<long double> r(static_cast<size_t>(a.Rows) * a.Cols);
  for (int32_t j = 1; j <= a.Cols; ++j)
    for (int32_t i = 1; i <= a.Rows; ++i) {
      long double sum = 0.0L;
      for (int32_t h = 1; h <= k; ++h) sum += El(u, i, h) * s.Data[h - 1] * El(v, j, h);
      r[static_cast<size_t>(i - 1) + static_cast<size_t>(a.Rows) * (j - 1)] = El(a, i, j) - sum;
    }
  return SpectralNorm(r, a.Rows, a.Cols);
}

// ||A P A - A||_2 for a square A, by power iteration on R^T R with
// R = A P A - A, each product with A, P or their transposes formed in 113-bit
// arithmetic (so that an ill-conditioned P's size does not swamp the
// residual with the rounding of the products themselves).
long double PenroseResidual(const TArrRec& a, const TArrRec& p) {
  using Q = __float128;
  const int32_t n = a.Rows;
  auto mul = [n](const TArrRec& m, bool transposed, const std::vector<Q>& x) {
    std::vector<Q> y(static_cast<size_t>(n), 0);
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t i = 1; i <= n; ++i) {
        const Q mij = static_cast<Q>(transposed ? El(m, j, i) : El(m, i, j));
        y[static_cast<size_t>(i - 1)] += mij * x[static_cast<size_t>(j - 1)];
      }
    return y;
  };
  auto residual = [&](const std::vector<Q>& x, bool transposed) {
    // R x = A (P (A x)) - A x; R^T x = A^T (P^T (A^T x)) - A^T x.
    const std::vector<Q> ax = mul(a, transposed, x);
    std::vector<Q> y = mul(a, transposed, mul(p, transposed, ax));
    for (size_t i = 0; i < y.size(); ++i) y[i] -= ax[i];
    return y;
  };
  std::vector<Q> x(static_cast<size_t>(n));
  TRandom rng(77);
  for (Q& v : x) v = static_cast<Q>(rng.Next());
  long double sigma = 0.0L;
  for (int it = 0; it < 12; ++it) {
    Q nx = 0;
    for (Q v : x) nx += v * v;
    const long double len = std::sqrt(static_cast<long double>(nx));
    if (len == 0.0L) return 0.0L;
    for (Q& v : x) v /= static_cast<Q>(len);
    const std::vector<Q> y = residual(x, false);
    Q ny = 0;
    for (Q v : y) ny += v * v;
    sigma = std::sqrt(static_cast<long double>(ny));
    x = residual(y, true);
  }
  return sigma;
}

struct TSvdOut {
  TArrHolder u, s, v;
};

void Decompose(const TArrRec& a, TSvdOut& out) { ArrSvd(a, out.u.Get(), out.s.Get(), out.v.Get()); }

// ---------------------------------------------------------------- SVD

TEST(ArrSvd, SingularValuesMatchHighPrecisionReference) {
  for (const TSvRef& ref : kSvRefs) {
    SCOPED_TRACE(ref.name);
    TArrHolder a(FromCols(ref.rows, ref.cols, ref.a));
    TSvdOut out;
    Decompose(a.Get(), out);
    ASSERT_EQ(out.s.Get().Rows, ref.ns);
    ASSERT_EQ(out.s.Get().Cols, 1);
    EXPECT_EQ(out.u.Get().Rows, ref.rows);
    EXPECT_EQ(out.u.Get().Cols, ref.rows);
    EXPECT_EQ(out.v.Get().Rows, ref.cols);
    EXPECT_EQ(out.v.Get().Cols, ref.cols);
    // Backward stability bounds the absolute error by a small multiple of
    // eps * ||A||; the large values are therefore also relatively exact.
    for (int i = 0; i < ref.ns; ++i)
      EXPECT_LE(std::fabs(out.s.Get().Data[i] - ref.s[i]), 16 * kEps * ref.s[0])
          << "i=" << i << " got " << static_cast<double>(out.s.Get().Data[i]);
    EXPECT_LE(ReconstructionError(a.Get(), out.u.Get(), out.s.Get(), out.v.Get()), 16 * kEps * ref.s[0]);
  }
}

TEST(ArrSvd, HilbertEightSmallestValueIsAccurate) {
  const TSvRef& h8 = kSvRefs[1];
  ASSERT_STREQ(h8.name, "Hilbert8");
  TArrHolder a(FromCols(8, 8, h8.a));
  TSvdOut out;
  Decompose(a.Get(), out);
  // 1.1e-10 with an absolute error of a few eps * 1.7: about 9 correct digits.
  EXPECT_NEAR(static_cast<double>(out.s.Get().Data[7] / h8.s[7]), 1.0, 1e-8);
}

TEST(ArrSvd, EdgeCases) {
  {  // diag(1, 2): values exchanged, vectors the permuted identity
    TArrHolder a(FromCols(2, 2, {1.0L, 0.0L, 0.0L, 2.0L}));
    TSvdOut out;
    Decompose(a.Get(), out);
    EXPECT_EQ(out.s.Get().Data[0], 2.0L);
    EXPECT_EQ(out.s.Get().Data[1], 1.0L);
    // Signed permutations, the same signs in U and V.
    EXPECT_EQ(out.u.Get().Data[0], 0.0L);
    EXPECT_EQ(out.u.Get().Data[3], 0.0L);
    EXPECT_EQ(std::fabs(out.u.Get().Data[1]), 1.0L);
    EXPECT_EQ(std::fabs(out.u.Get().Data[2]), 1.0L);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.v.Get().Data[k], out.u.Get().Data[k]);
  }
  for (long double x : {3.5L, -3.5L}) {  // 1 x 1
    TArrHolder a(FromCols(1, 1, {x}));
    TSvdOut out;
    Decompose(a.Get(), out);
    EXPECT_EQ(out.s.Get().Data[0], 3.5L);
    EXPECT_EQ(out.u.Get().Data[0], 1.0L);
    EXPECT_EQ(out.v.Get().Data[0], x > 0 ? 1.0L : -1.0L);
  }
  {  // zero matrix: zero values, identities
    TArrHolder a(ArrNew(3, 3));
    TSvdOut out;
    Decompose(a.Get(), out);
    const long double eye[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(MaxAbs(out.s.Get().Data, 3), 0.0L);
    EXPECT_EQ(MaxAbsDiff(out.u.Get(), eye), 0.0L);
    EXPECT_EQ(MaxAbsDiff(out.v.Get(), eye), 0.0L);
  }
  {  // 2 x 3: three entries, the last 0
    TArrHolder a(FromCols(2, 3, {1, 4, 2, 5, 3, 7}));
    TSvdOut out;
    Decompose(a.Get(), out);
    EXPECT_EQ(out.s.Get().Rows, 3);
    EXPECT_EQ(out.s.Get().Data[2], 0.0L);
    EXPECT_GT(out.s.Get().Data[1], 0.0L);
  }
}

TEST(ArrSvd, RandomMatricesAreReconstructedAndOrthogonal) {
  struct TCase { int32_t rows, cols; };
  const TCase cases[] = {{1, 7}, {7, 1}, {5, 3}, {3, 5}, {20, 20}, {60, 25}, {25, 60}, {100, 100}, {200, 200},
                         {120, 150}, {150, 120}};
  uint64_t seed = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    TArrHolder a(Random(c.rows, c.cols, seed++));
    TSvdOut out;
    Decompose(a.Get(), out);
    // Spectral norms, computed without the decomposition under test.
    std::vector<long double> av(a.Get().Data, a.Get().Data + static_cast<size_t>(c.rows) * c.cols);
    const long double norm = SpectralNorm(av, c.rows, c.cols);
    const long double recon = ReconstructionError(a.Get(), out.u.Get(), out.s.Get(), out.v.Get());
    EXPECT_LE(recon, 100 * kEps * norm) << "residual/(eps ||A||) = " << static_cast<double>(recon / (kEps * norm));
    const long double ou = OrthogonalityError(out.u.Get()), ov = OrthogonalityError(out.v.Get());
    EXPECT_LE(ou, 100 * kEps) << static_cast<double>(ou / kEps);
    EXPECT_LE(ov, 100 * kEps) << static_cast<double>(ov / kEps);
    std::printf("    %dx%d: residual %.1f eps ||A||, orthogonality U %.1f eps, V %.1f eps\n", c.rows, c.cols,
                static_cast<double>(recon / (kEps * norm)), static_cast<double>(ou / kEps), static_cast<double>(ov / kEps));
    for (int32_t i = 1; i < out.s.Get().Rows; ++i) EXPECT_GE(out.s.Get().Data[i - 1], out.s.Get().Data[i]);
  }
}

// Graded and structured matrices (tests/numerics/graded_matrices.h): the
// decomposition converges on every one, with a residual ||A - U S V^T|| and
// orthogonality ||Q^T Q - I|| within 100 n units of 80-bit rounding
// (relative to ||A||), and singular values within 100 n eps s(1) of the
// ones the construction aims at.
class GradedFamily : public testing::TestWithParam<graded::TFamily> {};

TEST_P(GradedFamily, SvdConverges) {
  for (const graded::TCase& c : graded::Cases(GetParam())) {
    SCOPED_TRACE(c.Name);
    const int32_t n = c.A.Rows();
    TArrHolder a(c.A.ToArr());
    TSvdOut out;
    ASSERT_NO_THROW(Decompose(a.Get(), out));
    std::vector<long double> av(a.Get().Data, a.Get().Data + static_cast<size_t>(n) * n);
    const long double norm = SpectralNorm(av, n, n);
    const long double bound = 100.0L * n * kEps;
    const long double recon = ReconstructionError(a.Get(), out.u.Get(), out.s.Get(), out.v.Get());
    const long double ou = OrthogonalityError(out.u.Get()), ov = OrthogonalityError(out.v.Get());
    EXPECT_LE(recon, bound * norm);
    EXPECT_LE(ou, bound);
    EXPECT_LE(ov, bound);
    long double dev = 0.0L;
    for (size_t i = 0; i < c.Sigma.size(); ++i) dev = std::max(dev, std::fabs(out.s.Get().Data[i] - c.Sigma[i]));
    if (!c.Sigma.empty()) {
      EXPECT_LE(dev, bound * c.Sigma.front());
    }
    for (int32_t i = 1; i < n; ++i) EXPECT_GE(out.s.Get().Data[i - 1], out.s.Get().Data[i]);
    std::printf("    %s: residual %.1f eps ||A||, orthogonality U %.1f eps, V %.1f eps, values %.1f eps s1\n",
                c.Name.c_str(), static_cast<double>(recon / (kEps * norm)), static_cast<double>(ou / kEps),
                static_cast<double>(ov / kEps), static_cast<double>(c.Sigma.empty() ? 0.0L : dev / (kEps * c.Sigma.front())));
  }
}

// The operations built on the decomposition, on the same matrices. Solve
// and pseudo-inverse sum their terms in the fixed order V(i, h) / s(h) *
// U(m, h) * b(m) (each term carrying 1 / s(h)), so their rounding grows with
// kappa = s(1) / s(r) = ||A|| ||P||, s(r) the smallest value kept (above the
// cut-off n eps s(1)):
//   - solve, b = A x0: the residual ||A x - b|| stays within
//     n eps ||A|| ||x|| (100 + kappa); where no value is dropped the error
//     ||x - x0|| stays within 100 n eps kappa ||x0||;
//   - pseudo-inverse: the Penrose condition ||A P A - A|| (products formed
//     in 113-bit arithmetic, so that only P's own rounding counts) stays
//     within n eps ||A|| (100 + kappa).
TEST_P(GradedFamily, SolveAndPseudoInverseWork) {
  for (const graded::TCase& c : graded::Cases(GetParam())) {
    SCOPED_TRACE(c.Name);
    const int32_t n = c.A.Rows();
    const long double nEps = n * kEps;
    TArrHolder a(c.A.ToArr());
    std::vector<long double> av(a.Get().Data, a.Get().Data + static_cast<size_t>(n) * n);
    const long double norm = SpectralNorm(av, n, n);

    TArrHolder p;
    ASSERT_NO_THROW(ArrPseudoInverse(a.Get(), p.Get()));
    std::vector<long double> pv(p.Get().Data, p.Get().Data + static_cast<size_t>(n) * n);
    const long double kappa = norm * SpectralNorm(pv, n, n);
    const long double penrose = PenroseResidual(a.Get(), p.Get());
    EXPECT_LE(penrose, nEps * norm * (100.0L + kappa));

    TArrHolder x0(Random(n, 1, 31)), b, x;
    ArrMultiply(a.Get(), x0.Get(), b.Get());
    ASSERT_NO_THROW(ArrSvdSolve(a.Get(), b.Get(), x.Get()));
    long double res = 0.0L, err = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
      long double sum = -El(b.Get(), i, 1);
      for (int32_t j = 1; j <= n; ++j) sum += El(a.Get(), i, j) * El(x.Get(), j, 1);
      res += sum * sum;
      err += (El(x.Get(), i, 1) - El(x0.Get(), i, 1)) * (El(x.Get(), i, 1) - El(x0.Get(), i, 1));
    }
    res = std::sqrt(res);
    err = std::sqrt(err);
    EXPECT_LE(res, nEps * norm * FrobNorm(x.Get()) * (100.0L + kappa));
    if (!c.Sigma.empty() && c.Sigma.back() > 2.0L * nEps * c.Sigma.front()) {
      EXPECT_LE(err, 100.0L * nEps * kappa * FrobNorm(x0.Get()));
    }
    std::printf("    %s: kappa %.3g; solve residual %.3g eps ||A|| ||x||, Penrose %.3g eps ||A||\n", c.Name.c_str(),
                static_cast<double>(kappa), static_cast<double>(res / (kEps * norm * FrobNorm(x.Get()))),
                static_cast<double>(penrose / (kEps * norm)));
  }
}

// The determinant is the product of the singular values, each within
// 100 n eps s(1) of the aimed-at value, so its relative error is within the
// sum over i of 100 n eps s(1) / s(i) (checked where that is below 1/2);
// the sign is that of the construction, +1. Where the matrix has no aimed-at
// values, |det| is the product of the singular values.
TEST_P(GradedFamily, DeterminantWorks) {
  for (const graded::TCase& c : graded::Cases(GetParam())) {
    SCOPED_TRACE(c.Name);
    const int32_t n = c.A.Rows();
    TArrHolder a(c.A.ToArr());
    long double det = 0.0L;
    ASSERT_NO_THROW(det = ArrDeterminant(a.Get()));
    EXPECT_TRUE(std::isfinite(det));
    if (c.Sigma.empty()) continue;
    long double aimed = 1.0L, bound = 0.0L;
    for (long double si : c.Sigma) {
      aimed *= si;
      bound += 100.0L * n * kEps * c.Sigma.front() / si;
    }
    if (bound < 0.5L) {
      EXPECT_LE(std::fabs(det / aimed - 1.0L), bound);
    } else {
      EXPECT_GT(det, 0.0L);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, GradedFamily, testing::ValuesIn(graded::kAllFamilies),
                         [](const testing::TestParamInfo<graded::TFamily>& i) { return graded::FamilyName(i.param); });

TEST(ArrSvd, ScaledMatrixScalesValues) {
  TArrHolder a(Random(12, 9, 77)), b(Random(12, 9, 77, 1e-10L));
  TSvdOut oa, ob;
  Decompose(a.Get(), oa);
  Decompose(b.Get(), ob);
  for (int i = 0; i < 9; ++i)
    EXPECT_LE(std::fabs(ob.s.Get().Data[i] * 1e10L - oa.s.Get().Data[i]), 32 * kEps * oa.s.Get().Data[0]);
}

TEST(ArrSvd, ExtremeScalesKeepRelativeAccuracy) {
  TArrHolder a(Random(15, 10, 21));
  TSvdOut ref;
  Decompose(a.Get(), ref);
  for (long double scale : {1e4000L, 1e-4000L}) {
    SCOPED_TRACE(static_cast<double>(std::log10(scale)));
    TArrHolder b(Random(15, 10, 21, scale));
    TSvdOut out;
    std::feclearexcept(FE_ALL_EXCEPT);
    Decompose(b.Get(), out);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
    for (int i = 0; i < 10; ++i)
      EXPECT_LE(std::fabs(out.s.Get().Data[i] / scale - ref.s.Get().Data[i]), 64 * kEps * ref.s.Get().Data[0]);
  }
  // Elements near the largest 80-bit value: a column norm overflows.
  TArrHolder huge(FromCols(2, 2, {LDBL_MAX, LDBL_MAX, LDBL_MAX, -LDBL_MAX}));
  TSvdOut out;
  try {
    Decompose(huge.Get(), out);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::Overflow);
  }
}

// Large matrices go through blocked reductions whose products read their
// operands as pairs of doubles where those hold them, and as 80-bit values
// beyond the range of doubles. Scaling by a power of two changes no
// rounding, so a matrix scaled by 2^13000 or 2^-13000 (where no pair holds
// a value) must give exactly the scaled values and the same vectors.
TEST(ArrSvd, LargeMatrixScaledBeyondDoublesGivesExactlyScaledValues) {
  TArrHolder a(Random(130, 120, 3));
  TSvdOut ref;
  Decompose(a.Get(), ref);
  for (int e : {13000, -13000}) {
    SCOPED_TRACE(e);
    TArrHolder b(Random(130, 120, 3));
    for (int64_t k = 0; k < 130 * 120; ++k) b.Get().Data[k] = std::ldexp(b.Get().Data[k], e);
    TSvdOut out;
    Decompose(b.Get(), out);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(out.s.Get().Data[i], std::ldexp(ref.s.Get().Data[i], e)) << i;
    EXPECT_EQ(MaxAbsDiff(out.u.Get(), ref.u.Get().Data), 0.0L);
    EXPECT_EQ(MaxAbsDiff(out.v.Get(), ref.v.Get().Data), 0.0L);
  }
}

// Rows graded from 1 down to 2^-12900: the Householder vectors hold values
// below the range of doubles, so the blocked formation of U and V keeps
// them in 80 bits.
TEST(ArrSvd, LargeRowGradedMatrixIsReconstructedAndOrthogonal) {
  const int32_t n = 130;
  TArrHolder a(Random(n, n, 23));
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) El(a.Get(), i, j) = std::ldexp(El(a.Get(), i, j), -100 * (i - 1));
  TSvdOut out;
  Decompose(a.Get(), out);
  std::vector<long double> av(a.Get().Data, a.Get().Data + static_cast<size_t>(n) * n);
  const long double norm = SpectralNorm(av, n, n), bound = 100.0L * n * kEps;
  EXPECT_LE(ReconstructionError(a.Get(), out.u.Get(), out.s.Get(), out.v.Get()), bound * norm);
  EXPECT_LE(OrthogonalityError(out.u.Get()), bound);
  EXPECT_LE(OrthogonalityError(out.v.Get()), bound);
  for (int32_t i = 1; i < n; ++i) EXPECT_GE(out.s.Get().Data[i - 1], out.s.Get().Data[i]);
  EXPECT_GT(out.s.Get().Data[n - 1], 0.0L);
}

// The nodes clear the floating-point flags, call an operation and turn
// invalid, division by zero and overflow into language errors: ordinary
// operands, singular and wide ones included, must raise none of them.
TEST(MatrixOperations, RaiseNoFloatingPointFaults) {
  TArrHolder zero(ArrNew(3, 4)), wide(Random(3, 5, 8)), tall(Random(6, 2, 9)), sq(Random(5, 5, 10));
  TArrHolder rank1(FromCols(3, 3, {1, 2, 3, 2, 4, 6, 3, 6, 9})), b(Random(3, 2, 12));
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const TArrRec* m : {&zero.Get(), &wide.Get(), &tall.Get(), &sq.Get(), &rank1.Get()}) {
    TSvdOut out;
    TArrHolder p, t, x;
    Decompose(*m, out);
    ArrPseudoInverse(*m, p.Get());
    ArrTranspose(*m, t.Get());
    (void)ArrSingularProduct(*m);
    if (m->Rows == 3) ArrSvdSolve(*m, b.Get(), x.Get());
    if (m->Rows == m->Cols) (void)ArrDeterminant(*m);
  }
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
}

TEST(ArrSvd, ErrorsAreReported) {
  TSvdOut out;
  TArrRec empty;
  try {
    Decompose(empty, out);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::BadShape);
  }
  for (long double bad : {std::nanl(""), HUGE_VALL}) {
    TArrHolder a(FromCols(2, 2, {1, 2, bad, 4}));
    try {
      Decompose(a.Get(), out);
      FAIL() << "no error";
    } catch (const EMatrixError& e) {
      EXPECT_EQ(e.Code(), TMatrixErrc::NonFinite);
    }
  }
  EXPECT_EQ(out.s.Get().Data, nullptr);  // outputs untouched on error
}

TEST(TSVD, NonConvergenceIsReported) {
  TArrHolder a(Random(6, 6, 5));
  const TMyMatrix m = TMyMatrix::FromArr(a.Get());
  try {
    TSVD svd(m, 11, 1);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::NotConverged);
  }
  EXPECT_NO_THROW(TSVD(m, 11));
}

TEST(TSVD, ThinJobMatchesFull) {
  TArrHolder a(Random(9, 4, 11));
  const TMyMatrix m = TMyMatrix::FromArr(a.Get());
  const TSVD full(m, 11), thin(m, 21);
  EXPECT_EQ(full.U().Cols(), 9);
  EXPECT_EQ(thin.U().Cols(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(full.S()[i], thin.S()[i]);
  EXPECT_NEAR(static_cast<double>(full.Norm2()), static_cast<double>(thin.S()[0]), 0.0);
}

TEST(TSVD, SolveSingularSystemGivesMinimumNorm) {
  // Zero last row: the third equation is dropped; x is the minimum-norm
  // least-squares solution of the first two.
  TMyMatrix m(3, 3);
  m.Put(0, 0, 1); m.Put(0, 1, 1); m.Put(0, 2, 0);
  m.Put(1, 0, 0); m.Put(1, 1, 1); m.Put(1, 2, 1);
  TMyVector b(3);
  b.Put(0, 2); b.Put(1, 2); b.Put(2, 5);
  const TMyVector x = TSVD(m).Solve(b);
  // Solutions x = (t, 2 - t, t) minimise 3t^2 - 4t + 4 at t = 2/3.
  const long double want[] = {2.0L / 3, 4.0L / 3, 2.0L / 3};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(x[i]), static_cast<double>(want[i]), 1e-17);
  TMyVector shortb(2);
  EXPECT_THROW(TSVD(m).Solve(shortb), EMatrixError);
}

TEST(TMyMatrix, ProductsAndShapeErrors) {
  TMyMatrix a(2, 3), b(3, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      a.Put(i, j, i + 2 * j + 1);
      b.Put(j, i, j - i);
    }
  const TMyMatrix c = a.Multiply(b);
  ASSERT_EQ(c.Rows(), 2);
  ASSERT_EQ(c.Cols(), 2);
  EXPECT_EQ(c.Get(0, 0), 1 * 0 + 3 * 1 + 5 * 2);
  EXPECT_EQ(c.Get(1, 1), 2 * -1 + 4 * 0 + 6 * 1);
  EXPECT_EQ(a.Transpose().Get(2, 1), a.Get(1, 2));
  try {
    (void)a.Multiply(a);
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::ShapeMismatch);
  }
}

// ---------------------------------------------------------------- operations

TEST(ArrMultiply, ShapesValuesAndErrors) {
  TArrHolder row(FromCols(1, 3, {1, 2, 3})), col(FromCols(3, 1, {4, 5, 6})), z;
  ArrMultiply(row.Get(), col.Get(), z.Get());
  ASSERT_EQ(z.Get().Rows, 1);
  ASSERT_EQ(z.Get().Cols, 1);
  EXPECT_EQ(z.Get().Data[0], 32.0L);
  ArrMultiply(col.Get(), row.Get(), z.Get());  // the old block is released
  ASSERT_EQ(z.Get().Rows, 3);
  ASSERT_EQ(z.Get().Cols, 3);
  EXPECT_EQ(El(z.Get(), 3, 2), 12.0L);
  EXPECT_EQ(El(z.Get(), 1, 3), 12.0L);
  EXPECT_EQ(El(z.Get(), 2, 1), 5.0L);
  // Output and input the same record.
  TArrHolder sq(FromCols(2, 2, {1, 3, 2, 4}));
  ArrMultiply(sq.Get(), sq.Get(), sq.Get());
  const long double want[] = {7, 15, 10, 22};
  EXPECT_EQ(MaxAbsDiff(sq.Get(), want), 0.0L);
  try {
    ArrMultiply(row.Get(), row.Get(), z.Get());
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::ShapeMismatch);
  }
  EXPECT_EQ(z.Get().Rows, 3);  // unchanged
}

TEST(ArrTranspose, ColumnBecomesRowWithSameValues) {
  TArrHolder col(FromCols(4, 1, {1.5L, -2, 3, 0.25L})), t;
  ArrTranspose(col.Get(), t.Get());
  EXPECT_EQ(t.Get().Rows, 1);
  EXPECT_EQ(t.Get().Cols, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.Get().Data[k], col.Get().Data[k]);
  TArrHolder a(FromCols(2, 3, {1, 2, 3, 4, 5, 6}));
  ArrTranspose(a.Get(), a.Get());
  ASSERT_EQ(a.Get().Rows, 3);
  const long double want[] = {1, 3, 5, 2, 4, 6};
  EXPECT_EQ(MaxAbsDiff(a.Get(), want), 0.0L);
}

TEST(ArrPseudoInverse, MatchesReference) {
  for (const TMatRef& ref : kPinvRefs) {
    SCOPED_TRACE(ref.name);
    TArrHolder a(FromCols(ref.rows, ref.cols, ref.a)), p;
    ArrPseudoInverse(a.Get(), p.Get());
    ASSERT_EQ(p.Get().Rows, ref.cols);
    ASSERT_EQ(p.Get().Cols, ref.rows);
    const long double scale = MaxAbs(ref.r, static_cast<int64_t>(ref.rows) * ref.cols);
    const long double tol = std::string(ref.name) == "Hilbert4" ? 1e-13L : 1e-17L;  // cond(H4) = 1.6e4
    EXPECT_LE(MaxAbsDiff(p.Get(), ref.r), tol * scale);
  }
}

TEST(ArrPseudoInverse, OneByOneAndScaling) {
  TArrHolder a(FromCols(1, 1, {-4})), p;
  ArrPseudoInverse(a.Get(), p.Get());
  EXPECT_EQ(p.Get().Data[0], -0.25L);
  // A matrix scaled by 1e-10 is inverted as accurately as the unscaled one.
  const TMatRef& h4 = kPinvRefs[0];
  ASSERT_STREQ(h4.name, "Hilbert4");
  TArrHolder s(FromCols(4, 4, h4.a));
  for (int k = 0; k < 16; ++k) s.Get().Data[k] *= 1e-10L;
  ArrPseudoInverse(s.Get(), p.Get());
  for (int k = 0; k < 16; ++k) p.Get().Data[k] *= 1e-10L;
  EXPECT_LE(MaxAbsDiff(p.Get(), h4.r), 1e-13L * MaxAbs(h4.r, 16));
}

TEST(ArrPseudoInverse, PenroseConditionsOnRankDeficientMatrix) {
  // 30 x 20 of rank 8: product of 30 x 8 and 8 x 20 random factors.
  TArrHolder l(Random(30, 8, 3)), r(Random(8, 20, 4)), a, p, ap, apa, pa, pap;
  ArrMultiply(l.Get(), r.Get(), a.Get());
  ArrPseudoInverse(a.Get(), p.Get());
  ArrMultiply(a.Get(), p.Get(), ap.Get());
  ArrMultiply(ap.Get(), a.Get(), apa.Get());
  ArrMultiply(p.Get(), a.Get(), pa.Get());
  ArrMultiply(pa.Get(), p.Get(), pap.Get());
  const long double na = FrobNorm(a.Get()), np = FrobNorm(p.Get());
  EXPECT_LE(MaxAbsDiff(apa.Get(), a.Get().Data), 1e-15L * na);
  EXPECT_LE(MaxAbsDiff(pap.Get(), p.Get().Data), 1e-15L * np);
  for (int32_t i = 1; i <= 30; ++i)  // A P symmetric
    for (int32_t j = 1; j <= 30; ++j) EXPECT_NEAR(static_cast<double>(El(ap.Get(), i, j)), static_cast<double>(El(ap.Get(), j, i)), 1e-15);
}

TEST(ArrSvdSolve, MatchesReference) {
  for (const TSolveRef& ref : kSolveRefs) {
    SCOPED_TRACE(ref.name);
    TArrHolder a(FromCols(ref.rows, ref.cols, ref.a)), b(FromCols(ref.rows, ref.nrhs, ref.b)), x;
    ArrSvdSolve(a.Get(), b.Get(), x.Get());
    ASSERT_EQ(x.Get().Rows, ref.cols);
    ASSERT_EQ(x.Get().Cols, ref.nrhs);
    const std::string name = ref.name;
    // Relative accuracy about cond(A) * eps.
    const long double tol = name == "Hilbert8" ? 1e-8L : name == "Hilbert4" ? 1e-14L : 1e-17L;
    EXPECT_LE(MaxAbsDiff(x.Get(), ref.x), tol * MaxAbs(ref.x, static_cast<int64_t>(ref.cols) * ref.nrhs));
  }
}

TEST(ArrSvdSolve, ScaledSystemAndErrors) {
  const TSolveRef& ref = kSolveRefs[0];
  ASSERT_STREQ(ref.name, "Hilbert4");
  TArrHolder a(FromCols(4, 4, ref.a)), b(FromCols(4, 2, ref.b)), x;
  for (int k = 0; k < 16; ++k) a.Get().Data[k] *= 1e-10L;
  ArrSvdSolve(a.Get(), b.Get(), x.Get());
  for (int k = 0; k < 8; ++k) x.Get().Data[k] *= 1e-10L;
  EXPECT_LE(MaxAbsDiff(x.Get(), ref.x), 1e-14L * MaxAbs(ref.x, 8));

  TArrHolder wrong(ArrNew(3, 1));
  try {
    ArrSvdSolve(a.Get(), wrong.Get(), x.Get());
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::ShapeMismatch);
  }
  TArrHolder nanb(FromCols(4, 1, {1, 2, std::nanl(""), 4}));
  EXPECT_THROW(ArrSvdSolve(a.Get(), nanb.Get(), x.Get()), EMatrixError);
}

TEST(ArrSingularProduct, ProductOfValues) {
  TArrHolder d(FromCols(2, 2, {2, 0, 0, -3}));
  EXPECT_NEAR(static_cast<double>(ArrSingularProduct(d.Get())), 6.0, 1e-17);
  TArrHolder wide(FromCols(2, 3, {1, 4, 2, 5, 3, 7}));
  EXPECT_EQ(ArrSingularProduct(wide.Get()), 0.0L);  // the extra zero entry
}

TEST(ArrDeterminant, SignAndMagnitude) {
  for (const TDetRef& ref : kDetRefs) {
    SCOPED_TRACE(ref.name);
    TArrHolder a(FromCols(ref.n, ref.n, ref.a));
    const long double det = ArrDeterminant(a.Get());
    EXPECT_LE(std::fabs(det - ref.det), 1e-15L * std::fabs(ref.det));
    EXPECT_NEAR(static_cast<double>(std::fabs(det)), static_cast<double>(ArrSingularProduct(a.Get())),
                1e-15 * std::fabs(static_cast<double>(det)));
  }
  TArrHolder singular(FromCols(2, 2, {1, 2, 2, 4}));
  EXPECT_LE(std::fabs(ArrDeterminant(singular.Get())), 16 * kEps * 5);
  TArrHolder rect(ArrNew(2, 3));
  try {
    (void)ArrDeterminant(rect.Get());
    FAIL() << "no error";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::NotSquare);
  }
  // Random matrices: sign agrees with det(A) = det(A^T) and flips with a row swap.
  for (uint64_t seed = 100; seed < 110; ++seed) {
    TArrHolder m(Random(7, 7, seed)), t;
    ArrTranspose(m.Get(), t.Get());
    const long double d = ArrDeterminant(m.Get());
    EXPECT_NEAR(static_cast<double>(ArrDeterminant(t.Get())), static_cast<double>(d), 1e-15 * std::fabs(static_cast<double>(d)));
    for (int32_t j = 1; j <= 7; ++j) std::swap(El(m.Get(), 1, j), El(m.Get(), 2, j));
    EXPECT_NEAR(static_cast<double>(ArrDeterminant(m.Get())), static_cast<double>(-d), 1e-15 * std::fabs(static_cast<double>(d)));
  }
}

TEST(ArrElemPtr, AddressesColumnMajor) {
  long double block[12];
  for (int k = 0; k < 12; ++k) block[k] = k;
  EXPECT_EQ(*ArrElemPtr(block, 1, 1, 4), 0.0L);
  EXPECT_EQ(*ArrElemPtr(block, 3, 2, 4), 6.0L);
  EXPECT_EQ(*ArrElemPtr(block, 4, 3, 4), 11.0L);
  EXPECT_THROW(ArrNew(0, 3), EMatrixError);
  EXPECT_THROW(ArrNew(3, -1), EMatrixError);
}

}  // namespace
