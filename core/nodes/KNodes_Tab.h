#pragma once
// Table and array elements: indexed and interpolated table values, indexed
// array elements, whole-table and whole-array copies, and the sources that
// declare an empty table or a new array.
#include "core/KSubsystem.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Decl.h"

namespace kv {

// The grammar parameter of table elements and table functions (FRleftTab,
// CalcTable): t[i], t(x) of a 1-dimensional table or t[i, j], t(x, y).
enum TTableArguments : int { kOneArgument = 1, kTwoArguments = 2 };

// table, i, (j). Parameter 1: one index, else two.
class TRLeftTabNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    void* GetRef() override;
};

// table, x, (y). Parameter 1: one coordinate, else two.
class TCalcTableNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
};

// array, one index per dimension.
class TRLeftArrayNode : public TRLeftNode {
public:
    TRLeftArrayNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param);
    void* GetRef() override { return Element(); }
    long double GetNumber() override;
    void SetValue(long double v) override { *Element() = v; }
    // The element that the indices give now, where SetValue stores.
    long double* ElementCell() { return Element(); }
protected:
    // The array the node stands for now (its first child's object).
    Arrr& Array()
    {
        if (__builtin_expect(arr_ && arr_->IsDefined(), 1)) return *arr_;
        return ResolvedArray();
    }
    Arrr& ResolvedArray();
    // The element that the indices give now (errors 67, 75, 18).
    long double* Element();
    TElementNode* direct_ = nullptr; // the first child when it is a plain element
    Arrr* arr_ = nullptr;            // the object direct_ stood for when it was last resolved
    TNode* index_ = nullptr;         // the only index, read by its form
    uint8_t indexForm_ = 0;          // its TNumberForm
};

// The element of array node of that element kind at a flat position (a
// fixed one: the array's kind and size are checked again, errors 67 and 75).
void* ArrayElementAt(TNode& node, uint8_t kind, int64_t flatIndex);
// The flat position that the indices of an array node give now.
int64_t ArrayFlatIndexNow(TNode& node);

// An array element of Base (a number or string element of kind Kind) whose
// position can be taken once and used later: a by-reference argument keeps
// the element its indices gave at the call.
template <class Base, uint8_t Kind>
class TFixableArrayElement : public Base, public TFixableElement {
public:
    using Base::Base;
    int64_t FlatIndexNow() override { return ArrayFlatIndexNow(*this); }
    void* RefAt(int64_t flatIndex) override { return ArrayElementAt(*this, Kind, flatIndex); }
};

class TRLeftArrayElementNode : public TFixableArrayElement<TRLeftArrayNode, kArrNumber> {
public:
    using TFixableArrayElement::TFixableArrayElement;
};

// array, one index per dimension. An element that was never given a value
// reads as error 76; a reference to it (GetRef) is taken to write it.
class TSLeftArrayNode : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void* GetRef() override;
    void GetString(std::string& out) override;
};

class TSLeftArrayElementNode : public TFixableArrayElement<TSLeftArrayNode, kArrString> {
public:
    using TFixableArrayElement::TFixableArrayElement;
};

class TCopyTabNode : public TTabNode {
public:
    using TTabNode::TTabNode;
    void FillTable(Tabl& t) override;
};

class TCopyArrNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};

// An empty table: two zero values on [0, 1].
class TNewTable : public TTabNode {
public:
    using TTabNode::TTabNode;
    void FillTable(Tabl& t) override { t.Reset(); }
};

// A new array: children are (low, high) pairs; parameter 1 numbers,
// 2 strings, 3 complex numbers.
class TNewArrNode : public TArrayNode {
public:
    using TArrayNode::TArrayNode;
    void FillArray(Arrr& a) override;
};

// The 1-based storage position of the element that the index children
// first..first+dims-1 of node address in a (errors 75 and 18).
int64_t ArrayFlatIndex(TNode& node, Arrr& a, int first);

// The grammar actions of this unit.
TActionTable TableActions();

} // namespace kv
