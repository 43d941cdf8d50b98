/*
 * Compares the rotation queue and the matrix product kernels with plain reference loops, demanding
 * equal values rather than closeness. Floating-point sums depend on their order, so a reference
 * loop must add its terms in the same order as the kernel it checks. The product kernels run twice
 * on the same numbers, once with an 80-bit first operand and once with that operand split into
 * pairs of doubles, and both runs must match one reference. Rotations go through BeginSweep, Add
 * and EndSweep, and the matrix is compared only after a final Flush. The rotation tests store
 * matrices by rows, the product tests by columns.
 */
#include "numerics/SvdKernels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graded_matrices.h"

namespace {

using graded::TRandom;
using LD = long double;

// Operands of one product use different seeds so that they are not copies of each other. The
// values must fit a pair of doubles, since Pairs expects the conversion to succeed.
std::vector<LD> RandomBlock(size_t count, uint64_t seed) {
  TRandom rng(seed);
  std::vector<LD> v(count);
  for (LD& x : v) x = rng.Next();
  return v;
}

// ---------------------------------------------------------------- rotations

struct TSweepCase {
  // A sweep touches count + 1 neighbouring columns, from first upwards or downwards, and must stay
  // inside the matrix: with 23 columns, {0, 22, true} ends at column 22 and {22, 22, false} at
  // column 0.
  int32_t first, count;
  bool forward;
  LD tiny;  // when not 0, every third rotation is (1, tiny): coefficients two doubles cannot hold
};

// The queue against the rotations applied one at a time, column by column:
// the same values to the last bit, whatever the sweeps' lengths, directions,
// overlaps and kinds of coefficients, and across the flushes the queue does
// by itself.
TEST(RotationQueue, MatchesRotationsOneAtATime) {
  const int32_t rows = 7, cols = 23;
  const std::vector<TSweepCase> sweeps = {
      {0, 22, true, 0.0L},   {0, 22, true, 0.0L},   {0, 21, true, 0.0L},   // a full wave of three
      {3, 10, true, 0.0L},   {2, 12, true, 0.0L},   {22, 22, false, 0.0L}, // direction changes
      {20, 5, false, 0.0L},  {21, 6, false, 0.0L},  {5, 1, true, 0.0L},    // a single rotation
      {6, 2, true, 0.0L},    {0, 22, true, 1e-2000L}, {4, 9, true, 1e-2000L},
      {12, 3, false, 1e-400L}, {0, 4, true, 0.0L},  {15, 7, true, 0.0L},    // groups padded or not
  };
  // ref starts as a copy of q; the queue changes q in place while the loop below applies the same
  // rotations to ref.
  std::vector<LD> q = RandomBlock(static_cast<size_t>(rows) * cols, 5), ref = q;
  TRotationQueue queue(q.data(), rows, cols, cols);
  TRandom rng(17);
  for (int round = 0; round < 3; ++round)  // 45 sweeps: the queue flushes on its own on the way
    for (const TSweepCase& sc : sweeps) {
      queue.BeginSweep(sc.first, sc.forward);
      for (int32_t k = 0; k < sc.count; ++k) {
        const LD angle = 3.14159L * rng.Next();
        LD c = std::cos(angle), s = std::sin(angle);
        // The sine replaced here, for example 1e-2000, lies far below the smallest double of about
        // 4.9e-324. Such rotations are mixed with ordinary ones inside a single sweep.
        if (sc.tiny != 0.0L && k % 3 == 0) {
          c = 1.0L;
          s = sc.tiny;
        }
        queue.Add(c, s);
        // Each rotation reuses the column its predecessor has just changed: forward from 3 the
        // pairs are (3,4), (4,5), backward from 22 they are (22,21), (21,20). Their order within a
        // sweep therefore matters.
        const int32_t x = sc.forward ? sc.first + k : sc.first - k, y = sc.forward ? x + 1 : x - 1;
        for (int32_t r = 0; r < rows; ++r) {
          LD& xv = ref[static_cast<size_t>(r) * cols + static_cast<size_t>(x)];
          LD& yv = ref[static_cast<size_t>(r) * cols + static_cast<size_t>(y)];
          // The new x is held in t because the update of y still needs the old x.
          const LD t = c * xv + s * yv;
          yv = c * yv - s * xv;
          xv = t;
        }
      }
      queue.EndSweep();
    }
  // Rotations may still be waiting in the queue, so q can lag behind ref until this call.
  queue.Flush();
  for (size_t k = 0; k < q.size(); ++k) ASSERT_EQ(q[k], ref[k]) << "element " << k;
}

TEST(RotationQueue, EmptySweepsAndFlushesChangeNothing) {
  std::vector<LD> q = RandomBlock(6, 3);
  const std::vector<LD> before = q;
  TRotationQueue queue(q.data(), 2, 3, 3);
  // Covers a flush before any sweep, a sweep without rotations, and a flush after it.
  queue.Flush();
  queue.BeginSweep(1, true);
  queue.EndSweep();
  queue.Flush();
  EXPECT_EQ(q, before);
}

// ---------------------------------------------------------------- products

// The kernels sum in the order their comments give, so plain loops in that
// order are a reference to the last bit; the pair operands give the same
// values as the 80-bit ones.
struct TShape {
  // The roles vary by test: the first product is p by q with inner size m, SubMul takes p as its
  // inner size, and the vector kernels use p + q columns.
  int32_t m, p, q;
};
// Sizes of 1 and odd sizes such as 17 and 33, one past a multiple of 16, leave remainders for
// loops that step by a power of two.
const TShape kShapes[] = {{1, 1, 1}, {5, 3, 2}, {8, 7, 5}, {33, 4, 9}, {2, 1, 6}, {17, 6, 1}};

std::vector<TDoublePair> Pairs(const std::vector<LD>& v) {
  std::vector<TDoublePair> out(v.size());
  EXPECT_TRUE(ToPairs(static_cast<int32_t>(v.size()), v.data(), 1, out.data()));
  return out;
}

TEST(Kernels, MulTransAMatchesPlainSums) {
  for (const TShape& sh : kShapes) {
    SCOPED_TRACE(std::to_string(sh.m) + " " + std::to_string(sh.p) + " " + std::to_string(sh.q));
    // Leading dimensions exceed the row counts by different amounts, so element (r, i) of A is at
    // r + lda * i and mixing up two strides reads wrong elements.
    const int64_t lda = sh.m + 2, ldb = sh.m + 1, ldc = sh.p + 3;
    const std::vector<LD> a = RandomBlock(static_cast<size_t>(lda * sh.p), 1), b = RandomBlock(static_cast<size_t>(ldb * sh.q), 2);
    // C is filled with 9 to show that the product overwrites it instead of adding to it.
    std::vector<LD> c(static_cast<size_t>(ldc * sh.q), 9.0L), cp = c;
    KernelMulTransA(sh.m, sh.p, sh.q, a.data(), lda, b.data(), ldb, c.data(), ldc);
    const std::vector<TDoublePair> ap = Pairs(a);
    KernelMulTransA(sh.m, sh.p, sh.q, ap.data(), lda, b.data(), ldb, cp.data(), ldc);
    for (int32_t j = 0; j < sh.q; ++j)
      for (int32_t i = 0; i < sh.p; ++i) {
        LD sum = 0.0L;
        for (int32_t r = 0; r < sh.m; ++r) sum += a[static_cast<size_t>(r + lda * i)] * b[static_cast<size_t>(r + ldb * j)];
        EXPECT_EQ(c[static_cast<size_t>(i + ldc * j)], sum);
        EXPECT_EQ(cp[static_cast<size_t>(i + ldc * j)], sum);
      }
    EXPECT_EQ(c[static_cast<size_t>(sh.p)], 9.0L);  // beyond the rows of C: untouched
  }
}

TEST(Kernels, SubMulMatchesPlainSums) {
  for (const TShape& sh : kShapes) {
    const int32_t m = sh.m, q = sh.q, k = sh.p;
    SCOPED_TRACE(std::to_string(m) + " " + std::to_string(q) + " " + std::to_string(k));
    // at holds the left factor transposed, k by m, so row i of that factor is the contiguous
    // column i of at.
    const int64_t ldat = k + 1, ldb = k + 2, ldc = m + 1;
    const std::vector<LD> at = RandomBlock(static_cast<size_t>(ldat * m), 3), b = RandomBlock(static_cast<size_t>(ldb * q), 4);
    const std::vector<LD> c0 = RandomBlock(static_cast<size_t>(ldc * q), 5);
    std::vector<LD> c = c0, cp = c0;
    KernelSubMul(m, q, k, at.data(), ldat, b.data(), ldb, c.data(), ldc);
    const std::vector<TDoublePair> atp = Pairs(at);
    KernelSubMul(m, q, k, atp.data(), ldat, b.data(), ldb, cp.data(), ldc);
    for (int32_t j = 0; j < q; ++j)
      for (int32_t i = 0; i < m; ++i) {
        LD sum = 0.0L;
        for (int32_t t = 0; t < k; ++t) sum += at[static_cast<size_t>(t + ldat * i)] * b[static_cast<size_t>(t + ldb * j)];
        const size_t idx = static_cast<size_t>(i + ldc * j);
        // The whole sum is formed first and subtracted once; subtracting term by term would round
        // differently.
        EXPECT_EQ(c[idx], c0[idx] - sum);
        EXPECT_EQ(cp[idx], c0[idx] - sum);
      }
    EXPECT_EQ(c[static_cast<size_t>(m)], c0[static_cast<size_t>(m)]);
  }
}

TEST(Kernels, DotsAndGemvMatchPlainSums) {
  for (const TShape& sh : kShapes) {
    const int32_t m = sh.m, q = sh.p + sh.q;
    SCOPED_TRACE(std::to_string(m) + " " + std::to_string(q));
    const int64_t lda = m + 1;
    const std::vector<LD> a = RandomBlock(static_cast<size_t>(lda * q), 6), xm = RandomBlock(static_cast<size_t>(m), 7),
                          xq = RandomBlock(static_cast<size_t>(q), 8), y0 = RandomBlock(static_cast<size_t>(m), 9);
    const std::vector<TDoublePair> ap = Pairs(a);
    std::vector<LD> d(static_cast<size_t>(q)), dp(static_cast<size_t>(q)), g = y0, gp = y0;
    KernelDots(m, q, a.data(), lda, xm.data(), d.data());
    KernelDots(m, q, ap.data(), lda, xm.data(), dp.data());
    KernelGemv(m, q, a.data(), lda, xq.data(), g.data());
    KernelGemv(m, q, ap.data(), lda, xq.data(), gp.data());
    for (int32_t j = 0; j < q; ++j) {
      LD sum = 0.0L;
      for (int32_t i = 0; i < m; ++i) sum += a[static_cast<size_t>(i + lda * j)] * xm[static_cast<size_t>(i)];
      EXPECT_EQ(d[static_cast<size_t>(j)], sum);
      EXPECT_EQ(dp[static_cast<size_t>(j)], sum);
    }
    for (int32_t i = 0; i < m; ++i) {
      // KernelGemv adds to y, so the sum starts from the old element and takes the columns in
      // order, unlike KernelSubMul, which sums the product separately. KernelDots overwrites its
      // output.
      LD sum = y0[static_cast<size_t>(i)];
      for (int32_t j = 0; j < q; ++j) sum += a[static_cast<size_t>(i + lda * j)] * xq[static_cast<size_t>(j)];
      EXPECT_EQ(g[static_cast<size_t>(i)], sum);
      EXPECT_EQ(gp[static_cast<size_t>(i)], sum);
    }
  }
}

TEST(Kernels, PairsHoldExactlyWhatDoublesCanHold) {
  // 1 + LDBL_EPSILON needs 64 significant bits, so the second double carries the 2^-63 that the
  // first cannot. 2^-1030 is subnormal as a double but still exact.
  const LD held[] = {0.0L, -0.0L, 1.0L, -0.1L, LDBL_EPSILON, 1.0L + LDBL_EPSILON, 1e300L, -1e-300L,
                     std::ldexp(1.0L, -1030)};
  for (LD x : held) {
    TDoublePair p;
    ASSERT_TRUE(ToPairs(1, &x, 1, &p)) << static_cast<double>(x);
    EXPECT_EQ(Wide(p), x);
  }
  // (1 + 2^-63) * 2^-1030 has its last bit at 2^-1093, below the smallest double 2^-1074, so it is
  // refused although its size is in range. Infinity and NaN are refused as well.
  const LD notHeld[] = {1e400L, -1e-4000L, std::ldexp(1.0L + LDBL_EPSILON, -1030), HUGE_VALL,
                        std::numeric_limits<LD>::quiet_NaN()};
  for (LD x : notHeld) {
    TDoublePair p;
    EXPECT_FALSE(ToPairs(1, &x, 1, &p)) << static_cast<double>(x);
  }
  // A stride picks every other value; one value out of range fails the block.
  const LD block[] = {1.0L, 1e400L, 2.0L, 3.0L};
  TDoublePair two[2];
  // Stride 2 reads elements 0 and 2, that is 1 and 2, and skips 1e400; stride 1 below reads 1 and
  // 1e400 and fails.
  ASSERT_TRUE(ToPairs(2, block, 2, two));
  EXPECT_EQ(Wide(two[1]), 2.0L);
  EXPECT_FALSE(ToPairs(2, block, 1, two));
}

}  // namespace
