#pragma once
// Built-ins that evaluate an expression repeatedly while they drive a
// variable of the program: the definite integral and the root of a function
// of one variable, sums and products over a counting variable, and the
// conditional expression. The driven variable gets its old value back when
// the node is done.
#include <cmath>
#include <limits>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"

namespace kv {

// Puts a driven variable's 80-bit value back when the node is left, in every
// case.
class TKeepValue {
public:
    explicit TKeepValue(long double* v) : var_(v), saved_(*v) {}
    ~TKeepValue() { *var_ = saved_; }
    TKeepValue(const TKeepValue&) = delete;
    TKeepValue& operator=(const TKeepValue&) = delete;
private:
    long double* var_;
    long double saved_;
};

// The loop of a sum or product: body(x) for every value of the loop
// variable. A whole-number loop takes first and last in [-2147483647,
// 2147483647], rounded, and counts up, or down when last is below first; a
// real loop goes from first towards last by the step, read in [0, 1e4500].
// A step that cannot change the value (0, or too small for it) is error 18
// at the step node: the smallest step that would is the bound.
template <class Body>
void ForEachLoopValue(bool real, TNode* first, TNode* last, TNode* step, Body&& body)
{
    if (!real) {
        const long double a = std::nearbyint(GetNumberInRange(first, -2147483647.0L, 2147483647.0L));
        const long double b = std::nearbyint(GetNumberInRange(last, -2147483647.0L, 2147483647.0L));
        if (b >= a)
            for (long double i = a; i <= b; i += 1.0L) body(i);
        else
            for (long double i = a; i >= b; i -= 1.0L) body(i);
        return;
    }
    const long double a = first->GetNumber();
    const long double b = last->GetNumber();
    const long double s = GetNumberInRange(step, 0.0L, 1e4500L);
    const bool up = a <= b;
    long double x = a;
    while (up ? x <= b : x >= b) {
        body(x);
        const long double next = up ? x + s : x - s;
        if (next == x) {
            const long double to = up ? std::numeric_limits<long double>::infinity()
                                      : -std::numeric_limits<long double>::infinity();
            TErrorState& e = Kv().Err;
            e.RangeLow = std::fabs(std::nextafter(x, to) - x);
            e.RangeHigh = 1e4500L;
            e.RangeValue = s;
            RaiseError(step->Text(), step->Position() + 1, kErrRange);
        }
        x = next;
    }
}

// integrand, variable (GetRef gives its value), a, b, number of steps.
// Parameter 1: the integral by Simpson's rule; other: a root by bisection.
class TIntNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// term, variable (assignable), first, last, then by parameter:
// 1 integer sum; 2 integer sum, condition; 3 real sum, step; 4 real sum,
// step, condition; 5 integer product; 6 integer product, condition.
class TSumMultNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// condition 1, value 1, condition 2, value 2, ..., optionally a default.
class TCaseNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The grammar actions of this unit.
TActionTable IntegralActions();

} // namespace kv
