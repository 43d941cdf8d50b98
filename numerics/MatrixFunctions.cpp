// The matrix exponential and integer powers.
#include "numerics/MatrixFunctions.h"

#include <cmath>

namespace {

void CheckSquare(const TArrRec& x) {
  // An empty record has Rows == Cols == 0 and would pass as square, so ArrCheck comes first.
  ArrCheck(x);
  if (x.Rows != x.Cols) throw EMatrixError(TMatrixErrc::NotSquare, "the matrix must be square");
}

int64_t Count(const TArrRec& x) { return static_cast<int64_t>(x.Rows) * x.Cols; }

bool Finite(const TArrRec& x) {
  for (int64_t i = 0; i < Count(x); ++i)
    if (!std::isfinite(x.Data[i])) return false;
  return true;
}

// z = x * y; a product that leaves the range of 80-bit reals throws Overflow.
void Product(const TArrRec& x, const TArrRec& y, TArrRec& z) {
  // z is already replaced when the check below throws, so callers pass temporaries held by a
  // TArrHolder, not their own output record.
  ArrMultiply(x, y, z);
  if (!Finite(z)) throw EMatrixError(TMatrixErrc::Overflow, "the matrix power overflows");
}

TArrRec Copy(const TArrRec& x) {
  TArrRec c = ArrNew(x.Rows, x.Cols);
  for (int64_t i = 0; i < Count(x); ++i) c.Data[i] = x.Data[i];
  return c;
}

// Deliver a finished result: free what out held and hand it the block.
void Deliver(TArrRec& out, TArrHolder& result) {
  TArrRec r = result.Release();
  // Freeing waits until the inputs are no longer read, since out may be the same record as X.
  ArrFree(out);
  out = r;
}

}  // namespace

TArrRec ArrIdentity(int32_t n) {
  TArrRec e = ArrNew(n, n);
  for (int32_t i = 1; i <= n; ++i) *ArrElemPtr(e.Data, i, i, n) = 1.0L;
  return e;
}

void ArrExpm(const TArrRec& X, TArrRec& F) {
  CheckSquare(X);
  if (!Finite(X)) throw EMatrixError(TMatrixErrc::NonFinite, "matrix holds NaN or infinity");
  const int32_t n = X.Rows;
  long double norm = 0.0L;
  for (int32_t i = 1; i <= n; ++i) {
    long double row = 0.0L;
    for (int32_t j = 1; j <= n; ++j) row += std::fabs(*ArrElemPtr(X.Data, i, j, n));
    if (row > norm) norm = row;
  }
  TArrHolder result;
  if (norm == 0.0L) {
    result.Get() = ArrIdentity(n);
    Deliver(F, result);
    return;
  }
  if (!std::isfinite(norm)) throw EMatrixError(TMatrixErrc::Overflow, "the row sums overflow");
  // For norm 3, log2 is about 1.58, so e = 2 + 1 = 3 and the elements are divided by 8, giving
  // norm 0.375; for norm 0.4, e is 0 and nothing is scaled.
  const long double e = std::ceil(std::log2(norm)) + 1.0L;
  const int squarings = e > 0.0L ? static_cast<int>(e) : 0;
  const int64_t count = Count(X);
  TArrHolder a(Copy(X));
  for (int64_t i = 0; i < count; ++i) a.Get().Data[i] = std::scalbn(a.Get().Data[i], -squarings);
  TArrHolder p(Copy(a.Get()));
  TArrHolder num(ArrIdentity(n)), den(ArrIdentity(n));
  long double c = 0.5L;
  for (int64_t i = 0; i < count; ++i) {
    num.Get().Data[i] = num.Get().Data[i] + c * a.Get().Data[i];
    den.Get().Data[i] = den.Get().Data[i] - c * a.Get().Data[i];
  }
  for (int k = 2; k <= 6; ++k) {
    // Starting from 1/2, k = 2 gives 0.5 * 5 / 22 = 5/44 and k = 3 gives 5/44 * 4 / 30 = 1/66.
    c = c * static_cast<long double>(7 - k) / static_cast<long double>((13 - k) * k);
    ArrMultiply(a.Get(), p.Get(), p.Get());
    const long double sc = (k % 2 == 0) ? c : -c;
    for (int64_t i = 0; i < count; ++i) {
      num.Get().Data[i] = num.Get().Data[i] + c * p.Get().Data[i];
      den.Get().Data[i] = den.Get().Data[i] + sc * p.Get().Data[i];
    }
  }
  TArrHolder inv;
  // The scaled norm of at most 1/2 keeps den within 0.3 of the identity in row-sum norm, so den is
  // nonsingular.
  ArrPseudoInverse(den.Get(), inv.Get());
  ArrMultiply(inv.Get(), num.Get(), result.Get());
  for (int s = 0; s < squarings; ++s) Product(result.Get(), result.Get(), result.Get());
  if (!Finite(result.Get())) throw EMatrixError(TMatrixErrc::Overflow, "the matrix exponential overflows");
  Deliver(F, result);
}

void ArrPowerInt(const TArrRec& X, int64_t n, TArrRec& P) {
  CheckSquare(X);
  TArrHolder result;
  if (n == 0) {
    result.Get() = ArrIdentity(X.Rows);
    Deliver(P, result);
    return;
  }
  TArrHolder base;
  if (n < 0)
    ArrPseudoInverse(X, base.Get());
  else
    base.Get() = Copy(X);
  // Adding 1 first keeps the negation in range for INT64_MIN, which yields 2^63; n = -3 yields 2 +
  // 1 = 3. m is nonzero here, so the next loop ends.
  uint64_t m = n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1u : static_cast<uint64_t>(n);
  // The squares for the zero digits below the lowest one-digit.
  while ((m & 1u) == 0u) {
    Product(base.Get(), base.Get(), base.Get());
    m >>= 1;
  }
  // For n = 12 (binary 1100) base is now X^4 and m is 3; result starts as X^4, then the loop below
  // squares base to X^8 and multiplies to X^12.
  result.Get() = Copy(base.Get());
  m >>= 1;
  while (m != 0u) {
    Product(base.Get(), base.Get(), base.Get());
    if (m & 1u) Product(result.Get(), base.Get(), result.Get());
    m >>= 1;
  }
  Deliver(P, result);
}
