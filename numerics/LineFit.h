#pragma once
// The least-squares straight line y = a x + b through points (X[k], Y[k]).
#include <cstddef>

namespace kv {

struct TLineFit {
    // False when the means could not be formed (no points, or sums beyond
    // the number range): then nothing else is meaningful.
    bool valid = false;
    long double meanX = 0.0L, meanY = 0.0L;
    // +infinity when the line is not determined (all X equal, one point).
    long double a = 0.0L, b = 0.0L;
    // The spreads of a and b from the residual c = sqrt(Syy (1 - r^2)):
    // sigmaA = c / sqrt(Sxx), sigmaB = c / sqrt(n). +infinity for fewer than
    // three points or when they cannot be computed; 0 when all Y are equal.
    long double sigmaA = 0.0L, sigmaB = 0.0L;
};

// The fit over count points of X and Y (both read in order).
TLineFit LineFit(const long double* X, const long double* Y, std::size_t count);

} // namespace kv
