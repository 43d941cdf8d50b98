#pragma once
// Numeric operands that a node reads without a virtual call: a constant, a
// number variable of a module, a number parameter or local of the running
// call; any other operand through its GetNumber. Nodes of the core
// operators are made for the forms of their operands when they are built
// (templates over the readers below), so that the common cases (x + 1,
// k * 0.5, n < 2, a[j]) cost neither a call nor an 80-bit spill of the
// first operand around the call that reads the second. A reader gives
// exactly what the operand's GetNumber gives, errors included.
#include <cstdint>

#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/objects/KSubprog.h"

namespace kv {

enum class TNumberForm : uint8_t { Node, Constant, Variable, Local };

// The node that gives a numeric operand's value: a marked number expression
// (FNumExpr) stands for its expression.
TNode* NumberOperand(TNode* n);
// The form of an operand given by NumberOperand.
TNumberForm FormOf(const TNode* operand);

struct TNodeOperand {
    static constexpr TNumberForm kForm = TNumberForm::Node;
    static long double Get(TNode* n) { return n->GetNumber(); }
};
struct TConstOperand {
    static constexpr TNumberForm kForm = TNumberForm::Constant;
    static long double Get(TNode* n) { return static_cast<TNmbNode*>(n)->value; }
};
struct TVarOperand {
    static constexpr TNumberForm kForm = TNumberForm::Variable;
    static long double Get(TNode* n) { return *static_cast<TRLeftVar*>(n)->Cell(); }
    static long double* Cell(TNode* n) { return static_cast<TRLeftVar*>(n)->Cell(); }
};
struct TLocalOperand {
    static constexpr TNumberForm kForm = TNumberForm::Local;
    static long double Get(TNode* n) { return *static_cast<TLocalNumNode*>(n)->Cell(); }
    static long double* Cell(TNode* n) { return static_cast<TLocalNumNode*>(n)->Cell(); }
};

// fn(reader) with the reader of form f: the building actions choose the
// template instance of a node by the forms of its operands.
template <class F>
decltype(auto) WithReader(TNumberForm f, F&& fn)
{
    switch (f) {
    case TNumberForm::Constant: return fn(TConstOperand{});
    case TNumberForm::Variable: return fn(TVarOperand{});
    case TNumberForm::Local: return fn(TLocalOperand{});
    case TNumberForm::Node: break;
    }
    return fn(TNodeOperand{});
}

// The value of an operand of form f, for nodes that keep the form as data.
inline long double ReadOperand(TNumberForm f, TNode* n)
{
    switch (f) {
    case TNumberForm::Constant: return TConstOperand::Get(n);
    case TNumberForm::Variable: return TVarOperand::Get(n);
    case TNumberForm::Local: return TLocalOperand::Get(n);
    case TNumberForm::Node: break;
    }
    return n->GetNumber();
}

// v (already checked to lie in the range of int64_t) rounded to the nearest
// integer, ties to even: the current rounding mode of the floating-point
// unit, which the process never changes, by one store of the unit (no
// switch of its control word, as a cast to an integer takes).
inline int64_t RoundedToInt64(long double v)
{
    int64_t r;
    __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
    return r;
}

} // namespace kv
