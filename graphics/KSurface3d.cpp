/*
 * Turns a grid of values into pen strokes and filled polygons on a canvas. DrawSurface3d settles
 * view, mode, colours and value range in a Param3D, then walks the grid and hands the four corners
 * of each cell to a TRenderer, which projects them through a TProjector and paints at once. Hidden
 * parts vanish only because later cells paint over earlier ones, so the corners in MakeProjector
 * and the order in kOrder must agree for every view.
 */
#include "graphics/KSurface3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/KPlotArea.h"

namespace kv {

namespace {

std::int32_t RoundClamp(long double v)
{
    if (v > 2147483647.0L) return 2147483647;
    if (v < -2147483647.0L) return -2147483647;
    return Round32(v);
}

// A grid point in normalised coordinates with its value.
struct TSpace {
    long double u, v, z;
};

// The affine map of one view: the base corners of the grid square and the
// pixel height of the value range.
struct TProjector {
    long double c0, cu, cv, r0, ru, rv, h;
    long double zmin, zmax;

    // A range of zero height gives share 1, which avoids a division by zero and puts a flat
    // surface at full height. Otherwise 2.5 in a range of 0 to 10 gives 0.25.
    long double Share(long double z) const { return zmax == zmin ? 1.0L : (z - zmin) / (zmax - zmin); }
    TPoint AtShare(long double u, long double v, long double w) const
    {
        return {RoundClamp(c0 + cu * u + cv * v), RoundClamp(r0 + ru * u + rv * v - h * w)};
    }
    TPoint At(const TSpace& p) const { return AtShare(p.u, p.v, Share(p.z)); }
};

// The base corners (x first/last, y first/last) of each projection view.
TProjector MakeProjector(const Param3D& p)
{
    const std::int32_t L = p.L, T = p.T, R = p.R, B = p.B, DX = p.DX, DY = p.DY;
    // Rp mirrors DX within the box: with L = 0, R = 400 and DX = 100 it is 300. That makes the
    // base a parallelogram, so three corners fix the map and the fourth follows; in view 3 its
    // column is Rp + DX - L = 400, which is R.
    const std::int32_t Rp = R + L - DX;
    TPoint c00, c10, c01;
    switch (p.view) {
    case 0: c00 = {DX, DY}; c10 = {L, B}; c01 = {R, DY}; break;
    case 3: c00 = {L, B}; c10 = {Rp, B}; c01 = {DX, DY}; break;
    case 4: c00 = {Rp, B}; c10 = {R, DY}; c01 = {L, B}; break;
    case 7: c00 = {R, DY}; c10 = {DX, DY}; c01 = {Rp, B}; break;
    case 1: c00 = {L, DY}; c10 = {DX, B}; c01 = {Rp, DY}; break;
    case 2: c00 = {DX, B}; c10 = {R, B}; c01 = {L, DY}; break;
    case 5: c00 = {R, B}; c10 = {Rp, DY}; c01 = {DX, B}; break;
    default: c00 = {Rp, DY}; c10 = {L, DY}; c01 = {R, B}; break;
    }
    TProjector pr;
    pr.c0 = c00.x;
    pr.cu = static_cast<long double>(c10.x) - c00.x;
    pr.cv = static_cast<long double>(c01.x) - c00.x;
    pr.r0 = c00.y;
    pr.ru = static_cast<long double>(c10.y) - c00.y;
    pr.rv = static_cast<long double>(c01.y) - c00.y;
    pr.h = static_cast<long double>(DY) - T;
    pr.zmin = p.zmin;
    pr.zmax = p.zmax;
    return pr;
}

// Cell order and the corners P1..P4 of a cell as offsets from (i, j).
struct TViewOrder {
    bool xForward, yForward;
    int corner[4][2];
};

// Indexed by projection view. With L < R, P1 and P2 are the back left and back right corners on
// the screen in all eight rows, P3 and P4 the front left and front right, which Cell and Column
// rely on. The flags start at the back and, along a row of equal depth, run towards the side face
// Column shows, so a neighbour covers the side it hides.
constexpr TViewOrder kOrder[8] = {
    {true, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},   {true, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    {false, false, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}}, {true, false, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
    {false, false, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}}, {false, true, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
    {true, true, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},   {false, true, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
};

bool Facing(const TPoint& p, const TPoint& q, const TPoint& s)
{
    // A vertical line counts as facing, which also avoids dividing by zero. Otherwise s must lie
    // on or below the line p-q on the screen: for p (0, 10), q (10, 20) and s (5, 18) the line is
    // at 15, so the answer is true.
    if (p.x == q.x) return true;
    const long double line = p.y + static_cast<long double>(q.y - p.y) * (static_cast<long double>(s.x) - p.x) /
                                       (static_cast<long double>(q.x) - p.x);
    return s.y >= line;
}

class TRenderer {
public:
    TRenderer(const Param3D& p, KCanvas& c) : p_(p), c_(c), pr_(MakeProjector(p)) {}

    void Line(const TPoint& a, const TPoint& b, TColor colour)
    {
        c_.Pen.Color = colour;
        c_.MoveTo(a.x, a.y);
        c_.LineTo(b.x, b.y);
    }

    void Fill(const TPoint* pts, int n, TColor colour)
    {
        c_.Pen.Color = colour;
        c_.Brush.Color = colour;
        c_.Polygon(pts, n);
    }

    // Solid and wire-frame cells.
    void Cell(const TSpace P[4])
    {
        // NaN fails both comparisons, so a cell with a missing corner goes the clipping way, where
        // just the triangles that touch that corner are dropped.
        const bool allIn = std::all_of(P, P + 4, [&](const TSpace& s) { return s.z >= p_.zmin && s.z <= p_.zmax; });
        if (allIn) {
            const TPoint q1 = pr_.At(P[0]), q2 = pr_.At(P[1]), q3 = pr_.At(P[2]), q4 = pr_.At(P[3]);
            if (p_.mode == 2) {
                const TPoint t1[3] = {q1, q2, q3};
                Fill(t1, 3, Facing(q1, q2, q3) ? p_.FaceColor : p_.ShadeColor);
                const TPoint t2[3] = {q3, q4, q2};
                // The colours are swapped for the second triangle because P2 lies on the far side
                // of P3-P4, while P3 lies on the near side of P1-P2. In a level cell Facing gives
                // true and then false, and both triangles get FaceColor.
                Fill(t2, 3, Facing(q3, q4, q2) ? p_.ShadeColor : p_.FaceColor);
            }
            c_.Pen.Color = p_.EdgeColor;
            c_.MoveTo(q1.x, q1.y);
            c_.LineTo(q2.x, q2.y);
            c_.LineTo(q3.x, q3.y);
            c_.LineTo(q1.x, q1.y);
            c_.MoveTo(q3.x, q3.y);
            c_.LineTo(q4.x, q4.y);
            c_.LineTo(q2.x, q2.y);
            return;
        }
        ClippedTriangle(P[0], P[1], P[2], false);
        ClippedTriangle(P[2], P[3], P[1], true);
    }

    // Columns.
    void Column(const TSpace P[4], long double z)
    {
        // NaN compares false with everything, so it needs its own test; without it a column of
        // undefined height would be drawn. Values above zmax are cut to full height rather than
        // dropped.
        if (std::isnan(z) || z < p_.zmin) return;
        if (z > p_.zmax) z = p_.zmax;
        const long double wt = pr_.Share(z);
        TPoint top[4], base[4];
        for (int k = 0; k < 4; ++k) {
            top[k] = pr_.AtShare(P[k].u, P[k].v, wt);
            base[k] = pr_.AtShare(P[k].u, P[k].v, 0.0L);
        }
        // Front face.
        c_.Brush.Color = p_.FrontColor;
        c_.Brush.Style = TBrushStyle::Solid;
        c_.FillRect({std::min(top[2].x, base[3].x), std::min(top[2].y, base[3].y), std::max(top[2].x, base[3].x),
                     std::max(top[2].y, base[3].y)});
        // Top face: rows from P1 towards P3, each as long as P1-P2.
        c_.Pen.Color = p_.TopColor;
        {
            const int y1 = top[0].y, y3 = top[2].y;
            const int step = y3 >= y1 ? 1 : -1;
            const long double len = static_cast<long double>(top[1].x) - top[0].x;
            // The row of P1 itself is left to the edge lines. With P1 at (50, 100) and P3 at (44,
            // 103), row 101 has t = 1/3 and starts at x = 48. Equal rows skip the loop and with it
            // the division by y3 - y1.
            for (int y = y1 + step; y3 != y1 && (step > 0 ? y <= y3 : y >= y3); y += step) {
                const long double t = static_cast<long double>(y - y1) / (y3 - y1);
                const std::int32_t x = Round32(top[0].x + t * (static_cast<long double>(top[2].x) - top[0].x));
                c_.MoveTo(x, y);
                c_.LineTo(x + Round32(len), y);
            }
        }
        // The visible side face.
        const bool left = p_.view == 1 || p_.view == 2 || p_.view == 5 || p_.view == 6;
        // In these four views the back of the base is shifted to the left, which leaves the left
        // face P1-P3 open to view; in the others it is the right face P2-P4.
        const int a = left ? 0 : 1, b = left ? 2 : 3;
        c_.Pen.Color = p_.SideColor;
        if (top[a].x != top[b].x) {
            const int step = top[b].x > top[a].x ? 1 : -1;
            for (int x = top[a].x; step > 0 ? x <= top[b].x : x >= top[b].x; x += step) {
                const long double t = static_cast<long double>(x - top[a].x) / (top[b].x - top[a].x);
                const std::int32_t yt = Round32(top[a].y + t * (static_cast<long double>(top[b].y) - top[a].y));
                const std::int32_t yb = Round32(base[a].y + t * (static_cast<long double>(base[b].y) - base[a].y));
                c_.MoveTo(x, yt);
                c_.LineTo(x, yb);
            }
        }
        // Edges.
        c_.Pen.Color = p_.EdgeColor;
        c_.MoveTo(top[a].x, top[a].y);
        c_.LineTo(base[a].x, base[a].y);
        c_.LineTo(base[b].x, base[b].y);
        c_.MoveTo(top[0].x, top[0].y);
        c_.LineTo(top[1].x, top[1].y);
        c_.LineTo(top[3].x, top[3].y);
        c_.LineTo(top[2].x, top[2].y);
        c_.LineTo(top[0].x, top[0].y);
        c_.MoveTo(top[3].x, top[3].y);
        c_.LineTo(base[3].x, base[3].y);
        c_.LineTo(base[2].x, base[2].y);
        c_.LineTo(top[2].x, top[2].y);
    }

private:
    TSpace Cross(const TSpace& a, const TSpace& b, long double level) const
    {
        // The distances weight the crossing: from z = 2 to z = 6 at level 3 they are 1 and 3, so f
        // is 0.25. The result gets z = level exactly, so rounding cannot put it back outside the
        // plane.
        const long double da = std::fabs(level - a.z), db = std::fabs(level - b.z);
        const long double f = da + db == 0.0L ? 0.0L : da / (da + db);
        return {a.u + f * (b.u - a.u), a.v + f * (b.v - a.v), level};
    }

    // Sutherland-Hodgman against one plane: keep z >= level (above) or
    // z <= level.
    std::vector<TSpace> Clip(const std::vector<TSpace>& in, long double level, bool above) const
    {
        std::vector<TSpace> out;
        auto inside = [&](const TSpace& s) { return above ? s.z >= level : s.z <= level; };
        for (std::size_t k = 0; k < in.size(); ++k) {
            const TSpace& a = in[k];
            const TSpace& b = in[(k + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            // A corner goes out before the crossing on its following edge, which keeps the ring in
            // order. A corner exactly on the level counts as inside.
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(Cross(a, b, level));
        }
        return out;
    }

    // The part of the edge a-b within the slab, drawn.
    void EdgePiece(const TSpace& a, const TSpace& b)
    {
        long double t0 = 0.0L, t1 = 1.0L;
        if (a.z == b.z) {
            if (a.z < p_.zmin || a.z > p_.zmax) return;
        } else {
            const long double tmin = (p_.zmin - a.z) / (b.z - a.z), tmax = (p_.zmax - a.z) / (b.z - a.z);
            // A falling edge swaps tmin and tmax, hence the inner min and max. An edge from z = -2
            // to 8 in a range of 0 to 5 is kept from t = 0.2 to 0.7; a sloping edge that meets the
            // range in a single point is not drawn.
            t0 = std::max(t0, std::min(tmin, tmax));
            t1 = std::min(t1, std::max(tmin, tmax));
            if (!(t0 < t1)) return;
        }
        auto at = [&](long double t) {
            return TSpace{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v), a.z + t * (b.z - a.z)};
        };
        TSpace s = at(t0), e = at(t1);
        s.z = std::clamp(s.z, p_.zmin, p_.zmax);
        e.z = std::clamp(e.z, p_.zmin, p_.zmax);
        Line(pr_.At(s), pr_.At(e), p_.EdgeColor);
    }

    void ClippedTriangle(const TSpace& a, const TSpace& b, const TSpace& s, bool second)
    {
        if (std::isnan(a.z) || std::isnan(b.z) || std::isnan(s.z)) return; // no value, no triangle
        std::vector<TSpace> poly{a, b, s};
        poly = Clip(poly, p_.zmin, true);
        if (!poly.empty()) poly = Clip(poly, p_.zmax, false);
        if (p_.mode == 2 && poly.size() >= 3) {
            // The colour is chosen from the uncut corners, so clipping does not alter a triangle's
            // shade.
            const bool facing = Facing(pr_.At(a), pr_.At(b), pr_.At(s));
            const TColor colour = second ? (facing ? p_.ShadeColor : p_.FaceColor) : (facing ? p_.FaceColor : p_.ShadeColor);
            std::vector<TPoint> q;
            for (const TSpace& v : poly) q.push_back(pr_.At(v));
            // A triangle cut by two planes stays convex, so a fan from q[0] covers it: five points
            // give three triangles.
            for (std::size_t k = 1; k + 1 < q.size(); ++k) {
                const TPoint t[3] = {q[0], q[k], q[k + 1]};
                Fill(t, 3, colour);
            }
        }
        EdgePiece(a, b);
        EdgePiece(b, s);
        EdgePiece(s, a);
    }

    const Param3D& p_;
    KCanvas& c_;
    TProjector pr_;
};

} // namespace

int ProjectionView(int surfaceView)
{
    switch (surfaceView) {
    case 1: return 0;
    case 2: return 3;
    case 3: return 4;
    case 4: return 7;
    case -1: return 1;
    case -2: return 2;
    case -3: return 5;
    case -4: return 6;
    default: return 0;
    }
}

int SurfaceMode(int surfaceStyle) { return surfaceStyle == 0 ? 2 : surfaceStyle == 1 ? 1 : 0; }

void DrawSurface3d(const long double* grid, std::int32_t nx, std::int32_t ny, long double zmin, long double zmax,
                   std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, std::int32_t DX, std::int32_t DY,
                   int view, int style, TColor colour, const std::string& xCaption, const std::string& yCaption,
                   const std::string& zCaption, KCanvas& canvas, bool monochrome, TColor edgeColour)
{
    if (!grid || nx < 1 || ny < 1) return;
    Param3D p;
    p.view = ProjectionView(view);
    p.mode = SurfaceMode(style);
    p.cellsX = nx - 1;
    p.cellsY = ny - 1;
    p.L = L;
    p.T = T;
    p.R = R;
    p.B = B;
    p.DX = DX;
    p.DY = DY;
    p.xCaption = xCaption;
    p.yCaption = yCaption;
    p.zCaption = zCaption;
    if (monochrome) {
        p.FrontColor = p.TopColor = p.SideColor = p.FaceColor = clWhite;
        p.ShadeColor = 8421504;
        p.EdgeColor = clBlack;
    } else {
        p.FrontColor = p.TopColor = p.SideColor = p.FaceColor = colour;
        p.ShadeColor = HalveColor(colour);
        p.EdgeColor = p.mode == 1 ? colour : edgeColour;
    }
    const std::size_t count = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    long double lo = grid[0], hi = grid[0];
    for (std::size_t k = 1; k < count; ++k) {
        // fmin and fmax pass over NaN, so holes in the grid do not affect the automatic range.
        lo = std::fmin(lo, grid[k]);
        hi = std::fmax(hi, grid[k]);
    }
    p.zmin = zmin != kAutoRange ? zmin : lo;
    p.zmax = zmax != kAutoRange ? zmax : hi;

    const TPenSpec pen = canvas.Pen;
    const TBrushSpec brush = canvas.Brush;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::Solid;
    canvas.Pen.Mode = TPenMode::Copy;
    canvas.Brush.Style = TBrushStyle::Solid;
    TRenderer r(p, canvas);
    const TViewOrder& order = kOrder[p.view];
    const bool columns = p.mode == 0;
    const std::int32_t cx = columns ? nx : p.cellsX, cy = columns ? ny : p.cellsY;
    // Columns stand one per value and share the base evenly, while surface cells lie between
    // values: five values along x give five columns of width 1/5 or four cells of width 1/4. The
    // lower limit of 1 avoids dividing by zero for a single value.
    const long double su = columns ? nx : std::max(1, nx - 1), sv = columns ? ny : std::max(1, ny - 1);
    auto value = [&](std::int32_t i, std::int32_t j) {
        return grid[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)];
    };
    for (std::int32_t a = 0; a < cx; ++a) {
        const std::int32_t i = order.xForward ? a : cx - 1 - a;
        for (std::int32_t b = 0; b < cy; ++b) {
            const std::int32_t j = order.yForward ? b : cy - 1 - b;
            TSpace P[4];
            for (int k = 0; k < 4; ++k) {
                const std::int32_t ci = i + order.corner[k][0], cj = j + order.corner[k][1];
                P[k].u = (ci / su - p.x0) / (p.x1 - p.x0);
                P[k].v = (cj / sv - p.y0) / (p.y1 - p.y0);
                // For columns a corner index can reach nx or ny, past the last value, so the grid
                // is not read here; Column takes its one height separately.
                P[k].z = columns ? 0.0L : value(ci, cj);
            }
            if (columns)
                r.Column(P, value(i, j));
            else
                r.Cell(P);
        }
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
}

} // namespace kv
