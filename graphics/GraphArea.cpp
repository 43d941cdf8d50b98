/*
 * Holds a graph of axes, plot objects and figures and paints it into bitmaps. The Add methods put
 * objects into collection_ or, for figures that are not stored, draw at once into figure_, which
 * is then their only copy. Changes are noted in fullRecompute_, contentsChanged_ and
 * objectsAdded_; Update reads these flags, takes the cheapest repaint that suffices, and points
 * shown_ at the bitmap that Present gives to the screen. UpdateLayout settles bounds and pixel
 * areas first, and all drawing relies on them. Mouse zooming sets bounds in the same way and keeps
 * a history of views.
 */
#include "graphics/GraphArea.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "core/KContext.h"
#include "core/errors/KExceptions.h"
#include "numerics/Bmp.h"
#include "platform/KPicture.h"
#include "platform/KRecordingCanvas.h"

namespace kv {

// ---------------------------------------------------------------- helpers --

TImageFactory RecordingImageFactory()
{
    return [](int w, int h) {
        // One canvas, made at the first call, serves as the maker of all images from this factory.
        // Sizes below 1 are raised to 1.
        static KRecordingCanvas maker(1, 1);
        return maker.CreateImage(std::max(1, w), std::max(1, h));
    };
}

const std::vector<TColor>& CurvePalette()
{
    static const std::vector<TColor> p{0x008000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x000000, 0x00FF00, 0x7000E0,
                                       0xE09000, 0x800080, 0x0080A0, 0x0080FF, 0xFF0080, 0xC0C000, 0x808080};
    return p;
}

const std::vector<TColor>& MapPalette()
{
    static const std::vector<TColor> p{0x000000, 0x7F7F7F, 0x7F007F, 0x7F0000, 0xFF0000, 0xFFFF00,
                                       0x7F7F00, 0x007F00, 0x00FF00, 0x007F7F, 0x00FFFF, 0x00007F,
                                       0x0000FF, 0xFF00FF, 0xC0C0C0, 0xFFFFFF};
    return p;
}

// Each of the seven colours stands three times in a row, 21 entries in all, so three neighbouring
// entries share a colour.
const std::vector<TColor>& ContourPalette()
{
    static const std::vector<TColor> p = [] {
        std::vector<TColor> v;
        for (TColor c : {0xFF0000u, 0xFFFF00u, 0x00FF00u, 0x008080u, 0x0000FFu, 0xFF00FFu, 0xC0C0C0u})
            for (int k = 0; k < 3; ++k) v.push_back(c);
        return v;
    }();
    return p;
}

// Gives the entry after the first match. The last entry and a colour that is not in the list both
// lead back to the first entry, so a slot colour set by hand starts the list over. An empty list
// leaves the colour as it is.
TColor NextColor(const std::vector<TColor>& list, TColor colour)
{
    if (list.empty()) return colour;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i] == colour) return list[i + 1];
    return list[0];
}

// Equal bounds would leave a range of zero width, which no scale can be built on. Bounds of 5 and
// 5 become 4.999995 and 5.000005.
void WidenEmptyRange(long double& min, long double& max)
{
    if (min != max) return;
    // Zero needs its own case, as a relative step from 0 is 0. The value 1e-4000 exists in an
    // 80-bit long double but would be 0 in a 64-bit double.
    if (min == 0.0L) {
        min = -1e-4000L;
        max = 1e-4000L;
        return;
    }
    min = min - std::fabs(min) * 1e-6L;
    max = max + std::fabs(max) * 1e-6L;
}

namespace {

// A marker for "everything", not a rectangle to calculate with; the largest int in Right carries
// the meaning.
constexpr TRect kWholeRect{0, 0, kMaxInt, 0};

// Draws an entry (or paints it again from its last projection). A picture
// whose file cannot be read fails with a message that names the file.
void DrawEntry(TGObject& item, TPlotArea& area, bool again)
{
    try {
        // The cast is unchecked: a caller passing true must already know that the item is a
        // TFigure, as RedrawContents does.
        if (again)
            RedrawFigure(static_cast<TFigure&>(item), area);
        else
            item.Draw(area);
    } catch (const EInOutError& e) {
        const auto* p = dynamic_cast<const TGPicture*>(&item);
        // A bare throw passes the original exception on when the item is no picture or the message
        // already has the name. Otherwise a new exception of the same class is thrown, so that
        // handlers for either class still match.
        if (!p || std::string(e.what()).find(p->FileName) != std::string::npos) throw;
        throw EInOutError(std::string(e.what()) + ": " + p->FileName);
    } catch (const EInvalidGraphic& e) {
        const auto* p = dynamic_cast<const TGPicture*>(&item);
        if (!p || std::string(e.what()).find(p->FileName) != std::string::npos) throw;
        throw EInvalidGraphic(std::string(e.what()) + ": " + p->FileName);
    }
}

// The clip of a canvas is removed when the block ends, also by an exception.
struct TClipGuard {
    KCanvas& canvas;
    ~TClipGuard() { canvas.ClearClip(); }
};

// The logarithmic-scale notices in the UI language (the Russian text in
// Windows-1251).
std::string LogScaleMessage(char axis)
{
    const std::string a(1, axis);
    switch (Kv().UiLanguage) {
    case 1:
        return "\xCE\xF1\xFC " + a +
               " \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE8\xEC\xE5\xF2\xFC \xEB\xEE\xE3\xE0\xF0\xE8\xF4\xEC\xE8\xF7\xE5"
               "\xF1\xEA\xF3\xFE \xF8\xEA\xE0\xEB\xF3, \xEF\xEE\xF1\xEA\xEE\xEB\xFC\xEA\xF3 \xE5\xE5 \xE3\xF0\xE0"
               "\xED\xE8\xF6\xFB \xE8\xEC\xE5\xFE\xF2 \xF0\xE0\xE7\xED\xFB\xE5 \xE7\xED\xE0\xEA\xE8";
    case 2:
        return "Die logarithmische Skala der " + a + "-Achse ist abgeschaltet, da ihre Grenzen verschiedene "
               "Vorzeichen haben";
    default: return "Logarithm scale is disabled for " + a + " axis because bounds have different signs";
    }
}

// False as soon as one bound is 0 or NaN, since a logarithm has no value at 0: bounds 0 and 10 do
// not qualify, 1 and 10 do.
bool OnOneSide(long double a, long double b) { return (a > 0.0L && b > 0.0L) || (a < 0.0L && b < 0.0L); }

bool IsPlotObject(const TGObject* o)
{
    return dynamic_cast<const TPlot2dObject*>(o) != nullptr || dynamic_cast<const TPlot3dObject*>(o) != nullptr;
}

// Moves a rectangle from figure-bitmap to back-bitmap coordinates. The two markers are passed
// through first, because an offset added to the largest int would overflow and destroy the
// meaning.
TRect Shifted(const TRect& r, int dx, int dy)
{
    if (IsEmptyDirtyRect(r)) return r;
    if (IsWholeDirtyRect(r)) return kWholeRect;
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Turns a point by the angle a, in radians, around (rx, ry): (1, 0) turned by half of pi around
// the origin becomes (0, 1). RotX and RotY must both get the original x and y, so a result of one
// must not be fed to the other.
long double RotX(long double x, long double y, long double a, long double rx, long double ry)
{
    return rx + (x - rx) * std::cos(a) - (y - ry) * std::sin(a);
}

long double RotY(long double x, long double y, long double a, long double rx, long double ry)
{
    return ry + (x - rx) * std::sin(a) + (y - ry) * std::cos(a);
}

} // namespace

// -------------------------------------------------------------- prototypes --

struct TGraphArea::TPrototypes {
    // One reusable object for each figure class. NewFigure lends it out when figures are drawn
    // once and not stored, which saves an allocation for each figure.
    TGLine line;
    TGEllipse ellipse;
    TGRectangle rectangle;
    TGPolygon polygon;
    TGArc arc;
    TGChord chord;
    TGPie pie;
    TGPicture picture;
    TGText text;
    TGFillArea fill;
    TGRotatedEllipse rotatedEllipse;
    TGRotatedText rotatedText;
    TGRotatedArc rotatedArc;
    TGRoundRect roundRect;
    TGArrow arrow;
    TGPolyLine polyLine;
};

// ------------------------------------------------------------ construction --

TGraphArea::TGraphArea(TImageFactory factory)
    : factory_(factory ? std::move(factory) : RecordingImageFactory()), graph_(std::make_unique<TGraph>()),
      collection_(std::make_unique<TGCollect>()), proto_(std::make_unique<TPrototypes>())
{
    CurrentPlotStyle.Filled = true;
    // Lists 0 to 3 belong to the four plot styles, list 4 to pixel maps and list 5 to contour
    // maps. They are copies, so SetWorkingList can change them without touching the built-in
    // palettes.
    for (int k = 0; k < 4; ++k) lists_[static_cast<std::size_t>(k)] = CurvePalette();
    lists_[4] = MapPalette();
    lists_[5] = ContourPalette();
    for (int i = 1; i <= 3; ++i) {
        Axis(i).Color = clWhite;
        Title(i).Color = clRed;
    }
    graph_->Graph2d->XTitleText = "X";
    graph_->Graph2d->YTitleText = "Y";
    graph_->ZTitleText = "Z";
    graph_->Graph2d->ScaleGrid = TGridMode::gmYZero;
    CurrentFigureStyle.PenColor = clGreen;
    CurrentFigureStyle.BrushColor = clGreen;
    CurrentFigureStyle.BrushStyle = TBrushStyle::Clear;
    font_.Name = "Arial";
    font_.Height = -11;
}

// Defined here because TPrototypes is complete only in this source file, and destroying the
// unique_ptr to it needs the complete type.
TGraphArea::~TGraphArea() = default;

// Only notes the new size; the bitmaps follow at the next layout. An unchanged size returns early,
// so repeated calls cause no repaint.
void TGraphArea::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    fullRecompute_ = true;
}

void TGraphArea::SetColor(TColor c)
{
    if (c == color_) return;
    color_ = c;
    fullRecompute_ = true;
}

void TGraphArea::SetFont(const TFontSpec& f)
{
    if (f == font_) return;
    font_ = f;
    fullRecompute_ = true;
}

// Shows nothing itself, as it may run in the middle of a paint. The screen is told that a message
// waits and can fetch it later with TakeMessages, which empties the queue so that no message is
// delivered twice.
void TGraphArea::Queue(const std::string& text)
{
    messages_.push_back(text);
    if (screen_) screen_->MessageQueued();
}

std::vector<std::string> TGraphArea::TakeMessages()
{
    std::vector<std::string> out(messages_.begin(), messages_.end());
    messages_.clear();
    return out;
}

// ----------------------------------------------------------------- drawing --

void TGraphArea::EnsureBack()
{
    // The bitmap is at least 1 by 1 even when the area has no size, so the drawing code needs no
    // case for a missing bitmap.
    const int w = std::max(1, width_), h = std::max(1, height_);
    if (!back_) back_ = factory_(w, h);
    if (back_->Width() != w || back_->Height() != h) back_->SetSize(w, h);
}

// The collected dirty rectangle is emptied only after Present has used it. If Update throws, the
// exception reaches the caller and the rectangle is kept for the next try.
void TGraphArea::Redraw()
{
    Update();
    Present();
    dirty_.Right = kEmptyRight;
}

// Brings the bitmaps up to date without calling Present, and lets no standard or other exception
// out. The dirty rectangle is set to the whole picture for the work and put back afterwards, so
// that the area a later Redraw has to show is not forgotten.
void TGraphArea::Paint()
{
    const TRect keep = dirty_;
    try {
        dirty_ = kWholeRect;
        Update();
        lastPaintError_.clear();
    } catch (const std::exception& e) {
        // A picture that cannot be loaded fails every paint: its message is
        // queued once, until a paint succeeds again.
        const std::string text = e.what();
        if (text != lastPaintError_) Queue(text);
        lastPaintError_ = text;
    } catch (...) {
        if (lastPaintError_ != "?") Queue("The graph could not be painted");
        lastPaintError_ = "?";
    }
    dirty_ = keep;
}

// Passes a null image when there is nothing to show. With an image and an empty dirty rectangle
// the screen is not called at all.
void TGraphArea::Present()
{
    if (!screen_) return;
    if (!shown_) {
        screen_->Show(nullptr, kWholeRect);
    } else if (IsWholeDirtyRect(dirty_)) {
        screen_->Show(shown_, kWholeRect);
    } else if (!IsEmptyDirtyRect(dirty_)) {
        screen_->Show(shown_, dirty_);
    }
}

// The repaints are tried from the most to the least costly, and one run of the costlier covers the
// cheaper ones. The flags are cleared only after the drawing has succeeded, so after an exception
// the same work is due again.
void TGraphArea::Update()
{
    if (!back_) fullRecompute_ = true;
    // A black-and-white picture is masked as a whole: every change repaints
    // it, so that objects added later are black and white too.
    if (monochrome_ && (contentsChanged_ || objectsAdded_)) fullRecompute_ = true;
    if (fullRecompute_) {
        dirty_ = kWholeRect;
        UpdateLayout();
        FitFigureBitmap();
        DrawContents();
        // The colour bar comes after DrawContents, which has removed its clip by then; inside the
        // clip a bar beside the plot would be cut off.
        if (contentKind_ == 2 && axesLaidOut_ && graph_->LayoutOk && graph_->HasColorScale)
            if (auto* m = dynamic_cast<TMap*>(map_)) m->DrawColorBar(*graph_->ColorBarArea);
        if (monochrome_) MaskMonochrome();
    } else if (contentsChanged_) {
        RedrawContents();
    } else if (objectsAdded_) {
        DrawNewObjects();
    }
    fullRecompute_ = contentsChanged_ = objectsAdded_ = false;
    // shown_ may still point at this copy, but each branch below sets it anew.
    monoFigure_.reset();
    // Axes or stored objects need the composed back bitmap. With nothing but figures drawn once,
    // their own bitmap is shown directly.
    if (axesShown_ || objectsPresent_) {
        shown_ = back_.get();
    } else if (figureBitmapUsed_ && figure_) {
        shown_ = figure_.get();
        if (monochrome_) {
            // The figure bitmap keeps its colours (it is the only copy of the
            // figures drawn into it); a masked copy is shown.
            monoFigure_ = factory_(figure_->Width(), figure_->Height());
            monoFigure_->Canvas().Draw(0, 0, *figure_);
            MaskImage(*monoFigure_);
            shown_ = monoFigure_.get();
        }
    } else {
        shown_ = nullptr;
    }
}

// Pixels in the background colour turn white and the others black. It must run once on a fresh
// picture: with a grey background a second pass would find the white pixels different from the
// background and blacken them too.
void TGraphArea::MaskImage(KImage& image) const
{
    const TColor back = ResolveColor(color_);
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, image.Pixel(x, y) == back ? clWhite : clBlack);
}

void TGraphArea::MaskMonochrome()
{
    if (back_) MaskImage(*back_);
}

// Clears the back bitmap, gathers bounds and marker margins, corrects the bounds, and then lays
// out with or without axes. The order matters: the logarithm test needs final bounds, and both
// layouts read bounds_ and margins_. With axes this also draws the frame, so the contents have to
// be drawn afterwards.
void TGraphArea::UpdateLayout()
{
    EnsureBack();
    const int w = std::max(1, width_), h = std::max(1, height_);
    // Right and Bottom are the last pixels inside. In a bitmap 400 wide the frame runs from 5 to
    // 394, and a plot without axes from 0 to 399. With axes, plotArea_ is found later by
    // LayoutWithAxes.
    if (axesShown_) {
        frameArea_.Left = 5;
        frameArea_.Top = 5;
        frameArea_.Right = w - 6;
        frameArea_.Bottom = h - 6;
    } else {
        plotArea_.Left = 0;
        plotArea_.Top = 0;
        plotArea_.Right = w - 1;
        plotArea_.Bottom = h - 1;
    }
    for (TPlotArea* a : {&frameArea_, &plotArea_}) {
        a->SurfaceWidth = w;
        a->SurfaceHeight = h;
        a->Canvas = &back_->Canvas();
    }
    KCanvas& c = back_->Canvas();
    c.ClearClip();
    c.Brush.Color = color_;
    c.Brush.Style = TBrushStyle::Solid;
    c.FillRect({0, 0, w, h});
    c.Font = font_;
    if (figure_) figure_->Canvas().Font = font_;

    TMargins margins;
    const bool anyAuto = auto_[kXMin] || auto_[kXMax] || auto_[kYMin] || auto_[kYMax];
    // These ranges hold when an automatic bound finds no object to take its value from.
    long double xmin = 1.0L, xmax = 2.0L, ymin = -1.0L, ymax = 1.0L;
    bool got = false;
    auto merge = [&](long double a, long double b, long double cc, long double d) {
        // The first object replaces the default range instead of widening it. Otherwise a curve
        // from 10 to 20 would get an axis from 1 to 20.
        if (!got) {
            xmin = a;
            xmax = b;
            ymin = cc;
            ymax = d;
            got = true;
            return;
        }
        xmin = std::fmin(xmin, a);
        xmax = std::fmax(xmax, b);
        ymin = std::fmin(ymin, cc);
        ymax = std::fmax(ymax, d);
    };
    auto contribute = [&](TFigure* f) {
        if (auto* p = dynamic_cast<TPlot2dObject*>(f)) {
            const auto* curve = dynamic_cast<TCurve2d*>(p);
            // A curve without points adds no bounds, but its margins below still count. With four
            // fixed bounds no object is asked for its range.
            if (anyAuto && (!curve || curve->Count > 0)) {
                long double a = 0.0L, b = 0.0L, cc = 0.0L, d = 0.0L;
                p->GetBounds(a, b, cc, d);
                merge(a, b, cc, d);
            }
            TMargins m;
            PlotMargins(*p, plotArea_, m);
            // Each side keeps the largest margin that any contributing object needs, so the widest
            // marker fits.
            margins.Left = std::max(margins.Left, m.Left);
            margins.Right = std::max(margins.Right, m.Right);
            margins.Top = std::max(margins.Top, m.Top);
            margins.Bottom = std::max(margins.Bottom, m.Bottom);
        } else if (auto* g = dynamic_cast<TPlot3dObject*>(f)) {
            // Grid limits may be given in either order, so they are sorted before they are merged.
            if (anyAuto)
                merge(std::fmin(g->GridXMin, g->GridXMax), std::fmax(g->GridXMin, g->GridXMax),
                      std::fmin(g->GridYMin, g->GridYMax), std::fmax(g->GridYMin, g->GridYMax));
        }
    };
    if (contentKind_ != 0) {
        // Source 0 takes all plot objects, 1 the first, and any other value the last.
        if (boundsSource_ == 0) {
            for (auto& item : collection_->Items)
                if (IsPlotObject(item.get())) contribute(static_cast<TFigure*>(item.get()));
        } else if (TFigure* f = boundsSource_ == 1 ? FirstPlotObject() : LastPlotObject()) {
            contribute(f);
        }
    }
    // Fixed bounds stay as they were set. One fixed and one automatic bound can still meet at the
    // same value, which is why the widening follows here and not earlier.
    if (auto_[kXMin]) bounds_[kXMin] = xmin;
    if (auto_[kXMax]) bounds_[kXMax] = xmax;
    if (auto_[kYMin]) bounds_[kYMin] = ymin;
    if (auto_[kYMax]) bounds_[kYMax] = ymax;
    WidenEmptyRange(bounds_[kXMin], bounds_[kXMax]);
    WidenEmptyRange(bounds_[kYMin], bounds_[kYMax]);
    margins_ = margins;

    // No message box here: drawing may run inside a paint. The notice is
    // queued and shown by the screen afterwards.
    if (Axis(1).Logarithmic && !OnOneSide(bounds_[kXMin], bounds_[kXMax])) {
        Axis(1).Logarithmic = false;
        Queue(LogScaleMessage('X'));
    }
    if (Axis(2).Logarithmic && !OnOneSide(bounds_[kYMin], bounds_[kYMax])) {
        Axis(2).Logarithmic = false;
        Queue(LogScaleMessage('Y'));
    }

    if (axesShown_) {
        // When the axes cannot be laid out, the half-drawn frame is wiped and the plot takes the
        // whole bitmap. axesShown_ stays set, so the next layout tries the axes again.
        try {
            LayoutWithAxes();
        } catch (...) {
            c.ClearClip();
            c.Brush.Color = color_;
            c.Brush.Style = TBrushStyle::Solid;
            c.FillRect({0, 0, w, h});
            plotArea_.Left = 0;
            plotArea_.Top = 0;
            plotArea_.Right = w - 1;
            plotArea_.Bottom = h - 1;
            LayoutWithoutAxes();
        }
    } else {
        LayoutWithoutAxes();
    }

    plotArea_.BackColor = color_;
    // The figure bitmap gets the same world range and pixel size as the plot, but starts at 0, 0.
    // A plot from 40 to 360 gives an area from 0 to 320, and a copy drawn at plotArea_.Left and
    // Top then lands exactly on its place.
    figureArea_.XMin = plotArea_.XMin;
    figureArea_.XMax = plotArea_.XMax;
    figureArea_.YMin = plotArea_.YMin;
    figureArea_.YMax = plotArea_.YMax;
    figureArea_.LogX = plotArea_.LogX;
    figureArea_.LogY = plotArea_.LogY;
    figureArea_.BackColor = color_;
    figureArea_.Left = 0;
    figureArea_.Top = 0;
    figureArea_.Right = plotArea_.Right - plotArea_.Left;
    figureArea_.Bottom = plotArea_.Bottom - plotArea_.Top;
    figureArea_.SurfaceWidth = w;
    figureArea_.SurfaceHeight = h;
    // Null until a figure bitmap exists; ClearFigureBitmap and DrawFigureNow set it before a
    // figure is drawn.
    figureArea_.Canvas = figure_ ? &figure_->Canvas() : nullptr;
}

// Hands bounds, scale kinds and margins to graph_, lets it lay out and draw the frame, and takes
// the resulting inner area as the plot. The caller catches exceptions, and axesLaidOut_ is set at
// the very end, so it becomes true only when every step has worked.
void TGraphArea::LayoutWithAxes()
{
    frameArea_.Canvas = &back_->Canvas();
    frameArea_.BackColor = color_;
    TGraph2d& g2 = *graph_->Graph2d;
    TPlotArea& in = *g2.Area;
    in.XMin = bounds_[kXMin];
    in.XMax = bounds_[kXMax];
    in.YMin = bounds_[kYMin];
    in.YMax = bounds_[kYMax];
    in.LogX = Axis(1).Logarithmic;
    in.LogY = Axis(2).Logarithmic;
    const TMargins& m = margins_;
    // Room for the markers plus 5 pixels of space on each side.
    g2.LeftMargin = m.Left + 5;
    g2.RightMargin = m.Right + 5;
    g2.TopMargin = m.Top + 5;
    g2.BottomMargin = m.Bottom + 5;
    auto* map = contentKind_ == 2 ? dynamic_cast<TMap*>(map_) : nullptr;
    // Set in both directions, so that the space for a colour scale disappears once the map is
    // gone.
    graph_->HasColorScale = map != nullptr;
    if (map) {
        graph_->ZMin = map->GridZMin;
        graph_->ZMax = map->GridZMax;
    }
    graph_->Layout(frameArea_);
    graph_->Draw(frameArea_);

    // A copy, because plotArea_ is widened below while the graph's own area keeps the bounds of
    // the axes.
    plotArea_ = in;
    plotArea_.Canvas = &back_->Canvas();
    // The plot's scale is extended to the edges of the frame, so that the mouse handlers can
    // convert positions outside the plot as well. Bottom gives YMin because pixel rows count
    // downwards.
    frameArea_.XMin = plotArea_.PixelToX(frameArea_.Left);
    frameArea_.XMax = plotArea_.PixelToX(frameArea_.Right);
    frameArea_.YMin = plotArea_.PixelToY(frameArea_.Bottom);
    frameArea_.YMax = plotArea_.PixelToY(frameArea_.Top);
    frameArea_.LogX = plotArea_.LogX;
    frameArea_.LogY = plotArea_.LogY;

    // Widened by the marker margins, so that markers on the bounds are not
    // cut.
    const long double x1 = plotArea_.PixelToX(plotArea_.Left - m.Left);
    const long double x2 = plotArea_.PixelToX(plotArea_.Right + m.Right);
    const long double y1 = plotArea_.PixelToY(plotArea_.Bottom + m.Bottom);
    const long double y2 = plotArea_.PixelToY(plotArea_.Top - m.Top);
    // All four values were computed before the first one is stored, since PixelToX and PixelToY
    // depend on the very fields changed here. Bounds and edges move together: at 0.05 units a
    // pixel, a left margin of 4 lowers XMin by 0.2 and Left by 4, and the scale stays the same.
    plotArea_.XMin = x1;
    plotArea_.XMax = x2;
    plotArea_.YMin = y1;
    plotArea_.YMax = y2;
    plotArea_.Left -= m.Left;
    plotArea_.Right += m.Right;
    plotArea_.Top -= m.Top;
    plotArea_.Bottom += m.Bottom;
    axesLaidOut_ = true;
}

// Uses the pixel edges that the caller has already put into plotArea_. The frame becomes a copy of
// the plot, so mouse positions convert the same way as with axes. The cleared flag turns off grid
// lines, colour bar and the zoom band.
void TGraphArea::LayoutWithoutAxes()
{
    plotArea_.Canvas = &back_->Canvas();
    plotArea_.XMin = bounds_[kXMin];
    plotArea_.XMax = bounds_[kXMax];
    plotArea_.YMin = bounds_[kYMin];
    plotArea_.YMax = bounds_[kYMax];
    plotArea_.LogX = Axis(1).Logarithmic;
    plotArea_.LogY = Axis(2).Logarithmic;
    frameArea_ = plotArea_;
    axesLaidOut_ = false;
}

// Figures drawn once cannot be drawn again at a new size, so the old bitmap is stretched to fit.
void TGraphArea::FitFigureBitmap()
{
    if (!figureBitmapUsed_ || !figure_) return;
    const int w = figureArea_.Right + 1, h = figureArea_.Bottom + 1;
    if (figure_->Width() == w && figure_->Height() == h) return;
    auto fresh = factory_(std::max(1, w), std::max(1, h));
    fresh->Canvas().StretchDraw({0, 0, std::max(1, w), std::max(1, h)}, *figure_);
    fresh->Canvas().Font = font_;
    figure_ = std::move(fresh);
    // The old image is gone after the move, and its canvas with it, so the area has to point to
    // the new one.
    figureArea_.Canvas = &figure_->Canvas();
}

// Starts an empty figure bitmap in the background colour and discards what was in it.
// DrawFigureNow therefore calls it only when no earlier figures have to be kept.
void TGraphArea::ClearFigureBitmap()
{
    const int w = std::max(1, figureArea_.Right + 1), h = std::max(1, figureArea_.Bottom + 1);
    if (!figure_) figure_ = factory_(w, h);
    if (figure_->Width() != w || figure_->Height() != h) figure_->SetSize(w, h);
    KCanvas& c = figure_->Canvas();
    c.ClearClip();
    c.Brush.Color = color_;
    c.Brush.Style = TBrushStyle::Solid;
    c.FillRect({0, 0, w, h});
    c.Font = font_;
    figureArea_.Canvas = &c;
}

// The clip rectangle excludes its right and bottom edge while plotArea_ includes them, hence the
// added 1. Without ClipFigures no clip is set and objects may draw over the axes.
void TGraphArea::ClipToPlot(KCanvas& c) const
{
    if (ClipFigures) c.SetClipRect({plotArea_.Left, plotArea_.Top, plotArea_.Right + 1, plotArea_.Bottom + 1});
}

void TGraphArea::DrawGridLines(KCanvas& c)
{
    if (!axesShown_ || !axesLaidOut_ || !graph_->LayoutOk || ScaleGrid() == TGridMode::gmNone) return;
    graph_->Graph2d->XAxis->DrawGrid(c, 0, 0);
    graph_->Graph2d->YAxis->DrawGrid(c, 0, 0);
}

// Expects the cleared bitmap and fresh areas from UpdateLayout. The figure bitmap goes first, as
// it covers the whole plot and would hide grid lines drawn before it. Objects are projected anew,
// since the layout may have changed.
void TGraphArea::DrawContents()
{
    KCanvas& c = back_->Canvas();
    TClipGuard guard{c};
    ClipToPlot(c);
    if (figureBitmapUsed_ && figure_) c.Draw(plotArea_.Left, plotArea_.Top, *figure_);
    DrawGridLines(c);
    if (objectsPresent_)
        for (auto& item : collection_->Items)
            if (item->Visible) DrawEntry(*item, plotArea_, false);
}

// Repaints the contents within the present layout; bounds and axes do not move. With clipping, the
// change stays inside the plot and the frame around it can remain.
void TGraphArea::RedrawContents()
{
    if (!objectsPresent_) return;
    KCanvas& c = back_->Canvas();
    TClipGuard guard{c};
    if (ClipFigures) {
        ClipToPlot(c);
    } else {
        // Without clipping an object may have drawn anywhere, so the whole bitmap is cleared and
        // the frame drawn again.
        dirty_ = kWholeRect;
        c.ClearClip();
        c.Brush.Color = color_;
        c.Brush.Style = TBrushStyle::Solid;
        c.FillRect({0, 0, back_->Width(), back_->Height()});
        if (axesShown_ && axesLaidOut_) graph_->Draw(frameArea_);
    }
    const TRect plotRect{plotArea_.Left, plotArea_.Top, plotArea_.Right + 1, plotArea_.Bottom + 1};
    if (figureBitmapUsed_ && figure_) {
        if (IsWholeDirtyRect(dirty_) || IsEmptyDirtyRect(dirty_)) {
            c.Draw(plotArea_.Left, plotArea_.Top, *figure_);
        } else {
            // Only the part under the dirty rectangle.
            const TRect keep = c.ClipRect();
            // The clip becomes the overlap of the dirty rectangle and the plot, and is put back
            // after the copy. Left in place, it would also cut the grid lines and objects that
            // follow.
            c.SetClipRect({std::max(dirty_.Left, keep.Left), std::max(dirty_.Top, keep.Top),
                           std::min(dirty_.Right, keep.Right), std::min(dirty_.Bottom, keep.Bottom)});
            c.Draw(plotArea_.Left, plotArea_.Top, *figure_);
            c.SetClipRect(keep);
        }
    } else if (ClipFigures) {
        c.Brush.Color = color_;
        c.Brush.Style = TBrushStyle::Solid;
        // Without a figure bitmap nothing else would erase the old objects, so the background is
        // filled here.
        c.FillRect(IsWholeDirtyRect(dirty_) || IsEmptyDirtyRect(dirty_) ? plotRect : dirty_);
    }
    DrawGridLines(c);
    for (auto& item : collection_->Items) {
        if (!item->Visible) continue;
        auto* f = dynamic_cast<TFigure*>(item.get());
        // A figure already drawn in this layout is painted from its last projection. One that is
        // new, moved or shown again has Drawn cleared, is projected now, and adds its new
        // rectangle to the dirty area.
        if (f && f->Drawn) {
            DrawEntry(*f, plotArea_, true);
        } else {
            DrawEntry(*item, plotArea_, false);
            UnionDirtyRect(dirty_, item->DirtyRect);
        }
    }
}

// Paints new objects over the existing picture. That is right only for objects at the end of the
// list; an insertion further down sets contentsChanged_, and Update then chooses RedrawContents.
void TGraphArea::DrawNewObjects()
{
    if (!objectsPresent_) return;
    KCanvas& c = back_->Canvas();
    TClipGuard guard{c};
    ClipToPlot(c);
    std::size_t start = 0;
    // Searches backwards for the last figure already drawn and starts after it. With five entries
    // of which the first three are drawn, start becomes 3 and the fourth and fifth are painted.
    for (std::size_t i = collection_->Items.size(); i-- > 0;) {
        auto* f = dynamic_cast<TFigure*>(collection_->Items[i].get());
        if (f && f->Drawn) {
            start = i + 1;
            break;
        }
    }
    for (std::size_t i = start; i < collection_->Items.size(); ++i) {
        TGObject& item = *collection_->Items[i];
        if (!item.Visible) continue;
        DrawEntry(item, plotArea_, false);
        UnionDirtyRect(dirty_, item.DirtyRect);
    }
}

// ------------------------------------------------------------------ bounds --

long double TGraphArea::GetBound(int index) const
{
    // An index outside 0 to 5 reads as 0, and the setters below ignore it.
    if (index < 0 || index > 5) return 0.0L;
    return bounds_[static_cast<std::size_t>(index)];
}

void TGraphArea::SetBound(int index, long double value)
{
    if (index < 0 || index > 5) return;
    auto& b = bounds_[static_cast<std::size_t>(index)];
    // NaN never equals itself: a NaN bound is stored (and so reaches the
    // layout) like any other new value.
    if (!(b == value)) {
        b = value;
        fullRecompute_ = true;
    }
    // Setting a bound fixes it even when the value is the same. No repaint is asked for in that
    // case, as the picture does not change.
    auto_[static_cast<std::size_t>(index)] = false;
}

bool TGraphArea::GetAutoBound(int index) const
{
    if (index < 0 || index > 5) return false;
    return auto_[static_cast<std::size_t>(index)];
}

void TGraphArea::SetAutoBound(int index, bool on)
{
    if (index < 0 || index > 5) return;
    auto_[static_cast<std::size_t>(index)] = on;
    fullRecompute_ = true;
}

void TGraphArea::SetBoundsSource(std::uint8_t n)
{
    boundsSource_ = n;
    fullRecompute_ = true;
}

// -------------------------------------------------------------------- axes --

TAxis& TGraphArea::Axis(int index) const
{
    // X is 1 and Y is 2; any other index gives the Z axis. Title, GetTitle and SetTitle follow the
    // same rule.
    if (index == 1) return *graph_->Graph2d->XAxis;
    if (index == 2) return *graph_->Graph2d->YAxis;
    return *graph_->ZAxis;
}

TAxisTitle& TGraphArea::Title(int index) const
{
    if (index == 1) return *graph_->Graph2d->XAxisTitle;
    if (index == 2) return *graph_->Graph2d->YAxisTitle;
    return *graph_->ZAxisTitle;
}

void TGraphArea::SetAxesColor(TColor c)
{
    for (int i = 1; i <= 3; ++i) Axis(i).Color = c;
    fullRecompute_ = true;
}

// Does not test whether the bounds allow a logarithmic scale. UpdateLayout does, and may switch
// the axis back with a notice.
void TGraphArea::SetAxisLog(int index, bool on)
{
    TAxis& a = Axis(index);
    if (a.Logarithmic == on) return;
    a.Logarithmic = on;
    fullRecompute_ = true;
}

void TGraphArea::SetTitlesColor(TColor c)
{
    for (int i = 1; i <= 3; ++i) Title(i).Color = c;
    fullRecompute_ = true;
}

std::string TGraphArea::GetTitle(int index) const
{
    if (index == 1) return graph_->Graph2d->XTitleText;
    if (index == 2) return graph_->Graph2d->YTitleText;
    return graph_->ZTitleText;
}

void TGraphArea::SetTitle(int index, const std::string& text)
{
    if (index == 1)
        graph_->Graph2d->XTitleText = text;
    else if (index == 2)
        graph_->Graph2d->YTitleText = text;
    else
        graph_->ZTitleText = text;
    fullRecompute_ = true;
}

void TGraphArea::SetScaleGrid(TGridMode m)
{
    graph_->Graph2d->ScaleGrid = m;
    fullRecompute_ = true;
}

void TGraphArea::SetVerticalYTitle(bool on)
{
    graph_->Graph2d->VerticalYTitle = on;
    fullRecompute_ = true;
}

// One pen for three uses: plot style 0, surfaces drawn as a grid, and the outlines of figures. It
// affects objects added later, so no repaint is asked for.
void TGraphArea::SetPenColor(TColor c)
{
    Slots[0].Color = c;
    GridSurfaceColor = c;
    CurrentFigureStyle.PenColor = c;
}

void TGraphArea::SetBrushColor(TColor c)
{
    // Slots 1 to 3 follow the brush; slot 0 belongs to SetPenColor.
    for (int k = 1; k < 4; ++k) Slots[static_cast<std::size_t>(k)].Color = c;
    SolidSurfaceColor = c;
    ColumnSurfaceColor = c;
    CurrentFigureStyle.BrushColor = c;
}

void TGraphArea::SetMonochromeMode(bool on)
{
    monochrome_ = on;
    fullRecompute_ = true;
    // Replaces the masked bitmap by a fresh one. shown_ may still point at the old bitmap, so the
    // Redraw below must follow at once to set it again.
    if (!on) back_ = factory_(std::max(1, width_), std::max(1, height_));
    Redraw();
}

// -------------------------------------------------------------- collection --

void TGraphArea::ClearGraph()
{
    // figure_ itself stays allocated; with figureBitmapUsed_ cleared, the next figure drawn once
    // starts it empty.
    objectsPresent_ = figureBitmapUsed_ = axesShown_ = false;
    fullRecompute_ = true;
    collection_->Items.clear();
    contentKind_ = 0;
    // These three pointers do not own their objects, which were destroyed with the list just now,
    // so they must not survive it.
    firstPlot_ = nullptr;
    map_ = nullptr;
    lastPoint_ = nullptr;
    for (auto& s : Slots)
        if (s.Automatic) s.Color = clGreen;
    // Ends a zoom as well: the bounds and their automatic flags go back to what they were before
    // it.
    ResetZoomHistory();
}

TFigure* TGraphArea::FirstPlotObject() const
{
    for (auto& item : collection_->Items)
        if (IsPlotObject(item.get())) return static_cast<TFigure*>(item.get());
    return nullptr;
}

TFigure* TGraphArea::LastPlotObject() const
{
    for (auto it = collection_->Items.rbegin(); it != collection_->Items.rend(); ++it)
        if (IsPlotObject(it->get())) return static_cast<TFigure*>(it->get());
    return nullptr;
}

TFigure* TGraphArea::Entry(int i) const
{
    // Numbers start at 1, as in the public calls. Null means out of range or an entry that is no
    // TFigure, and callers test for it.
    if (i < 1 || i > ObjectCount()) return nullptr;
    return dynamic_cast<TFigure*>(collection_->Items[static_cast<std::size_t>(i - 1)].get());
}

// Takes ownership and puts the object into the list; it is painted at the next Update. Callers
// that need the object afterwards keep a plain pointer, which stays valid because the list holds
// the object by pointer.
void TGraphArea::AddObject(std::unique_ptr<TFigure> object)
{
    if (ResetZoomOnAdd && !history_.empty()) ResetZoomHistory();
    // A surface stands alone, so adding anything to it first clears the graph. This also resets
    // firstPlot_, map_ and lastPoint_, which is why callers set them after this call.
    if (contentKind_ == 3) ClearGraph();
    // The first object after figures that were only drawn once: the back
    // bitmap has not taken those figures in yet, so it is drawn anew.
    if (!objectsPresent_ && !axesShown_ && figureBitmapUsed_) fullRecompute_ = true;
    objectsPresent_ = true;
    objectsAdded_ = true;
    auto& items = collection_->Items;
    if (InsertionIndex > 0) {
        // An index beyond the list (the list got shorter meanwhile) appends.
        const std::size_t at = std::min(static_cast<std::size_t>(InsertionIndex - 1), items.size());
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(object));
        // An inserted object lies beneath later ones, so those have to be painted again over it.
        // The index moves on to keep a series in order: with 3, the new object becomes the third
        // entry and the next one the fourth.
        contentsChanged_ = true;
        ++InsertionIndex;
    } else {
        items.push_back(std::move(object));
    }
}

// Drops the plain pointers to an object that is about to be destroyed. Losing the first plot
// object or the map also sets contentKind_ to 0, after which layouts take no bounds from the list.
void TGraphArea::ForgetObject(const TGObject* object)
{
    if (firstPlot_ && firstPlot_ == object) {
        firstPlot_ = nullptr;
        contentKind_ = 0;
    }
    if (map_ && map_ == object) {
        map_ = nullptr;
        contentKind_ = 0;
    }
    if (lastPoint_ && lastPoint_ == object) lastPoint_ = nullptr;
}

// The index counts from 0 and must be valid; callers check it. The dirty rectangle and the
// pointers are dealt with before the erase, as both need the object.
void TGraphArea::RemoveEntry(std::size_t index)
{
    auto& items = collection_->Items;
    UnionDirtyRect(dirty_, items[index]->DirtyRect);
    ForgetObject(items[index].get());
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    contentsChanged_ = true;
}

// ------------------------------------------------------------ plot objects --

bool TGraphArea::SetPlotStyle(int style)
{
    // Style 4 is refused here because PutPoint alone uses it, and only for the length of one call.
    if (style < 0 || style > 3) return false;
    CurrentPlotStyle.Style = static_cast<std::uint8_t>(style);
    return true;
}

bool TGraphArea::SetSurfaceView(int v)
{
    if (v < 0 || v > 3) return false;
    surfaceView_ = static_cast<std::uint8_t>(v);
    return true;
}

// Copies the current style into the object and takes size and colour from the slot of that style.
// Changing a slot later does not alter objects already added.
void TGraphArea::StylePlotObject(TPlot2dObject& object, bool advance)
{
    object.StyleBlock() = CurrentPlotStyle;
    const int style = CurrentPlotStyle.Style;
    if (style < 0 || style > 3) {
        // Style 4 (a point that only moves the pen) has no slot: fixed
        // values, never drawn.
        object.SizePixels = 0;
        object.SizePercent = 0.0L;
        object.Color = clBlack;
        return;
    }
    TPlotStyleSlot& slot = Slots[static_cast<std::size_t>(style)];
    // A negative slot size stands for tenths of a percent: -25 gives 2.5 percent, and SizePixels
    // -1 marks that the percentage counts.
    if (slot.Size < 0) {
        object.SizePixels = -1;
        object.SizePercent = static_cast<long double>(-slot.Size) / 10.0L;
    } else {
        object.SizePixels = slot.Size;
    }
    object.Color = slot.Color;
    // The object keeps the present colour, and the slot moves on for the next one. AddCurve asks
    // for this; points and couples do not, so a series of them has one colour.
    if (advance && slot.Automatic) slot.Color = NextColor(lists_[static_cast<std::size_t>(style)], slot.Color);
}

void TGraphArea::AfterPlotObject(TPlot2dObject* object)
{
    // The object is already in the list, so a count of 1 means that it is the only entry. It then
    // brings up the axes and becomes the plot that permits mouse zooming. An object that joins
    // others changes neither.
    if (ObjectCount() != 1) return;
    if (!axesShown_) {
        axesShown_ = true;
        fullRecompute_ = true;
    }
    contentKind_ = 1;
    firstPlot_ = object;
}

void TGraphArea::AddCurve(const long double* xs, const long double* ys, std::int32_t n)
{
    auto c = std::make_unique<TCurve2d>();
    // Missing arrays or a count below 1 leave the curve empty, but it still enters the list and
    // takes a colour.
    if (n > 0 && xs && ys) c->SetPoints(xs, ys, n);
    StylePlotObject(*c, true);
    TCurve2d* p = c.get();
    AddObject(std::move(c));
    AfterPlotObject(p);
}

void TGraphArea::AddPoint(long double x, long double y)
{
    auto pt = std::make_unique<TPoint2d>();
    pt->X2 = x;
    pt->Y2 = y;
    // A point is joined to the one before it: after (1, 2), a point at (3, 4) stores the segment
    // from (1, 2) to (3, 4). The first point starts and ends at itself. lastPoint_ is read before
    // AddObject, which may clear the graph.
    pt->X1 = lastPoint_ ? lastPoint_->X2 : x;
    pt->Y1 = lastPoint_ ? lastPoint_->Y2 : y;
    StylePlotObject(*pt, false);
    TPoint2d* p = pt.get();
    AddObject(std::move(pt));
    lastPoint_ = p;
    AfterPlotObject(p);
}

// Moves the pen: the point is added in style 4, and the next AddPoint starts its segment here. The
// former style is put back on both ways out, or later objects would stay invisible.
void TGraphArea::PutPoint(long double x, long double y)
{
    const std::uint8_t keep = CurrentPlotStyle.Style;
    CurrentPlotStyle.Style = 4;
    try {
        AddPoint(x, y);
    } catch (...) {
        CurrentPlotStyle.Style = keep;
        throw;
    }
    CurrentPlotStyle.Style = keep;
}

void TGraphArea::AddCouple(long double x1, long double y1, long double x2, long double y2)
{
    auto c = std::make_unique<TCouple2d>();
    c->X1 = x1;
    c->Y1 = y1;
    c->X2 = x2;
    c->Y2 = y2;
    StylePlotObject(*c, false);
    TCouple2d* p = c.get();
    AddObject(std::move(c));
    AfterPlotObject(p);
}

// Palette choices 1 and 2 add a flat map to the present contents, as pixels or as contours. Any
// other choice builds a surface and replaces the whole graph by it. Missing values give an empty
// grid.
void TGraphArea::AddMap(const long double* values, std::int32_t nx, long double xmin, long double xmax,
                        long double ymin, long double ymax, std::int32_t ny)
{
    nx = std::max<std::int32_t>(0, nx);
    ny = std::max<std::int32_t>(0, ny);
    if (!values) nx = ny = 0;
    if (MapPaletteChoice == 1 || MapPaletteChoice == 2) {
        auto m = std::make_unique<TMap>();
        m->PixelMap = MapPaletteChoice == 1;
        m->SetColors(m->PixelMap ? lists_[4] : lists_[5]);
        m->SetGrid(values, nx, ny, xmin, xmax, ymin, ymax);
        m->GridZMin = bounds_[kZMin];
        m->GridZMax = bounds_[kZMax];
        m->ComputeRange();
        TMap* p = m.get();
        AddObject(std::move(m));
        // The first map decides the content kind and with it the colour scale. Later maps are
        // drawn over it as further objects.
        if (!map_) {
            if (ObjectCount() == 1) axesShown_ = true;
            contentKind_ = 2;
            map_ = p;
            if (axesShown_) fullRecompute_ = true;
        }
        return;
    }
    // Comes before the surface is linked to graph_ and filled, and also resets zoomed bounds
    // before the Z bounds are read.
    ClearGraph();
    auto s = std::make_unique<TSurface>();
    s->AttachTo(*graph_);
    s->SurfXText = GetTitle(1);
    s->SurfYText = GetTitle(2);
    s->SurfZText = GetTitle(3);
    // The sign carries the depth direction, so the views 0 to 3 are first raised to 1 to 4, as 0
    // has no sign: view 2 becomes 3 or -3.
    const int view = surfaceView_ + 1;
    s->View = static_cast<std::int8_t>(SurfaceDepthRight ? view : -view);
    if (MapPaletteChoice >= 3) {
        s->SurfaceStyle = 2;
        s->SurfaceColor = ColumnSurfaceColor;
    } else if (SurfaceStyle == 1) {
        s->SurfaceStyle = 1;
        s->SurfaceColor = GridSurfaceColor;
    } else {
        s->SurfaceStyle = 0;
        s->SurfaceColor = SolidSurfaceColor;
    }
    s->AutoZMin = auto_[kZMin];
    s->AutoZMax = auto_[kZMax];
    s->SetGrid(values, nx, ny, xmin, xmax, ymin, ymax);
    s->GridZMin = bounds_[kZMin];
    s->GridZMax = bounds_[kZMax];
    map_ = s.get();
    // Goes past AddObject: the list is empty after ClearGraph, so an insertion index has no part
    // to play.
    collection_->Items.push_back(std::move(s));
    contentKind_ = 3;
    objectsPresent_ = true;
    fullRecompute_ = true;
}

// Counts plot objects only. In a list of figure, curve, figure, curve the number 2 deletes the
// fourth entry. A number beyond the last plot object does nothing.
void TGraphArea::DeletePlotObject(int n)
{
    if (n < 1) return;
    int k = 0;
    for (std::size_t i = 0; i < collection_->Items.size(); ++i) {
        if (!IsPlotObject(collection_->Items[i].get())) continue;
        if (++k == n) {
            RemoveEntry(i);
            return;
        }
    }
}

void TGraphArea::ResetColorList(int k)
{
    if (k < 0 || k > 5) return;
    lists_[static_cast<std::size_t>(k)] = k < 4 ? CurvePalette() : k == 4 ? MapPalette() : ContourPalette();
}

void TGraphArea::SetWorkingList(int k, std::vector<TColor> colours)
{
    // An empty list is refused, so each working list keeps at least one colour.
    if (k < 0 || k > 5 || colours.empty()) return;
    lists_[static_cast<std::size_t>(k)] = std::move(colours);
}

const std::vector<TColor>& TGraphArea::WorkingList(int k) const
{
    return lists_[static_cast<std::size_t>(std::clamp(k, 0, 5))];
}

// ----------------------------------------------------------------- figures --

template <class T> T& TGraphArea::NewFigure(std::unique_ptr<TGFig>& keep, T* prototype)
{
    // When figures are stored, keep owns a new object; otherwise keep stays null and the shared
    // prototype is returned. Finish tells the two cases apart by keep. The prototype still has the
    // values of its last use, so each Add method must set all its fields.
    if (StoreFigures) {
        auto fresh = std::make_unique<T>();
        T& f = *fresh;
        keep = std::move(fresh);
        return f;
    }
    prototype->Drawn = false;
    prototype->Visible = true;
    return *prototype;
}

// The second half of each Add method: stores the figure or draws it at once.
void TGraphArea::Finish(std::unique_ptr<TGFig>& keep, TGFig& figure)
{
    if (keep) {
        AddObject(std::move(keep));
        // The reference is still good after the move, since only the ownership went to the list.
        // The figure records the style of this moment, so later style changes do not reach it.
        figure.Settings = CurrentFigureStyle;
    } else {
        DrawFigureNow(figure);
    }
}

// Draws into the figure bitmap straight away and keeps nothing but the pixels. This needs valid
// areas, so a pending full repaint is done first instead of being left to Update.
void TGraphArea::DrawFigureNow(TGFig& figure)
{
    figure.Settings = CurrentFigureStyle;
    if (fullRecompute_ || !back_) {
        dirty_ = kWholeRect;
        UpdateLayout();
        // Earlier figures are kept and stretched to the new size; without any, the bitmap starts
        // empty.
        if (figureBitmapUsed_ && figure_)
            FitFigureBitmap();
        else
            ClearFigureBitmap();
        DrawContents();
        if (contentKind_ == 2 && axesLaidOut_ && graph_->LayoutOk && graph_->HasColorScale)
            if (auto* m = dynamic_cast<TMap*>(map_)) m->DrawColorBar(*graph_->ColorBarArea);
        fullRecompute_ = false;
    } else if (!figureBitmapUsed_ || !figure_) {
        ClearFigureBitmap();
    }
    figureArea_.Canvas = &figure_->Canvas();
    DrawEntry(figure, figureArea_, false);
    // The figure reports its rectangle in figure-bitmap coordinates, while dirty_ is kept in those
    // of the back bitmap.
    UnionDirtyRect(dirty_, Shifted(figure.DirtyRect, plotArea_.Left, plotArea_.Top));
    // The back bitmap does not have the figure yet; this makes the next Update copy it over. Both
    // flags are set after the drawing, so a figure that fails with an exception does not mark the
    // bitmap as used.
    contentsChanged_ = true;
    figureBitmapUsed_ = true;
}

// The pattern of the figure methods: NewFigure supplies the object, the fields are filled in, and
// Finish stores or draws it. Coordinates are world coordinates and become pixels when the figure
// is drawn.
void TGraphArea::AddLine(long double x1, long double y1, long double x2, long double y2)
{
    std::unique_ptr<TGFig> keep;
    TGLine& f = NewFigure(keep, &proto_->line);
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    Finish(keep, f);
}

void TGraphArea::AddRotatedLine(long double x1, long double y1, long double x2, long double y2, long double angle,
                                long double rx, long double ry)
{
    // The end points are turned here, so the result is an ordinary line and needs no figure class
    // of its own.
    AddLine(RotX(x1, y1, angle, rx, ry), RotY(x1, y1, angle, rx, ry), RotX(x2, y2, angle, rx, ry),
            RotY(x2, y2, angle, rx, ry));
}

void TGraphArea::AddArrow(long double x1, long double y1, long double x2, long double y2)
{
    std::unique_ptr<TGFig> keep;
    TGArrow& f = NewFigure(keep, &proto_->arrow);
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    Finish(keep, f);
}

void TGraphArea::AddFloodFill(long double x, long double y)
{
    std::unique_ptr<TGFig> keep;
    TGFillArea& f = NewFigure(keep, &proto_->fill);
    f.x = x;
    f.y = y;
    Finish(keep, f);
}

void TGraphArea::AddEllipse(long double cx, long double cy, long double w, long double h)
{
    std::unique_ptr<TGFig> keep;
    TGEllipse& f = NewFigure(keep, &proto_->ellipse);
    f.cx = cx;
    f.cy = cy;
    f.width = w;
    f.height = h;
    Finish(keep, f);
}

void TGraphArea::AddRotatedEllipse(long double cx, long double cy, long double w, long double h, long double degrees,
                                   long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGRotatedEllipse& f = NewFigure(keep, &proto_->rotatedEllipse);
    f.cx = cx;
    f.cy = cy;
    f.width = w;
    f.height = h;
    // The angle is stored as given and left to the figure, unlike the methods that apply it here
    // through RotX and RotY in radians.
    f.angle = degrees;
    f.rcx = rx;
    f.rcy = ry;
    Finish(keep, f);
}

void TGraphArea::AddRotatedCircle(long double x, long double y, long double diameter, long double rx, long double ry,
                                  long double angle)
{
    // A turned circle looks the same, so only its centre moves around (rx, ry).
    AddEllipse(RotX(x, y, angle, rx, ry), RotY(x, y, angle, rx, ry), diameter, diameter);
}

void TGraphArea::AddRectangle(long double cx, long double cy, long double w, long double h)
{
    std::unique_ptr<TGFig> keep;
    TGRectangle& f = NewFigure(keep, &proto_->rectangle);
    f.cx = cx;
    f.cy = cy;
    f.width = w;
    f.height = h;
    Finish(keep, f);
}

void TGraphArea::AddRotatedPoints(TGPolygon& polygon, const PointArray& points, long double angle, long double rx,
                                  long double ry)
{
    // A prototype still holds the points of its last figure, so they are removed first.
    polygon.points.clear();
    for (const TWorldPoint& p : points)
        polygon.points.push_back({RotX(p.x, p.y, angle, rx, ry), RotY(p.x, p.y, angle, rx, ry)});
    polygon.count = static_cast<std::int32_t>(polygon.points.size());
}

void TGraphArea::AddRotatedRectangle(long double cx, long double cy, long double w, long double h, long double angle,
                                     long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGPolygon& f = NewFigure(keep, &proto_->polygon);
    // The first corner is repeated at the end to close the outline. A centre of (0, 0), width 4
    // and height 2 give (-2, 1), (2, 1), (2, -1), (-2, -1) and (-2, 1) before the rotation.
    const PointArray corners{{cx - w / 2.0L, cy + h / 2.0L},
                             {cx + w / 2.0L, cy + h / 2.0L},
                             {cx + w / 2.0L, cy - h / 2.0L},
                             {cx - w / 2.0L, cy - h / 2.0L},
                             {cx - w / 2.0L, cy + h / 2.0L}};
    AddRotatedPoints(f, corners, angle, rx, ry);
    Finish(keep, f);
}

void TGraphArea::AddRoundRect(long double cx, long double cy, long double w, long double h, long double cw,
                              long double ch)
{
    std::unique_ptr<TGFig> keep;
    TGRoundRect& f = NewFigure(keep, &proto_->roundRect);
    f.cx = cx;
    f.cy = cy;
    f.width = w;
    f.height = h;
    f.cornerWidth = cw;
    f.cornerHeight = ch;
    Finish(keep, f);
}

namespace {

// A missing array or a count below 1 gives an empty list, and the figure is then added with no
// points.
PointArray PointsOf(const long double* xs, const long double* ys, std::int32_t n)
{
    PointArray p;
    if (!xs || !ys) return p;
    for (std::int32_t i = 0; i < n; ++i) p.push_back({xs[i], ys[i]});
    return p;
}

} // namespace

void TGraphArea::AddPolygon(const long double* xs, const long double* ys, std::int32_t n)
{
    // An angle of 0 leaves each point where it is, as the cosine is 1 and the sine 0, so the
    // rotated version serves both cases.
    AddRotatedPolygon(xs, ys, n, 0.0L, 0.0L, 0.0L);
}

void TGraphArea::AddRotatedPolygon(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                                   long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGPolygon& f = NewFigure(keep, &proto_->polygon);
    AddRotatedPoints(f, PointsOf(xs, ys, n), angle, rx, ry);
    Finish(keep, f);
}

void TGraphArea::AddPolyLine(const long double* xs, const long double* ys, std::int32_t n)
{
    AddRotatedPolyLine(xs, ys, n, 0.0L, 0.0L, 0.0L);
}

void TGraphArea::AddRotatedPolyLine(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                                    long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGPolyLine& f = NewFigure(keep, &proto_->polyLine);
    AddRotatedPoints(f, PointsOf(xs, ys, n), angle, rx, ry);
    Finish(keep, f);
}

namespace {

template <class T> void FillArc(T& f, long double cx, long double cy, long double w, long double h, long double a,
                                long double b)
{
    f.cx = cx;
    f.cy = cy;
    f.width = w;
    f.height = h;
    // The angles are sorted, so their order does not choose between an arc and its complement: 3
    // and 1 give the same arc as 1 and 3.
    f.startAngle = std::fmin(a, b);
    f.endAngle = std::fmax(a, b);
}

// The arc's points around (cx, cy), 400 samples a half-ellipse.
PointArray ArcAround(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    // The points come back around the origin and are moved to the centre here. Rotation around
    // another point follows later, in AddRotatedPoints.
    PointArray p = ArcPoints(400, w, h, a, b);
    for (TWorldPoint& q : p) {
        q.x += cx;
        q.y += cy;
    }
    return p;
}

} // namespace

void TGraphArea::AddArc(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    std::unique_ptr<TGFig> keep;
    TGArc& f = NewFigure(keep, &proto_->arc);
    FillArc(f, cx, cy, w, h, a, b);
    Finish(keep, f);
}

void TGraphArea::AddChord(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    std::unique_ptr<TGFig> keep;
    TGChord& f = NewFigure(keep, &proto_->chord);
    FillArc(f, cx, cy, w, h, a, b);
    Finish(keep, f);
}

void TGraphArea::AddPie(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    std::unique_ptr<TGFig> keep;
    TGPie& f = NewFigure(keep, &proto_->pie);
    FillArc(f, cx, cy, w, h, a, b);
    Finish(keep, f);
}

void TGraphArea::AddRotatedArc(long double cx, long double cy, long double w, long double h, long double a,
                               long double b, long double angle, long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGRotatedArc& f = NewFigure(keep, &proto_->rotatedArc);
    AddRotatedPoints(f, ArcAround(cx, cy, w, h, a, b), angle, rx, ry);
    Finish(keep, f);
}

void TGraphArea::AddRotatedChord(long double cx, long double cy, long double w, long double h, long double a,
                                 long double b, long double angle, long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGPolygon& f = NewFigure(keep, &proto_->polygon);
    PointArray p = ArcAround(cx, cy, w, h, a, b);
    // Repeating the first point adds the straight side that makes the arc a chord.
    if (!p.empty()) p.push_back(p.front());
    AddRotatedPoints(f, p, angle, rx, ry);
    Finish(keep, f);
}

void TGraphArea::AddRotatedPie(long double cx, long double cy, long double w, long double h, long double a,
                               long double b, long double angle, long double rx, long double ry)
{
    std::unique_ptr<TGFig> keep;
    TGPolygon& f = NewFigure(keep, &proto_->polygon);
    PointArray p = ArcAround(cx, cy, w, h, a, b);
    if (!p.empty()) {
        // Copied before the list grows, because a reference to the first point would become
        // invalid. The outline runs along the arc, to the centre and back to the start.
        const TWorldPoint first = p.front();
        p.push_back({cx, cy});
        p.push_back(first);
    }
    AddRotatedPoints(f, p, angle, rx, ry);
    Finish(keep, f);
}

// Takes the file name without opening the file. A picture that cannot be read is reported from the
// drawing: out of this call when figures are drawn once, at a later repaint when they are stored.
void TGraphArea::AddPicture(const std::string& fileName, TColor transparent, long double x1, long double y1,
                            long double x2, long double y2)
{
    std::unique_ptr<TGFig> keep;
    TGPicture& f = NewFigure(keep, &proto_->picture);
    f.FileName = fileName;
    f.TransparentColor = transparent;
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    Finish(keep, f);
}

void TGraphArea::AddText(const std::string& text, long double x, long double y)
{
    std::unique_ptr<TGFig> keep;
    TGText& f = NewFigure(keep, &proto_->text);
    f.text = text;
    f.x = x;
    f.y = y;
    Finish(keep, f);
}

void TGraphArea::AddRotatedText(const std::string& text, long double x, long double y, long double rx, long double ry,
                                long double angle)
{
    std::unique_ptr<TGFig> keep;
    TGRotatedText& f = NewFigure(keep, &proto_->rotatedText);
    f.text = text;
    f.x = x;
    f.y = y;
    f.rcx = rx;
    f.rcy = ry;
    f.angle = angle;
    Finish(keep, f);
}

// ------------------------------------------------------- figure-list edits --

void TGraphArea::MoveFigures(int from, int to, long double dx, long double dy)
{
    // The range is cut to the existing entries, so 0 to 99 with five objects moves all five.
    // HideFigures and ShowFigures refuse such a range instead.
    const int lo = std::max(1, from), hi = std::min(ObjectCount(), to);
    for (int i = lo; i <= hi; ++i) {
        TFigure* f = Entry(i);
        if (!f) continue;
        // The old place is marked before the move, or the figure would remain visible there.
        // Clearing Drawn makes RedrawContents project it anew and mark the new place.
        if (f->Drawn) UnionDirtyRect(dirty_, f->DirtyRect);
        f->MoveBy(dx, dy);
        f->Drawn = false;
        contentsChanged_ = true;
    }
}

void TGraphArea::DeleteFigure(int i)
{
    if (i < 1 || i > ObjectCount()) return;
    RemoveEntry(static_cast<std::size_t>(i - 1));
}

void TGraphArea::BeginReplaceFigures(int from, int to)
{
    const int count = ObjectCount();
    if (from < 1 || from > count) return;
    to = std::min(std::max(to, from), count);
    // The list closes up after each deletion, so the same number is deleted each time: for 2 to 4,
    // entry 2 goes three times.
    for (int k = from; k <= to; ++k) DeleteFigure(from);
    // New objects now take the place of the deleted ones, and AddObject moves the index along with
    // each of them.
    InsertionIndex = from;
}

void TGraphArea::HideFigures(int from, int to)
{
    if (from < 1 || from > to || to > ObjectCount()) return;
    for (int i = from; i <= to; ++i) {
        TGObject& o = *collection_->Items[static_cast<std::size_t>(i - 1)];
        if (!o.Visible) continue;
        // The entry keeps its number in the list; only its place on the picture is marked for
        // repainting. Entries already hidden are skipped and cause no repaint.
        UnionDirtyRect(dirty_, o.DirtyRect);
        o.Visible = false;
        if (auto* f = dynamic_cast<TFigure*>(&o)) f->Drawn = false;
        contentsChanged_ = true;
    }
}

void TGraphArea::ShowFigures(int from, int to)
{
    if (from < 1 || from > to || to > ObjectCount()) return;
    for (int i = from; i <= to; ++i) {
        TGObject& o = *collection_->Items[static_cast<std::size_t>(i - 1)];
        if (o.Visible) continue;
        // The figure is projected again at the repaint, since HideFigures cleared Drawn, so a
        // layout changed in the meantime is taken into account.
        UnionDirtyRect(dirty_, o.DirtyRect);
        o.Visible = true;
        contentsChanged_ = true;
    }
}

// ------------------------------------------------------------------- mouse --

void TGraphArea::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The pixel event comes first, then the one in world coordinates. hitIndex_ is set before the
    // second event so that its handler can ask which figure was hit; 0 means none.
    if (OnMouseDown) OnMouseDown(Sender, button, shift, x, y);
    if (OnAxesMouseDown) {
        const long double wx = frameArea_.PixelToX(x), wy = frameArea_.PixelToY(y);
        hitIndex_ = 0;
        // The topmost figure first; hidden ones are asked too, plot objects
        // never answer.
        for (int i = ObjectCount(); i >= 1; --i) {
            TFigure* f = Entry(i);
            if (f && f->HitTest(plotArea_, wx, wy)) {
                hitIndex_ = i;
                break;
            }
        }
        OnAxesMouseDown(Sender, button, shift, wx, wy);
    }
    // Zooming needs axes and either a first plot object or a flat map. For a surface the cast
    // gives null, so no band starts.
    if (button == TMouseButton::mbLeft && MouseScaleEnabled && axesLaidOut_ &&
        (firstPlot_ || dynamic_cast<TMap*>(map_))) {
        // Both corners start at the same pixel, so a click without movement leaves a band of no
        // size.
        bandX1_ = bandX2_ = x;
        bandY1_ = bandY2_ = y;
        band_ = true;
        if (screen_) screen_->RubberBandChanged();
    }
}

void TGraphArea::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(Sender, shift, x, y);
    if (OnAxesMouseMove) OnAxesMouseMove(Sender, shift, frameArea_.PixelToX(x), frameArea_.PixelToY(y));
    if (band_) {
        bandX2_ = x;
        bandY2_ = y;
        if (screen_) screen_->RubberBandChanged();
    }
}

void TGraphArea::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(Sender, button, shift, x, y);
    if (OnAxesMouseUp) OnAxesMouseUp(Sender, button, shift, frameArea_.PixelToX(x), frameArea_.PixelToY(y));
    if (button != TMouseButton::mbLeft || !band_) return;
    // Ended before the size test, so that the band disappears from the screen even when it is too
    // small to zoom.
    band_ = false;
    if (screen_) screen_->RubberBandChanged();
    // A band needs more than 10 pixels in both directions; anything less counts as a click.
    if (std::abs(bandX1_ - bandX2_) <= 10 || std::abs(bandY1_ - bandY2_) <= 10) return;
    // The handlers called above may have removed the plot in the meantime.
    if (!firstPlot_ && !map_) return;
    const int left = std::min(bandX1_, bandX2_), right = std::max(bandX1_, bandX2_);
    const int top = std::min(bandY1_, bandY2_), bottom = std::max(bandY1_, bandY2_);
    // The view is saved before and after the zoom. The first zoom thus gives two entries, the old
    // view and the new one. At the next zoom this first call finds the current view already stored
    // and adds nothing.
    PushZoomHistory();
    const long double x1 = frameArea_.PixelToX(left), x2 = frameArea_.PixelToX(right);
    // The lower edge has the larger pixel row but gives the smaller Y value.
    const long double y1 = frameArea_.PixelToY(bottom), y2 = frameArea_.PixelToY(top);
    SetBound(kXMin, x1);
    SetBound(kXMax, x2);
    SetBound(kYMin, y1);
    SetBound(kYMax, y2);
    Redraw();
    PushZoomHistory();
    if (OnMouseScaleChanged) OnMouseScaleChanged(Sender);
}

void TGraphArea::Click()
{
    if (OnClick) OnClick(Sender);
}

void TGraphArea::DblClick()
{
    if (OnDblClick) OnDblClick(Sender);
}

// ------------------------------------------------------------ zoom history --

void TGraphArea::SaveHomeBounds()
{
    // Done only while the history is empty, so that the bounds before the first zoom are kept. The
    // automatic flags are saved too, because SetBound clears them.
    if (!history_.empty()) return;
    for (std::size_t i = 0; i < 4; ++i) {
        homeBounds_[i] = bounds_[i];
        homeAuto_[i] = auto_[i];
    }
}

// historyIndex_ is the place of the current view, counted from 1, with 0 for none. A new view
// drops those that ScaleForward could have reached: with four views and index 2, two remain and
// the new one becomes the third.
void TGraphArea::PushZoomHistory()
{
    SaveHomeBounds();
    const TBndContainer now{bounds_[kXMin], bounds_[kXMax], bounds_[kYMin], bounds_[kYMax]};
    const int n = static_cast<int>(history_.size());
    if (historyIndex_ >= 1 && historyIndex_ <= n) {
        history_.resize(static_cast<std::size_t>(historyIndex_));
        const TBndContainer& cur = history_.back();
        if (cur.XMin == now.XMin && cur.XMax == now.XMax && cur.YMin == now.YMin && cur.YMax == now.YMax) return;
    }
    history_.push_back(now);
    historyIndex_ = static_cast<int>(history_.size());
}

void TGraphArea::ResetZoomHistory()
{
    if (history_.empty()) return;
    for (std::size_t i = 0; i < 4; ++i) {
        // Written directly, since SetBound would switch the automatic bounds off. With an empty
        // history there are no saved bounds, hence the early return.
        bounds_[i] = homeBounds_[i];
        auto_[i] = homeAuto_[i];
    }
    fullRecompute_ = true;
    history_.clear();
    historyIndex_ = 0;
}

void TGraphArea::SetBoundsDirect(const TBndContainer& b)
{
    SetBound(kXMin, b.XMin);
    SetBound(kXMax, b.XMax);
    SetBound(kYMin, b.YMin);
    SetBound(kYMax, b.YMax);
}

void TGraphArea::ZoomChanged()
{
    Redraw();
    if (OnMouseScaleChanged) OnMouseScaleChanged(Sender);
}

bool TGraphArea::ScaleBack()
{
    const int n = static_cast<int>(history_.size());
    if (historyIndex_ <= 1 || n == 0 || historyIndex_ - 1 > n) return false;
    // The index counts from 1 and the list from 0: at index 3 the view before is the second,
    // history_[1]. The first view has none before it, and the call returns false.
    SetBoundsDirect(history_[static_cast<std::size_t>(historyIndex_ - 2)]);
    --historyIndex_;
    ZoomChanged();
    return true;
}

bool TGraphArea::ScaleForward()
{
    const int n = static_cast<int>(history_.size());
    if (historyIndex_ >= n || historyIndex_ < 0) return false;
    // For the same reason the current index already points at the next view: at index 1 it is
    // history_[1].
    SetBoundsDirect(history_[static_cast<std::size_t>(historyIndex_)]);
    ++historyIndex_;
    ZoomChanged();
    return true;
}

bool TGraphArea::ScaleReset()
{
    if (historyIndex_ <= 1 || history_.empty()) return false;
    // Returns to the view before the first zoom but keeps the list, so ScaleForward still works.
    // ResetZoomHistory also empties it and restores the automatic flags.
    SetBoundsDirect(history_.front());
    historyIndex_ = 1;
    ZoomChanged();
    return true;
}

// ---------------------------------------------------------- picture output --

bool TGraphArea::SaveImage(const std::string& path)
{
    // Saves what was last shown, so a black-and-white view is saved as such. Nothing is repainted
    // for it, and without a shown bitmap the result is false.
    if (!shown_) return false;
    KImage& img = *shown_;
    const int w = img.Width(), h = img.Height();
    std::vector<long double> data(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<long double>(ColorToRgb(img.Pixel(x, y)));
    try {
        WriteWholeFile(path, BmpEncode(data, w, h));
    } catch (const std::exception& e) {
        throw EInOutError(std::string(e.what()) + ": " + path);
    }
    return true;
}

bool TGraphArea::SaveImageAs()
{
    // False also when AskImageFileName returns false; a failed write throws instead.
    if (!shown_ || !screen_) return false;
    std::string path = "Figure1.bmp";
    if (!screen_->AskImageFileName(path)) return false;
    return SaveImage(path);
}

// ------------------------------------------------------------------- clone --

std::unique_ptr<TGraphArea> TGraphArea::CloneArea() const
{
    auto c = std::make_unique<TGraphArea>(factory_);
    c->graph_ = CloneAs(*graph_);
    c->collection_ = CloneAs(*collection_);
    c->plotArea_ = plotArea_;
    c->frameArea_ = frameArea_;
    // The copied areas still point at the canvases of this area's bitmaps, which the clone must
    // not draw on. It has no back bitmap yet, so its first Update makes one and lays out anew.
    c->plotArea_.Canvas = c->frameArea_.Canvas = nullptr;
    for (int i = 0; i < 6; ++i) c->SetBound(i, bounds_[static_cast<std::size_t>(i)]);
    // Must follow the loop above: SetBound clears the automatic flag, and this puts it back to its
    // real value.
    for (int i = 0; i < 6; ++i) c->SetAutoBound(i, auto_[static_cast<std::size_t>(i)]);
    for (int i = 1; i <= 3; ++i) {
        c->SetAxisExponent(i, GetAxisExponent(i));
        c->SetAxisAutoExponent(i, GetAxisAutoExponent(i));
        c->SetAxisLabelWidth(i, GetAxisLabelWidth(i));
    }
    for (std::size_t k = 0; k < 4; ++k) {
        c->Slots[k].Size = Slots[k].Size;
        c->Slots[k].Color = Slots[k].Color;
    }
    c->SolidSurfaceColor = SolidSurfaceColor;
    c->GridSurfaceColor = GridSurfaceColor;
    c->ColumnSurfaceColor = ColumnSurfaceColor;
    c->CurrentPlotStyle.Style = CurrentPlotStyle.Style;
    c->SurfaceStyle = SurfaceStyle;
    c->surfaceView_ = surfaceView_;
    c->SurfaceDepthRight = SurfaceDepthRight;
    c->SetAxesColor(AxesColor());
    c->SetTitlesColor(TitlesColor());
    for (int i = 1; i <= 3; ++i) c->SetTitle(i, GetTitle(i));
    c->SetScaleGrid(ScaleGrid());
    c->SetPenColor(PenColor());
    c->SetBrushColor(BrushColor());
    c->MouseScaleEnabled = MouseScaleEnabled;
    c->SetVerticalYTitle(VerticalYTitle());
    c->ClipFigures = ClipFigures;
    c->objectsPresent_ = objectsPresent_;
    c->figureBitmapUsed_ = figureBitmapUsed_;
    // The figures in this bitmap exist nowhere else, so the pixels are copied.
    if (figureBitmapUsed_ && figure_) {
        c->figure_ = factory_(figure_->Width(), figure_->Height());
        c->figure_->Canvas().Draw(0, 0, *figure_);
    }
    c->axesShown_ = axesShown_;
    for (std::size_t i = 0; i < collection_->Items.size(); ++i) {
        TGObject* mine = collection_->Items[i].get();
        TGObject* theirs = c->collection_->Items[i].get();
        // The pointers must lead to the clone's own objects. Both lists have the same order, so
        // the object at the same position is the counterpart.
        if (mine == firstPlot_) c->firstPlot_ = dynamic_cast<TPlot2dObject*>(theirs);
        if (mine == map_) {
            c->map_ = dynamic_cast<TPlot3dObject*>(theirs);
            // The copied surface has to be linked to the clone's graph in place of this area's.
            if (auto* s = dynamic_cast<TSurface*>(c->map_)) s->AttachTo(*c->graph_);
        }
    }
    c->contentKind_ = contentKind_;
    c->color_ = color_;
    c->font_ = font_;
    c->width_ = width_;
    c->height_ = height_;
    return c;
}

// Gives the shown bitmap to the caller for good. The area makes a new back bitmap at the next
// Update; when it was the figure bitmap, the figures drawn once leave with it.
std::unique_ptr<KImage> TGraphArea::DetachShownImage()
{
    std::unique_ptr<KImage> out;
    if (!shown_) return out;
    if (shown_ == back_.get())
        out = std::move(back_);
    else if (shown_ == figure_.get())
        out = std::move(figure_);
    else if (shown_ == monoFigure_.get())
        out = std::move(monoFigure_);
    shown_ = nullptr;
    fullRecompute_ = true;
    return out;
}

long double TGraphArea::EdgeInWorld(int k) const
{
    // The edges of the whole area in world coordinates, in the order left, bottom, right, top. The
    // plot's scale is extended to them, and the last pixel of an area 400 wide is 399.
    switch (k) {
    case 1: return plotArea_.PixelToX(0);
    case 2: return plotArea_.PixelToY(height_ - 1);
    case 3: return plotArea_.PixelToX(width_ - 1);
    case 4: return plotArea_.PixelToY(0);
    default: return 0.0L;
    }
}

// Kinds 1 and 2 turn world X and Y into pixels; 3 and 4 go the other way and round to a whole
// pixel first. A position that has no pixel gives 0, as does an unknown kind, so callers cannot
// tell these from a real 0.
long double TGraphArea::ConvertCoordinate(int k, long double v) const
{
    try {
        switch (k) {
        case 1: return static_cast<long double>(plotArea_.XToPixel(v));
        case 2: return static_cast<long double>(plotArea_.YToPixel(v));
        case 3: return plotArea_.PixelToX(Round32(v));
        case 4: return plotArea_.PixelToY(Round32(v));
        default: return 0.0L;
        }
    } catch (const EPixelError&) {
        return 0.0L;
    }
}

} // namespace kv
