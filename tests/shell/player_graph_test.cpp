// The player's graph, headless (offscreen platform): the graph component in
// the main window's centre becomes the current graph on the window's first
// activation, draws what the component's entry points give it, and shares its
// place with the window's browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <fstream>
#include <set>

#include "core/KContext.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "graphics/GraphSample.h"
#include "graphics/qt/KGraphAreaWidget.h"
#include "graphics/qt/KKivrelGraphWidget.h"
#include "platform/KPlatform.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KMainWindow.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

// Runs the player's main window without a display and checks which graph is current, what its area
// paints, and when the browser takes its place. One application and one grammar serve the whole
// suite, while each test starts with a fresh project, context and platform. Tests reach the graph
// either through the window or through the global current-graph pointer, so that pointer must be
// set before anything is drawn through it. Painted results are judged from the pixels of grabbed
// widgets.
class PlayerGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt picks its platform plugin while the application object is constructed, so this must
        // come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, hence
        // static storage for all three.
        static int argc = 1;
        static char name[] = "player_graph_test";
        static char* argv[] = {name, nullptr};
        static TKivrelApplication* app = new TKivrelApplication(argc, argv);
        (void)app;
        static bool grammar = InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn");
        ASSERT_TRUE(grammar);
    }
    void SetUp() override
    {
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Kv().UiLanguage = 0;
        LoadLanguageStrings(0);
        RecreateProject();
        Kv().Reset();
        SetAutoDialogs(true);
        DialogLog().clear();
        // The global platform points into this fixture, so TearDown has to reset it before the
        // member is destroyed.
        SetPlatform(&platform);
        InstallErrorWindows();
    }
    void TearDown() override
    {
        SetErrorDisplayHandler({});
        SetPlatform(nullptr);
        Kv().ProgramDir.clear();
        Kv().Reset();
    }
    static void Settle()
    {
        // Handling an event can post further ones, so a single pass may not be enough; the fixed
        // count keeps the wait bounded.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    TQtPlatform platform;
};

// The colours (0xRRGGBB) of a picture.
std::set<QRgb> Colours(const QImage& img)
{
    // The mask drops the alpha byte: an opaque green pixel 0xFF008000 is stored as 0x008000 and
    // matches the plain constants in the tests.
    std::set<QRgb> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) s.insert(img.pixel(x, y) & 0xFFFFFFu);
    return s;
}

} // namespace

TEST_F(PlayerGraphTest, TheMainWindowsGraphIsCurrentFromItsFirstActivation)
{
    // Starting from null shows that constructing the window leaves the current graph alone and
    // that showing it sets it.
    SetCurrentGraph(nullptr);
    {
        TK_player w({});
        EXPECT_EQ(CurrentGraph(), nullptr);
        w.resize(647, 549);
        w.show();
        EXPECT_EQ(CurrentGraph(), static_cast<TKivrelGraph*>(&w.Graph()));
        EXPECT_EQ(w.Graph().GetAxesColor(), clBlack);
        EXPECT_EQ(w.Graph().GetColor(), clWhite);
        EXPECT_EQ(w.Graph().GetPenColor(), clGreen);
        EXPECT_EQ(w.Graph().GetBrushColor(), clYellow);
        // Another window's graph set meanwhile stays current after a later
        // show of the main window.
        TKivrelGraphWidget other;
        SetCurrentGraph(&other);
        w.hide();
        w.show();
        EXPECT_EQ(CurrentGraph(), static_cast<TKivrelGraph*>(&other));
        // Makes the window's own graph current again, so the null expected after the block comes
        // from destroying that window and not the other graph.
        SetCurrentGraph(&w.Graph());
    }
    EXPECT_EQ(CurrentGraph(), nullptr); // gone with its window
}

TEST_F(PlayerGraphTest, AGraphDrawnThroughTheEntryPointsAppearsInTheWindow)
{
    TK_player w({});
    w.resize(647, 549);
    w.show();
    Settle();
    ASSERT_NE(CurrentGraph(), nullptr);
    const QImage empty = w.Graph().AreaWidget()->grab().toImage();
    // Comparing the whole set means that not one pixel may differ from white.
    EXPECT_EQ(Colours(empty), (std::set<QRgb>{0xFFFFFFu})); // an empty graph: white
    DrawSampleGraph(*CurrentGraph());
    Settle();
    EXPECT_EQ(CurrentGraph()->ObjectCount(), 2 + 11 + 3);
    // Images of different formats never compare equal, so the window and area pictures are both
    // brought to RGB32.
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage area = w.Graph().AreaWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(area.width(), 500);
    // Only the presence of each colour is checked below, so blended shades at the edges of shapes
    // do no harm.
    const std::set<QRgb> c = Colours(area);
    EXPECT_TRUE(c.count(0x008000u)) << "the first curve in green";
    EXPECT_TRUE(c.count(0xFF0000u)) << "the second curve in red";
    EXPECT_TRUE(c.count(0x0000FFu)) << "the points in blue";
    EXPECT_TRUE(c.count(0xFFFF00u)) << "the yellow ellipse";
    EXPECT_TRUE(c.count(0x000000u)) << "the axes in black";
    // The window shows exactly the graph's picture in its centre.
    const QPoint at = w.Graph().AreaWidget()->mapTo(&w, QPoint(0, 0));
    EXPECT_EQ(shot.copy(QRect(at, area.size())), area);
    if (const char* path = std::getenv("KIVREL_GRAPH_SCREENSHOT")) shot.save(QString::fromLocal8Bit(path));
}

TEST_F(PlayerGraphTest, TheGraphAndTheWindowsBrowserShareTheirPlace)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "page.html") << "<html><body>a page</body></html>";
    TK_player w({});
    w.show();
    EXPECT_FALSE(w.MediaMode());
    w.NavigateUrl("file://" + (dir / "page.html"));
    // Checked without running the event loop: the mode must switch within the call itself, whether
    // or not the page has loaded.
    EXPECT_TRUE(w.MediaMode());
    EXPECT_EQ(w.Graph().GetGrMode(), TGrMode::MediaMode);
    // Clearing the graph brings it back in front.
    CurrentGraph()->ClearGraph();
    EXPECT_FALSE(w.MediaMode());
    CurrentGraph()->ShowBrowser();
    EXPECT_TRUE(w.MediaMode());
    CurrentGraph()->ShowGraph();
    EXPECT_FALSE(w.MediaMode());
}
