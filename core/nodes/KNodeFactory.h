#pragma once
// Factories that many grammar actions share: a node of one class when the
// count of children fits, and filters that pass their only child when it is
// of one family. A unit writes its action table with these instead of a
// hand-written function (or lambda) per action.
#include "core/nodes/KNodes.h"

namespace kv {

// Child counts for NodeAtEnd besides an exact count.
inline constexpr int kAnyChildCount = -2; // none or any number
inline constexpr int kSomeChildren = -1;  // at least one

// A new T at the parse position less one (the last character of the item
// the action ends) when the count of children fits, else nothing.
template <class T, int Children = kAnyChildCount>
TNode* NodeAtEnd(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (Children >= 0 && n != Children) return nullptr;
    if (Children == kSomeChildren && n < 1) return nullptr;
    return new T(text, pos - 1, ch, n, p);
}

// The only child when it is a T, else nothing.
template <class T>
TNode* PassIfKind(TNode** ch, int n)
{
    return n == 1 && dynamic_cast<T*>(ch[0]) ? ch[0] : nullptr;
}

// PassIfKind as a grammar action.
template <class T>
TNode* FilterAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return PassIfKind<T>(ch, n);
}

} // namespace kv
