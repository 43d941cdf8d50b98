// The plot statements through the real grammar, on the graph of a run
// without a window: the windows of table plots, the grids of expression
// plots with their exact end points, running variables after errors, the
// map orientation, the table errors 37, 38 and 57, the range checks of
// counts, styles, sizes and the surface view, bounds, points and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "graphics/KNodes_Figure.h"
#include "graphics/KNodes_Plot.h"
#include "graphics/KivrelGraph.h"
#include "shell/start/KStartup.h"
#include "tests/support/TableProgram.h"

namespace {

using namespace kv;

class PlotCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartInterpreter(KV_BIN_DIR "/Kivrel.syn")); }
    void SetUp() override
    {
        SetCurrentGraph(nullptr);
        Kv().Reset();
        RecreateProject();
        DeclareText("t = Table; s = Table; u = Table; x = 7; y = 3; k = 0");
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
        // Eleven points of x^2 on [0, 1].
        ASSERT_EQ(Run("tabulate(t, x^2, x = 0..1, 11)"), 0);
    }
    void TearDown() override { Kv().Reset(); }

    static int Run(const std::string& text) { return kvtest::RunCode(text); }
    static long double Var(const std::string& name) { return kvtest::EvalValue(name); }
    static TKivrelGraph& G() { return CommandGraph(); }
    static TGraphArea& A() { return G().GraphArea(); }
    static int Objects() { return G().ObjectCount(); }
    static TCurve2d& Curve(int i)
    {
        auto* c = dynamic_cast<TCurve2d*>(A().Entry(i));
        EXPECT_NE(c, nullptr) << "entry " << i << " is no curve";
        static TCurve2d none;
        return c ? *c : none;
    }
    static TPlot3dObject& Map(int i)
    {
        auto* m = dynamic_cast<TPlot3dObject*>(A().Entry(i));
        EXPECT_NE(m, nullptr) << "entry " << i << " is no map";
        static TMap none;
        return m ? *m : none;
    }
};

// plot(t(x), x = a..b): the grid points that enclose [a, b].
TEST_F(PlotCommands, TableWindows)
{
    struct Case {
        const char* limits;
        int count;
        long double first, last;
    } cases[] = {
        {"0.25..0.55", 5, 0.2L, 0.6L},  // the enclosing points 3..7
        {"0.55..0.25", 5, 0.2L, 0.6L},  // the same window from high to low
        {"0..1", 11, 0.0L, 1.0L},       // the whole table
        {"-0.05..1.05", 11, 0.0L, 1.0L}, // half a step beyond each end
        {"0.5..0.5", 1, 0.5L, 0.5L},    // an inner grid point alone
        {"0..0", 2, 0.0L, 0.1L},        // the first grid point: two points
        {"1..1", 2, 0.9L, 1.0L},        // the last one
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits);
        ASSERT_EQ(Run(std::string("plot(t(x), x = ") + c.limits + ")"), 0);
        TCurve2d& curve = Curve(++n);
        ASSERT_EQ(curve.Count, c.count);
        EXPECT_NEAR(static_cast<double>(curve.XValues.front()), static_cast<double>(c.first), 1e-15);
        EXPECT_EQ(curve.XValues.back(), c.last == 1.0L ? 1.0L : curve.XValues.back());
        EXPECT_NEAR(static_cast<double>(curve.XValues.back()), static_cast<double>(c.last), 1e-15);
        // y are the table's own values at those points.
        const Tabl& t = kvtest::TableNamed("t");
        const int lo = static_cast<int>(std::lround(static_cast<double>(c.first * 10))) + 1;
        for (int i = 0; i < curve.Count; ++i) EXPECT_EQ(curve.YValues[i], t.Values()[lo - 1 + i]);
    }
}

TEST_F(PlotCommands, LimitsBeyondHalfAStepAreRangeErrors)
{
    EXPECT_EQ(Run("plot(t(x), x = 0.25..1.06)"), 18);
    EXPECT_EQ(Kv().Err.RangeLow, -0.05L);
    EXPECT_EQ(Kv().Err.RangeHigh, 1.05L);
    EXPECT_EQ(Run("plot(t(x), x = -0.06..0.5)"), 18);
    EXPECT_EQ(Objects(), 0);
}

TEST_F(PlotCommands, WholeTablesAndPairsOfTables)
{
    ASSERT_EQ(Run("tabulate(u, 2*x, x = 0..1, 11); plot(t); plot(t, u)"), 0);
    ASSERT_EQ(Objects(), 2);
    EXPECT_EQ(Curve(1).Count, 11);
    EXPECT_EQ(Curve(1).XValues[10], 1.0L);
    EXPECT_EQ(Curve(1).YValues[5], kvtest::TableNamed("t").Values()[5]);
    // x from t's values, y from u's.
    EXPECT_EQ(Curve(2).XValues, kvtest::TableNamed("t").Values());
    EXPECT_EQ(Curve(2).YValues, kvtest::TableNamed("u").Values());
}

TEST_F(PlotCommands, TableErrors)
{
    ASSERT_EQ(Run("tabulate(s, x*y, x = 0..1, 3, y = 0..1, 4)"), 0);
    struct Case {
        const char* text;
        int code;
        const char* at; // the text the error points at
    } cases[] = {
        {"plot(s)", 37, "s)"},
        {"plot(s(x), x = 0..1)", 37, "s(x)"},
        {"plot(s(x), x*2)", 37, "s(x)"},
        {"plot(t, s)", 37, "s)"},
        {"plot(s, t)", 37, "s, t"},
        {"map(t)", 38, "t)"},
        {"map(t(x, y), x = 0..1, y = 0..1)", 38, "t(x"},
        {"tabulate(u, x, x = 0..2, 11); plot(t, u)", 57, "u)"},
        {"tabulate(u, x, x = 0..1, 12); plot(t, u)", 57, "u)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Run(c.text), c.code);
        const std::string text = c.text;
        EXPECT_EQ(Kv().Err.ErrorPos, static_cast<int>(text.rfind(c.at)) + 1);
    }
    EXPECT_EQ(Objects(), 0);
}

// The names of a table plot are checked while it is read (error 10).
TEST_F(PlotCommands, ArgumentNamesMustAgree)
{
    EXPECT_EQ(Run("plot(t(x), y = 0..1)"), 10);
    EXPECT_EQ(Run("plot(t(k), x*2, x = 0..1)"), 10);
    EXPECT_EQ(Run("plot(t(zz), x*2)"), 62); // the argument of t must be a number variable
    ASSERT_EQ(Run("tabulate(s, x*y, x = 0..1, 3, y = 0..1, 4)"), 0);
    EXPECT_EQ(Run("map(s(x, x), x = 0..1, y = 0..1)"), 10);
    EXPECT_EQ(Run("map(s(x, y), y = 0..1, x = 0..1)"), 10);
    EXPECT_EQ(Run("map(s(x, y), x = 0..1, x = 0..1)"), 10);
    // Plain names suffice where nothing is evaluated.
    EXPECT_EQ(Run("mapStyle(2); plot(t(q), q = 0..1); map(s(p, q), p = 0..1, q = 0..1)"), 0);
    EXPECT_EQ(Objects(), 2);
}

// y = f at t = the table's grid points, x = the table's values.
TEST_F(PlotCommands, ExpressionsOverTables)
{
    ASSERT_EQ(Run("plot(t(x), 3*x); plot(t(x), 3*x, x = 0.25..0.55)"), 0);
    const Tabl& t = kvtest::TableNamed("t");
    EXPECT_EQ(Curve(1).XValues, t.Values());
    ASSERT_EQ(Curve(1).Count, 11);
    EXPECT_EQ(Curve(1).YValues[10], 3.0L); // the last point exactly at x = 1
    EXPECT_NEAR(static_cast<double>(Curve(1).YValues[4]), 1.2, 1e-15);
    ASSERT_EQ(Curve(2).Count, 5);
    EXPECT_EQ(Curve(2).XValues.front(), t.Values()[2]);
    EXPECT_NEAR(static_cast<double>(Curve(2).YValues.front()), 0.6, 1e-15);
    EXPECT_NEAR(static_cast<double>(Curve(2).YValues.back()), 1.8, 1e-15);
    EXPECT_EQ(Var("x"), 7.0L);
}

// A function that the expression calls may change the table while it is
// plotted: the curve keeps the values the table had when the plot began.
TEST_F(PlotCommands, TableChangedWhilePlotted)
{
    DeclareText("q = 0; function g(z): Number import t, q; tabulate(t, q, q = 0..1, 3); result = z _function");
    ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
    ASSERT_EQ(Run("plot(t(x), g(x))"), 0);
    ASSERT_EQ(Curve(1).Count, 11);
    EXPECT_EQ(Curve(1).XValues[10], 1.0L);
    EXPECT_EQ(kvtest::TableNamed("t").nx, 3);
    // Limits that change the table: the window no longer fits it.
    ASSERT_EQ(Run("tabulate(t, x^2, x = 0..1, 11)"), 0);
    EXPECT_EQ(Run("plot(t(x), x = 0..g(1))"), 111);
    EXPECT_EQ(Objects(), 1);
}

TEST_F(PlotCommands, ExpressionCurvesEndExactly)
{
    ASSERT_EQ(Run("plot(x^2, x = 0..pi, 2); plot(x, x = 0.1..0.7, 7); plot(cos(y), sin(y), y = 0..pi/2, 9)"), 0);
    TCurve2d& two = Curve(1);
    ASSERT_EQ(two.Count, 2);
    EXPECT_EQ(two.XValues[0], 0.0L);
    EXPECT_EQ(two.XValues[1], 3.14159265358979323846264338327950288L);
    EXPECT_EQ(two.YValues[1], two.XValues[1] * two.XValues[1]);
    // The last grid point is b itself, free of the steps' rounding.
    EXPECT_EQ(Curve(2).XValues[6], 0.7L);
    TCurve2d& circle = Curve(3);
    ASSERT_EQ(circle.Count, 9);
    EXPECT_EQ(circle.XValues[0], 1.0L);
    EXPECT_EQ(circle.YValues[8], 1.0L);
    EXPECT_EQ(Var("x"), 7.0L);
    EXPECT_EQ(Var("y"), 3.0L);
}

// An error midway leaves the variables and the graph as they were.
TEST_F(PlotCommands, RunningVariablesComeBackAfterErrors)
{
    EXPECT_EQ(Run("plot(1/(x - 0.5), x = 0..1, 3)"), 16);
    EXPECT_EQ(Var("x"), 7.0L);
    EXPECT_EQ(Run("plot(cos(y), 1/(y - 1), y = 0..2, 3)"), 16);
    EXPECT_EQ(Var("y"), 3.0L);
    EXPECT_EQ(Run("map(x/(y - 1), x = 0..1, 3, y = 0..2, 3)"), 16);
    EXPECT_EQ(Var("x"), 7.0L);
    EXPECT_EQ(Var("y"), 3.0L);
    EXPECT_EQ(Run("plot(t(x), 1/(x - 0.5))"), 16);
    EXPECT_EQ(Var("x"), 7.0L);
    EXPECT_EQ(Objects(), 0);
}

TEST_F(PlotCommands, CountsAreChecked)
{
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"plot(x, x = 0..1, 1)", 18},
        {"plot(x, x = 0..1, 2147483648)", 18},
        {"plot(x, y, x = 0..1, 1)", 18},
        {"map(x, x = 0..1, 1, y = 0..1, 2)", 18},
        {"map(x, x = 0..1, 2, y = 0..1, 2147483648)", 18},
        // Grids must be finite, and so must their steps.
        {"plot(x, x = 0..infinity, 5)", 18},
        {"plot(x, y, x = -infinity..0, 5)", 18},
        {"map(x, x = 0..1, 2, y = 0..infinity, 2)", 18},
        {"plot(x, x = -1e4932..1e4932, 5)", 89},
        {"map(x, x = 0..1, 2, y = -1e4932..1e4932, 2)", 89},
        // Counts within the range that no memory can hold.
        {"plot(x, x = 0..1, 2147483647)", 63},
        {"plot(x, y, x = 0..1, 2147483647)", 63},
        {"map(x, x = 0..1, 2147483647, y = 0..1, 2147483647)", 63},
        {"map(x, x = 0..1, 100000, y = 0..1, 100000)", 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Run(c.text), c.code);
        EXPECT_EQ(Var("x"), 7.0L);
    }
    EXPECT_EQ(Objects(), 0);
}

// A surface (map style 1, the first) takes the graph's place: what was
// plotted before goes.
TEST_F(PlotCommands, SurfacesReplaceTheGraph)
{
    ASSERT_EQ(Run("plot(t); map(x*y, x = 0..1, 4, y = 0..1, 5)"), 0);
    ASSERT_EQ(Objects(), 1);
    EXPECT_NE(dynamic_cast<TSurface*>(A().Entry(1)), nullptr);
}

TEST_F(PlotCommands, MapsOfTablesAndExpressions)
{
    ASSERT_EQ(Run("mapStyle(2); tabulate(s, x + 10*y, x = 0..1, 3, y = 0..3, 4); map(s); "
                  "map(s(x, y), x = 0.4..1, y = 0.9..2.1); map(x + 10*y, x = 0..2, 3, y = 0..1, 2)"),
              0);
    ASSERT_EQ(Objects(), 3);
    EXPECT_NE(dynamic_cast<TMap*>(A().Entry(1)), nullptr);
    TPlot3dObject& whole = Map(1);
    EXPECT_EQ(whole.NX, 3);
    EXPECT_EQ(whole.NY, 4);
    EXPECT_EQ(whole.Value(2, 3), 31.0L);
    // x grid points 0.5 and 1 enclose [0.4, 1]: the window 0..1 (three
    // points); y 0.9..2.1 is enclosed by 0..3.
    TPlot3dObject& part = Map(2);
    EXPECT_EQ(part.NX, 3);
    EXPECT_EQ(part.NY, 4);
    EXPECT_EQ(part.GridXMin, 0.0L);
    EXPECT_EQ(part.GridYMax, 3.0L);
    TPlot3dObject& f = Map(3);
    EXPECT_EQ(f.NX, 3);
    EXPECT_EQ(f.NY, 2);
    EXPECT_EQ(f.Value(1, 0), 1.0L);
    EXPECT_EQ(f.Value(2, 1), 12.0L);
    EXPECT_EQ(Var("y"), 3.0L);
}

// Descending grids are handed over ascending, bounds too, so that each
// value lies at its own coordinates.
TEST_F(PlotCommands, DescendingMapsAreTurnedAscending)
{
    ASSERT_EQ(Run("mapStyle(2); map(x + 10*y, x = 1..0, 3, y = 0..1, 2); map(x + 10*y, x = 0..1, 2, y = 1..0, 3); "
                  "map(x + 10*y, x = 1..0, 2, y = 1..0, 2)"),
              0);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        TPlot3dObject& m = Map(i);
        EXPECT_LT(m.GridXMin, m.GridXMax);
        EXPECT_LT(m.GridYMin, m.GridYMax);
        for (int jy = 0; jy < m.NY; ++jy)
            for (int ix = 0; ix < m.NX; ++ix) {
                const long double xv = m.GridXMin + (m.GridXMax - m.GridXMin) * ix / (m.NX - 1);
                const long double yv = m.GridYMin + (m.GridYMax - m.GridYMin) * jy / (m.NY - 1);
                EXPECT_NEAR(static_cast<double>(m.Value(ix, jy)), static_cast<double>(xv + 10 * yv), 1e-15);
            }
    }
    // A descending table: its first value belongs at its larger x.
    ASSERT_EQ(Run("tabulate(s, x + 10*y, x = 1..0, 3, y = 0..1, 2); map(s)"), 0);
    TPlot3dObject& m = Map(4);
    EXPECT_EQ(m.GridXMin, 0.0L);
    EXPECT_EQ(m.Value(0, 0), 0.0L);
    EXPECT_EQ(m.Value(2, 1), 11.0L);
}

TEST_F(PlotCommands, StylesAndTheirRanges)
{
    ASSERT_EQ(Run("plotStyle(2); mapStyle(3); surfaceStyle(2); surfaceView(1, 3)"), 0);
    EXPECT_EQ(A().CurrentPlotStyle.Style, 1);
    EXPECT_EQ(A().MapPaletteChoice, 2);
    EXPECT_EQ(A().SurfaceStyle, 1);
    EXPECT_FALSE(A().SurfaceDepthRight);
    EXPECT_EQ(A().SurfaceView(), 2);
    ASSERT_EQ(Run("plotStyle(3.6); mapStyle(1); surfaceStyle(1); surfaceView(2, 4)"), 0);
    EXPECT_EQ(A().CurrentPlotStyle.Style, 3);
    EXPECT_EQ(A().MapPaletteChoice, 0);
    EXPECT_TRUE(A().SurfaceDepthRight);
    EXPECT_EQ(A().SurfaceView(), 3);
    for (const char* bad : {"plotStyle(0)", "plotStyle(5)", "mapStyle(4.6)", "surfaceStyle(3)", "surfaceView(0, 1)",
                            "surfaceView(3, 1)", "surfaceView(1, 0)", "surfaceView(1, 5)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(bad), 18);
    }
    // A refused view changes neither side nor view.
    EXPECT_TRUE(A().SurfaceDepthRight);
    EXPECT_EQ(A().SurfaceView(), 3);
}

TEST_F(PlotCommands, SizesInPercentAndPixels)
{
    ASSERT_EQ(Run("plotSize(markers, 1.5 %); plotSize(lines, 1.5); plotSize(bars, 50 %); plotSize(shadedBars, 0)"), 0);
    EXPECT_EQ(A().Slots[1].Size, -15);
    EXPECT_EQ(A().Slots[0].Size, 2);
    EXPECT_EQ(A().Slots[2].Size, -500);
    EXPECT_EQ(A().Slots[3].Size, 0);
    EXPECT_EQ(Run("plotSize(lines, 50.5 %)"), 18);
    EXPECT_EQ(Run("plotSize(lines, -1)"), 18);
    EXPECT_EQ(A().Slots[0].Size, 2);
}

TEST_F(PlotCommands, Bounds)
{
    ASSERT_EQ(Run("bounds(1, 2, 3, 4, 5, 6)"), 0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(G().GetBound(k), static_cast<long double>(k));
    ASSERT_EQ(Run("bounds(-1, auto, -3, -4)"), 0);
    EXPECT_EQ(G().GetBound(1), -1.0L);
    EXPECT_TRUE(A().GetAutoBound(kXMax));
    EXPECT_FALSE(A().GetAutoBound(kXMin));
    EXPECT_EQ(G().GetBound(4), -4.0L);
    EXPECT_EQ(G().GetBound(5), 5.0L); // the z bounds untouched
    EXPECT_FALSE(A().GetAutoBound(kZMax));
    // An error in a later bound leaves every bound as it was.
    EXPECT_EQ(Run("bounds(10, 20, 30, 1/0)"), 16);
    EXPECT_EQ(G().GetBound(1), -1.0L);
    ASSERT_EQ(Run("bounds(auto)"), 0);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(A().GetAutoBound(k));
}

TEST_F(PlotCommands, PointsFramesAndDeleting)
{
    ASSERT_EQ(Run("plotPoint(1, 2); plotMoveTo(3, 4); plotPoint(5, 6); plotFrame(0, 0, 1, 1); plot(t)"), 0);
    ASSERT_EQ(Objects(), 5);
    auto* p = dynamic_cast<TPoint2d*>(A().Entry(3));
    ASSERT_NE(p, nullptr);
    // The point joins the one moved to before it.
    EXPECT_EQ(p->X1, 3.0L);
    EXPECT_EQ(p->Y1, 4.0L);
    EXPECT_EQ(p->X2, 5.0L);
    EXPECT_NE(dynamic_cast<TCouple2d*>(A().Entry(4)), nullptr);
    ASSERT_EQ(Run("deletePlot(2); deletePlot(9)"), 0);
    EXPECT_EQ(Objects(), 4);
    EXPECT_EQ(Run("deletePlot(0)"), 18);
    ASSERT_EQ(Run("clear; replot"), 0);
    EXPECT_EQ(Objects(), 0);
}

// Without a window the commands have a graph of their own, which a reset
// of the context empties; a current graph takes their place.
TEST_F(PlotCommands, TheGraphTheCommandsAddress)
{
    ASSERT_EQ(Run("plot(t)"), 0);
    EXPECT_EQ(Objects(), 1);
    Kv().Reset();
    EXPECT_EQ(Objects(), 0);
    TKivrelGraph window;
    SetCurrentGraph(&window);
    DeclareText("w = Table");
    ASSERT_EQ(Run("plot(w)"), 0);
    EXPECT_EQ(window.ObjectCount(), 1);
    SetCurrentGraph(nullptr);
}

} // namespace
