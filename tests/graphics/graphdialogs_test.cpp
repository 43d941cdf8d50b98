// The logic of the graph windows: the axes options (bounds typed, titles, the
// grid, the zoom history, keys), the window size (parsing and clamping) and
// loading a picture into a copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/GraphDialogs.h"
#include "numerics/Bmp.h"

using namespace kv;

namespace {

// Each test starts from one drawn curve running from (0, -1) to (10, 1). The Redraw comes before
// any TAxesOptions is built, so the options find the bounds 0..10 and -1..1 that the tests expect.
struct OptionsFixture : ::testing::Test {
    TKivrelGraph g;
    void SetUp() override
    {
        g.GraphArea().SetSize(400, 300);
        const long double xs[2] = {0, 10}, ys[2] = {-1, 1};
        g.AddCurve(xs, ys, 2);
        g.Redraw();
    }
};

// Stands in for a real window and stores sizes exactly as passed, so any clamping a test sees was
// done by TWindowSize. DialogToFront only leaves a flag behind.
class TFakeWindow : public TSizeTarget {
public:
    int w = 300, h = 200;
    bool normal = true, front = false;
    int ClientWidth() const override { return w; }
    int ClientHeight() const override { return h; }
    bool NormalState() const override { return normal; }
    void ShowNormal() override { normal = true; }
    void SetClientSize(int width, int height) override
    {
        w = width;
        h = height;
    }
    void DialogToFront() override { front = true; }
};

} // namespace

TEST_F(OptionsFixture, TheEditsShowTheBoundsTitlesAndGrid)
{
    // Edits count from 0 while graph bounds and axis titles count from 1: Edits[0] to Edits[3]
    // match GetBound(1) to GetBound(4), and Edits[4] matches GetAxisTitle(1).
    TAxesOptions o(g);
    EXPECT_EQ(o.Edits[0], "0");
    EXPECT_EQ(o.Edits[1], "10");
    EXPECT_EQ(o.Edits[2], "-1");
    EXPECT_EQ(o.Edits[4], "X");
    EXPECT_EQ(o.Grid, static_cast<int>(TGridMode::gmYZero));
    EXPECT_FALSE(o.Changed);
}

TEST_F(OptionsFixture, ATypedBoundIsSetAndBackReturnsToThePreviousOnes)
{
    TAxesOptions o(g);
    o.Edited(1, "1e3");
    o.Leave(1);
    EXPECT_EQ(g.GetBound(2), 1000.0L);
    // A typed bound stops being automatic, so a later redraw does not fit it to the curve again.
    EXPECT_FALSE(g.GraphArea().GetAutoBound(kXMax));
    EXPECT_EQ(o.Edits[1], "1000");
    EXPECT_FALSE(o.Changed);
    // Leaving the edit stored the old bounds in the zoom history, so Back gives 10 and Forward
    // gives 1000 again, both refreshing the edit.
    o.Back();
    EXPECT_EQ(g.GetBound(2), 10.0L);
    EXPECT_EQ(o.Edits[1], "10");
    o.Forward();
    EXPECT_EQ(o.Edits[1], "1000");
}

TEST_F(OptionsFixture, TextsThatAreNoNumberShowTheOldValue)
{
    TAxesOptions o(g);
    // A decimal comma, a blank between digits and a doubled sign are refused like plain words; the
    // bound stays 1.
    for (const char* bad : {"abc", "", "1,5", "2 3", "--1"}) {
        o.Edited(3, bad);
        o.Leave(3);
        EXPECT_EQ(g.GetBound(4), 1.0L) << bad;
        EXPECT_EQ(o.Edits[3], "1") << bad;
    }
    EXPECT_TRUE(g.GetZoomHistory().size() <= 1u); // unchanged bounds add nothing new
    // Blanks around a number are fine.
    o.Edited(3, " 2.5 ");
    o.Leave(3);
    EXPECT_EQ(g.GetBound(4), 2.5L);
    // Escape empties the edit; leaving shows the value again.
    o.Escape(3);
    EXPECT_EQ(o.Edits[3], "");
    o.Leave(3);
    EXPECT_EQ(o.Edits[3], "2.5");
    // Without a change, leaving does nothing.
    g.SetBound(4, 7);
    // The bound was set to 7 behind the dialog's back, so an edit still showing 2.5 proves that
    // Leave neither wrote nor reread anything.
    o.Leave(3);
    EXPECT_EQ(o.Edits[3], "2.5");
}

TEST_F(OptionsFixture, TitlesAndTheGrid)
{
    TAxesOptions o(g);
    o.Edited(4, "time, s");
    o.Leave(4);
    EXPECT_EQ(g.GetAxisTitle(1), "time, s");
    EXPECT_EQ(g.GetAxisTitle(2), "Y");
    o.ChooseGrid(5);
    EXPECT_EQ(g.GetScale_Grid(), TGridMode::gmFine);
    EXPECT_EQ(o.Grid, 5);
    o.ChooseGrid(6); // no such item
    EXPECT_EQ(g.GetScale_Grid(), TGridMode::gmFine);
}

TEST(AxesOptionsKeys, CtrlBackspaceDeletesBeforeTheCaret)
{
    std::string t = "12345";
    int caret = 3;
    // With the caret at 3, "123" goes, "45" stays and the caret moves to the start.
    TAxesOptions::DeleteBeforeCaret(t, caret);
    EXPECT_EQ(t, "45");
    EXPECT_EQ(caret, 0);
    // A caret past the end counts as the end, so the whole text goes.
    caret = 99;
    TAxesOptions::DeleteBeforeCaret(t, caret);
    EXPECT_EQ(t, "");
}

TEST(WindowSizeTest, SizesAreParsedAndClamped)
{
    // Integers are clamped to 40..3000, so "-5" gives 40, but a number too large for an int counts
    // as unreadable instead of becoming 3000.
    struct Case {
        const char* text;
        int expect; // -1: not an integer
    } cases[] = {{"300", 300}, {"20", 40}, {"40", 40}, {"5000", 3000}, {"3000", 3000}, {" 77 ", 77},
                 {"+50", 50}, {"-5", 40}, {"x", -1}, {"", -1}, {"1.5", -1}, {"12a", -1},
                 {"99999999999", -1}};
    for (const Case& c : cases) {
        const auto v = TWindowSize::ReadSize(c.text);
        // value_or turns a missing result into -1, which no valid case expects, so a failed parse
        // is reported as a mismatch.
        if (c.expect < 0)
            EXPECT_FALSE(v.has_value()) << c.text;
        else
            EXPECT_EQ(v.value_or(-1), c.expect) << c.text;
    }
}

TEST(WindowSizeTest, LeavingAnEditResizesTheWindowOrShowsItsSize)
{
    TFakeWindow win;
    TWindowSize d(win);
    d.Open();
    EXPECT_EQ(d.Width, "300");
    EXPECT_EQ(d.Height, "200");
    d.Edited(0, "20");
    // Leaving the edit must bring the window back to its normal state as well as resize it.
    win.normal = false;
    d.Leave();
    EXPECT_EQ(win.w, 40);
    EXPECT_EQ(win.h, 200);
    EXPECT_TRUE(win.normal);
    EXPECT_TRUE(win.front);
    d.Edited(1, "5000");
    d.Leave();
    EXPECT_EQ(win.h, 3000);
    d.Edited(0, "x");
    d.Leave();
    // Unreadable text leaves the window alone, and both edits are filled again from its current
    // size.
    EXPECT_EQ(win.w, 40); // unchanged
    EXPECT_EQ(d.Width, "40");
    EXPECT_EQ(d.Height, "3000");
    EXPECT_FALSE(d.Changed);
}

TEST(CopyPictureTest, APictureFillsTheCopyAndAFailureKeepsIt)
{
    TKivrelGraph copy;
    copy.GraphArea().SetSize(200, 100);
    const long double xs[2] = {0, 10}, ys[2] = {0, 10};
    copy.AddCurve(xs, ys, 2);
    copy.Redraw();
    int w = 0, h = 0;
    std::string error;
    // The failed load must leave the old curve in place, so the copy may be cleared only once the
    // picture has been read.
    EXPECT_FALSE(LoadPictureIntoGraph(copy, ::testing::TempDir() + "no_such_picture.bmp", w, h, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(copy.ObjectCount(), 1); // the copy is kept
    // A picture of 30 x 20 pixels.
    const std::string path = ::testing::TempDir() + "kv_copy_picture.bmp";
    ArrayToBmp(path, std::vector<long double>(600, 0xFF0000), 30, 20);
    ASSERT_TRUE(LoadPictureIntoGraph(copy, path, w, h, error)) << error;
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // Still one object: the picture replaced the curve and was not added to it.
    ASSERT_EQ(copy.ObjectCount(), 1);
    auto* pic = dynamic_cast<TGPicture*>(copy.GraphArea().Entry(1));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->TransparentColor, clWhite);
    // Placed where the plot lies after the clear (the bounds of an empty
    // graph), not where the old curve's bounds were.
    EXPECT_EQ(pic->x1, 1.0L);
    EXPECT_EQ(pic->x2, 2.0L);
    // y1 is the upper edge and y2 the lower, so y1 is the larger.
    EXPECT_EQ(pic->y1, 1.0L);
    EXPECT_EQ(pic->y2, -1.0L);
    copy.Redraw();
    EXPECT_EQ(copy.GetBound(1), 1.0L);
    std::remove(path.c_str());
}
