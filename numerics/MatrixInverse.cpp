/*
 * Inverts a matrix, or solves for several right-hand sides, through its singular value
 * decomposition with no cut-off, so even tiny singular values are divided by. Both entry points
 * check shape and finiteness, then call Decompose; on an exactly zero singular value they return
 * false and leave the output as it was. Otherwise they sum V diag(1/s) U^T, applied to B when
 * solving, into a new block and swap it in last.
 */
#include "numerics/MatrixInverse.h"

#include <cfenv>
#include <cmath>
#include <optional>

namespace {

void CheckFinite(const TArrRec& a, const char* what) {
  const int64_t n = static_cast<int64_t>(a.Rows) * a.Cols;
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(a.Data[i])) throw EMatrixError(TMatrixErrc::NonFinite, what);
}

// The decomposition of A (U of A.Rows x min(A.Rows, A.Cols)), or nothing
// and the division-by-zero flag when one of its singular values is 0.
std::optional<TSVD> Decompose(const TArrRec& A) {
  std::optional<TSVD> svd(std::in_place, TMyMatrix::FromArr(A), 21);
  // With fewer rows than columns S carries an extra 0, so a 2 x 3 matrix ends here too; past this
  // loop S has A.Cols entries, one per column of U.
  for (int32_t h = 0; h < svd->S().Count(); ++h)
    if (svd->S()[h] == 0.0L) {
      std::feraiseexcept(FE_DIVBYZERO);
      return std::nullopt;
    }
  return svd;
}

}  // namespace

bool ArrInverseAllValues(const TArrRec& A, TArrRec& P) {
  ArrCheck(A);
  CheckFinite(A, "matrix holds NaN or infinity");
  const std::optional<TSVD> svd = Decompose(A);
  if (!svd) return false;
  const TMyMatrix& u = svd->U();
  const TMyMatrix& v = svd->V();
  const TMyVector& s = svd->S();
  TArrHolder pm(ArrNew(A.Cols, A.Rows));
  for (int32_t i = 1; i <= A.Cols; ++i)
    for (int32_t j = 1; j <= A.Rows; ++j) {
      long double sum = 0.0L;
      // For the column (3, 4), s = 5, u = (0.6, 0.8) and v = 1 give the row (0.12, 0.16).
      for (int32_t h = 0; h < s.Count(); ++h) sum += (v.At(i - 1, h) / s[h]) * u.At(j - 1, h);
      *ArrElemPtr(pm.Get().Data, i, j, A.Cols) = sum;
    }
  ArrFree(P);
  P = pm.Release();
  return true;
}

bool ArrSolveAllValues(const TArrRec& A, const TArrRec& B, TArrRec& X) {
  ArrCheck(A);
  ArrCheck(B);
  if (B.Rows != A.Rows) throw EMatrixError(TMatrixErrc::ShapeMismatch, "right-hand sides: row count differs");
  CheckFinite(A, "matrix holds NaN or infinity");
  CheckFinite(B, "right-hand side holds NaN or infinity");
  const std::optional<TSVD> svd = Decompose(A);
  if (!svd) return false;
  const TMyMatrix& u = svd->U();
  const TMyMatrix& v = svd->V();
  const TMyVector& s = svd->S();
  TArrHolder xm(ArrNew(A.Cols, B.Cols));
  for (int32_t i = 0; i < A.Cols; ++i)
    for (int32_t f = 0; f < B.Cols; ++f) {
      const long double* bcol = ArrElemPtr(B.Data, 1, f + 1, B.Rows);
      long double sum = 0.0L;
      for (int32_t h = 0; h < s.Count(); ++h) {
        const long double vs = v.At(i, h) / s[h];
        for (int32_t m = 0; m < A.Rows; ++m) sum += vs * u.At(m, h) * bcol[m];
      }
      *ArrElemPtr(xm.Get().Data, i + 1, f + 1, A.Cols) = sum;
    }
  // X may be the same record as B, whose block bcol reads, so it is freed only after the sums.
  ArrFree(X);
  X = xm.Release();
  return true;
}
