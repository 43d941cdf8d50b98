/*
 * Turns calls of complex Bessel-type and Airy functions into nodes that each compute one complex
 * value. The shared GetComplexValue evaluates order and argument, asks the subclass's Select for a
 * kernel, and runs it between clearing and testing the floating-point flags. The subclasses only
 * choose the kernel and say whether orders are restricted on the negative real axis. The grammar
 * actions check the kinds of the children before building a node, and the casts in the nodes
 * depend on that check.
 */
#include "library/KNodes_ComplexSpecial.h"

#include <cmath>

#include "core/errors/KErrors.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Expr.h"
#include "library/KNodes_Complex.h"
#include "numerics/SpecFunc_Bessel.h"

namespace kv {

namespace {

using Kernel = void (*)(const TComplexRec&, long double, TComplexRec&);

// Child 1 the order nu, child 2 the argument z. A floating-point fault of
// the kernel is error 14.
class TBesselFamilyCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const long double nu = Child(0)->GetNumber();
        // The cast holds because OrderAndArgument builds the node only when its second child
        // passes IsComplexNode.
        const TComplexRec x = static_cast<TComplexArithm*>(Child(1))->ComplexValue();
        Kernel k = Select();
        if (!k) return; // no function for this parameter: the record stays
        if (NeedsAxisCheck() && x.Re < 0.0L && x.Im == 0.0L) {
            // On the negative real axis only integer and half-integer orders.
            const long double m = std::nearbyint(2.0L * nu);
            // Order 1.5 gives 3 and passes; 1.25 gives 2.5, which is 0.5 away from 2, and is error
            // 14. The negated comparison also refuses a NaN order.
            if (!(std::fabs(2.0L * nu - m) <= 1e-12L)) RaiseError(Text(), position_, kErrMath);
        }
        // Cleared only after both children are evaluated, so that a flag set there is not charged
        // to the kernel.
        ClearFpFaults();
        TComplexRec r{0.0L, 0.0L};
        k(x, nu, r);
        if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
        z = r;
    }

protected:
    virtual Kernel Select() const = 0;
    virtual bool NeedsAxisCheck() const { return false; }
};

class TBessCpl : public TBesselFamilyCpl {
public:
    using TBesselFamilyCpl::TBesselFamilyCpl;
protected:
    Kernel Select() const override { return &ComplexBesselJ; }
    bool NeedsAxisCheck() const override { return true; }
};

class TNeumanCpl : public TBesselFamilyCpl {
public:
    using TBesselFamilyCpl::TBesselFamilyCpl;
protected:
    Kernel Select() const override { return &ComplexBesselY; }
    bool NeedsAxisCheck() const override { return true; }
};

class THankelCpl : public TBesselFamilyCpl {
public:
    using TBesselFamilyCpl::TBesselFamilyCpl;
protected:
    Kernel Select() const override
    {
        return param_.value == 1 ? &ComplexHankel1 : param_.value == 2 ? &ComplexHankel2 : nullptr;
    }
};

class TBessModifCpl : public TBesselFamilyCpl {
public:
    using TBesselFamilyCpl::TBesselFamilyCpl;
protected:
    Kernel Select() const override { return param_.value == 1 ? &ComplexBesselI : nullptr; }
};

// Parameter 1: Ai(z), with an imaginary part of exactly 0 for a real z;
// another parameter: (0, 0).
class TAiryCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec x = static_cast<TComplexArithm*>(Child(0))->ComplexValue();
        // The argument has been evaluated by now, so its errors appear even where the result is
        // fixed.
        if (param_.value != 1) {
            z = {0.0L, 0.0L};
            return;
        }
        ClearFpFaults();
        TComplexRec r{0.0L, 0.0L};
        ComplexAiryAi(x, r);
        if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
        if (x.Im == 0.0L) r.Im = 0.0L;
        z = r;
    }
};

template <class T>
TNode* OrderAndArgument(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    // A complex order or a real argument yields no node, which keeps GetNumber and the cast in
    // GetComplexValue valid.
    if (n != 2 || IsComplexNode(ch[0]) || !IsComplexNode(ch[1])) return nullptr;
    return new T(t, ch[0]->Position(), ch, n, p);
}

TNode* AiryAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !IsComplexNode(ch[0])) return nullptr;
    (void)pos;
    return new TAiryCpl(t, ch[0]->Position(), ch, n, p);
}

} // namespace

TActionTable ComplexSpecialActions()
{
    return {
        {"BessCpl", &OrderAndArgument<TBessCpl>},
        {"NeumanCpl", &OrderAndArgument<TNeumanCpl>},
        {"HankelCpl", &OrderAndArgument<THankelCpl>},
        {"BessModifCpl", &OrderAndArgument<TBessModifCpl>},
        {"AiryCpl", &AiryAction},
    };
}

} // namespace kv
