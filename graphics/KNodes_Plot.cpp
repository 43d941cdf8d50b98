#include "graphics/KNodes_Plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/objects/KMdObjs.h"
#include "graphics/KNodes_Figure.h"
#include "graphics/KivrelGraph.h"
#include "platform/KMemory.h"

namespace kv {

namespace {

constexpr long double kCountLimit = 2147483647.0L;

long double Rounded(long double v) { return std::nearbyint(v); } // halves to the even neighbour

int RoundedIn(TNode* n, long double low, long double high)
{
    return static_cast<int>(Rounded(GetNumberInRange(n, low, high)));
}

// The table a child designates: error 29 when it is none, 111 when its
// values are missing.
Tabl& TableOf(TNode* n)
{
    auto* t = dynamic_cast<Tabl*>(static_cast<TModlObj*>(n->GetRef()));
    if (!t) RaiseError(n->Text(), n->Position(), kErrTableNameExpected);
    if (static_cast<int64_t>(t->Values().size()) != t->ValueCount())
        RaiseError(n->Text(), n->Position(), kErrTableUndefined);
    return *t;
}

Tabl& OneDimensional(TNode* n)
{
    Tabl& t = TableOf(n);
    if (t.ny > 0) RaiseError(n->Text(), n->Position(), kErrExpected1DTable);
    return t;
}

Tabl& TwoDimensional(TNode* n)
{
    Tabl& t = TableOf(n);
    if (t.ny == 0) RaiseError(n->Text(), n->Position(), kErrExpected2DTable);
    return t;
}

// A block of reals for count points; a count that cannot be had is error 63
// at the node that gave it (the statement changes nothing). The graph keeps
// copies of what it is given, so a block of more than an eighth of the
// machine's memory is refused before it is made: filling a block the system
// only pretends to give would end the program instead.
std::vector<long double> Block(uint64_t count, TNode& node, TNode* at)
{
    static const uint64_t memory = PhysicalMemoryBytes();
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(long double) ||
        (memory > 0 && count > memory / 8 / sizeof(long double)))
        RaiseError(node.Text(), at->Position(), kErrOutOfMemory);
    try {
        return std::vector<long double>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        RaiseError(node.Text(), at->Position(), kErrOutOfMemory);
    } catch (const std::length_error&) {
        RaiseError(node.Text(), at->Position(), kErrOutOfMemory);
    }
}

// Runs add (which hands the points to the graph); the graph's own copy
// failing for want of memory is error 63 at the node.
template <class F> void Hand(TNode& node, TNode* at, F&& add)
{
    try {
        add();
    } catch (const std::bad_alloc&) {
        RaiseError(node.Text(), at->Position(), kErrOutOfMemory);
    } catch (const std::length_error&) {
        RaiseError(node.Text(), at->Position(), kErrOutOfMemory);
    }
}

// The 80-bit value of a running variable, saved when the plot starts and
// put back when it ends, also on an error.
class TRunningVariable {
public:
    explicit TRunningVariable(TNode* v) : var_(static_cast<long double*>(v->GetRef())), saved_(*var_) {}
    ~TRunningVariable() { *var_ = saved_; }
    TRunningVariable(const TRunningVariable&) = delete;
    TRunningVariable& operator=(const TRunningVariable&) = delete;
    long double& operator*() { return *var_; }

private:
    long double* var_;
    long double saved_;
};

// The equal steps from a to b: n points, the last one b exactly. visit(k)
// runs with the variable at point k.
template <class F> void Sweep(long double& v, long double a, long double b, long double h, int64_t n, F&& visit)
{
    v = a;
    for (int64_t k = 0; k + 1 < n; ++k) {
        visit(k);
        v = v + h;
    }
    v = b;
    visit(n - 1);
}

// One axis of a table's grid: n points from v0 to v1.
struct TGridAxis {
    int64_t n;
    long double v0, v1;

    long double Step() const { return n > 1 ? (v1 - v0) / static_cast<long double>(n - 1) : 0.0L; }
    // Grid point i (1-based).
    long double At(int64_t i) const
    {
        return n > 1 ? v0 + (v1 - v0) * static_cast<long double>(i - 1) / static_cast<long double>(n - 1) : v0;
    }
};

TGridAxis XAxisOf(const Tabl& t) { return {t.nx, t.x0, t.x1}; }
TGridAxis YAxisOf(const Tabl& t) { return {t.ny, t.y0, t.y1}; }

// The grid points of a table axis between two limits: lo..hi (1-based), and
// the first and last argument of the window.
struct TWindow {
    int64_t lo = 1, hi = 1;
    long double first = 0.0L, last = 0.0L, step = 0.0L;
    int64_t Count() const { return hi - lo + 1; }
};

// The limits may lie up to half a step beyond the grid's ends (error 18
// further out); the window takes the grid points that enclose them. A grid
// of one point, or of equal bounds, is taken whole.
TWindow WindowOf(const TGridAxis& g, TNode* aNode, TNode* bNode)
{
    TWindow w;
    w.step = g.Step();
    const long double half = std::fabs(w.step) / 2.0L;
    const long double a = GetNumberInRange(aNode, std::fmin(g.v0, g.v1) - half, std::fmax(g.v0, g.v1) + half);
    const long double b = GetNumberInRange(bNode, std::fmin(g.v0, g.v1) - half, std::fmax(g.v0, g.v1) + half);
    if (g.n < 2 || g.v0 == g.v1) {
        w.lo = 1;
        w.hi = g.n;
    } else {
        const long double scale = static_cast<long double>(g.n - 1) / (g.v1 - g.v0);
        long double p = (a - g.v0) * scale + 1.0L, q = (b - g.v0) * scale + 1.0L;
        if (p > q) std::swap(p, q);
        w.lo = static_cast<int64_t>(std::floor(p));
        if (w.lo < 1) w.lo = 1;
        if (w.lo > g.n - 1) w.lo = g.n - 1;
        w.hi = static_cast<int64_t>(std::ceil(q));
        if (w.hi > g.n) w.hi = g.n;
        if (w.hi < 2) w.hi = 2;
    }
    w.first = g.At(w.lo);
    w.last = g.At(w.hi);
    return w;
}

// The limits are evaluated after the window's grid was read: a function
// they call may have changed the table since, which is error 111 at the
// table (its values are not those the window was taken on).
void CheckGridKept(Tabl& t, const TGridAxis& x, const TGridAxis& y, TNode* at)
{
    if (t.nx != x.n || t.x0 != x.v0 || t.x1 != x.v1 || t.ny != y.n || t.y0 != y.v0 || t.y1 != y.v1 ||
        static_cast<int64_t>(t.Values().size()) != t.ValueCount())
        RaiseError(at->Text(), at->Position(), kErrTableUndefined);
}

TWindow WholeGrid(const TGridAxis& g)
{
    TWindow w;
    w.lo = 1;
    w.hi = g.n;
    w.first = g.v0;
    w.last = g.v1;
    w.step = g.Step();
    if (g.n < 2) w.last = g.v0;
    return w;
}


// The grid arguments of a window: first, first + h, ..., last exactly.
void WindowArguments(const TWindow& w, long double* xs)
{
    long double x = w.first;
    const int64_t n = w.Count();
    for (int64_t k = 0; k + 1 < n; ++k) {
        xs[k] = x;
        x = x + w.step;
    }
    xs[n - 1] = w.last;
}

void AddCurve(TNode& node, TNode* at, const long double* xs, const long double* ys, int64_t n)
{
    Hand(node, at, [&] { CommandGraph().AddCurve(xs, ys, static_cast<std::int32_t>(n)); });
}

// A block of nx * ny values (x fastest) in ascending order of both
// coordinates, for axes that run from a0 to a1 and from b0 to b1: a
// descending axis has its order reversed, and its bounds are handed over
// ascending too, so that every value is drawn at its own coordinates.
void AddMapAscending(TNode& node, TNode* at, std::vector<long double>& block, int64_t nx, long double x0,
                     long double x1, int64_t ny, long double y0, long double y1)
{
    if (x0 > x1) {
        for (int64_t j = 0; j < ny; ++j) std::reverse(block.begin() + j * nx, block.begin() + (j + 1) * nx);
        std::swap(x0, x1);
    }
    if (y0 > y1) {
        for (int64_t j = 0; j < ny / 2; ++j)
            std::swap_ranges(block.begin() + j * nx, block.begin() + (j + 1) * nx, block.begin() + (ny - 1 - j) * nx);
        std::swap(y0, y1);
    }
    Hand(node, at, [&] {
        CommandGraph().AddMap(block.data(), static_cast<std::int32_t>(nx), x0, x1, y0, y1, static_cast<std::int32_t>(ny));
    });
}

// A count child in [2, 2147483647].
int64_t CountOf(TNode* n) { return RoundedIn(n, 2.0L, kCountLimit); }

// A limit of a grid: a finite number (error 18 for an infinite one).
long double LimitOf(TNode* n)
{
    const long double most = std::numeric_limits<long double>::max();
    return GetNumberInRange(n, -most, most);
}

// The step of n points from a to b; one too large for a number is error 89
// at the node.
long double StepOf(TNode& node, TNode* at, long double a, long double b, int64_t n)
{
    const long double h = (b - a) / static_cast<long double>(n - 1);
    if (!std::isfinite(h)) RaiseError(node.Text(), at->Position(), kErrOverflow);
    return h;
}

} // namespace

void TClearNode::Execute() { CommandGraph().ClearGraph(); }

void TReplotNode::Execute() { CommandGraph().Repaint(); }

void TPlotCom1::Execute()
{
    Tabl& t = OneDimensional(Child(0));
    const TGridAxis g = XAxisOf(t);
    const TWindow w = WindowOf(g, Child(3), Child(4));
    CheckGridKept(t, g, YAxisOf(t), Child(0));
    std::vector<long double> xs = Block(static_cast<uint64_t>(w.Count()), *this, Child(0));
    WindowArguments(w, xs.data());
    AddCurve(*this, Child(0), xs.data(), t.Values().data() + (w.lo - 1), w.Count());
}

void TPlotCom2a::Execute()
{
    Tabl& t = OneDimensional(Child(0));
    const TGridAxis g = XAxisOf(t);
    std::vector<long double> xs = Block(static_cast<uint64_t>(g.n), *this, Child(0));
    for (int64_t i = 1; i <= g.n; ++i) xs[i - 1] = g.At(i);
    AddCurve(*this, Child(0), xs.data(), t.Values().data(), g.n);
}

void TPlotCom2b::Execute()
{
    Tabl& t = TwoDimensional(Child(0));
    std::vector<long double> block;
    if (t.x0 > t.x1 || t.y0 > t.y1) {
        block = Block(static_cast<uint64_t>(t.ValueCount()), *this, Child(0));
        std::copy(t.Values().begin(), t.Values().end(), block.begin());
        AddMapAscending(*this, Child(0), block, t.nx, t.x0, t.x1, t.ny, t.y0, t.y1);
        return;
    }
    // Both ascending: the table's own values.
    Hand(*this, Child(0), [&] { CommandGraph().AddMap(t.Values().data(), t.nx, t.x0, t.x1, t.y0, t.y1, t.ny); });
}

void TPlotCom3::Execute()
{
    Tabl& x = OneDimensional(Child(0));
    Tabl& y = OneDimensional(Child(1));
    if (x.nx != y.nx || x.x0 != y.x0 || x.x1 != y.x1)
        RaiseError(Text(), Child(1)->Position(), kErrTableSizesDiffer);
    AddCurve(*this, Child(0), x.Values().data(), y.Values().data(), x.nx);
}

namespace {

// x from T's values in the window, y = f with t at each window grid point.
// The values are taken before f runs (a function that f calls may change
// the table).
void PlotOverTable(TNode& node, Tabl& t, const TWindow& w, TNode* var, TNode* f)
{
    std::vector<long double> xs = Block(static_cast<uint64_t>(w.Count()), node, node.Child(0));
    std::vector<long double> ys = Block(static_cast<uint64_t>(w.Count()), node, node.Child(0));
    std::copy_n(t.Values().begin() + (w.lo - 1), w.Count(), xs.begin());
    {
        TRunningVariable v(var);
        Sweep(*v, w.first, w.last, w.step, w.Count(), [&](int64_t k) { ys[k] = f->GetNumber(); });
    }
    AddCurve(node, node.Child(0), xs.data(), ys.data(), w.Count());
}

} // namespace

void TPlotCom4::Execute()
{
    Tabl& t = OneDimensional(Child(0));
    const TGridAxis g = XAxisOf(t);
    const TWindow w = WindowOf(g, Child(4), Child(5));
    CheckGridKept(t, g, YAxisOf(t), Child(0));
    PlotOverTable(*this, t, w, Child(1), Child(2));
}

void TPlotCom5::Execute()
{
    Tabl& t = OneDimensional(Child(0));
    PlotOverTable(*this, t, WholeGrid(XAxisOf(t)), Child(1), Child(2));
}

void TPlotCom6::Execute()
{
    Tabl& t = TwoDimensional(Child(0));
    const TGridAxis gx = XAxisOf(t), gy = YAxisOf(t);
    const TWindow wx = WindowOf(gx, Child(4), Child(5));
    const TWindow wy = WindowOf(gy, Child(7), Child(8));
    CheckGridKept(t, gx, gy, Child(0));
    const int64_t cx = wx.Count(), cy = wy.Count();
    std::vector<long double> block = Block(static_cast<uint64_t>(cx) * static_cast<uint64_t>(cy), *this, Child(0));
    for (int64_t j = 0; j < cy; ++j)
        for (int64_t i = 0; i < cx; ++i)
            block[j * cx + i] = t.V(wx.lo + i, wy.lo + j);
    AddMapAscending(*this, Child(0), block, cx, wx.first, wx.last, cy, wy.first, wy.last);
}

namespace {

// A curve over an equal grid: children var (the running variable), first
// and first + 1 (from, to) and first + 2 (the count); point(v, x, y) gives
// the point at the variable's value v.
template <class F> void CurveOverGrid(TNode& node, int var, int first, F&& point)
{
    const long double a = LimitOf(node.Child(first)), b = LimitOf(node.Child(first + 1));
    TNode* count = node.Child(first + 2);
    const int64_t n = CountOf(count);
    const long double h = StepOf(node, node.Child(first), a, b, n);
    std::vector<long double> xs = Block(static_cast<uint64_t>(n), node, count);
    std::vector<long double> ys = Block(static_cast<uint64_t>(n), node, count);
    {
        TRunningVariable v(node.Child(var));
        Sweep(*v, a, b, h, n, [&](int64_t k) { point(*v, xs[k], ys[k]); });
    }
    AddCurve(node, count, xs.data(), ys.data(), n);
}

} // namespace

void TPlotCom7::Execute()
{
    TNode* f = Child(0);
    CurveOverGrid(*this, 1, 2, [f](long double v, long double& x, long double& y) {
        x = v;
        y = f->GetNumber();
    });
}

void TPlotCom8::Execute()
{
    TNode* f = Child(0);
    const long double xa = LimitOf(Child(2)), xb = LimitOf(Child(3));
    const int64_t nx = CountOf(Child(4));
    const long double ya = LimitOf(Child(6)), yb = LimitOf(Child(7));
    const int64_t ny = CountOf(Child(8));
    const long double hx = StepOf(*this, Child(2), xa, xb, nx), hy = StepOf(*this, Child(6), ya, yb, ny);
    std::vector<long double> block = Block(static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny), *this, Child(8));
    {
        TRunningVariable x(Child(1));
        TRunningVariable y(Child(5));
        Sweep(*y, ya, yb, hy, ny, [&](int64_t j) {
            long double* row = block.data() + j * nx;
            Sweep(*x, xa, xb, hx, nx, [&](int64_t i) { row[i] = f->GetNumber(); });
        });
    }
    AddMapAscending(*this, Child(8), block, nx, xa, xb, ny, ya, yb);
}

void TPlotCom9::Execute()
{
    TNode* fx = Child(0);
    TNode* fy = Child(1);
    CurveOverGrid(*this, 2, 3, [fx, fy](long double, long double& x, long double& y) {
        x = fx->GetNumber();
        y = fy->GetNumber();
    });
}

void TSetStyleNode::Execute()
{
    TKivrelGraph& g = CommandGraph();
    switch (param_.value) {
    case 1:
        g.SetPlotStyle(RoundedIn(Child(0), 1.0L, 4.0L) - 1);
        break;
    case 2:
        g.SetMapStyle(RoundedIn(Child(0), 1.0L, 4.0L) - 1);
        break;
    default:
        g.SetSurfaceStyleByIndex(RoundedIn(Child(0), 1.0L, 2.0L) - 1);
        break;
    }
}

void TSetSizeNode::Execute()
{
    const int p = param_.value;
    if (p >= 11 && p <= 14) {
        const long double v = GetNumberInRange(Child(0), 0.0L, 50.0L);
        CommandGraph().SetStyleSize(p - 10, -static_cast<std::int32_t>(Rounded(10.0L * v)));
    } else if (p >= 21 && p <= 24) {
        CommandGraph().SetStyleSize(p - 20, RoundedIn(Child(0), 0.0L, kCountLimit));
    }
}

void TBoundsNode::Execute()
{
    TKivrelGraph& g = CommandGraph();
    if (param_.value == 3) {
        for (int k = 1; k <= 6; ++k) g.SetAutoBound(k, true);
        return;
    }
    // Every value first, so that an error leaves the bounds as they were.
    long double values[6] = {};
    for (int k = 0; k < Count(); ++k)
        if (Child(k)->Param().value != 1) values[k] = Child(k)->Child(0)->GetNumber();
    for (int k = 0; k < Count(); ++k) {
        if (Child(k)->Param().value == 1)
            g.SetAutoBound(k + 1, true);
        else
            g.SetBound(k + 1, values[k]);
    }
}

void TAxes3dNode::Execute()
{
    const int side = RoundedIn(Child(0), 1.0L, 2.0L);
    const int view = RoundedIn(Child(1), 1.0L, 4.0L);
    TKivrelGraph& g = CommandGraph();
    g.SetSideByIndex(side - 1);
    g.SetViewByIndex(view - 1);
}

void TPutNode::Execute()
{
    switch (param_.value) {
    case 1: {
        const long double x = Child(0)->GetNumber(), y = Child(1)->GetNumber();
        Hand(*this, Child(0), [&] { CommandGraph().AddPoint(x, y); });
        break;
    }
    case 2:
        CommandGraph().DeletePlotObject(RoundedIn(Child(0), 1.0L, kCountLimit));
        break;
    case 3: {
        const long double x = Child(0)->GetNumber(), y = Child(1)->GetNumber();
        Hand(*this, Child(0), [&] { CommandGraph().PutPoint(x, y); });
        break;
    }
    case 4: {
        const long double x1 = Child(0)->GetNumber(), y1 = Child(1)->GetNumber();
        const long double x2 = Child(2)->GetNumber(), y2 = Child(3)->GetNumber();
        Hand(*this, Child(0), [&] { CommandGraph().AddCouple(x1, y1, x2, y2); });
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ actions

namespace {

std::string TextOf(TNode* n) { return n->StringValue(); }

// The children of a tail node built by the grammar's "Node" after a first
// part: first, then the tail's own children in order. The tail is freed.
std::vector<TNode*> Unpacked(TNode* first, TNode* tail)
{
    std::vector<TNode*> all{first};
    for (int i = 0; i < tail->Count(); ++i) all.push_back(tail->ReleaseChild(i));
    delete tail;
    return all;
}

template <class T>
TNode* Build(const TSource& text, int pos, std::vector<TNode*>& ch, const TGrammarParam& p)
{
    return new T(text, pos, ch.data(), static_cast<int>(ch.size()), p);
}

// plot(T(x), x = a..b): children T, name, tail (name, a, b; 1).
TNode* PlotCom1Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 3 || ch[2]->Param().value != 1 || ch[2]->Count() != 3) return nullptr;
    if (TextOf(ch[1]) != TextOf(ch[2]->Child(0))) RaiseError(*text, ch[2]->Child(0)->Position(), kErrArgumentName);
    std::vector<TNode*> all = Unpacked(ch[1], ch[2]);
    all.insert(all.begin(), ch[0]);
    return Build<TPlotCom1>(text, pos - 1, all, p);
}

// The name that begins at a (1-based) position of the source. Variables are
// told apart by their names here: at parse time a local of a subprogram has
// no address yet, and one name denotes one variable within a statement.
std::string NameAt(const std::string& source, int pos)
{
    std::size_t end = static_cast<std::size_t>(std::max(pos, 1)) - 1, begin = end;
    while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) ++end;
    return source.substr(begin, end - begin);
}

// The number variable that the name of a table's argument denotes, as the
// grammar's "Element" and "Rvariable" would build it from a copy of the
// name node (the name itself stays where it is); nothing when the name
// denotes no number variable.
TNode* VariableOfName(const TSource& text, TNode* name)
{
    static const NodeFactory element = InstalledAction("Element");
    static const NodeFactory variable = InstalledAction("Rvariable");
    if (!element || !variable) return nullptr;
    TNode* copy[1] = {new TStrNode(name->Source(), name->Position(), name->StringValue())};
    int at = name->Position();
    TNode* e = element(text, at, copy, 1, {});
    if (!e) {
        delete copy[0];
        return nullptr;
    }
    TNode* of[1] = {e};
    TNode* v = variable(text, at, of, 1, {});
    if (!v) delete e;
    return v;
}

// plot(T(t), F, t = a..b) and plot(T(t), F): children T, the name t, tail
// (F, t, a, b; 3) or (F; 2). The name must denote a number variable (error
// 62), the range must be that variable's, by its name (error 10).
template <class T>
TNode* PlotOverTableAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p, int tailParam)
{
    const int tailCount = tailParam == 3 ? 4 : 1;
    if (n != 3 || ch[2]->Param().value != tailParam || ch[2]->Count() != tailCount) return nullptr;
    TNode* v = VariableOfName(text, ch[1]);
    if (!v) RaiseError(*text, ch[1]->Position(), kErrVariableNameExpected);
    if (tailParam == 3 && NameAt(*text, ch[2]->Child(1)->Position()) != TextOf(ch[1])) {
        delete v;
        RaiseError(*text, ch[2]->Child(1)->Position(), kErrArgumentName);
    }
    delete ch[1];
    std::vector<TNode*> all = Unpacked(v, ch[2]);
    all.insert(all.begin(), ch[0]);
    return Build<T>(text, pos - 1, all, p);
}

TNode* PlotCom4Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return PlotOverTableAction<TPlotCom4>(text, pos, ch, n, p, 3);
}

TNode* PlotCom5Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return PlotOverTableAction<TPlotCom5>(text, pos, ch, n, p, 2);
}

// map(T(x, y), x = a..b, y = c..d): the names must be two and the ranges
// must name them in order.
TNode* PlotCom6Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 9) return nullptr;
    const std::string first = TextOf(ch[1]), second = TextOf(ch[2]);
    if (first == second) RaiseError(*text, ch[2]->Position(), kErrArgumentName);
    if (TextOf(ch[3]) != first) RaiseError(*text, ch[3]->Position(), kErrArgumentName);
    if (TextOf(ch[6]) != second) RaiseError(*text, ch[6]->Position(), kErrArgumentName);
    return new TPlotCom6(text, pos - 1, ch, n, p);
}

// plot(F, x = a..b, n): children F, tail (x, a, b, n; 1).
TNode* PlotCom7Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || ch[1]->Param().value != 1 || ch[1]->Count() != 4) return nullptr;
    std::vector<TNode*> all = Unpacked(ch[0], ch[1]);
    return Build<TPlotCom7>(text, pos - 1, all, p);
}

// plot(FX, FY, t = a..b, n): children FX, tail (FY, t, a, b, n; 2).
TNode* PlotCom9Action(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || ch[1]->Param().value != 2 || ch[1]->Count() != 5) return nullptr;
    std::vector<TNode*> all = Unpacked(ch[0], ch[1]);
    return Build<TPlotCom9>(text, pos - 1, all, p);
}

TNode* SetStyleAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || p.value < 1 || p.value > 3) return nullptr;
    return new TSetStyleNode(text, pos - 1, ch, n, p);
}

TNode* SetSizeAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int v = p.value;
    if (n != 1 || !((v >= 11 && v <= 14) || (v >= 21 && v <= 24))) return nullptr;
    return new TSetSizeNode(text, pos - 1, ch, n, p);
}

TNode* BoundsAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // bounds(auto) alone: its one child is the automatic marker.
    if (p.value == 3) return n == 1 && ch[0]->Param().value == 1 ? new TBoundsNode(text, pos - 1, ch, n, p) : nullptr;
    static const int kBounds[] = {-1, 4, 6};
    if (p.value < 1 || p.value > 2 || n != kBounds[p.value]) return nullptr;
    for (int i = 0; i < n; ++i)
        if (ch[i]->Param().value != 1 && ch[i]->Count() != 1) return nullptr;
    return new TBoundsNode(text, pos - 1, ch, n, p);
}

TNode* PutAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    static const int kOperands[] = {-1, 2, 1, 2, 4};
    if (p.value < 1 || p.value > 4 || n != kOperands[p.value]) return nullptr;
    return new TPutNode(text, pos - 1, ch, n, p);
}

} // namespace

TActionTable PlotActions()
{
    return {
        {"ClearCmd", &NodeAtEnd<TClearNode, Exactly(0)>},
        {"ReplotCmd", &NodeAtEnd<TReplotNode, Exactly(0)>},
        {"PlotCom1", &PlotCom1Action},
        {"PlotCom2a", &NodeAtEnd<TPlotCom2a, Exactly(1)>},
        {"PlotCom2b", &NodeAtEnd<TPlotCom2b, Exactly(1)>},
        {"PlotCom3", &NodeAtEnd<TPlotCom3, Exactly(2)>},
        {"PlotCom4", &PlotCom4Action},
        {"PlotCom5", &PlotCom5Action},
        {"PlotCom6", &PlotCom6Action},
        {"PlotCom7", &PlotCom7Action},
        {"PlotCom8", &NodeAtEnd<TPlotCom8, Exactly(9)>},
        {"PlotCom9", &PlotCom9Action},
        {"SetStyleCmd", &SetStyleAction},
        {"SetSizeCmd", &SetSizeAction},
        {"BoundsCmd", &BoundsAction},
        {"Axes3dCmd", &NodeAtEnd<TAxes3dNode, Exactly(2)>},
        {"PutCmd", &PutAction},
    };
}

} // namespace kv
