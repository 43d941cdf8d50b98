/*
 * Reads and changes the shape of arrays for the language: bounds and extents, splitting a text
 * into strings and smoothing a number table. Changes of bounds go through Reshape, which takes the
 * element block out, gives the array its new shape and moves the kept elements back. Splitting and
 * smoothing replace the whole content instead: they finish their checks, set the shape and then
 * put the new block in. The actions at the end test the parameter or child count, and the nodes
 * rely on that when they pick their children.
 */
#include "library/KNodes_ArrShape.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/files/Utils_file.h"
#include "core/errors/KErrors.h"
#include "core/nodes/KNodeFactory.h"
#include "core/objects/KMdObjs.h"
#include "library/KNodes_Tables.h"
#include "numerics/Bmp.h"

namespace kv {

namespace {

// The string array that node n denotes (error 67 for another one).
Arrr& StringArrayOf(TNode* n)
{
    Arrr& a = ArrayOfNode(n);
    if (a.Kind() != kArrString) RaiseError(n->Text(), n->Position(), kErrArrayType);
    return a;
}

// Dimensions count from 1 while the vector counts from 0, so the bound of dimension d is at d - 1.
std::vector<int32_t> Lows(const Arrr& a)
{
    std::vector<int32_t> v;
    for (int32_t d = 1; d <= a.DimCount(); ++d) v.push_back(a.Low(d));
    return v;
}

std::vector<int32_t> Highs(const Arrr& a)
{
    std::vector<int32_t> v;
    for (int32_t d = 1; d <= a.DimCount(); ++d) v.push_back(a.High(d));
    return v;
}

// The element block of the array's kind, handed to f.
template <class F>
void WithElements(Arrr& a, F f)
{
    switch (a.Kind()) {
    case kArrNumber: f(a.Numbers()); break;
    case kArrString: f(a.Strings()); break;
    default: f(a.Complexes()); break;
    }
}

// New bounds for the array: the elements that keep their place are taken
// from the old block, block by block (the product m of the extents before
// dimension d, r blocks after it); new places hold what SetShape gives.
void Reshape(Arrr& a, int32_t d, const std::vector<int32_t>& low, const std::vector<int32_t>& high)
{
    // The first index runs fastest. When a 3 x 2 array grows to 4 x 2 in dimension 1, m = 1, r = 2
    // and keep = 3: the first element of the second column moves from place 3 to place 4.
    int64_t m = 1, r = 1;
    for (int32_t k = 1; k < d; ++k) m *= a.Extent(k);
    for (int32_t k = d + 1; k <= a.DimCount(); ++k) r *= a.Extent(k);
    const int64_t oldExtent = a.Extent(d);
    const int64_t newExtent = int64_t(high[d - 1]) - low[d - 1] + 1;
    const uint8_t kind = a.Kind();
    // Taken before SetShape changes the bounds, because a refused shape is undone with them.
    const std::vector<int32_t> oldLow = Lows(a), oldHigh = Highs(a);
    // Which string elements had a value: the kept ones keep it.
    std::vector<bool> wasSet;
    // The marks are read while the old shape still stands. For other kinds the vector stays empty,
    // and the size test in the copy loop then skips the marking.
    if (kind == kArrString)
        for (size_t i = 0; i < a.Strings().size(); ++i) wasSet.push_back(!a.StringUnset(i));
    WithElements(a, [&](auto& block) {
        // The block is a reference into the array, so its elements must be moved out before
        // SetShape gives the array new ones.
        auto old = std::move(block);
        if (!a.SetShape(kind, low, high)) {
            // The callers check the shape first; should it still be refused,
            // the array keeps what it had.
            a.SetShape(kind, oldLow, oldHigh);
            block = std::move(old);
            RaiseError(std::string(), 1, kErrOutOfMemory);
        }
        // When the dimension shrinks, the elements past the new extent are not copied and go away
        // with the old block.
        const int64_t keep = m * std::min(oldExtent, newExtent);
        for (int64_t k = 0; k < r; ++k)
            for (int64_t i = 0; i < keep; ++i) {
                const auto to = static_cast<size_t>(k * m * newExtent + i), from = static_cast<size_t>(k * m * oldExtent + i);
                block[to] = std::move(old[from]);
                if (from < wasSet.size() && wasSet[from]) a.MarkStringSet(to);
            }
    });
}

} // namespace

// ---- extents and bounds

Arrr& TArrIndFnc::Select(bool reading, int32_t& d, int& q)
{
    // Parameters up to 10 name the quantity directly and read the dimension from child 2. Above 10
    // there is no second child: parameter 12 means the low bound of the single dimension.
    Arrr& a = ArrayOfNode(Child(0));
    if (param_.value <= 10) {
        q = param_.value;
        d = static_cast<int32_t>(std::nearbyint(GetNumberInRange(Child(1), 1.0L, a.DimCount())));
        return a;
    }
    q = param_.value - 10;
    d = 1;
    // An array without dimensions has an extent to report when read, but no dimension that an
    // assignment could change.
    if (a.DimCount() == 0 && reading && q == 1) d = 0;
    else if (a.DimCount() != 1) RaiseError(Text(), Child(0)->Position(), kErrExpected1DArray);
    return a;
}

long double TArrIndFnc::GetNumber()
{
    int32_t d = 0;
    int q = 0;
    Arrr& a = Select(true, d, q);
    // Dimension 0 has no bounds to ask for, so the answer is given before the array is questioned.
    if (d == 0) return 0.0L;
    switch (q) {
    case 1: return static_cast<long double>(a.Extent(d));
    case 2: return a.Low(d);
    case 3: return a.High(d);
    default: return 0.0L;
    }
}

void TArrIndFnc::SetValue(long double v)
{
    int32_t d = 0;
    int q = 0;
    Arrr& a = Select(false, d, q);
    if (q < 1 || q > 3) return;
    const long double value = std::nearbyint(v);
    std::vector<int32_t> low = Lows(a), high = Highs(a);
    // The distance between the bounds, one less than the extent, which a moved bound must keep. It
    // is computed in 64 bits because two 32-bit bounds can lie further apart than 32 bits hold.
    const int64_t span = int64_t(a.High(d)) - a.Low(d);
    if (q == 1) {
        // Written as a negated comparison so that a NaN is refused as well.
        if (!(value >= 1.0L)) RaiseError(Text(), position_, kErrArrayLength);
        // The new high bound must be a 32-bit index and the array must stay
        // within the element limit.
        int64_t others = 1;
        // An empty dimension counts as 1, which keeps the product from becoming 0 and the division
        // below from failing.
        for (int32_t k = 1; k <= a.DimCount(); ++k)
            if (k != d) others *= std::max<int64_t>(a.Extent(k), 1);
        const int64_t most = std::min<int64_t>(int64_t(2147483647) - a.Low(d) + 1, kMaxElements / others);
        CheckRange(value, 1.0L, static_cast<long double>(most));
        const auto extent = static_cast<int64_t>(value);
        // The extent is already the wanted one, so the block is not rebuilt.
        if (a.Low(d) + extent - 1 == a.High(d)) return;
        high[d - 1] = static_cast<int32_t>(a.Low(d) + extent - 1);
        Reshape(a, d, low, high);
        return;
    }
    // The limits keep the other bound inside 32 bits too. With bounds 1..5 the span is 4, so the
    // low bound may go up to 2147483643 and the high bound down to -2147483644.
    CheckRange(value, q == 2 ? -2147483648.0L : -2147483648.0L + span, q == 2 ? 2147483647.0L - span : 2147483647.0L);
    const auto bound = static_cast<int64_t>(value);
    // With bounds 1..5, assigning 0 to the low bound gives 0..4, and assigning 10 to the high
    // bound gives 6..10.
    low[d - 1] = static_cast<int32_t>(q == 2 ? bound : bound - span);
    high[d - 1] = static_cast<int32_t>(q == 2 ? bound + span : bound);
    Reshape(a, d, low, high);
}

long double TArrDimensionFnc::GetNumber() { return ArrayOfNode(Child(0)).DimCount(); }

// ---- splitting

std::vector<std::string> SplitText(const std::string& text, const std::vector<std::string>& separators)
{
    std::vector<std::string> pieces;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const std::string* hit = nullptr;
        // An empty separator would match without moving i forward, and the loop would not end. Of
        // several that match here the first in the list wins, even if a later one is longer.
        for (const std::string& s : separators)
            if (!s.empty() && text.compare(i, s.size(), s) == 0) {
                hit = &s;
                break;
            }
        if (!hit) {
            ++i;
            continue;
        }
        pieces.push_back(text.substr(start, i - start));
        i += hit->size();
        start = i;
    }
    // Splitting "a,b," at "," gives "a", "b" and this last, empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

void TSplitNode::Execute()
{
    // The text and the separators are copied before the target changes, so the target may be the
    // array that supplied them.
    const std::string text = Child(0)->StringValue();
    std::vector<std::string> separators;
    switch (param_.value) {
    case 1: separators.push_back("\r\n"); break;
    case 2: separators.push_back(Child(2)->StringValue()); break;
    default: {
        const Arrr& list = StringArrayOf(Child(2));
        if (list.DimCount() != 1) RaiseError(Text(), Child(2)->Position(), kErrExpected1DArray);
        separators = list.Strings();
    }
    }
    Arrr& target = StringArrayOf(Child(1));
    std::vector<std::string> pieces = SplitText(text, separators);
    const auto count = static_cast<int64_t>(pieces.size());
    // Tested before the count is narrowed to a 32-bit bound.
    if (count > kMaxElements) RaiseError(Text(), position_, kErrOutOfMemory);
    target.SetShape(kArrString, {1}, {static_cast<int32_t>(count)});
    target.Strings() = std::move(pieces);
    target.MarkStringsSet();
}

// ---- smoothing

void TSmoothArrayCmd::Execute()
{
    Arrr& a = ArrayOfNode(Child(0));
    if (a.DimCount() != 2) RaiseError(Text(), Child(0)->Position(), kErrExpected2DArray);
    if (a.Kind() != kArrNumber) RaiseError(Text(), Child(0)->Position(), kErrArrayType);
    // The extents of an array are 32-bit (its bounds are).
    auto n1 = static_cast<int32_t>(a.Extent(1)), n2 = static_cast<int32_t>(a.Extent(2));
    // Both windows are evaluated and checked while the array still holds its numbers; an error
    // after the move below would leave it without them.
    const auto w1 = static_cast<int32_t>(std::nearbyint(GetNumberInRange(Child(1), 1.0L, n1)));
    const auto w2 = static_cast<int32_t>(std::nearbyint(GetNumberInRange(Child(2), 1.0L, n2)));
    std::vector<long double> data = std::move(a.Numbers());
    // The window along the second index is passed first, unlike the extents. The new high bounds
    // are taken from n1 and n2 as they stand after this call.
    SmoothArray(w2, w1, data, n1, n2);
    const int32_t low1 = a.Low(1), low2 = a.Low(2);
    a.SetShape(kArrNumber, {low1, low2}, {static_cast<int32_t>(low1 + n1 - 1), static_cast<int32_t>(low2 + n2 - 1)});
    a.Numbers() = std::move(data);
}

// ---- actions

namespace {

TNode* ArrIndAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The child count must fit the parameter, since Select reads a second child for parameters up
    // to 10.
    if (p.value < 1 || n != (p.value <= 10 ? 2 : 1)) return nullptr;
    return new TArrIndFnc(t, pos - 1, ch, n, p);
}

TNode* SplitAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 3 || n != (p.value == 1 ? 2 : 3)) return nullptr;
    return new TSplitNode(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable ArrayShapeActions()
{
    return {
        {"ArrIndFnc", &ArrIndAction},
        {"ArrDimensionFnc", &NodeAtEnd<TArrDimensionFnc, 1>},
        {"SplitCmd", &SplitAction},
        {"SmoothArrayCmd", &NodeAtEnd<TSmoothArrayCmd, 3>},
    };
}

} // namespace kv
