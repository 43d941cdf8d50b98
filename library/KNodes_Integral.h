#pragma once
// Built-ins that evaluate an expression repeatedly while they drive a
// variable of the program: the definite integral and the root of a function
// of one variable, sums and products over a counting variable, and the
// conditional expression. The driven variable gets its old value back when
// the node is done.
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
