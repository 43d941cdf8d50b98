/*
 * Holds gridded values z(x, y) and paints them as coloured pixels, as contour lines, or as an
 * oblique surface in a box with axes. SetGrid stores the values, ComputeRange finds their z
 * limits, and both painting classes read these from the shared base. The map turns the limits into
 * a linear colour scale when it paints, and its pixel, contour and colour bar code work from that
 * scale. It does not compute the limits itself, so they must be set beforehand, while the surface
 * recomputes them as it paints. The surface also borrows axes and titles from a graph.
 */
#include "graphics/KMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/KSurface3d.h"

namespace kv {

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Bilinear cell of a coordinate: the two indices and the share p of the way
// from the first to the second (it may leave 0..1 at the grid's edge). A grid
// of one row or column has no spacing: both indices are 0.
void CellOf(long double offset, long double spacing, std::int32_t n, std::int32_t& i0, std::int32_t& i1,
            long double& p)
{
    // Covers a single row or column, a grid whose edges coincide, and edges that are not finite;
    // dividing by such a spacing would give no usable cell.
    if (n < 2 || spacing == 0.0L || !std::isfinite(spacing)) {
        i0 = i1 = 0;
        p = 0.0L;
        return;
    }
    const long double u = offset / spacing;
    // The 1e-10 moves a point that rounding left just below a node into the cell that starts
    // there. With n = 5, spacing 1 and offset 2.5, u is 2.5 and f is 3, so the indices are 2 and 3
    // and p is 0.5.
    const long double f = std::floor(u + 1e-10L) + 1.0L;
    std::int32_t i = 1;
    // The limit is tested in floating point before the cast, since a huge f would not fit. The
    // last node belongs to the last cell: with n = 5 and u = 4, i is 4 and p is 1. A point before
    // the grid, or a NaN, stays in the first cell.
    if (f >= 1.0L) i = f >= static_cast<long double>(n - 1) ? n - 1 : static_cast<std::int32_t>(f);
    i0 = i - 1;
    i1 = i;
    p = u - static_cast<long double>(i - 1);
}

// Sorts two pixel positions, because the smaller world value may lie at the larger pixel, as on a
// reversed axis.
void Ordered(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi)
{
    lo = std::min(a, b);
    hi = std::max(a, b);
}

} // namespace

// ------------------------------------------------------------ grid object --

void TPlot3dObject::SetGrid(const long double* values, std::int32_t nx, std::int32_t ny, long double xmin,
                            long double xmax, long double ymin, long double ymax)
{
    // A negative size becomes 0, so the element count below cannot wrap round. The z limits are
    // left as they were; ComputeRange has to follow when they should match the new values.
    NX = std::max<std::int32_t>(0, nx);
    NY = std::max<std::int32_t>(0, ny);
    Grid.assign(values, values + static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY));
    GridXMin = xmin;
    GridXMax = xmax;
    GridYMin = ymin;
    GridYMax = ymax;
}

void TPlot3dObject::ComputeRange()
{
    bool any = false;
    for (long double z : Grid) {
        // A NaN taken as the starting limit would stay there, since comparisons with it are false.
        if (std::isnan(z)) continue;
        if (!any) {
            GridZMin = GridZMax = z;
            any = true;
        } else {
            GridZMin = std::min(GridZMin, z);
            GridZMax = std::max(GridZMax, z);
        }
    }
    // An empty or all-NaN grid gets the range 0..0, so no limits of earlier data remain.
    if (!any) GridZMin = GridZMax = 0.0L;
}

long double TPlot3dObject::AnchorX() const { return kNaN; }
long double TPlot3dObject::AnchorY() const { return kNaN; }

// Shifting the rectangle is enough: the values are found by index, and their positions follow from
// the rectangle.
void TPlot3dObject::MoveBy(long double dx, long double dy)
{
    GridXMin += dx;
    GridXMax += dx;
    GridYMin += dy;
    GridYMax += dy;
}

std::unique_ptr<TGObject> TPlot3dObject::Clone() const
{
    auto c = TFigure::Clone();
    auto& o = static_cast<TPlot3dObject&>(*c);
    o.GridXMin = GridXMin;
    o.GridXMax = GridXMax;
    o.GridYMin = GridYMin;
    o.GridYMax = GridYMax;
    o.GridZMin = GridZMin;
    o.GridZMax = GridZMax;
    o.NX = NX;
    o.NY = NY;
    o.Grid = Grid;
    return c;
}

// -------------------------------------------------------------------- map --

void TMap::SetColors(const std::vector<TColor>& colours)
{
    Colors = colours;
    ColorCount = static_cast<std::int32_t>(Colors.size());
}

// Derives the colour scale from the z limits, with level 1 at the minimum and level ColorCount at
// the maximum. For 5 colours over 0..10 the scale is 4 / 10 = 0.4, so level 2 lies at 1 / 0.4 =
// 2.5. It must run before ColorOf and LevelValue are used.
void TMap::PrepareColors()
{
    ColorZMin = GridZMin;
    ColorZMax = GridZMax;
    // A constant grid would give a span of zero, so the lower limit moves down by a thousandth of
    // the value, or by 0.001 at zero. A constant 5 gets 4.995..5, which puts it at the top of the
    // table.
    if (ColorZMin == ColorZMax) {
        const long double h = ColorZMin == 0.0L ? 0.001L : 0.001L * ColorZMin;
        ColorZMin = ColorZMax - std::fabs(h);
    }
    const long double span = ColorZMax - ColorZMin;
    // Scale 0 marks the cases without a usable scale: fewer than two colours, or a span that is
    // not finite. LevelValue tests for it before dividing, and ColorOf ends at the first colour.
    ColorScale = (ColorCount > 1 && span > 0.0L && std::isfinite(span))
                     ? static_cast<long double>(ColorCount - 1) / span
                     : 0.0L;
}

long double TMap::LevelValue(std::int32_t k) const
{
    if (ColorScale == 0.0L) return ColorZMin;
    return static_cast<long double>(k - 1) / ColorScale + ColorZMin;
}

TColor TMap::ColorOf(long double z)
{
    if (ColorCount <= 0 || Colors.empty()) return clBlack;
    const long double t = (z - ColorZMin) * ColorScale;
    // NaN is caught before rounding and takes the first colour. The clamp then covers values
    // beyond the limits and a ColorCount larger than the table.
    std::int32_t index = std::isnan(t) ? 0 : Round32(t);
    index = std::clamp<std::int32_t>(index, 0, std::min<std::int32_t>(ColorCount, static_cast<std::int32_t>(Colors.size())) - 1);
    TColor colour = Colors[static_cast<std::size_t>(index)];
    if (!Dither) return colour;
    colour = ResolveColor(colour);
    TColor out = 0;
    // Each byte becomes one of 0, 127 and 255 at random, with odds that keep the average near b.
    // For b = 191, 64 of the 128 remainders satisfy the test, so 255 and 127 come out about
    // equally often, with a mean of 191.
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned b = (colour >> shift) & 0xFFu;
        unsigned v;
        if (b >= 128)
            v = static_cast<unsigned>(random_() % 128) + 127 < b ? 255u : 127u;
        else
            v = static_cast<unsigned>(random_() % 127) < b ? 127u : 0u;
        out |= static_cast<TColor>(v) << shift;
    }
    return out;
}

long double TMap::ValueAt(long double x, long double y) const
{
    if (NX < 1 || NY < 1) return kNaN;
    const long double dx = NX > 1 ? (GridXMax - GridXMin) / static_cast<long double>(NX - 1) : 0.0L;
    const long double dy = NY > 1 ? (GridYMax - GridYMin) / static_cast<long double>(NY - 1) : 0.0L;
    std::int32_t i0, i1, j0, j1;
    long double p, q;
    CellOf(x - GridXMin, dx, NX, i0, i1, p);
    CellOf(y - GridYMin, dy, NY, j0, j1, q);
    const long double z00 = Value(i0, j0), z10 = Value(i1, j0), z01 = Value(i0, j1), z11 = Value(i1, j1);
    // The four weights add up to 1; at p = q = 0.5 each corner counts a quarter. A NaN corner
    // makes the result NaN throughout the cell, even where its weight is 0, because 0 times NaN is
    // NaN.
    return (1.0L - p) * (1.0L - q) * z00 + (1.0L - p) * q * z01 + p * (1.0L - q) * z10 + p * q * z11;
}

void TMap::Paint(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    PrepareColors();
    DirtyRect.Right = kMaxInt;
    if (NX < 1 || NY < 1 || Grid.empty()) return;
    try {
        if (PixelMap) {
            const TRect clip = c.ClipRect();
            // Writes a test colour and reads it back: if the canvas returns a value more than 20
            // away, it cannot show colours closely and the map is dithered. The old pixel is read
            // first so that it can be put back.
            const TColor old = c.GetPixel(clip.Left, clip.Top);
            c.SetPixel(clip.Left, clip.Top, 192);
            const TColor back = c.GetPixel(clip.Left, clip.Top);
            c.SetPixel(clip.Left, clip.Top, old);
            Dither = std::llabs(static_cast<long long>(back) - 192) > 20;
            // Restarting the random sequence gives the same dither pattern each time the same map
            // is painted.
            random_.seed(1);
            PaintPixels(area);
        } else {
            PaintContours(area);
        }
    } catch (const EPixelError&) {
        // A logarithmic axis that the grid lies across: nothing to paint.
    }
}

void TMap::PaintPixels(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    std::int32_t ax1, ax2, ay1, ay2, gx1, gx2, gy1, gy2;
    Ordered(area.XToPixel(area.XMin), area.XToPixel(area.XMax), ax1, ax2);
    Ordered(area.YToPixel(area.YMin), area.YToPixel(area.YMax), ay1, ay2);
    Ordered(area.XToPixel(GridXMin), area.XToPixel(GridXMax), gx1, gx2);
    Ordered(area.YToPixel(GridYMin), area.YToPixel(GridYMax), gy1, gy2);
    // Both rectangles include their end pixels. A grid over columns 50..200 and axes over 80..300
    // leave 80..200. Without overlap x1 exceeds x2, and the return below keeps a negative count
    // from reaching the vector.
    const std::int32_t x1 = std::max(gx1, ax1), x2 = std::min(gx2, ax2);
    const std::int32_t y1 = std::max(gy1, ay1), y2 = std::min(gy2, ay2);
    if (x1 > x2 || y1 > y2) return;
    std::vector<long double> xs(static_cast<std::size_t>(x2 - x1 + 1));
    // The world x of a column is the same in all rows, so it is converted once here.
    for (std::int32_t col = x1; col <= x2; ++col) xs[static_cast<std::size_t>(col - x1)] = area.PixelToX(col);
    for (std::int32_t row = y1; row <= y2; ++row) {
        const long double y = area.PixelToY(row);
        for (std::int32_t col = x1; col <= x2; ++col)
            c.SetPixel(col, row, ColorOf(ValueAt(xs[static_cast<std::size_t>(col - x1)], y)));
    }
}

void TMap::PaintContours(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    c.Brush.Color = area.BackColor;
    if (NX < 2 || NY < 2 || ColorCount < 1) return;
    std::int32_t ax1, ax2, ay1, ay2;
    Ordered(area.XToPixel(area.XMin), area.XToPixel(area.XMax), ax1, ax2);
    Ordered(area.YToPixel(area.YMin), area.YToPixel(area.YMax), ay1, ay2);
    const long double dx = (GridXMax - GridXMin) / static_cast<long double>(NX - 1);
    const long double dy = (GridYMax - GridYMin) / static_cast<long double>(NY - 1);
    std::vector<std::int32_t> px(static_cast<std::size_t>(NX)), py(static_cast<std::size_t>(NY));
    for (std::int32_t k = 0; k < NX; ++k) px[static_cast<std::size_t>(k)] = area.XToPixel(GridXMin + k * dx);
    for (std::int32_t k = 0; k < NY; ++k) py[static_cast<std::size_t>(k)] = area.YToPixel(GridYMin + k * dy);
    const std::int32_t levels = std::min<std::int32_t>(ColorCount, static_cast<std::int32_t>(Colors.size()));
    for (std::int32_t i = 1; i < NX; ++i) {
        const std::int32_t xa = px[static_cast<std::size_t>(i - 1)], xb = px[static_cast<std::size_t>(i)];
        // A cell is drawn whole or not at all: one that reaches past the axes is skipped, which
        // keeps the lines inside them.
        if (std::min(xa, xb) < ax1 || std::max(xa, xb) > ax2) continue;
        for (std::int32_t j = 1; j < NY; ++j) {
            const std::int32_t ya = py[static_cast<std::size_t>(j - 1)], yb = py[static_cast<std::size_t>(j)];
            if (std::min(ya, yb) < ay1 || std::max(ya, yb) > ay2) continue;
            const long double z00 = Value(i - 1, j - 1), z10 = Value(i, j - 1), z01 = Value(i - 1, j),
                              z11 = Value(i, j);
            if (std::isnan(z00) || std::isnan(z10) || std::isnan(z01) || std::isnan(z11)) continue;
            const long double zlo = std::min({z00, z10, z01, z11}), zhi = std::max({z00, z10, z01, z11});
            const long double tlo = (zlo - ColorZMin) * ColorScale, thi = (zhi - ColorZMin) * ColorScale;
            // Level k lies at k - 1 on the scale. A cell from tlo = 1.3 to thi = 3.0 gives kFirst
            // = 3 and kLast = 4, the levels at 2 and 3. The 1e-10 keeps a level that rounding puts
            // just above the cell's maximum.
            const long double kFirst = std::ceil(tlo) + 1.0L, kLast = std::floor(thi + 1e-10L) + 1.0L;
            const std::int32_t k1 = kFirst < 1.0L ? 1 : kFirst > levels ? levels + 1 : static_cast<std::int32_t>(kFirst);
            const std::int32_t k2 = kLast > levels ? levels : kLast < 0.0L ? 0 : static_cast<std::int32_t>(kLast);
            struct TEdge {
                long double za, zb;
                TPoint a, b;
                bool leftColumn;
            };
            // The order matters, because crossings are joined as the edges are visited. A level
            // that cuts all four edges gives one connected line through the four points.
            const TEdge edges[4] = {
                {z00, z10, {xa, ya}, {xb, ya}, false},
                {z10, z11, {xb, ya}, {xb, yb}, false},
                {z01, z11, {xa, yb}, {xb, yb}, false},
                {z00, z01, {xa, ya}, {xa, yb}, true},
            };
            for (std::int32_t k = k1; k <= k2; ++k) {
                const long double L = LevelValue(k);
                c.Pen.Color = ResolveColor(Colors[static_cast<std::size_t>(k - 1)]);
                bool first = true;
                for (const TEdge& e : edges) {
                    if (!(L >= std::min(e.za, e.zb) && L <= std::max(e.za, e.zb))) continue;
                    // An edge lying wholly on the level is drawn along its length, which also
                    // avoids a division by zero below. The pen then goes to its middle, so that a
                    // line to the next crossing starts there; the left edge comes last and needs
                    // no such start.
                    if (e.za == e.zb) {
                        c.MoveTo(e.a.x, e.a.y);
                        c.LineTo(e.b.x, e.b.y);
                        if (!e.leftColumn) c.MoveTo((e.a.x + e.b.x) / 2, (e.a.y + e.b.y) / 2);
                        first = false;
                        continue;
                    }
                    // Share of the way along the edge: za = 2, zb = 6 and L = 3 give 0.25, so
                    // between columns 100 and 120 the crossing is at 105.
                    const long double f = (L - e.za) / (e.zb - e.za);
                    const std::int32_t x = Round32(e.a.x + f * (static_cast<long double>(e.b.x) - e.a.x));
                    const std::int32_t y = Round32(e.a.y + f * (static_cast<long double>(e.b.y) - e.a.y));
                    if (first) {
                        c.MoveTo(x, y);
                        first = false;
                    } else {
                        c.LineTo(x, y);
                    }
                }
            }
        }
    }
}

// Makes no canvas test of its own and uses the Dither choice left by the last pixel painting, so
// the map has to be painted first if the bar is to match it.
void TMap::DrawColorBar(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    PrepareColors();
    // Works on a copy, so the vertical scale can be replaced by the colour range while the
    // caller's area keeps its own.
    TPlotArea a = area;
    a.YMin = ColorZMin;
    a.YMax = ColorZMax;
    a.LogY = false;
    if (a.Right < a.Left) return;
    try {
        if (PixelMap) {
            std::int32_t r1, r2;
            Ordered(a.YToPixel(ColorZMin), a.YToPixel(ColorZMax), r1, r2);
            for (std::int32_t row = r1; row <= r2; ++row) {
                const TColor colour = ColorOf(a.PixelToY(row));
                for (std::int32_t col = a.Left; col <= a.Right; ++col) c.SetPixel(col, row, colour);
            }
        } else {
            for (std::int32_t k = 1; k <= std::min<std::int32_t>(ColorCount, static_cast<std::int32_t>(Colors.size())); ++k) {
                const std::int32_t y = a.YToPixel(LevelValue(k));
                c.Pen.Color = ResolveColor(Colors[static_cast<std::size_t>(k - 1)]);
                c.MoveTo(a.Left, y);
                c.LineTo(a.Right, y);
            }
        }
    } catch (const EPixelError&) {
    }
}

std::unique_ptr<TGObject> TMap::Clone() const
{
    auto c = TPlot3dObject::Clone();
    auto& m = static_cast<TMap&>(*c);
    // Copies at most ColorCount colours and then sets the count from the result, so the two agree
    // in the clone.
    m.Colors.assign(Colors.begin(), Colors.begin() + std::min<std::size_t>(Colors.size(), static_cast<std::size_t>(std::max(0, ColorCount))));
    m.ColorCount = static_cast<std::int32_t>(m.Colors.size());
    m.PixelMap = PixelMap;
    return c;
}

// ---------------------------------------------------------------- surface --

void TSurface::AttachTo(TGraph& graph)
{
    // These are plain pointers into the graph, so it must outlive the painting of this surface.
    // Clone does not copy them, and Paint leaves the axes out when one is null.
    SurfXAxis = graph.Graph2d->XAxis.get();
    SurfYAxis = graph.Graph2d->YAxis.get();
    SurfZAxis = graph.ZAxis.get();
    SurfXTitle = graph.Graph2d->XAxisTitle.get();
    SurfYTitle = graph.Graph2d->YAxisTitle.get();
    SurfZTitle = graph.ZAxisTitle.get();
}

void TSurface::LayoutAxes(TPlotArea& area, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B,
                          std::int32_t DX, std::int32_t DY)
{
    (void)T;
    KCanvas& c = *area.Canvas;
    const int v = std::abs(static_cast<int>(View));
    const bool pos = View > 0;
    // The near and far faces have the same size. With L = 100, R = 500 and DX = 200, Rp is 400: in
    // the positive views the near face spans 100..400 and the far face 200..500.
    const std::int32_t Rp = R + L - DX, Tp = T + B - DY;
    // In views 1 and 3 x runs into the depth and y along the width; in views 2 and 4 they change
    // places. W and D stand for these roles from here on.
    const bool xDepth = v == 1 || v == 3;
    TAxis& Z = *SurfZAxis;
    TAxis& W = xDepth ? *SurfYAxis : *SurfXAxis;
    TAxis& D = xDepth ? *SurfXAxis : *SurfYAxis;
    TAxisTitle& ZT = *SurfZTitle;
    TAxisTitle& WT = xDepth ? *SurfYTitle : *SurfXTitle;
    TAxisTitle& DT = xDepth ? *SurfXTitle : *SurfYTitle;
    const std::string& wText = xDepth ? SurfYText : SurfXText;
    const std::string& dText = xDepth ? SurfXText : SurfYText;
    for (TAxis* a : {&Z, &W, &D}) {
        a->Logarithmic = false;
        a->TicksInside = false;
        a->GridArea = nullptr;
    }

    // Z: vertical, first from B to T', then from B + 3 up to row 3.
    const std::int32_t zx = pos ? L - 3 : R + 3;
    Z.Side = pos ? 0 : 2;
    Z.StartX = Z.EndX = zx;
    Z.StartY = B;
    Z.EndY = Tp;
    Z.Min = GridZMin;
    Z.Max = GridZMax;
    {
        const long double mn = Z.YToValue(B + 3), mx = Z.YToValue(3);
        Z.Min = mn;
        Z.Max = mx;
        Z.StartY = B + 3;
        Z.EndY = 3;
    }

    // Width: along row B + 3, three pixels longer at each end.
    W.Side = 3;
    W.Min = xDepth ? GridYMin : GridXMin;
    W.Max = xDepth ? GridYMax : GridXMax;
    W.StartX = pos ? L : DX;
    W.EndX = pos ? Rp : R;
    W.StartY = W.EndY = B + 3;
    {
        // Both limits are converted before either is stored, because the conversion reads the
        // present ones. A range 0..100 over 300 pixels becomes -1..101, so values inside the box
        // keep their columns.
        const long double mn = W.XToValue(W.StartX - 3), mx = W.XToValue(W.EndX + 3);
        W.Min = mn;
        W.Max = mx;
        W.StartX -= 3;
        W.EndX += 3;
    }
    // Swapped after the extension, since the -3 and +3 above take StartX as the left end.
    if (v == 3 || v == 4) std::swap(W.StartX, W.EndX);

    // Depth: along the box's side, its lower end moved to row B + 3 and onto
    // the width axis's end.
    D.Side = pos ? 2 : 0;
    D.Min = xDepth ? GridXMin : GridYMin;
    D.Max = xDepth ? GridXMax : GridYMax;
    if (pos) {
        D.StartX = R;
        D.StartY = DY;
        D.EndX = Rp;
        D.EndY = B;
    } else {
        D.StartX = L;
        D.StartY = DY;
        D.EndX = DX;
        D.EndY = B;
    }
    if (v == 2 || v == 3) {
        std::swap(D.StartX, D.EndX);
        std::swap(D.StartY, D.EndY);
    }
    {
        // Finds where the sloping line meets row B + 3 and makes that its lower end. From (500,
        // 350) to (400, 450), row 453 is met at column 397. If the column cannot be computed, the
        // old one stays.
        const bool endIsLower = D.EndY >= D.StartY;
        const long double value = D.YToValue(B + 3);
        std::int32_t column = endIsLower ? D.EndX : D.StartX;
        try {
            column = D.ValueToX(value);
        } catch (const EPixelError&) {
        }
        if (endIsLower) {
            D.EndX = column;
            D.EndY = B + 3;
            D.Max = value;
        } else {
            D.StartX = column;
            D.StartY = B + 3;
            D.Min = value;
        }
        // Shifts both ends alike, which keeps the slope. In the example the width axis ends at
        // 403, so the shift is 6.
        const std::int32_t target = pos ? std::max(W.StartX, W.EndX) : std::min(W.StartX, W.EndX);
        const std::int32_t shift = target - column;
        D.StartX += shift;
        D.EndX += shift;
    }

    for (TAxis* a : {&Z, &W, &D}) a->PrepareLabels(c);
    SetTitleText(Z, ZT, SurfZText);
    SetTitleText(W, WT, wText);
    SetTitleText(D, DT, dText);
    for (TAxisTitle* t : {&ZT, &WT, &DT}) {
        t->Orientation = 2;
        t->Render(area);
    }
    const int h0 = c.TextHeight("0");
    WT.PosX = (W.StartX + W.EndX - WT.RenderWidth) / 2;
    // The integer division comes first: h0 = 14 gives 2 * 8 = 16.
    WT.PosY = h0 / 5 * 8 + B + 3 + 6;
    ZT.PosX = pos ? zx + 4 : zx - 4 - ZT.RenderWidth;
    ZT.PosY = 4;
    DT.PosY = DY - DT.RenderHeight - h0 / 2;
    DT.PosX = pos ? R + c.TextWidth("A") : L - c.TextWidth("A") - DT.RenderWidth;
}

void TSurface::Paint(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    DirtyRect.Right = kMaxInt;
    if (NX < 1 || NY < 1 || Grid.empty()) return;
    const int w = c.TextWidth("-X.XXXX");
    const int h0 = c.TextHeight("0"), hX = c.TextHeight("X");
    const bool attached = SurfXAxis && SurfYAxis && SurfZAxis && SurfXTitle && SurfYTitle && SurfZTitle;
    const bool room = attached && area.SurfaceWidth >= 2 * w + 150 && area.SurfaceHeight >= 4 * h0 + 150;
    // ComputeRange overwrites both limits, so a fixed one is saved and put back. With AutoZMin off
    // and GridZMin = 0, data from 3 to 9 are drawn over 0..9.
    const long double oldMin = GridZMin, oldMax = GridZMax;
    ComputeRange();
    if (!AutoZMin) GridZMin = oldMin;
    if (!AutoZMax) GridZMax = oldMax;

    std::int32_t L, T, R, B;
    if (room) {
        L = area.Left + w + 3;
        R = area.Right - w - 3;
        T = area.Top + 2 * hX + 3;
        B = area.Bottom - 3 * hX - 12;
    } else {
        L = area.Left + 3;
        R = area.Right - 3;
        T = area.Top + 3;
        B = area.Bottom - 3;
    }
    const std::int32_t DX = L + Round32(static_cast<long double>(R - L) / 4.0L);
    const std::int32_t DY = B - Round32(static_cast<long double>(B - T) / 4.0L);
    const std::int32_t Rp = R + L - DX, Tp = T + B - DY;
    if (room) {
        LayoutAxes(area, L, T, R, B, DX, DY);
        SurfZAxis->Draw(area);
        (std::abs(View) == 1 || std::abs(View) == 3 ? SurfYAxis : SurfXAxis)->Draw(area);
        (std::abs(View) == 1 || std::abs(View) == 3 ? SurfXAxis : SurfYAxis)->Draw(area);
        SurfZTitle->Draw(area);
        SurfXTitle->Draw(area);
        SurfYTitle->Draw(area);
    }
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    c.Pen.Color = SurfZTitle ? SurfZTitle->Color : clBlack;
    auto line = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    };
    // The far edges are drawn first, the surface over them and the near edges last; this order
    // alone decides what covers what.
    if (View < 0) {
        const TPoint hidden[4] = {{R, B}, {Rp, DY}, {Rp, T}, {R, Tp}};
        c.Polyline(hidden, 4);
        line(Rp, DY, L, DY);
        line(Rp, T, L, T);
    } else {
        const TPoint hidden[4] = {{L, B}, {DX, DY}, {DX, T}, {L, Tp}};
        c.Polyline(hidden, 4);
        line(DX, DY, R, DY);
        line(DX, T, R, T);
    }
    DrawSurface3d(Grid.data(), NX, NY, GridZMin, GridZMax, L, T, R, B, DX, DY, View, SurfaceStyle, SurfaceColor,
                  SurfXText, SurfYText, SurfZText, c, false, SurfXAxis ? SurfXAxis->Color : clBlack);
    c.Pen.Width = 1;
    c.Pen.Color = SurfZTitle ? SurfZTitle->Color : clBlack;
    if (View < 0) {
        const TPoint visible[8] = {{DX, B}, {DX, Tp}, {R, Tp}, {R, B}, {DX, B}, {L, DY}, {L, T}, {DX, Tp}};
        c.Polyline(visible, 8);
    } else {
        const TPoint visible[8] = {{Rp, B}, {Rp, Tp}, {L, Tp}, {L, B}, {Rp, B}, {R, DY}, {R, T}, {Rp, Tp}};
        c.Polyline(visible, 8);
    }
}

std::unique_ptr<TGObject> TSurface::Clone() const
{
    auto c = TPlot3dObject::Clone();
    auto& s = static_cast<TSurface&>(*c);
    s.SurfXText = SurfXText;
    s.SurfYText = SurfYText;
    s.SurfZText = SurfZText;
    s.View = View;
    s.SurfaceStyle = SurfaceStyle;
    s.SurfaceColor = SurfaceColor;
    s.AutoZMin = AutoZMin;
    s.AutoZMax = AutoZMax;
    return c;
}

} // namespace kv
