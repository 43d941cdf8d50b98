// The QPainter canvas, headless (offscreen platform, Liberation fonts): the
// pixel rules of the canvas interface, text placement and turning, the
// Symbol font, the "not" pen, flood fill, transparent images, and turned
// axis titles.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "graphics/KGraph.h"
#include "platform/KFpuGuard.h"
#include "platform/qt/KQtCanvas.h"

using namespace kv;

namespace {

// The tests draw through C() and read back through At(), Count() and Ink(). Each test gets its own
// 200 x 150 image, and the expected values count on its starting out white.
class QtCanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the application object, which picks its platform plugin when it is
        // built. The last argument overrides a value already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The application refers to these for its whole life, so they are static; it is created
        // once and never deleted.
        static int argc = 1;
        static char name[] = "qt_canvas_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    void SetUp() override { image = std::make_unique<KQtImage>(200, 150); }
    KCanvas& C() { return image->Canvas(); }
    TColor At(int x, int y) { return image->Pixel(x, y); }
    // Pixels of a colour within a rectangle (inclusive).
    int Count(TColor colour, int x1 = 0, int y1 = 0, int x2 = 199, int y2 = 149)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
        return n;
    }
    // Bounding box of the pixels that are not white.
    TRect Ink()
    {
        // Starts inside out so that the first inked pixel sets all four sides. The sides are
        // inclusive, and an image without ink returns this start value, with Right less than Left.
        TRect r{1000, 1000, -1, -1};
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x)
                if (At(x, y) != clWhite) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x);
                    r.Bottom = std::max(r.Bottom, y);
                }
        return r;
    }
    std::unique_ptr<KQtImage> image;
};

} // namespace

TEST_F(QtCanvasTest, LinesLeaveOutTheirEndPixel)
{
    C().Pen.Color = clBlack;
    C().MoveTo(10, 10);
    C().LineTo(20, 10);
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(19, 10), clBlack);
    EXPECT_EQ(At(20, 10), clWhite);
    // From 10 up to but not including 20 makes ten pixels.
    EXPECT_EQ(Count(clBlack), 10);
    C().MoveTo(30, 30);
    C().LineTo(40, 35); // diagonal: 10 pixels, one per column
    EXPECT_EQ(Count(clBlack, 30, 25, 45, 40), 10);
    EXPECT_EQ(At(40, 35), clWhite);
    // The pen moves to the end point even though that pixel is not drawn. The next line starts
    // there and draws it, which is what closes the joints of a polyline.
    EXPECT_EQ(C().PenPos, (TPoint{40, 35}));
    // Zero length draws nothing; a polyline joins up without gaps.
    C().MoveTo(5, 100);
    C().LineTo(5, 100);
    EXPECT_EQ(At(5, 100), clWhite);
    const TPoint zig[3] = {{50, 100}, {60, 100}, {60, 110}};
    C().Polyline(zig, 3);
    // Ten pixels along row 100 and ten down column 60. The corner (60, 100) belongs to the second
    // piece alone and is not drawn twice.
    EXPECT_EQ(Count(clBlack, 50, 100, 60, 110), 20);
    EXPECT_EQ(At(60, 110), clWhite);
    // Lines far outside the image are clipped without walking them.
    C().MoveTo(-1000000, 75);
    C().LineTo(1000000, 75);
    // The line crosses the full width, so each of the 200 columns has its pixel.
    EXPECT_EQ(Count(clBlack, 0, 75, 199, 75), 200);
}

TEST_F(QtCanvasTest, DottedWideAndNotPens)
{
    C().Pen.Style = TPenStyle::Dot;
    C().MoveTo(0, 5);
    C().LineTo(60, 5);
    EXPECT_EQ(Count(clBlack, 0, 5, 59, 5), 30); // three on, three off
    C().Pen.Style = TPenStyle::Clear;
    C().MoveTo(0, 8);
    C().LineTo(60, 8);
    EXPECT_EQ(Count(clBlack, 0, 8, 199, 8), 0);
    C().Pen.Style = TPenStyle::Solid;
    // A wide pen is centred on the line: width 5 on row 40 covers rows 38 to 42.
    C().Pen.Width = 5;
    C().MoveTo(20, 40);
    C().LineTo(80, 40);
    EXPECT_EQ(At(50, 38), clBlack);
    EXPECT_EQ(At(50, 42), clBlack);
    EXPECT_EQ(At(50, 44), clWhite);
    // The not pen inverts; drawing the same outline twice restores.
    C().Pen.Width = 1;
    C().Pen.Mode = TPenMode::Not;
    C().Brush.Style = TBrushStyle::Clear;
    // A deep copy, so that the drawing below cannot change it. It already contains the lines drawn
    // above.
    const QImage before = image->Image().copy();
    // The fifth point repeats the first to close the outline. Since end pixels are left out, the
    // starting corner is inverted once and not twice.
    const TPoint box[5] = {{10, 60}, {90, 60}, {90, 120}, {10, 120}, {10, 60}};
    C().Polyline(box, 5);
    // White is 0xFFFFFF, so inverting it gives 0, black.
    EXPECT_EQ(At(50, 60), clWhite ^ 0xFFFFFFu);
    C().Polyline(box, 5);
    EXPECT_TRUE(image->Image() == before);
}

TEST_F(QtCanvasTest, BoxesLeaveOutTheirRightAndBottomEdges)
{
    C().Pen.Color = clBlue;
    C().Brush.Color = clRed;
    C().Rectangle(10, 10, 20, 30);
    EXPECT_EQ(At(10, 10), clBlue);
    EXPECT_EQ(At(19, 29), clBlue);
    EXPECT_EQ(At(20, 20), clWhite);
    EXPECT_EQ(At(15, 30), clWhite);
    EXPECT_EQ(At(15, 20), clRed);
    // Columns 10 to 19 and rows 10 to 29, border included: 200 pixels with no gap between border
    // and filling.
    EXPECT_EQ(Count(clBlue) + Count(clRed), 10 * 20);
    C().FillRect({30, 10, 40, 15});
    EXPECT_EQ(Count(clRed, 30, 10, 45, 20), 50);
    // Ellipses stay inside their box.
    C().Brush.Color = clLime;
    C().Ellipse(50, 50, 90, 70);
    // The box as inclusive sides: the last column is 89 and the last row 69.
    const TRect e{50, 50, 89, 69};
    int outside = 0, inside = 0;
    for (int y = 45; y < 75; ++y)
        for (int x = 45; x < 95; ++x) {
            // The conditional below picks which counter to add to, so stray pixels around the box
            // are counted apart from those in it.
            const bool ink = At(x, y) != clWhite;
            (x >= e.Left && x <= e.Right && y >= e.Top && y <= e.Bottom ? inside : outside) += ink;
        }
    EXPECT_EQ(outside, 0);
    // The area is about 3.14 x 20 x 10 = 628 pixels; 500 leaves room for rounding at the rim.
    EXPECT_GT(inside, 500);
    EXPECT_EQ(At(70, 60), clLime);
    // Antialiasing is off: only the colours drawn.
    std::set<TColor> colours;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) colours.insert(At(x, y));
    // A blended edge would add a fifth colour to the set.
    EXPECT_EQ(colours, (std::set<TColor>{clWhite, clBlue, clRed, clLime}));
}

TEST_F(QtCanvasTest, PolygonsFillByTheEvenOddRule)
{
    // A five-pointed star drawn in one stroke: its centre is outside.
    const TPoint star[5] = {{100, 10}, {130, 100}, {55, 45}, {145, 45}, {70, 100}};
    // Without an outline the counts and samples below see the filling alone.
    C().Pen.Style = TPenStyle::Clear;
    C().Brush.Color = clBlack;
    C().Polygon(star, 5);
    // A ray from the centre crosses the outline an even number of times, so it counts as outside.
    // The tip of the star below is crossed once and is filled.
    EXPECT_EQ(At(100, 60), clWhite);
    EXPECT_EQ(At(100, 30), clBlack);
    // Pixel centres inside: a square from (10, 110) to (20, 120) covers 100.
    C().Polygon(std::vector<TPoint>{{10, 110}, {20, 110}, {20, 120}, {10, 120}}.data(), 4);
    EXPECT_EQ(Count(clBlack, 0, 105, 30, 130), 100);
    // A polygon of many points (a circle of radius 40 in 200000 points).
    auto disc = std::make_unique<KQtImage>(100, 100);
    std::vector<TPoint> ring;
    // The circle is only about 251 pixels round, so most neighbouring points round to the same
    // place. The polygon must cope with zero-length edges as well as with their number.
    for (int k = 0; k < 200000; ++k) {
        const double a = 2 * 3.14159265358979 * k / 200000;
        ring.push_back({static_cast<int>(std::lround(50 + 40 * std::cos(a))), static_cast<int>(std::lround(50 + 40 * std::sin(a)))});
    }
    disc->Canvas().Pen.Style = TPenStyle::Clear;
    disc->Canvas().Brush.Color = clBlack;
    disc->Canvas().Polygon(ring.data(), static_cast<int>(ring.size()));
    int filled = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) filled += disc->Pixel(x, y) == clBlack;
    // The area is about 5027 pixels. The margin of 150 allows for points rounded to whole pixels
    // along the rim.
    EXPECT_NEAR(filled, 3.14159265 * 40 * 40, 150);
    // Hatched brushes.
    C().Brush.Style = TBrushStyle::Vertical;
    C().Brush.Color = clBlue;
    C().FillRect({150, 110, 170, 120});
    // Lines fall on columns divisible by 8, counted from the image's edge and not from the
    // rectangle's: 160 is 20 x 8, while 153 is one past 152.
    EXPECT_EQ(At(153, 115), clWhite);
    EXPECT_EQ(At(160, 115), clBlue);
}

TEST_F(QtCanvasTest, ArcsRunCounterClockwiseBetweenTheirRays)
{
    C().Brush.Style = TBrushStyle::Clear;
    // A quarter from the ray to the right to the ray upwards.
    C().Arc(20, 20, 121, 121, 200, 70, 70, 0);
    // The box is centred on (70, 70) with radius 50, so the quarter lies to the upper right. The
    // next two checks make sure that nothing was drawn below or to the left.
    EXPECT_GT(Count(clBlack, 71, 20, 121, 70), 40);
    EXPECT_EQ(Count(clBlack, 0, 72, 199, 149), 0);
    EXPECT_EQ(Count(clBlack, 0, 0, 68, 149), 0);
    // On a wide ellipse the rays are true directions: the ray at 45 degrees
    // leaves a 200 x 100 ellipse at (194.7, 55.3), not at the parametric
    // point (220.7, 64.6).
    auto wide = std::make_unique<KQtImage>(320, 220);
    KCanvas& w = wide->Canvas();
    w.Brush.Style = TBrushStyle::Clear;
    // The centre is (150, 100) and the second ray goes 100 right and 100 up. It meets the ellipse
    // 1 / sqrt(1/100² + 1/50²) = 44.7 pixels away in both directions, which gives (194.7, 55.3).
    w.Arc(50, 50, 251, 151, 300, 100, 250, 0); // from 0 to 45 degrees
    // The arc climbs from the right-hand side, so its highest pixel is its end. The strict
    // comparison in the scan keeps the leftmost pixel of the highest row.
    int topY = 1000, topX = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 320; ++x)
            if (wide->Pixel(x, y) == clBlack && y < topY) {
                topY = y;
                topX = x;
            }
    EXPECT_NEAR(topX, 195, 2);
    EXPECT_NEAR(topY, 55, 2);
    // Equal rays: the whole ellipse.
    auto full = std::make_unique<KQtImage>(100, 100);
    full->Canvas().Brush.Style = TBrushStyle::Clear;
    // Both rays point at (90, 50). This must not be taken for an empty arc, so the top, bottom and
    // left of the circle are checked.
    full->Canvas().Arc(10, 10, 91, 91, 90, 50, 90, 50);
    EXPECT_EQ(full->Pixel(50, 10), clBlack);
    EXPECT_EQ(full->Pixel(50, 90), clBlack);
    EXPECT_EQ(full->Pixel(10, 50), clBlack);
    // A pie fills its sector.
    C().Brush.Style = TBrushStyle::Solid;
    C().Brush.Color = clRed;
    // The same quarter as the arc above: (90, 50) lies in it, (50, 90) on the opposite side of the
    // centre.
    C().Pie(20, 20, 121, 121, 200, 70, 70, 0);
    EXPECT_EQ(At(90, 50), clRed);
    EXPECT_EQ(At(50, 90), clWhite);
}

TEST_F(QtCanvasTest, TextSitsAtTheTopLeftOfItsCell)
{
    C().Font.Name = "Arial";
    C().Font.Height = -20;
    // With a clear brush the cell behind the text is not painted, so Ink() finds the glyphs alone.
    C().Brush.Style = TBrushStyle::Clear;
    const int w = C().TextWidth("EH"), h = C().TextHeight("EH");
    EXPECT_GT(w, 15);
    // A negative height sets the character height; the cell also includes the space above the
    // capitals and so is at least 20.
    EXPECT_GE(h, 20);
    C().TextOut(30, 40, "EH");
    const TRect ink = Ink();
    EXPECT_GE(ink.Left, 30);
    // Up to three pixels are allowed for the blank space a letter keeps at its left side.
    EXPECT_LE(ink.Left, 33);
    EXPECT_GE(ink.Top, 40);
    EXPECT_LE(ink.Top, 40 + h / 3); // the capital's top, just under the cell top
    EXPECT_LT(ink.Bottom, 40 + h);
    EXPECT_LE(ink.Right, 30 + w);
    // Without antialiasing text has only its colour.
    std::set<TColor> colours;
    for (int y = ink.Top; y <= ink.Bottom; ++y)
        for (int x = ink.Left; x <= ink.Right; ++x) colours.insert(At(x, y));
    EXPECT_EQ(colours, (std::set<TColor>{clWhite, clBlack}));
    // A solid brush paints the cell.
    C().Brush.Style = TBrushStyle::Solid;
    C().Brush.Color = clYellow;
    C().Font.Color = clBlue;
    C().TextOut(100, 40, "EH");
    EXPECT_EQ(At(100, 40), clYellow);
    // The first and last pixels of the cell are painted, so TextWidth and TextHeight must agree
    // exactly with what TextOut covers.
    EXPECT_EQ(At(100 + w - 1, 40 + h - 1), clYellow);
    EXPECT_EQ(At(100 + w + 1, 40), clWhite);
    // The named fonts are the Liberation fonts.
    QFont f(QString::fromStdString(PlatformFontFamily("Arial")));
    // QFontInfo names the font really in use, not the one asked for, so this fails where the
    // Liberation fonts are not installed.
    EXPECT_EQ(QFontInfo(f).family().toStdString(), "Liberation Sans");
}

TEST_F(QtCanvasTest, EscapementTurnsTextAboutItsCorner)
{
    C().Font.Height = -20;
    C().Brush.Style = TBrushStyle::Clear;
    // Measured before the turn, so w is the length along the text and h its height across.
    const int w = C().TextWidth("LLLL"), h = C().TextHeight("LLLL");
    // Escapement counts tenths of a degree, counter-clockwise. The corner at (60, 120) stays put:
    // the length w now runs upwards from row 120 and the height h extends to the right.
    C().Font.Escapement = 900; // a quarter turn, reading upwards
    C().TextOut(60, 120, "LLLL");
    const TRect ink = Ink();
    EXPECT_GE(ink.Left, 60);
    EXPECT_LE(ink.Right, 60 + h);
    EXPECT_LE(ink.Bottom, 120);
    EXPECT_GE(ink.Top, 120 - w);
    // The ink must really be tall; text left level would pass some of the bounds above but not
    // this one.
    EXPECT_GT(ink.Bottom - ink.Top, w / 2);
}

TEST_F(QtCanvasTest, SymbolTextIsGreek)
{
    // "a" in the Symbol font draws what alpha draws in Liberation Serif.
    C().Font.Name = "Symbol";
    C().Font.Height = -24;
    C().Brush.Style = TBrushStyle::Clear;
    C().TextOut(10, 10, "a");
    // Size and format match the canvas image because comparing two QImages takes both into
    // account.
    QImage expect(200, 150, QImage::Format_RGB32);
    expect.fill(0xFFFFFFFF);
    {
        // Declared before the painter and therefore destroyed after it, so the floating-point
        // state is restored once painting has ended. The block also finishes the painter before
        // the images are compared.
        TFpuGuard guard;
        QPainter p(&expect);
        QFont f("Liberation Serif");
        // The size, the missing antialiasing and the hinting must equal what the canvas uses; a
        // difference in one of them would change single pixels and fail the comparison.
        f.setPixelSize(24);
        f.setStyleStrategy(QFont::NoAntialias);
        f.setHintingPreference(QFont::PreferFullHinting);
        p.setFont(f);
        p.setPen(Qt::black);
        // drawText places the baseline while TextOut places the top of the cell, so the ascent is
        // added to y.
        p.drawText(10, 10 + QFontMetrics(f).ascent(), QString(QChar(0x03B1)));
    }
    EXPECT_TRUE(image->Image() == expect);
    // Two blank images would be equal too, so some ink is required.
    EXPECT_GT(Count(clBlack), 20);
}

TEST_F(QtCanvasTest, PixelsSystemColoursAndClipping)
{
    C().SetPixel(3, 4, clBtnFace);
    // A system colour is resolved when it is written; reading gives the concrete colour.
    EXPECT_EQ(At(3, 4), ResolveColor(clBtnFace));
    // Reading outside the image gives black, not an error, and the white background makes the
    // difference visible.
    EXPECT_EQ(At(-1, 0), clBlack);
    EXPECT_EQ(At(500, 0), clBlack);
    C().SetPixel(-5, 500, clRed); // ignored
    C().SetClipRect({10, 10, 20, 20});
    EXPECT_EQ(C().ClipRect(), (TRect{10, 10, 20, 20}));
    C().Brush.Color = clRed;
    C().FillRect({0, 0, 100, 100});
    C().MoveTo(0, 15);
    C().LineTo(100, 15);
    C().Font.Height = -30;
    C().TextOut(0, 0, "WWWW");
    C().ClearClip();
    const TRect ink = Ink();
    EXPECT_EQ(ink.Left, 3); // the button-face pixel
    // The clip leaves 10 x 10 pixels. The rectangle paints them red, and the black line and text
    // only recolour some of them, so the two colours add up to 100.
    EXPECT_EQ(Count(clRed, 0, 0, 199, 149) + Count(clBlack, 10, 10, 19, 19), 100);
    EXPECT_EQ(At(20, 15), clWhite);
    // Without a clip the rectangle is the whole image.
    EXPECT_EQ(C().ClipRect(), (TRect{0, 0, 200, 150}));
}

TEST_F(QtCanvasTest, FloodFillStopsAtOtherColours)
{
    C().Pen.Color = clBlack;
    C().Brush.Style = TBrushStyle::Clear;
    C().Rectangle(20, 20, 80, 60);
    C().Ellipse(100, 20, 160, 80);
    C().Brush.Style = TBrushStyle::Solid;
    C().Brush.Color = clRed;
    C().FloodFill(50, 40);
    // The outline covers columns 20 to 79 and rows 20 to 59, one pixel thick, which leaves 58 x 38
    // inside.
    EXPECT_EQ(Count(clRed), 58 * 38);
    EXPECT_EQ(At(10, 10), clWhite);
    C().Brush.Color = clBlue;
    // The curved outline has to be tight as well: a gap would let the blue run out to the white
    // corner checked below.
    C().FloodFill(130, 50);
    EXPECT_EQ(At(130, 50), clBlue);
    EXPECT_EQ(At(100, 20), clWhite); // outside the circle
    EXPECT_EQ(At(70, 40), clRed);
}

TEST_F(QtCanvasTest, ImagesAreDrawnWithoutTheirTransparentColour)
{
    auto picture = C().CreateImage(10, 10);
    picture->Canvas().Brush.Color = clRed;
    // Only the upper half is painted; the lower half keeps the white the image starts with, which
    // then serves as the transparent colour.
    picture->Canvas().FillRect({0, 0, 10, 5});
    picture->Transparent = true;
    picture->TransparentColor = clWhite;
    C().Brush.Color = clBlue;
    C().FillRect({0, 0, 200, 150});
    C().Draw(20, 30, *picture);
    // This is picture pixel (5, 2), in the red half. The next check reads picture pixel (5, 7),
    // which is transparent and lets the blue show.
    EXPECT_EQ(At(25, 32), clRed);
    EXPECT_EQ(At(25, 37), clBlue);
    picture->Transparent = false;
    C().Draw(50, 30, *picture);
    // Again picture pixel (5, 7), now drawn as the white it holds.
    EXPECT_EQ(At(55, 37), clWhite);
    // Stretched, and mirrored for a reversed rectangle.
    C().StretchDraw({100, 100, 120, 140}, *picture);
    // Stretched two times across and four times down, so the red half takes rows 100 to 119 and
    // the white half rows 120 to 139.
    EXPECT_EQ(At(110, 105), clRed);
    EXPECT_EQ(At(110, 135), clWhite);
    // Top is below bottom here, which turns the picture upside down: white is now above red.
    C().StretchDraw({140, 140, 160, 100}, *picture);
    EXPECT_EQ(At(150, 105), clWhite);
    EXPECT_EQ(At(150, 135), clRed);
    // Decoding: a BMP of the picture loader, nothing for other bytes.
    EXPECT_FALSE(C().DecodeImage("no picture"));
}

TEST_F(QtCanvasTest, TurnedTitlesArePixelForPixelTurns)
{
    auto surface = std::make_unique<KQtImage>(400, 300);
    KCanvas& c = surface->Canvas();
    c.Font.Name = "Arial";
    c.Font.Height = -14;
    TPlotArea area;
    area.Canvas = &c;
    area.SurfaceWidth = 400;
    area.SurfaceHeight = 300;
    area.BackColor = clWhite;
    const std::string text = std::string("Volume, 10") + kMarkupCode + "+3" + kMarkupCode + "- " + kMarkupCode +
                             "am" + kMarkupCode + "o";
    TAxisTitle flat, up;
    flat.Text = up.Text = text;
    // The same text and colour in two orientations: 2 lies flat, 1 reads upwards. The flat one is
    // the reference for the other.
    flat.Orientation = 2;
    up.Orientation = 1;
    flat.Color = up.Color = clBlue;
    flat.Render(area);
    up.Render(area);
    const int W = flat.RenderWidth, H = flat.RenderHeight;
    // The title must have a real size, or the comparison below would pass with hardly a pixel
    // checked. Turning swaps width and height.
    ASSERT_GT(W, 60);
    ASSERT_GT(H, 14);
    ASSERT_EQ(up.Image->Width(), H);
    ASSERT_EQ(up.Image->Height(), W);
    int ink = 0, mismatches = 0;
    for (int r = 0; r < H; ++r)
        for (int col = 0; col < W; ++col) {
            const TColor px = flat.Image->Pixel(col, r);
            ink += px == clBlue;
            // A quarter turn counter-clockwise sends column col, row r to column r, row W - col -
            // 1. The start of the text, column 0, thus lands in the bottom row W - 1.
            mismatches += up.Image->Pixel(r, W - col - 1) != px;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(ink, 100);
    // Drawn at its anchor without its background.
    c.Brush.Color = clYellow;
    // Yellow replaces the white surface, so white from the title's own background would show up in
    // the count below.
    c.FillRect({0, 0, 400, 300});
    up.PosX = 20;
    // The anchor is the lower left corner of the turned image: it covers the W rows ending at 250
    // and the H columns starting at 20, as the loop bounds say.
    up.PosY = 250;
    up.Draw(area);
    int blue = 0, white = 0;
    for (int y = 250 - W + 1; y <= 250; ++y)
        for (int x = 20; x < 20 + H; ++x) {
            blue += surface->Pixel(x, y) == clBlue;
            white += surface->Pixel(x, y) == clWhite;
        }
    // Each inked pixel of the title arrives on the surface, and none of its white background does.
    EXPECT_EQ(blue, ink);
    EXPECT_EQ(white, 0);
}

TEST_F(QtCanvasTest, DrawingLeavesTheFloatingPointEnvironmentAlone)
{
    // Flags left by earlier work would be blamed on the drawing calls.
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::uint16_t cw = TFpuGuard::X87ControlWord();
    C().Font.Height = -12;
    C().TextOut(10, 10, "x");
    C().Ellipse(0, 0, 50, 50);
    EXPECT_EQ(TFpuGuard::X87ControlWord(), cw);
    // Inexact results are not checked, since ordinary rounding raises that flag.
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}
