// Axis titles with their mark-up, and the layout of the graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/KGraph.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

// Checks, through a canvas that records its calls, how axis titles are built, parsed, turned and
// cached, and how the graph classes share out a 400 x 300 surface. A test sets texts and ranges,
// calls Render or Layout, and compares the result with pixel positions worked out from the 6 x 12
// character cell. Draw comes after Layout, since it uses the places found there, and the canvas
// log is cleared in between so that the counts belong to Draw alone. M holds the mark-up code as a
// string so that it can be joined to literals with +.
const std::string M(1, kMarkupCode);

struct GraphFixture : ::testing::Test {
    KRecordingCanvas canvas{400, 300};
    TPlotArea area;

    void SetUp() override
    {
        canvas.Font.Height = -10; // characters 6 x 12
        // The area points at the fixture's own canvas. Both are members and are built anew for
        // each test, so a test may change the borders without affecting another.
        area.Canvas = &canvas;
        area.SurfaceWidth = 400;
        area.SurfaceHeight = 300;
        area.Left = 0;
        area.Top = 0;
        area.Right = 400;
        area.Bottom = 300;
        area.BackColor = clWhite;
    }
    // The texts written into the title's work image.
    std::vector<TCanvasRecord> Pieces(TAxisTitle& t)
    {
        // The cast is unchecked, so the work image must be backed by a recording canvas. Render
        // the title first. The result is a copy: fetch it again for the next title.
        return static_cast<KRecordingCanvas&>(t.WorkImage->Canvas()).Find("TextOut");
    }
};

} // namespace

TEST_F(GraphFixture, TitleTextTakesThePowerOfTen)
{
    TAxis axis;
    TAxisTitle title;
    // The power goes in directly after the last comma that stands outside brackets: with exponent
    // 4, "t, s" becomes "t,", 10, a raised 4, a step back down, " s". In "a, b, c" that is the
    // second comma. "f(a, b)" and "speed" have no such comma, so one is added at the end, followed
    // by the power. Exponent 0 leaves the text as it is.
    struct Case {
        int exponent;
        const char* text;
        std::string expect;
    } cases[] = {
        {0, "t, s", "t, s"},
        {4, "t, s", "t,10" + M + "+4" + M + "- s"},
        {3, "U, V", "U,10" + M + "+3" + M + "- V"},
        {-2, "a, b, c", "a, b,10" + M + "+-2" + M + "- c"},
        {2, "f(a, b)", "f(a, b),10" + M + "+2" + M + "-"},
        {5, "speed", "speed,10" + M + "+5" + M + "-"},
        {1, "[x, y], z", "[x, y],10" + M + "+1" + M + "- z"},
    };
    for (const Case& c : cases) {
        axis.Exponent = c.exponent;
        SetTitleText(axis, title, c.text);
        EXPECT_EQ(title.Text, c.expect) << c.text;
    }
}

TEST_F(GraphFixture, MarkupRaisesLowersAndSwitchesToSymbol)
{
    TAxisTitle t;
    t.Text = "a" + M + "+2" + M + "- b";
    t.Color = clRed;
    t.Render(area);
    auto p = Pieces(t);
    ASSERT_EQ(p.size(), 3u);
    // Normal text starts a quarter down the 24 rows, at row 6, which leaves the rows above it free
    // for raised text at row 0.
    const int H = 24, q = H / 4;
    EXPECT_EQ(p[0].Text, "a");
    EXPECT_EQ(p[0].Args, (std::vector<int>{2, q}));
    EXPECT_EQ(p[0].Font.Height, -10);
    EXPECT_EQ(p[0].Font.Color, clRed);
    EXPECT_EQ(p[1].Text, "2");
    EXPECT_EQ(p[1].Args, (std::vector<int>{2 + 6, 0}));
    EXPECT_EQ(p[1].Font.Height, -6); // 2/3 of the height
    EXPECT_EQ(p[2].Text, " b");
    // The raised 2 is 4 pixels wide in its smaller font, so this piece starts at 12. Its two
    // characters add 12 more, which makes RenderWidth 24 with the left margin of 2 included.
    EXPECT_EQ(p[2].Args, (std::vector<int>{2 + 6 + 4, q}));
    EXPECT_EQ(t.RenderWidth, 2 + 6 + 4 + 12);
    EXPECT_EQ(t.RenderHeight, q + 12); // rows 0 .. q + 12

    // Lowered text sits half a character height below.
    TAxisTitle low;
    low.Text = "x" + M + "-i";
    low.Render(area);
    p = Pieces(low);
    ASSERT_EQ(p.size(), 2u);
    // Half of 10 is 5, so the lowered piece starts at row 5 + 6 = 11.
    EXPECT_EQ(p[1].Args[1], 10 / 2 + q);
    // Symbol: a Greek alpha; "o" returns to the canvas font at level 0.
    TAxisTitle greek;
    // The first "a" follows the code and is the switch to Symbol; the second is the text to show.
    // The last "o" also undoes the raise before it, hence the full height of the "!".
    greek.Text = M + "aa" + M + "o, deg" + M + "+" + M + "o!";
    greek.Render(area);
    p = Pieces(greek);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Text, "a");
    EXPECT_EQ(p[0].Font.Name, "Symbol");
    EXPECT_EQ(p[1].Text, ", deg");
    EXPECT_EQ(p[1].Font.Name, "Arial");
    EXPECT_EQ(p[2].Font.Height, -10);
    // Levels stop at one up and one down; a code at the end ends the text;
    // unknown codes change nothing and are not shown.
    TAxisTitle edge;
    edge.Text = "a" + M + "+" + M + "+b" + M + "zc" + M;
    edge.Render(area);
    p = Pieces(edge);
    // The unknown code still ends a piece, so "b" and "c" are recorded apart, both at row 0
    // because the raise stays in force.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].Args[1], 0);
    EXPECT_EQ(p[2].Text, "c");
    EXPECT_EQ(p[2].Args[1], 0);
}

TEST_F(GraphFixture, TurnedTitlesArePixelForPixelTurns)
{
    TAxisTitle flat, up, down, half;
    // The raised 2 makes the image uneven from top to bottom, so a wrong turn or a mirrored copy
    // shows up in the pixel comparison.
    for (auto* t : {&flat, &up, &down, &half}) t->Text = "AB" + M + "+2";
    flat.Orientation = 2;
    up.Orientation = 1;
    down.Orientation = 3;
    half.Orientation = 0;
    for (auto* t : {&flat, &up, &down, &half}) t->Render(area);
    const int W = flat.RenderWidth, H = flat.RenderHeight;
    ASSERT_EQ(flat.Image->Width(), W);
    ASSERT_EQ(up.Image->Width(), H);
    // A quarter turn swaps the image's sides, while RenderWidth and RenderHeight, as the layout
    // tests use them, stay those of the unturned text.
    ASSERT_EQ(up.Image->Height(), W);
    int ink = 0;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const TColor px = flat.Image->Pixel(c, r);
            ink += px != clWhite;
            // Flat column 0 lands in the bottom row W - 1, so this title reads upwards. The next
            // one puts column 0 in the top row and reads downwards.
            EXPECT_EQ(up.Image->Pixel(r, W - c - 1), px);
            EXPECT_EQ(down.Image->Pixel(H - r - 1, c), px);
            EXPECT_EQ(half.Image->Pixel(W - c - 1, H - r - 1), px);
        }
    // Four blank images would also match each other, so this makes sure that text was really
    // painted.
    EXPECT_GT(ink, 50);
    EXPECT_TRUE(up.Image->Transparent);
    EXPECT_EQ(up.Image->TransparentColor, clWhite);
    // Anchors: bottom-right, bottom-left, top-left, top-right.
    for (auto* t : {&flat, &up, &down, &half}) {
        // In each orientation the pixel that was the flat image's top-left corner lands on (PosX,
        // PosY). For the upward title that corner is at the bottom left, so its image spans rows
        // 50 - W + 1 to 50.
        t->PosX = 100;
        t->PosY = 50;
    }
    canvas.ClearLog();
    canvas.SetPixel(100, 50, clRed); // under the background of every image
    half.Draw(area);
    up.Draw(area);
    flat.Draw(area);
    down.Draw(area);
    const auto draws = canvas.Find("Draw");
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].Args[0], 100 - W + 1);
    EXPECT_EQ(draws[0].Args[1], 50 - H + 1);
    EXPECT_EQ(draws[1].Args[0], 100);
    EXPECT_EQ(draws[1].Args[1], 50 - W + 1);
    EXPECT_EQ(draws[2].Args[0], 100);
    EXPECT_EQ(draws[2].Args[1], 50);
    EXPECT_EQ(draws[3].Args[0], 100 - H + 1);
    EXPECT_EQ(draws[3].Args[1], 50);
    // The transparent colour leaves the surface untouched outside the ink.
    EXPECT_EQ(canvas.GetPixel(100, 50), clRed);
}

TEST_F(GraphFixture, RenderingIsCachedUntilAnInputChanges)
{
    TAxisTitle t;
    t.Text = "abc";
    t.Render(area);
    KImage* image = t.Image.get();
    // The log of the work image shows whether text was painted again: an unchanged count means
    // that the cached image was used.
    auto& work = static_cast<KRecordingCanvas&>(t.WorkImage->Canvas());
    const int before = work.Count("TextOut");
    t.Render(area);
    EXPECT_EQ(work.Count("TextOut"), before);
    t.Color = clBlue;
    t.Render(area);
    EXPECT_GT(work.Count("TextOut"), before);
    // The new colour is painted into the existing image object; no second one takes its place.
    EXPECT_EQ(t.Image.get(), image);
    // A clone renders afresh and keeps its texts and place.
    t.PosX = 7;
    t.Orientation = 3;
    auto c = CloneAs(t);
    EXPECT_EQ(c->Text, "abc");
    EXPECT_EQ(c->PosX, 7);
    EXPECT_EQ(c->Orientation, 3);
    EXPECT_EQ(c->Color, clBlue);
    EXPECT_FALSE(c->Image);
}

TEST_F(GraphFixture, LayoutWithHorizontalTitles)
{
    TGraph2d g;
    g.XTitleText = "X";
    g.YTitleText = "Y";
    // Set the ranges before Layout: it fills in the pixel borders of this same area and derives
    // the axes' ranges from the resulting map.
    g.Area->XMin = 0;
    g.Area->XMax = 1;
    g.Area->YMin = 0;
    g.Area->YMax = 1;
    g.ScaleGrid = TGridMode::gmYZero;
    g.Layout(area);
    const TAxis& X = *g.XAxis;
    const TAxis& Y = *g.YAxis;
    // This gives 276. The X title takes no room below the axis here, as it stands above it.
    const int y0 = 300 - 12 - 4 - 8; // label, minor and major tick
    EXPECT_EQ(X.StartY, y0);
    EXPECT_EQ(Y.StartY, y0);
    EXPECT_EQ(Y.EndY, 0);
    EXPECT_EQ(X.EndX, 400);
    EXPECT_EQ(Y.StartX, X.StartX);
    const int x0 = X.StartX;
    EXPECT_GE(x0, 12 + 18); // room for the tick and label widths
    const TPlotArea& in = *g.Area;
    EXPECT_EQ(in.Top, 12 + 1);                  // the Y title's height above
    EXPECT_EQ(in.Bottom, y0 - 12 - 1);          // the X title's height
    EXPECT_EQ(in.Left, x0 + 1);                 // ticks point outwards
    EXPECT_EQ(in.Right, 399);
    // The axes' ranges are the inner map's values at the axes' ends.
    EXPECT_EQ(Y.Min, in.PixelToY(y0));
    EXPECT_EQ(Y.Max, in.PixelToY(0));
    EXPECT_EQ(X.Min, in.PixelToX(x0));
    EXPECT_EQ(X.Max, in.PixelToX(400));
    // The axis starts one pixel left of the inner area, whose own minimum is 0, so the axis
    // minimum falls just below 0.
    EXPECT_LT(X.Min, 0.0L);
    // Titles: X right-aligned above the axis, Y beside the axis at the top.
    EXPECT_EQ(g.XAxisTitle->PosX, 400 - 8 - 5);
    EXPECT_EQ(g.XAxisTitle->PosY, y0 - 12 - 2);
    EXPECT_EQ(g.YAxisTitle->PosX, x0 + 5);
    EXPECT_EQ(g.YAxisTitle->PosY, 0);
    EXPECT_EQ(g.YAxisTitle->Orientation, 2);
    // gmYZero: a grid line at y = 0 only.
    EXPECT_EQ(X.GridArea, g.Area.get());
    EXPECT_EQ(X.GridLevel, 0);
    EXPECT_EQ(Y.GridLevel, 1);
    canvas.ClearLog();
    g.Draw(area);
    EXPECT_EQ(g.DirtyRect.Right, kMaxInt);
    EXPECT_EQ(canvas.Count("Draw"), 2);
}

TEST_F(GraphFixture, LayoutWithAVerticalYTitle)
{
    TGraph2d g;
    g.XTitleText = "X";
    g.YTitleText = "Y";
    g.VerticalYTitle = true;
    g.Area->XMin = 0;
    g.Area->XMax = 10;
    g.Area->YMin = 0;
    g.Area->YMax = 10;
    g.LeftMargin = g.RightMargin = g.TopMargin = g.BottomMargin = 5;
    g.Layout(area);
    EXPECT_TRUE(g.XAxis->TicksInside);
    EXPECT_EQ(g.YAxisTitle->Orientation, 1);
    // This gives 268: one text height for the labels, one for the X title now below them, and 8
    // pixels of spacing. The ticks point inwards and take no room here.
    const int y0 = 300 - 12 - 12 - 2 * 4;
    EXPECT_EQ(g.XAxis->StartY, y0);
    EXPECT_EQ(g.Area->Top, 0 + 5 + 1);
    EXPECT_EQ(g.Area->Bottom, y0 - 8 - 5 - 1);
    EXPECT_EQ(g.YAxisTitle->PosX, 0);
    // An upward title is anchored at its bottom end, so centring adds half its length: with a
    // width of 8, (268 + 0 + 8) / 2 = 138.
    EXPECT_EQ(g.YAxisTitle->PosY, (y0 + 0 + g.YAxisTitle->RenderWidth) / 2);
    EXPECT_EQ(g.XAxisTitle->PosX, (g.XAxis->StartX + 400 - g.XAxisTitle->RenderWidth) / 2);
    EXPECT_EQ(g.XAxisTitle->PosY, 300 - 12);
    // Ticks inside: the inner area starts after the tick room.
    EXPECT_EQ(g.Area->Left, g.XAxis->StartX + g.YAxis->MajorTickLength + 5 + 1);
}

TEST_F(GraphFixture, GraphWithAColourScale)
{
    TGraph g;
    g.HasColorScale = true;
    g.ZMin = 0;
    g.ZMax = 5;
    g.ZTitleText = "Z";
    g.Graph2d->Area->XMin = g.Graph2d->Area->YMin = 0;
    g.Graph2d->Area->XMax = g.Graph2d->Area->YMax = 1;
    g.Layout(area);
    ASSERT_TRUE(g.LayoutOk);
    const TAxis& Z = *g.ZAxis;
    const TAxisTitle& ZT = *g.ZAxisTitle;
    EXPECT_EQ(ZT.Orientation, 1);
    EXPECT_EQ(Z.StartY, 300);
    EXPECT_EQ(Z.EndY, 0);
    const int b = 20; // 5% of 400
    // This gap is read back from the result, so it cancels out below: the next check really fixes
    // Z.StartX at 400 - RenderHeight - 24. The bar then runs from 2 pixels right of that axis to 2
    // pixels left of the title.
    const int e = Z.StartX - g.OuterArea->Right;
    // The Z title is turned by a quarter, so its RenderHeight is the width it takes on the
    // surface.
    EXPECT_EQ(g.OuterArea->Right, 400 - ZT.RenderHeight - b - e - 4);
    EXPECT_EQ(ZT.PosX, 400 - ZT.RenderHeight - 2);
    EXPECT_EQ(g.ColorBarArea->Left, Z.StartX + 2);
    EXPECT_EQ(g.ColorBarArea->Right, ZT.PosX - 2);
    EXPECT_EQ(g.ColorBarArea->Top, 0);
    EXPECT_EQ(g.ColorBarArea->Bottom, 300);
    EXPECT_EQ(g.Graph2d->XAxis->EndX, g.OuterArea->Right);
    canvas.ClearLog();
    g.Draw(area);
    // The X and Y title texts were not set in this test, yet their images are drawn too.
    EXPECT_EQ(canvas.Count("Draw"), 3); // X, Y and Z titles
}

TEST_F(GraphFixture, NarrowGraphDrawsNoAxesButKeepsItsMargins)
{
    TGraph g;
    area.Right = 70; // less than 12 digit widths (72)
    g.Graph2d->LeftMargin = 4;
    g.Graph2d->TopMargin = 3;
    g.Graph2d->Area->XMax = 1;
    g.Graph2d->Area->YMax = 1;
    g.Layout(area);
    EXPECT_FALSE(g.LayoutOk);
    // Without axes the inner area is the surface less the margins and 2 more pixels on each side,
    // so it keeps a usable size.
    EXPECT_EQ(g.Graph2d->Area->Left, 0 + 4 + 2);
    EXPECT_EQ(g.Graph2d->Area->Right, 70 - 0 - 2);
    EXPECT_EQ(g.Graph2d->Area->Top, 3 + 2);
    EXPECT_EQ(g.Graph2d->Area->Bottom, 300 - 2);
    EXPECT_EQ(g.ColorBarArea->Right, -1);
    canvas.ClearLog();
    g.Draw(area);
    // With LayoutOk false, Draw must leave the canvas untouched, titles included.
    EXPECT_TRUE(canvas.Records.empty());
    // Too low: less than 6 text heights.
    TGraph low;
    // The width is restored so that the height alone, 70 against 6 * 12 = 72, makes this layout
    // fail.
    area.Right = 400;
    area.Bottom = 70;
    low.Layout(area);
    EXPECT_FALSE(low.LayoutOk);
}

TEST_F(GraphFixture, ClonesAreDeep)
{
    TGraph g;
    g.Graph2d->XTitleText = "time";
    g.Graph2d->VerticalYTitle = true;
    g.Graph2d->ScaleGrid = TGridMode::gmFine;
    g.Graph2d->LeftMargin = 9;
    g.Graph2d->Area->XMax = 3;
    g.Graph2d->XAxis->Color = clRed;
    g.ZTitleText = "z";
    g.ZMax = 8;
    g.HasColorScale = true;
    auto c = CloneAs(g);
    // Equal values would also come from shared parts, so the pointers are compared as well, here
    // and for the X axis inside.
    EXPECT_NE(c->Graph2d.get(), g.Graph2d.get());
    EXPECT_EQ(c->Graph2d->XTitleText, "time");
    EXPECT_TRUE(c->Graph2d->VerticalYTitle);
    EXPECT_EQ(c->Graph2d->ScaleGrid, TGridMode::gmFine);
    EXPECT_EQ(c->Graph2d->LeftMargin, 9);
    EXPECT_EQ(c->Graph2d->Area->XMax, 3.0L);
    EXPECT_EQ(c->Graph2d->XAxis->Color, clRed);
    EXPECT_NE(c->Graph2d->XAxis.get(), g.Graph2d->XAxis.get());
    EXPECT_EQ(c->ZTitleText, "z");
    EXPECT_EQ(c->ZMax, 8.0L);
    EXPECT_TRUE(c->HasColorScale);
    EXPECT_EQ(c->OuterArea->Right, 0);
}
