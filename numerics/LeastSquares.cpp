#include "numerics/LeastSquares.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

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
// Refinement on the active set
// ======================================================================

namespace {

// At the optimum of min ||E x - f|| subject to G x >= h (E = I, f = 0 for
// LDP, marked by e == nullptr) with active set A, x minimises ||E x - f||
// on the affine set G_A x = h_A (the smallest such x when there are
// several), and the multipliers solve G_A^T lam = E^T (E x - f). Solving
// that equality-constrained problem directly (null-space method, by the
// SVD of the row-normalised G_A) recovers digits that the reduction to NNLS
// loses on badly scaled problems. x and lam are replaced only when the
// refined point is a KKT point within rounding: feasible, stationary, with
// non-negative multipliers and equality on the active set.

// Outcome of one refinement step: accepted, or the constraint to drop from
// (most negative multiplier) or to add to (most violated) the active set.
struct TRefineStep {
  bool Accepted = false;
  int32_t Drop = -1;  // position in the active list
  int32_t Add = -1;   // constraint row
};

TRefineStep RefineOnActiveSet(const TArrRec* e, std::span<const long double> f, const TArrRec& g,
                              std::span<const long double> h, const std::vector<int32_t>& active,
                              std::vector<long double>& x, std::vector<long double>& lam) {
  TRefineStep step;
  const int32_t n = g.Cols, mg = g.Rows, k = static_cast<int32_t>(active.size());
  const long double tol = 1000.0L * static_cast<long double>(n + mg + (e ? e->Rows : 0)) * LDBL_EPSILON;
  std::vector<long double> rowNorm(static_cast<size_t>(mg));
  for (int32_t i = 0; i < mg; ++i) {
    std::vector<long double> row(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) row[static_cast<size_t>(j)] = At(g, i, j);
    const long double nr = Norm(row);
    rowNorm[static_cast<size_t>(i)] = nr > 0.0L ? nr : 1.0L;
  }

  // Particular solution xp (smallest solution of C x = d) and the null
  // space N of C = normalised G_A.
  std::vector<long double> xp(static_cast<size_t>(n), 0.0L);
  TMyMatrix nullSpace;
  int32_t rc = 0;
  std::unique_ptr<TSVD> sc;
  if (k > 0) {
    TMyMatrix c(k, n);
    TMyVector d(k);
    for (int32_t a = 0; a < k; ++a) {
      const int32_t i = active[static_cast<size_t>(a)];
      for (int32_t j = 0; j < n; ++j) c.At(a, j) = At(g, i, j) / rowNorm[static_cast<size_t>(i)];
      d[a] = h[static_cast<size_t>(i)] / rowNorm[static_cast<size_t>(i)];
    }
    sc = std::make_unique<TSVD>(c, 11);
    rc = sc->Rank();
    xp = sc->Solve(d).Values();
  }
  const int32_t nn = n - rc;
  if (nn > 0) {
    nullSpace = TMyMatrix(n, nn);
    for (int32_t q = 0; q < nn; ++q)
      for (int32_t j = 0; j < n; ++j) nullSpace.At(j, q) = sc ? sc->V().At(j, rc + q) : (j == q ? 1.0L : 0.0L);
  }

  std::vector<long double> xr = xp;
  if (e != nullptr && nn > 0) {
    // y = smallest minimiser of ||E N y - (f - E xp)||; x = xp + N y.
    const int32_t m = e->Rows;
    TMyMatrix en(m, nn);
    TMyVector rhs(m);
    for (int32_t i = 0; i < m; ++i) {
      long double s = 0.0L;
      for (int32_t j = 0; j < n; ++j) s += At(*e, i, j) * xp[static_cast<size_t>(j)];
      rhs[i] = f[static_cast<size_t>(i)] - s;
      for (int32_t q = 0; q < nn; ++q) {
        long double t = 0.0L;
        for (int32_t j = 0; j < n; ++j) t += At(*e, i, j) * nullSpace.At(j, q);
        en.At(i, q) = t;
      }
    }
    const TMyVector y = TSVD(en, 21).Solve(rhs);
    for (int32_t j = 0; j < n; ++j) {
      long double s = 0.0L;
      for (int32_t q = 0; q < nn; ++q) s += nullSpace.At(j, q) * y[q];
      xr[static_cast<size_t>(j)] += s;
    }
  }

  // Gradient q = E^T (E x - f) (x for LDP) and multipliers of C^T lam = q.
  std::vector<long double> grad = xr;
  long double scaleGrad = Norm(xr);
  if (e != nullptr) {
    const int32_t m = e->Rows;
    std::vector<long double> r(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
      long double s = 0.0L;
      for (int32_t j = 0; j < n; ++j) s += At(*e, i, j) * xr[static_cast<size_t>(j)];
      r[static_cast<size_t>(i)] = s - f[static_cast<size_t>(i)];
    }
    for (int32_t j = 0; j < n; ++j) {
      long double s = 0.0L;
      for (int32_t i = 0; i < m; ++i) s += At(*e, i, j) * r[static_cast<size_t>(i)];
      grad[static_cast<size_t>(j)] = s;
    }
    scaleGrad = FrobeniusNorm(*e) * (Norm(f.data(), f.size()) + FrobeniusNorm(*e) * Norm(xr));
  }
  std::vector<long double> lamA(static_cast<size_t>(k), 0.0L);
  if (k > 0) {
    // lam = U1 S1^-1 V1^T grad.
    for (int32_t hh = 0; hh < rc; ++hh) {
      long double t = 0.0L;
      for (int32_t j = 0; j < n; ++j) t += sc->V().At(j, hh) * grad[static_cast<size_t>(j)];
      t /= sc->S()[hh];
      for (int32_t a = 0; a < k; ++a) lamA[static_cast<size_t>(a)] += sc->U().At(a, hh) * t;
    }
  }
  // Stationarity: C^T lam = grad (fails when the active set is incomplete).
  const long double normLam = Norm(lamA);
  for (int32_t j = 0; j < n; ++j) {
    long double s = grad[static_cast<size_t>(j)];
    for (int32_t a = 0; a < k; ++a) {
      const int32_t i = active[static_cast<size_t>(a)];
      s -= At(g, i, j) / rowNorm[static_cast<size_t>(i)] * lamA[static_cast<size_t>(a)];
    }
    if (!(std::fabs(s) <= tol * (scaleGrad + std::sqrt(static_cast<long double>(k)) * normLam))) return step;
  }
  long double worstLam = 0.0L;
  for (int32_t a = 0; a < k; ++a) {
    const long double l = lamA[static_cast<size_t>(a)];
    if (!std::isfinite(l)) return step;
    if (l < -tol * (scaleGrad + normLam) && l < worstLam) {
      worstLam = l;
      step.Drop = a;
    }
  }
  if (step.Drop >= 0) return step;
  // Feasibility of every constraint, equality on the active ones
  // (complementarity).
  const long double normX = Norm(xr);
  std::vector<char> isActive(static_cast<size_t>(mg), 0);
  for (int32_t i : active) isActive[static_cast<size_t>(i)] = 1;
  long double worstSlack = 0.0L;
  for (int32_t i = 0; i < mg; ++i) {
    long double s = 0.0L;
    for (int32_t j = 0; j < n; ++j) s += At(g, i, j) * xr[static_cast<size_t>(j)];
    const long double slack = s - h[static_cast<size_t>(i)];
    const long double bound = tol * (rowNorm[static_cast<size_t>(i)] * normX + std::fabs(h[static_cast<size_t>(i)]));
    if (!std::isfinite(slack)) return step;
    if (isActive[static_cast<size_t>(i)]) {
      if (!(std::fabs(slack) <= bound)) return step;  // inconsistent equalities
    } else if (slack < -bound && slack / rowNorm[static_cast<size_t>(i)] < worstSlack) {
      worstSlack = slack / rowNorm[static_cast<size_t>(i)];
      step.Add = i;
    }
  }
  if (step.Add >= 0) return step;
  x = xr;
  std::fill(lam.begin(), lam.end(), 0.0L);
  for (int32_t a = 0; a < k; ++a) {
    const int32_t i = active[static_cast<size_t>(a)];
    lam[static_cast<size_t>(i)] = std::max(lamA[static_cast<size_t>(a)], 0.0L) / rowNorm[static_cast<size_t>(i)];
  }
  step.Accepted = true;
  return step;
}

// Refinement from the active set of a computed solution, corrected step by
// step until the KKT conditions hold: drop the constraint of the most
// negative multiplier, else add the most violated one; when an added
// constraint is dropped again at once or makes the equalities
// inconsistent, try it in place of each active constraint in turn. A
// bounded number of steps, after which x and lam stay as they were.
// Returns whether a KKT point was reached.
bool Refine(const TArrRec* e, std::span<const long double> f, const TArrRec& g, std::span<const long double> h,
            std::vector<int32_t> active, std::vector<long double>& x, std::vector<long double>& lam) {
  const int32_t cap = 2 * g.Rows + 4;
  int32_t added = -1;  // constraint added by the previous step
  for (int32_t it = 0; it < cap; ++it) {
    const TRefineStep step = RefineOnActiveSet(e, f, g, h, active, x, lam);
    if (step.Accepted) return true;
    const bool undoesAdd = added >= 0 && ((step.Drop >= 0 && active[static_cast<size_t>(step.Drop)] == added) ||
                                          (step.Drop < 0 && step.Add < 0));
    if (undoesAdd) {
      std::vector<int32_t> base = active;
      base.pop_back();  // the added constraint is last
      for (size_t a = 0; a < base.size(); ++a) {
        std::vector<int32_t> swapped = base;
        swapped[a] = added;
        if (RefineOnActiveSet(e, f, g, h, swapped, x, lam).Accepted) return true;
      }
      return false;
    }
    added = -1;
    if (step.Drop >= 0) {
      active.erase(active.begin() + step.Drop);
    } else if (step.Add >= 0) {
      active.push_back(step.Add);
      added = step.Add;
    } else {
      return false;
    }
  }
  return false;
}

// Largest relative violation of the KKT conditions of min ||E x - f||
// subject to G x >= h (E = I, f = 0 when e is null) at x with multipliers
// lam: stationarity, feasibility, sign of lam and complementarity.
long double KktViolation(const TArrRec* e, std::span<const long double> f, const TArrRec& g,
                         std::span<const long double> h, const std::vector<long double>& x,
                         const std::vector<long double>& lam) {
  const int32_t n = g.Cols, mg = g.Rows;
  std::vector<long double> grad = x;
  long double scaleGrad = Norm(x);
  if (e != nullptr) {
    std::vector<long double> r(static_cast<size_t>(e->Rows));
    for (int32_t i = 0; i < e->Rows; ++i) {
      long double s = 0.0L;
      for (int32_t j = 0; j < n; ++j) s += At(*e, i, j) * x[static_cast<size_t>(j)];
      r[static_cast<size_t>(i)] = s - f[static_cast<size_t>(i)];
    }
    for (int32_t j = 0; j < n; ++j) {
      long double s = 0.0L;
      for (int32_t i = 0; i < e->Rows; ++i) s += At(*e, i, j) * r[static_cast<size_t>(i)];
      grad[static_cast<size_t>(j)] = s;
    }
    scaleGrad = FrobeniusNorm(*e) * (Norm(f.data(), f.size()) + FrobeniusNorm(*e) * Norm(x));
  }
  const long double normG = FrobeniusNorm(g), normLam = Norm(lam), normX = Norm(x);
  const long double stScale = scaleGrad + normG * normLam + LDBL_MIN;
  const long double cScale = normG * normX + Norm(h.data(), h.size()) + LDBL_MIN;
  long double worst = 0.0L;
  for (int32_t j = 0; j < n; ++j) {
    long double s = grad[static_cast<size_t>(j)];
    for (int32_t i = 0; i < mg; ++i) s -= At(g, i, j) * lam[static_cast<size_t>(i)];
    worst = std::max(worst, std::fabs(s) / stScale);
  }
  for (int32_t i = 0; i < mg; ++i) {
    long double s = -h[static_cast<size_t>(i)];
    for (int32_t j = 0; j < n; ++j) s += At(g, i, j) * x[static_cast<size_t>(j)];
    const long double l = lam[static_cast<size_t>(i)];
    worst = std::max(worst, std::max(-s, 0.0L) / cScale);
    worst = std::max(worst, std::max(-l, 0.0L) / (normLam + LDBL_MIN));
    if (l > 0.0L) worst = std::max(worst, std::fabs(s) * (l / (normLam + LDBL_MIN)) / cScale);
  }
  return std::isnan(worst) ? 1.0L : worst;
}

// Accuracy below which a solution that the refinement could not certify
// is reported as inaccurate.
const long double kCertifyTolerance = std::sqrt(LDBL_EPSILON);

std::vector<int32_t> PositiveEntries(const std::vector<long double>& v) {
  std::vector<int32_t> idx;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] > 0.0L) idx.push_back(static_cast<int32_t>(i));
  return idx;
}

}  // namespace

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
    // E u = f: G^T N^-1 u = 0 and h^T N^-1 u = sigma (N = diag(rowNorm)).
    res.Feasible = 0;
    for (int32_t i = 0; i < mg; ++i)
      res.Multipliers[static_cast<size_t>(i)] = nn.X[static_cast<size_t>(i)] / rowNorm[static_cast<size_t>(i)] / sigma;
    return res;
  }
  // At the NNLS optimum ||r||^2 = -r(n+1); the sum of squares avoids the
  // cancellation in r(n+1) = h^T u - 1 when the solution is large.
  const long double d = normR * normR;
  for (int32_t j = 0; j < n; ++j) res.X[static_cast<size_t>(j)] = sigma * (r[static_cast<size_t>(j)] / d);
  for (int32_t i = 0; i < mg; ++i)
    res.Multipliers[static_cast<size_t>(i)] = sigma * (nn.X[static_cast<size_t>(i)] / d) / rowNorm[static_cast<size_t>(i)];
  if (!Refine(nullptr, {}, G, h, PositiveEntries(nn.X), res.X, res.Multipliers) &&
      KktViolation(nullptr, {}, G, h, res.X, res.Multipliers) > kCertifyTolerance)
    res.Status = kLsqInaccurate;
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
    const long double delta = svd.Norm2() > 0.0L ? std::sqrt(std::sqrt(LDBL_EPSILON)) * svd.Norm2() : 1.0L;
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

  // When infeasible, the certificate y of G W z >= ht is one of G x >= h:
  // W^T G^T y = 0 gives G^T y = 0 (W is invertible), and then h^T y = ht^T y.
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
  const std::vector<int32_t> active = PositiveEntries(res.Multipliers);
  if (!Refine(&E, f, G, h, active, res.X, res.Multipliers) &&
      KktViolation(&E, f, G, h, res.X, res.Multipliers) > kCertifyTolerance)
    res.Status = kLsqInaccurate;
  return res;
}
