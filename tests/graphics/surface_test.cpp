// The canvas surface renderer (eight views, solid, wire frame, columns,
// clipping to the value range, shading) and the surface object with its
// oblique axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "graphics/KMaps.h"
#include "graphics/KSurface3d.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

// The box: L 10, T 10, R 110, B 90, so DX 35, DY 70, R' 85, T' 30 and a
// value at zmax stands DY - T = 60 pixels above its base.
constexpr int L = 10, T = 10, R = 110, B = 90, DX = 35, DY = 70, Rp = 85, H = 60;

std::vector<TPoint> Vertices(const KRecordingCanvas& c)
{
    std::vector<TPoint> v;
    for (const auto& r : c.Find("Polygon"))
        for (std::size_t k = 0; k + 1 < r.Args.size(); k += 2) v.push_back({r.Args[k], r.Args[k + 1]});
    return v;
}

void Draw(KRecordingCanvas& c, const std::vector<long double>& grid, int nx, int ny, int view, int style,
          long double zmin = kAutoRange, long double zmax = kAutoRange, bool mono = false)
{
    DrawSurface3d(grid.data(), nx, ny, zmin, zmax, L, T, R, B, DX, DY, view, style, clGreen, "", "", "", c, mono,
                  clBlack);
}

} // namespace

TEST(Surface3d, ViewAndModeNumbers)
{
    const int views[8][2] = {{1, 0}, {2, 3}, {3, 4}, {4, 7}, {-1, 1}, {-2, 2}, {-3, 5}, {-4, 6}};
    for (const auto& v : views) EXPECT_EQ(ProjectionView(v[0]), v[1]);
    EXPECT_EQ(SurfaceMode(0), 2);
    EXPECT_EQ(SurfaceMode(1), 1);
    EXPECT_EQ(SurfaceMode(2), 0);
}

TEST(Surface3d, EachViewPutsTheGridCornersWhereItsTableSays)
{
    // Base positions of the corners (x first, y first), (x last, y first),
    // (x first, y last), (x last, y last) for each projection view.
    const TPoint table[8][4] = {
        {{DX, DY}, {L, B}, {R, DY}, {Rp, B}}, {{L, DY}, {DX, B}, {Rp, DY}, {R, B}},
        {{DX, B}, {R, B}, {L, DY}, {Rp, DY}}, {{L, B}, {Rp, B}, {DX, DY}, {R, DY}},
        {{Rp, B}, {R, DY}, {L, B}, {DX, DY}}, {{R, B}, {Rp, DY}, {DX, B}, {L, DY}},
        {{Rp, DY}, {L, DY}, {R, B}, {DX, B}}, {{R, DY}, {DX, DY}, {Rp, B}, {L, B}},
    };
    const int surfaceView[8] = {1, -1, -2, 2, 3, -3, -4, 4};
    for (int pv = 0; pv < 8; ++pv)
        for (int corner = 0; corner < 4; ++corner) {
            // One cell; only this corner at zmax.
            std::vector<long double> grid(4, 0.0L);
            grid[static_cast<std::size_t>(corner)] = 1.0L; // index j * 2 + i
            KRecordingCanvas c(200, 200);
            Draw(c, grid, 2, 2, surfaceView[pv], 0);
            const TPoint base = table[pv][corner];
            const TPoint raised{base.x, base.y - H};
            const auto v = Vertices(c);
            ASSERT_EQ(v.size(), 6u);
            EXPECT_NE(std::find(v.begin(), v.end(), raised), v.end()) << "view " << pv << " corner " << corner;
            // The front edge (P3, P4) of the cell lies on row B, P3 left of P4.
            const auto second = c.Find("Polygon")[1].Args; // (P3, P4, P2)
            if (base.y - H != second[1] && base.y - H != second[3]) {
                EXPECT_EQ(second[1], B);
                EXPECT_EQ(second[3], B);
            }
            EXPECT_LT(second[0], second[2]) << "view " << pv;
        }
}

TEST(Surface3d, CellsArePaintedFromBackToFront)
{
    std::vector<long double> grid(16, 0.0L);
    for (int view : {1, 2, 3, 4, -1, -2, -3, -4}) {
        KRecordingCanvas c(200, 200);
        Draw(c, grid, 4, 4, view, 0, 0, 1);
        const auto polys = c.Find("Polygon");
        ASSERT_EQ(polys.size(), 2u * 9);
        auto lowest = [](const TCanvasRecord& r) { return std::max({r.Args[1], r.Args[3], r.Args[5]}); };
        EXPECT_LT(lowest(polys.front()), lowest(polys.back())) << view;
        EXPECT_EQ(lowest(polys.back()), B);
    }
}

TEST(Surface3d, FlatGridsStandAtTheirValueAndShadingDependsOnFacing)
{
    std::vector<long double> grid(9, 2.5L);
    KRecordingCanvas c(200, 200);
    Draw(c, grid, 3, 3, 1, 0); // zmin = zmax = 2.5: drawn at zmax
    for (const TPoint& p : Vertices(c)) EXPECT_LE(p.y, DY - H + (B - DY)) << p.y;
    for (const TPoint& p : Vertices(c)) EXPECT_GE(p.y, T);
    // Faces and turned-away triangles get the colour and its halved shade;
    // edges the edge colour.
    std::set<TColor> fills;
    for (const auto& r : c.Find("Polygon")) fills.insert(r.Brush.Color);
    EXPECT_TRUE(fills.count(clGreen) || fills.count(HalveColor(clGreen)));
    for (const auto& r : c.Find("Polygon")) EXPECT_TRUE(r.Brush.Color == clGreen || r.Brush.Color == HalveColor(clGreen));
    for (const auto& l : c.Find("LineTo")) EXPECT_EQ(l.Pen.Color, clBlack);
    // Monochrome: white faces, grey shade, black edges.
    KRecordingCanvas m(200, 200);
    Draw(m, grid, 3, 3, 1, 0, kAutoRange, kAutoRange, true);
    for (const auto& r : m.Find("Polygon")) EXPECT_TRUE(r.Brush.Color == clWhite || r.Brush.Color == 0x808080u);
    for (const auto& l : m.Find("LineTo")) EXPECT_EQ(l.Pen.Color, clBlack);
    // Wire frames draw only lines, in the surface colour.
    KRecordingCanvas w(200, 200);
    Draw(w, grid, 3, 3, 1, 1);
    EXPECT_EQ(w.Count("Polygon"), 0);
    ASSERT_GT(w.Count("LineTo"), 0);
    for (const auto& l : w.Find("LineTo")) EXPECT_EQ(l.Pen.Color, clGreen);
}

TEST(Surface3d, SystemColoursAreResolvedBeforeShading)
{
    std::vector<long double> grid(4, 0.0L);
    grid[3] = 1;
    KRecordingCanvas c(200, 200);
    DrawSurface3d(grid.data(), 2, 2, kAutoRange, kAutoRange, L, T, R, B, DX, DY, 1, 0, clBtnFace, "", "", "", c,
                  false, clBlack);
    for (const auto& r : c.Find("Polygon"))
        EXPECT_TRUE(r.Brush.Color == clBtnFace || r.Brush.Color == HalveColor(ResolveColor(clBtnFace)));
    EXPECT_FALSE(IsSystemColor(HalveColor(clBtnFace)));
}

TEST(Surface3d, ValuesBeyondTheRangeAreCutAtItsPlanes)
{
    // A peak at 10 with zmax 1: nothing rises above the zmax plane (row T at
    // the back, T' at the front), and the cut edges meet the plane.
    std::vector<long double> grid(9, 0.0L);
    grid[4] = 10.0L;
    KRecordingCanvas c(200, 200);
    Draw(c, grid, 3, 3, 1, 0, 0, 1);
    const auto v = Vertices(c);
    ASSERT_FALSE(v.empty());
    for (const TPoint& p : v) EXPECT_GE(p.y, T);
    EXPECT_NE(std::find_if(v.begin(), v.end(), [](const TPoint& p) { return p.y < 60; }), v.end());
    // A cell wholly above the range is not drawn at all.
    std::vector<long double> high(4, 5.0L);
    KRecordingCanvas h(200, 200);
    Draw(h, high, 2, 2, 1, 0, 0, 1);
    EXPECT_EQ(h.Count("Polygon"), 0);
    EXPECT_EQ(h.Count("LineTo"), 0);
    // Wholly below: neither.
    KRecordingCanvas lo(200, 200);
    Draw(lo, high, 2, 2, 1, 0, 6, 7);
    EXPECT_EQ(lo.Count("Polygon") + lo.Count("LineTo"), 0);
}

TEST(Surface3d, ColumnsLeaveGapsBelowTheRangeAndStopAtItsTop)
{
    const std::vector<long double> grid = {0.5L, -3.0L, 9.0L, 1.0L};
    KRecordingCanvas c(200, 200);
    Draw(c, grid, 2, 2, 1, 2, 0, 1);
    // Three columns: the one below zmin leaves a gap.
    EXPECT_EQ(c.Count("FillRect"), 3);
    // The column at 9 is cut to zmax: its front face reaches the top plane
    // of its front row and no higher.
    int top = 1000;
    for (const auto& r : c.Find("FillRect")) top = std::min(top, r.Args[1]);
    EXPECT_GE(top, T);
    for (const auto& r : c.Find("FillRect")) EXPECT_EQ(r.Brush.Color, clGreen);
    // Columns on a one-row grid still draw; a grid of one point too.
    KRecordingCanvas one(200, 200);
    const std::vector<long double> single = {1.0L};
    Draw(one, single, 1, 1, 1, 2, 0, 2);
    EXPECT_EQ(one.Count("FillRect"), 1);
    // Solid on a one-row grid: no cells, no fault.
    KRecordingCanvas row(200, 200);
    const std::vector<long double> r3 = {1, 2, 3};
    Draw(row, r3, 3, 1, 1, 0);
    EXPECT_EQ(row.Count("Polygon"), 0);
}

TEST(Surface, SmallGraphsDrawTheSurfaceWithoutAxes)
{
    KRecordingCanvas c(200, 150);
    TPlotArea a;
    a.Canvas = &c;
    a.SurfaceWidth = 200;
    a.SurfaceHeight = 150; // less than 4h + 150
    a.Left = 0;
    a.Top = 0;
    a.Right = 199;
    a.Bottom = 149;
    TGraph graph;
    TSurface s;
    s.AttachTo(graph);
    const std::vector<long double> g = {0, 1, 2, 3};
    s.SetGrid(g.data(), 2, 2, 0, 1, 0, 1);
    s.View = 1;
    s.Draw(a);
    EXPECT_EQ(c.Count("Draw"), 0); // no titles
    const auto lines = c.Find("Polyline");
    ASSERT_EQ(lines.size(), 2u);
    // The box 3 pixels inside: L 3, T 3, R 196, B 146.
    const int l = 3, t = 3, b = 146; // and R = 196
    const int dx = l + 48, dy = b - 36; // round(193 / 4), round(143 / 4)
    EXPECT_EQ(lines[0].Args, (std::vector<int>{l, b, dx, dy, dx, t, l, t + b - dy}));
    EXPECT_EQ(s.GridZMin, 0.0L);
    EXPECT_EQ(s.GridZMax, 3.0L);
    EXPECT_EQ(s.DirtyRect.Right, kMaxInt);
}

TEST(Surface, ObliqueAxesInEveryView)
{
    for (int view : {1, 2, 3, 4, -1, -2, -3, -4}) {
        KRecordingCanvas c(600, 500);
        c.Font.Height = -10;
        TPlotArea a;
        a.Canvas = &c;
        a.SurfaceWidth = 600;
        a.SurfaceHeight = 500;
        a.Right = 599;
        a.Bottom = 499;
        TGraph graph;
        TSurface s;
        s.AttachTo(graph);
        s.SurfXText = "x";
        s.SurfYText = "y";
        s.SurfZText = "z";
        std::vector<long double> g;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) g.push_back(i * j);
        s.SetGrid(g.data(), 4, 3, 0, 3, 10, 20);
        s.View = static_cast<std::int8_t>(view);
        s.Draw(a);
        EXPECT_EQ(c.Count("Draw"), 3) << view; // three titles
        const bool xDepth = std::abs(view) == 1 || std::abs(view) == 3;
        TAxis& width = xDepth ? *graph.Graph2d->YAxis : *graph.Graph2d->XAxis;
        TAxis& depth = xDepth ? *graph.Graph2d->XAxis : *graph.Graph2d->YAxis;
        TAxis& z = *graph.ZAxis;
        EXPECT_FALSE(z.LayoutFailed);
        EXPECT_EQ(z.StartX, z.EndX);
        EXPECT_EQ(z.EndY, 3);
        EXPECT_LT(z.Min, 0.0L); // lengthened below zmin
        EXPECT_GT(z.Max, 6.0L);
        // The width axis runs along one row; in views 3 and 4 its values
        // grow from right to left.
        EXPECT_EQ(width.StartY, width.EndY);
        const bool reversed = std::abs(view) >= 3;
        EXPECT_EQ(width.StartX > width.EndX, reversed) << view;
        EXPECT_EQ(width.Side, 3);
        // The depth axis's lower end meets the width axis's end on row B + 3.
        const int lowerX = depth.EndY > depth.StartY ? depth.EndX : depth.StartX;
        const int lowerY = std::max(depth.StartY, depth.EndY);
        EXPECT_EQ(lowerY, width.StartY) << view;
        EXPECT_EQ(lowerX, view > 0 ? std::max(width.StartX, width.EndX) : std::min(width.StartX, width.EndX)) << view;
        EXPECT_EQ(depth.Side, view > 0 ? 2 : 0);
        EXPECT_EQ(z.Side, view > 0 ? 0 : 2);
        // Titles: horizontal, the Z title at the top.
        EXPECT_EQ(graph.ZAxisTitle->Orientation, 2);
        EXPECT_EQ(graph.ZAxisTitle->PosY, 4);
    }
}

TEST(Surface, CloneKeepsStyleButNotTheAxes)
{
    TGraph graph;
    TSurface s;
    s.AttachTo(graph);
    s.SurfXText = "a";
    s.View = -3;
    s.SurfaceStyle = 2;
    s.SurfaceColor = clRed;
    s.AutoZMax = false;
    const std::vector<long double> g = {1, 2};
    s.SetGrid(g.data(), 2, 1, 0, 1, 0, 0);
    auto c = CloneAs(s);
    EXPECT_EQ(c->SurfXText, "a");
    EXPECT_EQ(c->View, -3);
    EXPECT_EQ(c->SurfaceStyle, 2);
    EXPECT_EQ(c->SurfaceColor, clRed);
    EXPECT_FALSE(c->AutoZMax);
    EXPECT_TRUE(c->AutoZMin);
    EXPECT_EQ(c->Grid, s.Grid);
    EXPECT_EQ(c->SurfXAxis, nullptr);
    // Fixed z bounds survive a paint.
    KRecordingCanvas canvas(100, 100);
    TPlotArea a;
    a.Canvas = &canvas;
    a.Right = a.Bottom = 99;
    s.GridZMax = 10;
    s.Draw(a);
    EXPECT_EQ(s.GridZMax, 10.0L);
    EXPECT_EQ(s.GridZMin, 1.0L);
}
