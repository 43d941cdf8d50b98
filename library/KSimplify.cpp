// The rewriting passes of the simplifier: constant folding, sign
// normalisation, gathering of the numbers of sums and products, removal of
// neutral terms and factors and of needless brackets.
#include <cmath>

#include "library/KNodes_Simp.h"

namespace kv {

namespace {

// Simplifies an expression tree in place, working through references to the slots that own the
// nodes. SimplifyTree folds constants bottom-up, normalises signs and brackets, then gathers the
// numbers of a sum, or the numeric factors of a product, into one constant. The gathering runs in
// two steps: ExtractConstant takes the numbers out and leaves neutral 0s or 1s behind, and
// DropNeutral removes these afterwards. Brackets, function arguments and case values start the
// whole sequence again for their own contents. A pass returns the node that is to stand in the
// slot, and the slot's holder deletes what it replaces.
TSimpNumberNode* AsNumber(TNode* n) { return dynamic_cast<TSimpNumberNode*>(n); }
bool IsNumber(TNode* n, long double v)
{
    auto* x = AsNumber(n);
    return x && x->value == v;
}
TSimpBracketsNode* AsBrackets(TNode* n) { return dynamic_cast<TSimpBracketsNode*>(n); }
TSimpMinusMNode* AsMinusM(TNode* n) { return dynamic_cast<TSimpMinusMNode*>(n); }
TSimpSumNode* AsSum(TNode* n) { return dynamic_cast<TSimpSumNode*>(n); }
TSimpMultiplNode* AsProduct(TNode* n) { return dynamic_cast<TSimpMultiplNode*>(n); }
bool IsName(TNode* n) { return dynamic_cast<TSimpNameNode*>(n) != nullptr; }
bool IsFunction(TNode* n) { return dynamic_cast<TSimpFncNode*>(n) != nullptr; }
TSimpNode* Simp(TNode* n) { return static_cast<TSimpNode*>(n); }

// A bracket node around a unary minus: that unary minus, else nullptr.
TSimpMinusMNode* BracketedMinus(TNode* n)
{
    auto* b = AsBrackets(n);
    return b ? AsMinusM(b->Child(0)) : nullptr;
}

// Tests the printed form, not the node type or the exact stored value; DropNeutral finds its 0s
// and 1s this way.
bool PrintsAs(TNode* n, const char* text) { return n->StringValue() == text; }

void FoldSlot(TNode*& slot) { ReplaceNode(slot, Simp(slot)->FoldConstants()); }
// For operands: unlike SimplifyTree, this neither gathers the constants of a sum or product at the
// slot nor strips the brackets around it, which an operand may need.
void NormalizeSlot(TNode*& slot) { ReplaceNode(slot, Simp(slot)->Normalize()); }

// The node's value as a new number, or a unary minus around the number of
// its magnitude when it is negative.
TNode* ConstantResult(TSimpNode& n)
{
    const long double v = n.GetNumber();
    // Negative constants are kept as a unary minus over a positive number, the form that the sign
    // rules of sums and brackets look for.
    if (v < 0.0L) return NewMinusM(n, NewNumber(n, -v));
    return NewNumber(n, v);
}

// The same for a function node, whose negative value goes in brackets.
TNode* FunctionConstant(TSimpNode& n)
{
    const long double v = n.GetNumber();
    // The brackets let the value stand as a right operand, and BracketedMinus recognises it there.
    if (v < 0.0L) return NewBrackets(n, NewMinusM(n, NewNumber(n, -v)));
    return NewNumber(n, v);
}

// Removes every bracket node that stands directly in slot.
void StripBrackets(TNode*& slot)
{
    while (auto* b = AsBrackets(slot)) {
        // Detached first, so that deleting the bracket does not take its content along.
        TNode* inner = b->Detach(0);
        delete b;
        slot = inner;
    }
}

} // namespace

// Deletes the old node with all it still owns. The new node must therefore be detached from the
// old one beforehand and must not contain it; a node that wraps the old one is assigned to the
// slot directly.
void ReplaceNode(TNode*& slot, TNode* n)
{
    if (n == slot) return;
    delete slot;
    slot = n;
}

// For a slot whose expression stands alone, so outer brackets can go. Example: x - 5 + 2 gives c =
// -3 and the tree x - 0 + 0; a new "- 3" is appended and dropping the zeros leaves x - 3.
void SimplifyTree(TNode*& slot)
{
    FoldSlot(slot);
    NormalizeSlot(slot);
    if (auto* s = AsSum(slot)) {
        const long double c = s->ExtractConstant();
        if (c > 0.0L) {
            // The last term, just set to 0, is reused when its sign fits; otherwise the total
            // becomes a new last term.
            if (s->IsPlus() && AsNumber(s->Child(1))) AsNumber(s->Child(1))->value = c;
            else slot = NewSum(*s, s, NewNumber(*s, c), true);
        } else if (c < 0.0L) {
            if (!s->IsPlus() && AsNumber(s->Child(1))) AsNumber(s->Child(1))->value = -c;
            else slot = NewSum(*s, s, NewNumber(*s, -c), false);
        } else if (std::isnan(c)) {
            // Numbers that add up to no number (infinity - infinity) are not
            // dropped: the sum has no value.
            slot = NewSum(*s, s, NewNumber(*s, c), true);
        }
        // The slot is read again because a new sum may now stand above s.
        ReplaceNode(slot, AsSum(slot)->DropNeutral());
    } else if (AsProduct(slot)) {
        slot = SimplifyProduct(slot);
    }
    StripBrackets(slot);
}

// Takes over pn, which must be a product or quotient, and returns its replacement, possibly under
// a unary minus. Callers assign the result directly, since pn may already be deleted or lie inside
// it. Example: x/(-4) gathers -1 over 4 and becomes -(1/4*x).
TNode* SimplifyProduct(TNode* pn)
{
    auto* p = AsProduct(pn);
    TNode* one[] = {NewNumber(*p, 1.0L), NewNumber(*p, 1.0L)};
    // The accumulator is a quotient, numerator over denominator, so 6*x/4 keeps 6/4 as its
    // coefficient instead of a rounded decimal.
    auto* acc = static_cast<TSimpMultiplNode*>(NewProduct(*p, one[0], one[1], false));
    p->ExtractConstant(*acc);
    TSimpMultiplNode* leftmost = p;
    while (auto* q = AsProduct(leftmost->Child(0))) leftmost = q;
    TNode* r = p;
    auto* n = AsNumber(acc->Child(0));
    if (n->value < 0.0L || std::isnan(n->value)) {
        r = NewMinusM(*p, p);
        n->value = -n->value;
    }
    if (acc->GetNumber() != 1.0L) {
        TNode*& f = leftmost->Slot(0);
        // A leading number was set to 1 by the extraction and gives way to the coefficient; before
        // any other factor, the coefficient is multiplied in front.
        if (AsNumber(f) && AsNumber(f)->value != 0.0L) {
            delete f;
            f = acc;
        } else {
            f = NewProduct(*p, acc, f, true);
        }
    } else {
        delete acc;
    }
    // This may hand back a detached part of p; the ReplaceNode calls below then delete p itself.
    TNode* x = p->DropNeutral();
    if (auto* m = AsMinusM(r); m && r != p) ReplaceNode(m->Slot(0), x);
    else ReplaceNode(r, x);
    return r;
}

// ---- numbers, names, pi: the node itself (the defaults)

// ---- brackets

TNode* TSimpBracketsNode::FoldConstants()
{
    FoldSlot(Slot(0));
    TNode* c = Child(0);
    if (IsFunction(c) || AsBrackets(c) || IsName(c) || AsNumber(c)) return Detach(0);
    return this;
}

TNode* TSimpBracketsNode::Normalize()
{
    SimplifyTree(Slot(0));
    TNode* c = Child(0);
    // Tested again because simplifying can shrink the content: (x+2-2) has become x and needs no
    // brackets.
    if (IsFunction(c) || AsBrackets(c) || IsName(c) || AsNumber(c)) return Detach(0);
    return this;
}

// ---- unary minus

TNode* TSimpMinusMNode::FoldConstants()
{
    FoldSlot(Slot(0));
    if (auto* m = AsMinusM(Child(0))) return m->Detach(0);
    if (IsNumber(Child(0), 0.0L)) return Detach(0);
    return this;
}

TNode* TSimpMinusMNode::Normalize()
{
    NormalizeSlot(Slot(0));
    if (auto* m = BracketedMinus(Child(0))) return m->Detach(0);
    if (AsProduct(Child(0))) {
        Slot(0) = SimplifyProduct(Child(0));
        // The product's gathered sign cancels this minus: -x*(-2) becomes 2*x.
        if (auto* m = AsMinusM(Child(0))) return m->Detach(0);
    }
    return this;
}

// ---- plus and minus

TNode* TSimpSumNode::FoldConstants()
{
    FoldSlot(Slot(0));
    FoldSlot(Slot(1));
    if (IsConstant()) return ConstantResult(*this);
    // a + -b becomes a - b, and a - -b becomes a + b.
    if (auto* m = AsMinusM(Child(1))) return NewSum(*this, Detach(0), m->Detach(0), !IsPlus());
    return this;
}

TNode* TSimpSumNode::Normalize()
{
    NormalizeSlot(Slot(0));
    // On the left, a minus or a product needs no brackets: (-a)+b reads the same as -a+b. A
    // bracketed sum is not unwrapped here.
    if (auto* b = AsBrackets(Child(0)); b && (AsMinusM(b->Child(0)) || AsProduct(b->Child(0)))) {
        Slot(0) = b->Detach(0);
        delete b;
    }
    if (AsProduct(Child(0))) Slot(0) = SimplifyProduct(Child(0));
    NormalizeSlot(Slot(1));
    if (auto* m = BracketedMinus(Child(1))) return NewSum(*this, Detach(0), m->Detach(0), !IsPlus());
    if (auto* b = AsBrackets(Child(1)); b && AsProduct(b->Child(0))) {
        Slot(1) = b->Detach(0);
        delete b;
    }
    if (AsProduct(Child(1))) {
        Slot(1) = SimplifyProduct(Child(1));
        // A negative coefficient on the right moves into the operator: x + y*(-2) becomes x - 2*y.
        if (auto* m = AsMinusM(Child(1))) return NewSum(*this, Detach(0), m->Detach(0), !IsPlus());
    }
    return this;
}

// Returns the signed total of the numbers along the chain of left operands and sets each to 0, so
// the caller must put the total back. Sums inside brackets are not entered.
long double TSimpSumNode::ExtractConstant()
{
    long double c = 0.0L;
    if (auto* s = AsSum(Child(0))) {
        c = s->ExtractConstant();
    } else if (auto* x = AsNumber(Child(0))) {
        c = x->value;
        x->value = 0.0L;
    } else if (auto* m = AsMinusM(Child(0)); m && AsNumber(m->Child(0))) {
        auto* x2 = AsNumber(m->Child(0));
        c = -x2->value;
        x2->value = 0.0L;
        TNode* number = m->Detach(0);
        delete m;
        // The minus goes too, leaving a plain 0 that DropNeutral can remove: -3 + x ends as x - 3.
        Slot(0) = number;
    }
    if (auto* x = AsNumber(Child(1))) {
        c = IsPlus() ? c + x->value : c - x->value;
        x->value = 0.0L;
    }
    return c;
}

TNode* TSimpSumNode::DropNeutral()
{
    if (auto* s = AsSum(Child(0))) ReplaceNode(Slot(0), s->DropNeutral());
    // 0 - x must keep its sign, hence the unary minus.
    if (PrintsAs(Child(0), "0")) return IsPlus() ? Detach(1) : NewMinusM(*this, Detach(1));
    if (PrintsAs(Child(1), "0")) return Detach(0);
    return this;
}

// ---- product and quotient

TNode* TSimpMultiplNode::FoldConstants()
{
    FoldSlot(Slot(0));
    FoldSlot(Slot(1));
    if (IsConstant()) return ConstantResult(*this);
    if (IsProduct()) {
        if (IsNumber(Child(0), 0.0L)) return Detach(0);
        if (IsNumber(Child(1), 0.0L)) return Detach(1);
    } else if (IsNumber(Child(0), 0.0L) && !IsNumber(Child(1), 0.0L)) {
        return Detach(0);
    }
    return this;
}

// Coefficients are not gathered here but by the holder through SimplifyProduct, once for the whole
// chain of factors.
TNode* TSimpMultiplNode::Normalize()
{
    NormalizeSlot(Slot(0));
    NormalizeSlot(Slot(1));
    return this;
}

void TSimpMultiplNode::ExtractConstant(TSimpMultiplNode& acc)
{
    long double& n = AsNumber(acc.Child(0))->value;
    long double& m = AsNumber(acc.Child(1))->value;
    // A bracketed negative factor in slot i: its number (if any) goes to
    // the numerator or, for a divisor, the denominator; its sign always to
    // the numerator.
    auto negative = [&](int i, bool divisor) {
        TSimpMinusMNode* minus = BracketedMinus(Child(i));
        if (!minus) return false;
        TNode* op = minus->Child(0);
        if (auto* x = AsNumber(op)) {
            (divisor ? m : n) *= x->value;
            x->value = 1.0L;
        }
        // With other operands, such as a function, the bracketed minus stays where it is.
        if (AsNumber(op) || AsBrackets(op) || IsName(op)) {
            n = -n;
            TNode* operand = minus->Detach(0);
            delete Child(i);
            Slot(i) = operand;
        }
        return true;
    };
    if (auto* p = AsProduct(Child(0))) {
        // Left factors add to the same accumulator, so 2*x*3 collects 6.
        p->ExtractConstant(acc);
    } else if (auto* x = AsNumber(Child(0)); x && x->value != 0.0L) {
        n *= x->value;
        x->value = 1.0L;
    } else {
        negative(0, false);
    }
    // A zero is not extracted, so x/0 keeps its divisor.
    if (auto* x = AsNumber(Child(1)); x && x->value != 0.0L) {
        (IsProduct() ? n : m) *= x->value;
        x->value = 1.0L;
    } else {
        negative(1, !IsProduct());
    }
}

TNode* TSimpMultiplNode::DropNeutral()
{
    if (auto* p = AsProduct(Child(0))) ReplaceNode(Slot(0), p->DropNeutral());
    // A leading 1 goes only from a product; 1/x needs its numerator.
    if (IsProduct() && PrintsAs(Child(0), "1")) return Detach(1);
    if (PrintsAs(Child(1), "1")) return Detach(0);
    return this;
}

// ---- power and factorial

TNode* TSimpPowerNode::FoldConstants()
{
    FoldSlot(Slot(0));
    FoldSlot(Slot(1));
    if (IsConstant()) return ConstantResult(*this);
    TNode* base = Child(0);
    TNode* exponent = Child(1);
    if (IsNumber(exponent, 1.0L) || IsNumber(base, 1.0L) || (IsNumber(base, 0.0L) && !IsNumber(exponent, 0.0L)))
        return Detach(0);
    if (IsNumber(exponent, 0.0L) && !IsNumber(base, 0.0L)) return NewNumber(*this, 1.0L);
    return this;
}

TNode* TSimpPowerNode::Normalize()
{
    NormalizeSlot(Slot(0));
    NormalizeSlot(Slot(1));
    return this;
}

TNode* TSimpFactFncNode::FoldConstants()
{
    FoldSlot(Slot(0));
    if (IsConstant()) return ConstantResult(*this);
    return this;
}

TNode* TSimpFactFncNode::Normalize()
{
    NormalizeSlot(Slot(0));
    return this;
}

// ---- functions, sums and products, random numbers

TNode* TSimpFncNode::FoldConstants()
{
    for (int k = 0; k < ArgumentCount(); ++k) FoldSlot(Slot(Argument(k)));
    if (IsConstant()) return FunctionConstant(*this);
    // An argument needs no brackets of its own inside the function's.
    for (int k = 0; k < ArgumentCount(); ++k) StripBrackets(Slot(Argument(k)));
    return this;
}

TNode* TSimpFncNode::Normalize()
{
    for (int k = 0; k < ArgumentCount(); ++k) SimplifyTree(Slot(Argument(k)));
    return this;
}

// ---- case

TNode* TSimpCaseFncNode::Normalize()
{
    const int n = Count();
    // Simplifies the odd slots and, when the count is odd, the last one: with 5 children slots 1,
    // 3 and 4. The other even slots stay as they are.
    for (int i = 1; i < n; i += 2) SimplifyTree(Slot(i));
    if (n % 2 == 1) SimplifyTree(Slot(n - 1));
    return this;
}

} // namespace kv
