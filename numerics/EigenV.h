#pragma once
// The Sturm-Liouville eigenvalue solver: the k-th eigenvalue and the
// eigenfunction of -(p u')' + q u = lambda w u on (a, b), finite or infinite,
// with separated boundary conditions, by the Pruefer-angle shooting method of
// the published SLEIGN2 algorithm.
//
// The interval is mapped onto t in (-1, 1); the problem is studied on a fixed
// mesh of 100 points in t; the Pruefer angle theta, its lambda-derivative and
// the logarithm of the amplitude are integrated from both ends to a matching
// point by a Runge-Kutta-Fehlberg 4(5) integrator with global error
// estimate, and the eigenvalue search adjusts lambda until the angles match.
//
// End classes: 1 regular, 2 weakly regular, 3 limit circle non-oscillatory,
// 4 limit circle oscillatory, 5 limit point regular at a finite end, 6 limit
// point, 8 bad behaviour of the coefficients (set by the classification).
//
// The numerical routines report through integer flags; they never raise
// errors of their own. The coefficient functions may throw (an error of the
// language inside a coefficient), which ends the solve. Everything is in
// 80-bit extended reals, with floating-point faults masked: a fault shows as
// a value that is not finite, and every loop that waits for an angle or a
// bound has an iteration cap.
//
// The routines keep their working values in one TSlState; a solve owns its
// state from SetProblem to the end of the eigenfunction, and the solver is
// not re-entrant (the caller of SolveSturmLiouville guards that).
#include <array>
#include <cstdint>
#include <vector>

namespace kv {

// ============================================================ coefficients

// The problem's coefficient functions of x: p, q, w, the derivative p', and
// the boundary functions u, v with their first and second derivatives, used
// at limit-circle ends only.
class TSlCoefficients {
public:
    virtual ~TSlCoefficients() = default;
    virtual long double CoeffP(long double x) = 0;
    virtual long double CoeffQ(long double x) = 0;
    virtual long double CoeffW(long double x) = 0;
    virtual long double CoeffDP(long double x) = 0;
    virtual long double BoundU(long double x) = 0;
    virtual long double BoundDU(long double x) = 0;
    virtual long double BoundDDU(long double x) = 0;
    virtual long double BoundV(long double x) = 0;
    virtual long double BoundDV(long double x) = 0;
    virtual long double BoundDDV(long double x) = 0;
    // Called by the search after each trial eigenvalue (a caller may let
    // its user interface work there).
    virtual void Progress() {}
};

// The boundary functions at one x: u, p u', v, p v', -(p u')' + q u and
// -(p v')' + q v.
struct TSlBoundary {
    long double U = 0.0L, PUP = 0.0L, V = 0.0L, PVP = 0.0L, HU = 0.0L, HV = 0.0L;
};

// ============================================================ solver state

// The integrator's work area: the derivative at the current point, the step,
// the stage values, the second solution of the global error estimate and its
// derivative, the saved tolerances, and the counters (derivative
// evaluations, short outputs, initialisation, last flag, step flag). A
// cleared work area starts a new integration.
struct TRkfWork {
    long double yp[3] = {}, h = 0.0L, f1[3] = {}, f2[3] = {}, f3[3] = {}, f4[3] = {}, f5[3] = {};
    long double yg[3] = {}, ygp[3] = {}, savre = 0.0L, savae = 0.0L;
    int nfe = 0, kop = 0, init = 0, jflag = 0, kflag = 0;
    void Clear() { *this = TRkfWork(); }
};

constexpr int kSlMesh = 100;        // mesh points 1..100
constexpr int kSlSamples = 7;       // start samples per end 1..7

struct TSlState {
    TSlCoefficients* Coeff = nullptr;

    // The problem (SetProblem). Infinite ends keep their infinities.
    long double A = 0.0L, B = 0.0L;
    int IntervalKind = 1; // 1 finite, 2 (a, +inf), 3 (-inf, b), 4 (-inf, +inf)
    long double A1 = 0.0L, A2 = 0.0L, B1 = 0.0L, B2 = 0.0L;
    long double PIndA = -1.0L, QIndA = 1.0L, PIndB = -1.0L, QIndB = 1.0L;

    // Constants (InitSolverConstants).
    long double CoeffScale = 1.0L;
    long double Pi = 0.0L, TwoPi = 0.0L, HalfPi = 0.0L;
    long double Roundoff = 1e-12L;

    // The trial eigenvalue and the integration mode (1 theta, theta_lambda,
    // ln rho of t; 2 the same of theta; 3 theta alone; 4 t of theta).
    long double Eig = 0.0L;
    int Ind = 1;

    // Integration-point table: mesh index, t, weight; entries 1..100.
    std::array<int, kSlMesh + 1> Jay{};
    std::array<long double, kSlMesh + 1> Tee{}, Zee{};

    // Limits of p w and p q at each end, and at a finite end the exponents
    // of p, (x - e)^2 w / p and (x - e)^2 q / p.
    long double PwA = 0.0L, PqA = 0.0L, FA = 0.0L, GwA = 0.0L, GqA = 0.0L;
    long double PwB = 0.0L, PqB = 0.0L, FB = 0.0L, GwB = 0.0L, GqB = 0.0L;

    // Upward zeros of u for limit-circle oscillatory ends: XT holds the mesh
    // x values and their midpoints (1..199), LcoZeros indices into XT.
    std::array<long double, 2 * kSlMesh> XT{};
    std::array<int, kSlMesh + 1> LcoZeros{};
    int LcoZeroCount = 0;

    // Samples of the starts at each end (side 1 left, 2 right): t and the
    // state (theta, theta_lambda, ln rho) at samples 1..7; NT the count kept
    // by the oscillatory start.
    long double TT[3][kSlSamples + 1] = {};
    long double YY[3][kSlSamples + 1][4] = {};
    int NT[3] = {};

    // The t range that the oscillatory start covered (kept between its
    // calls at lambda and at 0), and the flag that asks for that reuse.
    long double TSaveL = -1.0L, TSaveR = 1.0L;
    int ISave = 0;

    // Working ends, matching point, end-angle derivatives, the multiple of
    // pi of an oscillatory end's calibration, and the sign flip of the right
    // half of the eigenfunction.
    long double AA = -1.0L, BB = 1.0L, TMid = 0.0L, DthdAA = 0.0L, DthdBB = 0.0L;
    int MDthZ = 0;
    bool Addd = false;
    int FirstMesh = 1, LastMesh = 98;
};

// Pi, 2 Pi, Pi/2 (from 4 arctan 1), the unit roundoff of all tolerances
// (2^-63, raised to 1e-12), CoeffScale 1.
void InitSolverConstants(TSlState& s);

// ============================================================ interval map

// Copies the problem into the state; a negative A1 (B1) negates A1 and A2
// (B1 and B2).
void SetProblem(TSlState& s, long double a, long double b, int intervalKind, long double pIndA,
                long double qIndA, long double pIndB, long double qIndB, long double a1, long double a2,
                long double b1, long double b2);
// x(t) and dx/dt for t in (-1, 1); kinds other than 2, 3, 4 are finite.
void MapInterval(const TSlState& s, long double t, long double& dxdt, long double& x);
inline long double MapX(const TSlState& s, long double t)
{
    long double d, x;
    MapInterval(s, t, d, x);
    return x;
}
// The t of mesh index i (any i; 1..100 is the mesh).
long double MeshPoint(int i);
// |x| when y >= 0 (also -0), else -|x|.
long double CopySign(long double x, long double y);
// u, p u', v, p v', Hu, Hv at x.
TSlBoundary BoundaryFunctions(TSlState& s, long double x);
// XT from the mesh x values X(1..100) and the upward zeros of u between the
// usable mesh indices first..last.
void BuildLcoZeroList(TSlState& s, int first, int last, const long double* X);

// ============================================================ set-up

// The mesh tables: x, p, q/p, w/p at the mesh points, x and t spacings,
// the usable range and the extremes of q/w, and how close to t = -1 and +1
// the coefficients stay usable.
struct TSlMesh {
    std::array<long double, kSlMesh + 1> X{}, P{}, QP{}, WP{}, DX{}, HT{};
    int First = 1, Last = 98;
    long double QWMin = 0.0L, QWMax = 0.0L;
    int IMin = 50, IMax = 50;
    long double TLimitA = -1.0L, TLimitB = 1.0L;
};

void TabulateMesh(TSlState& s, TSlMesh& m, int classA, int classB);

// What a phase estimate leaves besides its value: the oscillatory length
// in x and the range of significant mesh intervals.
struct TSlPhaseInfo {
    long double Length = 0.0L;
    int Low = 99, High = 1;
};
// The WKB estimate of the Pruefer phase change over the usable mesh for
// lambda. Mode 0: 0.5 * (phase sum) - offset, with the significant range
// (eps: the search's 0.001). Mode 1: also builds the integration-point
// table in s.
long double EstimatePhase(TSlState& s, const TSlMesh& m, int mode, long double lambda, long double offset,
                          long double eps, TSlPhaseInfo& info);

// The first estimate of the eigenvalue whose phase is the target.
struct TSlBallpark {
    bool Ok = true;
    long double Lambda = 0.0L;
    long double LambdaLo = 0.0L, PhaseLo = 0.0L, LambdaUp = 0.0L, PhaseUp = 0.0L;
    long double Slope = 0.0L;    // d lambda / d phase of the last bracket
    long double Ballpark = 0.0L; // (T / (b - a))^2 on a finite interval
    long double Offset = 0.0L;   // phase at lambda 0 for oscillatory ends
    TSlPhaseInfo Info;           // of the last estimate
};
// target: the phase T; oscillatory: either end of class 4; upper: the least
// upper bound of the spectrum when bounded (else QWMax), bounded its flag.
// Changes the mesh's IMin and IMax.
TSlBallpark BallparkEigenvalue(TSlState& s, TSlMesh& m, long double target, bool oscillatory, long double upper,
                               bool bounded);

// Polynomial extrapolation of (x_i, y_i), i < n <= 10, to x0 by divided
// differences of the nearest points up to order + 2 terms; stops when a term
// is at most tol. Returns the value; err the last term.
long double ExtrapolateTable(int n, const long double* x, const long double* y, int order, long double tol,
                             long double x0, long double& err);

// Starting angle near an end te = +-1 where p (lambda w - q) < 0 grows
// without bound, by extrapolation in t. t moves to the first recorded
// point; flag 5 when the coefficients never turn oscillatory.
long double SingularEndAngle(TSlState& s, long double te, long double& t, long double lambda,
                             long double& deriv, int& flag);

// The angle at one end: from (c1, c2) at a regular end, from the
// coefficients at a singular one (pInd, qInd its indicators). end: the x of
// the end (a or b); t the working end in t (may move, see SingularEndAngle).
long double BoundaryAngle(TSlState& s, long double end, long double& t, long double lambda, bool singular,
                          long double pInd, long double qInd, long double c1, long double c2, long double& deriv,
                          int& flag);

// F, GW, GQ at a finite end by extrapolation from the five mesh points
// nearest it (index j the first usable one, side -1 left, +1 right).
void EndpointExponents(TSlState& s, const TSlMesh& m, int j, int side, long double& F, long double& GW,
                       long double& GQ);

// A limit-point end (side -1 left, +1 right): the limits of p w and p q,
// class 6 or 8, and a lower bound of the continuous spectrum (bound starts
// at 1e19).
void ClassifyEndpoint(TSlState& s, const TSlMesh& m, int side, int& endClass, long double& bound);

// The first mesh index in the order 50, 51, 49, 52, ... within the usable
// range where lambda w/p - q/p > 0 becomes the match index; unchanged when
// there is none.
void ChooseMatchPoint(const TSlMesh& m, long double lambda, int& imid, long double& tmid);

// What the set-up hands the search.
struct TSlStart {
    long double Lambda = 0.0L;
    long double AA = -1.0L, BB = 1.0L;
    long double TLimitA = -1.0L, TLimitB = 1.0L; // the farthest usable working ends
    long double Alfa = 0.0L, Beta = 0.0L, DthdeA = 0.0L, DthdeB = 0.0L;
    int IMid = 50;
    long double TMid = 0.0L;
    bool Bounded = false;      // the continuous spectrum has a lower bound
    long double Sigma0 = 0.0L; // that bound
};
// guess: the caller's lambda (0: none, the ballpark gives it); kPi: k pi.
// May change the end classes (ClassifyEndpoint).
TSlStart StartValues(TSlState& s, TSlMesh& m, int& classA, int& classB, long double guess, long double kPi,
                     const TSlBallpark& bp, TSlPhaseInfo lastInfo, bool bounded, long double sigma0);

// Before each trial lambda: the match point and the singular-end angles
// for lambda, and with a bounded spectrum a lambda kept below the bound.
// Returns 1, or 11 when lambda cannot be moved off the bracket ends.
int SetMatchPointAndConditions(TSlState& s, const TSlMesh& m, int classA, int classB, long double& lambda,
                               long double guess, TSlStart& st, bool bounded, long double sigma0,
                               bool bracketed, bool haveLower, long double lower, long double& upper);

// ============================================================ integration

using TSlRhs = void (*)(TSlState& s, long double u, const long double* y, long double* yp);

// The scaled Pruefer equations, and those relative to u, v at
// limit-circle ends.
void PrueferRhs(TSlState& s, long double u, const long double* y, long double* yp);
void PrueferRhsLc(TSlState& s, long double u, const long double* y, long double* yp);

// |x| 2^-63.
long double RoundoffAt(long double x);

// One Fehlberg 4(5) step of n <= 3 equations from t with derivative yp;
// k1..k5 the stage derivatives, out the new solution (may alias y).
void RkfStep(TSlState& s, TSlRhs F, int n, const long double* y, long double t, long double h,
             const long double* yp, long double* k1, long double* k2, long double* k3, long double* k4,
             long double* k5, long double* out);

// Integrates from t towards tout with global error estimate E. Input flag 1
// starts, 2 continues, -1/-2 one-step mode; output 2 tout reached, -2 one
// step, 3 too much work (9000 evaluations), 4 error test impossible, 5 step
// too small, 6 too many short outputs, 7 invalid input.
void RkfIntegrate(TSlState& s, TSlRhs F, int n, long double* Y, long double& t, long double tout,
                  long double relerr, long double abserr, int& flag, long double* E, TRkfWork& w);

// The change of Pruefer scale by c and back (E by the factor too), and the
// carrying of an earlier error over a piece.
void RescaleAngle(const TSlState& s, const long double* Y, long double c, long double* out);
void UnscaleAngle(const TSlState& s, const long double* Y, const long double* E, long double c, long double* out,
                  long double* Eout);
void CarryError(const long double* Eold, long double lnRhoOld, long double lnRhoNew, long double* E);

// RkfIntegrate split at the integration-point table, each piece with its
// scale. Returns the last flag (5 on failure).
int IntegratePiecewise(TSlState& s, TSlRhs F, int n, long double* Y, long double& t, long double tout,
                       long double relerr, long double abserr, long double* E, TRkfWork& w);

// Theta, theta_lambda and ln rho from t0 (theta0, dtheta0, 0) to t1; flag
// set to 5 on failure (left alone on success).
void IntegrateAngle(TSlState& s, long double t0, long double t1, long double theta0, long double dtheta0,
                    long double* Y, long double* E, long double tol, int& flag);

// The integration from an end of class endClass at t0 with angle theta0
// (overwritten at limit-circle ends), derivative dtheta0, to t1. c1, c2 the
// end's boundary coefficients; dthdEnd the end's d theta / d t value
// (written at limit-circle ends); reuse: the oscillatory start may reuse its
// earlier path. Returns 1, or 5 on failure.
int IntegrateFromEnd(TSlState& s, int endClass, long double t0, long double& theta0, long double dtheta0,
                     long double t1, long double tol, long double c1, long double c2, long double& dthdEnd,
                     bool reuse, long double* Y, long double* E);

// ============================================================ starts at singular ends

// From t_s near the end (side 1 left, 2 right), the state of the Pruefer
// variables at a hand-over point: Y and t. F the equations, mode the end
// class (2, 3, 4 extrapolate the rate at the end, 5, 6 evaluate it there).
// Returns 1, or 0 on failure. The work area is left ready to continue.
int EndAngleLimit(TSlState& s, TSlRhs F, int mode, long double& ts, long double thetaEnd, long double thetaStart,
                  long double dtheta, int side, long double tol, long double* Y, long double& tout, long double* E,
                  TRkfWork& w);
// The estimate of the rate at the end: 2 s2 - 2 s3 + s4.
long double ThirdDifference(long double s1, long double s2, long double s3, long double s4);

int StartWeaklyRegular(TSlState& s, long double t0, long double theta0, long double dtheta0, long double t1,
                       long double tol, long double* Y, long double* E);
int StartLimitCircle(TSlState& s, long double t0, long double& theta0, long double& dthdEnd, long double t1,
                     long double c1, long double c2, long double tol, long double* Y, long double* E);
int StartOscillatory(TSlState& s, long double t0, long double& theta0, long double& dthdEnd, long double dtheta0,
                     long double t1, long double c1, long double c2, long double tol, bool reuse, long double* Y,
                     long double* E);

// 2 pi for each upward zero of u passed at x.
void CountLcoZeros(const TSlState& s, long double x, long double& theta);
// theta shifted by whole multiples of pi into [lower, upper].
void NormaliseAngle(const TSlState& s, long double& theta, long double lower, long double upper);
// The Pruefer angle for the angle phi relative to u, v.
long double LcAngleToPruefer(const TSlState& s, const TSlBoundary& b, long double thetaU, long double thetaV,
                             long double phi);

// ============================================================ the search

// The end ladder: t one rung outwards (out) or inwards, keeping its sign.
long double MoveEnd(long double t, bool out);

// The angle mismatch at the matching point for s.Eig.
struct TSlMismatch {
    long double Dtheta = 0.0L, Dthde = 0.0L, DthdA = 0.0L, DthdB = 0.0L, Er1 = 0.0L, Er1M = 0.0L;
    bool OneDigit = false;
    int Flag = 0; // 0 success, 51 .. 54 failed integrations
};
// Integrates from s.AA and s.BB to s.TMid.
TSlMismatch Dtheta(TSlState& s, int classA, long double alfa, long double dthdeA, int classB, long double beta,
                   long double dthdeB, long double kPi, long double eps);

// Eigenfunction data of the final lambda: the ln rho at s.AA and s.BB that
// make the eigenfunction continuous with weighted norm 1, and a
// Rayleigh-quotient-type estimate of lambda from the jumps at s.TMid. An
// end whose integration fails moves inwards on the ladder (s.AA, s.BB).
struct TSlEigenData {
    bool Valid = false;
    long double LnRhoA = 0.0L, LnRhoB = 0.0L, Eps = 1e-4L;
    long double Ray = 0.0L;
};
TSlEigenData RayleighRefine(TSlState& s, int classA, int classB, long double& alfa, long double dthdeA,
                            long double& beta, long double dthdeB, long double lambda, long double kPi,
                            long double eps);

struct TSlSearch {
    // In.
    long double A = 0.0L, B = 0.0L;
    int IntervalKind = 1;
    long double PIndA = -1.0L, QIndA = 1.0L, PIndB = -1.0L, QIndB = 1.0L;
    long double A1 = 1.0L, A2 = 0.0L, B1 = 1.0L, B2 = 0.0L;
    int32_t K = 0;         // the index of the eigenvalue (>= 0); may be corrected (status 3)
    int ClassA = 1, ClassB = 1;
    long double Tol = 0.0L; // 0: the default
    // In: a first guess (0 none); out: the eigenvalue.
    long double Eig = 0.0L;
    // Out: the error estimate, the status, and for the eigenfunction the
    // end angles and their lambda-derivatives (the working ends and the
    // matching point are s.AA, s.BB, s.TMid).
    long double ErrorEstimate = 0.0L;
    int Flag = 0;
    long double Alfa = 0.0L, Beta = 0.0L, DthdeA = 0.0L, DthdeB = 0.0L;
    long double Eps = 1e-4L; // the integration tolerance of the best iteration
};
// Status values: 0 invalid input, 1 success, 2 best estimate not within
// the tolerance, 3 the index exceeds the highest eigenvalue, 6 .. 11 (the
// best estimate returned as 2), 12 no bracket, 13/14 an end cannot be moved
// further inwards, 15 an end of class 8, 16 no start, 18 no estimate.
void SturmLiouvilleSearch(TSlState& s, TSlCoefficients& c, TSlSearch& q);

// A short English text of a status.
const char* SearchStatusText(int flag);

// ============================================================ the eigenfunction

// P0AT and QFAT for the end e = -1 or +1: +1 when p seems to vanish there
// (else -1), -1 when q or w seem unbounded there (else +1).
void EndpointFlags(TSlState& s, long double e, long double& p0, long double& qf);

// The step rule of the eigenfunction mesh at t with step h.
long double MeshStep(TSlState& s, long double lambda, long double t, long double h);
// The eigenfunction mesh in t (at most 600 points, increasing).
std::vector<long double> EigenfunctionMesh(TSlState& s, long double lambda);
// Only the points strictly inside the working ends (and away from
// oscillatory ends).
void TrimMesh(const TSlState& s, int classA, int classB, std::vector<long double>& t);

struct TSlEigenfunction {
    std::vector<long double> X, U, Theta, Rho;
};
// theta and rho at the mesh points t for the eigenvalue lambda found.
void Eigenfunction(TSlState& s, int classA, int classB, long double lambda, long double kPi, long double alfa,
                   long double beta, const TSlEigenData& d, const std::vector<long double>& t,
                   TSlEigenfunction& out);

// The whole solve: interval kind from infinite ends, endpoint flags, the
// search (with its tolerance default), the eigenfunction. Returns the
// search status (1 or 2 when lambda was found).
struct TSlProblem {
    long double A = 0.0L, B = 1.0L;
    int ClassA = 1, ClassB = 1;
    long double A1 = 1.0L, A2 = 0.0L, B1 = 1.0L, B2 = 0.0L;
    int32_t K = 0;
};
struct TSlSolution {
    int Flag = 0;
    int32_t K = 0; // the index (corrected for status 3)
    long double Lambda = 0.0L, ErrorEstimate = 0.0L;
    TSlEigenfunction F;
};
void SolveSturmLiouville(TSlState& s, TSlCoefficients& c, const TSlProblem& p, TSlSolution& out);

} // namespace kv
