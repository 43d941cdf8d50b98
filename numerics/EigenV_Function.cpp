// The whole solve: the endpoint indicators probed from the coefficients,
// the eigenvalue search, and the eigenfunction on a mesh that is finer where
// the solution oscillates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/EigenV.h"

namespace kv {

namespace {

constexpr int kHalfMesh = 300;               // points of each half of the eigenfunction mesh
// Stays short of 1 because MapInterval divides by zero at an infinite end.
constexpr long double kMeshEnd = 0.9999999L; // |t| of the last mesh points

// True for a finite left end where EndpointFlags, if it ran, saw neither a vanishing p nor steep q
// and w. Eigenfunction passes it on as the first reuse argument.
bool Aok(const TSlState& s)
{
    return s.IntervalKind < 3 && s.PIndA < 0.0L && s.QIndA > 0.0L;
}

bool Bok(const TSlState& s)
{
    return (s.IntervalKind == 1 || s.IntervalKind == 3) && s.PIndB < 0.0L && s.QIndB > 0.0L;
}

} // namespace

// ---- endpoint indicators

void EndpointFlags(TSlState& s, long double e, long double& p0, long double& qf)
{
    // The indicator turns to 1 just when |p| is below 1e-4 at the 16th halving or later, within
    // about 1.5e-6 of the end in t. A small p further out is not enough, and a p above 1e5 ends
    // the probe at -1.
    p0 = -1.0L;
    // c takes the sign of the end, so e - c lies inside the interval: for e = -1 the first point
    // is -0.95.
    long double c = e < 0.0L ? -0.1L : 0.1L;
    for (int i = 1; i <= 25; ++i) {
        c /= 2.0L;
        const long double t = e - c;
        const long double p = std::fabs(s.Coeff->CoeffP(MapX(s, t)));
        if (p > 1e5L) break;
        if (p < 1e-4L && i >= 16) {
            p0 = 1.0L;
            break;
        }
    }
    qf = 1.0L;
    c = e < 0.0L ? -0.1L : 0.1L;
    // With prev at 0 the first quotient is d / 0.05, so a first value of |q| + |w| above 5000
    // already clears the flag. Later quotients set the change between two samples against the
    // distance left to the end.
    long double prev = 0.0L;
    for (int i = 1; i <= 17; ++i) {
        c /= 2.0L;
        const long double t = e - c;
        const long double x = MapX(s, t);
        const long double d = std::fabs(s.Coeff->CoeffQ(x)) + std::fabs(s.Coeff->CoeffW(x));
        // The test is negated so that a NaN also counts as steep.
        if (!(std::fabs((d - prev) / (t - e)) <= 1e5L)) {
            qf = -1.0L;
            break;
        }
        prev = d;
    }
}

// ---- the eigenfunction mesh

long double MeshStep(TSlState& s, long double lambda, long double t, long double h)
{
    // The square of pi/2 is the level of e at which the rule for g changes. The three branches
    // meet: at e = f both give 5 sqrt(f), and at e = -f both give sqrt(20 f).
    const long double f = s.HalfPi * s.HalfPi;
    auto width = [&](long double at) {
        long double dt, x;
        MapInterval(s, at, dt, x);
        const long double p = s.Coeff->CoeffP(x), q = s.Coeff->CoeffQ(x), w = s.Coeff->CoeffW(x);
        // In the t variable the equation behaves locally like y'' = -e y, so sqrt(e) is the local
        // angular rate, and a larger e gives a smaller step.
        const long double e = dt * dt * (lambda * w - q) / p;
        long double g;
        if (e >= f)
            g = 5.0L * std::sqrt(e);
        else if (e >= -f)
            g = 5.0L * std::sqrt(0.9L * f + 0.1L * e);
        else
            g = std::sqrt(20.0L) * s.HalfPi;
        // The step may at most halve or double against h, so the spacing changes gradually: from
        // 0.01 it stays within 0.005 and 0.02.
        long double step = std::max(std::fabs(h) / 2.0L, std::min(2.0L * std::fabs(h), 1.0L / g));
        if (!(step == step)) step = std::fabs(h); // NaN guard
        return CopySign(step, h);
    };
    const long double h1 = width(t);
    // The second width is taken at a point kept inside the interval.
    const long double t1 = std::clamp(t + h1, -kMeshEnd, kMeshEnd);
    const long double h2 = width(t1);
    // Averaging the widths at both ends of the step lets it react to a change of the coefficients
    // ahead, not just at t.
    return 0.5L * (h1 + h2);
}

// Each half walks outward from 0, every step limited by the one before. A half ends at kMeshEnd or
// after 300 points, whichever comes first, so a strongly oscillating solution may leave the outer
// part without points.
std::vector<long double> EigenfunctionMesh(TSlState& s, long double lambda)
{
    std::vector<long double> right, left;
    long double t = 0.0L, h = 0.01L;
    for (int i = 0; i < kHalfMesh && t < kMeshEnd; ++i) {
        h = MeshStep(s, lambda, t, h);
        t += h;
        right.push_back(std::min(t, kMeshEnd));
    }
    t = 0.0L;
    h = -0.01L;
    for (int i = 0; i < kHalfMesh && t > -kMeshEnd; ++i) {
        h = MeshStep(s, lambda, t, h);
        t += h;
        left.push_back(std::max(t, -kMeshEnd));
    }
    // The first point of each half moves next to 0, so the mesh has a close pair around the
    // centre. The order stays ascending, since the later points lie further out.
    if (!right.empty()) right[0] = 1e-7L;
    if (!left.empty()) left[0] = -1e-7L;
    // The left half was collected from the centre outward and is reversed here, because
    // Eigenfunction needs ascending t.
    std::vector<long double> mesh(left.rbegin(), left.rend());
    mesh.insert(mesh.end(), right.begin(), right.end());
    return mesh;
}

// Keeps the points strictly inside the working ends AA and BB, and within 0.995 on a side whose
// class is not 1. The result may be empty.
void TrimMesh(const TSlState& s, int classA, int classB, std::vector<long double>& t)
{
    const long double aa = classA == 1 ? s.AA : std::max(-0.995L, s.AA);
    const long double bb = classB == 1 ? s.BB : std::min(0.995L, s.BB);
    std::vector<long double> kept;
    for (long double v : t)
        if (v > aa && v < bb) kept.push_back(v);
    // Neighbouring pairs closer than 1e-4 are counted over the kept mesh, and that many points are
    // dropped from the left end.
    if (classA == 4 && kept.size() > 1) {
        size_t close = 0;
        for (size_t i = 0; i + 1 < kept.size(); ++i)
            if (std::fabs(kept[i] - kept[i + 1]) < 1e-4L) ++close;
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(std::min(close, kept.size())));
    }
    if (classB == 4 && kept.size() > 1) {
        size_t close = 0;
        // i stops at 1, which keeps kept[i - 1] valid and the unsigned index from wrapping. The
        // limit here is 1e-3, ten times that of the left end.
        for (size_t i = kept.size() - 1; i >= 1; --i)
            if (std::fabs(kept[i] - kept[i - 1]) < 1e-3L) ++close;
        kept.resize(kept.size() - std::min(close, kept.size()));
    }
    t.swap(kept);
}

// ---- the eigenfunction

void Eigenfunction(TSlState& s, int classA, int classB, long double lambda, long double kPi, long double alfa,
                   long double beta, const TSlEigenData& d, const std::vector<long double>& t,
                   TSlEigenfunction& out)
{
    const size_t n = t.size();
    std::vector<long double> theta(n, 0.0L), lnRho(n, 0.0L);
    // The right-hand sides read the eigenvalue and the mode from s, so both are set before the
    // first integration. Mode 1 has t as the independent variable and carries all three
    // components.
    s.Eig = lambda;
    s.Ind = 1;
    s.ISave = 0;
    size_t nmid = 0;
    // With t ascending, nmid is the number of points up to TMid: the left pass fills 0 to nmid -
    // 1, the right pass n - 1 down to nmid.
    for (size_t i = 0; i < n; ++i)
        if (t[i] <= s.TMid) nmid = i + 1;

    // From each end to the matching point, point by point: the left end up
    // to the last point not beyond it, the right end down to the next; the
    // angles of the right side count the k pi of the eigenvalue's index.
    auto side = [&](bool left) {
        const int endClass = left ? classA : classB;
        const long double end = left ? s.AA : s.BB;
        const long double start = left ? alfa : beta;
        const long double c1 = left ? s.A1 : s.B1, c2 = left ? s.A2 : s.B2;
        const long double dthdEnd = left ? s.DthdAA : s.DthdBB;
        const long double rhoAtEnd = left ? d.LnRhoA : d.LnRhoB;
        const long double shift = left ? 0.0L : kPi;
        long double at = end;
        // y holds the angle, its derivative with respect to the eigenvalue, and the log of the
        // amplitude gained in the last integration.
        long double y[3] = {start, 0.0L, 0.0L}, e[3] = {};
        int nc = endClass;
        bool ok = left ? Aok(s) : Bok(s);
        long double eff = 0.0L;
        for (size_t step = 0; step < (left ? nmid : n - nmid); ++step) {
            const size_t j = left ? step : n - 1 - step;
            const long double tm = t[j];
            long double tht = y[0];
            // The derivative of the angle varies with the inverse square of the amplitude, so the
            // end value is brought to the present point by exp(-2 eff).
            long double dthd = dthdEnd * std::exp(-2.0L * eff);
            const long double dthde = y[1];
            // A point that coincides with the present position needs no integration; it takes over
            // the values already in y.
            if (left ? tm > at : tm < at) {
                IntegrateFromEnd(s, nc, at, tht, dthde, tm, d.Eps, c1, c2, dthd, ok, y, e);
                // In class 4 the integration ran from the end, so y[2] is the whole log amplitude.
                // Otherwise it is the gain since the last point and is added. After the first step
                // the other classes go on as a regular start from the interior.
                if (nc == 4) {
                    eff = y[2];
                } else {
                    nc = 1;
                    ok = true;
                    eff += y[2];
                }
            }
            theta[j] = y[0] + shift;
            lnRho[j] = eff + rhoAtEnd;
            at = tm;
            if (std::fabs(at) < 1.0L) {
                ok = true;
                nc = 1;
            }
            // Tested after each point, so the first point past the 0.9 zone still starts at the
            // end, and those after it continue from their neighbour.
            if ((left ? at < -0.9L : at > 0.9L) && endClass == 4) {
                // Near an oscillatory end each point starts at the end again.
                nc = 4;
                ok = false;
                at = end;
                y[0] = start;
                y[1] = y[2] = 0.0L;
            }
        }
    };
    side(true);
    side(false);
    // An oscillatory end leaves a jump of a multiple of pi at the matching
    // point: take it out.
    if ((classA == 4 || classB == 4) && n > 1) {
        size_t jj = 0;
        // Jumps up to 2.5 are taken as real change of the angle between two points; beyond that
        // the largest one is treated as the break.
        long double biggest = 2.5L;
        for (size_t i = 0; i + 1 < n; ++i) {
            const long double jump = theta[i + 1] - theta[i];
            if (std::fabs(jump) > biggest) {
                biggest = std::fabs(jump);
                jj = i + 1;
            }
        }
        if (jj != 0) {
            const long double jump = theta[jj] - theta[jj - 1];
            const long double a = std::fabs(jump);
            long double m = std::trunc(a / s.Pi);
            // Rounds to the nearest multiple of pi: a jump of 5.0 gives m = 1 with 1.86 left over,
            // more than pi/2, so m becomes 2.
            if (a - m * s.Pi > s.HalfPi) m += 1.0L;
            if (jump < 0.0L) m = -m;
            // Every point from the break onward moves by the same amount, which leaves the angle
            // differences on the right side as they were.
            for (size_t i = jj; i < n; ++i) theta[i] -= m * s.Pi;
        }
    }
    out.X.resize(n);
    out.U.resize(n);
    out.Theta.resize(n);
    out.Rho.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const long double rho = std::exp(lnRho[i]);
        out.X[i] = MapX(s, t[i]);
        // U and Rho share the amplitude normalised through LnRhoA and LnRhoB. An odd m above
        // therefore also turns the sign of U on the right side.
        out.U[i] = rho * std::sin(theta[i]);
        out.Theta[i] = theta[i];
        out.Rho[i] = rho;
    }
}

// ---- the whole solve

void SolveSturmLiouville(TSlState& s, TSlCoefficients& c, const TSlProblem& p, TSlSolution& out)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const bool infA = p.A == -inf, infB = p.B == inf;
    const int kind = infA && infB ? 4 : infB ? 2 : infA ? 3 : 1;
    // Clears whatever an earlier solve left, so the pointer and the constants must be set after
    // it. s keeps the address of c, which has to outlive later use of s.
    s = TSlState();
    s.Coeff = &c;
    InitSolverConstants(s);
    // EndpointFlags calls MapX, which needs the ends and the interval kind in place. The
    // indicators are provisional; the probed ones go to the search through q.
    SetProblem(s, p.A, p.B, kind, -1.0L, 1.0L, -1.0L, 1.0L, p.A1, p.A2, p.B1, p.B2);
    long double p0a = -1.0L, qfa = 1.0L, p0b = -1.0L, qfb = 1.0L;
    if (p.ClassA > 1) EndpointFlags(s, -1.0L, p0a, qfa);
    if (p.ClassB > 1) EndpointFlags(s, 1.0L, p0b, qfb);

    TSlSearch q;
    q.A = p.A;
    q.B = p.B;
    q.IntervalKind = kind;
    q.PIndA = p0a;
    q.QIndA = qfa;
    q.PIndB = p0b;
    q.QIndB = qfb;
    q.A1 = p.A1;
    q.A2 = p.A2;
    q.B1 = p.B1;
    q.B2 = p.B2;
    q.K = p.K;
    q.ClassA = p.ClassA;
    q.ClassB = p.ClassB;
    q.Eig = 0.0L;
    q.Tol = 0.0L;
    SturmLiouvilleSearch(s, c, q);
    out.Flag = q.Flag;
    out.K = q.K;
    out.Lambda = q.Eig;
    out.ErrorEstimate = q.ErrorEstimate;
    out.F = TSlEigenfunction();
    // For other flags, or an eigenvalue that is not finite, the caller gets the search results
    // with an empty eigenfunction.
    if ((q.Flag != 1 && q.Flag != 2) || !std::isfinite(q.Eig)) return;

    // The end angles at the eigenvalue found, from the final working ends.
    const long double lambda = q.Eig;
    // Uses the index the search handed back in q, the same one reported in out.K.
    const long double kPi = static_cast<long double>(q.K) * s.Pi;
    const bool singA = q.ClassA >= 3, singB = q.ClassB >= 3;
    int flag;
    long double alfa = q.Alfa, beta = q.Beta, dA = q.DthdeA, dB = q.DthdeB;
    {
        long double d = 0.0L;
        alfa = BoundaryAngle(s, s.A, s.AA, lambda, singA, s.PIndA, s.QIndA, s.A1, s.A2, d, flag);
        dA = d;
        d = 0.0L;
        beta = BoundaryAngle(s, s.B, s.BB, lambda, singB, s.PIndB, s.QIndB, s.B1, s.B2, d, flag);
        // Just a singular right end has its angle mirrored to pi - beta, while the derivative is
        // negated for both kinds.
        if (singB) beta = s.Pi - beta;
        dB = -d;
    }
    // RayleighRefine works on copies, so Eigenfunction starts from the angles exactly as they were
    // computed above.
    long double alfaRun = alfa, betaRun = beta;
    const TSlEigenData d = RayleighRefine(s, q.ClassA, q.ClassB, alfaRun, dA, betaRun, dB, lambda, kPi, q.Eps);
    if (!d.Valid) return;
    std::vector<long double> mesh = EigenfunctionMesh(s, lambda);
    TrimMesh(s, q.ClassA, q.ClassB, mesh);
    Eigenfunction(s, q.ClassA, q.ClassB, lambda, kPi, alfa, beta, d, mesh, out.F);
}

} // namespace kv
