/*
 * Moves numbers between arrays, tables and matrix records, and turns numeric failures into
 * language errors at a node's position. Readers check kind and shape before they allocate, fill a
 * block held by a TArrHolder and release it to the caller at the end; writers reshape the target
 * first and then fill its value vector. Fault handling is a pair that shares one set of flags:
 * ClearMatrixFaults runs before a computation and RaiseOnMatrixFault after it, the order that
 * Computed and the array solve follow.
 */
#include "library/KNodes_MatrixUtil.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "core/KContext.h"

namespace kv {

namespace {

// Underflow and inexact results are left out, so ordinary rounding does not become an error.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

[[noreturn]] void RangeError(const TNode& node, int pos, long double low, long double high, long double value)
{
    // The range fields are filled first, since RaiseError does not return.
    Kv().Err.RangeLow = low;
    Kv().Err.RangeHigh = high;
    Kv().Err.RangeValue = value;
    RaiseError(node.Text(), pos, kErrRange);
}

} // namespace

bool IsMatrixNode(const TNode* n) { return dynamic_cast<const TArrArithm*>(n) != nullptr; }

// The casts are unchecked: the child must already be known to denote an array, which the statement
// actions establish with AllOf before they build a node.
Arrr& ArrayOf(TNode* n) { return *static_cast<Arrr*>(static_cast<TModlObj*>(n->GetRef())); }
Tabl& TableOf(TNode* n) { return *static_cast<Tabl*>(static_cast<TModlObj*>(n->GetRef())); }

int MatrixErrorCode(const EMatrixError& e)
{
    switch (e.Code()) {
    case TMatrixErrc::NotSquare: return kErrSquareMatrix;
    case TMatrixErrc::NonFinite: return kErrInvalidOperation;
    case TMatrixErrc::NotConverged: return kErrConvergence;
    case TMatrixErrc::Overflow: return kErrOverflow;
    case TMatrixErrc::BadShape:
    case TMatrixErrc::ShapeMismatch:
    case TMatrixErrc::TooLarge: return kErrMatrixSize;
    }
    return kErrMatrixSize;
}

void ClearMatrixFaults() { std::feclearexcept(kFaults); }

void RaiseOnMatrixFault(const TNode& node, int pos)
{
    const int f = std::fetestexcept(kFaults);
    if (f == 0) return;
    // Several flags can be set together, and the first match wins: a run that computes 1/0 and
    // later inf - inf reports division by zero.
    if (f & FE_DIVBYZERO) RaiseError(node.Text(), pos, kErrDivisionByZero);
    if (f & FE_OVERFLOW) RaiseError(node.Text(), pos, kErrOverflow);
    RaiseError(node.Text(), pos, kErrInvalidOperation);
}

bool ArrayIs1D(Arrr& a, const TNode& node, int pos, bool oneD, int dimsError)
{
    if (a.Kind() != kArrNumber) RaiseError(node.Text(), pos, kErrArrayType);
    const int dims = a.DimCount();
    if (dims != 2 && !(oneD && dims == 1)) RaiseError(node.Text(), pos, dimsError);
    for (int d = 1; d <= dims; ++d)
        if (a.Extent(d) < 1) RaiseError(node.Text(), pos, kErrMatrixSize);
    return dims == 1;
}

void CheckDefined(Arrr& a, const TNode& node, int pos)
{
    for (long double x : a.Numbers())
        if (IsMissingValue(x)) RaiseError(node.Text(), pos, kErrUndefinedValue);
}

TArrRec ArrayMatrix(Arrr& a, const TNode& node, int pos, bool oneD, int dimsError, bool checkDefined)
{
    // The shape checks may raise, so they come before the allocation.
    const bool one = ArrayIs1D(a, node, pos, oneD, dimsError);
    if (checkDefined) CheckDefined(a, node, pos);
    const int64_t rows = a.Extent(1), cols = one ? 1 : a.Extent(2);
    TArrHolder m(ArrNew(static_cast<int32_t>(rows), static_cast<int32_t>(cols)));
    const std::vector<long double>& v = a.Numbers();
    // A flat copy: it relies on array and record keeping their elements in the same order.
    std::copy(v.begin(), v.end(), m.Get().Data);
    return m.Release();
}

TArrRec TableMatrix(const Tabl& t)
{
    const int32_t cols = t.ny > 0 ? t.ny : 1;
    TArrHolder m(ArrNew(t.nx, cols));
    const std::vector<long double>& v = t.Values();
    const size_t n = static_cast<size_t>(int64_t(t.nx) * cols);
    // Stops at the shorter of the two lengths, so a short value vector is not read past its end;
    // the remaining elements keep what ArrNew gave them.
    for (size_t i = 0; i < n && i < v.size(); ++i) m.Get().Data[i] = v[i];
    return m.Release();
}

void StoreMatrix(Arrr& a, const TArrRec& m)
{
    a.SetShape(kArrNumber, {1, 1}, {m.Rows, m.Cols});
    std::vector<long double>& v = a.Numbers();
    // The byte count comes from the reshaped vector, so SetShape has to run first.
    std::memcpy(v.data(), m.Data, v.size() * sizeof(long double));
}

void StoreVector(Arrr& a, const std::vector<long double>& x)
{
    a.SetShape(kArrNumber, {1}, {static_cast<int32_t>(x.size())});
    a.Numbers() = x;
}

void StoreVector(Tabl& t, const std::vector<long double>& x)
{
    t.Reset();
    const int32_t n = static_cast<int32_t>(x.size());
    t.SetGrid(n, 1, 1.0L, static_cast<long double>(n));
    t.Values() = x;
}

int32_t ChildCount(TNode& node, int i)
{
    TNode* c = node.Child(i);
    const long double v = c->GetNumber();
    const long double t = std::trunc(v);
    // Written as a negation so that NaN fails too, and tested before the cast. An input of 0.9
    // truncates to 0 and is refused, with 0.9 as the reported value.
    if (!(t >= 1.0L && t <= 2147483647.0L)) RangeError(node, c->Position(), 1.0L, 2147483647.0L, v);
    return static_cast<int32_t>(t);
}

void CheckElementCount(const TNode& node, int pos, int64_t rows, int64_t cols)
{
    // Multiplied as long double, so large 64-bit factors cannot overflow before the comparison.
    const long double count = static_cast<long double>(rows) * static_cast<long double>(cols);
    if (count > static_cast<long double>(kMaxElements))
        RangeError(node, pos, 1.0L, static_cast<long double>(kMaxElements), count);
}

} // namespace kv
