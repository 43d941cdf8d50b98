/*
 * Gives program expressions access to tables and arrays: elements to read or assign, interpolated
 * table values, and the creation and copying of whole arrays. Nodes fetch the table or array from
 * their first child at run time, check its dimensions or kind, then check the indices against its
 * present bounds. Multi-dimensional elements lie in one flat sequence with the first index running
 * fastest. Number cells hold a special bit pattern while undefined, whereas strings carry a
 * separate set mark; reading an undefined element raises an error.
 */
#include "core/nodes/KNodes_Tab.h"

#include <cmath>
#include <cstring>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KOperands.h"

namespace kv {

namespace {

Tabl& TableOf(TNode* n) { return *static_cast<Tabl*>(static_cast<TModlObj*>(n->GetRef())); }
Arrr& ArrayOf(TNode* n) { return *static_cast<Arrr*>(static_cast<TModlObj*>(n->GetRef())); }

long double RoundedIn(TNode* n, long double lo, long double hi)
{
    // The range is checked before rounding, so with bounds 1 to 3 the index 3.4 is refused
    // although it would round to 3.
    return std::rint(GetNumberInRange(n, lo, hi)); // ties to even, the default rounding
}

// The missing-value mark: the top 24 bits of the 80-bit value all ones.
bool IsMissing(long double v)
{
    // The bytes are compared because the mark is a NaN, which is unequal even to itself. Bytes 9
    // and 8 hold sign and exponent, byte 7 the top of the mantissa. The processor's default NaN
    // has 0xC0 in byte 7 and so is not taken for the mark.
    unsigned char b[sizeof(long double)];
    std::memcpy(b, &v, sizeof v);
    return b[9] == 0xFF && b[8] == 0xFF && b[7] == 0xFF;
}

} // namespace

void* TRLeftTabNode::GetRef()
{
    Tabl& t = TableOf(Child(0));
    if (param_.value == kOneArgument) {
        // ny is 0 for a one-dimensional table; this is what separates the two forms.
        if (t.ny > 0) RaiseError(Text(), position_, kErrExpected1DTable);
        long double i = RoundedIn(Child(1), t.ix0, t.ix0 + t.nx - 1.0L);
        int64_t k = static_cast<int64_t>(i) - t.ix0;
        if (k < 0 || k >= static_cast<int64_t>(t.Values().size())) RaiseError(Text(), position_, kErrExpected1DTable);
        return &t.Values()[k];
    }
    if (t.ny == 0) RaiseError(Text(), position_, kErrExpected2DTable);
    long double i = RoundedIn(Child(1), t.ix0, t.ix0 + t.nx - 1.0L);
    long double j = RoundedIn(Child(2), t.iy0, t.iy0 + t.ny - 1.0L);
    // The first index runs fastest. With both origins 1 and nx 3, element (2, 2) is at 1 + 3 * 1 =
    // 4, counted from 0. The product is formed in 64 bits so that it cannot overflow 32.
    int64_t k = (static_cast<int64_t>(i) - t.ix0) + int64_t(t.nx) * (static_cast<int64_t>(j) - t.iy0);
    if (k < 0 || k >= static_cast<int64_t>(t.Values().size())) RaiseError(Text(), position_, kErrExpected2DTable);
    // The pointer leads into the table's own storage and is valid only until that storage is
    // resized.
    return &t.Values()[k];
}

long double TCalcTableNode::GetNumber()
{
    Tabl& t = TableOf(Child(0));
    if (param_.value == kOneArgument) {
        if (t.ny > 0) RaiseError(Text(), position_, kErrExpected1DTable);
        // Here the arguments are coordinates between the table's real bounds, not indices, so they
        // are not rounded.
        long double x = GetNumberInRange(Child(1), t.x0, t.x1);
        return t.Interpolate(x);
    }
    if (t.ny == 0) RaiseError(Text(), position_, kErrExpected2DTable);
    long double x = GetNumberInRange(Child(1), t.x0, t.x1);
    long double y = GetNumberInRange(Child(2), t.y0, t.y1);
    return t.Interpolate2D(x, y);
}

// Turns the index children, starting at child number first, into an element number counted from 1;
// callers subtract 1 to reach the storage. For bounds 0..2 and 1..4, indices (2, 3) give 1 + 2 * 1
// + 2 * 3 = 9. An array without dimensions or a wrong number of indices raises an error.
int64_t ArrayFlatIndex(TNode& node, Arrr& a, int first)
{
    const int dims = a.DimCount();
    if (node.Count() - first != dims || dims == 0) RaiseError(node.Text(), node.Position(), kErrIndexCount);
    int64_t flat = 1, stride = 1;
    for (int d = 1; d <= dims; ++d) {
        const int64_t k = RoundedToInt64(GetNumberInRange(node.Child(first + d - 1), a.Low(d), a.High(d)));
        flat += stride * (k - a.Low(d));
        stride *= a.Extent(d);
    }
    return flat;
}

// An array whose kind was changed by a whole-array assignment since the
// node was built is no array of this node's kind any more.
static void CheckKind(TNode& node, const Arrr& a, uint8_t kind)
{
    if (a.Kind() != kind) RaiseError(node.Text(), node.Position(), kErrArrayType);
}

TRLeftArrayNode::TRLeftArrayNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
    : TRLeftNode(text, pos, children, count, param)
{
    // Only a plain element node, not a class derived from it, takes the direct way; other children
    // are asked for their reference at each use.
    if (count > 0 && children[0] && typeid(*children[0]) == typeid(TElementNode)) {
        direct_ = static_cast<TElementNode*>(children[0]);
        arr_ = dynamic_cast<Arrr*>(direct_->DefinedObject());
    }
    // With a single index its operand and form are worked out once here, so that Element() can
    // read it quickly.
    if (count == 2 && children[1]) {
        index_ = NumberOperand(children[1]);
        indexForm_ = static_cast<uint8_t>(FormOf(index_));
    }
}

Arrr& TRLeftArrayNode::ResolvedArray()
{
    if (!direct_) return ArrayOf(Child(0));
    arr_ = static_cast<Arrr*>(direct_->ResolvedObject());
    return *arr_;
}

long double* TRLeftArrayNode::Element()
{
    // Yields the address of the number without testing for the missing mark; GetNumber does that
    // when the value is read.
    Arrr& a = Array();
    CheckKind(*this, a, kArrNumber);
    if (index_ && a.DimCount() == 1) {
        // One index: read without a call; checked, then rounded, as
        // ArrayFlatIndex does. A whole number in a cell is checked as an
        // integer.
        const TNumberForm form = static_cast<TNumberForm>(indexForm_);
        const int32_t low = a.Low(1);
        int32_t i;
        // Fast path: a whole number inside the bounds needs no rounding. Anything else falls
        // through to the full check below.
        if (const long double* cell = OperandCell(form, index_);
            cell && SmallWholeNumber(cell, i) && low <= i && i <= a.High(1))
            return &a.Numbers()[static_cast<size_t>(i - low)];
        const long double k = ReadOperand(form, index_);
        // The condition is written negated so that a NaN, which fails both comparisons, counts as
        // out of range. Since the bounds are whole numbers, a value that passes stays within them
        // after rounding.
        if (__builtin_expect(!(low <= k && k <= a.High(1)), 0)) RaiseOutOfRange(*Child(1), k, low, a.High(1));
        return &a.Numbers()[static_cast<size_t>(RoundedToInt64(k) - low)];
    }
    // ArrayFlatIndex counts from 1, the storage from 0.
    return &a.Numbers()[static_cast<size_t>(ArrayFlatIndex(*this, a, 1) - 1)];
}

long double TRLeftArrayNode::GetNumber()
{
    const long double v = *Element();
    if (IsMissing(v)) RaiseError(Text(), position_, kErrUndefinedValue);
    return v;
}

int64_t ArrayFlatIndexNow(TNode& node) { return ArrayFlatIndex(node, ArrayOf(node.Child(0)), 1); }

void* ArrayElementAt(TNode& node, uint8_t kind, int64_t flatIndex)
{
    Arrr& a = ArrayOf(node.Child(0));
    CheckKind(node, a, kind);
    const size_t count = kind == kArrNumber ? a.Numbers().size() : a.Strings().size();
    // The flat index comes from the caller, so it is compared with the number of elements the
    // array has now.
    if (flatIndex <= 0 || flatIndex > static_cast<int64_t>(count)) RaiseError(node.Text(), node.Position(), kErrIndexCount);
    const size_t i = static_cast<size_t>(flatIndex - 1);
    if (kind != kArrNumber) a.MarkStringSet(i);
    return kind == kArrNumber ? static_cast<void*>(&a.Numbers()[i]) : &a.Strings()[i];
}

void* TSLeftArrayNode::GetRef()
{
    Arrr& a = ArrayOf(Child(0));
    CheckKind(*this, a, kArrString);
    int64_t flat = ArrayFlatIndex(*this, a, 1);
    // The caller gets a writable string, so the element counts as set from here on. Code that just
    // reads must use GetString, which leaves the mark alone and raises for an unset element.
    a.MarkStringSet(static_cast<size_t>(flat - 1));
    return &a.Strings()[flat - 1];
}

void TSLeftArrayNode::GetString(std::string& out)
{
    Arrr& a = ArrayOf(Child(0));
    CheckKind(*this, a, kArrString);
    const int64_t flat = ArrayFlatIndex(*this, a, 1);
    const size_t i = static_cast<size_t>(flat - 1);
    if (a.StringUnset(i)) RaiseError(Text(), position_, kErrUndefinedValue);
    out = a.Strings()[i];
}


void TCopyTabNode::FillTable(Tabl& t)
{
    Tabl& src = TableOf(Child(0));
    // Copying a table onto itself is skipped.
    if (&src != &t) src.CopyTo(t);
}

void TCopyArrNode::FillArray(Arrr& a)
{
    Arrr& src = ArrayOf(Child(0));
    if (&src != &a) src.CopyTo(a);
}

void TNewArrNode::FillArray(Arrr& a)
{
    const int pairs = Count() / 2;
    std::vector<int32_t> low, high;
    for (int d = 0; d < pairs; ++d) {
        // The limits let both bounds fit into 32-bit integers.
        long double lo = RoundedIn(Child(2 * d), -2147483647.0L, 2147483647.0L);
        long double hi = RoundedIn(Child(2 * d + 1), -2147483647.0L, 2147483647.0L);
        // Equal bounds are allowed and give one element; the error points at the upper bound of
        // the pair.
        if (lo > hi) RaiseError(Text(), Child(2 * d + 1)->Position(), kErrLowExceedsHigh);
        low.push_back(static_cast<int32_t>(lo));
        high.push_back(static_cast<int32_t>(hi));
    }
    const uint8_t kind = static_cast<uint8_t>(ArrayKindOfParam(param_.value));
    if (!a.SetShape(kind, low, high)) {
        // A failed shape leaves the array empty, not half built.
        a.Clear();
        // More elements than an array may hold.
        Kv().Err.RangeLow = 1;
        Kv().Err.RangeHigh = static_cast<long double>(kMaxElements);
        long double count = 1;
        // The count is formed in floating point because it may exceed an integer: two dimensions
        // of 1..100000 would ask for 10000000000 elements.
        for (int d = 0; d < pairs; ++d) count *= (static_cast<long double>(high[d]) - low[d] + 1);
        Kv().Err.RangeValue = count;
        RaiseError(Text(), position_, kErrRange);
    }
}

// ---- actions

namespace {

// Places the node at its first child, so that its errors point to where the expression begins.
int FirstPos(TNode** ch, int n, int pos) { return n > 0 && ch[0] ? ch[0]->Position() : pos; }

} // namespace

TNode* FRleftTabAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The table itself plus one or two indices.
    if (n != (p.value == kOneArgument ? 2 : 3)) return nullptr;
    return new TRLeftTabNode(t, FirstPos(ch, n, pos), ch, n, p);
}
TNode* CalcTableAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == kOneArgument ? 2 : 3)) return nullptr;
    return new TCalcTableNode(t, FirstPos(ch, n, pos), ch, n, p);
}
TNode* NewTableAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new TNewTable(t, pos, ch, n, p);
}
TNode* NewArrAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int kind = ArrayKindOfParam(p.value);
    // Bounds come in pairs, so an odd number of children gives no node, nor does a parameter
    // without a fixed element kind.
    if (n < 2 || n % 2 != 0 || kind == kArrayKindNotFixed) return nullptr;
    auto* a = new TNewArrNode(t, pos - 1, ch, n, p);
    a->arrayKind = kind;
    return a;
}

TActionTable TableActions()
{
    return {
        {"FRleftTab", &FRleftTabAction},
        {"CalcTable", &CalcTableAction},
        {"RLeftArray", &NodeAtChild<TRLeftArrayNode, AtLeast(2), 0>},
        {"RLeftArrayElement", &NodeAtChild<TRLeftArrayElementNode, AtLeast(2), 0>},
        {"SLeftArray", &NodeAtChild<TSLeftArrayNode, AtLeast(2), 0>},
        {"SLeftArrayElement", &NodeAtChild<TSLeftArrayElementNode, AtLeast(2), 0>},
        {"CopyTab", &NodeAtChild<TCopyTabNode, Exactly(1), 0>},
        {"CopyArr", &NodeAtChild<TCopyArrNode, Exactly(1), 0>},
        {"NewTable", &NewTableAction},
        {"NewArr", &NewArrAction},
    };
}

} // namespace kv
