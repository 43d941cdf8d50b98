// The statements and functions that work on arrays and tables as matrices:
// the SVD and solve statements and the determinant of arrays and of tables,
// the inverse and transpose of tables, and the constrained least-squares
// statements (NNLS, LDP, LSI) on tables and on arrays.
#include <algorithm>
#include <cmath>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/KSubsystem.h"
#include "core/nodes/KNodes_Decl.h"
#include "library/KNodes_MatrixUtil.h"
#include "numerics/LeastSquares.h"
#include "numerics/MatrixInverse.h"

namespace kv {

TActionTable MatrixStatementActions();

namespace {

using Rec = ::TArrRec;

int PosOf(const TNode& n, int i) { return n.Child(i)->Position(); }
[[noreturn]] void FailAt(const TNode& n, int i, int code) { RaiseError(n.Text(), PosOf(n, i), code); }

// The values of a 1-D number array (96 for another dimension count); the
// caller checks for undefined elements after its shape checks.
std::vector<long double> ArrayVector(Arrr& a, const TNode& node, int pos)
{
    if (a.Kind() != kArrNumber) RaiseError(node.Text(), pos, kErrArrayType);
    if (a.DimCount() != 1) RaiseError(node.Text(), pos, kErrExpected1DArray);
    return a.Numbers();
}

std::vector<long double> TableVector(const Tabl& t)
{
    std::vector<long double> v(t.Values().begin(), t.Values().end());
    v.resize(static_cast<size_t>(t.nx), 0.0L);
    return v;
}

// A table of nx x ny values (ny 0: one dimension) with the grid 1..nx,
// 1..ny in steps of 1 and first indices 1.
void StoreTable(Tabl& t, int32_t nx, int32_t ny, const long double* data)
{
    t.Reset();
    t.nx = nx;
    t.ny = ny;
    t.ix0 = t.iy0 = 1;
    t.x0 = t.y0 = 1.0L;
    t.x1 = nx;
    t.y1 = ny;
    t.dx = t.dy = 1.0L;
    const int64_t n = ny > 0 ? int64_t(nx) * ny : nx;
    t.Values().assign(data, data + n);
}

// ================================================================ arrays

// svd(A) to U, S, V: U rows x rows, S rows x columns with the singular
// values on its diagonal, V columns x columns, A = U S V^T. A decomposition
// that fails is error 33 (the targets are left as they were).
class TArrSvdCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TArrHolder a(ArrayMatrix(ArrayOf(Child(0)), *this, PosOf(*this, 0), false, kErrExpected2DArray));
        TArrHolder u, s, v;
        Computed(*this, position_, [&] { ArrSvd(a.Get(), u.Get(), s.Get(), v.Get()); });
        const int32_t rows = a.Get().Rows, cols = a.Get().Cols;
        TArrHolder sm(ArrNew(rows, cols));
        for (int32_t i = 1; i <= std::min(rows, cols); ++i) *ArrElemPtr(sm.Get().Data, i, i, rows) = s.Get().Data[i - 1];
        StoreMatrix(ArrayOf(Child(1)), u.Get());
        StoreMatrix(ArrayOf(Child(2)), sm.Get());
        StoreMatrix(ArrayOf(Child(3)), v.Get());
    }
};

// solve(A * x = b): x becomes V diag(1/S) U^T b, columns(A) x columns(b):
// the solution of a square system, the least-squares solution of an
// overdetermined one. Every failure of the solve, a singular value of 0
// among them, is error 99.
class TArrSolveNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TArrHolder a(ArrayMatrix(ArrayOf(Child(0)), *this, PosOf(*this, 0), true, kErrExpected1Or2DArray, false));
        TArrHolder b(ArrayMatrix(ArrayOf(Child(2)), *this, PosOf(*this, 2), true, kErrExpected1Or2DArray, false));
        if (a.Get().Rows != b.Get().Rows) FailAt(*this, 2, kErrMatrixSize);
        CheckDefined(ArrayOf(Child(0)), *this, PosOf(*this, 0));
        CheckDefined(ArrayOf(Child(2)), *this, PosOf(*this, 2));
        TArrHolder x;
        Solve(*this, a.Get(), b.Get(), x);
        StoreMatrix(ArrayOf(Child(1)), x.Get());
    }
    // The solve with every failure turned into error 99 at the node.
    static void Solve(const TNode& node, const Rec& a, const Rec& b, TArrHolder& x)
    {
        ClearMatrixFaults();
        try {
            ArrSolveAllValues(a, b, x.Get());
        } catch (const EMatrixError&) {
            RaiseError(node.Text(), node.Position(), kErrIncompatibleSystem);
        }
        try {
            RaiseOnMatrixFault(node, node.Position());
        } catch (const EKivrelError&) {
            RaiseError(node.Text(), node.Position(), kErrIncompatibleSystem);
        }
    }
};

// det(A) of a square array: the product of the singular values, the
// absolute value of the determinant.
class TArrDetNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        TArrHolder a(ArrayMatrix(ArrayOf(Child(0)), *this, PosOf(*this, 0), false, kErrExpected2DArray, false));
        if (a.Get().Rows != a.Get().Cols) FailAt(*this, 0, kErrSquareMatrix);
        CheckDefined(ArrayOf(Child(0)), *this, PosOf(*this, 0));
        long double d = 0.0L;
        Computed(*this, position_, [&] { d = ArrSingularProduct(a.Get()); });
        return d;
    }
};

// ================================================================ tables

// Parameter 2: the transposed table; else the inverse V diag(1/S) U^T (a
// zero singular value is a division by zero). The axes are exchanged: grid,
// bounds, steps and first indices of x and y.
class TInversTbl : public TTabNode {
public:
    using TTabNode::TTabNode;
    void FillTable(Tabl& target) override
    {
        const Tabl& a = TableOf(Child(0));
        if (a.ny <= 0) FailAt(*this, 0, kErrExpected2DTable);
        Tabl result;
        a.CopyTo(result);
        result.Transpose();
        if (param_.value != 2) {
            TArrHolder m(TableMatrix(a)), p;
            Computed(*this, position_, [&] { ArrInverseAllValues(m.Get(), p.Get()); });
            std::copy(p.Get().Data, p.Get().Data + int64_t(p.Get().Rows) * p.Get().Cols, result.Values().begin());
        }
        result.CopyTo(target);
    }
};

// solve(A * X = B) on tables: X gets the solution, A's columns as its x
// points and B's columns as its y points (one column: a 1-D table).
class TSolveNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const Tabl& a = TableOf(Child(0));
        const Tabl& b = TableOf(Child(2));
        if (a.nx != b.nx) FailAt(*this, 2, kErrMatrixSize);
        TArrHolder am(TableMatrix(a)), bm(TableMatrix(b)), x;
        TArrSolveNode::Solve(*this, am.Get(), bm.Get(), x);
        Tabl& t = TableOf(Child(1));
        const int32_t ix0 = t.ix0, iy0 = t.iy0;
        const int32_t cols = x.Get().Cols;
        StoreTable(t, x.Get().Rows, cols == 1 ? 0 : cols, x.Get().Data);
        t.ix0 = ix0;
        t.iy0 = iy0;
        t.y1 = cols;
    }
};

// svd(A) to U, S, V on tables: U and V as matrices, S a 1-D table of the
// min(rows, columns) singular values. A failure is error 33.
class TTabSvdCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const Tabl& a = TableOf(Child(0));
        if (a.ny <= 0) FailAt(*this, 0, kErrExpected2DTable);
        TArrHolder m(TableMatrix(a)), u, s, v;
        Computed(*this, position_, [&] { ArrSvd(m.Get(), u.Get(), s.Get(), v.Get()); });
        StoreTable(TableOf(Child(1)), u.Get().Rows, u.Get().Cols, u.Get().Data);
        StoreTable(TableOf(Child(2)), std::min(a.nx, a.ny), 0, s.Get().Data);
        StoreTable(TableOf(Child(3)), v.Get().Rows, v.Get().Cols, v.Get().Data);
    }
};

// det(T) of a square table: the product of the singular values, the
// absolute value of the determinant.
class TDETNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const Tabl& a = TableOf(Child(0));
        if (a.nx != a.ny) FailAt(*this, 0, kErrSquareMatrix);
        TArrHolder m(TableMatrix(a));
        long double d = 0.0L;
        Computed(*this, position_, [&] { d = ArrSingularProduct(m.Get()); });
        return d;
    }
};

// ================================================================ least squares

// Child i as a matrix (table: 38 unless 2-D; array: 108 unless 2-D).
void ReadMatrix(const TNode& n, int i, bool tables, TArrHolder& m, int32_t& rows, int32_t& cols)
{
    if (tables) {
        const Tabl& t = TableOf(n.Child(i));
        if (t.ny <= 0) FailAt(n, i, kErrExpected2DTable);
        m.Get() = TableMatrix(t);
    } else {
        m.Get() = ArrayMatrix(ArrayOf(n.Child(i)), n, PosOf(n, i), false, kErrExpected2DArray, false);
    }
    rows = m.Get().Rows;
    cols = m.Get().Cols;
}

// Child i as a vector (96 unless 1-D).
std::vector<long double> ReadVector(const TNode& n, int i, bool tables)
{
    if (tables) {
        const Tabl& t = TableOf(n.Child(i));
        if (t.ny != 0) FailAt(n, i, kErrExpected1DArray);
        return TableVector(t);
    }
    return ArrayVector(ArrayOf(n.Child(i)), n, PosOf(n, i));
}

// The result x into the last child.
void StoreResult(const TNode& n, bool tables, const std::vector<long double>& x)
{
    TNode* target = n.Child(n.Count() - 1);
    if (tables)
        StoreVector(TableOf(target), x);
    else
        StoreVector(ArrayOf(target), x);
}

// The last checks of a least-squares statement on arrays: the target must
// be one-dimensional before (96), then every operand element must have a
// value (76); the shapes were checked before.
void CheckArrayTarget(const TNode& n, bool tables)
{
    if (tables) return;
    const int last = n.Count() - 1;
    if (ArrayOf(n.Child(last)).DimCount() != 1) FailAt(n, last, kErrExpected1DArray);
    for (int i = 0; i < last; ++i) CheckDefined(ArrayOf(n.Child(i)), n, PosOf(n, i));
}

// A least-squares statement on tables (tables_) or on arrays.
class TLsqStatement : public TCommandNode {
public:
    TLsqStatement(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, bool tables)
        : TCommandNode(t, pos, ch, n, p), tables_(tables) {}
protected:
    bool tables_;
};

// nnls(A, b) to x: min ||A x - b|| with x >= 0.
class TNnlsCmd : public TLsqStatement {
public:
    using TLsqStatement::TLsqStatement;
    void Execute() override
    {
        TArrHolder a;
        int32_t rows = 0, cols = 0;
        ReadMatrix(*this, 0, tables_, a, rows, cols);
        const std::vector<long double> b = ReadVector(*this, 1, tables_);
        if (static_cast<size_t>(rows) != b.size()) FailAt(*this, 0, kErrDimensions);
        CheckArrayTarget(*this, tables_);
        TNnlsResult r;
        Computed(*this, position_, [&] { r = Nnls(a.Get(), b); });
        StoreResult(*this, tables_, r.X);
        if (r.Status == kLsqIterationCap) FailAt(*this, 0, kErrNnlsIterations);
    }
};

// ldp(G, h) to x: min ||x|| with G x >= h.
class TLDPCmd : public TLsqStatement {
public:
    using TLsqStatement::TLsqStatement;
    void Execute() override
    {
        TArrHolder g;
        int32_t rows = 0, cols = 0;
        ReadMatrix(*this, 0, tables_, g, rows, cols);
        const std::vector<long double> h = ReadVector(*this, 1, tables_);
        if (static_cast<size_t>(rows) != h.size()) FailAt(*this, 0, kErrDimensions);
        CheckArrayTarget(*this, tables_);
        TLdpResult r;
        Computed(*this, position_, [&] { r = Ldp(g.Get(), h); });
        StoreResult(*this, tables_, r.X);
        if (r.Status == kLsqIterationCap) FailAt(*this, 0, kErrNnlsIterations);
        if (!r.Feasible) FailAt(*this, 0, kErrInequalities);
    }
};

// lsi(E, f, G, h) to x: min ||E x - f|| with G x >= h.
class TLSICmd : public TLsqStatement {
public:
    using TLsqStatement::TLsqStatement;
    void Execute() override
    {
        TArrHolder e, g;
        int32_t er = 0, ec = 0, gr = 0, gc = 0;
        ReadMatrix(*this, 0, tables_, e, er, ec);
        const std::vector<long double> f = ReadVector(*this, 1, tables_);
        ReadMatrix(*this, 2, tables_, g, gr, gc);
        const std::vector<long double> h = ReadVector(*this, 3, tables_);
        if (tables_ && ec != gc) FailAt(*this, 0, kErrDimensions);
        if (static_cast<size_t>(er) != f.size()) FailAt(*this, 0, kErrDimensions);
        if (static_cast<size_t>(gr) != h.size()) FailAt(*this, 2, kErrDimensions);
        if (!tables_ && ec != gc) FailAt(*this, 0, kErrDimensions);
        CheckArrayTarget(*this, tables_);
        TLdpResult r;
        Computed(*this, position_, [&] { r = Lsi(e.Get(), f, g.Get(), h); });
        StoreResult(*this, tables_, r.X);
        if (r.Status == kLsqIterationCap) FailAt(*this, 0, kErrNnlsIterations);
        if (!r.Feasible) FailAt(*this, 2, kErrInequalities);
    }
};

// ================================================================ actions

// Every child of these statements refers to an array (tables false) or a
// table (tables true).
bool AllOf(TNode** ch, int n, int count, bool tables)
{
    if (n != count) return false;
    for (int i = 0; i < n; ++i) {
        TModlObj* o = DenotedObject(ch[i]);
        if (tables ? dynamic_cast<Tabl*>(o) == nullptr : dynamic_cast<Arrr*>(o) == nullptr) return false;
    }
    return true;
}

int FirstPos(TNode** ch, int n, int pos) { return n > 0 && ch[0] ? ch[0]->Position() : pos; }

template <class T, int Children, bool Tables>
TNode* LsqAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!AllOf(ch, n, Children, Tables)) return nullptr;
    return new T(t, pos, ch, n, p, Tables);
}

// where: 0 the first child's position, 1 the parse position less one.
template <class T, int Children, bool Tables, int Where>
TNode* ObjectAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!AllOf(ch, n, Children, Tables)) return nullptr;
    return new T(t, Where == 0 ? FirstPos(ch, n, pos) : pos - 1, ch, n, p);
}

} // namespace

TActionTable MatrixStatementActions()
{
    return {
        {"ArrSvdCmd", &ObjectAction<TArrSvdCmd, 4, false, 0>},
        {"ArrSolveCmd", &ObjectAction<TArrSolveNode, 3, false, 1>},
        {"ArrDetFnc", &ObjectAction<TArrDetNode, 1, false, 1>},
        {"InversTbl", &ObjectAction<TInversTbl, 1, true, 1>},
        {"SolveCmd", &ObjectAction<TSolveNode, 3, true, 1>},
        {"SVDCmd", &ObjectAction<TTabSvdCmd, 4, true, 0>},
        {"DETFnc", &ObjectAction<TDETNode, 1, true, 1>},
        {"NnlsCmd", &LsqAction<TNnlsCmd, 3, true>},
        {"ArrNnlsCmd", &LsqAction<TNnlsCmd, 3, false>},
        {"LDPCmd", &LsqAction<TLDPCmd, 3, true>},
        {"ArrLDPCmd", &LsqAction<TLDPCmd, 3, false>},
        {"LSICmd", &LsqAction<TLSICmd, 5, true>},
        {"ArrLSICmd", &LsqAction<TLSICmd, 5, false>},
    };
}

} // namespace kv
