// Drawing on a 1024 x 768 picture with the QPainter canvas (offscreen): a
// curve of up to a million points as connected segments and as markers, and
// surfaces of up to 200 x 200 values, solid and as columns. Each run projects
// and paints, as a redraw of the graph does.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/KMaps.h"
#include "graphics/KPlot2d.h"
#include "graphics/KSurface3d.h"
#include "platform/qt/KQtCanvas.h"

using namespace kv;

namespace {

// The application is built on the first call and lives until the program ends. argc and argv are
// static because QGuiApplication refers to them for its whole life, and the platform variable is
// set first because Qt picks its platform plugin during construction.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "graphics_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

struct TSurfaceFixture {
    KQtImage image{1024, 768};
    TPlotArea area;
    TSurfaceFixture()
    {
        App();
        area.Canvas = &image.Canvas();
        area.SurfaceWidth = 1024;
        area.SurfaceHeight = 768;
        // The plot rectangle is 960 x 720 pixels (1000 - 40 by 740 - 20) inside the picture. The Y
        // range of -1.1 to 1.1 leaves a margin around values that stay within -1..1.
        area.Left = 40;
        area.Right = 1000;
        area.Top = 20;
        area.Bottom = 740;
        area.XMin = 0;
        area.XMax = 1;
        area.YMin = -1.1L;
        area.YMax = 1.1L;
    }
};

void Curve(benchmark::State& state, int style)
{
    TSurfaceFixture f;
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<long double> xs(static_cast<std::size_t>(n)), ys(xs.size());
    // x runs from 0 to (n - 1) / n, so it stays inside the X range of the area. The products start
    // with a long double factor, so i is not multiplied as an integer.
    for (std::int32_t i = 0; i < n; ++i) {
        xs[static_cast<std::size_t>(i)] = static_cast<long double>(i) / n;
        ys[static_cast<std::size_t>(i)] = std::sin(60.0L * i / n) * std::cos(7.0L * i / n);
    }
    TCurve2d curve;
    curve.SetPoints(xs.data(), ys.data(), n);
    curve.Style = static_cast<std::uint8_t>(style);
    curve.Shape = 3;
    curve.Filled = true;
    curve.SizePixels = style == 0 ? 1 : 4;
    curve.Color = clBlue;
    // The points are set before the loop, so the time is that of Draw and one pixel read. Nothing
    // in the loop clears the picture between passes.
    for (auto _ : state) {
        curve.Draw(f.area);
        benchmark::DoNotOptimize(f.image.Canvas().GetPixel(500, 400));
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CurveSegments(benchmark::State& state) { Curve(state, 0); }
void BM_CurveMarkers(benchmark::State& state) { Curve(state, 1); }
BENCHMARK(BM_CurveSegments)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveMarkers)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void Surface(benchmark::State& state, int style)
{
    TSurfaceFixture f;
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<long double> grid;
    // Values are stored row by row with x running fastest, so value (i, j) is at j * n + i. Both
    // coordinates cover -3 up to, but not including, 3.
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i) {
            const long double x = 6.0L * i / n - 3.0L, y = 6.0L * j / n - 3.0L;
            grid.push_back(std::exp(-(x * x + y * y) / 3.0L) * std::cos(2.0L * x));
        }
    const std::int32_t L = 60, T = 40, R = 980, B = 720;
    // A quarter of each side sets this corner: DX = 60 + 920 / 4 = 290 and DY = 720 - 680 / 4 =
    // 550.
    const std::int32_t DX = L + Round32((R - L) / 4.0L), DY = B - Round32((B - T) / 4.0L);
    for (auto _ : state) {
        DrawSurface3d(grid.data(), n, n, kAutoRange, kAutoRange, L, T, R, B, DX, DY, 1, style, clGreen, "", "", "",
                      f.image.Canvas(), false, clBlack);
        benchmark::DoNotOptimize(f.image.Canvas().GetPixel(500, 400));
    }
    // The cost is fitted against the number of values, not the side: n = 200 counts as 40000.
    state.SetComplexityN(static_cast<std::int64_t>(n) * n);
}

void BM_SurfaceSolid(benchmark::State& state) { Surface(state, 0); }
void BM_SurfaceColumns(benchmark::State& state) { Surface(state, 2); }
BENCHMARK(BM_SurfaceSolid)->Arg(50)->Arg(100)->Arg(200)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceColumns)->Arg(50)->Arg(100)->Arg(200)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ColourMap(benchmark::State& state)
{
    TSurfaceFixture f;
    const int n = 200;
    std::vector<long double> grid;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) grid.push_back(std::sin(0.1L * i) * std::cos(0.07L * j));
    TMap map;
    // The grid gets the same X and Y limits as the plot area, so the map covers it. The values
    // must be in place before ComputeRange looks at them.
    map.SetGrid(grid.data(), n, n, 0, 1, -1.1L, 1.1L);
    map.ComputeRange();
    map.SetColors({0x000000, 0x7F0000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF});
    for (auto _ : state) {
        map.Draw(f.area);
        benchmark::DoNotOptimize(f.image.Canvas().GetPixel(500, 400));
    }
}
BENCHMARK(BM_ColourMap)->Unit(benchmark::kMillisecond);

} // namespace
