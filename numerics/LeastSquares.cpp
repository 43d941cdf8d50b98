#include "numerics/LeastSquares.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

[[noreturn]] void Fail(TMatrixErrc code, const char* what) { throw EMatrixError(code, what); }

void CheckFinite(const TArrRec& a) {
  ArrCheck(a);
  const size_t count = static_cast<size_t>(a.Rows) * static_cast<size_t>(a.Cols);
  for (size_t k = 0; k < count; ++k)
    if (!std::isfinite(a.Data[k])) Fail(TMatrixErrc::NonFinite, "matrix holds NaN or infinity");
}

void CheckVector(std::span<const long double> v, int32_t size) {
  if (v.size() != static_cast<size_t>(size)) Fail(TMatrixErrc::ShapeMismatch, "vector size does not match the matrix");
  for (long double x : v)
    if (!std::isfinite(x)) Fail(TMatrixErrc::NonFinite, "vector holds NaN or infinity");
}

// Euclidean norm without overflow or underflow in the squares.
long double Norm(const long double* v, size_t n) {
  long double big = 0.0L;
  for (size_t i = 0; i < n; ++i) big = std::max(big, std::fabs(v[i]));
  if (big == 0.0L) return 0.0L;
  long double s = 0.0L;
  for (size_t i = 0; i < n; ++i) {
    const long double q = v[i] / big;
    s += q * q;
  }
  return big * std::sqrt(s);
}

long double Norm(const std::vector<long double>& v) { return Norm(v.data(), v.size()); }

long double FrobeniusNorm(const TArrRec& a) {
  return Norm(a.Data, static_cast<size_t>(a.Rows) * static_cast<size_t>(a.Cols));
}

long double At(const TArrRec& a, int32_t i, int32_t j) { return *ArrElemPtr(a.Data, i + 1, j + 1, a.Rows); }

}  // namespace

// ======================================================================
// LsqSvdSolve
// ======================================================================

std::vector<long double> LsqSvdSolve(const TArrRec& A, std::span<const long double> b, long double rcond) {
  CheckFinite(A);
  CheckVector(b, A.Rows);
  const TSVD svd(TMyMatrix::FromArr(A), 21);
  TMyVector bv(A.Rows);
  for (int32_t i = 0; i < A.Rows; ++i) bv[i] = b[static_cast<size_t>(i)];
  return svd.Solve(bv, rcond).Values();
}

// ======================================================================
// NNLS
// ======================================================================

namespace {

class TNnlsSolver {
 public:
  TNnlsSolver(const TArrRec& a, std::span<const long double> b) : a_(a), b_(b), m_(a.Rows), n_(a.Cols) {
    x_.assign(static_cast<size_t>(n_), 0.0L);
    w_.assign(static_cast<size_t>(n_), 0.0L);
    z_.assign(static_cast<size_t>(n_), 0.0L);
    for (int32_t j = 0; j < n_; ++j) zset_.push_back(j);
    normA_ = FrobeniusNorm(a);
    normB_ = Norm(b.data(), b.size());
  }

  TNnlsResult Run(int32_t maxIterations) {
    TNnlsResult res;
    const int32_t cap = maxIterations >= 0 ? maxIterations : 3 * n_;
    // Every pass of the main loop either rejects a candidate (whose w is
    // then 0 until w is recomputed) or runs the inner loop, so the main loop
    // cannot outlast this bound; it is a guard only.
    const int64_t mainCap = (static_cast<int64_t>(cap) + 2) * (static_cast<int64_t>(n_) + 1) + 1;
    int64_t mainPasses = 0;
    int32_t iter = 0;
    ComputeW();
    bool capped = false;
    while (!zset_.empty() && !capped) {
      if (++mainPasses > mainCap) {
        capped = true;
        break;
      }
      // The index in Z with the largest w; the first in Z on ties.
      size_t best = 0;
      for (size_t k = 1; k < zset_.size(); ++k)
        if (w_[Idx(zset_[k])] > w_[Idx(zset_[best])]) best = k;
      const int32_t t = zset_[best];
      // w is the gradient of -||Ax-b||^2/2; values within rounding of zero
      // do not count as a descent direction.
      if (!(w_[Idx(t)] > WTolerance())) break;
      zset_.erase(zset_.begin() + static_cast<std::ptrdiff_t>(best));
      pset_.push_back(t);
      SolvePassive();
      if (!(z_[Idx(t)] > 0.0L)) {
        w_[Idx(t)] = 0.0L;
        pset_.pop_back();
        zset_.push_back(t);
        continue;
      }
      for (;;) {
        if (++iter > cap) {
          capped = true;
          break;
        }
        long double alpha = 2.0L;  // every genuine ratio is at most 1
        int32_t leaving = -1;
        for (int32_t j : pset_) {
          if (z_[Idx(j)] <= 0.0L) {
            const long double d = x_[Idx(j)] - z_[Idx(j)];
            const long double q = d == 0.0L ? 0.0L : x_[Idx(j)] / d;
            if (q < alpha) {
              alpha = q;
              leaving = j;
            }
          }
        }
        if (leaving < 0) {
          for (int32_t j : pset_) x_[Idx(j)] = z_[Idx(j)];
          ComputeW();
          break;
        }
        for (int32_t j : pset_) x_[Idx(j)] += alpha * (z_[Idx(j)] - x_[Idx(j)]);
        // The variable that stopped the step reaches its bound exactly;
        // every variable that left the passive set is exactly 0.
        x_[Idx(leaving)] = 0.0L;
        for (size_t k = 0; k < pset_.size();) {
          const int32_t j = pset_[k];
          if (x_[Idx(j)] <= 0.0L) {
            x_[Idx(j)] = 0.0L;
            pset_.erase(pset_.begin() + static_cast<std::ptrdiff_t>(k));
            zset_.push_back(j);
          } else {
            ++k;
          }
        }
        SolvePassive();
      }
    }
    if (capped) {
      std::fill(x_.begin(), x_.end(), 0.0L);
      ComputeW();
      res.Status = kLsqIterationCap;
    }
    res.X = x_;
    res.W = w_;
    res.Iterations = std::min(iter, cap);
    return res;
  }

 private:
  static size_t Idx(int32_t j) { return static_cast<size_t>(j); }

  // w = A^T (b - A x), each sum in ascending order.
  void ComputeW() {
    std::vector<long double> r(static_cast<size_t>(m_));
    for (int32_t i = 0; i < m_; ++i) {
      long double s = 0.0L;
      for (int32_t k = 0; k < n_; ++k) s += At(a_, i, k) * x_[Idx(k)];
      r[static_cast<size_t>(i)] = b_[static_cast<size_t>(i)] - s;
    }
    for (int32_t j = 0; j < n_; ++j) {
      long double s = 0.0L;
      for (int32_t i = 0; i < m_; ++i) s += At(a_, i, j) * r[static_cast<size_t>(i)];
      w_[Idx(j)] = s;
    }
  }

  // Rounding level of w: the error of forming A^T (b - A x).
  long double WTolerance() const {
    return 10.0L * static_cast<long double>(std::max(m_, n_)) * LDBL_EPSILON * normA_ *
           (normB_ + normA_ * Norm(x_));
  }

  // z = minimum-norm least-squares solution on the passive columns (zero
  // elsewhere).
  void SolvePassive() {
    std::fill(z_.begin(), z_.end(), 0.0L);
    const int32_t k = static_cast<int32_t>(pset_.size());
    if (k == 0) return;
    TMyMatrix ap(m_, k);
    for (int32_t c = 0; c < k; ++c)
      for (int32_t i = 0; i < m_; ++i) ap.At(i, c) = At(a_, i, pset_[static_cast<size_t>(c)]);
    TMyVector bv(m_);
    for (int32_t i = 0; i < m_; ++i) bv[i] = b_[static_cast<size_t>(i)];
    const TMyVector zp = TSVD(ap, 21).Solve(bv);
    for (int32_t c = 0; c < k; ++c) z_[Idx(pset_[static_cast<size_t>(c)])] = zp[c];
  }

  const TArrRec& a_;
  std::span<const long double> b_;
  int32_t m_, n_;
  std::vector<long double> x_, w_, z_;
  std::vector<int32_t> pset_, zset_;  // ordered index lists
  long double normA_ = 0.0L, normB_ = 0.0L;
};

}  // namespace

TNnlsResult Nnls(const TArrRec& A, std::span<const long double> b, int32_t maxIterations) {
  CheckFinite(A);
  CheckVector(b, A.Rows);
  TNnlsSolver solver(A, b);
  return solver.Run(maxIterations);
}

// ======================================================================
// LDP
// ======================================================================

TLdpResult Ldp(const TArrRec& G, std::span<const long double> h) {
  CheckFinite(G);
  CheckVector(h, G.Rows);
  const int32_t mg = G.Rows, n = G.Cols;

  // LDP is invariant under positive scaling of each constraint row and
  // scales with h: normalise the rows of G and bring h to unit size, so that
  // the solution that NNLS delivers is of moderate size.
  std::vector<long double> rowNorm(static_cast<size_t>(mg)), hs(static_cast<size_t>(mg));
  for (int32_t i = 0; i < mg; ++i) {
    std::vector<long double> row(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) row[static_cast<size_t>(j)] = At(G, i, j);
    const long double nr = Norm(row);
    rowNorm[static_cast<size_t>(i)] = nr > 0.0L ? nr : 1.0L;
    hs[static_cast<size_t>(i)] = h[static_cast<size_t>(i)] / rowNorm[static_cast<size_t>(i)];
  }
  long double sigma = 0.0L;
  for (long double v : hs) sigma = std::max(sigma, std::fabs(v));
  if (sigma == 0.0L) sigma = 1.0L;
  for (long double& v : hs) v /= sigma;

  // E = [G^T; h^T] ((n+1) x mg), f = (0, ..., 0, 1).
  TArrHolder e(ArrNew(n + 1, mg));
  for (int32_t i = 0; i < mg; ++i) {
    for (int32_t j = 0; j < n; ++j)
      *ArrElemPtr(e.Get().Data, j + 1, i + 1, n + 1) = At(G, i, j) / rowNorm[static_cast<size_t>(i)];
    *ArrElemPtr(e.Get().Data, n + 1, i + 1, n + 1) = hs[static_cast<size_t>(i)];
  }
  std::vector<long double> f(static_cast<size_t>(n) + 1, 0.0L);
  f[static_cast<size_t>(n)] = 1.0L;

  const TNnlsResult nn = Nnls(e.Get(), f);

  TLdpResult res;
  res.Status = nn.Status;
  res.X.assign(static_cast<size_t>(n), 0.0L);
  res.Multipliers.assign(static_cast<size_t>(mg), 0.0L);
  if (nn.Status != kLsqFinished) return res;  // X = 0, Feasible = 1 (as with u = 0)

  // r = E u - f, each row summed over the columns in ascending order.
  std::vector<long double> r(static_cast<size_t>(n) + 1);
  for (int32_t k = 0; k <= n; ++k) {
    long double s = 0.0L;
    for (int32_t i = 0; i < mg; ++i) s += At(e.Get(), k, i) * nn.X[static_cast<size_t>(i)];
    r[static_cast<size_t>(k)] = s - f[static_cast<size_t>(k)];
  }
  const long double normR = Norm(r);
  // f lies in the cone of E's columns (r = 0) exactly when G x >= h has no
  // solution; zero means zero within the rounding of forming E u - f.
  const long double tol = 10.0L * static_cast<long double>(n + 1 + mg) * LDBL_EPSILON *
                          (1.0L + FrobeniusNorm(e.Get()) * Norm(nn.X));
  if (!(normR > tol)) {
    res.Feasible = 0;
    return res;
  }
  // At the NNLS optimum ||r||^2 = -r(n+1); the sum of squares avoids the
  // cancellation in r(n+1) = h^T u - 1 when the solution is large.
  const long double d = normR * normR;
  for (int32_t j = 0; j < n; ++j) res.X[static_cast<size_t>(j)] = sigma * (r[static_cast<size_t>(j)] / d);
  for (int32_t i = 0; i < mg; ++i)
    res.Multipliers[static_cast<size_t>(i)] = sigma * (nn.X[static_cast<size_t>(i)] / d) / rowNorm[static_cast<size_t>(i)];
  return res;
}

// ======================================================================
// LSI
// ======================================================================

TLdpResult Lsi(const TArrRec& E, std::span<const long double> f, const TArrRec& G, std::span<const long double> h) {
  CheckFinite(E);
  CheckFinite(G);
  CheckVector(f, E.Rows);
  CheckVector(h, G.Rows);
  if (G.Cols != E.Cols) Fail(TMatrixErrc::ShapeMismatch, "E and G have different column counts");
  const int32_t m = E.Rows, n = E.Cols, mg = G.Rows;

  TMyMatrix em = TMyMatrix::FromArr(E);
  std::vector<long double> fv(f.begin(), f.end());
  TSVD svd(em, 21);
  if (svd.Rank() < n) {
    // Rank-deficient E: append delta * I below E and zeros below f.
    const long double delta = svd.Norm2() > 0.0L ? std::sqrt(LDBL_EPSILON) * svd.Norm2() : 1.0L;
    TMyMatrix aug(m + n, n);
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t i = 0; i < m; ++i) aug.At(i, j) = em.At(i, j);
      aug.At(m + j, j) = delta;
    }
    fv.resize(static_cast<size_t>(m) + n, 0.0L);
    em = std::move(aug);
    svd = TSVD(em, 21);
  }
  const int32_t rows = em.Rows();
  const TMyMatrix& u = svd.U();  // rows x n
  const TMyMatrix& v = svd.V();  // n x n

  // W = V D with D = diag(1/S); c = U^T f (first n entries).
  TMyMatrix w(n, n);
  std::vector<long double> c(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const long double si = svd.S()[i];
    for (int32_t k = 0; k < n; ++k) w.At(k, i) = v.At(k, i) / si;
    long double s = 0.0L;
    for (int32_t k = 0; k < rows; ++k) s += u.At(k, i) * fv[static_cast<size_t>(k)];
    c[static_cast<size_t>(i)] = s;
  }
  // Gt = G W, ht = h - Gt c.
  TArrHolder gt(ArrNew(mg, n));
  std::vector<long double> ht(static_cast<size_t>(mg));
  for (int32_t i = 0; i < mg; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      long double s = 0.0L;
      for (int32_t k = 0; k < n; ++k) s += At(G, i, k) * w.At(k, j);
      *ArrElemPtr(gt.Get().Data, i + 1, j + 1, mg) = s;
    }
    long double s = 0.0L;
    for (int32_t j = 0; j < n; ++j) s += At(gt.Get(), i, j) * c[static_cast<size_t>(j)];
    ht[static_cast<size_t>(i)] = h[static_cast<size_t>(i)] - s;
  }

  TLdpResult res = Ldp(gt.Get(), ht);
  if (res.Status != kLsqFinished || res.Feasible == 0) {
    std::fill(res.X.begin(), res.X.end(), 0.0L);
    return res;
  }
  // x = W (z + c).
  std::vector<long double> zc(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) zc[static_cast<size_t>(j)] = res.X[static_cast<size_t>(j)] + c[static_cast<size_t>(j)];
  for (int32_t i = 0; i < n; ++i) {
    long double s = 0.0L;
    for (int32_t j = 0; j < n; ++j) s += w.At(i, j) * zc[static_cast<size_t>(j)];
    res.X[static_cast<size_t>(i)] = s;
  }
  return res;
}
