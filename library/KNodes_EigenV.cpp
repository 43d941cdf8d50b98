#include "library/KNodes_EigenV.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "library/KNodes_Tables.h"
#include "library/KSymbolic.h"
#include "numerics/EigenV.h"

namespace kv {

namespace {

// The best estimate of a search that missed its tolerance is taken while
// its error estimate (relative, absolute below 1) is at most this.
constexpr long double kAcceptedEstimate = 1e-6L;

// One solve at a time: a coefficient (or a handler that runs while the
// search lets the interface work) that starts another solve is refused.
bool gSolving = false;

class TSolvingScope {
public:
    TSolvingScope() { gSolving = true; }
    ~TSolvingScope() { gSolving = false; }
    TSolvingScope(const TSolvingScope&) = delete;
    TSolvingScope& operator=(const TSolvingScope&) = delete;
};

// A coefficient: the variable it is a function of, its derivative tree,
// and the variable's name for the derivatives.
struct TCoefficient {
    TNode* var = nullptr;
    TSymbolNode* expr = nullptr;
    std::string name;
    long double* ref = nullptr;
    long double saved = 0.0L;
    bool kept = false;
};

// The coefficient functions of the solver over the program's expressions.
// The second derivatives of u and v are derivative trees parsed from the
// texts of u' and v' at their first use; they live as long as the solve.
class TExprCoefficients final : public TSlCoefficients {
public:
    TExprCoefficients(TCoefficient* c, bool boundary) : c_(c), boundary_(boundary)
    {
        for (int i = 0; i < Count(); ++i) {
            TCoefficient& k = c_[i];
            k.name = ElementName(k.var);
            k.ref = static_cast<long double*>(k.var->GetRef());
            k.saved = *k.ref;
            k.kept = true;
        }
    }
    ~TExprCoefficients() override
    {
        // Every variable gets its value back (the first holds the oldest
        // value when several coefficients share one variable).
        for (int i = Count() - 1; i >= 0; --i)
            if (c_[i].kept && c_[i].ref) *c_[i].ref = c_[i].saved;
    }
    TExprCoefficients(const TExprCoefficients&) = delete;
    TExprCoefficients& operator=(const TExprCoefficients&) = delete;

    long double CoeffP(long double x) override { return Value(c_[0], x); }
    long double CoeffQ(long double x) override { return Value(c_[1], x); }
    long double CoeffW(long double x) override { return Value(c_[2], x); }
    long double CoeffDP(long double x) override { return Slope(c_[0], x); }
    long double BoundU(long double x) override { return boundary_ ? Value(c_[3], x) : 0.0L; }
    long double BoundDU(long double x) override { return boundary_ ? Slope(c_[3], x) : 0.0L; }
    long double BoundDDU(long double x) override { return boundary_ ? Second(c_[3], secondU_, x) : 0.0L; }
    long double BoundV(long double x) override { return boundary_ ? Value(c_[4], x) : 0.0L; }
    long double BoundDV(long double x) override { return boundary_ ? Slope(c_[4], x) : 0.0L; }
    long double BoundDDV(long double x) override { return boundary_ ? Second(c_[4], secondV_, x) : 0.0L; }

    // Lets the user interface work (a stop or a quit ends the statement).
    void Progress() override
    {
        ProcessWaitingMessages();
        // A handler may have changed the variables: take their places again.
        for (int i = 0; i < Count(); ++i) {
            c_[i].ref = nullptr; // a variable that is gone is not written again
            c_[i].ref = static_cast<long double*>(c_[i].var->GetRef());
        }
    }

private:
    int Count() const { return boundary_ ? 5 : 3; }
    static long double Value(TCoefficient& c, long double x)
    {
        *c.ref = x;
        return c.expr->GetNumber();
    }
    static long double Slope(TCoefficient& c, long double x)
    {
        *c.ref = x;
        return c.expr->Derivative(c.name);
    }
    static long double Second(TCoefficient& c, std::unique_ptr<TNode>& tree, long double x)
    {
        *c.ref = x;
        if (!tree) {
            const std::string text = c.expr->DerivativeText(c.name);
            std::unique_ptr<TNode> parsed = ParseGeneratedText(text, "KDiffExpression");
            if (!dynamic_cast<TSymbolNode*>(parsed.get())) RaiseError(text, 1, kErrSyntax);
            tree = std::move(parsed);
            *c.ref = x; // the parse may have evaluated nothing, but keep x in place
        }
        return static_cast<TSymbolNode*>(tree.get())->Derivative(c.name);
    }

    TCoefficient* c_;
    bool boundary_;
    std::unique_ptr<TNode> secondU_, secondV_;
};

// A table of the values 1..n at the arguments 1..n.
void StoreTable(TNode* node, std::vector<long double>& values)
{
    Tabl& t = TableOfNode(node);
    const auto n = static_cast<long double>(values.size());
    StoreOneDimensional(t, values, 1, 1.0L, n, 1.0L);
}

bool AllFinite(const std::vector<long double>& v)
{
    for (long double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

} // namespace

void TgetEigenValue::Execute()
{
    if (gSolving) RaiseError(Text(), position_, kErrAlreadyRunning);
    const bool boundary = param_.value == 2;
    const int first = boundary ? 19 : 15; // the target of lambda, then the tables

    TSlProblem p;
    p.A = Child(0)->GetNumber();
    p.B = Child(1)->GetNumber();
    p.K = static_cast<int32_t>(std::nearbyint(GetNumberInRange(Child(2), 0.0L, 2147483646.0L)));
    p.ClassA = Child(3)->Param().value;
    p.A1 = Child(4)->GetNumber();
    p.A2 = Child(5)->GetNumber();
    p.ClassB = Child(6)->Param().value;
    p.B1 = Child(7)->GetNumber();
    p.B2 = Child(8)->GetNumber();
    const long double inf = std::numeric_limits<long double>::infinity();
    if (!(p.A < p.B) || p.A == inf || p.B == -inf) RaiseError(Text(), position_, kErrIntervalBounds);
    const bool limitCircle = p.ClassA == 3 || p.ClassA == 4 || p.ClassB == 3 || p.ClassB == 4;
    if (limitCircle && !boundary) RaiseError(Text(), position_, kErrTooFewParameters);

    TSolvingScope solving;
    TSlSolution out;
    {
        TCoefficient c[5];
        for (int i = 0; i < (boundary ? 5 : 3); ++i) {
            c[i].var = Child(9 + 2 * i);
            c[i].expr = static_cast<TSymbolNode*>(Child(10 + 2 * i));
        }
        TExprCoefficients coefficients(c, boundary);
        TSlState state;
        SolveSturmLiouville(state, coefficients, p, out);
    }

    const bool found = (out.Flag == 1 || (out.Flag == 2 && out.ErrorEstimate <= kAcceptedEstimate)) &&
                       std::isfinite(out.Lambda);
    if (!found) {
        Kv().Err.ErrorName = "getEigenValue: " + std::string(SearchStatusText(out.Flag)) + " (status " +
                             std::to_string(out.Flag) + ")";
        if (out.Flag == 3)
            Kv().Err.ErrorName += ", the highest index seems to be " + std::to_string(out.K);
        RaiseError(Text(), position_, kErrFault);
    }
    TSlEigenfunction& f = out.F;
    if (f.X.empty() || !AllFinite(f.X) || !AllFinite(f.U) || !AllFinite(f.Theta) || !AllFinite(f.Rho)) {
        Kv().Err.ErrorName = "getEigenValue: the eigenfunction could not be computed";
        RaiseError(Text(), position_, kErrFault);
    }
    static_cast<TRLeftNode*>(Child(first))->SetValue(out.Lambda);
    StoreTable(Child(first + 1), f.X);
    StoreTable(Child(first + 2), f.U);
    StoreTable(Child(first + 3), f.Theta);
    StoreTable(Child(first + 4), f.Rho);
}

// ---- the action

namespace {

// The grammar gives: k, the coefficient pairs (variable, tree) of p, q, w
// and for parameter 2 of u and v, a, b, the two end nodes (the class as
// parameter, the two coefficients of the condition as children or none),
// the target of lambda and the four tables.
TNode* EigenValueAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int pairs = p.value == 2 ? 5 : 3;
    if (n != 1 + pairs + 4 + 1 + 4) return nullptr;
    for (int i = 1; i <= pairs; ++i) {
        TNode* pair = ch[i];
        if (pair->Count() != 2 || !dynamic_cast<TRLeftNode*>(pair->Child(0)) ||
            !dynamic_cast<TSymbolNode*>(pair->Child(1)))
            return nullptr;
    }
    TNode* ends[2] = {ch[pairs + 3], ch[pairs + 4]};
    for (TNode* e : ends)
        if ((e->Count() != 0 && e->Count() != 2) || e->Param().value < 1 || e->Param().value > 6) return nullptr;
    if (!dynamic_cast<TRLeftNode*>(ch[pairs + 5])) return nullptr;

    std::vector<TNode*> out;
    out.push_back(ch[pairs + 1]);
    out.push_back(ch[pairs + 2]);
    out.push_back(ch[0]);
    for (TNode* e : ends) {
        TNode* c1;
        TNode* c2;
        if (e->Count() == 2) {
            c1 = e->ReleaseChild(0);
            c2 = e->ReleaseChild(1);
        } else {
            // A limit-point end has no condition to meet.
            c1 = new TNmbNode(t, e->Position(), 1.0L);
            c2 = new TNmbNode(t, e->Position(), 0.0L);
        }
        out.push_back(e);
        out.push_back(c1);
        out.push_back(c2);
    }
    for (int i = 1; i <= pairs; ++i) {
        TNode* pair = ch[i];
        out.push_back(pair->ReleaseChild(0));
        out.push_back(pair->ReleaseChild(1));
        delete pair;
    }
    for (int i = pairs + 5; i < n; ++i) out.push_back(ch[i]);
    return new TgetEigenValue(t, pos - 1, out.data(), static_cast<int>(out.size()), p);
}

} // namespace

TActionTable EigenValueActions()
{
    return {
        {"getEigenValue", &EigenValueAction},
    };
}

} // namespace kv
