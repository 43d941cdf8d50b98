// The solver's constants, the problem record, the interval map, the mesh,
// the boundary functions of limit-circle ends and the zero list of an
// oscillatory end's u.
#include <cmath>
#include <limits>

#include "numerics/EigenV.h"

namespace kv {

// MeshPoint, RoundoffAt and the tolerances rely on the 64-bit significand, whose spacing at 1 is
// 2^-63. A platform where long double is a plain double stops here at compile time.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

void InitSolverConstants(TSlState& s)
{
    s.Pi = 4.0L * std::atan(1.0L);
    s.TwoPi = 2.0L * s.Pi;
    s.HalfPi = 0.5L * s.Pi;
    // The spacing of 80-bit reals at 1, raised to 1e-12: the tolerances of
    // the search are not tuned for a finer roundoff.
    long double u = std::ldexp(1.0L, -63);
    if (u <= 1e-12L) u = 1e-12L;
    s.Roundoff = u;
    // A scale of 1 means unscaled coefficients. IntegratePiecewise changes it for a piece and puts
    // 1 back.
    s.CoeffScale = 1.0L;
}

// Each pair of end coefficients is turned so that its first member is not negative, which keeps
// the ratio: (-1, 2) becomes (1, -2). A first member of zero leaves the sign of the second alone.
void SetProblem(TSlState& s, long double a, long double b, int intervalKind, long double pIndA,
                long double qIndA, long double pIndB, long double qIndB, long double a1, long double a2,
                long double b1, long double b2)
{
    s.A = a;
    s.B = b;
    s.IntervalKind = intervalKind;
    s.PIndA = pIndA;
    s.QIndA = qIndA;
    s.PIndB = pIndB;
    s.QIndB = qIndB;
    s.A1 = a1;
    s.A2 = a2;
    s.B1 = b1;
    s.B2 = b2;
    if (s.A1 < 0.0L) {
        s.A1 = -s.A1;
        s.A2 = -s.A2;
    }
    if (s.B1 < 0.0L) {
        s.B1 = -s.B1;
        s.B2 = -s.B2;
    }
}

// Kinds 2, 3 and 4 reach infinity at t = 1, at t = -1 and at both; there d is zero, so callers
// stay inside. In kind 2, t = 0 gives x = A + 1; in kind 4, t = 0.5 gives x = 1 and dxdt = 4.
void MapInterval(const TSlState& s, long double t, long double& dxdt, long double& x)
{
    switch (s.IntervalKind) {
    case 2: {
        const long double d = 1.0L - t;
        dxdt = 2.0L / (d * d);
        x = s.A + (1.0L + t) / d;
        return;
    }
    case 3: {
        const long double d = 1.0L + t;
        dxdt = 2.0L / (d * d);
        x = s.B - (1.0L - t) / d;
        return;
    }
    case 4: {
        const long double d = 1.0L - std::fabs(t);
        dxdt = 1.0L / (d * d);
        x = t / d;
        return;
    }
    default:
        dxdt = (s.B - s.A) * 0.5L;
        x = ((s.B - s.A) * t + (s.B + s.A)) * 0.5L;
        return;
    }
}

long double MeshPoint(int i)
{
    // 0.1 / 4^n, exactly the division of the rule.
    if (i < 8) return -1.0L + 0.1L / std::ldexp(1.0L, 2 * (8 - i));
    if (i > 92) return 1.0L - 0.1L / std::ldexp(1.0L, 2 * (i - 92));
    return static_cast<long double>(i - 50) * 0.0227L;
}

// A y of minus zero counts as positive here, unlike in std::copysign.
long double CopySign(long double x, long double y)
{
    const long double a = std::fabs(x);
    return y >= 0.0L ? a : -a;
}

TSlBoundary BoundaryFunctions(TSlState& s, long double x)
{
    TSlCoefficients& c = *s.Coeff;
    TSlBoundary b;
    b.U = c.BoundU(x);
    b.PUP = c.CoeffP(x) * c.BoundDU(x);
    b.V = c.BoundV(x);
    b.PVP = c.CoeffP(x) * c.BoundDV(x);
    {
        const long double p = c.CoeffP(x), dp = c.CoeffDP(x);
        const long double q = c.CoeffQ(x), u = c.BoundU(x);
        const long double du = c.BoundDU(x), ddu = c.BoundDDU(x);
        // This is -(p u')' + q u, with the derivative of the product written out through p' and
        // u''.
        b.HU = q * u - (p * ddu + dp * du);
    }
    {
        const long double p = c.CoeffP(x), dp = c.CoeffDP(x);
        const long double q = c.CoeffQ(x), v = c.BoundV(x);
        const long double dv = c.BoundDV(x), ddv = c.BoundDDV(x);
        b.HV = q * v - (p * ddv + dp * dv);
    }
    return b;
}

// XT takes the mesh points at odd indices and their midpoints at even ones, so mesh point i sits
// at 2i - 1. X is read from 1 to 100.
void BuildLcoZeroList(TSlState& s, int first, int last, const long double* X)
{
    for (int i = 1; i <= 99; ++i) {
        s.XT[2 * i - 1] = X[i];
        s.XT[2 * i] = (X[i] + X[i + 1]) / 2.0L;
    }
    s.XT[199] = X[100];
    int n = 0;
    long double u1 = 0.0L, pup1 = 0.0L;
    for (int j = 2 * first - 1; j <= 2 * last - 1; ++j) {
        if (j < 1 || j > 199) continue;
        const TSlBoundary b = BoundaryFunctions(s, s.XT[j]);
        // Just the upward crossings count, and j - 1 is the last point where u was still negative.
        // With u1 starting at 0, the first point can't record one.
        if (u1 < 0.0L && b.U > 0.0L && pup1 > 0.0L && n < kSlMesh) s.LcoZeros[++n] = j - 1;
        u1 = b.U;
        pup1 = b.PUP;
    }
    s.LcoZeroCount = n;
}

} // namespace kv
