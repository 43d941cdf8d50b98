// Figure commands on a graph drawn by Qt (offscreen platform): what a user
// sees of them. A line and a filled rectangle in the colours the program
// chose, hidden and moved objects gone from where they were, figures drawn
// once in direct mode, and clipping to the plot.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "core/KContext.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "graphics/KivrelGraph.h"
#include "graphics/qt/KGraphAreaWidget.h"
#include "shell/start/KStartup.h"

namespace {

using namespace kv;

class FigurePixels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "figure_pixels_test";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        ASSERT_TRUE(StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        graph = std::make_unique<TKivrelGraph>(QtImageFactory());
        graph->GraphArea().SetSize(200, 100);
        SetCurrentGraph(graph.get());
        // World = pixels: x 0..199 to the right, y 0..99 upwards.
        Run("axisMin(x) = 0; axisMax(x) = 199; axisMin(y) = 0; axisMax(y) = 99");
    }
    void TearDown() override
    {
        SetCurrentGraph(nullptr);
        graph.reset();
    }
    static void Run(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        EXPECT_TRUE(ExecuteText(text)) << text << ": error " << Kv().Err.ErrorCode;
    }
    // The colour shown at the world point (x, y).
    TColor At(long double x, long double y) const
    {
        const TGraphArea& a = graph->GraphArea();
        KImage* img = a.ShownImage();
        if (!img) return 0xFFFFFFFFu;
        const int col = static_cast<int>(a.ConvertCoordinate(1, x));
        const int row = static_cast<int>(a.ConvertCoordinate(2, y));
        return ResolveColor(img->Pixel(col, row));
    }
    // Whether the colour is shown within two rows of (x, y) (a picture
    // drawn once is stretched when the plot's layout changes).
    bool Near(long double x, long double y, TColor c) const
    {
        const TGraphArea& a = graph->GraphArea();
        KImage* img = a.ShownImage();
        if (!img) return false;
        const int col = static_cast<int>(a.ConvertCoordinate(1, x));
        const int row = static_cast<int>(a.ConvertCoordinate(2, y));
        for (int r = row - 2; r <= row + 2; ++r)
            if (r >= 0 && r < img->Height() && ResolveColor(img->Pixel(col, r)) == c) return true;
        return false;
    }
    std::unique_ptr<TKivrelGraph> graph;
};

TEST_F(FigurePixels, FiguresShowInTheirColours)
{
    Run("penColor = #FF0000; penWidth = -1; drawLine(0, 50, 199, 50);"
        "penColor = #0000FF; fillColor = #0000FF; drawRectangle(150, 20, 20, 10); updateGraph");
    ASSERT_NE(graph->GraphArea().ShownImage(), nullptr);
    EXPECT_EQ(At(40, 50), clRed);
    EXPECT_EQ(At(100, 50), clRed);
    EXPECT_EQ(At(150, 20), clBlue); // filled inside
    EXPECT_EQ(At(40, 80), clWhite);
    // Hidden: the line is gone; moved: the rectangle stands elsewhere.
    Run("hideObjects(1); moveObjects(2, -100, 0); updateGraph");
    EXPECT_EQ(At(100, 50), clWhite);
    EXPECT_EQ(At(150, 20), clWhite);
    EXPECT_EQ(At(50, 20), clBlue);
}

TEST_F(FigurePixels, DirectFiguresAreDrawnOnceAndForgotten)
{
    Run("figureMode(direct); penColor = #00FF00; penWidth = -1; drawLine(0, 30, 199, 30); updateGraph");
    EXPECT_EQ(graph->ObjectCount(), 0);
    EXPECT_EQ(At(100, 30), clLime);
    // Kept figures drawn again directly keep their own colour.
    Run("figureMode(keep); penColor = #FF0000; drawLine(0, 60, 199, 60); penColor = #000000;"
        "drawAgain(); hideObjects(); updateGraph");
    EXPECT_TRUE(Near(100, 60, clRed));
    EXPECT_TRUE(Near(100, 30, clLime));
    // Forgotten: the next direct drawing starts without them.
    Run("clearDrawings; figureMode(direct); penColor = #0000FF; drawLine(0, 80, 199, 80); updateGraph");
    EXPECT_TRUE(Near(100, 80, clBlue));
    KImage* once = graph->GraphArea().FigureBitmap();
    ASSERT_NE(once, nullptr);
    int lime = 0;
    for (int r = 0; r < once->Height(); ++r)
        for (int c = 0; c < once->Width(); ++c) lime += ResolveColor(once->Pixel(c, r)) == clLime;
    EXPECT_EQ(lime, 0);
}

TEST_F(FigurePixels, TurnedFigures)
{
    // A vertical line turned a quarter about its foot lies along y = 10.
    Run("penColor = #FF0000; penWidth = -1; drawLine(100, 10, 100, 90) turn about (100, 10) by pi/2; updateGraph");
    EXPECT_EQ(At(60, 10), clRed);
    EXPECT_EQ(At(100, 50), clWhite);
}

} // namespace
