/*
 * Builds expression trees that compute their value, their derivative by a named variable, and the
 * text of both. Numbers travel upward through ValueAndDerivative: an operator or function takes
 * value and derivative of its operands from one walk and combines them by the matching rule of
 * calculus. Texts travel upward through GetString and DerivativeText, where the exact text "0"
 * marks a part that does not change and lets the parent leave out terms. Most one-argument
 * functions share a single node class driven by the table kFunctions. The grammar actions check
 * number and kind of the children before they build a node.
 */
#include "library/KNodes_Diff.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Expr.h"
#include "library/KElementary.h"
#include "library/KNodes_StFnc.h"

namespace kv {

// Returns silently when v lies in [low, high], both ends included. Otherwise the limits and the
// value are stored in the error state before the error is raised, so that they describe this
// fault. A NaN fails the comparison and therefore counts as out of range.
void CheckArgumentRange(TNode* argument, long double v, long double low, long double high)
{
    if (low <= v && v <= high) return;
    TErrorState& e = Kv().Err;
    e.RangeLow = low;
    e.RangeHigh = high;
    e.RangeValue = v;
    RaiseError(argument->Text(), argument->Position() + 1, kErrRange);
}

namespace {

using namespace elementary;

// The text of operand i of a left-grouping operator of precedence prec, in
// brackets when it binds looser (on the right: no tighter), so that the
// text parses back into the same tree.
std::string OperandText(TSymbolNode* operand, int prec, bool right)
{
    // In a-(b-c) the right operand has the same precedence as the minus and keeps its brackets;
    // without them the text would read a-b-c, which means (a-b)-c. A left operand of equal
    // precedence needs none, because grouping from the left restores it.
    std::string s = operand->StringValue();
    const int p = operand->Precedence();
    if (p < prec || (right && p == prec)) return "(" + s + ")";
    return s;
}

// ---- leaves

// A number literal, or infinity.
class TDiffNumberNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override { return Child(0)->GetNumber(); }
    void GetString(std::string& out) override { out = Num(GetNumber()); }
    long double Derivative(const std::string&) override { return 0.0L; }
    // The text "0" is a signal as well as a result: operators and functions compare with it to
    // leave out terms. A constant that answered with another spelling, such as "0.0", would be
    // treated as a part that changes.
    std::string DerivativeText(const std::string&) override { return "0"; }
    void ValueAndDerivative(const std::string&, long double& v, long double& d) override
    {
        v = GetNumber();
        d = 0.0L;
    }
    bool DependsOn(const std::string&) override { return false; }
};

// A number variable (child 1 reads it).
class TDiffNameNode : public TSymbolNode {
public:
    // Looks one level below the variable node for the element that carries the name. Count is
    // tested before Child(0) is asked for, and element_ becomes null when there is no child or the
    // child is of another kind.
    TDiffNameNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TSymbolNode(t, pos, ch, n, p), element_(ch[0]->Count() > 0 ? dynamic_cast<TElementNode*>(ch[0]->Child(0)) : nullptr)
    {
    }
    long double GetNumber() override { return Child(0)->GetNumber(); }
    void GetString(std::string& out) override { out = ElementName(Child(0)); }
    long double Derivative(const std::string& name) override { return Is(name) ? 1.0L : 0.0L; }
    std::string DerivativeText(const std::string& name) override { return Is(name) ? "1" : "0"; }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        v = Child(0)->GetNumber();
        d = Is(name) ? 1.0L : 0.0L;
    }
    bool DependsOn(const std::string& name) override { return Is(name); }
private:
    // Compares names, not objects, so separate nodes that read the same variable all match. If the
    // element already has a defined object, the name of that object decides; otherwise the
    // element's own text does.
    bool Is(const std::string& name) const
    {
        if (!element_) return name.empty();
        if (TModlObj* o = element_->DefinedObject()) return o->Name() == name;
        return element_->StringValue() == name;
    }
    TElementNode* element_; // the name inside child 1 (owned by it)
};

class TDiffPiFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override { return kPi; }
    void GetString(std::string& out) override { out = "pi"; }
    long double Derivative(const std::string&) override { return 0.0L; }
    std::string DerivativeText(const std::string&) override { return "0"; }
    bool DependsOn(const std::string&) override { return false; }
};

// ---- operators

class TDiffBinaryNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    // The local v stays unset here because Walk is told that no value is wanted; only d may be
    // read afterwards.
    long double Derivative(const std::string& name) override
    {
        long double v, d;
        Walk(name, v, d, false);
        return d;
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override { Walk(name, v, d, true); }
protected:
    // Both operands' values and derivatives, then the node's own; its value
    // only when it is wanted (a fault of it is no fault of the derivative).
    void Walk(const std::string& name, long double& v, long double& d, bool wantValue)
    {
        // The operands deliver their values in either case, since the product and quotient rules
        // need them, so a fault inside an operand still stops the derivative. Only this node's own
        // value is skipped: x*y with both at 1e3000 overflows an 80-bit long double, while its
        // derivative by x is just 1e3000.
        long double a, da, b, db;
        Sym(0)->ValueAndDerivative(name, a, da);
        Sym(1)->ValueAndDerivative(name, b, db);
        if (wantValue) v = Value(a, b);
        d = Deriv(a, da, b, db);
    }
    virtual long double Value(long double a, long double b) const = 0;
    virtual long double Deriv(long double a, long double da, long double b, long double db) const = 0;
    // Hands r through unchanged unless the arithmetic failed, so that intermediate results can be
    // tested in the middle of a formula. The code depends on the operator: 89 for sums,
    // differences and products, 16 for divisions, 88 inside powers.
    long double Checked(long double a, long double b, long double r, int code) const
    {
        if (ArithmeticFault(a, b, r)) Fail(code);
        return r;
    }
    long double OperandsValue() { return Value(Sym(0)->GetNumber(), Sym(1)->GetNumber()); }
};

class TDiffPlusNode : public TDiffBinaryNode {
public:
    using TDiffBinaryNode::TDiffBinaryNode;
    long double GetNumber() override { return OperandsValue(); }
    void GetString(std::string& out) override
    {
        out = Join({OperandText(Sym(0), kAdditive, false), "+", OperandText(Sym(1), kAdditive, true)});
    }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name), dv = Sym(1)->DerivativeText(name);
        // The sum is shortened only when both parts are "0"; x+3 by x gives "1+0". Returning du
        // passes on the bare "0" that a parent looks for.
        if (du == "0" && dv == "0") return du;
        return Join({du, "+", dv});
    }
    int Precedence() const override { return kAdditive; }
protected:
    long double Value(long double a, long double b) const override { return Checked(a, b, a + b, 89); }
    long double Deriv(long double, long double da, long double, long double db) const override
    {
        return Checked(da, db, da + db, 89);
    }
};

class TDiffMinusNode : public TDiffBinaryNode {
public:
    using TDiffBinaryNode::TDiffBinaryNode;
    long double GetNumber() override { return OperandsValue(); }
    void GetString(std::string& out) override
    {
        out = Join({OperandText(Sym(0), kAdditive, false), "-", OperandText(Sym(1), kAdditive, true)});
    }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name), dv = Sym(1)->DerivativeText(name);
        if (du == "0" && dv == "0") return du;
        // The second text is bracketed because it may itself be a sum: x-(y+x) by x gives
        // "1-(0+1)", which would change its value without the brackets.
        return Join({du, "-(", dv, ")"});
    }
    int Precedence() const override { return kAdditive; }
protected:
    long double Value(long double a, long double b) const override { return Checked(a, b, a - b, 89); }
    long double Deriv(long double, long double da, long double, long double db) const override
    {
        return Checked(da, db, da - db, 89);
    }
};

class TDiffMultNode : public TDiffBinaryNode {
public:
    using TDiffBinaryNode::TDiffBinaryNode;
    long double GetNumber() override { return OperandsValue(); }
    void GetString(std::string& out) override
    {
        out = Join({OperandText(Sym(0), kMultiplicative, false), "*", OperandText(Sym(1), kMultiplicative, true)});
    }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name), dv = Sym(1)->DerivativeText(name);
        if (du == "0" && dv == "0") return du;
        // x*3 by x gives "(1)*(3)+(x)*(0)"; a zero term stays unless both are zero. Every factor
        // is bracketed, because a derivative arrives as bare text with no precedence to ask for.
        return Join({"(", du, ")*(", ChildText(1), ")+(", ChildText(0), ")*(", dv, ")"});
    }
    int Precedence() const override { return kMultiplicative; }
protected:
    long double Value(long double a, long double b) const override { return Checked(a, b, a * b, 89); }
    long double Deriv(long double a, long double da, long double b, long double db) const override
    {
        // The product rule u'v + uv', with each step tested on its own. At u = 3, v = 5, u' = 1
        // and v' = 0 it gives p = 5, q = 0 and the result 5.
        const long double p = Checked(da, b, da * b, 89);
        const long double q = Checked(db, a, db * a, 89);
        return Checked(p, q, p + q, 89);
    }
};

class TDiffDivideNode : public TDiffBinaryNode {
public:
    using TDiffBinaryNode::TDiffBinaryNode;
    long double GetNumber() override { return OperandsValue(); }
    // Both operands are bracketed whatever they are, so precedence does not have to be looked at:
    // a/b divided by c reads "((a)/(b))/(c)".
    void GetString(std::string& out) override { out = Join({"(", ChildText(0), ")/(", ChildText(1), ")"}); }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name), dv = Sym(1)->DerivativeText(name);
        if (du == "0" && dv == "0") return du;
        const std::string v = ChildText(1);
        // For 1/x by x this gives "((0)*(x)-(1)*(1))/(x)^2". The outer brackets hold the whole
        // numerator together in front of the division.
        return Join({"((", du, ")*(", v, ")-(", ChildText(0), ")*(", dv, "))/(", v, ")^2"});
    }
    int Precedence() const override { return kMultiplicative; }
protected:
    long double Value(long double a, long double b) const override { return Checked(a, b, a / b, 16); }
    long double Deriv(long double a, long double da, long double b, long double db) const override
    {
        // The quotient rule (u'v - uv')/v^2. For 1/x at x = 2 it gives p = 0, q = 1, num = -1, den
        // = 4 and the result -0.25. A fault in any of these steps, also in squaring the divisor,
        // carries the division's code 16.
        const long double p = Checked(da, b, da * b, 16);
        const long double q = Checked(db, a, db * a, 16);
        const long double num = Checked(p, q, p - q, 16);
        const long double den = Checked(b, b, b * b, 16);
        return Checked(num, den, num / den, 16);
    }
};

// u^v. A whole exponent below 10 in size multiplies u by itself (a
// negative one takes the reciprocal); other exponents go through the
// library's power. A power that cannot be formed (a negative base and a
// fractional exponent, a zero base and a negative exponent) is error 88.
class TDiffPowerNode : public TDiffBinaryNode {
public:
    using TDiffBinaryNode::TDiffBinaryNode;
    long double GetNumber() override { return OperandsValue(); }
    void GetString(std::string& out) override { out = Join({"(", ChildText(0), ")^(", ChildText(1), ")"}); }
    // (v)*(u)^(v-1)*(u') + ln(abs(u))*(u)^(v)*(v'), each term left out when
    // its factor u' or v' is the text "0".
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name);
        const std::string dv = Sym(1)->DerivativeText(name);
        const std::string u = ChildText(0), v = ChildText(1);
        std::string a, b;
        // x^2 by x gives "(2)*(x)^(2-1)*(1)", and 2^x by x gives only "ln(abs(2))*(2)^(x)*(1)".
        // Leaving out a constant exponent's term also keeps a logarithm of the base out of the
        // text, where a base of 0 would have none.
        if (du != "0") a = Join({"(", v, ")*(", u, ")^(", v, "-1)*(", du, ")"});
        if (dv != "0") b = Join({"ln(abs(", u, "))*(", u, ")^(", v, ")*(", dv, ")"});
        if (a.empty()) return b.empty() ? "0" : b;
        return b.empty() ? a : Join({a, "+", b});
    }
    // This method and ValueAndDerivative are overridden again because Walk is not virtual: the
    // inherited ones would call the base class's Walk, which forms value and slope separately and
    // so could compute the same power twice.
    long double Derivative(const std::string& name) override
    {
        long double v, d;
        Walk(name, v, d, false);
        return d;
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        Walk(name, v, d, true);
    }
protected:
    long double Value(long double a, long double b) const override { return Pow(a, b); }
    long double Deriv(long double u, long double du, long double v, long double dv) const override
    {
        // Only a place for Slope to put the power. It may stay unset, and nothing reads it here.
        long double r;
        return Slope(u, du, v, dv, false, r);
    }
private:
    void Walk(const std::string& name, long double& v, long double& d, bool wantValue)
    {
        long double u, du, w, dw;
        Sym(0)->ValueAndDerivative(name, u, du);
        Sym(1)->ValueAndDerivative(name, w, dw);
        d = Slope(u, du, w, dw, wantValue, v);
    }
    // u' v u^(v-1) + v' u^v ln|u|; a term whose factor u' or v' is 0 is 0.
    // The power u^v is formed once where it is needed (also as the value r
    // when wantValue), and u^(v-1) from it.
    long double Slope(long double u, long double du, long double v, long double dv, bool wantValue, long double& r) const
    {
        // Where neither u nor v changes, the power is still formed once to
        // see that it has a value.
        const bool power = wantValue || (dv != 0.0L && u != 0.0L) || (du == 0.0L && dv == 0.0L);
        // When power is false, r stays unset. The code below reads it only where power is true: in
        // the quotient r/u, and in the logarithm term, which requires v' and u to be nonzero.
        if (power) r = Pow(u, v);
        long double a = 0.0L, b = 0.0L;
        // A zero exponent is excluded so that x^0 at x = 0 has the slope 0 instead of asking for 0
        // to the power -1.
        if (du != 0.0L && v != 0.0L) {
            // For x^2 at x = 3 with the value wanted, r = 9 and p = 9/3 = 3; without it, p = 3^1 =
            // 3. Both give 1*(2*3) = 6. At u = 0 the quotient would divide by zero, so the lower
            // power is formed directly.
            const long double p = power && u != 0.0L ? Checked(r, u, r / u, 88) : Pow(u, v - 1.0L);
            a = Product(du, Product(v, p));
        }
        if (dv != 0.0L) {
            if (u == 0.0L) {
                if (!(v > 0.0L)) Fail(kErrInvalidOperation); // u^v ln|u| has the limit 0 only for v > 0
            } else {
                const long double l = std::log(std::fabs(u));
                if (FunctionFault(u, l)) Fail(kErrInvalidOperation);
                b = Product(dv, Product(r, l));
            }
        }
        return Checked(a, b, a + b, 88);
    }
    long double Pow(long double a, long double b) const
    {
        long double r;
        // 2^-3 is multiplied up to 8 and returned as 1/8 = 0.125. With exponent 0 the loop does
        // not run and r stays 1, also for base 0. The limit on the size keeps the loop short and
        // the cast to int within range.
        if (b == std::trunc(b) && std::fabs(b) < 10.0L) {
            if (a == 0.0L && b < 0.0L) Fail(kErrInvalidOperation);
            r = 1.0L;
            for (int k = static_cast<int>(std::fabs(b)); k > 0; --k) r *= a;
            if (b < 0.0L) r = 1.0L / r;
        } else {
            r = std::pow(a, b);
        }
        if (ArithmeticFault(a, b, r)) Fail(kErrInvalidOperation);
        return r;
    }
    long double Product(long double a, long double b) const { return Checked(a, b, a * b, 88); }
};

class TDiffMinusMNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override { return -Sym(0)->GetNumber(); }
    void GetString(std::string& out) override { out = Join({"-(", ChildText(0), ")"}); }
    long double Derivative(const std::string& name) override { return -Sym(0)->Derivative(name); }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name);
        // A "0" is passed on bare; as "-(0)" a parent would take it for a part that changes and
        // keep its terms.
        return du == "0" ? du : Join({"-(", du, ")"});
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        Sym(0)->ValueAndDerivative(name, v, d);
        v = -v;
        d = -d;
    }
};

// ---- one-argument functions

// A function f of the family: its text, f(u) and f'(u), and the text of
// the derivative, where '\1' stands for the argument's text U and '\2' for
// its derivative text DU.
struct TFnRow {
    const char* action;
    const char* name1;  // the text with grammar parameter 1
    const char* name2;  // with any other parameter (nullptr: the same)
    const char* dtext1; // derivative text, parameter 1
    const char* dtext2; // other parameters (nullptr: the same)
    bool trig;          // the argument must lie in [-1e16, 1e16]
    // Besides returning a number, a row can set fault to report a failure that the number alone
    // may not show; the rounding rows pass it on to AsInt64. The caller tests it together with
    // FunctionFault.
    long double (*value)(long double u, bool& fault);
    long double (*slope)(long double u, bool& fault); // nullptr: the derivative is 0
};

long double Sq(long double x) { return x * x; }

// A row's place in the table is the number that FunctionAction is instantiated with. In the
// derivative texts the two placeholders are octal escapes, so a digit from 0 to 7 must not follow
// one directly: it would be read as part of the escape. Where the slope is nullptr, the row's
// derivative text is not read, because DerivativeText answers "0" before it gets there.
const TFnRow kFunctions[] = {
    {"DiffSinFnc", "sin", nullptr, "cos(\1)*(\2)", nullptr, true,
     [](long double u, bool&) { return std::sin(u); }, [](long double u, bool&) { return std::cos(u); }},
    {"DiffCosFnc", "cos", nullptr, "(-sin(\1)*(\2))", nullptr, true,
     [](long double u, bool&) { return std::cos(u); }, [](long double u, bool&) { return -std::sin(u); }},
    {"DiffTgFnc", "tg", "tan", "(\2)/cos(\1)^2", nullptr, true,
     [](long double u, bool&) { return std::tan(u); }, [](long double u, bool&) { return 1.0L / Sq(std::cos(u)); }},
    {"DiffCtgFnc", "ctg", "cot", "(-(\2)/sin(\1)^2)", nullptr, true, &Ctg,
     [](long double u, bool&) { return -1.0L / Sq(std::sin(u)); }},
    {"DiffExpFnc", "exp", nullptr, "exp(\1)*(\2)", nullptr, false,
     [](long double u, bool&) { return std::exp(u); }, [](long double u, bool&) { return std::exp(u); }},
    {"DiffLnFnc", "ln", nullptr, "(\2)/(\1)", nullptr, false,
     [](long double u, bool&) { return std::log(u); }, [](long double u, bool&) { return 1.0L / u; }},
    {"DiffLgFnc", "lg", "log10", "lg(exp(1))/(\1)*(\2)", "log10(exp(1))/(\1)*(\2)", false,
     [](long double u, bool&) { return std::log10(u); },
     [](long double u, bool&) { return 1.0L / (u * 2.30258509299404568401799145468436421L); }},
    {"DiffSqrFnc", "square", nullptr, "2*(\1)*(\2)", nullptr, false, [](long double u, bool&) { return u * u; },
     [](long double u, bool&) { return 2.0L * u; }},
    {"DiffSqrtFnc", "sqrt", nullptr, "(\2)/(2*sqrt(\1))", nullptr, false,
     [](long double u, bool&) { return std::sqrt(u); }, [](long double u, bool&) { return 1.0L / (2.0L * std::sqrt(u)); }},
    {"DiffArctanFnc", "arctg", "atan", "(\2)/(1+(\1)^2)", nullptr, false,
     [](long double u, bool&) { return std::atan(u); }, [](long double u, bool&) { return 1.0L / (u * u + 1.0L); }},
    {"DiffArcsinFnc", "arcsin", "asin", "(\2)/sqrt(1-(\1)^2)", nullptr, false, &Arcsin,
     [](long double u, bool&) { return 1.0L / std::sqrt(1.0L - u * u); }},
    {"DiffArccosFnc", "arccos", "acos", "(-(\2)/sqrt(1-(\1)^2))", nullptr, false, &Arccos,
     [](long double u, bool&) { return -1.0L / std::sqrt(1.0L - u * u); }},
    {"DiffArcctgFnc", "arcctg", "acot", "(-(\2)/(1+(\1)^2))", nullptr, false,
     [](long double u, bool&) { return Arcctg(u); }, [](long double u, bool&) { return -1.0L / (u * u + 1.0L); }},
    {"DiffShFnc", "sh", nullptr, "ch(\1)*(\2)", nullptr, false, [](long double u, bool&) { return sinhl(u); },
     [](long double u, bool&) { return coshl(u); }},
    {"DiffChFnc", "ch", nullptr, "sh(\1)*(\2)", nullptr, false, [](long double u, bool&) { return coshl(u); },
     [](long double u, bool&) { return sinhl(u); }},
    {"DiffThFnc", "th", nullptr, "(\2)/ch(\1)^2", nullptr, false, [](long double u, bool&) { return tanhl(u); },
     [](long double u, bool&) { return 1.0L / Sq(coshl(u)); }},
    {"DiffCthFnc", "cth", nullptr, "(-(\2)/sh(\1)^2)", nullptr, false, &Cth,
     [](long double u, bool&) { return -1.0L / Sq(sinhl(u)); }},
    {"DiffRoundFnc", "round", nullptr, "0", nullptr, false,
     [](long double u, bool& f) { return AsInt64(std::nearbyint(u), f); }, nullptr},
    {"DiffFloorFnc", "floor", nullptr, "0", nullptr, false,
     [](long double u, bool& f) { return AsInt64(std::floor(u), f); }, nullptr},
    {"DiffCeilingFnc", "ceil", nullptr, "0", nullptr, false,
     [](long double u, bool& f) { return AsInt64(std::ceil(u), f); }, nullptr},
    {"DiffTruncFnc", "trunc", nullptr, "0", nullptr, false,
     [](long double u, bool& f) { return AsInt64(std::trunc(u), f); }, nullptr},
    // frac(u) = u - trunc(u) rises like u between its jumps.
    {"DiffFracFnc", "frac", nullptr, "\2", nullptr, false, [](long double u, bool&) { return Frac(u); },
     [](long double, bool&) { return 1.0L; }},
    {"DiffSignFnc", "sign", nullptr, "0", nullptr, false, [](long double u, bool&) { return Sign(u); }, nullptr},
    {"DiffAbsFnc", "abs", nullptr, "case|{\1>0}=>\2|{\1<0}=>-1*(\2) else 0 _case", nullptr, false,
     [](long double u, bool&) { return std::fabs(u); }, [](long double u, bool&) { return Sign(u); }},
};

class TDiffStdFncNode : public TSymbolNode {
public:
    TDiffStdFncNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, const TFnRow& row)
        : TSymbolNode(t, pos, ch, n, p), row_(row)
    {
    }
    long double GetNumber() override
    {
        const long double u = row_.trig ? GetNumberInRange(Child(0), -1e16L, 1e16L) : Sym(0)->GetNumber();
        return Value(u);
    }
    void GetString(std::string& out) override
    {
        const char* name = param_.value != 1 && row_.name2 ? row_.name2 : row_.name1;
        out = Join({name, "(", ChildText(0), ")"});
    }
    long double Derivative(const std::string& name) override
    {
        // A step function such as floor answers 0 at once, without evaluating its argument.
        // ValueAndDerivative does evaluate it, because there the value is wanted and may fail.
        if (!row_.slope) return 0.0L;
        long double v, d;
        Walk(name, v, d, false);
        return d;
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        if (!row_.slope) {
            v = GetNumber();
            d = 0.0L;
            return;
        }
        Walk(name, v, d, true);
    }
    std::string DerivativeText(const std::string& name) override
    {
        if (!row_.slope) return "0";
        const std::string du = Sym(0)->DerivativeText(name);
        if (du == "0") return du; // the argument does not change: neither does the function
        const char* t = param_.value != 1 && row_.dtext2 ? row_.dtext2 : row_.dtext1;
        const std::string u = ChildText(0);
        std::string out;
        // For sin((x)^(2)) by x, the row's text becomes "cos((x)^(2))*((2)*(x)^(2-1)*(1))". A
        // placeholder may occur more than once, and each occurrence receives the full text.
        for (const char* c = t; *c; ++c) {
            if (*c == '\1') out += u;
            else if (*c == '\2') out += du;
            else out += *c;
            // Tested after each piece, not once at the end, because nested functions copy the
            // argument's text at every level and the length can multiply. The text thus passes the
            // limit by one piece at most before the error.
            if (out.size() > kMaxSymbolText) Fail(kErrStringTooLong);
        }
        return out;
    }
private:
    long double Value(long double u)
    {
        bool fault = false;
        const long double r = row_.value(u, fault);
        if (fault || FunctionFault(u, r)) Fail(kErrMath);
        return r;
    }
    // u' f'(u); nothing of f' is computed where u does not change.
    void Walk(const std::string& name, long double& v, long double& d, bool wantValue)
    {
        long double u, du;
        Sym(0)->ValueAndDerivative(name, u, du);
        // GetNumber uses GetNumberInRange for the same limits; here u is already known, so only
        // the check is made and the argument is not evaluated a second time.
        if (row_.trig) CheckArgumentRange(Child(0), u, -1e16L, 1e16L);
        if (wantValue) v = Value(u);
        d = 0.0L;
        // For sqrt of a constant 0 the slope 1/(2*0) would be infinite and its product with 0 a
        // NaN; leaving here gives the derivative 0 instead.
        if (du == 0.0L) {
            // No slope is formed, but where the function has no value
            // neither has its derivative.
            if (!wantValue) Value(u);
            return;
        }
        bool fault = false;
        const long double s = row_.slope(u, fault);
        d = du * s;
        // The slope is tested apart from the product with u', so a slope that cannot be formed is
        // noticed at its source. The value has its own test in Value.
        if (fault || FunctionFault(u, s) || ArithmeticFault(du, s, d)) Fail(kErrMath);
    }
    // Refers to an element of kFunctions and does not own it. The table is constant at namespace
    // scope and so outlives the nodes.
    const TFnRow& row_;
};

// log(u, base=v) = ln u / ln v.
class TDiffLogFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override
    {
        const long double b = Sym(1)->GetNumber();
        const long double x = Sym(0)->GetNumber();
        long double lx, lb;
        return Value(x, b, lx, lb);
    }
    void GetString(std::string& out) override { out = Join({"log(", ChildText(0), ", base=", ChildText(1), ")"}); }
    long double Derivative(const std::string& name) override
    {
        long double v, d;
        Walk(name, v, d);
        return d;
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override { Walk(name, v, d); }
    // (u')/((u)*ln(v)) - ln(u)*(v')/((v)*ln(v)^2), each term left out when
    // u' or v' is the text "0".
    std::string DerivativeText(const std::string& name) override
    {
        const std::string du = Sym(0)->DerivativeText(name);
        const std::string dv = Sym(1)->DerivativeText(name);
        const std::string u = ChildText(0), v = ChildText(1);
        std::string a, b;
        if (du != "0") a = Join({"(", du, ")/((", u, ")*ln(", v, "))"});
        if (dv != "0") b = Join({"-ln(", u, ")*(", dv, ")/((", v, ")*ln(", v, ")^2)"});
        if (a.empty() && b.empty()) return "0";
        // The second term brings its own minus sign, so the two are joined without an operator and
        // either may be empty: log(3, base=x) by x gives "-ln(3)*(1)/((x)*ln(x)^2)".
        return Join({a, b});
    }
private:
    long double Value(long double x, long double b, long double& lx, long double& lb) const
    {
        lb = std::log(b);
        lx = std::log(x);
        // A base of 1 has the logarithm 0 and is refused before the division. For log(8, base=2),
        // lx is about 2.079 and lb about 0.693, and the quotient is 3.
        if (FunctionFault(b, lb) || FunctionFault(x, lx) || lb == 0.0L) Fail(kErrMath);
        const long double r = lx / lb;
        if (ArithmeticFault(lx, lb, r)) Fail(kErrMath);
        return r;
    }
    void Walk(const std::string& name, long double& v, long double& d)
    {
        long double u, du, w, dw, lu, lw;
        Sym(1)->ValueAndDerivative(name, w, dw);
        Sym(0)->ValueAndDerivative(name, u, du);
        // The value is formed even when only the derivative is asked for, because Value tests both
        // logarithms and hands them back as lu and lw. For log(x, base=2) at x = 8 the slope is
        // then 1/(8*0.693), about 0.18.
        v = Value(u, w, lu, lw);
        d = 0.0L;
        if (du != 0.0L) d = du / (u * lw);
        if (dw != 0.0L) d -= lu * dw / (w * lw * lw);
        // One test at the end covers both terms, since an infinity or NaN from either of them
        // remains in d as an infinity or NaN.
        if (!std::isfinite(d)) Fail(kErrMath);
    }
};

// n! (parameter 1) or n!! (parameter 2) of child 1 rounded, in [0, 2147483647].
class TDiffFactFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override
    {
        // The range is tested before rounding, so -0.3 is an error although it would round to 0.
        // An argument of 4.6 becomes 5 and gives 5! = 120, or 5!! = 5*3*1 = 15 with parameter 2.
        const long double n = std::nearbyint(GetNumberInRange(Child(0), 0.0L, 2147483647.0L));
        bool overflow = false;
        const long double r = Factorial(n, param_.value == 2 ? 2.0L : 1.0L, overflow);
        if (overflow) Fail(kErrOverflow);
        return r;
    }
    void GetString(std::string& out) override
    {
        // The text shows the argument's present value, not its expression, and is made without the
        // range test of GetNumber. A negative number is bracketed so that the factorial sign
        // covers its minus: "(-3)!".
        std::string n = Num(Sym(0)->GetNumber());
        if (n[0] == '-') n = "(" + n + ")";
        out = n + (param_.value == 2 ? "!!" : "!");
    }
    long double Derivative(const std::string&) override { return 0.0L; }
    std::string DerivativeText(const std::string&) override { return "0"; }
};

// random(a..b) (parameter 1), random() (2), noise(x) (3).
class TDiffRandomFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override
    {
        switch (param_.value) {
        case 1: {
            const long double a = Sym(0)->GetNumber();
            const long double b = Sym(1)->GetNumber();
            // A draw of 0.25 for random(2..6) gives 2 + 0.25*4 = 3. The limits are read in
            // separate statements, which fixes their order when they draw random numbers
            // themselves.
            return a + RandomDraw() * (b - a);
        }
        case 2: return RandomDraw();
        case 3: return NoiseValue(Sym(0)->GetNumber());
        }
        return 0.0L;
    }
    void GetString(std::string& out) override
    {
        switch (param_.value) {
        // The limits are written as their present numbers, so the text of random(a..b) with a = 2
        // and b = 6 is "random(2..6)" and changes with the variables.
        case 1: out = Join({"random(", Num(Sym(0)->GetNumber()), "..", Num(Sym(1)->GetNumber()), ")"}); return;
        case 2: out = "random()"; return;
        case 3: out = Join({"noise(", Num(Sym(0)->GetNumber()), ")"}); return;
        }
        out.clear();
    }
    long double Derivative(const std::string&) override { return 0.0L; }
    std::string DerivativeText(const std::string&) override { return "0"; }
    bool DependsOn(const std::string&) override { return false; }
};

// ---- actions

bool AllSymbols(TNode** ch, int n, int from = 0)
{
    // The nodes reach their operands through Sym as TSymbolNode, so the actions run this test
    // before they build one. Children in front of from are not looked at, and an empty range
    // passes.
    for (int i = from; i < n; ++i)
        if (!dynamic_cast<TSymbolNode*>(ch[i])) return false;
    return true;
}

template <class T>
TNode* BinaryAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !AllSymbols(ch, n)) return nullptr;
    // The node takes the position of its second operand, not the pos handed in, so a fault of the
    // operator is reported there.
    return new T(t, ch[1]->Position(), ch, n, p);
}

TNode* NumberAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Only a plain numeric node is wrapped; a child that is already symbolic is declined.
    if (n != 1 || dynamic_cast<TSymbolNode*>(ch[0])) return nullptr;
    return new TDiffNumberNode(t, pos - 1, ch, n, p);
}

TNode* NameAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // A variable whose name a text can say (not a field of a record).
    if (n != 1 || !dynamic_cast<TRLeftNode*>(ch[0]) || ElementName(ch[0]).empty()) return nullptr;
    return new TDiffNameNode(t, pos - 1, ch, n, p);
}

TNode* DiffMinusMAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllSymbols(ch, n)) return nullptr;
    return new TDiffMinusMNode(t, ch[0]->Position(), ch, n, p);
}

// Children is the exact number of operands the grammar rule must deliver: 0 for pi, 1 for the
// factorial, 2 for log. Another number, or a child that is not symbolic, yields no node.
template <class T, int Children>
TNode* PlainAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != Children || !AllSymbols(ch, n)) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

TNode* RandomAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // random(a..b) needs both limits and noise its argument; with any other parameter there must
    // be no children at all.
    const int need = p.value == 1 ? 2 : p.value == 3 ? 1 : 0;
    if (n != need || !AllSymbols(ch, n)) return nullptr;
    return new TDiffRandomFncNode(t, pos - 1, ch, n, p);
}

// An action is a plain function and cannot carry a table row with it, so the row number is a
// template argument and each row gets an action of its own.
template <size_t I>
TNode* FunctionAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllSymbols(ch, n)) return nullptr;
    return new TDiffStdFncNode(t, pos - 1, ch, n, p, kFunctions[I]);
}

// Expands to one push_back for each index. The caller takes the indices from the size of
// kFunctions, so a new row there is registered without a change here.
template <size_t... I>
void AddFunctions(TActionTable& t, std::index_sequence<I...>)
{
    (t.push_back({kFunctions[I].action, &FunctionAction<I>}), ...);
}

} // namespace

TActionTable DiffActions()
{
    TActionTable t = {
        {"DiffNumber", &NumberAction},
        {"DiffName", &NameAction},
        {"DiffFactFnc", &PlainAction<TDiffFactFncNode, 1>},
        {"DiffMult", &BinaryAction<TDiffMultNode>},
        {"DiffDivide", &BinaryAction<TDiffDivideNode>},
        {"DiffPower", &BinaryAction<TDiffPowerNode>},
        {"DiffPlus", &BinaryAction<TDiffPlusNode>},
        {"DiffMinus", &BinaryAction<TDiffMinusNode>},
        {"DiffMinusM", &DiffMinusMAction},
        {"DiffPiFnc", &PlainAction<TDiffPiFncNode, 0>},
        {"DiffLogFnc", &PlainAction<TDiffLogFncNode, 2>},
        {"DiffRandomFnc", &RandomAction},
    };
    AddFunctions(t, std::make_index_sequence<std::size(kFunctions)>());
    // The actions of DiffStructActions go into the same table, so one call delivers them together
    // with those above.
    AppendActions(t, DiffStructActions());
    return t;
}

} // namespace kv
