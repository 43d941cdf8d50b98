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
#include <cstring>

#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/objects/KSubprog.h"

namespace kv {

// Element is a form of assignment targets only: an element of a number array.
enum class TNumberForm : uint8_t { Node, Constant, Variable, Local, Element };

// The node that gives a numeric operand's value: a marked number expression
// (FNumExpr) stands for its expression.
TNode* NumberOperand(TNode* n);
// The form of an operand given by NumberOperand.
TNumberForm FormOf(const TNode* operand);

// The ten bytes of an 80-bit number, moved through integer registers: a
// copy of a number from one cell to another needs no load and store of the
// floating-point unit (whose 80-bit store cannot be forwarded to the next
// load). The value is taken whole when it is read, as GetNumber takes it.
struct TNumberBits {
    uint64_t low;
    uint16_t high;
    static TNumberBits Of(const long double* p)
    {
        TNumberBits b;
        std::memcpy(&b.low, p, 8);
        std::memcpy(&b.high, reinterpret_cast<const char*>(p) + 8, 2);
        return b;
    }
    void StoreTo(long double* p) const
    {
        std::memcpy(p, &low, 8);
        std::memcpy(reinterpret_cast<char*>(p) + 8, &high, 2);
    }
    // The 80-bit number of the integer i, made with integer operations: the
    // significand with its leading bit at the top, the biased exponent of
    // that bit and the sign (exact for every i).
    static TNumberBits OfInteger(int64_t i)
    {
        TNumberBits b{0, 0};
        if (i == 0) return b;
        const uint64_t m = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
        const int top = 63 - __builtin_clzll(m);
        b.low = m << (63 - top);
        b.high = static_cast<uint16_t>((i < 0 ? 0x8000 : 0) | (16383 + top));
        return b;
    }
};

struct TNodeOperand {
    static constexpr TNumberForm kForm = TNumberForm::Node;
    static long double Get(TNode* n) { return n->GetNumber(); }
};
struct TConstOperand {
    static constexpr TNumberForm kForm = TNumberForm::Constant;
    static long double Get(TNode* n) { return static_cast<TNmbNode*>(n)->Value(); }
    static const long double* Cell(TNode* n) { return &static_cast<TNmbNode*>(n)->value; }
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

// A number array element as an assignment target: its cell after the
// indices (the same place its SetValue writes).
struct TElementTarget {
    static constexpr TNumberForm kForm = TNumberForm::Element;
    static long double* Cell(TNode* n) { return static_cast<TRLeftArrayNode*>(n)->ElementCell(); }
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
    case TNumberForm::Node:
    case TNumberForm::Element: break;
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
    case TNumberForm::Node:
    case TNumberForm::Element: break;
    }
    return n->GetNumber();
}

// The cell of an operand of form f that lies in one (a constant, a variable,
// a parameter or local), else nullptr.
inline const long double* OperandCell(TNumberForm f, TNode* n)
{
    switch (f) {
    case TNumberForm::Constant: return TConstOperand::Cell(n);
    case TNumberForm::Variable: return TVarOperand::Cell(n);
    case TNumberForm::Local: return TLocalOperand::Cell(n);
    case TNumberForm::Node:
    case TNumberForm::Element: break;
    }
    return nullptr;
}

// The whole number of magnitude below 2^31 that the 80-bit number at p
// holds, read off its bits with a few integer operations (an index's way):
// false for a number with a fraction, a larger one, or no number (these
// take the floating-point way).
inline bool SmallWholeNumber(const long double* p, int32_t& out)
{
    const TNumberBits b = TNumberBits::Of(p);
    const unsigned e = static_cast<unsigned>(b.high & 0x7fff) - 16383u; // wraps below 1
    if (__builtin_expect(e <= 30u, 1)) {
        const unsigned shift = 63u - e;
        const uint64_t m = b.low >> shift;
        if ((m << shift) != b.low || static_cast<int64_t>(b.low) >= 0) return false; // a fraction, or no normal number
        out = (b.high & 0x8000) ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
        return true;
    }
    if ((b.high & 0x7fff) != 0 || b.low != 0) return false;
    out = 0; // either zero
    return true;
}

// Stores the value of an operand of form f at p (bits copied when they lie
// in a cell).
inline void StoreOperand(TNumberForm f, TNode* n, long double* p)
{
    switch (f) {
    case TNumberForm::Constant: TNumberBits::Of(TConstOperand::Cell(n)).StoreTo(p); return;
    case TNumberForm::Variable: TNumberBits::Of(TVarOperand::Cell(n)).StoreTo(p); return;
    case TNumberForm::Local: TNumberBits::Of(TLocalOperand::Cell(n)).StoreTo(p); return;
    case TNumberForm::Node:
    case TNumberForm::Element: break;
    }
    *p = n->GetNumber();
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
