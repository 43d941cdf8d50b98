// The node classes of the simplifier: values, texts and constancy tests,
// and their grammar actions.
#include "library/KNodes_Simp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <typeinfo>
#include <utility>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/texts/Utils_str.h"
#include "library/KElementary.h"
#include "library/KNodes_Integral.h"
#include "library/KNodes_StFnc.h"

namespace kv {

using namespace elementary;

namespace {

// The grammar parameter for nodes that are built here and not by the parser; 1 selects the basic
// form wherever a node looks at it.
TGrammarParam One()
{
    TGrammarParam p;
    p.value = 1;
    return p;
}

// The largest number of steps of a constant sum that the simplifier adds up.
constexpr long double kMaxFoldedSteps = 1e6L;

} // namespace

// ---- new nodes of the passes

TSimpNumberNode::TSimpNumberNode(const TSource& text, int pos, long double v)
    : TSimpNode(text, pos, nullptr, 0, One()), value(v)
{
}

TSimpNameNode::TSimpNameNode(const TSource& text, int pos, std::string n)
    : TSimpNode(text, pos, nullptr, 0, One()), name(std::move(n))
{
}

// The new node takes the source and position of the given one, so an error while its text is
// formed points at that place in the input.
TSimpNode* NewNumber(const TNode& at, long double v) { return new TSimpNumberNode(at.Source(), at.Position(), v); }

// Nothing is folded or bracketed here: operands 2 and 0 give a node that reads 2+0. A caller that
// subtracts a sum has to wrap it with NewBrackets first, because the text of the node adds no
// brackets.
TSimpNode* NewSum(const TNode& at, TNode* a, TNode* b, bool plus)
{
    TNode* ch[] = {a, b};
    if (plus) return new TSimpPlusNode(at.Source(), at.Position(), ch, 2, One());
    return new TSimpMinusNode(at.Source(), at.Position(), ch, 2, One());
}

// With product false, a is the dividend and b the divisor. As in NewSum, an operand that is a sum
// needs its own brackets node to keep its meaning in the text.
TSimpNode* NewProduct(const TNode& at, TNode* a, TNode* b, bool product)
{
    TNode* ch[] = {a, b};
    if (product) return new TSimpMultNode(at.Source(), at.Position(), ch, 2, One());
    return new TSimpDivideNode(at.Source(), at.Position(), ch, 2, One());
}

// The sign is put directly before the operand's text, so a bare sum x+y under it would read -x+y.
TSimpNode* NewMinusM(const TNode& at, TNode* a)
{
    TNode* ch[] = {a};
    return new TSimpMinusMNode(at.Source(), at.Position(), ch, 1, One());
}

TSimpNode* NewBrackets(const TNode& at, TNode* a)
{
    TNode* ch[] = {a};
    return new TSimpBracketsNode(at.Source(), at.Position(), ch, 1, One());
}

// ---- values, texts and constancy

void TSimpNumberNode::GetString(std::string& out) { out = CheckedNumberText(value, Text(), position_); }

void TSimpBracketsNode::GetString(std::string& out) { out = "(" + S(0)->StringValue() + ")"; }

void TSimpMinusMNode::GetString(std::string& out) { out = "-" + S(0)->StringValue(); }

long double TSimpSumNode::GetNumber()
{
    const long double a = S(0)->GetNumber(), b = S(1)->GetNumber();
    return IsPlus() ? a + b : a - b;
}

// The operands' texts are joined as they are. Grouping exists in the text just where the tree has
// a brackets node: x minus a bare y+z would print x-y+z, a different value.
void TSimpSumNode::GetString(std::string& out)
{
    out = S(0)->StringValue() + (IsPlus() ? "+" : "-") + S(1)->StringValue();
}

// A sum counts as one term when the other operand adds nothing: 0+x, x+0 and x-0 qualify, 0-x does
// not. The zero is recognised by its text, so an operand that prints as 1-1 is not taken for 0.
bool TSimpSumNode::IsSingleTerm()
{
    if (IsPlus())
        return (S(0)->StringValue() == "0" && S(1)->IsSingleTerm()) ||
               (S(1)->StringValue() == "0" && S(0)->IsSingleTerm());
    return S(0)->IsSingleTerm() && S(1)->StringValue() == "0";
}

long double TSimpMultiplNode::GetNumber()
{
    const long double a = S(0)->GetNumber(), b = S(1)->GetNumber();
    if (IsProduct()) return a * b;
    // A zero divisor is settled without dividing, so no floating-point flag is raised: 3/0 gives
    // infinity and -3/0 minus infinity. 0/0 would also fall into the second branch, but IsConstant
    // does not let it count as constant.
    if (b == 0.0L) return a > 0.0L ? std::numeric_limits<long double>::infinity()
                                   : -std::numeric_limits<long double>::infinity();
    return a / b;
}

void TSimpMultiplNode::GetString(std::string& out)
{
    out = S(0)->StringValue() + (IsProduct() ? "*" : "/") + S(1)->StringValue();
}

bool TSimpMultiplNode::IsConstant()
{
    // Both operands must be constant before their numbers are asked for below.
    if (!S(0)->IsConstant() || !S(1)->IsConstant()) return false;
    // 0/0 has no value, so it stays as text; a quotient such as 3/0 is still constant and becomes
    // infinite.
    return IsProduct() || !(S(0)->GetNumber() == 0.0L && S(1)->GetNumber() == 0.0L);
}

// Here 1 is the neutral operand: 1*x, x*1 and x/1 count as one term, while 1/x does not.
bool TSimpMultiplNode::IsSingleTerm()
{
    if (IsProduct())
        return (S(0)->StringValue() == "1" && S(1)->IsSingleTerm()) ||
               (S(1)->StringValue() == "1" && S(0)->IsSingleTerm());
    return S(0)->IsSingleTerm() && S(1)->StringValue() == "1";
}

long double TSimpPowerNode::GetNumber()
{
    const long double u = S(0)->GetNumber(), v = S(1)->GetNumber();
    // The order of these shortcuts matters: a zero base wins over a zero exponent, so 0^0 gives 0
    // here. IsConstant refuses a zero base unless the exponent is positive, which keeps 0^0 and
    // 0^-1 from being folded to this 0.
    if (u == 0.0L) return 0.0L;
    if (v == 0.0L || u == 1.0L) return 1.0L;
    if (v == 1.0L) return u;
    // Cleared after both operands have been evaluated, so that flags they left behind are not
    // blamed on the power. With -8 and 0.5, std::pow raises the invalid flag.
    ClearFpFaults();
    const long double r = std::pow(u, v);
    if (FpFaulted()) Fail(kErrInvalidOperation);
    return r;
}

void TSimpPowerNode::GetString(std::string& out) { out = S(0)->StringValue() + "^" + S(1)->StringValue(); }

bool TSimpPowerNode::IsConstant()
{
    if (!S(0)->IsConstant() || !S(1)->IsConstant()) return false;
    // 0^2 is constant, but 0^0 and 0^-1 are not and keep their written form.
    return S(0)->GetNumber() != 0.0L || S(1)->GetNumber() > 0.0L;
}

bool TSimpPowerNode::IsSingleTerm() { return S(0)->IsSingleTerm() && S(1)->StringValue() == "1"; }

long double TSimpFactFncNode::GetNumber()
{
    // A non-constant argument has no number; 0 is returned in its place, so a caller must ask
    // IsConstant first.
    if (!IsConstant()) return 0.0L;
    // The range applies to the argument before rounding, so -0.3 is out of range although it would
    // round to 0. Rounding then makes 4.6 into 5; in the default rounding mode a half goes to the
    // even neighbour, 2.5 to 2.
    const long double n = std::nearbyint(GetNumberInRange(Child(0), 0.0L, 2147483647.0L));
    bool overflow = false;
    // The second argument is the distance between factors: 5! is 5*4*3*2*1 = 120, 5!! is 5*3*1 =
    // 15.
    const long double r = Factorial(n, param_.value == 2 ? 2.0L : 1.0L, overflow);
    if (overflow) Fail(kErrOverflow);
    return r;
}

void TSimpFactFncNode::GetString(std::string& out)
{
    if (IsConstant()) out = CheckedNumberText(GetNumber(), Text(), position_);
    else out = S(0)->StringValue() + (param_.value == 1 ? "!" : "!!");
}

long double TSimpPiFncNode::GetNumber() { return kPi; }

void TSimpFncNode::GetString(std::string& out)
{
    // A call with constant arguments prints as its value, so sin(0) becomes 0. Derived classes
    // supply just the written form in FormText, which is used when no value can be given.
    if (IsConstant()) out = CheckedNumberText(GetNumber(), Text(), position_);
    else FormText(out);
}

bool TSimpFncNode::IsConstant()
{
    // Argument maps k to a child index, which lets a class leave out children that do not decide
    // constancy. With an argument count of 0 the loop does not run and the call counts as
    // constant, so a class without arguments must override this if its value can vary.
    for (int k = 0; k < ArgumentCount(); ++k)
        if (!S(Argument(k))->IsConstant()) return false;
    return true;
}

void TSimpCaseFncNode::GetString(std::string& out)
{
    const int n = Count();
    out = "case";
    // Children alternate condition and value. The bound i + 1 < n stops before an unpaired last
    // child: with n = 3 one pair is written, and child 2 is left for the else part. Conditions go
    // through Child, since the action requires simplifier nodes for the values alone.
    for (int i = 0; i + 1 < n; i += 2) out += "|" + Child(i)->StringValue() + "=>" + S(i + 1)->StringValue();
    if (n % 2 == 1) out += " else " + S(n - 1)->StringValue();
    out += " _case";
}

namespace {

// ---- function classes

struct TSimpFnRow {
    // The key under which AddFunctions registers the row.
    const char* action;
    // The name in the output text for grammar parameter 1.
    const char* name1;
    const char* name2; // with a grammar parameter other than 1 (nullptr: the same)
    bool trig;         // the argument must lie in [-1e16, 1e16]
    // Sets fault for a failure that raises no floating-point flag; GetNumber treats both signs of
    // failure alike.
    long double (*value)(long double u, bool& fault);
    // Where this returns false the call is not constant, so it stays as text and raises no error.
    bool (*defined)(long double u); // nullptr: every constant argument
};

// One row makes one function: AddFunctions walks the table by index, so a new row needs no further
// registration. The difference between a missing and a present last entry shows at 0: ctg(0) has
// sin(0) = 0 and is kept as written, while ln(0) counts as constant and its evaluation raises a
// flag.
const TSimpFnRow kSimpFunctions[] = {
    {"SimpSinFnc", "sin", nullptr, true, [](long double u, bool&) { return std::sin(u); }, nullptr},
    {"SimpCosFnc", "cos", nullptr, true, [](long double u, bool&) { return std::cos(u); }, nullptr},
    {"SimpTgFnc", "tg", "tan", true, [](long double u, bool&) { return std::tan(u); },
     [](long double u) { return std::cos(u) != 0.0L; }},
    {"SimpCtgFnc", "ctg", "cot", true, &Ctg, [](long double u) { return std::sin(u) != 0.0L; }},
    {"SimpExpFnc", "exp", nullptr, false, [](long double u, bool&) { return std::exp(u); }, nullptr},
    {"SimpLnFnc", "ln", nullptr, false, [](long double u, bool&) { return std::log(u); }, nullptr},
    {"SimpLgFnc", "lg", "log10", false, [](long double u, bool&) { return std::log10(u); }, nullptr},
    {"SimpSqrtFnc", "sqrt", nullptr, false, [](long double u, bool&) { return std::sqrt(u); }, nullptr},
    {"SimpSqrFnc", "square", nullptr, false, [](long double u, bool&) { return u * u; }, nullptr},
    {"SimpArctanFnc", "arctg", "atan", false, [](long double u, bool&) { return std::atan(u); }, nullptr},
    {"SimpArcsinFnc", "arcsin", "asin", false, &Arcsin, nullptr},
    {"SimpArccosFnc", "arccos", "acos", false, &Arccos, nullptr},
    {"SimpArcctgFnc", "arcctg", "acot", false, [](long double u, bool&) { return Arcctg(u); }, nullptr},
    {"SimpShFnc", "sh", nullptr, false, [](long double u, bool&) { return sinhl(u); }, nullptr},
    {"SimpChFnc", "ch", nullptr, false, [](long double u, bool&) { return coshl(u); }, nullptr},
    {"SimpThFnc", "th", nullptr, false, [](long double u, bool&) { return tanhl(u); }, nullptr},
    {"SimpCthFnc", "cth", nullptr, false, &Cth, nullptr},
    {"SimpRoundFnc", "round", nullptr, false, [](long double u, bool& f) { return AsInt64(std::nearbyint(u), f); }, nullptr},
    {"SimpFloorFnc", "floor", nullptr, false, [](long double u, bool& f) { return AsInt64(std::floor(u), f); }, nullptr},
    {"SimpCeilingFnc", "ceil", nullptr, false, [](long double u, bool& f) { return AsInt64(std::ceil(u), f); }, nullptr},
    {"SimpTruncFnc", "trunc", nullptr, false, [](long double u, bool& f) { return AsInt64(std::trunc(u), f); }, nullptr},
    {"SimpFracFnc", "frac", nullptr, false, [](long double u, bool&) { return Frac(u); }, nullptr},
    {"SimpSignFnc", "sign", nullptr, false, [](long double u, bool&) { return Sign(u); }, nullptr},
    {"SimpAbsFnc", "abs", nullptr, false, [](long double u, bool&) { return std::fabs(u); }, nullptr},
};

// Serves the one-argument functions of the table; what differs between them comes from the row.
class TSimpStdFncNode : public TSimpFncNode {
public:
    TSimpStdFncNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, const TSimpFnRow& row)
        : TSimpFncNode(t, pos, ch, n, p), row_(row)
    {
    }
    long double GetNumber() override
    {
        // Asked before the flags are cleared, because the test may itself evaluate the argument
        // and leave flags behind.
        if (!IsConstant()) return 0.0L;
        ClearFpFaults();
        const long double u = row_.trig ? GetNumberInRange(Child(0), -1e16L, 1e16L) : S(0)->GetNumber();
        bool fault = false;
        const long double r = row_.value(u, fault);
        // A fault set by the row's function and a raised flag end in the same error;
        // std::sqrt(-1), for example, raises the invalid flag.
        if (fault || FpFaulted()) Fail(kErrMath);
        return r;
    }
    bool IsConstant() override
    {
        // The argument's number is asked for only when it is constant; otherwise the domain test
        // below would run on a meaningless value.
        if (!S(0)->IsConstant()) return false;
        return !row_.defined || row_.defined(S(0)->GetNumber());
    }
protected:
    void FormText(std::string& out) override
    {
        // A parameter other than 1 selects the second spelling, tan(x) for tg(x); rows without one
        // keep the first.
        out = std::string(param_.value != 1 && row_.name2 ? row_.name2 : row_.name1) + "(" + S(0)->StringValue() + ")";
    }
private:
    // Refers into kSimpFunctions, whose static lifetime covers that of the nodes.
    const TSimpFnRow& row_;
};

class TSimpLogFncNode : public TSimpFncNode {
public:
    using TSimpFncNode::TSimpFncNode;
    long double GetNumber() override
    {
        if (!IsConstant()) return 0.0L;
        ClearFpFaults();
        // Child 0 is the argument and child 1 the base. log(8,base=2) is computed as ln 8 / ln 2,
        // about 2.0794 / 0.6931 = 3.
        const long double lb = std::log(S(1)->GetNumber());
        const long double lx = std::log(S(0)->GetNumber());
        // Base 1 has the logarithm 0; it is caught here, before the division.
        if (FpFaulted() || lb == 0.0L) Fail(kErrMath);
        const long double r = lx / lb;
        if (FpFaulted()) Fail(kErrMath);
        return r;
    }
protected:
    // The base counts as an argument too, so log(8,base=b) stays as text.
    int ArgumentCount() const override { return 2; }
    void FormText(std::string& out) override
    {
        out = "log(" + S(0)->StringValue() + ",base=" + S(1)->StringValue() + ")";
    }
};

// diff(E, x): the derivative of a constant is 0.
class TSimpDiffFncNode : public TSimpFncNode {
public:
    using TSimpFncNode::TSimpFncNode;
    long double GetNumber() override { return 0.0L; }
protected:
    void FormText(std::string& out) override
    {
        out = "diff(" + S(0)->StringValue() + "," + S(1)->StringValue() + ")";
    }
};

// term, loop variable, first, last, then as the derivative family's sums:
// 1 and 2 whole-number sums, 3 and 4 real sums with a step, 5 and 6
// products; 2, 4 and 6 with a condition, which stays text here.
class TSimpSumFncNode : public TSimpFncNode {
public:
    using TSimpFncNode::TSimpFncNode;
    long double GetNumber() override
    {
        if (!IsConstant()) return 0.0L;
        const bool product = param_.value >= 5;
        // The term is constant, so it is evaluated once and the loop ignores its own value, merely
        // repeating the operation. For the limits 1..4 and the term 3 the sum is 12 and the
        // product 81.
        const long double t = S(0)->GetNumber();
        long double acc = product ? 1.0L : 0.0L;
        ForEachLoopValue(Real(), Child(2), Child(3), Real() ? Child(4) : nullptr, [&](long double) {
            acc = product ? acc * t : acc + t;
            // An infinite result is an overflow when it grew from a finite term; an infinite term
            // may pass its infinity on.
            if (!std::isfinite(acc) && std::isfinite(t)) Fail(kErrOverflow);
        });
        return acc;
    }
    // Only without a condition, and only for a number of steps that can be
    // added up here.
    bool IsConstant() override
    {
        // Refused first, so the child numbers used below fit the layout of a sum without a
        // condition.
        const int k = param_.value;
        if (k != 1 && k != 3 && k != 5) return false;
        if (!TSimpFncNode::IsConstant()) return false;
        const long double a = S(2)->GetNumber(), b = S(3)->GetNumber();
        long double steps;
        if (Real()) {
            const long double s = S(4)->GetNumber();
            // Negated so that a NaN step is refused along with zero and negative ones, before it
            // divides.
            if (!(s > 0.0L)) return false;
            // From 0 to 1 with step 0.25 this is floor(4) + 1 = 5 values. The absolute difference
            // gives descending limits the same count as ascending ones.
            steps = std::floor(std::fabs(b - a) / s) + 1.0L;
        } else {
            // The limits are rounded to whole numbers first: 1 to 10 gives 10 steps.
            steps = std::fabs(std::nearbyint(b) - std::nearbyint(a)) + 1.0L;
        }
        // An infinite limit gives an infinite or NaN count. Both fail this comparison, so such a
        // sum is kept as text and no endless loop is started.
        return steps <= kMaxFoldedSteps;
    }
protected:
    // Term, first and last, and for the real sums the step as well.
    int ArgumentCount() const override { return Real() ? 4 : 3; }
    // Skips child 1, the loop variable, which is no operand: k = 0, 1, 2, 3 become children 0, 2,
    // 3, 4.
    int Argument(int k) const override { return k == 0 ? 0 : k + 1; }
    void FormText(std::string& out) override
    {
        const int k = param_.value;
        // Parameter 3 with the term t gives, for example, sum(t)for(x=0..1,step=0.25).
        out = (k >= 5 ? "product(" : "sum(") + S(0)->StringValue() + ")for(" + S(1)->StringValue() + "=" +
              S(2)->StringValue() + ".." + S(3)->StringValue();
        if (Real()) out += ",step=" + S(4)->StringValue();
        // The condition is the last child: number 4 without a step, number 5 when the step takes
        // place 4.
        if (k == 2 || k == 6) out += "," + Child(4)->StringValue();
        if (k == 4) out += "," + Child(5)->StringValue();
        out += ")";
    }
private:
    bool Real() const { return param_.value == 3 || param_.value == 4; }
};

// random(a..b) (1), random() (2), noise(x) (3).
class TSimpRandomFncNode : public TSimpFncNode {
public:
    using TSimpFncNode::TSimpFncNode;
    long double GetNumber() override
    {
        switch (param_.value) {
        case 1: {
            const long double a = S(0)->GetNumber(), b = S(1)->GetNumber();
            // Equal finite bounds give a whatever is drawn, which is why IsConstant accepts them.
            return a + RandomDraw() * (b - a);
        }
        case 2: return RandomDraw();
        case 3: return NoiseValue(S(0)->GetNumber());
        }
        return 0.0L;
    }
    // Constant only where no draw can change the value.
    bool IsConstant() override
    {
        // Tests for number nodes and not for constant operands, so random(1+1..2) is not constant
        // until its first bound has become a number node.
        auto number = [&](int i) { return dynamic_cast<TSimpNumberNode*>(Child(i)); };
        if (param_.value == 1) return number(0) && number(1) && number(0)->value == number(1)->value;
        if (param_.value == 3) return number(0) && number(0)->value == 0.0L;
        // Needed for random(): with no arguments the inherited test would call it constant and one
        // draw would be frozen into the text.
        return false;
    }
protected:
    int ArgumentCount() const override { return param_.value == 1 ? 2 : param_.value == 3 ? 1 : 0; }
    void FormText(std::string& out) override
    {
        switch (param_.value) {
        case 1: out = "random(" + S(0)->StringValue() + ".." + S(1)->StringValue() + ")"; return;
        case 2: out = "random()"; return;
        case 3: out = "noise(" + S(0)->StringValue() + ")"; return;
        }
        out.clear();
    }
};

// ---- actions

bool AllSimp(TNode** ch, int n, std::initializer_list<int> which)
{
    // An index past the last child counts as a mismatch, so callers may name positions without
    // checking n first.
    for (int i : which)
        if (i >= n || !dynamic_cast<TSimpNode*>(ch[i])) return false;
    return true;
}

template <class T>
TNode* BinaryAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // A mismatch returns nullptr before anything is built, with the children untouched; the other
    // actions keep to the same order.
    if (n != 2 || !AllSimp(ch, n, {0, 1})) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

template <class T, int Children>
TNode* PlainAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Children fixes the operand count at registration; with 0 the loop below has nothing to
    // check.
    if (n != Children) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!dynamic_cast<TSimpNode*>(ch[i])) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

TNode* NumberAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    // The number is read before the child is deleted. The simplifier node keeps the value alone,
    // and the emptied slot leaves the caller no dangling pointer.
    auto* node = new TSimpNumberNode(t, pos - 1, ch[0]->GetNumber());
    (void)p;
    delete ch[0];
    ch[0] = nullptr;
    return node;
}

TNode* InfAction(const TSource& t, int& pos, TNode**, int n, const TGrammarParam&)
{
    if (n != 0) return nullptr;
    // Infinity is an ordinary number node here, so type tests such as the one in BracketsAction
    // treat it like a written number.
    return new TSimpNumberNode(t, pos - 1, std::numeric_limits<long double>::infinity());
}

// A name (parameter 1); or (2) a name with its module, arguments or
// indices, up to the marker after them, taken as one item by its text.
TNode* NameAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    std::string name;
    if (p.value != 2) {
        if (n != 1) return nullptr;
        ch[0]->GetString(name);
    } else {
        // Positions count from 1 and substr from 0. A first child at 3 and a marker at 8 give from
        // = 2 and to = 8, six characters that cover positions 3 to 8; both ends are clamped to the
        // text.
        const int from = std::max(0, ch[0]->Position() - 1);
        const int to = std::min(static_cast<int>(t->size()), ch[n - 1]->Position());
        if (to > from) name = t->substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        CompactSourceText(name);
    }
    // Decided before the children are deleted, so a refusal leaves them intact.
    if (name.empty()) return nullptr;
    auto* node = new TSimpNameNode(t, pos - 1, std::move(name));
    // The node holds just the text, so the parsed parts are freed and their slots cleared.
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return node;
}

TNode* SimpMinusMAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllSimp(ch, n, {0})) return nullptr;
    // Takes the operand's position, unlike the binary actions, which use the parse position less
    // one.
    return new TSimpMinusMNode(t, ch[0]->Position(), ch, n, p);
}

TNode* BracketsAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllSimp(ch, n, {0})) return nullptr;
    TNode* c = ch[0];
    // Brackets around these operands do not affect grouping, so the child itself becomes the
    // result: (x) is x, and ((a+b)) keeps one pair. Sums, products, powers and signed operands
    // keep theirs, because the output text depends on them.
    if (dynamic_cast<TSimpFncNode*>(c) || dynamic_cast<TSimpBracketsNode*>(c) || dynamic_cast<TSimpNameNode*>(c) ||
        dynamic_cast<TSimpNumberNode*>(c))
        return c;
    return new TSimpBracketsNode(t, pos - 1, ch, n, p);
}

TNode* CaseAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!CaseValuesAre<TSimpNode>(ch, n)) return nullptr;
    return new TSimpCaseFncNode(t, pos - 1, ch, n, p);
}

TNode* SumAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Indexed by the grammar parameter, with entry 0 as a filler. The range test in the next line
    // stands before the lookup and guards it. Parameter 4 needs six children: term, variable,
    // first, last, step and condition.
    static const int kChildren[] = {0, 4, 5, 5, 6, 4, 5};
    if (p.value < 1 || p.value > 6 || n != kChildren[p.value]) return nullptr;
    const bool real = p.value == 3 || p.value == 4;
    // The condition is not tested, since it need not be a simplifier node; its text is all that
    // the node uses.
    if (!AllSimp(ch, n, {0, 1, 2, 3}) || (real && !AllSimp(ch, n, {4}))) return nullptr;
    return new TSimpSumFncNode(t, pos - 1, ch, n, p);
}

TNode* RandomAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Two bounds for parameter 1, one argument for 3, none otherwise.
    const int need = p.value == 1 ? 2 : p.value == 3 ? 1 : 0;
    if (n != need || (need > 0 && !AllSimp(ch, n, {0})) || (need > 1 && !AllSimp(ch, n, {1}))) return nullptr;
    return new TSimpRandomFncNode(t, pos - 1, ch, n, p);
}

// An action is a plain function pointer and cannot carry a row, so the row index is a template
// argument and each row gets its own instance.
template <size_t I>
TNode* FunctionAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllSimp(ch, n, {0})) return nullptr;
    return new TSimpStdFncNode(t, pos - 1, ch, n, p, kSimpFunctions[I]);
}

template <size_t... I>
void AddFunctions(TActionTable& t, std::index_sequence<I...>)
{
    (t.push_back({kSimpFunctions[I].action, &FunctionAction<I>}), ...);
}

// The text, or a marker before it that the grammar placed for a numeric
// argument (whose text it then takes) and that a string does not need.
TNode* SimplifyAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The exact type is compared because the marker is a plain TNode; a dynamic_cast would match
    // derived nodes as well and could delete a real argument.
    if (n == 2 && typeid(*ch[0]) == typeid(TNode)) {
        delete ch[0];
        ch[0] = nullptr;
        // Passing ch + 1 makes the text child 0 of the new node, where GetString looks for it.
        return new TSmplFncStrNode(t, pos - 1, ch + 1, 1, p);
    }
    if (n != 1) return nullptr;
    return new TSmplFncStrNode(t, pos - 1, ch, n, p);
}

} // namespace

// ---- the entry node

void TSmplFncStrNode::GetString(std::string& out)
{
    std::string text;
    Child(0)->GetString(text);
    // An empty text stays empty.
    if (std::all_of(text.begin(), text.end(), [](char c) { return IsBlankChar(c); })) {
        out.clear();
        return;
    }
    std::unique_ptr<TNode> root = ParseGeneratedText(text, "KSimpExpression");
    if (!dynamic_cast<TSimpNode*>(root.get())) RaiseError(text, 1, kErrSyntax);
    // SimplifyTree takes the pointer by reference and may put another node at the root, so
    // ownership leaves the unique_ptr, which would otherwise keep the old address.
    TNode* slot = root.release();
    struct TFree {
        // A reference to slot and not a copy: the destructor then deletes whatever node is the
        // root at the end, also when a pass or the text output raises an error.
        TNode*& node;
        ~TFree() { delete node; }
    } free{slot};
    SimplifyTree(slot);
    // Brackets around the whole result are dropped, so (a+b) comes out as a+b. The text is written
    // while the tree still exists, before the guard frees it.
    if (auto* b = dynamic_cast<TSimpBracketsNode*>(slot)) b->Child(0)->GetString(out);
    else slot->GetString(out);
}

TActionTable SimpActions()
{
    TActionTable t = {
        {"SmplFncStr", &SimplifyAction},
        {"SimpNumber", &NumberAction},
        {"SimpName", &NameAction},
        {"SimpPlus", &BinaryAction<TSimpPlusNode>},
        {"SimpMinus", &BinaryAction<TSimpMinusNode>},
        {"SimpMinusM", &SimpMinusMAction},
        {"SimpMult", &BinaryAction<TSimpMultNode>},
        {"SimpDivide", &BinaryAction<TSimpDivideNode>},
        {"SimpPower", &BinaryAction<TSimpPowerNode>},
        {"SimpFactFnc", &PlainAction<TSimpFactFncNode, 1>},
        {"SimpBrackets", &BracketsAction},
        {"SimpPiFnc", &PlainAction<TSimpPiFncNode, 0>},
        {"SimpInfFnc", &InfAction},
    };
    // The sequence runs over the size of the table, so the registrations follow its rows.
    AddFunctions(t, std::make_index_sequence<std::size(kSimpFunctions)>());
    AppendActions(t, {
        {"SimpLogFnc", &PlainAction<TSimpLogFncNode, 2>},
        {"SimpCaseFnc", &CaseAction},
        {"SimpDiffFnc", &PlainAction<TSimpDiffFncNode, 2>},
        {"SimpSumFnc", &SumAction},
        {"SimpRandomFnc", &RandomAction},
    });
    return t;
}

} // namespace kv
