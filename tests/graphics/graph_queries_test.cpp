// The graph queries and axes commands through the real grammar: object
// facts, plot-style and surface colours, the grid mode, axis titles, scales,
// bounds, colour, exponents and decimals, the default axes, the values that
// user forms record, the screen size and the form refresh.
#include <gtest/gtest.h>

#include <string>

#include "graphics/KNodes_GraphQuery.h"
#include "tests/graphics/GraphProgram.h"

namespace {

using namespace kv;

class GraphQueries : public kvtest::GraphProgram {};

TEST_F(GraphQueries, ObjectFacts)
{
    EXPECT_EQ(Value("objectCount()"), 0.0L);
    // Objects are numbered from 1, so on an empty graph both 0 and 1 are out of range.
    for (const char* t : {"gpValue = objectX(1)", "gpValue = objectY(0)", "gpText = objectKind(1)", "gpText = objectName(1)"})
        EXPECT_EQ(Fail(t), 18) << t;
    const long double xs[] = {1, 2}, ys[] = {3, 4};
    Graph().AddCurve(xs, ys, 2);
    const long double values[] = {1, 2, 3, 4};
    Graph().SetMapStyle(1); // a colour map
    Graph().AddMap(values, 2, 0, 1, 0, 1, 2);
    // Numbers follow the order of creation: the curve is 1, the map 2 and this text 3.
    Run("drawText('t', 5, 6); objectName(3) = 'label'");
    EXPECT_EQ(Value("objectCount()"), 3.0L);
    EXPECT_EQ(Text("objectKind(1)"), "Curve");
    EXPECT_EQ(Text("objectKind(2)"), "Map");
    EXPECT_EQ(Text("objectKind(3)"), "Text");
    EXPECT_EQ(Text("objectName(3)"), "label");
    EXPECT_EQ(Text("objectName(1)"), "");
    EXPECT_EQ(Value("objectX(3)"), 5.0L);
    EXPECT_EQ(Value("objectY(3)"), 6.0L);
    EXPECT_EQ(Fail("gpValue = objectX(4)"), 18);
    // Surfaces are maps too.
    Graph().SetMapStyle(0);
    Graph().ClearGraph();
    // Clearing removed the earlier three objects, so the surface becomes number 1.
    Graph().AddMap(values, 2, 0, 1, 0, 1, 2);
    EXPECT_EQ(Text("objectKind(1)"), "Map");
}

TEST_F(GraphQueries, StyleAndSurfaceColours)
{
    Run("lineColor = #FF0000");
    EXPECT_EQ(Value("lineColor"), 0xFF0000L);
    EXPECT_EQ(Graph().GraphArea().Slots[0].Color, clRed);
    // Setting a colour also ends the automatic choice for that slot, which is why the next curve
    // takes it.
    EXPECT_FALSE(Graph().GraphArea().Slots[0].Automatic);
    // The next curve in style 1 takes that colour, not the next of the cycle.
    const long double xs[] = {0, 1}, ys[] = {0, 1};
    Graph().AddCurve(xs, ys, 2);
    auto* curve = dynamic_cast<TCurve2d*>(Graph().GraphArea().Entry(1));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Color, clRed);
    struct Case {
        const char* name;
        // A pointer to member lets one loop check the field that each command is meant to set.
        TColor TGraphArea::*field;
    } cases[] = {{"gridSurfaceColor", &TGraphArea::GridSurfaceColor},
                 {"surfaceColor", &TGraphArea::SolidSurfaceColor},
                 {"columnColor", &TGraphArea::ColumnSurfaceColor}};
    for (const Case& c : cases) {
        Run(std::string(c.name) + " = #0000FF");
        EXPECT_EQ(Graph().GraphArea().*c.field, clBlue) << c.name;
        EXPECT_EQ(Value(c.name), 0x0000FFL) << c.name;
    }
    Run("markerColor = #00FF00; barColor = 1; shadedBarColor = 2");
    EXPECT_EQ(Graph().GraphArea().Slots[1].Color, clLime);
    // Programs write colours with red in the high byte, whereas TColor keeps blue there. The
    // program value 1 is the faintest blue and is stored as 0x010000.
    EXPECT_EQ(Graph().GraphArea().Slots[2].Color, 0x010000u);
    EXPECT_EQ(Graph().GraphArea().Slots[3].Color, 0x020000u);
    // The back colour of the OpenGL view is passed on and reads 0.
    Run("surfaceBackColor = #FF0000");
    EXPECT_EQ(Value("surfaceBackColor"), 0.0L);
    // Negative colours and colours above #FFFFFF fail with different errors, 135 and 18.
    EXPECT_EQ(Fail("lineColor = -7"), 135);
    EXPECT_EQ(Fail("surfaceColor = #1000000"), 18);
}

TEST_F(GraphQueries, GridModeAsAnEnumerationItem)
{
    EXPECT_EQ(Text("enumText(gridMode)"), "grdY_ZERO");
    // The order must match the values of the grid enumeration, because the index is compared with
    // them.
    const char* items[] = {"grdNONE", "grdX_ZERO", "grdY_ZERO", "grdXY_ZERO", "grdROUGH", "grdFINE"};
    for (int k = 0; k < 6; ++k) {
        Run(std::string("gridMode = ") + items[k]);
        EXPECT_EQ(static_cast<int>(Graph().GetScale_Grid()), k);
        EXPECT_EQ(Text("enumText(gridMode)"), items[k]);
    }
    // Redrawing first means that the recompute found due below can be put down to the grid change
    // rather than to the loop above.
    Graph().GraphArea().Redraw();
    Run("gridMode = grdNONE");
    EXPECT_TRUE(Graph().GraphArea().FullRecomputeDue());
}

TEST_F(GraphQueries, AxisTitlesAndScales)
{
    EXPECT_EQ(Text("axisTitle(x)"), "X");
    // In a program's string &amper; stands for a plain ampersand, as the stored title shows.
    Run("axisTitle(y) = 'Time &amper; space'; axisTitle(z) = 'Heat'");
    EXPECT_EQ(Graph().GetAxisTitle(2), "Time & space");
    EXPECT_EQ(Text("axisTitle(z)"), "Heat");
    EXPECT_EQ(Text("axisScale(x)"), "linear");
    Run("axisScale(y) = 'logarithmic'");
    EXPECT_TRUE(Graph().GetAxisLog(2));
    EXPECT_FALSE(Graph().GetAxisLog(1));
    EXPECT_EQ(Text("axisScale(y)"), "logarithmic");
    // A word outside the list: 253, at parse time for a literal, else when run.
    EXPECT_EQ(Fail("axisScale(x) = 'log'"), 253);
    // Going through a variable hides the word from the parser, so the check has to happen when the
    // statement runs.
    Run("gpText = 'lin'");
    EXPECT_EQ(Fail("axisScale(y) = gpText"), 253);
    // The refused word left the earlier logarithmic scale in place.
    EXPECT_TRUE(Graph().GetAxisLog(2));
    EXPECT_EQ(Fail("axisScale(z) = 'linear'"), 1); // the z axis has no such scale
    Run("gpText = 'linear'; axisScale(y) = gpText");
    EXPECT_FALSE(Graph().GetAxisLog(2));
}

TEST_F(GraphQueries, AxisValues)
{
    Run("axisMin(x) = -3; axisMax(x) = 4; axisMin(y) = 1; axisMax(z) = 9");
    // Bounds are numbered in pairs, minimum then maximum, for x, y and z: 1 and 2 are x, 3 is the
    // y minimum and 6 the z maximum.
    EXPECT_EQ(Graph().GetBound(1), -3.0L);
    EXPECT_EQ(Graph().GetBound(2), 4.0L);
    EXPECT_EQ(Graph().GetBound(3), 1.0L);
    EXPECT_EQ(Graph().GetBound(6), 9.0L);
    // Setting a bound by hand turns its automatic choice off.
    EXPECT_FALSE(Graph().GraphArea().GetAutoBound(kXMin));
    EXPECT_EQ(Value("axisMax(x)"), 4.0L);
    EXPECT_EQ(Value("axisMax(z)"), 9.0L);
    // The exponent is fixed until the automatic one is turned on again.
    Run("axisExponent(x) = 3");
    EXPECT_EQ(Graph().GetAxisExponent(1), 3);
    EXPECT_FALSE(Graph().GraphArea().GetAxisAutoExponent(1));
    EXPECT_EQ(Value("axisExponent(x)"), 3.0L);
    Run("autoExponent(x)");
    EXPECT_TRUE(Graph().GraphArea().GetAxisAutoExponent(1));
    // Exponents that 80-bit numbers hold, decimals 0..100.
    Run("axisExponent(y) = -4900; axisExponent(z) = 4900; axisDecimals(y) = 100");
    EXPECT_EQ(Graph().GetAxisExponent(2), -4900);
    EXPECT_EQ(Graph().GetAxisLabelWidth(2), 100);
    for (const char* t : {"axisExponent(x) = 4901", "axisExponent(x) = -5000", "axisDecimals(x) = 101",
                          "axisDecimals(x) = -1"})
        EXPECT_EQ(Fail(t), 18) << t;
    // Still the 3 set earlier: neither autoExponent nor the refused values changed the stored
    // exponent.
    EXPECT_EQ(Graph().GetAxisExponent(1), 3);
    // One colour for all axes.
    Run("axesColor = #FF0000");
    EXPECT_EQ(Graph().GetAxesColor(), clRed);
    EXPECT_EQ(Graph().GraphArea().GetAxisColor(3), clRed);
    EXPECT_EQ(Value("axesColor"), 0xFF0000L);
    EXPECT_EQ(Fail("axesColor = -1"), 135);
}

TEST_F(GraphQueries, DefaultAxes)
{
    // defaultAxes comes last in the same program, so it has four changed settings on three axes to
    // undo.
    Run("axisTitle(x) = 'a'; axisExponent(y) = 2; axisDecimals(z) = 4; axesColor = #00FF00; defaultAxes");
    EXPECT_EQ(Graph().GetAxesColor(), clBlack); // on a white graph
    EXPECT_EQ(Graph().GetAxisTitle(1), "X");
    EXPECT_EQ(Graph().GetAxisTitle(3), "Z");
    EXPECT_TRUE(Graph().GraphArea().GetAxisAutoExponent(2));
    EXPECT_EQ(Graph().GetAxisLabelWidth(3), 0);
    Graph().SetColor(clBlack);
    Run("defaultAxes");
    // The default axis colour follows the background: white on a black graph, black on a white
    // one.
    EXPECT_EQ(Graph().GetAxesColor(), clWhite);
}

TEST_F(GraphQueries, MouseCellAndScreen)
{
    // Until a form records something, all five values read 0.
    for (const char* f : {"mouseX()", "mouseY()", "mouseObject()", "cellColumn()", "cellRow()"})
        EXPECT_EQ(Value(f), 0.0L) << f;
    // The fields are, in order, mouse x, mouse y, object, cell column and cell row.
    FormPointer() = TFormPointer{1.5L, -2.5L, 3, 4, 7};
    EXPECT_EQ(Value("mouseX()"), 1.5L);
    EXPECT_EQ(Value("mouseY()"), -2.5L);
    EXPECT_EQ(Value("mouseObject()"), 3.0L);
    EXPECT_EQ(Value("cellColumn()"), 4.0L);
    EXPECT_EQ(Value("cellRow()"), 7.0L);
    Kv().Reset(); // a new application starts from 0
    EXPECT_EQ(FormPointer().AxesMouseX, 0.0L);
    // Without a windowing system: the virtual screen.
    EXPECT_EQ(Value("screenWidth()"), 1024.0L);
    EXPECT_EQ(Value("screenHeight()"), 768.0L);
}

// Stands in for the user forms and notes the global flags while the refresh is running. They can
// only be seen from inside the call, since the command puts them back before it returns.
class FakeForm : public TUserFormAccess {
public:
    bool visible = true, fail = false;
    int refreshes = 0;
    // Both start as the opposite of what is expected, so a refresh that did not run could not pass
    // the checks.
    bool resetsSeen = false, pumpSeen = true;
    bool CurrentFormVisible() override { return visible; }
    void RefreshCurrentForm() override
    {
        ++refreshes;
        resetsSeen = GridRefreshResets();
        pumpSeen = Kv().PumpMessages;
        // The error comes after the flags are noted, so the test can check that they are restored
        // on failure too.
        if (fail) RaiseError("refresh", 1, 152);
    }
};

TEST_F(GraphQueries, RefreshFormOfTheCurrentUserForm)
{
    Run("refreshForm"); // no user forms: nothing
    FakeForm form;
    SetUserFormAccess(&form);
    // Turned on beforehand, so that both switching it off during the refresh and restoring it
    // afterwards can be observed.
    Kv().PumpMessages = true;
    Run("refreshForm");
    EXPECT_EQ(form.refreshes, 1);
    EXPECT_TRUE(form.resetsSeen);
    EXPECT_FALSE(form.pumpSeen);
    EXPECT_FALSE(GridRefreshResets());
    EXPECT_TRUE(Kv().PumpMessages);
    form.fail = true;
    EXPECT_EQ(Fail("refreshForm"), 152);
    EXPECT_FALSE(GridRefreshResets());
    EXPECT_TRUE(Kv().PumpMessages);
    form.visible = false;
    Run("refreshForm");
    // The count stays at 2 because a hidden form is not refreshed; fail is still set, so a call
    // would also have raised 152.
    EXPECT_EQ(form.refreshes, 2);
    // The registered pointer refers to a local object and has to be withdrawn before that object
    // goes out of scope.
    SetUserFormAccess(nullptr);
    Kv().PumpMessages = false;
}

} // namespace
