#pragma once
// The derivative node family: numbers, names, the arithmetic operators, the
// one-argument functions, the logarithm to a base, factorials, random
// numbers (KNodes_Diff.cpp), and the structured members: table and array
// elements, the case expression, the nested derivative, sums and products,
// and calls of expression functions (KNodes_DiffStruct.cpp).
//
// Every member overrides the four operations of TSymbolNode. Errors carry
// the node's source text and position: 14 (a function's math fault), 16
// (division), 18 (an argument out of its range), 88 (power), 89 (sum,
// difference, product, factorial), and those of the structured members.
#include <string>

#include "library/KSymbolic.h"

namespace kv {

// A fault of + - * /, read off the result as the arithmetic nodes do: a
// non-finite result of finite operands, or a NaN of operands that are none.
inline bool ArithmeticFault(long double a, long double b, long double r)
{
    if (__builtin_isfinite(r)) return false;
    return __builtin_isnan(r) ? !__builtin_isnan(a) && !__builtin_isnan(b)
                              : __builtin_isfinite(a) && __builtin_isfinite(b);
}

// A fault of a function f evaluated at x, read off its result r: a NaN of an
// argument that is none (an invalid operation), an infinity of a finite one
// (a pole or an overflow). No flag needs to be cleared or tested for that.
inline bool FunctionFault(long double x, long double r) { return ArithmeticFault(x, x, r); }

// Error 18 at the argument node, as GetNumberInRange reports it, unless
// low <= v <= high.
void CheckArgumentRange(TNode* argument, long double v, long double low, long double high);

// The actions of KNodes_DiffStruct.cpp.
TActionTable DiffStructActions();

} // namespace kv
