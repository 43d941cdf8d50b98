#pragma once
// The value classes of module objects: numbers, strings, arrays, tables and
// integer handles, with their text forms and their stream records; array
// element addressing and the table operations (interpolation, integration,
// transposition).
#include <cstdint>
#include <string>
#include <vector>

#include "core/objects/KModule.h"
#include "core/objects/KValueKind.h"

#include "numerics/KComplexRec.h"

namespace kv {

// The missing-value mark of array elements: a number whose bytes 7, 8 and 9
// (top mantissa byte and sign-and-exponent word) are all 0xFF. New number
// and complex elements hold it (all ten bytes 0xFF).
long double MissingValue();
bool IsMissingValue(long double x);

// Every ' doubled.
std::string DoubleQuotes(const std::string& s);

// A number.
class Varr : public TModlObj {
public:
    explicit Varr(Modl* owner = nullptr) : TModlObj(owner) {}
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "=" + the number text: "x= 1.5".
    void GetText(std::string& out) const override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    long double value = 0.0L;
};

// A string.
class Strn : public TModlObj {
public:
    explicit Strn(Modl* owner = nullptr) : TModlObj(owner) {}
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "='" + the value with every ' doubled + "'".
    void GetText(std::string& out) const override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    std::string value;
};

// An integer handle: the base of the outside-library handle classes, which
// write its record; it writes none itself.
class HandleVar : public TModlObj {
public:
    explicit HandleVar(Modl* owner = nullptr) : TModlObj(owner) {}
    // Takes the handle of a source of the same class.
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "=" + the number text of the handle.
    void GetText(std::string& out) const override;
    // The name and the handle; the subclasses write their tag first.
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    int32_t handle = 0;
};

// The largest element count of an array or a table.
constexpr int64_t kMaxElements = int64_t(1) << 28;

// An array of numbers, strings or complex numbers with any number of
// dimensions. Positions are 1-based offsets into each dimension (not the
// declared index values); the first index varies fastest.
class Arrr : public TModlObj {
public:
    explicit Arrr(Modl* owner = nullptr) : TModlObj(owner) {}
    ~Arrr() override { Clear(); }

    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // "a=Array[1..3,0..4]of Number".
    void GetText(std::string& out) const override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // Also the element kind must agree (error 67).
    int ResolutionCheck(const TModlObj& found) const override;

    // Gives the array a kind and bounds; number and complex elements hold the
    // missing-value mark, strings are empty. False (the array is left empty,
    // with no dimensions) when a kind is unknown, a dimension has
    // high < low - 1, or the element count exceeds kMaxElements.
    bool SetShape(uint8_t kind, const std::vector<int32_t>& low, const std::vector<int32_t>& high);
    // Releases the elements and the bounds; no dimensions (the kind stays).
    void Clear();
    void CopyTo(Arrr& target) const;

    int32_t DimCount() const { return static_cast<int32_t>(low_.size()); }
    // Bounds of dimension d, 1-based (0 outside).
    int32_t Low(int32_t d) const { return d >= 1 && d <= DimCount() ? low_[d - 1] : 0; }
    int32_t High(int32_t d) const { return d >= 1 && d <= DimCount() ? high_[d - 1] : 0; }
    int64_t Extent(int32_t d) const { return int64_t(High(d)) - Low(d) + 1; }
    uint8_t Kind() const { return kind_; }
    // Product of the extents; 0 without dimensions.
    int64_t ElementCount() const;

    // Element i of a one-dimensional Number or String array; nullptr for
    // another dimension count, for Complex arrays and outside 1..count.
    void* ItemPtr(int64_t i);
    // Element at the combined position i + extent1 * (j - 1) of a
    // two-dimensional Number or String array; nullptr unless that position is
    // in 1..count (the two positions are not tested one by one).
    void* ItemPtr2D(int64_t i, int64_t j);
    // Text of element i of a one-dimensional array: empty outside, for the
    // missing-value mark and for complex elements; a number by FormatNumber
    // (width) when width >= 1, else NumberToText; a string unchanged.
    void ItemText(int64_t i, int width, std::string& out) const;
    // The same for element (row, column) of a two-dimensional array.
    void ItemText2D(int64_t column, int64_t row, int width, std::string& out) const;

    // Whether string element i (0-based) was never given a value since the
    // array got its shape (such an element reads as error 76). Loaded and
    // copied elements keep what they had; code that fills Strings() whole
    // calls MarkStringsSet.
    bool StringUnset(size_t i) const { return stringUnset_.size() == strings_.size() && i < stringUnset_.size() && stringUnset_[i]; }
    void MarkStringSet(size_t i) { if (i < stringUnset_.size()) stringUnset_[i] = false; }
    void MarkStringsSet() { std::vector<bool>().swap(stringUnset_); }

    // The element blocks (only the one of the array's kind is used).
    std::vector<long double>& Numbers() { return numbers_; }
    std::vector<std::string>& Strings() { return strings_; }
    std::vector<TComplexRec>& Complexes() { return complexes_; }
    const std::vector<long double>& Numbers() const { return numbers_; }
    const std::vector<std::string>& Strings() const { return strings_; }
    const std::vector<TComplexRec>& Complexes() const { return complexes_; }

private:
    std::string ElementText(int64_t pos, int width) const; // pos 1-based, checked by callers
    std::vector<long double> numbers_;
    std::vector<std::string> strings_;
    std::vector<bool> stringUnset_; // beside strings_, or empty: every string set
    std::vector<TComplexRec> complexes_;
    std::vector<int32_t> low_, high_;
    uint8_t kind_ = kArrNumber;
};

// A tabulated function of one or two variables on an even grid. Values are
// stored with x varying fastest: value (i, j) at position i + nx * (j - 1).
class Tabl : public TModlObj {
public:
    // Two zero values on [0, 1].
    explicit Tabl(Modl* owner = nullptr);
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // "TABLE:t(x),x[ 0.. 4]: 0.. 1, 5" (two-dimensional: "(x,y),x...;y...").
    void GetText(std::string& out) const override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // Frees the values, then deactivates.
    void Deactivate() override;

    // Back to two zero values on [0, 1].
    void Reset();
    // A grid of nx (and ny, 0 for one dimension) points with zero values;
    // dx = (x1 - x0) / (nx - 1), dy likewise (0 for a one-point axis). False
    // (the table unchanged) when nx < 1, ny < 0 or there are more than
    // kMaxElements values.
    bool SetGrid(int32_t nx, int32_t ix0, long double x0, long double x1, int32_t ny = 0,
                 int32_t iy0 = 0, long double y0 = 0.0L, long double y1 = 0.0L);
    void CopyTo(Tabl& target) const;

    // ny > 0 ? nx * ny : nx.
    int64_t ValueCount() const;
    // The values; empty after Deactivate.
    bool HasValues() const { return !values_.empty(); }
    std::vector<long double>& Values() { return values_; }
    const std::vector<long double>& Values() const { return values_; }
    // Value at 1-based position k (0 outside or without values).
    long double Y(int64_t k) const;
    long double V(int64_t i, int64_t j) const { return Y(i + int64_t(nx) * (j - 1)); }
    std::string GridText(bool yAxis) const;

    long double IndexToX(long double i) const { return (i - ix0) * dx + x0; }
    long double IndexToY(long double j) const { return (j - iy0) * dy + y0; }
    long double XToIndex(long double x) const { return (x - x0) / dx + ix0; }
    long double YToIndex(long double y) const { return (y - y0) / dy + iy0; }

    // Linear interpolation; outside the grid linear extrapolation from the
    // first or last cell. A one-point table is constant.
    long double Interpolate(long double x) const;
    // Bilinear interpolation (a one-point axis is constant along it).
    long double Interpolate2D(long double x, long double y) const;
    // Composite Simpson sum between positions i0 < i1 (an odd interval count
    // leaves the last interval out); a range of one point gives 0.
    long double Simpson(int64_t i0, int64_t i1) const;
    // Integral over the whole grid plus c * (x1 - x0).
    long double Integral(long double c) const;
    // Integral from a to b plus c * (b - a); b < a gives the negative of the
    // integral from b to a.
    long double IntegralBetween(long double a, long double b, long double c) const;
    // Exchanges the two variables of a two-dimensional table.
    void Transpose();

    int32_t nx = 2, ix0 = 0, ny = 0, iy0 = 0;
    long double x0 = 0.0L, x1 = 1.0L, y0 = 0.0L, y1 = 0.0L, dx = 1.0L, dy = 0.0L;

private:
    std::vector<long double> values_;
};

} // namespace kv
