// The eigenvalue search: Newton, secant and bracketing steps on the angle
// mismatch at the matching point, with the working ends moved along a
// ladder of rungs when an integration fails near a singular end or the
// truncation there dominates, and a Rayleigh-quotient-type check of the
// result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/EigenV.h"

namespace kv {

namespace {

// Applies to one call of Iterate; together with kMaxRestarts it bounds the search at 60 * 40 =
// 2400 mismatch evaluations.
constexpr int kMaxIterations = 40;
constexpr int kMaxRestarts = 60; // restarts of the iteration (end moves, tolerance changes)
// Counted separately for each side, and used when RayleighRefine has to pull a failing end
// inwards.
constexpr int kMaxLadderMoves = 12;

} // namespace

// ---- the end ladder

long double MoveEnd(long double t, bool out)
{
    static const long double rung[11] = {0.7L,    0.8L,     0.9L,      0.95L,      0.99L, 0.999L,
                                         0.9999L, 0.99999L, 0.999999L, 0.9999999L, 1.0L};
    const long double a = std::fabs(t);
    int j = 8; // rungs j, j+1 enclose |t|; any other |t| counts as in (r8, r9]
    for (int i = 0; i < 9; ++i)
        if (rung[i] < a && a <= rung[i + 1]) j = i;
    long double e;
    if (out) {
        e = rung[j + 1];
        // |t| equal to the upper edge would otherwise stay where it is. This is also the one way
        // to reach 1.0, from 0.9999999.
        if (a == e && j < 9) e = rung[j + 2];
    } else {
        e = rung[j];
    }
    return t < 0.0L ? -e : e;
}

// ---- the mismatch

namespace {

// d theta / d t at the working end t of a singular end e that is not limit
// circle, for the angle there; where lambda w - q >= 0 an end with p and q
// both vanishing or both unbounded adds the angle's rest over the distance.
long double EndAngleRate(TSlState& s, long double t, long double angle, long double e, long double pInd,
                         long double qInd, long double restBounded, long double restVanishing)
{
    // MapInterval supplies x and the factor dt = dx/dt, which turns a rate per unit of x into a
    // rate per unit of the working variable t.
    long double dt, x;
    MapInterval(s, t, dt, x);
    const long double p = s.Coeff->CoeffP(x), q = s.Coeff->CoeffQ(x), w = s.Coeff->CoeffW(x);
    const long double c = s.Eig * w - q;
    const long double ca = std::cos(angle), sa = std::sin(angle);
    const long double dist = std::fabs(e - x);
    // The right side of the Pruefer angle equation with its sign reversed, scaled by dt to the
    // working variable.
    long double r = -(ca * ca / p + c * sa * sa) * dt;
    if (c >= 0.0L && pInd < 0.0L && qInd < 0.0L) r += restBounded * dt / dist;
    if (c >= 0.0L && pInd > 0.0L && qInd > 0.0L) r += restVanishing * dt / dist;
    return r;
}

} // namespace

// Integrates the angle from both ends to TMid and returns left angle minus right angle minus kPi,
// which is zero at the eigenvalue, with its lambda derivative and error figures. When an
// integration fails the function returns early with Flag 51 to 54, so the caller must test Flag
// before it relies on the other fields.
TSlMismatch Dtheta(TSlState& s, int classA, long double alfa, long double dthdeA, int classB, long double beta,
                   long double dthdeB, long double kPi, long double eps)
{
    TSlMismatch r;
    const int kind = s.IntervalKind;
    const bool aok = kind < 3 && s.PIndA < 0.0L && s.QIndA > 0.0L;
    const bool bok = (kind == 1 || kind == 3) && s.PIndB < 0.0L && s.QIndB > 0.0L;
    const bool lcA = classA == 3 || classA == 4, lcB = classB == 3 || classB == 4;
    const bool lcoA = classA == 4, lcoB = classB == 4;
    const bool singA = classA >= 3, singB = classB >= 3;
    s.Ind = 1;
    s.TSaveL = -1.0L;
    s.TSaveR = 1.0L;
    const long double eig = s.Eig;

    // The t-derivatives of the end angles (for the truncation error).
    long double tha = alfa, thb = beta;
    // Regular and limit circle ends get a zero rate, so they add nothing to the truncation
    // estimate. The rest angles passed for the right end mirror those of the left: Pi - beta in
    // place of alfa.
    s.DthdAA = singA && !lcA ? EndAngleRate(s, s.AA, alfa, s.A, s.PIndA, s.QIndA, alfa, alfa - 0.5L * s.Pi) : 0.0L;
    s.DthdBB = singB && !lcB ? EndAngleRate(s, s.BB, beta, s.B, s.PIndB, s.QIndB, s.Pi - beta, 0.5L * s.Pi - beta)
                             : 0.0L;

    // The integrations from the two ends to the matching point.
    auto fromLeft = [&](long double* y, long double* e) {
        return IntegrateFromEnd(s, classA, s.AA, tha, dthdeA, s.TMid, eps, s.A1, s.A2, s.DthdAA, aok, y, e) != 5;
    };
    auto fromRight = [&](long double* y, long double* e) {
        return IntegrateFromEnd(s, classB, s.BB, thb, dthdeB, s.TMid, eps, s.B1, s.B2, s.DthdBB, bok, y, e) != 5;
    };
    long double yl[3] = {}, erl[3] = {}, yr[3] = {}, err[3] = {};
    // ISave is 0 for the integrations at the real lambda and 1 for the calibration below. The real
    // ones therefore have to run first, since the calibration goes over the same pieces.
    s.ISave = 0;
    if (!fromLeft(yl, erl)) {
        r.Flag = 51;
        return r;
    }
    // A small change of the angle at the end shrinks on its way to TMid with the square of the
    // amplitude, whose logarithm is yl[2]. For yl[2] = 2 the factor is exp(-4), about 0.018.
    r.DthdA = s.DthdAA * std::exp(-2.0L * yl[2]);
    if (!fromRight(yr, err)) {
        r.Flag = 52;
        return r;
    }
    r.DthdB = s.DthdBB * std::exp(-2.0L * yr[2]);
    r.Er1 = erl[0] - err[0];
    const long double er2 = erl[1] - err[1];
    r.Er1M = std::max(std::fabs(erl[0]), std::fabs(err[0]));

    // With an oscillatory end the count of eigenvalues is calibrated by the
    // same integrations at lambda = 0 (over the same pieces: ISave).
    if (lcoA || lcoB) {
        long double yzl[3] = {}, yzr[3] = {}, e1[3] = {}, e2[3] = {};
        s.Eig = 0.0L;
        s.ISave = 1;
        const bool okLeft = fromLeft(yzl, e1);
        const bool okRight = okLeft && fromRight(yzr, e2);
        // Lambda is put back before the failure test, so that the caller finds its own value in
        // the state on every path.
        s.Eig = eig;
        s.ISave = 0;
        if (!okRight) {
            r.Flag = okLeft ? 54 : 53;
            return r;
        }
        const long double dthz = yzr[0] - yzl[0];
        const long double q = std::trunc(dthz / s.Pi);
        // The limit of 1e9 keeps the later cast to int in range; a larger or non-finite quotient
        // counts as 0.
        long double m = std::fabs(q) < 1e9L ? q : 0.0L;
        long double rem = dthz - m * s.Pi;
        // Turns truncation into rounding down, so the remainder is not negative. For dthz = -4 the
        // quotient is -1 and the remainder -0.858, which become m = -2 and a remainder of 2.283.
        if (dthz < 0.0L && rem < 0.0L) {
            m -= 1.0L;
            rem += s.Pi;
        }
        // A remainder within about 0.0016 of Pi is taken as a full half turn lost to rounding. An
        // eigenvalue at lambda = 0 is thereby counted as index 0 and not skipped.
        if (rem > 3.14L) m += 1.0L;
        s.MDthZ = static_cast<int>(m);
    }
    r.Dtheta = yl[0] - yr[0] - kPi;
    // With this shift the mismatch for K = 0 at lambda = 0 lies between -Pi and about 0, so K
    // counts upwards from the first eigenvalue that is not below zero.
    if (lcoA || lcoB) r.Dtheta += static_cast<long double>(s.MDthZ) * s.Pi;
    r.Dthde = yl[1] - yr[1];
    const long double atheta = std::fabs(r.Dtheta);
    // At least one digit must be right: the integration errors may be at most half of the mismatch
    // and of its slope. Close to the root the mismatch itself is tiny, so values below 1e-6 pass
    // without the ratio test.
    r.OneDigit = (std::fabs(r.Er1) <= 0.5L * atheta && std::fabs(er2) <= 0.5L * std::fabs(r.Dthde)) ||
                 std::max(atheta, std::fabs(r.Er1)) < 1e-6L;
    r.Flag = 0;
    return r;
}

// ---- eigenfunction data and the final check

TSlEigenData RayleighRefine(TSlState& s, int classA, int classB, long double& alfa, long double dthdeA,
                            long double& beta, long double dthdeB, long double lambda, long double kPi,
                            long double eps)
{
    TSlEigenData d;
    d.Eps = eps;
    const int kind = s.IntervalKind;
    const bool aok = kind < 3 && s.PIndA < 0.0L && s.QIndA > 0.0L;
    const bool bok = (kind == 1 || kind == 3) && s.PIndB < 0.0L && s.QIndB > 0.0L;
    s.Eig = lambda;
    s.Ind = 1;
    s.ISave = 0;
    long double yl[3] = {}, erl[3] = {}, yr[3] = {}, err[3] = {};
    long double dthdAAx = 0.0L, dthdBBx = 0.0L;
    int moves = 0;
    while (IntegrateFromEnd(s, classA, s.AA, alfa, dthdeA, s.TMid, eps, s.A1, s.A2, dthdAAx, aok, yl, erl) ==
           5) {
        if (++moves > kMaxLadderMoves || s.AA >= s.TMid) return d;
        s.AA = MoveEnd(s.AA, false);
    }
    moves = 0;
    while (IntegrateFromEnd(s, classB, s.BB, beta, dthdeB, s.TMid, eps, s.B1, s.B2, dthdBBx, bok, yr, err) ==
           5) {
        if (++moves > kMaxLadderMoves || s.BB <= s.TMid) return d;
        s.BB = MoveEnd(s.BB, false);
    }
    // At an eigenvalue the two angles differ by kPi, so this shift makes them comparable. Further
    // multiples of Pi would flip signs only and leave Ray unchanged.
    yr[0] += kPi;
    const long double sl = std::sin(yl[0]), sr = std::sin(yr[0]);
    const long double cl = std::cos(yl[0]), cr = std::cos(yr[0]);
    // The integrals of w y^2 from the two ends.
    const long double ul = yl[1] - dthdeA * std::exp(-2.0L * yl[2]);
    const long double ur = yr[1] - dthdeB * std::exp(-2.0L * yr[2]);
    // The right side is integrated backwards, so ur is negative and ul - ur is the sum of both
    // integrals. Its logarithm must exist, otherwise Valid ends up false.
    const long double dum = 0.5L * std::log(ul - ur);
    d.LnRhoA = -yl[2] - dum;
    d.LnRhoB = -yr[2] - dum;
    // Each side is scaled by the sine of the other, which gives both the same |psi| at TMid and
    // makes sql - sqr equal to 1. With sl = 0.6, cl = 0.8, sr = 0.8, cr = 0.6, ul = 1 and ur = -1,
    // den is 1, both psi are 0.48, the derivatives are 0.64 and 0.36, and Ray is lambda + 0.48 *
    // 0.28 = lambda + 0.1344.
    const long double den = ul * sr * sr - ur * sl * sl;
    long double e = std::fabs(sr) / std::sqrt(den);
    const long double psil = e * sl, psipl = e * cl, sql = e * e * ul;
    e = std::fabs(sl) / std::sqrt(den);
    const long double psir = e * sr, psipr = e * cr, sqr = e * e * ur;
    // Both the value and the derivative have opposite signs when the halves agree only after a
    // further half turn; one half then has to change sign to join the other.
    s.Addd = psil * psir < 0.0L && psipl * psipr < 0.0L;
    d.Ray = lambda + (psil * psipl - psir * psipr) / (sql - sqr);
    d.Valid = std::isfinite(d.LnRhoA) && std::isfinite(d.LnRhoB);
    return d;
}

// ---- the search

namespace {

// One search from start to result. Run prepares the problem and repeats Iterate; after each pass
// Label130, Label140 and CheckRayleigh decide in that order whether to restart with another
// tolerance, other ends or another lambda, and Finish writes the answer. The best point, the
// history and the tolerance survive a restart, while the bracket is built anew by each Iterate.
class TSearchRun {
public:
    TSearchRun(TSlState& s, TSlSearch& q) : s_(s), q_(q) {}
    void Run();

private:
    // Restart runs Iterate again, To140 goes on to Label140, Done goes on to the Rayleigh check,
    // and To150 skips straight to Finish.
    enum class Next { Restart, To140, To150, Done };

    void Iterate();
    Next Label130();
    Next MoveFailedEnd(bool left);
    Next Label140();
    Next CheckRayleigh();
    void Finish();
    // Dividing by this makes an error relative for |v| above 1 and absolute below, which avoids
    // trouble for eigenvalues near zero.
    long double Scale(long double v) const { return std::max(1.0L, std::fabs(v)); }

    TSlState& s_;
    TSlSearch& q_;
    TSlMesh m_;
    TSlStart st_;
    int classA_ = 1, classB_ = 1;
    int iflag_ = 1;
    long double eigpi_ = 0.0L, taum_ = 0.0L, epsmin_ = 1e-12L;
    bool limup_ = false;
    long double elimup_ = 0.0L, eee_ = 0.0L, guess_ = 0.0L, dedw_ = 0.0L;
    // The outermost positions the ends may take, from the start values. Unlike aaf_ and bbf_ they
    // do not change during the iteration.
    long double aaa_ = -1.0L, bbb_ = 1.0L;
    bool trunkA_ = false, trunkB_ = false;

    // Control variables of the iteration.
    bool exit_ = false, firstt_ = true, cheps_ = false, newtf_ = false, brs_ = false, brss_ = false;
    // endA_ and endB_ ask Label130 to move that end outwards because the truncation there
    // outweighs the other errors.
    bool endA_ = false, endB_ = false, convrg_ = false, newton_ = false, oneDig_ = false;
    bool brackt_ = false, thelt0_ = false, thegt0_ = false, olnewt_ = false;
    // loop2_ counts steps without a bracket, loop3_ Newton steps that did not help, and nray_
    // disagreements with the Rayleigh value. All three run on across restarts; only a bracket
    // clears loop2_.
    int loop2_ = 0, loop3_ = 0, nray_ = 0;
    // pt2_ and pt3_ are signed estimates of how much lambda would shift if the left or right end
    // went out to its current limit. epsm_ is the finest integration tolerance still allowed and
    // rises when a finer one fails.
    long double pt2_ = 0.0L, pt3_ = 0.0L, epsm_ = 1e-12L, saverr_ = 1e9L, atheta_ = 1e9L;
    long double bstest_ = 1e9L, oldest_ = 1e9L, oldray_ = 1e9L;
    // aal_ and bbl_ hold the ends of the previous pass, aas_ and bbs_ the starting ones. aaf_ and
    // bbf_ are the current outer limits, pulled in to any position where an integration has
    // failed.
    long double aal_ = 0.0L, bbl_ = 0.0L, aas_ = 0.0L, bbs_ = 0.0L, aaf_ = 0.0L, bbf_ = 0.0L;
    long double eig_ = 0.0L, bsteig_ = 0.0L, eps_ = 1e-4L, epsl_ = 1e-4L;
    long double bestaa_ = 0.0L, bestbb_ = 0.0L, bstmid_ = 0.0L, bsteps_ = 1e-4L;
    // eiglo_ and eigup_ enclose the root once both signs were seen, with mismatches flo_ < 0 and
    // fup_ > 0. eiglt_ and eigrt_ are the Newton predictions made from those two points.
    long double eiglo_ = 0.0L, eigup_ = 0.0L, flo_ = 0.0L, fup_ = 0.0L, eiglt_ = 0.0L, eigrt_ = 0.0L;
    // The mismatches of the last and the last but one iteration.
    long double dthold_ = 1.0L, dtholy_ = 0.0L;
    long double esterr_ = 1e9L, dtheta_ = 0.0L, tol_ = 0.0L;
    TSlMismatch mm_;
    struct TRecord {
        long double eig, dtheta, esterr;
    };
    std::vector<TRecord> history_;
};

void TSearchRun::Run()
{
    TSlState& s = s_;
    InitSolverConstants(s);
    epsmin_ = s.Roundoff;
    iflag_ = 1;
    classA_ = q_.ClassA;
    classB_ = q_.ClassB;
    const int kind = q_.IntervalKind;
    // Each of the four indicators must be nonzero, since the later tests rely on their signs
    // alone. On this return the other results in q_ stay untouched.
    bool valid = kind >= 1 && kind <= 4 && q_.PIndA * q_.QIndA * q_.PIndB * q_.QIndB != 0.0L && q_.K >= 0;
    if (kind == 1) valid = valid && q_.A < q_.B;
    if (!valid) {
        q_.Flag = 0;
        return;
    }
    SetProblem(s, q_.A, q_.B, kind, q_.PIndA, q_.QIndA, q_.PIndB, q_.QIndB, q_.A1, q_.A2, q_.B1, q_.B2);
    for (int i = 1; i <= kSlMesh; ++i) {
        s.Jay[i] = 0;
        s.Zee[i] = 1.0L;
    }
    TabulateMesh(s, m_, classA_, classB_);

    eigpi_ = static_cast<long double>(q_.K) * s.Pi;
    const long double pin = eigpi_ + s.Pi;
    taum_ = std::max(std::fabs(q_.Tol), epsmin_);
    limup_ = false;
    elimup_ = m_.QWMax;
    guess_ = q_.Eig;
    // A guess this close to zero means that none was given, so an intended start at lambda = 0
    // also goes through the ballpark estimate.
    const bool noGuess = std::fabs(guess_) <= 1e-7L;
    const bool osc = classA_ == 4 || classB_ == 4;
    TSlBallpark bp;
    if (noGuess) {
        bp = BallparkEigenvalue(s, m_, pin, osc, elimup_, limup_);
        if (!bp.Ok) {
            q_.Flag = 18;
            return;
        }
        dedw_ = bp.Slope;
    }
    st_ = StartValues(s, m_, classA_, classB_, guess_, eigpi_, bp, bp.Info, limup_, elimup_);
    limup_ = st_.Bounded;
    elimup_ = st_.Sigma0;
    eee_ = st_.Lambda;
    aaa_ = st_.TLimitA;
    bbb_ = st_.TLimitB;
    q_.ClassA = classA_;
    q_.ClassB = classB_;
    // Relies on the defaults 0 and 1 set above: Zee[2] no longer at 1 while Jay[3] is still 0 ends
    // the search before any integration.
    if (s.Jay[3] == 0 && s.Zee[2] != 1.0L) {
        q_.Flag = 16;
        return;
    }
    if (classA_ == 8 || classB_ == 8) {
        q_.Flag = 15;
        return;
    }
    trunkA_ = classA_ == 4 || classA_ == 6;
    trunkB_ = classB_ == 4 || classB_ == 6;

    aal_ = aas_ = st_.AA;
    bbl_ = bbs_ = st_.BB;
    aaf_ = aaa_;
    bbf_ = bbb_;
    eig_ = eee_;
    bsteig_ = eig_;
    eps_ = 1e-4L;
    epsl_ = eps_;
    bestaa_ = st_.AA;
    bestbb_ = st_.BB;
    bstmid_ = st_.TMid;
    bsteps_ = eps_;
    epsm_ = epsmin_;

    // Each continue counts as a restart, whichever step asked for it. Status 8 at the limit makes
    // Finish fall back on the recorded iterations.
    for (int restart = 0;; ++restart) {
        if (restart >= kMaxRestarts) {
            iflag_ = 8;
            break;
        }
        Iterate();
        Next n = iflag_ == 3 ? Next::To150 : Label130();
        if (n == Next::Restart) continue;
        if (n == Next::To140) n = Label140();
        if (n == Next::Restart) continue;
        if (n == Next::To140 || n == Next::Done) n = CheckRayleigh();
        if (n == Next::Restart) continue;
        break;
    }
    Finish();
}

// Runs from the current eig_, ends and eps_ until it converges or has a reason to stop. Every stop
// other than convergence or status 3 sets exit_, which Label130 reads together with iflag_ and the
// other flags.
void TSearchRun::Iterate()
{
    TSlState& s = s_;
    brackt_ = convrg_ = thelt0_ = thegt0_ = newton_ = false;
    eiglo_ = m_.QWMin - 1.0L;
    // Placeholder values; each is replaced by a real mismatch before the secant formula can use
    // it, because brackt_ needs both signs.
    flo_ = -5.0L;
    fup_ = 5.0L;
    eiglt_ = eigrt_ = 0.0L;
    eigup_ = m_.QWMax + 1.0L;
    if (limup_) eigup_ = std::min(m_.QWMax, elimup_);
    dthold_ = 1.0L;
    long double t1 = 0.0L, t2 = 0.0L, t3 = 0.0L, dthde = 1.0L, convc = 1e9L;

    for (int niter = 1; niter <= kMaxIterations; ++niter) {
        const int rf = SetMatchPointAndConditions(s, m_, classA_, classB_, eig_, guess_, st_, limup_, elimup_,
                                                  brackt_, thelt0_, eiglo_, eigup_);
        if (rf == 11) {
            iflag_ = 11;
        } else {
            iflag_ = 1;
            s.AA = st_.AA;
            s.BB = st_.BB;
            s.TMid = st_.TMid;
            s.Eig = eig_;
            mm_ = Dtheta(s, classA_, st_.Alfa, st_.DthdeA, classB_, st_.Beta, st_.DthdeB, eigpi_, eps_);
            s.Coeff->Progress();
            dtheta_ = mm_.Dtheta;
            dthde = mm_.Dthde;
            oneDig_ = mm_.OneDigit;
            atheta_ = std::fabs(dtheta_);
            if (mm_.Flag >= 51) {
                iflag_ = mm_.Flag;
                exit_ = true;
                return;
            }
            firstt_ = false;
            cheps_ = false;
            convrg_ = false;
            olnewt_ = newton_;
            // brackt_ is still that of the previous iteration here. The step that first closes the
            // bracket is therefore followed by a secant step, even if its mismatch is already
            // small.
            newton_ = atheta_ < 0.06L && brackt_;
            if (newton_) oneDig_ = oneDig_ || std::fabs(dtheta_ + mm_.Er1) < 0.5L * dthold_;
            // Once a bracketed estimate exists, a mismatch without a reliable digit is not worth
            // another step; Label130 then tries a finer tolerance.
            if (!oneDig_ && brs_) {
                exit_ = true;
                return;
            }
            // The bracket.
            if (dtheta_ > 0.0L) {
                // The first positive mismatch replaces the placeholder bound in any case; later
                // ones only if they do not widen the bracket.
                if (!thegt0_ || eig_ <= eigup_) {
                    thegt0_ = true;
                    eigup_ = eig_;
                    fup_ = dtheta_;
                    eigrt_ = eig_ - dtheta_ / dthde;
                }
            } else if (!thelt0_ || eig_ >= eiglo_) {
                thelt0_ = true;
                eiglo_ = eig_;
                flo_ = dtheta_;
                eiglt_ = eig_ - dtheta_ / dthde;
            }
            brackt_ = thelt0_ && thegt0_;
            if (brackt_) loop2_ = 0;
            // The error estimate.
            t1 = (std::fabs(dtheta_) + mm_.Er1M) / std::fabs(dthde);
            t2 = t3 = 0.0L;
            if (trunkA_) {
                t2 = (1.0L + st_.AA) * std::fabs(mm_.DthdA) / std::fabs(dthde);
                pt2_ = (aaf_ - st_.AA) * mm_.DthdA / dthde;
            }
            if (trunkB_) {
                t3 = (1.0L - st_.BB) * std::fabs(mm_.DthdB) / std::fabs(dthde);
                pt3_ = (bbf_ - st_.BB) * mm_.DthdB / dthde;
            }
            esterr_ = t1 + t2 + t3;
            convc = esterr_;
            // A narrow bracket proves the accuracy even where the error estimate is pessimistic.
            if (brackt_) convc = std::min(esterr_, eigup_ - eiglo_);
            if (!(esterr_ == esterr_)) esterr_ = 1e9L; // NaN guard
        }
        // The record of this iteration (also for a lambda that could not be
        // moved off the bracket).
        esterr_ /= Scale(eig_);
        convc /= Scale(eig_);
        history_.push_back({eig_, dtheta_, esterr_});
        convrg_ = convc <= taum_ && newton_;
        if (brackt_ && (esterr_ < bstest_ || !brs_) && t1 < 0.1L) {
            bestaa_ = st_.AA;
            bestbb_ = st_.BB;
            bstmid_ = st_.TMid;
            bsteps_ = eps_;
            bsteig_ = eig_;
            bstest_ = esterr_;
            brs_ = brackt_;
            if (brs_) brss_ = true;
        }
        if (convrg_) return;

        if (newton_) {
            // Two Newton steps in a row must cut the mismatch by at least a fifth: going from 0.05
            // to 0.045 fails because 0.045 is above 0.04.
            if (olnewt_ && atheta_ > 0.8L * std::fabs(dthold_)) {
                // Newton did not improve lambda.
                newtf_ = true;
                ++loop3_;
            } else if (trunkA_ || trunkB_) {
                endA_ = atheta_ < 1.0L && trunkA_ && std::fabs(pt2_) > std::max(taum_, t1);
                endB_ = atheta_ < 1.0L && trunkB_ && std::fabs(pt3_) > std::max(taum_, t1);
                if (endA_ || endB_) {
                    newton_ = false;
                } else if (t2 + t3 > t1 && atheta_ < 1.0L && st_.AA <= aaf_ && st_.BB >= bbf_) {
                    exit_ = true;
                    iflag_ = 9;
                    return;
                }
            }
            if (newtf_ || endA_ || endB_) {
                exit_ = true;
                return;
            }
            const long double rlx = brackt_ ? 1.0L : 1.2L;
            eig_ -= rlx * dtheta_ / dthde;
            // A Newton step must not leave the bracket; the midpoint takes its place.
            if (eig_ <= eiglo_ || eig_ >= eigup_) eig_ = 0.5L * (eiglo_ + eigup_);
        } else if (brackt_) {
            // Secant step within the bracket.
            const long double fmax = std::max(-flo_, fup_);
            const long double eold = eig_;
            // Bisection is the default, because the mismatch is too far from linear for a secant
            // while either bound is above 1.5.
            eig_ = 0.5L * (eiglo_ + eigup_);
            if (fmax <= 1.5L) {
                const long double u = -flo_ / (fup_ - flo_);
                // The secant point is then drawn halfway back if it lies outside the two Newton
                // predictions. With bounds 2 and 4, mismatches -0.3 and 0.1, u is 0.75 and lambda
                // 3.5; predictions 3.2 and 3.4 pull it to 3.45.
                eig_ = eiglo_ + u * (eigup_ - eiglo_);
                long double v = std::min(eiglt_, eigrt_);
                if (eig_ <= v) eig_ = 0.5L * (eig_ + v);
                v = std::max(eiglt_, eigrt_);
                if (eig_ >= v) eig_ = 0.5L * (eig_ + v);
                const long double de = eig_ - eold;
                if (std::fabs(de) < epsmin_) {
                    tol_ = std::fabs(de) / Scale(eig_);
                    iflag_ = 6;
                    exit_ = true;
                    return;
                }
            }
        } else {
            // A step towards a bracket.
            if (++loop2_ > 9 && !limup_) {
                iflag_ = 12;
                exit_ = true;
                return;
            }
            long double chng;
            if (eig_ == eee_) {
                // With a given guess there is no ballpark slope, so the measured one serves for
                // both terms and the step becomes -1.2 * dtheta_ / dthde.
                if (guess_ != 0.0L) dedw_ = 1.0L / dthde;
                chng = -0.6L * (dedw_ + 1.0L / dthde) * dtheta_;
                if (eig_ != 0.0L && std::fabs(chng) > 0.1L * std::fabs(eig_))
                    chng = -0.1L * CopySign(eig_, dtheta_);
            } else {
                // Overshoots the Newton step by a fifth so that the mismatch is likely to change
                // sign and close the bracket. The limits below keep the step useful: at lambda = 5
                // a step of 0.2 grows to 0.5 and one of 20 shrinks to 11.
                chng = -1.2L * dtheta_ / dthde;
                if (chng == 0.0L) chng = 0.1L * Scale(eig_);
                if (std::fabs(chng) > 1.0L + 2.0L * std::fabs(eig_)) {
                    chng = CopySign(1.0L + 2.0L * std::fabs(eig_), chng);
                } else if (std::fabs(eig_) >= 1.0L && std::fabs(chng) < 0.1L * std::fabs(eig_)) {
                    chng = 0.1L * CopySign(eig_, chng);
                }
                // The spectrum is bounded above and the mismatch was still negative, so the step
                // covers only 95 percent of the way to the bound.
                if (dthold_ < 0.0L && limup_ && chng > elimup_ - eig_) {
                    chng = 0.95L * (elimup_ - eig_);
                    if (chng < epsmin_) {
                        endA_ = trunkA_ && st_.AA > aaf_ && (0.5L * dtheta_ + (aaf_ - st_.AA) * mm_.DthdA) > 0.0L;
                        endB_ = trunkB_ && st_.BB < bbf_ && (0.5L * dtheta_ - (bbf_ - st_.BB) * mm_.DthdB) > 0.0L;
                        if (!(endA_ || endB_)) {
                            // Lambda has reached the bound without enough half turns, so the index
                            // is lowered by one plus the whole half turns still lacking: K = 5
                            // with a mismatch of -7 gives n = 2 and K = 2. This overwrites the
                            // caller's K.
                            const long double n = std::trunc(-dtheta_ / s.Pi);
                            const long double k = static_cast<long double>(q_.K) - 1.0L - n;
                            q_.K = k >= 0.0L && k < 2147483647.0L ? static_cast<int32_t>(k) : 0;
                        }
                        iflag_ = 3;
                        return;
                    }
                }
            }
            // esterr_ was divided by Scale above and is turned back into an absolute length here.
            const long double chlim = 2.0L * esterr_ * Scale(eig_);
            if (atheta_ < 0.06L && std::fabs(chng) > chlim && chlim != 0.0L) chng = CopySign(chlim, chng);
            // A known negative mismatch puts the root above and a positive one below, so a step
            // the other way is reversed.
            if ((thelt0_ && chng < 0.0L) || (thegt0_ && chng > 0.0L)) chng = -chng;
            eig_ += chng;
        }
        if (!(eig_ == eig_)) {
            // A lambda that is no number cannot be searched on.
            iflag_ = 8;
            exit_ = true;
            return;
        }
        // Must come before the two are shifted below: dtholy_ still belongs to the iteration
        // before last, so equality means that the search is going round in a circle.
        if (niter >= 3 && dtholy_ == dtheta_) {
            iflag_ = 7;
            bsteig_ = eig_;
            bstest_ = esterr_;
            exit_ = true;
            return;
        }
        dtholy_ = dthold_;
        dthold_ = dtheta_;
    }
    iflag_ = 8;
    exit_ = true;
}

// Sorts out why Iterate stopped. It first goes back to the best bracketed lambda, then looks for a
// remedy in a fixed order: failed integrations, a finer tolerance, and last an outward move of the
// left or right end.
TSearchRun::Next TSearchRun::Label130()
{
    // The finer tolerance left the ends alone and did not halve the error, so the current lambda
    // is kept and the best one is not restored.
    if (st_.AA == aal_ && st_.BB == bbl_ && eps_ < epsl_ && esterr_ >= 0.5L * saverr_ && !exit_) return Next::To140;
    epsl_ = eps_;
    aal_ = st_.AA;
    bbl_ = st_.BB;
    tol_ = bstest_;
    eig_ = bsteig_;
    if (!exit_) return Next::To140;
    const bool left = iflag_ == 51 || iflag_ == 53;
    const bool right = iflag_ == 52 || iflag_ == 54;
    if (left || right) {
        // After the first complete integration a failure may also ask for a
        // coarser tolerance.
        if (!firstt_ && cheps_) {
            eps_ *= 5.0L;
            epsm_ = eps_;
            exit_ = false;
            return Next::Restart;
        }
        return MoveFailedEnd(left);
    }
    if (firstt_) return Next::To140;
    if (iflag_ >= 6 && iflag_ <= 12) return Next::To140;
    if (newtf_ || !oneDig_) {
        if (loop3_ >= 3) {
            newtf_ = false;
            return Next::To140;
        }
        // Tightens only while the best estimate has improved since the last tightening. Below
        // 0.001 the tolerance drops to epsm_ at once.
        if (eps_ > epsm_ && bstest_ < oldest_) {
            cheps_ = true;
            saverr_ = esterr_;
            eps_ *= 0.2L;
            if (bstest_ < 0.001L) eps_ = epsm_;
            exit_ = false;
            newton_ = false;
            oldest_ = bstest_;
            return Next::Restart;
        }
        if (eps_ <= epsm_) iflag_ = 2;
        return Next::To140;
    }
    if (endA_) {
        st_.AA = std::max(MoveEnd(st_.AA, true), aaa_);
        // Reaching aaf_ means the new position is the limit or has failed before, so the end goes
        // back a rung. With AA = -0.99 and aaf_ = -0.999 it goes out to -0.999 and returns to
        // -0.99.
        if (st_.AA <= aaf_) {
            st_.AA = MoveEnd(st_.AA, false);
            return Next::To140;
        }
        exit_ = false;
        return Next::Restart;
    }
    if (endB_) {
        st_.BB = std::min(MoveEnd(st_.BB, true), bbb_);
        if (st_.BB >= bbf_) {
            st_.BB = MoveEnd(st_.BB, false);
            return Next::To140;
        }
        exit_ = false;
        return Next::Restart;
    }
    return Next::To140;
}

// The working end whose integration failed moves one rung inwards while it
// lies beyond +-0.71 (else status 13 or 14); an end at +-1 is the end itself
// and stays (the status of the failed integration stands).
TSearchRun::Next TSearchRun::MoveFailedEnd(bool left)
{
    long double& end = left ? st_.AA : st_.BB;
    if (std::fabs(end) == 1.0L) return Next::To150;
    // MoveEnd needs |t| above 0.7 to find a rung further in, so the end must not be moved once it
    // has come down to 0.7.
    if (!(std::fabs(end) > 0.71L)) {
        iflag_ = left ? 13 : 14;
        return Next::To150;
    }
    (left ? aaf_ : bbf_) = end;
    // The failed position has just become the outer limit of this side, which keeps later outward
    // moves from going back to it.
    end = MoveEnd(end, false);
    exit_ = false;
    return Next::Restart;
}

// Tries to improve a result that has not met the tolerance, first with a finer integration as long
// as each one halves the error, then by moving the ends outwards.
TSearchRun::Next TSearchRun::Label140()
{
    if (iflag_ >= 50 || iflag_ == 11) return Next::Done;
    // A search that converged by the width of its bracket while the error
    // estimate is still above the tolerance is refined with a finer
    // integration as well.
    if (convrg_ && esterr_ <= taum_) return Next::Done;
    const long double savaa = st_.AA, savbb = st_.BB;
    if (eps_ > epsm_ && esterr_ < 0.5L * saverr_) {
        saverr_ = esterr_;
        eps_ *= 0.2L;
        if (esterr_ < 0.001L) eps_ = epsm_;
        exit_ = false;
        newton_ = false;
        if (dtholy_ == dtheta_) {
            bstest_ = esterr_;
            bsteig_ = eig_;
        }
        oldest_ = bstest_;
        return Next::Restart;
    }
    if (!convrg_ && (std::fabs(pt2_) > taum_ || std::fabs(pt3_) > taum_)) {
        if (aas_ - aaf_ > 2.0L * epsmin_ && std::fabs(pt2_) > taum_) {
            st_.AA = std::max(MoveEnd(st_.AA, true), aaa_);
            // A move counts only if it really went outwards and stays inside the limit; otherwise
            // the old end is restored, and the restart below needs at least one end that changed.
            if (st_.AA > aaf_ && st_.AA < savaa) exit_ = false;
            else st_.AA = savaa;
        }
        if (bbf_ - bbs_ > 2.0L * epsmin_ && std::fabs(pt3_) > taum_) {
            st_.BB = std::min(MoveEnd(st_.BB, true), bbb_);
            if (st_.BB > savbb && st_.BB < bbf_) exit_ = false;
            else st_.BB = savbb;
        }
        if (!exit_ && (st_.AA != savaa || st_.BB != savbb)) return Next::Restart;
    }
    return Next::Done;
}

TSearchRun::Next TSearchRun::CheckRayleigh()
{
    if (iflag_ >= 50) return Next::To150;
    if (brss_ && bstest_ < 0.05L) {
        eps_ = bsteps_;
        s_.AA = st_.AA;
        s_.BB = st_.BB;
        s_.TMid = st_.TMid;
        long double alfa = st_.Alfa, beta = st_.Beta;
        const TSlEigenData d =
            RayleighRefine(s_, classA_, classB_, alfa, st_.DthdeA, beta, st_.DthdeB, eig_, eigpi_, eps_);
        if (!d.Valid) return Next::To150;
        if (std::fabs(d.Ray - eig_) > 2.0L * taum_ * Scale(eig_)) {
            ++nray_;
            if (esterr_ >= 0.5L * saverr_) {
                iflag_ = 2;
                return Next::To150;
            }
            const long double keep = eig_;
            eig_ = 0.5L * (eig_ + d.Ray);
            const long double olrays = oldray_;
            oldray_ = d.Ray;
            // At most two restarts come from this check, and none if the Rayleigh value repeats;
            // otherwise lambda is put back.
            if (oldray_ != olrays && nray_ <= 2) return Next::Restart;
            eig_ = keep;
        }
        iflag_ = 1;
    }
    // The estimate is as large as lambda itself, so not even the leading digit is certain: lambda
    // = 0.001 with tol_ = 0.002 gets status 2.
    if ((std::fabs(eig_) <= 1.0L && tol_ >= std::fabs(eig_)) || (std::fabs(eig_) > 1.0L && tol_ >= 1.0L))
        iflag_ = 2;
    return Next::To150;
}

void TSearchRun::Finish()
{
    // Statuses 6 to 11 all become 2 here, so the caller does not see them in Flag.
    if (iflag_ == 2 || (iflag_ >= 6 && iflag_ <= 11)) {
        // The best of the last ten recorded iterations.
        const size_t n = history_.size();
        if (n > 0) {
            const size_t first = n >= 10 ? n - 10 : 0;
            size_t j = first;
            for (size_t i = first; i < n; ++i)
                if (history_[i].esterr < history_[j].esterr) j = i;
            eig_ = history_[j].eig;
            tol_ = history_[j].esterr;
        }
        iflag_ = 2;
    }
    // The ends, matching point and tolerance reported are those of the best bracketed point, or
    // the starting ones if there was none.
    st_.AA = bestaa_;
    st_.BB = bestbb_;
    st_.TMid = bstmid_;
    eps_ = bsteps_;
    s_.AA = st_.AA;
    s_.BB = st_.BB;
    s_.TMid = st_.TMid;
    q_.Flag = iflag_;
    q_.Eig = eig_;
    q_.ErrorEstimate = tol_;
    q_.Alfa = st_.Alfa;
    q_.Beta = st_.Beta;
    q_.DthdeA = st_.DthdeA;
    q_.DthdeB = st_.DthdeB;
    q_.Eps = eps_;
    q_.ClassA = classA_;
    q_.ClassB = classB_;
}

} // namespace

// q carries both the input and the results. s keeps a pointer to c after the return, so c must
// live as long as s is used with it.
void SturmLiouvilleSearch(TSlState& s, TSlCoefficients& c, TSlSearch& q)
{
    s.Coeff = &c;
    TSearchRun run(s, q);
    run.Run();
}

// Returns string literals, which the caller must not free. Any number without an entry gets the
// general text.
const char* SearchStatusText(int flag)
{
    switch (flag) {
    case 0: return "invalid problem data";
    case 1: return "success";
    case 2: return "the best estimate is not within the tolerance";
    case 3: return "the problem seems to have fewer eigenvalues";
    case 6: return "the secant steps stopped changing lambda";
    case 7: return "the mismatch stopped changing";
    case 8: return "the iteration limit was reached";
    case 9: return "the truncation error at the ends dominates";
    case 11: return "lambda could not be moved off the bound of the spectrum";
    case 12: return "no bracket of the eigenvalue was found";
    case 13: return "the integration near the left end fails";
    case 14: return "the integration near the right end fails";
    case 15: return "the coefficients behave badly near an end";
    case 16: return "the integration could not be started";
    case 18: return "the first estimate of the eigenvalue failed";
    case 51: return "the integration from the left end failed";
    case 52: return "the integration from the right end failed";
    case 53: return "the calibrating integration from the left end failed";
    case 54: return "the calibrating integration from the right end failed";
    default: return "the search failed";
    }
}

} // namespace kv
