// The matrix exponential and integer powers against mpmath
// (gen_matrix_functions_ref.py -> matrix_functions_ref.inc).
#include "numerics/MatrixFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Both arrays hold n * n values column by column, so 25 entries allow n up to 5. As power 0
// selects the exponential, a zeroth power cannot be a row here and has its own test below.
struct Ref {
  const char* name;
  int n;
  int power;  // 0: the exponential
  long double x[25];
  long double want[25];
};
const Ref kRef[] = {
#include "matrix_functions_ref.inc"
};

TArrRec FromColumns(const long double* v, int n) {
  TArrRec a = ArrNew(n, n);
  for (int i = 0; i < n * n; ++i) a.Data[i] = v[i];
  return a;
}

// ||got - want|| / ||want|| in the Frobenius norm.
long double NormwiseError(const TArrRec& got, const long double* want) {
  // Relative to the whole matrix, so a tiny element may be off by more than its own size. The
  // reference must not be all zeros, since w is the divisor.
  long double d = 0.0L, w = 0.0L;
  for (int i = 0; i < got.Rows * got.Cols; ++i) {
    d += (got.Data[i] - want[i]) * (got.Data[i] - want[i]);
    w += want[i] * want[i];
  }
  return std::sqrt(d / w);
}

// The exponential holds 5e-17 of the result's norm times the number of
// squarings: the degree-6 approximant leaves about 2e-17 at the scaled norm
// 1/2, and each squaring doubles what is left. Powers hold 1e-17 times
// (|power| + 2) n.
TEST(MatrixFunctions, AgainstReference) {
  for (const auto& r : kRef) {
    TArrHolder x(FromColumns(r.x, r.n)), f;
    if (r.power == 0)
      ArrExpm(x.Get(), f.Get());
    else
      ArrPowerInt(x.Get(), r.power, f.Get());
    // Fatal checks, because NormwiseError takes its element count from the result and would read
    // want by the wrong shape.
    ASSERT_EQ(f.Get().Rows, r.n);
    ASSERT_EQ(f.Get().Cols, r.n);
    long double norm = 0.0L;
    for (int i = 1; i <= r.n; ++i) {
      long double row = 0.0L;
      // Largest absolute row sum, the infinity norm; x is indexed by columns.
      for (int j = 1; j <= r.n; ++j) row += std::fabs(r.x[(i - 1) + r.n * (j - 1)]);
      norm = std::fmax(norm, row);
    }
    // Halvings that bring the norm to 1/2 or less: norm 3 gives ceil(1.58) + 1 = 3, and 3 / 8 =
    // 0.375. A norm of 0 makes log2 minus infinity, which fmax lifts to 1.
    const long double squarings = std::fmax(1.0L, std::ceil(std::log2(norm)) + 1.0L);
    const long double tol = r.power == 0 ? 5e-17L * squarings : 1e-17L * (std::fabs(r.power) + 2.0L) * r.n;
    const long double err = NormwiseError(f.Get(), r.want);
    EXPECT_LE(err, tol) << r.name;
    std::printf("[ info ] %-16s normwise relative error %.2Le (limit %.1Le)\n", r.name, err, tol);
  }
}

TEST(MatrixFunctions, ZeroMatrixZeroPowerAndShapes) {
  TArrHolder z(ArrNew(3, 3)), e, p;
  ArrExpm(z.Get(), e.Get());
  ArrPowerInt(z.Get(), 0, p.Get());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(*ArrElemPtr(e.Get().Data, i, j, 3), i == j ? 1.0L : 0.0L);
      EXPECT_EQ(*ArrElemPtr(p.Get().Data, i, j, 3), i == j ? 1.0L : 0.0L);
    }
  TArrHolder wide(ArrNew(2, 3)), out;
  EXPECT_THROW(ArrExpm(wide.Get(), out.Get()), EMatrixError);
  EXPECT_THROW(ArrPowerInt(wide.Get(), 2, out.Get()), EMatrixError);
  EXPECT_EQ(out.Get().Data, nullptr);
}

TEST(MatrixFunctions, OverflowIsReported) {
  TArrHolder big(ArrNew(2, 2)), out;
  // Each element is finite in 80 bits, but the first product is already about 2e6000, beyond the
  // largest value of about 1.2e4932.
  for (int i = 0; i < 4; ++i) big.Get().Data[i] = 1e3000L;
  try {
    ArrPowerInt(big.Get(), 3, out.Get());
    FAIL() << "no overflow";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::Overflow);
  }
  // For a diagonal matrix the exponential is taken per element, and exp(20000) is about 1e8686,
  // again out of range.
  big.Get().Data[0] = big.Get().Data[3] = 20000.0L;
  big.Get().Data[1] = big.Get().Data[2] = 0.0L;
  try {
    ArrExpm(big.Get(), out.Get());
    FAIL() << "no overflow";
  } catch (const EMatrixError& e) {
    EXPECT_EQ(e.Code(), TMatrixErrc::Overflow);
  }
  EXPECT_EQ(out.Get().Data, nullptr);
}

}  // namespace
