/*
 * Computes on the values and grids of one-dimensional tables: splines, a fitted line, sliding
 * averages, the Fourier transform, and a derivative taken by sampling an expression. The action
 * functions check the number and kind of the child nodes and return null on a mismatch, and the
 * node methods rely on those checks when they cast children. A table method resolves its tables,
 * tests their sizes, evaluates its operands, clears the floating-point flags, runs the numerics
 * and tests the flags. Results are gathered in locals and reach the output tables or variables
 * last, because an output may also be an input.
 */
#include "library/KNodes_TableMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Expr.h"
#include "library/KNodes_Tables.h"
#include "numerics/Fft.h"
#include "numerics/LineFit.h"
#include "numerics/Spline.h"

namespace kv {

namespace {

void SizeError(TNode& node, TNode* at) { RaiseError(node.Text(), at->Position(), kErrTabledSize); }

// The one-dimensional table of a child (error 37 at the child otherwise).
Tabl& OneDimensional(TNode* child)
{
    Tabl& t = TableOfNode(child);
    RequireOneDimensional(t, child);
    return t;
}

// The bounds are compared exactly, without a tolerance, and the first index is left out: two
// tables that differ only in their numbering still pair up point by point.
bool SameGrid(const Tabl& a, const Tabl& b) { return a.nx == b.nx && a.x0 == b.x0 && a.x1 == b.x1; }

// Strictly ascending or strictly descending.
bool StrictlyMonotonic(const std::vector<long double>& x)
{
    if (x.size() < 2) return false;
    const bool up = x[1] > x[0];
    // The comparison is negated so that a NaN among the values fails the test as well as an equal
    // or backward step.
    for (size_t k = 1; k < x.size(); ++k)
        if (!(up ? x[k] > x[k - 1] : x[k] < x[k - 1])) return false;
    return true;
}

// A one-dimensional grid of n values from x0 in steps of dx, first index 1.
void StoreGrid(Tabl& t, std::vector<long double>& values, long double x0, long double dx)
{
    // The step is stored explicitly because a single value gives x1 = x0, from which no step could
    // be recovered. The inverse FFT reads it back from dx in that case. The caller's vector is
    // swapped away, so its contents must not be used afterwards.
    const auto n = static_cast<int32_t>(values.size());
    t.SetGrid(n, 1, x0, x0 + static_cast<long double>(n - 1) * dx);
    t.dx = dx;
    t.Values().swap(values);
}

// The 0-based grid points first..last of a range mode whose operands are the
// children from `at` on: 1 an index range, 2 an argument range (the grid
// points enclosing it), anything else all points.
void RangeOfMode(TNode& node, const Tabl& t, int mode, int at, int64_t& first, int64_t& last)
{
    // Start from the whole table, which is also the result for a mode without range operands.
    first = 0;
    last = t.nx - 1;
    const long double n = t.nx;
    if (mode == 1) {
        const long double f = t.ix0;
        // The first index may be at most the last but one. With first index 1 and 5 points the
        // limits are 0.6 and 4.4, which round to 1 and 4; the second operand then runs from the
        // rounded first one up to 5.4, which rounds to 5.
        const long double i1 = std::nearbyint(GetNumberInRange(node.Child(at), f - 0.4L, f + n - 1.6L));
        const long double i2 = std::nearbyint(GetNumberInRange(node.Child(at + 1), i1, f + n - 0.6L));
        // Subtracting the table's first index turns language indices into offsets for the value
        // vector.
        first = static_cast<int64_t>(i1 - f);
        last = static_cast<int64_t>(i2 - f);
    } else if (mode == 2) {
        const long double lo = std::min(t.x0, t.x1), hi = std::max(t.x0, t.x1);
        const long double u = GetNumberInRange(node.Child(at), lo, hi);
        const long double w = GetNumberInRange(node.Child(at + 1), lo, hi);
        // A single point or a grid of zero width would divide by zero below, so the range shrinks
        // to the first point.
        if (t.nx < 2 || t.x1 == t.x0) {
            last = 0;
            return;
        }
        const long double ta = (u - t.x0) / (t.x1 - t.x0) * (n - 1.0L);
        const long double tb = (w - t.x0) / (t.x1 - t.x0) * (n - 1.0L);
        // Rounding outwards makes the range enclose both arguments, and min and max accept them in
        // either order and on a descending grid. On 0 to 10 with 11 points, the arguments 2.5 and
        // 6.1 give the points 2 to 7.
        first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(std::min(ta, tb))));
        last = std::min<int64_t>(t.nx - 1, static_cast<int64_t>(std::ceil(std::max(ta, tb))));
    }
}

// A fit whose means could not be formed ends the statement like the fault it is.
TLineFit CheckedFit(TNode& node, const long double* x, const long double* y, size_t count)
{
    // Flags left by earlier arithmetic must go first, or they would be blamed on this fit. A
    // recorded fault gives its own error; an invalid fit without one ends as an invalid operation.
    ClearFpFaults();
    TLineFit fit = LineFit(x, y, count);
    if (!fit.valid) {
        RaiseIfFpFault(node);
        RaiseError(node.Text(), node.Position(), kErrInvalidOperation);
    }
    return fit;
}

// The cast is unchecked: the action must have tested the node with IsTarget before.
void SetTarget(TNode* target, long double v) { static_cast<TRLeftNode*>(target)->SetValue(v); }

} // namespace

// ---- splines

void TBuildSplineTbl::FillTable(Tabl& t)
{
    TNode* aNode = Child(0);
    Tabl& a = TableOfNode(aNode);
    // Fewer than three points leave no interior point, so they are refused along with
    // two-dimensional tables.
    if (a.ny > 0 || a.nx < 3) SizeError(*this, aNode);
    const size_t n = static_cast<size_t>(a.nx) - 1;
    std::vector<long double> m(n + 1);
    ClearFpFaults();
    if (param_.value == 1) {
        TNode* yNode = Child(1);
        Tabl& y = TableOfNode(yNode);
        // In this variant A's values are the abscissae, yet both tables must still share a grid,
        // since their values are paired by position.
        if (y.ny > 0 || !SameGrid(a, y)) SizeError(*this, yNode);
        if (!StrictlyMonotonic(a.Values())) SizeError(*this, aNode);
        NaturalSpline(a.Values().data(), y.Values().data(), n, m.data());
    } else {
        if (!(a.x1 != a.x0)) SizeError(*this, aNode);
        NaturalSplineUniform(a.Values().data(), n, a.x0, a.x1, m.data());
    }
    RaiseIfFpFault(*this);
    // The grid is copied before SetGrid, and the result was built in m, so the outcome stays right
    // even when t is the table that was read.
    const int32_t nx = a.nx, ix0 = a.ix0;
    const long double x0 = a.x0, x1 = a.x1, dx = a.dx;
    t.SetGrid(nx, ix0, x0, x1);
    t.dx = dx;
    t.Values().swap(m);
}

long double TCalcSplineFnc::GetNumber()
{
    long double v;
    if (param_.value == 3) {
        Tabl& x = OneDimensional(Child(0));
        Tabl& y = OneDimensional(Child(1));
        Tabl& m = OneDimensional(Child(2));
        if (x.nx < 2) SizeError(*this, Child(0));
        if (y.nx != x.nx) SizeError(*this, Child(1));
        if (m.nx != x.nx) SizeError(*this, Child(2));
        // The argument is evaluated after the size tests, so a size error is reported before an
        // error in the argument.
        const long double at = Child(3)->GetNumber();
        const size_t n = static_cast<size_t>(x.nx) - 1;
        const long double* X = x.Values().data();
        const size_t k = SplineCell(X, n, at);
        // The cell's width must be that of a strictly monotonic sequence.
        const long double h = X[k + 1] - X[k];
        // The test covers just the cell in use, not the whole sequence: its width must be nonzero
        // and have the sign of X[n] - X[0]. For X = 0, 1, 3, 2, 5 an argument in the cell from 3
        // to 2 is refused, as -1 goes against the overall rise.
        if (!(h != 0.0L) || (h > 0.0L) != (X[n] > X[0])) SizeError(*this, Child(0));
        ClearFpFaults();
        v = SplineCellValue(X, m.Values().data(), y.Values().data(), k, at);
    } else {
        Tabl& y = OneDimensional(Child(0));
        // Outside variant 2 the first child serves as both Y and M. The argument is the third
        // child either way.
        TNode* mNode = Child(param_.value == 2 ? 1 : 0);
        Tabl& m = OneDimensional(mNode);
        if (y.nx < 2 || !(y.x1 != y.x0)) SizeError(*this, Child(0));
        if (m.nx != y.nx) SizeError(*this, mNode);
        const long double at = Child(2)->GetNumber();
        ClearFpFaults();
        v = SplineValueUniform(y.Values().data(), m.Values().data(), static_cast<size_t>(y.nx) - 1, y.x0, y.x1, at);
    }
    RaiseIfFpFault(*this);
    return v;
}

long double TCalcBSplineFnc::GetNumber()
{
    Tabl& y = OneDimensional(Child(0));
    const bool plain = param_.value == 1;
    // The plain curve needs two points, the prefiltered one four, and both need a grid of nonzero
    // width.
    if (y.nx < (plain ? 2 : 4) || !(y.x1 != y.x0)) SizeError(*this, Child(0));
    const long double at = Child(1)->GetNumber();
    const size_t n = static_cast<size_t>(y.nx) - 1;
    ClearFpFaults();
    const long double v = plain ? CubicBSplineValue(y.Values().data(), n, y.x0, y.x1, at)
                                : CubicBSplinePrefilteredValue(y.Values().data(), n, y.x0, y.x1, at);
    RaiseIfFpFault(*this);
    return v;
}

// ---- least squares and averages

void TLSMNode::Execute()
{
    // The ordinates come first among the children and the abscissae third, with the two result
    // variables between and after them.
    Tabl& y = OneDimensional(Child(0));
    Tabl& x = OneDimensional(Child(2));
    if (!SameGrid(x, y)) RaiseError(Text(), Child(2)->Position(), kErrTableSizesDiffer);
    const int mode = param_.value;
    std::vector<long double> wx, wy;
    const long double* px = x.Values().data();
    const long double* py = y.Values().data();
    size_t count = 0;
    if (mode == 3) {
        const long double xlow = Child(5)->GetNumber(), xhigh = Child(6)->GetNumber();
        const long double ylow = Child(7)->GetNumber(), yhigh = Child(8)->GetNumber();
        // The window is closed on its four sides. Points inside are packed into new vectors
        // because the fit takes contiguous data; a NaN coordinate fails the comparisons and drops
        // out.
        for (int64_t k = 0; k < x.nx; ++k)
            if (xlow <= px[k] && px[k] <= xhigh && ylow <= py[k] && py[k] <= yhigh) {
                wx.push_back(px[k]);
                wy.push_back(py[k]);
            }
        // The pointers are taken once the vectors have stopped growing, since push_back may move
        // their storage. With no point in the window the fit receives a count of 0.
        px = wx.data();
        py = wy.data();
        count = wx.size();
    } else {
        int64_t first, last;
        // The range operands start at child 5. Mode 4 has none and takes the whole table.
        RangeOfMode(*this, y, mode, 5, first, last);
        px += first;
        py += first;
        count = static_cast<size_t>(last - first + 1);
    }
    const TLineFit fit = CheckedFit(*this, px, py, count);
    // Nothing is assigned until the fit has succeeded, so a failed one leaves the target variables
    // as they were.
    SetTarget(Child(1), fit.a);
    SetTarget(Child(3), fit.b);
    TNode* holder = Child(4);
    if (holder->Param().value == 1) {
        SetTarget(holder->Child(0), fit.sigmaA);
        SetTarget(holder->Child(1), fit.sigmaB);
    }
}

void TAvrNode::Execute()
{
    Tabl& a = OneDimensional(Child(0));
    Tabl& b = OneDimensional(Child(1));
    if (!SameGrid(a, b)) RaiseError(Text(), Child(1)->Position(), kErrTableSizesDiffer);
    int64_t s, e;
    RangeOfMode(*this, a, param_.value, 5, s, e);
    // The width is at most one less than the number of points in the range, which guarantees at
    // least two windows and therefore a nonzero divisor for dx below. A range of 10 points has e -
    // s = 9, so widths 2 to 9 pass.
    const long double m = std::nearbyint(GetNumberInRange(Child(Count() - 1), 2.0L, static_cast<long double>(e - s)));
    const int64_t width = static_cast<int64_t>(m);
    // For s = 0, e = 9 and width 3 this is 9 - 3 + 2 = 8 windows, starting at the offsets 0 to 7.
    const int64_t windows = e - s - width + 2;
    // The grid of the input, read before an output that may be the same
    // table is written.
    const long double gridStart = a.x0, step = (a.x1 - a.x0) / static_cast<long double>(a.nx - 1);
    std::vector<long double> meanA(static_cast<size_t>(windows)), meanB(meanA.size()), slope(meanA.size());
    for (int64_t w = 0; w < windows; ++w) {
        // One fit gives three results: the means of A and B, and the slope of B against A.
        const TLineFit fit =
            CheckedFit(*this, a.Values().data() + s + w, b.Values().data() + s + w, static_cast<size_t>(width));
        meanA[static_cast<size_t>(w)] = fit.meanX;
        meanB[static_cast<size_t>(w)] = fit.meanY;
        slope[static_cast<size_t>(w)] = fit.a;
    }
    // Output points sit at the middle of their windows. With step 1, start 0, s = 0, e = 9 and m =
    // 3, half is 1, so the grid runs from 1 to 8 in 8 points with dx = 1. An even width puts the
    // points halfway between input points.
    const long double half = (m - 1.0L) / 2.0L;
    const long double x0 = gridStart + step * (static_cast<long double>(s) + half);
    const long double x1 = gridStart + step * (static_cast<long double>(e) - half);
    const long double dx = (x1 - x0) / static_cast<long double>(windows - 1);
    StoreOneDimensional(TableOfNode(Child(2)), meanA, 1, x0, x1, dx);
    StoreOneDimensional(TableOfNode(Child(3)), meanB, 1, x0, x1, dx);
    TNode* holder = Child(4);
    // The slope was computed in any case; the holder decides whether it is stored.
    if (holder->Param().value == 1) StoreOneDimensional(TableOfNode(holder->Child(0)), slope, 1, x0, x1, dx);
}

// ---- FFT

void TFftNode::Execute()
{
    std::vector<TComplexRec> items;
    if (param_.value == 1) {
        Tabl& t = TableOfNode(Child(0));
        const long double length = t.x1 - t.x0;
        // The table needs 2^k + 1 points: the transform takes the first 2^k values, while the last
        // point just closes the period, whose length is x1 - x0.
        if (t.ny > 0 || t.nx < 2 || !IsPowerOfTwo(static_cast<size_t>(t.nx) - 1) || !(length != 0.0L) ||
            !std::isfinite(length))
            SizeError(*this, this);
        const size_t n = static_cast<size_t>(t.nx) - 1;
        items.resize(n);
        for (size_t i = 0; i < n; ++i) items[i] = {t.Values()[i], 0.0L};
        ClearFpFaults();
        Fft(items, false);
        // Dividing by n / 2 here pairs with the halving in the inverse branch, and the negated
        // imaginary part pairs with the negation there. Either pair must be changed together.
        const long double scale = static_cast<long double>(n) / 2.0L;
        std::vector<long double> re(n), im(n);
        for (size_t k = 0; k < n; ++k) {
            re[k] = items[k].Re / scale;
            im[k] = -items[k].Im / scale;
        }
        const long double df = 1.0L / length;
        // The flags are tested before anything is stored, so a fault leaves both output tables
        // untouched.
        if (FpFaulted()) RaiseError(Text(), position_, kErrInvalidOperation);
        StoreGrid(TableOfNode(Child(1)), re, 0.0L, df);
        StoreGrid(TableOfNode(Child(2)), im, 0.0L, df);
        return;
    }
    Tabl& re = TableOfNode(Child(1));
    Tabl& im = TableOfNode(Child(2));
    // The spacing of the frequencies gives the length of the period; a single
    // coefficient keeps it in its step.
    const long double df =
        re.nx == 1 ? re.dx : (re.x1 - re.x0) / static_cast<long double>(re.nx > 1 ? re.nx - 1 : 1);
    // The coefficient count itself must be a power of two here, unlike the 2^k + 1 points of the
    // time table. A zero or non-finite df would make the step below meaningless.
    if (re.ny > 0 || im.ny > 0 || re.nx != im.nx || re.nx < 1 || !IsPowerOfTwo(static_cast<size_t>(re.nx)) ||
        !(df != 0.0L) || !std::isfinite(df))
        SizeError(*this, this);
    const size_t n = static_cast<size_t>(re.nx);
    items.resize(n);
    for (size_t i = 0; i < n; ++i) items[i] = {re.Values()[i], -im.Values()[i]};
    ClearFpFaults();
    // This undoes df = 1 / length: a period of 2 with n = 8 has df = 0.5, and 1 / (8 * 0.5) gives
    // the step 0.25 = 2 / 8.
    const long double dx = 1.0L / (static_cast<long double>(n) * df);
    Fft(items, true);
    // One point more than there are coefficients, the shape that the forward branch accepts.
    std::vector<long double> values(n + 1);
    for (size_t i = 0; i < n; ++i) values[i] = items[i].Re / 2.0L;
    values[n] = 0.0L;
    if (FpFaulted()) RaiseError(Text(), position_, kErrInvalidOperation);
    Tabl& t = TableOfNode(Child(0));
    // The time table supplies its own start x0; its end, step and point count are replaced.
    StoreGrid(t, values, t.x0, dx);
}

// ---- numerical derivative

long double TDiffNode::GetNumber()
{
    TNode* f = Child(0);
    auto* v = static_cast<TRLeftNode*>(Child(1));
    const long double x = Child(2)->GetNumber();
    const long double h = Child(3)->GetNumber();
    // f reads its argument through the variable v, so v has to be set before each evaluation.
    auto value = [&](long double at) {
        v->SetValue(at);
        return f->GetNumber();
    };
    // A side where f has no value (a domain or floating-point error) is
    // replaced by x itself; anything else, a stop among them, ends the call.
    auto side = [&](long double at, long double& used) {
        // On a swallowed error the recorded position is reset and f is evaluated at x instead; a
        // failure there is not caught. If f has no value below 0, then x = 0 and h = 0.1 give xm =
        // 0 and xp = 0.1, hence (f(0.1) - f(0)) / 0.1.
        try {
            const long double r = value(at);
            used = at;
            return r;
        } catch (const EKivrelError&) {
            static const int kSwallowed[] = {14, 16, 18, 88, 89};
            TErrorState& e = Kv().Err;
            if (std::find(std::begin(kSwallowed), std::end(kSwallowed), e.ErrorCode) == std::end(kSwallowed)) throw;
            e.ErrorPos = 0;
            used = x;
            return value(x);
        }
    };
    long double xm = x, xp = x;
    const long double fm = side(x - h, xm);
    const long double fp = side(x + h, xp);
    // The points coincide when both sides fell back to x, when h is 0, or when h is too small to
    // change x.
    if (!(xp - xm != 0.0L)) {
        SetError(std::string(), 1, kErrInvalidParameter);
        throw EKivrelError();
    }
    ClearFpFaults();
    const long double r = (fp - fm) / (xp - xm);
    RaiseIfFpFault(*this);
    return r;
}

// ---- actions

namespace {

// This test is what permits the unchecked casts in SetTarget and TDiffNode.
bool IsTarget(TNode* n) { return dynamic_cast<TRLeftNode*>(n) != nullptr; }

// An optional-output holder: parameter 1 with its outputs, else nothing used.
bool HolderWith(TNode* h, int outputs, bool targets)
{
    // A holder with another parameter is accepted unseen, because the execute methods do not look
    // at its children then.
    if (h->Param().value != 1) return true;
    if (h->Count() != outputs) return false;
    for (int i = 0; i < outputs; ++i)
        if (targets && !IsTarget(h->Child(i))) return false;
    return true;
}

TNode* BuildSplineTblAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == 1 ? 2 : 1)) return nullptr;
    return new TBuildSplineTbl(t, pos, ch, n, p);
}

TNode* CalcSplineFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == 3 ? 4 : 3)) return nullptr;
    return new TCalcSplineFnc(t, pos, ch, n, p);
}

TNode* CalcBSplineFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    return new TCalcBSplineFnc(t, pos, ch, n, p);
}

TNode* LSMCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Indexed by the parameter: five fixed children plus the 2, 2, 4 or 0 operands of the range.
    static const int kChildren[] = {-1, 7, 7, 9, 5};
    if (p.value < 1 || p.value > 4 || n != kChildren[p.value]) return nullptr;
    if (!IsTarget(ch[1]) || !IsTarget(ch[3]) || !HolderWith(ch[4], 2, true)) return nullptr;
    return new TLSMNode(t, pos - 1, ch, n, p);
}

TNode* AvrCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Five fixed children, the 2, 2 or 0 range operands, and the window width, which is last and
    // is therefore read as the last child.
    static const int kChildren[] = {-1, 8, 8, 6};
    if (p.value < 1 || p.value > 3 || n != kChildren[p.value] || !HolderWith(ch[4], 1, false)) return nullptr;
    return new TAvrNode(t, pos - 1, ch, n, p);
}

TNode* DiffFncAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 4 || !IsTarget(ch[1])) return nullptr;
    return new TDiffNode(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable TableMathActions()
{
    return {
        {"BuildSplineTbl", &BuildSplineTblAction},
        {"CalcSplineFnc", &CalcSplineFncAction},
        {"CalcBSplineFnc", &CalcBSplineFncAction},
        {"LSMCmd", &LSMCmdAction},
        {"AvrCmd", &AvrCmdAction},
        {"FFTCmd", &NodeAtEnd<TFftNode, 3>},
        {"DiffFnc", &DiffFncAction},
    };
}

} // namespace kv
