// The generalized hypergeometric series
//   pFq(a_1..a_p; b_1..b_q; x) = sum_{n>=0} (a_1)_n ... (a_p)_n / ((b_1)_n ... (b_q)_n) x^n / n!
// for real parameters and a real x, summed term by term in 80-bit arithmetic.
#pragma once

#include <span>

// How a summation ended.
enum class THyperStatus {
  Converged,   // Value holds the sum
  NoConvergence,  // the series diverges, needs more than kHyperMaxTerms terms, or
                  // its terms cancel so much that the sum keeps too few digits
  MathFault,   // a floating-point fault (a term overflowed, a lower parameter is
               // 0 or a negative integer); the fault flag is left raised
};

struct THyperResult {
  long double Value = 0.0L;
  THyperStatus Status = THyperStatus::Converged;
  int Terms = 0;  // the terms added after the leading 1
};

// The series stops with NoConvergence after this many terms.
inline constexpr int kHyperMaxTerms = 2001;
// It also stops so when the rounding errors of its terms, sum |t_n| * 2^-64
// per operation of a term, exceed this part of the sum: fewer than about 13
// significant digits would be left (as in 0F0(;;-23) = exp(-23), whose
// largest term is 4e8 times the result).
inline constexpr long double kHyperMaxRelativeError = 1e-13L;

// The sum S = 1 + t_1 + t_2 + ..., each term formed from the previous one:
// t_(n+1) = t_n x / (n+1) times the factors (a_i + n) and 1 / (b_j + n), which
// are applied one at a time, a divisor while |t| > 1 and a multiplier while
// |t| <= 1 (as long as either kind is left), so that the partial products
// stay near 1. The sum ends when a term is 0 or below 2^-64 of the sum. A sum
// beyond 1e9 whose last two terms differ in sign (growing alternating terms)
// ends with NoConvergence.
THyperResult HypergeometricPFQ(std::span<const long double> a, std::span<const long double> b, long double x);
