#pragma once
// The simplifier: simplify(T) parses the text T from the start symbol
// KSimpExpression into a tree of TSimpNode, rewrites the tree and prints
// it. The node classes are here (KNodes_Simp.cpp), the rewriting passes in
// KSimplify.cpp.
//
// The simplifier is shallow: it folds constants, normalises signs, gathers
// the numbers of a sum into one number and those of a product into one
// fraction, drops neutral terms and factors and needless brackets. It does
// not collect like terms (x+x stays), expand, factor or cancel (x/x stays).
// Names stand for themselves; nothing is looked up.
#include <string>

#include "core/errors/KErrors.h"
#include "library/KSymbolic.h"

namespace kv {

// simplify(T): child 1 gives the text.
class TSmplFncStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

class TSimpNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override = 0;
    void GetString(std::string& out) override = 0;
    // The node that is to stand in this node's place after restructuring
    // (this node, or another one; see the replacement protocol below).
    virtual TNode* Normalize() { return this; }
    // The same after constant subtrees have become numbers.
    virtual TNode* FoldConstants() { return this; }
    // The value can be computed without any variable.
    virtual bool IsConstant() { return false; }
    // One non-constant item, possibly padded with neutral operands.
    virtual bool IsSingleTerm() { return !IsConstant(); }

    // Replacement protocol: whoever gets back another node than the one in
    // a slot stores it there and frees the old node (ReplaceNode). A node
    // that hands back one of its own children detaches it first, so that
    // freeing the node frees only what is discarded.
    TNode*& Slot(int i) { return children_[i]; }
    TSimpNode* S(int i) const { return static_cast<TSimpNode*>(children_[i]); }
    TNode* Detach(int i)
    {
        TNode* c = children_[i];
        children_[i] = nullptr;
        return c;
    }
protected:
    [[noreturn]] void Fail(int code) const { RaiseError(Text(), position_, code); }
};

class TSimpNumberNode : public TSimpNode {
public:
    TSimpNumberNode(const TSource& text, int pos, long double v);
    long double GetNumber() override { return value; }
    void GetString(std::string& out) override;
    bool IsConstant() override { return true; }
    bool IsSingleTerm() override { return false; }
    long double value;
};

class TSimpNameNode : public TSimpNode {
public:
    TSimpNameNode(const TSource& text, int pos, std::string n);
    long double GetNumber() override { return 0.0L; }
    void GetString(std::string& out) override { out = name; }
    bool IsSingleTerm() override { return true; }
    std::string name;
};

class TSimpBracketsNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override { return IsConstant() ? S(0)->GetNumber() : 0.0L; }
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override { return S(0)->IsConstant(); }
};

class TSimpMinusMNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override { return -S(0)->GetNumber(); }
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override { return S(0)->IsConstant(); }
    bool IsSingleTerm() override { return false; }
};

// Plus and minus.
class TSimpSumNode : public TSimpNode {
public:
    TSimpSumNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, bool plus)
        : TSimpNode(t, pos, ch, n, p), plus_(plus)
    {
    }
    long double GetNumber() override;
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override { return S(0)->IsConstant() && S(1)->IsConstant(); }
    bool IsSingleTerm() override;
    // The numbers along the chain of first children and the second child,
    // taken out (set to 0) and added up with their signs.
    virtual long double ExtractConstant();
    // The node without its zero terms.
    virtual TNode* DropNeutral();
    bool IsPlus() const { return plus_; }
private:
    bool plus_;
};
class TSimpPlusNode : public TSimpSumNode {
public:
    TSimpPlusNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TSimpSumNode(t, pos, ch, n, p, true)
    {
    }
};
class TSimpMinusNode : public TSimpSumNode {
public:
    TSimpMinusNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TSimpSumNode(t, pos, ch, n, p, false)
    {
    }
};

// Product and quotient.
class TSimpMultiplNode : public TSimpNode {
public:
    TSimpMultiplNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, bool product)
        : TSimpNode(t, pos, ch, n, p), product_(product)
    {
    }
    long double GetNumber() override;
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override;
    bool IsSingleTerm() override;
    // Multiplies the accumulator's numerator (and, for the divisors of a
    // quotient, its denominator) by the numbers of the factors, which
    // become 1; signs of bracketed negative factors go to the numerator.
    virtual void ExtractConstant(TSimpMultiplNode& acc);
    virtual TNode* DropNeutral();
    bool IsProduct() const { return product_; }
private:
    bool product_;
};
class TSimpMultNode : public TSimpMultiplNode {
public:
    TSimpMultNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TSimpMultiplNode(t, pos, ch, n, p, true)
    {
    }
};
class TSimpDivideNode : public TSimpMultiplNode {
public:
    TSimpDivideNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TSimpMultiplNode(t, pos, ch, n, p, false)
    {
    }
};

class TSimpPowerNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override;
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override;
    bool IsSingleTerm() override;
};

class TSimpFactFncNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override;
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override { return S(0)->IsConstant(); }
};

class TSimpPiFncNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override;
    void GetString(std::string& out) override { out = "pi"; }
    bool IsSingleTerm() override { return true; } // pi stays symbolic
};

// The base of the function nodes: the simplifier goes into their arguments
// and folds them when they are constant.
class TSimpFncNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    TNode* FoldConstants() override;
    bool IsConstant() override;
protected:
    // The indices of the children that are arguments (not loop variables
    // or conditions).
    virtual int ArgumentCount() const { return 1; }
    virtual int Argument(int k) const { return k; }
    // The text when the node is not constant.
    virtual void FormText(std::string& out) = 0;
};

class TSimpCaseFncNode : public TSimpNode {
public:
    using TSimpNode::TSimpNode;
    long double GetNumber() override { Fail(kErrMath); }
    void GetString(std::string& out) override;
    TNode* Normalize() override;
    bool IsSingleTerm() override { return true; }
};

// The passes (KSimplify.cpp).
// Stores n in slot and frees the old node when they differ.
void ReplaceNode(TNode*& slot, TNode* n);
// Folds, normalises, gathers the numbers and drops brackets of the subtree
// in slot.
void SimplifyTree(TNode*& slot);
// The node that is to replace the product p: p with its numbers gathered
// into one leading fraction, inside a unary minus when that is negative.
TNode* SimplifyProduct(TNode* p);

// New nodes of the passes, with the source text and position of the node
// whose place they take (an error in them is reported there).
TSimpNode* NewNumber(const TNode& at, long double v);
TSimpNode* NewSum(const TNode& at, TNode* a, TNode* b, bool plus);
TSimpNode* NewProduct(const TNode& at, TNode* a, TNode* b, bool product);
TSimpNode* NewMinusM(const TNode& at, TNode* a);
TSimpNode* NewBrackets(const TNode& at, TNode* a);

} // namespace kv
