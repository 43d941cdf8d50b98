// Numbers carried as the unevaluated sum hi + lo of two 80-bit values (about
// 128 significant bits), for the few places where a result must be known to
// far better than 80-bit rounding: the phases of oscillating functions at
// large arguments and the reduction of arguments by a period. Error-free
// transformations after Dekker and Knuth; they need round-to-nearest and no
// contraction of a * b + c (the build uses -ffp-contract=off), and operands
// below about 1e4920 in magnitude (the splitting multiplies by 2^32 + 1).
#pragma once

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double required");

struct TPair {
  long double hi = 0.0L;
  long double lo = 0.0L;
};

// a + b exactly, |a| >= |b| or a = 0.
inline TPair PairQuickSum(long double a, long double b) {
  const long double s = a + b;
  return TPair{s, b - (s - a)};
}

// a + b exactly.
inline TPair PairSum(long double a, long double b) {
  const long double s = a + b;
  const long double bb = s - a;
  return TPair{s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly (Dekker's product; the 64-bit significands split in halves
// of 32 bits).
inline TPair PairProduct(long double a, long double b) {
  constexpr long double kSplit = 4294967297.0L;  // 2^32 + 1
  const long double p = a * b;
  const long double ta = kSplit * a, tb = kSplit * b;
  const long double ah = ta - (ta - a), al = a - ah;
  const long double bh = tb - (tb - b), bl = b - bh;
  return TPair{p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline TPair PairNeg(TPair a) { return TPair{-a.hi, -a.lo}; }

inline TPair PairAdd(TPair a, TPair b) {
  TPair s = PairSum(a.hi, b.hi);
  const TPair t = PairSum(a.lo, b.lo);
  s.lo += t.hi;
  s = PairQuickSum(s.hi, s.lo);
  s.lo += t.lo;
  return PairQuickSum(s.hi, s.lo);
}

inline TPair PairAdd(TPair a, long double b) { return PairAdd(a, TPair{b, 0.0L}); }

inline TPair PairMul(TPair a, TPair b) {
  TPair p = PairProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return PairQuickSum(p.hi, p.lo);
}

inline TPair PairMul(TPair a, long double b) {
  TPair p = PairProduct(a.hi, b);
  p.lo += a.lo * b;
  return PairQuickSum(p.hi, p.lo);
}

inline TPair PairDiv(TPair a, TPair b) {
  const long double q1 = a.hi / b.hi;
  const TPair r = PairAdd(a, PairNeg(PairMul(b, q1)));
  const long double q2 = r.hi / b.hi;
  const TPair r2 = PairAdd(r, PairNeg(PairMul(b, q2)));
  const long double q3 = r2.hi / b.hi;
  return PairAdd(PairQuickSum(q1, q2), q3);
}

// Square root of a >= 0 (one Newton step from the 80-bit root).
inline TPair PairSqrt(TPair a) {
  if (!(a.hi > 0.0L)) return TPair{std::sqrt(a.hi), 0.0L};
  const long double r = std::sqrt(a.hi);
  const TPair e = PairAdd(a, PairNeg(PairProduct(r, r)));
  return PairQuickSum(r, e.hi / (2.0L * r));
}

// cos(a) and sin(a) of a = hi + lo: the library's sine and cosine of hi (they
// reduce any argument exactly), turned by the small remainder lo.
inline void PairCosSin(TPair a, long double& c, long double& s) {
  const long double ch = std::cos(a.hi), sh = std::sin(a.hi);
  const long double cl = std::cos(a.lo), sl = std::sin(a.lo);
  c = ch * cl - sh * sl;
  s = sh * cl + ch * sl;
}
