/*
 * Evaluates bit expressions on unsigned 32-bit words. A number enters the tree through TBitsSimpl,
 * words pass upward through GetBits, and TBitsCalc turns the result back into a number. The
 * actions refuse children that are not bit expressions, which is what allows the nodes to cast
 * them without a test.
 */
#include "library/KNodes_Bits.h"

#include <cmath>

#include "core/errors/KErrors.h"

namespace kv {

namespace {

uint32_t BitsOf(TNode* n) { return static_cast<TBitsArithm*>(n)->GetBits(); }

} // namespace

uint32_t TBitsSimpl::GetBits()
{
    const long double v = GetNumberInRange(Child(0), 0.0L, 4294967295.0L);
    return static_cast<uint32_t>(std::nearbyint(v));
}

uint32_t TBitsNot::GetBits() { return ~BitsOf(Child(0)); }

uint32_t TBitsOR::GetBits()
{
    const uint32_t a = BitsOf(Child(0));
    const uint32_t b = BitsOf(Child(1));
    // Unsigned arithmetic wraps: 3 - 5 gives 4294967294.
    switch (param_.value) {
    case 1: return a | b;
    case 2: return a ^ b;
    case 3: return a + b;
    default: return a - b;
    }
}

uint32_t TBitsAnd::GetBits()
{
    if (param_.value == 2 || param_.value == 3) {
        const uint32_t count = BitsOf(Child(1));
        const uint32_t a = BitsOf(Child(0));
        // C++ leaves a shift of a 32-bit word by 32 or more places undefined, so this case is
        // answered before shifting.
        if (count >= 32) return 0;
        return param_.value == 2 ? a << count : a >> count;
    }
    const uint32_t a = BitsOf(Child(0));
    const uint32_t b = BitsOf(Child(1));
    switch (param_.value) {
    case 1: return a & b;
    case 4: return a * b;
    default:
        if (b == 0) RaiseError(Text(), position_, kErrDivisionByZero);
        return a / b;
    }
}

long double TBitsCalc::GetNumber()
{
    const int n = static_cast<int>(std::nearbyint(GetNumberInRange(Child(1), 1.0L, 32.0L)));
    const uint32_t w = BitsOf(Child(0));
    // For n = 8 the mask is 256 - 1 = 255. For n = 32 the shift would be undefined, so the full
    // mask is written out.
    const uint32_t mask = n >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << n) - 1u;
    return static_cast<long double>(w & mask);
}

namespace {

bool IsBits(TNode* n) { return dynamic_cast<TBitsArithm*>(n) != nullptr; }

// A bit node at its first child's position; the children must be bit
// expressions, the parameter one of the node's operations.
template <class T, int Children, int LastParam>
TNode* BitsNode(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != Children) return nullptr;
    // A LastParam of 0 marks a node without a choice of operation, whose parameter is not tested.
    if (LastParam > 0 && (p.value < 1 || p.value > LastParam)) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!IsBits(ch[i])) return nullptr;
    return new T(text, ch[0]->Position(), ch, n, p);
}

TNode* BitsSimplAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return new TBitsSimpl(text, ch[0]->Position(), ch, n, p);
}

TNode* BitsCalcAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !IsBits(ch[0])) return nullptr;
    return new TBitsCalc(text, ch[0]->Position(), ch, n, p);
}

TNode* CheckBitsAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    const long double w = ch[0]->GetNumber();
    // A filter makes no node: it hands its own child on, or refuses it with nullptr.
    return w == 8.0L || w == 16.0L || w == 32.0L ? ch[0] : nullptr;
}

} // namespace

TActionTable BitsActions()
{
    return {
        {"CheckBits", &CheckBitsAction},
        {"BitsSimpl", &BitsSimplAction},
        {"BitsNot", &BitsNode<TBitsNot, 1, 0>},
        {"BitsOR", &BitsNode<TBitsOR, 2, 4>},
        {"BitsAnd", &BitsNode<TBitsAnd, 2, 5>},
        {"BitsCalc", &BitsCalcAction},
    };
}

} // namespace kv
