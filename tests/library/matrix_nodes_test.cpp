// Matrix nodes through the real grammar where the language cannot reach yet
// or where the test must see inside: tables as matrices (inverse,
// transpose, solve, SVD, determinant, least squares), the draws of random
// matrices, and the language errors of kernel failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/files/KAppFile.h"
#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "library/KNodes_MatrixUtil.h"
#include "library/KNodes_StFnc.h"
#include "shell/start/KStartup.h"

namespace {

using namespace kv;

class MatrixNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void SetUp() override
    {
        ClearProject();
        Kv().Reset();
        DeclareText("a = Table; b = Table; x = Table; u = Table; s = Table; v = Table; g = Table; h = Table; "
                    "arr = Array[1..1] of Number; w = 0");
        ASSERT_EQ(Kv().Err.ErrorPos, 0);
    }
    void TearDown() override
    {
        ClearProject();
        Kv().Reset();
    }

    static Tabl& T(const char* name) { return *static_cast<Tabl*>(Kv().CurrentModule->FindByName(name)); }

    // A 2-D table of rows x cols values (given row by row), grid 1..rows by 1..cols.
    static void Set2D(const char* name, int rows, int cols, std::vector<long double> byRows)
    {
        Tabl& t = T(name);
        t.SetGrid(rows, 1, 1.0L, rows, cols, 1, 1.0L, cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) t.Values()[static_cast<size_t>(i + rows * j)] = byRows[static_cast<size_t>(i * cols + j)];
    }
    static void Set1D(const char* name, std::vector<long double> v)
    {
        Tabl& t = T(name);
        t.SetGrid(static_cast<int32_t>(v.size()), 1, 1.0L, static_cast<long double>(v.size()));
        t.Values() = v;
    }
    // Runs statements; the error code (0 for none) and its position.
    static std::pair<int, int> Run(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        Kv().Err.ErrorCode = 0;
        ExecuteText(text);
        return {Kv().Err.ErrorCode, Kv().Err.ErrorPos};
    }
};

TEST_F(MatrixNodes, TableTransposeAndInverse)
{
    // a: 3 x 2 on x 1..3 (first index 1), y 10..20 (first index 0)
    Tabl& a = T("a");
    a.SetGrid(3, 1, 1.0L, 3.0L, 2, 0, 10.0L, 20.0L);
    a.Values() = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Run("b = transpose(a)").first, 0);
    const Tabl& b = T("b");
    EXPECT_EQ(b.nx, 2);
    EXPECT_EQ(b.ny, 3);
    EXPECT_EQ(b.ix0, 0);
    EXPECT_EQ(b.iy0, 1);
    EXPECT_EQ(b.x0, 10.0L);
    EXPECT_EQ(b.x1, 20.0L);
    EXPECT_EQ(b.y1, 3.0L);
    EXPECT_EQ(b.V(2, 1), a.V(1, 2));
    EXPECT_EQ(b.V(1, 3), a.V(3, 1));
    ASSERT_EQ(Run("b = transpose(b)").first, 0);
    EXPECT_EQ(T("b").Values(), a.Values());
    EXPECT_EQ(T("b").x0, a.x0);
    // The inverse of a square table: a * inverse(a) = 1.
    Set2D("a", 2, 2, {4, 7, 2, 6});
    ASSERT_EQ(Run("b = inverse(a)").first, 0);
    EXPECT_NEAR(T("b").V(1, 1), 0.6L, 1e-18L);
    EXPECT_NEAR(T("b").V(1, 2), -0.7L, 1e-18L);
    EXPECT_NEAR(T("b").V(2, 1), -0.2L, 1e-18L);
    // A singular value of 0 is a division by zero, and b keeps its values.
    Set2D("a", 2, 2, {1, 2, 2, 4});
    EXPECT_EQ(Run("b = inverse(a)"), std::make_pair(16, 14));
    EXPECT_NEAR(T("b").V(1, 1), 0.6L, 1e-18L);
    Set2D("a", 2, 3, {1, 0, 0, 0, 1, 0});
    EXPECT_EQ(Run("b = inverse(a)"), std::make_pair(16, 14));
    // A 1-D table has no transpose.
    Set1D("a", {1, 2});
    EXPECT_EQ(Run("b = inverse(a)"), std::make_pair(38, 13));
}

TEST_F(MatrixNodes, TableSolveSvdAndDeterminant)
{
    // 1-D tables: the least-squares factor sum(ab) / sum(a^2) as a 1 x 1 table.
    Set1D("a", {1, 2, 3});
    Set1D("b", {2, 4, 7});
    ASSERT_EQ(Run("solve(a * x = b)").first, 0);
    EXPECT_EQ(T("x").nx, 1);
    EXPECT_EQ(T("x").ny, 0);
    EXPECT_NEAR(T("x").Values()[0], 31.0L / 14.0L, 1e-18L);
    Set1D("b", {1, 2});
    EXPECT_EQ(Run("solve(a * x = b)"), std::make_pair(119, 15));
    // A square system with two right-hand sides: X is 2 x 2.
    Set2D("a", 2, 2, {2, 1, 1, 3});
    Set2D("b", 2, 2, {3, 1, 4, 3});
    ASSERT_EQ(Run("solve(a * x = b)").first, 0);
    EXPECT_EQ(T("x").ny, 2);
    EXPECT_NEAR(T("x").V(1, 1), 1.0L, 1e-18L);
    EXPECT_NEAR(T("x").V(2, 1), 1.0L, 1e-18L);
    EXPECT_NEAR(T("x").V(1, 2), 0.0L, 1e-18L);
    EXPECT_NEAR(T("x").V(2, 2), 1.0L, 1e-18L);
    // A singular value of 0: no solution, and x keeps its values.
    Set2D("a", 2, 2, {1, 0, 0, 0});
    EXPECT_EQ(Run("solve(a * x = b)"), std::make_pair(99, 16));
    EXPECT_EQ(T("x").ny, 2);
    // The determinant of a table has no sign.
    Set2D("a", 2, 2, {0, 1, 1, 0});
    EXPECT_EQ(EvaluateText("det(a)"), 1.0L);
    Set2D("a", 2, 3, {1, 2, 3, 4, 5, 6});
    EvaluateText("det(a)");
    EXPECT_EQ(Kv().Err.ErrorCode, 95);
    // SVD of a 3 x 2 table: U 3 x 3, S the 2 singular values, V 2 x 2.
    Set2D("a", 3, 2, {3, 0, 0, 2, 0, 0});
    ASSERT_EQ(Run("svd(a) to u, s, v").first, 0);
    EXPECT_EQ(T("u").nx, 3);
    EXPECT_EQ(T("u").ny, 3);
    EXPECT_EQ(T("s").nx, 2);
    EXPECT_EQ(T("s").ny, 0);
    EXPECT_EQ(T("s").Values(), (std::vector<long double>{3, 2}));
    EXPECT_EQ(T("v").nx, 2);
    Set1D("a", {1, 2});
    EXPECT_EQ(Run("svd(a) to u, s, v").first, 38);
}

TEST_F(MatrixNodes, TableLeastSquares)
{
    Set2D("a", 3, 2, {1, 0, 0, 1, 1, 1});
    Set1D("b", {1, 2, -1});
    ASSERT_EQ(Run("nnls(a, b) to x").first, 0);
    EXPECT_EQ(T("x").nx, 2);
    EXPECT_EQ(T("x").ix0, 1);
    EXPECT_EQ(T("x").x1, 2.0L);
    EXPECT_NEAR(T("x").Values()[0], 0.0L, 1e-18L);
    EXPECT_NEAR(T("x").Values()[1], 0.5L, 1e-18L);
    // x1 >= 1 and -x1 >= 0 cannot both hold: 162 at G, with zeros stored.
    Set2D("g", 2, 1, {1, -1});
    Set1D("h", {1, 0});
    EXPECT_EQ(Run("ldp(g, h) to x").first, 162);
    EXPECT_EQ(T("x").Values(), (std::vector<long double>{0}));
    // Shapes: G's rows and h's points differ; E and G have different columns.
    Set1D("h", {1, 0, 2});
    EXPECT_EQ(Run("ldp(g, h) to x"), std::make_pair(161, 5));
    Set1D("h", {1, 0});
    EXPECT_EQ(Run("lsi(a, b, g, h) to x"), std::make_pair(161, 5));
    EXPECT_EQ(Run("nnls(b, b) to x"), std::make_pair(38, 6));
    EXPECT_EQ(Run("nnls(a, a) to x"), std::make_pair(96, 9));
    // min |x - (3, 4)| with -x1 - x2 >= -1.
    Set2D("a", 2, 2, {1, 0, 0, 1});
    Set1D("b", {3, 4});
    Set2D("g", 1, 2, {-1, -1});
    Set1D("h", {-1});
    ASSERT_EQ(Run("lsi(a, b, g, h) to x").first, 0);
    EXPECT_NEAR(T("x").Values()[0], 0.0L, 1e-18L);
    EXPECT_NEAR(T("x").Values()[1], 1.0L, 1e-18L);
}

TEST_F(MatrixNodes, RandomMatricesDrawRowByRow)
{
    SetRandomState(12345u);
    ASSERT_EQ(Run("arr = randomMatrix(2, 3)").first, 0);
    const uint32_t after = RandomState();
    SetRandomState(12345u);
    std::vector<long double> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(RandomDraw());
    EXPECT_EQ(RandomState(), after);
    const Arrr& a = *static_cast<Arrr*>(Kv().CurrentModule->FindByName("arr"));
    // element (1, 2) is the second draw, (2, 1) the fourth
    EXPECT_EQ(a.Numbers()[2], draws[1]);
    EXPECT_EQ(a.Numbers()[1], draws[3]);
    // a = b = 5 still draws r * c times
    SetRandomState(1u);
    ASSERT_EQ(Run("arr = randomMatrix(2, 3, 5..5)").first, 0);
    const uint32_t fives = RandomState();
    SetRandomState(1u);
    for (int i = 0; i < 6; ++i) RandomDraw();
    EXPECT_EQ(RandomState(), fives);
    for (long double e : a.Numbers()) EXPECT_EQ(e, 5.0L);
}

TEST_F(MatrixNodes, KernelFailuresBecomeLanguageErrors)
{
    struct Case {
        TMatrixErrc code;
        int error;
    } cases[] = {
        {TMatrixErrc::BadShape, 119}, {TMatrixErrc::ShapeMismatch, 119}, {TMatrixErrc::NotSquare, 95},
        {TMatrixErrc::NonFinite, 88},  {TMatrixErrc::NotConverged, 33},   {TMatrixErrc::TooLarge, 119},
        {TMatrixErrc::Overflow, 89},
    };
    for (const auto& c : cases) EXPECT_EQ(MatrixErrorCode(EMatrixError(c.code, "x")), c.error);
}

} // namespace
