/*
 * Evaluates expressions that drive a program variable or choose between branches, and builds the
 * nodes that do so. An action checks the child count, and for sums the variable's type, so that
 * GetNumber can index and cast its children without further tests. Integral, root, sum and product
 * write each argument into the variable and then re-evaluate the child expression, which sees the
 * new value. Floating-point fault flags are cleared just before a guarded computation and tested
 * right after it, so a fault left by earlier work is not reported here.
 */
#include "library/KNodes_Integral.h"

#include <cmath>
#include <limits>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Expr.h"

namespace kv {

namespace {

long double RoundedInRange(TNode* node, long double low, long double high)
{
    return std::nearbyint(GetNumberInRange(node, low, high));
}

} // namespace

// ---- integral and root

long double TIntNode::GetNumber()
{
    auto* var = static_cast<long double*>(Child(1)->GetRef());
    TKeepValue keep(var);
    // The limits and the step count are read before F first writes the variable, so limits that
    // mention it see its old value.
    const long double a = Child(2)->GetNumber();
    const long double b = Child(3)->GetNumber();
    long double n = RoundedInRange(Child(4), 2.0L, 2147483647.0L);
    TNode* f = Child(0);
    auto F = [&](long double t) {
        *var = t;
        ClearFpFaults();
        const long double v = f->GetNumber();
        if (FpFaulted()) RaiseError(Text(), position_, kErrOverflow);
        return v;
    };

    if (param_.value == 1) {
        // Simpson's rule needs an even number of intervals, so 5 becomes 6.
        if (std::fmod(n, 2.0L) != 0.0L) n += 1.0L;
        // With b below a, h is negative and the integral changes sign.
        const long double h = (b - a) / n;
        // The interior points a + i*h in order, odd ones and even ones; each
        // abscissa is computed, not accumulated.
        const int64_t points = RoundedToInt64(n);
        long double odd = 0.0L, even = 0.0L;
        for (int64_t i = 1; i < points; ++i) {
            const long double v = F(a + static_cast<long double>(i) * h);
            if (i % 2 == 1) odd += v;
            else even += v;
        }
        const long double fa = F(a);
        const long double fb = F(b);
        ClearFpFaults();
        // For n = 4 on [0, 4], h is 1 and the result is (f(0) + f(4) + 2 f(2) + 4 (f(1) + f(3))) /
        // 3.
        const long double r = h / 3.0L * (fa + fb + 2.0L * even + 4.0L * odd);
        if (FpFaulted()) RaiseError(Text(), position_, kErrOverflow);
        return r;
    }

    long double fa = F(a);
    const long double fb = F(b);
    if (fa == 0.0L) return a;
    if (fb == 0.0L) return b;
    if ((fa > 0.0L) == (fb > 0.0L)) RaiseError(Text(), position_, kErrRootNotFound);
    long double left = a, right = b, m = a;
    // Each pass halves the bracket, and n caps the passes. For f = t - 1 on [0, 4], m = 2 gives 1,
    // so right becomes 2; then m = 1 gives 0 and ends the search.
    for (long double i = 0.0L; i < n; i += 1.0L) {
        m = (left + right) / 2.0L;
        const long double g = F(m);
        if (g == 0.0L) break;
        if ((g > 0.0L) == (fa > 0.0L)) {
            fa = g;
            left = m;
        } else {
            right = m;
        }
    }
    return m;
}

// ---- sums and products

long double TSumMultNode::GetNumber()
{
    const int variant = param_.value;
    const bool product = variant == 5 || variant == 6;
    const bool real = variant == 3 || variant == 4;
    TNode* condition = variant == 2 || variant == 6 ? Child(4) : variant == 4 ? Child(5) : nullptr;
    auto* var = static_cast<TRLeftNode*>(Child(1));
    TNode* term = Child(0);
    TErrorState& e = Kv().Err;

    bool kept = true;
    long double old = 0.0L;
    // Reading the variable may raise an error; the loop then still runs, but there is no old value
    // to put back.
    try {
        old = var->GetNumber();
    } catch (const EKivrelError&) {
        kept = false;
        e.ErrorPos = 0;
    }

    long double acc = product ? 1.0L : 0.0L;
    auto body = [&](long double x) {
        var->SetValue(x);
        // The condition is tested after the variable is set, so it can depend on it; a rejected
        // value leaves the term unevaluated.
        if (condition && !condition->GetBoolean()) return;
        const long double t = term->GetNumber();
        ClearFpFaults();
        acc = product ? acc * t : acc + t;
        if (FpFaulted()) RaiseError(Text(), position_, kErrOverflow);
    };

    ForEachLoopValue(real, Child(2), Child(3), real ? Child(4) : nullptr, body);

    if (kept) {
        try {
            var->SetValue(old);
        } catch (const EKivrelError&) {
            e.ErrorPos = 0;
        }
    }
    return acc;
}

// ---- conditional expression

long double TCaseNode::GetNumber()
{
    const int n = Count();
    // Stops at the first true condition, leaving later ones unevaluated. With 5 children the
    // conditions are 0 and 2, and child 4 is the default.
    for (int i = 0; i + 1 < n; i += 2)
        if (Child(i)->GetBoolean()) return Child(i + 1)->GetNumber();
    if (n % 2 == 1) return Child(n - 1)->GetNumber();
    RaiseError(Text(), position_, kErrMath);
}

// ---- actions

namespace {

TNode* IntAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 5) return nullptr;
    return new TIntNode(t, pos - 1, ch, n, p);
}

TNode* SumAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Child counts indexed by the parameter: 4, a real sum with step and condition, needs 6.
    static const int kChildren[] = {0, 4, 5, 5, 6, 4, 5};
    if (p.value < 1 || p.value > 6 || n != kChildren[p.value]) return nullptr;
    if (!dynamic_cast<TRLeftNode*>(ch[1])) return nullptr;
    return new TSumMultNode(t, pos - 1, ch, n, p);
}

TNode* CaseAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    return new TCaseNode(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable IntegralActions()
{
    return {
        {"IntFnc", &IntAction},
        {"SumFnc", &SumAction},
        {"CaseFnc", &CaseAction},
    };
}

} // namespace kv
