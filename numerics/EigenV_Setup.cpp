// The set-up of a solve: the coefficients on the fixed mesh, the WKB phase
// estimate, the first eigenvalue estimate, the end angles, the
// classification of limit-point ends and the choice of the working ends and
// the matching point.
#include <algorithm>
#include <cmath>

#include "numerics/EigenV.h"

namespace kv {

namespace {

constexpr int kMaxEstimates = 200; // phase estimates of one loop of the ballpark

// The limit is on 1/|p| + |q| + |w|, so p = 0 gives infinity and fails, and a NaN in a coefficient
// makes a comparison false and fails too. The weight must exceed u, because q / w is formed from
// the stored values.
bool Usable(long double p, long double q, long double w, long double big, long double u)
{
    return 1.0L / std::fabs(p) + (std::fabs(q) + std::fabs(w)) <= big && w > u;
}

void Coefficients(TSlState& s, long double t, long double& x, long double& p, long double& q, long double& w)
{
    long double d;
    MapInterval(s, t, d, x);
    p = s.Coeff->CoeffP(x);
    q = s.Coeff->CoeffQ(x);
    w = s.Coeff->CoeffW(x);
}

} // namespace

// ---- the mesh

void TabulateMesh(TSlState& s, TSlMesh& m, int classA, int classB)
{
    const long double u = s.Roundoff;
    long double x, p, q, w;
    Coefficients(s, 0.0L, x, p, q, w);
    m.X[50] = x;
    m.P[50] = p;
    m.QP[50] = q / p;
    m.WP[50] = w / p;
    // Both extremes start from the middle point, so the sweeps only have to widen the range. IMin
    // and IMax are the mesh indices that gave the extremes and later serve as the ends of a
    // bisection in BallparkEigenvalue.
    m.QWMin = q != 0.0L ? q / w : 0.0L;
    m.QWMax = m.QWMin;
    m.IMin = m.IMax = 50;
    auto extremes = [&](int i) {
        // A point with q = 0 leaves the extremes as they are.
        if (q == 0.0L) return;
        const long double r = q / w;
        if (r < m.QWMin) {
            m.QWMin = r;
            m.IMin = i;
        }
        if (r > m.QWMax) {
            m.QWMax = r;
            m.IMax = i;
        }
    };

    // The sweeps from the middle: the first unusable point ends one (its
    // values are kept); on the left it is FirstMesh, on the right LastMesh is
    // the point before it. A complete sweep probes beyond the mesh towards
    // the end. The result is how close to the end the coefficients stay
    // usable (the end itself for a regular one).
    auto sweep = [&](int dir, int endClass) -> long double {
        const long double big = endClass < 5 ? 1e35L : 1e17L;
        const long double sign = static_cast<long double>(dir);
        long double t = 0.0L, tPrev = 0.0L, xPrev = m.X[50];
        bool complete = true;
        for (int i = 50 + dir; dir < 0 ? i >= 1 : i <= 99; i += dir) {
            t = MeshPoint(i);
            Coefficients(s, t, x, p, q, w);
            m.X[i] = x;
            m.P[i] = p;
            m.QP[i] = q / p;
            m.WP[i] = w / p;
            // Cell c holds the interval between mesh points c and c + 1 in either direction: going
            // left, i = 49 gives min(49, 50) = 49; going right, i = 51 gives min(51, 50) = 50.
            // EstimatePhase relies on this when it reads DX[j - 1] for the interval (j-1, j).
            const int cell = std::min(i, i - dir);
            m.DX[cell] = sign * (x - xPrev);
            m.HT[cell] = 0.5L * sign * (t - tPrev);
            xPrev = x;
            tPrev = t;
            extremes(i);
            // First is the last index visited on the left, while Last stays one behind the index
            // visited on the right, so a complete right sweep, which ends at i = 99, leaves Last =
            // 98.
            if (dir < 0)
                m.First = i;
            else
                m.Last = i - 1;
            if (!Usable(p, q, w, big, u)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            if (dir > 0) m.X[100] = 0.0L;
            // At most 15 further points are tried, and the probe stops as soon as t can no longer
            // be told from the end to within the roundoff u. The results stay in locals and do not
            // enter the mesh intervals.
            for (int n = 0, i = dir < 0 ? 0 : 100; n < 15; ++n, i += dir) {
                t = MeshPoint(i);
                if (dir < 0 ? t <= -1.0L + u : t >= 1.0L - u) break;
                Coefficients(s, t, x, p, q, w);
                if (!Usable(p, q, w, big, u)) break;
            }
        }
        // For the classes from 3 up this is the last t examined, including the one that stopped
        // the sweep or the probe.
        return endClass < 3 ? sign : t;
    };
    m.TLimitA = sweep(-1, classA);
    m.TLimitB = sweep(1, classB);
    s.FirstMesh = m.First;
    s.LastMesh = m.Last;

    // This has to follow both sweeps, since it is given the final First and Last and the filled X.
    if (classA == 4 || classB == 4) BuildLcoZeroList(s, m.First, m.Last, m.X.data());
}

// ---- phase estimate

long double EstimatePhase(TSlState& s, const TSlMesh& m, int mode, long double lambda, long double offset,
                          long double eps, TSlPhaseInfo& info)
{
    const int first = m.First, last = m.Last;
    // The rate is (lambda w - q) / p, built from the stored quotients so that no coefficient is
    // evaluated again for a new lambda. Where it is positive its square root, with the sign of p,
    // is the phase gained per unit of x; elsewhere the root is 0.
    auto rate = [&](int i) { return lambda * m.WP[i] - m.QP[i]; };
    auto root = [&](int i, long double r) { return r > 0.0L ? CopySign(std::sqrt(r), m.P[i]) : 0.0L; };
    // The phase factor of the interval (j-1, j) from the rates at its ends.
    auto factor = [](long double r, long double h, long double rPrev, long double g) {
        // At a change of sign only one end has a nonzero root, and it is scaled by the share of
        // the interval on which a linear rate would be positive. With p > 0, rates of -4 and 4
        // give roots 0 and 2 and the factor 4 * 2 / 8 = 1, where the plain sum would give 2.
        if (r != 0.0L && rPrev != 0.0L && (r > 0.0L) != (rPrev > 0.0L))
            return (r * h + rPrev * g) / std::fabs(r - rPrev);
        return h + g;
    };

    if (mode == 0) {
        info = TSlPhaseInfo();
        long double sum = 0.0L, length = 0.0L;
        long double rPrev = rate(first), g = root(first, rPrev);
        for (int j = first + 1; j <= last; ++j) {
            const long double r = rate(j);
            long double h = 0.0L;
            if (r > 0.0L) {
                length += m.DX[j - 1];
                h = root(j, r);
            }
            const long double a = factor(r, h, rPrev, g);
            rPrev = r;
            g = h;
            const long double piece = m.DX[j - 1] * a;
            // Low and High enclose the mesh points whose intervals still add noticeably to the
            // phase; StartValues takes the working ends of singular problems from them. A call
            // with lambda = 0 leaves both at their initial values.
            if (lambda != 0.0L && piece * m.HT[j - 1] / m.DX[j - 1] > 0.001L * eps) {
                info.Low = std::min(info.Low, j);
                info.High = std::max(info.High, j);
            }
            sum += piece;
        }
        info.Length = length;
        // The factor is the sum of the roots at both ends of an interval, so the half turns the
        // sum into the trapezoidal rule.
        return 0.5L * sum - offset;
    }

    // Mode 1: the integration-point table, in segments of at most seven
    // mesh intervals once the solution oscillates, each with the weight of
    // its average of sqrt((lambda w - q) p).
    int jj = 1;
    // Jay[1] is the starting mesh index and Jay[jj] the index where the segment before it ends;
    // Zee[jj] is the weight of the segment ending at Jay[jj]. StartValues clears both tables
    // before the call, so unused entries stay recognisable by Jay = 0.
    s.Jay[1] = first;
    long double sum = 0.0L, length = 0.0L;
    int start = first;
    while (true) {
        sum = 0.0L;
        length = 0.0L;
        long double tLength = 0.0L, weight = 0.0L, z = 0.0L;
        long double rPrev = rate(start), g = root(start, rPrev);
        int j = start + 1;
        bool closed = false;
        for (; j <= last; ++j) {
            const long double r = rate(j);
            long double h = 0.0L;
            if (r > 0.0L) {
                length += m.DX[j - 1];
                tLength += m.HT[j - 1];
                h = root(j, r);
            }
            const long double a = factor(r, h, rPrev, g);
            rPrev = r;
            g = h;
            sum += m.DX[j - 1] * a;
            if (length > 0.0L) weight += m.HT[j - 1] * a * std::fabs(m.P[j] + m.P[j - 1]);
            if (length != 0.0L) {
                // For constant coefficients with p > 0 the factor a is 2 sqrt((lambda w - q) / p)
                // and |P[j] + P[j-1]| is 2 p. The 0.25 removes these two doublings and leaves
                // sqrt((lambda w - q) p).
                z = 0.25L * weight / tLength;
                // A segment can close only after a positive rate has been met, and then only at a
                // multiple of seven from its start or at the last point. From start = 10 with the
                // first positive rate at 19, it passes 17 and closes at 24.
                if ((j - start) % 7 == 0 || j == last) {
                    closed = true;
                    break;
                }
            }
        }
        if (jj >= kSlMesh) break;
        ++jj;
        s.Jay[jj] = closed ? j : last;
        long double zz = z;
        if (!(zz == zz)) zz = 1.0L; // NaN guard
        // A nonzero weight is raised to at least 0.1 and a zero weight becomes 1, so 0.03 is
        // stored as 0.1 and 0 as 1. No entry of Zee is therefore zero.
        if (zz != 0.0L) zz = std::max(zz, 0.1L);
        if (zz == 0.0L) zz = 1.0L;
        s.Zee[jj] = zz;
        if (!closed || j >= last) break;
        start = j;
    }
    // Sum and length restart with each segment, so in this mode they describe only the last one.
    // StartValues ignores both and uses the tables.
    info.Length = length;
    return 0.5L * sum;
}

// ---- first eigenvalue estimate

TSlBallpark BallparkEigenvalue(TSlState& s, TSlMesh& m, long double target, bool oscillatory, long double upper,
                               bool bounded)
{
    TSlBallpark r;
    const long double eps = 0.001L;
    long double offset = 0.0L;
    TSlPhaseInfo info;
    // The phase at lambda = 0 is taken as the origin of an oscillatory problem, so later estimates
    // count relative to it.
    if (oscillatory) offset = EstimatePhase(s, m, 0, 0.0L, 0.0L, eps, info);
    r.Offset = offset;
    auto phase = [&](long double lambda, long double& length) {
        const long double f = EstimatePhase(s, m, 0, lambda, offset, eps, info);
        length = info.Length;
        return f;
    };

    long double lambda = std::min(upper, m.QWMax);
    long double len = 0.0L;
    long double f = phase(lambda, len);
    // Coarse steps until the phase is within a factor 10 of the target.
    for (int n = 0; n < kMaxEstimates && !bounded && std::fabs(f) >= 10.0L * std::max(1.0L, std::fabs(target));
         ++n) {
        // Lowering lambda must cross zero, which scaling alone cannot do, so steps of 1 are used
        // between -1 and 1. Starting from 50 the values are 5, 0.5, -0.5, -1.5, -15. The other
        // branch mirrors this upwards.
        if (f >= 10.0L * target) {
            if (lambda >= 1.0L)
                lambda /= 10.0L;
            else if (lambda < -1.0L)
                lambda *= 10.0L;
            else
                lambda -= 1.0L;
        } else {
            if (lambda <= -1.0L)
                lambda /= 10.0L;
            else if (lambda > 1.0L)
                lambda *= 10.0L;
            else
                lambda += 1.0L;
        }
        f = phase(lambda, len);
    }

    // From here [el, eu] is the bracket, wl and wu are the phases at its ends, and ulo and uup the
    // lengths on which the solution oscillates there. It starts as a single point, and the loops
    // below push one end out until the target lies between the phases.
    long double eu = lambda, wu = f, uup = len;
    long double el = lambda, wl = f, ulo = len;
    if (f >= target) {
        int zeros = 0;
        for (int n = 0; n < kMaxEstimates && wl >= target; ++n) {
            eu = el;
            wu = wl;
            uup = ulo;
            // The phase grows roughly like length times sqrt(lambda), so a phase gap is turned
            // into a step of lambda by squaring gap / length. With wl = 13, target = 6 and len = 2
            // the step is (10 / 2)^2 + 1 = 26.
            lambda = el - std::pow((wl - target + 3.0L) / len, 2.0L) - 1.0L;
            f = phase(lambda, len);
            el = lambda;
            wl = f;
            ulo = len;
            // A phase of 0 keeps this loop running only if the target is not positive. Once no
            // rate is positive, lowering lambda further cannot change the phase, so the fifth zero
            // gives up with Ok = false.
            if (f == 0.0L && ++zeros >= 5) {
                r.Ok = false;
                return r;
            }
        }
    }
    // Even the upper end of the bracket stays short of the target phase, so the bound itself is
    // the estimate. Slope and Ballpark are not computed on this path.
    if (bounded && wu < target) {
        r.Lambda = upper;
    } else {
        // No interval counted as oscillating at the upper end, and the step below divides by len.
        // A lambda above the largest q/w found gives a positive lambda w - q there and so a usable
        // length.
        if (uup == 0.0L) {
            lambda = m.QWMax + 1.0L;
            f = phase(lambda, len);
            eu = lambda;
            wu = f;
            uup = len;
        }
        for (int n = 0; n < kMaxEstimates && wu <= target; ++n) {
            el = eu;
            wl = wu;
            ulo = uup;
            lambda = eu + std::pow((target - wu + 3.0L) / len, 2.0L) + 1.0L;
            f = phase(lambda, len);
            eu = lambda;
            wu = f;
            uup = len;
        }
        // Refine with the extremes of q/w on the mesh.
        for (int n = 0; n < kMaxEstimates && std::abs(m.IMax - m.IMin) >= 2 && eu <= m.QWMax; ++n) {
            // This bisects between the mesh indices of the extremes and tries q/w at the middle
            // index, since the common 1/p cancels in QP / WP. Indices 20 and 50 give 35. It
            // overwrites IMin and IMax in m, which afterwards no longer belong to QWMin and QWMax.
            const int ie = (m.IMax + m.IMin) / 2;
            lambda = m.QP[ie] / m.WP[ie];
            f = phase(lambda, len);
            if (f > target) {
                m.IMax = ie;
                wu = f;
                eu = lambda;
                uup = len;
            } else {
                m.IMin = ie;
                wl = f;
                el = lambda;
                ulo = len;
            }
        }
        long double slope = (eu - el) / (wu - wl);
        long double fold = 0.0L;
        // For y'' + lambda y = 0 a phase of target over the length B - A needs lambda = (target /
        // (B - A))^2; a target of 2 pi on a length of pi gives 4. It serves as the scale against
        // which runaway estimates are judged.
        if (s.IntervalKind == 1) r.Ballpark = std::pow(target / (s.A - s.B), 2.0L);
        bool more = true;
        for (int n = 0; n < kMaxEstimates && more; ++n) {
            // The test is made before the new estimate, so one more pass runs after both phases
            // have come within 1 of the target.
            more = wl < target - 1.0L || wu > target + 1.0L;
            lambda = el + slope * (target - wl);
            const long double fnew = std::min(target - wl, wu - target);
            // The interpolated value is kept only if the smaller phase gap has shrunk to 0.4 of
            // the previous one and is still above 1; otherwise the bracket is halved. After a gap
            // of 10, a gap of 3 keeps it and a gap of 5 halves. The first pass halves in every
            // case, because fold is 0.
            if (fnew > 0.4L * fold || fnew <= 1.0L) lambda = 0.5L * (el + eu);
            if (s.IntervalKind == 1 && std::fabs(lambda) > 1.0e3L * r.Ballpark) {
                lambda = r.Ballpark;
                break;
            }
            if (s.IntervalKind != 1 && std::fabs(lambda) > 1.0e6L) {
                lambda = 1.0L;
                break;
            }
            if (!(lambda == lambda)) break; // NaN guard
            fold = fnew;
            f = phase(lambda, len);
            if (f < target) {
                el = lambda;
                wl = f;
                ulo = len;
            } else {
                eu = lambda;
                wu = f;
                uup = len;
            }
            slope = (eu - el) / (wu - wl);
        }
        r.Slope = slope;
        r.Lambda = lambda;
    }
    (void)ulo;
    r.LambdaLo = el;
    r.PhaseLo = wl;
    r.LambdaUp = eu;
    r.PhaseUp = wu;
    // Info belongs to the last lambda whose phase was evaluated. That differs from r.Lambda when
    // the loop above stopped on one of its limits.
    r.Info = info;
    return r;
}

// ---- extrapolation

long double ExtrapolateTable(int n, const long double* x, const long double* y, int order, long double tol,
                             long double x0, long double& err)
{
    constexpr int kMax = 10;
    n = std::min(n, kMax);
    // With n = 5 and order = 3 all five points are used, but only the nearest four positions need
    // sorting, since the last one then falls into place. The points x must be distinct, because
    // their differences are divisors below.
    const int terms = std::min(order, n - 2) + 2;
    const int sorted = std::min(terms, n - 1);
    int index[kMax];
    long double dist[kMax];
    for (int i = 0; i < n; ++i) {
        dist[i] = std::fabs(x[i] - x0);
        index[i] = i;
    }
    for (int i = 0; i < sorted; ++i)
        for (int j = i + 1; j < n; ++j)
            if (dist[index[i]] > dist[index[j]]) std::swap(index[i], index[j]);

    long double v[kMax][kMax + 1];
    long double prod = 1.0L;
    long double ans = y[index[0]];
    v[0][0] = y[index[0]];
    err = 0.0L;
    for (int k = 1; k < terms; ++k) {
        const int ik = index[k];
        v[k][0] = y[ik];
        // These are Newton's divided differences with the points taken in order of distance from
        // x0, so each pass adds one term of the polynomial without redoing the earlier ones.
        for (int i = 0; i < k; ++i) v[k][i + 1] = (v[i][i] - v[k][i]) / (x[index[i]] - x[ik]);
        prod *= x0 - x[index[k - 1]];
        err = prod * v[k][k];
        if (std::fabs(err) <= tol) return ans;
        ans += err;
    }
    // The last term serves only as the error estimate and is taken out again. For y = x^2 at 1, 2,
    // 3 with order 1 and x0 = 0 the partial values are 1, -2, 0, and the result is the linear one,
    // -2, with err = 2.
    return ans - err;
}

// ---- end angles

long double SingularEndAngle(TSlState& s, long double te, long double& t, long double lambda,
                             long double& deriv, int& flag)
{
    flag = 1;
    long double xs[5], fs[5];
    int good = 0;
    long double t1 = t, p = 1.0L, w = 0.0L, ans = 0.0L;
    xs[0] = t;
    bool extrapolate = true;
    for (int n = 0; n < 200; ++n) {
        long double x, q;
        Coefficients(s, t1, x, p, q, w);
        // Where g is positive the solution does not oscillate and p y' / y is close to sqrt(g), so
        // the angle is atan(1 / sqrt(g)). Five such angles, each at half the previous distance
        // from te, are extrapolated to te.
        const long double g = -p * (lambda * w - q);
        // Beyond 1e10 the angle 1 / sqrt(g) is below 1e-5, so this value is taken without
        // extrapolation.
        if (g > 1e10L) {
            ans = 1e-5L;
            extrapolate = false;
            break;
        }
        if (g <= 0.0L) {
            t1 = 0.5L * (t1 + te);
            // The search for a positive g goes on until the squared distance from te is lost when
            // added to 1. Then the flag becomes 5, with pi/2 for a g that is practically zero, the
            // limit of atan(1 / sqrt(g)), and 0 for a clearly negative one.
            if (1.0L + (t1 - te) * (t1 - te) > 1.0L) continue;
            deriv = 0.0L;
            flag = 5;
            return g > -1e-6L ? s.HalfPi : 0.0L;
        }
        xs[good] = t1;
        fs[good] = std::atan(1.0L / std::sqrt(g));
        ++good;
        t1 = 0.5L * (te + t1);
        if (good >= 5) break;
    }
    if (extrapolate) {
        if (good < 5) {
            deriv = 0.0L;
            flag = 5;
            return 0.0L;
        }
        long double err;
        ans = ExtrapolateTable(5, xs, fs, 3, 1e-5L, te, err);
    }
    const long double value = std::fabs(ans);
    const long double ctn = 1.0L / std::tan(value);
    // Here ctn stands for sqrt(g). Since dg/dlambda = -p w, differentiating atan(g^(-1/2)) gives
    // this expression; p and w are those of the last point evaluated.
    deriv = 0.5L * p * w / ctn / (1.0L + ctn * ctn);
    t = xs[0];
    return value;
}

// The angle has tan(theta) = y / (p y'). A singular end may have t moved by SingularEndAngle, so a
// caller that wants to keep its working end must pass a copy. The derivative by lambda stays 0
// unless that routine supplies it.
long double BoundaryAngle(TSlState& s, long double end, long double& t, long double lambda, bool singular,
                          long double pInd, long double qInd, long double c1, long double c2, long double& deriv,
                          int& flag)
{
    flag = 1;
    deriv = 0.0L;
    if (!singular) {
        long double v = s.HalfPi;
        if (c1 != 0.0L) v = std::atan(-c2 / c1);
        // The condition c1 y + c2 p y' = 0 fixes the angle only up to multiples of pi. The left
        // end uses [0, pi) and the right end (0, pi], so c1 = 1, c2 = 0 gives 0 on the left and pi
        // on the right.
        if ((t < 0.0L && v < 0.0L) || (t > 0.0L && v <= 0.0L)) v += s.Pi;
        return v;
    }
    const int kind = s.IntervalKind;
    const bool viaInfinity =
        (kind == 2 && t > 0.0L) || (kind == 3 && t < 0.0L) || kind == 4 || (pInd > 0.0L && qInd < 0.0L);
    if (viaInfinity) return SingularEndAngle(s, CopySign(1.0L, t), t, lambda, deriv, flag);
    long double x, p, q, w;
    Coefficients(s, t, x, p, q, w);
    const long double e = 2.0L * (lambda * w - q);
    if (e < 0.0L) return pInd > 0.0L ? s.HalfPi : 0.0L;
    const long double f = std::fabs(end - x);
    const long double g = 2.0L * f / p;
    const long double c = e * g * f;
    if (pInd > 0.0L) {
        long double v = e * f;
        // For small c the divisor is close to 2 and the offset from pi/2 becomes (lambda w - q) f,
        // the change over the distance f at that rate. For c >= 1 the root would not be real, so v
        // stays undivided. The other branch does the same with the rate 1/p, starting from 0.
        if (c < 1.0L) v /= std::sqrt(1.0L - c) + 1.0L;
        return v + s.HalfPi;
    }
    long double v = g;
    if (c < 1.0L) v /= std::sqrt(1.0L - c) + 1.0L;
    return v;
}

// ---- limit-point ends

void EndpointExponents(TSlState& s, const TSlMesh& m, int j, int side, long double& F, long double& GW,
                       long double& GQ)
{
    const int step = side < 0 ? 1 : -1; // inwards
    const long double e = side < 0 ? s.A : s.B;
    long double xs[5], df[5], dq[5], dw[5];
    for (int k = 0; k < 5; ++k) {
        const int i = j + k * step;
        const long double t = MeshPoint(i);
        const long double tt = t + 2.0L * s.Roundoff * static_cast<long double>(step);
        const long double xt = MapX(s, tt);
        const long double X = m.X[i], P = m.P[i];
        // This is (X - e) p'/p with p' from a difference over a shift of two roundoffs in t. If p
        // behaves like (X - e)^a near the end, it tends to a, the exponent that enters the
        // indicial equation in ClassifyEndpoint.
        df[k] = (X - e) * (s.Coeff->CoeffP(xt) - P) / ((xt - X) * P);
        dq[k] = (X - e) * (X - e) * m.QP[i];
        dw[k] = (X - e) * (X - e) * m.WP[i];
        xs[k] = X;
    }
    long double errF, errQ, errW;
    F = ExtrapolateTable(5, xs, df, 3, 1e-5L, e, errF);
    GQ = ExtrapolateTable(5, xs, dq, 3, 1e-5L, e, errQ);
    GW = ExtrapolateTable(5, xs, dw, 3, 1e-5L, e, errW);
    if (std::fabs(F) <= errF) F = 0.0L;
    if (std::fabs(GQ) <= errQ) GQ = 0.0L;
    if (GW <= errW) GW = 0.0L;
}

void ClassifyEndpoint(TSlState& s, const TSlMesh& m, int side, int& endClass, long double& bound)
{
    const long double u = s.Roundoff;
    const int j = side < 0 ? m.First : m.Last;
    const int step = side < 0 ? 1 : -1;
    bound = 1e19L;
    auto pw = [&](int i) { return m.P[i] * m.P[i] * m.WP[i]; };
    auto pq = [&](int i) { return m.P[i] * m.P[i] * m.QP[i]; };
    // A triple of neighbours counts as regular if the values are flat to roundoff or keep moving
    // in one direction. P^2 times WP or QP is p w or p q.
    auto regular = [&](long double d1, long double d2) {
        return (std::fabs(d1) <= u && std::fabs(d2) <= u) || d1 * d2 > 0.0L;
    };
    int iw = 0, iq = 0;
    for (int k = 0; k <= 6; ++k) {
        const int i = j + k * step;
        const int i1 = i + step, i2 = i + 2 * step;
        if (i2 < 1 || i2 > kSlMesh) break;
        if (regular(pw(i1) - pw(i), pw(i2) - pw(i1))) ++iw;
        if (regular(pq(i1) - pq(i), pq(i2) - pq(i1))) ++iq;
    }
    // Up to seven triples are examined, and at least five must be regular for p w and for p q.
    // Otherwise the end becomes class 8, and neither the bound nor the stored end values in s are
    // set.
    if (std::min(iw, iq) < 5) {
        endClass = 8;
        return;
    }
    const long double PW = pw(j), PQ = pq(j);
    if (side < 0) {
        s.PwA = PW;
        s.PqA = PQ;
    } else {
        s.PwB = PW;
        s.PqB = PQ;
    }
    const int kind = s.IntervalKind;
    // Kind 1 has two finite ends, kind 2 only a finite left one and kind 3 only a finite right
    // one. At an infinite end the bound is q/w at the outermost mesh point.
    const bool finite = side < 0 ? (kind == 1 || kind == 2) : (kind == 1 || kind == 3);
    if (!finite) {
        if (PW > u) bound = std::min(bound, PQ / PW);
        endClass = 6;
        return;
    }
    long double F, GW, GQ;
    EndpointExponents(s, m, j, side, F, GW, GQ);
    if (side < 0) {
        s.FA = F;
        s.GwA = GW;
        s.GqA = GQ;
    } else {
        s.FB = F;
        s.GwB = GW;
        s.GqB = GQ;
    }
    // With F = 0, GQ = 2 and GW = 1 the bound is 0.25 + 2 = 2.25. Without a usable GW it stays at
    // 1e19, which the caller reads as no bound.
    if (std::fabs(F) + std::fabs(GW) + std::fabs(GQ) < 1000.0L) {
        // Real roots of the indicial equation s^2 + (F - 1) s + lambda GW - GQ
        // = 0 need lambda <= ((F - 1)^2 / 4 + GQ) / GW.
        if (GW > u)
            bound = std::min(bound, ((F - 1.0L) * (F - 1.0L) * 0.25L + GQ) / GW);
        else if (side < 0)
            endClass = 6;
    } else if (side > 0) {
        endClass = 6;
    }
}

// ---- working ends and matching point

void ChooseMatchPoint(const TSlMesh& m, long double lambda, int& imid, long double& tmid)
{
    // The indices are tried in the order 50, 51, 49, 52, 48 and so on, and the first with a
    // positive rate becomes the matching point. The first index outside [First, Last] ends the
    // search with imid and tmid unchanged, so the caller must have set them beforehand.
    int sign = -1;
    for (int j = 1; j <= 100; ++j) {
        const int i = 50 + sign * (j / 2);
        sign = -sign;
        if (i < m.First || i > m.Last) return;
        if (lambda * m.WP[i] - m.QP[i] > 0.0L) {
            imid = i;
            tmid = MeshPoint(i);
            return;
        }
    }
}

// The order matters: the working ends come first, then the angles there, the target phase, a
// better lambda, and the integration table and angles for that lambda. Only then are the ends
// classified and the matching point chosen. The mesh limits and the classes are changed in place.
TSlStart StartValues(TSlState& s, TSlMesh& m, int& classA, int& classB, long double guess, long double kPi,
                     const TSlBallpark& bp, TSlPhaseInfo lastInfo, bool bounded, long double sigma0)
{
    TSlStart st;
    const bool singA = classA >= 3, singB = classB >= 3;
    const bool lcoA = classA == 4, lcoB = classB == 4;
    const bool noGuess = std::fabs(guess) <= 1e-7L;
    long double lambda = bp.Lambda;
    if (bounded && lambda >= sigma0) lambda = sigma0 - 1.0L;
    if (!noGuess) {
        lambda = guess;
        EstimatePhase(s, m, 0, lambda, 0.0L, 0.001L, lastInfo);
    }

    if (!singA) {
        st.AA = -1.0L;
        m.TLimitA = -1.0L;
    } else if (lcoA) {
        st.AA = -0.9999L;
        m.TLimitA = st.AA;
    } else {
        const long double t = MeshPoint(lastInfo.Low);
        m.TLimitA = std::min(m.TLimitA, t);
        // The working end lies at -0.99 or farther out, but never beyond the limit. With the limit
        // at -0.999, t = -0.95 gives -0.99 and t = -0.995 gives -0.995; with the limit at -0.9 it
        // is -0.9.
        st.AA = std::max(m.TLimitA, std::min(-0.99L, t));
    }
    if (!singB) {
        st.BB = 1.0L;
        m.TLimitB = 1.0L;
    } else if (lcoB) {
        st.BB = 0.9999L;
        m.TLimitB = st.BB;
    } else {
        const long double t = MeshPoint(lastInfo.High);
        m.TLimitB = std::max(m.TLimitB, t);
        st.BB = std::min(m.TLimitB, std::max(0.99L, t));
    }

    auto angles = [&](long double at) {
        int flag;
        long double d;
        st.Alfa = BoundaryAngle(s, s.A, st.AA, at, singA, s.PIndA, s.QIndA, s.A1, s.A2, d, flag);
        st.DthdeA = d;
        st.Beta = BoundaryAngle(s, s.B, st.BB, at, singB, s.PIndB, s.QIndB, s.B1, s.B2, d, flag);
        // BoundaryAngle treats a singular right end as the mirror image of a left one, so the
        // angle is reflected about pi/2 and its derivative changes sign.
        if (singB) st.Beta = s.Pi - st.Beta;
        st.DthdeB = -d;
    };
    angles(lambda);

    // The phase has to grow from Alfa to kPi + Beta. An end of class 4 contributes no angle of its
    // own: its Alfa is added back, or its Beta is replaced by pi, so with both ends of class 4 the
    // target is kPi + pi.
    long double target = kPi + st.Beta - st.Alfa;
    if (lcoA) target += st.Alfa;
    if (lcoB) target += s.Pi - st.Beta;
    if (noGuess) {
        lambda = bp.LambdaLo + bp.Slope * (target - bp.PhaseLo);
        if (!(lcoA || lcoB) && std::fabs(lambda) > 1000.0L) lambda = CopySign(1000.0L, lambda);
        if (s.IntervalKind == 1 && std::fabs(lambda) > 1.0e3L * bp.Ballpark) lambda = bp.Ballpark;
        if (!(lambda == lambda)) lambda = bp.Lambda; // NaN guard
    }

    TSlPhaseInfo info;
    for (int i = 1; i <= kSlMesh; ++i) {
        s.Jay[i] = 0;
        s.Zee[i] = 1.0L;
    }
    EstimatePhase(s, m, 1, lambda, 0.0L, 0.001L, info);
    angles(lambda);
    // These stand if ChooseMatchPoint finds no mesh point with a positive rate.
    st.IMid = 50;
    st.TMid = 0.5L * (st.AA + st.BB) + 0.031L * s.Pi;

    bool limA = false, limB = false;
    long double boundA = 1e19L, boundB = 1e19L;
    if (classA == 5 || classA == 6) {
        ClassifyEndpoint(s, m, -1, classA, boundA);
        limA = boundA < 10000.0L;
    }
    if (classB == 5 || classB == 6) {
        ClassifyEndpoint(s, m, 1, classB, boundB);
        limB = boundB < 10000.0L;
    }
    st.Bounded = bounded;
    st.Sigma0 = sigma0;
    if (limA || limB) {
        st.Bounded = true;
        // If both ends give a bound the smaller one holds. It replaces the sigma0 passed in.
        st.Sigma0 = !limB ? boundA : !limA ? boundB : std::min(boundA, boundB);
    }
    if (guess == 0.0L && st.Bounded && lambda >= st.Sigma0) lambda = st.Sigma0 - 0.01L;
    ChooseMatchPoint(m, lambda, st.IMid, st.TMid);

    for (int i = 1; i <= kSlMesh; ++i) {
        s.Tee[i] = s.Jay[i] != 0 ? MeshPoint(s.Jay[i]) : 1.0L;
        if (s.Zee[i] > 100.0L) s.Zee[i] = 100.0L;
    }
    // With a single segment of weight other than 1 the table is split at t = 0: weight 1 applies
    // up to there and the original weight from there to the old segment end.
    if (s.Jay[3] == 0 && s.Zee[2] != 1.0L) {
        s.Tee[3] = s.Tee[2];
        s.Zee[3] = s.Zee[2];
        s.Tee[2] = 0.0L;
        s.Zee[2] = 1.0L;
    }
    st.Lambda = lambda;
    st.TLimitA = m.TLimitA;
    st.TLimitB = m.TLimitB;
    return st;
}

// Adapts the start data to a changed lambda. Angles at regular ends do not depend on lambda and
// are kept. The result is 1, or 11 if no further lambda below the bound can be proposed.
int SetMatchPointAndConditions(TSlState& s, const TSlMesh& m, int classA, int classB, long double& lambda,
                               long double guess, TSlStart& st, bool bounded, long double sigma0,
                               bool bracketed, bool haveLower, long double lower, long double& upper)
{
    const bool lcA = classA == 3 || classA == 4, lcB = classB == 3 || classB == 4;
    const bool singA = classA >= 3, singB = classB >= 3;
    if (lambda * m.WP[st.IMid] - m.QP[st.IMid] <= 0.0L) ChooseMatchPoint(m, lambda, st.IMid, st.TMid);
    int flag;
    long double d = 0.0L;
    if (singA) st.Alfa = BoundaryAngle(s, s.A, st.AA, lambda, true, s.PIndA, s.QIndA, s.A1, s.A2, d, flag);
    st.DthdeA = d;
    d = 0.0L;
    if (singB) {
        st.Beta = BoundaryAngle(s, s.B, st.BB, lambda, true, s.PIndB, s.QIndB, s.B1, s.B2, d, flag);
        st.Beta = s.Pi - st.Beta;
    }
    st.DthdeB = -d;

    if (bounded && lambda != guess && !bracketed) {
        int fa = 1, fb = 1;
        long double tmpT, tmpD;
        if (singA && !lcA) {
            // The check works on a copy of the end, because BoundaryAngle may move it and only the
            // flag is wanted here.
            tmpT = st.AA;
            BoundaryAngle(s, s.A, tmpT, lambda, true, s.PIndA, s.QIndA, s.A1, s.A2, tmpD, fa);
        }
        if (singB && !lcB) {
            tmpT = st.BB;
            BoundaryAngle(s, s.B, tmpT, lambda, true, s.PIndB, s.QIndB, s.B1, s.B2, tmpD, fb);
        }
        if ((fa != 1 || fb != 1) && haveLower && lower < sigma0) {
            upper = std::min(sigma0 + 2.0L * s.Roundoff, upper);
            // A failed end angle is answered by moving lambda just inside the bound: lower = 0 and
            // upper = 10 give 9.5. If lambda already equals one of the two limits there is no new
            // value to try.
            if (lambda != lower && lambda != upper)
                lambda = 0.05L * lower + 0.95L * upper;
            else
                return 11;
        }
    }
    return 1;
}

} // namespace kv
