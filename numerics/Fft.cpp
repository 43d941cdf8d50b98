#include "numerics/Fft.h"

#include <cmath>
#include <utility>

namespace kv {

namespace {

// Items per block of the first stages (128 KiB of them).
constexpr std::size_t kCacheBlock = 4096;
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// cos and sin of 2 pi j / n for 0 <= j < n/2, n a power of two of at least 2.
// Only the angles up to pi/4 are computed; the others follow from
// cos(pi/2 - a) = sin a and cos(pi/2 + a) = -sin a.
std::vector<TComplexRec> RootsOfUnity(std::size_t n)
{
    std::vector<TComplexRec> w(n / 2);
    if (n < 4) {
        w[0] = {1.0L, 0.0L};
        return w;
    }
    const std::size_t quarter = n / 4, eighth = n / 8;
    std::vector<TComplexRec> base(eighth + 1);
    for (std::size_t r = 0; r <= eighth; ++r) {
        const long double a = kTwoPi * (static_cast<long double>(r) / static_cast<long double>(n));
        base[r] = {std::cos(a), std::sin(a)};
    }
    for (std::size_t j = 0; j < n / 2; ++j) {
        const std::size_t q = j / quarter, r = j % quarter;
        TComplexRec v;
        if (2 * r <= quarter) v = base[r];
        else v = {base[quarter - r].Im, base[quarter - r].Re};
        w[j] = q == 0 ? v : TComplexRec{-v.Im, v.Re};
    }
    return w;
}

// The table of the last size used: transforms of one size are often repeated.
const std::vector<TComplexRec>& CachedRoots(std::size_t n)
{
    static std::size_t size = 0;
    static std::vector<TComplexRec> roots;
    if (size != n) {
        roots = RootsOfUnity(n);
        size = n;
    }
    return roots;
}

// One stage of butterflies of span len over the items begin..end; the roots
// of this stage are every stride-th of the table.
void Stage(TComplexRec* x, const TComplexRec* w, std::size_t stride, std::size_t len, std::size_t begin,
           std::size_t end, long double sign)
{
    const std::size_t half = len / 2;
    for (std::size_t start = begin; start < end; start += len) {
        TComplexRec* a = x + start;
        TComplexRec* b = a + half;
        const TComplexRec* root = w;
        for (std::size_t j = 0; j < half; ++j, root += stride) {
            const long double c = root->Re, s = sign * root->Im;
            const long double br = b[j].Re, bi = b[j].Im, ar = a[j].Re, ai = a[j].Im;
            const long double tr = br * c - bi * s;
            const long double ti = br * s + bi * c;
            b[j].Re = ar - tr;
            b[j].Im = ai - ti;
            a[j].Re = ar + tr;
            a[j].Im = ai + ti;
        }
    }
}

} // namespace

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void Fft(std::vector<TComplexRec>& x, bool inverse)
{
    const std::size_t n = x.size();
    if (n < 2 || !IsPowerOfTwo(n)) return;
    // Bit-reversed order.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    const std::vector<TComplexRec>& w = CachedRoots(n);
    const long double sign = inverse ? 1.0L : -1.0L;
    // The stages of short span run block by block while a block stays in
    // the cache; the same butterflies in another order.
    const std::size_t block = n < kCacheBlock ? n : kCacheBlock;
    for (std::size_t begin = 0; begin < n; begin += block)
        for (std::size_t len = 2; len <= block; len <<= 1)
            Stage(x.data(), w.data(), n / len, len, begin, begin + block, sign);
    for (std::size_t len = block * 2; len <= n; len <<= 1) Stage(x.data(), w.data(), n / len, len, 0, n, sign);
}

} // namespace kv
