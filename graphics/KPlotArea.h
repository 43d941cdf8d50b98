#pragma once
// The world-to-pixel map of every drawing (TPlotArea) and the two roots of
// the plot object model: TGObject, the base of everything drawn on a plot
// area, and TGCollect, a drawable list that owns its children.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/KCanvas.h"

namespace kv {

// A world value that has no pixel: NaN, or a value on the wrong side of zero
// for a logarithmic map. Callers that project objects catch it.
class EPixelError : public std::runtime_error {
public:
    explicit EPixelError(const std::string& msg) : std::runtime_error(msg) {}
};

inline constexpr std::int32_t kMaxInt = 2147483647;
// DirtyRect.Right of an object that touched nothing.
inline constexpr std::int32_t kEmptyRight = -2147483647;
// Pixel results are kept within these absolute positions.
inline constexpr std::int32_t kPixelLimit = 1000000;

// x rounded to the nearest integer, ties to even, within
// -2147483647..2147483647 (NaN gives 0).
std::int32_t Round32(long double x);
// 10 to the power lg, and the decimal logarithm.
long double Lg(long double x);
long double Pow10(long double e);

struct TPlotArea {
    KCanvas* Canvas = nullptr;
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int32_t SurfaceHeight = 0, SurfaceWidth = 0;
    long double XMin = 0.0L, YMin = 0.0L, XMax = 0.0L, YMax = 0.0L;
    bool LogX = false, LogY = false;
    TColor BackColor = clWhite;

    // World to pixel. A value beyond the world rectangle far enough to leave
    // the pixel limits gives exactly -1000000 or 1000000. With equal bounds
    // the bound itself maps to the middle of the pixel range and every other
    // value beyond it. EPixelError for NaN and for a logarithmic value of the
    // wrong sign.
    std::int32_t XToPixel(long double x) const;
    std::int32_t YToPixel(long double y) const;
    // Pixel to world; a logarithmic range that touches or crosses zero gives
    // +infinity; a pixel range of zero width maps every pixel to the minimum.
    long double PixelToX(std::int32_t p) const;
    long double PixelToY(std::int32_t p) const;
    // World sizes to pixel counts (at least 1, at most 1000000) and back, on
    // the linear scale. A negative width is a size already in pixels.
    std::int32_t WidthToPixels(long double w) const;
    std::int32_t HeightToPixels(long double h) const;
    long double PixelsToWidth(long double n) const;

    void Assign(const TPlotArea& source) { *this = source; }
    // Only Canvas, SurfaceHeight and SurfaceWidth.
    void AssignSurface(const TPlotArea& source);
};

std::int32_t ClampPixel(std::int32_t origin, long double offset);

// Cuts the segment to the world rectangle (bounds in either order; end points
// on the boundary count as inside). False when nothing is left; then the
// out-parameters may be partly written.
bool ClipSegment(long double x1, long double y1, long double x2, long double y2, long double xmin, long double ymin,
                 long double xmax, long double ymax, long double& ox1, long double& oy1, long double& ox2,
                 long double& oy2);

TRect EmptyDirtyRect();
inline bool IsEmptyDirtyRect(const TRect& r) { return r.Right == kEmptyRight; }
inline bool IsWholeDirtyRect(const TRect& r) { return r.Right == kMaxInt; }
// target := the bounding rectangle of both; an empty source adds nothing.
void UnionDirtyRect(TRect& target, const TRect& source);

class TGObject {
public:
    TGObject() = default;
    virtual ~TGObject() = default;
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;

    TRect DirtyRect = EmptyDirtyRect();
    bool Visible = true;

    // The virtual constructor: a new object of the same class with the
    // defaults of a new object.
    virtual std::unique_ptr<TGObject> Create() const = 0;
    virtual void Draw(TPlotArea& area) = 0;
    // A new object of the same class (Visible set) with this object's data;
    // each class adds its own.
    virtual std::unique_ptr<TGObject> Clone() const { return Create(); }
};

// Implements the virtual constructor of a concrete class.
template <class T, class Base> class TGKind : public Base {
public:
    std::unique_ptr<TGObject> Create() const override { return std::make_unique<T>(); }
};

// Clones an object into its own class.
template <class T> std::unique_ptr<T> CloneAs(const T& object)
{
    return std::unique_ptr<T>(static_cast<T*>(object.Clone().release()));
}

class TGCollect : public TGKind<TGCollect, TGObject> {
public:
    std::vector<std::unique_ptr<TGObject>> Items;

    // Every visible child in list order; the whole surface is dirty then.
    void Draw(TPlotArea& area) override;
    // A deep copy: clones of all children, invisible ones included.
    std::unique_ptr<TGObject> Clone() const override;
};

} // namespace kv
