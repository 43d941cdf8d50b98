// The structured members of the derivative family: table and array
// elements, the case expression, the nested derivative, sums and products,
// and calls of expression functions.
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/errors/KStackGuard.h"
#include "core/objects/KSubprog.h"
#include "core/texts/Utils_str.h"
#include "library/KNodes_Diff.h"
#include "library/KNodes_Integral.h"

namespace kv {

namespace {

// A tree parsed from a generated text must be a derivative tree.
std::unique_ptr<TSymbolNode> ParseSymbolTree(const std::string& text)
{
    std::unique_ptr<TNode> root = ParseGeneratedText(text, "KDiffExpression");
    auto* s = dynamic_cast<TSymbolNode*>(root.get());
    if (!s) RaiseError(text, 1, kErrSyntax);
    root.release();
    return std::unique_ptr<TSymbolNode>(s);
}

// A tree that a node parsed from generated text and keeps. The texts of
// all kept trees are counted together: textual expansion can multiply a
// tree with every level (a function whose body names its parameter twice
// doubles it with every call inside a call), and the kept trees must stay
// within a bound of memory (error 63 beyond it).
class TKeptTree {
public:
    TKeptTree() = default;
    TKeptTree(const TKeptTree&) = delete;
    TKeptTree& operator=(const TKeptTree&) = delete;
    ~TKeptTree() { Reset(); }
    TSymbolNode* Get() const { return tree_.get(); }
    explicit operator bool() const { return tree_ != nullptr; }
    // Parses text in place of the kept tree.
    TSymbolNode* Parse(const std::string& text, const TNode& at)
    {
        Reset();
        if (text.size() > kMaxKept - total_) RaiseError(at.Text(), at.Position(), kErrOutOfMemory);
        tree_ = ParseSymbolTree(text);
        size_ = text.size();
        total_ += size_;
        return tree_.get();
    }
private:
    void Reset()
    {
        tree_.reset();
        total_ -= size_;
        size_ = 0;
    }
    static constexpr size_t kMaxKept = size_t(1) << 22;
    inline static size_t total_ = 0;
    std::unique_ptr<TSymbolNode> tree_;
    size_t size_ = 0;
};

// ---- table elements

// t[i] (parameter 1), t[i,j] (2), t(x) (3), t(x,y) (4).
class TDiffTableNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override
    {
        Tabl& t = *static_cast<Tabl*>(static_cast<TModlObj*>(Child(0)->GetRef()));
        const int k = param_.value;
        const bool two = k == 2 || k == 4;
        if (two ? t.ny == 0 : t.ny > 0) Fail(two ? kErrExpected2DTable : kErrExpected1DTable);
        if (k == 3) return t.Interpolate(GetNumberInRange(Child(1), t.x0, t.x1));
        if (k == 4) {
            const long double x = GetNumberInRange(Child(1), t.x0, t.x1);
            return t.Interpolate2D(x, GetNumberInRange(Child(2), t.y0, t.y1));
        }
        const long double i = std::rint(GetNumberInRange(Child(1), t.ix0, t.ix0 + t.nx - 1.0L));
        int64_t at = static_cast<int64_t>(i) - t.ix0;
        if (two) {
            const long double j = std::rint(GetNumberInRange(Child(2), t.iy0, t.iy0 + t.ny - 1.0L));
            at += int64_t(t.nx) * (static_cast<int64_t>(j) - t.iy0);
        }
        if (at < 0 || at >= static_cast<int64_t>(t.Values().size())) Fail(two ? kErrExpected2DTable : kErrExpected1DTable);
        return t.Values()[static_cast<size_t>(at)];
    }
    void GetString(std::string& out) override
    {
        const int k = param_.value;
        const bool two = k == 2 || k == 4;
        const char* open = k <= 2 ? "[" : "(";
        const char* close = k <= 2 ? "]" : ")";
        if (two)
            out = Join({ChildText(0), open, ChildText(1), ",", ChildText(2), close});
        else
            out = Join({ChildText(0), open, ChildText(1), close});
    }
    // A table has no derivative by an argument that depends on the variable.
    long double Derivative(const std::string& name) override
    {
        Check(name);
        return 0.0L;
    }
    std::string DerivativeText(const std::string& name) override
    {
        Check(name);
        return "0";
    }
private:
    void Check(const std::string& name)
    {
        for (int i = 1; i < Count(); ++i)
            if (Sym(i)->DependsOn(name)) Fail(kErrDiffTabled);
    }
};

// ---- array elements

class TDiffArrayNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    void* GetRef() override
    {
        Arrr& a = *static_cast<Arrr*>(static_cast<TModlObj*>(Child(0)->GetRef()));
        if (a.Kind() != kArrNumber) Fail(kErrArrayType);
        const int64_t flat = ArrayFlatIndex(*this, a, 1);
        return &a.Numbers()[static_cast<size_t>(flat - 1)];
    }
    long double GetNumber() override
    {
        const long double v = *static_cast<long double*>(GetRef());
        if (IsMissingValue(v)) Fail(kErrUndefinedValue);
        return v;
    }
    void GetString(std::string& out) override
    {
        out = ChildText(0) + "[";
        for (int i = 1; i < Count(); ++i) {
            if (i > 1) out += ",";
            out += ChildText(i);
            if (out.size() > kMaxSymbolText) Fail(kErrStringTooLong);
        }
        out += "]";
    }
    long double Derivative(const std::string&) override { return 0.0L; }
    std::string DerivativeText(const std::string&) override { return "0"; }
};

// ---- the case expression

// Pairs of a condition (its text is its source) and a value, then an
// optional else value.
class TDiffCaseFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override { return Chosen()->GetNumber(); }
    long double Derivative(const std::string& name) override { return Chosen()->Derivative(name); }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        Chosen()->ValueAndDerivative(name, v, d);
    }
    void GetString(std::string& out) override
    {
        out = Build([](TSymbolNode* s) { return s->StringValue(); });
    }
    std::string DerivativeText(const std::string& name) override
    {
        return Build([&](TSymbolNode* s) { return s->DerivativeText(name); });
    }
    bool DependsOn(const std::string& name) override
    {
        for (int i = 0; i < Count(); ++i) {
            const bool value = i % 2 == 1 || i == Count() - 1;
            if (value ? Sym(i)->DependsOn(name) : ContainsName(ChildText(i), name)) return true;
        }
        return false;
    }
private:
    TSymbolNode* Chosen()
    {
        const int n = Count();
        for (int i = 0; i + 1 < n; i += 2)
            if (Child(i)->GetBoolean()) return Sym(i + 1);
        if (n % 2 == 1) return Sym(n - 1);
        Fail(kErrMath);
    }
    template <class F>
    std::string Build(F&& value)
    {
        const int n = Count();
        std::string s = "case";
        for (int i = 0; i + 1 < n; i += 2) {
            s += "|" + ChildText(i) + "=>" + value(Sym(i + 1));
            if (s.size() > kMaxSymbolText) Fail(kErrStringTooLong);
        }
        if (n % 2 == 1) s += " else " + value(Sym(n - 1));
        s += " _case";
        if (s.size() > kMaxSymbolText) Fail(kErrStringTooLong);
        return s;
    }
};

// ---- the nested derivative

// diff(E, M): the derivative of E by M. Its own derivative comes from the
// tree of the derivative text of E, parsed once and kept while E, M and
// the current module stay the same.
class TDiffDiffFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override { return Sym(0)->Derivative(Inner()); }
    void GetString(std::string& out) override { out = Join({"diff(", ChildText(0), ",", Inner(), ")"}); }
    long double Derivative(const std::string& name) override { return Second()->Derivative(name); }
    std::string DerivativeText(const std::string& name) override { return Second()->DerivativeText(name); }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        v = GetNumber();
        d = Second()->Derivative(name);
    }
    bool DependsOn(const std::string& name) override { return Sym(0)->DependsOn(name); }
private:
    std::string Inner() { return ElementName(Child(1)); }
    TSymbolNode* Second()
    {
        std::string e = ChildText(0);
        std::string m = Inner();
        Modl* module = Kv().CurrentModule;
        if (second_ && e == keyText_ && m == keyName_ && module == keyModule_) return second_.Get();
        CheckNativeStack(TNode::Text(), position_);
        const std::string d = Sym(0)->DerivativeText(m);
        keyText_.clear();
        second_.Parse(d, *this);
        keyText_ = std::move(e);
        keyName_ = std::move(m);
        keyModule_ = module;
        return second_.Get();
    }
    TKeptTree second_;
    std::string keyText_, keyName_;
    Modl* keyModule_ = nullptr;
};

// ---- sums and products

// Puts the loop variable's value back when the loop is left, also after an
// error (that error stays the one reported).
class TLoopVariable {
public:
    explicit TLoopVariable(TRLeftNode* v) : var_(v)
    {
        try {
            old_ = v->GetNumber();
        } catch (const EKivrelError&) {
            kept_ = false;
            Kv().Err.ErrorPos = 0;
        }
    }
    ~TLoopVariable()
    {
        if (!kept_) return;
        // An error while writing back is ignored; one that ends the loop stays.
        const bool unwinding = std::uncaught_exceptions() > 0;
        TErrorState saved;
        if (unwinding) saved = Kv().Err;
        try {
            var_->SetValue(old_);
        } catch (const EKivrelError&) {
            if (unwinding) Kv().Err = saved;
            else Kv().Err.ErrorPos = 0;
        }
    }
    TLoopVariable(const TLoopVariable&) = delete;
    TLoopVariable& operator=(const TLoopVariable&) = delete;
private:
    TRLeftNode* var_;
    long double old_ = 0.0L;
    bool kept_ = true;
};

// term, variable, first, last, then by parameter: 1 whole-number sum;
// 2 whole-number sum, condition; 3 real sum, step; 4 real sum, step,
// condition; 5 whole-number product; 6 whole-number product, condition.
// The bounds and the step keep their text as written.
class TDiffSumFncNode : public TSymbolNode {
public:
    using TSymbolNode::TSymbolNode;
    long double GetNumber() override
    {
        long double acc = Product() ? 1.0L : 0.0L;
        Loop([&] {
            const long double t = Sym(0)->GetNumber();
            const long double r = Product() ? acc * t : acc + t;
            if (ArithmeticFault(acc, t, r)) Fail(kErrOverflow);
            acc = r;
        });
        return acc;
    }
    long double Derivative(const std::string& name) override
    {
        if (Product()) {
            long double v, d;
            ValueAndDerivative(name, v, d);
            return d;
        }
        long double acc = 0.0L;
        Loop([&] {
            const long double t = Sym(0)->Derivative(name);
            const long double r = acc + t;
            if (ArithmeticFault(acc, t, r)) Fail(kErrOverflow);
            acc = r;
        });
        return acc;
    }
    // Products by the product rule, accumulated step by step: (P t)' = P' t + P t'.
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        long double p = Product() ? 1.0L : 0.0L, dp = 0.0L;
        Loop([&] {
            long double t, dt;
            Sym(0)->ValueAndDerivative(name, t, dt);
            if (Product()) {
                const long double a = Checked(dp, t, dp * t), b = Checked(p, dt, p * dt);
                dp = Checked(a, b, a + b);
                p = Checked(p, t, p * t);
            } else {
                p = Checked(p, t, p + t);
                dp = Checked(dp, dt, dp + dt);
            }
        });
        v = p;
        d = dp;
    }
    void GetString(std::string& out) override { out = Text(ChildText(0)); }
    std::string DerivativeText(const std::string& name) override
    {
        const std::string dt = Sym(0)->DerivativeText(name);
        if (dt == "0") return dt;
        return Product() ? ProductRuleText(dt) : Text(dt);
    }
    bool DependsOn(const std::string& name) override { return name != LoopName() && Sym(0)->DependsOn(name); }
private:
    bool Product() const { return param_.value >= 5; }
    bool Real() const { return param_.value == 3 || param_.value == 4; }
    TNode* Condition() const
    {
        const int k = param_.value;
        return k == 2 || k == 6 ? Child(4) : k == 4 ? Child(5) : nullptr;
    }
    std::string LoopName() const { return ElementName(Child(1)); }
    long double Checked(long double a, long double b, long double r) const
    {
        if (ArithmeticFault(a, b, r)) Fail(kErrOverflow);
        return r;
    }
    template <class Step>
    void Loop(Step&& step)
    {
        auto* var = static_cast<TRLeftNode*>(Child(1));
        TLoopVariable keep(var);
        TNode* condition = Condition();
        ForEachLoopValue(Real(), Child(2), Child(3), Real() ? Child(4) : nullptr, [&](long double x) {
            var->SetValue(x);
            if (condition && !condition->GetBoolean()) return;
            step();
        });
    }
    // The text with term t: sums print their bounds as numbers, products as written.
    std::string Text(const std::string& t)
    {
        const std::string n = LoopName();
        std::string c = Condition() ? "," + Condition()->StringValue() : std::string();
        if (Product()) return Join({"product(", t, ")for(", n, "=", ChildText(2), "..", ChildText(3), c, ")"});
        const std::string step = Real() ? ",step=" + Num(Child(4)->GetNumber()) : std::string();
        return Join({"sum(", t, ")for(", n, "=", Num(Child(2)->GetNumber()), "..", Num(Child(3)->GetNumber()),
                     step, c, ")"});
    }
    // (prod t_k)' = sum over i of t_i' * prod over k <> i of t_k. The sum
    // runs over an index variable of its own, "Ip" and the smallest number
    // that no defined object takes, declared as a number in the current
    // module, where the text is read again; it stays there, so that the
    // text keeps its meaning. The factor's derivative text names the index
    // in place of the loop variable.
    std::string ProductRuleText(const std::string& dt)
    {
        const std::string t = ChildText(0);
        const std::string n = LoopName();
        const std::string i = IndexVariable();
        const std::string a = Num(Child(2)->GetNumber()), b = Num(Child(3)->GetNumber());
        const std::string s = SubstituteName(dt, n, i, true);
        if (!Condition())
            return Join({"sum((", s, ")*product(", t, ")for(", n, "=", a, "..", b, ",", n, "<>", i, "))for(", i, "=", a,
                         "..", b, ")"});
        const std::string c = Condition()->StringValue();
        return Join({"sum((", s, ")*product(", t, ")for(", n, "=", a, "..", b, ",{", c, "}and{", n, "<>", i, "}))for(", i,
                     "=", a, "..", b, ",", SubstituteName(c, n, i, true), ")"});
    }
    // Inside a subprogram, whose own module holds only its entries, the
    // index is declared in the system module, which every text sees; a
    // name that one of the subprogram's entries or imports takes is passed
    // over there.
    std::string IndexVariable()
    {
        TInterpreter& kv = Kv();
        Modl* m = kv.CurrentModule;
        Subprog* sp = m ? SubprogOfModule(m) : nullptr;
        Modl* home = m && !sp ? m : kv.SystemModule;
        for (int k = 1; k < 1000000; ++k) {
            std::string name = "Ip" + std::to_string(k);
            if (DefinedByName(home, name)) continue;
            if (sp && (DefinedByName(m, name) || FindImported(*sp, name, false))) continue;
            auto* v = new Varr();
            v->SetName(name);
            home->Declare(v);
            return name;
        }
        Fail(kErrOutOfMemory);
    }
};

// ---- calls of expression functions

// The depth of the function trees being evaluated inside one another
// (fresh trees only; a tree taken from a cache does not count).
int g_derivativeDepth = 0;

class TDepthStep {
public:
    TDepthStep() { ++g_derivativeDepth; }
    ~TDepthStep() { --g_derivativeDepth; }
    TDepthStep(const TDepthStep&) = delete;
    TDepthStep& operator=(const TDepthStep&) = delete;
};

// f(a, b): child 1 the function, then the argument trees (only their texts
// are used). The function's body with the argument texts in place of the
// parameters is parsed as a derivative tree of its own, kept while the
// definition, the arguments and the current module stay the same.
class TDiffFuncNode : public TSymbolNode {
public:
    TDiffFuncNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, std::vector<std::string> args)
        : TSymbolNode(t, pos, ch, n, p), args_(std::move(args))
    {
    }
    long double GetNumber() override
    {
        return Evaluate([](TSymbolNode* tree) { return tree->GetNumber(); });
    }
    long double Derivative(const std::string& name) override
    {
        return Evaluate([&](TSymbolNode* tree) { return tree->Derivative(name); });
    }
    std::string DerivativeText(const std::string& name) override
    {
        return Evaluate([&](TSymbolNode* tree) { return tree->DerivativeText(name); });
    }
    void ValueAndDerivative(const std::string& name, long double& v, long double& d) override
    {
        Evaluate([&](TSymbolNode* tree) {
            tree->ValueAndDerivative(name, v, d);
            return 0;
        });
    }
    bool DependsOn(const std::string& name) override
    {
        return Evaluate([&](TSymbolNode* tree) { return tree->DependsOn(name); });
    }
    // Without arguments the head of the definition, f(); else the body with
    // the arguments in place.
    void GetString(std::string& out) override
    {
        const std::string d = Definition();
        if (Count() == 1) {
            out = d.substr(0, d.find('='));
            TrimTrailingBlanks(out);
            return;
        }
        out = Body(d);
    }
    int Precedence() const override { return Count() == 1 ? kAtomic : kAdditive; }
private:
    std::string Definition()
    {
        TInterpreter& kv = Kv();
        if (kv.MaxRecursionDepth < g_derivativeDepth) {
            kv.Err.RangeLow = kv.MaxRecursionDepth;
            Fail(kErrRecursion);
        }
        auto* s = dynamic_cast<Subprog*>(static_cast<TModlObj*>(Child(0)->GetRef()));
        if (!s || s->Kind() != kSigExpression) Fail(kErrDiffSubroutine);
        std::string d = s->Text;
        CompactSourceText(d);
        return d;
    }
    // The body after the first "=", the parameters (read from the head,
    // trimmed) replaced by the argument texts.
    std::string Body(const std::string& d) const
    {
        const size_t eq = d.find('=');
        std::string body = eq == std::string::npos ? std::string() : d.substr(eq + 1);
        TrimLeadingBlanks(body);
        std::vector<std::string> params;
        size_t at = d.find('(');
        const size_t head = eq == std::string::npos ? d.size() : eq;
        while (at != std::string::npos && at < head && params.size() + 1 < args_.size()) {
            const size_t end = d.find_first_of(",)", at + 1);
            if (end == std::string::npos) break;
            std::string p = d.substr(at + 1, end - at - 1);
            TrimLeadingBlanks(p);
            TrimTrailingBlanks(p);
            params.push_back(std::move(p));
            at = d[end] == ',' ? end : std::string::npos;
        }
        std::vector<std::string> values(args_.begin() + 1, args_.begin() + 1 + static_cast<long>(params.size()));
        std::string s = SubstituteNames(body, params, values, false);
        if (s.size() > kMaxSymbolText) Fail(kErrStringTooLong);
        return s;
    }
    template <class F>
    auto Evaluate(F&& f) -> decltype(f(nullptr))
    {
        const std::string d = Definition();
        Modl* module = Kv().CurrentModule;
        if (tree_ && d == keyDefinition_ && module == keyModule_) return f(tree_.Get());
        CheckNativeStack(TNode::Text(), position_);
        keyDefinition_.clear();
        tree_.Parse(Body(d), *this);
        keyDefinition_ = d;
        keyModule_ = module;
        TDepthStep step;
        return f(tree_.Get());
    }
    std::vector<std::string> args_; // the function's name, then each argument's text
    TKeptTree tree_;
    std::string keyDefinition_;
    Modl* keyModule_ = nullptr;
};

// ---- actions

TNode* DiffTableAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int want = p.value == 2 || p.value == 4 ? 3 : 2;
    if (n != want || p.value < 1 || p.value > 4) return nullptr;
    for (int i = 1; i < n; ++i)
        if (!dynamic_cast<TSymbolNode*>(ch[i])) return nullptr;
    return new TDiffTableNode(t, pos - 1, ch, n, p);
}

TNode* ArrayAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 2) return nullptr;
    for (int i = 1; i < n; ++i)
        if (!dynamic_cast<TSymbolNode*>(ch[i])) return nullptr;
    return new TDiffArrayNode(t, pos - 1, ch, n, p);
}

TNode* CaseAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!CaseValuesAre<TSymbolNode>(ch, n)) return nullptr;
    return new TDiffCaseFncNode(t, pos - 1, ch, n, p);
}

TNode* DiffAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TSymbolNode*>(ch[0]) || !dynamic_cast<TRLeftNode*>(ch[1])) return nullptr;
    return new TDiffDiffFncNode(t, pos - 1, ch, n, p);
}

TNode* SumAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    static const int kChildren[] = {0, 4, 5, 5, 6, 4, 5};
    if (p.value < 1 || p.value > 6 || n != kChildren[p.value]) return nullptr;
    if (!dynamic_cast<TSymbolNode*>(ch[0]) || !dynamic_cast<TRLeftNode*>(ch[1])) return nullptr;
    return new TDiffSumFncNode(t, pos - 1, ch, n, p);
}

// After the name of an expression function: reads "(" (139), one argument
// per parameter separated by "," (141), ")" (140). A function of numbers
// defined by statements cannot be differentiated (142).
TNode* FuncAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h) return nullptr;
    const std::string& s = *text;
    if (h->Sig.Kind == kSigFunction && h->ResultKind == kKindNumber) RaiseError(s, pos, kErrDiffSubroutine);
    if (h->Sig.Kind != 3) return nullptr;
    if (dynamic_cast<TSlotObjNode*>(ch[0])) RaiseError(s, pos, kErrDiffSubroutine); // its definition is known only in a call
    const int len = static_cast<int>(s.size());
    auto at = [&](int q) { return q >= 1 && q <= len ? s[static_cast<size_t>(q - 1)] : '\0'; };
    if (at(pos) != '(') RaiseError(s, pos, kErrOpenParenExpected);
    ++pos;
    SkipBlanks(s, pos);
    std::vector<std::unique_ptr<TNode>> args;
    std::vector<std::string> texts{ch[0]->StringValue()};
    int start = pos;
    for (int j = 1; j <= h->Sig.Count; ++j) {
        TNode* a = ParseText(text, pos, Kv().StartNode("Par3"));
        if (!a) AbortNestedParse(s);
        args.emplace_back(a);
        SkipBlanks(s, pos);
        std::string arg = SourceSpan(text, start, pos);
        CompactSourceText(arg);
        texts.push_back(std::move(arg));
        if (j < h->Sig.Count) {
            if (at(pos) != ',') RaiseError(s, pos, kErrCommaExpected);
            ++pos;
            SkipBlanks(s, pos);
            start = pos;
        }
    }
    if (at(pos) != ')') RaiseError(s, pos, kErrCloseParenExpected);
    ++pos;
    SkipBlanks(s, pos);
    std::vector<TNode*> children{ch[0]};
    for (auto& a : args) children.push_back(a.release());
    return new TDiffFuncNode(text, ch[0]->Position(), children.data(), static_cast<int>(children.size()), p,
                             std::move(texts));
}

} // namespace

TActionTable DiffStructActions()
{
    return {
        {"DiffFunc", &FuncAction},
        {"DiffTable", &DiffTableAction},
        {"DiffArray", &ArrayAction},
        {"DiffCaseFnc", &CaseAction},
        {"DiffDiffFnc", &DiffAction},
        {"DiffSumFnc", &SumAction},
    };
}

} // namespace kv
