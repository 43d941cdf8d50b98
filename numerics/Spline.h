#pragma once
// Interpolating natural cubic splines and cubic B-spline curves on blocks of
// 80-bit values.
//
// Point arrays hold n + 1 values with indices 0..n. X is strictly monotonic
// (ascending or descending); M holds the spline's second derivatives at the
// points. On a uniform grid the values y[0..n] lie at x0 + k * (x1 - x0) / n.
// The routines read the caller's blocks and write only the output block they
// are given; sizes and monotony are the caller's to check (n >= 2 for the
// builders, n >= 1 for the evaluations, n >= 3 for the prefiltered B-spline).
#include <cstddef>

namespace kv {

// Second derivatives M[0..n] of the natural cubic spline through
// (X[k], Y[k]): M[0] = M[n] = 0, the inner ones from the tridiagonal system
// solved by forward elimination without pivoting (it is diagonally
// dominant).
void NaturalSpline(const long double* X, const long double* Y, std::size_t n, long double* M);
// The same for Y on the uniform grid [x0, x1].
void NaturalSplineUniform(const long double* Y, std::size_t n, long double x0, long double x1,
                          long double* M);

// The cell k (0 <= k < n) whose ends enclose x, found by bisection; outside
// the points the end cells, so that their cubics extrapolate.
std::size_t SplineCell(const long double* X, std::size_t n, long double x);
// The spline's value at x.
long double SplineValue(const long double* X, const long double* M, const long double* Y,
                        std::size_t n, long double x);
// The cubic of cell k at x (for callers that found the cell themselves).
long double SplineCellValue(const long double* X, const long double* M, const long double* Y,
                            std::size_t k, long double x);
long double SplineValueUniform(const long double* Y, const long double* M, std::size_t n,
                               long double x0, long double x1, long double x);

// The cubic B-spline basis function: |t|^3/2 - t^2 + 2/3 on [-1, 1],
// (2 - |t|)^3/6 on 1 < |t| <= 2, 0 beyond.
long double CubicBSplineBasis(long double t);
// The B-spline curve with the samples as control points; beyond the ends
// the samples are continued linearly. It approximates the samples and
// reproduces straight lines.
long double CubicBSplineValue(const long double* Y, std::size_t n, long double x0, long double x1,
                              long double x);
// The B-spline curve with control points prefiltered from the samples (a
// one-step approximation of interpolation, exact for cubics); beyond the
// ends the samples are continued by cubic extrapolation.
long double CubicBSplinePrefilteredValue(const long double* Y, std::size_t n, long double x0,
                                         long double x1, long double x);

} // namespace kv
