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
#include "core/nodes/KOperands.h"
#include "core/nodes/KSteps.h"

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
// real loop goes from first towards last by the step, read in [the
// smallest positive number, 1e4500], taking first + k * step
// (core/nodes/KSteps.h). A step that cannot change the value (0, or too
// small for it) at an end of the range is error 18 at the step node: the
// smallest step that would is the bound; an infinite end is error 18 at its
// node.
template <class Body>
void ForEachLoopValue(bool real, TNode* first, TNode* last, TNode* step, Body&& body)
{
    if (!real) {
        const int64_t a = RoundedToInt64(GetNumberInRange(first, -2147483647.0L, 2147483647.0L));
        const int64_t b = RoundedToInt64(GetNumberInRange(last, -2147483647.0L, 2147483647.0L));
        if (b >= a)
            for (int64_t i = a; i <= b; ++i) body(static_cast<long double>(i));
        else
            for (int64_t i = a; i >= b; --i) body(static_cast<long double>(i));
        return;
    }
    const long double a = first->GetNumber();
    const long double b = last->GetNumber();
    // A step that cannot move the value at all (0 or below) names the same
    // range as one too small for it: from the smallest step that would.
    const long double s = GetNumberInRange(step, std::numeric_limits<long double>::denorm_min(), 1e4500L);
    const bool up = a <= b;
    const TRealSteps steps(a, b, up ? s : -s, up, s, *first, *last, *step, false);
    for (int64_t k = 0;; ++k) {
        const long double x = steps.Value(a, k);
        if (!steps.InRange(x)) return;
        body(x);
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
