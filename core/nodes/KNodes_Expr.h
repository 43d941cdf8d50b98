#pragma once
// The core operators: arithmetic, boolean connectives, comparisons, interval
// and list membership, strings and substrings, assignments and expression
// statements.
#include <cfenv>

#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// The grammar parameters of comparisons and lists (CompNode, InList): of
// numbers or of strings.
enum TOperandForm : int { kNumberOperands = 1, kStringOperands = 2 };
// Of intervals (IntervalNode): which bounds belong to the interval.
enum TIntervalForm : int { kClosed = 1, kRightOpen = 2, kLeftOpen = 3, kOpen = 4 };
// Of substrings (SIntNode, EqsIntNode): s[i] or s[i..j].
enum TSubstringForm : int { kOneCharacter = 1, kCharacterRange = 2 };

// Floating-point faults stay masked; arithmetic nodes clear the flags,
// compute and test them.
constexpr int kFpFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
inline void ClearFpFaults() { std::feclearexcept(kFpFaults); }
inline bool FpFaulted() { return std::fetestexcept(kFpFaults) != 0; }

// The arithmetic nodes share one evaluation: both operands, then the
// operation, with any fault turned into the node's error code. For + - * /
// the fault is read off the result, which is exact for these operations:
// finite operands that give an infinity overflowed or divided by zero, and
// operands that are no NaN but give one were an invalid operation. The power
// goes through the library and tests the fault flags.
class TArithmNode : public TNode {
public:
    TArithmNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
        : TNode(text, pos, children, count, param)
    {
        ChainShape<TArithmNode>(*this, chain_, depth_);
    }
    long double GetNumber() override;
    int ChainLength() const { return chain_; }
    // The operation on operands already evaluated, faults turned into the
    // node's error.
    long double Combine(long double a, long double b);
    // The error of the node when a + - * / of operands a and b gave r (not
    // finite): none when an operand was already infinite or NaN.
    void CheckBasicFault(long double a, long double b, long double r, int code);
protected:
    virtual long double Apply(long double a, long double b) = 0;
    virtual int FaultCode() const = 0;
    virtual bool UsesLibrary() const { return false; }
    // The evaluation of + - * / without virtual calls for the operation.
    template <class Op>
    long double Basic(Op op, int code)
    {
        if (__builtin_expect(chain_ > kChainLoopLength, 0)) return ChainValue();
        const long double a = children_[0]->GetNumber();
        const long double b = children_[1]->GetNumber();
        const long double r = op(a, b);
        if (__builtin_expect(!__builtin_isfinite(r), 0)) CheckBasicFault(a, b, r, code);
        return r;
    }
    // A long chain: the arithmetic nodes down the first operands, evaluated
    // by a loop from the innermost one out, in the order and with the
    // errors of the recursive evaluation.
    long double ChainValue();
    int chain_ = 1;
};

class TPowerNode : public TArithmNode {
public:
    using TArithmNode::TArithmNode;
protected:
    long double Apply(long double a, long double b) override;
    int FaultCode() const override { return kErrInvalidOperation; }
    bool UsesLibrary() const override { return true; }
};

class TMultNode : public TArithmNode {
public:
    using TArithmNode::TArithmNode;
    long double GetNumber() override { return Basic([](long double a, long double b) { return a * b; }, kErrOverflow); }
protected:
    long double Apply(long double a, long double b) override { return a * b; }
    int FaultCode() const override { return kErrOverflow; }
};

class TDivNode : public TArithmNode {
public:
    using TArithmNode::TArithmNode;
    long double GetNumber() override { return Basic([](long double a, long double b) { return a / b; }, kErrDivisionByZero); }
protected:
    long double Apply(long double a, long double b) override { return a / b; }
    int FaultCode() const override { return kErrDivisionByZero; }
};

class TPlusNode : public TArithmNode {
public:
    using TArithmNode::TArithmNode;
    long double GetNumber() override { return Basic([](long double a, long double b) { return a + b; }, kErrOverflow); }
protected:
    long double Apply(long double a, long double b) override { return a + b; }
    int FaultCode() const override { return kErrOverflow; }
};

class TMinusNode : public TArithmNode {
public:
    using TArithmNode::TArithmNode;
    long double GetNumber() override { return Basic([](long double a, long double b) { return a - b; }, kErrOverflow); }
protected:
    long double Apply(long double a, long double b) override { return a - b; }
    int FaultCode() const override { return kErrOverflow; }
};

class TMinusMNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override { return -Child(0)->GetNumber(); }
};

// The connectives and, or, xor: the first operand, then, as the operator
// needs it, the second.
class TConnectiveNode : public TNode {
public:
    TConnectiveNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
        : TNode(text, pos, children, count, param)
    {
        ChainShape<TConnectiveNode>(*this, chain_, depth_);
    }
    bool GetBoolean() override
    {
        if (__builtin_expect(chain_ > kChainLoopLength, 0)) return ChainValue();
        return Continue(children_[0]->GetBoolean());
    }
    // The value of the node for the first operand's value a.
    virtual bool Continue(bool a) = 0;
    int ChainLength() const { return chain_; }
private:
    bool ChainValue();
    int chain_ = 1;
};

class TAndNode : public TConnectiveNode {
public:
    using TConnectiveNode::TConnectiveNode;
    bool Continue(bool a) override { return a && children_[1]->GetBoolean(); }
};

class TOrNode : public TConnectiveNode {
public:
    using TConnectiveNode::TConnectiveNode;
    bool Continue(bool a) override { return a || children_[1]->GetBoolean(); }
};

class TXorNode : public TConnectiveNode {
public:
    using TConnectiveNode::TConnectiveNode;
    bool Continue(bool a) override { return a != children_[1]->GetBoolean(); }
};

class TNotNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override { return !Child(0)->GetBoolean(); }
};

// left, operator (a passive node whose parameter is 1 "<" 2 ">" 3 "="
// 4 "<=" 5 ">=" 6 "<>"), right. Parameter 1: numbers, else strings.
class TCompNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override;
};

// x, low, high; parameter: 1 [low, high], 2 [low, high), 3 (low, high], 4 (low, high).
class TIntervalNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override;
};

// x, then the items. Parameter 1: numbers, else strings.
class TInRListNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override;
};

class TStringsNode : public TNode {
public:
    TStringsNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
        : TNode(text, pos, children, count, param)
    {
        ChainShape<TStringsNode>(*this, chain_, depth_);
    }
    void GetString(std::string& out) override;
    int ChainLength() const { return chain_; }
private:
    void ChainValue(std::string& out);
    int chain_ = 1;
};

// s, from, (to). Parameter 1: one position, else a range.
class TSIntNode : public TNode {
public:
    using TNode::TNode;
    void GetString(std::string& out) override;
};

class TSExprNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override { Child(0)->GetString(out); }
    void Execute() override;
};

class TRExprNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return Child(0)->GetNumber(); }
    void Execute() override { (void)Child(0)->GetNumber(); }
};

class TEqvNode : public TNode {
public:
    using TNode::TNode;
    void Execute() override;
};

class TEqsNode : public TNode {
public:
    using TNode::TNode;
    void Execute() override;
};

class TFEqt : public TNode {
public:
    using TNode::TNode;
    void Execute() override;
};

class TFEqa : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// target string, from, (to), value. Parameter 1: one position, else a range.
class TEqsIntNode : public TNode {
public:
    using TNode::TNode;
    void Execute() override;
};

// The 1-based character range a..b that substring nodes address in a text of
// length len: error 18 outside 1..len or for b < a.
void SubstringRange(TNode* from, TNode* to, int len, int& a, int& b);

TNode* FEqaAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

// The grammar actions of this unit.
// if c then s _if and if c then s else t _if (ch: c, s and t) for a
// comparison c of numbers made for the forms of its operands: a node that reads the operands and compares them
// itself; nullptr for any other c.
TNode* NewIfOfComparison(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p);

TActionTable ExpressionActions();

} // namespace kv
