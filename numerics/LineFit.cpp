/*
 * Fits a line in two passes, means first and then centred sums, and detects failure through the
 * floating-point exception flags instead of tests on each value.
 */
#include "numerics/LineFit.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace kv {

namespace {

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr long double kInf = std::numeric_limits<long double>::infinity();

} // namespace

TLineFit LineFit(const long double* X, const long double* Y, std::size_t count)
{
    TLineFit f;
    const long double n = static_cast<long double>(count);
    std::feclearexcept(kFaults);
    long double sx = 0.0L, sy = 0.0L;
    for (std::size_t k = 0; k < count; ++k) {
        sx += X[k];
        sy += Y[k];
    }
    // A count of 0 gives 0/0 here, which raises FE_INVALID and leaves valid false.
    f.meanX = sx / n;
    f.meanY = sy / n;
    long double sxy = 0.0L, sxx = 0.0L, syy = 0.0L;
    for (std::size_t k = 0; k < count; ++k) {
        const long double dx = X[k] - f.meanX, dy = Y[k] - f.meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (std::fetestexcept(kFaults)) return f;
    f.valid = true;

    // X = 0, 1, 2 with Y = 1, 3, 5 gives a = 4 / 2 = 2 and b = 3 - 2 * 1 = 1.
    f.a = sxy / sxx;
    f.b = f.meanY - f.a * f.meanX;
    if (std::fetestexcept(kFaults)) f.a = f.b = kInf;

    f.sigmaA = f.sigmaB = kInf;
    if (count >= 3) {
        std::feclearexcept(kFaults);
        long double c = 0.0L;
        if (syy != 0.0L) {
            const long double r = sxy / std::sqrt(sxx * syy);
            // Rounding can push r * r just above 1; without fabs the root would raise FE_INVALID
            // and both sigmas would stay infinite.
            c = std::sqrt(std::fabs(syy * (1.0L - r * r)));
        }
        const long double sa = c / std::sqrt(sxx), sb = c / std::sqrt(n);
        if (!std::fetestexcept(kFaults)) {
            f.sigmaA = sa;
            f.sigmaB = sb;
        }
    }
    std::feclearexcept(kFaults);
    return f;
}

} // namespace kv
