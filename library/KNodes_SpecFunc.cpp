// Special-function nodes (see library/KNodes_SpecFunc.h).
#include "library/KNodes_SpecFunc.h"

#include <cfenv>
#include <cmath>
#include <vector>

#include "core/errors/KErrors.h"
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"
#include "library/KNodes_MatrixUtil.h"
#include "numerics/SpecFunc.h"
#include "numerics/SpecFunc_Bessel.h"
#include "numerics/SpecFunc_Hyper.h"
#include "numerics/SpecFunc_IncGamma.h"

namespace kv {

namespace {

// At most this many upper and this many lower parameters of pFq.
constexpr int kMaxHyperParameters = 100;

// Evaluates the arguments, then the function; faults of either are the
// node's errors: error 14 at child 1 (catches) or the arithmetic codes at
// the node.
class TSpecialNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const long double x = Child(0)->GetNumber();
        const long double y = Count() > 1 ? Child(1)->GetNumber() : 0.0L;
        ClearMatrixFaults();
        const long double r = Value(x, y);
        if (Catches()) {
            if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW))
                RaiseError(Text(), Child(0)->Position(), kErrMath);
        } else {
            RaiseOnMatrixFault(*this, position_);
        }
        return r;
    }
protected:
    virtual long double Value(long double x, long double y) = 0;
    virtual bool Catches() const { return true; }
    [[noreturn]] void Undefined() const { RaiseError(Text(), Child(0)->Position(), kErrMath); }
};

// J_nu(x), Y_nu(x) (faults as arithmetic) and I_nu(x) (faults: 14):
// children nu, x.
template <long double (*Fn)(long double, long double), bool CatchesFaults>
class TBesselNode : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double nu, long double x) override { return Fn(nu, x); }
    bool Catches() const override { return CatchesFaults; }
};

using TBessNode = TBesselNode<&BesselJ, false>;
using TNeumanNode = TBesselNode<&BesselY, false>;
using TBessModifNode = TBesselNode<&BesselI, true>;

// ErrorFunction of the kind given to the constructor: erf, erfc, erfcx.
template <int Kind>
class TErrorFnNode : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double x, long double) override { return ErrorFunction(Kind, x); }
    bool Catches() const override { return false; }
};

// Parameter 1: Ai(x); other: Bi(x).
class TAiryNode : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double x, long double) override { return AiryReal(param_.value == 1 ? 1 : 2, x); }
    bool Catches() const override { return false; }
};

// Parameter 1: Gamma(x); 2: the upper incomplete Gamma(s, x); 3: the lower
// incomplete gamma(s, x). At 0 and the negative integers Gamma(x) is the
// pole value 1e4000; beyond about 1755.45 it overflows (error 14).
class TGammaNode : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double x, long double y) override
    {
        if (param_.value == 2) return UpperIncompleteGamma(x, y);
        if (param_.value == 3) return LowerIncompleteGamma(x, y);
        if (x <= 0.0L && x == std::trunc(x)) return SpecialFnInfinity;
        return GammaReal(x);
    }
};

// ln Gamma(x); 1e4000 for x <= 0.
class TGammaLnNode : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double x, long double) override { return LnGammaReal(x); }
};

// The parameter m of the elliptic nodes must lie in [0, 1] (else 14 at
// child 1).
bool InUnitInterval(long double m) { return m >= 0.0L && m <= 1.0L; }

// sn, cn or dn (parameter 1, 2, 3) of u for the parameter m: children u, m.
class TEllipticJacobi : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double u, long double m) override
    {
        if (!InUnitInterval(m)) Undefined();
        return JacobiElliptic(param_.value, u, m);
    }
};

// Parameter 1: K(m); 2: E(m); 3: K at the parameter sqrt(1 - m^2); 4: E at
// the parameter sqrt(1 - m^2).
class TEllipticKE : public TSpecialNode {
public:
    using TSpecialNode::TSpecialNode;
protected:
    long double Value(long double m, long double) override
    {
        if (!InUnitInterval(m)) Undefined();
        const int p = param_.value;
        const long double arg = p >= 3 ? std::sqrt(1.0L - m * m) : m;
        return (p == 1 || p == 3) ? EllipticK(arg) : EllipticE(arg);
    }
};

// pFq(a; b; x): children the list of the a's, the list of the b's, x.
class THyperNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        std::vector<long double> a, b;
        ClearMatrixFaults();
        ReadList(Child(0), a);
        ReadList(Child(1), b);
        const long double x = Child(2)->GetNumber();
        if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) RaiseError(Text(), position_, kErrMath);
        const THyperResult r = HypergeometricPFQ(a, b, x);
        if (r.Status == THyperStatus::MathFault || std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW))
            RaiseError(Text(), position_, kErrMath);
        if (r.Status == THyperStatus::NoConvergence) RaiseError(Text(), position_, kErrConvergence);
        return r.Value;
    }
private:
    void ReadList(TNode* list, std::vector<long double>& out)
    {
        if (list->Count() > kMaxHyperParameters) RaiseError(Text(), list->Position(), kErrTooManyParameters);
        for (int i = 0; i < list->Count(); ++i) out.push_back(list->Child(i)->GetNumber());
    }
};

template <class T, int Children>
TNode* Make(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != Children) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

TNode* BessModifAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return p.value == 1 ? Make<TBessModifNode, 2>(t, pos, ch, n, p) : nullptr;
}

TNode* GammaAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 3 || n != (p.value == 1 ? 1 : 2)) return nullptr;
    return new TGammaNode(t, pos - 1, ch, n, p);
}

TNode* EllipticJacobiAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return p.value >= 1 && p.value <= 3 ? Make<TEllipticJacobi, 2>(t, pos, ch, n, p) : nullptr;
}

TNode* EllipticKEAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return p.value >= 1 && p.value <= 4 ? Make<TEllipticKE, 1>(t, pos, ch, n, p) : nullptr;
}

} // namespace

TActionTable SpecialFunctionActions()
{
    return {
        {"BessFnc", &Make<TBessNode, 2>},
        {"NeumanFnc", &Make<TNeumanNode, 2>},
        {"BessModif", &BessModifAction},
        {"ErfFnc", &Make<TErrorFnNode<ErfKind>, 1>},
        {"ErfcFnc", &Make<TErrorFnNode<ErfcKind>, 1>},
        {"ErfcxFnc", &Make<TErrorFnNode<ErfcxKind>, 1>},
        {"AiryFnc", &Make<TAiryNode, 1>},
        {"GammaFnc", &GammaAction},
        {"GammaLn", &Make<TGammaLnNode, 1>},
        {"EllipticJacobi", &EllipticJacobiAction},
        {"EllipticKE", &EllipticKEAction},
        {"HyperFnc", &Make<THyperNode, 3>},
    };
}

} // namespace kv
