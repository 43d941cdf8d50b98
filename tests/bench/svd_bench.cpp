// Singular value decomposition of random square matrices (all left and
// right singular vectors, as the matrix operations use it).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "numerics/Matrix.h"

namespace {

TMyMatrix RandomMatrix(int32_t n) {
  uint64_t state = 12345;
  TMyMatrix m(n, n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      m.Put(i, j, static_cast<long double>(state >> 11) * 0x1p-52L - 1.0L);
    }
  return m;
}

void BM_SvdFull(benchmark::State& state) {
  const TMyMatrix m = RandomMatrix(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    TSVD svd(m, 11);
    benchmark::DoNotOptimize(svd.Norm2());
  }
}
BENCHMARK(BM_SvdFull)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
