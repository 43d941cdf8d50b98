// The matrix nodes of the language: building, taking apart, editing and
// measuring matrices, and matrix algebra (see library/KNodes_Matrix.h).
#include "library/KNodes_Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/KSubsystem.h"
#include "library/KNodes_StFnc.h"
#include "library/KNodes_MatrixUtil.h"
#include "numerics/MatrixFunctions.h"
#include "numerics/MatrixInverse.h"

namespace kv {

TActionTable MatrixStatementActions(); // KNodes_MatrixCmd.cpp

namespace {

using Rec = ::TArrRec;

int64_t Elements(const Rec& m) { return int64_t(m.Rows) * m.Cols; }
long double& At(Rec& m, int64_t r, int64_t c) { return m.Data[(r - 1) + int64_t(m.Rows) * (c - 1)]; }
long double At(const Rec& m, int64_t r, int64_t c) { return m.Data[(r - 1) + int64_t(m.Rows) * (c - 1)]; }
bool SameShape(const Rec& a, const Rec& b) { return a.Rows == b.Rows && a.Cols == b.Cols; }
bool IsOne(const Rec& a) { return a.Rows == 1 && a.Cols == 1; }
// A vector operand: one row or one column of n values.
bool IsVectorOf(const Rec& v, int64_t n) { return (v.Rows == 1 && v.Cols == n) || (v.Cols == 1 && v.Rows == n); }

// ================================================================ base

class TMatrixNode : public TArrArithm {
public:
    using TArrArithm::TArrArithm;
    void GetMatrix(Rec& out) override
    {
        TArrHolder r;
        Build(r);
        ArrFree(out);
        out = r.Release();
    }

protected:
    virtual void Build(TArrHolder& result) = 0;
    void Take(int i, TArrHolder& h) { static_cast<TArrArithm*>(Child(i))->GetMatrix(h.Get()); }
    long double Number(int i) { return Child(i)->GetNumber(); }
    int PosOf(int i) const { return Child(i)->Position(); }
    [[noreturn]] void FailAt(int i, int code) const { RaiseError(Text(), PosOf(i), code); }
    template <class F>
    void Compute(F&& f)
    {
        Computed(*this, position_, std::forward<F>(f));
    }
    // A zero r x c result; error 18 beyond the element limit of arrays.
    void NewResult(TArrHolder& h, int64_t r, int64_t c)
    {
        CheckElementCount(*this, position_, r, c);
        h.Get() = ArrNew(static_cast<int32_t>(r), static_cast<int32_t>(c));
    }
};

// The matrix of child node n, for the members of the family that are not
// matrix-valued themselves (numbers of a matrix, results into arrays).
void MatrixOf(TNode* n, TArrHolder& h) { static_cast<TArrArithm*>(n)->GetMatrix(h.Get()); }

// ================================================================ building

// A number array: 1-D n x 1, 2-D extent1 x extent2.
class TArrSimple : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        h.Get() = ArrayMatrix(ArrayOf(Child(0)), *this, PosOf(0), true, kErrExpected2DArray);
    }
};

// k matrices stacked: row i is the first row of child i.
class TArrSimple2 : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder first;
        Take(0, first);
        const int32_t cols = first.Get().Cols;
        NewResult(h, Count(), cols);
        for (int i = 0; i < Count(); ++i) {
            TArrHolder other;
            const Rec* m = &first.Get();
            if (i > 0) {
                Take(i, other);
                if (other.Get().Cols != cols) FailAt(i, kErrMatrixSize);
                m = &other.Get();
            }
            for (int32_t c = 1; c <= cols; ++c) At(h.Get(), i + 1, c) = At(*m, 1, c);
        }
    }
};

// k numbers as a 1 x k row.
class TArrNewRow : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        std::vector<long double> v;
        for (int i = 0; i < Count(); ++i) v.push_back(Number(i));
        NewResult(h, 1, Count());
        std::copy(v.begin(), v.end(), h.Get().Data);
    }
};

// A number as a 1 x 1 matrix.
class TArrRvar : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        const long double v = Number(0);
        NewResult(h, 1, 1);
        h.Get().Data[0] = v;
    }
};

// 1: n x n identity; 2: r x c with ones on the main diagonal; 3, 4: ones;
// 5, 6: zeros (odd parameters one count n, even ones r and c).
class TArrEyeOneZero : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        const int32_t r = ChildCount(*this, 0);
        const int32_t c = Count() > 1 ? ChildCount(*this, 1) : r;
        NewResult(h, r, c);
        const int kind = (param_.value + 1) / 2;
        if (kind == 1)
            for (int32_t i = 1; i <= std::min(r, c); ++i) At(h.Get(), i, i) = 1.0L;
        else if (kind == 2)
            std::fill(h.Get().Data, h.Get().Data + Elements(h.Get()), 1.0L);
    }
};

// r x c draws in [0, 1) (parameter 1) or in [a, b) (parameter 2), taken row
// by row, each row from the left.
class TArrRandom : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        const int32_t r = ChildCount(*this, 0);
        const int32_t c = ChildCount(*this, 1);
        const bool range = param_.value == 2;
        const long double a = range ? Number(2) : 0.0L;
        const long double b = range ? Number(3) : 0.0L;
        NewResult(h, r, c);
        Compute([&] {
            for (int32_t i = 1; i <= r; ++i)
                for (int32_t j = 1; j <= c; ++j) {
                    const long double d = RandomDraw();
                    At(h.Get(), i, j) = range ? a + d * (b - a) : d;
                }
        });
    }
};

// A 1 x 1 draw in [0, 1) (parameter 1) or in [a, b) (parameter 2).
class TArrElemRandom : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        const bool range = param_.value == 2;
        const long double a = range ? Number(0) : 0.0L;
        const long double b = range ? Number(1) : 0.0L;
        NewResult(h, 1, 1);
        Compute([&] {
            const long double d = RandomDraw();
            h.Get().Data[0] = range ? a + d * (b - a) : d;
        });
    }
};

// ================================================================ taking apart

// The truncated number of child i, or NaN.
long double Truncated(TNode* n) { return std::trunc(n->GetNumber()); }

class TArrGetRow : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m;
        Take(0, m);
        const long double k = Truncated(Child(1));
        if (!(k >= 1.0L && k <= m.Get().Rows)) FailAt(1, kErrMatrixSize);
        NewResult(h, 1, m.Get().Cols);
        for (int32_t c = 1; c <= m.Get().Cols; ++c) At(h.Get(), 1, c) = At(m.Get(), static_cast<int64_t>(k), c);
    }
};

class TArrGetCol : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m;
        Take(0, m);
        const long double k = Truncated(Child(1));
        if (!(k >= 1.0L && k <= m.Get().Cols)) FailAt(1, kErrMatrixSize);
        NewResult(h, m.Get().Rows, 1);
        for (int32_t r = 1; r <= m.Get().Rows; ++r) At(h.Get(), r, 1) = At(m.Get(), r, static_cast<int64_t>(k));
    }
};

// The k-th diagonal as a column: m(i, i+k) for k >= 0, m(i-k, i) for k < 0;
// without a second child the main diagonal.
class TArrGetDiag : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m;
        Take(0, m);
        const int64_t rows = m.Get().Rows, cols = m.Get().Cols;
        long double kk = 0.0L;
        if (Count() > 1) {
            kk = Truncated(Child(1));
            if (std::isnan(kk) || (kk >= 1.0L && kk >= cols) || (kk <= -1.0L && -kk >= rows)) FailAt(1, kErrMatrixSize);
        }
        const int64_t k = static_cast<int64_t>(kk);
        const int64_t n = k >= 0 ? std::min(rows, cols - k) : std::min(cols, rows + k);
        NewResult(h, n, 1);
        for (int64_t i = 1; i <= n; ++i) h.Get().Data[i - 1] = k >= 0 ? At(m.Get(), i, i + k) : At(m.Get(), i - k, i);
    }
};

// A vector as the diagonal of a square matrix.
class TArrDiag : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder v;
        Take(0, v);
        if (v.Get().Rows != 1 && v.Get().Cols != 1) FailAt(0, kErrExpected1DArray);
        const int64_t n = std::max(v.Get().Rows, v.Get().Cols);
        NewResult(h, n, n);
        for (int64_t i = 1; i <= n; ++i) At(h.Get(), i, i) = v.Get().Data[i - 1];
    }
};

// In place, shape kept: 1 clears above the diagonal (column > row), 2 where
// column - row > k, 3 below it (row > column), 4 where column - row < k.
class TArrTriang : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        Take(0, h);
        const int p = param_.value;
        const long double k = (p == 2 || p == 4) ? Truncated(Child(1)) : 0.0L;
        Rec& m = h.Get();
        for (int64_t c = 1; c <= m.Cols; ++c)
            for (int64_t r = 1; r <= m.Rows; ++r) {
                const long double d = static_cast<long double>(c - r);
                const bool clear = p == 1 ? c > r : p == 2 ? d > k : p == 3 ? r > c : d < k;
                if (clear) At(m, r, c) = 0.0L;
            }
    }
};

// ================================================================ editing

class TArrAppendRow : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m, v;
        Take(0, m);
        Take(1, v);
        const int64_t rows = m.Get().Rows, cols = m.Get().Cols;
        if (!IsVectorOf(v.Get(), cols)) FailAt(1, kErrMatrixSize);
        NewResult(h, rows + 1, cols);
        for (int64_t c = 1; c <= cols; ++c) {
            for (int64_t r = 1; r <= rows; ++r) At(h.Get(), r, c) = At(m.Get(), r, c);
            At(h.Get(), rows + 1, c) = v.Get().Data[c - 1];
        }
    }
};

class TArrAppendCol : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m, v;
        Take(0, m);
        Take(1, v);
        const int64_t rows = m.Get().Rows, cols = m.Get().Cols;
        if (!IsVectorOf(v.Get(), rows)) FailAt(1, kErrMatrixSize);
        NewResult(h, rows, cols + 1);
        std::copy(m.Get().Data, m.Get().Data + Elements(m.Get()), h.Get().Data);
        for (int64_t r = 1; r <= rows; ++r) At(h.Get(), r, cols + 1) = v.Get().Data[r - 1];
    }
};

// m, k, v: a copy of m with row (Rows) or column k replaced by v. k is not
// truncated: a k beyond the count is 119, then a k that is not a positive
// whole number 39 (both at child 2).
template <bool Rows>
class TArrReplace : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        Take(0, h);
        const long double k = Number(1);
        TArrHolder v;
        Take(2, v);
        Rec& m = h.Get();
        const int64_t along = Rows ? m.Cols : m.Rows;
        const int64_t count = Rows ? m.Rows : m.Cols;
        if (!IsVectorOf(v.Get(), along) || k > count) FailAt(1, kErrMatrixSize);
        if (!(k >= 1.0L) || k != std::trunc(k)) FailAt(1, kErrParameterType);
        const int64_t at = static_cast<int64_t>(k);
        for (int64_t i = 1; i <= along; ++i) {
            long double& e = Rows ? At(m, at, i) : At(m, i, at);
            e = v.Get().Data[i - 1];
        }
    }
};

// m, k: m without row (Rows) or column k. Deleting the only row or column
// would leave no matrix: 119 as for a k outside the range.
template <bool Rows>
class TArrDelete : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder m;
        Take(0, m);
        const long double k = Truncated(Child(1));
        const int64_t rows = m.Get().Rows, cols = m.Get().Cols;
        const int64_t count = Rows ? rows : cols;
        if (!(k >= 1.0L && k <= count) || count == 1) FailAt(1, kErrMatrixSize);
        const int64_t at = static_cast<int64_t>(k);
        NewResult(h, Rows ? rows - 1 : rows, Rows ? cols : cols - 1);
        int64_t c2 = 1;
        for (int64_t c = 1; c <= cols; ++c) {
            if (!Rows && c == at) continue;
            int64_t r2 = 1;
            for (int64_t r = 1; r <= rows; ++r) {
                if (Rows && r == at) continue;
                At(h.Get(), r2++, c2) = At(m.Get(), r, c);
            }
            ++c2;
        }
    }
};

// ================================================================ numbers of a matrix

class TMatrixNumber : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        TArrHolder m;
        MatrixOf(Child(0), m);
        long double r = 0.0L;
        Computed(*this, position_, [&] { r = Measure(m.Get()); });
        return r;
    }
protected:
    virtual long double Measure(const Rec& m) = 0;
};

// 1: the row count; 2: the column count.
class TNumberOf : public TMatrixNumber {
public:
    using TMatrixNumber::TMatrixNumber;
protected:
    long double Measure(const Rec& m) override { return param_.value == 1 ? m.Rows : m.Cols; }
};

class TMTrace : public TMatrixNumber {
public:
    using TMatrixNumber::TMatrixNumber;
protected:
    long double Measure(const Rec& m) override
    {
        long double s = 0.0L;
        for (int64_t i = 1; i <= std::min(m.Rows, m.Cols); ++i) s += At(m, i, i);
        return s;
    }
};

// The largest sum of absolute values along columns (byColumns) or rows.
long double LargestAbsSum(const Rec& m, bool byColumns)
{
    long double best = 0.0L;
    const int64_t outer = byColumns ? m.Cols : m.Rows, inner = byColumns ? m.Rows : m.Cols;
    for (int64_t o = 1; o <= outer; ++o) {
        long double s = 0.0L;
        for (int64_t i = 1; i <= inner; ++i) s += std::fabs(byColumns ? At(m, i, o) : At(m, o, i));
        if (s > best) best = s;
    }
    return best;
}

// sqrt of the sum of squares, scaled so that no square overflows.
long double Frobenius(const Rec& m)
{
    long double scale = 0.0L, ssq = 1.0L;
    for (int64_t i = 0; i < Elements(m); ++i) {
        const long double a = std::fabs(m.Data[i]);
        if (a == 0.0L) continue;
        if (scale < a) {
            ssq = 1.0L + ssq * (scale / a) * (scale / a);
            scale = a;
        } else {
            ssq += (a / scale) * (a / scale);
        }
    }
    return scale * std::sqrt(ssq);
}

// Parameter 1 with p: 1 the column-sum norm, infinity the row-sum norm, any
// other p the spectral norm (the largest singular value); 2 the row-sum
// norm; 3 the Frobenius norm; 4 the column-sum norm.
class TMNorm : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        TArrHolder m;
        MatrixOf(Child(0), m);
        int kind = param_.value;
        if (kind == 1) {
            const long double p = Child(1)->GetNumber();
            if (p == 1.0L)
                kind = 4;
            else if (p == std::numeric_limits<long double>::infinity())
                kind = 2;
        }
        long double r = 0.0L;
        Computed(*this, position_, [&] {
            switch (kind) {
            case 1: r = TSVD(TMyMatrix::FromArr(m.Get())).Norm2(); break;
            case 2: r = LargestAbsSum(m.Get(), false); break;
            case 3: r = Frobenius(m.Get()); break;
            default: r = LargestAbsSum(m.Get(), true); break;
            }
        });
        return r;
    }
};

// ================================================================ results into arrays

// The matrix becomes the target array, 1..rows by 1..columns. Parameter 1:
// a target that already has bounds must have the high bounds (rows,
// columns) (else 119).
class TArrCalc : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override
    {
        TArrHolder m;
        MatrixOf(Child(0), m);
        if (param_.value == 1 && a.DimCount() > 0 &&
            (a.DimCount() != 2 || a.High(1) != m.Get().Rows || a.High(2) != m.Get().Cols))
            RaiseError(Text(), Child(0)->Position(), kErrMatrixSize);
        StoreMatrix(a, m.Get());
    }
};

// A 1 x 1 matrix into an array that has bounds sets every element (the
// array becomes a number array of the same bounds); anything else as
// TArrCalc.
class TArrCalcElem : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override
    {
        TArrHolder m;
        MatrixOf(Child(0), m);
        if (!IsOne(m.Get()) || a.DimCount() == 0) {
            StoreMatrix(a, m.Get());
            return;
        }
        if (a.Kind() != kArrNumber) {
            std::vector<int32_t> low, high;
            for (int d = 1; d <= a.DimCount(); ++d) {
                low.push_back(a.Low(d));
                high.push_back(a.High(d));
            }
            a.SetShape(kArrNumber, low, high);
        }
        std::fill(a.Numbers().begin(), a.Numbers().end(), m.Get().Data[0]);
    }
};

// ================================================================ algebra

// X + Y or X - Y (parameter other than 1) of the same shape, in X's block.
class TArrAdd : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder y;
        Take(0, h);
        Take(1, y);
        if (!SameShape(h.Get(), y.Get())) FailAt(1, kErrMatrixSize);
        const bool add = param_.value == 1;
        Compute([&] {
            for (int64_t i = 0; i < Elements(y.Get()); ++i)
                h.Get().Data[i] = add ? h.Get().Data[i] + y.Get().Data[i] : h.Get().Data[i] - y.Get().Data[i];
        });
    }
};

// Element by element with a 1 x 1 operand spread over the other: the
// result takes the block of the larger operand.
class TElementwise : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    virtual long double Op(long double x, long double y) const = 0;
    void Build(TArrHolder& h) override
    {
        TArrHolder x, y;
        Take(0, x);
        Take(1, y);
        const Rec &a = x.Get(), &b = y.Get();
        const bool same = SameShape(a, b);
        if (!same && !IsOne(a) && !IsOne(b)) FailAt(1, kErrMatrixSize);
        Compute([&] {
            if (same || IsOne(b)) {
                const bool spread = !same;
                for (int64_t i = 0; i < Elements(a); ++i) a.Data[i] = Op(a.Data[i], b.Data[spread ? 0 : i]);
                h.Get() = x.Release();
            } else {
                for (int64_t i = 0; i < Elements(b); ++i) b.Data[i] = Op(a.Data[0], b.Data[i]);
                h.Get() = y.Release();
            }
        });
    }
};

class TArrElemAdd : public TElementwise {
public:
    using TElementwise::TElementwise;
protected:
    long double Op(long double x, long double y) const override { return param_.value == 1 ? x + y : x - y; }
};

// Parameter 1: x * y; else x * y^-1 (the reciprocal first).
class TArrElemMult : public TElementwise {
public:
    using TElementwise::TElementwise;
protected:
    long double Op(long double x, long double y) const override
    {
        return param_.value == 1 ? x * y : x * (1.0L / y);
    }
};

// X * Y; parameter 2: X * pinv(Y).
class TArrMult : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder x, y;
        Take(0, x);
        Take(1, y);
        if (param_.value == 2) Compute([&] { ArrInverseAllValues(y.Get(), y.Get()); });
        if (x.Get().Cols != y.Get().Rows) FailAt(1, kErrMatrixSize);
        Compute([&] { ArrMultiply(x.Get(), y.Get(), h.Get()); });
    }
};

// s * X(i) (TMultScalar) or s / X(i) (TDivScalar), in X's block.
class TScalarOp : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    virtual long double Op(long double s, long double x) const = 0;
    void Build(TArrHolder& h) override
    {
        const long double s = Number(0);
        Take(1, h);
        Compute([&] {
            for (int64_t i = 0; i < Elements(h.Get()); ++i) h.Get().Data[i] = Op(s, h.Get().Data[i]);
        });
    }
};

class TMultScalar : public TScalarOp {
public:
    using TScalarOp::TScalarOp;
protected:
    long double Op(long double s, long double x) const override { return s * x; }
};

class TDivScalar : public TScalarOp {
public:
    using TScalarOp::TScalarOp;
protected:
    long double Op(long double s, long double x) const override { return s / x; }
};

// A kernel of one matrix: transpose, or the inverse V diag(1/S) U^T, which
// divides by every singular value (a zero one is a division by zero).
void Transposed(const Rec& x, Rec& out) { ArrTranspose(x, out); }
void PseudoInverse(const Rec& x, Rec& out) { ArrInverseAllValues(x, out); }

template <void (*Kernel)(const Rec&, Rec&)>
class TMatrixKernel : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder x;
        Take(0, x);
        Compute([&] { Kernel(x.Get(), h.Get()); });
    }
};

using TArrTransp = TMatrixKernel<&Transposed>;
using TArrInvers = TMatrixKernel<&PseudoInverse>;

// X^n for the truncated n of a square X; n = 0 gives the identity, n < 0 the
// power of the inverse.
class TArrPower : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder x;
        Take(0, x);
        const long double v = Number(1);
        const long double n = std::trunc(v);
        if (!(std::fabs(n) <= 0x1p62L)) {
            Kv().Err.RangeLow = -0x1p62L;
            Kv().Err.RangeHigh = 0x1p62L;
            Kv().Err.RangeValue = v;
            RaiseError(Text(), PosOf(1), kErrRange);
        }
        if (x.Get().Rows != x.Get().Cols) FailAt(0, kErrSquareMatrix);
        Compute([&] {
            if (n >= 0.0L) {
                ArrPowerInt(x.Get(), static_cast<int64_t>(n), h.Get());
            } else if (ArrInverseAllValues(x.Get(), x.Get())) {
                ArrPowerInt(x.Get(), static_cast<int64_t>(-n), h.Get());
            }
        });
    }
};

// The matrix exponential e^X of a square X.
class TArrExp : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    void Build(TArrHolder& h) override
    {
        TArrHolder x;
        Take(0, x);
        if (x.Get().Rows != x.Get().Cols) FailAt(0, kErrMatrixSize);
        Compute([&] { ArrExpm(x.Get(), h.Get()); });
    }
};

// A function of every element, in the operand's block.
class TElementFunction : public TMatrixNode {
public:
    using TMatrixNode::TMatrixNode;
protected:
    virtual long double Fn(long double x) const = 0;
    void Build(TArrHolder& h) override
    {
        Take(0, h);
        Compute([&] {
            for (int64_t i = 0; i < Elements(h.Get()); ++i) h.Get().Data[i] = Fn(h.Get().Data[i]);
        });
    }
};

long double Trig(int kind, long double x)
{
    switch (kind) {
    case 1: return std::sin(x);
    case 2: return std::cos(x);
    case 3: return std::tan(x);
    default: return 1.0L / std::tan(x);
    }
}

// "ArrSin", "ArrCos", "ArrTg", "ArrCtg": the function of its name.
template <int Kind>
class TArrTrigOf : public TElementFunction {
public:
    using TElementFunction::TElementFunction;
protected:
    long double Fn(long double x) const override { return Trig(Kind, x); }
};

// Parameter 1 sine, 2 cosine, 3 tangent, 4 cotangent (1 / tangent).
class TArrElemTrig : public TElementFunction {
public:
    using TElementFunction::TElementFunction;
protected:
    long double Fn(long double x) const override { return Trig(param_.value, x); }
};

// Parameter 1 truncation, 2 rounding (ties to even), 3 floor, 4 ceiling,
// 5 fractional part x - trunc(x).
class TArrElemTr : public TElementFunction {
public:
    using TElementFunction::TElementFunction;
protected:
    long double Fn(long double x) const override
    {
        switch (param_.value) {
        case 1: return std::trunc(x);
        case 2: return std::nearbyint(x);
        case 3: return std::floor(x);
        case 4: return std::ceil(x);
        default: return x - std::trunc(x);
        }
    }
};

class TArrElemAbs : public TElementFunction {
public:
    using TElementFunction::TElementFunction;
protected:
    long double Fn(long double x) const override { return std::fabs(x); }
};

// ================================================================ actions

int FirstPos(TNode** ch, int n, int pos) { return n > 0 && ch[0] ? ch[0]->Position() : pos; }

// kinds: one letter per child, 'm' a matrix node, 's' any other node.
bool Kinds(TNode** ch, int n, const char* kinds)
{
    int i = 0;
    for (; kinds[i]; ++i) {
        if (i >= n) return false;
        if ((kinds[i] == 'm') != IsMatrixNode(ch[i])) return false;
    }
    return i == n;
}

template <class T>
TNode* Make(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, const char* kinds)
{
    if (!Kinds(ch, n, kinds)) return nullptr;
    return new T(t, FirstPos(ch, n, pos), ch, n, p);
}

#define KV_MATRIX_ACTION(Name, Class, kinds)                                                   \
    TNode* Name(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)        \
    {                                                                                           \
        return Make<Class>(t, pos, ch, n, p, kinds);                                            \
    }

KV_MATRIX_ACTION(ArrGetRowAction, TArrGetRow, "ms")
KV_MATRIX_ACTION(ArrGetColAction, TArrGetCol, "ms")
KV_MATRIX_ACTION(ArrGetMainDiagAction, TArrGetDiag, "m")
KV_MATRIX_ACTION(ArrGetDiagAction, TArrGetDiag, "ms")
KV_MATRIX_ACTION(ArrDiagAction, TArrDiag, "m")
KV_MATRIX_ACTION(ArrAppendRowAction, TArrAppendRow, "mm")
KV_MATRIX_ACTION(ArrAppendColAction, TArrAppendCol, "mm")
KV_MATRIX_ACTION(ArrAddAction, TArrAdd, "mm")
KV_MATRIX_ACTION(ArrMultAction, TArrMult, "mm")
KV_MATRIX_ACTION(DivScalarAction, TDivScalar, "sm")
KV_MATRIX_ACTION(ArrTranspAction, TArrTransp, "m")
KV_MATRIX_ACTION(ArrInversAction, TArrInvers, "m")
KV_MATRIX_ACTION(ArrPowerAction, TArrPower, "ms")
KV_MATRIX_ACTION(ArrExpAction, TArrExp, "m")
KV_MATRIX_ACTION(ArrSinAction, TArrTrigOf<1>, "m")
KV_MATRIX_ACTION(ArrCosAction, TArrTrigOf<2>, "m")
KV_MATRIX_ACTION(ArrTgAction, TArrTrigOf<3>, "m")
KV_MATRIX_ACTION(ArrCtgAction, TArrTrigOf<4>, "m")
KV_MATRIX_ACTION(ArrElemAbsAction, TArrElemAbs, "m")
KV_MATRIX_ACTION(MTraceAction, TMTrace, "m")
KV_MATRIX_ACTION(ArrReplaceRowAction, TArrReplace<true>, "msm")
KV_MATRIX_ACTION(ArrReplaceColAction, TArrReplace<false>, "msm")
KV_MATRIX_ACTION(ArrDelRowAction, TArrDelete<true>, "ms")
KV_MATRIX_ACTION(ArrDelColAction, TArrDelete<false>, "ms")

#undef KV_MATRIX_ACTION

TNode* ArrSimpleAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || IsMatrixNode(ch[0])) return nullptr;
    return new TArrSimple(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* ArrSimple2Action(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!IsMatrixNode(ch[i])) return nullptr;
    return new TArrSimple2(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* ArrNewRowAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    for (int i = 0; i < n; ++i)
        if (IsMatrixNode(ch[i])) return nullptr;
    return new TArrNewRow(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* ArrRvarAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return Make<TArrRvar>(t, pos, ch, n, p, "s");
}

// The rows of a matrix written in the text: rows that are written as lists
// of numbers must have the same length (checked now, without evaluating
// anything; other rows are checked when the matrix is built). The action
// builds the stacked matrix.
TNode* ArrNewMatrixAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    int length = -1;
    for (int i = 0; i < n; ++i) {
        if (!IsMatrixNode(ch[i])) return nullptr;
        if (auto* row = dynamic_cast<TArrNewRow*>(ch[i])) {
            if (length >= 0 && row->Count() != length) return nullptr;
            length = row->Count();
        }
    }
    return new TArrSimple2(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* ArrEyeOneZeroAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 6) return nullptr;
    return Make<TArrEyeOneZero>(t, pos, ch, n, p, p.value % 2 == 1 ? "s" : "ss");
}

TNode* ArrRandomAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value != 1 && p.value != 2) return nullptr;
    return Make<TArrRandom>(t, pos, ch, n, p, p.value == 1 ? "ss" : "ssss");
}

TNode* ArrElemRandomAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if ((p.value != 1 && p.value != 2) || !Kinds(ch, n, p.value == 1 ? "" : "ss")) return nullptr;
    return new TArrElemRandom(t, pos - 1, ch, n, p);
}

TNode* ArrTriangAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 4) return nullptr;
    return Make<TArrTriang>(t, pos, ch, n, p, (p.value == 2 || p.value == 4) ? "ms" : "m");
}

TNode* NumberOfAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value != 1 && p.value != 2) return nullptr;
    return Make<TNumberOf>(t, pos, ch, n, p, "m");
}

TNode* MNormAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 4) return nullptr;
    return Make<TMNorm>(t, pos, ch, n, p, p.value == 1 ? "ms" : "m");
}

template <class T>
TNode* ArrayResultAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!Kinds(ch, n, "m")) return nullptr;
    auto* a = new T(t, FirstPos(ch, n, pos), ch, n, p);
    a->arrayKind = kArrNumber;
    return a;
}

// Element-wise operations take a number for either operand (not both) and
// spread it over the other as a 1 x 1 matrix.
template <class T>
TNode* SpreadAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || (!IsMatrixNode(ch[0]) && !IsMatrixNode(ch[1]))) return nullptr;
    TNode* kids[2] = {ch[0], ch[1]};
    const int at = ch[0]->Position();
    for (TNode*& k : kids)
        if (!IsMatrixNode(k)) {
            TNode* one[1] = {k};
            k = new TArrRvar(t, k->Position(), one, 1, TGrammarParam{});
        }
    return new T(t, at, kids, 2, p);
}

// s * X; with X alone, -X (the factor -1 is made here).
TNode* MultScalarAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n == 1 && IsMatrixNode(ch[0])) {
        TNode* kids[2] = {new TNmbNode(t, ch[0]->Position(), -1.0L), ch[0]};
        return new TMultScalar(t, ch[0]->Position(), kids, 2, p);
    }
    return Make<TMultScalar>(t, pos, ch, n, p, "sm");
}

TNode* ArrElemTrigAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 4) return nullptr;
    return Make<TArrElemTrig>(t, pos, ch, n, p, "m");
}

TNode* ArrElemTrAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 5) return nullptr;
    return Make<TArrElemTr>(t, pos, ch, n, p, "m");
}

} // namespace

TActionTable MatrixActions()
{
    TActionTable t = {
        {"ArrSimple", &ArrSimpleAction},
        {"ArrSimple2", &ArrSimple2Action},
        {"ArrNewRow", &ArrNewRowAction},
        {"ArrNewMatrix", &ArrNewMatrixAction},
        {"ArrRvar", &ArrRvarAction},
        {"ArrEyeOneZero", &ArrEyeOneZeroAction},
        {"ArrRandom", &ArrRandomAction},
        {"ArrElemRandom", &ArrElemRandomAction},
        {"ArrGetRow", &ArrGetRowAction},
        {"ArrGetCol", &ArrGetColAction},
        {"ArrGetMainDiag", &ArrGetMainDiagAction},
        {"ArrGetDiag", &ArrGetDiagAction},
        {"ArrDiag", &ArrDiagAction},
        {"ArrTriang", &ArrTriangAction},
        {"ArrAppendRow", &ArrAppendRowAction},
        {"ArrAppendCol", &ArrAppendColAction},
        {"ArrReplaceRow", &ArrReplaceRowAction},
        {"ArrReplaceCol", &ArrReplaceColAction},
        {"ArrDelRow", &ArrDelRowAction},
        {"ArrDelCol", &ArrDelColAction},
        {"NumberOf", &NumberOfAction},
        {"ArrCalc", &ArrayResultAction<TArrCalc>},
        {"ArrCalcElem", &ArrayResultAction<TArrCalcElem>},
        {"ArrAdd", &ArrAddAction},
        {"ArrElemAdd", &SpreadAction<TArrElemAdd>},
        {"ArrMult", &ArrMultAction},
        {"ArrElemMult", &SpreadAction<TArrElemMult>},
        {"MultScalar", &MultScalarAction},
        {"DivScalar", &DivScalarAction},
        {"ArrTransp", &ArrTranspAction},
        {"ArrInvers", &ArrInversAction},
        {"ArrPower", &ArrPowerAction},
        {"ArrExp", &ArrExpAction},
        {"ArrSin", &ArrSinAction},
        {"ArrCos", &ArrCosAction},
        {"ArrTg", &ArrTgAction},
        {"ArrCtg", &ArrCtgAction},
        {"ArrElemTrig", &ArrElemTrigAction},
        {"ArrElemTr", &ArrElemTrAction},
        {"ArrElemAbs", &ArrElemAbsAction},
        {"MNorm", &MNormAction},
        {"MTrace", &MTraceAction},
    };
    AppendActions(t, MatrixStatementActions());
    return t;
}

} // namespace kv
