// The Sturm-Liouville solver layer by layer: the interval map and the mesh,
// the set-up (mesh limits, end angles, the match point, extrapolation, the
// classification of limit-point ends), the integration (Pruefer angle,
// change of scale, step control flags), the starts at singular ends, the
// search with its end ladder, and whole solves against analytic values and
// the references of gen_eigenv_ref.py (eigenv_ref.inc). The statement of the
// language is tested in tests/library/eigenv_nodes_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "numerics/EigenV.h"

namespace {

using namespace kv;

#include "eigenv_ref.inc"

constexpr long double kPi = 3.141592653589793238462643383279502884L;
const long double kInf = std::numeric_limits<long double>::infinity();

using Fn = std::function<long double(long double)>;

// Coefficients given as functions; absent ones are 0 (p, w default to 1).
struct TFunctions : TSlCoefficients {
    Fn p = [](long double) { return 1.0L; };
    Fn q = [](long double) { return 0.0L; };
    Fn w = [](long double) { return 1.0L; };
    Fn dp, u, du, ddu, v, dv, ddv;
    static long double At(const Fn& f, long double x) { return f ? f(x) : 0.0L; }
    long double CoeffP(long double x) override { return p(x); }
    long double CoeffQ(long double x) override { return q(x); }
    long double CoeffW(long double x) override { return w(x); }
    long double CoeffDP(long double x) override { return At(dp, x); }
    long double BoundU(long double x) override { return At(u, x); }
    long double BoundDU(long double x) override { return At(du, x); }
    long double BoundDDU(long double x) override { return At(ddu, x); }
    long double BoundV(long double x) override { return At(v, x); }
    long double BoundDV(long double x) override { return At(dv, x); }
    long double BoundDDV(long double x) override { return At(ddv, x); }
};

// A state for the layer tests: constants, a problem, an integration-point
// table of one piece with weight 1.
TSlState MakeState(TFunctions& c, long double a, long double b, int kind = 1)
{
    TSlState s;
    s.Coeff = &c;
    InitSolverConstants(s);
    SetProblem(s, a, b, kind, -1.0L, 1.0L, -1.0L, 1.0L, 1.0L, 0.0L, 1.0L, 0.0L);
    for (int i = 1; i <= kSlMesh; ++i) {
        s.Jay[i] = 0;
        s.Tee[i] = 1.0L;
        s.Zee[i] = 1.0L;
    }
    s.Tee[1] = -1.0L;
    return s;
}

long double Rel(long double got, long double want)
{
    return std::fabs(got - want) / std::max(1.0L, std::fabs(want));
}

// ---- interval map and mesh

TEST(EigenVMap, IntervalMapAtTheMiddleAndItsDerivative)
{
    TFunctions c;
    struct Case {
        int kind;
        long double x0; // x(0)
    };
    for (const Case& k : {Case{1, 2.5L}, Case{2, 2.0L}, Case{3, 3.0L}, Case{4, 0.0L}, Case{0, 2.5L}, Case{5, 2.5L}}) {
        TSlState s = MakeState(c, 1.0L, 4.0L, k.kind);
        long double d, x;
        MapInterval(s, 0.0L, d, x);
        EXPECT_EQ(x, k.x0) << "kind " << k.kind;
        // dx/dt against a central difference at t = 0.3.
        long double d3, x3, xm, xp, dd;
        MapInterval(s, 0.3L, d3, x3);
        MapInterval(s, 0.3L - 1e-6L, dd, xm);
        MapInterval(s, 0.3L + 1e-6L, dd, xp);
        EXPECT_NEAR(d3, (xp - xm) / 2e-6L, 1e-7L * d3) << "kind " << k.kind;
    }
    TSlState s = MakeState(c, 1.0L, 4.0L, 1);
    EXPECT_EQ(MapX(s, -1.0L), 1.0L);
    EXPECT_EQ(MapX(s, 1.0L), 4.0L);
}

TEST(EigenVMap, MeshPoints)
{
    EXPECT_EQ(MeshPoint(50), 0.0L);
    EXPECT_EQ(MeshPoint(8), -0.9534L);
    EXPECT_EQ(MeshPoint(92), 0.9534L);
    EXPECT_EQ(MeshPoint(7), -0.975L);
    EXPECT_EQ(MeshPoint(93), 0.975L);
    EXPECT_EQ(MeshPoint(1), -1.0L + 0.1L / 16384.0L);
    EXPECT_LT(std::fabs(MeshPoint(-14) + 1.0L), 1e-14L);
    EXPECT_LT(std::fabs(MeshPoint(114) - 1.0L), 1e-14L);
    EXPECT_GT(MeshPoint(-14), -1.0L);
    EXPECT_LT(MeshPoint(114), 1.0L);
    for (int i = -14; i < 114; ++i) EXPECT_LT(MeshPoint(i), MeshPoint(i + 1)) << i;
}

TEST(EigenVMap, ProblemSignsAndCopySign)
{
    TSlState s;
    SetProblem(s, 0.0L, 1.0L, 1, -1.0L, 1.0L, -1.0L, 1.0L, -2.0L, 3.0L, 0.0L, -4.0L);
    EXPECT_EQ(s.A1, 2.0L);
    EXPECT_EQ(s.A2, -3.0L);
    EXPECT_EQ(s.B1, 0.0L); // A1 = 0 with A2 < 0 keeps its signs
    EXPECT_EQ(s.B2, -4.0L);
    EXPECT_EQ(CopySign(-3.0L, 0.0L), 3.0L);
    EXPECT_EQ(CopySign(-3.0L, -0.0L), 3.0L);
    EXPECT_EQ(CopySign(3.0L, -1e-30L), -3.0L);
}

TEST(EigenVMap, BoundaryFunctions)
{
    TFunctions c;
    c.u = [](long double x) { return x * x; };
    c.du = [](long double x) { return 2.0L * x; };
    c.ddu = [](long double) { return 2.0L; };
    c.v = [](long double x) { return x; };
    c.dv = [](long double) { return 1.0L; };
    c.q = [](long double x) { return x; };
    c.p = [](long double x) { return 1.0L + x; };
    c.dp = [](long double) { return 1.0L; };
    TSlState s = MakeState(c, 0.0L, 1.0L);
    const TSlBoundary b = BoundaryFunctions(s, 0.5L);
    EXPECT_EQ(b.U, 0.25L);
    EXPECT_EQ(b.PUP, 1.5L);
    EXPECT_EQ(b.V, 0.5L);
    EXPECT_EQ(b.PVP, 1.5L);
    EXPECT_EQ(b.HU, 0.5L * 0.25L - (1.5L * 2.0L + 1.0L * 1.0L)); // q u - (p u'' + p' u')
    EXPECT_EQ(b.HV, 0.5L * 0.5L - 1.0L);
    // u = x^2, p = 1, q = 0: p u' = 2x and -(p u')' + q u = -2.
    TFunctions c2;
    c2.u = c.u;
    c2.du = c.du;
    c2.ddu = c.ddu;
    TSlState s2 = MakeState(c2, 0.0L, 1.0L);
    const TSlBoundary b2 = BoundaryFunctions(s2, 0.3L);
    EXPECT_EQ(b2.PUP, 0.6L);
    EXPECT_EQ(b2.HU, -2.0L);
}

// ---- set-up

TEST(EigenVSetup, RegularMeshAndStart)
{
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, kPi);
    TSlMesh m;
    TabulateMesh(s, m, 1, 1);
    EXPECT_EQ(m.First, 1);
    EXPECT_EQ(m.Last, 98);
    EXPECT_EQ(m.TLimitA, -1.0L);
    EXPECT_EQ(m.TLimitB, 1.0L);
    EXPECT_EQ(m.X[50], kPi / 2.0L);
    EXPECT_EQ(m.X[100], 0.0L);
    // The ballpark of the lowest eigenvalue of -y'' = lambda y on (0, pi).
    const TSlBallpark bp = BallparkEigenvalue(s, m, kPi, false, m.QWMax, false);
    EXPECT_TRUE(bp.Ok);
    EXPECT_EQ(bp.Ballpark, 1.0L); // (T / (b - a))^2
    int ca = 1, cb = 1;
    const TSlStart st = StartValues(s, m, ca, cb, 0.0L, 0.0L, bp, bp.Info, false, 0.0L);
    EXPECT_EQ(st.AA, -1.0L);
    EXPECT_EQ(st.BB, 1.0L);
    EXPECT_EQ(st.Alfa, 0.0L); // y(0) = 0
    EXPECT_EQ(st.Beta, kPi);  // y(pi) = 0, before the reflection of singular ends
}

TEST(EigenVSetup, SweepStopsWhereTheCoefficientsAreUnusable)
{
    // w vanishes for x < 0.2 and beyond 0.7 on (0, 1).
    TFunctions c;
    c.w = [](long double x) { return x < 0.2L || x > 0.7L ? 0.0L : 1.0L; };
    TSlState s = MakeState(c, 0.0L, 1.0L);
    TSlMesh m;
    TabulateMesh(s, m, 6, 6);
    // The first point with w <= 1e-12 is FirstMesh on the left, the one
    // before it LastMesh on the right.
    EXPECT_LT(MapX(s, MeshPoint(m.First)), 0.2L);
    EXPECT_GE(MapX(s, MeshPoint(m.First + 1)), 0.2L);
    EXPECT_LE(MapX(s, MeshPoint(m.Last)), 0.7L);
    EXPECT_GT(MapX(s, MeshPoint(m.Last + 1)), 0.7L);
    EXPECT_EQ(m.TLimitA, MeshPoint(m.First));
    EXPECT_EQ(m.TLimitB, MeshPoint(m.Last + 1));
    // A coefficient above 1e17 near a limit-point end stops it too.
    TFunctions c2;
    c2.q = [](long double x) { return 1.0L / (x * x * x * x); };
    TSlState s2 = MakeState(c2, 0.0L, 1.0L);
    TSlMesh m2;
    TabulateMesh(s2, m2, 6, 1);
    EXPECT_GT(c2.q(MapX(s2, MeshPoint(m2.First))), 1e17L);
    EXPECT_LE(c2.q(MapX(s2, MeshPoint(m2.First + 1))), 1e17L);
    EXPECT_EQ(m2.Last, 98);
}

TEST(EigenVSetup, BoundaryAngles)
{
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, 1.0L);
    int flag;
    long double d, t = -1.0L;
    EXPECT_EQ(BoundaryAngle(s, 0.0L, t, 1.0L, false, -1.0L, 1.0L, 0.0L, 1.0L, d, flag), kPi / 2.0L); // A1 = 0
    EXPECT_EQ(BoundaryAngle(s, 0.0L, t, 1.0L, false, -1.0L, 1.0L, 1.0L, 0.0L, d, flag), 0.0L);
    EXPECT_EQ(BoundaryAngle(s, 0.0L, t, 1.0L, false, -1.0L, 1.0L, 1.0L, 1.0L, d, flag), 3.0L * kPi / 4.0L);
    t = 1.0L;
    EXPECT_EQ(BoundaryAngle(s, 1.0L, t, 1.0L, false, -1.0L, 1.0L, 1.0L, 0.0L, d, flag), kPi);
    EXPECT_EQ(BoundaryAngle(s, 1.0L, t, 1.0L, false, -1.0L, 1.0L, -1.0L, 1.0L, d, flag), kPi / 4.0L);
    EXPECT_EQ(flag, 1);
}

TEST(EigenVSetup, AngleNearAnInfiniteEnd)
{
    // q = x^2 at +infinity: p (lambda w - q) < 0 grows without bound; the
    // angle extrapolates to 0 there, the start moves to the first sample.
    TFunctions c;
    c.q = [](long double x) { return x * x; };
    TSlState s = MakeState(c, -kInf, kInf, 4);
    long double t = 0.99L, d;
    int flag;
    const long double a = SingularEndAngle(s, 1.0L, t, 1.0L, d, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(a, 0.0L, 1e-4L);
    EXPECT_EQ(t, 0.99L);
    // Coefficients that never turn oscillatory towards the end: flag 5.
    TFunctions c2;
    c2.q = [](long double) { return -1.0L; };
    TSlState s2 = MakeState(c2, -kInf, kInf, 4);
    t = 0.99L;
    SingularEndAngle(s2, 1.0L, t, 1.0L, d, flag);
    EXPECT_EQ(flag, 5);
}

TEST(EigenVSetup, MatchPoint)
{
    TFunctions c;
    c.q = [](long double x) { return x; };
    TSlState s = MakeState(c, -1.0L, 1.0L);
    TSlMesh m;
    TabulateMesh(s, m, 1, 1);
    int imid = 50;
    long double tmid = 0.25L;
    ChooseMatchPoint(m, -5.0L, imid, tmid); // lambda below q/w everywhere
    EXPECT_EQ(imid, 50);
    EXPECT_EQ(tmid, 0.25L);
    ChooseMatchPoint(m, -0.5L, imid, tmid); // lambda w - q > 0 only for x < -0.5
    EXPECT_LT(MapX(s, tmid), -0.5L);
    EXPECT_EQ(tmid, MeshPoint(imid));
    EXPECT_GT(MapX(s, MeshPoint(imid + 1)), -0.5L - 0.05L);
}

TEST(EigenVSetup, ExtrapolateTable)
{
    // A cubic is reproduced exactly (order 3: up to five terms).
    const long double x[5] = {0.1L, 0.2L, 0.4L, 0.5L, 0.8L};
    long double y[5];
    auto f = [](long double t) { return 2.0L - t + 3.0L * t * t - t * t * t; };
    for (int i = 0; i < 5; ++i) y[i] = f(x[i]);
    long double err;
    EXPECT_NEAR(ExtrapolateTable(5, x, y, 3, 1e-5L, 0.0L, err), 2.0L, 1e-15L);
    EXPECT_LT(std::fabs(err), 1e-15L);
    EXPECT_NEAR(ExtrapolateTable(5, x, y, 3, 1e-5L, 1.0L, err), f(1.0L), 1e-14L);
    // A smooth function: the error estimate bounds the error.
    for (int i = 0; i < 5; ++i) y[i] = std::exp(x[i]);
    const long double e0 = ExtrapolateTable(5, x, y, 3, 1e-12L, 0.0L, err);
    EXPECT_LE(std::fabs(e0 - 1.0L), 2.0L * std::fabs(err));
}

TEST(EigenVSetup, LimitPointClassification)
{
    // q = cos(x)^2 on (0, infinity): p q does not tend to a limit, the end
    // is bad (class 8) and the bound stays.
    TFunctions c;
    c.q = [](long double x) { return std::cos(x) * std::cos(x); };
    TSlState s = MakeState(c, 0.0L, kInf, 2);
    TSlMesh m;
    TabulateMesh(s, m, 1, 6);
    int cls = 6;
    long double bound = 0.0L;
    ClassifyEndpoint(s, m, 1, cls, bound);
    EXPECT_EQ(cls, 8);
    EXPECT_EQ(bound, 1e19L);
    // q = 1 + 1/(1 + x) at infinity: p q / p w tends to 1, the lower bound
    // of the continuous spectrum.
    TFunctions c2;
    c2.q = [](long double x) { return 1.0L + 1.0L / (1.0L + x); };
    TSlState s2 = MakeState(c2, 0.0L, kInf, 2);
    TSlMesh m2;
    TabulateMesh(s2, m2, 1, 6);
    cls = 6;
    ClassifyEndpoint(s2, m2, 1, cls, bound);
    EXPECT_EQ(cls, 6);
    EXPECT_NEAR(bound, 1.0L, 1e-3L);
}

// ---- integration

TEST(EigenVIntegrate, AngleAdvancesByK)
{
    // p = w = 1, q = 0, lambda = k^2 on (0, pi): theta advances by k pi.
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, kPi);
    for (int k = 1; k <= 4; ++k) {
        s.Eig = k * k;
        long double Y[3], E[3] = {0.0L, 0.0L, 0.0L};
        int flag = 1;
        IntegrateAngle(s, -1.0L, 1.0L, 0.0L, 0.0L, Y, E, 1e-12L, flag);
        EXPECT_EQ(flag, 1);
        EXPECT_NEAR(Y[0], k * kPi, 1e-12L) << k;
        // The global error estimate is of the size of the error.
        EXPECT_LT(std::fabs(Y[0] - k * kPi), 100.0L * std::fabs(E[0]) + 1e-16L) << k;
    }
}

TEST(EigenVIntegrate, ErrorIsCarriedOverPieces)
{
    // The same integration in seven pieces with weights: the angle agrees
    // and the error estimate still covers the whole way.
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, kPi);
    s.Eig = 9.0L;
    long double one[3], e1[3] = {0.0L, 0.0L, 0.0L};
    int flag = 1;
    IntegrateAngle(s, -1.0L, 1.0L, 0.0L, 0.0L, one, e1, 1e-6L, flag);
    const long double cuts[] = {-1.0L, -0.7L, -0.4L, -0.1L, 0.2L, 0.5L, 0.8L, 1.0L};
    for (int i = 1; i <= 8; ++i) {
        s.Tee[i] = cuts[i - 1];
        s.Zee[i] = 0.5L + 0.25L * static_cast<long double>(i);
    }
    long double many[3], e2[3] = {0.0L, 0.0L, 0.0L};
    IntegrateAngle(s, -1.0L, 1.0L, 0.0L, 0.0L, many, e2, 1e-6L, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(many[0], 3.0L * kPi, 1e-5L);
    EXPECT_GT(std::fabs(e2[0]), 0.05L * std::fabs(many[0] - 3.0L * kPi));
    EXPECT_EQ(s.CoeffScale, 1.0L);
}

TEST(EigenVIntegrate, ChangeOfScale)
{
    TSlState s;
    InitSolverConstants(s);
    const long double y[3] = {2.0L, 0.7L, -0.3L};
    long double z[3], back[3], e[3] = {1.0L, 1.0L, 1.0L}, eb[3];
    RescaleAngle(s, y, 1.0L, z);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(z[i], y[i], 1e-18L);
    for (long double c : {0.1L, 0.5L, 3.0L, 100.0L}) {
        for (long double th : {-5.0L, -0.3L, 0.0L, 0.7L, 1.6L, 2.9L, 10.0L}) {
            const long double yy[3] = {th, 0.7L, -0.3L};
            RescaleAngle(s, yy, c, z);
            UnscaleAngle(s, z, e, c, back, eb);
            EXPECT_NEAR(back[0], th, 1e-16L * (1.0L + std::fabs(th))) << c << " " << th;
            EXPECT_NEAR(back[1], 0.7L, 1e-15L) << c << " " << th;
            EXPECT_NEAR(back[2], -0.3L, 1e-15L) << c << " " << th;
            // The angle stays in the same multiple of pi.
            EXPECT_EQ(std::floor(z[0] / kPi), std::floor(th / kPi)) << c << " " << th;
        }
    }
    // At k pi + pi/4 the first branch, at k pi + 3 pi/4 the third: both give
    // arctan(c tan r) with the multiple of pi kept.
    const long double a[3] = {kPi + kPi / 4.0L, 1.0L, 0.0L};
    RescaleAngle(s, a, 2.0L, z);
    EXPECT_NEAR(z[0], kPi + std::atan(2.0L), 1e-17L);
    const long double b[3] = {kPi + 3.0L * kPi / 4.0L, 1.0L, 0.0L};
    RescaleAngle(s, b, 2.0L, z);
    EXPECT_NEAR(z[0], 2.0L * kPi - std::atan(2.0L), 1e-17L);
}

TEST(EigenVIntegrate, StepControlFlags)
{
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, 1.0L);
    s.Eig = 1.0L;
    s.Ind = 1;
    long double y[3] = {0.0L, 0.0L, 0.0L}, e[3] = {0.0L, 0.0L, 0.0L};
    TRkfWork w;
    long double t = 0.5L;
    int flag = 1;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 0.5L, 1e-8L, 1e-8L, flag, e, w);
    EXPECT_EQ(flag, 2); // a start with t = tout
    flag = 2;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 0.5L, 1e-8L, 1e-8L, flag, e, w);
    EXPECT_EQ(flag, 7); // a continuation with t = tout
    flag = 1;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 0.9L, -1.0L, 1e-8L, flag, e, w);
    EXPECT_EQ(flag, 7); // a negative error
    flag = 9;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 0.9L, 1e-8L, 1e-8L, flag, e, w);
    EXPECT_EQ(flag, 7); // a flag outside +-1..7
    // A relative error of 0 is raised to the least one without a flag; with
    // an absolute error of 0 too the vanishing components make the error
    // test impossible.
    w.Clear();
    flag = 1;
    t = -1.0L;
    y[0] = y[1] = y[2] = 0.0L;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 1.0L, 0.0L, 1e-10L, flag, e, w);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(t, 1.0L);
    EXPECT_NEAR(y[0], 1.0L, 1e-15L); // theta' = (b - a)/2 for lambda = 1
    w.Clear();
    flag = 1;
    t = -1.0L;
    y[0] = y[1] = y[2] = 0.0L;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 1.0L, 0.0L, 0.0L, flag, e, w);
    EXPECT_EQ(flag, 4);
    // One-step mode stops after a step.
    w.Clear();
    flag = -1;
    t = -1.0L;
    y[0] = y[1] = y[2] = 0.0L;
    s.Eig = 30.0L;
    RkfIntegrate(s, &PrueferRhs, 3, y, t, 1.0L, 1e-10L, 1e-10L, flag, e, w);
    EXPECT_EQ(flag, -2);
    EXPECT_GT(t, -1.0L);
    EXPECT_LT(t, 1.0L);
    // Coefficients that are no numbers end the integration with flag 5.
    TFunctions bad;
    bad.q = [](long double) { return std::numeric_limits<long double>::quiet_NaN(); };
    TSlState sb = MakeState(bad, 0.0L, 1.0L);
    w.Clear();
    flag = 1;
    t = -1.0L;
    y[0] = y[1] = y[2] = 0.0L;
    RkfIntegrate(sb, &PrueferRhs, 3, y, t, 1.0L, 1e-8L, 1e-8L, flag, e, w);
    EXPECT_GE(flag, 4);
}

// ---- starts at singular ends

TEST(EigenVStarts, AnglesRelativeToBoundaryFunctions)
{
    TSlState s;
    InitSolverConstants(s);
    long double th = 1.0L;
    CountLcoZeros(s, 0.5L, th); // an empty zero list
    EXPECT_EQ(th, 1.0L);
    NormaliseAngle(s, th, 0.5L, 2.0L);
    EXPECT_EQ(th, 1.0L);
    th = 5.0L;
    NormaliseAngle(s, th, 0.5L, 0.5L + kPi);
    EXPECT_NEAR(th, 5.0L - kPi, 1e-18L);
    th = -4.0L;
    NormaliseAngle(s, th, 0.5L, 0.5L + kPi);
    EXPECT_NEAR(th, -4.0L + 2.0L * kPi, 1e-17L);

    TSlBoundary b; // u = 1, p u' = 0, v = 0.3, p v' = 1: [u, v] = 1
    b.U = 1.0L;
    b.V = 0.3L;
    b.PVP = 1.0L;
    const long double thu = kPi / 2.0L + 2.0L * kPi, thv = 0.29L + 2.0L * kPi + kPi / 2.0L;
    EXPECT_EQ(LcAngleToPruefer(s, b, thu, thv, 0.0L), thu);
    // A phi just above 0 gives an angle just below theta_u, never a
    // multiple of pi away.
    for (long double phi : {1e-18L, 1e-12L, 1e-6L}) {
        const long double a = LcAngleToPruefer(s, b, thu, thv, phi);
        EXPECT_LE(a, thu) << phi;
        EXPECT_GT(a, thu - 1e-5L) << phi;
        const long double a2 = LcAngleToPruefer(s, b, thu, thv, -phi);
        EXPECT_GE(a2, thu) << phi;
        EXPECT_LT(a2, thu + 1e-5L) << phi;
    }
    // In general the angle of u cos(phi) + v sin(phi).
    const long double phi = 0.8L;
    const long double a = LcAngleToPruefer(s, b, thu, thv, phi);
    const long double y = std::cos(phi) + 0.3L * std::sin(phi), pyp = std::sin(phi);
    EXPECT_NEAR(std::tan(a), y / pyp, 1e-15L);
}

TEST(EigenVStarts, WeaklyRegularStartSamplesNearTheEnd)
{
    // p = sqrt(x), w = 1/sqrt(x) on (0, 1): with s = 2 sqrt(x) the equation
    // is -y'' = lambda y in s, so theta(x) = arctan(tan(k s) / k).
    TFunctions c;
    c.p = [](long double x) { return std::sqrt(x); };
    c.w = [](long double x) { return 1.0L / std::sqrt(x); };
    for (bool left : {true, false}) {
        TSlState s = MakeState(c, 0.0L, 1.0L);
        const long double k = kPi / 2.0L;
        s.Eig = k * k;
        long double Y[3], E[3] = {0.0L, 0.0L, 0.0L};
        const long double t0 = left ? -1.0L : 1.0L, t1 = 0.0L;
        // At the right end (x = 1) the start is regular in fact; the
        // procedure must still reach the same angle.
        const long double th0 = left ? 0.0L : kPi / 2.0L;
        EXPECT_EQ(StartWeaklyRegular(s, t0, th0, 0.0L, t1, 1e-12L, Y, E), 1);
        const int side = left ? 1 : 2;
        EXPECT_EQ(s.TT[side][2], left ? -0.99999L : 0.99999L);
        const long double sx = 2.0L * std::sqrt(0.5L);
        if (left) {
            EXPECT_NEAR(Y[0], std::atan2(std::sin(k * sx), k * std::cos(k * sx)), 1e-8L);
        } else {
            // y = cos(k (2 - s)): theta = atan2(y, p y') with p y' = k sin(k (2 - s)).
            const long double r = 2.0L - sx;
            long double want = std::atan2(std::cos(k * r), k * std::sin(k * r));
            while (want < Y[0] - kPi / 2.0L) want += kPi;
            EXPECT_NEAR(std::fmod(Y[0] - want, kPi), 0.0L, 1e-8L);
        }
    }
}

// ---- the search

TEST(EigenVSearch, EndLadder)
{
    struct Case {
        long double t;
        bool out;
        long double want;
    };
    for (const Case& c : {Case{-0.99L, true, -0.999L}, Case{-0.99L, false, -0.95L}, Case{-0.995L, true, -0.999L},
                          Case{-0.995L, false, -0.99L}, Case{0.9999999L, true, 1.0L}, Case{0.75L, false, 0.7L},
                          Case{0.3L, false, 0.999999L}, Case{1.0L, false, 0.999999L}})
        EXPECT_EQ(MoveEnd(c.t, c.out), c.want) << c.t << " " << c.out;
}

TEST(EigenVSearch, InvalidProblemAndBadEnd)
{
    TFunctions c;
    TSlState s;
    TSlSearch q;
    q.A = 1.0L;
    q.B = 1.0L;
    q.Eig = 0.0L;
    SturmLiouvilleSearch(s, c, q);
    EXPECT_EQ(q.Flag, 0);
    EXPECT_EQ(q.Eig, 0.0L);
    q.A = 0.0L;
    q.B = 1.0L;
    q.PIndA = 0.0L; // the indicators must not vanish
    SturmLiouvilleSearch(s, c, q);
    EXPECT_EQ(q.Flag, 0);
    // q = cos(x)^2 on (0, infinity): an end of class 8.
    TFunctions bad;
    bad.q = [](long double x) { return std::cos(x) * std::cos(x); };
    TSlProblem p;
    p.A = 0.0L;
    p.B = kInf;
    p.ClassB = 6;
    TSlSolution out;
    SolveSturmLiouville(s, bad, p, out);
    EXPECT_EQ(out.Flag, 15);
    EXPECT_TRUE(out.F.X.empty());
}

// ---- whole solves

struct TProblemCase {
    const char* name;
    std::function<void(TFunctions&, TSlProblem&)> set;
    std::function<long double(int)> want;
    long double tol;
};

std::vector<TProblemCase> Problems()
{
    auto sine = [](long double a1, long double a2, long double b1, long double b2) {
        return [=](TFunctions&, TSlProblem& p) {
            p.A = 0.0L;
            p.B = kPi;
            p.A1 = a1;
            p.A2 = a2;
            p.B1 = b1;
            p.B2 = b2;
        };
    };
    auto mathieu = [](long double a1, long double a2) {
        return [=](TFunctions& c, TSlProblem& p) {
            c.q = [](long double x) { return 2.0L * std::cos(2.0L * x); };
            p.A = 0.0L;
            p.B = kPi;
            p.A1 = p.B1 = a1;
            p.A2 = p.B2 = a2;
        };
    };
    return {
        {"Dirichlet", sine(1.0L, 0.0L, 1.0L, 0.0L), [](int k) { return (k + 1.0L) * (k + 1.0L); }, 1e-8L},
        {"Neumann", sine(0.0L, 1.0L, 0.0L, 1.0L), [](int k) { return 1.0L * k * k; }, 1e-8L},
        {"mixed", sine(1.0L, 0.0L, 0.0L, 1.0L), [](int k) { return (k + 0.5L) * (k + 0.5L); }, 1e-8L},
        {"Mathieu Dirichlet", mathieu(1.0L, 0.0L), [](int k) { return kMathieuDirichlet[k]; }, 1e-8L},
        {"Mathieu Neumann", mathieu(0.0L, 1.0L), [](int k) { return kMathieuNeumann[k]; }, 1e-8L},
        {"Airy",
         [](TFunctions& c, TSlProblem& p) {
             c.q = [](long double x) { return x; };
             p.A = 0.0L;
             p.B = kInf;
             p.ClassB = 6;
         },
         [](int k) { return kAiry[k]; }, 1e-6L},
        {"oscillator",
         [](TFunctions& c, TSlProblem& p) {
             c.q = [](long double x) { return x * x; };
             p.A = -kInf;
             p.B = kInf;
             p.ClassA = p.ClassB = 6;
         },
         [](int k) { return 2.0L * k + 1.0L; }, 1e-6L},
        {"Legendre",
         [](TFunctions& c, TSlProblem& p) {
             c.p = [](long double x) { return 1.0L - x * x; };
             c.dp = [](long double x) { return -2.0L * x; };
             c.u = [](long double) { return 1.0L; };
             c.v = [](long double x) { return 0.5L * std::log((1.0L + x) / (1.0L - x)); };
             c.dv = [](long double x) { return 1.0L / (1.0L - x * x); };
             c.ddv = [](long double x) { return 2.0L * x / ((1.0L - x * x) * (1.0L - x * x)); };
             p.A = -1.0L;
             p.B = 1.0L;
             p.ClassA = p.ClassB = 3;
         },
         [](int k) { return k * (k + 1.0L); }, 1e-6L},
        {"Bessel",
         [](TFunctions& c, TSlProblem& p) {
             c.q = [](long double x) { return -1.0L / (4.0L * x * x); };
             c.u = [](long double x) { return std::sqrt(x); };
             c.du = [](long double x) { return 0.5L / std::sqrt(x); };
             c.ddu = [](long double x) { return -0.25L / (x * std::sqrt(x)); };
             c.v = [](long double x) { return std::sqrt(x) * std::log(x); };
             c.dv = [](long double x) { return (0.5L * std::log(x) + 1.0L) / std::sqrt(x); };
             c.ddv = [](long double x) { return -0.25L * std::log(x) / (x * std::sqrt(x)); };
             p.A = 0.0L;
             p.B = 1.0L;
             p.ClassA = 3;
         },
         [](int k) { return kBessel[k]; }, 1e-6L},
        {"weakly regular",
         [](TFunctions& c, TSlProblem& p) {
             c.p = [](long double x) { return std::sqrt(x); };
             c.w = [](long double x) { return 1.0L / std::sqrt(x); };
             p.A = 0.0L;
             p.B = 1.0L;
             p.ClassA = 2;
         },
         [](int k) { return (k + 1.0L) * (k + 1.0L) * kPi * kPi / 4.0L; }, 1e-6L},
        {"limit circle oscillatory",
         [](TFunctions& c, TSlProblem& p) {
             c.q = [](long double x) { return -1.25L / (x * x); };
             c.u = [](long double x) { return std::sqrt(x) * std::cos(std::log(x)); };
             c.du = [](long double x) { return (0.5L * std::cos(std::log(x)) - std::sin(std::log(x))) / std::sqrt(x); };
             c.ddu = [](long double x) { return -1.25L * std::cos(std::log(x)) / (x * std::sqrt(x)); };
             c.v = [](long double x) { return std::sqrt(x) * std::sin(std::log(x)); };
             c.dv = [](long double x) { return (0.5L * std::sin(std::log(x)) + std::cos(std::log(x))) / std::sqrt(x); };
             c.ddv = [](long double x) { return -1.25L * std::sin(std::log(x)) / (x * std::sqrt(x)); };
             p.A = 0.0L;
             p.B = 1.0L;
             p.ClassA = 4;
         },
         [](int k) { return kOscillatory[k]; }, 1e-6L},
    };
}

TEST(EigenVSolve, EigenvaluesAgainstReferences)
{
    for (const TProblemCase& pc : Problems()) {
        for (int k : {0, 1, 4}) {
            TFunctions c;
            TSlProblem p;
            pc.set(c, p);
            p.K = k;
            TSlState s;
            TSlSolution out;
            SolveSturmLiouville(s, c, p, out);
            const long double want = pc.want(k);
            EXPECT_TRUE(out.Flag == 1 || out.Flag == 2) << pc.name << " k=" << k << " flag " << out.Flag;
            EXPECT_LE(Rel(out.Lambda, want), pc.tol) << pc.name << " k=" << k << ": " << static_cast<double>(out.Lambda);
            EXPECT_LE(out.ErrorEstimate, pc.tol) << pc.name << " k=" << k;
            EXPECT_FALSE(out.F.X.empty()) << pc.name << " k=" << k;
        }
    }
}

TEST(EigenVSolve, ZeroEigenvalueIsFound)
{
    // Neumann ends: lambda_0 = 0 exactly, told apart from a failure by the
    // status.
    TFunctions c;
    TSlProblem p;
    p.A = 0.0L;
    p.B = kPi;
    p.A1 = p.B1 = 0.0L;
    p.A2 = p.B2 = 1.0L;
    TSlState s;
    TSlSolution out;
    SolveSturmLiouville(s, c, p, out);
    EXPECT_TRUE(out.Flag == 1 || out.Flag == 2);
    EXPECT_LT(std::fabs(out.Lambda), 1e-12L);
    EXPECT_LT(out.ErrorEstimate, 1e-12L);
    // The eigenfunction is a constant of weighted norm 1.
    for (long double u : out.F.U) EXPECT_NEAR(std::fabs(u), 1.0L / std::sqrt(kPi), 1e-8L);
}

TEST(EigenVSolve, EigenfunctionShape)
{
    for (int k : {0, 2, 5}) {
        TFunctions c;
        TSlProblem p;
        p.A = 0.0L;
        p.B = kPi;
        p.K = k;
        TSlState s;
        TSlSolution out;
        SolveSturmLiouville(s, c, p, out);
        const TSlEigenfunction& f = out.F;
        ASSERT_GT(f.X.size(), 10u);
        EXPECT_LE(f.X.size(), 600u);
        // The sign of the whole function is free.
        const long double sign = f.U[f.U.size() / 3] * std::sin((k + 1) * f.X[f.X.size() / 3]) > 0.0L ? 1.0L : -1.0L;
        int zeros = 0;
        for (size_t i = 0; i < f.X.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(f.X[i - 1], f.X[i]);
                if ((f.U[i - 1] > 0.0L) != (f.U[i] > 0.0L)) ++zeros;
            }
            const long double want = std::sqrt(2.0L / kPi) * std::sin((k + 1) * f.X[i]);
            EXPECT_NEAR(sign * f.U[i], want, 1e-7L) << k << " at " << static_cast<double>(f.X[i]);
            EXPECT_NEAR(f.Rho[i] * std::sin(f.Theta[i]), f.U[i], 1e-15L);
        }
        EXPECT_EQ(zeros, k);
        EXPECT_GT(f.X.front(), 0.0L);
        EXPECT_LT(f.X.back(), kPi);
    }
}

TEST(EigenVSolve, EigenfunctionMeshAndTrim)
{
    TFunctions c;
    TSlState s = MakeState(c, 0.0L, kPi);
    std::vector<long double> t = EigenfunctionMesh(s, 25.0L);
    ASSERT_GT(t.size(), 2u);
    EXPECT_LE(t.size(), 600u);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]);
    EXPECT_GE(t.front(), -0.9999999L);
    EXPECT_LE(t.back(), 0.9999999L);
    // The points nearest 0 sit at -1e-7 and 1e-7.
    size_t mid = 0;
    while (mid < t.size() && t[mid] < 0.0L) ++mid;
    EXPECT_EQ(t[mid - 1], -1e-7L);
    EXPECT_EQ(t[mid], 1e-7L);
    // A singular end keeps points only inside -0.995..
    s.AA = -0.9999L;
    s.BB = 1.0L;
    std::vector<long double> u = t;
    TrimMesh(s, 6, 1, u);
    for (long double v : u) EXPECT_GT(v, -0.995L);
    EXPECT_EQ(u.back(), t.back());
}

} // namespace
