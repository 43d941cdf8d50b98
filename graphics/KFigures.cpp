/*
 * Gives the graph's figures their geometry: world coordinates go in, and pixel positions, dirty
 * rectangles, canvas calls and hit tests come out. Project converts world values into stored pixel
 * fields and sets Projected; Paint works from those fields and does nothing while Projected is
 * false, so Project has to run again after a move or edit. ApplyStyle loads the pen, brush and
 * font into the canvas, and for text it must come before Project, because measuring uses the
 * current font. Hit tests work on world coordinates with a tolerance, except for text, which is
 * compared in pixels. Clone builds up along the inheritance chain, each class adding its own
 * fields to the copy its base returns.
 */
#include "graphics/KFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/KPictureFile.h"
#include "platform/KPicture.h"

namespace kv {

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kTwoPi = 2.0L * kPi;
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

long double Dist(long double x1, long double y1, long double x2, long double y2) { return std::hypot(x2 - x1, y2 - y1); }

// The bounds may come in either order and both count as inside, so a picture whose corners are
// swapped can still be hit.
bool Between(long double v, long double a, long double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Runs a projection; a world point without a pixel leaves the figure
// unpainted.
template <class F> void ProjectSafely(TGFig& f, F&& project)
{
    // Cleared before the projection starts, so that any exception, even one not caught here,
    // leaves the figure marked as unpaintable.
    f.Projected = false;
    try {
        project();
        f.Projected = true;
    } catch (const EPixelError&) {
        // Some pixel fields may already hold new values when the exception arrives; Paint never
        // reads them because Projected stays false. Only EPixelError is absorbed, anything else
        // reaches the caller.
        f.DirtyRect = EmptyDirtyRect();
    }
}

TRect Grown(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t m)
{
    return {l - m, t - m, r + m, b + m};
}

} // namespace

// ---------------------------------------------------------------- helpers --

long double RotateX(long double x, long double y, long double a) { return x * std::cos(a) + y * std::sin(a); }
// Takes a in radians. With RotateX it turns (1, 0) at a = pi/2 into (0, -1): clockwise where y
// points up, counter-clockwise on a screen where y points down.
long double RotateY(long double x, long double y, long double a) { return y * std::cos(a) - x * std::sin(a); }

// Returns points on the outline of an ellipse of full size w by h around the origin, from
// direction a to direction b in radians. The arc is cut at existing samples, so its ends are
// accurate only to the sample spacing. A sample count below 1 or a non-finite argument gives an
// empty array.
PointArray ArcPoints(int n, long double w, long double h, long double a, long double b)
{
    PointArray out;
    if (n < 1 || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(w) || !std::isfinite(h)) return out;
    if (b < a) std::swap(a, b);
    const std::size_t total = static_cast<std::size_t>(2 * n);
    PointArray pts(total);
    std::vector<long double> dir(total);
    for (int i = 0; i < n; ++i) {
        // Samples are evenly spaced in x, not in angle. For n = 2, w = 4, h = 2 the first half is
        // (2, 0), (0, 1) and the second half, its mirror image through the origin, is (-2, 0), (0,
        // -1).
        const long double xi = w / 2.0L - static_cast<long double>(i) * w / n;
        // The max keeps a rounding error near the tips from putting a negative number under the
        // root; w = 0 is handled apart to avoid dividing by zero.
        const long double s = w == 0.0L ? 0.0L : std::sqrt(std::max(0.0L, 1.0L - (2.0L * xi / w) * (2.0L * xi / w)));
        pts[static_cast<std::size_t>(i)] = {xi, h / 2.0L * s};
        pts[static_cast<std::size_t>(n + i)] = {-xi, -h / 2.0L * s};
    }
    for (std::size_t k = 0; k < total; ++k) {
        const long double r = std::hypot(pts[k].x, pts[k].y);
        const long double d = r == 0.0L ? 0.0L : std::acos(std::clamp(pts[k].x / r, -1.0L, 1.0L));
        // acos only covers 0 to pi, so the second half takes the complement to a full turn. In the
        // example above the directions become 0, pi/2, pi and 3pi/2, rising with the index, which
        // the index ranges below depend on.
        dir[k] = k < static_cast<std::size_t>(n) ? d : kTwoPi - d;
    }
    // A full turn ignores where a lies: the outline starts at direction 0 and its first point is
    // repeated to close it.
    if (b - a >= kTwoPi) {
        out = pts;
        out.push_back(pts.front());
        return out;
    }
    // Compares plain differences without wrapping at a full turn, so an angle just below 2pi picks
    // the last sample rather than sample 0. On a tie the lower index wins.
    auto nearest = [&](long double angle) {
        std::size_t best = 0;
        long double bestD = std::fabs(dir[0] - angle);
        for (std::size_t k = 1; k < total; ++k) {
            const long double d = std::fabs(dir[k] - angle);
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        return best;
    };
    // Shifts the start into 0..2pi and keeps the sweep, so only rb can pass a full turn. A start
    // of -pi/2 with an end of pi/2 becomes 3pi/2 and 5pi/2, which takes the branch across
    // direction 0.
    const long double ra = a - kTwoPi * std::floor(a / kTwoPi);
    const long double rb = ra + (b - a);
    const std::size_t ia = nearest(ra);
    if (rb < kTwoPi) {
        // The max keeps the range from running backwards; a very short arc yields a single point.
        const std::size_t ib = std::max(ia, nearest(rb));
        out.assign(pts.begin() + static_cast<std::ptrdiff_t>(ia), pts.begin() + static_cast<std::ptrdiff_t>(ib) + 1);
    } else {
        // Across direction 0.
        const std::size_t ib = nearest(rb - kTwoPi);
        out.assign(pts.begin() + static_cast<std::ptrdiff_t>(ia), pts.end());
        // Continues from sample 0 after the tail of the array. Capping at ia stops the arc from
        // running past its own start when the sweep is nearly a full turn.
        out.insert(out.end(), pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(std::min(ib, ia)) + 1);
    }
    return out;
}

// The angle is the true direction seen from the centre, not the ellipse parameter. With semi-axes
// a = 2, b = 1 and 45 degrees, d is about 1.581 and the offset about (0.894, 0.894), which lies on
// the outline and on the diagonal. When d is 0, as for two zero semi-axes, the centre is returned.
TWorldPoint EllipsePointAtAngle(long double cx, long double cy, long double a, long double b, long double angle)
{
    const long double d = std::hypot(b * std::cos(angle), a * std::sin(angle));
    if (d == 0.0L) return {cx, cy};
    return {cx + a * b * std::cos(angle) / d, cy + a * b * std::sin(angle) / d};
}

// The result lies in 0 up to but not including 2pi; the centre itself has no direction and gets 0.
long double DirectionAngle(long double cx, long double cy, long double x, long double y)
{
    if (x == cx && y == cy) return 0.0L;
    long double d = std::atan2(y - cy, x - cx);
    if (d < 0.0L) d += kTwoPi;
    // Adding 2pi to a tiny negative angle can round to exactly 2pi, which would break the
    // half-open range.
    if (d >= kTwoPi) d -= kTwoPi;
    return d;
}

// The tolerance is the full tol around the two end points but only tol / 2 to each side of the
// line between them. With tol = 4, a point 3 away from an end hits, while a point 3 beside the
// middle of a long segment misses.
bool NearSegment(long double x, long double y, long double x1, long double y1, long double x2, long double y2,
                 long double tol)
{
    if (Dist(x, y, x1, y1) <= tol || Dist(x, y, x2, y2) <= tol) return true;
    const long double dx = x2 - x1, dy = y2 - y1;
    const long double l2 = dx * dx + dy * dy;
    // A segment of zero length has no direction to project on; it can only be hit through the end
    // point test above.
    if (l2 == 0.0L) return false;
    // t is the position of the foot of the perpendicular, 0 at the first end and 1 at the second;
    // outside that range only the end points count.
    const long double t = ((x - x1) * dx + (y - y1) * dy) / l2;
    if (t < 0.0L || t > 1.0L) return false;
    return std::fabs((x - x1) * dy - (y - y1) * dx) / std::sqrt(l2) <= tol / 2.0L;
}

bool InEllipse(long double x, long double y, long double cx, long double cy, long double ax, long double ay)
{
    // Written as negated comparisons so that NaN is rejected along with zero and negative
    // semi-axes. The outline tests rely on this: when the inner ellipse shrinks to nothing, no
    // point is inside it and the whole figure counts as outline.
    if (!(ax > 0.0L) || !(ay > 0.0L)) return false;
    const long double u = (x - cx) / ax, v = (y - cy) / ay;
    return u * u + v * v <= 1.0L;
}

// Tests whether the direction of (px, py) lies on the way from s to e with rising angle. An end or
// point direction below the start is moved up one turn: from 350 to 10 degrees the end becomes
// 370, so 5 degrees (365) is within and 20 degrees (380) is not.
bool AngleWithin(long double cx, long double cy, const TWorldPoint& s, const TWorldPoint& e, long double px,
                 long double py, bool whole)
{
    // For a full turn s and e can share one direction, which the comparison below would take for
    // an empty sweep.
    if (whole) return true;
    const long double ds = DirectionAngle(cx, cy, s.x, s.y);
    long double de = DirectionAngle(cx, cy, e.x, e.y), dp = DirectionAngle(cx, cy, px, py);
    if (de < ds) de += kTwoPi;
    if (dp < ds) dp += kTwoPi;
    return de >= dp;
}

// The angle is in radians and positive means counter-clockwise on screen, since pixel y grows
// downwards: (10, 0) about (0, 0) by pi/2 goes to (0, -10).
TPoint RotatePixel(TPoint p, TPoint rot, long double angle)
{
    const long double dx = static_cast<long double>(p.x) - rot.x, dy = static_cast<long double>(p.y) - rot.y;
    const long double c = std::cos(angle), s = std::sin(angle);
    return {Round32(rot.x + dx * c + dy * s), Round32(rot.y + dy * c - dx * s)};
}

void DrawRotatedEllipse(KCanvas& c, TPoint centre, int a, int b, TPoint rot, long double angle)
{
    if (a < 1) return;
    // One sample per pixel of width until the cap is reached; beyond it the step grows so that n
    // samples still span the whole axis.
    const int n = std::min(2 * a, kMaxEllipseSamples);
    const long double step = 2.0L * a / n;
    const long double cs = std::cos(angle), sn = std::sin(angle);
    std::vector<TPoint> pts;
    pts.reserve(static_cast<std::size_t>(2 * n));
    auto add = [&](long double ox, long double oy) {
        const long double dx = centre.x + ox - rot.x, dy = centre.y + oy - rot.y;
        pts.push_back({Round32(rot.x + dx * cs + dy * sn), Round32(rot.y + dy * cs - dx * sn)});
    };
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < n; ++k) {
            // The first pass runs from a down to one step short of -a, and the second pass starts
            // at exactly -a, so no point is doubled. With a = 3 and no cap, xo goes 3, 2, 1, 0,
            // -1, -2 and the polygon gets 12 points.
            const long double xo = a - k * step;
            const long double r = xo / a;
            const long double yo = b * std::sqrt(std::max(0.0L, 1.0L - r * r));
            if (half == 0)
                add(xo, yo);
            else
                add(-xo, -yo);
        }
    c.Polygon(pts.data(), static_cast<int>(pts.size()));
}

// Converts radians to the tenths of a degree that fonts use: pi/2 gives 900.
int EscapementOf(long double angle) { return Round32(angle * 1800.0L / kPi); }

void DrawRotatedText(KCanvas& c, const std::string& text, TPoint corner, TPoint rot, long double angle)
{
    // The glyphs turn through the font and the corner turns through RotatePixel, both by the same
    // angle; the font is restored so that later text is not tilted.
    const TFontSpec font = c.Font;
    c.Font.Escapement = EscapementOf(angle);
    const TPoint p = RotatePixel(corner, rot, angle);
    c.TextOut(p.x, p.y, text);
    c.Font = font;
}

// Barb length in pixels for a shaft of len pixels: short arrows keep a visible head of 3, middle
// ones get half their length (20 gives 10), and those above 40 stay at 25.
int ArrowBarbLength(int len)
{
    if (len <= 5) return 3;
    if (len <= 40) return len / 2;
    return 25;
}

void DrawArrow(KCanvas& c, TPoint tail, int dx, int dy)
{
    const long double d = std::hypot(static_cast<long double>(dx), static_cast<long double>(dy));
    const int len = Round32(d);
    // Reached only when dx and dy are both 0; leaving here also keeps d = 0 out of the divisions
    // below.
    if (len == 0) {
        c.SetPixel(tail.x, tail.y, c.Pen.Color);
        return;
    }
    const TPoint head{tail.x + dx, tail.y + dy};
    const long double barb = ArrowBarbLength(len);
    // The unit vector points back from the head to the tail. The barbs are this vector turned
    // about 15 degrees to either side: for an arrow from (0, 0) to (20, 0) the barb length is 10
    // and they end at (11, -2) and (11, 2).
    const long double ux = -dx / d, uy = -dy / d;
    const TPoint b1{head.x + static_cast<std::int32_t>(std::trunc(barb * (ux * 0.96L - uy * 0.26L))),
                    head.y + static_cast<std::int32_t>(std::trunc(barb * (uy * 0.96L + ux * 0.26L)))};
    const TPoint b2{head.x + static_cast<std::int32_t>(std::trunc(barb * (ux * 0.96L + uy * 0.26L))),
                    head.y + static_cast<std::int32_t>(std::trunc(barb * (uy * 0.96L - ux * 0.26L)))};
    // All three strokes start at the head, so the tip is painted by each of them.
    c.MoveTo(head.x, head.y);
    c.LineTo(b1.x, b1.y);
    c.MoveTo(head.x, head.y);
    c.LineTo(b2.x, b2.y);
    c.MoveTo(head.x, head.y);
    c.LineTo(tail.x, tail.y);
}

// ------------------------------------------------------------------- base --

void TGFig::ApplyStyle(TPlotArea& area)
{
    KCanvas& c = *area.Canvas;
    // A pen narrower than one pixel at the current scale is still drawn one pixel wide.
    c.Pen.Width = std::max<std::int32_t>(1, area.WidthToPixels(Settings.PenWidth));
    c.Pen.Color = Settings.PenColor;
    c.Pen.Style = TPenStyle::Solid;
    c.Pen.Mode = TPenMode::Copy;
    c.Brush.Color = Settings.BrushColor;
    c.Brush.Style = Settings.BrushStyle;
}

// NaN stands for no anchor; a polygon with points overrides this with its first point.
long double TGFig::AnchorX() const { return kNaN; }
long double TGFig::AnchorY() const { return kNaN; }

std::unique_ptr<TGObject> TGFig::Clone() const
{
    auto c = TFigure::Clone();
    // The cast requires the base Clone to return an object of the caller's dynamic type. The same
    // holds for every Clone below.
    static_cast<TGFig&>(*c).Settings = Settings;
    return c;
}

long double TGFig::HitTolerance(const TPlotArea& area) const
{
    // In world units: three pixels at the current scale or the pen width, whichever is larger, so
    // thin lines stay easy to pick at any zoom.
    return std::max(area.PixelsToWidth(3.0L), Settings.PenWidth);
}

// ------------------------------------------------------------------- line --

void TGLine::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        px1 = area.XToPixel(x1);
        py1 = area.YToPixel(y1);
        px2 = area.XToPixel(x2);
        py2 = area.YToPixel(y2);
        // The corners are sorted because a line may run in any direction; the margin is added
        // around the box on all sides.
        DirtyRect = Grown(std::min(px1, px2), std::min(py1, py2), std::max(px1, px2), std::max(py1, py2),
                          Margin(*area.Canvas));
    });
}

void TGLine::Paint(TPlotArea& area)
{
    if (!Projected) return;
    KCanvas& c = *area.Canvas;
    c.MoveTo(px1, py1);
    c.LineTo(px2, py2);
    // Sets the end pixel explicitly, so the line includes both ends even where LineTo leaves out
    // its last pixel.
    c.SetPixel(px2, py2, c.Pen.Color);
}

void TGLine::MoveBy(long double dx, long double dy)
{
    // Only world coordinates move, here and in the other MoveBy methods; the pixels stay old until
    // the next Project.
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
}

bool TGLine::HitTest(TPlotArea& area, long double x, long double y)
{
    return NearSegment(x, y, x1, y1, x2, y2, HitTolerance(area));
}

std::unique_ptr<TGObject> TGLine::Clone() const
{
    auto c = TGFig::Clone();
    auto& l = static_cast<TGLine&>(*c);
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    return c;
}

void TGArrow::Paint(TPlotArea& area)
{
    if (!Projected) return;
    DrawArrow(*area.Canvas, {px1, py1}, px2 - px1, py2 - py1);
}

// ---------------------------------------------------------------- picture --

void TGPicture::Paint(TPlotArea& area)
{
    if (!Projected) return;
    KCanvas& c = *area.Canvas;
    // The file is loaded at the first Paint and again only after FileName has changed. An existing
    // picture whose two names agree is drawn without touching the file.
    if (!Picture || FileName != LoadedFileName) {
        if (FileName.empty()) return;
        Picture = LoadPicture(c, FileName);
        LoadedFileName = FileName;
    }
    // The colour is tested as a signed number, so 0 and values with the top bit set both mean an
    // opaque picture.
    Picture->Transparent = static_cast<std::int32_t>(TransparentColor) > 0;
    Picture->TransparentColor = TransparentColor;
    // The projected corners are inclusive pixels while the rectangle's right and bottom edges are
    // exclusive, hence the + 1; the box shapes below do the same.
    c.StretchDraw({px1, py1, px2 + 1, py2 + 1}, *Picture);
}

bool TGPicture::HitTest(TPlotArea&, long double x, long double y) { return Between(x, x1, x2) && Between(y, y1, y2); }

std::unique_ptr<TGObject> TGPicture::Clone() const
{
    auto c = TGLine::Clone();
    auto& p = static_cast<TGPicture&>(*c);
    // The loaded picture is not copied here; a clone without one loads it from FileName when it is
    // first painted.
    p.FileName = FileName;
    p.TransparentColor = TransparentColor;
    return c;
}

// ------------------------------------------------------------- flood fill --

void TGFillArea::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        px = area.XToPixel(x);
        py = area.YToPixel(y);
        // How far a flood fill spreads is not known before it runs, so the right side is opened to
        // the maximum; the other sides keep their values.
        DirtyRect.Right = kMaxInt;
    });
}

void TGFillArea::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->FloodFill(px, py);
}

void TGFillArea::MoveBy(long double dx, long double dy)
{
    x += dx;
    y += dy;
}

std::unique_ptr<TGObject> TGFillArea::Clone() const
{
    auto c = TGFig::Clone();
    auto& f = static_cast<TGFillArea&>(*c);
    f.x = x;
    f.y = y;
    return c;
}

// ---------------------------------------------------------- ellipse kinds --

void TGEllipse::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        const std::int32_t l = area.XToPixel(cx - width / 2.0L), r = area.XToPixel(cx + width / 2.0L);
        const std::int32_t t = area.YToPixel(cy - height / 2.0L), b = area.YToPixel(cy + height / 2.0L);
        // World and pixel axes may run in opposite directions, so the edges are sorted after the
        // conversion.
        left = std::min(l, r);
        right = std::max(l, r);
        top = std::min(t, b);
        bottom = std::max(t, b);
        DirtyRect = Grown(left, top, right, bottom, Margin(*area.Canvas));
    });
}

void TGEllipse::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->Ellipse(left, top, right + 1, bottom + 1);
}

void TGEllipse::MoveBy(long double dx, long double dy)
{
    cx += dx;
    cy += dy;
}

bool TGEllipse::HitTest(TPlotArea& area, long double x, long double y)
{
    const long double t = HitTolerance(area);
    // The tolerance widens each semi-axis by t / 2. With width 10, height 6 and t = 1 the outer
    // ellipse has semi-axes 5.5 and 3.5; with a clear brush, points inside the inner one of 4.5
    // and 2.5 do not count.
    if (!InEllipse(x, y, cx, cy, (width + t) / 2.0L, (height + t) / 2.0L)) return false;
    if (Settings.BrushStyle == TBrushStyle::Clear)
        return !InEllipse(x, y, cx, cy, (width - t) / 2.0L, (height - t) / 2.0L);
    return true;
}

std::unique_ptr<TGObject> TGEllipse::Clone() const
{
    auto c = TGFig::Clone();
    auto& e = static_cast<TGEllipse&>(*c);
    e.cx = cx;
    e.cy = cy;
    e.width = width;
    e.height = height;
    return c;
}

void TGRotatedEllipse::Project(TPlotArea& area)
{
    TGEllipse::Project(area);
    // This second projection sets Projected anew, so its result replaces that of the base; Paint
    // uses only the values computed here, not the box edges.
    ProjectSafely(*this, [&] {
        pcx = area.XToPixel(cx);
        pcy = area.YToPixel(cy);
        prx = area.XToPixel(rcx);
        pry = area.YToPixel(rcy);
        semiX = area.WidthToPixels(width / 2.0L);
        semiY = area.HeightToPixels(height / 2.0L);
        // The stored angle is in degrees here, unlike the rotated text below, which keeps radians.
        const TPoint drawn = RotatePixel({pcx, pcy}, {prx, pry}, angle * kPi / 180.0L);
        // A square of the larger semi-axis around the turned centre holds the ellipse at any
        // angle, so no exact bounds are needed.
        const std::int32_t half = std::max(semiX, semiY) + Margin(*area.Canvas);
        DirtyRect = {drawn.x - half, drawn.y - half, drawn.x + half, drawn.y + half};
    });
}

void TGRotatedEllipse::Paint(TPlotArea& area)
{
    if (!Projected) return;
    DrawRotatedEllipse(*area.Canvas, {pcx, pcy}, semiX, semiY, {prx, pry}, angle * kPi / 180.0L);
}

std::unique_ptr<TGObject> TGRotatedEllipse::Clone() const
{
    auto c = TGEllipse::Clone();
    auto& e = static_cast<TGRotatedEllipse&>(*c);
    e.angle = angle;
    e.rcx = rcx;
    e.rcy = rcy;
    return c;
}

void TGRectangle::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->Rectangle(left, top, right + 1, bottom + 1);
}

bool TGRectangle::HitTest(TPlotArea& area, long double x, long double y)
{
    const long double t = HitTolerance(area);
    // Working with distances from the centre folds the four sides into one test per axis; the
    // clear brush leaves only a band of width t along the border.
    const long double ax = std::fabs(x - cx), ay = std::fabs(y - cy);
    if (!(ax < (width + t) / 2.0L && ay < (height + t) / 2.0L)) return false;
    if (Settings.BrushStyle == TBrushStyle::Clear) return !(ax < (width - t) / 2.0L && ay < (height - t) / 2.0L);
    return true;
}

void TGRoundRect::Project(TPlotArea& area)
{
    TGEllipse::Project(area);
    pcw = area.WidthToPixels(cornerWidth);
    pch = area.HeightToPixels(cornerHeight);
}

void TGRoundRect::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->RoundRect(left, top, right + 1, bottom + 1, pcw, pch);
}

std::unique_ptr<TGObject> TGRoundRect::Clone() const
{
    auto c = TGRectangle::Clone();
    auto& r = static_cast<TGRoundRect&>(*c);
    r.cornerWidth = cornerWidth;
    r.cornerHeight = cornerHeight;
    return c;
}

// ------------------------------------------------------------ arc kinds --

bool TGArc::WholeTurn() const { return endAngle - startAngle >= kTwoPi; }

// The angles are true directions from the centre, so this point lies on the same ray as the one
// Project hands to the canvas.
TWorldPoint TGArc::StartPoint() const
{
    return EllipsePointAtAngle(cx, cy, width / 2.0L, height / 2.0L, startAngle);
}

TWorldPoint TGArc::EndPoint() const { return EllipsePointAtAngle(cx, cy, width / 2.0L, height / 2.0L, endAngle); }

bool TGArc::InRing(long double x, long double y, long double t) const
{
    const long double h = t / 2.0L;
    // A band of t / 2 to either side of the outline. If the inner semi-axes are not positive, the
    // whole inside belongs to the band.
    return InEllipse(x, y, cx, cy, width / 2.0L + h, height / 2.0L + h) &&
           !InEllipse(x, y, cx, cy, width / 2.0L - h, height / 2.0L - h);
}

void TGArc::Project(TPlotArea& area)
{
    TGEllipse::Project(area);
    // Needed because the projection below would set Projected to true again, and Paint would then
    // use box edges that were never computed.
    if (!Projected) return;
    ProjectSafely(*this, [&] {
        // The canvas takes only the direction of these points. The radius is at least twice each
        // semi-axis, which places them outside the ellipse and loses less direction to pixel
        // rounding than a point on the outline would.
        const long double r = std::max(width, height);
        psx = area.XToPixel(cx + r * std::cos(startAngle));
        psy = area.YToPixel(cy + r * std::sin(startAngle));
        pex = area.XToPixel(cx + r * std::cos(endAngle));
        pey = area.YToPixel(cy + r * std::sin(endAngle));
        const TWorldPoint e = EndPoint();
        pendX = area.XToPixel(e.x);
        pendY = area.YToPixel(e.y);
        DirtyRect = Grown(left, top, right, bottom, Margin(*area.Canvas));
    });
}

void TGArc::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->Arc(left, top, right + 1, bottom + 1, psx, psy, pex, pey);
    // Paints the end point explicitly, so the arc includes it even if the canvas call stops short
    // of it.
    area.Canvas->SetPixel(pendX, pendY, Settings.PenColor);
}

bool TGArc::HitTest(TPlotArea& area, long double x, long double y)
{
    const long double t = HitTolerance(area), h = t / 2.0L;
    if (!InRing(x, y, t)) return false;
    const TWorldPoint s = StartPoint(), e = EndPoint();
    // The distance checks round off the ends: a point slightly beyond the sweep still hits within
    // h of the start or end.
    return AngleWithin(cx, cy, s, e, x, y, WholeTurn()) || Dist(x, y, s.x, s.y) <= h || Dist(x, y, e.x, e.y) <= h;
}

std::unique_ptr<TGObject> TGArc::Clone() const
{
    auto c = TGEllipse::Clone();
    auto& a = static_cast<TGArc&>(*c);
    a.startAngle = startAngle;
    a.endAngle = endAngle;
    return c;
}

void TGPie::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->Pie(left, top, right + 1, bottom + 1, psx, psy, pex, pey);
}

bool TGPie::HitTest(TPlotArea& area, long double x, long double y)
{
    const long double t = HitTolerance(area);
    const TWorldPoint s = StartPoint(), e = EndPoint();
    const bool sweep = AngleWithin(cx, cy, s, e, x, y, WholeTurn());
    // Only a solid brush makes the inside of the sector count; otherwise just the curved edge
    // does. The two radii are tested in either case.
    if (Settings.BrushStyle == TBrushStyle::Solid) {
        if (!InEllipse(x, y, cx, cy, width / 2.0L + t / 2.0L, height / 2.0L + t / 2.0L)) return false;
        if (sweep) return true;
    } else if (InRing(x, y, t) && sweep) {
        return true;
    }
    return NearSegment(x, y, cx, cy, s.x, s.y, t) || NearSegment(x, y, cx, cy, e.x, e.y, t);
}

void TGChord::Paint(TPlotArea& area)
{
    if (!Projected) return;
    area.Canvas->Chord(left, top, right + 1, bottom + 1, psx, psy, pex, pey);
}

bool TGChord::HitTest(TPlotArea& area, long double x, long double y)
{
    const long double t = HitTolerance(area);
    const TWorldPoint s = StartPoint(), e = EndPoint();
    if (Settings.BrushStyle != TBrushStyle::Solid) {
        if (InRing(x, y, t) && AngleWithin(cx, cy, s, e, x, y, WholeTurn())) return true;
    } else if (InEllipse(x, y, cx, cy, width / 2.0L + t / 2.0L, height / 2.0L + t / 2.0L)) {
        // The first two factors agree in sign when the point and the centre lie on the same side
        // of the chord; the last flips the demand for sweeps below pi, whose segment excludes the
        // centre. For a unit circle from 0 to pi/2, the point (0.6, 0.6) gives 1 * -0.2 * -1.57,
        // which is positive and a hit; the centre gives a negative value.
        const long double side = ((s.x - cx) * (e.y - cy) - (e.x - cx) * (s.y - cy)) *
                                 ((s.x - x) * (e.y - y) - (e.x - x) * (s.y - y)) * (endAngle - startAngle - kPi);
        if (side >= 0.0L) return true;
    }
    return NearSegment(x, y, s.x, s.y, e.x, e.y, t);
}

// ---------------------------------------------------------- polygon kinds --

void TGPolygon::SetPoints(const long double* xs, const long double* ys, std::int32_t n)
{
    // A negative n counts as 0, and then neither array is read; otherwise both must hold at least
    // n values.
    count = std::max<std::int32_t>(0, n);
    points.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) points[static_cast<std::size_t>(i)] = {xs[i], ys[i]};
}

long double TGPolygon::AnchorX() const { return points.empty() ? kNaN : points[0].x; }
long double TGPolygon::AnchorY() const { return points.empty() ? kNaN : points[0].y; }

void TGPolygon::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        pixels.resize(points.size());
        // With no points the lambda returns normally and Projected becomes true, which is why the
        // Paint methods also check for empty pixels.
        if (points.empty()) {
            DirtyRect = EmptyDirtyRect();
            return;
        }
        std::int32_t l = kMaxInt, t = kMaxInt, r = -kMaxInt, b = -kMaxInt;
        for (std::size_t i = 0; i < points.size(); ++i) {
            pixels[i] = {area.XToPixel(points[i].x), area.YToPixel(points[i].y)};
            l = std::min(l, pixels[i].x);
            r = std::max(r, pixels[i].x);
            t = std::min(t, pixels[i].y);
            b = std::max(b, pixels[i].y);
        }
        DirtyRect = Grown(l, t, r, b, Margin(*area.Canvas));
    });
}

void TGPolygon::Paint(TPlotArea& area)
{
    if (!Projected || pixels.empty()) return;
    KCanvas& c = *area.Canvas;
    // Looks at the canvas brush, not at Settings, so ApplyStyle must have run before. Without a
    // solid brush the outline is drawn as an open line through the points.
    if (c.Brush.Style == TBrushStyle::Solid)
        c.Polygon(pixels.data(), static_cast<int>(pixels.size()));
    else
        c.Polyline(pixels.data(), static_cast<int>(pixels.size()));
}

void TGPolyLine::Paint(TPlotArea& area)
{
    if (!Projected || pixels.empty()) return;
    area.Canvas->Polyline(pixels.data(), static_cast<int>(pixels.size()));
}

void TGRotatedArc::Paint(TPlotArea& area)
{
    if (!Projected || pixels.empty()) return;
    area.Canvas->Polyline(pixels.data(), static_cast<int>(pixels.size()));
}

void TGPolygon::MoveBy(long double dx, long double dy)
{
    for (auto& p : points) {
        p.x += dx;
        p.y += dy;
    }
}

bool TGPolygon::HitTest(TPlotArea& area, long double x, long double y)
{
    if (points.empty()) return false;
    const long double t = HitTolerance(area);
    const std::size_t n = points.size();
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TWorldPoint& a = points[i];
        // The modulo adds the closing edge from the last point back to the first; a single point
        // becomes a zero-length edge that hits within t.
        const TWorldPoint& b = points[(i + 1) % n];
        if (NearSegment(x, y, a.x, a.y, b.x, b.y, t)) return true;
        // Counts the edges that a ray towards larger x crosses; an odd count means inside. For the
        // square (0, 0) to (4, 4) and the point (1, 2) only the edge at x = 4 counts. Horizontal
        // edges never pass this condition, so the division is by a non-zero height.
        if ((a.y < y && b.y > y) || (a.y > y && b.y < y)) {
            const long double xe = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xe) ++crossings;
        }
    }
    return Settings.BrushStyle == TBrushStyle::Solid && crossings % 2 == 1;
}

std::unique_ptr<TGObject> TGPolygon::Clone() const
{
    auto c = TGFig::Clone();
    auto& p = static_cast<TGPolygon&>(*c);
    p.count = count;
    p.points = points;
    return c;
}

// ------------------------------------------------------------------- text --

void TGText::ApplyStyle(TPlotArea& area)
{
    TGFig::ApplyStyle(area);
    KCanvas& c = *area.Canvas;
    // An empty font name or a height that is not positive keeps whatever the canvas font already
    // has.
    if (!Settings.FontName.empty()) c.Font.Name = Settings.FontName;
    if (Settings.FontHeight > 0.0L) c.Font.Height = -area.HeightToPixels(Settings.FontHeight);
    c.Font.Color = Settings.PenColor;
    // Text has no outline, so the pen width serves as the bold switch and the pen colour as the
    // text colour. Bold is cleared explicitly because the canvas font may carry it over from
    // before.
    if (Settings.PenWidth > 0.0L)
        c.Font.Style |= fsBold;
    else
        c.Font.Style &= static_cast<std::uint8_t>(~fsBold);
    c.Font.Escapement = 0;
}

void TGText::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        KCanvas& c = *area.Canvas;
        px = area.XToPixel(x);
        py = area.YToPixel(y);
        // Measured with the font now in the canvas; with another font the dirty rectangle and the
        // hit box would not match the painted text.
        textWidth = c.TextWidth(text);
        textHeight = c.TextHeight(text);
        DirtyRect = {px, py, px + textWidth + 1, py + textHeight + 1};
    });
}

void TGText::Paint(TPlotArea& area)
{
    if (!Projected) return;
    KCanvas& c = *area.Canvas;
    const TBrushStyle style = c.Brush.Style;
    // A clear brush keeps the background behind the letters from being filled; the style is put
    // back afterwards.
    c.Brush.Style = TBrushStyle::Clear;
    c.TextOut(px, py, text);
    c.Brush.Style = style;
}

void TGText::MoveBy(long double dx, long double dy)
{
    x += dx;
    y += dy;
}

bool TGText::HitTest(TPlotArea& area, long double wx, long double wy)
{
    KCanvas& c = *area.Canvas;
    const TPenSpec pen = c.Pen;
    const TBrushSpec brush = c.Brush;
    const TFontSpec font = c.Font;
    // The text is measured afresh because the canvas may hold another font by now. The qualified
    // calls run these exact versions even for a derived object, so the box tested is upright. As a
    // side effect the stored pixel fields and Projected are renewed, while pen, brush and font are
    // restored before any return.
    TGText::ApplyStyle(area);
    TGText::Project(area);
    c.Pen = pen;
    c.Brush = brush;
    c.Font = font;
    if (!Projected) return false;
    // The tested point may itself have no pixel, which counts as a miss.
    try {
        const std::int32_t hx = area.XToPixel(wx), hy = area.YToPixel(wy);
        return hx >= px && hx <= px + textWidth && hy >= py && hy <= py + textHeight;
    } catch (const EPixelError&) {
        return false;
    }
}

std::unique_ptr<TGObject> TGText::Clone() const
{
    auto c = TGFig::Clone();
    auto& t = static_cast<TGText&>(*c);
    t.x = x;
    t.y = y;
    t.text = text;
    return c;
}

void TGRotatedText::Project(TPlotArea& area)
{
    ProjectSafely(*this, [&] {
        KCanvas& c = *area.Canvas;
        px = area.XToPixel(x);
        py = area.YToPixel(y);
        prx = area.XToPixel(rcx);
        pry = area.YToPixel(rcy);
        const TFontSpec font = c.Font;
        // The angle is in radians. The escapement is set only for measuring; Paint sets it again
        // through DrawRotatedText.
        c.Font.Escapement = EscapementOf(angle);
        textWidth = c.TextWidth(text);
        textHeight = c.TextHeight(text);
        c.Font = font;
        const TPoint rot{prx, pry};
        const TPoint corners[4] = {RotatePixel({px, py}, rot, angle), RotatePixel({px + textWidth, py}, rot, angle),
                                   RotatePixel({px + textWidth, py + textHeight}, rot, angle),
                                   RotatePixel({px, py + textHeight}, rot, angle)};
        // The turned box is no longer parallel to the axes, so the dirty rectangle is the smallest
        // upright one around its four corners, widened by a pixel for rounding.
        TRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const TPoint& p : corners) {
            r.Left = std::min(r.Left, p.x);
            r.Top = std::min(r.Top, p.y);
            r.Right = std::max(r.Right, p.x);
            r.Bottom = std::max(r.Bottom, p.y);
        }
        DirtyRect = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    });
}

void TGRotatedText::Paint(TPlotArea& area)
{
    if (!Projected) return;
    DrawRotatedText(*area.Canvas, text, {px, py}, {prx, pry}, angle);
}

std::unique_ptr<TGObject> TGRotatedText::Clone() const
{
    auto c = TGText::Clone();
    // TGText::Clone has already copied position and text, so only the pivot and the angle remain.
    auto& t = static_cast<TGRotatedText&>(*c);
    t.rcx = rcx;
    t.rcy = rcy;
    t.angle = angle;
    return c;
}

} // namespace kv
