/*
 * Implements the value objects of a module: numbers, strings, handles, arrays and grid tables.
 * They share one pattern: Assign accepts only a source of exactly the same class, Clone copies the
 * base part and then the value, and LoadFromBuffer reads the fields in the order SaveToFile wrote
 * them, except for the leading tag byte, which the loaders here do not read. Arrays and tables
 * keep their elements in flat blocks reached through 1-based positions, so the shape or grid has
 * to be set before elements are used. Reals are stored as packed extended numbers.
 */
#include "core/objects/KMdObjs.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "core/errors/KErrorCodes.h"
#include "core/texts/Utils_str.h"

namespace kv {

// ------------------------------------------------------------ helpers

long double MissingValue()
{
    // Zeroed first, so that bytes of a long double beyond those filled below have a defined value.
    long double x = 0.0L;
    std::memset(&x, 0xFF, kExtendedSize);
    return x;
}

bool IsMissingValue(long double x)
{
    // The packed bytes are compared because the mark is a NaN, and a NaN is unequal even to
    // itself.
    unsigned char b[kExtendedSize];
    PackExtended(x, b);
    return b[7] == 0xFF && b[8] == 0xFF && b[9] == 0xFF;
}

std::string DoubleQuotes(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

namespace {

template <class T> bool SameClass(const TModlObj& a, const T& self)
{
    // typeid of a reference to a polymorphic object gives its run-time class, so a derived object
    // does not match its base class.
    return typeid(a) == typeid(self);
}

// Position k in 1..n - 1 of the cell that holds u (a 1-based fractional
// position): trunc(u), raised to 1, then lowered to n - 1. Works for any u,
// also NaN and huge values (which never reach an integer conversion).
int64_t CellOf(long double u, int64_t n)
{
    // The negated test also sends NaN to cell 1. With n = 5 the cells are 1 to 4: u = 3.7 gives 3,
    // and u = 7 gives 4, so the caller extrapolates from the last cell.
    if (!(u >= 1.0L)) return 1;
    if (u >= static_cast<long double>(n - 1)) return n - 1 >= 1 ? n - 1 : 1;
    return static_cast<int64_t>(std::trunc(u));
}

// floor(u) + add clamped to lo..hi, safe for every u.
int64_t ClampedFloor(long double u, int64_t add, int64_t lo, int64_t hi)
{
    // Both limits are compared as reals first, because converting a value that does not fit the
    // integer type is undefined. With add = 2, lo = 1 and hi = 6, u = 1.2 gives 1 + 2 = 3, while u
    // = 9 gives 6.
    if (!(u >= static_cast<long double>(lo - add))) return lo;
    if (u >= static_cast<long double>(hi - add)) return hi;
    int64_t k = static_cast<int64_t>(std::floor(u)) + add;
    return k < lo ? lo : (k > hi ? hi : k);
}

void WriteComplex(TStreamWriter& w, const TComplexRec& z)
{
    unsigned char b[2 * kExtendedSize];
    PackExtended(z.Re, b);
    PackExtended(z.Im, b + kExtendedSize);
    WriteBlock(w, b, sizeof b);
}

} // namespace

// ------------------------------------------------------------------ Varr

void Varr::Assign(const TModlObj& src)
{
    if (!SameClass(src, *this)) return;
    value = static_cast<const Varr&>(src).value;
    TModlObj::Assign(src);
}

TModlObj* Varr::Clone(Modl* owner) const
{
    auto* c = new Varr(owner);
    CloneBaseInto(*c);
    c->value = value;
    return c;
}

void Varr::GetText(std::string& out) const { out = Name() + "=" + NumberToText(value); }

void Varr::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'v');
    TModlObj::SaveToFile(w);
    WriteExtended(w, value);
}

void Varr::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    value = b.ReadExtended();
}

// ------------------------------------------------------------------ Strn

void Strn::Assign(const TModlObj& src)
{
    if (!SameClass(src, *this)) return;
    value = static_cast<const Strn&>(src).value;
    TModlObj::Assign(src);
}

TModlObj* Strn::Clone(Modl* owner) const
{
    auto* c = new Strn(owner);
    CloneBaseInto(*c);
    c->value = value;
    return c;
}

void Strn::GetText(std::string& out) const { out = Name() + "='" + DoubleQuotes(value) + "'"; }

void Strn::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 's');
    TModlObj::SaveToFile(w);
    WriteString(w, value);
}

void Strn::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    value = b.ReadString();
}

// ------------------------------------------------------------- HandleVar

void HandleVar::Assign(const TModlObj& src)
{
    if (!SameClass(src, *this)) return;
    handle = static_cast<const HandleVar&>(src).handle;
    TModlObj::Assign(src);
}

TModlObj* HandleVar::Clone(Modl* owner) const
{
    auto* c = new HandleVar(owner);
    CloneBaseInto(*c);
    c->handle = handle;
    return c;
}

void HandleVar::GetText(std::string& out) const
{
    out = Name() + "=" + NumberToText(static_cast<long double>(handle));
}

void HandleVar::SaveToFile(TStreamWriter& w) const
{
    TModlObj::SaveToFile(w);
    WriteInt(w, handle);
}

void HandleVar::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    handle = b.ReadInt();
}

// ------------------------------------------------------------------ Arrr

void Arrr::Assign(const TModlObj& src)
{
    if (!SameClass(src, *this)) return;
    static_cast<const Arrr&>(src).CopyTo(*this);
    TModlObj::Assign(src);
}

TModlObj* Arrr::Clone(Modl* owner) const
{
    auto* c = new Arrr(owner);
    CloneBaseInto(*c);
    CopyTo(*c);
    return c;
}

void Arrr::GetText(std::string& out) const
{
    out = Name() + "=Array[";
    for (int32_t d = 1; d <= DimCount(); ++d)
        out += std::to_string(Low(d)) + ".." + std::to_string(High(d)) + ",";
    // Each dimension leaves a comma behind it, and the last comma becomes the closing bracket.
    out.back() = ']';
    out += "of ";
    out += kind_ == kArrString ? "String" : kind_ == kArrComplex ? "Complex" : "Number";
}

int Arrr::ResolutionCheck(const TModlObj& found) const
{
    // An error of the base check takes precedence; the cast below is reached only when that check
    // returned 0.
    if (int code = TModlObj::ResolutionCheck(found)) return code;
    return static_cast<const Arrr&>(found).kind_ == kind_ ? 0 : kErrArrayType;
}

bool Arrr::SetShape(uint8_t kind, const std::vector<int32_t>& low, const std::vector<int32_t>& high)
{
    // The old contents go first, so each refusal below leaves an array without dimensions.
    Clear();
    if (kind > kArrComplex || low.size() != high.size()) return false;
    int64_t count = low.empty() ? 0 : 1;
    for (size_t d = 0; d < low.size(); ++d) {
        // Computed in 64 bits, since the difference may not fit in 32. Bounds 1..3 and 0..4 give 3
        // * 5 = 15 elements; high = low - 1 gives an empty dimension, which is allowed.
        int64_t e = int64_t(high[d]) - low[d] + 1;
        if (e < 0) return false;
        count *= e;
        // Testing after each factor keeps the product from overflowing: it is at most 2^28 times
        // an extent of at most 2^32.
        if (count > kMaxElements) return false;
    }
    kind_ = kind;
    low_ = low;
    high_ = high;
    const auto n = static_cast<size_t>(count);
    if (kind == kArrNumber) numbers_.assign(n, MissingValue());
    else if (kind == kArrString) {
        strings_.assign(n, std::string());
        stringUnset_.assign(n, true);
    }
    else complexes_.assign(n, TComplexRec{MissingValue(), MissingValue()});
    return true;
}

void Arrr::Clear()
{
    // Swapping with an empty temporary releases the memory, which clear() alone would normally
    // keep as capacity.
    std::vector<long double>().swap(numbers_);
    std::vector<std::string>().swap(strings_);
    std::vector<bool>().swap(stringUnset_);
    std::vector<TComplexRec>().swap(complexes_);
    low_.clear();
    high_.clear();
}

void Arrr::CopyTo(Arrr& target) const
{
    // Copying an array onto itself must stop here, since Clear would wipe the source.
    if (&target == this) return;
    target.Clear();
    target.kind_ = kind_;
    target.low_ = low_;
    target.high_ = high_;
    target.numbers_ = numbers_;
    target.strings_ = strings_;
    target.stringUnset_ = stringUnset_;
    target.complexes_ = complexes_;
}


int64_t Arrr::ElementCount() const
{
    // Without this test an array with no dimensions would count as one element, the empty product.
    if (low_.empty()) return 0;
    int64_t n = 1;
    for (int32_t d = 1; d <= DimCount(); ++d) n *= Extent(d);
    return n;
}

void* Arrr::ItemPtr(int64_t i)
{
    if (DimCount() != 1 || kind_ == kArrComplex || i < 1 || i > ElementCount()) return nullptr;
    if (kind_ == kArrNumber) return &numbers_[static_cast<size_t>(i - 1)];
    MarkStringSet(static_cast<size_t>(i - 1)); // the address is given out to write through
    return &strings_[static_cast<size_t>(i - 1)];
}

void* Arrr::ItemPtr2D(int64_t i, int64_t j)
{
    if (DimCount() != 2 || kind_ == kArrComplex) return nullptr;
    // Positions of any size: the combination is checked, never overflows.
    const int64_t count = ElementCount();
    // With extents 3 and 5, (2, 3) is position 2 + 3 * 2 = 8. The pair (4, 1) is accepted as well
    // and means the same element as (1, 2).
    const long double p = static_cast<long double>(i) + static_cast<long double>(Extent(1)) *
                                                            (static_cast<long double>(j) - 1.0L);
    if (!(p >= 1.0L && p <= static_cast<long double>(count))) return nullptr;
    const int64_t k = i + Extent(1) * (j - 1);
    if (kind_ == kArrNumber) return &numbers_[static_cast<size_t>(k - 1)];
    MarkStringSet(static_cast<size_t>(k - 1));
    return &strings_[static_cast<size_t>(k - 1)];
}

std::string Arrr::ElementText(int64_t pos, int width) const
{
    // The position is used as it comes, so both callers test it against the element count first.
    if (kind_ == kArrString) return strings_[static_cast<size_t>(pos - 1)];
    if (kind_ != kArrNumber) return std::string();
    long double x = numbers_[static_cast<size_t>(pos - 1)];
    if (IsMissingValue(x)) return std::string();
    return width >= 1 ? FormatNumber(width, x) : NumberToText(x);
}

void Arrr::ItemText(int64_t i, int width, std::string& out) const
{
    out.clear();
    if (DimCount() != 1 || i < 1 || i > ElementCount()) return;
    out = ElementText(i, width);
}

void Arrr::ItemText2D(int64_t column, int64_t row, int width, std::string& out) const
{
    out.clear();
    auto* self = const_cast<Arrr*>(this);
    if (kind_ == kArrComplex) return;
    // Row is the first index and column the second, the reverse of this method's parameter order.
    // The pointer only tells whether the position exists; the text comes from ElementText.
    void* p = self->ItemPtr2D(row, column);
    if (!p) return;
    const int64_t k = row + Extent(1) * (column - 1);
    out = ElementText(k, width);
}

void Arrr::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'a');
    TModlObj::SaveToFile(w);
    // The element count is not written: the loader derives it from the bounds, which therefore
    // come before the elements, all lower ones first and then all upper ones.
    WriteInt(w, DimCount());
    for (int32_t v : low_) WriteInt(w, v);
    for (int32_t v : high_) WriteInt(w, v);
    WriteInt(w, kind_ + 1);
    switch (kind_) {
    case kArrNumber: {
        // Each number is packed, since a long double may take more room in memory than in the
        // record, and all are written as one block.
        std::vector<unsigned char> block(numbers_.size() * kExtendedSize);
        for (size_t i = 0; i < numbers_.size(); ++i)
            PackExtended(numbers_[i], block.data() + i * kExtendedSize);
        WriteBlock(w, block.data(), block.size());
        break;
    }
    case kArrString:
        for (const std::string& s : strings_) WriteString(w, s);
        break;
    default:
        for (const TComplexRec& z : complexes_) WriteComplex(w, z);
        break;
    }
}

void Arrr::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    Clear();
    const int32_t n = b.ReadInt();
    // The count has to be checked before it sizes the two vectors.
    b.CheckCount(n, 8); // two bounds of 4 bytes per dimension
    std::vector<int32_t> low(static_cast<size_t>(n)), high(static_cast<size_t>(n));
    for (auto& v : low) v = b.ReadInt();
    for (auto& v : high) v = b.ReadInt();
    const int64_t kind = int64_t(b.ReadInt()) - 1; // no overflow for any stored value
    if (kind < kArrNumber || kind > kArrComplex) {
        // No elements follow: the array stays without dimensions, so that no
        // element can be addressed.
        kind_ = kArrNumber;
        return;
    }
    // SetShape multiplies the extents again, but it also allocates. Doing it here first lets
    // CheckCount see the total before memory is taken for it.
    int64_t count = n ? 1 : 0;
    for (int32_t d = 0; d < n; ++d) {
        const int64_t e = int64_t(high[d]) - low[d] + 1;
        if (e < 0) throw EInOutError();
        count *= e;
        if (count > kMaxElements) throw EInOutError();
    }
    // Indexed by kind, so the entries must stand in the order number, string, complex.
    static constexpr size_t kMinBytes[] = {kExtendedSize, 4, 2 * kExtendedSize};
    b.CheckCount(count, kMinBytes[kind]);
    if (!SetShape(static_cast<uint8_t>(kind), low, high)) throw EInOutError();
    if (kind == kArrNumber) {
        for (auto& x : numbers_) x = b.ReadExtended();
    } else if (kind == kArrString) {
        for (auto& s : strings_) s = b.ReadString();
        // The record does not tell unset strings apart, so each loaded string counts as set, even
        // an empty one.
        MarkStringsSet();
    } else {
        for (auto& z : complexes_) {
            z.Re = b.ReadExtended();
            z.Im = b.ReadExtended();
        }
    }
}

// ------------------------------------------------------------------ Tabl

Tabl::Tabl(Modl* owner) : TModlObj(owner), values_(2, 0.0L) {}

void Tabl::Assign(const TModlObj& src)
{
    if (!SameClass(src, *this)) return;
    static_cast<const Tabl&>(src).CopyTo(*this);
    TModlObj::Assign(src);
}

TModlObj* Tabl::Clone(Modl* owner) const
{
    auto* c = new Tabl(owner);
    CloneBaseInto(*c);
    CopyTo(*c);
    return c;
}

std::string Tabl::GridText(bool yAxis) const
{
    const int32_t i0 = yAxis ? iy0 : ix0;
    const int32_t n = yAxis ? ny : nx;
    const long double a = yAxis ? y0 : x0, b = yAxis ? y1 : x1;
    // The upper index is computed in 64 bits, because i0 + n may pass the 32-bit range. With i0 =
    // 0 and n = 5 it is 4.
    return "[" + NumberToText(i0) + ".." + NumberToText(static_cast<long double>(int64_t(i0) + n - 1)) +
           "]:" + NumberToText(a) + ".." + NumberToText(b) + "," + NumberToText(n);
}

void Tabl::GetText(std::string& out) const
{
    std::string t = "TABLE:" + Name() + "(x";
    if (ny > 0) t += ",y),x" + GridText(false) + ";y" + GridText(true);
    else t += "),x" + GridText(false);
    out = SqueezeBlanksOutsideQuotes(t);
}

void Tabl::Deactivate()
{
    // Only the values go. The grid stays, so ValueCount still gives the full count while Y returns
    // 0 for each position.
    std::vector<long double>().swap(values_);
    TModlObj::Deactivate();
}

void Tabl::Reset()
{
    nx = 2;
    ny = 0;
    ix0 = iy0 = 0;
    x0 = 0.0L;
    x1 = 1.0L;
    dx = 1.0L;
    y0 = y1 = dy = 0.0L;
    values_.assign(2, 0.0L);
}

bool Tabl::SetGrid(int32_t nx_, int32_t ix0_, long double x0_, long double x1_, int32_t ny_,
                   int32_t iy0_, long double y0_, long double y1_)
{
    // The refusals come before the first change, so a failed call leaves the table as it was. The
    // product is formed in 64 bits for the same test.
    if (nx_ < 1 || ny_ < 0) return false;
    const int64_t count = ny_ > 0 ? int64_t(nx_) * ny_ : nx_;
    if (count > kMaxElements) return false;
    nx = nx_;
    ix0 = ix0_;
    ny = ny_;
    iy0 = iy0_;
    x0 = x0_;
    x1 = x1_;
    y0 = ny_ > 0 ? y0_ : 0.0L;
    y1 = ny_ > 0 ? y1_ : 0.0L;
    // Five points on [0, 1] have four intervals, so dx = 1 / 4 = 0.25. A one-point axis has none,
    // and the test avoids a division by zero.
    dx = nx > 1 ? (x1 - x0) / (nx - 1) : 0.0L;
    dy = ny > 1 ? (y1 - y0) / (ny - 1) : 0.0L;
    values_.assign(static_cast<size_t>(count), 0.0L);
    return true;
}

int64_t Tabl::ValueCount() const
{
    const int64_t n = ny > 0 ? int64_t(nx) * ny : nx;
    return n > 0 ? n : 0;
}

void Tabl::CopyTo(Tabl& target) const
{
    if (&target == this) return;
    target.nx = nx;
    target.ix0 = ix0;
    target.ny = ny;
    target.iy0 = iy0;
    target.x0 = x0;
    target.x1 = x1;
    target.y0 = y0;
    target.y1 = y1;
    target.dx = dx;
    target.dy = dy;
    // The grid is already copied, so target.ValueCount gives the new size. When the source has no
    // values, the target keeps its own block if the size still fits.
    if (HasValues()) target.values_ = values_;
    else if (static_cast<int64_t>(target.values_.size()) != target.ValueCount())
        std::vector<long double>().swap(target.values_); // a block that no longer fits is dropped
}

long double Tabl::Y(int64_t k) const
{
    return k >= 1 && k <= static_cast<int64_t>(values_.size()) ? values_[static_cast<size_t>(k - 1)]
                                                                : 0.0L;
}

long double Tabl::Interpolate(long double x) const
{
    const int64_t n = nx;
    if (n <= 1) return Y(1);
    // u is the 1-based fractional position of x. With five points on [0, 1], x = 0.3 gives u = 2.2
    // and k = 2, so the result is Y(2) + 0.2 * (Y(3) - Y(2)). For x = 1.5, u = 7 and k = 4, and
    // the factor 3 extends the last cell's line.
    const long double u = (x - x0) / dx + 1.0L;
    const int64_t k = CellOf(u, n);
    return Y(k) + (u - static_cast<long double>(k)) * (Y(k + 1) - Y(k));
}

long double Tabl::Interpolate2D(long double x, long double y) const
{
    if (ny <= 0) return Interpolate(x);
    // A one-point axis has a step of 0, so its position is not computed and its weight stays
    // unused.
    const bool oneX = nx <= 1, oneY = ny <= 1;
    long double p = 0.0L, q = 0.0L;
    int64_t k = 1, m = 1;
    if (!oneX) {
        const long double u = (x - x0) / dx + 1.0L;
        k = CellOf(u, nx);
        p = u - static_cast<long double>(k);
    }
    if (!oneY) {
        const long double v = (y - y0) / dy + 1.0L;
        m = CellOf(v, ny);
        q = v - static_cast<long double>(m);
    }
    auto row = [&](int64_t j) {
        // With a single column, V(2, j) would land on the value of the next row, hence the
        // separate case.
        return oneX ? V(1, j) : p * V(k + 1, j) + (1.0L - p) * V(k, j);
    };
    // Blends two rows that are already interpolated along x. With p = 0.25 and q = 0.5 the corner
    // (k + 1, m + 1) weighs 0.125 and (k, m) weighs 0.375; the four weights add up to 1.
    return oneY ? row(1) : q * row(m + 1) + (1.0L - q) * row(m);
}

long double Tabl::Simpson(int64_t i0, int64_t i1) const
{
    const int64_t n = static_cast<int64_t>(values_.size());
    if (i0 < 1) i0 = 1;
    if (i1 > n) i1 = n;
    // Simpson's rule needs an even number of intervals. For positions 1 to 6 the sum ends at 5,
    // and the callers add the last interval as a trapezoid.
    if ((i1 - i0) % 2 != 0) --i1;
    if (i1 <= i0) return 0.0L; // one point: nothing to integrate
    long double odd = 0.0L, even = 0.0L;
    // Inner points at odd distance from i0 weigh 4, those at even distance 2. For positions 1 to 5
    // these are 2 and 4, and 3.
    for (int64_t i = i0 + 1; i < i1; i += 2) odd += Y(i);
    for (int64_t i = i0 + 2; i < i1; i += 2) even += Y(i);
    return dx / 3.0L * (Y(i0) + 4.0L * odd + 2.0L * even + Y(i1));
}

long double Tabl::Integral(long double c) const
{
    const int64_t n = nx;
    long double s = Simpson(1, n);
    // An even point count means an odd interval count, and Simpson left the last interval out.
    // With n = 2 it returned 0, so this trapezoid is the whole integral.
    if (n % 2 == 0) s += (Y(n - 1) + Y(n)) / 2.0L * dx;
    return s + c * (x1 - x0);
}

long double Tabl::IntegralBetween(long double a, long double b, long double c) const
{
    // The exchanged limits are in ascending order, so the call nests only one level deep.
    if (b < a) return -IntegralBetween(b, a, c);
    const int64_t n = nx;
    // One point means a constant function, and a zero step could not be divided by below.
    if (n <= 1 || !(dx > 0.0L || dx < 0.0L)) return (Interpolate(a) + c) * (b - a);
    // First grid position after a and last one not after b, within the grid
    // (ends outside it are covered by the end trapezoids, which extrapolate).
    const int64_t ia = ClampedFloor((a - x0) / dx, 2, 1, n + 1);
    // With x0 = 0, dx = 0.25 and n = 5, the limits 0.3 and 0.9 give ia = 1 + 2 = 3 (x = 0.5) and
    // ib = 3 + 1 = 4 (x = 0.75). The outer limits n + 1 and 0 make ib < ia when the range lies
    // wholly past one end of the grid.
    const int64_t ib = ClampedFloor((b - x0) / dx, 1, 0, n);
    const long double ya = Interpolate(a), yb = Interpolate(b);
    // No grid point lies between the limits, so both are on one straight piece and a single
    // trapezoid is enough.
    if (ib < ia) return ((ya + yb) / 2.0L + c) * (b - a);
    // The two end pieces: from a to grid point ia, and from grid point ib to b. In the example
    // above they are 0.2 and 0.15 wide.
    long double s = (ya + Y(ia)) / 2.0L * (x0 + static_cast<long double>(ia - 1) * dx - a) +
                    (yb + Y(ib)) / 2.0L * ((b - x0) - static_cast<long double>(ib - 1) * dx) +
                    c * (b - a);
    if (ib - ia > 1) s += Simpson(ia, ib);
    // Simpson covers only an even number of intervals; the last one is added here. When ib - ia is
    // 1, this is the only inner part.
    if ((ib - ia) % 2 != 0) s += (Y(ib - 1) + Y(ib)) / 2.0L * dx;
    return s;
}

void Tabl::Transpose()
{
    if (ny <= 0) return;
    // The values must move before the sizes are exchanged, since V uses nx. With nx = 3 and ny =
    // 2, value (3, 1) goes from position 3 to position 1 + 2 * 2 = 5.
    if (HasValues()) {
        std::vector<long double> t(values_.size(), 0.0L);
        for (int64_t j = 1; j <= ny; ++j)
            for (int64_t i = 1; i <= nx; ++i)
                t[static_cast<size_t>(j + int64_t(ny) * (i - 1) - 1)] = V(i, j);
        values_.swap(t);
    }
    std::swap(nx, ny);
    std::swap(ix0, iy0);
    std::swap(x0, y0);
    std::swap(x1, y1);
    std::swap(dx, dy);
}

void Tabl::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 't');
    TModlObj::SaveToFile(w);
    // A fixed header: four integers with the low byte first, four zero bytes, five packed reals
    // from offset 20 to 69, and six bytes of dy from offset 70.
    unsigned char block[76] = {};
    auto put = [&block](size_t at, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) block[at + i] = static_cast<unsigned char>(u >> (8 * i));
    };
    put(0, nx);
    put(4, ix0);
    put(8, ny);
    put(12, iy0);
    // bytes 16..19 stay zero
    const long double reals[5] = {x0, x1, y0, y1, dx};
    for (int i = 0; i < 5; ++i) PackExtended(reals[i], block + 20 + i * kExtendedSize);
    // Packing dy straight into the block would run past its end, so it goes through a buffer and
    // only its first six bytes are kept.
    unsigned char dyBytes[kExtendedSize];
    PackExtended(dy, dyBytes);
    std::memcpy(block + 70, dyBytes, 6);
    WriteBlock(w, block, sizeof block);
    const int64_t count = ValueCount();
    // The length follows the grid, not the stored block. A table whose values were freed writes
    // zeros, so the record still has the count the loader expects.
    std::vector<unsigned char> data(static_cast<size_t>(count) * kExtendedSize);
    for (int64_t k = 1; k <= count; ++k)
        PackExtended(Y(k), data.data() + (k - 1) * kExtendedSize);
    WriteBlock(w, data.data(), data.size());
}

void Tabl::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    // Declarators in one declaration are evaluated from left to right, so the four reads follow
    // the order of the record.
    const int32_t nx_ = b.ReadInt(), ix0_ = b.ReadInt(), ny_ = b.ReadInt(), iy0_ = b.ReadInt();
    unsigned char ignored[6];
    b.ReadBytes(ignored, 4);
    long double reals[5];
    for (auto& r : reals) r = b.ReadExtended();
    b.ReadBytes(ignored, 6); // the low bytes of dy, which is computed again
    // The header is checked before any grid field changes and before the values are allocated.
    if (nx_ < 1 || ny_ < 0) throw EInOutError();
    const int64_t count = ny_ > 0 ? int64_t(nx_) * ny_ : nx_;
    if (count > kMaxElements) throw EInOutError();
    b.CheckCount(count, kExtendedSize);
    nx = nx_;
    ix0 = ix0_;
    ny = ny_;
    iy0 = iy0_;
    x0 = reals[0];
    x1 = reals[1];
    y0 = reals[2];
    y1 = reals[3];
    // dx is taken as stored, while dy is computed from the bounds, because the record holds only
    // part of it.
    dx = reals[4];
    dy = ny > 1 ? (y1 - y0) / (ny - 1) : 0.0L;
    values_.assign(static_cast<size_t>(count), 0.0L);
    for (auto& v : values_) v = b.ReadExtended();
}

} // namespace kv
