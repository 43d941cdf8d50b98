#include "numerics/Spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

// The tridiagonal sweep shared by both builders. h(i) is the width of cell i
// and d(i) the right-hand side of row i: the second difference quotient
// (Y[i+1] - Y[i]) / h(i) - (Y[i] - Y[i-1]) / h(i-1). Rows are eliminated
// from the first to the last; the first row takes M[0] = 0 into account and
// the back substitution M[n] = 0. r0 is the first row's solution for
// M[1] = 0.
template <class Width, class Rhs>
void SplineSweep(std::size_t n, Width h, Rhs d, long double r0, long double* M)
{
    M[0] = 0.0L;
    M[n] = 0.0L;
    if (n < 2) return;
    std::vector<long double> r(n), s(n);
    const long double h0 = h(0), h1 = h(1);
    r[0] = r0;
    s[0] = -(h1 / 2.0L) / (h0 + h1);
    for (std::size_t i = 2; i + 1 <= n; ++i) {
        const long double hp = h(i - 1), hi = h(i);
        const long double g = (hp + hi) / 3.0L + hp * s[i - 2] / 6.0L;
        r[i - 1] = (d(i) - hp * r[i - 2] / 6.0L) / g;
        s[i - 1] = -(hi / 6.0L) / g;
    }
    for (std::size_t i = n - 1; i >= 1; --i) M[i] = r[i - 1] + s[i - 1] * M[i + 1];
}

// The cubic between two points a and b = a + h at a distance A = b - x from
// b and B = x - a from a, with second derivatives ma, mb.
long double CellCubic(long double h, long double A, long double B, long double ya, long double yb,
                      long double ma, long double mb)
{
    return (ma * A * A * A + mb * B * B * B + A * (6.0L * ya - h * h * ma) + B * (6.0L * yb - h * h * mb)) /
           (6.0L * h);
}

// The grid position g = trunc((x - x0) / h) of a B-spline evaluation, held
// within a few cells beyond the ends: further out no basis function reaches
// x, and the clamp keeps the integer conversion in range. A NaN gives a
// position far outside, so that the sum is empty.
int64_t GridCell(long double x, long double x0, long double h, std::size_t n)
{
    const long double t = std::trunc((x - x0) / h);
    const long double lo = -8.0L, hi = static_cast<long double>(n) + 8.0L;
    if (t >= lo && t <= hi) return static_cast<int64_t>(t);
    return t < lo ? -8 : static_cast<int64_t>(n) + 8;
}

// The samples continued linearly beyond the ends.
long double ExtendedSampleLinear(const long double* Y, std::size_t n, int64_t k)
{
    if (k < 0) return 2.0L * Y[0] - Y[1];
    if (k > static_cast<int64_t>(n)) return 2.0L * Y[n] - Y[n - 1];
    return Y[k];
}

// The samples continued by the cubic through the four end samples: one step
// beyond an end exactly, every further step as two steps.
long double ExtendedSampleCubic(const long double* Y, std::size_t n, int64_t k)
{
    if (k == -1) return 4.0L * Y[0] - 6.0L * Y[1] + 4.0L * Y[2] - Y[3];
    if (k <= -2) return 10.0L * Y[0] - 20.0L * Y[1] + 15.0L * Y[2] - 4.0L * Y[3];
    const int64_t last = static_cast<int64_t>(n);
    if (k == last + 1) return 4.0L * Y[n] - 6.0L * Y[n - 1] + 4.0L * Y[n - 2] - Y[n - 3];
    if (k >= last + 2) return 10.0L * Y[n] - 20.0L * Y[n - 1] + 15.0L * Y[n - 2] - 4.0L * Y[n - 3];
    return Y[k];
}

// The prefiltered control point k.
long double CubicBSplineCoefficient(const long double* Y, std::size_t n, int64_t k)
{
    return (8.0L * ExtendedSampleCubic(Y, n, k) - ExtendedSampleCubic(Y, n, k + 1) -
            ExtendedSampleCubic(Y, n, k - 1)) /
           6.0L;
}

// The sum of the basis functions that reach x times their control points:
// those of the grid cells around x and, beyond the ends, of reach more.
long double BSplineSum(const long double* Y, std::size_t n, long double x0, long double x1, long double x,
                       int64_t reach, long double (*control)(const long double*, std::size_t, int64_t))
{
    const long double h = (x1 - x0) / static_cast<long double>(n);
    const int64_t g = GridCell(x, x0, h, n);
    const int64_t last = static_cast<int64_t>(n);
    long double sum = 0.0L;
    for (int64_t k = std::max<int64_t>(g - reach, -reach); k <= std::min<int64_t>(g + 1 + reach, last + reach); ++k)
        sum += CubicBSplineBasis((x - x0 - static_cast<long double>(k) * h) / h) * control(Y, n, k);
    return sum;
}

} // namespace

void NaturalSpline(const long double* X, const long double* Y, std::size_t n, long double* M)
{
    if (n < 2) {
        SplineSweep(n, [](std::size_t) { return 1.0L; }, [](std::size_t) { return 0.0L; }, 0.0L, M);
        return;
    }
    auto h = [X](std::size_t i) { return X[i + 1] - X[i]; };
    auto d = [X, Y](std::size_t i) {
        return (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]) + (Y[i - 1] - Y[i]) / (X[i] - X[i - 1]);
    };
    SplineSweep(n, h, d, 3.0L * d(1) / (h(0) + h(1)), M);
}

void NaturalSplineUniform(const long double* Y, std::size_t n, long double x0, long double x1, long double* M)
{
    const long double h = (x1 - x0) / static_cast<long double>(n);
    const long double r0 = n < 2 ? 0.0L : 3.0L * (Y[0] - 2.0L * Y[1] + Y[2]) / (2.0L * h * h);
    SplineSweep(
        n, [h](std::size_t) { return h; },
        [Y, h](std::size_t i) { return (Y[i - 1] - 2.0L * Y[i] + Y[i + 1]) / h; }, r0, M);
}

std::size_t SplineCell(const long double* X, std::size_t n, long double x)
{
    std::size_t lo = 0, hi = n;
    const bool ascending = X[0] <= X[n];
    while (hi - lo >= 2) {
        const std::size_t m = (lo + hi) / 2;
        if ((x > X[m]) == ascending) lo = m;
        else hi = m;
    }
    return lo;
}

long double SplineCellValue(const long double* X, const long double* M, const long double* Y, std::size_t k,
                            long double x)
{
    return CellCubic(X[k + 1] - X[k], X[k + 1] - x, x - X[k], Y[k], Y[k + 1], M[k], M[k + 1]);
}

long double SplineValue(const long double* X, const long double* M, const long double* Y, std::size_t n,
                        long double x)
{
    return SplineCellValue(X, M, Y, SplineCell(X, n, x), x);
}

long double SplineValueUniform(const long double* Y, const long double* M, std::size_t n, long double x0,
                               long double x1, long double x)
{
    const long double nn = static_cast<long double>(n);
    const long double p = nn * (x - x0) / (x1 - x0);
    std::size_t k;
    if (p < 0.0L) k = 0;
    else if (p >= nn) k = n - 1;
    else if (p >= 0.0L) k = static_cast<std::size_t>(p);
    else k = 0; // NaN
    const long double h = (x1 - x0) / nn;
    const long double A = x0 + static_cast<long double>(k + 1) * h - x;
    return CellCubic(h, A, h - A, Y[k], Y[k + 1], M[k], M[k + 1]);
}

long double CubicBSplineBasis(long double t)
{
    const long double a = std::fabs(t);
    if (a <= 1.0L) return a * a * a / 2.0L - t * t + 2.0L / 3.0L;
    if (a <= 2.0L) {
        const long double u = 2.0L - a;
        return u * u * u / 6.0L;
    }
    return 0.0L;
}

long double CubicBSplineValue(const long double* Y, std::size_t n, long double x0, long double x1, long double x)
{
    return BSplineSum(Y, n, x0, x1, x, 1, ExtendedSampleLinear);
}

long double CubicBSplinePrefilteredValue(const long double* Y, std::size_t n, long double x0, long double x1,
                                         long double x)
{
    return BSplineSum(Y, n, x0, x1, x, 2, CubicBSplineCoefficient);
}

} // namespace kv
