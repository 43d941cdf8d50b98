#pragma once
// Built-ins on tables: tabulating an expression, reading a table from a
// number file, the grid's indices and bounds (some assignable), argument and
// index conversion, roots, extrema and integrals of one-dimensional tables
// with the lists of all roots and extrema, and the conversions between
// tables and arrays. Roots and extrema use the tabulated values with linear
// interpolation between grid points.
#include <cstdint>
#include <vector>

#include "core/objects/KMdObjs.h"
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// ---- shared with the table processing nodes of the numerical mathematics

// The table (array) that a node designates; error 29 (an array: 67) at the
// node when it designates none, 111 for a table without its values.
Tabl& TableOfNode(TNode* n);
Arrr& ArrayOfNode(TNode* n);
// Error 37 at the node when the table is two-dimensional.
void RequireOneDimensional(const Tabl& t, TNode* at);
// Makes the table one-dimensional with these values on the grid from x0 to
// x1 (step dx), the first index ix0; the y fields are left as they are.
void StoreOneDimensional(Tabl& t, std::vector<long double>& values, int32_t ix0, long double x0,
                         long double x1, long double dx);
// The fractional grid index of x; the first index for a table of one point.
long double IndexOfArgument(Tabl& t, long double x);
// After a computation that began with ClearFpFaults: a floating-point fault
// becomes error 88 (invalid operation), 16 (division by zero) or 89
// (overflow) at the node.
void RaiseIfFpFault(TNode& node);
// The array emptied, then, when there are values, a one-dimensional number
// array 1..count of them.
void FillNumberList(Arrr& a, const std::vector<long double>& values);

// ---- table creation

// table, expression, x variable, x range (a, b, n, or a, b, i0, i1 by the
// range node's parameter 2 or 1), and for parameter 2 the y variable and
// range. Tabulates the expression; the variables get their values back.
class TTableCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// table, file name, format (parameter 1 text, 2 integers, 3 extended), and
// for parameter 2 options (parameter 1 row length, 2 columns a..b, 3 rows
// a..b) applied in their order.
class TTblFileCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// ---- grid facts. Parameters up to 10 take the dimension as the second
// child; above 10 the table must be one-dimensional and the variant is the
// parameter less 10.

// Variants 1, 2 the point count; 3, 4 the first index; 5, 6 the last index.
// 2, 4 and 6 take a last child: a range node (u, w; parameter 1) whose grid
// points are counted or named, or (parameter 2) the whole grid. The first
// and the last index are assignable (variants 3 and 5): the grid stays.
class TIndFncNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override;
    void SetValue(long double v) override;
};

// Variant 1: the fractional index of an argument; 2: the argument of a
// (fractional) index.
class TArgFncNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// Variant 1 the grid's first argument, 2 its last; assignable (the step
// follows).
class TBndFncNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override;
    void SetValue(long double v) override;
};

// 1 or 2.
class TDimNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// ---- roots, extrema and integrals of one-dimensional tables. The second
// child is a range node; by its parameter it holds: 1 lo, hi; 2 c, lo, hi;
// 3 c; 4 nothing (the whole grid, c = 0). The functions work on T(x) + c
// (roots and integrals only). A range from a high to a low bound is scanned
// downwards.

// Parameter 1 the first root, 2 the k-th (third child k), 3 the number of
// roots.
class TRootNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// Parameter 1 the least value, 2 the value at the k-th local minimum, 3 the
// argument of the least value, 4 the argument of the k-th local minimum,
// 5 the number of local minima; k is the third child. TTabMaxNode the same
// for maxima.
class TTabMinNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};
class TTabMaxNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TIntegralNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The arguments of all roots, or of all local minima (maxima); parameter 1
// of the extremum lists gives the values there instead. Nothing found: the
// array is left without dimensions.
class TRootsNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};
class TMinsNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};
class TMaxsNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};

// ---- tables and arrays

// A number array of the table's values: 1..nx, or 1..nx, 1..ny.
class TTabToArrayNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};

// A table of a one- or two-dimensional number array's values, every one
// defined, with indices and arguments 1, 2, 3 ... in each dimension.
class TArrayToTab : public TTabNode {
public:
    using TTabNode::TTabNode;
    void FillTable(Tabl& t) override;
};

// The grammar actions of this unit.
TActionTable TableFunctionActions();

} // namespace kv
