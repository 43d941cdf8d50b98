// Graded and structured test matrices for the singular value decomposition
// and the operations built on it: the kinds on which a bidiagonal QR
// iteration whose shift is lost against the largest value, or whose
// convergence test is absolute, stalls.
//   - "graded n 1e-k": Q1 diag(s) Q2^T, n x n, with s log-spaced from 1 down
//     to 1e-k and Q1, Q2 products of n random Householder reflectors;
//   - "randdiag n": a random n x n matrix times diag(1 ... 1e-10) (columns
//     graded);
//   - "hadamard 64": Q diag(s) Q with Q = H/8 for the 64 x 64 Sylvester
//     Hadamard matrix H (so Q is symmetric and orthogonal) and s log-spaced
//     from 1.5 down to 2.3e-10.
// Sigma holds the singular values the construction aims at (empty when not
// known); the stored matrix is the product rounded to 80 bits, whose exact
// singular values differ from them by a few units of rounding of s(1).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/Matrix.h"

namespace graded {

// Deterministic uniform numbers in [-1, 1) (splitmix64).
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : state_(seed) {}
  long double Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<long double>(z >> 11) * 0x1p-52L - 1.0L;
  }

 private:
  uint64_t state_;
};

struct TCase {
  std::string Name;
  TMyMatrix A;
  std::vector<long double> Sigma;  // descending; empty when not known
};

// m := H_n ... H_1 m (left) or m H_1 ... H_n (right), H_k = I - 2 v v^T / v^T v
// with random v.
inline void ApplyRandomReflectors(TMyMatrix& m, TRandom& rng, bool left) {
  const int32_t n = m.Rows();
  std::vector<long double> v(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    long double vv = 0.0L;
    for (long double& x : v) {
      x = rng.Next();
      vv += x * x;
    }
    if (left) {
      for (int32_t j = 0; j < n; ++j) {
        long double d = 0.0L;
        for (int32_t i = 0; i < n; ++i) d += v[static_cast<size_t>(i)] * m.At(i, j);
        d = 2.0L * d / vv;
        for (int32_t i = 0; i < n; ++i) m.At(i, j) -= d * v[static_cast<size_t>(i)];
      }
    } else {
      for (int32_t i = 0; i < n; ++i) {
        long double d = 0.0L;
        for (int32_t j = 0; j < n; ++j) d += m.At(i, j) * v[static_cast<size_t>(j)];
        d = 2.0L * d / vv;
        for (int32_t j = 0; j < n; ++j) m.At(i, j) -= d * v[static_cast<size_t>(j)];
      }
    }
  }
}

// s_i = top * (bottom/top)^(i/(n-1)), i = 0 .. n-1.
inline std::vector<long double> LogSpaced(int32_t n, long double top, long double bottom) {
  std::vector<long double> s(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    s[static_cast<size_t>(i)] = top * std::pow(bottom / top, static_cast<long double>(i) / static_cast<long double>(n - 1));
  return s;
}

inline TCase GradedCase(int32_t n, int k) {
  TCase c{"graded " + std::to_string(n) + " 1e-" + std::to_string(k), TMyMatrix(n, n),
          LogSpaced(n, 1.0L, std::pow(10.0L, static_cast<long double>(-k)))};
  for (int32_t i = 0; i < n; ++i) c.A.At(i, i) = c.Sigma[static_cast<size_t>(i)];
  TRandom rng(static_cast<uint64_t>(1000 * n + k));
  ApplyRandomReflectors(c.A, rng, true);
  ApplyRandomReflectors(c.A, rng, false);
  return c;
}

inline TCase RandDiagCase(int32_t n) {
  TCase c{"randdiag " + std::to_string(n), TMyMatrix(n, n), {}};
  TRandom rng(static_cast<uint64_t>(7 + n));
  const std::vector<long double> d = LogSpaced(n, 1.0L, 1e-10L);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) c.A.At(i, j) = rng.Next() * d[static_cast<size_t>(j)];
  return c;
}

inline TCase HadamardCase() {
  const int32_t n = 64;
  TCase c{"hadamard 64", TMyMatrix(n, n), LogSpaced(n, 1.5L, 2.3e-10L)};
  TMyMatrix q(n, n), qd(n, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) q.At(i, j) = (__builtin_popcount(static_cast<unsigned>(i & j)) & 1) ? -0.125L : 0.125L;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) qd.At(i, j) = q.At(i, j) * c.Sigma[static_cast<size_t>(j)];
  c.A = qd.Multiply(q);
  return c;
}

// The families, each built once and only when a test asks for it (the
// tests of each family run as processes of their own).
enum class TFamily { Graded50, Graded100, Structured };

inline const char* FamilyName(TFamily f) {
  switch (f) {
    case TFamily::Graded50: return "Graded50";
    case TFamily::Graded100: return "Graded100";
    default: return "Structured";
  }
}

inline const std::vector<TCase>& Cases(TFamily f) {
  static std::vector<TCase> cache[3];
  std::vector<TCase>& v = cache[static_cast<int>(f)];
  if (v.empty()) {
    if (f == TFamily::Structured) {
      v.push_back(RandDiagCase(100));
      v.push_back(RandDiagCase(200));
      v.push_back(HadamardCase());
    } else {
      for (int k = 10; k <= 18; ++k) v.push_back(GradedCase(f == TFamily::Graded50 ? 50 : 100, k));
    }
  }
  return v;
}

inline const TFamily kAllFamilies[] = {TFamily::Graded50, TFamily::Graded100, TFamily::Structured};

}  // namespace graded
