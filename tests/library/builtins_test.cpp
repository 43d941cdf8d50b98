// Numeric built-ins, integrals, roots, sums, products and case, built through
// their registered grammar actions and checked against reference values
// computed with mpmath (gen_builtins_ref.py -> builtins_ref.inc).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes.h"
#include "shell/start/KStartup.h"
#include "library/KNodes_StFnc.h"

namespace {

using namespace kv;

struct FnRef {
    const char* action;
    long double x, want;
};
struct LogRef {
    long double x, base, want;
};
struct FactRef {
    int step, n;
    long double want;
};

#include "builtins_ref.inc"

constexpr long double kInf = std::numeric_limits<long double>::infinity();

long double RelErr(long double got, long double want)
{
    if (want == 0.0L) return got == 0.0L ? 0.0L : kInf;
    return std::fabs(got - want) / std::fabs(want);
}

// A number variable of the program: the driven variable of integrals and sums.
class TVar : public TRLeftNode {
public:
    TVar(long double v) : TRLeftNode(MakeSource("v"), 1, nullptr, 0, {}), value(v) {}
    void* GetRef() override { return &value; }
    long double value;
};

// An expression of a variable, for integrands and terms.
class TExprOf : public TNode {
public:
    TExprOf(long double* var, std::function<long double(long double)> f)
        : TNode(MakeSource("f"), 1, nullptr, 0, {}), var_(var), f_(std::move(f)) {}
    long double GetNumber() override { return f_(*var_); }
    bool GetBoolean() override { return f_(*var_) != 0.0L; }
private:
    long double* var_;
    std::function<long double(long double)> f_;
};

class TBool : public TNode {
public:
    explicit TBool(bool b) : TNode(MakeSource("b"), 1, nullptr, 0, {}), b_(b) {}
    bool GetBoolean() override { return b_; }
private:
    bool b_;
};

class Builtins : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSubsystems();
        Kv().Reset();
        ResetNumericSettings();
    }
    void TearDown() override
    {
        Kv().Reset();
        ResetNumericSettings();
    }

    // The node that the action builds from these children, at the parse
    // position 10 (so at the node position 9).
    TNode* Build(const std::string& action, std::vector<TNode*> ch, int param = 0)
    {
        NodeFactory f = ActionRoutine(action);
        EXPECT_NE(f, nullptr) << action;
        TGrammarParam p;
        p.value = param;
        int pos = 10;
        TNode* n = f(source_, pos, ch.data(), static_cast<int>(ch.size()), p);
        EXPECT_NE(n, nullptr) << action;
        owned_.emplace_back(n);
        return n;
    }

    TNode* Num(long double v, int pos = 3) { return new TNmbNode(source_, pos, v); }

    // The error code and position a numeric evaluation raised (0, 0 when none).
    std::pair<int, int> ErrorOf(TNode* n)
    {
        Kv().Err.ErrorPos = 0;
        try {
            (void)n->GetNumber();
        } catch (const EKivrelError&) {
            return {Kv().Err.ErrorCode, Kv().Err.ErrorPos};
        }
        return {0, 0};
    }

    TSource source_ = MakeSource("test text");
    std::vector<std::unique_ptr<TNode>> owned_;
};

TEST_F(Builtins, ElementaryFunctionsMatchReferenceValues)
{
    for (const FnRef& r : kFnRef) {
        const std::string a = r.action;
        // Functions that the C library computes in one call are correct to
        // about one rounding; arcctg and cth add one operation to it.
        const long double tol = a == "ArcctgFnc" || a == "CthFnc" || a == "CtgFnc" ? 3e-19L : 2e-19L;
        const long double got = Build(a, {Num(r.x)})->GetNumber();
        EXPECT_LE(RelErr(got, r.want), tol) << a << "(" << static_cast<double>(r.x) << ") = " << static_cast<double>(got);
    }
    for (const LogRef& r : kLogRef) {
        const long double got = Build("LogFnc", {Num(r.x), Num(r.base)})->GetNumber();
        EXPECT_LE(RelErr(got, r.want), 3e-19L) << static_cast<double>(r.x) << " base " << static_cast<double>(r.base);
    }
}

TEST_F(Builtins, ConstantsRoundingAndSmallFunctions)
{
    EXPECT_EQ(Build("PiFnc", {})->GetNumber(), 3.14159265358979323846264338327950288L);
    EXPECT_EQ(Build("InfFnc", {})->GetNumber(), kInf);
    struct Case {
        const char* action;
        long double x, want;
    };
    const Case cases[] = {
        {"RoundFnc", 2.5L, 2.0L},   {"RoundFnc", 3.5L, 4.0L},  {"RoundFnc", -2.5L, -2.0L},
        {"RoundFnc", -0.4L, 0.0L},  {"FloorFnc", -0.5L, -1.0L}, {"FloorFnc", 2.9L, 2.0L},
        {"CeilingFnc", -0.5L, 0.0L}, {"CeilingFnc", 2.1L, 3.0L}, {"TruncFnc", -2.7L, -2.0L},
        {"TruncFnc", 9.2e18L, 9.2e18L}, {"FracFnc", -2.75L, -0.75L}, {"FracFnc", 2.75L, 0.75L},
        {"SignFnc", -3.0L, -1.0L},  {"SignFnc", 0.0L, 0.0L},   {"SignFnc", 1e-4000L, 1.0L},
        {"AbsFnc", -2.5L, 2.5L},    {"ArcctgFnc", 0.0L, 1.57079632679489661923132169163975144L},
        {"ArcctgFnc", -1.0L, 2.35619449019234492884698253745962716L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.action, {Num(c.x)})->GetNumber(), c.want) << c.action << "(" << static_cast<double>(c.x) << ")";
    // Minimum and maximum: the first of equal values wins, one child is the value.
    EXPECT_EQ(Build("MinFnc", {Num(3), Num(-1), Num(2)})->GetNumber(), -1.0L);
    EXPECT_EQ(Build("MaxFnc", {Num(3), Num(-1), Num(7)})->GetNumber(), 7.0L);
    EXPECT_EQ(Build("MinFnc", {Num(4)})->GetNumber(), 4.0L);
    EXPECT_TRUE(std::signbit(Build("MinFnc", {Num(-0.0L), Num(0.0L)})->GetNumber()));
    // Hyperbolic functions stay exact far out where tanh is 1.
    EXPECT_EQ(Build("ThFnc", {Num(1e5L)})->GetNumber(), 1.0L);
    EXPECT_EQ(Build("ThFnc", {Num(-1e5L)})->GetNumber(), -1.0L);
}

TEST_F(Builtins, FactorialsMatchReferenceValues)
{
    for (const FactRef& r : kFactRef) {
        const long double got = Build("FactFnc", {Num(r.n)}, r.step)->GetNumber();
        // one rounding per factor at most
        EXPECT_LE(RelErr(got, r.want), 1.1e-19L * (r.n + 1)) << r.n << (r.step == 1 ? "!" : "!!");
    }
    EXPECT_EQ(Build("FactFnc", {Num(5.5L)}, 1)->GetNumber(), 720.0L); // rounds to 6
    EXPECT_EQ(Build("FactFnc", {Num(4.5L)}, 1)->GetNumber(), 24.0L);  // ties to even
}

TEST_F(Builtins, DocumentedErrorsAndTheirPositions)
{
    struct Case {
        const char* action;
        long double x;
        int param, code, pos;
    };
    // Range errors (18) stand after the argument (position 3 + 1); math
    // errors (14) at the node (parse position 10 less one).
    const Case cases[] = {
        {"SinFnc", 1e17L, 0, 18, 4},
        {"CosFnc", -1.1e16L, 0, 18, 4},
        {"TgFnc", 2e16L, 0, 18, 4},
        {"CtgFnc", 0.0L, 0, 14, 9},
        {"ExpFnc", 12000.0L, 0, 14, 9},
        {"LnFnc", 0.0L, 0, 14, 9},
        {"LnFnc", -1.0L, 0, 14, 9},
        {"LgFnc", -1.0L, 0, 14, 9},
        {"SqrtFnc", -1.0L, 0, 14, 9},
        {"SqrFnc", 1e3000L, 0, 14, 9},
        {"ArcsinFnc", 1.0000001L, 0, 14, 9},
        {"ArccosFnc", -2.0L, 0, 14, 9},
        {"ShFnc", 12000.0L, 0, 14, 9},
        {"ShFnc", -12000.0L, 0, 14, 9},
        {"ChFnc", -12000.0L, 0, 14, 9},
        {"CthFnc", 0.0L, 0, 14, 9},
        {"RoundFnc", 1e30L, 0, 14, 9},
        {"TruncFnc", 1e30L, 0, 14, 9},
        {"FloorFnc", -1e19L, 0, 14, 9},
        {"CeilingFnc", 9223372036854775807.5L, 0, 14, 9},
        {"RoundFnc", kInf, 0, 14, 9},
        {"RoundFnc", std::numeric_limits<long double>::quiet_NaN(), 0, 14, 9},
        {"FactFnc", -1.0L, 1, 18, 4},
        {"FactFnc", 3e9L, 1, 18, 4},
        // an overflow ends the product at once instead of looping on
        {"FactFnc", 1755.0L, 1, 14, 9},
        {"FactFnc", 2147483647.0L, 1, 14, 9},
        {"FactFnc", 2147483647.0L, 2, 14, 9},
    };
    for (const Case& c : cases) {
        auto [code, pos] = ErrorOf(Build(c.action, {Num(c.x)}, c.param));
        EXPECT_EQ(code, c.code) << c.action << "(" << static_cast<double>(c.x) << ")";
        EXPECT_EQ(pos, c.pos) << c.action << "(" << static_cast<double>(c.x) << ")";
    }
    EXPECT_EQ(ErrorOf(Build("LogFnc", {Num(8), Num(1)})).first, 14);
    EXPECT_EQ(ErrorOf(Build("LogFnc", {Num(-8), Num(2)})).first, 14);
    // The range error names the range and the value.
    ErrorOf(Build("SinFnc", {Num(1e17L)}));
    EXPECT_EQ(Kv().Err.RangeLow, -1e16L);
    EXPECT_EQ(Kv().Err.RangeHigh, 1e16L);
    EXPECT_EQ(Kv().Err.RangeValue, 1e17L);
    // Memory may not be asked while a declaration's value is computed.
    TNode* m = Build("MemoryFnc", {});
    EXPECT_GE(m->GetNumber(), 0.0L); // 0 under allocators that keep no statistics
    {
        TVarDefinitionScope scope;
        EXPECT_EQ(ErrorOf(m).first, 125);
    }
}

TEST_F(Builtins, SettingsReadAssignAndReset)
{
    auto* mrd = static_cast<TRLeftNode*>(Build("MrdFnc", {}));
    auto* mal = static_cast<TRLeftNode*>(Build("MalFnc", {}));
    auto* scale = static_cast<TRLeftNode*>(Build("NoiseScaleFnc", {}));
    EXPECT_EQ(mrd->GetNumber(), 1000.0L);
    EXPECT_EQ(mal->GetNumber(), 1000000.0L);
    EXPECT_EQ(scale->GetNumber(), 1.0L);
    mrd->SetValue(5.6L);
    EXPECT_EQ(Kv().MaxRecursionDepth, 6);
    mal->SetValue(2147483647.0L);
    EXPECT_EQ(mal->GetNumber(), 2147483647.0L);
    scale->SetValue(-2.5L);
    EXPECT_EQ(NumericSettings().NoiseScale, -2.5L);
    for (long double bad : {-1.0L, 2147483648.0L, std::numeric_limits<long double>::quiet_NaN()}) {
        try {
            mrd->SetValue(bad);
            ADD_FAILURE() << "no error for " << static_cast<double>(bad);
        } catch (const EKivrelError&) {
            EXPECT_EQ(Kv().Err.ErrorCode, 18);
        }
    }
    EXPECT_EQ(Kv().MaxRecursionDepth, 6);
    NumericSettings().NoiseOn = false;
    NumericSettings().NoiseKind = "gauss";
    ResetNumericSettings();
    Kv().Reset();
    EXPECT_EQ(Kv().MaxRecursionDepth, 1000);
    EXPECT_EQ(NumericSettings().SecondLimit, 1000000);
    EXPECT_TRUE(NumericSettings().NoiseOn);
    EXPECT_EQ(NumericSettings().NoiseScale, 1.0L);
    EXPECT_EQ(NumericSettings().NoiseKind, "uniform");
    // The context's reset alone resets them too; the generator runs on.
    NumericSettings().NoiseScale = 3.0L;
    SetRandomState(99);
    Kv().Reset();
    EXPECT_EQ(NumericSettings().NoiseScale, 1.0L);
    EXPECT_EQ(RandomState(), 99u);
}

TEST_F(Builtins, RandomSequenceFromAKnownSeed)
{
    SetRandomState(kSeed);
    TNode* r = Build("RandomFnc", {}, 2);
    for (uint32_t s : kStates) EXPECT_EQ(r->GetNumber(), static_cast<long double>(s) / 4294967296.0L);
    EXPECT_EQ(RandomState(), kStates[11]);
    // random(a..b): both ends are evaluated before the draw.
    SetRandomState(kSeed);
    const long double got = Build("RandomFnc", {Num(-1), Num(3)}, 1)->GetNumber();
    EXPECT_EQ(got, -1.0L + static_cast<long double>(kStates[0]) / 4294967296.0L * 4.0L);
    // Uniform noise: (u * 2x - x) * scale.
    SetRandomState(kSeed);
    NumericSettings().NoiseScale = 3.0L;
    const long double u = static_cast<long double>(kStates[0]) / 4294967296.0L;
    EXPECT_EQ(Build("RandomFnc", {Num(0.5L)}, 3)->GetNumber(), (u * 1.0L - 0.5L) * 3.0L);
    // Any other parameter gives 0 and draws nothing.
    EXPECT_EQ(Build("RandomFnc", {}, 7)->GetNumber(), 0.0L);
    EXPECT_EQ(RandomState(), kStates[0]);
}

TEST_F(Builtins, NoiseDrawsNothingWhenOffOrZero)
{
    SetRandomState(kSeed);
    TNode* noise = Build("RandomFnc", {Num(2)}, 3);
    NumericSettings().NoiseOn = false;
    EXPECT_EQ(noise->GetNumber(), 0.0L);
    EXPECT_EQ(RandomState(), kSeed);
    NumericSettings().NoiseOn = true;
    EXPECT_EQ(Build("RandomFnc", {Num(0)}, 3)->GetNumber(), 0.0L);
    EXPECT_EQ(RandomState(), kSeed);
    EXPECT_NE(noise->GetNumber(), 0.0L);
    EXPECT_EQ(RandomState(), kStates[0]);
}

TEST_F(Builtins, GaussNoiseMatchesReferenceAndNeverTakesTheLogOfZero)
{
    NumericSettings().NoiseKind = "gauss";
    SetRandomState(kGaussSeed);
    for (long double want : kGauss) EXPECT_LE(RelErr(NoiseValue(1.5L), want), 1e-18L);
    // The state whose successor is 0 makes u2 = 0: the next draw replaces it.
    // s * 134775813 + 1 = 0 (mod 2^32) for s = 0xD5C3C6E3 ... found by the
    // inverse of the multiplier.
    uint32_t inv = 1;
    for (int i = 0; i < 5; ++i) inv *= 2u - 134775813u * inv; // Newton's iteration mod 2^32
    ASSERT_EQ(inv * 134775813u, 1u);
    const uint32_t beforeZero = (0u - 1u) * inv;   // its successor is 0
    const uint32_t beforeThat = (beforeZero - 1u) * inv;
    SetRandomState(beforeThat); // u1 from beforeZero, then u2 = 0, then 1 * 2^-32
    const long double v = NoiseValue(1.0L);
    EXPECT_TRUE(std::isfinite(v));
    const long double u1 = static_cast<long double>(beforeZero) / 4294967296.0L;
    const long double u2 = 1.0L / 4294967296.0L;
    EXPECT_LE(RelErr(v, std::sin(2.0L * 3.14159265358979323846264338327950288L * u1) *
                            std::sqrt(-2.0L * std::log(u2))),
              1e-18L);
}

// ---- integrals, roots, sums, products, case

TEST_F(Builtins, IntegralsByTheSimpsonRule)
{
    TVar* x = new TVar(42.0L);
    TNode* sq = new TExprOf(&x->value, [](long double t) { return t * t; });
    // 3 steps are taken as 4; the rule is exact for x^2.
    TNode* n = Build("IntFnc", {sq, x, Num(0), Num(1), Num(3)}, 1);
    EXPECT_LE(RelErr(n->GetNumber(), 1.0L / 3.0L), 2.2e-19L);
    EXPECT_EQ(x->value, 42.0L);

    TVar* y = new TVar(-1.0L);
    TNode* e = new TExprOf(&y->value, [](long double t) { return std::exp(t); });
    const long double fwd = Build("IntFnc", {e, y, Num(0), Num(1), Num(100)}, 1)->GetNumber();
    EXPECT_NEAR(static_cast<double>(fwd - kEMinus1), 0.0, 2e-10);
    // reversed ends change the sign; equal ends give 0
    TVar* z = new TVar(0.0L);
    TNode* e2 = new TExprOf(&z->value, [](long double t) { return std::exp(t); });
    EXPECT_LE(RelErr(Build("IntFnc", {e2, z, Num(1), Num(0), Num(100)}, 1)->GetNumber(), -fwd), 1e-18L);
    TVar* w = new TVar(0.0L);
    TNode* e3 = new TExprOf(&w->value, [](long double t) { return std::exp(t); });
    EXPECT_EQ(Build("IntFnc", {e3, w, Num(1), Num(1), Num(10)}, 1)->GetNumber(), 0.0L);
}

TEST_F(Builtins, RootsByBisection)
{
    TVar* x = new TVar(7.0L);
    TNode* f = new TExprOf(&x->value, [](long double t) { return t * t - 2.0L; });
    TNode* r = Build("IntFnc", {f, x, Num(1), Num(2), Num(80)}, 2);
    EXPECT_LE(std::fabs(r->GetNumber() - kSqrt2), 2.2e-19L); // within one unit in the last place
    EXPECT_EQ(x->value, 7.0L);
    // the first midpoint is the root
    TVar* y = new TVar(0.0L);
    TNode* id = new TExprOf(&y->value, [](long double t) { return t; });
    EXPECT_EQ(Build("IntFnc", {id, y, Num(-1), Num(1), Num(50)}, 2)->GetNumber(), 0.0L);
    // a root at an end
    TVar* z = new TVar(0.0L);
    TNode* g = new TExprOf(&z->value, [](long double t) { return t - 2.0L; });
    EXPECT_EQ(Build("IntFnc", {g, z, Num(1), Num(2), Num(50)}, 2)->GetNumber(), 2.0L);
}

TEST_F(Builtins, IntegralAndRootErrorsRestoreTheVariable)
{
    TVar* x = new TVar(5.0L);
    TNode* f = new TExprOf(&x->value, [](long double t) { return t * t - 2.0L; });
    // same sign at both ends
    TNode* r = Build("IntFnc", {f, x, Num(2), Num(3), Num(60)}, 2);
    EXPECT_EQ(ErrorOf(r), std::make_pair(43, 9));
    EXPECT_EQ(x->value, 5.0L);
    // step count out of range
    TVar* y = new TVar(5.0L);
    TNode* g = new TExprOf(&y->value, [](long double t) { return t; });
    EXPECT_EQ(ErrorOf(Build("IntFnc", {g, y, Num(0), Num(1), Num(1)}, 1)), std::make_pair(18, 4));
    // a math error of the integrand is an overflow error
    TVar* z = new TVar(5.0L);
    TNode* h = new TExprOf(&z->value, [](long double t) { return std::exp(t * 1e5L); });
    EXPECT_EQ(ErrorOf(Build("IntFnc", {h, z, Num(0), Num(1), Num(2)}, 1)), std::make_pair(89, 9));
    EXPECT_EQ(z->value, 5.0L);
}

TEST_F(Builtins, SumsAndProducts)
{
    struct Case {
        int param;
        long double first, last, step;
        int cond; // 0 none, 1 even values only, 2 never
        long double want;
    };
    const Case cases[] = {
        {1, 1, 10, 0, 0, 55},         // up
        {1, 5, 1, 0, 0, 15},          // down: 5, 4, 3, 2, 1
        {1, 3, 3, 0, 0, 3},           // one pass
        {2, 1, 10, 0, 1, 30},         // 2 + 4 + 6 + 8 + 10
        {2, 1, 10, 0, 2, 0},          // an empty sum
        {3, 0, 1, 0.25L, 0, 2.5L},    // 0, 0.25, 0.5, 0.75, 1
        {3, 1, 0, 0.25L, 0, 2.5L},    // down
        {3, 0, 1, 2, 0, 0},           // one pass at 0
        {4, 0, 4, 0.5L, 1, 6},        // 0 + 2 + 4
        {5, 1, 5, 0, 0, 120},
        {5, 5, 1, 0, 0, 120},
        {6, 1, 6, 0, 1, 48},          // 2 * 4 * 6
        {6, 1, 6, 0, 2, 1},           // an empty product
        {1, 2.5L, 4.5L, 0, 0, 9},     // ends rounded to even: 2 + 3 + 4
    };
    for (const Case& c : cases) {
        TVar* k = new TVar(-9.0L);
        std::vector<TNode*> ch = {new TExprOf(&k->value, [](long double t) { return t; }), k, Num(c.first),
                                  Num(c.last)};
        if (c.param == 3 || c.param == 4) ch.push_back(Num(c.step));
        if (c.cond == 1)
            ch.push_back(new TExprOf(&k->value, [](long double t) { return std::fmod(t, 2.0L) == 0.0L ? 1.0L : 0.0L; }));
        if (c.cond == 2) ch.push_back(new TBool(false));
        EXPECT_EQ(Build("SumFnc", ch, c.param)->GetNumber(), c.want) << c.param << " " << static_cast<double>(c.first);
        EXPECT_EQ(k->value, -9.0L);
    }
}

TEST_F(Builtins, SumErrors)
{
    // A step of 0, or one that cannot advance the variable, is a range error
    // at the step instead of an endless loop.
    for (auto [first, step] : {std::pair{0.0L, 0.0L}, std::pair{1e30L, 1.0L}, std::pair{1e30L, -0.0L}}) {
        TVar* x = new TVar(0.0L);
        TNode* s = Build("SumFnc", {new TExprOf(&x->value, [](long double) { return 1.0L; }), x, Num(first),
                                     Num(first * 2 + 1), Num(step, 7)},
                         3);
        EXPECT_EQ(ErrorOf(s), std::make_pair(18, 8)) << static_cast<double>(first);
        EXPECT_EQ(Kv().Err.RangeValue, step);
        EXPECT_GT(Kv().Err.RangeLow, step);
    }
    // bounds and steps outside their ranges
    TVar* k = new TVar(0.0L);
    EXPECT_EQ(ErrorOf(Build("SumFnc", {new TExprOf(&k->value, [](long double t) { return t; }), k, Num(0),
                                       Num(3e9L, 5)},
                            1)),
              std::make_pair(18, 6));
    TVar* y = new TVar(0.0L);
    EXPECT_EQ(ErrorOf(Build("SumFnc", {new TExprOf(&y->value, [](long double t) { return t; }), y, Num(0), Num(1),
                                       Num(-1, 7)},
                            3)),
              std::make_pair(18, 8));
    // the accumulator's overflow
    TVar* z = new TVar(0.0L);
    EXPECT_EQ(ErrorOf(Build("SumFnc", {new TExprOf(&z->value, [](long double) { return 1e4931L; }), z, Num(1),
                                       Num(100)},
                            5)),
              std::make_pair(89, 9));
    // the variable keeps the value of the pass that failed
    TVar* w = new TVar(-1.0L);
    TNode* term = new TExprOf(&w->value, [](long double t) {
        if (t == 3.0L) RaiseError("t", 1, 152);
        return t;
    });
    EXPECT_EQ(ErrorOf(Build("SumFnc", {term, w, Num(1), Num(5)}, 1)).first, 152);
    EXPECT_EQ(w->value, 3.0L);
}

TEST_F(Builtins, CaseTakesTheFirstBranchThatHolds)
{
    EXPECT_EQ(Build("CaseFnc", {new TBool(false), Num(1), new TBool(true), Num(2), new TBool(true), Num(3)})->GetNumber(), 2.0L);
    EXPECT_EQ(Build("CaseFnc", {new TBool(false), Num(1), Num(7)})->GetNumber(), 7.0L);
    EXPECT_EQ(ErrorOf(Build("CaseFnc", {new TBool(false), Num(1), new TBool(false), Num(2)})), std::make_pair(14, 9));
    // nothing after the branch taken is evaluated
    TVar* never = new TVar(0.0L);
    TNode* fails = new TExprOf(&never->value, [](long double) -> long double { RaiseError("t", 1, 152); });
    EXPECT_EQ(Build("CaseFnc", {new TBool(true), Num(5), fails})->GetNumber(), 5.0L);
    delete never;
}

TEST_F(Builtins, ActionsRefuseWrongChildCounts)
{
    TGrammarParam p;
    int pos = 5;
    TNode* one[] = {Num(1)};
    EXPECT_EQ(ActionRoutine("SinFnc")(source_, pos, one, 0, p), nullptr);
    p.value = 1;
    EXPECT_EQ(ActionRoutine("RandomFnc")(source_, pos, one, 1, p), nullptr);
    p.value = 9;
    EXPECT_EQ(ActionRoutine("SumFnc")(source_, pos, one, 1, p), nullptr);
    delete one[0];
}

} // namespace
