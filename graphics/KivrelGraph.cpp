/*
 * Puts one component in front of a graph area and an optional OpenGL view. Plot settings are
 * written to the area, and those the view also takes are passed on through Gl while the view is on
 * show. Showing, hiding and freeing the view, like switching the graph mode, update their state
 * first and then call ShowPage. Bitmaps are rendered from a clone of the area. The placeholder
 * view at the top draws nothing and records what it was told.
 */
#include "graphics/KivrelGraph.h"

#include <cmath>
#include <stdexcept>

#include "platform/KFpuGuard.h"

namespace kv {

// ------------------------------------------------------------ placeholder --

void TOpenGlPlaceholder::Touch() { LastControlWord = TFpuGuard::X87ControlWord(); }

void TOpenGlPlaceholder::AddSurface(const long double* values, std::int32_t nx, long double x0, long double x1,
                                    long double y0, long double y1, std::int32_t ny)
{
    Touch();
    nx = std::max<std::int32_t>(0, nx);
    ny = std::max<std::int32_t>(0, ny);
    // A null pointer yields an empty range, and negative counts have become 0, so nothing is read
    // for either. Each call replaces the surface before it, while Surfaces goes on counting.
    Values.assign(values, values + (values ? static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) : 0));
    NX = nx;
    NY = ny;
    X0 = x0;
    X1 = x1;
    Y0 = y0;
    Y1 = y1;
    ++Surfaces;
}

void TOpenGlPlaceholder::Clear()
{
    Touch();
    Values.clear();
    NX = NY = 0;
    ++Clears;
}

void TOpenGlPlaceholder::Repaint()
{
    Touch();
    ++Repaints;
}

void TOpenGlPlaceholder::SetAxesColor(TColor c)
{
    Touch();
    AxesColor = c;
}

void TOpenGlPlaceholder::SetAxesTitleColor(TColor c)
{
    Touch();
    AxesTitleColor = c;
}

void TOpenGlPlaceholder::SetBgColor(TColor c)
{
    Touch();
    BgColor = c;
}

void TOpenGlPlaceholder::SetFrontColor(TColor c)
{
    Touch();
    FrontColor = c;
}

void TOpenGlPlaceholder::SetBackColor(TColor c)
{
    Touch();
    BackColor = c;
}

void TOpenGlPlaceholder::SetSurfaceStyle(int style)
{
    Touch();
    SurfaceStyle = style;
}

void TOpenGlPlaceholder::SetView(TGlView v)
{
    Touch();
    View = v;
}

void TOpenGlPlaceholder::SetView3d(TGl3dView v)
{
    Touch();
    View3d = v;
}

void TOpenGlPlaceholder::SetTitle(int axis, const std::string& text)
{
    Touch();
    if (axis >= 1 && axis <= 3) Titles[axis - 1] = text;
}

void TOpenGlPlaceholder::SaveToBitmap()
{
    Touch();
    ++Saves;
}

void TOpenGlPlaceholder::PrintView()
{
    Touch();
    ++Prints;
}

void TOpenGlPlaceholder::SetAngles(double a1, double a2, double a3)
{
    Touch();
    Angles[0] = a1;
    Angles[1] = a2;
    Angles[2] = a3;
}

void TOpenGlPlaceholder::SetScales(double s1, double s2, double s3)
{
    Touch();
    Scales[0] = s1;
    Scales[1] = s2;
    Scales[2] = s3;
}

void TOpenGlPlaceholder::SetBlackStyle()
{
    Touch();
    BlackStyle = true;
}

void TOpenGlPlaceholder::RestoreStyle()
{
    Touch();
    BlackStyle = false;
}

// ------------------------------------------------------------------ helpers --

TRect PrintTargetRect(int pageWidth, int pageHeight)
{
    // 0.05 W, 0.9 W and 0.5 H as exact quotients, so that halves round to
    // even as they should.
    const long double w = static_cast<long double>(pageWidth), h = static_cast<long double>(pageHeight);
    // A page 50 wide and 101 high gives left 2 (from 2.5), right 45 and bottom 50 (from 50.5).
    return TRect{Round32(w / 20.0L), 0, Round32(9.0L * w / 10.0L), Round32(h / 2.0L)};
}

namespace {

TKivrelGraph* gCurrentGraph = nullptr;

// Component index of a bound (1..5, any other the z maximum) to the area's.
int AreaBound(int index) { return index >= 1 && index <= 5 ? index - 1 : kZMax; }

} // namespace

TKivrelGraph* CurrentGraph() { return gCurrentGraph; }
void SetCurrentGraph(TKivrelGraph* graph) { gCurrentGraph = graph; }

// --------------------------------------------------------------- component --

TKivrelGraph::TKivrelGraph(TImageFactory factory) : area_(std::make_unique<TGraphArea>(std::move(factory)))
{
    area_->Sender = this;
    area_->SetSize(150, 100);
    font_ = area_->Font();
    // The area's axes start white: the white background turns them black
    // through the complement rule first.
    SetColor(clWhite);
    SetAxesColor(clBlack);
}

TKivrelGraph::~TKivrelGraph()
{
    if (gCurrentGraph == this) gCurrentGraph = nullptr;
    // The view is destroyed by hand so that it goes while the guard is still alive; as a member it
    // would be destroyed after the body, when the guard has gone.
    TFpuGuard guard;
    gl_.reset();
}

template <class F> void TKivrelGraph::Gl(F&& f)
{
    // The guard is in place before GlShown is asked and until f has returned. Nothing is kept for
    // later: while the view is not on show, f is dropped.
    TFpuGuard guard;
    if (GlShown()) f(*gl_);
}

void TKivrelGraph::SetColor(TColor c)
{
    // Keeps the axes visible: if the new background equals the axes colour, the axes take the
    // complement, so axes of 0x0000FF on a new background of 0x0000FF become 0xFFFF00. color_
    // keeps c unresolved, so CloneInto can hand on a system colour.
    color_ = c;
    const TColor axes = ResolveColor(GetAxesColor());
    // Both as concrete colours, so that a system colour is complemented by
    // its value rather than by its index.
    if (ResolveColor(c) == axes) SetAxesColor((axes & 0xFFFFFFu) ^ 0xFFFFFFu);
    area_->SetColor(c);
    Gl([c](TOpenGlView& v) { v.SetBgColor(c); });
}

void TKivrelGraph::SetFont(const TFontSpec& f)
{
    font_ = f;
    area_->SetFont(f);
}

void TKivrelGraph::SetAxesColor(TColor c)
{
    area_->SetAxesColor(c);
    Gl([c](TOpenGlView& v) { v.SetAxesColor(c); });
}

void TKivrelGraph::SetAxesTitleColor(TColor c)
{
    area_->SetTitlesColor(c);
    Gl([c](TOpenGlView& v) { v.SetAxesTitleColor(c); });
}

// An index outside 1..5 is not refused but means the z maximum, for reading and writing alike, so
// SetBound(9, v) changes that bound.
long double TKivrelGraph::GetBound(int index) const { return area_->GetBound(AreaBound(index)); }
void TKivrelGraph::SetBound(int index, long double value) { area_->SetBound(AreaBound(index), value); }
void TKivrelGraph::SetAutoBound(int index, bool on) { area_->SetAutoBound(AreaBound(index), on); }

std::string TKivrelGraph::GetAxisTitle(int index) const
{
    if (index < 1 || index > 3) return std::string();
    return area_->GetTitle(index);
}

void TKivrelGraph::SetAxisTitle(int index, const std::string& text)
{
    if (index < 1 || index > 3) return;
    area_->SetTitle(index, text);
    Gl([index, &text](TOpenGlView& v) { v.SetTitle(index, text); });
}

void TKivrelGraph::Repaint()
{
    RepaintWindow();
    Gl([](TOpenGlView& v) { v.Repaint(); });
}

std::unique_ptr<KImage> TKivrelGraph::RenderToBitmap(TPixelFormat, int width, int height) const
{
    // The changes below touch the clone alone, which is how the method can be const and leave the
    // screen as it is. The font keeps the clone's other attributes but gets this component's font
    // name, height 30 and bold.
    auto clone = area_->CloneArea();
    clone->SetColor(clWhite);
    TFontSpec f = clone->Font();
    f.Name = font_.Name;
    f.Height = 30;
    f.Style = fsBold;
    clone->SetFont(f);
    clone->SetSize(width, height);
    // Null means there was nothing to draw, neither axes nor objects nor a figure bitmap; callers
    // must expect it.
    if (!clone->AxesShown() && !clone->ObjectsPresent() && !clone->FigureBitmapUsed()) return nullptr;
    clone->Redraw();
    std::unique_ptr<KImage> image = clone->DetachShownImage();
    // Monochrome output has no greys: whatever is not exactly clWhite turns black, pale colours
    // included.
    if (image && area_->MonochromeMode()) {
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x)
                image->SetPixel(x, y, image->Pixel(x, y) == clWhite ? clWhite : clBlack);
    }
    return image;
}

void TKivrelGraph::Print(TPixelFormat format)
{
    // Nothing drawable still prints the page (with its one black pixel).
    std::unique_ptr<KImage> image = RenderToBitmap(format, kPrintWidth, kPrintHeight);
    PrintImage(image.get(), format);
}

void TKivrelGraph::PrintImage(KImage*, TPixelFormat) { throw std::runtime_error("No printer is available"); }

void TKivrelGraph::CloneInto(TKivrelGraph& target) const
{
    target.area_ = area_->CloneArea();
    target.area_->Sender = &target;
    target.ParentColor = ParentColor;
    // With ParentColor or ParentFont set, the target keeps its own colour or font. The two area
    // calls below write the target's values over whatever the clone brought along, and
    // AreaReplaced comes last, when the new area is complete.
    if (!ParentColor) target.SetColor(color_);
    target.ParentFont = ParentFont;
    if (!ParentFont) target.font_ = font_;
    target.area_->SetColor(target.color_);
    target.area_->SetFont(target.font_);
    target.AreaReplaced();
}

std::unique_ptr<TOpenGlView> TKivrelGraph::MakeOpenGlView() { return std::make_unique<TOpenGlPlaceholder>(); }

// ------------------------------------------------------------ plot objects --

void TKivrelGraph::AddMap(const long double* values, std::int32_t nx, long double xmin, long double xmax,
                          long double ymin, long double ymax, std::int32_t ny)
{
    // Unlike a setting, a map goes to one place only: the view if it is on show, else the area. Gl
    // would not do here, since it does not tell whether the view took the map.
    if (GlShown()) {
        TFpuGuard guard;
        gl_->AddSurface(values, nx, xmin, xmax, ymin, ymax, ny);
        return;
    }
    // No view on show (none made, or freed): the graph area takes the map,
    // so that nothing is lost.
    area_->AddMap(values, nx, xmin, xmax, ymin, ymax, ny);
}

void TKivrelGraph::ClearGraph()
{
    SetGrMode(TGrMode::GraphMode);
    area_->ClearGraph();
    Gl([](TOpenGlView& v) { v.Clear(); });
}

void TKivrelGraph::AddArc(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    // The sign of both sizes is dropped, so -3 and 3 give the same arc, while a and b pass
    // unchanged. TPlotArea reads a negative width as a pixel count, and no such value leaves here.
    area_->AddArc(cx, cy, std::fabs(w), std::fabs(h), a, b);
}

void TKivrelGraph::AddChord(long double cx, long double cy, long double w, long double h, long double a,
                            long double b)
{
    area_->AddChord(cx, cy, std::fabs(w), std::fabs(h), a, b);
}

void TKivrelGraph::AddPie(long double cx, long double cy, long double w, long double h, long double a, long double b)
{
    area_->AddPie(cx, cy, std::fabs(w), std::fabs(h), a, b);
}

// ------------------------------------------------------------------ styles --

void TKivrelGraph::SetMarkerShape(int shape)
{
    if (shape >= 0 && shape <= 255) area_->CurrentPlotStyle.Shape = static_cast<std::uint8_t>(shape);
}

void TKivrelGraph::SetStyleSize(int k, std::int32_t size)
{
    if (k >= 1 && k <= 4) area_->Slots[static_cast<std::size_t>(k - 1)].Size = size;
}

TColor TKivrelGraph::GetColorByIndex(int k) const
{
    // Getter and setter differ outside 1..7: any such index reads the column colour, while
    // SetColorByIndex ignores it.
    if (k >= 1 && k <= 4) return area_->Slots[static_cast<std::size_t>(k - 1)].Color;
    if (k == 5) return area_->SolidSurfaceColor;
    if (k == 6) return area_->GridSurfaceColor;
    return area_->ColumnSurfaceColor;
}

void TKivrelGraph::SetColorByIndex(int k, TColor c)
{
    if (k >= 1 && k <= 4) {
        auto& slot = area_->Slots[static_cast<std::size_t>(k - 1)];
        slot.Color = c;
        slot.Automatic = false;
    } else if (k == 5) {
        area_->SolidSurfaceColor = c;
        Gl([c](TOpenGlView& v) { v.SetFrontColor(c); });
    } else if (k == 6) {
        area_->GridSurfaceColor = c;
    } else if (k == 7) {
        area_->ColumnSurfaceColor = c;
    }
}

void TKivrelGraph::SetAutoColor(int k, bool on)
{
    // Slots are counted from 0 here but from 1 in SetColorByIndex, so k = 0 is the slot whose
    // colour has index 1.
    if (k >= 0 && k <= 3) area_->Slots[static_cast<std::size_t>(k)].Automatic = on;
}

void TKivrelGraph::SetMapStyle(int value)
{
    if (value >= 0 && value <= 255) area_->MapPaletteChoice = static_cast<std::uint8_t>(value);
}

void TKivrelGraph::SetSurfaceStyleByIndex(int value)
{
    if (value >= 0 && value <= 255) area_->SurfaceStyle = static_cast<std::uint8_t>(value);
    Gl([value](TOpenGlView& v) { v.SetSurfaceStyle(value); });
}

bool TKivrelGraph::SetViewByIndex(int v)
{
    // The result speaks for the area alone. The view is told only about 0..3, the values cast to
    // TGlView.
    const bool ok = area_->SetSurfaceView(v);
    Gl([v](TOpenGlView& view) {
        if (v >= 0 && v <= 3) view.SetView(static_cast<TGlView>(v));
    });
    return ok;
}

void TKivrelGraph::SetSideByIndex(int s)
{
    // For the area any value but 0 means right, but the view reacts to 0 and 1 only: 2 sets the
    // area and leaves the view as it was.
    area_->SurfaceDepthRight = s != 0;
    Gl([s](TOpenGlView& v) {
        if (s == 0) v.SetView3d(TGl3dView::vLeft);
        if (s == 1) v.SetView3d(TGl3dView::vRight);
    });
}

void TKivrelGraph::SetOpenGlBackColor(TColor c)
{
    Gl([c](TOpenGlView& v) { v.SetBackColor(c); });
}

void TKivrelGraph::SetBoundsSource(int value)
{
    if (value >= 0 && value <= 255) area_->SetBoundsSource(static_cast<std::uint8_t>(value));
}

void TKivrelGraph::SetAxisExponent(int axis, std::int32_t e)
{
    if (axis >= 1 && axis <= 3) area_->SetAxisExponent(axis, e);
}

void TKivrelGraph::SetAxisLabelWidth(int axis, std::int32_t w)
{
    if (axis >= 1 && axis <= 3) area_->SetAxisLabelWidth(axis, w);
}

// ------------------------------------------------------------- OpenGL view --

void TKivrelGraph::CreateOpenGl()
{
    TFpuGuard guard;
    if (gl_) return;
    gl_ = MakeOpenGlView();
}

void TKivrelGraph::FreeOpenGl()
{
    {
        // The inner block ends the guard before OpenGlViewFreed and ShowPage run. Without a view
        // the method returns at once and reports nothing.
        TFpuGuard guard;
        if (!gl_) return;
        gl_.reset();
    }
    OpenGlViewFreed();
    // Freed while on show: the graph takes the place again (otherwise the
    // place would stay empty and surfaces would go nowhere).
    if (!glHidden_) {
        glHidden_ = true;
        ShowPage();
    }
}

void TKivrelGraph::ShowOpenGl()
{
    {
        TFpuGuard guard;
        // Returns unless there is a view and it is hidden, so ShowPage runs only on a real change
        // and after the flag is set. The same holds for HideOpenGl with the states exchanged.
        if (!gl_ || !glHidden_) return;
        glHidden_ = false;
    }
    ShowPage();
}

void TKivrelGraph::HideOpenGl()
{
    {
        TFpuGuard guard;
        if (!gl_ || glHidden_) return;
        glHidden_ = true;
    }
    ShowPage();
}

void TKivrelGraph::SaveOpenGl()
{
    Gl([](TOpenGlView& v) { v.SaveToBitmap(); });
}

void TKivrelGraph::SetOpenGlAngles(long double a1, long double a2, long double a3)
{
    Gl([&](TOpenGlView& v) { v.SetAngles(static_cast<double>(a1), static_cast<double>(a2), static_cast<double>(a3)); });
}

void TKivrelGraph::SetOpenGlScales(long double s1, long double s2, long double s3)
{
    Gl([&](TOpenGlView& v) { v.SetScales(static_cast<double>(s1), static_cast<double>(s2), static_cast<double>(s3)); });
}

void TKivrelGraph::SetOpenGlBlackStyle()
{
    Gl([](TOpenGlView& v) { v.SetBlackStyle(); });
}

void TKivrelGraph::RestoreOpenGlStyle()
{
    Gl([](TOpenGlView& v) { v.RestoreStyle(); });
}

void TKivrelGraph::PrintOpenGl()
{
    Gl([](TOpenGlView& v) { v.PrintView(); });
}

// ------------------------------------------------------- graph and browser --

void TKivrelGraph::SwitchGrMode(TGrMode m)
{
    mode_ = m;
    ShowPage();
}

void TKivrelGraph::CreateBrowser()
{
    // An open browser is closed first, so BrowserChanged is then called twice, with browser_ false
    // and then true, and the mode falls back to GraphMode on the way. Opening itself does not
    // change the mode.
    if (browser_) CloseBrowser();
    browser_ = true;
    BrowserChanged();
}

void TKivrelGraph::CloseBrowser()
{
    // BrowserChanged is called only if a browser was open, and after the flag has changed, but the
    // return to GraphMode happens in either case.
    if (browser_) {
        browser_ = false;
        BrowserChanged();
    }
    SwitchGrMode(TGrMode::GraphMode);
}

} // namespace kv
