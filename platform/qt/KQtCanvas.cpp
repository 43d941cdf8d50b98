/*
 * Draws on a QImage by two routes: thin lines, polygon fills, single pixels and flood fills are
 * written straight into its 32-bit rows, while wide pens, curves, text and pictures go through one
 * QPainter that is opened on first need and kept until Flush or Rebind. Both routes follow the
 * same clip. Drawing methods bump a generation counter, which tells KQtImage when its cached
 * transparent copy is stale. KQtImage pairs an image with a canvas on it and flushes the painter
 * before the image is handed out or replaced.
 */
#include "platform/qt/KQtCanvas.h"

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/KContext.h"
#include "core/texts/Utils_str.h"
#include "platform/KFpuGuard.h"

namespace kv {

namespace {

QString ToQString(const std::u32string& s)
{
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

// Dash patterns of one-pixel pens: lengths of the dashes and the gaps.
const std::vector<int>& DashPattern(TPenStyle s)
{
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (s) {
    case TPenStyle::Dash: return dash;
    case TPenStyle::Dot: return dot;
    case TPenStyle::DashDot: return dashDot;
    case TPenStyle::DashDotDot: return dashDotDot;
    default: return none;
    }
}

// Step i is reduced to its place within one period, then the lengths are used up in turn; even
// entries are dashes and odd ones gaps. With {18, 6}, step 20 passes the dash, leaves 2 in the gap
// and is off, while step 24 starts a new dash. i must not be negative.
bool DashOn(const std::vector<int>& pattern, long long i)
{
    if (pattern.empty()) return true;
    int period = 0;
    for (int v : pattern) period += v;
    long long k = i % period;
    for (std::size_t j = 0; j < pattern.size(); ++j) {
        if (k < pattern[j]) return j % 2 == 0;
        k -= pattern[j];
    }
    return true;
}

Qt::PenStyle QtPenStyle(TPenStyle s)
{
    switch (s) {
    case TPenStyle::Solid: return Qt::SolidLine;
    case TPenStyle::Dash: return Qt::DashLine;
    case TPenStyle::Dot: return Qt::DotLine;
    case TPenStyle::DashDot: return Qt::DashDotLine;
    case TPenStyle::DashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::Clear: return Qt::NoPen;
    }
    return Qt::SolidLine;
}

// One tile of the hatch for coordinates 0 to 7. Pixels the pattern doesn't cover stay fully
// transparent, so what lies under the shape shows through.
QImage HatchTexture(TBrushStyle style, std::uint32_t rgb)
{
    QImage t(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t.setPixel(x, y, HatchCovers(style, x, y) ? (0xFF000000u | rgb) : 0u);
    return t;
}

} // namespace

std::uint32_t QtRgb(TColor c) { return 0xFF000000u | ColorToRgb(c); }

// Turns each byte into one code point, so the result has as many characters as the input. A symbol
// font is tested first because its bytes bypass the code pages; otherwise the default charset
// follows the interface language, and anything not Cyrillic is read as Windows-1252.
std::u32string FontText(const TFontSpec& font, std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    if (IsSymbolFont(font)) {
        for (unsigned char c : text) out.push_back(SymbolCharToUnicode(c));
        return out;
    }
    const bool cyrillic = font.Charset == kCyrillicCharset ||
                          (font.Charset == kDefaultCharset && Kv().UiLanguage == 1);
    const CodePage cp = cyrillic ? CodePage::Windows1251 : CodePage::Windows1252;
    for (unsigned char c : text) out.push_back(AnsiCharToUnicode(c, cp));
    return out;
}

struct KQtCanvas::TState {
    // The polygon filler's buffers, kept between polygons.
    struct TEdge {
        double ya, yb, xa, slope;
    };
    std::vector<TEdge> edges;
    // These point into edges, so edges must not grow or be reordered while a scan is running.
    std::vector<const TEdge*> active;
    std::vector<double> crossings;
    bool fontValid = false;
    TFontSpec fontSpec;
    QFont font;
};

KQtCanvas::KQtCanvas(QImage* image) : image_(image), state_(std::make_unique<TState>())
{
    clip_ = {0, 0, Width(), Height()};
}

KQtCanvas::~KQtCanvas() { Flush(); }

// Ending the painter drops its pen, brush and clip. The next call of Painter() opens a new one and
// puts the clip back, so flushing between two drawing calls loses nothing.
void KQtCanvas::Flush()
{
    if (painter_) {
        TFpuGuard guard;
        painter_->end();
        painter_.reset();
    }
}

// Moves the canvas to another image, or to the same address with new contents. An open painter has
// to end before its image changes; the clip is dropped because it belonged to the old surface, and
// the new generation makes a cached mask stale.
void KQtCanvas::Rebind(QImage* image)
{
    Flush();
    image_ = image;
    clipped_ = false;
    clip_ = {0, 0, Width(), Height()};
    ++generation_;
}

int KQtCanvas::Width() const { return image_ ? image_->width() : 0; }
int KQtCanvas::Height() const { return image_ ? image_->height() : 0; }

QPainter& KQtCanvas::Painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(image_);
        // Smoothing is off so that shapes drawn by Qt have hard edges, like the lines and fills
        // written directly into the rows.
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, false);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // A clip set while no painter was open is only stored, so it has to be applied here.
        if (clipped_) painter_->setClipRect(QRect(clip_.Left, clip_.Top, clip_.Right - clip_.Left, clip_.Bottom - clip_.Top));
    }
    return *painter_;
}

// Loads the current pen and brush into the shared painter before a shape. Callers pass withBrush
// as false when the shape has no interior or FillPolygon has already filled it; otherwise Qt would
// fill it again.
void KQtCanvas::ApplyPenBrush(QPainter& p, bool withBrush)
{
    if (Pen.Style == TPenStyle::Clear) {
        p.setPen(Qt::NoPen);
    } else {
        QPen pen{QColor::fromRgb(QtRgb(Pen.Color))};
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transformation.
        pen.setWidth(Pen.Width > 1 ? Pen.Width : 0);
        pen.setStyle(QtPenStyle(Pen.Style));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
    }
    if (!withBrush || Brush.Style == TBrushStyle::Clear) {
        p.setBrush(Qt::NoBrush);
    } else if (Brush.Style == TBrushStyle::Solid) {
        p.setBrush(QColor::fromRgb(QtRgb(Brush.Color)));
    } else {
        p.setBrush(QBrush(HatchTexture(Brush.Style, ColorToRgb(Brush.Color))));
        // The fixed origin lines hatches up with the surface instead of with each shape, so
        // neighbouring shapes continue one pattern.
        p.setBrushOrigin(0, 0);
    }
    // The mode is set both ways each time because the painter outlives the call and would
    // otherwise keep an earlier inverting mode.
    p.setCompositionMode(Pen.Mode == TPenMode::Not ? QPainter::RasterOp_NotDestination
                                                   : QPainter::CompositionMode_SourceOver);
}

// Rebuilds the QFont only when Font differs from the one cached, since text measuring and drawing
// both come through here. Colour and escapement are not part of the QFont; TextOut applies them
// itself.
const QFont& KQtCanvas::CurrentFont()
{
    if (!state_->fontValid || !(state_->fontSpec == Font)) {
        QFont f(QString::fromStdString(PlatformFontFamily(Font.Name)));
        // Qt needs a pixel size above zero, hence the lower limit.
        f.setPixelSize(std::clamp(FontCharHeight(Font.Height), 1, 10000));
        f.setBold((Font.Style & fsBold) != 0);
        f.setItalic((Font.Style & fsItalic) != 0);
        f.setUnderline((Font.Style & fsUnderline) != 0);
        f.setStrikeOut((Font.Style & fsStrikeOut) != 0);
        f.setStyleStrategy(QFont::NoAntialias);
        f.setHintingPreference(QFont::PreferFullHinting);
        state_->font = f;
        state_->fontSpec = Font;
        state_->fontValid = true;
    }
    return state_->font;
}

// The surface cut down by the clip, with Right and Bottom exclusive. The result can be empty or
// reversed when the clip lies outside, so loops and tests on it must treat Left >= Right as
// nothing to draw.
TRect KQtCanvas::EffectiveClip() const
{
    TRect r{0, 0, Width(), Height()};
    if (clipped_) {
        r.Left = std::max(r.Left, clip_.Left);
        r.Top = std::max(r.Top, clip_.Top);
        r.Right = std::min(r.Right, clip_.Right);
        r.Bottom = std::min(r.Bottom, clip_.Bottom);
    }
    return r;
}

// Does no bounds check: callers must have tested x and y against EffectiveClip first. The alpha
// byte is forced to opaque.
void KQtCanvas::PutPixel(int x, int y, std::uint32_t rgb)
{
    auto* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
    row[x] = 0xFF000000u | rgb;
}

// Pixels from (x0, y0) up to, not including, (x1, y1): step i of the major
// axis sets the minor coordinate rounded from i * minor / major.
void KQtCanvas::Line(int x0, int y0, int x1, int y1)
{
    if (Pen.Style == TPenStyle::Clear || !image_) return;
    // Widened before subtracting, so that far-apart coordinates can't overflow an int.
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    // One step for each pixel along the longer axis. A line from (0, 0) to (5, 2) has n = 5 and
    // sets (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2). Equal end points give no step and no pixel.
    const long long n = std::max(adx, ady);
    if (n == 0) return;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const TRect c = EffectiveClip();
    if (c.Left >= c.Right || c.Top >= c.Bottom) return;
    // Steps whose major coordinate lies within the clip.
    long long lo = 0, hi = n - 1;
    // Narrows lo and hi to the steps whose coordinate is within the limits. Going down from 10
    // with limits 0 to 7, step 3 is the first inside and step 10 the last.
    auto limit = [&](long long start, int s, int minV, int maxV) {
        // start + s * i within [minV, maxV]
        long long a = s > 0 ? minV - start : start - maxV;
        long long b = s > 0 ? maxV - start : start - minV;
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    if (xMajor)
        limit(x0, sx, c.Left, c.Right - 1);
    else
        limit(y0, sy, c.Top, c.Bottom - 1);
    // The minor coordinate within the clip, widened by a step for rounding.
    const long long minorD = xMajor ? ady : adx;
    if (minorD > 0) {
        const long long m0 = xMajor ? y0 : x0;
        const int ms = xMajor ? sy : sx;
        const long long mMin = xMajor ? c.Top : c.Left, mMax = xMajor ? c.Bottom - 1 : c.Right - 1;
        long long a = ms > 0 ? mMin - m0 : m0 - mMax;
        long long b = ms > 0 ? mMax - m0 : m0 - mMin;
        // minor offset k ~ i * minorD / n  =>  i ~ k * n / minorD
        const long long ia = a <= 0 ? 0 : (a * n) / minorD - 1;
        const long long ib = b < 0 ? -1 : (b * n) / minorD + 1;
        lo = std::max(lo, ia);
        hi = std::min(hi, ib);
    } else {
        const long long m = xMajor ? y0 : x0;
        if (xMajor ? (m < c.Top || m >= c.Bottom) : (m < c.Left || m >= c.Right)) return;
    }
    if (lo > hi) return;
    const std::vector<int>& pattern = DashPattern(Pen.Style);
    const std::uint32_t rgb = 0xFF000000u | ColorToRgb(Pen.Color);
    const bool invert = Pen.Mode == TPenMode::Not;
    uchar* const bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    // The minor offset of step i is floor((2 i m + n) / 2n), m the minor
    // distance: kept as a quotient and a remainder from step lo on.
    const long long m = xMajor ? ady : adx;
    // Starting from the exact quotient and remainder of step lo gives the same state as walking
    // there from step 0. For m = 2 and n = 5 the remainder runs 5, 9, then 13, which wraps to 3
    // and raises minor to 1.
    long long minor = (2 * lo * m + n) / (2 * n), rest = (2 * lo * m + n) % (2 * n);
    for (long long i = lo; i <= hi; ++i) {
        const long long x = xMajor ? x0 + sx * i : x0 + sx * minor;
        const long long y = xMajor ? y0 + sy * minor : y0 + sy * i;
        // The dash position counts from the line's true start, not from lo, so clipping doesn't
        // shift the dashes.
        if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom && (pattern.empty() || DashOn(pattern, i))) {
            QRgb& p = reinterpret_cast<QRgb*>(bits + y * stride)[x];
            // Inverting flips the three colour bytes and keeps the pixel opaque: 0xFF00FF00
            // becomes 0xFFFF00FF, and a second pass restores it.
            p = invert ? (0xFF000000u | (~p & 0xFFFFFFu)) : rgb;
        }
        rest += 2 * m;
        if (rest >= 2 * n) {
            rest -= 2 * n;
            ++minor;
        }
    }
}

// Draws from PenPos and moves it to the new point, even when a clear pen draws nothing. The thin
// route leaves out the end pixel, so in a chain of calls a joint is set once, by the segment that
// starts there; with an inverting pen a second hit would erase it.
void KQtCanvas::LineTo(int x, int y)
{
    ++generation_;
    if (Pen.Width > 1 && Pen.Style != TPenStyle::Clear) {
        TFpuGuard guard;
        QPainter& p = Painter();
        ApplyPenBrush(p, false);
        p.drawLine(PenPos.x, PenPos.y, x, y);
    } else {
        Line(PenPos.x, PenPos.y, x, y);
    }
    PenPos = {x, y};
}

// Unlike LineTo, this neither reads nor moves PenPos. Thin segments again omit their ends, so the
// very last point is not set.
void KQtCanvas::Polyline(const TPoint* points, int count)
{
    ++generation_;
    if (count < 2) return;
    if (Pen.Width > 1 && Pen.Style != TPenStyle::Clear) {
        TFpuGuard guard;
        QPainter& p = Painter();
        ApplyPenBrush(p, false);
        std::vector<QPoint> q;
        q.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) q.emplace_back(points[i].x, points[i].y);
        p.drawPolyline(q.data(), count);
        return;
    }
    for (int i = 1; i < count; ++i) Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

// Even-odd scanline fill: a pixel is filled when its centre lies inside.
void KQtCanvas::FillPolygon(const TPoint* points, int count)
{
    if (Brush.Style == TBrushStyle::Clear || count < 3 || !image_) return;
    const TRect c = EffectiveClip();
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Rows above the clip are skipped outright. Edges that began there are picked up on the first
    // row scanned, and those that have already ended are dropped at once.
    minY = std::max(minY, c.Top);
    maxY = std::min(maxY, c.Bottom);
    const std::uint32_t rgb = ColorToRgb(Brush.Color);
    // The edges by their upper end; an edge is active on the rows whose
    // centre lies from its upper end (inclusive) to its lower end.
    std::vector<TState::TEdge>& edges = state_->edges;
    edges.clear();
    for (int i = 0; i < count; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % count];
        // A horizontal edge can't cross the height of a pixel centre, so it adds no crossing and
        // would divide by zero in the slope.
        if (a.y == b.y) continue;
        const TPoint& up = a.y < b.y ? a : b;
        const TPoint& down = a.y < b.y ? b : a;
        edges.push_back({static_cast<double>(up.y), static_cast<double>(down.y), static_cast<double>(up.x),
                         static_cast<double>(down.x - up.x) / (down.y - up.y)});
    }
    // With the edges sorted by upper end, next only moves forward and each edge is looked at once
    // for activation.
    std::sort(edges.begin(), edges.end(), [](const auto& l, const auto& r) { return l.ya < r.ya; });
    std::vector<const TState::TEdge*>& active = state_->active;
    active.clear();
    std::size_t next = 0;
    std::vector<double>& xs = state_->crossings;
    for (int y = minY; y < maxY; ++y) {
        // Corners have whole coordinates and centres lie at halves, so a row never passes exactly
        // through a corner. A closed outline therefore gives an even number of crossings, which
        // can be taken in pairs.
        const double yc = y + 0.5;
        while (next < edges.size() && edges[next].ya <= yc) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [&](const auto* e) { return e->yb <= yc; }),
                     active.end());
        if (active.empty()) {
            // No active edge may mean a gap between separate parts; the scan ends only when no
            // edge is still to come.
            if (next == edges.size()) break;
            continue;
        }
        xs.clear();
        // Computed afresh from the upper end on each row, so rounding errors don't build up down a
        // long edge.
        for (const auto* e : active) xs.push_back(e->xa + (yc - e->ya) * e->slope);
        std::sort(xs.begin(), xs.end());
        auto* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Rounding picks the first pixel whose centre is at or right of the crossing.
            // Crossings 2 and 5 give l = 2 and r = 5, so columns 2 to 4 are filled. A centre
            // exactly on a shared border goes to the polygon on its right, and neighbours neither
            // overlap nor leave a seam.
            int l = static_cast<int>(std::ceil(xs[k] - 0.5));
            int r = static_cast<int>(std::ceil(xs[k + 1] - 0.5)); // exclusive
            l = std::max(l, c.Left);
            r = std::min(r, c.Right);
            if (l >= r) continue;
            if (Brush.Style == TBrushStyle::Solid)
                std::fill(row + l, row + r, 0xFF000000u | rgb);
            else
                for (int x = l; x < r; ++x)
                    if (HatchCovers(Brush.Style, x, y)) row[x] = 0xFF000000u | rgb;
        }
    }
}

// The interior is filled first so that the outline lies on top. The modulo closes the outline, and
// because Line omits its end pixel, each corner is left to the edge that starts there.
void KQtCanvas::Polygon(const TPoint* points, int count)
{
    ++generation_;
    if (count < 1) return;
    FillPolygon(points, count);
    if (Pen.Style == TPenStyle::Clear) return;
    if (Pen.Width > 1) {
        TFpuGuard guard;
        QPainter& p = Painter();
        ApplyPenBrush(p, false);
        std::vector<QPoint> q;
        for (int i = 0; i < count; ++i) q.emplace_back(points[i].x, points[i].y);
        p.drawPolygon(q.data(), count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % count];
        Line(a.x, a.y, b.x, b.y);
    }
    // The loop above drew nothing here, since the single edge runs from the point to itself and
    // has no steps.
    if (count == 1) {
        // A one-point polygon sets its point.
        const TRect c = EffectiveClip();
        if (points[0].x >= c.Left && points[0].x < c.Right && points[0].y >= c.Top && points[0].y < c.Bottom)
            PutPixel(points[0].x, points[0].y, ColorToRgb(Pen.Color));
    }
}

// The right and bottom sides are exclusive: a box from (0, 0) to (10, 5) fills columns 0 to 9 and
// rows 0 to 4, and its thin outline runs through column 9 and row 4. Corners may come in either
// order, and a box without width or height draws nothing.
void KQtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    ++generation_;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    const TPoint box[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    FillPolygon(box, 4);
    if (Pen.Style == TPenStyle::Clear) return;
    if (Pen.Width > 1) {
        TFpuGuard guard;
        QPainter& p = Painter();
        ApplyPenBrush(p, false);
        // Qt strokes a rectangle along x + width, so one less puts the line on the last column and
        // row.
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        return;
    }
    const TPoint o[5] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1, y1}};
    if (x2 - x1 == 1 || y2 - y1 == 1) {
        // A box one pixel wide or high: its pixels, once each (so that the
        // "not" pen inverts them once).
        const TRect c = EffectiveClip();
        for (int y = std::max(y1, c.Top); y < std::min(y2, c.Bottom); ++y)
            for (int x = std::max(x1, c.Left); x < std::min(x2, c.Right); ++x) {
                auto* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
                row[x] = Pen.Mode == TPenMode::Not ? (0xFF000000u | (~row[x] & 0xFFFFFFu)) : QtRgb(Pen.Color);
            }
        return;
    }
    for (int i = 0; i < 4; ++i) Line(o[i].x, o[i].y, o[i + 1].x, o[i + 1].y);
}

void KQtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    ++generation_;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    TFpuGuard guard;
    QPainter& p = Painter();
    ApplyPenBrush(p, true);
    // Fill and outline come from one Qt call. The lower limit of 1 keeps a very thin box drawable.
    p.drawEllipse(QRect(x1, y1, std::max(1, x2 - x1 - 1), std::max(1, y2 - y1 - 1)));
}

void KQtCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    ++generation_;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    TFpuGuard guard;
    QPainter& p = Painter();
    ApplyPenBrush(p, true);
    // w and h are the full width and height of the corner ellipse, while Qt takes radii: 10 gives
    // a radius of 5.
    p.drawRoundedRect(QRect(x1, y1, std::max(1, x2 - x1 - 1), std::max(1, y2 - y1 - 1)), std::abs(w) / 2.0,
                      std::abs(h) / 2.0, Qt::AbsoluteSize);
}

// Common part of Arc, Pie and Chord. The two points only fix rays from the centre, as angles in
// degrees, and needn't lie on the ellipse. Swapping the box's corners leaves them untouched.
void KQtCanvas::ArcShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ++generation_;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    TFpuGuard guard;
    // The ellipse's outline runs through the box's last column and row.
    const double a = RadialPointToEllipseAngle(x1, y1, x2 - 1, y2 - 1, x3, y3);
    const double b = RadialPointToEllipseAngle(x1, y1, x2 - 1, y2 - 1, x4, y4);
    double span = b - a;
    if (span <= 0.0) span += 360.0; // counter-clockwise; equal rays: the whole ellipse
    // Qt counts angles in sixteenths of a degree. From 350 to 10 degrees the difference of -340
    // becomes a span of 20, passed as start 5600 and length 320.
    const int qa = static_cast<int>(std::lround(a * 16.0)), qs = static_cast<int>(std::lround(span * 16.0));
    const QRect box(x1, y1, std::max(1, x2 - x1 - 1), std::max(1, y2 - y1 - 1));
    QPainter& p = Painter();
    // An open arc has no interior, so the brush is off for kind 0.
    ApplyPenBrush(p, kind != 0);
    switch (kind) {
    case 0: p.drawArc(box, qa, qs); break;
    case 1: p.drawPie(box, qa, qs); break;
    default: p.drawChord(box, qa, qs); break;
    }
}

void KQtCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(0, x1, y1, x2, y2, x3, y3, x4, y4);
}
void KQtCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(1, x1, y1, x2, y2, x3, y3, x4, y4);
}
void KQtCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcShape(2, x1, y1, x2, y2, x3, y3, x4, y4);
}

// Fills with the brush and draws no outline. A reversed rectangle covers the same pixels as an
// ordered one, because FillPolygon sorts the edges itself; a clear brush leaves the surface as it
// is.
void KQtCanvas::FillRect(const TRect& r)
{
    ++generation_;
    const TPoint box[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    FillPolygon(box, 4);
}

// Reading ignores the clip and is limited by the surface alone; outside it the answer is black.
// SetPixel, in contrast, obeys the clip.
TColor KQtCanvas::GetPixel(int x, int y)
{
    if (!image_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return clBlack;
    const auto* row = reinterpret_cast<const QRgb*>(image_->constScanLine(y));
    return ColorFromRgb(row[x] & 0xFFFFFFu);
}

void KQtCanvas::SetPixel(int x, int y, TColor c)
{
    ++generation_;
    const TRect r = EffectiveClip();
    if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) return;
    PutPixel(x, y, ColorToRgb(c));
}

// The point is the upper left corner of the text, not its baseline, and PenPos is not used. Saving
// and restoring keeps the shift and rotation from reaching later shapes drawn with the same
// painter.
void KQtCanvas::TextOut(int x, int y, const std::string& text)
{
    ++generation_;
    if (text.empty()) return;
    TFpuGuard guard;
    QPainter& p = Painter();
    const QFont& f = CurrentFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const QString s = ToQString(FontText(Font, text));
    p.save();
    p.translate(x, y);
    // Escapement is in tenths of a degree counter-clockwise and Qt turns clockwise, hence the
    // sign: 900 makes the text run upwards. Shifting first makes it turn about (x, y).
    if (Font.Escapement != 0) p.rotate(-Font.Escapement / 10.0);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A solid brush paints the text's background box; with other styles the old pixels show
    // between the letters.
    if (Brush.Style == TBrushStyle::Solid)
        p.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), QColor::fromRgb(QtRgb(Brush.Color)));
    p.setPen(QColor::fromRgb(QtRgb(Font.Color)));
    p.drawText(0, fm.ascent(), s);
    p.restore();
}

// Uses the same font and character conversion as TextOut, so the result equals the width of the
// background box drawn there. Escapement is ignored: it is the length along the text.
int KQtCanvas::TextWidth(const std::string& text)
{
    TFpuGuard guard;
    return QFontMetrics(CurrentFont()).horizontalAdvance(ToQString(FontText(Font, text)));
}

int KQtCanvas::TextHeight(const std::string&)
{
    TFpuGuard guard;
    return QFontMetrics(CurrentFont()).height();
}

void KQtCanvas::FloodFill(int x, int y)
{
    ++generation_;
    if (Brush.Style == TBrushStyle::Clear || !image_) return;
    struct TSurface : TFillSurface {
        KQtCanvas* c;
        std::uint32_t rgb;
        TColor At(int px, int py) override { return c->GetPixel(px, py); }
        // Both ends are inclusive and nothing is clipped here, so spans must stay within the area
        // passed to FloodFillRegion. Pixels in the gaps of a hatch keep their old colour, so
        // reading them again doesn't show that they were visited.
        void Span(int x1, int x2, int py) override
        {
            auto* row = reinterpret_cast<QRgb*>(c->image_->scanLine(py));
            for (int px = x1; px <= x2; ++px)
                if (HatchCovers(c->Brush.Style, px, py)) row[px] = 0xFF000000u | rgb;
        }
    } s;
    s.c = this;
    s.rgb = ColorToRgb(Brush.Color);
    FloodFillRegion(s, EffectiveClip(), x, y);
}

// The rectangle is stored as given and cut to the surface on use. An open painter has to be told
// at once, or shapes drawn by Qt would keep the old clip while direct writes follow the new one.
void KQtCanvas::SetClipRect(const TRect& r)
{
    clip_ = r;
    clipped_ = true;
    if (painter_) {
        TFpuGuard guard;
        painter_->setClipRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    }
}

void KQtCanvas::ClearClip()
{
    clipped_ = false;
    clip_ = {0, 0, Width(), Height()};
    if (painter_) {
        TFpuGuard guard;
        painter_->setClipping(false);
    }
}

TRect KQtCanvas::ClipRect() const { return EffectiveClip(); }

// Gives a picture ready for drawing, with pixels of the transparent colour already cleared if the
// image asks for it. A KQtImage supplies its own copy, cached when masked; another kind is read
// pixel by pixel, which is much slower.
QImage KQtCanvas::SourceOf(KImage& image)
{
    if (auto* q = dynamic_cast<KQtImage*>(&image)) {
        if (image.Transparent) return q->MaskedImage();
        return q->Image();
    }
    // An image of another kind: read through its pixels.
    QImage out(image.Width(), image.Height(), QImage::Format_ARGB32_Premultiplied);
    const TColor t = ResolveColor(image.TransparentColor);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor c = image.Pixel(x, y);
            out.setPixel(x, y, image.Transparent && c == t ? 0u : QtRgb(c));
        }
    return out;
}

void KQtCanvas::Draw(int x, int y, KImage& image)
{
    ++generation_;
    // An image can't be drawn on its own canvas, as the painter would read the pixels it is
    // changing; the call is ignored.
    if (&image.Canvas() == this) return;
    TFpuGuard guard;
    const QImage src = SourceOf(image);
    QPainter& p = Painter();
    // An earlier inverting pen may have left its mode in the shared painter.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x, y, src);
}

// Scales the whole picture into r. With Left = 10 and Right = 4 the width is -6: the source is
// mirrored and drawn from column 4, 6 pixels wide.
void KQtCanvas::StretchDraw(const TRect& r, KImage& image)
{
    ++generation_;
    if (&image.Canvas() == this) return;
    TFpuGuard guard;
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w == 0 || h == 0) return;
    QImage src = SourceOf(image);
    // A reversed rectangle mirrors the picture.
    if (w < 0 || h < 0) src = src.mirrored(w < 0, h < 0);
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::abs(w), std::abs(h)), src);
}

std::unique_ptr<KImage> KQtCanvas::CreateImage(int width, int height)
{
    TFpuGuard guard;
    return std::make_unique<KQtImage>(width, height);
}

std::unique_ptr<KImage> KQtCanvas::DecodeImage(const std::string& bytes)
{
    TFpuGuard guard;
    // fromRawData doesn't copy, which is enough because bytes outlives the decoding. Data that Qt
    // can't read gives a null pointer.
    QImage img = QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (img.isNull()) return nullptr;
    // Pixels are later accessed as 32-bit QRgb values, so palette, grey and other formats must be
    // converted first.
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return std::make_unique<KQtImage>(std::move(img));
}

// ------------------------------------------------------------------- image --

KQtImage::KQtImage(int width, int height)
    : image_(std::max(0, width), std::max(0, height), QImage::Format_RGB32), canvas_(&image_)
{
    // Qt leaves the pixels of a new image uninitialised.
    image_.fill(0xFFFFFFFFu);
}

// The canvas keeps the address of image_, so later changes replace the contents of this member and
// never the object itself.
KQtImage::KQtImage(QImage image) : image_(std::move(image)), canvas_(&image_) {}

// Keeps the upper left part of the old picture and makes added space white. Negative sizes count
// as 0. The painter must be closed before image_ is replaced, and Rebind then resets the clip to
// the new size.
void KQtImage::SetSize(int width, int height)
{
    TFpuGuard guard;
    canvas_.Flush();
    QImage n(std::max(0, width), std::max(0, height), image_.format());
    n.fill(0xFFFFFFFFu);
    {
        QPainter p(&n);
        // Source mode copies alpha as it is; blending would mix translucent pixels with the white.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(n);
    canvas_.Rebind(&image_);
}

const QImage& KQtImage::Image()
{
    canvas_.Flush();
    return image_;
}

QImage KQtImage::MaskedImage()
{
    canvas_.Flush();
    // The copy is rebuilt after drawing, after Rebind or when the transparent colour changes.
    // Changes made to the image without going through the canvas's methods don't raise the
    // generation and would leave an old mask in use.
    if (!maskValid_ || maskedGeneration_ != canvas_.Generation() || maskedColor_ != ResolveColor(TransparentColor)) {
        TFpuGuard guard;
        // Without premultiplied alpha the colour bytes have their full value and can be compared
        // with the key; the copy is premultiplied again afterwards for drawing.
        masked_ = image_.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = QtRgb(TransparentColor) & 0xFFFFFFu;
        for (int y = 0; y < masked_.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(masked_.scanLine(y));
            for (int x = 0; x < masked_.width(); ++x)
                if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
        }
        masked_ = masked_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        maskedGeneration_ = canvas_.Generation();
        maskedColor_ = ResolveColor(TransparentColor);
        maskValid_ = true;
    }
    return masked_;
}

} // namespace kv
