// Number, string, array, table and handle values: display texts, element
// addressing, copies, and the table operations against reference values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/texts/Utils_str.h"

using namespace kv;

namespace {

#include "values_ref.inc"

// Each test gets a fresh fixture object, so SetUp recreates the project and resets the context
// before every test body, and settings changed by one test don't reach the next.
class ValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
    }
};

// The tolerance is relative for references above 1 in size and absolute below that. With the
// default rel, want = 8/3 allows about 2.1e-18, while want = 0.25 allows 8e-19. A NaN result
// fails, because its comparison with the tolerance is false.
void ExpectClose(long double got, long double want, long double rel = 8e-19L)
{
    const long double tol = rel * std::max(1.0L, std::fabs(want));
    // The message prints doubles, so a failure near the tolerance can show the same digits for
    // both numbers.
    EXPECT_LE(std::fabs(got - want), tol) << "got " << static_cast<double>(got) << " want "
                                          << static_cast<double>(want);
}

// A one-dimensional table on [x0, x1] with the given values.
void Table1(Tabl& t, long double x0, long double x1, std::vector<long double> ys)
{
    // The point count comes from ys, so the block stored next has one value per grid point. A
    // refused grid is reported here, but the caller's test goes on.
    EXPECT_TRUE(t.SetGrid(static_cast<int32_t>(ys.size()), 0, x0, x1));
    t.Values() = ys;
}

// ---- display texts

TEST_F(ValuesTest, DisplayTexts)
{
    Varr x;
    x.SetName("x");
    x.value = 1.5L;
    Varr neg;
    neg.SetName("n");
    neg.value = -2.0L;
    Strn s;
    s.SetName("s");
    s.value = "it's";
    Strn empty;
    empty.SetName("e");
    Arrr a;
    a.SetName("a");
    // The two lists are lower and upper bounds, both inclusive, not bounds and sizes: {1, 0} with
    // {3, 4} means 1..3 by 0..4, or 15 elements.
    a.SetShape(kArrNumber, {1, 0}, {3, 4});
    Arrr strs;
    strs.SetName("b");
    strs.SetShape(kArrString, {-2}, {5});
    Arrr cplx;
    cplx.SetName("c");
    cplx.SetShape(kArrComplex, {0, 1, 1}, {1, 2, 3});
    Arrr none;
    none.SetName("z");
    HandleVar h;
    h.SetName("h");
    h.handle = 42;
    struct Case {
        const TModlObj* obj;
        const char* text;
    };
    // Numbers keep a sign column: 1.5 gets a blank after the equals sign, -2 gets its minus there.
    // A quote inside a string is doubled, so it's becomes 'it''s'.
    const Case cases[] = {
        {&x, "x= 1.5"},
        {&neg, "n=-2"},
        {&s, "s='it''s'"},
        {&empty, "e=''"},
        {&a, "a=Array[1..3,0..4]of Number"},
        {&strs, "b=Array[-2..5]of String"},
        {&cplx, "c=Array[0..1,1..2,1..3]of Complex"},
        {&none, "z=Array]of Number"}, // the opening bracket is the one replaced
        {&h, "h= 42"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.obj->Text(), c.text);
}

TEST_F(ValuesTest, TableDisplayTexts)
{
    Tabl t;
    t.SetName("t");
    EXPECT_EQ(t.Text(), "TABLE:t(x),x[ 0.. 1]: 0.. 1, 2"); // a new table
    // The second argument is the first index, so five points from index 1 show as 1..5. The text
    // then gives the coordinate range and the point count.
    ASSERT_TRUE(t.SetGrid(5, 1, -1.0L, 1.0L));
    EXPECT_EQ(t.Text(), "TABLE:t(x),x[ 1.. 5]:-1.. 1, 5");
    Tabl u;
    u.SetName("u");
    // The y direction follows the same rule: four points from index -2 end at -2 + 4 - 1 = 1.
    ASSERT_TRUE(u.SetGrid(3, 0, 0.0L, 0.5L, 4, -2, 10.0L, 25.0L));
    EXPECT_EQ(u.Text(), "TABLE:u(x,y),x[ 0.. 2]: 0.. 0.5, 3;y[-2.. 1]: 10.. 25, 4");
}

// ---- arrays

TEST_F(ValuesTest, ElementAddressing)
{
    Arrr a;
    // The first position runs fastest and positions count from 1, so (i, j) lies at offset (i - 1)
    // + 3 * (j - 1). That gives 3 for (1, 2) and 5 for (3, 2), while (4, 2) gives 6, one past the
    // end.
    ASSERT_TRUE(a.SetShape(kArrNumber, {1, 1}, {3, 2}));
    EXPECT_EQ(a.ElementCount(), 6);
    EXPECT_EQ(a.ItemPtr(1), nullptr); // two dimensions
    // Positions are combined before the range check: (4, 1) is (1, 2).
    EXPECT_EQ(a.ItemPtr2D(4, 1), a.ItemPtr2D(1, 2));
    EXPECT_EQ(a.ItemPtr2D(1, 2), &a.Numbers()[3]);
    EXPECT_EQ(a.ItemPtr2D(3, 2), &a.Numbers()[5]);
    EXPECT_EQ(a.ItemPtr2D(4, 2), nullptr);
    EXPECT_EQ(a.ItemPtr2D(0, 1), nullptr);
    // Combining these extreme positions would overflow 64-bit arithmetic, and a wrapped offset
    // could land inside the array. The result must still be null.
    EXPECT_EQ(a.ItemPtr2D(std::numeric_limits<int64_t>::max(), 3), nullptr);
    EXPECT_EQ(a.ItemPtr2D(1, std::numeric_limits<int64_t>::min()), nullptr);

    Arrr v;
    // ItemPtr takes positions, not indices within the bounds: for 5..7 the last element is
    // position 3, and position 4 is already outside.
    ASSERT_TRUE(v.SetShape(kArrString, {5}, {7}));
    EXPECT_EQ(v.ItemPtr(0), nullptr);
    EXPECT_EQ(v.ItemPtr(4), nullptr);
    EXPECT_EQ(v.ItemPtr(3), &v.Strings()[2]);
    EXPECT_EQ(v.ItemPtr2D(1, 1), nullptr);

    Arrr c;
    // Complex elements are reached through Complexes(), as ItemPtr gives null for them even at a
    // valid position. Both parts of a new element start as the missing value.
    ASSERT_TRUE(c.SetShape(kArrComplex, {1}, {3}));
    EXPECT_EQ(c.ItemPtr(1), nullptr);
    EXPECT_EQ(c.ElementCount(), 3);
    EXPECT_TRUE(IsMissingValue(c.Complexes()[0].Re));
    EXPECT_TRUE(IsMissingValue(c.Complexes()[2].Im));

    Arrr none;
    EXPECT_EQ(none.ElementCount(), 0);
    EXPECT_EQ(none.ItemPtr(1), nullptr);
}

TEST_F(ValuesTest, ShapesAreValidated)
{
    Arrr a;
    // An upper bound one below the lower gives 0 - 1 + 1 = 0 elements and is accepted. One step
    // lower would give a count of -1 and is refused.
    EXPECT_TRUE(a.SetShape(kArrNumber, {1}, {0})); // an empty dimension
    EXPECT_EQ(a.ElementCount(), 0);
    EXPECT_FALSE(a.SetShape(kArrNumber, {1}, {-1}));
    // A refused shape also discards the one set before it, leaving no dimensions. Tabl::SetGrid
    // differs here: it keeps the old grid.
    EXPECT_EQ(a.DimCount(), 0);
    EXPECT_FALSE(a.SetShape(kArrNumber, {1, 1, 1}, {100000, 100000, 100000}));
    // This range holds 2^32 elements, so neither the difference of the bounds nor the count fits
    // in 32 bits.
    EXPECT_FALSE(a.SetShape(kArrNumber, {std::numeric_limits<int32_t>::min()},
                            {std::numeric_limits<int32_t>::max()}));
    EXPECT_FALSE(a.SetShape(3, {1}, {2}));
    EXPECT_FALSE(a.SetShape(kArrNumber, {1, 2}, {3}));
    EXPECT_EQ(a.DimCount(), 0);
    EXPECT_EQ(a.ElementCount(), 0);
}

TEST_F(ValuesTest, MissingValueMark)
{
    // The mark is an 80-bit NaN with every bit set. As a NaN compares unequal even to itself, it
    // has to be recognised by its bytes.
    const long double m = MissingValue();
    unsigned char b[10];
    PackExtended(m, b);
    for (unsigned char c : b) EXPECT_EQ(c, 0xFF);
    EXPECT_TRUE(IsMissingValue(m));
    // Only bytes 7, 8 and 9 matter.
    b[0] = 0;
    b[6] = 0x12;
    EXPECT_TRUE(IsMissingValue(UnpackExtended(b)));
    // The changed pattern is still a NaN, yet no longer the mark. An ordinary quiet NaN must not
    // pass for a missing value either.
    b[7] = 0xFE;
    EXPECT_FALSE(IsMissingValue(UnpackExtended(b)));
    EXPECT_FALSE(IsMissingValue(std::numeric_limits<long double>::quiet_NaN()));
    EXPECT_FALSE(IsMissingValue(-std::numeric_limits<long double>::infinity()));
    EXPECT_FALSE(IsMissingValue(0.0L));
}

TEST_F(ValuesTest, ElementTexts)
{
    Arrr a;
    ASSERT_TRUE(a.SetShape(kArrNumber, {0}, {3}));
    a.Numbers()[1] = 0.25L;
    a.Numbers()[2] = 1234.5678L;
    a.Numbers()[3] = -7.0L;
    // The starting text shows that ItemText overwrites its output even when there is nothing to
    // display, instead of leaving the old content.
    std::string t = "junk";
    a.ItemText(1, 0, t);
    EXPECT_EQ(t, ""); // never given a value
    a.ItemText(2, 0, t);
    EXPECT_EQ(t, " 0.25");
    a.ItemText(3, 6, t); // a width: the number fitted into it
    EXPECT_EQ(t, FormatNumber(6, 1234.5678L));
    EXPECT_NE(t, NumberToText(1234.5678L));
    // A negative width acts like width 0 in the calls above: the number is written without being
    // fitted.
    a.ItemText(4, -1, t);
    EXPECT_EQ(t, "-7");
    a.ItemText(5, 0, t);
    EXPECT_EQ(t, "");
    a.ItemText(0, 0, t);
    EXPECT_EQ(t, "");

    Arrr m;
    ASSERT_TRUE(m.SetShape(kArrString, {1, 1}, {2, 3}));
    m.Strings()[1 + 2 * 2] = "row 2, column 3";
    // ItemText2D takes the column before the row. With two rows, column 3 of row 2 is offset 1 + 2
    // * 2 = 5, the element set above. Row 3 in the next call gives offset 6 and an empty text.
    m.ItemText2D(3, 2, 0, t);
    EXPECT_EQ(t, "row 2, column 3");
    m.ItemText2D(3, 3, 0, t);
    EXPECT_EQ(t, "");
    m.ItemText(1, 0, t);
    EXPECT_EQ(t, ""); // two dimensions

    Arrr c;
    ASSERT_TRUE(c.SetShape(kArrComplex, {1}, {2}));
    c.Complexes()[0] = {1.0L, 2.0L};
    c.ItemText(1, 0, t);
    EXPECT_EQ(t, "");
}

TEST_F(ValuesTest, CopiesAndAssignments)
{
    Arrr a;
    a.SetName("a");
    ASSERT_TRUE(a.SetShape(kArrString, {1}, {2}));
    a.Strings() = {"one", "two"};
    Arrr b;
    b.SetName("b");
    ASSERT_TRUE(b.SetShape(kArrNumber, {1}, {9}));
    // CopyTo replaces kind, bounds and elements but keeps the target's own name, and the old
    // number block is emptied. Assign, used further down, also takes over the name.
    a.CopyTo(b);
    EXPECT_EQ(b.Kind(), kArrString);
    EXPECT_EQ(b.Strings(), a.Strings());
    EXPECT_EQ(b.Numbers().size(), 0u);
    EXPECT_EQ(b.Text(), "b=Array[1..2]of String");
    // Copying an array onto itself must not clear the elements before they are read.
    a.CopyTo(a);
    EXPECT_EQ(a.ElementCount(), 2);

    Varr x;
    x.SetName("x");
    x.value = 3.0L;
    Strn s;
    s.SetName("s");
    s.value = "text";
    x.Assign(s); // another class: nothing happens
    EXPECT_EQ(x.Name(), "x");
    EXPECT_EQ(x.value, 3.0L);
    Varr y;
    y.SetName("y");
    y.value = 4.0L;
    y.SetExported(true);
    x.Assign(y);
    EXPECT_EQ(x.Name(), "y");
    EXPECT_EQ(x.value, 4.0L);
    EXPECT_TRUE(x.IsExported());

    HandleVar h1, h2;
    h1.handle = 9;
    h1.SetName("h");
    h2.Assign(h1);
    EXPECT_EQ(h2.handle, 9);
    Modl m(nullptr);
    // Clone makes the copy an object of the given module. m starts out empty, so this first clone
    // gets index 1.
    TModlObj* hc = h1.Clone(&m);
    EXPECT_EQ(static_cast<HandleVar*>(hc)->handle, 9);
    EXPECT_EQ(hc->Owner(), &m);
    EXPECT_EQ(hc->Index(), 1);

    Tabl t;
    Table1(t, 0.0L, 2.0L, {1.0L, 2.0L, 3.0L});
    t.SetName("t");
    Tabl* tc = static_cast<Tabl*>(t.Clone(&m));
    EXPECT_EQ(tc->Values(), t.Values());
    EXPECT_EQ(tc->nx, 3);
    // The spacing is carried over with the grid: (2 - 0) / (3 - 1) = 1.
    EXPECT_EQ(tc->dx, 1.0L);
}

TEST_F(ValuesTest, TableWithoutValuesStaysConsistent)
{
    Tabl src;
    Table1(src, 0.0L, 4.0L, {1, 2, 3, 4, 5});
    // The grid size outlives the values, so nx alone doesn't tell whether there is anything to
    // read. Interpolation and integration return 0 in this state.
    src.Deactivate(); // frees the values
    EXPECT_FALSE(src.HasValues());
    EXPECT_EQ(src.Interpolate(1.0L), 0.0L);
    Tabl t;
    src.CopyTo(t); // a block of two no longer fits five points: dropped
    EXPECT_EQ(t.nx, 5);
    EXPECT_FALSE(t.HasValues());
    EXPECT_EQ(t.Integral(0.0L), 0.0L);
    // Reset restores the state of a new table: two zero values on [0, 1].
    t.Reset();
    EXPECT_EQ(t.nx, 2);
    EXPECT_EQ(t.Values(), (std::vector<long double>{0.0L, 0.0L}));
    EXPECT_EQ(t.x1, 1.0L);
}

// ---- tables

TEST_F(ValuesTest, InterpolationAndExtrapolation)
{
    // y = 3 - 2x at x = 1, 1.5, ..., 3: linear interpolation is exact.
    Tabl t;
    // Points outside the grid extend the line of the nearest cell: x = -9 gives 3 + 18 = 21, and x
    // = 100 gives 3 - 200 = -197.
    Table1(t, 1.0L, 3.0L, {1.0L, 0.0L, -1.0L, -2.0L, -3.0L});
    struct Case {
        long double x, y;
    };
    const Case cases[] = {{1.0L, 1.0L},   {1.25L, 0.5L}, {2.0L, -1.0L},  {2.75L, -2.5L},
                          {3.0L, -3.0L},  {-9.0L, 21.0L}, {0.0L, 3.0L},  {5.0L, -7.0L},
                          {100.0L, -197.0L}};
    for (const Case& c : cases) EXPECT_EQ(t.Interpolate(c.x), c.y) << static_cast<double>(c.x);
    // Far below x0 the first cell is extended; at x1 the last value.
    Tabl bent;
    Table1(bent, 0.0L, 2.0L, {0.0L, 1.0L, 5.0L});
    EXPECT_EQ(bent.Interpolate(-1.0L), -1.0L);
    EXPECT_EQ(bent.Interpolate(2.0L), 5.0L);
    // The last cell has slope 4, so one unit past x1 gives 5 + 4 = 9. The first cell, with slope
    // 1, gives -1 at x = -1.
    EXPECT_EQ(bent.Interpolate(3.0L), 9.0L);
    EXPECT_TRUE(std::isnan(bent.Interpolate(std::numeric_limits<long double>::quiet_NaN())));
    EXPECT_EQ(bent.Interpolate(std::numeric_limits<long double>::infinity()),
              std::numeric_limits<long double>::infinity());
}

TEST_F(ValuesTest, OnePointTablesAreConstant)
{
    Tabl t;
    Table1(t, 2.0L, 2.0L, {7.5L});
    // With a spacing of zero, interpolation can't divide by dx and has to return the single value
    // for any x.
    EXPECT_EQ(t.dx, 0.0L);
    EXPECT_EQ(t.Interpolate(-3.0L), 7.5L);
    EXPECT_EQ(t.Interpolate(2.0L), 7.5L);
    EXPECT_EQ(t.Integral(0.0L), 0.0L);
    EXPECT_EQ(t.Integral(2.0L), 0.0L); // c * (x1 - x0), an empty range
    // The constant is added to the table value over the whole range: (7.5 + 0.5) * (3 - 1) = 16.
    EXPECT_EQ(t.IntegralBetween(1.0L, 3.0L, 0.5L), 16.0L);
    EXPECT_EQ(t.Simpson(1, 1), 0.0L);

    // Two-dimensional tables with one point in either direction.
    Tabl row;
    // A single point in y makes y irrelevant, while x is still interpolated: 0.5 lies midway
    // between 1 and 3, giving 2.
    ASSERT_TRUE(row.SetGrid(3, 0, 0.0L, 2.0L, 1, 0, 5.0L, 5.0L));
    row.Values() = {1.0L, 3.0L, 7.0L};
    EXPECT_EQ(row.dy, 0.0L);
    EXPECT_EQ(row.Interpolate2D(0.5L, 100.0L), 2.0L);
    EXPECT_EQ(row.Interpolate2D(1.5L, -4.0L), 5.0L);
    Tabl column;
    ASSERT_TRUE(column.SetGrid(1, 0, 1.0L, 1.0L, 3, 0, 0.0L, 1.0L));
    column.Values() = {2.0L, 4.0L, 8.0L};
    EXPECT_EQ(column.Interpolate2D(-6.0L, 0.25L), 3.0L);
    EXPECT_EQ(column.Interpolate2D(9.0L, 0.75L), 6.0L);
    Tabl single;
    ASSERT_TRUE(single.SetGrid(1, 0, 0.0L, 0.0L, 1, 0, 0.0L, 0.0L));
    single.Values() = {-4.0L};
    EXPECT_EQ(single.Interpolate2D(3.0L, 3.0L), -4.0L);
}

TEST_F(ValuesTest, BilinearInterpolationIsExactForBilinearFunctions)
{
    // f(x, y) = 1 + 2x + 3y + 4xy on x = 0, 0.5, 1, 1.5 and y = -1, 0, 1.
    auto f = [](long double x, long double y) { return 1.0L + 2.0L * x + 3.0L * y + 4.0L * x * y; };
    Tabl t;
    ASSERT_TRUE(t.SetGrid(4, 0, 0.0L, 1.5L, 3, 0, -1.0L, 1.0L));
    // Values are stored with x running fastest, so point (i, j) is at (i - 1) + 4 * (j - 1).
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i)
            t.Values()[(i - 1) + 4 * (j - 1)] = f(0.5L * (i - 1), -1.0L + (j - 1));
    // Two of the points lie outside the grid in both directions. Extending the edge cell is still
    // exact there: (-1, 2) gives 1 - 2 + 6 - 8 = -3.
    const long double pts[][2] = {{0.0L, -1.0L}, {0.25L, 0.5L}, {1.5L, 1.0L}, {1.2L, -0.3L},
                                  {-1.0L, 2.0L}, {3.0L, -4.0L}, {0.75L, 0.0L}};
    for (const auto& p : pts) ExpectClose(t.Interpolate2D(p[0], p[1]), f(p[0], p[1]), 1e-18L);
    // The one-dimensional interpolation of a 2-D table works on its first row.
    EXPECT_EQ(t.Interpolate(0.5L), f(0.5L, -1.0L));
}

TEST_F(ValuesTest, SimpsonSums)
{
    // y = x^2 on [0, 2] with three points: Simpson is exact, 8/3.
    Tabl q;
    Table1(q, 0.0L, 2.0L, {0.0L, 1.0L, 4.0L});
    ExpectClose(q.Simpson(1, 3), 8.0L / 3.0L);
    ExpectClose(q.Integral(0.0L), 8.0L / 3.0L); // odd point count: pure Simpson
    // y = x^3 on [0, 1] with five points: exact, 1/4.
    std::vector<long double> cube;
    for (int i = 0; i < 5; ++i) cube.push_back(std::pow(0.25L * i, 3.0L));
    Tabl c;
    Table1(c, 0.0L, 1.0L, cube);
    ExpectClose(c.Simpson(1, 5), 0.25L);
    // An odd interval count leaves the last interval out.
    ExpectClose(c.Simpson(1, 4), c.Simpson(1, 3));
    // The arguments are 1-based point positions, so 2..4 covers cube[1] to cube[3].
    ExpectClose(c.Simpson(2, 4), 0.25L / 3.0L * (cube[1] + 4.0L * cube[2] + cube[3]));
    // One point, or two (lowered to one): nothing.
    EXPECT_EQ(c.Simpson(3, 3), 0.0L);
    EXPECT_EQ(c.Simpson(3, 4), 0.0L);
    // A reversed range yields zero, not a negative sum, unlike IntegralBetween.
    EXPECT_EQ(c.Simpson(4, 2), 0.0L);
    // Four points: Simpson over three plus the trapezoid of the last cell.
    Tabl four;
    Table1(four, 0.0L, 3.0L, {1.0L, 2.0L, 0.0L, 4.0L});
    // The Simpson part is (1 + 4 * 2 + 0) / 3 = 3 and the last trapezoid (0 + 4) / 2 = 2, together
    // 5.
    ExpectClose(four.Integral(0.0L), 1.0L / 3.0L * (1.0L + 8.0L + 0.0L) + 2.0L);
    // Two points: only the trapezoid.
    Tabl two;
    Table1(two, 0.0L, 0.5L, {1.0L, 3.0L});
    EXPECT_EQ(two.Integral(0.0L), 1.0L);
    // The argument is a constant added to the integrand: the trapezoid gives 1, and 2 * 0.5 adds
    // another 1.
    EXPECT_EQ(two.Integral(2.0L), 2.0L);
}

TEST_F(ValuesTest, IntegralOverTheGridMatchesReference)
{
    for (const IntegralRef& r : kIntegralRefs) {
        std::vector<long double> ys(r.values, r.values + r.nx);
        Tabl t;
    Table1(t, 0.0L, 1.0L, ys);
        SCOPED_TRACE(r.nx);
        ExpectClose(t.Integral(0.5L), r.integral);
        // Simpson converges to the integral of exp plus 0.5 (loosely).
        if (r.nx >= 7) {
            // The exponential contributes e - 1 and the constant 0.5 over a unit range, so the sum
            // is e - 0.5. Coarser tables are compared with their stored reference alone.
            EXPECT_NEAR(static_cast<double>(t.Integral(0.5L)), std::exp(1.0) - 0.5, 2e-3);
        }
    }
}

TEST_F(ValuesTest, IntegralBetweenMatchesReference)
{
    Tabl t;
    // Eleven points on [0, 2] give a spacing of 0.2. The count is written out here, so it has to
    // follow any change in the length of kBetweenTable.
    Table1(t, 0.0L, 2.0L, std::vector<long double>(kBetweenTable, kBetweenTable + 11));
    for (const BetweenRef& r : kBetweenRefs) {
        SCOPED_TRACE(static_cast<double>(r.a));
        SCOPED_TRACE(static_cast<double>(r.b));
        ExpectClose(t.IntegralBetween(r.a, r.b, r.c), r.value, 2e-18L);
    }
}

TEST_F(ValuesTest, IntegralBetweenHandComputedCases)
{
    // y = x on [0, 4], five points.
    Tabl t;
    Table1(t, 0.0L, 4.0L, {0.0L, 1.0L, 2.0L, 3.0L, 4.0L});
    struct Case {
        long double a, b, c, want;
    };
    // The wanted values are (b^2 - a^2) / 2 + c * (b - a). From 0.5 to 3.5 with c = 1 that is 6 +
    // 3 = 9, and from 3 to 1 it is -4, as swapping the limits changes the sign.
    const Case cases[] = {
        {1.25L, 1.75L, 0.0L, 0.75L},   // inside one cell: one trapezoid
        {0.0L, 4.0L, 0.0L, 8.0L},      // the whole grid
        {0.5L, 3.5L, 1.0L, 9.0L},      // ends in cells plus c * (b - a)
        {1.0L, 2.0L, 0.0L, 1.5L},      // on grid points
        {3.0L, 1.0L, 0.0L, -4.0L},     // reversed
        {2.0L, 2.0L, 0.0L, 0.0L},      // empty
        {-2.0L, 0.0L, 0.0L, -2.0L},    // left of the grid, extrapolated
        {4.0L, 6.0L, 0.0L, 10.0L},     // right of the grid
        {-1.0L, 5.0L, 0.0L, 12.0L},    // across the whole grid
    };
    for (const Case& c : cases)
        ExpectClose(t.IntegralBetween(c.a, c.b, c.c), c.want, 1e-18L);
    EXPECT_TRUE(std::isnan(t.IntegralBetween(std::numeric_limits<long double>::quiet_NaN(), 1.0L, 0.0L)));
}

TEST_F(ValuesTest, GridIndexConversions)
{
    Tabl t;
    ASSERT_TRUE(t.SetGrid(5, 10, 1.0L, 3.0L, 3, -1, 0.0L, 1.0L));
    EXPECT_EQ(t.dx, 0.5L);
    EXPECT_EQ(t.dy, 0.5L);
    // Conversions count from the first index: 1 + (12 - 10) * 0.5 = 2. The way back isn't rounded,
    // so x = 2.25 lies at index 12.5.
    EXPECT_EQ(t.IndexToX(12), 2.0L);
    EXPECT_EQ(t.XToIndex(2.25L), 12.5L);
    EXPECT_EQ(t.IndexToY(0), 0.5L);
    EXPECT_EQ(t.YToIndex(1.0L), 1.0L);
    EXPECT_FALSE(t.SetGrid(0, 0, 0.0L, 1.0L));
    EXPECT_FALSE(t.SetGrid(2, 0, 0.0L, 1.0L, -1));
    // Each size fits in 32 bits, but the product is 2^40 points, so the check has to cover the
    // product as well.
    EXPECT_FALSE(t.SetGrid(1 << 20, 0, 0.0L, 1.0L, 1 << 20));
    EXPECT_EQ(t.nx, 5); // unchanged by the refused grids
}

TEST_F(ValuesTest, Transpose)
{
    Tabl one;
    Table1(one, 0.0L, 1.0L, {1.0L, 2.0L});
    // A table with ny = 0 has no second direction to exchange and stays as it is.
    one.Transpose();
    EXPECT_EQ(one.nx, 2);
    EXPECT_EQ(one.ny, 0);
    EXPECT_EQ(one.Values(), (std::vector<long double>{1.0L, 2.0L}));

    Tabl t;
    ASSERT_TRUE(t.SetGrid(3, 1, 0.0L, 2.0L, 2, 5, 10.0L, 20.0L));
    t.Values() = {11, 21, 31, 12, 22, 32}; // value (i, j) = 10 i + j
    // Everything belonging to an axis moves with it: point counts, first indices, ranges and
    // spacings. The values are reordered so that the new x, formerly y, runs fastest.
    t.Transpose();
    EXPECT_EQ(t.nx, 2);
    EXPECT_EQ(t.ny, 3);
    EXPECT_EQ(t.ix0, 5);
    EXPECT_EQ(t.iy0, 1);
    EXPECT_EQ(t.x0, 10.0L);
    EXPECT_EQ(t.x1, 20.0L);
    EXPECT_EQ(t.y1, 2.0L);
    EXPECT_EQ(t.dx, 10.0L);
    EXPECT_EQ(t.dy, 1.0L);
    EXPECT_EQ(t.Values(), (std::vector<long double>{11, 12, 21, 22, 31, 32}));
    // V counts from 1 whatever ix0 and iy0 are: (2, 3) is offset 1 + 2 * 2 = 5.
    EXPECT_EQ(t.V(2, 3), 32.0L);
}

} // namespace
