#pragma once
// TFigure, the base of plot objects and vector figures with its drawing
// protocol (apply the style, project world to pixels, paint), and the
// two-dimensional plot objects: points, point pairs and curves, drawn as
// connected segments, markers, columns or three-dimensional columns.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/KPlotArea.h"

namespace kv {

class TFigure : public TGObject {
public:
    // Set at the end of every Draw; a drawn figure can be painted again from
    // its last projection (RedrawFigure).
    bool Drawn = false;
    // The name a program gives the object (empty at first).
    std::string Name;

    void Draw(TPlotArea& area) override;
    virtual std::string KindName() const = 0;
    // The figure's first world point. Figures without one (plot objects, the
    // flood fill) say so through HasAnchor.
    virtual bool HasAnchor() const { return true; }
    virtual long double AnchorX() const = 0;
    virtual long double AnchorY() const = 0;
    virtual void ApplyStyle(TPlotArea& area) = 0;
    virtual void Project(TPlotArea& area) = 0;
    virtual void Paint(TPlotArea& area) = 0;
    virtual void MoveBy(long double dx, long double dy) = 0;
    virtual bool HitTest(TPlotArea& area, long double x, long double y);
};

// ApplyStyle and Paint, without projecting again.
void RedrawFigure(TFigure& figure, TPlotArea& area);

// The style block of a plot object (copied in from the graph's current
// style). Style: 0 segments, 1 markers, 2 columns, 3 three-dimensional
// columns; any other value draws nothing (4: a point that only moves the pen).
struct TPlotStyle {
    long double SizePercent = 0.0L;
    std::int32_t SizePixels = 0;
    TColor Color = 0;
    std::uint8_t Style = 0;
    std::uint8_t Shape = 0;
    bool Filled = false;
    std::int32_t LineWidth = 0;
};

struct TMargins {
    std::int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
};

class TPlot2dObject : public TFigure, public TPlotStyle {
public:
    std::int32_t PixelSize = 0;
    std::int32_t BaselineRow = 0;

    bool HasAnchor() const override { return false; }
    long double AnchorX() const override;
    long double AnchorY() const override;
    void ApplyStyle(TPlotArea& area) override;
    virtual std::int32_t MarkerSize(TPlotArea& area);
    virtual void GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const = 0;
    std::unique_ptr<TGObject> Clone() const override;

    TPlotStyle& StyleBlock() { return *this; }
    const TPlotStyle& StyleBlock() const { return *this; }

    // Paints one piece in pixels; x = MaxInt paints nothing, prevX = MaxInt
    // means there is no previous point.
    void DrawPoint(TPlotArea& area, std::int32_t prevX, std::int32_t prevY, std::int32_t x, std::int32_t y);

private:
    void DrawMarker(KCanvas& c, std::int32_t x, std::int32_t y, std::int32_t s);
    void ColumnBands(TPlotArea& area, std::int32_t left, std::int32_t right, bool cutTop, bool cutBottom,
                     std::int32_t top, std::int32_t bottom);
};

// Margins (pixels) that keep markers and columns of the object uncut.
void PlotMargins(TPlot2dObject& object, TPlotArea& area, TMargins& margins);

// The two points of a point or a couple, in world and pixel coordinates.
class TPlotPair : public TPlot2dObject {
public:
    long double X1 = 0.0L, Y1 = 0.0L, X2 = 0.0L, Y2 = 0.0L;
    std::int32_t PX1 = 0, PY1 = 0, PX2 = 0, PY2 = 0;

    // A point of the wrong sign on a logarithmic axis puts all four pixels
    // at -100.
    void Project(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TPoint2d : public TGKind<TPoint2d, TPlotPair> {
public:
    // (X2, Y2) is the point, (X1, Y1) the point added before it.
    std::string KindName() const override { return "Point"; }
    void Paint(TPlotArea& area) override;
    void GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const override;
};

// Two points that are opposite corners of a frame.
class TCouple2d : public TGKind<TCouple2d, TPlotPair> {
public:
    // A couple has no kind name of its own.
    std::string KindName() const override { return std::string(); }
    void Paint(TPlotArea& area) override;
    void GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const override;
};

class TCurve2d : public TGKind<TCurve2d, TPlot2dObject> {
public:
    std::vector<long double> XValues, YValues;
    std::int32_t Count = 0;
    std::vector<std::int32_t> PixelX, PixelY;
    std::int32_t PixelCount = 0;

    // Copies n points.
    void SetPoints(const long double* xs, const long double* ys, std::int32_t n);

    std::string KindName() const override { return "Curve"; }
    std::int32_t MarkerSize(TPlotArea& area) override;
    void ApplyStyle(TPlotArea& area) override;
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    void GetBounds(long double& xmin, long double& xmax, long double& ymin, long double& ymax) const override;
    std::unique_ptr<TGObject> Clone() const override;

private:
    std::int32_t columnWidth_ = -1; // of the last projection
};

} // namespace kv
