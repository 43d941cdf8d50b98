// The plot statement from program text: sin(x) at 10^5 points, parsed and
// evaluated in 80-bit arithmetic into the graph, and the same with the graph
// then drawn on a fresh 1024 x 768 picture (TKivrelGraph::RenderToBitmap,
// QImage pictures, offscreen), as the player saves and prints it.
// Compare: tests/bench/plot_matplotlib.py.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "graphics/KivrelGraph.h"
#include "graphics/qt/KGraphAreaWidget.h"
#include "shell/start/KStartup.h"

using namespace kv;

namespace {

struct TSession {
    int argc = 1;
    char name[11] = "plot_bench";
    char* argv[2] = {name, nullptr};
    QGuiApplication* app;
    TKivrelGraph graph{QtImageFactory()};
    TSession()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = new QGuiApplication(argc, argv);
        if (!StartInterpreter(KV_BIN_DIR "/Kivrel.syn")) std::abort();
        DeclareText("x = 0");
        SetCurrentGraph(&graph);
    }
};

TSession& Session()
{
    static TSession s;
    return s;
}

constexpr const char* kPlot = "clear; plot(sin(x), x = 0..2*pi, 100000)";

void BM_PlotStatement(benchmark::State& state)
{
    TSession& s = Session();
    for (auto _ : state) {
        if (!ExecuteText(kPlot)) state.SkipWithError("the statement failed");
        benchmark::DoNotOptimize(s.graph.ObjectCount());
    }
}
BENCHMARK(BM_PlotStatement)->Unit(benchmark::kMillisecond);

void BM_PlotStatementAndPicture(benchmark::State& state)
{
    TSession& s = Session();
    for (auto _ : state) {
        if (!ExecuteText(kPlot)) state.SkipWithError("the statement failed");
        std::unique_ptr<KImage> image = s.graph.RenderToBitmap(TPixelFormat::pf24bit, 1024, 768);
        if (!image) state.SkipWithError("nothing drawn");
        benchmark::DoNotOptimize(image->Pixel(512, 384));
    }
}
BENCHMARK(BM_PlotStatementAndPicture)->Unit(benchmark::kMillisecond);

} // namespace
