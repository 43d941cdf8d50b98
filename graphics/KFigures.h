#pragma once
// Vector figures: lines, arrows, pictures, flood fills, ellipses, rectangles,
// rounded rectangles, arcs, pies, chords, polygons, polylines, texts and
// their rotated kinds. Figures live in world coordinates; each projects
// itself through the plot area, paints with the canvas, answers a hit test in
// world coordinates, moves by a world offset and clones itself. Beside them
// stand the drawing helpers for rotated shapes, sampled arcs and arrow heads.
//
// Angles are radians, counter-clockwise with y upwards, except the rotated
// ellipse, whose angle is kept in degrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/KPlot2d.h"

namespace kv {

// The style of one figure.
struct TCanvasSettings {
    // World length along x (converted with the x scale, at least 1 pixel); a
    // negative value -n is n pixels. For texts: above 0 makes the font bold.
    long double PenWidth = 0.0L;
    // World length along y; 0 or less leaves the font height unchanged.
    long double FontHeight = 0.0L;
    TColor PenColor = clBlack;
    TColor BrushColor = clBlack;
    TBrushStyle BrushStyle = TBrushStyle::Solid;
    std::string FontName; // empty leaves the canvas font unchanged
};

struct TWorldPoint {
    long double x = 0.0L, y = 0.0L;
};
using PointArray = std::vector<TWorldPoint>;

// ---------------------------------------------------------------- helpers --

long double RotateX(long double x, long double y, long double a);
long double RotateY(long double x, long double y, long double a);
// The points of an ellipse of width w and height h around (0, 0) between the
// angles a and b (a <= b), counter-clockwise, sampled with n points a half.
// A sweep of a whole turn or more gives the whole ellipse (closed: the first
// point again at the end); a sweep across direction 0 runs through it.
PointArray ArcPoints(int n, long double w, long double h, long double a, long double b);
// Where the ray from the centre at the angle leaves the ellipse (semi-axes a,
// b); the centre when both are 0.
TWorldPoint EllipsePointAtAngle(long double cx, long double cy, long double a, long double b, long double angle);
// Direction of (x, y) from (cx, cy) in [0, 2 pi); 0 for the centre itself.
long double DirectionAngle(long double cx, long double cy, long double x, long double y);
// Within tol / 2 of the segment (across it, between its ends) or within tol
// of an end.
bool NearSegment(long double x, long double y, long double x1, long double y1, long double x2, long double y2,
                 long double tol);
bool InEllipse(long double x, long double y, long double cx, long double cy, long double ax, long double ay);
// The direction of P from C lies in the counter-clockwise sweep from S to E;
// `whole` is a sweep of a full turn.
bool AngleWithin(long double cx, long double cy, const TWorldPoint& s, const TWorldPoint& e, long double px,
                 long double py, bool whole = false);

// Pixel-space helpers (y downwards; rotation counter-clockwise on screen).
// The ellipse of semi-axes a, b around centre, turned about rot by the angle
// (radians), as one filled polygon; at most kMaxEllipseSamples points a half.
inline constexpr int kMaxEllipseSamples = 2048;
void DrawRotatedEllipse(KCanvas& c, TPoint centre, int a, int b, TPoint rot, long double angle);
TPoint RotatePixel(TPoint p, TPoint rot, long double angle);
void DrawRotatedText(KCanvas& c, const std::string& text, TPoint corner, TPoint rot, long double angle);
// Shaft from the tail to tail + (dx, dy) with two barbs at the head.
void DrawArrow(KCanvas& c, TPoint tail, int dx, int dy);
// Barb length of an arrow of len pixels.
int ArrowBarbLength(int len);

// ---------------------------------------------------------------- figures --

class TGFig : public TFigure {
public:
    TCanvasSettings Settings;
    // The last projection succeeded (a world point without a pixel, such as
    // a negative value on a logarithmic axis, leaves the figure unpainted).
    bool Projected = false;

    void ApplyStyle(TPlotArea& area) override;
    void Project(TPlotArea&) override {}
    void Paint(TPlotArea&) override {}
    void MoveBy(long double, long double) override {}
    long double AnchorX() const override;
    long double AnchorY() const override;
    std::unique_ptr<TGObject> Clone() const override;

    // max(world length of 3 pixels along x, pen width).
    long double HitTolerance(const TPlotArea& area) const;
    // (pen width div 2) + 1 of the canvas pen.
    static std::int32_t Margin(const KCanvas& c) { return c.Pen.Width / 2 + 1; }
};

class TGLine : public TGKind<TGLine, TGFig> {
public:
    long double x1 = 0.0L, y1 = 0.0L, x2 = 0.0L, y2 = 0.0L;
    std::int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;

    std::string KindName() const override { return "Line"; }
    long double AnchorX() const override { return x1; }
    long double AnchorY() const override { return y1; }
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGArrow : public TGKind<TGArrow, TGLine> {
public:
    std::string KindName() const override { return "Arrow"; }
    void Paint(TPlotArea& area) override;
};

class TGPicture : public TGKind<TGPicture, TGLine> {
public:
    std::string LoadedFileName, FileName;
    std::unique_ptr<KImage> Picture;
    TColor TransparentColor = 0;

    std::string KindName() const override { return "Picture"; }
    // Loads the file on first use (and when the name changed); the picture
    // loader's error (EInvalidGraphic, EInOutError) passes to the caller.
    void Paint(TPlotArea& area) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGFillArea : public TGKind<TGFillArea, TGFig> {
public:
    long double x = 0.0L, y = 0.0L;
    std::int32_t px = 0, py = 0;

    std::string KindName() const override { return "FloodFill"; }
    // A flood fill has no anchor; its seed point stands in.
    bool HasAnchor() const override { return false; }
    long double AnchorX() const override { return x; }
    long double AnchorY() const override { return y; }
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGEllipse : public TGKind<TGEllipse, TGFig> {
public:
    long double cx = 0.0L, cy = 0.0L, width = 0.0L, height = 0.0L;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    std::string KindName() const override { return "Ellipse"; }
    long double AnchorX() const override { return cx; }
    long double AnchorY() const override { return cy; }
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGRotatedEllipse : public TGKind<TGRotatedEllipse, TGEllipse> {
public:
    long double angle = 0.0L; // degrees
    long double rcx = 0.0L, rcy = 0.0L;
    std::int32_t pcx = 0, pcy = 0, semiX = 0, semiY = 0, prx = 0, pry = 0;

    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGRectangle : public TGKind<TGRectangle, TGEllipse> {
public:
    std::string KindName() const override { return "Rectangle"; }
    void Paint(TPlotArea& area) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
};

class TGRoundRect : public TGKind<TGRoundRect, TGRectangle> {
public:
    long double cornerWidth = 0.0L, cornerHeight = 0.0L;
    std::int32_t pcw = 0, pch = 0;

    std::string KindName() const override { return "RoundRect"; }
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGArc : public TGKind<TGArc, TGEllipse> {
public:
    long double startAngle = 0.0L, endAngle = 0.0L;
    std::int32_t psx = 0, psy = 0, pex = 0, pey = 0, pendX = 0, pendY = 0;

    std::string KindName() const override { return "Arc"; }
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;

protected:
    // The sweep is a whole turn or more.
    bool WholeTurn() const;
    TWorldPoint StartPoint() const;
    TWorldPoint EndPoint() const;
    // Inside the outer ellipse, outside the inner one (ring of width t).
    bool InRing(long double x, long double y, long double t) const;
};

class TGPie : public TGKind<TGPie, TGArc> {
public:
    std::string KindName() const override { return "Pie"; }
    void Paint(TPlotArea& area) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
};

class TGChord : public TGKind<TGChord, TGArc> {
public:
    std::string KindName() const override { return "Chord"; }
    void Paint(TPlotArea& area) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
};

class TGPolygon : public TGKind<TGPolygon, TGFig> {
public:
    std::int32_t count = 0;
    PointArray points;
    std::vector<TPoint> pixels;

    void SetPoints(const long double* xs, const long double* ys, std::int32_t n);
    std::string KindName() const override { return "Polygon"; }
    long double AnchorX() const override;
    long double AnchorY() const override;
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGPolyLine : public TGKind<TGPolyLine, TGPolygon> {
public:
    std::string KindName() const override { return "PolyLine"; }
    void Paint(TPlotArea& area) override;
};

class TGRotatedArc : public TGKind<TGRotatedArc, TGPolygon> {
public:
    std::string KindName() const override { return "Arc"; }
    void Paint(TPlotArea& area) override;
};

class TGText : public TGKind<TGText, TGFig> {
public:
    long double x = 0.0L, y = 0.0L; // top-left corner
    std::int32_t px = 0, py = 0, textWidth = 0, textHeight = 0;
    std::string text;

    std::string KindName() const override { return "Text"; }
    long double AnchorX() const override { return x; }
    long double AnchorY() const override { return y; }
    void ApplyStyle(TPlotArea& area) override;
    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    void MoveBy(long double dx, long double dy) override;
    // Measured in the figure's own font.
    bool HitTest(TPlotArea& area, long double x, long double y) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TGRotatedText : public TGKind<TGRotatedText, TGText> {
public:
    long double rcx = 0.0L, rcy = 0.0L;
    std::int32_t prx = 0, pry = 0;
    long double angle = 0.0L; // radians

    void Project(TPlotArea& area) override;
    void Paint(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;
};

// Escapement (tenths of a degree) of an angle in radians.
int EscapementOf(long double angle);

} // namespace kv
