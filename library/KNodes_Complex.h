#pragma once
// Complex numbers in programs: the complex variable of a module, its stream
// record, and the nodes that declare, read, assign and compute complex values.
//
// Every complex-valued node is a TComplexArithm and delivers a TComplexRec;
// a complex value reaches a real context only through re, im, arg and
// modulus (numeric nodes). Function nodes clear the floating-point flags,
// compute and turn a fault into error 14; a complex division by zero is
// error 16.
#include <cstdint>
#include <string>

#include "numerics/KComplexRec.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

// The text of one part of a complex number: empty for the missing-value
// mark, else the number text without the blank in front of a positive
// number ("1", "-2.5", "1E-7").
std::string NumberToTextOrEmpty(long double x);
// "<re,im>" with both parts written by NumberToTextOrEmpty.
std::string ComplexText(const TComplexRec& z);

// A named complex variable.
class Compl : public TModlObj {
public:
    explicit Compl(Modl* owner = nullptr) : TModlObj(owner) {}
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "= <" + re + "," + im + ">": "z= <1,-2.5>".
    void GetText(std::string& out) const override;
    // Tag 'c', the name, then the real and the imaginary part (10 bytes each).
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    TComplexRec value{0.0L, 0.0L};
};

// ---- node families

class TComplexArithm : public TNode {
public:
    using TNode::TNode;
    // The value; this version copies the record at GetRef.
    virtual void GetComplexValue(TComplexRec& z);
    TComplexRec ComplexValue()
    {
        TComplexRec z{0.0L, 0.0L};
        GetComplexValue(z);
        return z;
    }
};

class TComplLeftNode : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    // Stores the value at GetRef.
    virtual void AssignComplex(const TComplexRec& z);
};

// A complex variable: child 1 is its element node.
class TComplVar : public TComplLeftNode {
public:
    using TComplLeftNode::TComplLeftNode;
    void* GetRef() override;
};

// An element of a complex array: child 1 the array, then one index per
// dimension (the first index varies fastest). An unset element is error 76.
class TCLeftArrayNode : public TComplLeftNode {
public:
    using TComplLeftNode::TComplLeftNode;
    void* GetRef() override;
    void GetComplexValue(TComplexRec& z) override;
};

// The same, with its position fixed once by ComplexElementIndex (the
// by-reference argument of a call).
class TCLeftArrayElementNode : public TCLeftArrayNode, public TFixableElement {
public:
    using TCLeftArrayNode::TCLeftArrayNode;
    void* GetRef() override;
    // Fixes the element: the field becomes 2k - 1 for the k-th element,
    // counting 10-byte values (its real part).
    void ComplexElementIndex();
    int64_t FlatIndexNow() override;
    void* RefAt(int64_t flatIndex) override;
    int32_t fixedValue = 0;
};

// The complex assignment: child 1 assignable complex, child 2 the value.
class FEqCmplxNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// True when node is a complex-valued node.
bool IsComplexNode(const TNode* node);

// Evaluates text from the start symbol "Calculate" as a complex value.
// 1: out is its text "<re,im>"; 0: the text is no complex value (no error
// is left pending); -1: the parse failed (the error is pending); -2: the
// text is a complex value whose evaluation failed (the error is pending).
int EvaluateComplexText(const std::string& text, std::string& out);

// The grammar actions of this unit.
TActionTable ComplexActions();
// The complex kind of subprogram slots, the stream tag 'c' of Compl and the
// text of complex values (EvaluateValue).
void RegisterComplexKind();

} // namespace kv
