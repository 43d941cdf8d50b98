// Points, couples and curves: styles, markers, columns, sizes, margins,
// projection with clipping, clones.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "graphics/KPlot2d.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

struct Plot2dFixture : ::testing::Test {
    KRecordingCanvas canvas{500, 400};
    TPlotArea area;

    void SetUp() override
    {
        area.Canvas = &canvas;
        area.SurfaceWidth = 500;
        area.SurfaceHeight = 400;
        area.Left = 0;
        area.Right = 100;
        area.Top = 0;
        area.Bottom = 100;
        area.XMin = 0;
        area.XMax = 100;
        area.YMin = 0;
        area.YMax = 100;
    }
    // A point at (x, y) in pixels = world here (y up: row 100 - y).
    std::deque<TPoint2d> points;
    TPoint2d& Point(long double x, long double y, int style, int shape = 0, int size = 10, bool filled = true)
    {
        TPoint2d& p = points.emplace_back();
        p.X1 = p.X2 = x;
        p.Y1 = p.Y2 = y;
        p.Style = static_cast<std::uint8_t>(style);
        p.Shape = static_cast<std::uint8_t>(shape);
        p.SizePixels = size;
        p.Filled = filled;
        p.Color = clBlue;
        return p;
    }
    std::vector<int> Shape(int shape, bool filled = true)
    {
        canvas.ClearLog();
        TPoint2d& p = Point(50, 50, 1, shape, 10, filled);
        p.Draw(area);
        for (const auto& r : canvas.Records)
            if (r.Op == "Polygon" || r.Op == "Polyline" || r.Op == "Ellipse") return r.Args;
        return {};
    }
};

} // namespace

TEST_F(Plot2dFixture, MarkerShapesAtSizeTen)
{
    // The point is at pixel (50, 50); the box of size s starts at 50 - s / 2.
    EXPECT_EQ(Shape(0), (std::vector<int>{45, 45, 55, 55}));
    // A plus of size 9 (10 rounded to a multiple of 3), b = 3, box from 46.
    EXPECT_EQ(Shape(1), (std::vector<int>{46, 49, 49, 49, 49, 46, 52, 46, 52, 49, 55, 49, 55, 52, 52, 52, 52, 55,
                                          49, 55, 49, 52, 46, 52}));
    // A diamond of size 10, b = 5.
    EXPECT_EQ(Shape(2), (std::vector<int>{45, 50, 50, 45, 55, 50, 50, 55}));
    EXPECT_EQ(Shape(3), (std::vector<int>{45, 45, 55, 45, 55, 55, 45, 55}));
    EXPECT_EQ(Shape(4), (std::vector<int>{45, 55, 55, 55, 50, 45}));
    // A cross of size 12 (10 + 2), c = 3, d = 6, box from 44.
    EXPECT_EQ(Shape(5), (std::vector<int>{47, 50, 44, 47, 47, 44, 50, 47, 53, 44, 56, 47, 53, 50, 56, 53, 53, 56,
                                          50, 53, 47, 56, 44, 53}));
    EXPECT_EQ(Shape(6), (std::vector<int>{45, 45, 55, 45, 50, 55}));
    // Outlines repeat the first point at the end.
    const auto open = Shape(4, false);
    EXPECT_EQ(open, (std::vector<int>{45, 55, 55, 55, 50, 45, 45, 55}));
    EXPECT_EQ(canvas.Find("Polyline")[0].Brush.Style, TBrushStyle::Clear);
}

TEST_F(Plot2dFixture, UnknownShapesDrawNothingButMarkTheirBox)
{
    TPoint2d& p = Point(50, 50, 1, 9, 10);
    canvas.ClearLog();
    p.Draw(area);
    EXPECT_EQ(canvas.Count("Polygon") + canvas.Count("Polyline") + canvas.Count("Ellipse"), 0);
    EXPECT_EQ(p.DirtyRect, (TRect{44, 44, 56, 56}));
    // Small markers are one pixel.
    TPoint2d& one = Point(20, 30, 1, 0, 1);
    one.Draw(area);
    EXPECT_EQ(canvas.GetPixel(20, 70), clBlue);
    EXPECT_EQ(one.DirtyRect, (TRect{19, 69, 21, 71}));
}

TEST_F(Plot2dFixture, MarkerSizes)
{
    TPoint2d& p = Point(0, 0, 1, 0, 0);
    EXPECT_EQ(p.MarkerSize(area), 8); // 2% of the smaller side, 400
    p.Style = 0;
    EXPECT_EQ(p.MarkerSize(area), 1);
    p.Style = 1;
    p.SizePixels = -1;
    p.SizePercent = 5;
    EXPECT_EQ(p.MarkerSize(area), 20);
    p.SizePixels = 7;
    EXPECT_EQ(p.MarkerSize(area), 7);
    // A curve's columns share the width; no division by a zero count.
    TCurve2d c;
    c.Style = 2;
    EXPECT_EQ(c.MarkerSize(area), 100);
    const long double xs[4] = {1, 2, 3, 4}, ys[4] = {1, 2, 3, 4};
    c.SetPoints(xs, ys, 4);
    EXPECT_EQ(c.MarkerSize(area), 25);
}

TEST_F(Plot2dFixture, ColumnBaselines)
{
    struct Case {
        long double ymin, ymax, base;
    } cases[] = {{2, 10, 2}, {-3, 5, 0}, {-10, -2, -10}, {0, 5, 0}, {10, 2, 2}};
    for (const Case& c : cases) {
        area.YMin = c.ymin;
        area.YMax = c.ymax;
        TPoint2d& p = Point(50, (c.ymin + c.ymax) / 2, 2);
        p.ApplyStyle(area);
        EXPECT_EQ(p.BaselineRow, area.YToPixel(c.base)) << static_cast<double>(c.ymin);
    }
}

TEST_F(Plot2dFixture, ColumnsAreCutWithBands)
{
    area.YMin = 0;
    area.YMax = 100;
    TPoint2d& p = Point(50, 150, 2, 0, 10); // above the top
    p.Draw(area);
    const auto polys = canvas.Find("Polygon");
    ASSERT_EQ(polys.size(), 2u);
    // Half of 10 is 5: columns from x - 4 to x + 4, cut at the top row 0.
    EXPECT_EQ(polys[0].Args, (std::vector<int>{46, 0, 54, 0, 54, 100, 46, 100}));
    EXPECT_EQ(polys[0].Brush.Color, clBlue);
    EXPECT_EQ(polys[1].Args, (std::vector<int>{46, 0, 54, 0, 54, 2, 46, 2}));
    EXPECT_EQ(polys[1].Brush.Color, clRed);
    EXPECT_EQ(canvas.Brush.Color, clBlue); // restored
    EXPECT_EQ(p.DirtyRect, (TRect{45, -1, 55, 101}));
    // Below the bottom: a blue band above the bottom edge.
    canvas.ClearLog();
    area.YMin = 10;
    area.YMax = 100;
    TPoint2d& q = Point(50, -20, 2, 0, 10);
    q.Draw(area);
    const auto qp = canvas.Find("Polygon");
    ASSERT_EQ(qp.size(), 2u);
    EXPECT_EQ(qp[1].Brush.Color, clBlue);
    EXPECT_EQ(qp[1].Args[1], 98);
}

TEST_F(Plot2dFixture, ThreeDimensionalColumnsShadeTheirTopAndSide)
{
    TPoint2d& p = Point(50, 60, 3, 0, 20);
    p.Color = 0x80C040;
    p.Draw(area);
    const auto polys = canvas.Find("Polygon");
    ASSERT_EQ(polys.size(), 3u);
    const int q = 5; // 20 >> 2
    EXPECT_EQ(polys[0].Args, (std::vector<int>{45, 40, 55, 40, 55, 100, 45, 100}));
    EXPECT_EQ(polys[1].Args, (std::vector<int>{45, 39, 45 + q, 40 - q, 55 + q, 40 - q, 55, 39}));
    EXPECT_EQ(polys[2].Args, (std::vector<int>{55 + q, 40 - q, 55, 40, 55, 100, 55 + q, 100 - q}));
    EXPECT_EQ(polys[1].Brush.Color, 0x406020u);
    EXPECT_EQ(p.DirtyRect, (TRect{44, 40 - q - 1, 55 + q + 1, 101}));
    // A system colour is resolved before it is halved.
    TPoint2d& s = Point(50, 60, 3, 0, 20);
    s.Color = clBtnFace;
    canvas.ClearLog();
    s.Draw(area);
    EXPECT_EQ(canvas.Find("Polygon")[1].Brush.Color, HalveColor(ResolveColor(clBtnFace)));
    EXPECT_FALSE(IsSystemColor(canvas.Find("Polygon")[1].Brush.Color));
}

TEST_F(Plot2dFixture, SegmentsAndStylesThatDrawNothing)
{
    TPoint2d& p = Point(30, 40, 0);
    p.X1 = 10;
    p.Y1 = 20;
    p.SizePixels = 3;
    p.Draw(area);
    auto lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Args, (std::vector<int>{10, 80, 30, 60}));
    EXPECT_EQ(lines[0].Pen.Width, 3);
    EXPECT_EQ(p.DirtyRect, (TRect{8, 58, 32, 82}));
    // Style 4 moves the pen only: kept, bounded, never painted.
    canvas.ClearLog();
    TPoint2d& hidden = Point(30, 40, 4);
    hidden.Draw(area);
    EXPECT_EQ(canvas.Count("LineTo") + canvas.Count("Polygon") + canvas.Count("Ellipse"), 0);
    long double x0, x1, y0, y1;
    hidden.GetBounds(x0, x1, y0, y1);
    EXPECT_EQ(x0, 30.0L);
    EXPECT_EQ(y1, 40.0L);
    TMargins m;
    PlotMargins(hidden, area, m);
    EXPECT_EQ(m.Left, 5);
    EXPECT_EQ(m.Bottom, 5);
}

TEST_F(Plot2dFixture, Margins)
{
    struct Case {
        int style;
        TMargins expect;
    } cases[] = {{0, {5, 5, 5, 5}}, {1, {5, 5, 5, 5}}, {2, {5, 5, 0, 0}}, {3, {2, 5, 2, 0}}};
    for (const Case& c : cases) {
        TPoint2d& p = Point(1, 1, c.style, 0, 10);
        TMargins m{-1, -1, -1, -1};
        PlotMargins(p, area, m);
        EXPECT_EQ(m.Left, c.expect.Left) << c.style;
        EXPECT_EQ(m.Right, c.expect.Right);
        EXPECT_EQ(m.Top, c.expect.Top);
        EXPECT_EQ(m.Bottom, c.expect.Bottom);
    }
    TPoint2d& other = Point(1, 1, 7, 0, 10);
    TMargins m{9, 9, 9, 9};
    PlotMargins(other, area, m);
    EXPECT_EQ(m.Left, 9);
}

TEST_F(Plot2dFixture, CouplesFrameTheirPoints)
{
    TCouple2d c;
    c.X1 = 20;
    c.Y1 = 30;
    c.X2 = 60;
    c.Y2 = 10;
    c.Style = 1;
    c.SizePixels = 6;
    c.Color = clGreen;
    c.Draw(area);
    const auto r = canvas.Find("Rectangle");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Args, (std::vector<int>{15, 65, 65, 95}));
    EXPECT_EQ(r[0].Pen.Width, 3);
    EXPECT_EQ(r[0].Brush.Style, TBrushStyle::Clear);
    long double x0, x1, y0, y1;
    c.GetBounds(x0, x1, y0, y1);
    EXPECT_EQ(x0, 20.0L);
    EXPECT_EQ(x1, 60.0L);
    EXPECT_EQ(y0, 10.0L);
    EXPECT_EQ(y1, 30.0L);
    // A point of the wrong sign on a logarithmic axis projects to -100.
    area.LogX = true;
    area.XMin = 1;
    c.X1 = -5;
    c.Project(area);
    EXPECT_EQ(c.PX1, -100);
    EXPECT_EQ(c.PY2, -100);
}

TEST_F(Plot2dFixture, CurveSegmentsAreClippedToTheWorld)
{
    TCurve2d c;
    c.Style = 0;
    c.Color = clRed;
    const long double xs[5] = {-50, -20, 50, 150, 200}, ys[5] = {10, 20, 50, 50, 60};
    c.SetPoints(xs, ys, 5);
    c.Draw(area);
    // The first pair lies left of the world: nothing; the second runs from
    // the boundary; the third ends at x = 100; the fourth lies right of it.
    const auto lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Args[0], 0);
    EXPECT_EQ(lines[0].Args[2], 50);
    EXPECT_EQ(lines[1].Args, (std::vector<int>{50, 50, 100, 50}));
    EXPECT_EQ(c.PixelCount, 4);
    EXPECT_EQ(c.DirtyRect.Right, kMaxInt);
    // All points outside on one side: nothing at all.
    canvas.ClearLog();
    const long double ox[3] = {-5, -4, -3}, oy[3] = {1, 2, 3};
    c.SetPoints(ox, oy, 3);
    c.Draw(area);
    EXPECT_EQ(canvas.Count("LineTo"), 0);
}

TEST_F(Plot2dFixture, MarkersOnlyInsideColumnsOnlyByX)
{
    const long double xs[4] = {10, 50, 120, 70}, ys[4] = {10, 150, 20, 30};
    TCurve2d m;
    m.Style = 1;
    m.Shape = 3;
    m.SizePixels = 4;
    m.Filled = true;
    m.SetPoints(xs, ys, 4);
    m.Draw(area);
    EXPECT_EQ(m.PixelCount, 2); // (50, 150) is above, (120, 20) right of the world
    // Columns test x only: three columns, cut by bands where needed, and
    // standing alone since not every point is inside.
    canvas.ClearLog();
    TCurve2d col;
    col.Style = 2;
    col.SetPoints(xs, ys, 4);
    col.Draw(area);
    EXPECT_EQ(col.PixelCount, 3);
    EXPECT_EQ(col.PixelSize, 39); // |50 - 10| - 1 from the first two points
    const auto polys = canvas.Find("Polygon");
    ASSERT_EQ(polys.size(), 4u); // three columns, one red band
    EXPECT_EQ(polys[0].Args[0], 10 - 19 + 1);
}

TEST_F(Plot2dFixture, AdjacentColumnsLeaveAGapAndRedrawKeepsTheirWidth)
{
    const long double xs[3] = {20, 50, 80}, ys[3] = {10, 20, 30};
    TCurve2d col;
    col.Style = 2;
    col.SetPoints(xs, ys, 3);
    col.Draw(area);
    const auto polys = canvas.Find("Polygon");
    ASSERT_EQ(polys.size(), 3u);
    const int half = 29 >> 1;
    EXPECT_EQ(polys[0].Args[0], 20 - half + 1);
    EXPECT_EQ(polys[1].Args[0], 20 + half + 1); // previous x + half + 1
    EXPECT_EQ(polys[1].Args[2], 50 + half - 1);
    // Painting again from the projection draws the same columns.
    canvas.ClearLog();
    RedrawFigure(col, area);
    const auto again = canvas.Find("Polygon");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].Args, polys[1].Args);
}

TEST_F(Plot2dFixture, ColumnWidthStaysWithinThePlot)
{
    // Two points far apart on the pixel scale: the width is limited to the
    // plot's width; equal pixels give at least 1.
    const long double far[2] = {0, 1e9}, ys[2] = {1, 2};
    TCurve2d c;
    c.Style = 2;
    c.SetPoints(far, ys, 2);
    c.Project(area);
    EXPECT_EQ(c.PixelSize, 100);
    const long double same[2] = {50, 50.1L};
    c.SetPoints(same, ys, 2);
    c.Project(area);
    EXPECT_EQ(c.PixelSize, 1);
    // One point: the width from the count.
    c.SetPoints(same, ys, 1);
    c.Project(area);
    EXPECT_EQ(c.PixelSize, 100);
}

TEST_F(Plot2dFixture, CurveBoundsMoveAndClone)
{
    const long double xs[4] = {3, -1, 7, 2}, ys[4] = {0, 5, -2, 1};
    TCurve2d c;
    c.SetPoints(xs, ys, 4);
    c.Style = 1;
    c.Color = clRed;
    c.Shape = 4;
    c.SizePercent = 2.5L;
    c.PixelSize = 11;
    long double x0, x1, y0, y1;
    c.GetBounds(x0, x1, y0, y1);
    EXPECT_EQ(x0, -1.0L);
    EXPECT_EQ(x1, 7.0L);
    EXPECT_EQ(y0, -2.0L);
    EXPECT_EQ(y1, 5.0L);
    c.MoveBy(1, -1);
    c.GetBounds(x0, x1, y0, y1);
    EXPECT_EQ(x0, 0.0L);
    EXPECT_EQ(y1, 4.0L);
    c.Visible = false;
    c.Draw(area);
    auto k = CloneAs(c);
    EXPECT_TRUE(k->Visible);
    EXPECT_FALSE(k->Drawn);
    EXPECT_EQ(k->Count, 4);
    EXPECT_EQ(k->XValues, c.XValues);
    EXPECT_EQ(k->PixelCount, 0);
    EXPECT_EQ(k->Color, clRed);
    EXPECT_EQ(k->Shape, 4);
    EXPECT_EQ(k->SizePercent, 2.5L);
    EXPECT_EQ(k->KindName(), "Curve");
    EXPECT_FALSE(k->HasAnchor());
    EXPECT_FALSE(k->HitTest(area, 3, 0));
    TPoint2d& p = Point(1, 2, 1);
    EXPECT_EQ(CloneAs(p)->X2, 1.0L);
    EXPECT_EQ(p.KindName(), "Point");
}
