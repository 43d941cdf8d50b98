// The bundled plotting applications run in the player (offscreen, -Q); the
// player saves the graph, drawn afresh, when the start command ends
// (KIVREL_GRAPH_PICTURE), and the test reads that picture for what a user
// would see: the curves in their colours where the functions pass, the
// axes, the table's readings, the map's colours at the charges and the
// surface with its peak. The world-to-pixel map is taken from the picture
// itself (a curve's extent, the table's minimum and maximum lines, the
// circle of the parametric example, the map's rectangle), never from a
// stored image.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/RunProgram.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using TRgb = QRgb;
constexpr TRgb kGreen = 0xFF008000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

class PlotExamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(KV_PLAYER).empty()) GTEST_SKIP() << "the player's pictures are checked in the normal build";
    }

    // Runs the example in the player and reads the picture it saved.
    QImage Run(const std::string& name)
    {
        const std::string picture = "/tmp/kv-plot-" + std::to_string(getpid()) + "-" + name + ".png";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KIVREL_AUTO_DIALOGS", "1", 1);
        setenv("KIVREL_GRAPH_PICTURE", picture.c_str(), 1);
        setenv("KIVREL_GRAPH_PICTURE_SIZE", "1024x768", 1);
        const kvtest::RunResult r =
            kvtest::RunProgram(KV_PLAYER, {std::string(KV_EXAMPLES_DIR) + "/" + name + ".kvx", "-Q"});
        unsetenv("KIVREL_GRAPH_PICTURE");
        EXPECT_EQ(r.status, 0) << r.err;
        QImage image(QString::fromStdString(picture));
        unlink(picture.c_str());
        EXPECT_FALSE(image.isNull()) << "no picture from " << name << ": " << r.err;
        return image.convertToFormat(QImage::Format_RGB32);
    }

    struct TBox {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        bool Empty() const { return right < 0; }
    };
    // The box of the pixels that pass, within the given part of the picture
    // (all of it unless given).
    static TBox BoxOf(const QImage& im, const std::function<bool(TRgb)>& is, TBox within = {0, 0, -1, -1})
    {
        if (within.Empty()) within = {0, 0, im.width() - 1, im.height() - 1};
        TBox b;
        for (int y = within.top; y <= within.bottom; ++y)
            for (int x = within.left; x <= within.right; ++x)
                if (is(im.pixel(x, y))) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    static std::function<bool(TRgb)> Colour(TRgb c)
    {
        return [c](TRgb p) { return p == c; };
    }
    // A pixel of colour c within tol pixels of (x, y).
    static bool Near(const QImage& im, double x, double y, TRgb c, int tol = 3)
    {
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        for (int dy = -tol; dy <= tol; ++dy)
            for (int dx = -tol; dx <= tol; ++dx) {
                const int px = cx + dx, py = cy + dy;
                if (px >= 0 && py >= 0 && px < im.width() && py < im.height() && im.pixel(px, py) == c) return true;
            }
        return false;
    }
    // The longest run of black pixels along column (or row) k.
    static int LongestRun(const QImage& im, int k, bool column)
    {
        int best = 0, run = 0;
        for (int i = 0; i < (column ? im.height() : im.width()); ++i) {
            run = (column ? im.pixel(k, i) : im.pixel(i, k)) == kBlack ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
    // Axes: a vertical and a horizontal black line over most of the picture.
    static void ExpectAxes(const QImage& im)
    {
        int column = 0, row = 0;
        for (int x = 0; x < im.width(); ++x) column = std::max(column, LongestRun(im, x, true));
        for (int y = 0; y < im.height(); ++y) row = std::max(row, LongestRun(im, y, false));
        EXPECT_GT(column, im.height() * 6 / 10) << "no y axis";
        EXPECT_GT(row, im.width() * 6 / 10) << "no x axis";
    }
};

// A linear map of world coordinates to pixels from two pairs.
struct TLine {
    double a = 0, b = 0;
    TLine(double w1, double p1, double w2, double p2) : a((p2 - p1) / (w2 - w1)), b(p1 - a * w1) {}
    double operator()(double w) const { return a * w + b; }
};

TEST_F(PlotExamples, FunctionAndItsDerivative)
{
    const QImage im = Run("plot-function");
    ASSERT_FALSE(im.isNull());
    ExpectAxes(im);
    auto f = [](double x) { return std::sin(x) * std::exp(-x / 5); };
    auto df = [](double x) { return std::exp(-x / 5) * (std::cos(x) - std::sin(x) / 5); };
    double fmin = 1e9, fmax = -1e9;
    for (int i = 0; i <= 500; ++i) {
        fmin = std::min(fmin, f(10.0 * i / 500));
        fmax = std::max(fmax, f(10.0 * i / 500));
    }
    // The function's curve (green) fixes the map; the derivative (red)
    // must then pass where f' is, on the same axes.
    const TBox g = BoxOf(im, Colour(kGreen));
    ASSERT_FALSE(g.Empty());
    const TLine px(0, g.left, 10, g.right), py(fmax, g.top, fmin, g.bottom);
    int greenHits = 0, redHits = 0, samples = 0;
    for (int k = 1; k < 40; ++k) {
        const double x = 10.0 * k / 40;
        ++samples;
        greenHits += Near(im, px(x), py(f(x)), kGreen);
        redHits += Near(im, px(x), py(df(x)), kRed);
    }
    // Where the curves cross, the one drawn later covers the other.
    EXPECT_GE(greenHits, samples - 3);
    EXPECT_GE(redHits, samples - 3);
    // The derivative's maximum, 1 at x = 0, stands above the function's.
    EXPECT_TRUE(Near(im, px(0), py(1.0), kRed));
    // The zero line is blue.
    EXPECT_TRUE(Near(im, px(5), py(0), kBlue));
}

TEST_F(PlotExamples, TableReadFromAFile)
{
    const QImage im = Run("plot-table");
    ASSERT_FALSE(im.isNull());
    ExpectAxes(im);
    std::ifstream file(std::string(KV_SOURCE_DIR) + "/examples/plot-table/plot-table-temperatures.txt");
    std::vector<double> readings;
    std::string line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '/') readings.push_back(std::stod(line));
    ASSERT_EQ(readings.size(), 25u);
    const double low = *std::min_element(readings.begin(), readings.end());
    const double high = *std::max_element(readings.begin(), readings.end());
    // The minimum (red) and maximum (blue) lines fix the y map, the green
    // readings' ends the x map (hours 0 and 24).
    const TBox g = BoxOf(im, Colour(kGreen));
    ASSERT_FALSE(g.Empty());
    auto rowOfLine = [&](TRgb colour) {
        for (int y = 0; y < im.height(); ++y) {
            int run = 0;
            for (int x = 0; x < im.width(); ++x) run += im.pixel(x, y) == colour;
            if (run > im.width() / 2) return y;
        }
        return -1;
    };
    const int highRow = rowOfLine(kBlue), lowRow = rowOfLine(kRed);
    ASSERT_GT(lowRow, highRow);
    const TLine py(high, highRow, low, lowRow);
    const TLine px(0, g.left + 3, 24, g.right - 3); // half a marker inside the ends
    for (int h = 0; h <= 24; ++h) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(Near(im, px(h), py(readings[static_cast<std::size_t>(h)]), kGreen, 4));
    }
}

TEST_F(PlotExamples, ParametricCurve)
{
    const QImage im = Run("plot-curve");
    ASSERT_FALSE(im.isNull());
    ExpectAxes(im);
    // The red circle of radius 3 fixes the map (the red axis titles in the
    // picture's corners left out).
    const TBox c = BoxOf(im, Colour(kRed), {40, 40, im.width() - 41, im.height() - 91});
    ASSERT_FALSE(c.Empty());
    const TLine px(-3, c.left, 3, c.right), py(3, c.top, -3, c.bottom);
    int hits = 0;
    for (int k = 0; k < 72; ++k) {
        const double t = 2 * kPi * k / 72;
        const double x = 4 * std::cos(t) - std::cos(4 * t), y = 4 * std::sin(t) - std::sin(4 * t);
        hits += Near(im, px(x), py(y), kGreen);
    }
    EXPECT_GE(hits, 70);
    // Its outermost point, (-5, 0), and nothing green at the centre.
    EXPECT_TRUE(Near(im, px(-5), py(0), kGreen));
    EXPECT_FALSE(Near(im, px(0), py(0), kGreen, 20));
}

TEST_F(PlotExamples, ColourMap)
{
    const QImage im = Run("plot-map");
    ASSERT_FALSE(im.isNull());
    ExpectAxes(im);
    // Far from the charges the potential is near 0: two neighbouring levels
    // of the colour scale fill the map's corners; their extent is the map's
    // rectangle, -3..3 by -2.25..2.25: the lighter one left, the darker
    // right, up to the white gap before the colour scale.
    TBox m = BoxOf(im, Colour(0xFF00FF00), {0, 0, im.width() / 2, im.height() - 1});
    ASSERT_FALSE(m.Empty());
    m.right = m.left;
    while (m.right + 1 < im.width() && im.pixel(m.right + 1, m.top + 2) != kWhite) ++m.right;
    EXPECT_EQ(im.pixel(m.right - 2, m.top + 2), 0xFF007F00u);
    const TLine px(-3, m.left, 3, m.right), py(2.25, m.top, -2.25, m.bottom);
    // The highest level at the positive charge, the lowest at the negative.
    EXPECT_EQ(im.pixel(static_cast<int>(px(-1)), static_cast<int>(py(0))), kWhite);
    EXPECT_EQ(im.pixel(static_cast<int>(px(1)), static_cast<int>(py(0))), kBlack);
    // Mirror points have different colours; the map shows many levels.
    EXPECT_NE(im.pixel(static_cast<int>(px(-1.5)), static_cast<int>(py(0))),
              im.pixel(static_cast<int>(px(1.5)), static_cast<int>(py(0))));
    std::set<TRgb> levels;
    for (int y = m.top; y <= m.bottom; y += 3)
        for (int x = m.left; x <= m.right; x += 3) levels.insert(im.pixel(x, y));
    EXPECT_GE(levels.size(), 12u);
    // The colour scale beside the map.
    std::set<TRgb> bar;
    for (int y = 0; y < im.height(); ++y) bar.insert(im.pixel(std::min(im.width() - 1, m.right + 80), y));
    EXPECT_GE(bar.size(), 10u);
}

TEST_F(PlotExamples, Surface)
{
    const QImage im = Run("plot-surface");
    ASSERT_FALSE(im.isNull());
    // The surface: its shaded faces are neither the white background, the
    // black lines and labels nor the red frame and titles.
    auto face = [](TRgb p) {
        const QColor c(p);
        return p != kWhite && p != kRed && c.value() > 60 && !(c.red() > 200 && c.green() < 60 && c.blue() < 60);
    };
    const TBox s = BoxOf(im, face);
    ASSERT_FALSE(s.Empty());
    long count = 0;
    for (int y = s.top; y <= s.bottom; ++y)
        for (int x = s.left; x <= s.right; ++x) count += face(im.pixel(x, y));
    EXPECT_GT(count, static_cast<long>(im.width()) * im.height() / 8) << "no surface drawn";
    // The peak of sin(r)/r at the centre of the grid stands highest, in the
    // middle of the surface.
    int peakX = -1;
    for (int x = s.left; x <= s.right && peakX < 0; ++x)
        if (face(im.pixel(x, s.top))) peakX = x;
    const int width = s.right - s.left;
    EXPECT_GT(peakX, s.left + width * 4 / 10);
    EXPECT_LT(peakX, s.left + width * 6 / 10);
    // The frame of the box and the axes' labels.
    EXPECT_FALSE(BoxOf(im, Colour(kRed)).Empty());
    EXPECT_FALSE(BoxOf(im, Colour(kBlack)).Empty());
}

} // namespace
