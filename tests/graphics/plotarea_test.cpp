// The world-to-pixel map, clipping of segments and the object roots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/KPlotArea.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

TPlotArea Area(long double xmin, long double xmax, long double ymin, long double ymax)
{
    TPlotArea a;
    a.Left = 10;
    a.Right = 110;
    a.Top = 20;
    a.Bottom = 220;
    a.XMin = xmin;
    a.XMax = xmax;
    a.YMin = ymin;
    a.YMax = ymax;
    a.SurfaceWidth = 300;
    a.SurfaceHeight = 300;
    return a;
}

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

} // namespace

TEST(PlotArea, LinearMapBothWaysAndReversedRanges)
{
    TPlotArea a = Area(0.0L, 10.0L, -1.0L, 1.0L);
    EXPECT_EQ(a.XToPixel(0.0L), 10);
    EXPECT_EQ(a.XToPixel(10.0L), 110);
    EXPECT_EQ(a.XToPixel(2.5L), 35);
    EXPECT_EQ(a.YToPixel(-1.0L), 220);
    EXPECT_EQ(a.YToPixel(1.0L), 20);
    EXPECT_EQ(a.YToPixel(0.0L), 120);
    EXPECT_EQ(a.PixelToX(60), 5.0L);
    EXPECT_EQ(a.PixelToY(120), 0.0L);
    // Ties round to even: 0.05 of 100 pixels is 5 exactly; 0.125 is 12.5.
    EXPECT_EQ(a.XToPixel(1.25L), 22);
    // A reversed range runs the other way.
    TPlotArea r = Area(10.0L, 0.0L, -1.0L, 1.0L);
    EXPECT_EQ(r.XToPixel(10.0L), 10);
    EXPECT_EQ(r.XToPixel(0.0L), 110);
}

TEST(PlotArea, FarValuesClampToTheAbsoluteLimits)
{
    for (int left : {-500, 0, 900}) {
        TPlotArea a = Area(0.0L, 1.0L, 0.0L, 1.0L);
        a.Left = left;
        a.Right = left + 100;
        EXPECT_EQ(a.XToPixel(1e30L), 1000000);
        EXPECT_EQ(a.XToPixel(-1e30L), -1000000);
        EXPECT_EQ(a.XToPixel(kInf), 1000000);
    }
    EXPECT_EQ(ClampPixel(7, 999999.4L), 999999 + 7);
    EXPECT_EQ(ClampPixel(7, 1000000.5L), 1000000);
}

TEST(PlotArea, LogarithmicMaps)
{
    // A negative range: -10 lies half way; the middle column maps back to -10.
    TPlotArea a = Area(-100.0L, -1.0L, 1.0L, 100.0L);
    a.LogX = a.LogY = true;
    EXPECT_EQ(a.XToPixel(-10.0L), 60);
    EXPECT_NEAR(static_cast<double>(a.PixelToX(60)), -10.0, 1e-15);
    EXPECT_EQ(a.YToPixel(10.0L), 120);
    EXPECT_NEAR(static_cast<double>(a.PixelToY(120)), 10.0, 1e-15);
    // A range across zero has no world value for a pixel.
    TPlotArea c = Area(-1.0L, 10.0L, 0.0L, 1.0L);
    c.LogX = true;
    EXPECT_EQ(c.PixelToX(50), kInf);
    // A value of the wrong sign has no pixel.
    EXPECT_THROW(a.XToPixel(5.0L), EPixelError);
    TPlotArea p = Area(1.0L, 100.0L, 0.0L, 1.0L);
    p.LogX = true;
    EXPECT_THROW(p.XToPixel(0.0L), EPixelError);
    EXPECT_THROW(p.XToPixel(-3.0L), EPixelError);
}

TEST(PlotArea, EqualBoundsAndNaNAreExplicit)
{
    TPlotArea a = Area(3.0L, 3.0L, 1.0L, 1.0L);
    EXPECT_EQ(a.XToPixel(3.0L), 60);  // the bound itself: the middle
    EXPECT_EQ(a.XToPixel(4.0L), 1000000);
    EXPECT_EQ(a.XToPixel(2.0L), -1000000);
    EXPECT_EQ(a.YToPixel(1.0L), 120);
    EXPECT_THROW(a.XToPixel(kNaN), EPixelError);
    EXPECT_THROW(Area(0, 1, 0, 1).YToPixel(kNaN), EPixelError);
    EXPECT_THROW(ClampPixel(0, kNaN), EPixelError);
    // Sizes stay finite: at least 1, at most the pixel limit.
    EXPECT_EQ(a.WidthToPixels(2.0L), 1000000);
    EXPECT_EQ(a.HeightToPixels(0.0L), 1);
    // A pixel range of zero width maps to the minimum.
    TPlotArea z = Area(0.0L, 1.0L, 0.0L, 1.0L);
    z.Right = z.Left;
    EXPECT_EQ(z.PixelToX(77), 0.0L);
    EXPECT_EQ(z.XToPixel(0.7L), z.Left);
}

TEST(PlotArea, SizeConversions)
{
    TPlotArea a = Area(0.0L, 10.0L, 0.0L, 20.0L);
    EXPECT_EQ(a.WidthToPixels(-7.0L), 7);
    EXPECT_EQ(a.WidthToPixels(1e-9L), 1);
    EXPECT_EQ(a.WidthToPixels(2.0L), 20);
    EXPECT_EQ(a.HeightToPixels(5.0L), 50);
    EXPECT_EQ(a.PixelsToWidth(3.0L), 0.3L);
    TPlotArea b = a;
    b.Right = b.Left - 5; // a reversed pixel range counts as one pixel
    EXPECT_EQ(b.PixelsToWidth(3.0L), 30.0L);
}

TEST(PlotArea, AssignCopiesAllOrOnlyTheSurface)
{
    KRecordingCanvas canvas;
    TPlotArea a = Area(1, 2, 3, 4);
    a.Canvas = &canvas;
    a.LogX = true;
    TPlotArea b;
    b.AssignSurface(a);
    EXPECT_EQ(b.Canvas, &canvas);
    EXPECT_EQ(b.SurfaceWidth, 300);
    EXPECT_EQ(b.Left, 0);
    EXPECT_FALSE(b.LogX);
    b.Assign(a);
    EXPECT_EQ(b.Left, 10);
    EXPECT_TRUE(b.LogX);
    EXPECT_EQ(b.YMax, 4.0L);
}

TEST(ClipSegment, Cases)
{
    long double x1, y1, x2, y2;
    // Both ends left of the rectangle: rejected.
    EXPECT_FALSE(ClipSegment(-5, 0, -1, 1, 0, 0, 10, 10, x1, y1, x2, y2));
    // Both below.
    EXPECT_FALSE(ClipSegment(1, -5, 8, -1, 0, 0, 10, 10, x1, y1, x2, y2));
    // Across the whole rectangle diagonally: both ends on the boundary, in
    // the direction given.
    ASSERT_TRUE(ClipSegment(-10, -10, 20, 20, 0, 0, 10, 10, x1, y1, x2, y2));
    EXPECT_EQ(x1, 0.0L);
    EXPECT_EQ(y1, 0.0L);
    EXPECT_EQ(x2, 10.0L);
    EXPECT_EQ(y2, 10.0L);
    ASSERT_TRUE(ClipSegment(20, 20, -10, -10, 0, 0, 10, 10, x1, y1, x2, y2));
    EXPECT_EQ(x1, 10.0L);
    EXPECT_EQ(x2, 0.0L);
    // Falling to the right, bounds given reversed.
    ASSERT_TRUE(ClipSegment(-10, 20, 20, -10, 10, 10, 0, 0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 0.0L);
    EXPECT_EQ(y1, 10.0L);
    EXPECT_EQ(x2, 10.0L);
    EXPECT_EQ(y2, 0.0L);
    // End points on the boundary count as inside.
    ASSERT_TRUE(ClipSegment(0, 0, 10, 0, 0, 0, 10, 10, x1, y1, x2, y2));
    EXPECT_EQ(x2, 10.0L);
    // Inside untouched.
    ASSERT_TRUE(ClipSegment(2, 3, 4, 5, 0, 0, 10, 10, x1, y1, x2, y2));
    EXPECT_EQ(x1, 2.0L);
    EXPECT_EQ(y2, 5.0L);
    // A segment that passes beside the corner is rejected after the x cut.
    EXPECT_FALSE(ClipSegment(-5, 8, 5, 18, 0, 0, 10, 10, x1, y1, x2, y2));
    // NaN coordinates are never inside.
    EXPECT_FALSE(ClipSegment(kNaN, 1, 2, 3, 0, 0, 10, 10, x1, y1, x2, y2));
}

namespace {

class TProbe : public TGKind<TProbe, TGObject> {
public:
    static int draws;
    int value = 0;
    void Draw(TPlotArea&) override
    {
        ++draws;
        DirtyRect = {1, 2, 3, 4};
    }
    std::unique_ptr<TGObject> Clone() const override
    {
        auto c = TGObject::Clone();
        static_cast<TProbe&>(*c).value = value;
        return c;
    }
};
int TProbe::draws = 0;

} // namespace

TEST(GObject, CollectionDrawsVisibleChildrenAndClonesDeeply)
{
    TGCollect list;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<TProbe>();
        p->value = i + 1;
        p->Visible = i != 1;
        list.Items.push_back(std::move(p));
    }
    TPlotArea a;
    TProbe::draws = 0;
    list.Draw(a);
    EXPECT_EQ(TProbe::draws, 2);
    EXPECT_EQ(list.DirtyRect.Right, kMaxInt);

    auto clone = CloneAs(list);
    ASSERT_EQ(clone->Items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto& p = static_cast<TProbe&>(*clone->Items[static_cast<std::size_t>(i)]);
        EXPECT_EQ(p.value, i + 1);
        EXPECT_TRUE(p.Visible); // a clone has the defaults of a new object
        EXPECT_NE(&p, list.Items[static_cast<std::size_t>(i)].get());
    }
}

TEST(GObject, DirtyRectUnion)
{
    TRect t = EmptyDirtyRect();
    UnionDirtyRect(t, EmptyDirtyRect());
    EXPECT_TRUE(IsEmptyDirtyRect(t));
    UnionDirtyRect(t, {5, 6, 7, 8});
    EXPECT_EQ(t, (TRect{5, 6, 7, 8}));
    UnionDirtyRect(t, {1, 7, 6, 20});
    EXPECT_EQ(t, (TRect{1, 6, 7, 20}));
    UnionDirtyRect(t, EmptyDirtyRect());
    EXPECT_EQ(t, (TRect{1, 6, 7, 20}));
}
