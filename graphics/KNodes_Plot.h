#pragma once
// The plot statements of the language: clear and replot, the curves of
// tables, expressions and parametric pairs, maps and surfaces of tables and
// of expressions of two variables, single points and frames, the plot,
// map and surface styles, the sizes of the plot styles, the bounds and the
// 3-D view. Every node acts on the graph that commands address
// (CommandGraph, graphics/KNodes_Figure.h) through the entry points of the
// graph component; none keeps state of its own between runs.
//
// Running variables are saved before a plot evaluates its expressions and
// get their old values back when it ends, also when it ends with an error.
// A grid of n points from a to b is visited as a, a + h, ... with the last
// point set to b exactly.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

class TClearNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TReplotNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Table T between a and b: children T, argument name, running name, a, b.
class TPlotCom1 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The whole one-dimensional table.
class TPlotCom2a : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The map (or surface) of a whole two-dimensional table.
class TPlotCom2b : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// x from table X, y from table Y.
class TPlotCom3 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// x from T's values, y = f at t = T's grid points between a and b: children
// T, t, f, t, a, b.
class TPlotCom4 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// As TPlotCom4 over the whole table: children T, t, f.
class TPlotCom5 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The map of the part of a two-dimensional table inside two ranges:
// children T, first and second argument names, x name, x from, x to, y
// name, y from, y to.
class TPlotCom6 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// f(x) at n points: children f, x, a, b, n.
class TPlotCom7 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The map of f(x, y) on an nx by ny grid: children f, x, x from, x to, nx,
// y, y from, y to, ny.
class TPlotCom8 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// x = fx(t), y = fy(t) at n points: children fx, fy, t, a, b, n.
class TPlotCom9 : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Parameter 1 the plot style (1..4), 2 the map style (1..4), 3 the surface
// style (1..2) of what is plotted next.
class TSetStyleNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Parameter 10 + k: the size of plot style k relative to the plot area, in
// percent (0..50); 20 + k: in pixels.
class TSetSizeNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Parameter 1: x and y bounds, 2: also z, 3: all automatic. Each bound child
// is the automatic marker (parameter 1) or holds the value as its child.
class TBoundsNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Side (1 left, 2 right) and view (1 front, 2 left, 3 back, 4 right) of
// surfaces.
class TAxes3dNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Parameter 1 a point (x, y); 2 removes the n-th plot object; 3 a point that
// is not drawn (the next point joins it); 4 a frame with the opposite
// corners (x1, y1) and (x2, y2).
class TPutNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The grammar actions of the plot statements.
TActionTable PlotActions();

} // namespace kv
