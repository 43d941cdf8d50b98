// Vector figures: projection, painting, hit tests, moves, clones, and the
// drawing helpers (arrows, sampled arcs, rotated ellipses and texts).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/KFigures.h"
#include "graphics/KPictureFile.h"
#include "platform/KPicture.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

// The long double digits matter: cos of half a pi rounded to double is about 6e-17, which would
// miss the 1e-18 bound that the rotation helpers are held to below.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Each test gets a new canvas and plot area. One plot unit is one pixel and y points up, so a plot
// point (x, y) lands on pixel (x, 100 - y); (10, 10) becomes (10, 90). The expected pixels in the
// tests all follow from this mapping.
struct FigureFixture : ::testing::Test {
    KRecordingCanvas canvas{200, 200};
    TPlotArea area;

    void SetUp() override
    {
        canvas.Font.Height = -10;
        area.Canvas = &canvas;
        // The surface is twice as wide and high as the plot, so pixels just outside the plot still
        // exist on the canvas.
        area.SurfaceWidth = 200;
        area.SurfaceHeight = 200;
        area.Left = 0;
        area.Right = 100;
        area.Top = 0;
        area.Bottom = 100;
        area.XMin = 0;
        area.XMax = 100;
        area.YMin = 0;
        area.YMax = 100;
    }
};

// A 2 x 2 BMP of 24 bits: red, green / blue, white (top row first).
std::string SmallBmp()
{
    // 14 bytes of file header and 40 of info header make 54. Each row holds two pixels of 3 bytes,
    // padded from 6 to 8 because BMP rows end on a multiple of four, so two rows take 16.
    std::string b(54 + 16, '\0');
    // Writes the low byte first whatever the byte order of the host: the file size 70 becomes
    // 0x46, 0, 0, 0.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    // A positive height means that the rows are stored bottom row first.
    put32(22, 2);
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero, so one byte
    // each is enough.
    b[26] = 1;
    b[28] = 24;
    // Pixels are stored blue, green, red. The first row here is therefore the bottom one, blue
    // then white, and the second is the top one, red then green; the last two bytes of each are
    // padding.
    const unsigned char rows[2][8] = {{0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i) b[54 + static_cast<std::size_t>(r * 8 + i)] = static_cast<char>(rows[r][i]);
    return b;
}

} // namespace

// The cases fit half the length in whole pixels, with a floor of 3 and a fixed 25 above 40. The
// result thus jumps from 20 at length 40 to 25 at length 41, and both sides of that step are in
// the table.
TEST(FigureHelpers, ArrowBarbs)
{
    struct Case {
        int len, barb;
    } cases[] = {{1, 3}, {3, 3}, {5, 3}, {6, 3}, {7, 3}, {40, 20}, {41, 25}, {400, 25}};
    for (const Case& c : cases) EXPECT_EQ(ArrowBarbLength(c.len), c.barb) << c.len;
    KRecordingCanvas canvas;
    // The last two arguments are an offset, not an end point: the tip lies at (10 + 40, 50). The
    // log shows three lines that all start at the tip, first the two barbs and then the shaft back
    // to its origin.
    DrawArrow(canvas, {10, 50}, 40, 0);
    auto lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 3u);
    // Barbs of 20 pixels about 15 degrees either side of the shaft.
    EXPECT_EQ(lines[0].Args, (std::vector<int>{50, 50, 50 - 19, 50 - 5}));
    EXPECT_EQ(lines[1].Args, (std::vector<int>{50, 50, 50 - 19, 50 + 5}));
    EXPECT_EQ(lines[2].Args, (std::vector<int>{50, 50, 10, 50}));
    canvas.ClearLog();
    // Pixel y grows downward, so -41 points up and the tip is at y = 50 - 41 = 9. Length 41 takes
    // the 25-pixel barb, whose part along the shaft is 25 * cos 15 degrees, about 24.
    DrawArrow(canvas, {10, 50}, 0, -41);
    lines = canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Args[0], 10);
    EXPECT_EQ(lines[0].Args[1], 9);
    EXPECT_EQ(lines[0].Args[2], 10 - 6); // 25 * 0.26 to the side
    EXPECT_NEAR(lines[0].Args[3], 9 + 24, 1);
    // A zero-length arrow is one pixel.
    canvas.ClearLog();
    canvas.Pen.Color = clRed;
    DrawArrow(canvas, {5, 6}, 0, 0);
    EXPECT_EQ(canvas.Count("LineTo"), 0);
    EXPECT_EQ(canvas.GetPixel(5, 6), clRed);
}

// Samples are spaced evenly in x, not in angle. With 4 steps on radius 2, x runs through 2, 1, 0,
// -1, -2, which gives 0, 60, 90, 120 and 180 degrees; the lower half runs back the same way.
TEST(FigureHelpers, ArcPointsRunCounterClockwiseAndAcrossDirectionZero)
{
    // Eight points on the unit circle at 0, 60, 90, 120, 180, 240, 270, 300
    // degrees.
    auto dirs = [](const PointArray& p) {
        std::vector<int> d;
        // Rounding to whole degrees hides the last-bit errors of the sampled points, so the lists
        // can be compared exactly.
        for (const auto& q : p) d.push_back(static_cast<int>(std::lround(DirectionAngle(0, 0, q.x, q.y) * 180 / kPi)));
        return d;
    };
    // Both ends of the sweep are included when a sample falls on them.
    EXPECT_EQ(dirs(ArcPoints(4, 2, 2, 0, kPi / 2)), (std::vector<int>{0, 60, 90}));
    EXPECT_EQ(dirs(ArcPoints(4, 2, 2, kPi, 1.5L * kPi)), (std::vector<int>{180, 240, 270}));
    // A whole turn is the whole ellipse, closed.
    EXPECT_EQ(dirs(ArcPoints(4, 2, 2, 0, 2 * kPi)), (std::vector<int>{0, 60, 90, 120, 180, 240, 270, 300, 0}));
    // -1 .. 1 radians runs through direction 0, on both sides of it.
    EXPECT_EQ(dirs(ArcPoints(4, 2, 2, -1, 1)), (std::vector<int>{300, 0, 60}));
    // Angles beyond a turn are reduced.
    EXPECT_EQ(dirs(ArcPoints(4, 2, 2, 2 * kPi + kPi / 2, 2 * kPi + kPi)), (std::vector<int>{90, 120, 180}));
    // Equal angles give one point.
    EXPECT_EQ(ArcPoints(400, 2, 1, 1, 1).size(), 1u);
    // 400 steps in each half give 800 points, and the first one is repeated to close the outline.
    EXPECT_EQ(ArcPoints(400, 2, 1, 0, 2 * kPi).size(), 801u);
    EXPECT_TRUE(ArcPoints(0, 2, 1, 0, 1).empty());
    // Rotation helpers.
    EXPECT_NEAR(static_cast<double>(RotateX(1, 0, kPi / 2)), 0.0, 1e-18);
    // On a canvas y = -1 lies above the origin, so a positive angle turns counterclockwise as seen
    // on the screen.
    EXPECT_NEAR(static_cast<double>(RotateY(1, 0, kPi / 2)), -1.0, 1e-18);
}

TEST(FigureHelpers, RotatedEllipseSamplesAreCapped)
{
    KRecordingCanvas canvas;
    DrawRotatedEllipse(canvas, {50, 50}, 10, 5, {50, 50}, 0);
    auto poly = canvas.Find("Polygon");
    ASSERT_EQ(poly.size(), 1u);
    // The log holds x and y as separate numbers, two for each point: a = 10 gives 40 points and 80
    // numbers.
    EXPECT_EQ(poly[0].Args.size(), 2u * 40); // 4a points
    EXPECT_EQ(poly[0].Args[0], 60);          // starts at x = a
    EXPECT_EQ(poly[0].Args[1], 50);
    canvas.ClearLog();
    DrawRotatedEllipse(canvas, {0, 0}, 500000, 400000, {0, 0}, 0.3L);
    poly = canvas.Find("Polygon");
    // At a = 500000 the rule of 4a points would ask for 2,000,000; the count stops at twice
    // kMaxEllipseSamples instead.
    EXPECT_EQ(poly[0].Args.size(), 2u * 2 * kMaxEllipseSamples);
    // Turning by a quarter about the centre moves x = a to the top.
    canvas.ClearLog();
    DrawRotatedEllipse(canvas, {50, 50}, 10, 5, {50, 50}, kPi / 2);
    poly = canvas.Find("Polygon");
    EXPECT_EQ(poly[0].Args[0], 50);
    EXPECT_EQ(poly[0].Args[1], 40);
}

TEST_F(FigureFixture, PenWidthsAndStyles)
{
    TGLine l;
    l.Settings.PenColor = clRed;
    l.Settings.BrushColor = clBlue;
    l.Settings.BrushStyle = TBrushStyle::Cross;
    struct Case {
        // The sign does not change the pixel count at this scale, and a width of zero or a
        // fraction of a pixel still gives a pen of one pixel.
        long double width;
        int pixels;
    } cases[] = {{0, 1}, {-4, 4}, {2, 2}, {0.2L, 1}, {-0.2L, 1}};
    for (const Case& c : cases) {
        l.Settings.PenWidth = c.width;
        l.ApplyStyle(area);
        EXPECT_EQ(canvas.Pen.Width, c.pixels) << static_cast<double>(c.width);
    }
    EXPECT_EQ(canvas.Pen.Color, clRed);
    EXPECT_EQ(canvas.Brush.Color, clBlue);
    EXPECT_EQ(canvas.Brush.Style, TBrushStyle::Cross);
    // The tolerance is 3 pixels or the pen width, whichever is larger.
    l.Settings.PenWidth = 0;
    EXPECT_EQ(l.HitTolerance(area), 3.0L);
    l.Settings.PenWidth = 5;
    EXPECT_EQ(l.HitTolerance(area), 5.0L);
}

TEST_F(FigureFixture, LinesPaintTheirEndPixelAndAreHitNearby)
{
    TGLine l;
    l.x1 = 10;
    l.y1 = 10;
    l.x2 = 50;
    l.y2 = 10;
    l.Settings.PenColor = clGreen;
    l.Draw(area);
    EXPECT_TRUE(l.Drawn);
    // Each LineTo record holds the start point and then the end point, in pixels.
    EXPECT_EQ(canvas.Find("LineTo")[0].Args, (std::vector<int>{10, 90, 50, 90}));
    EXPECT_EQ(canvas.GetPixel(50, 90), clGreen);
    // The dirty rectangle is the pixel box of the line, x 10 to 50 at y 90, widened by one pixel
    // on every side.
    EXPECT_EQ(l.DirtyRect, (TRect{9, 89, 51, 91}));
    EXPECT_TRUE(l.HitTest(area, 30, 11.4L));
    EXPECT_FALSE(l.HitTest(area, 30, 12));
    EXPECT_TRUE(l.HitTest(area, 52.5L, 10));
    EXPECT_FALSE(l.HitTest(area, 54, 10));
    // Zero length: one pixel, hit within the tolerance of its point.
    canvas.ClearLog();
    TGLine z;
    z.x1 = z.x2 = 20;
    z.y1 = z.y2 = 20;
    z.Settings.PenColor = clRed;
    z.Draw(area);
    EXPECT_EQ(canvas.GetPixel(20, 80), clRed);
    EXPECT_TRUE(z.HitTest(area, 22, 20));
    EXPECT_FALSE(z.HitTest(area, 24, 20));
    EXPECT_EQ(z.KindName(), "Line");
    EXPECT_EQ(z.AnchorX(), 20.0L);
    // Moving moves both ends; a clone keeps them and the style.
    l.MoveBy(5, -5);
    EXPECT_EQ(l.x2, 55.0L);
    EXPECT_EQ(l.y1, 5.0L);
    // The copy is taken after the move, so it has to show the shifted x1 = 10 + 5.
    auto c = CloneAs(l);
    EXPECT_EQ(c->x1, 15.0L);
    EXPECT_EQ(c->Settings.PenColor, clGreen);
    TGArrow arrow;
    EXPECT_EQ(arrow.KindName(), "Arrow");
    // A line on a logarithmic axis with a value of the wrong sign is left
    // unpainted, not thrown about.
    area.LogX = true;
    // A logarithmic axis cannot begin at 0, so the lower bound has to move as well; x1 = -5 is
    // then the value without a logarithm.
    area.XMin = 1;
    TGLine neg;
    neg.x1 = -5;
    neg.x2 = 50;
    canvas.ClearLog();
    neg.Draw(area);
    // Draw reports the failed projection through this flag instead of throwing, and paints
    // nothing.
    EXPECT_FALSE(neg.Projected);
    EXPECT_EQ(canvas.Count("LineTo"), 0);
}

TEST_F(FigureFixture, EllipsesAndRectangles)
{
    TGEllipse e;
    e.cx = 50;
    e.cy = 50;
    e.width = 40;
    e.height = 20;
    e.Settings.BrushStyle = TBrushStyle::Clear;
    e.Draw(area);
    // Width and height are full extents: x runs from 50 - 20 to 50 + 20. The right and bottom
    // edges are exclusive, so pixels 70 and 60 appear as 71 and 61.
    EXPECT_EQ(canvas.Find("Ellipse")[0].Args, (std::vector<int>{30, 40, 71, 61}));
    EXPECT_FALSE(e.HitTest(area, 50, 50)); // hollow: only the ring
    EXPECT_TRUE(e.HitTest(area, 70, 50));
    EXPECT_TRUE(e.HitTest(area, 50, 59.5L));
    EXPECT_FALSE(e.HitTest(area, 75, 50));
    e.Settings.BrushStyle = TBrushStyle::Solid;
    EXPECT_TRUE(e.HitTest(area, 50, 50));
    // Well inside: (10 / 20)^2 + (2 / 10)^2 = 0.29, less than 1.
    EXPECT_TRUE(e.HitTest(area, 60, 52));

    TGRectangle r;
    r.cx = 50;
    r.cy = 50;
    r.width = 40;
    r.height = 20;
    r.Settings.BrushStyle = TBrushStyle::Clear;
    canvas.ClearLog();
    r.Draw(area);
    EXPECT_EQ(canvas.Find("Rectangle")[0].Args, (std::vector<int>{30, 40, 71, 61}));
    EXPECT_FALSE(r.HitTest(area, 50, 50));
    EXPECT_TRUE(r.HitTest(area, 69, 59)); // near the corner
    // Two units outside the right edge at x = 70 is already a miss.
    EXPECT_FALSE(r.HitTest(area, 72, 50));
    // A hatched brush makes the inside of a rectangle count as hit, just as a solid one does.
    r.Settings.BrushStyle = TBrushStyle::Horizontal;
    EXPECT_TRUE(r.HitTest(area, 50, 50));
    EXPECT_EQ(r.KindName(), "Rectangle");

    TGRoundRect rr;
    rr.cx = 50;
    rr.cy = 50;
    rr.width = 40;
    rr.height = 20;
    rr.cornerWidth = 6;
    // A corner smaller than a pixel is raised to 1, as the last recorded argument shows.
    rr.cornerHeight = 0.1L;
    canvas.ClearLog();
    rr.Draw(area);
    EXPECT_EQ(canvas.Find("RoundRect")[0].Args, (std::vector<int>{30, 40, 71, 61, 6, 1}));
    // The clone has to carry both the corner sizes and the fields shared with the other box
    // figures.
    auto rc = CloneAs(rr);
    EXPECT_EQ(rc->cornerWidth, 6.0L);
    EXPECT_EQ(rc->width, 40.0L);
    EXPECT_EQ(rc->KindName(), "RoundRect");
}

TEST_F(FigureFixture, RotatedEllipseAndTextKeepTheirRotationCentreWhenMoved)
{
    TGRotatedEllipse e;
    e.cx = 60;
    e.cy = 50;
    e.width = 20;
    e.height = 10;
    // This angle is in degrees, whereas the rotated text further down takes radians. Mixing the
    // two up would turn the figure by the wrong amount.
    e.angle = 90;
    e.rcx = 50;
    e.rcy = 50;
    e.Draw(area);
    // The semi-axes are those before the turn. The dirty rectangle uses the larger one in both
    // directions, 10 + 1 pixels around the turned centre, so it holds at any angle.
    EXPECT_EQ(e.semiX, 10);
    EXPECT_EQ(e.semiY, 5);
    // The centre turned a quarter about (50, 50) lies at pixel (50, 40).
    EXPECT_EQ(e.DirtyRect, (TRect{50 - 11, 40 - 11, 50 + 11, 40 + 11}));
    // Only the figure's own centre moves; the point it turns about stays, so a moved figure
    // changes its place relative to that point.
    e.MoveBy(10, 5);
    EXPECT_EQ(e.cx, 70.0L);
    EXPECT_EQ(e.rcx, 50.0L);
    EXPECT_EQ(e.rcy, 50.0L);
    EXPECT_EQ(e.KindName(), "Ellipse");
    auto ec = CloneAs(e);
    EXPECT_EQ(ec->angle, 90.0L);
    EXPECT_EQ(ec->rcx, 50.0L);

    TGRotatedText t;
    t.x = 50;
    t.y = 60;
    t.text = "abc";
    t.rcx = 50;
    t.rcy = 50;
    t.angle = kPi / 2;
    canvas.ClearLog();
    t.Draw(area);
    const auto out = canvas.Find("TextOut");
    ASSERT_EQ(out.size(), 1u);
    // Font escapement counts tenths of a degree, so pi / 2 radians become 900.
    EXPECT_EQ(out[0].Font.Escapement, 900);
    // The anchor starts 10 pixels above the rotation centre; a quarter turn counterclockwise puts
    // it 10 pixels to the left.
    EXPECT_EQ(out[0].Args, (std::vector<int>{40, 50})); // (50, 40) turned about (50, 50)
    EXPECT_EQ(canvas.Font.Escapement, 0);              // the font is released
    t.MoveBy(1, 1);
    EXPECT_EQ(t.x, 51.0L);
    EXPECT_EQ(t.rcx, 50.0L);
    EXPECT_EQ(t.KindName(), "Text");
}

TEST_F(FigureFixture, ArcsPiesAndChords)
{
    // Taking the base class by reference lets one helper set up arcs, pies and chords alike. The
    // angles are in radians.
    auto setup = [](TGArc& a, long double start, long double end, TBrushStyle style) {
        a.cx = 50;
        a.cy = 50;
        a.width = a.height = 40;
        a.startAngle = start;
        a.endAngle = end;
        a.Settings.BrushStyle = style;
        a.Settings.PenColor = clRed;
    };
    TGArc arc;
    setup(arc, 0, kPi / 2, TBrushStyle::Clear);
    arc.Draw(area);
    // Radial points at r = 40 from the centre, end point on the ellipse.
    EXPECT_EQ(canvas.Find("Arc")[0].Args, (std::vector<int>{30, 30, 71, 71, 90, 50, 50, 10}));
    // The sweep ends straight up, so its end point is 50 - 20 = 30 in pixel y.
    EXPECT_EQ(arc.pendX, 50);
    EXPECT_EQ(arc.pendY, 30);
    EXPECT_EQ(canvas.GetPixel(50, 30), clRed);
    // About 14.14, the offset in x and y of the ring point halfway through the first quarter. With
    // both signs reversed it is on the ring too, but outside the sweep.
    const long double c45 = 20 * std::cos(kPi / 4);
    EXPECT_TRUE(arc.HitTest(area, 50 + c45, 50 + c45));
    EXPECT_FALSE(arc.HitTest(area, 50 - c45, 50 - c45));
    EXPECT_FALSE(arc.HitTest(area, 55, 55)); // inside, off the ring
    // A whole turn is hit all round.
    TGArc whole;
    setup(whole, 0, 2 * kPi, TBrushStyle::Clear);
    // This arc was not drawn first, so HitTest has to work out the geometry itself and cannot rely
    // on values left by Draw.
    EXPECT_TRUE(whole.HitTest(area, 50 - c45, 50 - c45));

    TGPie pie;
    setup(pie, 0, kPi / 2, TBrushStyle::Solid);
    // The point is 8 * sqrt(2), about 11.3, from the centre: inside the radius of 20 and within
    // the quarter.
    EXPECT_TRUE(pie.HitTest(area, 58, 58));
    EXPECT_FALSE(pie.HitTest(area, 42, 42));
    EXPECT_FALSE(pie.HitTest(area, 80, 80)); // outside the outer ellipse
    EXPECT_TRUE(pie.HitTest(area, 60, 49)); // on a radius, just outside the sweep
    pie.Settings.BrushStyle = TBrushStyle::Clear;
    // Without a solid brush only the outline counts, and this point is 8 from both radii and about
    // 8.7 from the ring.
    EXPECT_FALSE(pie.HitTest(area, 58, 58));
    EXPECT_TRUE(pie.HitTest(area, 50 + c45, 50 + c45));
    EXPECT_TRUE(pie.HitTest(area, 55, 50)); // near the radius to S
    canvas.ClearLog();
    pie.Draw(area);
    EXPECT_EQ(canvas.Count("Pie"), 1);

    TGChord chord;
    setup(chord, 0, kPi / 2, TBrushStyle::Solid);
    // The chord joins (70, 50) and (50, 70), the line x + y = 120. This point sums to 124 and is
    // about 17 from the centre, so it lies between chord and ring; (52, 52) is on the centre's
    // side.
    EXPECT_TRUE(chord.HitTest(area, 62, 62));
    EXPECT_FALSE(chord.HitTest(area, 52, 52));
    EXPECT_TRUE(chord.HitTest(area, 60, 60)); // on the chord SE
    chord.Settings.BrushStyle = TBrushStyle::Clear;
    // The same point is about 2.8 from the chord and 3.0 from the ring, too far to count as the
    // outline.
    EXPECT_FALSE(chord.HitTest(area, 62, 62));
    EXPECT_TRUE(chord.HitTest(area, 50 + c45, 50 + c45));
    auto cc = CloneAs(chord);
    EXPECT_EQ(cc->endAngle, kPi / 2);
    EXPECT_EQ(cc->KindName(), "Chord");
}

TEST_F(FigureFixture, PolygonsOpenOrClosedAndTheirHits)
{
    const long double xs[3] = {10, 50, 50}, ys[3] = {10, 10, 50};
    TGPolygon p;
    p.SetPoints(xs, ys, 3);
    p.Settings.BrushStyle = TBrushStyle::Clear;
    p.Draw(area);
    // Clear (or hatched) brush: drawn open, without the closing edge.
    EXPECT_EQ(canvas.Count("Polygon"), 0);
    EXPECT_EQ(canvas.Find("Polyline")[0].Args, (std::vector<int>{10, 90, 50, 90, 50, 50}));
    // ... but the closing edge is hit.
    EXPECT_TRUE(p.HitTest(area, 30, 30));
    // The nearest edges are 10 units away, so only a filled interior could make this a hit.
    EXPECT_FALSE(p.HitTest(area, 40, 20)); // inside, not solid
    p.Settings.BrushStyle = TBrushStyle::Solid;
    EXPECT_TRUE(p.HitTest(area, 40, 20));
    canvas.ClearLog();
    p.Draw(area);
    EXPECT_EQ(canvas.Count("Polygon"), 1);
    EXPECT_EQ(p.AnchorX(), 10.0L);
    EXPECT_EQ(p.AnchorY(), 10.0L);
    EXPECT_EQ(p.DirtyRect, (TRect{9, 49, 51, 91}));

    TGPolyLine pl;
    pl.SetPoints(xs, ys, 3);
    // Unlike TGPolygon, a polyline stays open when drawn even with a solid brush; the brush
    // changes only the hit test.
    pl.Settings.BrushStyle = TBrushStyle::Solid;
    canvas.ClearLog();
    pl.Draw(area);
    EXPECT_EQ(canvas.Count("Polygon"), 0);
    EXPECT_EQ(canvas.Count("Polyline"), 1);
    EXPECT_TRUE(pl.HitTest(area, 40, 20)); // solid: inside the closed outline
    EXPECT_EQ(pl.KindName(), "PolyLine");
    pl.MoveBy(1, 2);
    EXPECT_EQ(pl.points[2].y, 52.0L);
    auto pc = CloneAs(pl);
    EXPECT_EQ(pc->count, 3);
    EXPECT_EQ(pc->points[0].x, 11.0L);
    TGRotatedArc ra;
    // The rotated arc is given ready-made points, and a solid brush does not close it either.
    ra.SetPoints(xs, ys, 3);
    ra.Settings.BrushStyle = TBrushStyle::Solid;
    canvas.ClearLog();
    ra.Draw(area);
    EXPECT_EQ(canvas.Count("Polyline"), 1);
    EXPECT_EQ(ra.KindName(), "Arc");
}

TEST_F(FigureFixture, FloodFillsMakeEverythingDirtyAndAreNeverHit)
{
    // A box of red on white: the fill stays inside it.
    canvas.Brush.Color = clRed;
    canvas.Brush.Style = TBrushStyle::Solid;
    // The right and bottom edges are exclusive, so the last red pixel is (39, 39) and (41, 30) is
    // still white.
    canvas.FillRect({20, 20, 40, 40});
    TGFillArea f;
    f.x = 30;
    f.y = 70; // pixel (30, 30), inside the red box
    f.Settings.BrushColor = clBlue;
    f.Draw(area);
    // How far a fill spreads depends on the pixels already there, not on its starting point, so
    // the dirty rectangle is unbounded.
    EXPECT_EQ(f.DirtyRect.Right, kMaxInt);
    EXPECT_EQ(canvas.GetPixel(25, 25), clBlue);
    EXPECT_EQ(canvas.GetPixel(39, 39), clBlue);
    EXPECT_EQ(canvas.GetPixel(41, 30), clWhite);
    EXPECT_FALSE(f.HitTest(area, 30, 70));
    EXPECT_FALSE(f.HasAnchor());
    EXPECT_EQ(f.KindName(), "FloodFill");
    // Having no anchor does not stop the figure from moving: x still goes from 30 to 31.
    f.MoveBy(1, 1);
    EXPECT_EQ(f.AnchorX(), 31.0L);
}

TEST_F(FigureFixture, TextsAreTransparentAndHitInTheirBox)
{
    TGText t;
    t.x = 20;
    t.y = 50;
    t.text = "Hello";
    // The pen settings serve the text: the pen colour becomes the font colour, and a pen width of
    // 1 makes the font bold.
    t.Settings.PenColor = clRed;
    t.Settings.BrushStyle = TBrushStyle::Solid;
    t.Settings.FontName = "Courier New";
    t.Settings.FontHeight = 10;
    t.Settings.PenWidth = 1;
    t.Draw(area);
    const auto out = canvas.Find("TextOut");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Args, (std::vector<int>{20, 50}));
    // The record keeps the brush as it was during the call, so this sees the clear brush that
    // leaves the background alone, while the canvas already has the solid one back.
    EXPECT_EQ(out[0].Brush.Style, TBrushStyle::Clear);
    EXPECT_EQ(canvas.Brush.Style, TBrushStyle::Solid); // restored
    EXPECT_EQ(out[0].Font.Name, "Courier New");
    EXPECT_EQ(out[0].Font.Height, -10);
    EXPECT_EQ(out[0].Font.Color, clRed);
    EXPECT_TRUE(out[0].Font.Style & fsBold);
    EXPECT_EQ(t.textWidth, 30);
    EXPECT_EQ(t.textHeight, 12);
    // The box starts at the anchor and extends right and down by the measured 30 x 12; one more
    // pixel on each far side makes 51 and 63.
    EXPECT_EQ(t.DirtyRect, (TRect{20, 50, 51, 63}));
    // Hit in the box (edges included), measured in the text's own font even
    // when the canvas holds another one.
    canvas.Font.Height = -30;
    // Text hangs below its anchor, so in plot units the box runs from y = 50 down to 38. This is
    // its far corner, and y = 37 is just outside.
    EXPECT_TRUE(t.HitTest(area, 50, 50 - 12));
    EXPECT_FALSE(t.HitTest(area, 51, 45));
    EXPECT_FALSE(t.HitTest(area, 30, 37));
    EXPECT_EQ(canvas.Font.Height, -30);
    t.Settings.PenWidth = 0;
    t.ApplyStyle(area);
    // Applying the style has to remove bold again, not only set it, or one bold text would affect
    // those painted after it.
    EXPECT_FALSE(canvas.Font.Style & fsBold);
    auto c = CloneAs(t);
    EXPECT_EQ(c->text, "Hello");
    EXPECT_EQ(c->Settings.FontName, "Courier New");
}

TEST_F(FigureFixture, PicturesLoadStretchAndKeepTheirTransparentColour)
{
    const auto dir = std::filesystem::temp_directory_path() / "kv_figures_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "two.bmp").string();
    {
        // The inner block closes the stream, so all bytes are written before Draw opens the file.
        // Binary mode prevents any newline translation.
        std::ofstream f(path, std::ios::binary);
        const std::string b = SmallBmp();
        f.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    TGPicture p;
    p.FileName = path;
    // The corners are plot points: (10, 90) is pixel (10, 10) at the top left and (30, 70) is
    // pixel (30, 30) at the bottom right.
    p.x1 = 10;
    p.y1 = 90;
    p.x2 = 30;
    p.y2 = 70;
    p.Draw(area);
    // Drawing is what loads the file. An assertion is used because the next line dereferences the
    // picture.
    ASSERT_TRUE(p.Picture);
    EXPECT_FALSE(p.Picture->Transparent); // colour 0: opaque
    // The target rectangle has exclusive far edges, 30 + 1, and is followed by the picture's own
    // size of 2 x 2.
    EXPECT_EQ(canvas.Find("StretchDraw")[0].Args, (std::vector<int>{10, 10, 31, 31, 2, 2}));
    EXPECT_EQ(canvas.GetPixel(10, 10), clRed);
    EXPECT_EQ(canvas.GetPixel(30, 30), clWhite);
    EXPECT_EQ(canvas.GetPixel(10, 30), clBlue);
    EXPECT_TRUE(p.HitTest(area, 20, 80));
    EXPECT_FALSE(p.HitTest(area, 31, 80));
    EXPECT_EQ(p.KindName(), "Picture");
    // A transparent colour leaves its pixels out; a clone keeps it and loads
    // the file on its own.
    p.TransparentColor = clRed;
    auto c = CloneAs(p);
    EXPECT_EQ(c->TransparentColor, clRed);
    EXPECT_FALSE(c->Picture);
    // A yellow ground makes the left-out pixels visible: red at the top left is skipped and yellow
    // shows, while blue at the bottom left is painted.
    canvas.Brush.Color = clYellow;
    canvas.FillRect({0, 0, 200, 200});
    c->Draw(area);
    EXPECT_EQ(canvas.GetPixel(10, 10), clYellow);
    EXPECT_EQ(canvas.GetPixel(10, 30), clBlue);
    // Files that cannot be shown raise the loader's error.
    TGPicture bad;
    bad.FileName = (dir / "x.xyz").string();
    EXPECT_THROW(bad.Draw(area), EInvalidGraphic);
    TGPicture missing;
    missing.FileName = (dir / "none.bmp").string();
    EXPECT_ANY_THROW(missing.Draw(area));
    std::filesystem::remove_all(dir);
}
