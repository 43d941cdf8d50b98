/*
 * Converts world coordinates to pixels and back on linear or logarithmic axes, clips segments to a
 * rectangle, and merges dirty rectangles. On the way to pixels a value becomes its share of the
 * axis range, which is then scaled to the pixel span and limited; the way back reverses these
 * steps. A value without a pixel, such as NaN or one of the wrong sign on a logarithmic axis,
 * raises EPixelError, which callers that go on drawing must catch.
 */
#include "graphics/KPlotArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>


namespace kv {

std::int32_t Round32(long double x)
{
    // NaN and values beyond 32 bits are settled before the cast, which could not hold them. The
    // lowest result is -kMaxInt, so callers can take std::abs of it without overflow.
    if (std::isnan(x)) return 0;
    if (x > 2147483647.0L) return kMaxInt;
    if (x < -2147483647.0L) return -kMaxInt;
    // The processor's rounding: to nearest, ties to even.
    return static_cast<std::int32_t>(std::llrint(x));
}

long double Lg(long double x) { return std::log10(x); }
long double Pow10(long double e) { return std::pow(10.0L, e); }

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The share t of the way from the minimum to the maximum.
long double MapShare(long double v, long double lo, long double hi, bool log)
{
    if (std::isnan(v)) throw EPixelError("The value has no pixel");
    long double a = lo, b = hi, x = v;
    if (log) {
        if (lo > 0.0L) {
            // On a range 1..100 the value 10 has the share (1 - 0) / (2 - 0) = 0.5.
            if (!(v > 0.0L) || !(hi > 0.0L)) throw EPixelError("Logarithm of a value of the wrong sign");
        } else {
            if (!(v < 0.0L) || !(hi < 0.0L) || !(lo < 0.0L))
                throw EPixelError("Logarithm of a value of the wrong sign");
            // A wholly negative range is mirrored, which keeps its direction: on -100..-1 the
            // value -10 gives (1 - 2) / (0 - 2) = 0.5.
            a = -lo;
            b = -hi;
            x = -v;
        }
        a = Lg(a);
        b = Lg(b);
        x = Lg(x);
    }
    const long double d = b - a;
    // In a range without extent its one value lies in the middle; others get an infinite share,
    // which ClampPixel turns into the pixel limit.
    if (d == 0.0L) {
        if (x == a) return 0.5L;
        return x > a ? kInf : -kInf;
    }
    const long double t = (x - a) / d;
    if (std::isnan(t)) throw EPixelError("The value has no pixel");
    return t;
}

long double UnmapShare(long double s, long double lo, long double hi, bool log)
{
    if (!log) return lo + (hi - lo) * s;
    if (lo > 0.0L && hi > 0.0L) return Pow10(Lg(lo) + (Lg(hi) - Lg(lo)) * s);
    if (lo < 0.0L && hi < 0.0L) return -Pow10(Lg(-lo) + (Lg(-hi) - Lg(-lo)) * s);
    // A logarithmic range that touches or crosses zero has no inverse.
    return kInf;
}

std::int32_t SizeToPixels(long double size, long double range, std::int32_t pixels)
{
    // The absolute value allows for reversed axes. A zero range gives infinity and so the limit,
    // or NaN for 0 / 0 and so 1; a size never vanishes entirely.
    const long double v = std::fabs(size / range * static_cast<long double>(pixels));
    if (std::isnan(v)) return 1;
    if (v > static_cast<long double>(kPixelLimit)) return kPixelLimit;
    return std::max<std::int32_t>(1, Round32(v));
}

} // namespace

// The limit applies to the offset, before the origin is added; beyond it the limit itself is
// returned.
std::int32_t ClampPixel(std::int32_t origin, long double offset)
{
    if (std::isnan(offset)) throw EPixelError("The value has no pixel");
    if (offset > static_cast<long double>(kPixelLimit)) return kPixelLimit;
    if (offset < -static_cast<long double>(kPixelLimit)) return -kPixelLimit;
    return origin + Round32(offset);
}

std::int32_t TPlotArea::XToPixel(long double x) const
{
    const long double t = MapShare(x, XMin, XMax, LogX);
    // Tested after MapShare, so a bad value is refused even in a plot without width. It also keeps
    // an infinite share from being multiplied by 0, which would give NaN.
    if (Right == Left) return Left;
    return ClampPixel(Left, t * static_cast<long double>(Right - Left));
}

std::int32_t TPlotArea::YToPixel(long double y) const
{
    const long double t = MapShare(y, YMin, YMax, LogY);
    if (Top == Bottom) return Bottom;
    // The span is negative because rows grow downwards: with Bottom 300 and Top 100 a share of
    // 0.25 gives 300 - 50 = 250.
    return ClampPixel(Bottom, t * static_cast<long double>(Top - Bottom));
}

long double TPlotArea::PixelToX(std::int32_t p) const
{
    const long double s = Right == Left ? 0.0L
                                        : static_cast<long double>(p - static_cast<long double>(Left)) /
                                              static_cast<long double>(Right - Left);
    return UnmapShare(s, XMin, XMax, LogX);
}

long double TPlotArea::PixelToY(std::int32_t p) const
{
    const long double s = Top == Bottom ? 0.0L
                                        : static_cast<long double>(p - static_cast<long double>(Bottom)) /
                                              static_cast<long double>(Top - Bottom);
    return UnmapShare(s, YMin, YMax, LogY);
}

std::int32_t TPlotArea::WidthToPixels(long double w) const
{
    // A negative width is a count of pixels: -3 means 3 pixels at any scale. HeightToPixels has no
    // such case.
    if (w < 0.0L) return std::min<std::int32_t>(kPixelLimit, std::abs(Round32(w)));
    return SizeToPixels(w, XMax - XMin, Right - Left);
}

std::int32_t TPlotArea::HeightToPixels(long double h) const { return SizeToPixels(h, YMax - YMin, Bottom - Top); }

long double TPlotArea::PixelsToWidth(long double n) const
{
    return (XMax - XMin) * n / static_cast<long double>(std::max<std::int32_t>(1, Right - Left));
}

void TPlotArea::AssignSurface(const TPlotArea& source)
{
    Canvas = source.Canvas;
    SurfaceHeight = source.SurfaceHeight;
    SurfaceWidth = source.SurfaceWidth;
}

// Cuts the segment first by x, then by y, and returns false when nothing of it lies inside; the
// outputs are then not set. Reversed limits are accepted.
bool ClipSegment(long double x1, long double y1, long double x2, long double y2, long double xmin, long double ymin,
                 long double xmax, long double ymax, long double& ox1, long double& oy1, long double& ox2,
                 long double& oy2)
{
    if (xmax < xmin) std::swap(xmin, xmax);
    if (ymax < ymin) std::swap(ymin, ymax);
    // Points ordered by x: (ax, ay) left, (bx, by) right.
    const bool firstLeft = x1 <= x2;
    long double ax = firstLeft ? x1 : x2, ay = firstLeft ? y1 : y2;
    long double bx = firstLeft ? x2 : x1, by = firstLeft ? y2 : y1;
    if (ax < xmin) {
        if (bx < xmin) return false;
        // Here ax < xmin <= bx, so the divisor is above zero; the later cuts are guarded in the
        // same way.
        ay = ay + (by - ay) * (xmin - ax) / (bx - ax);
        ax = xmin;
    }
    // For example, (0, 0) to (10, 20) with xmax = 4 now ends at (4, 8).
    if (bx > xmax) {
        if (ax > xmax) return false;
        by = ay + (by - ay) * (xmax - ax) / (bx - ax);
        bx = xmax;
    }
    if (!(ax >= xmin && bx <= xmax)) return false; // NaN coordinates
    // The same by y: (cx, cy) lower, (dx, dy) upper.
    const bool aLower = ay <= by;
    long double cx = aLower ? ax : bx, cy = aLower ? ay : by;
    long double dx = aLower ? bx : ax, dy = aLower ? by : ay;
    if (cy < ymin) {
        if (dy < ymin) return false;
        cx = cx + (dx - cx) * (ymin - cy) / (dy - cy);
        cy = ymin;
    }
    if (dy > ymax) {
        if (cy > ymax) return false;
        dx = cx + (dx - cx) * (ymax - cy) / (dy - cy);
        dy = ymax;
    }
    if (!(cy >= ymin && dy <= ymax)) return false;
    // Back to the orientation given: the first point is the left one when
    // firstLeft, and the left one is the lower one when aLower.
    const bool firstIsLower = firstLeft == aLower;
    // Two reversals cancel: if the first point is the right one and the right one is lower, the
    // first is the lower one.
    ox1 = firstIsLower ? cx : dx;
    oy1 = firstIsLower ? cy : dy;
    ox2 = firstIsLower ? dx : cx;
    oy2 = firstIsLower ? dy : cy;
    return true;
}

TRect EmptyDirtyRect() { return TRect{0, 0, kEmptyRight, 0}; }

void UnionDirtyRect(TRect& target, const TRect& source)
{
    // Empty rectangles are set apart because their zero corner would pull Left and Top to 0.
    if (IsEmptyDirtyRect(source)) return;
    if (IsEmptyDirtyRect(target)) {
        target = source;
        return;
    }
    target.Left = std::min(target.Left, source.Left);
    target.Top = std::min(target.Top, source.Top);
    target.Right = std::max(target.Right, source.Right);
    target.Bottom = std::max(target.Bottom, source.Bottom);
}

void TGCollect::Draw(TPlotArea& area)
{
    // Items are painted in list order, so later ones cover earlier ones.
    for (auto& item : Items)
        if (item->Visible) item->Draw(area);
    DirtyRect.Right = kMaxInt;
}

std::unique_ptr<TGObject> TGCollect::Clone() const
{
    auto c = TGObject::Clone();
    auto& copy = static_cast<TGCollect&>(*c);
    // Each item is cloned in turn, so the copy shares no figure with this collection.
    for (const auto& item : Items) copy.Items.push_back(item->Clone());
    return c;
}

} // namespace kv
