// The graph component headless: its entry points by index, the colour
// complement, the OpenGL view's states with the floating-point guard, the
// modes, rendering, printing's page rectangle and the clone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/KGraphics.h"
#include "graphics/KivrelGraph.h"
#include "platform/KPicture.h"
#include "platform/KFpuGuard.h"

using namespace kv;

namespace {

// A component whose printer and pages are recorded.
class TTestGraph : public TKivrelGraph {
public:
    int pages = 0, printed = 0;
    bool printedNothing = false;
    TPixelFormat format = TPixelFormat::pf24bit;
    int printedWidth = 0;

protected:
    void ShowPage() override { ++pages; }
    void PrintImage(KImage* image, TPixelFormat f) override
    {
        ++printed;
        format = f;
        printedNothing = image == nullptr;
        printedWidth = image ? image->Width() : 0;
    }
};

TOpenGlPlaceholder& View(TKivrelGraph& g) { return *static_cast<TOpenGlPlaceholder*>(g.GlFrame()); }

} // namespace

TEST(KivrelGraphTest, ANewComponentHasBlackAxesOnWhite)
{
    TKivrelGraph g;
    EXPECT_EQ(g.GetColor(), clWhite);
    EXPECT_EQ(g.GetAxesColor(), clBlack);
    EXPECT_TRUE(g.GlHidden());
    EXPECT_EQ(g.GetGrMode(), TGrMode::GraphMode);
    EXPECT_EQ(g.GetAxisTitle(1), "X");
    EXPECT_EQ(g.GetAxisTitle(3), "Z");
    EXPECT_EQ(g.GraphArea().Sender, &g);
}

TEST(KivrelGraphTest, TheBackgroundColourComplementsEqualAxes)
{
    TKivrelGraph g;
    g.SetAxesColor(clWhite);
    g.SetColor(clWhite);
    EXPECT_EQ(g.GetAxesColor(), clBlack);
    g.SetColor(clBlack);
    EXPECT_EQ(g.GetAxesColor(), clWhite);
    g.SetColor(clRed);
    EXPECT_EQ(g.GetAxesColor(), clWhite); // not equal: unchanged
    // A system colour is complemented by the colour it stands for.
    g.SetAxesColor(clWindow); // white on this system
    g.SetColor(clWhite);
    EXPECT_EQ(g.GetAxesColor(), clBlack);
    g.SetAxesColor(clYellow);
    g.SetColor(0x00FFFF);
    EXPECT_EQ(g.GetAxesColor(), 0xFF0000u);
}

TEST(KivrelGraphTest, BoundsAndTitlesByIndex)
{
    TKivrelGraph g;
    g.SetBound(9, 7); // any index beyond 5: the z maximum
    EXPECT_EQ(g.GraphArea().GetBound(kZMax), 7.0L);
    EXPECT_FALSE(g.GraphArea().GetAutoBound(kZMax));
    EXPECT_EQ(g.GetBound(0), 7.0L);
    EXPECT_EQ(g.GetBound(7), 7.0L);
    g.SetBound(3, -4);
    EXPECT_EQ(g.GraphArea().GetBound(kYMin), -4.0L);
    g.SetAutoBound(3, true);
    EXPECT_TRUE(g.GraphArea().GetAutoBound(kYMin));
    g.SetAxisTitle(4, "W");
    EXPECT_EQ(g.GetAxisTitle(4), "");
    EXPECT_EQ(g.GetAxisTitle(3), "Z");
    g.SetAxisTitle(2, "speed");
    EXPECT_EQ(g.GraphArea().GetTitle(2), "speed");
}

TEST(KivrelGraphTest, ColoursAndStylesByIndex)
{
    TKivrelGraph g;
    g.SetColorByIndex(2, clRed);
    EXPECT_EQ(g.GetColorByIndex(2), clRed);
    EXPECT_FALSE(g.GraphArea().Slots[1].Automatic);
    g.SetColorByIndex(7, clBlue);
    EXPECT_EQ(g.GetColorByIndex(0), clBlue); // any other index: the column colour
    EXPECT_EQ(g.GetColorByIndex(9), clBlue);
    const TColor before = g.GetColorByIndex(5);
    g.SetColorByIndex(0, clFuchsia); // changes nothing
    EXPECT_EQ(g.GetColorByIndex(5), before);
    EXPECT_EQ(g.GetColorByIndex(7), clBlue);
    g.SetStyleSize(2, -15);
    g.SetStyleSize(5, 99);
    EXPECT_EQ(g.GraphArea().Slots[1].Size, -15);
    g.SetAutoColor(1, true);
    EXPECT_TRUE(g.GraphArea().Slots[1].Automatic);
    EXPECT_FALSE(g.SetPlotStyle(4));
    EXPECT_FALSE(g.SetViewByIndex(4));
    // Exponent and label width only for axes 1..3; the getters take any
    // other index as the z axis.
    g.SetAxisExponent(4, 3);
    EXPECT_EQ(g.GetAxisExponent(3), 0);
    g.SetAxisExponent(3, 3);
    EXPECT_EQ(g.GetAxisExponent(7), 3);
    g.SetAxisLog(5, true); // any other than 1: y
    EXPECT_TRUE(g.GraphArea().GetAxisLog(2));
    g.SetFigBrushStyle(1);
    EXPECT_EQ(g.GetFigBrushStyle(), 1);
}

TEST(KivrelGraphTest, ArcsTakeTheAbsoluteSize)
{
    TKivrelGraph g;
    g.AddArc(0, 0, -2, -3, 0, 1);
    g.AddPie(0, 0, 2, 3, 0, 1);
    auto* a = dynamic_cast<TGArc*>(g.GraphArea().Entry(1));
    EXPECT_EQ(a->width, 2.0L);
    EXPECT_EQ(a->height, 3.0L);
}

TEST(KivrelGraphTest, TheOpenGlViewsStatesAndWhereMapsGo)
{
    TTestGraph g;
    const long double v[4] = {1, 2, 3, 4};
    g.SetMapStyle(1);
    g.ShowOpenGl(); // no view yet: nothing
    EXPECT_TRUE(g.GlHidden());
    g.CreateOpenGl();
    ASSERT_NE(g.GlFrame(), nullptr);
    EXPECT_TRUE(g.GlHidden()); // created hidden
    g.AddMap(v, 2, 0, 1, 0, 1, 2);
    EXPECT_EQ(g.ObjectCount(), 1);
    EXPECT_EQ(View(g).Surfaces, 0);
    g.ShowOpenGl();
    EXPECT_FALSE(g.GlHidden());
    g.AddMap(v, 2, 0, 1, 0, 1, 2);
    EXPECT_EQ(g.ObjectCount(), 1); // to the view, not the area
    EXPECT_EQ(View(g).Surfaces, 1);
    EXPECT_EQ(View(g).Values.size(), 4u);
    // Forwarders reach the view only while it is shown.
    g.SetAxisTitle(1, "u");
    EXPECT_EQ(View(g).Titles[0], "u");
    g.SetViewByIndex(3);
    EXPECT_EQ(View(g).View, TGlView::cRight);
    g.SetSideByIndex(0);
    EXPECT_EQ(View(g).View3d, TGl3dView::vLeft);
    g.SetColorByIndex(5, clRed);
    EXPECT_EQ(View(g).FrontColor, clRed);
    g.SetOpenGlBackColor(clBlue);
    EXPECT_EQ(View(g).BackColor, clBlue);
    g.SetOpenGlAngles(10, 20, 30);
    EXPECT_EQ(View(g).Angles[2], 30.0);
    g.ClearGraph();
    EXPECT_EQ(View(g).Clears, 1);
    g.HideOpenGl();
    g.SetAxisTitle(1, "w");
    EXPECT_EQ(View(g).Titles[0], "u");
    // Freed while on show: the graph takes the place again and maps reach
    // the area instead of vanishing.
    g.ShowOpenGl();
    g.FreeOpenGl();
    EXPECT_EQ(g.GlFrame(), nullptr);
    EXPECT_TRUE(g.GlHidden());
    g.AddMap(v, 2, 0, 1, 0, 1, 2);
    EXPECT_EQ(g.ObjectCount(), 1);
}

TEST(KivrelGraphTest, CallsIntoTheOpenGlViewRunWithFaultsMasked)
{
    TKivrelGraph g;
    g.CreateOpenGl();
    g.ShowOpenGl();
    const std::uint16_t outside = 0x0372; // invalid operation, division by zero, overflow unmasked
    TFpuGuard::SetX87ControlWord(outside);
    g.SetAxesColor(clRed);
    const std::uint16_t inside = View(g).LastControlWord;
    const std::uint16_t after = TFpuGuard::X87ControlWord();
    TFpuGuard::SetX87ControlWord(kGuardedX87ControlWord);
    EXPECT_EQ(inside & 0x3F, 0x3F);          // every fault masked inside
    EXPECT_EQ((inside >> 8) & 3, 3);         // 64-bit precision
    EXPECT_EQ(after, outside);               // restored afterwards
}

TEST(KivrelGraphTest, ModesAndTheBrowser)
{
    TTestGraph g;
    g.SetGrMode(TGrMode::MediaMode);
    EXPECT_EQ(g.GetGrMode(), TGrMode::MediaMode);
    const int pages = g.pages;
    g.SetGrMode(TGrMode::MediaMode); // the same mode: no switch
    EXPECT_EQ(g.pages, pages);
    g.ClearGraph(); // shows the graph again first
    EXPECT_EQ(g.GetGrMode(), TGrMode::GraphMode);
    g.CreateBrowser();
    EXPECT_TRUE(g.HasBrowser());
    g.ShowBrowser();
    g.CloseBrowser();
    EXPECT_FALSE(g.HasBrowser());
    EXPECT_EQ(g.GetGrMode(), TGrMode::GraphMode);
}

TEST(KivrelGraphTest, PrintingTargetsTheUpperPartOfThePage)
{
    EXPECT_EQ(PrintTargetRect(4960, 7016), (TRect{248, 0, 4464, 3508}));
    EXPECT_EQ(PrintTargetRect(1000, 1000), (TRect{50, 0, 900, 500}));
    EXPECT_EQ(PrintTargetRect(30, 5), (TRect{2, 0, 27, 2})); // 1.5 and 2.5 round to even
    TTestGraph g;
    g.Print(TPixelFormat::pf1bit);
    EXPECT_EQ(g.printed, 1);
    EXPECT_TRUE(g.printedNothing); // an empty graph still prints its page
    const long double xs[2] = {0, 1}, ys[2] = {0, 1};
    g.AddCurve(xs, ys, 2);
    g.Print(TPixelFormat::pf24bit);
    EXPECT_FALSE(g.printedNothing);
    EXPECT_EQ(g.printedWidth, kPrintWidth);
    TKivrelGraph headless;
    EXPECT_THROW(headless.Print(TPixelFormat::pf24bit), std::runtime_error);
}

TEST(KivrelGraphTest, RenderToBitmapDrawsAClone)
{
    TKivrelGraph g;
    EXPECT_EQ(g.RenderToBitmap(TPixelFormat::pf24bit, 300, 200), nullptr);
    const long double xs[2] = {0, 1}, ys[2] = {0, 1};
    g.AddCurve(xs, ys, 2);
    g.SetColor(clRed);
    g.GraphArea().SetSize(100, 80);
    g.Redraw();
    auto img = g.RenderToBitmap(TPixelFormat::pf24bit, 300, 200);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width(), 300);
    EXPECT_EQ(img->Height(), 200);
    EXPECT_EQ(img->Pixel(0, 0), clWhite); // on white whatever the colour
    // The graph itself is untouched.
    EXPECT_EQ(g.GraphArea().Width(), 100);
    EXPECT_EQ(g.GraphArea().Color(), clRed);
}

TEST(KivrelGraphTest, TheCloneIsIndependent)
{
    TKivrelGraph g, copy;
    const long double xs[2] = {0, 1}, ys[2] = {0, 1};
    g.AddCurve(xs, ys, 2);
    g.AddLine(0, 0, 1, 1);
    g.SetAxisLabelWidth(2, 7);
    g.SetColor(clYellow);
    g.Redraw();
    g.PushZoomHistory();
    g.CloneInto(copy);
    EXPECT_EQ(copy.ObjectCount(), 2);
    EXPECT_EQ(copy.GetColor(), clYellow);
    EXPECT_EQ(copy.GetAxisLabelWidth(2), 7);
    EXPECT_TRUE(copy.GetZoomHistory().empty());
    EXPECT_EQ(copy.GraphArea().Sender, &copy);
    EXPECT_NE(copy.GraphArea().FirstPlotReference(), nullptr);
    EXPECT_NE(copy.GraphArea().FirstPlotReference(), g.GraphArea().FirstPlotReference());
    g.ClearGraph();
    EXPECT_EQ(copy.ObjectCount(), 2);
}

TEST(KivrelGraphTest, CurrentGraphIsForgottenWithItsComponent)
{
    {
        TKivrelGraph g;
        SetCurrentGraph(&g);
        EXPECT_EQ(CurrentGraph(), &g);
    }
    EXPECT_EQ(CurrentGraph(), nullptr);
}

TEST(GraphicsSubsystemTest, ItsStartUpTeachesThePictureLoaderPcx)
{
    InstallSubsystem(GraphicsSubsystem());
    EXPECT_TRUE(IsInstalled(GraphicsSubsystem()));
    const TPictureFormat* f = FindPictureFormat("pcx");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description, "PCX Files");
}
