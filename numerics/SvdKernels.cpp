/*
 * Inner loops for 80-bit matrix work: block products and matrix-vector products whose left operand
 * is read through Wide, and a queue that applies plane rotations to the rows of a matrix. The
 * product kernels keep no state; they unroll over two or four columns so that one pass over memory
 * feeds several sums. For the queue, the caller brackets the Add calls of a sweep with BeginSweep
 * and EndSweep, and the matrix itself changes only in Flush. Flush merges neighbouring sweeps into
 * groups of up to three and runs each group over a row in one pass. Since EndSweep flushes only
 * when the queue is full, the matrix is up to date only after a Flush that follows the last sweep.
 */
#include "numerics/SvdKernels.h"

#include <algorithm>

namespace {

using LD = long double;

// Sweeps gathered before the queue applies them by itself: enough that
// every row is brought into the cache once for many rotations, few enough
// that the coefficients of all of them stay in the second-level cache.
constexpr size_t kQueueSweeps = 24;

// Replaces (x, y) by (c x + s y, c y - s x). The new x waits in t because the new y still needs
// the old x.
template <class TRot>
inline void Turn(long double& x, long double& y, const TRot& k) {
  const long double c = k.C(), s = k.S();
  const long double t = c * x + s * y;
  y = c * y - s * x;
  x = t;
}

// One sweep along a row: positions p[0], p[Step], ..., p[length * Step];
// rotation q turns positions q and q + 1.
template <int Step, class TRot>
void Wave1(long double* p, int32_t length, const TRot* k0) {
  // x0 carries the value shared by rotations q and q + 1, so each position is loaded once and
  // stored once, when no later rotation touches it.
  long double x0 = p[0];
  for (int32_t q = 0; q < length; ++q) {
    long double x1 = p[(q + 1) * Step];
    Turn(x0, x1, k0[q]);
    p[q * Step] = x0;
    x0 = x1;
  }
  p[length * Step] = x0;
}

// Two sweeps, the second one position behind the first.
template <int Step, class TRot>
void Wave2(long double* p, int32_t length, const TRot* k0, const TRot* k1) {
  long double x0 = p[0], x1 = p[Step];
  Turn(x0, x1, k0[0]);
  for (int32_t q = 1; q < length; ++q) {
    long double x2 = p[(q + 1) * Step];
    // Rotation q - 1 of the second sweep needs positions q - 1 and q as the first sweep leaves
    // them. Position q is finished there only after k0[q], so this order gives the same result as
    // two separate sweeps. Position q - 1 is then final and can be stored.
    Turn(x1, x2, k0[q]);
    Turn(x0, x1, k1[q - 1]);
    p[(q - 1) * Step] = x0;
    x0 = x1;
    x1 = x2;
  }
  // The second sweep lags by one, so its last rotation is still due when the loop ends; with
  // length 1 it is the only one it has.
  Turn(x0, x1, k1[length - 1]);
  p[(length - 1) * Step] = x0;
  p[length * Step] = x1;
}

// Three sweeps, each one position behind the one before (length >= 2).
template <int Step, class TRot>
void Wave3(long double* p, int32_t length, const TRot* k0, const TRot* k1, const TRot* k2) {
  long double x0 = p[0], x1 = p[Step];
  Turn(x0, x1, k0[0]);
  // Position 2 and k0[1] are read without a test, which is why length must be at least 2;
  // BuildGroups forms no group of several sweeps below that.
  long double x2 = p[2 * Step];
  Turn(x1, x2, k0[1]);
  Turn(x0, x1, k1[0]);
  for (int32_t q = 2; q < length; ++q) {
    long double x3 = p[(q + 1) * Step];
    // Within one step the sweeps run in their queue order, each one position lower: k0[q] finishes
    // position q for k1[q - 1], which in turn finishes position q - 1 for k2[q - 2].
    Turn(x2, x3, k0[q]);
    Turn(x1, x2, k1[q - 1]);
    Turn(x0, x1, k2[q - 2]);
    p[(q - 2) * Step] = x0;
    x0 = x1;
    x1 = x2;
    x2 = x3;
  }
  // What the lag leaves over: one rotation of the second sweep and two of the third, again with
  // the earlier sweep first.
  Turn(x1, x2, k1[length - 1]);
  Turn(x0, x1, k2[length - 2]);
  p[(length - 2) * Step] = x0;
  Turn(x1, x2, k2[length - 1]);
  p[(length - 1) * Step] = x1;
  p[length * Step] = x2;
}

// k holds the sweeps one after another, length rotations each, as Pad lays them out. Any count
// other than 1 or 2 is taken as three.
template <int Step, class TRot>
void Wave(long double* p, int32_t length, int32_t sweeps, const TRot* k) {
  switch (sweeps) {
    case 1: Wave1<Step>(p, length, k); break;
    case 2: Wave2<Step>(p, length, k, k + length); break;
    default: Wave3<Step>(p, length, k, k + length, k + 2 * length); break;
  }
}

}  // namespace

// ======================================================================
// Products
// ======================================================================

// The two matrix products keep loops of their own: through one shared
// routine the compiler's allocation of the x87 register stack came out
// loading an operand twice in the inner loop, a third slower.
template <class TA>
void KernelMulTransA(int32_t m, int32_t p, int32_t q, const TA* a, int64_t lda, const LD* b, int64_t ldb, LD* c,
                     int64_t ldc) {
  // Each entry c(i, j) is the dot product of column i of a and column j of b over m rows. Blocks
  // of 2 x 2 entries share their loads of two columns from each side. c is overwritten, and must
  // not overlap b, which is read again for later i.
  int32_t j = 0;
  for (; j + 1 < q; j += 2) {
    const LD* b0 = b + ldb * j;
    const LD* b1 = b0 + ldb;
    int32_t i = 0;
    for (; i + 1 < p; i += 2) {
      const TA* a0 = a + lda * i;
      const TA* a1 = a0 + lda;
      LD s00 = 0.0L, s10 = 0.0L, s01 = 0.0L, s11 = 0.0L;
      for (int32_t r = 0; r < m; ++r) {
        const LD x0 = Wide(a0[r]), x1 = Wide(a1[r]), y0 = b0[r], y1 = b1[r];
        s00 += x0 * y0;
        s10 += x1 * y0;
        s01 += x0 * y1;
        s11 += x1 * y1;
      }
      c[i + ldc * j] = s00;
      c[i + 1 + ldc * j] = s10;
      c[i + ldc * (j + 1)] = s01;
      c[i + 1 + ldc * (j + 1)] = s11;
    }
    if (i < p) {
      const TA* a0 = a + lda * i;
      LD s00 = 0.0L, s01 = 0.0L;
      for (int32_t r = 0; r < m; ++r) {
        const LD x0 = Wide(a0[r]);
        s00 += x0 * b0[r];
        s01 += x0 * b1[r];
      }
      c[i + ldc * j] = s00;
      c[i + ldc * (j + 1)] = s01;
    }
  }
  // With odd q one column of b remains; KernelDots forms its p products.
  if (j < q) KernelDots(m, p, a, lda, b + ldb * j, c + ldc * j);
}

// Subtracts a product from the m x q block c. Here at holds the left factor by rows, k values each
// and ldat apart, so that both operands of the inner loop are read contiguously. The sums start
// from 0 and c is touched once per entry.
template <class TA>
void KernelSubMul(int32_t m, int32_t q, int32_t k, const TA* at, int64_t ldat, const LD* b, int64_t ldb, LD* c,
                  int64_t ldc) {
  int32_t j = 0;
  for (; j + 1 < q; j += 2) {
    const LD* b0 = b + ldb * j;
    const LD* b1 = b0 + ldb;
    LD* c0 = c + ldc * j;
    LD* c1 = c0 + ldc;
    int32_t i = 0;
    for (; i + 1 < m; i += 2) {
      const TA* a0 = at + ldat * i;
      const TA* a1 = a0 + ldat;
      LD s00 = 0.0L, s10 = 0.0L, s01 = 0.0L, s11 = 0.0L;
      for (int32_t t = 0; t < k; ++t) {
        const LD x0 = Wide(a0[t]), x1 = Wide(a1[t]), y0 = b0[t], y1 = b1[t];
        s00 += x0 * y0;
        s10 += x1 * y0;
        s01 += x0 * y1;
        s11 += x1 * y1;
      }
      c0[i] -= s00;
      c0[i + 1] -= s10;
      c1[i] -= s01;
      c1[i + 1] -= s11;
    }
    if (i < m) {
      const TA* a0 = at + ldat * i;
      LD s00 = 0.0L, s01 = 0.0L;
      for (int32_t t = 0; t < k; ++t) {
        const LD x0 = Wide(a0[t]);
        s00 += x0 * b0[t];
        s01 += x0 * b1[t];
      }
      c0[i] -= s00;
      c1[i] -= s01;
    }
  }
  // The last column for odd q, still taking two rows at a time.
  if (j < q) {
    const LD* b0 = b + ldb * j;
    LD* c0 = c + ldc * j;
    int32_t i = 0;
    for (; i + 1 < m; i += 2) {
      const TA* a0 = at + ldat * i;
      const TA* a1 = a0 + ldat;
      LD s00 = 0.0L, s10 = 0.0L;
      for (int32_t t = 0; t < k; ++t) {
        const LD y0 = b0[t];
        s00 += Wide(a0[t]) * y0;
        s10 += Wide(a1[t]) * y0;
      }
      c0[i] -= s00;
      c0[i + 1] -= s10;
    }
    if (i < m) {
      const TA* a0 = at + ldat * i;
      LD s00 = 0.0L;
      for (int32_t t = 0; t < k; ++t) s00 += Wide(a0[t]) * b0[t];
      c0[i] -= s00;
    }
  }
}

// Sets y[j] to the dot product of column j of a with x. Four columns go through together, so x is
// read once for four results; with q = 7 the second loop does the last three.
template <class TA>
void KernelDots(int32_t m, int32_t q, const TA* a, int64_t lda, const LD* x, LD* y) {
  int32_t j = 0;
  for (; j + 3 < q; j += 4) {
    const TA* a0 = a + lda * j;
    const TA* a1 = a0 + lda;
    const TA* a2 = a1 + lda;
    const TA* a3 = a2 + lda;
    LD s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
    for (int32_t i = 0; i < m; ++i) {
      const LD v = x[i];
      s0 += Wide(a0[i]) * v;
      s1 += Wide(a1[i]) * v;
      s2 += Wide(a2[i]) * v;
      s3 += Wide(a3[i]) * v;
    }
    y[j] = s0;
    y[j + 1] = s1;
    y[j + 2] = s2;
    y[j + 3] = s3;
  }
  for (; j < q; ++j) {
    const TA* a0 = a + lda * j;
    LD s0 = 0.0L;
    for (int32_t i = 0; i < m; ++i) s0 += Wide(a0[i]) * x[i];
    y[j] = s0;
  }
}

// Adds the product of a and x to y, so the caller must set y beforehand.
template <class TA>
void KernelGemv(int32_t m, int32_t q, const TA* a, int64_t lda, const LD* x, LD* y) {
  int32_t j = 0;
  for (; j + 3 < q; j += 4) {
    const TA* a0 = a + lda * j;
    const TA* a1 = a0 + lda;
    const TA* a2 = a1 + lda;
    const TA* a3 = a2 + lda;
    const LD u0 = x[j], u1 = x[j + 1], u2 = x[j + 2], u3 = x[j + 3];
    for (int32_t i = 0; i < m; ++i) {
      // y[i] is loaded and stored once for four columns. The columns are added in ascending order,
      // the same order as one column at a time.
      LD t = y[i];
      t += Wide(a0[i]) * u0;
      t += Wide(a1[i]) * u1;
      t += Wide(a2[i]) * u2;
      t += Wide(a3[i]) * u3;
      y[i] = t;
    }
  }
  for (; j < q; ++j) {
    const TA* a0 = a + lda * j;
    const LD u0 = x[j];
    for (int32_t i = 0; i < m; ++i) y[i] += Wide(a0[i]) * u0;
  }
}

#define KV_INSTANTIATE(TA)                                                                                   \
  template void KernelMulTransA<TA>(int32_t, int32_t, int32_t, const TA*, int64_t, const LD*, int64_t, LD*,       \
                                    int64_t);                                                                      \
  template void KernelSubMul<TA>(int32_t, int32_t, int32_t, const TA*, int64_t, const LD*, int64_t, LD*, int64_t); \
  template void KernelDots<TA>(int32_t, int32_t, const TA*, int64_t, const LD*, LD*);                             \
  template void KernelGemv<TA>(int32_t, int32_t, const TA*, int64_t, const LD*, LD*);
// The templates are defined here and not in the header, so another element type needs its own
// line.
KV_INSTANTIATE(LD)
KV_INSTANTIATE(TDoublePair)
#undef KV_INSTANTIATE

bool ToPairs(int32_t count, const LD* from, int64_t stride, TDoublePair* to) {
  // h is x rounded to double and l the rest. An 80-bit value has 64 significant bits, of which h
  // takes 53, so the rest normally fits: 1 + 2^-60 gives h = 1, l = 2^-60. The test fails outside
  // the range of double (2^-1100 gives 0 and 0) and for NaN. On failure the entries before k are
  // already written.
  for (int32_t k = 0; k < count; ++k) {
    const LD x = from[k * stride];
    const double h = static_cast<double>(x);
    const double l = static_cast<double>(x - static_cast<LD>(h));
    if (static_cast<LD>(h) + static_cast<LD>(l) != x) return false;
    to[k] = TDoublePair{h, l};
  }
  return true;
}

// The queue keeps the pointer, not a copy: the block must stay in place until the last Flush. Row
// r starts at data + r * ld.
TRotationQueue::TRotationQueue(long double* data, int32_t rows, int32_t cols, int64_t ld)
    : data_(data), rows_(rows), cols_(cols), ld_(ld) {}

// first is the column of the first rotation's x. Rotation k turns columns first + k and first + k
// + 1 when forward, first - k and first - k - 1 otherwise. Rotations of a sweep not closed by
// EndSweep are dropped here.
void TRotationQueue::BeginSweep(int32_t first, bool forward) {
  first_ = first;
  forward_ = forward;
  pending_.clear();
}

void TRotationQueue::Add(long double c, long double s) {
  pending_.push_back(c);
  pending_.push_back(s);
}

void TRotationQueue::EndSweep() {
  const int32_t count = static_cast<int32_t>(pending_.size() / 2);
  if (count == 0) return;
  // One coefficient that does not split into two doubles makes the whole sweep wide, because a
  // sweep refers to a single array.
  bool exact = true;
  for (long double x : pending_) {
    const double h = static_cast<double>(x);
    const double l = static_cast<double>(x - static_cast<long double>(h));
    if (static_cast<long double>(h) + static_cast<long double>(l) != x) {
      exact = false;
      break;
    }
  }
  TSweep sw;
  // Backward sweeps count positions from the last column, so that start + k rises in both
  // directions and BuildGroups can merge either kind alike. With 6 columns and first = 4, start is
  // 1.
  sw.start = forward_ ? first_ : (cols_ - 1) - first_;
  sw.count = count;
  sw.forward = forward_;
  sw.wide = !exact;
  if (exact) {
    // An index and not a pointer, since the vector may move as it grows.
    sw.offset = pair_.size();
    for (int32_t k = 0; k < count; ++k) {
      const long double c = pending_[2 * static_cast<size_t>(k)], s = pending_[2 * static_cast<size_t>(k) + 1];
      const double ch = static_cast<double>(c), sh = static_cast<double>(s);
      pair_.push_back(TPairRot{ch, static_cast<double>(c - static_cast<long double>(ch)), sh,
                               static_cast<double>(s - static_cast<long double>(sh))});
    }
  } else {
    sw.offset = wide_.size();
    for (int32_t k = 0; k < count; ++k)
      wide_.push_back(TWideRot{pending_[2 * static_cast<size_t>(k)], pending_[2 * static_cast<size_t>(k) + 1]});
  }
  sweeps_.push_back(sw);
  pending_.clear();
  if (sweeps_.size() >= kQueueSweeps) Flush();
}

// Groups of up to three consecutive sweeps of one direction and one kind of
// coefficients, over the union of their positions; a sweep shorter than its
// group is padded with identity rotations (c = 1, s = 0, which change no
// value), as long as the padding adds at most a quarter to the work.
void TRotationQueue::BuildGroups() {
  groups_.clear();
  pairPadded_.clear();
  widePadded_.clear();
  size_t i = 0;
  while (i < sweeps_.size()) {
    const TSweep& a = sweeps_[i];
    // The group covers rotations lo to hi - 1, hence positions lo to hi.
    int32_t lo = a.start, hi = a.start + a.count, k = 1;
    int64_t sum = a.count;
    for (int32_t extra = 1; extra < 3 && i + static_cast<size_t>(extra) < sweeps_.size(); ++extra) {
      const TSweep& b = sweeps_[i + static_cast<size_t>(extra)];
      if (b.forward != a.forward || b.wide != a.wide) break;
      const int32_t nlo = std::min(lo, b.start), nhi = std::max(hi, b.start + b.count);
      const int64_t nsum = sum + b.count;
      // The product is the padded work, nsum the real one. Counts 10 and 8 from the same start pad
      // 2, and 4 * 2 <= 18 joins them; a third sweep of 4 would pad 8, and 32 > 22 ends the group.
      if (nhi - nlo < 2 || 4 * ((extra + 1) * static_cast<int64_t>(nhi - nlo) - nsum) > nsum) break;
      lo = nlo;
      hi = nhi;
      sum = nsum;
      k = extra + 1;
    }
    TGroup g;
    g.start = lo;
    g.length = hi - lo;
    g.sweeps = k;
    g.forward = a.forward;
    g.wide = a.wide;
    if (a.wide) {
      g.offset = widePadded_.size();
      Pad(g, i, wide_, widePadded_, TWideRot{1.0L, 0.0L});
    } else {
      g.offset = pairPadded_.size();
      Pad(g, i, pair_, pairPadded_, TPairRot{1.0, 0.0, 0.0, 0.0});
    }
    groups_.push_back(g);
    i += static_cast<size_t>(k);
  }
}

// Appends g.length rotations per sweep. For a group with start 2 and length 6, a sweep with start
// 3 and count 4 becomes one, its four rotations, one. The start difference is never negative, as
// g.start is the least start in the group.
template <class TRot>
void TRotationQueue::Pad(const TGroup& g, size_t firstSweep, const std::vector<TRot>& from, std::vector<TRot>& to,
                         TRot one) {
  for (int32_t s = 0; s < g.sweeps; ++s) {
    const TSweep& sw = sweeps_[firstSweep + static_cast<size_t>(s)];
    const size_t base = to.size();
    to.resize(base + static_cast<size_t>(g.length), one);
    std::copy(from.begin() + static_cast<std::ptrdiff_t>(sw.offset),
              from.begin() + static_cast<std::ptrdiff_t>(sw.offset + static_cast<size_t>(sw.count)),
              to.begin() + static_cast<std::ptrdiff_t>(base + static_cast<size_t>(sw.start - g.start)));
  }
}

void TRotationQueue::Flush() {
  if (sweeps_.empty()) return;
  BuildGroups();
  // Row by row: a row stays in the first-level cache for all the groups.
  for (int32_t r = 0; r < rows_; ++r) {
    long double* row = data_ + static_cast<int64_t>(r) * ld_;
    // Groups must run in queue order, since rotations that share a column do not commute. Rows are
    // independent: a rotation mixes two values of the same row.
    for (const TGroup& g : groups_) {
      if (g.forward) {
        long double* p = row + g.start;
        if (g.wide)
          Wave<1>(p, g.length, g.sweeps, widePadded_.data() + g.offset);
        else
          Wave<1>(p, g.length, g.sweeps, pairPadded_.data() + g.offset);
      } else {
        // Undoes the mirrored numbering: position g.start is column cols_ - 1 - g.start, and Step
        // -1 walks down from there.
        long double* p = row + (cols_ - 1 - g.start);
        if (g.wide)
          Wave<-1>(p, g.length, g.sweeps, widePadded_.data() + g.offset);
        else
          Wave<-1>(p, g.length, g.sweeps, pairPadded_.data() + g.offset);
      }
    }
  }
  // The offsets in sweeps_ point into pair_ and wide_, so the three are emptied together.
  sweeps_.clear();
  pair_.clear();
  wide_.clear();
}
