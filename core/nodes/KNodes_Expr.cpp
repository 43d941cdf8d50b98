#include "core/nodes/KNodes_Expr.h"

#include <cmath>
#include <typeinfo>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Control.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/nodes/KOperands.h"

namespace kv {

// ---- arithmetic

long double TArithmNode::GetNumber()
{
    if (chain_ > kChainLoopLength) return ChainValue();
    const long double a = children_[0]->GetNumber();
    const long double b = children_[1]->GetNumber();
    return Combine(a, b);
}

long double TArithmNode::Combine(long double a, long double b)
{
    if (UsesLibrary()) {
        ClearFpFaults();
        const long double r = Apply(a, b);
        if (FpFaulted()) RaiseError(Text(), position_, FaultCode());
        return r;
    }
    const long double r = Apply(a, b);
    if (__builtin_expect(!std::isfinite(r), 0)) CheckBasicFault(a, b, r, FaultCode());
    return r;
}

namespace {

// The nodes of a chain of class T down the first operands, from the top: a
// loop that follows first children while they are T; the first operand of
// the last one is the chain's innermost operand.
template <class T>
std::vector<T*> ChainOf(T* top)
{
    std::vector<T*> chain;
    for (T* n = top; n; n = dynamic_cast<T*>(n->Child(0))) chain.push_back(n);
    return chain;
}

} // namespace

long double TArithmNode::ChainValue()
{
    const std::vector<TArithmNode*> chain = ChainOf<TArithmNode>(this);
    long double r = chain.back()->Child(0)->GetNumber();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->Combine(r, (*it)->Child(1)->GetNumber());
    return r;
}

bool TConnectiveNode::ChainValue()
{
    const std::vector<TConnectiveNode*> chain = ChainOf<TConnectiveNode>(this);
    bool r = chain.back()->Child(0)->GetBoolean();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->Continue(r);
    return r;
}

// A NaN from operands that are no NaN is an invalid operation (infinity -
// infinity, infinity * 0, infinity / infinity), except 0 / 0, a division by
// zero; an infinity from finite operands is the operation's own fault
// (overflow, or a division by zero).
void TArithmNode::CheckBasicFault(long double a, long double b, long double r, int code)
{
    if (std::isnan(r)) {
        if (std::isnan(a) || std::isnan(b)) return;
        RaiseError(Text(), position_, code == kErrDivisionByZero && b == 0.0L ? code : kErrInvalidOperation);
    }
    if (std::isfinite(a) && std::isfinite(b)) RaiseError(Text(), position_, code);
}

long double TPowerNode::Apply(long double a, long double b) { return std::pow(a, b); }

// ---- comparisons and membership

namespace {

bool Compare(int op, int c)
{
    switch (op) {
    case 1: return c < 0;
    case 2: return c > 0;
    case 3: return c == 0;
    case 4: return c <= 0;
    case 5: return c >= 0;
    case 6: return c != 0;
    }
    return false;
}

bool CompareNumbers(int op, long double a, long double b)
{
    switch (op) {
    case 1: return a < b;
    case 2: return a > b;
    case 3: return a == b;
    case 4: return a <= b;
    case 5: return a >= b;
    case 6: return a != b;
    }
    return false;
}

// Byte by byte as unsigned values; a proper prefix is smaller.
int CompareStrings(const std::string& a, const std::string& b)
{
    return a.compare(b); // std::char_traits<char>::compare compares as unsigned char
}

} // namespace

// The string comparison stays out of line, so that comparing numbers sets
// up no strings.
[[gnu::noinline]] static bool CompareStringOperands(TNode* l, TNode* r, int op)
{
    std::string a, b;
    l->GetString(a);
    r->GetString(b);
    return Compare(op, CompareStrings(a, b));
}

bool TCompNode::GetBoolean()
{
    const int op = children_[1]->Param().value;
    if (param_.value != kNumberOperands) return CompareStringOperands(children_[0], children_[2], op);
    const long double a = children_[0]->GetNumber();
    const long double b = children_[2]->GetNumber();
    return CompareNumbers(op, a, b);
}

bool TIntervalNode::GetBoolean()
{
    long double x = Child(0)->GetNumber();
    long double lo = Child(1)->GetNumber();
    long double hi = Child(2)->GetNumber();
    switch (param_.value) {
    case kClosed: return lo <= x && x <= hi;
    case kRightOpen: return lo <= x && x < hi;
    case kLeftOpen: return lo < x && x <= hi;
    case kOpen: return lo < x && x < hi;
    }
    return false;
}

bool TInRListNode::GetBoolean()
{
    if (param_.value == kNumberOperands) {
        long double x = Child(0)->GetNumber();
        for (int i = 1; i < Count(); ++i)
            if (Child(i)->GetNumber() == x) return true;
        return false;
    }
    std::string x, item;
    Child(0)->GetString(x);
    for (int i = 1; i < Count(); ++i) {
        Child(i)->GetString(item);
        if (item == x) return true;
    }
    return false;
}

// ---- strings

void TStringsNode::GetString(std::string& out)
{
    if (chain_ > kChainLoopLength) {
        ChainValue(out);
        return;
    }
    std::string b;
    Child(1)->GetString(b);
    Child(0)->GetString(out);
    CheckStringGrowth(out.size(), b.size(), Text(), position_);
    out += b;
}

void TStringsNode::ChainValue(std::string& out)
{
    // Second operands from the top down, then the innermost first operand,
    // as the recursive evaluation takes them.
    const std::vector<TStringsNode*> chain = ChainOf<TStringsNode>(this);
    std::vector<std::string> tails(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) chain[i]->Child(1)->GetString(tails[i]);
    chain.back()->Child(0)->GetString(out);
    for (auto it = tails.rbegin(); it != tails.rend(); ++it) out += *it;
}

void SubstringRange(TNode* from, TNode* to, int len, int& a, int& b)
{
    a = static_cast<int>(std::nearbyint(GetNumberInRange(from, 1.0L, len)));
    b = to ? static_cast<int>(std::nearbyint(GetNumberInRange(to, a, len))) : a;
}

void TSIntNode::GetString(std::string& out)
{
    std::string s;
    Child(0)->GetString(s);
    int a, b;
    SubstringRange(Child(1), param_.value == kOneCharacter ? nullptr : Child(2), static_cast<int>(s.size()), a, b);
    out = s.substr(a - 1, b - a + 1);
}

void TSExprNode::Execute()
{
    std::string s;
    Child(0)->GetString(s);
}

// ---- assignments

void TEqvNode::Execute()
{
    long double v = Child(1)->GetNumber();
    static_cast<TRLeftNode*>(Child(0))->SetValue(v);
}

void TEqsNode::Execute()
{
    std::string v;
    Child(1)->GetString(v);
    static_cast<TSLeftNode*>(Child(0))->TakeValue(std::move(v));
}

void TFEqt::Execute()
{
    auto* t = static_cast<Tabl*>(Child(0)->GetRef());
    static_cast<TTabNode*>(Child(1))->FillTable(*t);
}

void TFEqa::Execute()
{
    auto* a = static_cast<Arrr*>(Child(0)->GetRef());
    static_cast<TArrayNode*>(Child(1))->FillArray(*a);
}

void TEqsIntNode::Execute()
{
    auto* target = static_cast<std::string*>(Child(0)->GetRef());
    const bool single = param_.value == kOneCharacter;
    int a, b;
    SubstringRange(Child(1), single ? nullptr : Child(2), static_cast<int>(target->size()), a, b);
    std::string v;
    Child(Count() - 1)->GetString(v);
    // The value may have changed the target's length; the range was checked
    // against the length before.
    if (b > static_cast<int>(target->size())) {
        Kv().Err.RangeLow = 1;
        Kv().Err.RangeHigh = static_cast<long double>(target->size());
        Kv().Err.RangeValue = b;
        RaiseError(Text(), position_ + 1, kErrRange);
    }
    const size_t replaced = static_cast<size_t>(b - a + 1);
    if (v.size() > replaced) CheckStringGrowth(target->size(), v.size() - replaced, Text(), position_);
    if (v.size() == replaced) target->replace(a - 1, v.size(), v);
    else target->replace(a - 1, replaced, v);
}

// ---- operands

TNode* NumberOperand(TNode* n)
{
    while (n && typeid(*n) == typeid(TRExprNode) && n->Count() == 1 && n->Child(0)) n = n->Child(0);
    return n;
}

namespace {

// A marked number expression among the children of an action stands for its
// expression: the mark is dropped, so that the node reads the expression
// itself (as GetNumber of the mark would).
void DropNumberMark(TNode*& c)
{
    TNode* inner = NumberOperand(c);
    if (inner == c) return;
    TNode* mark = c;
    // The expression leaves the marks around it, which are freed.
    for (TNode* m = mark; m != inner;) {
        TNode* next = m->ReleaseChild(0);
        if (m != mark) delete m;
        m = next;
    }
    delete mark;
    c = inner;
}

} // namespace

TNumberForm FormOf(const TNode* n)
{
    if (!n) return TNumberForm::Node;
    const std::type_info& t = typeid(*n);
    if (t == typeid(TNmbNode)) return TNumberForm::Constant;
    if (t == typeid(TRLeftVar)) return TNumberForm::Variable;
    if (t == typeid(TLocalNumNode)) return TNumberForm::Local;
    return TNumberForm::Node;
}

// ---- nodes made for the forms of their operands

namespace {

struct TAddOp {
    static long double Apply(long double a, long double b) { return a + b; }
    static constexpr int kCode = kErrOverflow;
};
struct TSubtractOp {
    static long double Apply(long double a, long double b) { return a - b; }
    static constexpr int kCode = kErrOverflow;
};
struct TMultiplyOp {
    static long double Apply(long double a, long double b) { return a * b; }
    static constexpr int kCode = kErrOverflow;
};
struct TDivideOp {
    static long double Apply(long double a, long double b) { return a / b; }
    static constexpr int kCode = kErrDivisionByZero;
};

// + - * / of operands read by A and B; Base is the operator's class.
template <class Base, class Op, class A, class B>
class TArithmForms final : public Base {
public:
    using Base::Base;
    long double GetNumber() override
    {
        if constexpr (A::kForm == TNumberForm::Node)
            if (__builtin_expect(this->chain_ > kChainLoopLength, 0)) return this->ChainValue();
        const long double a = A::Get(this->children_[0]);
        const long double b = B::Get(this->children_[1]);
        const long double r = Op::Apply(a, b);
        if (__builtin_expect(!__builtin_isfinite(r), 0)) this->CheckBasicFault(a, b, r, Op::kCode);
        return r;
    }
};

template <class Base, class Op, int Shift>
TNode* ArithmAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !ch[0] || !ch[1]) return nullptr;
    const int at = ch[1]->Position() + Shift;
    DropNumberMark(ch[0]);
    DropNumberMark(ch[1]);
    return WithReader(FormOf(ch[0]), [&](auto a) {
        return WithReader(FormOf(ch[1]), [&](auto b) -> TNode* {
            return new TArithmForms<Base, Op, decltype(a), decltype(b)>(t, at, ch, n, p);
        });
    });
}

template <class A>
class TNegateForms final : public TMinusMNode {
public:
    using TMinusMNode::TMinusMNode;
    long double GetNumber() override { return -A::Get(children_[0]); }
};

TNode* MinusMAction(const TSource& t, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !ch[0]) return nullptr;
    const int at = ch[0]->Position();
    DropNumberMark(ch[0]);
    return WithReader(FormOf(ch[0]),
                      [&](auto a) -> TNode* { return new TNegateForms<decltype(a)>(t, at, ch, n, p); });
}

// The six comparisons of numbers, by the operator's number.
struct TLess {
    static bool Test(long double a, long double b) { return a < b; }
};
struct TGreater {
    static bool Test(long double a, long double b) { return a > b; }
};
struct TEqual {
    static bool Test(long double a, long double b) { return a == b; }
};
struct TLessEqual {
    static bool Test(long double a, long double b) { return a <= b; }
};
struct TGreaterEqual {
    static bool Test(long double a, long double b) { return a >= b; }
};
struct TNotEqual {
    static bool Test(long double a, long double b) { return a != b; }
};

// A comparison of numbers made for the forms of its operands.
class TNumberComparison : public TCompNode {
public:
    using TCompNode::TCompNode;
    // if this then s _if or if this then s else t _if, made for the same
    // forms (ch: this, s and t).
    virtual TNode* MakeIf(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p) = 0;
};

// if a cmp b then s _if, and if a cmp b then s else t _if: the comparison's
// operands read and compared here, as its GetBoolean would (the comparison
// stays the if's first child).
template <class Cmp, class A, class B>
class TIfCompare final : public TIfNode {
public:
    TIfCompare(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TIfNode(t, pos, ch, n, p), a_(ch[0]->Child(0)), b_(ch[0]->Child(2)), then_(SingleStatement(ch[1])),
          elseList_(n == 3 ? ch[2] : nullptr), else_(SingleStatement(elseList_))
    {
    }
    void Execute() override
    {
        const long double a = A::Get(a_);
        const long double b = B::Get(b_);
        if (Cmp::Test(a, b)) RunStatements(children_[1], then_);
        else if (elseList_) RunStatements(elseList_, else_);
    }
private:
    TNode* a_;
    TNode* b_;
    TNode* then_;
    TNode* elseList_;
    TNode* else_;
};

template <class Cmp, class A, class B>
class TCompareForms final : public TNumberComparison {
public:
    using TNumberComparison::TNumberComparison;
    bool GetBoolean() override
    {
        const long double a = A::Get(children_[0]);
        const long double b = B::Get(children_[2]);
        return Cmp::Test(a, b);
    }
    TNode* MakeIf(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p) override
    {
        return new TIfCompare<Cmp, A, B>(t, pos, ch, n, p);
    }
};

template <class Cmp>
TNode* NewComparison(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    DropNumberMark(ch[0]);
    DropNumberMark(ch[2]);
    return WithReader(FormOf(ch[0]), [&](auto a) {
        return WithReader(FormOf(ch[2]), [&](auto b) -> TNode* {
            return new TCompareForms<Cmp, decltype(a), decltype(b)>(t, pos, ch, n, p);
        });
    });
}

// A number assignment: the value read by V, stored through the target read
// by T (TVarOperand, TLocalOperand, TElementTarget, or TNodeOperand for any
// other target, through its SetValue).
template <class T>
void Store(TNode* target, long double v)
{
    if constexpr (T::kForm == TNumberForm::Node) static_cast<TRLeftNode*>(target)->SetValue(v);
    else *T::Cell(target) = v;
}

template <class T, class V>
class TAssignForms final : public TEqvNode {
public:
    using TEqvNode::TEqvNode;
    void Execute() override
    {
        if constexpr (T::kForm != TNumberForm::Node && V::kForm != TNumberForm::Node) {
            // A copy from cell to cell.
            const TNumberBits v = TNumberBits::Of(V::Cell(children_[1]));
            v.StoreTo(T::Cell(children_[0]));
        } else {
            const long double v = V::Get(children_[1]);
            Store<T>(children_[0], v);
        }
    }
};

// v = a op b for a target v and a first operand a both module variables or
// both parameters or locals: the operation is done here, as the operator's
// node would do it (its errors at its position), without calling it.
template <class T, class Op, class B>
class TAssignArithm final : public TEqvNode {
public:
    TAssignArithm(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, TArithmNode* op)
        : TEqvNode(t, pos, ch, n, p), a_(op->Child(0)), b_(op->Child(1))
    {
    }
    void Execute() override
    {
        const long double a = T::Get(a_);
        const long double b = B::Get(b_);
        const long double r = Op::Apply(a, b);
        if (__builtin_expect(!__builtin_isfinite(r), 0))
            static_cast<TArithmNode*>(children_[1])->CheckBasicFault(a, b, r, Op::kCode);
        *T::Cell(children_[0]) = r;
    }
private:
    TNode* a_; // the operation's operands
    TNode* b_;
};

template <class T, class Op>
TNode* NewAssignArithm(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, TArithmNode* op)
{
    return WithReader(FormOf(op->Child(1)), [&](auto b) -> TNode* {
        return new TAssignArithm<T, Op, decltype(b)>(t, pos, ch, n, p, op);
    });
}

// The fused form of target = value when it applies, else nullptr.
template <class T>
TNode* FusedAssignment(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    auto* op = dynamic_cast<TArithmNode*>(ch[1]);
    if (!op || op->Count() != 2 || op->ChainLength() != 1 || FormOf(op->Child(0)) != T::kForm) return nullptr;
    if (dynamic_cast<TPlusNode*>(op)) return NewAssignArithm<T, TAddOp>(t, pos, ch, n, p, op);
    if (dynamic_cast<TMinusNode*>(op)) return NewAssignArithm<T, TSubtractOp>(t, pos, ch, n, p, op);
    if (dynamic_cast<TMultNode*>(op)) return NewAssignArithm<T, TMultiplyOp>(t, pos, ch, n, p, op);
    if (dynamic_cast<TDivNode*>(op)) return NewAssignArithm<T, TDivideOp>(t, pos, ch, n, p, op);
    return nullptr;
}

TNode* NewAssignment(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    DropNumberMark(ch[1]);
    const TNumberForm target = FormOf(ch[0]);
    const TNumberForm value = FormOf(ch[1]);
    auto assign = [&](auto tr) -> TNode* {
        using T = decltype(tr);
        if constexpr (T::kForm == TNumberForm::Variable || T::kForm == TNumberForm::Local)
            if (TNode* fused = FusedAssignment<T>(t, pos, ch, n, p)) return fused;
        return WithReader(value, [&](auto v) -> TNode* { return new TAssignForms<T, decltype(v)>(t, pos, ch, n, p); });
    };
    switch (target) {
    case TNumberForm::Variable: return assign(TVarOperand{});
    case TNumberForm::Local: return assign(TLocalOperand{});
    default: break;
    }
    const std::type_info& t0 = typeid(*ch[0]);
    if (t0 == typeid(TRLeftArrayElementNode) || t0 == typeid(TRLeftArrayNode)) return assign(TElementTarget{});
    return assign(TNodeOperand{});
}

} // namespace

// ---- actions

namespace {

template <class T>
TNode* Build(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

int ChildPos(TNode** ch, int n, int i, int fallback) { return i < n && ch[i] ? ch[i]->Position() : fallback; }

} // namespace

// A marked number or string operand (FNumExpr, FStrExpr) stands for its
// expression; the comparison takes the expression itself.
static void Unwrap(TNode*& c)
{
    if (typeid(*c) == typeid(TRExprNode) || typeid(*c) == typeid(TSExprNode)) {
        TNode* inner = c->ReleaseChild(0);
        delete c;
        c = inner;
    }
}

TNode* CompAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 3) return nullptr;
    Unwrap(ch[0]);
    const int at = ChildPos(ch, n, 1, pos);
    if (p.value == kNumberOperands && ch[1]) {
        switch (ch[1]->Param().value) {
        case 1: return NewComparison<TLess>(t, at, ch, n, p);
        case 2: return NewComparison<TGreater>(t, at, ch, n, p);
        case 3: return NewComparison<TEqual>(t, at, ch, n, p);
        case 4: return NewComparison<TLessEqual>(t, at, ch, n, p);
        case 5: return NewComparison<TGreaterEqual>(t, at, ch, n, p);
        case 6: return NewComparison<TNotEqual>(t, at, ch, n, p);
        }
    }
    return Build<TCompNode>(t, at, ch, n, p);
}
TNode* NewIfOfComparison(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 && n != 3) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!ch[i]) return nullptr;
    auto* c = dynamic_cast<TNumberComparison*>(ch[0]);
    return c ? c->MakeIf(t, pos, ch, n, p) : nullptr;
}

TNode* SIntAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == kOneCharacter ? 2 : 3)) return nullptr;
    return Build<TSIntNode>(t, ChildPos(ch, n, 0, pos), ch, n, p);
}
TNode* FStrExprAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return Build<TSExprNode>(t, pos, ch, n, p);
}
TNode* FNumExprAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return Build<TRExprNode>(t, pos, ch, n, p);
}
TNode* FSstrnumAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n == 1 && typeid(*ch[0]) == typeid(TSExprNode) ? ch[0] : nullptr;
}
TNode* FRstrnumAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n == 1 && typeid(*ch[0]) == typeid(TRExprNode) ? ch[0] : nullptr;
}
TNode* FEqvAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TRLeftNode*>(ch[0])) return nullptr;
    return NewAssignment(t, pos, ch, n, p);
}
namespace {

// The cell of a string variable or of a string parameter or local, or
// nullptr for any other node; taken to read, an unset array element behind
// a reference is error 76 (taken to write, it becomes set).
std::string* StringCell(TNode* n, bool toRead)
{
    const std::type_info& t = typeid(*n);
    if (t == typeid(TSLeftVar)) return static_cast<TSLeftVar*>(n)->Cell();
    if (t == typeid(TLocalStrNode)) {
        auto* local = static_cast<TLocalStrNode*>(n);
        return toRead ? local->ReadCell() : local->Cell();
    }
    return nullptr;
}

// Whether a and b are string variables or string parameters or locals that
// stand for the same cell whenever they are read.
bool SameStringVariable(TNode* a, TNode* b)
{
    if (!a || !b || typeid(*a) != typeid(*b)) return false;
    if (typeid(*a) == typeid(TSLeftVar))
        return static_cast<TSLeftVar*>(a)->SameVariable(*static_cast<TSLeftVar*>(b));
    if (typeid(*a) == typeid(TLocalStrNode))
        return static_cast<TLocalStrNode*>(a)->SameSlot(*static_cast<TLocalStrNode*>(b));
    return false;
}

// s = s + t: the second operand first (as concatenation evaluates it), then
// the first one read from the variable, and the text appended in place:
// growing a string by a piece costs the piece, not a copy of the string.
class TAppendNode final : public TEqsNode {
public:
    using TEqsNode::TEqsNode;
    void Execute() override
    {
        TNode* concat = children_[1];
        std::string tail;
        concat->Child(1)->GetString(tail);
        std::string* from = StringCell(concat->Child(0), true);
        std::string* to = StringCell(children_[0], false);
        CheckStringGrowth(from->size(), tail.size(), concat->Text(), concat->Position());
        if (from == to) {
            to->append(tail);
            return;
        }
        // Different cells after all (a parameter passed by reference):
        // the plain assignment.
        std::string v = *from + tail;
        static_cast<TSLeftNode*>(children_[0])->TakeValue(std::move(v));
    }
};

} // namespace

TNode* FEqsAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TSLeftNode*>(ch[0])) return nullptr;
    if (auto* concat = ch[1] ? dynamic_cast<TStringsNode*>(ch[1]) : nullptr;
        concat && typeid(*concat) == typeid(TStringsNode) && concat->ChainLength() == 1 && concat->Count() == 2 &&
        SameStringVariable(ch[0], concat->Child(0)))
        return Build<TAppendNode>(t, pos, ch, n, p);
    if (auto* k = dynamic_cast<TSLeftConst*>(ch[0])) {
        if (auto* s = dynamic_cast<TStrNode*>(ch[1])) {
            static const TStringArr empty;
            const TGrammarParam& kp = k->Param();
            k->fixedIndex = KeyWordIndex(*t, k->Position(), s->value, kp.lines ? *kp.lines : empty);
        }
    }
    return Build<TEqsNode>(t, pos, ch, n, p);
}
TNode* FEqtAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TTabNode*>(ch[1])) return nullptr;
    return Build<TFEqt>(t, pos, ch, n, p);
}
TNode* FEqaAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TArrayNode*>(ch[1])) return nullptr;
    return Build<TFEqa>(t, pos, ch, n, p);
}
TNode* EqsIntAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == kOneCharacter ? 3 : 4)) return nullptr;
    return Build<TEqsIntNode>(t, ChildPos(ch, n, 0, pos), ch, n, p);
}
TNode* SequenceAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n == 1) return Build<TSequence1Node>(t, pos, ch, n, p);
    return Build<TSequenceNode>(t, pos, ch, n, p);
}

TActionTable ExpressionActions()
{
    return {
        {"Power", &NodeAtChild<TPowerNode, Exactly(2), 1>},
        {"Mult", &ArithmAction<TMultNode, TMultiplyOp, 0>},
        {"Divide", &ArithmAction<TDivNode, TDivideOp, -1>},
        {"Plus", &ArithmAction<TPlusNode, TAddOp, 0>},
        {"Minus", &ArithmAction<TMinusNode, TSubtractOp, 0>},
        {"MinusM", &MinusMAction},
        {"AndNode", &NodeAtChild<TAndNode, Exactly(2), 1>},
        {"OrNode", &NodeAtChild<TOrNode, Exactly(2), 1>},
        {"XorNode", &NodeAtChild<TXorNode, Exactly(2), 1>},
        {"NotNode", &NodeAtChild<TNotNode, Exactly(1), 0>},
        {"CompNode", &CompAction},
        {"IntervalNode", &NodeAtChild<TIntervalNode, Exactly(3), 0>},
        {"InList", &NodeAtChild<TInRListNode, AtLeast(1), 0>},
        {"FStrings", &NodeAtChild<TStringsNode, Exactly(2), 0>},
        {"SIntNode", &SIntAction},
        {"FStrExpr", &FStrExprAction},
        {"FNumExpr", &FNumExprAction},
        {"FSstrnum", &FSstrnumAction},
        {"FRstrnum", &FRstrnumAction},
        {"FEqv", &FEqvAction},
        {"FEqs", &FEqsAction},
        {"FEqt", &FEqtAction},
        {"FEqa", &FEqaAction},
        {"EqsIntNode", &EqsIntAction},
        {"SequenceNode", &SequenceAction},
    };
}

} // namespace kv
