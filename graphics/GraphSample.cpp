/*
 * Fills a graph with fixed sample content: two curves, a row of points, an ellipse, an arrow and a
 * text. Plot styles and colours are set just before the items they are meant for, so the order of
 * the calls matters.
 */
#include "graphics/GraphSample.h"

#include <cmath>
#include <vector>

namespace kv {

void DrawSampleGraph(TKivrelGraph& g)
{
    g.ClearGraph();
    g.SetAxisTitle(1, "t, s");
    g.SetAxisTitle(2, "U, V");
    g.SetScale_Grid(TGridMode::gmRough);
    constexpr int n = 400;
    std::vector<long double> t(n + 1), a(n + 1), b(n + 1);
    for (int i = 0; i <= n; ++i) {
        // n + 1 values include both ends: t runs from 0 to 10 in steps of 0.025.
        t[static_cast<std::size_t>(i)] = 10.0L * i / n;
        a[static_cast<std::size_t>(i)] = std::sin(t[static_cast<std::size_t>(i)]) * std::exp(-0.15L * t[static_cast<std::size_t>(i)]);
        b[static_cast<std::size_t>(i)] = 0.6L * std::cos(1.7L * t[static_cast<std::size_t>(i)]);
    }
    g.AddCurve(t.data(), a.data(), n + 1);
    g.AddCurve(t.data(), b.data(), n + 1);
    g.SetPlotStyle(1);
    g.SetMarkerShape(3);
    g.SetColorByIndex(2, clBlue);
    for (int i = 0; i <= 10; ++i) g.AddPoint(i, -0.9L + 0.05L * i);
    g.SetPlotStyle(0);
    g.SetFigPenColor(clRed);
    g.SetFigBrushColor(clYellow);
    g.SetFigBrushStyle(0);
    g.AddEllipse(7.5L, 0.55L, 1.2L, 0.3L);
    g.SetFigPenColor(clBlack);
    g.AddArrow(5.2L, 0.72L, 6.9L, 0.58L);
    g.AddText("maximum", 2.6L, 0.72L);
    g.Redraw();
}

} // namespace kv
