/*
 * Creates tables by sampling expressions or loading number files, reads and changes their grids,
 * and searches one-dimensional tables for roots, extrema and integrals. Most methods resolve the
 * table through TableOfNode, which refuses one whose values do not match its grid. TAxis converts
 * between arguments and fractional indices; scans turn a range node into a TScan and report hits
 * to a callback, which counts, picks the k-th hit or collects them all. The action functions check
 * the shape of the child nodes before a node is built, and the methods depend on those shapes.
 * Floating-point flags are cleared before a computation and tested after it.
 */
#include "library/KNodes_Tables.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/files/Utils_file.h"
#include "library/KNodes_Integral.h"
#include "library/TableFile.h"

namespace kv {

namespace {

// Held as a long double so that limits such as kIntLimit - n are formed without integer overflow.
constexpr long double kIntLimit = 2147483647.0L;

long double Rounded(long double v) { return std::nearbyint(v); } // ties to even

// The range test sees the unrounded number, so 0.8 is refused for a lower limit of 1 although it
// would round to 1.
long double RoundedIn(TNode* n, long double lo, long double hi) { return Rounded(GetNumberInRange(n, lo, hi)); }

// One axis of a table: its point count, first index and bounds, and step.
struct TAxis {
    // The members are references into the table: assigning to them changes the table itself, and a
    // TAxis must not outlive it.
    int32_t& n;
    int32_t& i0;
    long double& v0;
    long double& v1;
    long double& d;

    // The fractional index of an argument, measured from the ends of the
    // grid so that its ends give whole indices exactly.
    long double ToIndex(long double x) const
    {
        // One point or equal bounds would divide by zero, so the first index stands for any
        // argument.
        if (n < 2 || v1 == v0) return i0;
        // With bounds 0 and 10, 11 points and first index 1, the argument 2.5 gives 0.25 * 10 + 1
        // = 3.5.
        return (x - v0) / (v1 - v0) * static_cast<long double>(n - 1) + i0;
    }
    long double ToArgument(long double i) const
    {
        // The inverse of ToIndex. A single point has no spacing, so its start is returned for any
        // index.
        if (n < 2) return v0;
        return v0 + (i - i0) / static_cast<long double>(n - 1) * (v1 - v0);
    }
};

TAxis AxisOf(Tabl& t, int dim)
{
    if (dim == 2) return {t.ny, t.iy0, t.y0, t.y1, t.dy};
    return {t.nx, t.ix0, t.x0, t.x1, t.dx};
}

// The variant and the dimension of the grid-fact functions: parameters up to
// 10 read the dimension from the second child, above 10 the table must be
// one-dimensional.
int VariantAndDimension(TNode& node, Tabl& t, int& dim)
{
    // The same variant comes in two numberings: 3 reads the dimension from a child, 13 is variant
    // 3 on a table that must be one-dimensional.
    const int p = node.Param().value;
    if (p <= 10) {
        dim = static_cast<int>(RoundedIn(node.Child(1), 1.0L, 2.0L));
        // A second dimension can be asked for only when the table has one, which a nonzero ny
        // shows.
        if (dim == 2 && t.ny == 0) RaiseError(node.Text(), node.Child(0)->Position(), kErrExpected2DTable);
        return p;
    }
    dim = 1;
    if (t.ny > 0) RaiseError(node.Text(), node.Child(0)->Position(), kErrExpected1DTable);
    return p - 10;
}

// ---- scanning ranges of one-dimensional tables

struct TScan {
    long double lo = 0.0L, hi = 0.0L, c = 0.0L;
    long double fa = 0.0L, fb = 0.0L; // fractional indices of the range, fa <= fb
    bool reversed = false;            // the range was given from high to low
    int64_t p1 = 1, p2 = 1;           // data positions (1-based) covering it
};

// The range node's bounds and constant, and the data positions they cover.
TScan ScanOf(TNode& node, Tabl& t)
{
    if (t.ny > 0) RaiseError(node.Text(), node.Position(), kErrExpected1DTable);
    TNode* range = node.Child(1);
    const int r = range->Param().value;
    TScan s;
    // Without explicit bounds the scan covers the whole grid in index order.
    s.lo = t.x0;
    s.hi = t.x1;
    if (r == 1 || r == 2) {
        // In variant 2 the constant comes before the bounds, which shifts them by one child.
        const int first = r == 2 ? 1 : 0;
        // Bounds may lie up to half a step outside the grid, which tolerates rounding in computed
        // ends.
        const long double a = t.x0 - t.dx / 2.0L, b = t.x1 + t.dx / 2.0L;
        s.lo = GetNumberBetween(range->Child(first), a, b);
        s.hi = GetNumberBetween(range->Child(first + 1), a, b);
    }
    if (r == 2 || r == 3) s.c = range->Child(0)->GetNumber();
    const TAxis x = AxisOf(t, 1);
    s.fa = x.ToIndex(s.lo);
    s.fb = x.ToIndex(s.hi);
    // fa and fb are kept ascending for the loops, and the direction survives in the flag. It is
    // judged by index, so on a descending grid a range given from low to high counts as reversed.
    if (s.fb < s.fa) {
        std::swap(s.fa, s.fb);
        s.reversed = true;
    }
    // Rounding outwards covers the cells that the range cuts, and the limits keep positions inside
    // the data. With first index 1 and 11 points, fa = 2.3 and fb = 4.6 give the positions 2 to 5.
    s.p1 = std::max<int64_t>(1, static_cast<int64_t>(std::floor(s.fa)) - t.ix0 + 1);
    s.p2 = std::min<int64_t>(t.nx, static_cast<int64_t>(std::ceil(s.fb)) - t.ix0 + 1);
    return s;
}

// Calls found(rho) for every root of T(x) + c in the range, in scan order,
// with its fractional index, until found returns true.
void ScanRoots(const Tabl& t, const TScan& s, const std::function<bool(long double)>& found)
{
    // T(x) + c = 0 is solved as T(x) = -c, so the table's values need no copy.
    const long double level = -s.c;
    const std::vector<long double>& y = t.Values();
    auto cell = [&](int64_t k) { // data positions k and k + 1
        const long double a = y[k - 1], b = y[k];
        // A cell counts when the level lies between its two values, ends included, whether the
        // table rises or falls there. A NaN value fails the comparisons.
        if (!((a <= level && level <= b) || (b <= level && level <= a))) return false;
        const long double base = static_cast<long double>(t.ix0) + static_cast<long double>(k);
        // base is the index of the right-hand point. With first index 1, k = 1, a = -1, b = 3 and
        // level 0, the root is 2 - 3/4 = 1.25. A flat cell lying on the level has no single
        // crossing, so its middle is reported.
        const long double rho = a == b ? base - 0.5L : base - (b - level) / (b - a);
        // The outer cells may reach beyond the range, so a root there must still be checked
        // against fa and fb.
        return s.fa <= rho && rho <= s.fb && found(rho);
    };
    if (!s.reversed) {
        for (int64_t k = s.p1; k <= s.p2 - 1; ++k)
            if (cell(k)) return;
    } else {
        for (int64_t k = s.p2 - 1; k >= s.p1; --k)
            if (cell(k)) return;
    }
}

// Calls found(position) for every local minimum (maximum) in the range: a run
// of equal values entered by a strict fall (rise) and left by a strict rise
// (fall); position is the run's middle in data positions.
void ScanExtrema(const Tabl& t, const TScan& s, bool maxima, const std::function<bool(long double)>& found)
{
    const std::vector<long double>& y = t.Values();
    // Tells whether the step from a to b leads strictly towards an extremum: down for minima, up
    // for maxima. With the arguments exchanged it recognises the step out again.
    auto beyond = [maxima](long double a, long double b) { return maxima ? a < b : a > b; };
    bool entered = false;
    int64_t start = 0;
    if (!s.reversed) {
        // While entered is set, start is the first position of the current run. Equal neighbours
        // satisfy neither test and lengthen the run. For minima, the values 3, 1, 1, 2 enter at
        // position 2 and leave at k = 4, giving (2 + 4 - 1) / 2 = 2.5. Runs touching p1 or p2 are
        // not reported, as they lack an entry or an exit.
        for (int64_t k = s.p1 + 1; k <= s.p2; ++k) {
            const long double a = y[k - 2], b = y[k - 1];
            if (entered) {
                if (beyond(b, a)) {
                    entered = false;
                    if (found(static_cast<long double>(start + k - 1) / 2.0L)) return;
                } else if (beyond(a, b)) {
                    start = k;
                }
            } else {
                entered = beyond(a, b);
                start = k;
            }
        }
    } else {
        // The mirror image, stepping from position k + 1 to k; the run ends at k + 1, hence the
        // plus sign. The values 3, 1, 1, 2 enter at 3 and leave at k = 1, again giving (3 + 1 + 1)
        // / 2 = 2.5.
        for (int64_t k = s.p2 - 1; k >= s.p1; --k) {
            const long double a = y[k], b = y[k - 1];
            if (entered) {
                if (beyond(b, a)) {
                    entered = false;
                    if (found(static_cast<long double>(start + k + 1) / 2.0L)) return;
                } else if (beyond(a, b)) {
                    start = k;
                }
            } else {
                entered = beyond(a, b);
                start = k;
            }
        }
    }
}

long double ArgumentAtPosition(Tabl& t, long double position)
{
    // Position 1 is the point with the table's first index. A half position, from a run of even
    // length, falls between two grid points.
    return AxisOf(t, 1).ToArgument(static_cast<long double>(t.ix0) + position - 1.0L);
}

// The least (greatest) value in the range and its argument: the range's
// ends (interpolated) and the grid points strictly inside; of equal values
// the first.
void GlobalExtremum(Tabl& t, const TScan& s, bool maxima, long double& value, long double& argument)
{
    const TAxis x = AxisOf(t, 1);
    auto better = [maxima](long double a, long double b) { return maxima ? a > b : a < b; };
    // The candidates go in ascending index order and must be strictly better to win, so ties go to
    // the lowest index even for a reversed range.
    long double bestIndex = s.fa;
    value = t.Interpolate(x.ToArgument(s.fa));
    // p1 and p2 are left out because they lie on or outside the ends of the range, which are
    // interpolated separately.
    for (int64_t k = s.p1 + 1; k <= s.p2 - 1; ++k)
        if (better(t.Values()[k - 1], value)) {
            value = t.Values()[k - 1];
            bestIndex = static_cast<long double>(t.ix0 + k - 1);
        }
    const long double atEnd = t.Interpolate(x.ToArgument(s.fb));
    if (better(atEnd, value)) {
        value = atEnd;
        bestIndex = s.fb;
    }
    argument = x.ToArgument(bestIndex);
}

long double ExtremumValue(TNode& node, bool maxima)
{
    Tabl& t = TableOfNode(node.Child(0));
    const TScan s = ScanOf(node, t);
    const int p = node.Param().value;
    // k is evaluated just for the variants that have this child: 2 gives the value and 4 the
    // argument of the k-th local extremum.
    const int64_t k = p == 2 || p == 4 ? static_cast<int64_t>(RoundedIn(node.Child(2), 1.0L, kIntLimit)) : 0;
    ClearFpFaults();
    long double result = 0.0L;
    // Variants 1 and 3 take the global extremum over the range, which may sit at its ends; the
    // others look at local extrema inside it.
    if (p == 1 || p == 3) {
        long double value, argument;
        GlobalExtremum(t, s, maxima, value, argument);
        result = p == 1 ? value : argument;
    } else if (p == 2 || p == 4 || p == 5) {
        int64_t count = 0;
        ScanExtrema(t, s, maxima, [&](long double position) {
            ++count;
            // Counting in variant 5 lets the scan run to its end, while the search stops at hit k.
            if (p == 5 || count < k) return false;
            const long double x = ArgumentAtPosition(t, position);
            // The middle of a run may lie between grid points, so the value is interpolated
            // instead of read from the data.
            result = p == 4 ? x : t.Interpolate(x);
            return true;
        });
        if (p == 5) result = static_cast<long double>(count);
        else if (count < k) RaiseError(node.Text(), node.Position(), kErrExtremumNotFound);
    }
    RaiseIfFpFault(node);
    return result;
}

void ExtremumList(TNode& node, Arrr& a, bool maxima)
{
    // The hits are collected completely before the array is changed, so an error on the way leaves
    // the array as it was. They come in scan order, from high to low for a reversed range.
    Tabl& t = TableOfNode(node.Child(0));
    const TScan s = ScanOf(node, t);
    const bool values = node.Param().value == 1;
    std::vector<long double> found;
    ClearFpFaults();
    ScanExtrema(t, s, maxima, [&](long double position) {
        const long double x = ArgumentAtPosition(t, position);
        found.push_back(values ? t.Interpolate(x) : x);
        return false;
    });
    RaiseIfFpFault(node);
    FillNumberList(a, found);
}

// A grid of tabulation from a range node: a, b, then n, or the first and
// last index i0, i1 (parameter 1). At most limit points.
struct TGrid {
    long double a = 0.0L, b = 0.0L, step = 0.0L;
    int32_t i0 = 1;
    int64_t n = 2;
};

TGrid GridOf(TNode* range, int64_t limit)
{
    TGrid g;
    g.a = range->Child(0)->GetNumber();
    g.b = range->Child(1)->GetNumber();
    // Equal ends are refused because they give a zero step. The comparison is negated as a guard;
    // the two ends may otherwise come in either order.
    if (!(g.a != g.b)) RaiseError(range->Text(), range->Child(1)->Position(), kErrIntervalBounds);
    const long double most = std::min(kIntLimit, static_cast<long double>(limit));
    if (range->Param().value == 1) {
        const long double i0 = RoundedIn(range->Child(2), -kIntLimit, kIntLimit);
        // The last index is at least one above the first, so there are two points or more, and its
        // upper limit keeps the count within the allowed maximum. Indices -5 and 5 give 11 points.
        const long double i1 = RoundedIn(range->Child(3), i0 + 1.0L, std::min(kIntLimit, i0 + most - 1.0L));
        g.i0 = static_cast<int32_t>(i0);
        g.n = static_cast<int64_t>(i1 - i0) + 1;
    } else {
        g.n = static_cast<int64_t>(RoundedIn(range->Child(2), 2.0L, most));
    }
    // n is at least 2 on both paths, so the divisor is never zero. From 0 to 1 with 5 points the
    // step is 0.25; with a above b it is negative.
    g.step = (g.b - g.a) / static_cast<long double>(g.n - 1);
    return g;
}

} // namespace

// ---- shared helpers

Tabl& TableOfNode(TNode* n)
{
    // The reference is untyped, so it is first taken as a TModlObj and then checked at run time
    // for being a table.
    auto* t = dynamic_cast<Tabl*>(static_cast<TModlObj*>(n->GetRef()));
    if (!t) RaiseError(n->Text(), n->Position(), kErrTableNameExpected);
    // A table whose value vector does not match its grid has not been filled, and indexing it by
    // nx and ny could run past the data.
    if (static_cast<int64_t>(t->Values().size()) != t->ValueCount())
        RaiseError(n->Text(), n->Position(), kErrTableUndefined);
    return *t;
}

Arrr& ArrayOfNode(TNode* n)
{
    // Unlike TableOfNode, this does not test whether the array holds elements; callers that need
    // some must check.
    auto* a = dynamic_cast<Arrr*>(static_cast<TModlObj*>(n->GetRef()));
    if (!a) RaiseError(n->Text(), n->Position(), kErrArrayType);
    return *a;
}

void RequireOneDimensional(const Tabl& t, TNode* at)
{
    if (t.ny > 0) RaiseError(at->Text(), at->Position(), kErrExpected1DTable);
}

void StoreOneDimensional(Tabl& t, std::vector<long double>& values, int32_t ix0, long double x0, long double x1,
                         long double dx)
{
    // The vector is swapped, not copied, so the caller is left with the table's old values. nx
    // then comes from the new size, which keeps grid and data in step, and ny = 0 makes the table
    // one-dimensional.
    t.Values().swap(values);
    t.nx = static_cast<int32_t>(t.Values().size());
    t.ix0 = ix0;
    t.ny = 0;
    t.x0 = x0;
    t.x1 = x1;
    t.dx = dx;
}

long double IndexOfArgument(Tabl& t, long double x) { return AxisOf(t, 1).ToIndex(x); }

void RaiseIfFpFault(TNode& node)
{
    // Several flags can be set at once, so the order decides: an invalid operation comes before a
    // division by zero, and the remaining faults share code 89. They are cleared before raising,
    // so that they cannot be charged to a later computation.
    const int flags = std::fetestexcept(kFpFaults);
    if (!flags) return;
    ClearFpFaults();
    RaiseError(node.Text(), node.Position(), flags & FE_INVALID ? 88 : flags & FE_DIVBYZERO ? 16 : 89);
}

void FillNumberList(Arrr& a, const std::vector<long double>& values)
{
    a.Clear();
    // An empty list leaves the array cleared, without a shape.
    if (values.empty()) return;
    a.SetShape(kArrNumber, {1}, {static_cast<int32_t>(values.size())});
    std::copy(values.begin(), values.end(), a.Numbers().begin());
}

// ---- table creation

void TTableCmd::Execute()
{
    Tabl& t = TableOfNode(Child(0));
    TNode* f = Child(1);
    // The loop variables are reached through pointers to their storage, and f sees each new
    // argument through them.
    auto* x = static_cast<long double*>(Child(2)->GetRef());
    const TGrid gx = GridOf(Child(3), kMaxElements);
    const bool twoD = param_.value != 1;
    long double* y = nullptr;
    TGrid gy;
    gy.n = 1;
    if (twoD) {
        y = static_cast<long double*>(Child(4)->GetRef());
        // The limit applies to the whole table: if x takes 1000 points, y may take at most a
        // thousandth of kMaxElements.
        gy = GridOf(Child(5), kMaxElements / gx.n);
    }
    // Values go into a separate block, so f can still read the old contents of t while the table
    // is built, and an error in f leaves t unchanged.
    std::vector<long double> block(static_cast<size_t>(gx.n * gy.n), 0.0L);
    TKeepValue keepX(x);
    // Fills one row of x values. The argument is advanced by adding the step, which accumulates
    // rounding errors, so the last point is set to the end value itself.
    auto sweep = [&](long double* row) {
        *x = gx.a;
        for (int64_t i = 0; i + 1 < gx.n; ++i) {
            row[i] = f->GetNumber();
            *x = *x + gx.step;
        }
        *x = gx.b;
        row[gx.n - 1] = f->GetNumber();
    };
    if (!twoD) {
        sweep(block.data());
        t.SetGrid(static_cast<int32_t>(gx.n), gx.i0, gx.a, gx.b);
    } else {
        TKeepValue keepY(y);
        *y = gy.a;
        // x varies fastest: row j starts at j * gx.n, and the last row uses the exact upper end of
        // y for the same reason as in x.
        for (int64_t j = 0; j + 1 < gy.n; ++j) {
            sweep(block.data() + j * gx.n);
            *y = *y + gy.step;
        }
        *y = gy.b;
        sweep(block.data() + (gy.n - 1) * gx.n);
        t.SetGrid(static_cast<int32_t>(gx.n), gx.i0, gx.a, gx.b, static_cast<int32_t>(gy.n), gy.i0, gy.a, gy.b);
    }
    t.Values().swap(block);
}

void TTblFileCmd::Execute()
{
    Tabl& t = TableOfNode(Child(0));
    std::string name;
    Child(1)->GetString(name);
    const int filePosition = Child(1)->Position();
    static const char kFormats[] = {'t', 'i', 'e'};
    const char format = kFormats[std::clamp(Child(2)->Param().value, 1, 3) - 1];
    TNumberFileSelection sel;
    const long double most = kIntLimit - 1.0L;
    // Options may come in either order, so the row length and the column bounds each limit the
    // other: a length given later must reach the highest column, and columns given later must fit
    // into the length.
    for (int i = 3; i < Count(); ++i) {
        TNode* o = Child(i);
        switch (o->Param().value) {
        case 1: {
            // With columns up to 7 already chosen, a row length below 7 is refused; without them
            // the least length is 1.
            const long double low = sel.columnHigh != kUnsetBound ? static_cast<long double>(sel.columnHigh) : 1.0L;
            sel.rowLength = static_cast<int64_t>(RoundedIn(o->Child(0), low, most));
            break;
        }
        case 2: {
            const long double high = std::min(most, static_cast<long double>(sel.rowLength));
            sel.columnLow = static_cast<int64_t>(RoundedIn(o->Child(0), 1.0L, high));
            // The upper column starts at the rounded lower one, so the selection holds at least
            // one column.
            sel.columnHigh = static_cast<int64_t>(RoundedIn(o->Child(1), static_cast<long double>(sel.columnLow), high));
            break;
        }
        case 3:
            sel.rowLow = static_cast<int64_t>(RoundedIn(o->Child(0), 1.0L, most));
            sel.rowHigh = static_cast<int64_t>(RoundedIn(o->Child(1), static_cast<long double>(sel.rowLow), most));
            break;
        default:
            break;
        }
    }
    if (name.empty()) RaiseError(Text(), position_, kErrInput);
    AbsolutePath(name);
    LoadNumberFile(t, name, format, Text(), filePosition, sel);
}

// ---- grid facts

long double TIndFncNode::GetNumber()
{
    Tabl& t = TableOfNode(Child(0));
    int dim;
    int v = VariantAndDimension(*this, t, dim);
    const TAxis ax = AxisOf(t, dim);
    // Even variants take an argument range as their last child. Parameter 2 on that child stands
    // for the whole grid and turns the variant into the odd one before it, which reads the grid
    // directly.
    if (v == 2 || v == 4 || v == 6) {
        TNode* last = Child(Count() - 1);
        if (last->Param().value == 2) {
            --v;
        } else {
            long double fu = ax.ToIndex(GetNumberBetween(last->Child(0), ax.v0, ax.v1));
            long double fw = ax.ToIndex(GetNumberBetween(last->Child(1), ax.v0, ax.v1));
            if (fw < fu) std::swap(fu, fw);
            // Rounding inwards counts just the points inside the range. Fractional indices 2.3 and
            // 5.8 give first 3, last 5 and count 3; 2.3 and 2.8 hold no point and give 2 - 3 + 1 =
            // 0.
            const long double first = std::ceil(fu), lastIndex = std::floor(fw);
            if (v == 2) return lastIndex - first + 1.0L;
            return v == 4 ? first : lastIndex;
        }
    }
    switch (v) {
    case 1: return ax.n;
    case 3: return ax.i0;
    case 5: return static_cast<long double>(ax.i0) + ax.n - 1.0L;
    default: return 0.0L;
    }
}

void TIndFncNode::SetValue(long double x)
{
    Tabl& t = TableOfNode(Child(0));
    int dim;
    const int v = VariantAndDimension(*this, t, dim);
    const TAxis ax = AxisOf(t, dim);
    const long double n = ax.n;
    // Only the first and the last index can be assigned, and other variants are ignored. The grid
    // is renumbered through the axis references while bounds and values stay put.
    if (v == 3) {
        CheckRange(x, -kIntLimit, kIntLimit - n);
        ax.i0 = static_cast<int32_t>(Rounded(x));
    } else if (v == 5) {
        // The limits keep both ends of the numbering within 32-bit integers. With 11 points, a
        // last index of 20 makes the first one 20 - 11 + 1 = 10.
        CheckRange(x, n - kIntLimit, kIntLimit);
        ax.i0 = static_cast<int32_t>(Rounded(x) - n + 1.0L);
    }
}

long double TArgFncNode::GetNumber()
{
    Tabl& t = TableOfNode(Child(0));
    int dim;
    const int v = VariantAndDimension(*this, t, dim);
    const TAxis ax = AxisOf(t, dim);
    TNode* last = Child(Count() - 1);
    if (v == 1) return ax.ToIndex(GetNumberBetween(last, ax.v0, ax.v1));
    if (v == 2) {
        // The index may be fractional but must lie on the grid, and the argument is interpolated
        // between its neighbours.
        const long double i = GetNumberInRange(last, ax.i0, static_cast<long double>(ax.i0) + ax.n - 1.0L);
        return ax.ToArgument(i);
    }
    return 0.0L;
}

long double TBndFncNode::GetNumber()
{
    Tabl& t = TableOfNode(Child(0));
    int dim;
    const int v = VariantAndDimension(*this, t, dim);
    const TAxis ax = AxisOf(t, dim);
    return v == 1 ? ax.v0 : v == 2 ? ax.v1 : 0.0L;
}

void TBndFncNode::SetValue(long double x)
{
    Tabl& t = TableOfNode(Child(0));
    int dim;
    const int v = VariantAndDimension(*this, t, dim);
    const TAxis ax = AxisOf(t, dim);
    // Parameters outside these two variants leave the table as it is.
    if (v != 1 && v != 2) return;
    // A grid of one point has no step that its bounds could define.
    if (ax.n < 2) RaiseError(Text(), position_, kErrTabledSize);
    // Making both bounds equal would give the grid zero width, so it is refused before anything is
    // written.
    if (!(x != (v == 1 ? ax.v1 : ax.v0))) RaiseError(Text(), position_, kErrIntervalBounds);
    (v == 1 ? ax.v0 : ax.v1) = x;
    // The step has to follow the new bound. Moving the upper end of 0 to 10 with 11 points to 20
    // makes it 2; the values keep their indices and so belong to new arguments.
    ax.d = (ax.v1 - ax.v0) / static_cast<long double>(ax.n - 1);
}

long double TDimNode::GetNumber() { return TableOfNode(Child(0)).ny != 0 ? 2.0L : 1.0L; }

// ---- roots, extrema and integrals

long double TRootNode::GetNumber()
{
    Tabl& t = TableOfNode(Child(0));
    const TScan s = ScanOf(*this, t);
    const int p = param_.value;
    // Without an operand k is 1, the first root in scan order, which is the one of highest index
    // when the range is reversed.
    const int64_t k = p == 2 ? static_cast<int64_t>(RoundedIn(Child(2), 1.0L, kIntLimit)) : 1;
    ClearFpFaults();
    int64_t count = 0;
    long double root = 0.0L;
    ScanRoots(t, s, [&](long double rho) {
        ++count;
        // Variant 3 counts, so it lets the scan go on to the end of the range.
        if (p == 3 || count < k) return false;
        root = AxisOf(t, 1).ToArgument(rho);
        return true;
    });
    RaiseIfFpFault(*this);
    if (p == 3) return static_cast<long double>(count);
    // A missing root is an error only after the fault test, so a floating-point fault takes
    // precedence.
    if (count < k) RaiseError(Text(), position_, kErrRootNotFound);
    return root;
}

long double TTabMinNode::GetNumber() { return ExtremumValue(*this, false); }
long double TTabMaxNode::GetNumber() { return ExtremumValue(*this, true); }

long double TIntegralNode::GetNumber()
{
    Tabl& t = TableOfNode(Child(0));
    const TScan s = ScanOf(*this, t);
    const int r = Child(1)->Param().value;
    ClearFpFaults();
    // The bounds go in as they were given, not in the sorted order of fa and fb. Without explicit
    // bounds the integral covers the whole table.
    const long double v = r == 1 || r == 2 ? t.IntegralBetween(s.lo, s.hi, s.c) : t.Integral(s.c);
    RaiseIfFpFault(*this);
    return v;
}

void TRootsNode::FillArray(Arrr& a)
{
    Tabl& t = TableOfNode(Child(0));
    const TScan s = ScanOf(*this, t);
    std::vector<long double> roots;
    ClearFpFaults();
    ScanRoots(t, s, [&](long double rho) {
        roots.push_back(AxisOf(t, 1).ToArgument(rho));
        return false;
    });
    RaiseIfFpFault(*this);
    FillNumberList(a, roots);
}

void TMinsNode::FillArray(Arrr& a) { ExtremumList(*this, a, false); }
void TMaxsNode::FillArray(Arrr& a) { ExtremumList(*this, a, true); }

// ---- tables and arrays

void TTabToArrayNode::FillArray(Arrr& a)
{
    Tabl& t = TableOfNode(Child(0));
    // The values are copied before the array is cleared and reshaped.
    const std::vector<long double> values = t.Values();
    a.Clear();
    if (t.ny > 0) a.SetShape(kArrNumber, {1, 1}, {t.nx, t.ny});
    else a.SetShape(kArrNumber, {1}, {t.nx});
    std::vector<long double>& to = a.Numbers();
    // The smaller of the two sizes limits the copy, so it stays inside both vectors.
    std::copy_n(values.begin(), std::min(values.size(), to.size()), to.begin());
}

void TArrayToTab::FillTable(Tabl& t)
{
    TNode* src = Child(0);
    Arrr& a = ArrayOfNode(src);
    const int dims = a.DimCount();
    // The shape is tested before the element type, so an empty array is reported as a wrong shape
    // whatever it holds.
    if (dims < 1 || dims > 2 || a.ElementCount() == 0) RaiseError(Text(), src->Position(), kErrExpected1Or2DArray);
    if (a.Kind() != kArrNumber) RaiseError(Text(), src->Position(), kErrArrayType);
    // One missing value rejects the whole array, and this happens before the table is reset, so
    // the table keeps its contents.
    for (long double v : a.Numbers())
        if (IsMissingValue(v)) RaiseError(Text(), src->Position(), kErrUndefinedValue);
    std::vector<long double> values = a.Numbers();
    const auto nx = static_cast<int32_t>(a.Extent(1));
    const auto ny = dims == 2 ? static_cast<int32_t>(a.Extent(2)) : 0;
    t.Reset();
    // Arguments equal indices: 5 elements give a grid from 1 to 5. The steps are set to 1
    // explicitly, because an extent of one element has no width to derive a step from.
    t.SetGrid(nx, 1, 1.0L, nx, ny, 1, 1.0L, ny);
    t.dx = 1.0L;
    if (ny > 0) t.dy = 1.0L;
    t.Values().swap(values);
}

// ---- actions

namespace {

// A range node of the scanning functions: parameter 1 (lo, hi), 2 (c, lo,
// hi), 3 (c), 4 nothing.
bool IsScanRange(TNode* r)
{
    // ScanOf reads the children by these positions without checking the count, so this test must
    // come first.
    static const int kChildren[] = {-1, 2, 3, 1, 0};
    const int p = r->Param().value;
    return p >= 1 && p <= 4 && r->Count() == kChildren[p];
}

// Parameter 1 has a, b and two indices; otherwise a, b and a point count.
bool IsGridRange(TNode* r) { return r->Count() == (r->Param().value == 1 ? 4 : 3); }

template <class T>
TNode* Make(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

TNode* TableCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The children are the table, the expression, then a variable and its grid range once or
    // twice.
    const bool oneD = p.value == 1;
    if (n != (oneD ? 4 : 6) || !IsGridRange(ch[3]) || (!oneD && !IsGridRange(ch[5]))) return nullptr;
    return Make<TTableCmd>(t, pos, ch, n, p);
}

TNode* TblFileCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Option nodes after the format are accepted only with parameter 2.
    if (n < 3 || (p.value != 2 && n != 3)) return nullptr;
    const int format = ch[2]->Param().value;
    if (format < 1 || format > 3) return nullptr;
    // The row length has one operand; the column and the row selection have two.
    static const int kOperands[] = {-1, 1, 2, 2};
    for (int i = 3; i < n; ++i) {
        const int o = ch[i]->Param().value;
        if (o < 1 || o > 3 || ch[i]->Count() != kOperands[o]) return nullptr;
    }
    return Make<TTblFileCmd>(t, pos - 1, ch, n, p);
}

// The grid-fact functions: a dimension child for parameters up to 10, a
// last operand for the variants that take one.
bool GridFactShape(int n, int p, int maxVariant, bool (*takesLast)(int))
{
    // For six variants, parameter 3 needs 2 children (table, dimension), 4 needs 3 (plus the
    // range), and 13 needs just the table.
    const int v = p > 10 ? p - 10 : p;
    if (v < 1 || v > maxVariant || p > 10 + maxVariant) return false;
    return n == 1 + (p <= 10 ? 1 : 0) + (takesLast(v) ? 1 : 0);
}

TNode* TblIndFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!GridFactShape(n, p.value, 6, [](int v) { return v % 2 == 0; })) return nullptr;
    const int v = p.value > 10 ? p.value - 10 : p.value;
    // A range operand must either stand for the whole grid or bring both of its arguments, which
    // GetNumber then reads unchecked.
    if (v % 2 == 0 && ch[n - 1]->Param().value != 2 && ch[n - 1]->Count() != 2) return nullptr;
    return Make<TIndFncNode>(t, pos - 1, ch, n, p);
}

TNode* TblArgFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!GridFactShape(n, p.value, 2, [](int) { return true; })) return nullptr;
    return Make<TArgFncNode>(t, pos - 1, ch, n, p);
}

TNode* TblBndFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!GridFactShape(n, p.value, 2, [](int) { return false; })) return nullptr;
    return Make<TBndFncNode>(t, pos - 1, ch, n, p);
}

// table, range node, and k for the variants that take one.
template <class T>
TNode* ScanAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p, bool takesK)
{
    // Checks the child count and the range node together for the scanning functions, so that their
    // methods can index children freely.
    if (n != (takesK ? 3 : 2) || !IsScanRange(ch[1])) return nullptr;
    return Make<T>(t, pos - 1, ch, n, p);
}

TNode* TablRootFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 3) return nullptr;
    return ScanAction<TRootNode>(t, pos, ch, n, p, p.value == 2);
}

template <class T>
TNode* ExtremumAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 5) return nullptr;
    return ScanAction<T>(t, pos, ch, n, p, p.value == 2 || p.value == 4);
}

template <class T>
TNode* ListAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    TNode* node = ScanAction<T>(t, pos, ch, n, p, false);
    // The element type is set while the tree is built, before FillArray runs. The cast requires T
    // to derive from TArrayNode, and a refused shape is passed on as null.
    if (node) static_cast<TArrayNode*>(node)->arrayKind = kArrNumber;
    return node;
}

TNode* TablIntegralFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return ScanAction<TIntegralNode>(t, pos, ch, n, p, false);
}

TNode* TabToArrayAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    auto* a = new TTabToArrayNode(t, pos - 1, ch, n, p);
    a->arrayKind = kArrNumber;
    return a;
}

TNode* ArrayToTabAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return Make<TArrayToTab>(t, pos, ch, n, p);
}

} // namespace

TActionTable TableFunctionActions()
{
    return {
        {"TableCmd", &TableCmdAction},
        {"TblFileCmd", &TblFileCmdAction},
        {"TblIndFnc", &TblIndFncAction},
        {"TblArgFnc", &TblArgFncAction},
        {"TblBndFnc", &TblBndFncAction},
        {"TDimFnc", &NodeAtEnd<TDimNode, 1>},
        {"TablRootFnc", &TablRootFncAction},
        {"TablMinFnc", &ExtremumAction<TTabMinNode>},
        {"TablMaxFnc", &ExtremumAction<TTabMaxNode>},
        {"TablIntegralFnc", &TablIntegralFncAction},
        {"TablRootsFnc", &ListAction<TRootsNode>},
        {"TablMinsFnc", &ListAction<TMinsNode>},
        {"TablMaxsFnc", &ListAction<TMaxsNode>},
        {"TabToArray", &TabToArrayAction},
        {"ArrayToTab", &ArrayToTabAction},
    };
}

} // namespace kv
