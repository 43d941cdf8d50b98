// Tables through the real grammar: tabulating, number files in the text,
// integer and extended formats, the grid's indices and bounds, roots, extrema
// and integrals against exact rational values (gen_tables_ref.py ->
// tables_ref.inc), and the conversions between tables and arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "shell/start/KStartup.h"
#include "core/files/KStream.h"
#include "tests/support/TableProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kv;

#include "tables_ref.inc"

class Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(KV_BIN_DIR "/Kivrel.syn"));
    }
    void SetUp() override
    {
        Kv().Reset();
        RecreateProject();
        DeclareText("t = Table; u = Table; w = Table; x = 0; y = 0; k = 0; "
                    "v = Array[1..1] of Number; names = Array[1..2] of String");
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
    }
    void TearDown() override { Kv().Reset(); }

    static Tabl& T(const std::string& name) { return kvtest::TableNamed(name); }
    static Arrr& A(const std::string& name) { return *dynamic_cast<Arrr*>(MainModl()->FindByName(name)); }
    static Varr& V(const std::string& name) { return *dynamic_cast<Varr*>(MainModl()->FindByName(name)); }
    static void Fill(const std::string& name, const std::vector<long double>& values, long double x0, long double x1)
    {
        kvtest::FillTable(name, values, x0, x1);
    }
    static int Run(const std::string& text) { return kvtest::RunCode(text); }
    static long double Eval(const std::string& text) { return kvtest::EvalValue(text); }
    static std::pair<int, int> EvalError(const std::string& text) { return kvtest::EvalError(text); }
    static std::vector<long double> Numbers(const std::string& name) { return A(name).Numbers(); }

    kvtest::TempDir dir_;
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // readTable with the options into t: the error code (0 when read).
    int Read(const std::string& path, const std::string& rest)
    {
        return Run("readTable(t, '" + path + "', " + rest + ")");
    }
};

// ---------------------------------------------------------------- scanning

TEST_F(Tables, RootsExtremaAndIntegralsAgreeWithExactValues)
{
    Fill("t", std::vector<long double>(std::begin(kTableT), std::end(kTableT)), kTableTBounds[0], kTableTBounds[1]);
    Fill("u", std::vector<long double>(std::begin(kTableU), std::end(kTableU)), kTableUBounds[0], kTableUBounds[1]);
    for (const TTableRef& r : kTableRef)
        EXPECT_LE(std::fabs(Eval(r.text) - r.want), 1e-18L * (1.0L + std::fabs(r.want))) << r.text;
    for (const TTableListRef& r : kTableListRef) {
        ASSERT_EQ(Run(std::string("v = ") + r.text), 0) << r.text;
        const Arrr& a = A("v");
        ASSERT_EQ(a.DimCount(), 1) << r.text;
        EXPECT_EQ(a.Low(1), 1);
        ASSERT_EQ(a.High(1), r.count) << r.text;
        for (int i = 0; i < r.count; ++i)
            EXPECT_LE(std::fabs(a.Numbers()[i] - r.want[i]), 1e-18L * (1.0L + std::fabs(r.want[i]))) << r.text << i;
    }
}

TEST_F(Tables, RootAndExtremumRules)
{
    // 1, -1, 1 on 0, 1, 2: roots 0.5 and 1.5; from 2 to 0 the first is 1.5.
    Fill("t", {1.0L, -1.0L, 1.0L}, 0.0L, 2.0L);
    EXPECT_EQ(Eval("tableRoot(t)"), 0.5L);
    EXPECT_EQ(Eval("tableRoot(t, number = 2)"), 1.5L);
    EXPECT_EQ(Eval("tableRoot(t, 2..0)"), 1.5L);
    EXPECT_EQ(EvalError("tableRoot(t, number = 3)").first, 43);
    // T + c with c = -0.5 on 0, 1.
    Fill("u", {0.0L, 1.0L}, 0.0L, 1.0L);
    EXPECT_EQ(Eval("tableRoot(u - 0.5)"), 0.5L);
    EXPECT_EQ(Eval("tableRoot(u + -0.5)"), 0.5L);
    // A flat run of zeros: the middles of its cells; a zero on a grid point
    // counts once per cell.
    Fill("t", {1.0L, 0.0L, 0.0L, 0.0L, 1.0L}, 0.0L, 4.0L);
    EXPECT_EQ(Eval("tableRootCount(t)"), 4.0L);
    ASSERT_EQ(Run("v = tableRoots(t)"), 0);
    EXPECT_EQ(Numbers("v"), (std::vector<long double>{1.0L, 1.5L, 2.5L, 3.0L}));
    // 3, 1, 1, 3: one local minimum at data position 2.5, value 1.
    Fill("t", {3.0L, 1.0L, 1.0L, 3.0L}, 1.0L, 4.0L);
    EXPECT_EQ(Eval("tableLocalMinCount(t)"), 1.0L);
    EXPECT_EQ(Eval("tableLocalMinAt(t, number = 1)"), 2.5L);
    EXPECT_EQ(Eval("tableLocalMin(t, number = 1)"), 1.0L);
    // 3, 1, 1: no rise inside the range, so no local minimum.
    Fill("t", {3.0L, 1.0L, 1.0L}, 1.0L, 3.0L);
    EXPECT_EQ(Eval("tableMin(t)"), 1.0L);
    EXPECT_EQ(EvalError("tableLocalMin(t, number = 1)").first, 17);
    ASSERT_EQ(Run("v = tableLocalMins(t)"), 0);
    EXPECT_EQ(A("v").DimCount(), 0); // nothing found: no dimensions
    // The global minimum over a range that starts between grid points uses
    // the interpolated value there; of equal values the first wins.
    Fill("t", {0.0L, 4.0L, 2.0L, 2.0L}, 0.0L, 3.0L);
    EXPECT_EQ(Eval("tableMin(t, 0.5..3)"), 2.0L);
    EXPECT_EQ(Eval("tableMinAt(t, 0.5..3)"), 0.5L);
    EXPECT_EQ(Eval("tableMinAt(t, 1..3)"), 2.0L);
    // A range may reach half a cell beyond the grid, no further.
    EXPECT_EQ(Eval("tableMin(t, -0.5..3)"), -2.0L);
    EXPECT_EQ(EvalError("tableMin(t, -0.6..3)").first, 18);
    // A two-dimensional table is refused at the function.
    ASSERT_EQ(Run("tabulate(w, x + y, x = 0..1, 3, y = 0..1, 2)"), 0);
    for (const char* f : {"tableRoot(w)", "tableMin(w)", "tableIntegral(w)", "tableLocalMaxCount(w)"})
        EXPECT_EQ(EvalError(f).first, 37) << f;
    // A table of one point has no cells: no roots, its value everywhere.
    ASSERT_TRUE(T("u").SetGrid(1, 1, 5.0L, 5.0L));
    T("u").Values() = {2.0L};
    EXPECT_EQ(Eval("tableRootCount(u)"), 0.0L);
    EXPECT_EQ(Eval("tableMax(u)"), 2.0L);
    EXPECT_EQ(Eval("tableIntegral(u)"), 0.0L);
}

// ---------------------------------------------------------------- grid facts

TEST_F(Tables, GridIndicesAndBounds)
{
    ASSERT_EQ(Run("tabulate(t, x^2, x = 0..1, index = 0..10)"), 0);
    EXPECT_EQ(Eval("tablePoints(t)"), 11.0L);
    EXPECT_EQ(Eval("tableFirst(t)"), 0.0L);
    EXPECT_EQ(Eval("tableLast(t)"), 10.0L);
    EXPECT_EQ(Eval("tablePoints(t, 0.25..0.5)"), 3.0L);   // 0.3, 0.4, 0.5
    EXPECT_EQ(Eval("tablePoints(t, 1..0)"), 11.0L);       // either order
    EXPECT_EQ(Eval("tableFirst(t, 0.25..0.5)"), 3.0L);
    EXPECT_EQ(Eval("tableLast(t, 0.25..0.5)"), 5.0L);
    EXPECT_EQ(Eval("tableIndex(t, 0.25)"), 2.5L);
    EXPECT_EQ(Eval("tableArgument(t, 10)"), 1.0L);
    EXPECT_EQ(Eval("tableArgument(t, 2.5)"), 0.25L);
    EXPECT_EQ(Eval("tableDimensions(t)"), 1.0L);
    // Moving the indices keeps the grid.
    ASSERT_EQ(Run("tableLast(t) = 20"), 0);
    EXPECT_EQ(Eval("tableFirst(t)"), 10.0L);
    EXPECT_EQ(Eval("t[20]"), 1.0L);
    ASSERT_EQ(Run("tableFirst(t) = -3"), 0);
    EXPECT_EQ(Eval("tableLast(t)"), 7.0L);
    // Setting a bound moves the grid; the step follows.
    ASSERT_EQ(Run("tableEnd(t) = 2"), 0);
    EXPECT_EQ(T("t").dx, 0.2L);
    EXPECT_EQ(Eval("t(2)"), 1.0L);
    ASSERT_EQ(Run("tableStart(t) = 1"), 0);
    EXPECT_EQ(Eval("tableStart(t)"), 1.0L);
    // Setting the last index of a 5-point table to 10 makes its first 6.
    ASSERT_EQ(Run("tabulate(u, x, x = 0..1, 5); tableLast(u) = 10"), 0);
    EXPECT_EQ(Eval("tableFirst(u)"), 6.0L);

    // Two dimensions.
    ASSERT_EQ(Run("tabulate(w, x + 10*y, x = 0..1, 3, y = 0..2, index = -1..1)"), 0);
    EXPECT_EQ(Eval("tableDimensions(w)"), 2.0L);
    EXPECT_EQ(Eval("tablePoints(w, 1)"), 3.0L);
    EXPECT_EQ(Eval("tableFirst(w, 2)"), -1.0L);
    EXPECT_EQ(Eval("tableLast(w, 2)"), 1.0L);
    EXPECT_EQ(Eval("tablePoints(w, 2, 0.5..2)"), 2.0L);
    EXPECT_EQ(Eval("tableEnd(w, 2)"), 2.0L);
    EXPECT_EQ(Eval("tableIndex(w, 2, 1)"), 0.0L);
    ASSERT_EQ(Run("tableStart(w, 2) = -2"), 0);
    EXPECT_EQ(T("w").dy, 2.0L);
    ASSERT_EQ(Run("tableFirst(w, 2) = 5"), 0);
    EXPECT_EQ(Eval("w[1, 7]"), 20.0L); // x = 0, y = 2

    struct Case {
        const char* text;
        int code, position;
    } cases[] = {
        {"x = tablePoints(w)", 37, 17},        // the one-dimensional form
        {"x = tablePoints(t, 2)", 38, 17},
        {"x = tablePoints(t, 3)", 18, 21},
        {"tableEnd(t) = 1", 82, 12},           // equal to the other bound
        {"tableStart(t) = 0/0", 16, 18},
        {"x = tableArgument(t, 100)", 18, 23},
        {"x = tableIndex(t, 5)", 18, 20},
        {"tableFirst(t) = 2147483647", 18, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.text), c.code) << c.text;
        EXPECT_EQ(Kv().Err.ErrorPos, c.position) << c.text;
    }
    // A grid of one point has no bounds to move.
    ASSERT_TRUE(T("u").SetGrid(1, 1, 5.0L, 5.0L));
    EXPECT_EQ(Run("tableEnd(u) = 6"), 101);
    EXPECT_EQ(Eval("tableIndex(u, 5)"), 1.0L);
    EXPECT_EQ(Eval("tableArgument(u, 1)"), 5.0L);
}

// ---------------------------------------------------------------- arrays

TEST_F(Tables, TablesAndArrays)
{
    DeclareText("a = Array[0..4] of Number; b = Array[1..2, 1..3] of Number; c = Array[1..2, 1..2, 1..2] of Number");
    ASSERT_EQ(Run("a[0] = 5; a[1] = 6; a[2] = 7; a[3] = 8; a[4] = 9; t = a"), 0);
    const Tabl& t = T("t");
    EXPECT_EQ(t.nx, 5);
    EXPECT_EQ(t.ix0, 1);
    EXPECT_EQ(t.x0, 1.0L);
    EXPECT_EQ(t.x1, 5.0L);
    EXPECT_EQ(t.dx, 1.0L);
    EXPECT_EQ(Eval("t[1]"), 5.0L);
    EXPECT_EQ(Eval("t(4.5)"), 8.5L);
    // A two-dimensional table and back.
    ASSERT_EQ(Run("tabulate(w, x + 10*y, x = 1..3, 3, y = 1..2, 2); b = w"), 0);
    EXPECT_EQ(A("b").DimCount(), 2);
    EXPECT_EQ(A("b").High(1), 3);
    EXPECT_EQ(A("b").High(2), 2);
    EXPECT_EQ(Eval("b[3, 2]"), 23.0L);
    ASSERT_EQ(Run("u = b"), 0);
    EXPECT_EQ(Eval("u[3, 2]"), 23.0L);
    EXPECT_EQ(T("u").dy, 1.0L);
    // Errors: an undefined element, an array of three dimensions.
    ASSERT_EQ(Run("a = Array[1..2] of Number"), 0);
    EXPECT_EQ(Run("t = a"), 76);
    EXPECT_EQ(Kv().Err.ErrorPos, 5);
    EXPECT_EQ(Run("t = c"), 120);
    EXPECT_EQ(T("t").nx, 5); // unchanged
}

// ---------------------------------------------------------------- tabulating

TEST_F(Tables, Tabulating)
{
    ASSERT_EQ(Run("x = 7; tabulate(t, x, x = 0.1..0.3, 2)"), 0);
    EXPECT_EQ(T("t").Values(), (std::vector<long double>{0.1L, 0.3L}));
    EXPECT_EQ(V("x").value, 7.0L);
    // The last point is computed at b exactly, the others by accumulated steps.
    ASSERT_EQ(Run("tabulate(t, x, x = 0..0.1, 1001)"), 0);
    const Tabl& t = T("t");
    EXPECT_EQ(t.Values()[1000], 0.1L);
    long double acc = 0.0L;
    for (int i = 0; i < 999; ++i) acc += 0.1L / 1000.0L;
    EXPECT_EQ(t.Values()[999], acc);
    EXPECT_EQ(t.ix0, 1);
    // Two variables: value (i, j) at i + N (j - 1), rows of x.
    ASSERT_EQ(Run("y = -1; tabulate(w, x + 10*y, x = 0..2, 3, y = 1..2, index = 4..5)"), 0);
    const Tabl& w = T("w");
    EXPECT_EQ(w.Values(), (std::vector<long double>{10.0L, 11.0L, 12.0L, 20.0L, 21.0L, 22.0L}));
    EXPECT_EQ(w.iy0, 4);
    EXPECT_EQ(w.dy, 1.0L);
    EXPECT_EQ(V("y").value, -1.0L);
    // A failing expression leaves the table and the variable as they were.
    ASSERT_EQ(Run("x = 3"), 0);
    EXPECT_EQ(Run("tabulate(t, 1/(x - 0.5), x = 0..1, 3)"), 16);
    EXPECT_EQ(T("t").nx, 1001);
    EXPECT_EQ(V("x").value, 3.0L);
    struct Case {
        const char* text;
        int code, position;
    } cases[] = {
        {"tabulate(t, x, x = 1..1, 5)", 82, 23},
        {"tabulate(t, x, x = 0..1, 1)", 18, 27},
        {"tabulate(t, x, x = 0..1, index = 3..3)", 18, 38},
        {"tabulate(t, x, x = 0..1, 1e9)", 18, 27},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.text), c.code) << c.text;
        EXPECT_EQ(Kv().Err.ErrorPos, c.position) << c.text;
    }
}

TEST_F(Tables, NewArrays)
{
    EXPECT_EQ(Run("v = Array[1..3, 5..4] of Number"), 122);
    EXPECT_EQ(Kv().Err.ErrorPos, 20);
    DeclareText("z = Array[1..2, 1..2] of Complex");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    for (const TComplexRec& c : A("z").Complexes()) {
        EXPECT_TRUE(IsMissingValue(c.Re));
        EXPECT_TRUE(IsMissingValue(c.Im));
    }
}

// ---------------------------------------------------------------- files

TEST_F(Tables, TextFilesWithEveryLineEnd)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string e = end;
        const std::string path = File("rows.txt", "1 2 3" + e + "4 5 6" + e);
        ASSERT_EQ(Read(path, "text"), 0) << path;
        const Tabl& t = T("t");
        // The first index runs over the lines.
        EXPECT_EQ(t.nx, 2);
        EXPECT_EQ(t.ny, 3);
        EXPECT_EQ(Eval("t[2, 3]"), 6.0L);
        EXPECT_EQ(Eval("t[1, 2]"), 2.0L);
        // One row of it is a one-dimensional table on x = 1..3.
        ASSERT_EQ(Read(path, "text, rows = 2..2"), 0);
        EXPECT_EQ(t.ny, 0);
        EXPECT_EQ(t.Values(), (std::vector<long double>{4.0L, 5.0L, 6.0L}));
        EXPECT_EQ(t.x0, 1.0L);
        EXPECT_EQ(t.x1, 3.0L);
        // Columns 2..3 of both rows.
        ASSERT_EQ(Read(path, "text, columns = 2..3"), 0);
        EXPECT_EQ(Eval("t[2, 3]"), 6.0L);
        EXPECT_EQ(Eval("tableFirst(t, 2)"), 2.0L);
        // One column: a table of one variable over the lines.
        ASSERT_EQ(Read(path, "text, columns = 2..2"), 0);
        EXPECT_EQ(t.ny, 0);
        EXPECT_EQ(t.Values(), (std::vector<long double>{2.0L, 5.0L}));
        EXPECT_EQ(t.x1, 2.0L);
        // A one-column file is one row; a row range picks values 2 to 4.
        const std::string column = File("column.txt", "1" + e + "2" + e + "3" + e + "4" + e + "5" + e);
        ASSERT_EQ(Read(column, "text"), 0);
        EXPECT_EQ(t.nx, 5);
        EXPECT_EQ(t.ny, 0);
        ASSERT_EQ(Read(column, "text, rows = 2..4"), 0);
        EXPECT_EQ(t.Values(), (std::vector<long double>{2.0L, 3.0L, 4.0L}));
        EXPECT_EQ(t.x0, 2.0L);
        EXPECT_EQ(t.x1, 4.0L);
        // A comment after the last number of a line ends it as well.
        ASSERT_EQ(Read(File("c.txt", "// header" + e + "1 2// first" + e + "3 4 // second" + e), "text"), 0);
        EXPECT_EQ(t.nx, 2);
        EXPECT_EQ(t.ny, 2);
    }
}

TEST_F(Tables, TextNumbersAndSeparators)
{
    // Any byte that cannot start a number separates; 1/2 is two numbers, .5
    // a number, a sign or a point followed by digits starts one.
    ASSERT_EQ(Read(File("n.txt", "x=1/2;.5, -3e2 +4E-1 a5.25 -.5 1. 7e+1"), "text"), 0);
    EXPECT_EQ(T("t").Values(),
              (std::vector<long double>{1.0L, 2.0L, 0.5L, -300.0L, 0.4L, 5.25L, -0.5L, 1.0L, 70.0L}));
    // A row length given as an option overrides the lines.
    ASSERT_EQ(Read(File("r.txt", "1 2 3 4 5 6\n"), "text, rowLength = 2"), 0);
    EXPECT_EQ(T("t").nx, 3);
    EXPECT_EQ(Eval("t[3, 2]"), 6.0L);
    ASSERT_EQ(Read(dir_ / "r.txt", "text, rowLength = 3, columns = 3..3, rows = 1..2"), 0);
    EXPECT_EQ(T("t").Values(), (std::vector<long double>{3.0L, 6.0L}));
    // One value: a table of one point, without a step.
    ASSERT_EQ(Read(File("one.txt", "42\n"), "text"), 0);
    EXPECT_EQ(T("t").nx, 1);
    EXPECT_EQ(T("t").dx, 0.0L);
    EXPECT_EQ(Eval("t(1)"), 42.0L);
}

TEST_F(Tables, BinaryFiles)
{
    // Little-endian 16-bit integers; an odd last byte is ignored.
    ASSERT_EQ(Read(File("i.bin", std::string("\x01\x00\xff\xff\x00\x80\x07", 7)), "integer"), 0);
    EXPECT_EQ(T("t").Values(), (std::vector<long double>{1.0L, -1.0L, -32768.0L}));
    // 80-bit reals; an incomplete last value is ignored.
    std::string bytes;
    for (long double v : {1.5L, -2.25e300L, 1e-4000L}) {
        unsigned char b[kExtendedSize];
        PackExtended(v, b);
        bytes.append(reinterpret_cast<const char*>(b), kExtendedSize);
    }
    ASSERT_EQ(Read(File("e.bin", bytes + "\x01\x02\x03"), "extended, columns = 2..3"), 0);
    EXPECT_EQ(T("t").Values(), (std::vector<long double>{-2.25e300L, 1e-4000L}));
    EXPECT_EQ(T("t").ix0, 2);

    auto extended = [](long double v) {
        unsigned char b[kExtendedSize];
        PackExtended(v, b);
        return std::string(reinterpret_cast<const char*>(b), kExtendedSize);
    };
    std::string unnormal = extended(1.0L);
    unnormal[7] = 0x00; // integer bit cleared with a non-zero exponent
    std::string pseudoDenormal(kExtendedSize, '\0');
    pseudoDenormal[7] = '\x80';
    const std::string bad[] = {extended(std::numeric_limits<long double>::quiet_NaN()),
                               extended(std::numeric_limits<long double>::infinity()), extended(-2e4600L),
                               unnormal, pseudoDenormal};
    for (const std::string& b : bad) {
        Fill("t", {9.0L, 9.0L}, 0.0L, 1.0L);
        const std::string path = File("bad.bin", extended(1.0L) + b);
        EXPECT_EQ(Read(path, "extended"), 158);
        EXPECT_EQ(Kv().Err.ErrorName, path);
        EXPECT_EQ(T("t").Values(), (std::vector<long double>{9.0L, 9.0L}));
    }
    ASSERT_EQ(Read(File("big.bin", extended(1e4600L)), "extended"), 0);
}

TEST_F(Tables, FileErrorsLeaveTheTableAlone)
{
    Fill("t", {9.0L, 9.0L}, 0.0L, 1.0L);
    struct Case {
        std::string bytes, options;
        int code;
    } cases[] = {
        {"1 2\r\n3 4\r\n5 6\r\n7\r\n", "text", 59},        // 7 values, rows of 2
        {"", "text", 59},                                  // no values
        {"// only a comment\n", "text", 59},
        {"1 2 3\n4 5 6\n", "text, columns = 2..4", 59},    // beyond the rows
        {"1 2 3\n4 5 6\n", "text, rows = 2..3", 59},       // beyond the lines
        {"1 2 3\n4 5 6\n", "text, rowLength = 4", 59},
        {"1 2.3.4\n", "text", 158},                        // two points
        {"1 - 2\n", "text", 158},                          // a lone sign
        {"1 2e\n", "text", 158},
        {"1 1e99999\n", "text", 158},                      // beyond the number range
        {"\x01", "integer", 59},
        {"1 2\n", "text, columns = 2..1", 18},
        {"1 2\n", "text, columns = 3..4, rowLength = 2", 18},
    };
    for (const auto& c : cases) {
        const std::string path = File("bad.txt", c.bytes);
        EXPECT_EQ(Read(path, c.options), c.code) << c.bytes << " " << c.options;
        if (c.code == 158) {
            EXPECT_EQ(Kv().Err.ErrorName, path);
        }
        EXPECT_EQ(T("t").Values(), (std::vector<long double>{9.0L, 9.0L})) << c.bytes;
    }
    const std::string missing = dir_ / "missing.txt";
    EXPECT_EQ(Read(missing, "text"), 155);
    EXPECT_EQ(Kv().Err.ErrorName, missing);
    EXPECT_EQ(Kv().Err.ErrorPos, 14);
    EXPECT_EQ(Run("readTable(t, '', text)"), 73);
    // A relative name is taken in the application's folder.
    File("here.txt", "3 4\n");
    Kv().ApplicationDir = dir_.Path() + "/";
    ASSERT_EQ(Run("readTable(t, 'here.txt', text)"), 0);
    EXPECT_EQ(T("t").Values(), (std::vector<long double>{3.0L, 4.0L}));
}

} // namespace
