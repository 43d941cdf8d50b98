#pragma once
// The discrete Fourier transform of 2^k complex values by the radix-2
// Cooley-Tukey algorithm, in 80-bit arithmetic, in O(N log N) operations.
#include <cstddef>
#include <vector>

#include "numerics/KComplexRec.h"

namespace kv {

// True for 1, 2, 4, 8 ...
bool IsPowerOfTwo(std::size_t n);

// Replaces the values x[0..N-1] (N a power of two) by
//   X[k] = sum over n of x[n] * exp(-2 pi i k n / N)    (forward)
//   X[k] = sum over n of x[n] * exp(+2 pi i k n / N)    (inverse, unscaled).
// The roots of unity come from the sine and cosine of angles no larger than
// pi/4 (the other octants by symmetry), so they are correct to the last bit
// or two; the rounding error of a coefficient grows like log2 N.
void Fft(std::vector<TComplexRec>& x, bool inverse);

} // namespace kv
