// Dense real matrices in 80-bit extended precision: the record in which
// matrices travel between nodes (TArrRec), the small matrix and vector
// classes, the singular value decomposition (Householder bidiagonalisation
// as in LINPACK DSVDC, then implicit-shift QR with Givens rotations, with
// Demmel and Kahan's zero-shift sweeps and convergence tests relative to
// each value's neighbourhood, so that graded matrices converge) and the
// matrix operations built on it. Large matrices are reduced in blocks and
// the rotations of the iteration reach U and V in waves (see
// numerics/SvdKernels.h); all arithmetic stays 80-bit.
//
// Errors: every operation checks its operands and reports bad shapes,
// non-finite input and a decomposition that did not converge by throwing
// EMatrixError with a TMatrixErrc code; outputs are left unchanged then and
// all temporaries are released. Floating-point faults stay masked; callers
// that want to turn overflow into a language error test the flags.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kivrel needs the 80-bit extended long double");

// ---------------------------------------------------------------- errors

enum class TMatrixErrc : int {
  BadShape = 1,       // Rows or Cols < 1, or Data is null
  ShapeMismatch = 2,  // operand sizes do not fit together
  NotSquare = 3,      // a square matrix is needed
  NonFinite = 4,      // an operand holds NaN or an infinity
  NotConverged = 5,   // the QR iteration of the SVD used up its budget
  TooLarge = 6,       // element count does not fit the index range
  Overflow = 7,       // a result left the range of 80-bit reals
};

class EMatrixError : public std::runtime_error {
 public:
  EMatrixError(TMatrixErrc code, const char* what);
  TMatrixErrc Code() const noexcept { return code_; }

 private:
  TMatrixErrc code_;
};

// ---------------------------------------------------------------- record

// Dense array exchanged by matrix operations. The block holds Rows*Cols
// values column by column (the row index varies fastest): element (r, c),
// 1-based, is Data[(r-1) + Rows*(c-1)]. A vector is a column (Cols = 1).
// Whoever fills a record allocates its block with ArrAllocBlock; whoever
// receives it owns it and releases it with ArrFreeBlock / ArrFree.
struct TArrRec {
  long double* Data = nullptr;
  int32_t Cols = 0;
  int32_t Rows = 0;
};

// Zero-filled block of rows*cols values (throws EMatrixError BadShape /
// TooLarge, or std::bad_alloc).
long double* ArrAllocBlock(int32_t rows, int32_t cols);
void ArrFreeBlock(long double* block) noexcept;
// A record with a fresh zero-filled block.
TArrRec ArrNew(int32_t rows, int32_t cols);
// Frees the block and leaves the record empty.
void ArrFree(TArrRec& a) noexcept;

// Address of element (i, j), both 1-based, of a column-major block with
// leading dimension ld. No check.
inline long double* ArrElemPtr(long double* base, int32_t i, int32_t j, int32_t ld) {
  return base + ((static_cast<int64_t>(i) - 1) + static_cast<int64_t>(ld) * (static_cast<int64_t>(j) - 1));
}
inline const long double* ArrElemPtr(const long double* base, int32_t i, int32_t j, int32_t ld) {
  return base + ((static_cast<int64_t>(i) - 1) + static_cast<int64_t>(ld) * (static_cast<int64_t>(j) - 1));
}

// Owns a record for the length of a scope (releases it unless Release()d).
class TArrHolder {
 public:
  TArrHolder() = default;
  explicit TArrHolder(TArrRec r) : rec_(r) {}
  TArrHolder(const TArrHolder&) = delete;
  TArrHolder& operator=(const TArrHolder&) = delete;
  ~TArrHolder() { ArrFree(rec_); }
  TArrRec& Get() { return rec_; }
  const TArrRec& Get() const { return rec_; }
  TArrRec Release() {
    TArrRec r = rec_;
    rec_ = TArrRec{};
    return r;
  }

 private:
  TArrRec rec_;
};

// ---------------------------------------------------------------- classes

class TMyVector {
 public:
  TMyVector() = default;
  explicit TMyVector(int32_t n);
  int32_t Count() const { return static_cast<int32_t>(v_.size()); }
  long double Get(int32_t i) const { return v_[static_cast<size_t>(i)]; }
  void Put(int32_t i, long double value) { v_[static_cast<size_t>(i)] = value; }
  long double& operator[](int32_t i) { return v_[static_cast<size_t>(i)]; }
  long double operator[](int32_t i) const { return v_[static_cast<size_t>(i)]; }
  const std::vector<long double>& Values() const { return v_; }

 private:
  std::vector<long double> v_;
};

// rows x cols matrix, 0-based (row, column), stored column by column, zero
// on creation.
class TMyMatrix {
 public:
  TMyMatrix() = default;
  TMyMatrix(int32_t rows, int32_t cols);
  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }
  long double Get(int32_t r, int32_t c) const { return a_[Index(r, c)]; }
  void Put(int32_t r, int32_t c, long double value) { a_[Index(r, c)] = value; }
  long double& At(int32_t r, int32_t c) { return a_[Index(r, c)]; }
  long double At(int32_t r, int32_t c) const { return a_[Index(r, c)]; }
  // Start of column c (rows contiguous values).
  long double* Column(int32_t c) { return a_.data() + Index(0, c); }
  const long double* Column(int32_t c) const { return a_.data() + Index(0, c); }

  TMyMatrix Transpose() const;
  // Product; the inner index ascends from a zero start. Throws ShapeMismatch
  // when Cols() != other.Rows().
  TMyMatrix Multiply(const TMyMatrix& other) const;
  TMyVector MultiplyVector(const TMyVector& v) const;

  static TMyMatrix FromArr(const TArrRec& a);  // checks the record
  TArrRec ToArr() const;                        // fresh block, caller owns

 private:
  size_t Index(int32_t r, int32_t c) const {
    return static_cast<size_t>(r) + static_cast<size_t>(rows_) * static_cast<size_t>(c);
  }
  int32_t rows_ = 0, cols_ = 0;
  std::vector<long double> a_;
};

// Singular value decomposition of an n x p matrix M = U diag(s) V^T.
// s has min(p, n+1) entries: the min(n, p) singular values in descending
// order and, when n < p, one extra 0. V is p x p. Job as in DSVDC: the tens
// digit 1 gives all n left vectors (U n x n), 2 or more the first min(n, p)
// (U n x min(n, p)); the units digit must be 1 (V is always formed).
// Construction throws EMatrixError: BadShape, NonFinite (M holds NaN or
// infinity), NotConverged (the QR iteration used up its budget) or Overflow
// (elements so close to the largest 80-bit value that a column norm
// overflows).
class TSVD {
 public:
  static constexpr int kMaxQrSteps = 10;

  // maxQrSteps: the budget of the QR iteration, in full-length sweeps per
  // singular value on average (maxQrSteps * k^2 inner steps for a k x k
  // bidiagonal; ordinary matrices take about 2).
  explicit TSVD(const TMyMatrix& m, int job = 11, int maxQrSteps = kMaxQrSteps);

  int32_t N() const { return n_; }
  int32_t P() const { return p_; }
  // Largest singular value: the spectral norm.
  long double Norm2() const { return s_[0]; }
  // n x p matrix with the singular values on its diagonal.
  TMyMatrix SMatrix() const;
  TMyVector SVector() const;
  const TMyVector& S() const { return s_; }
  TMyMatrix GetU() const { return u_; }
  TMyMatrix GetV() const { return v_; }
  const TMyMatrix& U() const { return u_; }
  const TMyMatrix& V() const { return v_; }

  // Singular values <= Cutoff(rcond) count as zero. rcond < 0 selects the
  // default max(n, p) * LDBL_EPSILON; the cut-off is rcond * Norm2().
  long double Cutoff(long double rcond = -1.0L) const;
  // Number of singular values above the cut-off.
  int32_t Rank(long double rcond = -1.0L) const;
  // Minimum-norm least-squares solution of M x = b (b has n values).
  TMyVector Solve(const TMyVector& b, long double rcond = -1.0L) const;

 private:
  void Decompose(TMyMatrix& x, int job, int maxQrSteps);
  int32_t n_ = 0, p_ = 0;
  TMyVector s_;
  TMyMatrix u_, v_;
};

// ---------------------------------------------------------------- operations
//
// Output records: the result is built completely in new blocks; only then is
// the output's previous block (if any) freed and replaced. Pass an empty
// record or one whose block you give up. An output may be the same object as
// an input. On an exception outputs are unchanged.

// U (Rows x Rows), S (a column of min(Rows+1, Cols) values: the singular
// values in descending order, then, when Rows < Cols, one extra 0) and
// V (Cols x Cols) with A = U diag(S) V^T. A is not changed.
void ArrSvd(const TArrRec& A, TArrRec& U, TArrRec& S, TArrRec& V);

// Z = X * Y; Z(i, j) accumulates over the inner index in ascending order.
// Throws ShapeMismatch when X.Cols != Y.Rows.
void ArrMultiply(const TArrRec& X, const TArrRec& Y, TArrRec& Z);

// T = A^T.
void ArrTranspose(const TArrRec& A, TArrRec& T);

// Moore-Penrose pseudo-inverse P = V diag(1/S) U^T (A.Cols x A.Rows); the
// singular values at or below rcond * S(1) are treated as zero (rcond < 0:
// max(Rows, Cols) * LDBL_EPSILON), so rank-deficient and wide matrices work.
void ArrPseudoInverse(const TArrRec& A, TArrRec& P, long double rcond = -1.0L);

// Minimum-norm least-squares solution X (A.Cols x B.Cols) of A X = B, one
// column of B per right-hand side, with the same cut-off as
// ArrPseudoInverse. Throws ShapeMismatch when B.Rows != A.Rows.
void ArrSvdSolve(const TArrRec& A, const TArrRec& B, TArrRec& X, long double rcond = -1.0L);

// Product of all entries of S of ArrSvd(A), starting from 1: never negative;
// for a square A it is |det A|.
long double ArrSingularProduct(const TArrRec& A);

// Determinant of a square A (NotSquare otherwise): the product of the
// singular values with the sign det(U) * det(V), each sign found by LU with
// partial pivoting of the orthogonal factor.
long double ArrDeterminant(const TArrRec& A);

// Throws BadShape unless Rows >= 1, Cols >= 1 and Data != nullptr.
void ArrCheck(const TArrRec& a);
