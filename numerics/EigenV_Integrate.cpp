// The Pruefer equations and their integration: the Runge-Kutta-Fehlberg
// 4(5) step, the step control with global error estimate (two solutions on
// meshes of h and h/2, after Shampine and Watts), the change of Pruefer
// scale between the pieces of the integration-point table, and the start of
// an integration at each kind of end.
#include <algorithm>
#include <cmath>
#include <math.h>

#include "numerics/EigenV.h"

namespace kv {

namespace {

// An accepted step costs 18 evaluations, 5 for the trial and 13 after it, so one call covers about
// 500 steps before it returns flag 3. Rejected trials use up the same allowance.
constexpr int kMaxEvaluations = 9000;
// 32 roundoffs are about 3.5e-18, so this term sets the floor in practice: a smaller relative
// tolerance is raised to about 3e-11 without notice.
constexpr long double kLeastRelative = 3e-11L; // added to 32 roundoffs

// sin and cos of one argument, reduced once (the right-hand sides' main
// cost).
inline void SinCos(long double a, long double& s, long double& c) { ::sincosl(a, &s, &c); }

// The point t and the angle of a right-hand side: in the odd modes t is the
// independent variable, in the even ones the angle.
inline void Arguments(const TSlState& s, long double u, const long double* y, long double& t, long double& angle)
{
    const bool odd = s.Ind % 2 == 1;
    t = odd ? u : y[0];
    angle = odd ? y[0] : u;
}

// Modes 2 and 4 take the angle as the independent variable: the rates are
// divided by the angle's rate, which becomes dt / d angle.
inline void ExchangeVariables(const TSlState& s, long double* yp)
{
    // The other rates must be divided before yp[0] is inverted; the other way round they would be
    // multiplied. The angle's rate must not be zero in these modes.
    if (s.Ind == 2) {
        yp[1] /= yp[0];
        yp[2] /= yp[0];
        yp[0] = 1.0L / yp[0];
    } else if (s.Ind == 4) {
        // Mode 4 carries the angle equation alone, so there are no further rates to convert.
        yp[0] = 1.0L / yp[0];
    }
}

} // namespace

// ---- right-hand sides

void PrueferRhs(TSlState& s, long double u, const long double* y, long double* yp)
{
    long double t, th;
    Arguments(s, u, y, t, th);
    long double dt, x;
    MapInterval(s, t, dt, x);
    const long double S = s.CoeffScale;
    // Dividing all three coefficients by S makes 1/P larger and v smaller by that factor. The
    // angle integrated then satisfies tan(scaled) = S tan(unscaled), which is the relation
    // RescaleAngle applies, so S must match the scale of y.
    const long double P = s.Coeff->CoeffP(x) / S;
    const long double Q = s.Coeff->CoeffQ(x) / S;
    const long double W = s.Coeff->CoeffW(x) / S;
    const long double v = s.Eig * W - Q;
    long double sn, cs;
    SinCos(th, sn, cs);
    const long double s2 = sn * sn, c2 = cs * cs;
    // Follows from y = rho sin(theta) and p y' = rho cos(theta); the factor dt turns a rate in x
    // into a rate in t.
    yp[0] = dt * (c2 / P + v * s2);
    if (s.Ind == 1 || s.Ind == 2) {
        const long double r = sn * cs * (1.0L / P - v);
        // yp[1] is the derivative of the angle's equation with respect to the eigenvalue, and W s2
        // is its source term. yp[2] is the rate of ln rho. Modes 3 and 4 skip both.
        yp[1] = dt * (-2.0L * r * y[1] + W * s2);
        yp[2] = dt * r;
    }
    ExchangeVariables(s, yp);
}

void PrueferRhsLc(TSlState& s, long double u, const long double* y, long double* yp)
{
    long double t, phi;
    Arguments(s, u, y, t, phi);
    long double dt, x;
    MapInterval(s, t, dt, x);
    const TSlBoundary b = BoundaryFunctions(s, x);
    const long double w = s.Coeff->CoeffW(x);
    // The p-weighted Wronskian of the two boundary functions. It divides every rate, so U and V
    // have to be linearly independent.
    const long double d = b.U * b.PVP - b.V * b.PUP;
    long double sn, cs;
    SinCos(phi, sn, cs);
    const long double s2 = sn * sn, c2 = cs * cs, sc = sn * cs;
    // au and av measure how far U and V are from solving the equation at this eigenvalue. If both
    // are zero, the angle stands still, which is why this form suits an end where the plain angle
    // is hard to follow.
    const long double au = s.Eig * w * b.U - b.HU;
    const long double av = s.Eig * w * b.V - b.HV;
    const long double F = b.U * av + b.V * au;
    const long double G = b.V * av;
    const long double H = -b.U * au;
    yp[0] = -dt * (F * sc + G * s2 - H * c2) / d;
    if (s.Ind == 1 || s.Ind == 2) {
        const long double k = 2.0L * (G + H) * sc + F * (c2 - s2);
        // The terms with w are the direct dependence of au and av on the eigenvalue; k y[1] comes
        // from the change of the angle itself.
        yp[1] = -dt * (k * y[1] + 2.0L * w * b.U * b.V * sc + w * b.V * b.V * s2 + w * b.U * b.U * c2) / d;
        yp[2] = k * (dt * 0.5L) / d;
    }
    ExchangeVariables(s, yp);
}

// Gives the true spacing scale, about 1.1e-19 at 1. It is much finer than s.Roundoff, which is
// held at 1e-12 or more.
long double RoundoffAt(long double x) { return std::fabs(x) * std::ldexp(1.0L, -63); }

// ---- the Fehlberg step

void RkfStep(TSlState& s, TSlRhs F, int n, const long double* y, long double t, long double h,
             const long double* yp, long double* k1, long double* k2, long double* k3, long double* k4,
             long double* k5, long double* out)
{
    // The scratch vector has room for three components, so n must not exceed 3. yp must already
    // hold the rate at (t, y); the step adds five evaluations, at h/4, 3h/8, 12h/13, h and h/2.
    long double a[3] = {0.0L, 0.0L, 0.0L};
    for (int k = 0; k < n; ++k) a[k] = y[k] + (h / 4.0L) * yp[k];
    F(s, t + h / 4.0L, a, k1);
    for (int k = 0; k < n; ++k) a[k] = y[k] + (3.0L * h / 32.0L) * (yp[k] + 3.0L * k1[k]);
    F(s, t + 3.0L * h / 8.0L, a, k2);
    for (int k = 0; k < n; ++k) a[k] = y[k] + (h / 2197.0L) * (1932.0L * yp[k] + (7296.0L * k2[k] - 7200.0L * k1[k]));
    F(s, t + 12.0L * h / 13.0L, a, k3);
    for (int k = 0; k < n; ++k)
        a[k] = y[k] + (h / 4104.0L) * ((8341.0L * yp[k] - 845.0L * k3[k]) + (29440.0L * k2[k] - 32832.0L * k1[k]));
    F(s, t + h, a, k4);
    for (int k = 0; k < n; ++k)
        a[k] = y[k] + (h / 20520.0L) * ((-6080.0L * yp[k] + (9295.0L * k3[k] - 5643.0L * k4[k])) +
                                        (41040.0L * k1[k] - 28352.0L * k2[k]));
    F(s, t + h / 2.0L, a, k5);
    // out may be the same array as y or k1: each component reads y at its own index just before
    // writing it, and k1 is not in this sum. RkfIntegrate uses both cases.
    for (int k = 0; k < n; ++k)
        out[k] = y[k] + (h / 7618050.0L) * ((902880.0L * yp[k] + (3855735.0L * k3[k] - 1371249.0L * k4[k])) +
                                            (3953664.0L * k2[k] + 277020.0L * k5[k]));
}

// ---- step control with global error estimate

void RkfIntegrate(TSlState& s, TSlRhs F, int n, long double* Y, long double& t, long double tout,
                  long double relerr, long double abserr, int& flag, long double* E, TRkfWork& w)
{
    const long double u = RoundoffAt(1.0L);
    // Comparing a tolerance with itself catches NaN, which the tests for negative values let
    // through.
    if (n < 1 || n > 3 || relerr < 0.0L || abserr < 0.0L || !(relerr == relerr) || !(abserr == abserr)) {
        flag = 7;
        return;
    }
    // The sign of flag selects the mode: positive runs on to tout, negative returns after each
    // step. The size tells whether this is a start, a continuation or a retry.
    const int mflag = std::abs(flag);
    if (mflag < 1 || mflag > 7) {
        flag = 7;
        return;
    }
    // Decide how this call continues: a start, a continuation, or a retry
    // after too much work.
    bool start = mflag == 1;
    if (!start) {
        if (t == tout) {
            flag = 7;
            return;
        }
        if (mflag == 2) {
            if (w.init == 0) {
                flag = w.jflag;
            } else if (w.kflag == 3) {
                w.nfe = 0;
            } else if ((w.kflag == 4 && abserr == 0.0L) ||
                       (w.kflag == 5 && relerr <= w.savre && abserr <= w.savae)) {
                // The same request that failed: it cannot succeed.
                flag = 7;
                return;
            }
        } else if (flag == 3) {
            // A retry after too much work gets a fresh allowance and takes back the mode in which
            // the interrupted call began.
            w.nfe = 0;
            flag = w.jflag;
        } else if (flag == 4 && abserr > 0.0L) {
            flag = w.jflag;
        } else {
            flag = 7;
            return;
        }
    }
    // Kept for such a retry, since flag itself is overwritten with the outcome.
    w.jflag = flag;
    w.kflag = 0;
    w.savre = relerr;
    w.savae = abserr;
    const long double rer = std::max(relerr, 32.0L * u + kLeastRelative);
    const long double u26 = 26.0L * u;
    long double dt = tout - t;

    bool needStepSize = false;
    // A start needs the rate at t before a step size can be guessed. With t equal to tout this one
    // evaluation is all that happens, and Y stays as it is.
    if (start) {
        w.init = 0;
        w.kop = 0;
        F(s, t, Y, w.yp);
        w.nfe = 1;
        if (t == tout) {
            flag = 2;
            return;
        }
        needStepSize = true;
    } else if (w.init == 0) {
        // A start that returned at once because t was tout has not chosen a step yet, so the first
        // real continuation does it.
        needStepSize = true;
    }
    if (needStepSize) {
        w.init = 1;
        w.h = std::fabs(dt);
        long double toln = 0.0L;
        for (int k = 0; k < n; ++k) {
            // Two solutions start from the same values: yg will advance with steps of h, Y with
            // steps of h/2.
            w.yg[k] = Y[k];
            w.ygp[k] = w.yp[k];
            const long double tol = rer * std::fabs(Y[k]) + abserr;
            if (tol <= 0.0L) continue;
            toln = tol;
            const long double ypk = std::fabs(w.yp[k]);
            const long double h2 = w.h * w.h;
            // Shortens h until |y'| h^5 meets the tolerance of this component: a rate of 1 and a
            // tolerance of 1e-10 give h = 0.01. The smallest h over the components remains.
            if (ypk * (h2 * h2 * w.h) > tol) w.h = std::pow(tol / ypk, 0.2L);
        }
        if (toln <= 0.0L) w.h = 0.0L;
        // Without a usable tolerance h arrives here as 0; the lower bound makes sure that a step
        // can still move t.
        w.h = std::max(w.h, u26 * std::max(std::fabs(t), std::fabs(dt)));
    }

    w.h = CopySign(w.h, dt);
    // Output points closer than half the natural step waste work. The hundredth such call returns
    // flag 6 and clears the counter, so the caller may go on if it wishes.
    if (std::fabs(w.h) > 2.0L * std::fabs(dt) && ++w.kop == 100) {
        w.kop = 0;
        flag = 6;
        return;
    }
    if (std::fabs(dt) <= u26 * std::fabs(t)) {
        // Too close to the output point: extrapolate.
        for (int k = 0; k < n; ++k) {
            // Over so short a distance a Runge-Kutta step would be lost in roundoff, so both
            // solutions move along their tangents.
            w.yg[k] += dt * w.ygp[k];
            Y[k] += dt * w.yp[k];
        }
        F(s, tout, w.yg, w.ygp);
        F(s, tout, Y, w.yp);
        w.nfe += 2;
        t = tout;
        flag = 2;
        for (int k = 0; k < n; ++k) E[k] = (w.yg[k] - Y[k]) / 31.0L;
        return;
    }

    // With this scaling the error test compares with rer times the mean size of the old and new
    // value, plus abserr.
    const long double scale = 2.0L / rer;
    const long double ae = scale * abserr;
    bool output = false;
    while (true) {
        bool failed = false;
        const long double hmin = u26 * std::fabs(t);
        dt = tout - t;
        // Looks two steps ahead to avoid a tiny last step: with 0.15 left and h = 0.1, two steps
        // of 0.075 are taken. With no more than h left, the step is cut to land on tout.
        if (std::fabs(dt) < 2.0L * std::fabs(w.h)) {
            if (std::fabs(dt) > std::fabs(w.h)) {
                w.h = 0.5L * dt;
            } else {
                output = true;
                w.h = dt;
            }
        }
        long double esttol;
        while (true) {
            if (w.nfe > kMaxEvaluations) {
                flag = 3;
                w.kflag = 3;
                return;
            }
            // The new value overwrites f1, which is free because the error formula below doesn't
            // use the first stage.
            RkfStep(s, F, n, w.yg, t, w.h, w.ygp, w.f1, w.f2, w.f3, w.f4, w.f5, w.f1);
            w.nfe += 5;
            long double eeoet = 0.0L;
            for (int k = 0; k < n; ++k) {
                const long double et = std::fabs(w.yg[k]) + std::fabs(w.f1[k]) + ae;
                // Happens when a component is zero before and after the step and abserr is zero,
                // leaving nothing to measure the error against. A NaN lands here too.
                if (!(et > 0.0L)) {
                    flag = 4;
                    w.kflag = 4;
                    return;
                }
                const long double ee = std::fabs((-2090.0L * w.ygp[k] + (21970.0L * w.f3[k] - 15048.0L * w.f4[k])) +
                                                 (22528.0L * w.f2[k] - 27360.0L * w.f5[k]));
                eeoet = std::max(eeoet, ee / et);
            }
            esttol = std::fabs(w.h) * eeoet * scale / 752400.0L;
            if (!(esttol == esttol) || !std::isfinite(w.h)) {
                // A value that is no number never passes the test.
                flag = 5;
                w.kflag = 5;
                return;
            }
            if (esttol <= 1.0L) break;
            failed = true;
            // The shorter step no longer reaches tout, so the mark for the last step has to go.
            output = false;
            // 59049 is 9^5, where 0.9 / 9 is just 0.1, so the two branches join and no retry
            // shrinks h by more than a factor of ten.
            const long double f = esttol < 59049.0L ? 0.9L / std::pow(esttol, 0.2L) : 0.1L;
            w.h *= f;
            if (!(std::fabs(w.h) > hmin)) {
                flag = 5;
                w.kflag = 5;
                return;
            }
        }
        // Successful step: the one-step solution, then the second solution
        // over two half steps.
        long double ts = t;
        t += w.h;
        // Must come before the half steps, which reuse f1 as scratch. The trial result becomes the
        // coarse solution, and the step control looks at that one alone.
        for (int k = 0; k < n; ++k) w.yg[k] = w.f1[k];
        F(s, t, w.yg, w.ygp);
        w.nfe += 1;
        const long double hh = 0.5L * w.h;
        RkfStep(s, F, n, Y, ts, hh, w.yp, w.f1, w.f2, w.f3, w.f4, w.f5, Y);
        ts += hh;
        // The second half step needs the rate at the midpoint of the fine solution, so yp is
        // renewed between the two and again after them for the next step.
        F(s, ts, Y, w.yp);
        RkfStep(s, F, n, Y, ts, hh, w.yp, w.f1, w.f2, w.f3, w.f4, w.f5, Y);
        F(s, t, Y, w.yp);
        w.nfe += 12;
        long double f = 5.0L;
        // The limit is 0.18^5, where 0.9 / 0.18 equals 5: growth is capped at five without a jump
        // in the formula.
        if (esttol > 1.889568e-4L) f = 0.9L / std::pow(esttol, 0.2L);
        // After a rejected trial the step may not grow at once, which prevents an alternation of
        // failure and growth.
        if (failed) f = std::min(f, 1.0L);
        w.h = CopySign(std::max(f * std::fabs(w.h), hmin), w.h);
        if (output) {
            // Sets t to tout exactly, as the sum of the steps may differ from it by roundoff.
            t = tout;
            flag = 2;
            break;
        }
        if (flag <= 0) {
            flag = -2;
            break;
        }
    }
    // Halving the step divides the global error of a fifth-order method by about 32. The coarse
    // solution is then off by 32 e and the fine one by e, so their difference over 31 estimates
    // the error of Y.
    for (int k = 0; k < n; ++k) E[k] = (w.yg[k] - Y[k]) / 31.0L;
}

// ---- change of Pruefer scale

namespace {

// theta = k pi + r with 0 <= r < pi.
void SplitAngle(const TSlState& s, long double th, long double& pik, long double& r)
{
    // floor also serves negative angles: -0.5 gives pik = -pi and r of about 2.64, so r is never
    // negative.
    pik = std::floor(th / s.Pi) * s.Pi;
    r = th - pik;
}

} // namespace

// Finds the angle with tan(new) = c tan(old) on the same branch, so the count of multiples of pi
// survives. c must be positive. UnscaleAngle is the inverse.
void RescaleAngle(const TSlState& s, const long double* Y, long double c, long double* out)
{
    const long double th = Y[0];
    long double pik, r;
    SplitAngle(s, th, pik, r);
    long double thz;
    // tan has its pole at pi/2, so the middle range works with the angle measured from there and
    // divides by c. For c = 2, r = pi/4 gives atan(2) = 1.107, and r = 3 pi/4 gives atan(-2) + pi
    // = 2.034.
    if (4.0L * r <= s.Pi)
        thz = std::atan(c * std::tan(r)) + pik;
    else if (4.0L * r >= 3.0L * s.Pi)
        thz = std::atan(c * std::tan(r)) + pik + s.Pi;
    else
        thz = std::atan(std::tan(r - s.HalfPi) / c) + pik + s.HalfPi;
    // fac is the derivative of the new angle with respect to the old, c cos^2(new) / cos^2(old).
    // Where the cosine is small, the equal form with sines is used, so the quotient stays well
    // determined.
    const long double dum = std::fabs(std::cos(thz));
    long double fac;
    if (dum >= 0.5L) {
        const long double q = dum / std::cos(th);
        fac = c * q * q;
    } else {
        const long double q = std::sin(thz) / std::sin(th);
        fac = q * q / c;
    }
    out[0] = thz;
    out[1] = fac * Y[1];
    // c fac equals sin^2(new) / sin^2(old), so this keeps rho sin(theta), the solution itself,
    // unchanged by the change of scale.
    out[2] = Y[2] - 0.5L * std::log(c * fac);
}

void UnscaleAngle(const TSlState& s, const long double* Y, const long double* E, long double c, long double* out,
                  long double* Eout)
{
    const long double thz = Y[0];
    long double pik, r;
    SplitAngle(s, thz, pik, r);
    long double th;
    // The same three ranges as in RescaleAngle with c and 1/c exchanged, so a round trip returns
    // to the starting angle up to roundoff.
    if (4.0L * r <= s.Pi)
        th = std::atan(std::tan(r) / c) + pik;
    else if (4.0L * r >= 3.0L * s.Pi)
        th = std::atan(std::tan(r) / c) + pik + s.Pi;
    else
        th = std::atan(c * std::tan(r - s.HalfPi)) + pik + s.HalfPi;
    const long double dum = std::fabs(std::cos(th));
    long double fac;
    if (dum >= 0.5L) {
        const long double q = dum / std::cos(thz);
        fac = q * q / c;
    } else {
        const long double q = std::sin(th) / std::sin(thz);
        fac = c * q * q;
    }
    out[0] = th;
    out[1] = fac * Y[1];
    out[2] = Y[2] + 0.5L * std::log(c / fac);
    // The error of the angle transforms with the derivative fac; the same factor is applied to the
    // other two estimates.
    for (int k = 0; k < 3; ++k) Eout[k] = fac * E[k];
}

void CarryError(const long double* Eold, long double lnRhoOld, long double lnRhoNew, long double* E)
{
    // An earlier angle error shrinks as the amplitude grows: if ln rho rises by 1, the old part
    // counts with exp(-2), about 0.135. Where the amplitude falls, it is magnified.
    const long double f = std::exp(-2.0L * (lnRhoNew - lnRhoOld));
    for (int k = 0; k < 3; ++k) E[k] = Eold[k] * f + E[k];
}

// ---- piecewise integration

int IntegratePiecewise(TSlState& s, TSlRhs F, int n, long double* Y, long double& t, long double tout,
                       long double relerr, long double abserr, long double* E, TRkfWork& w)
{
    constexpr int kPieces = 20; // entries of the table that take part
    // Serves as slack in the table comparisons, so that a t which is a breakpoint up to roundoff
    // still finds its piece.
    const long double u = s.Roundoff;
    const auto& T = s.Tee;
    // The error at the start of each piece, carried over the piece.
    long double Estart[3] = {E[0], E[1], E[2]};
    int flag = 2;
    long double cur = t;
    // Y is unscaled between pieces; each piece scales it, integrates and scales it back. If the
    // integration fails, Y keeps the state at the end of the last finished piece.
    auto piece = [&](int k, long double end, long double z) -> bool {
        if (end == cur) return true; // an empty piece changes nothing
        // A zero table entry is read as no scaling, since PrueferRhs divides by this value.
        s.CoeffScale = z == 0.0L ? 1.0L : z;
        const long double S = s.CoeffScale;
        long double U[3], Eu[3] = {0.0L, 0.0L, 0.0L};
        RescaleAngle(s, Y, S, U);
        int f = 1;
        for (int tries = 0;; ++tries) {
            // cur moves along with the integration, so a call repeated after flag 3 or -2 goes on
            // from where the last one stopped. Ten calls are the limit for one piece.
            RkfIntegrate(s, F, n, U, cur, end, relerr, abserr, f, Eu, w);
            if (f > 3) return false;
            if (f == 3 || f == -2) {
                if (tries + 1 >= 10) return false;
                continue;
            }
            break;
        }
        const long double lnBefore = Y[2];
        UnscaleAngle(s, U, Eu, S, Y, E);
        CarryError(Estart, lnBefore, Y[2], E);
        // The total error after this piece is the starting error of the next.
        for (int i = 0; i < 3; ++i) Estart[i] = E[i];
        flag = f;
        (void)k;
        return true;
    };
    bool ok = true;
    if (t < tout) {
        int j = 1, l = 1;
        for (int i = 1; i < kPieces; ++i) {
            // At a breakpoint two pieces can match within the slack, and the later one wins. If
            // that leaves a last piece of no length, the lambda skips it.
            if (T[i] - u <= t && t < T[i + 1] + u) j = i;
            if (T[i] - u < tout && tout <= T[i + 1] + u) l = i;
        }
        // The interval from T[k] to T[k + 1] belongs to the scale Zee[k + 1]; the backward loop
        // names the same interval by its upper index.
        for (int k = j; k <= l && ok; ++k) ok = piece(k, std::min(tout, T[k + 1]), s.Zee[k + 1]);
    } else {
        int j = kPieces, l = kPieces;
        bool fj = false, fl = false;
        for (int i = kPieces; i >= 2; --i) {
            if (T[i - 1] - u < t && t <= T[i] + u) {
                j = i;
                fj = true;
            }
            if (T[i - 1] - u <= tout && tout < T[i] + u) {
                l = i;
                fl = true;
            }
        }
        // Without a match the lowest piece, between T[1] and T[2], is taken.
        if (!fj) j = 2;
        if (!fl) l = 2;
        for (int k = j; k >= l && ok; --k) ok = piece(k, std::max(tout, T[k - 1]), s.Zee[k]);
    }
    // A target beyond the table's first point is reached unscaled.
    if (ok && cur != tout) ok = piece(0, tout, 1.0L);
    // Put back after a failure as well, because PrueferRhs reads the scale on every call, also
    // when it is used without the table.
    s.CoeffScale = 1.0L;
    if (!ok) return 5;
    // The caller's t moves just on success; after a failure it still shows the starting point.
    t = cur;
    return flag;
}

// flag is written on failure alone, so the caller has to preset it. E must hold the starting
// error, and Y[2] returns ln rho gained from t0, counted from zero.
void IntegrateAngle(TSlState& s, long double t0, long double t1, long double theta0, long double dtheta0,
                    long double* Y, long double* E, long double tol, int& flag)
{
    TRkfWork w;
    s.Ind = 1;
    Y[0] = theta0;
    Y[1] = dtheta0;
    Y[2] = 0.0L;
    long double t = t0;
    for (int calls = 0;; ++calls) {
        const int f = IntegratePiecewise(s, &PrueferRhs, 3, Y, t, t1, tol, tol, E, w);
        if (f == 3) {
            if (calls + 1 >= 10) {
                flag = 5;
                return;
            }
            continue;
        }
        if (f > 3) flag = 5;
        return;
    }
}

// ---- starting at an end

namespace {

int IntegrateRegularEnd(TSlState& s, long double t0, long double theta0, long double dtheta0, long double t1,
                        long double tol, long double* Y, long double* E)
{
    // IntegratePiecewise takes E as the error at the start, and a regular start has none.
    E[0] = E[1] = E[2] = 0.0L;
    int flag = 1;
    IntegrateAngle(s, t0, t1, theta0, dtheta0, Y, E, tol, flag);
    return flag;
}

int IntegrateLpEnd(TSlState& s, long double t0, long double theta0, long double dtheta0, long double t1,
                   long double tol, long double* Y, long double* E)
{
    long double yu[3] = {theta0, dtheta0, 0.0L};
    TRkfWork w;
    long double t = t0;
    // Goes 0.01 inward, from -1 to -0.99, or to 0 if the start is closer to it than that.
    const long double tout = t0 - CopySign(1.0L, t0) * std::min(0.01L, std::fabs(t0));
    int kflag = 1;
    s.Ind = 1;
    // The first stretch is integrated directly, without the piece table and its scales. Its error
    // estimate stays in E and enters the second stretch as the starting error.
    RkfIntegrate(s, &PrueferRhs, 3, yu, t, tout, tol, tol, kflag, E, w);
    int flag = 1;
    IntegrateAngle(s, tout, t1, yu[0], yu[1], Y, E, tol, flag);
    // IntegrateAngle counts ln rho from zero, so the gain of the first stretch is added
    // afterwards.
    Y[2] += yu[2];
    return flag;
}

} // namespace

// endClass picks the method of starting; values other than 2 to 5 are treated as regular. theta0
// and dthdEnd are references, so classes 3 and 4 work on the caller's variables, and reuse matters
// to class 4 alone. The regular and class 5 starts return 1, or 5 if the integration failed.
int IntegrateFromEnd(TSlState& s, int endClass, long double t0, long double& theta0, long double dtheta0,
                     long double t1, long double tol, long double c1, long double c2, long double& dthdEnd,
                     bool reuse, long double* Y, long double* E)
{
    switch (endClass) {
    case 2: return StartWeaklyRegular(s, t0, theta0, dtheta0, t1, tol, Y, E);
    case 3: return StartLimitCircle(s, t0, theta0, dthdEnd, t1, c1, c2, tol, Y, E);
    case 4: return StartOscillatory(s, t0, theta0, dthdEnd, dtheta0, t1, c1, c2, tol, reuse, Y, E);
    case 5: return IntegrateLpEnd(s, t0, theta0, dtheta0, t1, tol, Y, E);
    default: return IntegrateRegularEnd(s, t0, theta0, dtheta0, t1, tol, Y, E);
    }
}

} // namespace kv
