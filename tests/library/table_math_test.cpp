// The table processing built-ins through the real grammar: the FFT and its
// inverse against exact transforms (checked with numpy.fft), natural splines
// against exact rational solutions and scipy's CubicSpline, the prefiltered
// B-spline on a cubic, the least-squares line and sliding averages after
// their formulas in 50-digit arithmetic (gen_table_math_ref.py ->
// table_math_ref.inc), and the errors and edge cases of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "shell/start/KStartup.h"
#include "tests/support/TableProgram.h"

namespace {

using namespace kv;

#include "table_math_ref.inc"

constexpr long double kEps = 5.42101086242752217e-20L; // 2^-64
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The generator of gen_table_math_ref.py.
class Lcg {
public:
    explicit Lcg(uint64_t seed) : state_(seed) {}
    uint64_t Bits()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 40;
    }
    long double Value() { return static_cast<long double>(static_cast<int64_t>(Bits()) - (1 << 23)) / 8388608.0L; }
private:
    uint64_t state_;
};

// The checksum of the reference: the first n values with the signs of the
// generator, summed with compensation so that the sum adds no error of its
// own worth counting.
long double SignedSum(size_t n, const std::vector<long double>& v)
{
    Lcg signs(n * 104729);
    long double sum = 0.0L, carry = 0.0L;
    for (size_t k = 0; k < n; ++k) {
        const long double term = ((signs.Bits() & 1) ? 1.0L : -1.0L) * v[k] - carry;
        const long double next = sum + term;
        carry = (next - sum) - term;
        sum = next;
    }
    return sum;
}

class TableMath : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(KV_BIN_DIR "/Kivrel.syn"));
    }
    void SetUp() override
    {
        Kv().Reset();
        RecreateProject();
        DeclareText("t = Table; u = Table; w = Table; m = Table; rr = Table; ii = Table; s = Table; "
                    "x = 0; a = 0; b = 0; sa = 0; sb = 0; v = Array[1..1] of Number");
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
    }
    void TearDown() override { Kv().Reset(); }

    static Tabl& T(const std::string& name) { return kvtest::TableNamed(name); }
    static long double Var(const std::string& name) { return dynamic_cast<Varr*>(MainModl()->FindByName(name))->value; }
    static void Fill(const std::string& name, const std::vector<long double>& values, long double x0, long double x1)
    {
        kvtest::FillTable(name, values, x0, x1);
    }
    static int Run(const std::string& text) { return kvtest::RunCode(text); }
    static long double Eval(const std::string& text) { return kvtest::EvalValue(text); }
    static int EvalError(const std::string& text) { return kvtest::EvalError(text).first; }
};

// ---------------------------------------------------------------- FFT

TEST_F(TableMath, FftAgreesWithExactTransformsFromTwoTo65536Points)
{
    for (const TFftRef& r : kFftRef) {
        const size_t n = size_t(1) << r.log2n;
        const long double tol = 2.0L * kEps * r.log2n;
        Lcg g(n);
        std::vector<long double> input(n + 1);
        for (auto& x : input) x = g.Value();
        Fill("t", input, 0.0L, 1.0L);
        ASSERT_EQ(Run("fft(t to rr, ii)"), 0) << n;
        const auto& re = T("rr").Values();
        const auto& im = T("ii").Values();
        ASSERT_EQ(re.size(), n);
        for (int i = 0; i < r.nbins; ++i) {
            EXPECT_LE(std::fabs(re[r.bins[i]] - r.re[i]), tol * r.rms) << n << " re " << r.bins[i];
            EXPECT_LE(std::fabs(im[r.bins[i]] - r.im[i]), tol * r.rms) << n << " im " << r.bins[i];
        }
        // Every coefficient enters the signed checksums.
        const long double sumRe = SignedSum(n, re), sumIm = SignedSum(n, im);
        const long double sumTol = tol * r.rms * std::sqrt(static_cast<long double>(n)) * 4.0L;
        EXPECT_LE(std::fabs(sumRe - r.sumRe), sumTol) << n;
        EXPECT_LE(std::fabs(sumIm - r.sumIm), sumTol) << n;

        // The inverse from coefficients of seed n + 1000003.
        Lcg h(n + 1000003);
        std::vector<long double> cre(n), cim(n);
        for (auto& x : cre) x = h.Value();
        for (auto& x : cim) x = h.Value();
        Fill("rr", cre, 0.0L, static_cast<long double>(n - 1));
        Fill("ii", cim, 0.0L, static_cast<long double>(n - 1));
        ASSERT_EQ(Run("fft(u from rr, ii)"), 0) << n;
        const auto& back = T("u").Values();
        ASSERT_EQ(back.size(), n + 1);
        EXPECT_EQ(back[n], 0.0L);
        for (int i = 0; i < r.nbins; ++i)
            EXPECT_LE(std::fabs(back[r.bins[i]] - r.back[i]), tol * r.backRms) << n << " back " << r.bins[i];
        const long double sumBack = SignedSum(n, back);
        EXPECT_LE(std::fabs(sumBack - r.sumBack), tol * r.backRms * std::sqrt(static_cast<long double>(n)) * 4.0L)
            << n;
    }
}

TEST_F(TableMath, FftGridsAndRoundTrip)
{
    // cos(2 pi n / N): Re[1] = Re[N - 1] = 1, all else 0 up to rounding.
    ASSERT_EQ(Run("tabulate(t, cos(2*pi*x), x = 0..2, 17); fft(t to rr, ii)"), 0);
    const Tabl& re = T("rr");
    ASSERT_EQ(re.nx, 16);
    for (int k = 0; k < 16; ++k) {
        // The period is 2 and the cosine has period 1: the second harmonic.
        EXPECT_NEAR(static_cast<double>(re.Values()[k]), k == 2 || k == 14 ? 1.0 : 0.0, 1e-17) << k;
        EXPECT_NEAR(static_cast<double>(T("ii").Values()[k]), 0.0, 1e-17) << k;
    }
    // Frequencies k / L on the grid 0 .. (N - 1) / L.
    EXPECT_EQ(re.x0, 0.0L);
    EXPECT_EQ(re.dx, 0.5L);
    EXPECT_EQ(re.x1, 7.5L);
    EXPECT_EQ(re.ix0, 1);
    EXPECT_EQ(re.ny, 0);
    // Back: the first N values, 0 in the last, on the original range.
    ASSERT_EQ(Run("fft(u from rr, ii)"), 0);
    const Tabl& back = T("u");
    ASSERT_EQ(back.nx, 17);
    EXPECT_EQ(back.x1, 2.0L);
    EXPECT_EQ(back.dx, 0.125L);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(static_cast<double>(back.Values()[k] - T("t").Values()[k]), 0.0, 1e-18);
    EXPECT_EQ(back.Values()[16], 0.0L);
    // In place: the input table may be one of the outputs.
    ASSERT_EQ(Run("fft(t to t, ii)"), 0);
    EXPECT_EQ(T("t").nx, 16);
    // The smallest transform, 2^0 + 1 points: the one coefficient 2 T[0], and back.
    Fill("t", {3.0L, 7.0L}, 1.0L, 5.0L);
    ASSERT_EQ(Run("fft(t to rr, ii)"), 0);
    EXPECT_EQ(T("rr").nx, 1);
    EXPECT_EQ(T("rr").Values()[0], 6.0L);
    EXPECT_EQ(T("ii").Values()[0], 0.0L);
    EXPECT_EQ(T("rr").dx, 0.25L);
    ASSERT_EQ(Run("fft(u from rr, ii)"), 0);
    EXPECT_EQ(T("u").nx, 2);
    EXPECT_EQ(T("u").Values()[0], 3.0L);
    EXPECT_EQ(T("u").Values()[1], 0.0L);
    EXPECT_EQ(T("u").x1 - T("u").x0, 4.0L);
}

TEST_F(TableMath, FftSizeChecksLeaveTheOutputsAlone)
{
    Fill("rr", {1.0L, 2.0L}, 0.0L, 1.0L);
    struct Case {
        std::vector<long double> values;
        const char* text;
    } cases[] = {
        {std::vector<long double>(16, 1.0L), "fft(t to rr, ii)"},  // 2^k points, not 2^k + 1
        {std::vector<long double>(1, 1.0L), "fft(t to rr, ii)"},   // no value to transform
        {std::vector<long double>(4, 1.0L), "fft(t from t, ii)"},  // Re and Im of other sizes
    };
    for (const auto& c : cases) {
        Fill("t", c.values, 0.0L, 1.0L);
        Fill("ii", {1.0L, 2.0L}, 0.0L, 1.0L);
        EXPECT_EQ(Run(c.text), 101) << c.text;
        EXPECT_EQ(T("rr").nx, 2);
        EXPECT_EQ(T("rr").Values()[1], 2.0L);
    }
    ASSERT_EQ(Run("tabulate(w, x + a, x = 0..1, 5, a = 0..1, 3)"), 0);
    EXPECT_EQ(Run("fft(w to rr, ii)"), 101);
    // A value that is no number is an invalid operation.
    Fill("t", {1.0L, kInf, 0.0L, 0.0L, 0.0L}, 0.0L, 1.0L);
    EXPECT_EQ(Run("fft(t to rr, ii)"), 88);
    // Sizes beyond 2^14 work: 2^17 points of a constant.
    Fill("t", std::vector<long double>((1 << 17) + 1, 3.0L), 0.0L, 1.0L);
    ASSERT_EQ(Run("fft(t to rr, ii)"), 0);
    EXPECT_EQ(T("rr").Values()[0], 6.0L);
    EXPECT_EQ(T("rr").Values()[12345], 0.0L);
}

// ---------------------------------------------------------------- splines

TEST_F(TableMath, NaturalSplinesAgreeWithExactSolutionsAndScipy)
{
    const std::vector<long double> xs(std::begin(kSplineX), std::end(kSplineX));
    const std::vector<long double> ys(std::begin(kSplineY), std::end(kSplineY));
    Fill("t", xs, 1.0L, 12.0L);
    Fill("u", ys, 1.0L, 12.0L);
    ASSERT_EQ(Run("m = spline(t, u)"), 0);
    const auto& M = T("m").Values();
    ASSERT_EQ(M.size(), xs.size());
    for (size_t k = 0; k < M.size(); ++k) EXPECT_NEAR(static_cast<double>(M[k] - kSplineM[k]), 0.0, 1e-17) << k;
    for (size_t q = 0; q < std::size(kSplineQ); ++q) {
        dynamic_cast<Varr*>(MainModl()->FindByName("x"))->value = kSplineQ[q];
        const long double v = Eval("splineValue(t, u, m, x)");
        EXPECT_LE(std::fabs(v - kSplineExact[q]), 4e-19L) << static_cast<double>(kSplineQ[q]);
        EXPECT_LE(std::fabs(v - kSplineScipy[q]), 1e-14L) << static_cast<double>(kSplineQ[q]);
    }
    // Descending abscissae give the same curve.
    Fill("w", std::vector<long double>(xs.rbegin(), xs.rend()), 1.0L, 12.0L);
    Fill("s", std::vector<long double>(ys.rbegin(), ys.rend()), 1.0L, 12.0L);
    ASSERT_EQ(Run("rr = spline(w, s)"), 0);
    for (size_t q = 0; q < std::size(kSplineQ); ++q) {
        dynamic_cast<Varr*>(MainModl()->FindByName("x"))->value = kSplineQ[q];
        EXPECT_LE(std::fabs(Eval("splineValue(w, s, rr, x)") - kSplineExact[q]), 4e-19L);
    }

    // The uniform grid of the second data set.
    const std::vector<long double> uy(std::begin(kUniformY), std::end(kUniformY));
    Fill("t", uy, -1.0L, 2.0L);
    ASSERT_EQ(Run("m = spline(t)"), 0);
    EXPECT_EQ(T("m").x0, -1.0L);
    EXPECT_EQ(T("m").x1, 2.0L);
    for (size_t k = 0; k < uy.size(); ++k)
        EXPECT_NEAR(static_cast<double>(T("m").Values()[k] - kUniformM[k]), 0.0, 1e-17) << k;
    for (size_t q = 0; q < std::size(kUniformQ); ++q) {
        dynamic_cast<Varr*>(MainModl()->FindByName("x"))->value = kUniformQ[q];
        const long double v = Eval("splineValue(t, m, x)");
        EXPECT_LE(std::fabs(v - kUniformExact[q]), 4e-19L) << static_cast<double>(kUniformQ[q]);
        EXPECT_LE(std::fabs(v - kUniformScipy[q]), 1e-14L) << static_cast<double>(kUniformQ[q]);
    }
    // At x1 the last cell gives the last value.
    EXPECT_EQ(Eval("splineValue(t, m, 2)"), uy.back());
    // Other forms of the point: a table value, an expression.
    EXPECT_EQ(Eval("splineValue(t, m, t(2))"), Eval("splineValue(t, m, (t(2)))"));
    EXPECT_EQ(Eval("splineValue(t, m, -1 + 3)"), uy.back());
}

TEST_F(TableMath, SplineEdgeCasesAndErrors)
{
    // Three points: M[1] is the first row's solution; a line gives M = 0 and
    // is reproduced also outside the points.
    Fill("t", {0.0L, 1.0L, 4.0L}, 0.0L, 2.0L);
    ASSERT_EQ(Run("m = spline(t)"), 0);
    EXPECT_EQ(T("m").Values()[1], 3.0L);
    Fill("t", {1.0L, 3.0L, 5.0L, 7.0L}, 0.0L, 3.0L);
    ASSERT_EQ(Run("m = spline(t)"), 0);
    for (long double v : T("m").Values()) EXPECT_EQ(v, 0.0L);
    EXPECT_EQ(Eval("splineValue(t, m, 5)"), 11.0L);
    EXPECT_EQ(Eval("splineValue(t, m, -2)"), -3.0L);

    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"m = spline(u)", 101},           // two points
        {"m = spline(t, u)", 101},        // another grid
        {"m = spline(w)", 101},           // two-dimensional
        {"m = spline(s, t)", 101},        // abscissae not monotonic
        {"x = splineValue(t, u, x)", 101}, // M of another size
        {"x = splineValue(w, w, x)", 37},
        {"x = splineValue(t3, y3, y3, 2)", 101}, // a cell of zero width
        {"x = bspline(u, 0.5, prefiltered)", 101},
        {"x = bspline(w, 0.5)", 37},
    };
    Fill("u", {1.0L, 2.0L}, 0.0L, 1.0L);
    Fill("s", {0.0L, 2.0L, 1.0L, 3.0L}, 0.0L, 3.0L);
    DeclareText("t3 = Table; y3 = Table");
    Fill("t3", {0.0L, 1.0L, 1.0L}, 0.0L, 2.0L);
    Fill("y3", {0.0L, 1.0L, 2.0L}, 0.0L, 2.0L);
    ASSERT_EQ(Run("tabulate(w, x + a, x = 0..1, 5, a = 0..1, 3)"), 0);
    for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.code) << c.text;
    // The spline of a point set with a repeated abscissa is refused too.
    Fill("s", {0.0L, 1.0L, 1.0L, 3.0L}, 0.0L, 3.0L);
    EXPECT_EQ(Run("m = spline(s, t)"), 101);
}

TEST_F(TableMath, BSplines)
{
    // The prefiltered curve reproduces the cubic whose samples it has.
    Fill("t", std::vector<long double>(std::begin(kCubicSamples), std::end(kCubicSamples)), -1.0L, 3.0L);
    for (size_t q = 0; q < std::size(kCubicQ); ++q) {
        dynamic_cast<Varr*>(MainModl()->FindByName("x"))->value = kCubicQ[q];
        EXPECT_LE(std::fabs(Eval("bspline(t, x, prefiltered)") - kCubicExact[q]), 2e-18L)
            << static_cast<double>(kCubicQ[q]);
    }
    // The plain curve: constants and straight lines exactly inside the grid.
    Fill("t", std::vector<long double>(7, 2.5L), 0.0L, 6.0L);
    for (const char* at : {"0", "0.3", "2.5", "6"})
        EXPECT_NEAR(static_cast<double>(Eval(std::string("bspline(t, ") + at + ")")), 2.5, 1e-18) << at;
    Fill("t", {1.0L, 3.0L, 5.0L, 7.0L, 9.0L}, 0.0L, 4.0L);
    for (const char* at : {"0", "0.5", "1.25", "3.75", "4"}) {
        const long double x = Eval(at);
        EXPECT_NEAR(static_cast<double>(Eval(std::string("bspline(t, ") + at + ")") - (2.0L * x + 1.0L)), 0.0, 1e-18)
            << at;
    }
    // The plain curve does not pass through the samples of a bend.
    Fill("t", {0.0L, 0.0L, 6.0L, 0.0L, 0.0L}, 0.0L, 4.0L);
    EXPECT_NEAR(static_cast<double>(Eval("bspline(t, 2)")), 4.0, 1e-18);
    // Far outside the grid no basis function reaches.
    EXPECT_EQ(Eval("bspline(t, 1e30)"), 0.0L);
}

// ---------------------------------------------------------------- least squares

TEST_F(TableMath, LineFitsAgreeWithTheFormulas)
{
    Fill("u", std::vector<long double>(std::begin(kLsmX), std::end(kLsmX)), 1.0L, 10.0L);
    Fill("t", std::vector<long double>(std::begin(kLsmY), std::end(kLsmY)), 1.0L, 10.0L);
    for (const TLsmRef& r : kLsmRef) {
        const std::string text = std::string("fitLine(t = a*u + b, sigma = (sa, sb)") + r.range + ")";
        ASSERT_EQ(Run(text), 0) << text;
        EXPECT_LE(std::fabs(Var("a") - r.a), 4e-18L * std::fabs(r.a)) << text;
        EXPECT_LE(std::fabs(Var("b") - r.b), 4e-18L * std::fabs(r.b)) << text;
        EXPECT_LE(std::fabs(Var("sa") - r.sa), 1e-16L * r.sa) << text;
        EXPECT_LE(std::fabs(Var("sb") - r.sb), 1e-16L * r.sb) << text;
        // Without the sigma holder the same line.
        ASSERT_EQ(Run(std::string("a = 0; fitLine(t = a*u + b") + r.range + ")"), 0) << text;
        EXPECT_LE(std::fabs(Var("a") - r.a), 4e-18L * std::fabs(r.a)) << text;
    }
}

TEST_F(TableMath, LineFitEdgeCases)
{
    Fill("u", {1.0L, 2.0L, 3.0L, 4.0L}, 0.0L, 3.0L);
    // Two points: the exact line, no sigmas.
    Fill("t", {5.0L, 7.0L, 0.0L, 0.0L}, 0.0L, 3.0L);
    ASSERT_EQ(Run("fitLine(t = a*u + b, sigma = (sa, sb), index = 1..2)"), 0);
    EXPECT_EQ(Var("a"), 2.0L);
    EXPECT_EQ(Var("b"), 3.0L);
    EXPECT_EQ(Var("sa"), kInf);
    EXPECT_EQ(Var("sb"), kInf);
    // Equal Y values: a horizontal line with sigmas 0.
    Fill("t", {4.0L, 4.0L, 4.0L, 4.0L}, 0.0L, 3.0L);
    ASSERT_EQ(Run("fitLine(t = a*u + b, sigma = (sa, sb))"), 0);
    EXPECT_EQ(Var("a"), 0.0L);
    EXPECT_EQ(Var("b"), 4.0L);
    EXPECT_EQ(Var("sa"), 0.0L);
    EXPECT_EQ(Var("sb"), 0.0L);
    // Equal X values: no line.
    Fill("w", {2.0L, 2.0L, 2.0L, 2.0L}, 0.0L, 3.0L);
    Fill("t", {1.0L, 2.0L, 3.0L, 4.0L}, 0.0L, 3.0L);
    ASSERT_EQ(Run("fitLine(t = a*w + b, sigma = (sa, sb))"), 0);
    EXPECT_EQ(Var("a"), kInf);
    EXPECT_EQ(Var("b"), kInf);
    // One point of an index range.
    ASSERT_EQ(Run("fitLine(t = a*u + b, index = 2..2)"), 0);
    EXPECT_EQ(Var("a"), kInf);
    // The outputs may be table values.
    ASSERT_EQ(Run("fitLine(t = s[0]*u + s[1])"), 0);
    EXPECT_EQ(T("s").Values()[0], 1.0L);
    EXPECT_EQ(T("s").Values()[1], 0.0L);

    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"fitLine(t = a*u + b, window = 10..20, 0..1)", 88}, // no point in the window
        {"fitLine(t = a*m + b)", 57},                        // another grid
        {"fitLine(t = a*w2 + b)", 37},
        {"fitLine(t = a*u + b, index = -1..2)", 18},
        {"fitLine(t = a*u + b, index = 2..1)", 18},
        {"fitLine(t = a*u + b, 0..4)", 18},
    };
    DeclareText("w2 = Table");
    ASSERT_EQ(Run("tabulate(w2, x + a, x = 0..1, 5, a = 0..1, 3)"), 0);
    Fill("m", {1.0L, 2.0L, 3.0L, 4.0L}, 0.0L, 4.0L);
    ASSERT_EQ(Run("a = 7; b = 8"), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.text), c.code) << c.text;
        EXPECT_EQ(Var("a"), 7.0L) << c.text;
        EXPECT_EQ(Var("b"), 8.0L) << c.text;
    }
}

// ---------------------------------------------------------------- averages

TEST_F(TableMath, SlidingAveragesAgreeWithTheFormulas)
{
    const std::vector<long double> A(std::begin(kAvrA), std::end(kAvrA));
    const std::vector<long double> B(std::begin(kAvrB), std::end(kAvrB));
    for (const TAvrRef& r : kAvrRef) {
        Fill("t", A, 0.0L, 2.75L);
        Fill("u", B, 0.0L, 2.75L);
        const std::string text = "average(t, u to m, w, slope = s" + std::string(r.range) + ", width = " +
                                 std::to_string(r.width) + ")";
        ASSERT_EQ(Run(text), 0) << text;
        for (const char* name : {"m", "w", "s"}) {
            const Tabl& out = T(name);
            ASSERT_EQ(out.nx, r.windows) << text;
            EXPECT_EQ(out.ix0, 1);
            EXPECT_EQ(out.ny, 0);
            EXPECT_NEAR(static_cast<double>(out.x0), 0.25 * (r.s + (r.width - 1) / 2.0), 1e-18) << text;
            EXPECT_NEAR(static_cast<double>(out.x1), 0.25 * (r.e - (r.width - 1) / 2.0), 1e-18) << text;
        }
        for (int k = 0; k < r.windows; ++k) {
            EXPECT_LE(std::fabs(T("m").Values()[k] - r.ma[k]), 2e-19L * (1.0L + std::fabs(r.ma[k]))) << text;
            EXPECT_LE(std::fabs(T("w").Values()[k] - r.mb[k]), 2e-19L * (1.0L + std::fabs(r.mb[k]))) << text;
            EXPECT_LE(std::fabs(T("s").Values()[k] - r.slope[k]), 4e-18L * std::fabs(r.slope[k])) << text;
        }
    }
    // The outputs may be the inputs themselves: the grid is read first.
    Fill("t", A, 0.0L, 2.75L);
    Fill("u", B, 0.0L, 2.75L);
    ASSERT_EQ(Run("average(t, u to t, u, width = 3)"), 0);
    EXPECT_EQ(T("t").nx, kAvrRef[0].windows);
    EXPECT_NEAR(static_cast<double>(T("u").x0), 0.25, 1e-18);
    EXPECT_LE(std::fabs(T("u").Values()[3] - kAvrRef[0].mb[3]), 1e-18L);
}

TEST_F(TableMath, AverageWidthsAndErrors)
{
    Fill("t", {1.0L, 2.0L, 3.0L, 4.0L, 5.0L}, 0.0L, 4.0L);
    Fill("u", {2.0L, 4.0L, 6.0L, 8.0L, 10.0L}, 0.0L, 4.0L);
    ASSERT_EQ(Run("average(t, u to m, w, width = 4)"), 0); // e - s: two windows
    EXPECT_EQ(T("m").nx, 2);
    EXPECT_EQ(T("m").Values()[0], 2.5L);
    EXPECT_EQ(T("w").Values()[1], 7.0L);
    Fill("m", {9.0L, 9.0L}, 0.0L, 1.0L);
    EXPECT_EQ(Run("average(t, u to m, w, width = 1)"), 18);
    EXPECT_EQ(Run("average(t, u to m, w, width = 5)"), 18);
    Fill("s", {1.0L, 2.0L, 3.0L, 4.0L, 5.0L}, 0.0L, 5.0L);
    EXPECT_EQ(Run("average(t, s to m, w, width = 2)"), 57);
    EXPECT_EQ(T("m").Values()[0], 9.0L); // nothing written
}

// ---------------------------------------------------------------- derivative

TEST_F(TableMath, NumericalDerivative)
{
    EXPECT_EQ(Eval("numDerivative(x^2, x = 3, 0.5)"), 6.0L);
    EXPECT_NEAR(static_cast<double>(Eval("numDerivative(sin(x), x = 1, 1e-6)")), std::cos(1.0), 1e-10);
    // The variable keeps the last argument.
    EXPECT_EQ(Var("x"), Eval("1 + 1e-6"));
    // Undefined on the left: the one-sided difference.
    EXPECT_EQ(Eval("numDerivative(sqrt(x), x = 0, 0.25)"), 2.0L);
    // A table outside its grid counts as undefined there.
    Fill("t", {0.0L, 1.0L, 4.0L}, 0.0L, 2.0L);
    EXPECT_EQ(Eval("numDerivative(t(x), x = 0, 0.5)"), 1.0L);
    // Nested derivatives.
    EXPECT_NEAR(static_cast<double>(Eval("numDerivative(numDerivative(x^3, x = x, 0.01), x = 2, 0.01)")), 12.0, 1e-9);
    // No step, or no value on either side.
    EXPECT_EQ(EvalError("numDerivative(x, x = 1, 0)"), 42);
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_EQ(EvalError("numDerivative(ln(x - 5), x = 0, 1)"), 14);
    // Other errors are not taken for a missing value.
    EXPECT_EQ(EvalError("numDerivative(v[1], x = 0, 1)"), 76);
}

} // namespace
