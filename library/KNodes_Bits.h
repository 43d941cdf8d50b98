#pragma once
// Bit arithmetic on unsigned 32-bit words. A bit expression is a tree of
// TBitsArithm nodes: it enters from a number through TBitsSimpl and leaves
// as a number through TBitsCalc, which keeps the low N bits. Every result
// wraps modulo 2^32. Each node takes the source position of its first child;
// the grammar parameter selects the operation.
#include <cstdint>

#include "core/nodes/KNodes.h"

namespace kv {

// A number in [0, 4294967295] (error 18), rounded to the nearest word (ties
// to even); the range test comes before the rounding.
class TBitsSimpl : public TBitsArithm {
public:
    using TBitsArithm::TBitsArithm;
    uint32_t GetBits() override;
};

// The complement of all 32 bits.
class TBitsNot : public TBitsArithm {
public:
    using TBitsArithm::TBitsArithm;
    uint32_t GetBits() override;
};

// Parameter 1: or; 2: exclusive or; 3: sum; 4: difference child 1 - child 2.
// Child 1 is evaluated first.
class TBitsOR : public TBitsArithm {
public:
    using TBitsArithm::TBitsArithm;
    uint32_t GetBits() override;
};

// Parameter 1: and; 2: child 1 shifted left by child 2 places; 3: shifted
// right, zeros entering (child 2 first for both shifts; 32 places or more
// give 0); 4: product; 5: unsigned quotient (a zero divisor is error 16).
class TBitsAnd : public TBitsArithm {
public:
    using TBitsArithm::TBitsArithm;
    uint32_t GetBits() override;
};

// The low N bits of child 1 as a number 0..4294967295; N = child 2 in
// [1, 32] (error 18), rounded, evaluated before child 1.
class TBitsCalc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The grammar actions of this unit, the filter "CheckBits" among them: it
// evaluates its number while the text is parsed and passes it when it is
// 8, 16 or 32.
TActionTable BitsActions();

} // namespace kv
