#pragma once
// Table and array elements: indexed and interpolated table values, indexed
// array elements, whole-table and whole-array copies, and the sources that
// declare an empty table or a new array.
#include "core/KSubsystem.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes.h"

namespace kv {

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
    using TRLeftNode::TRLeftNode;
    void* GetRef() override;
    long double GetNumber() override;
};

class TRLeftArrayElementNode : public TRLeftArrayNode, public TFixableElement {
public:
    using TRLeftArrayNode::TRLeftArrayNode;
    void* GetRef() override;
    // Fixes the element now: later GetRef calls do not evaluate the indices.
    void FixIndex();
    int64_t FlatIndexNow() override;
    void* RefAt(int64_t flatIndex) override;
    int64_t flat = 0;
};

class TSLeftArrayNode : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void* GetRef() override;
};

class TSLeftArrayElementNode : public TSLeftArrayNode, public TFixableElement {
public:
    using TSLeftArrayNode::TSLeftArrayNode;
    void* GetRef() override;
    void FixIndex();
    int64_t FlatIndexNow() override;
    void* RefAt(int64_t flatIndex) override;
    int64_t flat = 0;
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

TNode* FRleftTabAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* CalcTableAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* RLeftArrayAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* RLeftArrayElementAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* SLeftArrayAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* SLeftArrayElementAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* CopyTabAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* CopyArrAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* NewTableAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* NewArrAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

// The grammar actions of this unit.
TActionTable TableActions();

} // namespace kv
