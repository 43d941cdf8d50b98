// A graph of 10 curves of 10^5 points each on a 1024 x 768 graph area with
// QImage pictures (offscreen): the redraw after a zoom (new bounds, so the
// layout, the axes and every curve are done again), the redraw after going
// back in the zoom history, and the first drawing of the whole graph.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/GraphArea.h"
#include "graphics/qt/KGraphAreaWidget.h"

using namespace kv;

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "grapharea_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

constexpr int kCurves = 10, kPoints = 100000;

void Fill(TGraphArea& a)
{
    std::vector<long double> xs(kPoints), ys(kPoints);
    for (int k = 0; k < kCurves; ++k) {
        for (int i = 0; i < kPoints; ++i) {
            const long double t = static_cast<long double>(i) / kPoints;
            xs[static_cast<std::size_t>(i)] = t;
            ys[static_cast<std::size_t>(i)] = std::sin(60.0L * t + k) * std::cos(7.0L * t) * (1.0L - 0.05L * k);
        }
        a.AddCurve(xs.data(), ys.data(), kPoints);
    }
}

struct TArea {
    TGraphArea a{QtImageFactory()};
    TArea()
    {
        App();
        a.SetSize(1024, 768);
        Fill(a);
        a.Redraw();
    }
};

// Two zoom windows in turn: each redraw lays the graph out and projects and
// paints all 10^6 points again.
void BM_RedrawAfterZoom(benchmark::State& state)
{
    TArea f;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        f.a.SetBound(kXMin, flip ? 0.30L : 0.25L);
        f.a.SetBound(kXMax, flip ? 0.60L : 0.65L);
        f.a.SetBound(kYMin, flip ? -0.50L : -0.55L);
        f.a.SetBound(kYMax, flip ? 0.50L : 0.55L);
        f.a.Redraw();
        benchmark::DoNotOptimize(f.a.ShownImage()->Pixel(500, 400));
    }
    state.SetItemsProcessed(state.iterations() * kCurves * kPoints);
}
BENCHMARK(BM_RedrawAfterZoom)->Unit(benchmark::kMillisecond);

// Back and forward in the zoom history (each step redraws).
void BM_ZoomHistoryStep(benchmark::State& state)
{
    TArea f;
    f.a.PushZoomHistory();
    f.a.SetBound(kXMin, 0.3L);
    f.a.SetBound(kXMax, 0.6L);
    f.a.Redraw();
    f.a.PushZoomHistory();
    bool back = true;
    for (auto _ : state) {
        if (back)
            f.a.ScaleBack();
        else
            f.a.ScaleForward();
        back = !back;
        benchmark::DoNotOptimize(f.a.ShownImage()->Pixel(500, 400));
    }
    state.SetItemsProcessed(state.iterations() * kCurves * kPoints);
}
BENCHMARK(BM_ZoomHistoryStep)->Unit(benchmark::kMillisecond);

// The whole graph from nothing: autoscaling over 10^6 points, the layout and
// the drawing.
void BM_FirstDrawing(benchmark::State& state)
{
    App();
    TGraphArea a{QtImageFactory()};
    a.SetSize(1024, 768);
    Fill(a);
    for (auto _ : state) {
        a.SetAutoBound(kXMin, true); // a full recompute each time
        a.Redraw();
        benchmark::DoNotOptimize(a.ShownImage()->Pixel(500, 400));
    }
}
BENCHMARK(BM_FirstDrawing)->Unit(benchmark::kMillisecond);

} // namespace
