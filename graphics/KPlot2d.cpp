/*
 * Draws points, point pairs and curves in three stages: the canvas pen and brush are set, world
 * coordinates become pixels, and the pixels are painted. Pixels and PixelSize stay in the object
 * between the stages, so a figure can be painted again without being projected, provided a
 * projection has run before. Points and curves share DrawPoint, which chooses segments, markers or
 * columns by Style and relies on the PixelSize, BaselineRow and pen left by ApplyStyle. Painting
 * also records the touched pixels in DirtyRect.
 */
#include "graphics/KPlot2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

// ----------------------------------------------------------------- figure --

void TFigure::Draw(TPlotArea& area)
{
    ApplyStyle(area);
    Project(area);
    Paint(area);
    Drawn = true;
}

bool TFigure::HitTest(TPlotArea&, long double, long double) { return false; }

// Needs an earlier Draw: Paint uses the pixels of the last projection, so moved world points do
// not show here. ApplyStyle has to run again because the canvas pen and brush are shared with
// other figures.
void RedrawFigure(TFigure& figure, TPlotArea& area)
{
    figure.ApplyStyle(area);
    figure.Paint(area);
}

// ------------------------------------------------------------ plot object --

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

int Sign(long double v) { return v > 0.0L ? 1 : v < 0.0L ? -1 : 0; }

void AppendPoint(std::vector<TPoint>& pts, std::int32_t left, std::int32_t top, std::int32_t dx, std::int32_t dy)
{
    pts.push_back({left + dx, top + dy});
}

} // namespace

long double TPlot2dObject::AnchorX() const { return kNaN; }
long double TPlot2dObject::AnchorY() const { return kNaN; }

// A negative SizePixels selects SizePercent of the smaller surface side, 0 selects a default, and
// a positive value is taken as it is. On an 800 by 600 surface 5 percent gives 30 pixels, and the
// default is 1 for segments and 12 (2 percent) for the other styles.
std::int32_t TPlot2dObject::MarkerSize(TPlotArea& area)
{
    const std::int32_t m = std::min(area.SurfaceWidth, area.SurfaceHeight);
    std::int32_t s;
    if (SizePixels < 0)
        s = Round32(SizePercent / 100.0L * static_cast<long double>(m));
    else if (SizePixels == 0)
        s = Style == 0 ? 1 : Round32(0.02L * static_cast<long double>(m));
    else
        s = SizePixels;
    // The lower limit also turns a negative percentage into 0.
    PixelSize = std::clamp<std::int32_t>(s, 0, kPixelLimit);
    return PixelSize;
}

void TPlot2dObject::ApplyStyle(TPlotArea& area)
{
    MarkerSize(area);
    KCanvas& c = *area.Canvas;
    c.Pen.Color = Color;
    c.Brush.Color = Color;
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    c.Brush.Style = TBrushStyle::Solid;
    // Hollow markers lose their brush, and only their outline takes LineWidth; filled ones keep a
    // pen of width 1.
    if (Style == 1) {
        if (!Filled) {
            c.Brush.Style = TBrushStyle::Clear;
            if (LineWidth > 1) c.Pen.Width = LineWidth;
        }
    }
    // For segments the size is the line thickness, so a size of 0 is raised to 1.
    if (Style == 0) c.Pen.Width = std::max<std::int32_t>(1, PixelSize);
    // Columns stand on zero when the range reaches it, otherwise on the smaller end of the axis:
    // -5..5 gives 0, 2..10 gives 2 and -10..-2 gives -10. On a logarithmic axis a base of 0 has no
    // pixel, and the bottom of the plot is used.
    const long double base = Sign(area.YMin) == Sign(area.YMax) ? std::min(area.YMin, area.YMax) : 0.0L;
    try {
        BaselineRow = area.YToPixel(base);
    } catch (const EPixelError&) {
        BaselineRow = area.Bottom;
    }
}

// Builds the marker in a box of side s around (x, y). Shapes 1, 2 and 5 first bring s to a
// multiple of 3, 2 or 4, so that their integer parts are equal and the shape is symmetrical.
// DrawPoint passes 2 or more, so no size is rounded down to 0.
void TPlot2dObject::DrawMarker(KCanvas& c, std::int32_t x, std::int32_t y, std::int32_t s)
{
    std::int32_t left = x - s / 2, top = y - s / 2;
    // The corner must follow the new size or the marker would slip off its centre: with x = 50 and
    // shape 1, size 10 becomes 9 and left moves from 45 to 46.
    auto rebox = [&](std::int32_t size) {
        s = size;
        left = x - s / 2;
        top = y - s / 2;
    };
    std::vector<TPoint> p;
    switch (Shape) {
    case 0:
        c.Ellipse(left, top, left + s, top + s);
        return;
    case 1: {
        const int r = s % 3;
        rebox(r == 1 ? s - 1 : r == 2 ? s + 1 : s);
        const std::int32_t b = s / 3;
        const std::int32_t q[12][2] = {{0, b}, {b, b}, {b, 0}, {2 * b, 0}, {2 * b, b}, {s, b},
                                       {s, 2 * b}, {2 * b, 2 * b}, {2 * b, s}, {b, s}, {b, 2 * b}, {0, 2 * b}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    case 2: {
        rebox(s - s % 2);
        const std::int32_t b = s / 2;
        const std::int32_t q[4][2] = {{0, b}, {b, 0}, {s, b}, {b, s}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    case 3: {
        const std::int32_t q[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    case 4: {
        const std::int32_t q[3][2] = {{0, s}, {s, s}, {s / 2, 0}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    case 5: {
        const int r = s % 4;
        // Sizes 5, 6 and 7 become 4, 8 and 8.
        rebox(r == 1 ? s - 1 : r == 2 ? s + 2 : r == 3 ? s + 1 : s);
        const std::int32_t cq = s / 4, d = s / 2;
        const std::int32_t q[12][2] = {{cq, d}, {0, cq},      {cq, 0},     {d, cq},     {3 * cq, 0}, {s, cq},
                                       {3 * cq, d}, {s, 3 * cq}, {3 * cq, s}, {d, 3 * cq}, {cq, s},     {0, 3 * cq}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    case 6: {
        const std::int32_t q[3][2] = {{0, 0}, {s, 0}, {s / 2, s}};
        for (auto& v : q) AppendPoint(p, left, top, v[0], v[1]);
        break;
    }
    default: return;
    }
    if (Filled) {
        c.Polygon(p.data(), static_cast<int>(p.size()));
    } else {
        // A polyline does not close itself, so the first corner is repeated at the end.
        p.push_back(p.front());
        c.Polyline(p.data(), static_cast<int>(p.size()));
    }
}

// Marks a column that was cut at the plot's edge with a band two pixels high, red at the top and
// blue at the bottom. The colours are put back because the next column of a curve is painted
// without another ApplyStyle.
void TPlot2dObject::ColumnBands(TPlotArea& area, std::int32_t left, std::int32_t right, bool cutTop, bool cutBottom,
                                std::int32_t top, std::int32_t bottom)
{
    if (!cutTop && !cutBottom) return;
    KCanvas& c = *area.Canvas;
    const TColor pen = c.Pen.Color, brush = c.Brush.Color;
    auto band = [&](TColor colour, std::int32_t y1, std::int32_t y2) {
        c.Pen.Color = colour;
        c.Brush.Color = colour;
        const TPoint q[4] = {{left, y1}, {right, y1}, {right, y2}, {left, y2}};
        c.Polygon(q, 4);
    };
    if (cutTop) band(clRed, top, top + 2);
    if (cutBottom) band(clBlue, bottom - 2, bottom);
    c.Pen.Color = pen;
    c.Brush.Color = brush;
}

// Each call replaces DirtyRect with the bounds of this one piece; a caller that paints several
// pieces has to deal with that itself. Pen and brush must already be set by ApplyStyle.
void TPlot2dObject::DrawPoint(TPlotArea& area, std::int32_t prevX, std::int32_t prevY, std::int32_t x, std::int32_t y)
{
    if (x == kMaxInt) return;
    KCanvas& c = *area.Canvas;
    const std::int32_t s = PixelSize;
    switch (Style) {
    case 0: {
        const std::int32_t w = c.Pen.Width / 2 + 1;
        // Without a previous point a short diagonal stroke makes a dot of the pen's width.
        if (prevX == kMaxInt) {
            c.MoveTo(x - 1, y - 1);
            c.LineTo(x, y);
            DirtyRect = {x - w, y - w, x + w, y + w};
        } else {
            c.MoveTo(prevX, prevY);
            c.LineTo(x, y);
            DirtyRect = {std::min(prevX, x) - w, std::min(prevY, y) - w, std::max(prevX, x) + w, std::max(prevY, y) + w};
        }
        break;
    }
    case 1: {
        // The shapes need at least two pixels, so smaller markers become a single pixel.
        if (s < 2) {
            c.SetPixel(x, y, c.Pen.Color);
            DirtyRect = {x - 1, y - 1, x + 1, y + 1};
            break;
        }
        const std::int32_t left = x - s / 2, top = y - s / 2;
        DrawMarker(c, x, y, s);
        const std::int32_t g = c.Pen.Width / 2 + 1;
        DirtyRect = {left - g, top - g, left + s + g, top + s + g};
        break;
    }
    case 2:
    case 3: {
        std::int32_t left, right;
        std::int32_t q = 1;
        if (Style == 2) {
            // A column reaches back to two pixels past the right edge of the one before it, so
            // neighbours leave a thin gap whatever their rounding. With s = 9 and points at 100
            // and 110, the first column ends at 103 and the second runs from 105 to 113.
            const std::int32_t half = std::max<std::int32_t>(1, s >> 1);
            right = x + half - 1;
            left = prevX == kMaxInt ? x - half + 1 : prevX + half + 1;
        } else {
            // The front takes q pixels on each side of x, and the side face another q on the
            // right: s = 20 gives q = 5, a front from x - 5 to x + 5 and a side up to x + 10.
            q = std::max<std::int32_t>(1, s >> 2);
            left = x - q;
            right = x + q;
        }
        // Rows grow downwards, so the smaller one is the top. A value below the baseline gives a
        // column that hangs from it.
        std::int32_t top = std::min(BaselineRow, y), bottom = std::max(BaselineRow, y);
        // The cuts are noted before top and bottom are limited, since afterwards they could no
        // longer be told.
        const bool cutTop = top < area.Top, cutBottom = bottom > area.Bottom;
        if (cutTop) top = area.Top;
        if (cutBottom) bottom = area.Bottom;
        const TPoint front[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        c.Polygon(front, 4);
        if (Style == 2) {
            ColumnBands(area, left, right, cutTop, cutBottom, top, bottom);
            DirtyRect = {left - 1, top - 1, right + 1, bottom + 1};
        } else {
            const TColor pen = c.Pen.Color, brush = c.Brush.Color;
            const TColor dark = HalveColor(Color);
            c.Pen.Color = dark;
            c.Brush.Color = dark;
            // The top and side faces are the front's edges shifted right and up by q, in the
            // halved colour.
            const TPoint topFace[4] = {{left, top - 1}, {left + q, top - q}, {right + q, top - q}, {right, top - 1}};
            c.Polygon(topFace, 4);
            const TPoint side[4] = {{right + q, top - q}, {right, top}, {right, bottom}, {right + q, bottom - q}};
            c.Polygon(side, 4);
            // The front colours must return before the next column of the same curve.
            c.Pen.Color = pen;
            c.Brush.Color = brush;
            ColumnBands(area, left, right, cutTop, cutBottom, top, bottom);
            DirtyRect = {left - 1, top - q - 1, right + q + 1, bottom + 1};
        }
        break;
    }
    default: break;
    }
}

// The cast relies on the base clone having this object's own type. BaselineRow is not copied here;
// ApplyStyle computes it again before painting.
std::unique_ptr<TGObject> TPlot2dObject::Clone() const
{
    auto c = TFigure::Clone();
    auto& o = static_cast<TPlot2dObject&>(*c);
    o.PixelSize = PixelSize;
    o.StyleBlock() = StyleBlock();
    return c;
}

// Calls the virtual MarkerSize first, so a curve supplies its column width here. For style 3 and a
// size of 20 the margins are 5 left, 10 right and 5 at the top, just what the front and its
// shifted faces take up. For a style not listed, margins keeps the caller's values.
void PlotMargins(TPlot2dObject& object, TPlotArea& area, TMargins& margins)
{
    object.MarkerSize(area);
    const std::int32_t half = object.PixelSize >> 1;
    switch (object.Style) {
    case 0:
    case 1:
    case 4: margins = {half, half, half, half}; break;
    case 2: margins = {half, half, 0, 0}; break;
    case 3: margins = {half >> 1, half, half >> 1, 0}; break;
    default: break;
    }
}

// -------------------------------------------------------- points, couples --

void TPlotPair::Project(TPlotArea& area)
{
    try {
        PX1 = area.XToPixel(X1);
        PY1 = area.YToPixel(Y1);
        PX2 = area.XToPixel(X2);
        PY2 = area.YToPixel(Y2);
    } catch (const EPixelError&) {
        // All four are reset together, so a failure halfway cannot leave a new pixel paired with
        // one from an earlier projection.
        PX1 = PY1 = PX2 = PY2 = -100;
    }
}

void TPlotPair::MoveBy(long double dx, long double dy)
{
    X1 += dx;
    X2 += dx;
    Y1 += dy;
    Y2 += dy;
}

std::unique_ptr<TGObject> TPlotPair::Clone() const
{
    auto c = TPlot2dObject::Clone();
    auto& o = static_cast<TPlotPair&>(*c);
    o.X1 = X1;
    o.Y1 = Y1;
    o.X2 = X2;
    o.Y2 = Y2;
    return c;
}

void TPoint2d::Paint(TPlotArea& area)
{
    // A column that is its own previous point stands alone.
    const bool alone = Style == 2 && PX1 == PX2 && PY1 == PY2;
    // Given itself as predecessor, a column would have its left edge at x + half + 1, to the right
    // of its right edge x + half - 1. Passing kMaxInt centres it on x instead.
    DrawPoint(area, alone ? kMaxInt : PX1, PY1, PX2, PY2);
}

void TPoint2d::GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const
{
    xmin = xmax = X2;
    ymin = ymax = Y2;
}

// The frame is widened by half the marker size and two more pixels, so it goes round markers drawn
// at its corners. Pen width and brush override what ApplyStyle set.
void TCouple2d::Paint(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    c.Pen.Width = 3;
    c.Brush.Style = TBrushStyle::Clear;
    const std::int32_t f = PixelSize / 2 + 2;
    const TRect r{std::min(PX1, PX2) - f, std::min(PY1, PY2) - f, std::max(PX1, PX2) + f, std::max(PY1, PY2) + f};
    c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    DirtyRect = {r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2};
}

void TCouple2d::GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const
{
    xmin = std::min(X1, X2);
    xmax = std::max(X1, X2);
    ymin = std::min(Y1, Y2);
    ymax = std::max(Y1, Y2);
}

// ------------------------------------------------------------------ curve --

void TCurve2d::SetPoints(const long double* xs, const long double* ys, std::int32_t n)
{
    // A negative count empties the curve. Pixels of an earlier projection stay until Project runs
    // again.
    n = std::max<std::int32_t>(0, n);
    XValues.assign(xs, xs + n);
    YValues.assign(ys, ys + n);
    Count = n;
}

// Columns get an equal share of the plot width: 400 pixels and 50 points give 8. Project later
// replaces this estimate by the real spacing of the points.
std::int32_t TCurve2d::MarkerSize(TPlotArea& area)
{
    if (Style <= 1) return TPlot2dObject::MarkerSize(area);
    const long double w = static_cast<long double>(area.Right - area.Left) / std::max<std::int32_t>(1, Count);
    PixelSize = std::min<std::int32_t>(kPixelLimit, std::abs(Round32(std::floor(w))));
    return PixelSize;
}

// Fills PixelX and PixelY, of which only the first PixelCount entries count. Segments are stored
// as pairs of ends, markers and columns as one entry for each point kept.
void TCurve2d::Project(TPlotArea& area)
{
    PixelCount = 0;
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(0, Count));
    auto append = [&](long double x, long double y) {
        // Both conversions come before the first store, so an exception leaves no half-written
        // entry.
        const std::int32_t px = area.XToPixel(x), py = area.YToPixel(y);
        PixelX[static_cast<std::size_t>(PixelCount)] = px;
        PixelY[static_cast<std::size_t>(PixelCount)] = py;
        ++PixelCount;
    };
    if (Style == 0) {
        // Each segment is clipped on its own and needs two entries, so 5 points take up to 8. A
        // curve that leaves the plot and returns is thus broken at the edge.
        PixelX.resize(n >= 2 ? 2 * (n - 1) : 0);
        PixelY.resize(PixelX.size());
        for (std::size_t i = 1; i < n; ++i) {
            long double x1, y1, x2, y2;
            if (!ClipSegment(XValues[i - 1], YValues[i - 1], XValues[i], YValues[i], area.XMin, area.YMin, area.XMax,
                             area.YMax, x1, y1, x2, y2))
                continue;
            // If the second end fails, the first is taken back, because Paint steps through the
            // entries two at a time and one odd entry would mispair all that follow.
            const std::int32_t keep = PixelCount;
            try {
                append(x1, y1);
                append(x2, y2);
            } catch (const EPixelError&) {
                PixelCount = keep;
            }
        }
        return;
    }
    PixelX.resize(n);
    PixelY.resize(n);
    const long double xlo = std::min(area.XMin, area.XMax), xhi = std::max(area.XMin, area.XMax);
    const long double ylo = std::min(area.YMin, area.YMax), yhi = std::max(area.YMin, area.YMax);
    if (Style == 1) {
        for (std::size_t i = 0; i < n; ++i) {
            const long double x = XValues[i], y = YValues[i];
            // Written as a negated test so that NaN coordinates are dropped too.
            if (!(x >= xlo && x <= xhi && y >= ylo && y <= yhi)) continue;
            try {
                append(x, y);
            } catch (const EPixelError&) {
            }
        }
        return;
    }
    // Columns: the width from the first two points, kept within the plot.
    const std::int32_t widest = std::max<std::int32_t>(1, std::abs(area.Right - area.Left));
    std::int32_t width;
    try {
        // Thrown only to reach the fallback below, which divides the plot width by Count.
        if (n < 2) throw EPixelError("one point");
        // One pixel less than the spacing leaves a gap: points at 100 and 110 give 9. Two equal x
        // values give -1, which the clamp raises to 1.
        width = std::abs(area.XToPixel(XValues[1]) - area.XToPixel(XValues[0])) - 1;
    } catch (const EPixelError&) {
        width = std::abs(Round32(std::floor(static_cast<long double>(area.Right - area.Left) /
                                            std::max<std::int32_t>(1, Count))));
    }
    PixelSize = std::clamp<std::int32_t>(width, 1, widest);
    for (std::size_t i = 0; i < n; ++i) {
        const long double x = XValues[i];
        // Only x is tested. A column whose value lies outside the plot is kept, since DrawPoint
        // cuts it at the edge and marks the cut.
        if (!(x >= xlo && x <= xhi)) continue;
        try {
            append(x, YValues[i]);
        } catch (const EPixelError&) {
        }
    }
    columnWidth_ = PixelSize;
}

void TCurve2d::ApplyStyle(TPlotArea& area)
{
    // This runs MarkerSize, which overwrites PixelSize with the estimate. A columnWidth_ of -1
    // means that no columns have been projected yet.
    TPlot2dObject::ApplyStyle(area);
    // Painting again from the last projection keeps its column width.
    if (Style >= 2 && columnWidth_ >= 0) PixelSize = columnWidth_;
}

void TCurve2d::Paint(TPlotArea& area)
{
    const std::size_t n = static_cast<std::size_t>(PixelCount);
    if (Style == 0) {
        for (std::size_t k = 0; k + 1 < n; k += 2) DrawPoint(area, PixelX[k], PixelY[k], PixelX[k + 1], PixelY[k + 1]);
    } else if (Style == 2 && PixelCount == Count) {
        // The left edge of a column depends on the one before it, so this holds only when no point
        // was dropped. After a drop the previous entry may not be the neighbour and a column would
        // stretch over the gap; then each stands alone.
        for (std::size_t k = 0; k < n; ++k)
            DrawPoint(area, k == 0 ? kMaxInt : PixelX[k - 1], k == 0 ? kMaxInt : PixelY[k - 1], PixelX[k], PixelY[k]);
    } else {
        for (std::size_t k = 0; k < n; ++k) DrawPoint(area, kMaxInt, kMaxInt, PixelX[k], PixelY[k]);
    }
    // After the loop DirtyRect fits only the last piece, so its right edge is replaced by kMaxInt.
    DirtyRect.Right = kMaxInt;
}

// Moves the world points only; the pixels are stale until the next Project.
void TCurve2d::MoveBy(long double dx, long double dy)
{
    for (auto& x : XValues) x += dx;
    for (auto& y : YValues) y += dy;
}

void TCurve2d::GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const
{
    // An empty curve leaves the four results untouched, so the caller has to set them beforehand.
    if (XValues.empty()) return;
    xmin = xmax = XValues[0];
    ymin = ymax = YValues[0];
    for (std::size_t i = 1; i < XValues.size(); ++i) {
        // fmin and fmax prefer a number to NaN, so NaN points do not spoil the bounds, not even as
        // the first point.
        xmin = std::fmin(xmin, XValues[i]);
        xmax = std::fmax(xmax, XValues[i]);
        ymin = std::fmin(ymin, YValues[i]);
        ymax = std::fmax(ymax, YValues[i]);
    }
}

// Only the world points are copied here, not their pixels, so the copy needs Project before Paint.
std::unique_ptr<TGObject> TCurve2d::Clone() const
{
    auto c = TPlot2dObject::Clone();
    auto& o = static_cast<TCurve2d&>(*c);
    o.XValues = XValues;
    o.YValues = YValues;
    o.Count = Count;
    return c;
}

} // namespace kv
