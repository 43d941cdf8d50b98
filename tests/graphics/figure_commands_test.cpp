// The figure commands of the language through the real grammar: the figures
// they add (and their turned forms), the edits of the object list, the
// figure settings, the colour tables, the zoom history to and from arrays,
// and the pixel <-> world conversions. The commands run without a window,
// so they draw into the run's own graph (CommandGraph).
#include <gtest/gtest.h>

#include <string>

#include "tests/graphics/GraphProgram.h"

namespace {

using namespace kv;

class FigureCommands : public kvtest::GraphProgram {
protected:
    template <class T> static T& Object(int i)
    {
        auto* f = dynamic_cast<T*>(Area().Entry(i));
        EXPECT_NE(f, nullptr) << "object " << i;
        static T none;
        return f ? *f : none;
    }
};

TEST_F(FigureCommands, FiguresAreAddedInOrderWithTheirKinds)
{
    Run("drawLine(0, 0, 1, 2); drawArrow(1, 1, 2, 2); floodFill(0.5, 0.5); drawEllipse(1, 2, 3, 4);"
        "drawCircle(1, 1, 0.5); drawRectangle(0, 0, 2, 1); drawRoundRect(0, 0, 2, 1, 0.2, 0.1);"
        "drawPolygon((0, 0), (1, 0), (0, 1)); drawPolyline((0, 0), (1, 1)); drawArc(0, 0, 2, 2, 0..1);"
        "drawChord(0, 0, 2, 2, 0..1); drawPie(0, 0, 2, 2, 0..1); drawText('a', 1, 1);"
        "drawPicture('pic.bmp', 0, 0, 1, 1)");
    const char* kinds[] = {"Line", "Arrow", "FloodFill", "Ellipse", "Ellipse", "Rectangle", "RoundRect",
                           "Polygon", "PolyLine", "Arc", "Chord", "Pie", "Text", "Picture"};
    ASSERT_EQ(Area().ObjectCount(), 14);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(Area().Entry(i)->KindName(), kinds[i - 1]) << i;
    const TGLine& line = Object<TGLine>(1);
    EXPECT_EQ(line.x2, 1.0L);
    EXPECT_EQ(line.y2, 2.0L);
    // A circle of radius r is the ellipse of width and height 2r.
    Run("drawCircle(3, 4, 1); drawEllipse(3, 4, 2, 2)");
    const TGEllipse& circle = Object<TGEllipse>(15);
    const TGEllipse& ellipse = Object<TGEllipse>(16);
    EXPECT_EQ(circle.cx, ellipse.cx);
    EXPECT_EQ(circle.width, ellipse.width);
    EXPECT_EQ(circle.height, ellipse.height);
    // Texts lose their quote entities; picture names become absolute.
    Run("drawText('A&amper;B&prime;', 0, 0)");
    EXPECT_EQ(Object<TGText>(17).text, "A&B'");
    EXPECT_EQ(Object<TGPicture>(14).FileName, Kv().ApplicationDir + "pic.bmp");
    // The transparent colour is kept as given; it must lie in 0..16777215.
    Run("drawPicture('p.bmp', 0, 0, 1, 1, transparent = #123456)");
    EXPECT_EQ(Object<TGPicture>(18).TransparentColor, 0x123456u);
    EXPECT_EQ(Fail("drawPicture('p.bmp', 0, 0, 1, 1, transparent = -1)"), 18);
    // The figure takes a copy of the settings of its moment.
    Run("penColor = #FF0000; drawLine(0, 0, 1, 1); penColor = #00FF00");
    EXPECT_EQ(Object<TGLine>(19).Settings.PenColor, clRed);
}

TEST_F(FigureCommands, TurnedFigures)
{
    // A quarter turn about (1, 1) takes (0, 0) to (2, 0) and (2, 1) to (1, 2).
    Run("drawLine(0, 0, 2, 1) turn about (1, 1) by pi/2");
    const TGLine& l = Object<TGLine>(1);
    EXPECT_NEAR(static_cast<double>(l.x1), 2.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(l.y1), 0.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(l.x2), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(l.y2), 2.0, 1e-15);
    // An unturned rectangle as a turned one is the closed polygon along its edges.
    Run("drawRectangle(1, 2, 4, 2) turn about (0, 0) by 0");
    const TGPolygon& r = Object<TGPolygon>(2);
    ASSERT_EQ(r.points.size(), 5u);
    const long double corners[5][2] = {{-1, 3}, {3, 3}, {3, 1}, {-1, 1}, {-1, 3}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.points[static_cast<std::size_t>(i)].x, corners[i][0]) << i;
        EXPECT_EQ(r.points[static_cast<std::size_t>(i)].y, corners[i][1]) << i;
    }
    // The rotated ellipse keeps its angle in degrees.
    Run("drawEllipse(0, 0, 2, 1) turn about (0, 0) by pi/2");
    const auto& e = Object<TGRotatedEllipse>(3);
    EXPECT_NEAR(static_cast<double>(e.angle), 90.0, 1e-12);
    Run("drawText('t', 1, 1) turn about (0, 0) by 1; drawPolygon((0, 0), (1, 0), (1, 1)) turn about (0, 0) by pi;"
        "drawCircle(1, 0, 1) turn about (0, 0) by pi; drawPie(0, 0, 2, 2, 0..1) turn about (0, 0) by 1");
    EXPECT_NE(dynamic_cast<TGRotatedText*>(Area().Entry(4)), nullptr);
    EXPECT_NEAR(static_cast<double>(Object<TGPolygon>(5).points[1].x), -1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(Object<TGEllipse>(6).cx), -1.0, 1e-15);
    EXPECT_EQ(Area().Entry(7)->KindName(), "Polygon");
}

TEST_F(FigureCommands, ArcAnglesInEitherOrderAndNegativeSizes)
{
    Run("drawArc(0, 0, 2, 1, 1..0.25); drawArc(0, 0, -2, -1, 0.25..1)");
    const TGArc& a = Object<TGArc>(1);
    const TGArc& b = Object<TGArc>(2);
    EXPECT_EQ(a.startAngle, 0.25L);
    EXPECT_EQ(a.endAngle, 1.0L);
    EXPECT_EQ(b.startAngle, a.startAngle);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
}

TEST_F(FigureCommands, ObjectListEdits)
{
    // Every form with an index refuses an empty list; "all" does nothing.
    for (const char* t : {"hideObjects(1)", "showObjects(1..1)", "removeObjects(1)", "moveObjects(1, 1, 1)",
                          "drawAgain(1)", "replaceObjects(1) do drawLine(0, 0, 1, 1) _replace"})
        EXPECT_EQ(Fail(t), 18) << t;
    Run("hideObjects(); showObjects(); drawAgain()");
    Run("drawLine(0, 0, 1, 1); drawCircle(0, 0, 1); drawText('t', 2, 3); drawArrow(0, 0, 5, 5)");
    Run("hideObjects(2..3)");
    EXPECT_TRUE(Area().Entry(1)->Visible);
    EXPECT_FALSE(Area().Entry(2)->Visible);
    EXPECT_FALSE(Area().Entry(3)->Visible);
    Run("showObjects(3)");
    EXPECT_TRUE(Area().Entry(3)->Visible);
    EXPECT_EQ(Fail("hideObjects(3..2)"), 18); // b is read in [a, count]
    EXPECT_EQ(Fail("hideObjects(1..5)"), 18);
    Run("moveObjects(3, 1, -1)");
    EXPECT_EQ(Object<TGText>(3).x, 3.0L);
    EXPECT_EQ(Object<TGText>(3).y, 2.0L);
    Run("moveObjects(1..2, 10, 0)");
    EXPECT_EQ(Object<TGLine>(1).x1, 10.0L);
    EXPECT_EQ(Object<TGEllipse>(2).cx, 10.0L);
    Run("removeObjects(1); removeObjects(2..3)");
    ASSERT_EQ(Area().ObjectCount(), 1);
    EXPECT_EQ(Area().Entry(1)->KindName(), "Ellipse");
    // 1.5 rounds to 2 (ties to even), 2.5 to 2.
    Run("drawLine(0, 0, 1, 1); drawLine(0, 0, 2, 2); removeObjects(2.5)");
    EXPECT_EQ(Object<TGLine>(2).x2, 2.0L);
}

TEST_F(FigureCommands, ReplaceInsertsWhatTheStatementsAdd)
{
    Run("drawLine(0, 0, 1, 1); drawCircle(0, 0, 1); drawRectangle(0, 0, 1, 1); drawText('end', 0, 0)");
    Run("replaceObjects(2..3) do drawArrow(0, 0, 1, 1); drawPie(0, 0, 1, 1, 0..1) _replace");
    const char* kinds[] = {"Line", "Arrow", "Pie", "Text"};
    ASSERT_EQ(Area().ObjectCount(), 4);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Area().Entry(i)->KindName(), kinds[i - 1]) << i;
    EXPECT_EQ(Area().InsertionIndex, 0);
    Run("drawLine(0, 0, 9, 9)");
    EXPECT_EQ(Object<TGLine>(5).x2, 9.0L);
    // An error in the statements still ends the replacement.
    EXPECT_EQ(Fail("replaceObjects(1) do drawCircle(0, 0, 1); raise('stop') _replace"), 152);
    EXPECT_EQ(Area().InsertionIndex, 0);
    EXPECT_EQ(Area().Entry(1)->KindName(), "Ellipse");
    Run("drawLine(0, 0, 7, 7)");
    EXPECT_EQ(Object<TGLine>(Area().ObjectCount()).x2, 7.0L);
}

TEST_F(FigureCommands, DrawAgainDrawsCopiesOfFiguresAndSkipsPlotObjects)
{
    Run("penColor = #0000FF; drawLine(0, 0, 1, 1); penColor = #FF0000");
    const long double xs[] = {0, 1}, ys[] = {0, 1};
    CommandGraph().AddCurve(xs, ys, 2);
    Run("updateGraph");
    const TGLine& line = Object<TGLine>(1);
    const int px = line.px1, py = line.py1;
    Run("drawAgain()");
    EXPECT_TRUE(Area().FigureBitmapUsed());
    // The stored line keeps its projection, settings and mode return.
    EXPECT_EQ(line.px1, px);
    EXPECT_EQ(line.py1, py);
    EXPECT_TRUE(CommandGraph().GetStoreFigures());
    EXPECT_EQ(CommandGraph().GetFigPenColor(), clRed);
    EXPECT_EQ(Area().ObjectCount(), 2);
    Run("clearDrawings");
    EXPECT_FALSE(Area().FigureBitmapUsed());
}

TEST_F(FigureCommands, APictureThatCannotBeReadIsErrorFaultAtTheStatement)
{
    Run("drawPicture('no such picture.bmp', 0, 0, 1, 1)"); // kept: read when drawn
    EXPECT_EQ(Fail("drawText('t', 0, 0); drawAgain()"), 154);
    EXPECT_EQ(Kv().Err.ErrorPos, 32); // the statement's end
    EXPECT_NE(Kv().Err.ErrorName.find("no such picture.bmp"), std::string::npos) << Kv().Err.ErrorName;
    EXPECT_TRUE(CommandGraph().GetStoreFigures()); // the mode came back
    EXPECT_EQ(Fail("figureMode(direct); drawPicture('no such picture.bmp', 0, 0, 1, 1)"), 154);
    EXPECT_EQ(Kv().Err.ErrorPos, 66);
}

TEST_F(FigureCommands, DirectModeDrawsWithoutKeeping)
{
    Run("figureMode(direct); drawLine(0, 0, 1, 1); drawCircle(0, 0, 1)");
    EXPECT_EQ(Area().ObjectCount(), 0);
    EXPECT_TRUE(Area().FigureBitmapUsed());
    Run("figureMode(keep); drawLine(0, 0, 1, 1)");
    EXPECT_EQ(Area().ObjectCount(), 1);
    Run("figureMode(1)");
    EXPECT_FALSE(CommandGraph().GetStoreFigures());
    Run("figureMode(7)");
    EXPECT_TRUE(CommandGraph().GetStoreFigures());
}

TEST_F(FigureCommands, FigureSettingsReadBackAsAssigned)
{
    // The defaults: green lines and fills, transparent, no width or height.
    EXPECT_EQ(Value("penColor"), 0x008000L);
    EXPECT_EQ(Value("fillColor"), 0x008000L);
    Run("penColor = #FF0000; penWidth = -3; fontHeight = 0.25; fontName = 'Courier New'");
    EXPECT_EQ(Value("penColor"), 0xFF0000L);
    EXPECT_EQ(CommandGraph().GetFigPenColor(), clRed); // kept in the platform's order
    EXPECT_EQ(Value("penWidth"), -3.0L);
    EXPECT_EQ(Value("fontHeight"), 0.25L);
    EXPECT_EQ(CommandGraph().GetFigFontName(), "Courier New");
    EXPECT_EQ(CommandGraph().GetFigBrushStyle(), static_cast<std::uint8_t>(TBrushStyle::Clear));
    Run("fillColor = #0000FF");
    EXPECT_EQ(CommandGraph().GetFigBrushColor(), clBlue);
    EXPECT_EQ(CommandGraph().GetFigBrushStyle(), static_cast<std::uint8_t>(TBrushStyle::Solid));
    Run("fillStyle(transparent)");
    EXPECT_EQ(CommandGraph().GetFigBrushStyle(), static_cast<std::uint8_t>(TBrushStyle::Clear));
    Run("fillStyle(1)");
    EXPECT_EQ(CommandGraph().GetFigBrushStyle(), static_cast<std::uint8_t>(TBrushStyle::Solid));
    Run("fillStyle(3)"); // nothing
    EXPECT_EQ(CommandGraph().GetFigBrushStyle(), static_cast<std::uint8_t>(TBrushStyle::Solid));
    // Colours: a negative value must name a colour, others lie in 0..#FFFFFF.
    EXPECT_EQ(Fail("penColor = -5"), 135);
    EXPECT_EQ(Fail("fillColor = #1000000"), 18);
    EXPECT_EQ(CommandGraph().GetFigPenColor(), clRed);
    Run("penColor = 255.5"); // rounded, ties to even
    EXPECT_EQ(Value("penColor"), 256.0L);
}

TEST_F(FigureCommands, ColourTables)
{
    Declare("c = Array[1..3] of Number");
    Run("c[1] = #FF0000; c[2] = #00FF00; c[3] = #0000FF");
    Run("lineColor = #123456; setColors(lines, c)");
    const std::vector<TColor> swapped = {clRed, clLime, clBlue};
    EXPECT_EQ(Area().WorkingList(0), swapped);
    EXPECT_TRUE(Area().Slots[0].Automatic); // the cycle is on again
    Run("setColors(maps, c); setColors(contours, c); setColors(shadedBars, c)");
    EXPECT_EQ(Area().WorkingList(4), swapped);
    EXPECT_EQ(Area().WorkingList(5), swapped);
    EXPECT_EQ(Area().WorkingList(3), swapped);
    Run("defaultColors(lines); defaultColors(maps)");
    EXPECT_EQ(Area().WorkingList(0), CurvePalette());
    EXPECT_EQ(Area().WorkingList(4), MapPalette());
    EXPECT_EQ(Area().WorkingList(5), swapped);
    // The array must be one-dimensional and every element a colour; a
    // refused table leaves the old one.
    Declare("m = Array[1..2, 1..2] of Number");
    Run("m[1, 1] = 0; m[1, 2] = 0; m[2, 1] = 0; m[2, 2] = 0");
    EXPECT_EQ(Fail("setColors(lines, m)"), 96);
    Run("c[2] = -5");
    EXPECT_EQ(Fail("setColors(lines, c)"), 135);
    Run("c[2] = #1000000");
    EXPECT_EQ(Fail("setColors(lines, c)"), 18);
    Declare("u = Array[1..2] of Number");
    Run("u[1] = 0");
    EXPECT_EQ(Fail("setColors(lines, u)"), 18); // an element never assigned
    EXPECT_EQ(Area().WorkingList(0), CurvePalette());
}

TEST_F(FigureCommands, MarkerBoundsAndClippingSettings)
{
    Run("markerStyle(filled, square)");
    EXPECT_TRUE(Area().CurrentPlotStyle.Filled);
    EXPECT_EQ(Area().CurrentPlotStyle.Shape, 3);
    Run("markerStyle(hollow, triangleDown)");
    EXPECT_FALSE(Area().CurrentPlotStyle.Filled);
    EXPECT_EQ(Area().CurrentPlotStyle.Shape, 6);
    Run("axisMin(x) = 0; axisMax(y) = 3; boundsFrom(last)");
    EXPECT_EQ(Area().BoundsSource(), 2);
    for (int k : {kXMin, kXMax, kYMin, kYMax}) EXPECT_TRUE(Area().GetAutoBound(k)) << k;
    Run("zoomResetOnAdd(off); clipping(off)");
    EXPECT_FALSE(Area().ResetZoomOnAdd);
    EXPECT_FALSE(Area().ClipFigures);
    Run("zoomResetOnAdd(on); clipping(1)");
    EXPECT_TRUE(Area().ResetZoomOnAdd);
    EXPECT_TRUE(Area().ClipFigures);
}

TEST_F(FigureCommands, ZoomHistoryToAndFromArrays)
{
    // Without a history: one row 0 with the present bounds.
    Declare("h = Array[1..1] of Number; g = Array[5..5, 1..4] of Number; r = Array[1..2, 1..4] of Number;"
            "b = Array[1..2, 1..3] of Number; v = Array[1..4] of Number");
    Run("axisMin(x) = -2; axisMax(x) = 2; axisMin(y) = -1; axisMax(y) = 5; h = zoomHistory()");
    std::vector<TModlObj*> undefined;
    auto* h = dynamic_cast<Arrr*>(Kv().CurrentModule->FindAllByName("h", undefined));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->DimCount(), 2);
    EXPECT_EQ(h->Low(1), 0);
    EXPECT_EQ(h->High(1), 0);
    EXPECT_EQ(h->Extent(2), 4);
    EXPECT_EQ(h->Numbers(), (std::vector<long double>{-2, 2, -1, 5}));
    // Three entries, the second current: rows -1..1.
    auto& hist = CommandGraph().GetZoomHistory();
    hist = {{0, 1, 0, 1}, {0, 2, 0, 2}, {0, 3, 0, 3}};
    CommandGraph().GetZoomHistoryIndex() = 2;
    Run("h = zoomHistory()");
    EXPECT_EQ(h->Low(1), -1);
    EXPECT_EQ(h->High(1), 1);
    EXPECT_EQ(h->Numbers(), (std::vector<long double>{0, 0, 0, 1, 2, 3, 0, 0, 0, 1, 2, 3}));
    // ... and back: the same history and current entry, whose bounds are set.
    hist.clear();
    CommandGraph().GetZoomHistoryIndex() = 0;
    Run("setZoomHistory(h)");
    ASSERT_EQ(hist.size(), 3u);
    EXPECT_EQ(hist[2].XMax, 3.0L);
    EXPECT_EQ(CommandGraph().GetZoomHistoryIndex(), 2);
    EXPECT_EQ(CommandGraph().GetBound(2), 2.0L);
    EXPECT_FALSE(Area().GetAutoBound(kXMax));
    // One row: the bounds, no history.
    Run("g[5, 1] = 1; g[5, 2] = 4; g[5, 3] = 2; g[5, 4] = 8; setZoomHistory(g)");
    EXPECT_TRUE(hist.empty());
    EXPECT_EQ(CommandGraph().GetBound(4), 8.0L);
    // Rows without a row 0: entries, none current, the bounds stay.
    Run("r[1, 1] = 0; r[1, 2] = 9; r[1, 3] = 0; r[1, 4] = 9;"
        "r[2, 1] = 0; r[2, 2] = 7; r[2, 3] = 0; r[2, 4] = 7; setZoomHistory(r)");
    EXPECT_EQ(hist.size(), 2u);
    EXPECT_EQ(CommandGraph().GetZoomHistoryIndex(), 0);
    EXPECT_EQ(CommandGraph().GetBound(4), 8.0L);
    // Rows far from 0: no entry is current, and the index stays in range.
    Declare("far = Array[-2147483647..-2147483646, 1..4] of Number");
    Run("setZoomHistory(far); far = zoomHistory()");
    EXPECT_EQ(hist.size(), 2u);
    EXPECT_EQ(CommandGraph().GetZoomHistoryIndex(), 2147483647);
    // Anything but two dimensions with four columns is error 75.
    EXPECT_EQ(Fail("setZoomHistory(b)"), 75);
    EXPECT_EQ(Fail("setZoomHistory(v)"), 75);
    EXPECT_EQ(hist.size(), 2u);
}

TEST_F(FigureCommands, PixelsAndWorld)
{
    Run("axisMin(x) = 0; axisMax(x) = 10; axisMin(y) = 0; axisMax(y) = 5; drawLine(0, 0, 10, 5); updateGraph");
    const long double left = Value("graphLeft()"), right = Value("graphRight()");
    const long double bottom = Value("graphBottom()"), top = Value("graphTop()");
    // Figures alone have no axes: the plot fills the graph, edge to edge.
    EXPECT_EQ(left, 0.0L);
    EXPECT_EQ(right, 10.0L);
    EXPECT_EQ(bottom, 0.0L);
    EXPECT_EQ(top, 5.0L);
    EXPECT_EQ(Value("worldX(0)"), left);
    EXPECT_EQ(Value("worldY(0)"), top);
    const long double column = Value("pixelX(5)");
    EXPECT_GT(column, 0.0L);
    EXPECT_LT(column, static_cast<long double>(Area().Width()));
    EXPECT_EQ(Value("pixelX(worldX(137))"), 137.0L);
    EXPECT_EQ(Value("pixelY(worldY(42.4))"), 42.0L);
    EXPECT_GT(Value("pixelY(0)"), Value("pixelY(5)")); // rows grow downwards
}

} // namespace
