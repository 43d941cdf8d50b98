#pragma once
// Factories that many grammar actions share: a node of one class when the
// count of children fits, and filters that pass their only child when it is
// of one family. A unit writes its action table with these instead of a
// hand-written function (or lambda) per action:
//   {"WhileCmd", &NodeAtEnd<TWhileNode, Exactly(2)>},
//   {"Plus", &NodeAtChild<TPlusNode, Exactly(2), 1>},
//   {"CheckBLeftType", &FilterAction<TBLeftNode>},
#include "core/nodes/KNodes.h"

namespace kv {

// How many children an action accepts: min .. max (max < 0: no bound).
struct TChildCount {
    int min;
    int max;
    constexpr bool Fits(int n) const { return n >= min && (max < 0 || n <= max); }
};
constexpr TChildCount Exactly(int n) { return {n, n}; }
constexpr TChildCount AtLeast(int n) { return {n, -1}; }
inline constexpr TChildCount kAnyChildCount{0, -1};
// A count may also be written as a number: n >= 0 exactly n children,
// kSomeChildren at least one.
inline constexpr int kSomeChildren = -1;
constexpr TChildCount ChildCountOf(TChildCount c) { return c; }
constexpr TChildCount ChildCountOf(int n) { return n >= 0 ? Exactly(n) : n == kSomeChildren ? AtLeast(1) : kAnyChildCount; }

// A new T at the parse position less one (the last character of the item
// the action ends) when the count of children fits, else nothing.
template <class T, auto Count = kAnyChildCount>
TNode* NodeAtEnd(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!ChildCountOf(Count).Fits(n)) return nullptr;
    return new T(text, pos - 1, ch, n, p);
}

// A new T at the position of child Child (at the parse position when there
// is no such child) moved by Shift, when the count of children fits.
template <class T, auto Count, int Child = 0, int Shift = 0>
TNode* NodeAtChild(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (!ChildCountOf(Count).Fits(n)) return nullptr;
    const int at = Child < n && ch[Child] ? ch[Child]->Position() : pos;
    return new T(text, at + Shift, ch, n, p);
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
