// The generalized hypergeometric series.
#include "numerics/SpecFunc_Hyper.h"

#include <cmath>

namespace {

constexpr long double kUnit = 0x1p-64L;  // the rounding unit of an 80-bit operation

}  // namespace

THyperResult HypergeometricPFQ(std::span<const long double> a, std::span<const long double> b, long double x) {
  THyperResult r;
  const size_t p = a.size(), q = b.size();
  long double sum = 1.0L, previous = 1.0L, absSum = 1.0L;
  for (int n = 0;; ++n) {
    const long double fn = static_cast<long double>(n);
    long double t = previous * x / (fn + 1.0L);
    size_t i = 0, j = 0;
    while (i < p || j < q) {
      const bool divide = j < q && (std::fabs(t) > 1.0L || i >= p);
      if (divide)
        t /= b[j++] + fn;
      else
        t *= a[i++] + fn;
    }
    r.Terms = n + 1;
    if (!std::isfinite(t)) {
      r.Status = THyperStatus::MathFault;
      return r;
    }
    sum += t;
    absSum += std::fabs(t);
    if (t == 0.0L || std::fabs(t) <= kUnit * std::fabs(sum)) break;
    if (std::fabs(sum) > 1e9L && previous * t < 0.0L) {
      r.Status = THyperStatus::NoConvergence;
      return r;
    }
    if (n >= kHyperMaxTerms - 1 || std::isnan(sum)) {
      r.Status = THyperStatus::NoConvergence;
      return r;
    }
    previous = t;
  }
  // Every term carries the rounding of its p + q + 2 operations and of its
  // addition; what the sum has left must stand above that.
  const long double error = absSum * static_cast<long double>(p + q + 3) * kUnit;
  if (!(error <= kHyperMaxRelativeError * std::fabs(sum))) {
    r.Status = THyperStatus::NoConvergence;
    return r;
  }
  r.Value = sum;
  return r;
}
