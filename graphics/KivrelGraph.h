#pragma once
// TKivrelGraph, the graph component: the one object through which every plot,
// figure, axes and document command, every graphics subwindow and the main
// window show graphics. It owns one graph area (graphics/GraphArea.h) and
// forwards to it; it can also host an OpenGL view of surfaces and a web
// browser that takes its place (media mode).
//
// This class is the component's logic, plain C++, with the entry points that
// commands use; the Qt widget (graphics/qt/KKivrelGraphWidget.h) derives from
// it and supplies the window: its pages (graph, OpenGL view, browser), the
// printer and the repaint. Without the widget it runs headless (tests, and
// runs without a window).
//
// Every call into the OpenGL view runs under TFpuGuard (all floating-point
// faults masked, 64-bit precision), also when the view is absent or hidden.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphArea.h"

namespace kv {

enum class TGrMode : std::uint8_t { GraphMode, MediaMode };
enum class TPixelFormat : std::uint8_t { pf1bit, pf24bit };
// The OpenGL view's side of the grid in front, and its depth direction.
enum class TGlView : std::uint8_t { cFront, cLeft, cBack, cRight };
enum class TGl3dView : std::uint8_t { vLeft, vRight };

// The OpenGL view of surfaces, embedded in the component's place.
class TOpenGlView {
public:
    virtual ~TOpenGlView() = default;
    virtual void AddSurface(const long double* values, std::int32_t nx, long double x0, long double x1,
                            long double y0, long double y1, std::int32_t ny) = 0;
    virtual void Clear() = 0;
    virtual void Repaint() = 0;
    virtual void SetAxesColor(TColor c) = 0;
    virtual void SetAxesTitleColor(TColor c) = 0;
    virtual void SetBgColor(TColor c) = 0;
    virtual void SetFrontColor(TColor c) = 0;
    virtual void SetBackColor(TColor c) = 0;
    virtual void SetSurfaceStyle(int style) = 0;
    virtual void SetView(TGlView v) = 0;
    virtual void SetView3d(TGl3dView v) = 0;
    // axis 1 x, 2 y, 3 z.
    virtual void SetTitle(int axis, const std::string& text) = 0;
    virtual void SaveToBitmap() = 0;
    virtual void PrintView() = 0;
    virtual void SetAngles(double a1, double a2, double a3) = 0;
    virtual void SetScales(double s1, double s2, double s3) = 0;
    virtual void SetBlackStyle() = 0;
    virtual void RestoreStyle() = 0;
};

// The view that stands in while the OpenGL renderer is not part of this
// build: it keeps what it is given (the last surface, colours, titles,
// styles, angles and scales) and draws nothing; the widget shows a notice in
// its place.
class TOpenGlPlaceholder : public TOpenGlView {
public:
    std::vector<long double> Values;
    std::int32_t NX = 0, NY = 0;
    long double X0 = 0.0L, X1 = 0.0L, Y0 = 0.0L, Y1 = 0.0L;
    int Surfaces = 0, Clears = 0, Repaints = 0, Saves = 0, Prints = 0;
    TColor AxesColor = 0, AxesTitleColor = 0, BgColor = 0, FrontColor = 0x800000, BackColor = 0;
    int SurfaceStyle = 0;
    TGlView View = TGlView::cFront;
    TGl3dView View3d = TGl3dView::vRight;
    std::string Titles[3];
    double Angles[3] = {0, 0, 0}, Scales[3] = {1, 1, 1};
    bool BlackStyle = false;
    // The x87 control word in force during the last call (tests check the
    // floating-point rule with it).
    std::uint16_t LastControlWord = 0;

    void AddSurface(const long double* values, std::int32_t nx, long double x0, long double x1, long double y0,
                    long double y1, std::int32_t ny) override;
    void Clear() override;
    void Repaint() override;
    void SetAxesColor(TColor c) override;
    void SetAxesTitleColor(TColor c) override;
    void SetBgColor(TColor c) override;
    void SetFrontColor(TColor c) override;
    void SetBackColor(TColor c) override;
    void SetSurfaceStyle(int style) override;
    void SetView(TGlView v) override;
    void SetView3d(TGl3dView v) override;
    void SetTitle(int axis, const std::string& text) override;
    void SaveToBitmap() override;
    void PrintView() override;
    void SetAngles(double a1, double a2, double a3) override;
    void SetScales(double s1, double s2, double s3) override;
    void SetBlackStyle() override;
    void RestoreStyle() override;

private:
    void Touch();
};

// The page rectangle that a printed graph is stretched into, for a page of
// W x H printer pixels: round(0.05 W), 0, round(0.9 W), round(0.5 H) (right
// and bottom outside).
TRect PrintTargetRect(int pageWidth, int pageHeight);
// The size at which a graph is drawn for printing.
inline constexpr int kPrintWidth = 1000, kPrintHeight = 768;

class TKivrelGraph {
public:
    explicit TKivrelGraph(TImageFactory factory = RecordingImageFactory());
    virtual ~TKivrelGraph();
    TKivrelGraph(const TKivrelGraph&) = delete;
    TKivrelGraph& operator=(const TKivrelGraph&) = delete;

    TGraphArea& GraphArea() const { return *area_; }

    // ---------------------------------------------------- the component --
    TColor GetColor() const { return color_; }
    // The control colour; when it equals the axes colour (both taken as
    // concrete colours), the axes take its complement.
    void SetColor(TColor c);
    bool ParentColor = false;
    const TFontSpec& Font() const { return font_; }
    void SetFont(const TFontSpec& f);
    bool ParentFont = true;

    TColor GetAxesColor() const { return area_->AxesColor(); }
    void SetAxesColor(TColor c);
    TColor GetAxesTitleColor() const { return area_->TitlesColor(); }
    void SetAxesTitleColor(TColor c);
    TGridMode GetScale_Grid() const { return area_->ScaleGrid(); }
    void SetScale_Grid(TGridMode m) { area_->SetScaleGrid(m); }
    bool GetYTitle_VerticalStyle() const { return area_->VerticalYTitle(); }
    void SetYTitle_VerticalStyle(bool on) { area_->SetVerticalYTitle(on); }
    bool GetScale_MouseEnabled() const { return area_->MouseScaleEnabled; }
    void SetScale_MouseEnabled(bool on) { area_->MouseScaleEnabled = on; }
    TColor GetPenColor() const { return area_->PenColor(); }
    void SetPenColor(TColor c) { area_->SetPenColor(c); }
    TColor GetBrushColor() const { return area_->BrushColor(); }
    void SetBrushColor(TColor c) { area_->SetBrushColor(c); }
    bool GetMonochromeMode() const { return area_->MonochromeMode(); }
    void SetMonochromeMode(bool on) { area_->SetMonochromeMode(on); }

    // Bounds by index: 1 x min, 2 x max, 3 y min, 4 y max, 5 z min, any other
    // the z maximum. Setting turns that bound's automatic scaling off.
    long double GetBound(int index) const;
    void SetBound(int index, long double value);
    void SetAutoBound(int index, bool on);
    // Titles 1 X, 2 Y, 3 Z; other indices read empty and set nothing.
    std::string GetAxisTitle(int index) const;
    void SetAxisTitle(int index, const std::string& text);

    // Event handlers are kept by the graph area, which fires them with this
    // component as the sender.
    void SetOnMouseScaleChanged(TNotifyEvent e) { area_->OnMouseScaleChanged = std::move(e); }
    void SetOnAxesMouseDown(TAxesMouseDown e) { area_->OnAxesMouseDown = std::move(e); }
    void SetOnAxesMouseUp(TAxesMouseDown e) { area_->OnAxesMouseUp = std::move(e); }
    void SetOnAxesMouseMove(TAxesMouseMove e) { area_->OnAxesMouseMove = std::move(e); }
    void SetOnMouseDown(TMouseEvent e) { area_->OnMouseDown = std::move(e); }
    void SetOnMouseUp(TMouseEvent e) { area_->OnMouseUp = std::move(e); }
    void SetOnMouseMove(TMouseMoveEvent e) { area_->OnMouseMove = std::move(e); }
    void SetOnClick(TNotifyEvent e) { area_->OnClick = std::move(e); }
    void SetOnDblClick(TNotifyEvent e) { area_->OnDblClick = std::move(e); }

    // The component repaints at once (and the OpenGL view while shown).
    void Repaint();
    // A new picture of the graph drawn at the given size on a white
    // background with the component's font face, height 30, bold; black and
    // white in monochrome mode. None when the graph holds nothing drawable.
    std::unique_ptr<KImage> RenderToBitmap(TPixelFormat format, int width, int height) const;
    // The graph on one page of the printer (PrintImage), drawn at 1000 x 768.
    void Print(TPixelFormat format);
    // Makes target show a copy of this graph (its own area is replaced).
    void CloneInto(TKivrelGraph& target) const;

    // ---------------------------------------------------------- zoom --
    bool ScaleBack() { return area_->ScaleBack(); }
    bool ScaleForward() { return area_->ScaleForward(); }
    bool ScaleReset() { return area_->ScaleReset(); }
    bool SaveImageAs() { return area_->SaveImageAs(); }
    void PushZoomHistory() { area_->PushZoomHistory(); }
    int HitFigureIndex() const { return area_->HitIndex(); }
    std::vector<TBndContainer>& GetZoomHistory() { return area_->ZoomHistory(); }
    int& GetZoomHistoryIndex() { return area_->ZoomHistoryIndex(); }
    void SetStoreFigures(bool on) { area_->StoreFigures = on; }
    bool GetStoreFigures() const { return area_->StoreFigures; }

    // ------------------------------------------------------ plot objects --
    void AddCurve(const long double* xs, const long double* ys, std::int32_t n) { area_->AddCurve(xs, ys, n); }
    // While the OpenGL view is shown, the surface goes there; otherwise (also
    // when there is no view) into the graph area.
    void AddMap(const long double* values, std::int32_t nx, long double xmin, long double xmax, long double ymin,
                long double ymax, std::int32_t ny);
    void AddPoint(long double x, long double y) { area_->AddPoint(x, y); }
    void PutPoint(long double x, long double y) { area_->PutPoint(x, y); }
    void AddCouple(long double x1, long double y1, long double x2, long double y2)
    {
        area_->AddCouple(x1, y1, x2, y2);
    }
    void DeletePlotObject(int n) { area_->DeletePlotObject(n); }
    // Back to the graph (from the browser), everything removed, the OpenGL
    // view cleared too.
    void ClearGraph();
    void Redraw() { area_->Redraw(); }

    // ----------------------------------------------------------- figures --
    void AddLine(long double x1, long double y1, long double x2, long double y2) { area_->AddLine(x1, y1, x2, y2); }
    void AddRotatedLine(long double x1, long double y1, long double x2, long double y2, long double angle,
                        long double rx, long double ry)
    {
        area_->AddRotatedLine(x1, y1, x2, y2, angle, rx, ry);
    }
    void AddArrow(long double x1, long double y1, long double x2, long double y2) { area_->AddArrow(x1, y1, x2, y2); }
    void AddFloodFill(long double x, long double y) { area_->AddFloodFill(x, y); }
    void AddEllipse(long double cx, long double cy, long double w, long double h) { area_->AddEllipse(cx, cy, w, h); }
    void AddRotatedEllipse(long double cx, long double cy, long double w, long double h, long double degrees,
                           long double rx, long double ry)
    {
        area_->AddRotatedEllipse(cx, cy, w, h, degrees, rx, ry);
    }
    void AddRotatedCircle(long double x, long double y, long double d, long double rx, long double ry,
                          long double angle)
    {
        area_->AddRotatedCircle(x, y, d, rx, ry, angle);
    }
    void AddRectangle(long double cx, long double cy, long double w, long double h)
    {
        area_->AddRectangle(cx, cy, w, h);
    }
    void AddRotatedRectangle(long double cx, long double cy, long double w, long double h, long double angle,
                             long double rx, long double ry)
    {
        area_->AddRotatedRectangle(cx, cy, w, h, angle, rx, ry);
    }
    void AddRoundRect(long double cx, long double cy, long double w, long double h, long double cw, long double ch)
    {
        area_->AddRoundRect(cx, cy, w, h, cw, ch);
    }
    void AddPolygon(const long double* xs, const long double* ys, std::int32_t n) { area_->AddPolygon(xs, ys, n); }
    void AddRotatedPolygon(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                           long double rx, long double ry)
    {
        area_->AddRotatedPolygon(xs, ys, n, angle, rx, ry);
    }
    void AddPolyLine(const long double* xs, const long double* ys, std::int32_t n) { area_->AddPolyLine(xs, ys, n); }
    void AddRotatedPolyLine(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                            long double rx, long double ry)
    {
        area_->AddRotatedPolyLine(xs, ys, n, angle, rx, ry);
    }
    // Width and height are taken as their absolute values.
    void AddArc(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddChord(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddPie(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddRotatedArc(long double cx, long double cy, long double w, long double h, long double a, long double b,
                       long double angle, long double rx, long double ry)
    {
        area_->AddRotatedArc(cx, cy, w, h, a, b, angle, rx, ry);
    }
    void AddRotatedChord(long double cx, long double cy, long double w, long double h, long double a, long double b,
                         long double angle, long double rx, long double ry)
    {
        area_->AddRotatedChord(cx, cy, w, h, a, b, angle, rx, ry);
    }
    void AddRotatedPie(long double cx, long double cy, long double w, long double h, long double a, long double b,
                       long double angle, long double rx, long double ry)
    {
        area_->AddRotatedPie(cx, cy, w, h, a, b, angle, rx, ry);
    }
    void AddPicture(const std::string& fileName, TColor transparent, long double x1, long double y1, long double x2,
                    long double y2)
    {
        area_->AddPicture(fileName, transparent, x1, y1, x2, y2);
    }
    void AddText(const std::string& text, long double x, long double y) { area_->AddText(text, x, y); }
    void AddRotatedText(const std::string& text, long double x, long double y, long double rx, long double ry,
                        long double angle)
    {
        area_->AddRotatedText(text, x, y, rx, ry, angle);
    }

    // -------------------------------------------------------- collection --
    int ObjectCount() const { return area_->ObjectCount(); }
    void DeleteFigure(int i) { area_->DeleteFigure(i); }
    void BeginReplaceFigures(int from, int to) { area_->BeginReplaceFigures(from, to); }
    void EndReplaceFigures() { area_->EndReplaceFigures(); }
    void HideFigures(int from, int to) { area_->HideFigures(from, to); }
    void ShowFigures(int from, int to) { area_->ShowFigures(from, to); }
    void MoveFigures(int from, int to, long double dx, long double dy) { area_->MoveFigures(from, to, dx, dy); }

    // -------------------------------------------- styles and colour lists --
    // Plot styles 0..3; other values are refused (false).
    bool SetPlotStyle(int style) { return area_->SetPlotStyle(style); }
    void SetMarkerShape(int shape);
    void SetMarkerFilled(bool on) { area_->CurrentPlotStyle.Filled = on; }
    // Size of style slot k - 1 for k = 1..4.
    void SetStyleSize(int k, std::int32_t size);
    // 1..4 slot colours, 5 solid, 6 grid, any other the column-surface colour.
    TColor GetColorByIndex(int k) const;
    // 1..4 slot colours (their automatic colour off), 5 solid (and the OpenGL
    // view's front colour while shown), 6 grid, 7 column; other k nothing.
    void SetColorByIndex(int k, TColor c);
    // The automatic colour of slot k = 0..3.
    void SetAutoColor(int k, bool on);
    void ResetColorList(int k) { area_->ResetColorList(k); }
    void SetColorList(int k, std::vector<TColor> colours) { area_->SetWorkingList(k, std::move(colours)); }
    void SetMapStyle(int value);
    void SetSurfaceStyleByIndex(int value);
    // Surface view 0..3 (other values are refused: false).
    bool SetViewByIndex(int v);
    void SetSideByIndex(int s);
    void SetOpenGlBackColor(TColor c);
    void SetBoundsSource(int value);

    // ------------------------------------------------------- figure style --
    long double GetFigPenWidth() const { return area_->CurrentFigureStyle.PenWidth; }
    void SetFigPenWidth(long double w) { area_->CurrentFigureStyle.PenWidth = w; }
    long double GetFigFontSize() const { return area_->CurrentFigureStyle.FontHeight; }
    void SetFigFontSize(long double h) { area_->CurrentFigureStyle.FontHeight = h; }
    TColor GetFigPenColor() const { return area_->CurrentFigureStyle.PenColor; }
    void SetFigPenColor(TColor c) { area_->CurrentFigureStyle.PenColor = c; }
    TColor GetFigBrushColor() const { return area_->CurrentFigureStyle.BrushColor; }
    void SetFigBrushColor(TColor c) { area_->CurrentFigureStyle.BrushColor = c; }
    std::uint8_t GetFigBrushStyle() const { return static_cast<std::uint8_t>(area_->CurrentFigureStyle.BrushStyle); }
    void SetFigBrushStyle(std::uint8_t s) { area_->CurrentFigureStyle.BrushStyle = BrushStyleFromNumber(s); }
    std::string GetFigFontName() const { return area_->CurrentFigureStyle.FontName; }
    void SetFigFontName(const std::string& n) { area_->CurrentFigureStyle.FontName = n; }

    // -------------------------------------------------------------- axes --
    // Getters and SetAxisAutoExponent: 1 X, 2 Y, any other Z.
    // SetAxisExponent and SetAxisLabelWidth: 1, 2, 3 only. The logarithmic
    // flag: 1 X, any other Y.
    std::int32_t GetAxisExponent(int axis) const { return area_->GetAxisExponent(axis); }
    void SetAxisExponent(int axis, std::int32_t e);
    void SetAxisAutoExponent(int axis, bool on) { area_->SetAxisAutoExponent(axis, on); }
    std::int32_t GetAxisLabelWidth(int axis) const { return area_->GetAxisLabelWidth(axis); }
    void SetAxisLabelWidth(int axis, std::int32_t w);
    bool GetAxisLog(int axis) const { return area_->GetAxisLog(axis == 1 ? 1 : 2); }
    void SetAxisLog(int axis, bool on) { area_->SetAxisLog(axis == 1 ? 1 : 2, on); }

    // ---------------------------------------------------- the OpenGL view --
    bool GlHidden() const { return glHidden_; }
    TOpenGlView* GlFrame() const { return gl_.get(); }
    void CreateOpenGl();
    void FreeOpenGl();
    void ShowOpenGl();
    void HideOpenGl();
    void SaveOpenGl();
    void SetOpenGlAngles(long double a1, long double a2, long double a3);
    void SetOpenGlScales(long double s1, long double s2, long double s3);
    void SetOpenGlBlackStyle();
    void RestoreOpenGlStyle();
    void PrintOpenGl();

    // ------------------------------------------------- graph and browser --
    TGrMode GetGrMode() const { return mode_; }
    void SetGrMode(TGrMode m)
    {
        if (m != mode_) SwitchGrMode(m);
    }
    // Media mode shows the browser in the graph's place (when there is one),
    // graph mode the graph; the mode is stored in any case.
    void SwitchGrMode(TGrMode m);
    bool HasBrowser() const { return browser_; }
    // A new browser (an existing one is closed first, which returns to the
    // graph); the mode stays.
    void CreateBrowser();
    void CloseBrowser();
    void ShowBrowser() { SwitchGrMode(TGrMode::MediaMode); }
    void ShowGraph() { SwitchGrMode(TGrMode::GraphMode); }

protected:
    // The window's side (the Qt widget overrides them; headless they do
    // nothing).
    virtual void RepaintWindow() {}
    // Shows the page of the mode, or of the OpenGL view while it is shown.
    virtual void ShowPage() {}
    virtual std::unique_ptr<TOpenGlView> MakeOpenGlView();
    virtual void OpenGlViewFreed() {}
    virtual void BrowserChanged() {}
    // Prints the picture (none: only the page's black pixel) on one page;
    // headless there is no printer (std::runtime_error).
    virtual void PrintImage(KImage* image, TPixelFormat format);
    // The graph area was replaced (by CloneInto).
    virtual void AreaReplaced() {}

    bool GlShown() const { return gl_ && !glHidden_; }

private:
    template <class F> void Gl(F&& f);

    std::unique_ptr<TGraphArea> area_;
    TColor color_ = clWhite;
    TFontSpec font_;
    std::unique_ptr<TOpenGlView> gl_;
    bool glHidden_ = true;
    bool browser_ = false;
    TGrMode mode_ = TGrMode::GraphMode;
};

// The component that graph commands address; none at start. A component
// that is destroyed while it is the current one leaves none.
TKivrelGraph* CurrentGraph();
void SetCurrentGraph(TKivrelGraph* graph);

} // namespace kv
