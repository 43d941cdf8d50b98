#pragma once
// Built-ins that compute on tables: natural cubic splines (built into a
// table of second derivatives, then evaluated), cubic B-spline curves, the
// least-squares line, sliding-window averages, the FFT and its inverse, and
// the numerical derivative of an expression.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// Parameter 1: the spline through the points (A's values, Y's values), Y the
// second child; other: through A's values on A's grid. The filled table gets
// A's grid and the second derivatives at its points.
class TBuildSplineTbl : public TTabNode {
public:
    using TTabNode::TTabNode;
    void FillTable(Tabl& t) override;
};

// Parameter 3: X, Y, M, x (the points' abscissae, ordinates and second
// derivatives); other: Y, M, x on Y's grid (parameter 1 takes Y itself as M).
class TCalcSplineFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// Y, x. Parameter 1: the B-spline curve with Y's values as control points;
// other: with prefiltered control points.
class TCalcBSplineFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// Y, a, X, b, the sigma holder (parameter 1: children sigma a and sigma b),
// then the range: parameter 1 first and last index, 2 two arguments of the
// grid, 3 a window xlow, xhigh, ylow, yhigh on the values, 4 all points.
// Fits y = a x + b to the points (X[k], Y[k]).
class TLSMNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// A, B, MA, MB, the slope holder (parameter 1: the slope table), the range
// (parameter 1 first and last index, 2 two arguments, 3 all points), the
// window width. The means of A and B and the slope dB/dA over every window
// of that many neighbouring points.
class TAvrNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// T, Re, Im. Parameter 1: the cosine and sine coefficients of T's first
// 2^k values (T has 2^k + 1 points) into Re and Im; other: T from them.
class TFftNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// f, the variable v, x, h: (f(x + h) - f(x - h)) / 2h, one-sided where f
// has no value on one side.
class TDiffNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The grammar actions of this unit.
TActionTable TableMathActions();

} // namespace kv
