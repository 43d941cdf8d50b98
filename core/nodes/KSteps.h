#pragma once
// Loops over a range in real steps: for x = a..b step d, and the real sums
// and products. The k-th value is a + k*d, computed, not accumulated, and
// the last value is taken when it lies beyond b by no more than the rounding
// those values carry (a few units in the last place of the range's largest
// end): for x = 0..1 step 0.1 makes 11 passes. A step that cannot change
// the value at an end of the range would never reach the other one: error
// 18 at the step, with the steps that would as its range.
#include <cstdint>

#include "core/nodes/KNodes.h"

namespace kv {

// The smallest change of the 80-bit number x upwards (up) or downwards.
long double Spacing(long double x, bool up);

class TRealSteps {
public:
    // From a towards b by d, upwards (d >= 0) or downwards (d <= 0). Errors
    // 18: at stepNode when d cannot move the value at a or, for a finite b,
    // at b (d = 0 included), with the value shown, the step as the program
    // gave it; at firstNode for an a that is not finite, at lastNode for a b
    // that is not finite unless endless (then the loop runs until it is
    // left). With a NaN no value is in the range.
    TRealSteps(long double a, long double b, long double d, bool up, long double shown, const TNode& firstNode,
               const TNode& lastNode, const TNode& stepNode, bool endless);
    // The k-th value from base (a, or where a loop went on from).
    long double Value(long double base, int64_t k) const { return base + static_cast<long double>(k) * d_; }
    bool InRange(long double x) const { return up_ ? x <= limit_ : x >= limit_; }

private:
    long double d_;
    long double limit_;
    bool up_;
};

} // namespace kv
