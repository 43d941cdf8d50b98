#pragma once
// TGraphArea, the two-dimensional graph control: one graph (axes, titles and
// the colour-scale axis), the ordered collection of plot objects and stored
// vector figures, and the two pictures they are painted on: the back bitmap
// (the whole picture; the screen is a copy of it) and the figure bitmap (one
// pixel larger than the plot area each way), which takes the figures drawn
// once without being kept.
//
// This class is the control's whole logic, plain C++: the change flags and
// the dirty rectangle, layout and autoscaling, the adders and the edits of
// the figure list, the zoom history, mouse events in world coordinates, the
// rubber band, the clone and the BMP output. What it shows goes to a screen
// (TGraphAreaScreen) that a widget implements; without one it draws into its
// bitmaps only, which is how the tests and headless runs use it.
//
// Pictures come from an image factory: the Qt widget makes QImage pictures,
// the default makes recording pictures (platform/KRecordingCanvas.h).
//
// All world coordinates are 80-bit reals; pixels are integers relative to the
// control's top-left corner, y downwards. Colours are platform colours.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files/Utils_file.h"
#include "graphics/KFigures.h"
#include "graphics/KGraph.h"
#include "graphics/KMaps.h"
#include "graphics/KPlot2d.h"

namespace kv {

// ----------------------------------------------------------- mouse events --

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                             ssDouble = 64;

// Every event is raised with the graph component that owns the area as its
// sender (TGraphArea::Sender).
using TNotifyEvent = std::function<void(void* sender)>;
using TAxesMouseDown = std::function<void(void* sender, TMouseButton, TShiftState, long double x, long double y)>;
using TAxesMouseMove = std::function<void(void* sender, TShiftState, long double x, long double y)>;
using TMouseEvent = std::function<void(void* sender, TMouseButton, TShiftState, int x, int y)>;
using TMouseMoveEvent = std::function<void(void* sender, TShiftState, int x, int y)>;

using TImageFactory = std::function<std::unique_ptr<KImage>(int width, int height)>;
// Recording pictures (the default).
TImageFactory RecordingImageFactory();

// ------------------------------------------------------------------ screen --

class TGraphAreaScreen {
public:
    virtual ~TGraphAreaScreen() = default;
    // The part r of image (all of it when IsWholeDirtyRect(r)) is to be shown
    // at the same place on the screen; a null image means the control shows
    // only its colour.
    virtual void Show(KImage* image, const TRect& r) = 0;
    // The rubber band started, moved or ended (it is drawn over the picture).
    virtual void RubberBandChanged() {}
    // A message was queued (TGraphArea::TakeMessages); show it later, never
    // while painting.
    virtual void MessageQueued() {}
    // The save dialog of "Save image as": false when the user cancelled.
    virtual bool AskImageFileName(std::string& path) { (void)path; return false; }
};

// -------------------------------------------------------------- the area --

// Size and colour of the plot objects of one style (segments, markers,
// columns, three-dimensional columns).
struct TPlotStyleSlot {
    std::int32_t Size = 0; // below 0: -tenths of a percent; else pixels (0 the default)
    TColor Color = clGreen;
    bool Automatic = true;  // each new curve advances the colour through the slot's list
};

// The default palettes.
const std::vector<TColor>& CurvePalette();   // 14 colours, green first
const std::vector<TColor>& MapPalette();     // 16 colours
const std::vector<TColor>& ContourPalette(); // 21 colours
// The entry after colour in the list (the last entry is not searched); the
// first entry when colour is not there or the list has one entry.
TColor NextColor(const std::vector<TColor>& list, TColor colour);
// Equal ends apart: min - |min| 1e-6 and max + |max| 1e-6; both 0 become
// -1e-4000 and 1e-4000.
void WidenEmptyRange(long double& min, long double& max);

// Bound indices.
inline constexpr int kXMin = 0, kXMax = 1, kYMin = 2, kYMax = 3, kZMin = 4, kZMax = 5;

class TGraphArea {
public:
    explicit TGraphArea(TImageFactory factory = RecordingImageFactory());
    ~TGraphArea();
    TGraphArea(const TGraphArea&) = delete;
    TGraphArea& operator=(const TGraphArea&) = delete;

    // ---------------------------------------------------------- control --
    // The sender of every event (the owning component).
    void* Sender = nullptr;
    void SetScreen(TGraphAreaScreen* screen) { screen_ = screen; }
    TGraphAreaScreen* Screen() const { return screen_; }
    const TImageFactory& ImageFactory() const { return factory_; }
    // The control's client size; a change is a full recompute, drawn at the
    // next Redraw or paint.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The control colour (taken from the component) and font.
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const TFontSpec& Font() const { return font_; }
    void SetFont(const TFontSpec& f);

    // ----------------------------------------------------------- drawing --
    // Brings the back bitmap up to date by the change flags and shows the
    // dirty rectangle (or all) on the screen.
    void Redraw();
    // The paint of the widget: the back bitmap brought up to date as for a
    // full copy; a pending partial update survives. The widget then draws
    // ShownImage() (or fills with Color() when there is none).
    void Paint();
    // The picture last shown: the back bitmap when axes are shown or objects
    // present, else the figure bitmap when figures were drawn into it, else
    // none.
    KImage* ShownImage() const { return shown_; }
    KImage* BackBitmap() const { return back_.get(); }
    KImage* FigureBitmap() const { return figure_.get(); }
    bool FullRecomputeDue() const { return fullRecompute_; }
    bool ContentsChanged() const { return contentsChanged_; }
    bool ObjectsAdded() const { return objectsAdded_; }
    const TRect& DirtyRectangle() const { return dirty_; }

    // Messages that drawing wants shown (the logarithmic-scale notices, a
    // failure while painting), in order; taking them empties the queue.
    std::vector<std::string> TakeMessages();
    bool HasMessages() const { return !messages_.empty(); }

    // ------------------------------------------------------------ bounds --
    // index 0..5 = xmin, xmax, ymin, ymax, zmin, zmax; other indices do
    // nothing (and read 0).
    long double GetBound(int index) const;
    void SetBound(int index, long double value);
    bool GetAutoBound(int index) const;
    void SetAutoBound(int index, bool on);
    std::uint8_t BoundsSource() const { return boundsSource_; }
    void SetBoundsSource(std::uint8_t n);

    // -------------------------------------------------------------- axes --
    // Axis and title index 1 X, 2 Y, any other the Z colour-scale axis.
    TAxis& Axis(int index) const;
    TAxisTitle& Title(int index) const;
    TColor GetAxisColor(int index) const { return Axis(index).Color; }
    void SetAxisColor(int index, TColor c) { Axis(index).Color = c; }
    TColor AxesColor() const { return GetAxisColor(1); }
    void SetAxesColor(TColor c);
    std::int32_t GetAxisExponent(int index) const { return Axis(index).Exponent; }
    void SetAxisExponent(int index, std::int32_t e) { Axis(index).SetExponent(e); }
    bool GetAxisAutoExponent(int index) const { return Axis(index).AutoExponent; }
    void SetAxisAutoExponent(int index, bool on) { Axis(index).AutoExponent = on; }
    bool GetAxisLog(int index) const { return Axis(index).Logarithmic; }
    void SetAxisLog(int index, bool on);
    std::int32_t GetAxisLabelWidth(int index) const { return Axis(index).LabelChars; }
    void SetAxisLabelWidth(int index, std::int32_t w) { Axis(index).LabelChars = w; }
    TColor GetTitleColor(int index) const { return Title(index).Color; }
    void SetTitleColor(int index, TColor c) { Title(index).Color = c; }
    TColor TitlesColor() const { return GetTitleColor(1); }
    void SetTitlesColor(TColor c);
    std::string GetTitle(int index) const;
    void SetTitle(int index, const std::string& text);
    TGridMode ScaleGrid() const { return graph_->Graph2d->ScaleGrid; }
    void SetScaleGrid(TGridMode m);
    bool VerticalYTitle() const { return graph_->Graph2d->VerticalYTitle; }
    void SetVerticalYTitle(bool on);
    // The figure pen colour; setting it also colours style slot 0 and grid
    // surfaces.
    TColor PenColor() const { return CurrentFigureStyle.PenColor; }
    void SetPenColor(TColor c);
    // The figure brush colour; setting it also colours slots 1..3 and solid
    // and column surfaces.
    TColor BrushColor() const { return CurrentFigureStyle.BrushColor; }
    void SetBrushColor(TColor c);
    bool MonochromeMode() const { return monochrome_; }
    void SetMonochromeMode(bool on);

    // -------------------------------------------------------- collection --
    // Frees everything in the collection; the axes go, a full recompute is
    // due, automatic slot colours start at green again, the zoom history is
    // reset. The insertion index stays.
    void ClearGraph();
    TFigure* FirstPlotObject() const;
    TFigure* LastPlotObject() const;
    int ObjectCount() const { return static_cast<int>(collection_->Items.size()); }
    // Entry i (1-based), or nullptr.
    TFigure* Entry(int i) const;
    // 0 nothing, 1 two-dimensional plot, 2 map, 3 surface.
    std::uint8_t ContentKind() const { return contentKind_; }
    TPlot2dObject* FirstPlotReference() const { return firstPlot_; }
    TPlot3dObject* MapReference() const { return map_; }
    TPoint2d* LastPointReference() const { return lastPoint_; }
    bool AxesShown() const { return axesShown_; }
    bool ObjectsPresent() const { return objectsPresent_; }
    bool FigureBitmapUsed() const { return figureBitmapUsed_; }
    bool AxesLaidOut() const { return axesLaidOut_; }

    // ----------------------------------------------------- plot objects --
    void AddCurve(const long double* xs, const long double* ys, std::int32_t n);
    void AddPoint(long double x, long double y);
    // A point that takes part in autoscaling and is not drawn (style 4).
    void PutPoint(long double x, long double y);
    void AddCouple(long double x1, long double y1, long double x2, long double y2);
    // values: nx * ny reals, x index fastest.
    void AddMap(const long double* values, std::int32_t nx, long double xmin, long double xmax, long double ymin,
                long double ymax, std::int32_t ny);
    // The n-th plot object (curves, points, couples, maps, surfaces; 1-based).
    void DeletePlotObject(int n);
    // Working list k (0..3 the curve lists of the slots, 4 the map list, 5
    // the contour list) back to its palette; other k nothing.
    void ResetColorList(int k);
    const std::vector<TColor>& WorkingList(int k) const;
    // Working list k (0..5) replaced by colours (an empty list is refused,
    // since the colour cycles need an entry); other k nothing.
    void SetWorkingList(int k, std::vector<TColor> colours);

    // Style of the plot objects added next. Plot styles 0..3 (segments,
    // markers, columns, three-dimensional columns); other values are
    // refused (false), since they have no style slot.
    TPlotStyle CurrentPlotStyle;
    bool SetPlotStyle(int style);
    std::array<TPlotStyleSlot, 4> Slots;
    TColor SolidSurfaceColor = clGreen, GridSurfaceColor = clLime, ColumnSurfaceColor = clGreen;
    // 1 colour maps, 2 contour lines, 3 and more column surfaces, other
    // values surfaces.
    std::uint8_t MapPaletteChoice = 0;
    std::uint8_t SurfaceStyle = 0; // 0 solid, 1 grid
    // Surface view 0..3 (other values are refused).
    std::uint8_t SurfaceView() const { return surfaceView_; }
    bool SetSurfaceView(int v);
    bool SurfaceDepthRight = true;

    // ----------------------------------------------------------- figures --
    TCanvasSettings CurrentFigureStyle;
    // Figures are stored (true) or drawn once into the figure bitmap.
    bool StoreFigures = true;
    bool ClipFigures = true;
    bool ResetZoomOnAdd = true;
    // When above 0, new objects are inserted at this 1-based index, which
    // then advances.
    int InsertionIndex = 0;

    void AddLine(long double x1, long double y1, long double x2, long double y2);
    void AddRotatedLine(long double x1, long double y1, long double x2, long double y2, long double angle,
                        long double rx, long double ry);
    void AddArrow(long double x1, long double y1, long double x2, long double y2);
    void AddFloodFill(long double x, long double y);
    void AddEllipse(long double cx, long double cy, long double w, long double h);
    void AddRotatedEllipse(long double cx, long double cy, long double w, long double h, long double degrees,
                           long double rx, long double ry);
    void AddRotatedCircle(long double x, long double y, long double diameter, long double rx, long double ry,
                          long double angle);
    void AddRectangle(long double cx, long double cy, long double w, long double h);
    void AddRotatedRectangle(long double cx, long double cy, long double w, long double h, long double angle,
                             long double rx, long double ry);
    void AddRoundRect(long double cx, long double cy, long double w, long double h, long double cw, long double ch);
    void AddPolygon(const long double* xs, const long double* ys, std::int32_t n);
    void AddRotatedPolygon(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                           long double rx, long double ry);
    void AddPolyLine(const long double* xs, const long double* ys, std::int32_t n);
    void AddRotatedPolyLine(const long double* xs, const long double* ys, std::int32_t n, long double angle,
                            long double rx, long double ry);
    void AddArc(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddChord(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddPie(long double cx, long double cy, long double w, long double h, long double a, long double b);
    void AddRotatedArc(long double cx, long double cy, long double w, long double h, long double a, long double b,
                       long double angle, long double rx, long double ry);
    void AddRotatedChord(long double cx, long double cy, long double w, long double h, long double a, long double b,
                         long double angle, long double rx, long double ry);
    void AddRotatedPie(long double cx, long double cy, long double w, long double h, long double a, long double b,
                       long double angle, long double rx, long double ry);
    void AddPicture(const std::string& fileName, TColor transparent, long double x1, long double y1, long double x2,
                    long double y2);
    void AddText(const std::string& text, long double x, long double y);
    void AddRotatedText(const std::string& text, long double x, long double y, long double rx, long double ry,
                        long double angle);

    // Draws the figure with the current figure style into the figure
    // bitmap; the caller keeps it.
    void DrawFigureNow(TGFig& figure);
    // Forgets the figures drawn once: the next one starts from a figure
    // bitmap without them.
    void ForgetDrawnFigures() { figureBitmapUsed_ = false; }

    // ------------------------------------------------- figure-list edits --
    void MoveFigures(int from, int to, long double dx, long double dy);
    void DeleteFigure(int i);
    void BeginReplaceFigures(int from, int to);
    void EndReplaceFigures() { InsertionIndex = 0; }
    void HideFigures(int from, int to);
    void ShowFigures(int from, int to);

    // ------------------------------------------------ zoom and the mouse --
    bool MouseScaleEnabled = true;
    TNotifyEvent OnMouseScaleChanged, OnClick, OnDblClick;
    TAxesMouseDown OnAxesMouseDown, OnAxesMouseUp;
    TAxesMouseMove OnAxesMouseMove;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void Click();
    void DblClick();
    bool RubberBandActive() const { return band_; }
    // The band's corners: start and current (pixels).
    TRect RubberBand() const { return TRect{bandX1_, bandY1_, bandX2_, bandY2_}; }
    // 1-based position of the topmost figure under the last press, 0 none.
    int HitIndex() const { return hitIndex_; }

    std::vector<TBndContainer>& ZoomHistory() { return history_; }
    // The current 1-based history index (0 while empty); callers may change
    // it, and the zoom steps stay within the list whatever it is.
    int& ZoomHistoryIndex() { return historyIndex_; }
    void PushZoomHistory();
    void SaveHomeBounds();
    void ResetZoomHistory();
    bool ScaleBack();
    bool ScaleForward();
    bool ScaleReset();

    // Writes the shown picture as a 24-bit BMP file (a program name).
    // Nothing without a shown picture (false). EInOutError ("Output error:
    // <path>") when the file cannot be written.
    bool SaveImage(const std::string& path);
    // The save dialog of the screen, then SaveImage. False when nothing was
    // written (no picture, or the dialog was cancelled).
    bool SaveImageAs();

    // ------------------------------------------------------------- other --
    // A new area showing the same picture (no screen, the same factory).
    std::unique_ptr<TGraphArea> CloneArea() const;
    // The shown picture handed over (the area keeps an empty one); used by
    // RenderToBitmap of a clone that is freed afterwards.
    std::unique_ptr<KImage> DetachShownImage();
    // World coordinate of a control edge: 1 x of column 0, 2 y of row
    // height - 1, 3 x of column width - 1, 4 y of row 0; 0 otherwise.
    long double EdgeInWorld(int k) const;
    // 1 world x to column, 2 world y to row, 3 column round(v) to world x,
    // 4 row round(v) to world y; 0 otherwise (and for a value without a
    // pixel).
    long double ConvertCoordinate(int k, long double v) const;

    const TPlotArea& PlotArea() const { return plotArea_; }
    const TPlotArea& FrameArea() const { return frameArea_; }
    const TPlotArea& FigureArea() const { return figureArea_; }
    TGraph& Graph() const { return *graph_; }
    TGCollect& Collection() const { return *collection_; }

private:
    void Update();          // steps of Redraw before the copy to the screen
    void Present();
    void UpdateLayout();
    void LayoutWithAxes();
    void LayoutWithoutAxes();
    void FitFigureBitmap();
    void ClearFigureBitmap();
    void DrawContents();
    void RedrawContents();
    void DrawNewObjects();
    void ClipToPlot(KCanvas& c) const;
    void DrawGridLines(KCanvas& c);
    void MaskMonochrome();
    void MaskImage(KImage& image) const;
    void EnsureBack();
    void Queue(const std::string& text);

    void AddObject(std::unique_ptr<TFigure> object);
    void AddFigure(std::unique_ptr<TGFig> figure);
    // The new figure of a kind: a fresh one to store, or the prototype.
    template <class T> T& NewFigure(std::unique_ptr<TGFig>& keep, T* prototype);
    void Finish(std::unique_ptr<TGFig>& keep, TGFig& figure);
    void StylePlotObject(TPlot2dObject& object, bool advance);
    void AfterPlotObject(TPlot2dObject* object);
    void ForgetObject(const TGObject* object);
    void RemoveEntry(std::size_t index);
    void AddRotatedPoints(TGPolygon& polygon, const PointArray& points, long double angle, long double rx,
                          long double ry);
    void SetBoundsDirect(const TBndContainer& b);
    void ZoomChanged();

    TImageFactory factory_;
    TGraphAreaScreen* screen_ = nullptr;
    int width_ = 0, height_ = 0;
    TColor color_ = clWhite;
    TFontSpec font_;

    std::unique_ptr<TGraph> graph_;
    std::unique_ptr<TGCollect> collection_;
    TPlotArea plotArea_, frameArea_, figureArea_;
    std::unique_ptr<KImage> back_, figure_, monoFigure_;
    TMargins margins_;
    KImage* shown_ = nullptr;

    std::array<long double, 6> bounds_{-1.0L, 1.0L, -1.0L, 1.0L, -1.0L, 1.0L};
    std::array<bool, 6> auto_{true, true, true, true, true, true};
    std::uint8_t boundsSource_ = 0;
    std::array<long double, 4> homeBounds_{};
    std::array<bool, 4> homeAuto_{};

    bool fullRecompute_ = true, contentsChanged_ = false, objectsAdded_ = false;
    TRect dirty_ = EmptyDirtyRect();
    bool axesLaidOut_ = false, axesShown_ = false, objectsPresent_ = false, figureBitmapUsed_ = false;
    bool monochrome_ = false;
    std::uint8_t contentKind_ = 0;
    TPlot2dObject* firstPlot_ = nullptr;
    TPlot3dObject* map_ = nullptr;
    TPoint2d* lastPoint_ = nullptr;
    std::uint8_t surfaceView_ = 0;

    std::array<std::vector<TColor>, 6> lists_;

    struct TPrototypes;
    std::unique_ptr<TPrototypes> proto_;

    bool band_ = false;
    int bandX1_ = 0, bandY1_ = 0, bandX2_ = 0, bandY2_ = 0;
    int hitIndex_ = 0;
    std::vector<TBndContainer> history_;
    int historyIndex_ = 0;

    std::deque<std::string> messages_;
    std::string lastPaintError_;
};

} // namespace kv
