// Colour maps, contour lines and colour bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "graphics/KMaps.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

const std::vector<TColor> kPalette = {clBlack, clNavy, clBlue, clTeal, clGreen, clLime, clYellow, clRed, clWhite};

struct MapFixture : ::testing::Test {
    KRecordingCanvas canvas{100, 100};
    TPlotArea area;
    TMap map;

    void SetUp() override
    {
        area.Canvas = &canvas;
        area.SurfaceWidth = area.SurfaceHeight = 100;
        area.Left = 10;
        area.Right = 50;
        area.Top = 10;
        area.Bottom = 50;
        area.XMin = area.YMin = 0;
        area.XMax = area.YMax = 10;
        map.SetColors(kPalette);
    }
    // z(i, j) = i + 3 j on a 3 x 3 grid over 0..10.
    void Ramp()
    {
        std::vector<long double> g;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) g.push_back(i + 3 * j);
        map.SetGrid(g.data(), 3, 3, 0, 10, 0, 10);
        map.ComputeRange();
    }
};

} // namespace

TEST_F(MapFixture, BilinearValues)
{
    Ramp();
    EXPECT_EQ(map.GridZMin, 0.0L);
    EXPECT_EQ(map.GridZMax, 8.0L);
    EXPECT_EQ(map.ValueAt(0, 0), 0.0L);
    EXPECT_EQ(map.ValueAt(10, 10), 8.0L);
    EXPECT_EQ(map.ValueAt(5, 0), 1.0L);
    EXPECT_EQ(map.ValueAt(2.5L, 7.5L), 0.5L + 3 * 1.5L);
    // Beyond the grid the edge cell extrapolates.
    EXPECT_EQ(map.ValueAt(12.5L, 0), 2.5L);
    EXPECT_EQ(map.ValueAt(-5, 0), -1.0L);
}

TEST_F(MapFixture, PixelMapColoursEveryPixelInsideTheGrid)
{
    Ramp();
    map.PixelMap = true;
    map.Draw(area);
    EXPECT_FALSE(map.Dither);
    EXPECT_EQ(map.ColorScale, 1.0L); // 8 colours over 8 units
    EXPECT_EQ(canvas.GetPixel(10, 50), clBlack); // z = 0 at (0, 0)
    EXPECT_EQ(canvas.GetPixel(50, 10), clWhite); // z = 8 at (10, 10)
    EXPECT_EQ(canvas.GetPixel(30, 50), clNavy);  // z = 1
    EXPECT_EQ(canvas.GetPixel(9, 30), clWhite);  // outside: untouched
    EXPECT_EQ(map.DirtyRect.Right, kMaxInt);
    // The colour of a value is clamped to the table.
    EXPECT_EQ(map.ColorOf(-100), clBlack);
    EXPECT_EQ(map.ColorOf(1e30L), clWhite);
    EXPECT_EQ(map.ColorOf(std::numeric_limits<long double>::quiet_NaN()), clBlack);
}

TEST_F(MapFixture, ConstantGridTakesTheLastColour)
{
    std::vector<long double> g(9, 5.0L);
    map.SetGrid(g.data(), 3, 3, 0, 10, 0, 10);
    map.ComputeRange();
    map.Draw(area);
    for (int y = 10; y <= 50; y += 5)
        for (int x = 10; x <= 50; x += 5) EXPECT_EQ(canvas.GetPixel(x, y), clWhite);
    EXPECT_LT(map.ColorZMin, 5.0L);
    EXPECT_EQ(map.ColorZMax, 5.0L);
    // Zero as the constant value.
    std::vector<long double> z(9, 0.0L);
    map.SetGrid(z.data(), 3, 3, 0, 10, 0, 10);
    map.ComputeRange();
    map.Draw(area);
    EXPECT_EQ(map.ColorZMin, -0.001L);
    // As contours: lines only where an edge equals the level.
    map.PixelMap = false;
    canvas.ClearLog();
    map.SetGrid(g.data(), 3, 3, 0, 10, 0, 10);
    map.ComputeRange();
    map.Draw(area);
    for (const auto& l : canvas.Find("LineTo")) EXPECT_EQ(l.Pen.Color, clWhite);
}

TEST_F(MapFixture, PaletteDisplayDithersToThreeLevels)
{
    Ramp();
    canvas.PaletteDisplay = true;
    map.Draw(area);
    EXPECT_TRUE(map.Dither);
    map.Colors = {0x336699, 0xC08040};
    map.ColorCount = 2;
    for (int k = 0; k < 200; ++k) {
        const TColor c = map.ColorOf(k % 9);
        for (int s = 0; s < 24; s += 8) {
            const unsigned b = (c >> s) & 0xFF;
            EXPECT_TRUE(b == 0 || b == 127 || b == 255) << std::hex << c;
        }
    }
}

TEST_F(MapFixture, ContourLinesFollowTheLevels)
{
    Ramp();
    map.PixelMap = false;
    map.Draw(area);
    // Levels are the integers 0..8: cell (0,0) with corners 0, 1, 3, 4
    // crosses levels 1 to 5 (ceil(0) + 1 .. floor(4) + 1).
    std::set<TColor> colours;
    for (const auto& l : canvas.Find("LineTo")) colours.insert(l.Pen.Color);
    EXPECT_TRUE(colours.count(clNavy));
    EXPECT_TRUE(colours.count(clRed));
    EXPECT_EQ(canvas.Brush.Color, area.BackColor);
    // Level 2 (z = 1) runs from the crossing on the first row (x = 5, row 50
    // at pixel 30) to the one on the left column (z = 1 at a third of 3).
    bool found = false;
    for (const auto& l : canvas.Find("LineTo"))
        if (l.Pen.Color == clNavy && l.Args[0] == 30 && l.Args[1] == 50) found = true;
    EXPECT_TRUE(found);
}

TEST_F(MapFixture, OneRowGridsAndOneColourPalettesDoNotDivideByZero)
{
    const long double row[3] = {1, 2, 3};
    map.SetGrid(row, 3, 1, 0, 10, 5, 5);
    map.ComputeRange();
    map.Draw(area);
    EXPECT_EQ(map.ValueAt(5, 5), 2.0L);
    EXPECT_EQ(map.ValueAt(5, 1000), 2.0L);
    map.PixelMap = false;
    map.Draw(area); // no cells
    const long double column[2] = {1, 2};
    map.SetGrid(column, 1, 2, 3, 3, 0, 10);
    map.ComputeRange();
    EXPECT_EQ(map.ValueAt(0, 10), 2.0L);
    // One colour: every value has it; the only level is the minimum.
    Ramp();
    map.SetColors({clRed});
    map.PixelMap = true;
    map.Draw(area);
    EXPECT_EQ(map.ColorScale, 0.0L);
    EXPECT_EQ(canvas.GetPixel(30, 30), clRed);
    map.PixelMap = false;
    canvas.ClearLog();
    map.Draw(area);
    for (const auto& l : canvas.Find("LineTo")) EXPECT_EQ(l.Pen.Color, clRed);
    // No colours at all: nothing but no fault.
    map.SetColors({});
    map.Draw(area);
    EXPECT_EQ(map.ColorOf(3), clBlack);
}

TEST_F(MapFixture, ColourBar)
{
    Ramp();
    TPlotArea bar = area;
    bar.Left = 60;
    bar.Right = 70;
    bar.Top = 10;
    bar.Bottom = 90;
    map.DrawColorBar(bar);
    EXPECT_EQ(canvas.GetPixel(60, 90), clBlack);
    EXPECT_EQ(canvas.GetPixel(70, 10), clWhite);
    EXPECT_EQ(canvas.GetPixel(65, 50), clGreen); // z = 4, level 5
    map.PixelMap = false;
    canvas.ClearLog();
    map.DrawColorBar(bar);
    const auto lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), kPalette.size());
    EXPECT_EQ(lines[0].Args, (std::vector<int>{60, 90, 70, 90}));
    EXPECT_EQ(lines[8].Args, (std::vector<int>{60, 10, 70, 10}));
    EXPECT_EQ(lines[8].Pen.Color, clWhite);
    // A system colour in the table is drawn resolved.
    map.SetColors({clBtnFace, clRed});
    canvas.ClearLog();
    map.DrawColorBar(bar);
    EXPECT_EQ(canvas.Find("LineTo")[0].Pen.Color, ResolveColor(clBtnFace));
    // No room (Right -1): nothing.
    bar.Right = -1;
    canvas.ClearLog();
    map.DrawColorBar(bar);
    EXPECT_EQ(canvas.Count("LineTo"), 0);
}

TEST_F(MapFixture, MoveAndClone)
{
    Ramp();
    map.PixelMap = false;
    map.MoveBy(1, -2);
    EXPECT_EQ(map.GridXMin, 1.0L);
    EXPECT_EQ(map.GridYMax, 8.0L);
    auto c = CloneAs(map);
    EXPECT_EQ(c->NX, 3);
    EXPECT_EQ(c->Grid, map.Grid);
    EXPECT_EQ(c->Colors, kPalette);
    EXPECT_FALSE(c->PixelMap);
    EXPECT_EQ(c->GridZMax, 8.0L);
    EXPECT_EQ(c->KindName(), "Map");
    EXPECT_FALSE(c->HasAnchor());
}
