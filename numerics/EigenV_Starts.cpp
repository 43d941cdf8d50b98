// Starts at ends where the Pruefer equations cannot be integrated from the
// end itself: weakly regular ends, and limit-circle ends where the angle is
// first measured against the boundary functions u, v and converted to the
// ordinary Pruefer angle a little inside the interval.
#include <algorithm>
#include <cmath>

#include "numerics/EigenV.h"

namespace kv {

namespace {

// |t| of the first sample point: at a weakly regular end t itself is
// integrated (as a function of the angle), which keeps about 1e-11 of
// absolute accuracy in t, so the point stays 1e-5 from the end; at a
// limit-circle end the angle relative to u, v is the variable, and a point
// 1e-10 from the end keeps the first-order error of the end's rate small.
constexpr long double kWeaklyRegularStart = 0.99999L;
constexpr long double kLimitCircleStart = 0.9999999999L;
constexpr int kMaxCorrections = 100;             // passes of the end-angle corrections
constexpr int kMaxOscillatorySteps = 20000;      // one-step calls of an oscillatory start

// The rate y'(1) of F at (t, y) in the mode ind.
long double Rate(TSlState& s, TSlRhs F, int ind, long double u, const long double* y)
{
    s.Ind = ind;
    long double yp[3] = {0.0L, 0.0L, 0.0L};
    long double yy[3] = {y[0], y[1], y[2]};
    F(s, u, yy, yp);
    return yp[0];
}

// The correction of the first sample from the rates at the end (ff[1]) and
// at the samples (ff[2..5]), spacing h, by the backward-difference formula.
long double Correction(const long double* ff, long double h)
{
    long double df[5];
    for (int i = 1; i <= 4; ++i) df[i] = ff[i + 1] - ff[i];
    const long double d2 = df[4] - df[3];
    const long double d3 = df[4] - 2.0L * df[3] + df[2];
    const long double d4 = df[4] - 3.0L * df[3] + 3.0L * df[2] - df[1];
    return h * (ff[5] - 3.5L * df[4] + 53.0L * d2 / 12.0L - 55.0L * d3 / 24.0L + 251.0L * d4 / 720.0L);
}

// One RkfIntegrate call repeated while it reports too much work (at most
// tries times). Returns its last flag.
int IntegrateRetrying(TSlState& s, TSlRhs F, long double* Y, long double& t, long double tout, long double tol,
                      int& kflag, long double* E, TRkfWork& w, int tries)
{
    for (int n = 0;; ++n) {
        RkfIntegrate(s, F, 3, Y, t, tout, tol, tol, kflag, E, w);
        if (kflag != 3 || n + 1 >= tries) return kflag;
    }
}

// Moves t inwards by min(|t|, 0.01).
long double Inward(long double t) { return t - CopySign(1.0L, t) * std::min(0.01L, std::fabs(t)); }

// The Pruefer angle of (y, p y') = (a, b) in [0, 2 pi).
long double AngleOf(const TSlState& s, long double a, long double b)
{
    long double th = std::atan2(a, b);
    if (a < 0.0L) th += s.TwoPi;
    return th;
}

// d theta / d phi for the angle theta of (yz, pypz) = (u cos phi + v sin
// phi, p u' cos phi + p v' sin phi): -[u, v] (cos theta / pypz)^2, or the
// same with sin theta / yz where cos theta is small.
long double AngleFactor(long double d, long double th, long double yz, long double pypz)
{
    const long double c = std::fabs(std::cos(th));
    if (c >= 0.5L) {
        const long double q = c / pypz;
        return -d * q * q;
    }
    const long double q = std::sin(th) / yz;
    return -d * q * q;
}

// The Pruefer angles of u and of v at x, v's not below u's.
void BoundaryAngles(const TSlState& s, const TSlBoundary& b, long double x, long double& thu, long double& thv)
{
    thu = AngleOf(s, b.U, b.PUP);
    CountLcoZeros(s, x, thu);
    thv = AngleOf(s, b.V, b.PVP);
    for (int n = 0; n < 1000 && thv < thu; ++n) thv += s.TwoPi;
}

} // namespace

long double ThirdDifference(long double s1, long double s2, long double s3, long double s4)
{
    return s1 + (s2 - s1) + ((s4 - s3) - (s3 - s2));
}

// ---- the end angle

int EndAngleLimit(TSlState& s, TSlRhs F, int mode, long double& ts, long double thetaEnd, long double thetaStart,
                  long double dtheta, int side, long double tol, long double* Y, long double& tout, long double* E,
                  TRkfWork& w)
{
    const long double big = 1e5L;
    long double epst = std::min(1e-7L, tol);
    const long double tin = CopySign(1.0L, ts);
    long double* TT = s.TT[side];
    auto& YY = s.YY[side];
    TT[1] = tin;
    YY[1][1] = thetaEnd;
    YY[1][2] = dtheta;
    YY[1][3] = 0.0L;
    YY[2][1] = thetaStart;
    YY[2][2] = dtheta;
    YY[2][3] = 0.0L;
    long double ylo = -big, yup = big;
    const long double chm = std::max(0.01L, 0.1L * std::fabs(thetaEnd));

    // Four equal steps h of the independent variable from u with the state
    // y in mode ind, each point stored: 1, 0 on failure, or -1 when the
    // start moved farther from the end (the sampling starts again).
    auto sample = [&](int ind, long double u, long double h, long double* y, auto store) -> int {
        int kflag = 1;
        s.Ind = ind;
        for (int k = 3; k <= 6; ++k) {
            const int f = IntegrateRetrying(s, F, y, u, u + h, epst, kflag, E, w, 6);
            if (f > 3) {
                if (std::fabs(ts) < 0.89L) return 0;
                ts = tin + 5.0L * (ts - tin);
                return -1;
            }
            if (f == 3) return 0;
            store(k, u, y);
        }
        return 1;
    };

    for (int pass = 0; pass < kMaxCorrections; ++pass) {
        // Samples in t: four equal steps from ts away from the end.
        const long double ht = ts - tin;
        TT[2] = ts;
        for (int k = 0; k < 3; ++k) Y[k] = YY[2][k + 1];
        const int sampled = sample(1, ts, ht, Y, [&](int k, long double t, const long double* y) {
            TT[k] = t;
            for (int i = 0; i < 3; ++i) YY[k][i + 1] = y[i];
        });
        if (sampled == 0) return 0;
        if (sampled < 0) continue;
        bool restart = false;

        long double ff[7];
        for (int i = 2; i <= 6; ++i) ff[i] = Rate(s, F, 3, TT[i], &YY[i][1]);
        if (mode <= 4 || mode == 7)
            ff[1] = ThirdDifference(ff[2], ff[3], ff[4], ff[5]);
        else
            ff[1] = Rate(s, F, 3, TT[1], &YY[1][1]);
        s.Ind = 1;

        if (std::fabs(ff[1]) <= 50.0L) {
            // The rate stays bounded: correct the angle at ts until the
            // samples agree with a start at the end itself.
            // The change is damped (0.95 of it) against overcorrection; the
            // damping does not move the fixed point, theta_a + summ.
            const long double summ = Correction(ff, ht);
            const long double old = YY[2][1];
            YY[2][1] = old + 0.95L * (YY[1][1] + summ - old);
            YY[2][2] = 0.5L * (YY[1][2] + YY[3][2]);
            YY[2][3] = 0.5L * (YY[1][3] + YY[3][3]);
            long double chng = YY[2][1] - old;
            if (chng >= 0.0L && old > ylo) ylo = old;
            if (chng <= 0.0L && old < yup) yup = old;
            if ((YY[2][1] >= yup && ylo > -big) || (YY[2][1] <= ylo && yup < big)) YY[2][1] = 0.5L * (ylo + yup);
            chng = YY[2][1] - old;
            if (std::fabs(chng) > chm) chng = CopySign(chm, chng);
            YY[2][1] = old + chng;
            if (!(YY[2][1] == YY[2][1])) return 0; // NaN guard
            if (std::fabs(YY[2][1] - old) > epst) continue;
            tout = TT[6];
            return 1;
        }

        // The rate is unbounded at the end: exchange t and theta, correct
        // the t of the first sample, then go on in t.
        const long double hu = (YY[6][1] - YY[1][1]) / 5.0L;
        long double UU[7], SS[7][3];
        UU[1] = YY[1][1];
        SS[1][0] = TT[1];
        SS[1][1] = dtheta;
        SS[1][2] = 0.0L;
        UU[2] = UU[1] + hu;
        SS[2][0] = ts;
        SS[2][1] = dtheta;
        SS[2][2] = 0.0L;
        const long double ustar = UU[2];
        long double slo = -big, sup = big;
        bool converged = false;
        for (int inner = 0; inner < kMaxCorrections && !restart; ++inner) {
            long double S[3] = {SS[2][0], SS[2][1], SS[2][2]};
            const int done = sample(2, ustar, hu, S, [&](int k, long double u, const long double* y) {
                UU[k] = u;
                for (int i = 0; i < 3; ++i) SS[k][i] = y[i];
            });
            if (done == 0) return 0;
            if (done < 0) {
                restart = true;
                break;
            }
            long double gg[7];
            for (int i = 2; i <= 5; ++i) gg[i] = Rate(s, F, 4, UU[i], SS[i]);
            gg[1] = 0.0L;
            const long double summ = Correction(gg, hu);
            const long double old = SS[2][0];
            SS[2][0] = SS[1][0] + summ;
            if (SS[2][0] <= -1.0L) SS[2][0] = -1.0L + s.Roundoff;
            if (SS[2][0] >= 1.0L) SS[2][0] = 1.0L - s.Roundoff;
            SS[2][1] = 0.5L * (SS[1][1] + SS[3][1]);
            SS[2][2] = 0.5L * (SS[1][2] + SS[3][2]);
            const long double chng = SS[2][0] - old;
            if (chng >= 0.0L && old > slo) slo = old;
            if (chng <= 0.0L && old < sup) sup = old;
            if ((SS[2][0] >= sup && slo > -big) || (SS[2][0] <= slo && sup < big)) SS[2][0] = 0.5L * (slo + sup);
            if (!(SS[2][0] == SS[2][0])) return 0; // NaN guard
            if (std::fabs(SS[2][0] - old) <= epst) {
                converged = true;
                break;
            }
        }
        if (restart) continue;
        if (!converged) return 0;

        // From the last sample, six further steps in t.
        for (int tries = 0;; ++tries) {
            if (tries >= 10) return 0;
            TT[6] = SS[6][0];
            YY[6][1] = UU[6];
            YY[6][2] = SS[6][1];
            YY[6][3] = SS[6][2];
            long double t = TT[6];
            const long double ht = t - tin;
            for (int i = 0; i < 3; ++i) Y[i] = YY[6][i + 1];
            int kflag3 = 1;
            s.Ind = 1;
            bool again = false;
            for (int k = 7; k <= 12; ++k) {
                tout = t + ht;
                const int f = IntegrateRetrying(s, F, Y, t, tout, epst, kflag3, E, w, 6);
                if (f == 5) {
                    epst *= 5.0L;
                    again = true;
                    break;
                }
                if (f > 3 || f == 3) return 0;
            }
            if (again) continue;
            tout = t;
            s.Ind = 1;
            return 1;
        }
    }
    s.Ind = 1;
    return 0;
}

// ---- weakly regular ends

int StartWeaklyRegular(TSlState& s, long double t0, long double theta0, long double dtheta0, long double t1,
                       long double tol, long double* Y, long double* E)
{
    const int side = t1 > t0 ? 1 : 2;
    long double ts = side == 1 ? -kWeaklyRegularStart : kWeaklyRegularStart;
    const long double xs = MapX(s, ts);
    const long double p1 = 1.0L / s.Coeff->CoeffP(xs);
    const long double q1 = s.Coeff->CoeffQ(xs);
    const long double w1 = s.Coeff->CoeffW(xs);
    const long double c = std::cos(theta0), sn = std::sin(theta0);
    const long double thetaS = theta0 + 0.5L * (ts - t0) * (p1 * c * c + (s.Eig * w1 - q1) * sn * sn);

    TRkfWork w;
    long double yu[3];
    long double tout;
    if (EndAngleLimit(s, &PrueferRhs, 2, ts, theta0, thetaS, dtheta0, side, tol, yu, tout, E, w) != 1) return 5;
    long double t = tout;
    tout = Inward(tout);
    int kflag = 2;
    s.Ind = 1;
    if (IntegrateRetrying(s, &PrueferRhs, yu, t, tout, tol, kflag, E, w, 10) != 2) return 5;
    s.TT[side][7] = t;
    for (int i = 0; i < 3; ++i) s.YY[side][7][i + 1] = yu[i];
    int flag = 1;
    IntegrateAngle(s, tout, t1, yu[0], yu[1], Y, E, tol, flag);
    Y[2] += yu[2];
    return flag;
}

// ---- limit-circle non-oscillatory ends

int StartLimitCircle(TSlState& s, long double t0, long double& theta0, long double& dthdEnd, long double t1,
                     long double c1, long double c2, long double tol, long double* Y, long double* E)
{
    // The boundary condition c1 [y, u] + c2 [y, v] = 0 is
    // c1 sin(phi) - c2 cos(phi) = 0 for the angle phi relative to u, v.
    const long double phi0 = std::atan2(c2, c1);
    long double y[3] = {phi0, 0.0L, 0.0L};
    long double yp[3];
    s.Ind = 1;
    PrueferRhsLc(s, t0, y, yp);
    const long double phidaa = -yp[0];
    const TSlBoundary b0 = BoundaryFunctions(s, MapX(s, t0));
    const long double d0 = b0.U * b0.PVP - b0.V * b0.PUP;
    const long double l = b0.U * c1 + b0.V * c2;
    const long double m = b0.PUP * c1 + b0.PVP * c2;
    const long double th0 = AngleOf(s, l, m);
    theta0 = th0;
    dthdEnd = AngleFactor(d0, th0, l, m) * phidaa;
    int mark = 0;
    if (th0 == 0.0L) mark = -1;
    if (th0 > s.Pi || (th0 == s.Pi && t0 < t1)) mark = 1;
    long double yz0 = b0.U * std::cos(phi0) + b0.V * std::sin(phi0);

    const int side = t1 > t0 ? 1 : 2;
    long double ts = side == 1 ? -kLimitCircleStart : kLimitCircleStart;
    TRkfWork w;
    long double tout;
    if (EndAngleLimit(s, &PrueferRhsLc, 3, ts, phi0, phi0, 0.0L, side, tol, y, tout, E, w) != 1) return 5;

    // Away from the end, still relative to u, v.
    const long double tin = tout;
    tout = Inward(tout);
    long double t = tin;
    int kflag = 2;
    s.Ind = 1;
    for (int n = 0;; ++n) {
        RkfIntegrate(s, &PrueferRhsLc, 3, y, t, tout, tol, tol, kflag, E, w);
        if (kflag > 3) return 5;
        if (kflag != 3) break;
        if (std::fabs(t - tin) / std::fabs(t - tout) < 0.001L || n >= 100) return 5;
    }
    if (t == tout) {
        s.TT[side][7] = t;
        for (int i = 0; i < 3; ++i) s.YY[side][7][i + 1] = y[i];
    }
    t = tout;

    // Convert to the Pruefer angle.
    const TSlBoundary b = BoundaryFunctions(s, MapX(s, t));
    const long double phi = y[0];
    const long double sn = std::sin(phi), cs = std::cos(phi);
    const long double yz = b.U * cs + b.V * sn;
    int k2pi = 0;
    if (yz * yz0 < 0.0L) ++k2pi;
    yz0 = yz;
    const long double dphide = y[1];
    const long double d = b.U * b.PVP - b.V * b.PUP;
    const long double pypz = b.PUP * cs + b.PVP * sn;
    long double thbar = std::atan2(yz, pypz);
    if (t1 > t0 && thbar < th0 && phi < phi0) thbar += s.TwoPi;
    if (t1 < t0 && thbar > th0 && phi > phi0) thbar -= s.TwoPi;
    long double th = thbar - static_cast<long double>(mark) * s.Pi;
    if (th < -s.Pi) th += s.TwoPi;
    if (th > s.TwoPi) th -= s.TwoPi;
    if (t1 < t0 && k2pi > 1) th -= static_cast<long double>(k2pi - 1) * s.TwoPi;
    if (t1 > t0 && k2pi > 1) th += static_cast<long double>(k2pi - 1) * s.TwoPi;
    if (t1 > t0 && th * th0 < 0.0L) th += s.TwoPi;
    const long double fac = AngleFactor(d, th, yz, pypz);
    const long double dthin = fac * dphide;
    for (int i = 0; i < 3; ++i) E[i] *= fac;
    const long double rhosq = std::exp(2.0L * y[2]) * (yz * yz + pypz * pypz);
    const long double eff = 0.5L * std::log(rhosq);

    int flag = 1;
    IntegrateAngle(s, t, t1, th, dthin, Y, E, tol, flag);
    Y[2] += eff;
    return flag;
}

// ---- limit-circle oscillatory ends

int StartOscillatory(TSlState& s, long double t0, long double& theta0, long double& dthdEnd, long double dtheta0,
                     long double t1, long double c1, long double c2, long double tol, bool reuse, long double* Y,
                     long double* E)
{
    bool again = false;
    if (reuse) again = t0 <= t1 ? t0 >= s.TSaveL : t0 <= s.TSaveR;
    long double tinthz, th, dthin, eff;
    if (again) {
        tinthz = t0;
        th = theta0;
        dthin = dtheta0;
        Y[0] = th;
        Y[1] = dthin;
        eff = Y[2];
    } else {
        long double t = t0;
        long double phi0 = std::atan2(c2, c1);
        const int side = t1 > t0 ? 1 : 2;
        if (c1 < 0.0L) phi0 -= CopySign(s.Pi, c2);
        Y[0] = phi0;
        Y[1] = 0.0L;
        Y[2] = 0.0L;
        long double yp[3];
        s.Ind = 1;
        PrueferRhsLc(s, t, Y, yp);
        const long double phidaa = -yp[0];
        const long double x0 = MapX(s, t);
        const TSlBoundary b0 = BoundaryFunctions(s, x0);
        const long double d0 = b0.U * b0.PVP - b0.V * b0.PUP;
        long double thu0, thv0;
        BoundaryAngles(s, b0, x0, thu0, thv0);
        const long double th0 = LcAngleToPruefer(s, b0, thu0, thv0, phi0);
        theta0 = th0;
        {
            const long double cs = std::cos(phi0), sn = std::sin(phi0);
            const long double yz0 = b0.U * cs + b0.V * sn;
            const long double pypz0 = b0.PUP * cs + b0.PVP * sn;
            dthdEnd = phidaa * AngleFactor(d0, th0, yz0, pypz0);
        }
        long double tout = t1;
        int i = 2;
        s.TT[side][i] = t;
        for (int k = 0; k < 3; ++k) s.YY[side][i][k + 1] = Y[k];

        // Step by step relative to u, v until phi has moved by pi/10.
        TRkfWork w;
        long double eps = tol;
        int steps = 0, calls = 0;
        bool done = false;
        while (!done) {
            int kflag = -1;
            if (s.Eig == 0.0L && s.ISave == 1) {
                if (t <= s.TSaveL) tout = s.TSaveL;
                if (t > s.TSaveR) tout = s.TSaveR;
                kflag = 1;
            }
            int heavy = 0;
            steps = 0;
            while (true) {
                if (++calls > kMaxOscillatorySteps) return 5;
                RkfIntegrate(s, &PrueferRhsLc, 3, Y, t, tout, eps, eps, kflag, E, w);
                if (kflag > 3) return 5;
                if (kflag == 3) {
                    if (++heavy >= 10) return 5;
                    continue;
                }
                ++steps;
                if (Y[2] < -15.0L) Y[2] = -15.0L;
                const long double phi = Y[0];
                if (!(phi == phi)) return 5; // NaN guard
                ++i;
                if (i <= kSlSamples) {
                    s.TT[side][i] = t;
                    for (int k = 0; k < 3; ++k) s.YY[side][i][k + 1] = Y[k];
                }
                if (10.0L * std::fabs(phi - phi0) >= s.Pi || kflag != -2) {
                    done = true;
                    break;
                }
                if (steps > 500) {
                    eps *= 10.0L;
                    break; // continue with a coarser tolerance
                }
            }
        }
        if (t <= tout)
            s.TSaveL = t;
        else
            s.TSaveR = t;
        s.NT[side] = std::min(i, kSlSamples);
        const long double dphide = Y[1];
        tinthz = t;
        const long double x = MapX(s, t);
        const TSlBoundary b = BoundaryFunctions(s, x);
        const long double d = b.U * b.PVP - b.V * b.PUP;
        long double thu, thv;
        BoundaryAngles(s, b, x, thu, thv);
        const long double phi = Y[0];
        th = LcAngleToPruefer(s, b, thu, thv, phi);
        const long double yz = b.U * std::cos(phi) + b.V * std::sin(phi);
        const long double pypz = b.PUP * std::cos(phi) + b.PVP * std::sin(phi);
        Y[0] = th;
        const long double sn = std::sin(th), cs = std::cos(th);
        const long double fac = AngleFactor(d, th, yz, pypz);
        dthin = fac * dphide;
        for (int k = 0; k < 3; ++k) E[k] *= fac;
        Y[1] = dthin;
        const long double rhosq = std::exp(2.0L * Y[2]) * (yz * yz + pypz * pypz);
        eff = 0.5L * std::log(rhosq * (sn * sn + cs * cs));
        Y[2] = eff;
    }
    if (tinthz != t1) {
        int flag = 1;
        IntegrateAngle(s, tinthz, t1, th, dthin, Y, E, tol, flag);
        Y[2] += eff;
        if (flag != 1) return 5;
    }
    return 1;
}

// ---- angles relative to u, v

void CountLcoZeros(const TSlState& s, long double x, long double& theta)
{
    const int n = s.LcoZeroCount;
    for (int a = 1; a <= n; ++a) {
        const int b = s.LcoZeros[a];
        if (b < 1 || b >= 199) continue;
        if (x >= s.XT[b] && x <= s.XT[b + 1]) {
            theta += static_cast<long double>(theta > s.Pi ? a - 1 : a) * s.TwoPi;
            return;
        }
    }
    for (int a = 1; a <= n; ++a) {
        const int b = s.LcoZeros[a];
        if (b >= 1 && b < 199 && x >= s.XT[b]) theta += s.TwoPi;
    }
}

void NormaliseAngle(const TSlState& s, long double& theta, long double lower, long double upper)
{
    if (theta < lower) theta += std::trunc((lower - theta + s.Pi) / s.Pi) * s.Pi;
    if (theta > upper) theta -= std::trunc((theta - upper + s.Pi) / s.Pi) * s.Pi;
}

long double LcAngleToPruefer(const TSlState& s, const TSlBoundary& b, long double thetaU, long double thetaV,
                             long double phi)
{
    if (phi == 0.0L) return thetaU;
    if (thetaV - thetaU < s.Pi) {
        if (phi == -s.HalfPi) return thetaV;
        if (phi == s.HalfPi) return thetaV - s.Pi;
    } else {
        if (phi == -s.HalfPi) return thetaV - s.Pi;
        if (phi == s.HalfPi) return thetaV - s.TwoPi;
    }
    // The angle of (p y', y), y = u cos phi + v sin phi, measured from the
    // angle of u: its sine part is -sin(phi) [u, v] exactly, so that a phi
    // near 0 cannot put the angle on the wrong side of theta_u by rounding.
    const long double c = std::cos(phi), sn = std::sin(phi);
    const long double d = b.U * b.PVP - b.V * b.PUP;
    const long double cross = -sn * d;
    const long double dot = c * (b.U * b.U + b.PUP * b.PUP) + sn * (b.U * b.V + b.PUP * b.PVP);
    long double th = thetaU + std::atan2(cross, dot);
    if (d * phi > 0.0L)
        NormaliseAngle(s, th, thetaU - s.Pi, thetaU);
    else
        NormaliseAngle(s, th, thetaU, thetaU + s.Pi);
    return th;
}

} // namespace kv
