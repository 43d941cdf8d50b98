#include "numerics/Matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "numerics/SvdKernels.h"

// ======================================================================
// Errors, record and blocks
// ======================================================================

EMatrixError::EMatrixError(TMatrixErrc code, const char* what)
    : std::runtime_error(what), code_(code) {}

namespace {

[[noreturn]] void Fail(TMatrixErrc code, const char* what) { throw EMatrixError(code, what); }

size_t ElementCount(int32_t rows, int32_t cols) {
  if (rows < 1 || cols < 1) Fail(TMatrixErrc::BadShape, "matrix extents must be at least 1");
  const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
  if (count > (static_cast<uint64_t>(1) << 40) / sizeof(long double))
    Fail(TMatrixErrc::TooLarge, "matrix too large");
  return static_cast<size_t>(count);
}

}  // namespace

long double* ArrAllocBlock(int32_t rows, int32_t cols) {
  const size_t count = ElementCount(rows, cols);
  void* p = std::calloc(count, sizeof(long double));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<long double*>(p);
}

void ArrFreeBlock(long double* block) noexcept { std::free(block); }

TArrRec ArrNew(int32_t rows, int32_t cols) {
  TArrRec r;
  r.Data = ArrAllocBlock(rows, cols);
  r.Rows = rows;
  r.Cols = cols;
  return r;
}

void ArrFree(TArrRec& a) noexcept {
  ArrFreeBlock(a.Data);
  a = TArrRec{};
}

void ArrCheck(const TArrRec& a) {
  if (a.Data == nullptr || a.Rows < 1 || a.Cols < 1)
    Fail(TMatrixErrc::BadShape, "empty matrix record");
  (void)ElementCount(a.Rows, a.Cols);
}

namespace {

// Replaces the output record by a finished result (frees the old block).
void Deliver(TArrRec& out, TArrHolder& result) {
  TArrRec fresh = result.Release();
  ArrFreeBlock(out.Data);
  out = fresh;
}

bool AllFinite(const TArrRec& a) {
  const size_t count = static_cast<size_t>(a.Rows) * static_cast<size_t>(a.Cols);
  for (size_t k = 0; k < count; ++k)
    if (!std::isfinite(a.Data[k])) return false;
  return true;
}

}  // namespace

// ======================================================================
// TMyVector, TMyMatrix
// ======================================================================

TMyVector::TMyVector(int32_t n) : v_(static_cast<size_t>(std::max<int32_t>(n, 0)), 0.0L) {}

TMyMatrix::TMyMatrix(int32_t rows, int32_t cols)
    : rows_(rows), cols_(cols), a_(ElementCount(rows, cols), 0.0L) {}

TMyMatrix TMyMatrix::Transpose() const {
  TMyMatrix t(cols_, rows_);
  for (int32_t c = 0; c < cols_; ++c)
    for (int32_t r = 0; r < rows_; ++r) t.At(c, r) = At(r, c);
  return t;
}

TMyMatrix TMyMatrix::Multiply(const TMyMatrix& other) const {
  if (cols_ != other.rows_) Fail(TMatrixErrc::ShapeMismatch, "matrix product: inner sizes differ");
  TMyMatrix z(rows_, other.cols_);
  for (int32_t j = 0; j < other.cols_; ++j)
    for (int32_t i = 0; i < rows_; ++i) {
      long double sum = 0.0L;
      for (int32_t k = 0; k < cols_; ++k) sum += At(i, k) * other.At(k, j);
      z.At(i, j) = sum;
    }
  return z;
}

TMyVector TMyMatrix::MultiplyVector(const TMyVector& v) const {
  if (cols_ != v.Count()) Fail(TMatrixErrc::ShapeMismatch, "matrix-vector product: sizes differ");
  TMyVector r(rows_);
  for (int32_t i = 0; i < rows_; ++i) {
    long double sum = 0.0L;
    for (int32_t j = 0; j < cols_; ++j) sum += At(i, j) * v[j];
    r[i] = sum;
  }
  return r;
}

TMyMatrix TMyMatrix::FromArr(const TArrRec& a) {
  ArrCheck(a);
  TMyMatrix m(a.Rows, a.Cols);
  std::copy(a.Data, a.Data + m.a_.size(), m.a_.begin());
  return m;
}

TArrRec TMyMatrix::ToArr() const {
  TArrRec r = ArrNew(rows_, cols_);
  std::copy(a_.begin(), a_.end(), r.Data);
  return r;
}

// ======================================================================
// Level-1 kernels on contiguous runs (plain ascending order)
// ======================================================================

namespace {

inline long double SignTransfer(long double a, long double b) {
  return a >= 0.0L ? std::fabs(b) : -std::fabs(b);
}

// Euclidean norm by the scaled sum of squares.
long double Nrm2(int32_t n, const long double* x) {
  if (n < 1) return 0.0L;
  if (n == 1) return std::fabs(x[0]);
  long double scale = 0.0L, ssq = 1.0L;
  for (int32_t i = 0; i < n; ++i) {
    if (x[i] != 0.0L) {
      const long double a = std::fabs(x[i]);
      if (scale < a) {
        const long double q = scale / a;
        ssq = 1.0L + ssq * (q * q);
        scale = a;
      } else {
        const long double q = a / scale;
        ssq = ssq + q * q;
      }
    }
  }
  return scale * std::sqrt(ssq);
}

long double Dot(int32_t n, const long double* x, const long double* y) {
  long double sum = 0.0L;
  for (int32_t i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

void Axpy(int32_t n, long double a, const long double* x, long double* y) {
  if (a == 0.0L) return;
  for (int32_t i = 0; i < n; ++i) y[i] += a * x[i];
}

// Applies the reflection with vector v (pivot element vpivot) to count
// columns of length n starting at first, stride apart: for each column y,
// y += t v with t = -(v . y) / vpivot. Columns are taken in pairs, so that v
// is loaded once for two of them; every column's own sums run in the same
// order as one Dot and one Axpy would, so the results are the same.
void ReflectColumns(int32_t n, const long double* v, long double vpivot, long double* first, int64_t stride,
                    int32_t count) {
  int32_t k = 0;
  for (; k + 1 < count; k += 2) {
    long double* y1 = first + stride * k;
    long double* y2 = y1 + stride;
    long double d1 = 0.0L, d2 = 0.0L;
    for (int32_t i = 0; i < n; ++i) {
      d1 += v[i] * y1[i];
      d2 += v[i] * y2[i];
    }
    const long double t1 = -d1 / vpivot, t2 = -d2 / vpivot;
    if (t1 != 0.0L && t2 != 0.0L) {
      for (int32_t i = 0; i < n; ++i) {
        y1[i] += t1 * v[i];
        y2[i] += t2 * v[i];
      }
    } else {
      Axpy(n, t1, v, y1);
      Axpy(n, t2, v, y2);
    }
  }
  for (; k < count; ++k) {
    long double* y = first + stride * k;
    Axpy(n, -Dot(n, v, y) / vpivot, v, y);
  }
}

void Scal(int32_t n, long double a, long double* x) {
  for (int32_t i = 0; i < n; ++i) x[i] = a * x[i];
}

void Negate(int32_t n, long double* x) {
  for (int32_t i = 0; i < n; ++i) x[i] = -x[i];
}

void Swap(int32_t n, long double* x, long double* y) {
  for (int32_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
}

void Rot(int32_t n, long double* x, long double* y, long double c, long double s) {
  for (int32_t i = 0; i < n; ++i) {
    const long double t = c * x[i] + s * y[i];
    y[i] = c * y[i] - s * x[i];
    x[i] = t;
  }
}

// Givens construction: on return a = r, b = z (reconstruction value).
void Rotg(long double& a, long double& b, long double& c, long double& s) {
  const long double roe = std::fabs(a) > std::fabs(b) ? a : b;
  const long double scale = std::fabs(a) + std::fabs(b);
  long double r, z;
  if (scale == 0.0L) {
    c = 1.0L;
    s = 0.0L;
    r = 0.0L;
    z = 0.0L;
  } else {
    const long double as = a / scale, bs = b / scale;
    r = scale * std::sqrt(as * as + bs * bs);
    r = SignTransfer(roe, 1.0L) * r;
    c = a / r;
    s = b / r;
    z = 1.0L;
    if (std::fabs(a) > std::fabs(b)) z = s;
    if (std::fabs(b) >= std::fabs(a) && c != 0.0L) z = 1.0L / c;
  }
  a = r;
  b = z;
}


// Rotation that takes (f, g) to (r, 0): c f + s g = r, -s f + c g = 0.
// Scaled by |f| + |g| against overflow and underflow. c and s are both
// quotients by the computed r, so their rounding errors do not all lengthen
// the vectors they turn: with c = 1/sqrt(1 + t^2) and s = t c, every nearly
// trivial rotation rounds to c = 1 exactly, and hundreds of them on one
// column cost the singular vectors several units of orthogonality.
void Givens(long double f, long double g, long double& c, long double& s, long double& r) {
  if (g == 0.0L) {
    c = 1.0L;
    s = 0.0L;
    r = f;
  } else if (f == 0.0L) {
    c = 0.0L;
    s = 1.0L;
    r = g;
  } else {
    const long double scale = std::fabs(f) + std::fabs(g);
    const long double fs = f / scale, gs = g / scale;
    r = scale * std::sqrt(fs * fs + gs * gs);
    c = f / r;
    s = g / r;
  }
}

// Smaller singular value of the upper triangular [f g; 0 h]. With mx and mn
// the larger and smaller of |f| and |h|: smax + smin = sqrt((mx + mn)^2 +
// g^2), smax - smin = sqrt((mx - mn)^2 + g^2) and smax smin = mx mn; both
// square roots are taken of ratios, so nothing overflows or underflows
// early.
long double SmallerSingularValue(long double f, long double g, long double h) {
  const long double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
  const long double mn = std::min(fa, ha), mx = std::max(fa, ha);
  if (mn == 0.0L) return 0.0L;
  const long double sum = 1.0L + mn / mx, diff = (mx - mn) / mx;
  if (ga < mx) {
    const long double q = (ga / mx) * (ga / mx);
    return mn * (2.0L / (std::sqrt(sum * sum + q) + std::sqrt(diff * diff + q)));
  }
  const long double r = mx / ga;
  return (mn * r) * (2.0L / (std::sqrt(1.0L + (sum * r) * (sum * r)) + std::sqrt(1.0L + (diff * r) * (diff * r))));
}

// Matrices with fewer rows or columns than this go through the reductions
// one reflector at a time, as DSVDC.
constexpr int32_t kBlockedMinSize = 64;

// Reflectors of the bidiagonalisation are H = I - v v^T / v(1), v(1) the
// pivot, the first element of v (between 1 and 2). The products of a block
// of them, H_lo ... H_hi = I - W T W^T (W the vectors, T upper triangular,
// the compact WY form of Schreiber and Van Loan), turn many columns at once
// through matrix products.
constexpr int32_t kFormBlock = 16;  // reflectors per block

// C := (I - W T W^T) C = C - W (T (W^T C)): W m x k (ld ldw), T k x k upper
// triangular, C m x nc (ld ldc); z and wrows are work space.
template <class TW>
void ApplyBlockReflector(int32_t m, int32_t k, int32_t nc, const TW* w, int64_t ldw, const long double* t,
                         long double* c, int64_t ldc, std::vector<long double>& z, std::vector<TW>& wrows) {
  KernelMulTransA(m, k, nc, w, ldw, c, ldc, z.data(), k);
  for (int32_t j = 0; j < nc; ++j) {
    long double* zc = z.data() + static_cast<size_t>(k) * j;
    for (int32_t i = 0; i < k; ++i) {
      long double sum = 0.0L;
      for (int32_t h = i; h < k; ++h) sum += t[static_cast<size_t>(i) + static_cast<size_t>(k) * h] * zc[h];
      zc[i] = sum;
    }
  }
  wrows.resize(static_cast<size_t>(m) * static_cast<size_t>(k));
  for (int32_t h = 0; h < k; ++h)
    for (int32_t i = 0; i < m; ++i)
      std::memcpy(&wrows[static_cast<size_t>(h) + static_cast<size_t>(k) * i], w + ldw * h + i, sizeof(TW));
  KernelSubMul(m, nc, k, wrows.data(), k, z.data(), k, c, ldc);
}

// Forms the first cols columns of Q = H_1 ... H_count in place, as DSVDC
// does: reflector l (1-based) has its vector in column l of q from row
// l + shift on (shift 0: the left vectors, U; 1: the right vectors, V) and
// acts when diag[l] != 0. Column l then becomes Q's column l: for U, e_l - v
// (or e_l when H_l is the identity); for V, e_l. Columns beyond count start
// as the identity's.
void FormVectors(TMyMatrix& q, int32_t cols, int32_t count, int32_t shift, const long double* diag) {
  const int32_t rows = q.Rows();
  auto Q = [&](int32_t i, int32_t j) -> long double* { return q.Column(j - 1) + (i - 1); };
  auto active = [&](int32_t l) { return diag[l] != 0.0L && l + shift <= rows; };
  for (int32_t j = cols; j > count; --j) {
    for (int32_t i = 1; i <= rows; ++i) *Q(i, j) = 0.0L;
    *Q(j, j) = 1.0L;
  }
  // Reflectors hi down to lo, each applied to the columns after it up to
  // last, then its own column formed.
  auto oneByOne = [&](int32_t lo, int32_t hi, int32_t last) {
    for (int32_t l = hi; l >= lo; --l) {
      const int32_t r0 = l + shift;
      const bool act = active(l);
      if (act && l + 1 <= last) ReflectColumns(rows - r0 + 1, Q(r0, l), *Q(r0, l), Q(r0, l + 1), rows, last - l);
      if (shift == 0 && act) {
        Scal(rows - l + 1, -1.0L, Q(l, l));
        *Q(l, l) = 1.0L + *Q(l, l);
        for (int32_t i = 1; i < l; ++i) *Q(i, l) = 0.0L;
      } else {
        for (int32_t i = 1; i <= rows; ++i) *Q(i, l) = 0.0L;
        *Q(l, l) = 1.0L;
      }
    }
  };
  std::vector<long double> t, wt, z, tmp(static_cast<size_t>(kFormBlock));
  std::vector<TDoublePair> wp, wtp;
  int32_t hi = count;
  while (hi >= 1) {
    const int32_t lo = std::max(1, hi - kFormBlock + 1), k = hi - lo + 1;
    const int32_t r0 = lo + shift, m = rows - r0 + 1, nc = cols - hi;
    if (rows < kBlockedMinSize || nc < kFormBlock / 2 || m < 1) {
      oneByOne(lo, hi, cols);
      hi = lo - 1;
      continue;
    }
    // W (m x k): column t is reflector lo + t's vector, zero above row t.
    const long double* w = Q(r0, lo);
    // T: T(t, t) = tau_t = 1 / pivot; T(0:t-1, t) = -tau_t T(0:t-1, 0:t-1) W^T w_t.
    t.assign(static_cast<size_t>(k) * static_cast<size_t>(k), 0.0L);
    auto T = [&](int32_t i, int32_t j) -> long double& { return t[static_cast<size_t>(i) + static_cast<size_t>(k) * j]; };
    for (int32_t c = 0; c < k; ++c) {
      if (!active(lo + c)) continue;
      const long double* wc = w + static_cast<int64_t>(rows) * c;
      const long double tau = 1.0L / wc[c];
      for (int32_t j = 0; j < c; ++j) tmp[static_cast<size_t>(j)] = Dot(m - c, w + static_cast<int64_t>(rows) * j + c, wc + c);
      for (int32_t j = 0; j < c; ++j) {
        long double sum = 0.0L;
        for (int32_t h = j; h < c; ++h) sum += T(j, h) * tmp[static_cast<size_t>(h)];
        T(j, c) = -tau * sum;
      }
      T(c, c) = tau;
    }
    // C -= W (T (W^T C)), C the rows r0.. of the columns hi + 1 .. cols;
    // W as pairs of doubles when they hold it exactly (vectors beyond the
    // range of doubles stay 80-bit).
    long double* cm = Q(r0, hi + 1);
    z.resize(static_cast<size_t>(k) * static_cast<size_t>(nc));
    wp.resize(static_cast<size_t>(m) * static_cast<size_t>(k));
    bool pairs = true;
    for (int32_t c = 0; c < k && pairs; ++c)
      pairs = ToPairs(m, w + static_cast<int64_t>(rows) * c, 1, wp.data() + static_cast<size_t>(m) * c);
    if (pairs)
      ApplyBlockReflector(m, k, nc, wp.data(), m, t.data(), cm, rows, z, wtp);
    else
      ApplyBlockReflector(m, k, nc, w, rows, t.data(), cm, rows, z, wt);
    oneByOne(lo, hi, hi);
    hi = lo - 1;
  }
}

// Householder reduction of the n x p matrix x to upper bidiagonal form, as
// DSVDC: step l (1-based) turns column l with H_l (for l <= nct; the
// diagonal value goes to s[l], the vector stays in column l of x and of u)
// and then row l with G_l (for l <= nrt; the superdiagonal value goes to
// e[l], the vector to column l of v from row l + 1 on).
//
// Large matrices go in panels of kPanel steps (the design of LAPACK's
// DLABRD): within a panel only the column and the row of each step are
// brought up to date, and the transformations of the panel are gathered as
// x := x - Vp Y^T - Xp Up^T (Vp, Up the vectors; Y, Xp what they produce),
// which the rest of the matrix receives at the end of the panel as one
// matrix product. What each step needs of the rest is a product of the
// matrix as it was at the start of the panel with a vector, corrected by the
// gathered terms. The small trailing part goes step by step.
constexpr int32_t kPanel = 16;
constexpr int32_t kPanelMinSize = 32;  // both sizes of the rest, for a panel

void Bidiagonalize(TMyMatrix& xm, TMyMatrix& um, TMyMatrix& vm, long double* sv, long double* ev, int32_t nct,
                   int32_t nrt) {
  const int32_t n = xm.Rows(), p = xm.Cols();
  auto X = [&](int32_t i, int32_t j) -> long double& { return xm.At(i - 1, j - 1); };
  auto XP = [&](int32_t i, int32_t j) -> long double* { return xm.Column(j - 1) + (i - 1); };
  auto UP = [&](int32_t i, int32_t j) -> long double* { return um.Column(j - 1) + (i - 1); };
  auto VP = [&](int32_t i, int32_t j) -> long double* { return vm.Column(j - 1) + (i - 1); };
  auto s = [&](int32_t i) -> long double& { return sv[i]; };
  auto e = [&](int32_t i) -> long double& { return ev[i]; };

  // The reflector of column l of x (rows l..n), as DSVDC makes it; returns
  // 1 / pivot, or 0 when the column is zero (no reflection).
  auto columnReflector = [&](int32_t l) -> long double {
    s(l) = Nrm2(n - l + 1, XP(l, l));
    long double tau = 0.0L;
    if (s(l) != 0.0L) {
      if (X(l, l) != 0.0L) s(l) = SignTransfer(X(l, l), s(l));
      Scal(n - l + 1, 1.0L / s(l), XP(l, l));
      X(l, l) = 1.0L + X(l, l);
      tau = 1.0L / X(l, l);
    }
    s(l) = -s(l);
    return tau;
  };
  // The reflector of e(l+1..p), the row l after its column transformation.
  auto rowReflector = [&](int32_t l) -> long double {
    const int32_t lp1 = l + 1;
    e(l) = Nrm2(p - l, &e(lp1));
    long double tau = 0.0L;
    if (e(l) != 0.0L) {
      if (e(lp1) != 0.0L) e(l) = SignTransfer(e(lp1), e(l));
      Scal(p - l, 1.0L / e(l), &e(lp1));
      e(lp1) = 1.0L + e(lp1);
      tau = 1.0L / e(lp1);
    }
    e(l) = -e(l);
    return tau;
  };

  int32_t l = 1;
  if (std::min(n, p) >= kBlockedMinSize && std::min(nct, nrt) >= kPanel) {
    const size_t nb = static_cast<size_t>(kPanel);
    std::vector<long double> yv(static_cast<size_t>(p) * nb), xv(static_cast<size_t>(n) * nb), a1(nb + 1), a2(nb + 1),
        vx, yu;
    std::vector<TDoublePair> a0p, vxp;
    // Y(c, k): column k holds y_k = tau_k A^T v_k; Xp(r, k): x_k = tau'_k A u_k.
    auto Y = [&](int32_t c, int32_t k) -> long double* { return yv.data() + (c - 1) + static_cast<size_t>(p) * k; };
    auto Xp = [&](int32_t r, int32_t k) -> long double* { return xv.data() + (r - 1) + static_cast<size_t>(n) * k; };
    while (l + kPanel - 1 <= std::min(nct, nrt) && n - l - kPanel + 1 >= kPanelMinSize &&
           p - l - kPanel + 1 >= kPanelMinSize) {
      const int32_t l0 = l;
      std::fill(yv.begin(), yv.end(), 0.0L);
      std::fill(xv.begin(), xv.end(), 0.0L);
      // The matrix-vector products read the rows l0.. of the columns
      // l0 + 1 .. p as they are now; as pairs of doubles when those hold them.
      const int32_t ar = n - l0 + 1, ac = p - l0;
      a0p.resize(static_cast<size_t>(ar) * static_cast<size_t>(ac));
      bool pairs = true;
      for (int32_t c = 0; c < ac && pairs; ++c)
        pairs = ToPairs(ar, XP(l0, l0 + 1 + c), 1, a0p.data() + static_cast<size_t>(ar) * c);
      auto A0P = [&](int32_t r, int32_t c) { return a0p.data() + (r - l0) + static_cast<size_t>(ar) * (c - l0 - 1); };
      for (int32_t k = 0; k < kPanel; ++k) {
        const int32_t i = l0 + k, ip1 = i + 1;
        // Column i up to date: minus the panel's terms v_k' y_k'(i) + x_k' u_k'(i).
        for (int32_t kk = 0; kk < k; ++kk) {
          a1[static_cast<size_t>(kk)] = -*Y(i, kk);
          a2[static_cast<size_t>(kk)] = -*VP(i, l0 + kk);
        }
        KernelGemv(n - i + 1, k, XP(i, l0), n, a1.data(), XP(i, i));
        KernelGemv(n - i + 1, k, Xp(i, 0), n, a2.data(), XP(i, i));
        const long double tau = columnReflector(i);
        for (int32_t r = i; r <= n; ++r) *UP(r, i) = X(r, i);
        // y_k = tau (A0^T v - Y (Vp^T v) - Up (Xp^T v)) on the columns after i.
        if (tau != 0.0L) {
          if (pairs)
            KernelDots(n - i + 1, p - i, A0P(i, ip1), ar, XP(i, i), Y(ip1, k));
          else
            KernelDots(n - i + 1, p - i, XP(i, ip1), n, XP(i, i), Y(ip1, k));
          KernelDots(n - i + 1, k, XP(i, l0), n, XP(i, i), a1.data());
          KernelDots(n - i + 1, k, Xp(i, 0), n, XP(i, i), a2.data());
          Negate(k, a1.data());
          Negate(k, a2.data());
          KernelGemv(p - i, k, Y(ip1, 0), p, a1.data(), Y(ip1, k));
          KernelGemv(p - i, k, VP(ip1, l0), p, a2.data(), Y(ip1, k));
          Scal(p - i, tau, Y(ip1, k));
        }
        // Row i after the column transformation.
        for (int32_t c = ip1; c <= p; ++c) e(c) = X(i, c);
        for (int32_t kk = 0; kk <= k; ++kk) a1[static_cast<size_t>(kk)] = -X(i, l0 + kk);
        for (int32_t kk = 0; kk < k; ++kk) a2[static_cast<size_t>(kk)] = -*Xp(i, kk);
        KernelGemv(p - i, k + 1, Y(ip1, 0), p, a1.data(), &e(ip1));
        KernelGemv(p - i, k, VP(ip1, l0), p, a2.data(), &e(ip1));
        const long double taur = rowReflector(i);
        for (int32_t c = ip1; c <= p; ++c) *VP(c, i) = e(c);
        // x_k = tau' (A0 u - Vp (Y^T u) - Xp (Up^T u)) on the rows after i.
        if (taur != 0.0L) {
          if (pairs)
            KernelGemv(n - i, p - i, A0P(ip1, ip1), ar, &e(ip1), Xp(ip1, k));
          else
            KernelGemv(n - i, p - i, XP(ip1, ip1), n, &e(ip1), Xp(ip1, k));
          KernelDots(p - i, k + 1, Y(ip1, 0), p, &e(ip1), a1.data());
          KernelDots(p - i, k, VP(ip1, l0), p, &e(ip1), a2.data());
          Negate(k + 1, a1.data());
          Negate(k, a2.data());
          KernelGemv(n - i, k + 1, XP(ip1, l0), n, a1.data(), Xp(ip1, k));
          KernelGemv(n - i, k, Xp(ip1, 0), n, a2.data(), Xp(ip1, k));
          Scal(n - i, taur, Xp(ip1, k));
        }
      }
      // The rest: x(r, c) -= sum over k of v_k(r) y_k(c) + x_k(r) u_k(c).
      l = l0 + kPanel;
      const int32_t kk2 = 2 * kPanel, mr = n - l + 1, mc = p - l + 1;
      vx.resize(static_cast<size_t>(kk2) * static_cast<size_t>(mr));
      yu.resize(static_cast<size_t>(kk2) * static_cast<size_t>(mc));
      for (int32_t k = 0; k < kPanel; ++k) {
        for (int32_t r = 0; r < mr; ++r) {
          std::memcpy(&vx[static_cast<size_t>(k) + static_cast<size_t>(kk2) * r], XP(l + r, l0 + k), sizeof(long double));
          std::memcpy(&vx[static_cast<size_t>(kPanel + k) + static_cast<size_t>(kk2) * r], Xp(l + r, k),
                      sizeof(long double));
        }
        for (int32_t c = 0; c < mc; ++c) {
          std::memcpy(&yu[static_cast<size_t>(k) + static_cast<size_t>(kk2) * c], Y(l + c, k), sizeof(long double));
          std::memcpy(&yu[static_cast<size_t>(kPanel + k) + static_cast<size_t>(kk2) * c], VP(l + c, l0 + k),
                      sizeof(long double));
        }
      }
      vxp.resize(vx.size());
      if (ToPairs(static_cast<int32_t>(vx.size()), vx.data(), 1, vxp.data()))
        KernelSubMul(mr, mc, kk2, vxp.data(), kk2, yu.data(), kk2, XP(l, l), n);
      else
        KernelSubMul(mr, mc, kk2, vx.data(), kk2, yu.data(), kk2, XP(l, l), n);
    }
  }

  // Step by step.
  std::vector<long double> workv(static_cast<size_t>(n) + 2, 0.0L);
  long double* work = workv.data();  // work[i], 1-based
  const int32_t lu = std::max(nct, nrt);
  for (; l <= lu; ++l) {
    const int32_t lp1 = l + 1;
    if (l <= nct) (void)columnReflector(l);
    if (l <= nct && s(l) != 0.0L && lp1 <= p) ReflectColumns(n - l + 1, XP(l, l), X(l, l), XP(l, lp1), n, p - l);
    // Row l of x, for the row transformation.
    for (int32_t j = lp1; j <= p; ++j) e(j) = X(l, j);
    if (l <= nct)
      for (int32_t i = l; i <= n; ++i) *UP(i, l) = X(i, l);
    if (l <= nrt) {
      (void)rowReflector(l);
      if (lp1 <= n && e(l) != 0.0L) {
        for (int32_t i = lp1; i <= n; ++i) work[i] = 0.0L;
        for (int32_t j = lp1; j <= p; ++j) Axpy(n - l, e(j), XP(lp1, j), &work[lp1]);
        for (int32_t j = lp1; j <= p; ++j) Axpy(n - l, -e(j) / e(lp1), &work[lp1], XP(lp1, j));
      }
      for (int32_t i = lp1; i <= p; ++i) *VP(i, l) = e(i);
    }
  }
}

// A matrix's values stored row by row (element (r, c) at r * Cols() + c),
// for the rotations of the QR iteration, and back. A square matrix is
// transposed in its own storage; another goes through a copy. The values
// move as bytes, without going through the floating-point unit.
class TRowStore {
 public:
  explicit TRowStore(TMyMatrix& m) : m_(m) {
    const int32_t nr = m.Rows(), nc = m.Cols();
    if (nr == nc) {
      Transpose(m.Column(0), nr);
      data_ = m.Column(0);
      return;
    }
    copy_.resize(static_cast<size_t>(nr) * static_cast<size_t>(nc));
    for (int32_t c = 0; c < nc; ++c)
      for (int32_t r = 0; r < nr; ++r)
        std::memcpy(&copy_[static_cast<size_t>(r) * static_cast<size_t>(nc) + static_cast<size_t>(c)], m.Column(c) + r,
                    sizeof(long double));
    data_ = copy_.data();
  }
  TRowStore(const TRowStore&) = delete;
  TRowStore& operator=(const TRowStore&) = delete;
  long double* Data() { return data_; }
  // The values back in the matrix, column by column.
  void Restore() {
    const int32_t nr = m_.Rows(), nc = m_.Cols();
    if (nr == nc) {
      Transpose(m_.Column(0), nr);
      return;
    }
    for (int32_t c = 0; c < nc; ++c)
      for (int32_t r = 0; r < nr; ++r)
        std::memcpy(m_.Column(c) + r, &copy_[static_cast<size_t>(r) * static_cast<size_t>(nc) + static_cast<size_t>(c)],
                    sizeof(long double));
  }

 private:
  static void Transpose(long double* a, int32_t n) {
    for (int32_t c = 1; c < n; ++c)
      for (int32_t r = 0; r < c; ++r) {
        long double* x = a + static_cast<size_t>(r) + static_cast<size_t>(n) * c;
        long double* y = a + static_cast<size_t>(c) + static_cast<size_t>(n) * r;
        unsigned char t[sizeof(long double)];
        std::memcpy(t, x, sizeof t);
        std::memcpy(x, y, sizeof t);
        std::memcpy(y, t, sizeof t);
      }
  }
  TMyMatrix& m_;
  std::vector<long double> copy_;
  long double* data_ = nullptr;
};

}  // namespace

// ======================================================================
// TSVD
// ======================================================================

TSVD::TSVD(const TMyMatrix& m, int job, int maxQrSteps) {
  if (m.Rows() < 1 || m.Cols() < 1) Fail(TMatrixErrc::BadShape, "empty matrix");
  for (int32_t c = 0; c < m.Cols(); ++c)
    for (int32_t r = 0; r < m.Rows(); ++r)
      if (!std::isfinite(m.At(r, c))) Fail(TMatrixErrc::NonFinite, "matrix holds NaN or infinity");
  TMyMatrix copy = m;
  Decompose(copy, job, maxQrSteps);
}

// DSVDC (LINPACK), written with 1-based indices as published. x is
// overwritten.
void TSVD::Decompose(TMyMatrix& xm, int job, int maxQrSteps) {
  const int32_t n = xm.Rows(), p = xm.Cols();
  n_ = n;
  p_ = p;
  const int ja = (job % 100) / 10;
  if (ja < 1 || job % 10 != 1) Fail(TMatrixErrc::BadShape, "unsupported decomposition job");
  const int32_t ncu = ja > 1 ? std::min(n, p) : n;

  TMyMatrix um(n, ncu), vm(p, p);
  std::vector<long double> sv(static_cast<size_t>(p) + 2, 0.0L), ev(static_cast<size_t>(p) + 2, 0.0L);

  auto X = [&](int32_t i, int32_t j) -> long double& { return xm.At(i - 1, j - 1); };
  auto UP = [&](int32_t i, int32_t j) -> long double* { return um.Column(j - 1) + (i - 1); };
  auto VP = [&](int32_t i, int32_t j) -> long double* { return vm.Column(j - 1) + (i - 1); };
  auto s = [&](int32_t i) -> long double& { return sv[static_cast<size_t>(i)]; };
  auto e = [&](int32_t i) -> long double& { return ev[static_cast<size_t>(i)]; };
  // Householder reduction to bidiagonal form.
  const int32_t nct = std::min(n - 1, p);
  const int32_t nrt = std::max(0, std::min(p - 2, n));
  Bidiagonalize(xm, um, vm, sv.data(), ev.data(), nct, nrt);

  // The final bidiagonal matrix of order m.
  int32_t m = std::min(p, n + 1);
  const int32_t nctp1 = nct + 1, nrtp1 = nrt + 1;
  if (nct < p) s(nctp1) = X(nctp1, nctp1);
  if (n < m) s(m) = 0.0L;
  if (nrtp1 < m) e(nrtp1) = X(nrtp1, m);
  e(m) = 0.0L;

  // Left and right vectors.
  FormVectors(um, ncu, nct, 0, sv.data());
  FormVectors(vm, p, nrt, 1, ev.data());

  // Main iteration for the singular values: implicit-shift QR on the upper
  // bidiagonal s(1..m), e(1..m-1) (Demmel and Kahan's design). Off-diagonal
  // elements are dropped when they are small against their neighbourhood
  // (relative tests, so that tiny singular values of graded matrices keep
  // their digits); the sweep runs from the larger end of the block towards
  // the smaller; and a zero shift is taken when the shift would be lost
  // against the largest value of the block, which makes the smallest values
  // converge linearly instead of stalling.
  //
  // An n < p matrix leaves s(m) = 0 with m = n + 1: rotations from the right
  // chase e(m-1) out, and the last value is 0.
  long double cs, sn, t1, f, g;
  if (m > n) {
    f = e(m - 1);
    e(m - 1) = 0.0L;
    for (int32_t k = m - 1; k >= 1; --k) {
      t1 = s(k);
      Rotg(t1, f, cs, sn);
      s(k) = t1;
      if (k != 1) {
        f = -sn * e(k - 1);
        e(k - 1) = cs * e(k - 1);
      }
      Rot(p, VP(1, k), VP(1, m), cs, sn);
    }
    --m;
  }
  bool converged = true;
  const int32_t nd = m;
  // The rotations of the iteration turn pairs of columns of U and V. They
  // are gathered and applied to U and V stored row by row for the time of
  // the iteration (see TRotationQueue), which gives the same values as
  // turning the columns one rotation at a time.
  TRowStore ur(um), vr(vm);
  TRotationQueue uq(ur.Data(), n, ncu, ncu), vq(vr.Data(), p, p, p);
  if (nd > 1) {
    // tol: the relative accuracy asked of every value (a small multiple of
    // the rounding unit: a dropped element is a backward error of that size,
    // so the vectors keep their residual); thresh: the absolute floor, a
    // fraction of an estimate of the smallest singular value.
    const long double tol = 10.0L * LDBL_EPSILON;
    long double mu = std::fabs(s(1)), sminoa = mu;
    for (int32_t i = 2; i <= nd && mu != 0.0L; ++i) {
      mu = std::fabs(s(i)) * (mu / (mu + std::fabs(e(i - 1))));
      sminoa = std::min(sminoa, mu);
    }
    sminoa /= std::sqrt(static_cast<long double>(nd));
    // The budget counts inner steps of the sweeps: maxQrSteps sweeps of full
    // length per singular value on average.
    const int64_t budget = static_cast<int64_t>(std::max(maxQrSteps, 0)) * nd * nd;
    const long double thresh = std::max(tol * sminoa, static_cast<long double>(budget) * LDBL_MIN);
    int64_t steps = 0;
    int32_t oldll = -1, oldm = -1;
    int dir = 1;  // 1: chase from the top down; 2: from the bottom up
    while (m > 1) {
      // The block ll..m: e(ll-1) is negligible (or ll = 1).
      long double smax = std::fabs(s(m));
      int32_t ll = 0;
      for (int32_t i = m - 1; i >= 1; --i) {
        const long double abse = std::fabs(e(i));
        if (abse <= thresh) {
          e(i) = 0.0L;
          ll = i;
          break;
        }
        smax = std::max({smax, std::fabs(s(i)), abse});
      }
      if (ll == m - 1) {  // s(m) has converged
        --m;
        continue;
      }
      ++ll;
      if (steps >= budget) {
        converged = false;
        break;
      }
      if (ll > oldm || m < oldll) dir = std::fabs(s(ll)) >= std::fabs(s(m)) ? 1 : 2;
      // Relative convergence tests along the chase direction. mu follows the
      // recurrence whose minimum estimates the smallest singular value of
      // the block: e(i) is negligible when it is below tol * mu.
      long double sminl;
      bool split = false;
      if (dir == 1) {
        if (std::fabs(e(m - 1)) <= tol * std::fabs(s(m))) {
          e(m - 1) = 0.0L;
          continue;
        }
        mu = std::fabs(s(ll));
        sminl = mu;
        for (int32_t i = ll; i <= m - 1; ++i) {
          if (std::fabs(e(i)) <= tol * mu) {
            e(i) = 0.0L;
            split = true;
            break;
          }
          mu = std::fabs(s(i + 1)) * (mu / (mu + std::fabs(e(i))));
          sminl = std::min(sminl, mu);
        }
      } else {
        if (std::fabs(e(ll)) <= tol * std::fabs(s(ll))) {
          e(ll) = 0.0L;
          continue;
        }
        mu = std::fabs(s(m));
        sminl = mu;
        for (int32_t i = m - 1; i >= ll; --i) {
          if (std::fabs(e(i)) <= tol * mu) {
            e(i) = 0.0L;
            split = true;
            break;
          }
          mu = std::fabs(s(i)) * (mu / (mu + std::fabs(e(i))));
          sminl = std::min(sminl, mu);
        }
      }
      if (split) continue;
      oldll = ll;
      oldm = m;

      // The shift: the smaller singular value of the trailing (or leading)
      // 2 x 2 block, unless it is negligible against the block's scale.
      long double shift = 0.0L;
      if (!(static_cast<long double>(nd) * tol * (sminl / smax) <= LDBL_EPSILON)) {
        long double sll;
        if (dir == 1) {
          sll = std::fabs(s(ll));
          shift = SmallerSingularValue(s(m - 1), e(m - 1), s(m));
        } else {
          sll = std::fabs(s(m));
          shift = SmallerSingularValue(s(ll), e(ll), s(ll + 1));
        }
        if (sll == 0.0L || (shift / sll) * (shift / sll) < LDBL_EPSILON) shift = 0.0L;
      }
      steps += m - ll;

      long double r, cl, sl, cr, sr;
      if (shift == 0.0L) {
        // Zero-shift sweep: every element is computed from products and
        // rotations of its neighbours without cancellation.
        if (dir == 1) {
          long double c = 1.0L, oc = 1.0L, os = 0.0L, sg = 0.0L;
          vq.BeginSweep(ll - 1, true);
          uq.BeginSweep(ll - 1, true);
          for (int32_t i = ll; i <= m - 1; ++i) {
            Givens(s(i) * c, e(i), c, sg, r);
            if (i > ll) e(i - 1) = os * r;
            Givens(oc * r, s(i + 1) * sg, oc, os, s(i));
            vq.Add(c, sg);
            uq.Add(oc, os);
          }
          vq.EndSweep();
          uq.EndSweep();
          const long double hh = s(m) * c;
          s(m) = hh * oc;
          e(m - 1) = hh * os;
          if (std::fabs(e(m - 1)) <= thresh) e(m - 1) = 0.0L;
        } else {
          long double c = 1.0L, oc = 1.0L, os = 0.0L, sg = 0.0L;
          // Column i - 1 turned with column i by (c, -sg) is column i
          // turned with column i - 1 by (c, sg).
          uq.BeginSweep(m - 1, false);
          vq.BeginSweep(m - 1, false);
          for (int32_t i = m; i >= ll + 1; --i) {
            Givens(s(i) * c, e(i - 1), c, sg, r);
            if (i < m) e(i) = os * r;
            Givens(oc * r, s(i - 1) * sg, oc, os, s(i));
            uq.Add(c, sg);
            vq.Add(oc, os);
          }
          uq.EndSweep();
          vq.EndSweep();
          const long double hh = s(ll) * c;
          s(ll) = hh * oc;
          e(ll) = hh * os;
          if (std::fabs(e(ll)) <= thresh) e(ll) = 0.0L;
        }
      } else if (dir == 1) {
        // Shifted sweep from the top: the first rotation makes the
        // transformation implicitly that of B^T B - shift^2 I.
        f = (std::fabs(s(ll)) - shift) * ((s(ll) < 0.0L ? -1.0L : 1.0L) + shift / s(ll));
        g = e(ll);
        vq.BeginSweep(ll - 1, true);
        uq.BeginSweep(ll - 1, true);
        for (int32_t i = ll; i <= m - 1; ++i) {
          Givens(f, g, cr, sr, r);
          if (i > ll) e(i - 1) = r;
          f = cr * s(i) + sr * e(i);
          e(i) = cr * e(i) - sr * s(i);
          g = sr * s(i + 1);
          s(i + 1) = cr * s(i + 1);
          Givens(f, g, cl, sl, r);
          s(i) = r;
          f = cl * e(i) + sl * s(i + 1);
          s(i + 1) = cl * s(i + 1) - sl * e(i);
          if (i < m - 1) {
            g = sl * e(i + 1);
            e(i + 1) = cl * e(i + 1);
          }
          vq.Add(cr, sr);
          uq.Add(cl, sl);
        }
        vq.EndSweep();
        uq.EndSweep();
        e(m - 1) = f;
        if (std::fabs(e(m - 1)) <= thresh) e(m - 1) = 0.0L;
      } else {
        // Shifted sweep from the bottom.
        f = (std::fabs(s(m)) - shift) * ((s(m) < 0.0L ? -1.0L : 1.0L) + shift / s(m));
        g = e(m - 1);
        uq.BeginSweep(m - 1, false);
        vq.BeginSweep(m - 1, false);
        for (int32_t i = m; i >= ll + 1; --i) {
          Givens(f, g, cr, sr, r);
          if (i < m) e(i) = r;
          f = cr * s(i) + sr * e(i - 1);
          e(i - 1) = cr * e(i - 1) - sr * s(i);
          g = sr * s(i - 1);
          s(i - 1) = cr * s(i - 1);
          Givens(f, g, cl, sl, r);
          s(i) = r;
          f = cl * e(i - 1) + sl * s(i - 1);
          s(i - 1) = cl * s(i - 1) - sl * e(i - 1);
          if (i > ll + 1) {
            g = sl * e(i - 2);
            e(i - 2) = cl * e(i - 2);
          }
          uq.Add(cr, sr);
          vq.Add(cl, sl);
        }
        uq.EndSweep();
        vq.EndSweep();
        e(ll) = f;
        if (std::fabs(e(ll)) <= thresh) e(ll) = 0.0L;
      }
    }
  }
  uq.Flush();
  vq.Flush();
  ur.Restore();
  vr.Restore();
  // Non-negative singular values.
  for (int32_t i = 1; i <= nd; ++i)
    if (s(i) < 0.0L) {
      s(i) = -s(i);
      Scal(p, -1.0L, VP(1, i));
    }
  for (int32_t i = 1; i <= std::min(p, n + 1); ++i)
    if (!std::isfinite(s(i))) Fail(TMatrixErrc::Overflow, "singular value decomposition overflowed");
  if (!converged) Fail(TMatrixErrc::NotConverged, "singular value decomposition did not converge");

  // Descending order by insertion sort of the first min(n, p) values; each
  // exchange exchanges the matching columns of U and V.
  const int32_t k = std::min(n, p);
  for (int32_t i = 2; i <= k; ++i)
    for (int32_t j = i; j > 1 && s(j - 1) < s(j); --j) {
      std::swap(s(j - 1), s(j));
      Swap(n, UP(1, j - 1), UP(1, j));
      Swap(p, VP(1, j - 1), VP(1, j));
    }

  const int32_t count = std::min(p, n + 1);
  s_ = TMyVector(count);
  for (int32_t i = 0; i < count; ++i) s_[i] = s(i + 1);
  u_ = std::move(um);
  v_ = std::move(vm);
}

TMyMatrix TSVD::SMatrix() const {
  TMyMatrix d(n_, p_);
  for (int32_t i = 0; i < std::min(n_, p_); ++i) d.At(i, i) = s_[i];
  return d;
}

TMyVector TSVD::SVector() const { return s_; }

long double TSVD::Cutoff(long double rcond) const {
  if (!(rcond >= 0.0L)) rcond = static_cast<long double>(std::max(n_, p_)) * LDBL_EPSILON;
  return rcond * s_[0];
}

int32_t TSVD::Rank(long double rcond) const {
  const long double tol = Cutoff(rcond);
  int32_t r = 0;
  for (int32_t i = 0; i < std::min(n_, p_); ++i)
    if (s_[i] > tol) ++r;
  return r;
}

TMyVector TSVD::Solve(const TMyVector& b, long double rcond) const {
  if (b.Count() != n_) Fail(TMatrixErrc::ShapeMismatch, "right-hand side size differs from the row count");
  const int32_t r = Rank(rcond);
  // x = ((V S+) U^T) b with S+ the transposed diagonal of reciprocals of the
  // kept singular values: M(i, j) = sum over kept k ascending of
  // (V(i, k) * (1 / s(k))) * U(j, k), then x(i) = sum over j ascending of
  // M(i, j) b(j).
  std::vector<long double> inv(static_cast<size_t>(r));
  for (int32_t k = 0; k < r; ++k) inv[static_cast<size_t>(k)] = 1.0L / s_[k];
  TMyVector x(p_);
  std::vector<long double> row(static_cast<size_t>(n_));
  for (int32_t i = 0; i < p_; ++i) {
    for (int32_t j = 0; j < n_; ++j) {
      long double sum = 0.0L;
      for (int32_t k = 0; k < r; ++k) sum += (v_.At(i, k) * inv[static_cast<size_t>(k)]) * u_.At(j, k);
      row[static_cast<size_t>(j)] = sum;
    }
    x[i] = Dot(n_, row.data(), b.Values().data());
  }
  return x;
}

// ======================================================================
// Operations on TArrRec
// ======================================================================

namespace {

TSVD SvdOf(const TArrRec& a, int job = 11) {
  ArrCheck(a);
  if (!AllFinite(a)) Fail(TMatrixErrc::NonFinite, "matrix holds NaN or infinity");
  return TSVD(TMyMatrix::FromArr(a), job);
}

}  // namespace

void ArrSvd(const TArrRec& A, TArrRec& U, TArrRec& S, TArrRec& V) {
  const TSVD svd = SvdOf(A);
  TArrHolder u(svd.U().ToArr()), v(svd.V().ToArr());
  const int32_t count = svd.S().Count();
  TArrHolder s(ArrNew(count, 1));
  for (int32_t i = 0; i < count; ++i) s.Get().Data[i] = svd.S()[i];
  Deliver(U, u);
  Deliver(S, s);
  Deliver(V, v);
}

void ArrMultiply(const TArrRec& X, const TArrRec& Y, TArrRec& Z) {
  ArrCheck(X);
  ArrCheck(Y);
  if (X.Cols != Y.Rows) Fail(TMatrixErrc::ShapeMismatch, "matrix product: inner sizes differ");
  TArrHolder z(ArrNew(X.Rows, Y.Cols));
  for (int32_t j = 1; j <= Y.Cols; ++j)
    for (int32_t i = 1; i <= X.Rows; ++i) {
      long double sum = 0.0L;
      for (int32_t k = 1; k <= X.Cols; ++k)
        sum += *ArrElemPtr(X.Data, i, k, X.Rows) * *ArrElemPtr(Y.Data, k, j, Y.Rows);
      *ArrElemPtr(z.Get().Data, i, j, X.Rows) = sum;
    }
  Deliver(Z, z);
}

void ArrTranspose(const TArrRec& A, TArrRec& T) {
  ArrCheck(A);
  TArrHolder t(ArrNew(A.Cols, A.Rows));
  for (int32_t c = 1; c <= A.Cols; ++c)
    for (int32_t r = 1; r <= A.Rows; ++r)
      *ArrElemPtr(t.Get().Data, c, r, A.Cols) = *ArrElemPtr(A.Data, r, c, A.Rows);
  Deliver(T, t);
}

void ArrPseudoInverse(const TArrRec& A, TArrRec& P, long double rcond) {
  const TSVD svd = SvdOf(A, 21);
  const int32_t rank = svd.Rank(rcond);
  const TMyMatrix& u = svd.U();
  const TMyMatrix& v = svd.V();
  TArrHolder pm(ArrNew(A.Cols, A.Rows));
  // P(i, j) = sum over kept h ascending of (V(i, h) / S(h)) * U(j, h).
  for (int32_t i = 1; i <= A.Cols; ++i)
    for (int32_t j = 1; j <= A.Rows; ++j) {
      long double sum = 0.0L;
      for (int32_t h = 0; h < rank; ++h) sum += (v.At(i - 1, h) / svd.S()[h]) * u.At(j - 1, h);
      *ArrElemPtr(pm.Get().Data, i, j, A.Cols) = sum;
    }
  Deliver(P, pm);
}

void ArrSvdSolve(const TArrRec& A, const TArrRec& B, TArrRec& X, long double rcond) {
  ArrCheck(A);
  ArrCheck(B);
  if (B.Rows != A.Rows) Fail(TMatrixErrc::ShapeMismatch, "right-hand sides: row count differs");
  if (!AllFinite(B)) Fail(TMatrixErrc::NonFinite, "right-hand side holds NaN or infinity");
  const TSVD svd = SvdOf(A, 21);
  const int32_t rank = svd.Rank(rcond);
  const TMyMatrix& u = svd.U();
  const TMyMatrix& v = svd.V();
  // X(i, f) = sum over kept h ascending, and within each h over m
  // ascending, of (V(i, h) / S(h)) * U(m, h) * B(m, f).
  TArrHolder xm(ArrNew(A.Cols, B.Cols));
  for (int32_t i = 0; i < A.Cols; ++i)
    for (int32_t f = 0; f < B.Cols; ++f) {
      const long double* bcol = ArrElemPtr(B.Data, 1, f + 1, B.Rows);
      long double sum = 0.0L;
      for (int32_t h = 0; h < rank; ++h) {
        const long double vs = v.At(i, h) / svd.S()[h];
        const long double* ucol = u.Column(h);
        for (int32_t m = 0; m < A.Rows; ++m) sum += vs * ucol[m] * bcol[m];
      }
      *ArrElemPtr(xm.Get().Data, i + 1, f + 1, A.Cols) = sum;
    }
  Deliver(X, xm);
}

long double ArrSingularProduct(const TArrRec& A) {
  const TSVD svd = SvdOf(A, 21);
  long double prod = 1.0L;
  for (int32_t h = 0; h < svd.S().Count(); ++h) prod *= svd.S()[h];
  return prod;
}

namespace {

// Sign (+1 or -1) of the determinant of a non-singular square matrix, by LU
// with partial pivoting; 0 when a pivot is exactly zero.
int DeterminantSign(TMyMatrix a) {
  const int32_t n = a.Rows();
  int sign = 1;
  for (int32_t k = 0; k < n; ++k) {
    int32_t piv = k;
    for (int32_t i = k + 1; i < n; ++i)
      if (std::fabs(a.At(i, k)) > std::fabs(a.At(piv, k))) piv = i;
    if (a.At(piv, k) == 0.0L) return 0;
    if (piv != k) {
      sign = -sign;
      for (int32_t j = k; j < n; ++j) std::swap(a.At(k, j), a.At(piv, j));
    }
    if (a.At(k, k) < 0.0L) sign = -sign;
    for (int32_t i = k + 1; i < n; ++i) {
      const long double l = a.At(i, k) / a.At(k, k);
      for (int32_t j = k + 1; j < n; ++j) a.At(i, j) -= l * a.At(k, j);
    }
  }
  return sign;
}

}  // namespace

long double ArrDeterminant(const TArrRec& A) {
  ArrCheck(A);
  if (A.Rows != A.Cols) Fail(TMatrixErrc::NotSquare, "determinant of a non-square matrix");
  const TSVD svd = SvdOf(A);
  long double prod = 1.0L;
  for (int32_t h = 0; h < svd.S().Count(); ++h) prod *= svd.S()[h];
  if (prod == 0.0L) return 0.0L;
  const int sign = DeterminantSign(svd.U()) * DeterminantSign(svd.V());
  return sign < 0 ? -prod : prod;
}
