// Kernels of the singular value decomposition that decide its speed on
// large matrices: the plane rotations of the QR iteration, gathered and
// applied to the singular vectors in waves, and the 2 x 2 register-blocked
// products that the blocked Householder reductions are made of. All
// arithmetic is 80-bit; x87 loads and stores of 80-bit values cost several
// times an addition, so the kernels are laid out to keep values in the
// eight registers of the unit for as many operations as they can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------- products
//
// Column-major operands with leading dimensions; every sum starts from 0
// and runs over its index in ascending order. The matrix products work on
// 2 x 2 blocks of the result held in registers, so that each operand loaded
// serves two multiplications.
//
// The first operand of each kernel may also come as a block of TDoublePair:
// 80-bit values held exactly as sums of two doubles, which load at a
// fraction of the cost of an 80-bit value; the results are the same.

struct TDoublePair {
  double hi, lo;
};

inline long double Wide(long double x) { return x; }
inline long double Wide(const TDoublePair& x) { return static_cast<long double>(x.hi) + static_cast<long double>(x.lo); }

// to[k] = from[k * stride] as a pair, k < count; false (to undefined) when
// some value has no exact pair: beyond the range of doubles, or below
// about 2^-1011 in magnitude and not 0.
bool ToPairs(int32_t count, const long double* from, int64_t stride, TDoublePair* to);

// C = A^T B: A m x p, B m x q, C p x q.
template <class TA>
void KernelMulTransA(int32_t m, int32_t p, int32_t q, const TA* a, int64_t lda, const long double* b, int64_t ldb,
                     long double* c, int64_t ldc);

// C -= A B: A m x k given by its rows (A(i, t) at at[t + ldat * i]), B k x q,
// C m x q; each element of C takes one subtraction of its whole sum.
template <class TA>
void KernelSubMul(int32_t m, int32_t q, int32_t k, const TA* at, int64_t ldat, const long double* b, int64_t ldb,
                  long double* c, int64_t ldc);

// y(j) = sum over i of A(i, j) x(i), j < q: A m x q.
template <class TA>
void KernelDots(int32_t m, int32_t q, const TA* a, int64_t lda, const long double* x, long double* y);

// y(i) += sum over j of A(i, j) x(j), i < m: A m x q. The sum of each y(i)
// starts from its old value and runs over j ascending.
template <class TA>
void KernelGemv(int32_t m, int32_t q, const TA* a, int64_t lda, const long double* x, long double* y);

// ---------------------------------------------------------------- rotations

// Plane rotations of adjacent columns of a matrix stored row by row
// (element (r, c), 0-based, at data[r * ld + c]), gathered sweep by sweep
// and applied later. A rotation (c, s) of the columns X and Y makes
// X' = c X + s Y and Y' = c Y - s X, elementwise in each row, rounded as
// written. A forward sweep's k-th rotation turns the columns (X, Y) =
// (first + k, first + k + 1), a backward sweep's (first - k, first - k - 1);
// the rotations of a sweep follow one another and the sweeps follow one
// another in the order they were added.
//
// Flush applies what was gathered: each row in turn, up to three sweeps at
// once as a wave (the later sweeps one column behind the earlier), so that
// a row stays in the cache for all of them and each of its elements is
// loaded and stored once per three rotations. Every element goes through
// the same operations in the same order as with the rotations applied one
// by one, so the results are the same to the last bit (a zero may change
// its sign). The queue flushes itself when it holds enough sweeps.
class TRotationQueue {
 public:
  TRotationQueue(long double* data, int32_t rows, int32_t cols, int64_t ld);
  TRotationQueue(const TRotationQueue&) = delete;
  TRotationQueue& operator=(const TRotationQueue&) = delete;

  void BeginSweep(int32_t first, bool forward);
  void Add(long double c, long double s);
  void EndSweep();
  void Flush();

 private:
  // Coefficients as exact sums of two doubles (two fast loads and an exact
  // addition replace a slow 80-bit load), or as 80-bit values for a sweep
  // with a coefficient that two doubles do not hold exactly (one below
  // about 2^-1011 in magnitude).
  struct TPairRot {
    double ch, cl, sh, sl;
    long double C() const { return static_cast<long double>(ch) + static_cast<long double>(cl); }
    long double S() const { return static_cast<long double>(sh) + static_cast<long double>(sl); }
  };
  struct TWideRot {
    long double c, s;
    long double C() const { return c; }
    long double S() const { return s; }
  };
  struct TSweep {
    int32_t start;   // position of the first X (positions run along the sweep)
    int32_t count;   // number of rotations
    bool forward;
    bool wide;
    size_t offset;  // of the first rotation in pair_ or wide_
  };
  struct TGroup {
    int32_t start, length;  // positions [start, start + length) of X
    int32_t sweeps;         // 1 to 3
    bool forward, wide;
    size_t offset;  // of the padded coefficients: sweeps x length
  };

  void BuildGroups();
  template <class TRot>
  void Pad(const TGroup& g, size_t firstSweep, const std::vector<TRot>& from, std::vector<TRot>& to, TRot one);

  long double* data_;
  int32_t rows_, cols_;
  int64_t ld_;
  std::vector<TSweep> sweeps_;
  std::vector<long double> pending_;  // c, s of the open sweep
  int32_t first_ = 0;
  bool forward_ = true;
  std::vector<TPairRot> pair_, pairPadded_;
  std::vector<TWideRot> wide_, widePadded_;
  std::vector<TGroup> groups_;
};
