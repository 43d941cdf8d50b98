// The inverse and the solve that divide by every singular value: exact
// rational results, and the refusal of a singular value of 0.
#include "numerics/MatrixInverse.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

namespace {

// A record of rows x cols values given row by row.
TArrRec ByRows(int32_t rows, int32_t cols, const std::vector<long double>& v) {
  // v is read by rows while the record stores columns, so the two indices differ: in a 3 x 2
  // matrix, element (2, 1) comes from v[2] and lands in Data[1].
  TArrRec a = ArrNew(rows, cols);
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= cols; ++j) *ArrElemPtr(a.Data, i, j, rows) = v[static_cast<size_t>((i - 1) * cols + j - 1)];
  return a;
}

long double At(const TArrRec& a, int32_t i, int32_t j) { return *ArrElemPtr(a.Data, i, j, a.Rows); }

// An absolute bound, roughly nine units of 80-bit rounding at magnitude 1, which suits expected
// values of about that size.
constexpr long double kTol = 1e-18L;

TEST(ArrInverseAllValues, InverseAndLeastSquaresInverse) {
  // The square case has determinant 4 * 6 - 7 * 2 = 10, giving {6, -7, -2, 4} / 10. In the 3 x 2
  // case A^T A is {2, 1, 1, 2}, whose inverse is {2, -1, -1, 2} / 3.
  struct Case {
    const char* what;
    int32_t rows, cols;
    std::vector<long double> a, want;  // want: cols x rows, by rows
  } cases[] = {
      {"1 x 1 negative", 1, 1, {-4}, {-0.25L}},
      {"square", 2, 2, {4, 7, 2, 6}, {0.6L, -0.7L, -0.2L, 0.4L}},
      // (A^T A)^-1 A^T of a tall matrix
      {"3 x 2", 3, 2, {1, 0, 0, 1, 1, 1}, {2.0L / 3, -1.0L / 3, 1.0L / 3, -1.0L / 3, 2.0L / 3, 1.0L / 3}},
  };
  for (const auto& c : cases) {
    TArrHolder a(ByRows(c.rows, c.cols, c.a)), p;
    ASSERT_TRUE(ArrInverseAllValues(a.Get(), p.Get())) << c.what;
    ASSERT_EQ(p.Get().Rows, c.cols) << c.what;
    ASSERT_EQ(p.Get().Cols, c.rows) << c.what;
    for (int32_t i = 1; i <= c.cols; ++i)
      for (int32_t j = 1; j <= c.rows; ++j)
        EXPECT_NEAR(At(p.Get(), i, j), c.want[static_cast<size_t>((i - 1) * c.rows + j - 1)], kTol) << c.what;
  }
}

TEST(ArrSolveAllValues, SeveralRightHandSidesAndLeastSquares) {
  // The right-hand sides are the columns of b, (3, 5) and (1, 2). With determinant 5 the first
  // gives x = (9 - 5) / 5 = 0.8 and y = (10 - 3) / 5 = 1.4.
  TArrHolder a(ByRows(2, 2, {2, 1, 1, 3})), b(ByRows(2, 2, {3, 1, 5, 2})), x;
  ASSERT_TRUE(ArrSolveAllValues(a.Get(), b.Get(), x.Get()));
  ASSERT_EQ(x.Get().Rows, 2);
  ASSERT_EQ(x.Get().Cols, 2);
  EXPECT_NEAR(At(x.Get(), 1, 1), 0.8L, kTol);
  EXPECT_NEAR(At(x.Get(), 2, 1), 1.4L, kTol);
  EXPECT_NEAR(At(x.Get(), 1, 2), 0.2L, kTol);
  EXPECT_NEAR(At(x.Get(), 2, 2), 0.6L, kTol);
  // One unknown, three equations: the factor sum(ab) / sum(a^2).
  TArrHolder col(ByRows(3, 1, {1, 2, 3})), rhs(ByRows(3, 1, {2, 4, 7})), f;
  ASSERT_TRUE(ArrSolveAllValues(col.Get(), rhs.Get(), f.Get()));
  // 1 * 2 + 2 * 4 + 3 * 7 = 31 over 1 + 4 + 9 = 14.
  EXPECT_NEAR(f.Get().Data[0], 31.0L / 14.0L, kTol);
  TArrHolder shortRhs(ByRows(2, 1, {1, 2}));
  EXPECT_THROW(ArrSolveAllValues(col.Get(), shortRhs.Get(), f.Get()), EMatrixError);
}

// A singular operand is reported by a false result plus the divide-by-zero flag, not by an
// exception as for bad shapes or non-finite values. The 2 x 3 case has independent rows, yet three
// columns cannot reach rank 3, so it is refused too.
TEST(MatrixAllValues, AZeroSingularValueIsADivisionByZero) {
  const struct {
    const char* what;
    int32_t rows, cols;
    std::vector<long double> a;
  } cases[] = {
      {"zero row", 2, 2, {1, 0, 0, 0}},
      {"rank one", 2, 2, {1, 1, 1, 1}},
      {"fewer rows than columns", 2, 3, {3, 1, -2, 1, 4, 0.5L}},
      {"zero", 1, 1, {0}},
  };
  for (const auto& c : cases) {
    TArrHolder a(ByRows(c.rows, c.cols, c.a)), b(ByRows(c.rows, 1, std::vector<long double>(c.rows, 1.0L)));
    TArrHolder p(ArrNew(1, 1)), x(ArrNew(1, 1));
    // A marker value that shows whether a refused call wrote to its output.
    p.Get().Data[0] = x.Get().Data[0] = 7.0L;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_FALSE(ArrInverseAllValues(a.Get(), p.Get())) << c.what;
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO)) << c.what;
    // The flags are sticky: without this second clearing, the solve's check would pass on the flag
    // left by the inverse.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_FALSE(ArrSolveAllValues(a.Get(), b.Get(), x.Get())) << c.what;
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO)) << c.what;
    // The outputs keep what they held.
    EXPECT_EQ(p.Get().Rows * p.Get().Cols, 1);
    EXPECT_EQ(p.Get().Data[0], 7.0L);
    EXPECT_EQ(x.Get().Data[0], 7.0L);
  }
  // Leaves no raised flag behind for later tests in the same process.
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(MatrixAllValues, NonFiniteOperandsAreErrors) {
  TArrHolder a(ByRows(2, 2, {1, NAN, 0, 1})), ok(ByRows(2, 1, {1, INFINITY})), p;
  EXPECT_THROW(ArrInverseAllValues(a.Get(), p.Get()), EMatrixError);
  // The identity is a valid matrix, so the throw can only come from the infinity in the right-hand
  // side.
  TArrHolder e(ByRows(2, 2, {1, 0, 0, 1}));
  EXPECT_THROW(ArrSolveAllValues(e.Get(), ok.Get(), p.Get()), EMatrixError);
  EXPECT_EQ(p.Get().Data, nullptr);
}

}  // namespace
