// The graph area's logic on recording pictures: colours of new objects,
// autoscaling, the logarithmic-scale notice, the zoom history and the rubber
// band, hits, the adders and the edits of the figure list, direct figures,
// black and white, and BMP output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/errors/KExceptions.h"
#include "core/files/Utils_file.h"
#include "graphics/GraphArea.h"
#include "numerics/Bmp.h"

using namespace kv;

namespace {

// Drives a graph area of 400 x 300 pixels as a host program would: objects are added, Redraw lays
// out and paints, mouse calls zoom or hit, and the tests read back bounds, entries and pixels.
// Adding an object changes the list at once, but automatic bounds, refused logarithmic scales and
// the maps between pixels and world values are settled in Redraw, so most checks and every drag
// come after one. Zooms are kept in a history whose current index counts from 1, with 0 for no
// current entry. Entries of the object list count from 1 as well, and curves, points, maps and
// figures share that one list.
struct AreaFixture : ::testing::Test {
    TGraphArea a;
    void SetUp() override
    {
        // With the font and the size fixed, the axes take the same room in each test, so the pixel
        // positions used for drags and clicks stay inside the frame.
        TFontSpec f;
        f.Height = -10;
        a.SetFont(f);
        a.SetSize(400, 300);
    }
    void Curve(std::vector<long double> xs, std::vector<long double> ys)
    {
        // The count comes from xs alone, so ys must hold at least as many values.
        a.AddCurve(xs.data(), ys.data(), static_cast<std::int32_t>(xs.size()));
    }
    void Drag(int x1, int y1, int x2, int y2)
    {
        a.MouseDown(TMouseButton::mbLeft, 0, x1, y1);
        // The move is what sets the band's second corner. A press and a release without it would
        // leave the band without any extent, as the release position is ignored.
        a.MouseMove(ssLeft, x2, y2);
        a.MouseUp(TMouseButton::mbLeft, 0, x2, y2);
    }
    std::array<long double, 4> Bounds() const
    {
        // The order is x minimum, x maximum, y minimum, y maximum. The arrays are compared
        // exactly, with no tolerance.
        return {a.GetBound(kXMin), a.GetBound(kXMax), a.GetBound(kYMin), a.GetBound(kYMax)};
    }
};

} // namespace

TEST(NextColorTest, CyclesThroughTheListAndRestartsOutsideIt)
{
    const std::vector<TColor> l{1, 2, 3};
    struct Case {
        TColor in, out;
    } cases[] = {{1, 2}, {2, 3}, {3, 1}, {9, 1}};
    // The last entry wraps round to the first (3 gives 1), and 9, which is not in the list, gives
    // the first as well.
    for (const Case& c : cases) EXPECT_EQ(NextColor(l, c.in), c.out) << c.in;
    EXPECT_EQ(NextColor({5}, 5), 5u); // a list of one entry always gives it
}

TEST(WidenEmptyRangeTest, EqualEndsMoveApart)
{
    long double a = 3.0L, b = 3.0L;
    WidenEmptyRange(a, b);
    // Each end moves by a millionth of the value: 3 * 1e-6 = 3e-6.
    EXPECT_EQ(a, 3.0L - 3e-6L);
    EXPECT_EQ(b, 3.0L + 3e-6L);
    a = b = 0.0L;
    WidenEmptyRange(a, b);
    // A share of zero would be zero and leave the ends equal, so a tiny fixed step is used
    // instead. 1e-4000 needs the exponent range of an 80-bit long double; as a double it would
    // become 0.
    EXPECT_EQ(a, -1e-4000L);
    EXPECT_EQ(b, 1e-4000L);
    a = -2.0L;
    // Ends that already differ must come back unchanged.
    b = 5.0L;
    WidenEmptyRange(a, b);
    EXPECT_EQ(a, -2.0L);
    EXPECT_EQ(b, 5.0L);
}

TEST_F(AreaFixture, AutomaticCurveColoursFollowThePaletteAndRestartAfterAClear)
{
    const std::vector<TColor>& p = CurvePalette();
    ASSERT_EQ(p.size(), 14u);
    // Sixteen curves are two more than the palette holds, so the last two take its first two
    // colours again: 14 % 14 = 0 and 15 % 14 = 1.
    for (int i = 0; i < 16; ++i) Curve({0, 1}, {0, 1});
    for (int i = 0; i < 16; ++i) {
        auto* c = dynamic_cast<TCurve2d*>(a.Entry(i + 1));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Color, p[static_cast<std::size_t>(i % 14)]) << i;
    }
    a.ClearGraph();
    Curve({0, 1}, {0, 1});
    EXPECT_EQ(dynamic_cast<TCurve2d*>(a.Entry(1))->Color, clGreen);
    // A colour that is not in the list: the next automatic colour is the
    // palette's first.
    a.Slots[0].Color = 0x123456;
    Curve({0, 1}, {0, 1});
    Curve({0, 1}, {0, 1});
    EXPECT_EQ(dynamic_cast<TCurve2d*>(a.Entry(2))->Color, 0x123456u);
    EXPECT_EQ(dynamic_cast<TCurve2d*>(a.Entry(3))->Color, p[0]);
    // Points and couples take the slot colour without advancing it.
    a.SetPlotStyle(1);
    // Two points in a row with the same red show that the slot did not move on, as it does for
    // curves.
    a.Slots[1].Color = clRed;
    a.AddPoint(1, 1);
    a.AddPoint(2, 2);
    EXPECT_EQ(dynamic_cast<TPoint2d*>(a.Entry(4))->Color, clRed);
    EXPECT_EQ(dynamic_cast<TPoint2d*>(a.Entry(5))->Color, clRed);
}

TEST_F(AreaFixture, SlotSizesBecomePixelsOrTenthsOfAPercent)
{
    // A negative size counts tenths of a percent: -15 becomes 1.5 percent, and -1 in SizePixels
    // goes with it. A positive size, such as 4 below, is taken as pixels.
    a.Slots[0].Size = -15;
    Curve({0, 1}, {0, 1});
    auto* c = dynamic_cast<TCurve2d*>(a.Entry(1));
    EXPECT_EQ(c->SizePixels, -1);
    EXPECT_EQ(c->SizePercent, 1.5L);
    a.Slots[0].Size = 4;
    Curve({0, 1}, {0, 1});
    EXPECT_EQ(dynamic_cast<TCurve2d*>(a.Entry(2))->SizePixels, 4);
}

TEST_F(AreaFixture, AutoscaleCases)
{
    // Nothing to scale.
    a.Redraw();
    // These are the bounds of an empty graph.
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{1, 2, -1, 1}));
    // One point: equal ends widened.
    a.AddPoint(3, 0);
    a.Redraw();
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{3 - 3e-6L, 3 + 3e-6L, -1e-4000L, 1e-4000L}));
    a.ClearGraph();
    // Curves widen each other; a figure never counts.
    Curve({0, 2}, {-1, 5});
    Curve({-3, 1}, {0, 1});
    // If the line counted, the bounds would run from -100 to 100.
    a.AddLine(-100, -100, 100, 100);
    a.Redraw();
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{-3, 2, -1, 5}));
    // Source 1 takes the bounds from the first plot object alone and 2 from the second; 0, used
    // further down, takes them from all plot objects together.
    a.SetBoundsSource(1);
    a.Redraw();
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{0, 2, -1, 5}));
    a.SetBoundsSource(2);
    a.Redraw();
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{-3, 1, 0, 1}));
    // A bound that is set stays; the others are still automatic.
    a.SetBoundsSource(0);
    // Setting one bound ends autoscaling for that bound alone: x now ends at 10 while the other
    // three still follow the curves.
    a.SetBound(kXMax, 10);
    a.Redraw();
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{-3, 10, -1, 5}));
    // A point put without drawing widens the bounds (at the next layout:
    // objects added to a laid-out graph are only drawn).
    a.PutPoint(-50, 0);
    a.Redraw();
    EXPECT_EQ(a.GetBound(kXMin), -3.0L);
    // Choosing the source again, even with the same value, makes the next Redraw work out the
    // bounds afresh, and the point at -50 then counts.
    a.SetBoundsSource(0);
    a.Redraw();
    EXPECT_EQ(a.GetBound(kXMin), -50.0L);
}

TEST_F(AreaFixture, AFigureBeforeTheFirstCurveKeepsTheAxesOff)
{
    // The first object in the list decides what the area shows. A figure there gives kind 0
    // without axes, even though a curve follows; with the curve first it is kind 1.
    a.AddLine(0, 0, 1, 1);
    Curve({0, 1}, {0, 1});
    EXPECT_FALSE(a.AxesShown());
    EXPECT_EQ(a.ContentKind(), 0);
    EXPECT_EQ(a.FirstPlotReference(), nullptr);
    a.ClearGraph();
    Curve({0, 1}, {0, 1});
    EXPECT_TRUE(a.AxesShown());
    EXPECT_EQ(a.ContentKind(), 1);
}

TEST_F(AreaFixture, ALogarithmicAxisAcrossZeroIsTurnedOffWithAQueuedNotice)
{
    // The language belongs to the shared context and not to the fixture, so it is set here and put
    // back to 0 at the end. Otherwise later tests would get German texts.
    Kv().UiLanguage = 0;
    Curve({-1, 1}, {1, 10});
    a.SetAxisLog(1, true);
    a.SetAxisLog(2, true);
    a.Redraw();
    // The switch is turned off for good and not merely ignored while drawing. This is also why the
    // notice comes once: the next Redraw finds nothing left to refuse.
    EXPECT_FALSE(a.GetAxisLog(1));
    EXPECT_TRUE(a.GetAxisLog(2)); // y 1..10 lies on one side
    const auto m = a.TakeMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], "Logarithm scale is disabled for X axis because bounds have different signs");
    a.Redraw();
    EXPECT_FALSE(a.HasMessages()); // once
    // Bounds that touch zero are refused too.
    a.ClearGraph();
    // The y values start at exactly 0, which has no logarithm, so the notice about different signs
    // is used for this case too.
    Curve({1, 2}, {0, 5});
    a.SetAxisLog(2, true);
    a.Redraw();
    EXPECT_FALSE(a.GetAxisLog(2));
    EXPECT_EQ(a.TakeMessages().at(0), "Logarithm scale is disabled for Y axis because bounds have different signs");
    Kv().UiLanguage = 2;
    a.SetAxisLog(2, true);
    a.Redraw();
    EXPECT_EQ(a.TakeMessages().at(0).substr(0, 30), "Die logarithmische Skala der Y");
    Kv().UiLanguage = 0;
}

TEST_F(AreaFixture, ZoomBackForwardAndReset)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    ASSERT_TRUE(a.AxesLaidOut());
    // Taken after Redraw, because autoscaling sets the bounds there; read earlier, they would not
    // yet be those of the curve.
    const auto before = Bounds();
    Drag(100, 80, 250, 200);
    // The first zoom stores two entries, the bounds before it and those after it. Without the
    // first there would be nothing to go back to.
    ASSERT_EQ(a.ZoomHistory().size(), 2u);
    EXPECT_EQ(a.ZoomHistoryIndex(), 2);
    const TPlotArea& f = a.FrameArea();
    (void)f;
    const auto zoomed = Bounds();
    EXPECT_GT(zoomed[0], before[0]);
    EXPECT_LT(zoomed[1], before[1]);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(a.GetAutoBound(i));

    EXPECT_TRUE(a.ScaleBack());
    // Stepping back restores the stored numbers and does not compute them again, so an exact
    // comparison holds.
    EXPECT_EQ(Bounds(), before);
    EXPECT_FALSE(a.GetAutoBound(kXMin)); // autoscaling stays off
    // At entry 1 there is nothing further back; the call returns false and changes nothing, as
    // ScaleForward does at the last entry.
    EXPECT_FALSE(a.ScaleBack());
    EXPECT_TRUE(a.ScaleForward());
    EXPECT_EQ(Bounds(), zoomed);
    EXPECT_FALSE(a.ScaleForward());
    EXPECT_TRUE(a.ScaleReset());
    EXPECT_EQ(Bounds(), before);
    EXPECT_EQ(a.ZoomHistoryIndex(), 1);
    // Entry 1 is already current, so a second reset has nothing to do and says so.
    EXPECT_FALSE(a.ScaleReset());
}

TEST_F(AreaFixture, ZoomEventAndTheBandThreshold)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    int events = 0;
    void* sender = nullptr;
    int tag = 0;
    // The handler gets this pointer back. Any address will do, as the test compares it and does
    // not read through it.
    a.Sender = &tag;
    a.OnMouseScaleChanged = [&](void* s) {
        ++events;
        sender = s;
    };
    // The drag is 100 pixels high but 10 wide: being too small in one direction is enough to
    // refuse the zoom, so there is no history entry and no event.
    Drag(100, 100, 110, 200); // ten pixels across: only the band is erased
    EXPECT_TRUE(a.ZoomHistory().empty());
    EXPECT_FALSE(a.RubberBandActive());
    EXPECT_EQ(events, 0);
    // The band follows the moves; the release's own position does not count.
    a.MouseDown(TMouseButton::mbLeft, 0, 100, 100);
    EXPECT_TRUE(a.RubberBandActive());
    a.MouseMove(ssLeft, 200, 180);
    EXPECT_EQ(a.RubberBand(), (TRect{100, 100, 200, 180}));
    a.MouseUp(TMouseButton::mbRight, 0, 300, 300); // another button leaves it active
    EXPECT_TRUE(a.RubberBandActive());
    // Read this before the release. The zoom changes the bounds, and pixel 200 would then stand
    // for another x value. The expected bound belongs to the last move at 200, not to the release
    // at 300.
    const long double right = a.FrameArea().PixelToX(200);
    a.MouseUp(TMouseButton::mbLeft, 0, 300, 300);
    EXPECT_EQ(a.GetBound(kXMax), right);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(sender, &tag);
}

TEST_F(AreaFixture, AZoomAfterGoingBackDropsTheForwardEntries)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    Drag(60, 60, 300, 250);
    Drag(100, 100, 250, 200);
    ASSERT_EQ(a.ZoomHistory().size(), 3u);
    // The list holds home, first zoom and second zoom. Going back makes entry 2 current, so the
    // next drag drops entry 3 and stores its own bounds there: still three entries, with index 3.
    a.ScaleBack();
    Drag(80, 80, 200, 200);
    EXPECT_EQ(a.ZoomHistory().size(), 3u);
    EXPECT_EQ(a.ZoomHistoryIndex(), 3);
    // The same bounds twice make one entry.
    a.PushZoomHistory();
    a.PushZoomHistory();
    EXPECT_EQ(a.ZoomHistory().size(), 3u);
}

TEST_F(AreaFixture, AddingACurveAfterAZoomRestoresTheHomeBounds)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    Drag(100, 100, 250, 200);
    ASSERT_FALSE(a.GetAutoBound(kXMin));
    // The reset happens while the curve is added and not in Redraw: the history, its index and the
    // automatic bounds are checked before the next Redraw.
    Curve({0, 1}, {0, 1});
    EXPECT_TRUE(a.ZoomHistory().empty());
    EXPECT_EQ(a.ZoomHistoryIndex(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(a.GetAutoBound(i));
    a.Redraw();
    // Autoscaling is on again and covers both curves; the second one, 0 to 1, lies inside the
    // first.
    EXPECT_EQ(Bounds(), (std::array<long double, 4>{0, 10, 0, 10}));
    // Without the reset the zoom stays.
    a.ResetZoomOnAdd = false;
    Drag(100, 100, 250, 200);
    Curve({0, 1}, {0, 1});
    EXPECT_EQ(a.ZoomHistory().size(), 2u);
}

TEST_F(AreaFixture, AnIndexBeyondTheHistoryStaysWithinIt)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    Drag(100, 100, 250, 200);
    auto& h = a.ZoomHistory();
    // A copy, because h refers to the live list, which changes with later zooms.
    const TBndContainer last = h.back();
    a.ZoomHistoryIndex() = 3; // the list's length + 1
    EXPECT_FALSE(a.ScaleForward());
    // Going back from 3 leads to entry 2, which exists, so the bounds of the last entry are set.
    // From 4 it would lead to entry 3, which does not, and the call below is refused.
    EXPECT_TRUE(a.ScaleBack());
    EXPECT_EQ(a.GetBound(kXMin), last.XMin);
    EXPECT_EQ(a.ZoomHistoryIndex(), 2);
    a.ZoomHistoryIndex() = 4;
    EXPECT_FALSE(a.ScaleBack());
    // The next zoom appends after the existing entries.
    Drag(120, 120, 200, 200);
    // The list grows from two entries to four, as a drag may store the bounds before it as well as
    // those after it. The index ends on the last one.
    EXPECT_EQ(h.size(), 4u);
    EXPECT_EQ(a.ZoomHistoryIndex(), 4);
    // No current entry: forward goes to the first.
    a.ZoomHistoryIndex() = 0;
    EXPECT_TRUE(a.ScaleForward());
    EXPECT_EQ(a.ZoomHistoryIndex(), 1);
}

TEST_F(AreaFixture, AreaWithOnlyASurfaceDrawsNoBand)
{
    const long double v[4] = {0, 1, 2, 3};
    a.AddMap(v, 2, 0, 1, 0, 1, 2); // palette choice 0: a surface
    a.Redraw();
    EXPECT_EQ(a.ContentKind(), 3);
    a.MouseDown(TMouseButton::mbLeft, 0, 10, 10);
    // Kind 3, a surface, is shown without axes, so there are no bounds that a band could zoom.
    EXPECT_FALSE(a.RubberBandActive());
}

TEST_F(AreaFixture, ThePressReportsTheTopmostFigure)
{
    Curve({0, 10}, {0, 10});
    a.CurrentFigureStyle.BrushStyle = TBrushStyle::Solid; // hit inside, not only on the outline
    a.AddRectangle(5, 5, 4, 4);
    // Entry 1 is the curve, so the rectangles are entries 2 and 3. Both cover the point (5, 5),
    // and the one added last lies on top and must win.
    a.AddRectangle(5, 5, 2, 2);
    a.Redraw();
    const int px = a.PlotArea().XToPixel(5), py = a.PlotArea().YToPixel(5);
    a.MouseDown(TMouseButton::mbRight, 0, px, py);
    EXPECT_EQ(a.HitIndex(), 0); // no handler: the hit is not looked for
    long double wx = 0, wy = 0;
    a.OnAxesMouseDown = [&](void*, TMouseButton, TShiftState, long double x, long double y) {
        wx = x;
        wy = y;
    };
    a.MouseDown(TMouseButton::mbRight, 0, px, py);
    EXPECT_EQ(a.HitIndex(), 3);
    // The handler's values come from the frame's map, although the pixel itself was found with the
    // plot area's map.
    EXPECT_EQ(wx, a.FrameArea().PixelToX(px));
    EXPECT_EQ(wy, a.FrameArea().PixelToY(py));
    // Hiding changes what is painted and not what can be hit, so a hidden figure can still be
    // picked.
    a.HideFigures(3, 3); // hidden figures are asked too
    a.MouseDown(TMouseButton::mbRight, 0, px, py);
    EXPECT_EQ(a.HitIndex(), 3);
    a.MouseDown(TMouseButton::mbRight, 0, 2, 2);
    EXPECT_EQ(a.HitIndex(), 0);
}

TEST_F(AreaFixture, ReplacingFiguresPutsTheNewOnesInTheirPlaces)
{
    for (int i = 1; i <= 5; ++i) a.AddText(std::to_string(i), i, i);
    // Entries 3 and 4 are removed and the insertion index is set to 3. Each added figure goes in
    // at that index and moves it on, so "a" and "b" keep their order in front of "5".
    a.BeginReplaceFigures(3, 4);
    EXPECT_EQ(a.ObjectCount(), 3);
    EXPECT_EQ(a.InsertionIndex, 3);
    a.AddText("a", 0, 0);
    a.AddText("b", 0, 0);
    // This sets the insertion index back to 0, which means append; "c" therefore goes to the end.
    a.EndReplaceFigures();
    a.AddText("c", 0, 0);
    std::vector<std::string> texts;
    for (int i = 1; i <= a.ObjectCount(); ++i) texts.push_back(dynamic_cast<TGText*>(a.Entry(i))->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "a", "b", "5", "c"}));
    // Out of range: nothing, the insertion index stays.
    a.BeginReplaceFigures(0, 2);
    a.BeginReplaceFigures(7, 9);
    EXPECT_EQ(a.ObjectCount(), 6);
    EXPECT_EQ(a.InsertionIndex, 0);
    // to below from frees exactly one entry; to beyond the count stops there.
    a.BeginReplaceFigures(2, 1);
    EXPECT_EQ(a.ObjectCount(), 5);
    a.BeginReplaceFigures(4, 100);
    EXPECT_EQ(a.ObjectCount(), 3);
    a.EndReplaceFigures();
}

TEST_F(AreaFixture, FigureListEditsAndTheirRanges)
{
    Curve({0, 10}, {0, 10});
    a.AddLine(0, 0, 1, 1);
    a.AddLine(1, 1, 2, 2);
    a.Redraw();
    // The whole range must lie inside the list, which holds three entries; it is not cut down to
    // the part that exists. MoveFigures below does cut its range.
    a.HideFigures(2, 4); // to beyond the count: nothing at all
    EXPECT_TRUE(a.Entry(2)->Visible);
    EXPECT_FALSE(a.ContentsChanged());
    a.HideFigures(2, 3);
    EXPECT_FALSE(a.Entry(2)->Visible);
    EXPECT_FALSE(a.Entry(3)->Visible);
    EXPECT_TRUE(a.ContentsChanged());
    a.ShowFigures(3, 3);
    EXPECT_TRUE(a.Entry(3)->Visible);
    a.Redraw();
    // Moving clamps its range.
    a.MoveFigures(-5, 99, 1, 2);
    EXPECT_EQ(dynamic_cast<TGLine*>(a.Entry(3))->x1, 2.0L);
    EXPECT_EQ(dynamic_cast<TGLine*>(a.Entry(3))->y1, 3.0L);
    EXPECT_EQ(dynamic_cast<TCurve2d*>(a.Entry(1))->XValues[1], 11.0L);
    // Deleting: outside the list nothing; plot objects counted on their own.
    a.DeleteFigure(0);
    a.DeleteFigure(4);
    EXPECT_EQ(a.ObjectCount(), 3);
    // Plot objects have their own count, and the curve is the single one, so number 2 does not
    // exist even though the list has an entry 2. Number 1 removes the curve.
    a.DeletePlotObject(2);
    EXPECT_EQ(a.ObjectCount(), 3);
    a.DeletePlotObject(1);
    EXPECT_EQ(a.ObjectCount(), 2);
    EXPECT_EQ(a.FirstPlotReference(), nullptr);
    EXPECT_EQ(a.ContentKind(), 0);
}

TEST_F(AreaFixture, TheRotatedRectangleIsAClosedPolygonOfFivePoints)
{
    a.AddRotatedRectangle(1, 2, 4, 2, 0, 0, 0);
    auto* p = dynamic_cast<TGPolygon*>(a.Entry(1));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count, 5);
    // The centre is (1, 2), the width 4 and the height 2, so x runs from 1 - 2 to 1 + 2 and y from
    // 2 - 1 to 2 + 1. The first corner is repeated at the end to close the outline.
    const std::vector<std::pair<long double, long double>> at0{{-1, 3}, {3, 3}, {3, 1}, {-1, 1}, {-1, 3}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->points[static_cast<std::size_t>(i)].x, at0[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(p->points[static_cast<std::size_t>(i)].y, at0[static_cast<std::size_t>(i)].second) << i;
    }
    // A quarter turn about its centre: (x, y) -> (cx - (y - cy), cy + (x - cx)).
    a.AddRotatedRectangle(1, 2, 4, 2, std::numbers::pi_v<long double> / 2, 1, 2);
    p = dynamic_cast<TGPolygon*>(a.Entry(2));
    // The first corner (-1, 3) becomes (1 - (3 - 2), 2 + (-1 - 1)) = (0, 0). A small tolerance is
    // needed because the cosine of the rounded pi / 2 is not exactly 0.
    const std::vector<std::pair<long double, long double>> at90{{0, 0}, {0, 4}, {2, 4}, {2, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(static_cast<double>(p->points[static_cast<std::size_t>(i)].x), static_cast<double>(at90[static_cast<std::size_t>(i)].first), 1e-15) << i;
        EXPECT_NEAR(static_cast<double>(p->points[static_cast<std::size_t>(i)].y), static_cast<double>(at90[static_cast<std::size_t>(i)].second), 1e-15) << i;
    }
}

TEST_F(AreaFixture, RotatedAddersTurnTheirPointsOnce)
{
    const long double h = std::numbers::pi_v<long double> / 2;
    // A quarter turn takes (1, 0) to (0, 1) and (2, 0) to (0, 2). Turned twice, the second end
    // would be at (-2, 0) and its y would be 0.
    a.AddRotatedLine(1, 0, 2, 0, h, 0, 0);
    auto* l = dynamic_cast<TGLine*>(a.Entry(1));
    EXPECT_NEAR(static_cast<double>(l->x1), 0.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(l->y2), 2.0, 1e-15);
    // The angle is the last argument here, after the centre of rotation; the rotated line,
    // rectangle and ellipse take it before the centre. Mixing them up compiles without complaint.
    a.AddRotatedCircle(1, 0, 3, 0, 0, h); // only the centre turns
    auto* e = dynamic_cast<TGEllipse*>(a.Entry(2));
    EXPECT_NEAR(static_cast<double>(e->cy), 1.0, 1e-15);
    EXPECT_EQ(e->width, 3.0L);
    EXPECT_EQ(e->height, 3.0L);
    a.AddRotatedPie(0, 0, 2, 2, 0, h, 0, 0, 0);
    auto* pie = dynamic_cast<TGPolygon*>(a.Entry(3));
    ASSERT_GE(pie->count, 3);
    const auto& pts = pie->points;
    EXPECT_EQ(pts[pts.size() - 2].x, 0.0L); // the centre, then the first point again
    EXPECT_EQ(pts.back().x, pts.front().x);
    // Angles given in falling order are swapped, so the stored start is not greater than the end.
    a.AddArc(0, 0, 2, 2, 1.0L, 0.5L);
    auto* arc = dynamic_cast<TGArc*>(a.Entry(4));
    EXPECT_EQ(arc->startAngle, 0.5L);
    EXPECT_EQ(arc->endAngle, 1.0L);
    a.AddRotatedEllipse(0, 0, 2, 1, 30, 5, 6); // the angle and centre are kept
    auto* re = dynamic_cast<TGRotatedEllipse*>(a.Entry(5));
    EXPECT_EQ(re->angle, 30.0L);
    EXPECT_EQ(re->rcx, 5.0L);
}

TEST_F(AreaFixture, FiguresTakeTheCurrentStyle)
{
    a.CurrentFigureStyle.PenColor = clRed;
    a.CurrentFigureStyle.PenWidth = -3;
    a.AddLine(0, 0, 1, 1);
    auto* l = dynamic_cast<TGLine*>(a.Entry(1));
    EXPECT_EQ(l->Settings.PenColor, clRed);
    EXPECT_EQ(l->Settings.PenWidth, -3.0L);
    // One call sets several fields: the pen colour also becomes that of slot 0 and of grid
    // surfaces, and the brush colour that of slot 3 and of solid and column surfaces. Keep them
    // together when changing either setter.
    a.SetPenColor(clBlue);
    a.SetBrushColor(clYellow);
    EXPECT_EQ(a.Slots[0].Color, clBlue);
    EXPECT_EQ(a.GridSurfaceColor, clBlue);
    EXPECT_EQ(a.Slots[3].Color, clYellow);
    EXPECT_EQ(a.SolidSurfaceColor, clYellow);
    EXPECT_EQ(a.ColumnSurfaceColor, clYellow);
    EXPECT_EQ(a.CurrentFigureStyle.BrushColor, clYellow);
}

TEST_F(AreaFixture, DirectFiguresLiveOnlyInTheFigureBitmap)
{
    a.StoreFigures = false;
    a.CurrentFigureStyle.BrushColor = clRed;
    a.CurrentFigureStyle.BrushStyle = TBrushStyle::Solid;
    a.AddRectangle(0, 0, 1, 1);
    a.AddEllipse(0.5L, 0.5L, 0.2L, 0.2L);
    // Such figures are painted at once and not listed, so the bitmap is the one place that still
    // holds them.
    EXPECT_EQ(a.ObjectCount(), 0);
    EXPECT_TRUE(a.FigureBitmapUsed());
    a.Redraw();
    // Without axes or objects the figure bitmap is the picture: the plot
    // area's size plus one pixel.
    ASSERT_EQ(a.ShownImage(), a.FigureBitmap());
    EXPECT_EQ(a.ShownImage()->Width(), 400);
    EXPECT_EQ(a.ShownImage()->Height(), 300);
    const std::string path = ::testing::TempDir() + "kv_direct_figure.bmp";
    // The size is read back from the written file, so a failed save has to stop the test here.
    ASSERT_TRUE(a.SaveImage(path));
    std::vector<long double> data;
    std::int32_t w = 0, h = 0;
    BmpToArray(path, data, w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    std::remove(path.c_str());
    // Resizing stretches the pixels instead of drawing again.
    a.SetSize(200, 150);
    a.Redraw();
    EXPECT_EQ(a.FigureBitmap()->Width(), 200);
    a.ClearGraph();
    a.Redraw();
    EXPECT_FALSE(a.FigureBitmapUsed());
    EXPECT_EQ(a.ShownImage(), nullptr);
    EXPECT_FALSE(a.SaveImage(path)); // an empty control writes nothing
}

TEST_F(AreaFixture, InsertedObjectsRedrawTheContents)
{
    Curve({0, 1}, {0, 1});
    a.AddLine(0, 0, 1, 1);
    a.Redraw();
    a.BeginReplaceFigures(2, 2);
    // Removing an entry already calls for the contents to be painted again in full. Drawing the
    // new object alone, as is done for one appended to a laid-out graph, would leave the old line
    // in the picture.
    EXPECT_TRUE(a.ContentsChanged());
    a.AddLine(1, 0, 0, 1);
    a.Redraw();
    EXPECT_FALSE(a.ContentsChanged());
    EXPECT_TRUE(a.Entry(2)->Drawn);
    a.EndReplaceFigures();
    // An index beyond the list (a delete meanwhile) appends.
    a.InsertionIndex = 9;
    a.AddLine(0, 0, 0, 1);
    EXPECT_EQ(a.ObjectCount(), 3);
    a.EndReplaceFigures();
}

TEST_F(AreaFixture, MapsTakeTheirColourListsAndSurfacesReplaceEverything)
{
    const long double v[6] = {0, 1, 2, 3, 4, 5};
    a.MapPaletteChoice = 1;
    // The six values are read as 3 by 2, and their smallest and largest, 0 and 5, become the map's
    // z range.
    a.AddMap(v, 3, 0, 2, 0, 1, 2);
    auto* m = dynamic_cast<TMap*>(a.Entry(1));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->PixelMap);
    EXPECT_EQ(m->Colors, MapPalette());
    EXPECT_EQ(m->GridZMin, 0.0L);
    EXPECT_EQ(m->GridZMax, 5.0L);
    EXPECT_EQ(a.ContentKind(), 2);
    EXPECT_TRUE(a.AxesShown());
    a.MapPaletteChoice = 2;
    a.AddMap(v, 3, 0, 2, 0, 1, 2);
    EXPECT_EQ(dynamic_cast<TMap*>(a.Entry(2))->Colors, ContourPalette());
    EXPECT_EQ(a.MapReference(), m); // a further map is only listed
    a.Redraw();
    EXPECT_TRUE(a.Graph().HasColorScale);

    a.MapPaletteChoice = 0;
    a.SurfaceStyle = 1;
    a.SetSurfaceView(2);
    a.SurfaceDepthRight = false;
    // With palette choice 0 the same call makes a surface, which clears the list first. The
    // pointer m must not be used from here on.
    a.AddMap(v, 3, 0, 2, 0, 1, 2);
    ASSERT_EQ(a.ObjectCount(), 1);
    auto* s = dynamic_cast<TSurface*>(a.Entry(1));
    ASSERT_NE(s, nullptr);
    // View 2 is stored as 3, one higher, and the minus sign comes from SurfaceDepthRight being
    // false.
    EXPECT_EQ(s->View, -3);
    EXPECT_EQ(s->SurfaceStyle, 1);
    EXPECT_EQ(s->SurfaceColor, a.GridSurfaceColor);
    EXPECT_FALSE(a.AxesShown());
    EXPECT_EQ(a.ContentKind(), 3);
    EXPECT_FALSE(a.SetSurfaceView(4));
    // The next object replaces the surface.
    Curve({0, 1}, {0, 1});
    EXPECT_EQ(a.ObjectCount(), 1);
    EXPECT_EQ(a.ContentKind(), 1);
}

TEST_F(AreaFixture, StyleNumbersWithoutASlotAreRefused)
{
    EXPECT_FALSE(a.SetPlotStyle(4));
    EXPECT_FALSE(a.SetPlotStyle(-1));
    EXPECT_TRUE(a.SetPlotStyle(3));
    // A put point has style 4, which has no slot: it reads none of them and
    // leaves the current style as it was.
    a.Slots[3].Color = clRed;
    // The call must not leave style 4 behind as the current style: no slot belongs to it, and the
    // next curve or point would look one up.
    a.PutPoint(1, 2);
    auto* p = dynamic_cast<TPoint2d*>(a.Entry(1));
    EXPECT_EQ(p->Style, 4);
    EXPECT_EQ(a.CurrentPlotStyle.Style, 3);
    EXPECT_EQ(a.Slots[3].Color, clRed);
    a.AddPoint(3, 4); // joins the put point
    auto* q = dynamic_cast<TPoint2d*>(a.Entry(2));
    EXPECT_EQ(q->X1, 1.0L);
    EXPECT_EQ(q->Y1, 2.0L);
}

TEST_F(AreaFixture, MonochromeAppliesToObjectsAddedLater)
{
    a.SetColor(clWhite);
    Curve({0, 1}, {0, 1});
    // The mode is switched on after the curve and before the rectangle, so it has to act on what
    // is drawn later and not just on the pixels present now.
    a.SetMonochromeMode(true);
    // A solid filled figure added afterwards: its colour must not survive.
    a.CurrentFigureStyle.BrushColor = clRed;
    a.CurrentFigureStyle.BrushStyle = TBrushStyle::Solid;
    a.AddRectangle(0.5L, 0.5L, 0.4L, 0.4L);
    a.Redraw();
    KImage& img = *a.ShownImage();
    // Every third pixel in each direction is enough to meet the large filled rectangle. ASSERT
    // ends the test at the first wrong pixel instead of reporting thousands.
    for (int y = 0; y < img.Height(); y += 3)
        for (int x = 0; x < img.Width(); x += 3) {
            const TColor c = img.Pixel(x, y);
            ASSERT_TRUE(c == clWhite || c == clBlack) << x << "," << y << " " << std::hex << c;
        }
    a.SetMonochromeMode(false);
    EXPECT_FALSE(a.MonochromeMode());
}

TEST_F(AreaFixture, BmpOutputAndItsFailure)
{
    Curve({0, 1}, {0, 1});
    a.Redraw();
    const std::string path = ::testing::TempDir() + "kv_area.bmp";
    ASSERT_TRUE(a.SaveImage(path));
    std::vector<long double> data;
    std::int32_t w = 0, h = 0;
    BmpToArray(path, data, w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(data[0], static_cast<long double>(0xFFFFFF)); // the white corner
    std::remove(path.c_str());
    // A file that cannot be created raises an exception, unlike an empty control, for which
    // SaveImage returns false.
    EXPECT_THROW(a.SaveImage(::testing::TempDir() + "no/such/folder/x.bmp"), EInOutError);
}

TEST_F(AreaFixture, EdgesAndCoordinateConversions)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    const TPlotArea& p = a.PlotArea();
    // Edges 1 to 4 run left, bottom, right, top. The last pixels are 399 and 299, as counting
    // starts at 0; any other edge number gives 0.
    EXPECT_EQ(a.EdgeInWorld(1), p.PixelToX(0));
    EXPECT_EQ(a.EdgeInWorld(2), p.PixelToY(299));
    EXPECT_EQ(a.EdgeInWorld(3), p.PixelToX(399));
    EXPECT_EQ(a.EdgeInWorld(4), p.PixelToY(0));
    EXPECT_EQ(a.EdgeInWorld(5), 0.0L);
    EXPECT_EQ(a.ConvertCoordinate(1, 5), static_cast<long double>(p.XToPixel(5)));
    // A pixel position is brought to a whole number before it is converted, so 100.4 counts as
    // 100.
    EXPECT_EQ(a.ConvertCoordinate(4, 100.4L), p.PixelToY(100));
    EXPECT_EQ(a.ConvertCoordinate(9, 1), 0.0L);
    a.SetAxisLog(1, true);
    // The curve starts at x = 0, and with that bound Redraw would turn the logarithmic scale off
    // again. A minimum of 1 keeps the range 1 to 10 on one side of zero.
    a.SetBound(kXMin, 1);
    a.Redraw();
    EXPECT_EQ(a.ConvertCoordinate(1, -5), 0.0L); // no pixel for it
}

TEST_F(AreaFixture, ClearGraphKeepsTheInsertionIndexAndResetsTheZoom)
{
    Curve({0, 10}, {0, 10});
    a.Redraw();
    Drag(100, 100, 250, 200);
    a.InsertionIndex = 2;
    a.ClearGraph();
    // A clear between BeginReplaceFigures and EndReplaceFigures therefore does not end the
    // replacement; the index keeps its value until it is set anew.
    EXPECT_EQ(a.InsertionIndex, 2);
    EXPECT_TRUE(a.ZoomHistory().empty());
    EXPECT_TRUE(a.GetAutoBound(kXMin));
    EXPECT_EQ(a.ObjectCount(), 0);
    EXPECT_FALSE(a.AxesShown());
    EXPECT_TRUE(a.FullRecomputeDue());
}

TEST_F(AreaFixture, ZoomingKeepsEightyBitCoordinates)
{
    // A range that a double cannot resolve: no double lies strictly between
    // 1 and 1 + 1e-16.
    Curve({1.0L, 1.0L + 1e-16L}, {0, 1});
    a.Redraw();
    ASSERT_TRUE(a.AxesLaidOut());
    Drag(120, 100, 260, 200);
    ASSERT_EQ(a.ZoomHistory().size(), 2u);
    const long double lo = a.GetBound(kXMin), hi = a.GetBound(kXMax);
    // One conversion to double anywhere between the mouse position and the stored bound would put
    // a bound on 1 or outside the range, and one of these strict comparisons would fail.
    EXPECT_GT(lo, 1.0L);
    EXPECT_LT(lo, hi);
    EXPECT_LT(hi, 1.0L + 1e-16L);
    long double wx = 0;
    a.OnAxesMouseMove = [&](void*, TShiftState, long double x, long double) { wx = x; };
    // Column 200 lies between the drag's columns 120 and 260. No button is down, so the move
    // reports a position without starting a band.
    a.MouseMove(0, 200, 150);
    EXPECT_GT(wx, lo);
    EXPECT_LT(wx, hi);
}
