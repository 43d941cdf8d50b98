#pragma once
// The canvas surface renderer: a gridded function z(x, y) drawn in an oblique
// projection inside a pixel box, as a solid surface of shaded triangles, as a
// wire frame or as columns, cells painted from back to front.
#include <cstdint>
#include <string>

#include "platform/KCanvas.h"

namespace kv {

// A zmin or zmax of this value is taken from the data.
inline constexpr long double kAutoRange = 1e4500L;

// The state of one drawing.
struct Param3D {
    std::int32_t view = 0; // projection view 0..7
    std::int32_t mode = 2; // 0 columns, 1 wire frame, 2 solid
    long double zmin = 0.0L, zmax = 0.0L;
    long double x0 = 0.0L, x1 = 1.0L, y0 = 0.0L, y1 = 1.0L;
    std::int32_t cellsX = 0, cellsY = 0;
    std::int32_t L = 0, T = 0, R = 0, B = 0;
    std::int32_t DY = 0, DX = 0;
    std::string xCaption, yCaption, zCaption;
    TColor FrontColor = 0, TopColor = 0, SideColor = 0, FaceColor = 0, ShadeColor = 0, EdgeColor = 0;
};

// The projection view of a surface's View (+-1 .. +-4); 0 for other values.
int ProjectionView(int surfaceView);
// The drawing mode of a surface style (0 solid, 1 grid, 2 columns).
int SurfaceMode(int surfaceStyle);

// grid: nx * ny values, value (i, j) at j * nx + i. The box is (L, T)-(R, B)
// with the depth offsets DX = L + Round((R - L) / 4), DY = B - Round((B - T) / 4).
void DrawSurface3d(const long double* grid, std::int32_t nx, std::int32_t ny, long double zmin, long double zmax,
                   std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, std::int32_t DX, std::int32_t DY,
                   int view, int style, TColor colour, const std::string& xCaption, const std::string& yCaption,
                   const std::string& zCaption, KCanvas& canvas, bool monochrome, TColor edgeColour);

} // namespace kv
