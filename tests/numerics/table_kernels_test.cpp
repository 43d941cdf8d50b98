// The kernels under the table built-ins on their own: the FFT against the
// direct sum of its definition, the spline builders and evaluations on the
// cases their rules single out, and the line fit's degenerate inputs. The
// reference values of the language-level tests are in
// tests/library/table_math_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/Fft.h"
#include "numerics/LineFit.h"
#include "numerics/Spline.h"

namespace {

using namespace kv;

constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

TEST(TableKernels, FftIsTheDiscreteFourierTransform)
{
    EXPECT_TRUE(IsPowerOfTwo(1));
    EXPECT_TRUE(IsPowerOfTwo(std::size_t(1) << 40));
    EXPECT_FALSE(IsPowerOfTwo(0));
    EXPECT_FALSE(IsPowerOfTwo(12));
    for (std::size_t n = 1; n <= 256; n *= 2) {
        std::vector<TComplexRec> x(n);
        for (std::size_t k = 0; k < n; ++k) x[k] = {std::sin(1.0L + k * k), std::cos(3.0L * k) / 2.0L};
        for (bool inverse : {false, true}) {
            std::vector<TComplexRec> y = x;
            Fft(y, inverse);
            const long double sign = inverse ? 1.0L : -1.0L;
            for (std::size_t k = 0; k < n; ++k) {
                long double re = 0.0L, im = 0.0L;
                for (std::size_t j = 0; j < n; ++j) {
                    const long double a = kTwoPi * static_cast<long double>((j * k) % n) / static_cast<long double>(n);
                    re += x[j].Re * std::cos(a) - sign * x[j].Im * std::sin(a);
                    im += x[j].Im * std::cos(a) + sign * x[j].Re * std::sin(a);
                }
                EXPECT_NEAR(static_cast<double>(y[k].Re - re), 0.0, 1e-17 * n) << n << " " << k;
                EXPECT_NEAR(static_cast<double>(y[k].Im - im), 0.0, 1e-17 * n) << n << " " << k;
            }
        }
    }
    // A size that is no power of two is left alone.
    std::vector<TComplexRec> x(6, TComplexRec{1.0L, 0.0L});
    Fft(x, false);
    EXPECT_EQ(x[0].Re, 1.0L);
}

TEST(TableKernels, SplineRules)
{
    // Three points: only the first row; the middle second derivative.
    const long double X3[] = {0.0L, 1.0L, 3.0L}, Y3[] = {0.0L, 1.0L, 0.0L};
    long double M3[3];
    NaturalSpline(X3, Y3, 2, M3);
    EXPECT_EQ(M3[0], 0.0L);
    EXPECT_EQ(M3[2], 0.0L);
    EXPECT_EQ(M3[1], -1.5L); // 3 ((0 - 1) / 2 + (0 - 1) / 1) / (1 + 2)
    // A straight line: M = 0 and the line everywhere, beyond the ends too.
    const long double X[] = {-2.0L, 0.5L, 1.0L, 4.0L}, Y[] = {-3.0L, 2.0L, 3.0L, 9.0L};
    long double M[4];
    NaturalSpline(X, Y, 3, M);
    for (long double m : M) EXPECT_EQ(m, 0.0L);
    for (long double x : {-10.0L, -2.0L, 0.7L, 4.0L, 7.5L})
        EXPECT_NEAR(static_cast<double>(SplineValue(X, M, Y, 3, x) - (2.0L * x + 1.0L)), 0.0, 1e-17);
    // Descending abscissae: the same curve.
    const long double Xa[] = {0.0L, 1.0L, 2.5L, 3.0L, 5.0L}, Ya[] = {1.0L, -1.0L, 2.0L, 0.5L, 0.0L};
    const long double Xd[] = {5.0L, 3.0L, 2.5L, 1.0L, 0.0L}, Yd[] = {0.0L, 0.5L, 2.0L, -1.0L, 1.0L};
    long double Ma[5], Md[5];
    NaturalSpline(Xa, Ya, 4, Ma);
    NaturalSpline(Xd, Yd, 4, Md);
    for (long double x : {-1.0L, 0.3L, 1.7L, 2.9L, 4.2L, 6.0L})
        EXPECT_NEAR(static_cast<double>(SplineValue(Xa, Ma, Ya, 4, x) - SplineValue(Xd, Md, Yd, 4, x)), 0.0, 1e-17)
            << static_cast<double>(x);
    // The uniform spline at x1 is in the last cell and gives the last value.
    const long double U[] = {2.0L, 0.0L, 1.0L, 5.0L};
    long double MU[4];
    NaturalSplineUniform(U, 3, -1.0L, 2.0L, MU);
    EXPECT_EQ(SplineValueUniform(U, MU, 3, -1.0L, 2.0L, 2.0L), 5.0L);
    EXPECT_EQ(SplineValueUniform(U, MU, 3, -1.0L, 2.0L, -1.0L), 2.0L);
    // The uniform builder agrees with the general one on the same points.
    const long double XU[] = {-1.0L, 0.0L, 1.0L, 2.0L};
    long double MG[4];
    NaturalSpline(XU, U, 3, MG);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(static_cast<double>(MU[k] - MG[k]), 0.0, 1e-17) << k;
}

TEST(TableKernels, BSplineBasisAndCurves)
{
    EXPECT_EQ(CubicBSplineBasis(0.0L), 2.0L / 3.0L);
    EXPECT_NEAR(static_cast<double>(CubicBSplineBasis(1.0L)), 1.0 / 6.0, 1e-19);
    EXPECT_NEAR(static_cast<double>(CubicBSplineBasis(-1.5L)), 1.0 / 48.0, 1e-19);
    EXPECT_EQ(CubicBSplineBasis(2.0L), 0.0L);
    EXPECT_EQ(CubicBSplineBasis(-3.0L), 0.0L);
    // The basis functions sum to 1: constants stay constants.
    const long double C[] = {4.0L, 4.0L, 4.0L, 4.0L, 4.0L};
    for (long double x : {0.0L, 0.1L, 1.9L, 4.0L}) {
        EXPECT_NEAR(static_cast<double>(CubicBSplineValue(C, 4, 0.0L, 4.0L, x)), 4.0, 1e-17);
        EXPECT_NEAR(static_cast<double>(CubicBSplinePrefilteredValue(C, 4, 0.0L, 4.0L, x)), 4.0, 1e-17);
    }
    // NaN finds no basis function.
    EXPECT_EQ(CubicBSplineValue(C, 4, 0.0L, 4.0L, std::numeric_limits<long double>::quiet_NaN()), 0.0L);
}

TEST(TableKernels, LineFitDegenerateInputs)
{
    const long double X[] = {1.0L, 2.0L, 3.0L}, Y[] = {2.0L, 2.0L, 2.0L}, S[] = {5.0L, 5.0L, 5.0L};
    TLineFit f = LineFit(X, Y, 3);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.a, 0.0L);
    EXPECT_EQ(f.b, 2.0L);
    EXPECT_EQ(f.sigmaA, 0.0L);
    EXPECT_EQ(f.sigmaB, 0.0L);
    const long double inf = std::numeric_limits<long double>::infinity();
    f = LineFit(S, X, 3);
    EXPECT_EQ(f.a, inf);
    EXPECT_EQ(f.b, inf);
    EXPECT_EQ(f.meanX, 5.0L);
    f = LineFit(X, Y, 2);
    EXPECT_EQ(f.sigmaA, inf);
    EXPECT_FALSE(LineFit(X, Y, 0).valid);
}

} // namespace
