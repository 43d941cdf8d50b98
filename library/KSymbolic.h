#pragma once
// Symbolic mathematics: the derivative trees (TSymbolNode and its family,
// KNodes_Diff.h), the simplifier (KNodes_Simp.h), the nodes through which
// program text reaches them, and the text helpers they share.
//
// A derivative tree is parsed from the start symbol KDiffExpression. Every
// node gives its value, its text, the value of its derivative with respect
// to a named variable and that derivative as program text. The texts are
// ordinary program text: they parse again from KDiffExpression (and from
// KSimpExpression, the simplifier's start symbol) and give the same value.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// ---- the derivative tree

class TSymbolNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;

    long double GetNumber() override = 0;
    void GetString(std::string& out) override = 0;
    // The derivative with respect to the variable of that name (names compare
    // exactly, case-sensitively) at the current values of all variables.
    virtual long double Derivative(const std::string& name) = 0;
    // The same derivative as program text. Nothing is simplified, except
    // that a node whose operands all have the derivative text "0" (they do
    // not change with the variable) has the text "0" itself.
    virtual std::string DerivativeText(const std::string& name) = 0;
    // Value and derivative in one walk (the default asks for them one by one).
    virtual void ValueAndDerivative(const std::string& name, long double& value, long double& derivative);
    // Whether the value can change with the variable: a name of it, or a
    // function body that reads it, somewhere below. Table arguments must not.
    virtual bool DependsOn(const std::string& name);

    // How tightly the node's text binds, so that an operator can bracket an
    // operand whose text binds looser than itself.
    enum { kAdditive = 1, kMultiplicative = 2, kAtomic = 3 };
    virtual int Precedence() const { return kAtomic; }

protected:
    TSymbolNode* Sym(int i) const { return static_cast<TSymbolNode*>(children_[i]); }
    std::string ChildText(int i) const { return children_[i]->StringValue(); }
    // The pieces joined; error 70 when the text would grow beyond the limit.
    std::string Join(std::initializer_list<std::string_view> parts) const;
    // SymbolNumberText of x; a value that is no number is error 88 here.
    std::string Num(long double x) const;
    [[noreturn]] void Fail(int code) const;
};

// The longest text that a derivative or simplifier node builds.
constexpr size_t kMaxSymbolText = size_t(1) << 20;

// Every number that a symbolic node prints: "0" for zero (also -0), else the
// FormatNumber text of at most 30 characters without its blanks.
std::string SymbolNumberText(long double x);
// The same for a node's text: a value that is no number is error 88 at
// (source, pos), since no text could stand for it.
std::string CheckedNumberText(long double x, const std::string& source, int pos);

// The name that a variable argument names: the name of the element (or
// subprogram entry) node that is the node's first child, "" for any other.
std::string ElementName(TNode* node);
// The same without a copy where it can; scratch holds the copy otherwise.
const std::string& ElementNameRef(TNode* node, std::string& scratch);

// ---- text helpers

// Every whole identifier of text that equals names[k] replaced by
// replacements[k], in one pass, so that a replacement is never replaced
// again. Quoted literals, fields after "." and members after "::" stay. A
// replacement goes in as it is when plain is set, or when it stands between
// one of ( + [ , and one of ) + - ] , (blanks between do not count); else
// in brackets.
std::string SubstituteNames(const std::string& text, const std::vector<std::string>& names,
                            const std::vector<std::string>& replacements, bool plain);
std::string SubstituteName(const std::string& text, const std::string& name, const std::string& replacement,
                           bool plain);
// Whether name stands in text as a whole identifier (by the same rules).
bool ContainsName(const std::string& text, const std::string& name);

// The children of a case expression (condition, value pairs and an
// optional else value): whether every value is a node of class T.
template <class T>
bool CaseValuesAre(TNode** ch, int n)
{
    if (n < 1) return false;
    for (int i = 1; i < n; i += 2)
        if (!dynamic_cast<T*>(ch[i])) return false;
    return n % 2 == 0 || dynamic_cast<T*>(ch[n - 1]) != nullptr;
}

// Parses a whole generated text from a start symbol. A failed parse raises
// its error (code 1 or 107, the text as the error's source); text left over
// is error 2.
std::unique_ptr<TNode> ParseGeneratedText(const std::string& text, const char* start);

// ---- entry nodes

// The source text between two marker nodes (children 1 and 3) that stand
// just before and just after an argument: the argument as the program wrote
// it. Child 2 is the argument itself.
class TBooleanStrNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override { return Child(1)->GetBoolean(); }
    void GetString(std::string& out) override;
};

class TRexpStrNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override { return Child(1)->GetNumber(); }
    void* GetRef() override { return Child(1)->GetRef(); }
    void GetString(std::string& out) override;
};

// diff(F, x): the value of the derivative of the tree F by the variable x.
class TSmblDiffFncNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// diffText(F, x): the derivative as text.
class TSmblDiffFncStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// Every action of the derivative trees and the simplifier.
TActionTable SymbolicActions();

// The actions of the derivative and simplifier node families.
TActionTable DiffActions();
TActionTable SimpActions();

} // namespace kv
