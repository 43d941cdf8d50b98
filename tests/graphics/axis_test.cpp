// Axes: tick search, label texts, exponents, decades and sub-decades, grids,
// extents; the recording canvas gives every character 6 x 12 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/KAxis.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

// A test sets the range and position with Horizontal or Vertical, adjusts the axis, then calls
// Draw and reads the canvas log. Both setters leave Logarithmic, the exponent and the grid
// settings as they were, so a test that draws several times must set or restore those itself.
struct AxisFixture : ::testing::Test {
    KRecordingCanvas canvas{640, 480};
    TPlotArea area;
    TAxis axis;

    void SetUp() override
    {
        canvas.Font.Height = -10;
        area.Canvas = &canvas;
        area.SurfaceWidth = 640;
        area.SurfaceHeight = 480;
    }
    // A horizontal axis with labels below.
    void Horizontal(long double mn, long double mx, int x1 = 50, int x2 = 550, int y = 300)
    {
        axis.StartX = x1;
        axis.EndX = x2;
        axis.StartY = axis.EndY = y;
        axis.Min = mn;
        axis.Max = mx;
        axis.Side = 3;
    }
    void Vertical(long double mn, long double mx, int y1 = 400, int y2 = 40, int x = 100)
    {
        // Rows grow downwards, so the larger y is the start: Min lies at the bottom, Max at the
        // top.
        axis.StartY = y1;
        axis.EndY = y2;
        axis.StartX = axis.EndX = x;
        axis.Min = mn;
        axis.Max = mx;
        axis.Side = 0;
    }
    // The texts come in drawing order, from the start of the axis to its end, and belong to the
    // last Draw alone.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (const auto& r : canvas.Find("TextOut")) out.push_back(r.Text);
        return out;
    }
    void Draw()
    {
        // The layout must exist before the axis is drawn. Clearing the log after it leaves only
        // the calls of Draw itself, on which the counts of LineTo and TextOut rely.
        axis.PrepareLabels(canvas);
        canvas.ClearLog();
        axis.Draw(area);
    }
};

} // namespace

TEST(FixedPointText, PinnedRounding)
{
    // Exact ties go to the even digit: 0.25 gives "0.2" and 0.75 gives "0.8". A small negative
    // value keeps its sign, "-0.0". The digits of 1e25 need a long double with at least 59 bits of
    // mantissa, since 5^25 lies between 2^58 and 2^59; a 53-bit one would hold a neighbouring
    // number.
    struct Case {
        long double v;
        int decimals;
        const char* text;
    } cases[] = {
        {0.0L, 0, "0"},           {0.0L, 2, "0.00"},          {0.25L, 1, "0.2"},        {0.75L, 1, "0.8"},
        {2.5L, 0, "2"},           {3.5L, 0, "4"},             {-0.04L, 1, "-0.0"},      {9.96L, 1, "10.0"},
        {0.06L, 1, "0.1"},        {0.04L, 1, "0.0"},          {123456.789L, 2, "123456.79"},
        {1e-20L, 3, "0.000"},     {-12.0L, 0, "-12"},         {1.2L, 1, "1.2"},         {0.30000000000000004L, 1, "0.3"},
        {1e25L, 0, "10000000000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedPointText(c.v, c.decimals), c.text) << static_cast<double>(c.v);
}

TEST_F(AxisFixture, UnitRangeLabelsAreRoundAndDoNotOverlap)
{
    Horizontal(0.0L, 1.0L);
    Draw();
    EXPECT_FALSE(axis.LayoutFailed);
    EXPECT_EQ(axis.Exponent, 0);
    const auto labels = Labels();
    ASSERT_GE(labels.size(), 6u);
    EXPECT_EQ(labels.front(), "0.0");
    EXPECT_EQ(labels.back(), "1.0");
    // Round steps: every label is a multiple of 0.1, 0.2 or 0.5.
    EXPECT_EQ(labels[1], "0.1");
    // No two labels overlap.
    const auto texts = canvas.Find("TextOut");
    for (std::size_t i = 1; i < texts.size(); ++i) {
        // The right edge is the left edge plus 6 pixels per character. The strict comparison below
        // asks for at least one free pixel between neighbours.
        const int prevRight = texts[i - 1].Args[0] + 6 * static_cast<int>(texts[i - 1].Text.size());
        EXPECT_LT(prevRight, texts[i].Args[0]);
    }
    // Labels below the axis, under their ticks: "0.0" centred on x = 50.
    EXPECT_EQ(texts.front().Args[0], 50 - 18 / 2);
    // With ticks of 8 and 4 pixels the labels begin at row 312.
    EXPECT_EQ(texts.front().Args[1], 300 + axis.MajorTickLength + axis.MinorTickLength);
}

TEST_F(AxisFixture, TickLengthsFollowTheFontHeight)
{
    Horizontal(0.0L, 1.0L);
    axis.PrepareLabels(canvas);
    EXPECT_EQ(axis.LabelHeight, 12);
    // The 12-pixel font gives 8, 6 and 4 pixels.
    EXPECT_EQ(axis.MajorTickLength, 3 * 2 + 2);
    EXPECT_EQ(axis.MediumTickLength, 2 * 2 + 2);
    EXPECT_EQ(axis.MinorTickLength, 2 + 2);
}

TEST_F(AxisFixture, CommonPowerOfTenMovesOutOfTheLabels)
{
    Horizontal(0.0L, 12345.0L);
    Draw();
    EXPECT_EQ(axis.Exponent, 4);
    const auto labels = Labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "0.0");
    // With the exponent 4 a label stands for its value times 10000, so "1.2" is 12000; the next
    // tenth, 13000, would pass the end at 12345.
    EXPECT_EQ(labels.back(), "1.2");
    // Small ranges keep their digits.
    struct Case {
        long double mn, mx;
        int exponent;
    } cases[] = {{0, 100, 0}, {0, 999, 0}, {0, 1000, 3}, {-5e-3L, 5e-3L, 0}, {0, 1e-4L, -4}, {0, 5e-4L, -3}, {-2e6L, 1, 6}};
    // The larger magnitude of the two ends decides, whatever its sign: -2e6 to 1 gives 6. The jump
    // lies between 999, which stays at 0, and 1000, which gives 3. For 5e-4 the exponent is -3, so
    // that end reads as 0.5. Each case uses a new axis, free of earlier settings.
    for (const Case& c : cases) {
        TAxis a;
        a.Min = c.mn;
        a.Max = c.mx;
        a.PrepareLabels(canvas);
        EXPECT_EQ(a.Exponent, c.exponent) << static_cast<double>(c.mx);
    }
    // An exponent set from outside is kept.
    TAxis fixed;
    fixed.Min = 0;
    fixed.Max = 12345;
    fixed.SetExponent(2);
    fixed.PrepareLabels(canvas);
    EXPECT_EQ(fixed.Exponent, 2);
    EXPECT_FALSE(fixed.AutoExponent);
}

TEST_F(AxisFixture, LongLogarithmicRangesShowPowersOfTen)
{
    Vertical(1e-5L, 1e3L);
    axis.Logarithmic = true;
    Draw();
    EXPECT_TRUE(axis.Decades);
    EXPECT_FALSE(axis.SubDecades);
    EXPECT_EQ(axis.Exponent, 0);
    std::vector<std::string> tens, exponents;
    // The two parts of a label are told apart by font height: "10" is written at -10, its exponent
    // at -7.
    for (const auto& r : canvas.Find("TextOut")) (r.Font.Height == -10 ? tens : exponents).push_back(r.Text);
    ASSERT_FALSE(tens.empty());
    EXPECT_TRUE(std::all_of(tens.begin(), tens.end(), [](const std::string& s) { return s == "10"; }));
    ASSERT_EQ(exponents.size(), tens.size());
    EXPECT_EQ(exponents.front(), "-5");
    EXPECT_EQ(exponents.back(), "3");
    // The exponent stands to the right of "10", raised, at 0.7 of the height.
    const auto all = canvas.Find("TextOut");
    EXPECT_EQ(all[1].Font.Height, -7);
    // "10" is two characters of 6 pixels, hence 12 to the right; a third of the 12-pixel height is
    // 4 pixels up.
    EXPECT_EQ(all[1].Args[0], all[0].Args[0] + 12);
    EXPECT_EQ(all[1].Args[1], all[0].Args[1] - 12 / 3);
    // A negative range: "-10" with the exponents of the magnitudes, from
    // -1e5 at the start of the axis to -1 at its end.
    Vertical(-1e5L, -1.0L);
    axis.Logarithmic = true;
    Draw();
    // Both lists still hold the texts of the first range and would mix with the new ones.
    tens.clear();
    exponents.clear();
    for (const auto& r : canvas.Find("TextOut")) (r.Font.Height == -10 ? tens : exponents).push_back(r.Text);
    EXPECT_EQ(tens, std::vector<std::string>(6, "-10"));
    EXPECT_EQ(exponents, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
}

TEST_F(AxisFixture, SubDecadeStepGrowsTenfoldAtEachPowerOfTen)
{
    Horizontal(2.0L, 100.0L, 40, 600);
    axis.Logarithmic = true;
    Draw();
    EXPECT_TRUE(axis.SubDecades);
    EXPECT_FALSE(axis.Decades);
    // Ticks at 2, 3, ..., 10, then 20, 30, ..., 100: one tick line each.
    const int ticks = canvas.Count("LineTo") - 1;
    EXPECT_EQ(ticks, 9 + 9);
    const auto labels = Labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "10"), labels.end());
    EXPECT_EQ(labels.back(), "100");
}

TEST_F(AxisFixture, FailedLayoutsDrawOnlyTheLine)
{
    // The first two ranges have no logarithm at their lower end; the other two are empty and
    // reversed.
    struct Case {
        long double mn, mx;
        bool log;
    } cases[] = {{-1.0L, 10.0L, true}, {0.0L, 10.0L, true}, {5.0L, 5.0L, false}, {5.0L, 1.0L, false}};
    for (const Case& c : cases) {
        Horizontal(c.mn, c.mx);
        axis.Logarithmic = c.log;
        Draw();
        EXPECT_TRUE(axis.LayoutFailed);
        EXPECT_EQ(canvas.Count("LineTo"), 1);
        EXPECT_EQ(canvas.Count("TextOut"), 0);
        // The extent is the line itself.
        EXPECT_EQ(axis.Extent(area), (TRect{50, 300, 550, 300}));
    }
}

TEST_F(AxisFixture, TickLoopEndsOnRangesBelowThePrecision)
{
    // Near 1 a long double with a 64-bit mantissa moves in steps of about 1.08e-19, so these
    // ranges hold only about 9, 1 and 3 distinct values. A smaller tick step added to such a value
    // leaves it unchanged, and a loop that waits for Max would never end.
    for (long double width : {1e-18L, 1e-19L, 3e-19L}) {
        Horizontal(1.0L, 1.0L + width);
        Draw(); // must end
        // The extra one is the axis line.
        EXPECT_LE(canvas.Count("LineTo"), TAxis::kMaxTicks + 1);
    }
    // Huge values with the exponent fixed at 0: long labels, no fault.
    Horizontal(0.0L, 1e300L);
    // Left automatic, the exponent would take the size out of the labels and there would be no
    // long texts to lay out.
    axis.SetExponent(0);
    Draw();
    EXPECT_FALSE(axis.LayoutFailed);
    // SetExponent switched this off, and the same axis is drawn again below.
    axis.AutoExponent = true;
    // A huge axis whose ticks would never end ends at the cap.
    Horizontal(0.0L, 1.0L, -100000000, 100000000);
    Draw();
    EXPECT_LE(canvas.Count("LineTo"), TAxis::kMaxTicks + 1);
}

TEST_F(AxisFixture, ZeroLabelHasNoMinusAndGridLinesAreCollected)
{
    TPlotArea grid;
    grid.Left = 60;
    grid.Right = 540;
    grid.Top = 10;
    grid.Bottom = 290;
    Horizontal(-1.0L, 1.0L);
    axis.GridArea = &grid;
    axis.GridLevel = 1; // only at zero
    Draw();
    const auto labels = Labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "0.0"), labels.end());
    // FixedPointText alone writes "-0.0" for a tiny negative value, which a tick near zero can be
    // after rounding; the axis must not show that sign.
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "-0.0"), labels.end());
    ASSERT_EQ(axis.GridLines.size(), 1u);
    // Zero is the middle of -1 to 1, so it falls on (50 + 550) / 2 = 300. The line spans the
    // height of the grid area, not that of the axis.
    EXPECT_EQ(axis.GridLines[0].x1, 300);
    EXPECT_EQ(axis.GridLines[0].y1, 10);
    EXPECT_EQ(axis.GridLines[0].y2, 290);
    axis.GridLevel = 2; // at every label inside the grid area
    Draw();
    EXPECT_GT(axis.GridLines.size(), 3u);
    // The axis runs from 50 to 550, wider than the grid area, so the labels at its two ends get no
    // grid line.
    for (const auto& g : axis.GridLines) EXPECT_TRUE(g.x1 >= 60 && g.x1 <= 540);
    // The grid is drawn dotted, moved by (dx, dy), and the pen is solid after.
    canvas.ClearLog();
    axis.DrawGrid(canvas, 2, 3);
    const auto lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), axis.GridLines.size());
    EXPECT_EQ(lines[0].Pen.Style, TPenStyle::Dot);
    EXPECT_EQ(lines[0].Args[0], axis.GridLines[0].x1 + 2);
    // The stroke ends at the top of the grid area: 10 moved by dy = 3.
    EXPECT_EQ(lines[0].Args[1], 13);
    EXPECT_EQ(canvas.Pen.Style, TPenStyle::Solid);
}

TEST_F(AxisFixture, LabelsThatStickOutOfTheSurfaceAreLeftOut)
{
    // The labels would start at 470 + 8 + 4 = 482, past the surface of 480 rows, while ticks and
    // line still fit and are drawn.
    Horizontal(0.0L, 1.0L, 0, 630, 470);
    Draw();
    // The labels would be below the surface's last row.
    EXPECT_EQ(canvas.Count("TextOut"), 0);
    EXPECT_GT(canvas.Count("LineTo"), 5);
}

TEST_F(AxisFixture, ExtentGrowsByTicksAndLabels)
{
    Vertical(0.0L, 1.0L, 400, 40, 0);
    axis.PrepareLabels(canvas);
    const TRect outside = axis.Extent(area);
    const int L = axis.MajorTickLength, m = axis.MinorTickLength, w = axis.LabelWidth, h = axis.LabelHeight;
    // Half a label sticks out beyond each end: with a height of 12 the rectangle runs from 40 - 6
    // = 34 to 400 + 6 + 1 = 407. To the left come tick, gap and label width.
    EXPECT_EQ(outside, (TRect{-(L + m + w), 40 - h / 2, 0, 400 + h / 2 + 1}));
    axis.TicksInside = true;
    const TRect inside = axis.Extent(area);
    // Ticks turned inwards free their room and the gap on the label side, and the rectangle grows
    // by L on the other.
    EXPECT_EQ(inside, (TRect{-(L + w), 40 - h / 2, L, 400 + h / 2 + 1}));
}

TEST_F(AxisFixture, LabelCharsFixTheFieldWidthOnTheRight)
{
    Vertical(0.0L, 1.0L);
    axis.Side = 2;
    axis.LabelChars = 6;
    Draw();
    const auto labels = Labels();
    ASSERT_FALSE(labels.empty());
    // Right side labels keep their blanks (one leading blank before a blank
    // is dropped): "   0.0" -> "  0.0".
    EXPECT_EQ(labels.front(), "  0.0");
}

TEST_F(AxisFixture, ValueMapsAndClone)
{
    Horizontal(0.0L, 10.0L, 100, 200);
    EXPECT_EQ(axis.ValueToX(5.0L), 150);
    EXPECT_EQ(axis.ValueToY(5.0L), 300);
    EXPECT_EQ(axis.XToValue(120), 2.0L);
    axis.Logarithmic = true;
    axis.Min = 1.0L;
    axis.Max = 100.0L;
    // On the logarithmic scale 10 lies halfway between 1 and 100, so it maps to the middle pixel,
    // 150.
    EXPECT_EQ(axis.ValueToX(10.0L), 150);
    // Going back through the logarithm rounds, so this is compared with a tolerance, unlike the
    // linear case above.
    EXPECT_NEAR(static_cast<double>(axis.XToValue(150)), 10.0, 1e-15);
    // A negative value has no place on a logarithmic axis and must raise the pixel error, not
    // return some column.
    EXPECT_THROW(axis.ValueToX(-1.0L), EPixelError);
    axis.Color = clRed;
    axis.SetExponent(3);
    axis.GridLevel = 2;
    auto c = CloneAs(axis);
    EXPECT_EQ(c->Min, 1.0L);
    EXPECT_EQ(c->EndX, 200);
    EXPECT_TRUE(c->Logarithmic);
    EXPECT_EQ(c->Exponent, 3);
    // The copy must also know that its exponent was set from outside; otherwise its next
    // PrepareLabels would choose a new one.
    EXPECT_FALSE(c->AutoExponent);
    EXPECT_EQ(c->Color, clRed);
    EXPECT_EQ(c->GridLevel, 0); // not part of the clone
}
