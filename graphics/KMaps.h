#pragma once
// Gridded data z(x, y): as a colour map (every pixel coloured by the
// bilinear value through a colour table), as contour lines (one line per
// table level), or as a surface in an oblique projection with three axes of
// its own.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/KAxis.h"
#include "graphics/KGraph.h"
#include "graphics/KPlot2d.h"

namespace kv {

class TPlot3dObject : public TFigure {
public:
    // NX * NY values; (i, j) at j * NX + i.
    std::vector<long double> Grid;
    std::int32_t NX = 0, NY = 0;
    long double GridXMin = 0.0L, GridXMax = 0.0L, GridYMin = 0.0L, GridYMax = 0.0L;
    long double GridZMin = 0.0L, GridZMax = 0.0L;

    // Copies nx * ny values and the grid's world rectangle.
    void SetGrid(const long double* values, std::int32_t nx, std::int32_t ny, long double xmin, long double xmax,
                 long double ymin, long double ymax);
    long double Value(std::int32_t i, std::int32_t j) const
    {
        return Grid[static_cast<std::size_t>(j) * static_cast<std::size_t>(NX) + static_cast<std::size_t>(i)];
    }
    // GridZMin, GridZMax := the smallest and largest value (NaN values are
    // passed over).
    void ComputeRange();

    bool HasAnchor() const override { return false; }
    long double AnchorX() const override;
    long double AnchorY() const override;
    void ApplyStyle(TPlotArea&) override {}
    void Project(TPlotArea&) override {}
    void MoveBy(long double dx, long double dy) override;
    std::unique_ptr<TGObject> Clone() const override;
};

class TMap : public TGKind<TMap, TPlot3dObject> {
public:
    long double ColorScale = 0.0L;
    long double ColorZMin = 0.0L, ColorZMax = 0.0L;
    bool Dither = false;
    std::vector<TColor> Colors; // level k (1-based) belongs to z = (k - 1) / ColorScale + ColorZMin
    std::int32_t ColorCount = 0;
    bool PixelMap = true;

    void SetColors(const std::vector<TColor>& colours);
    std::string KindName() const override { return "Map"; }
    void Paint(TPlotArea& area) override;
    // The colour of a value; the index is kept within the table.
    TColor ColorOf(long double z);
    // The colour bar, into the colour-scale area of the graph.
    void DrawColorBar(TPlotArea& area);
    // The bilinear value at a world point.
    long double ValueAt(long double x, long double y) const;
    std::unique_ptr<TGObject> Clone() const override;

private:
    void PrepareColors();
    long double LevelValue(std::int32_t k) const;
    void PaintPixels(TPlotArea& area);
    void PaintContours(TPlotArea& area);
    std::minstd_rand random_{1};
};

class TSurface : public TGKind<TSurface, TPlot3dObject> {
public:
    // The graph's axes and titles, reused for the oblique axes (not owned).
    TAxis* SurfXAxis = nullptr;
    TAxis* SurfYAxis = nullptr;
    TAxis* SurfZAxis = nullptr;
    TAxisTitle* SurfXTitle = nullptr;
    TAxisTitle* SurfYTitle = nullptr;
    TAxisTitle* SurfZTitle = nullptr;
    std::string SurfXText, SurfYText, SurfZText;
    std::int8_t View = 1;          // +-1 .. +-4
    std::uint8_t SurfaceStyle = 0; // 0 solid, 1 grid, 2 columns
    TColor SurfaceColor = clGreen;
    bool AutoZMin = true, AutoZMax = true;

    // Attaches the axes and titles of a graph.
    void AttachTo(TGraph& graph);
    std::string KindName() const override { return "Map"; }
    void Paint(TPlotArea& area) override;
    std::unique_ptr<TGObject> Clone() const override;

private:
    void LayoutAxes(TPlotArea& area, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B,
                    std::int32_t DX, std::int32_t DY);
};

} // namespace kv
