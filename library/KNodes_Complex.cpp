/*
 * Brings complex numbers into the language: a variable object, nodes that compute with complex
 * values, and actions that build these nodes during parsing. An action tests its children and
 * returns nullptr when they do not fit; the nodes then cast them without asking again. Values pass
 * up the tree as records filled by GetComplexValue, while assignable nodes give the address of
 * their record through GetRef, for reading and writing alike. RegisterComplexKind makes the kind
 * known for showing results, for subprogram slots and for loading saved objects.
 */
#include "library/KNodes_Complex.h"

#include "core/objects/KSubprog.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/errors/KExceptions.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"
#include "numerics/KComplex.h"

namespace kv {

namespace {

constexpr long double kPiL = 3.141592653589793238462643383279502884L;

// Writes one part in the packed extended format; LoadFromBuffer takes it back with ReadExtended.
void WritePart(TStreamWriter& w, long double x)
{
    unsigned char b[kExtendedSize];
    PackExtended(x, b);
    WriteBlock(w, b, sizeof b);
}

// The complex array of an element node. A whole-array assignment may have
// given the array another element kind since the node was parsed: error 67.
Arrr& ArrayOfNode(TNode& node)
{
    // GetRef gives a void pointer, so it is first turned back into a TModlObj pointer and then
    // cast down to the array; a direct cast would skip any adjustment between the two types.
    Arrr& a = *static_cast<Arrr*>(static_cast<TModlObj*>(node.Child(0)->GetRef()));
    if (a.Kind() != kArrComplex) RaiseError(node.Text(), node.Position(), kErrArrayType);
    return a;
}

TComplexArithm* AsComplex(TNode* n) { return dynamic_cast<TComplexArithm*>(n); }

// The cast is unchecked: the node must have passed AsComplex or IsComplexNode, normally in the
// action that built its parent.
TComplexRec ValueOf(TNode* n) { return static_cast<TComplexArithm*>(n)->ComplexValue(); }

} // namespace

// ------------------------------------------------------------ texts

std::string NumberToTextOrEmpty(long double x)
{
    // A missing value shows as nothing, so a number whose imaginary part is missing ends in a
    // comma and the closing bracket. The leading blank of a number's text is dropped.
    if (IsMissingValue(x)) return std::string();
    std::string s = NumberToText(x);
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

std::string ComplexText(const TComplexRec& z)
{
    return "<" + NumberToTextOrEmpty(z.Re) + "," + NumberToTextOrEmpty(z.Im) + ">";
}

// ------------------------------------------------------------ Compl

void Compl::Assign(const TModlObj& src)
{
    // The types must be exactly equal; an object of another type is ignored and this one keeps its
    // value.
    if (typeid(src) != typeid(*this)) return;
    value = static_cast<const Compl&>(src).value;
    TModlObj::Assign(src);
}

TModlObj* Compl::Clone(Modl* owner) const
{
    auto* c = new Compl(owner);
    CloneBaseInto(*c);
    c->value = value;
    return c;
}

void Compl::GetText(std::string& out) const { out = Name() + "= " + ComplexText(value); }

void Compl::SaveToFile(TStreamWriter& w) const
{
    // The tag comes first and must stay the letter that RegisterComplexKind registers.
    // LoadFromBuffer does not read it: it begins with the base part and then takes Re and Im in
    // the order written here.
    WriteByte(w, 'c');
    TModlObj::SaveToFile(w);
    WritePart(w, value.Re);
    WritePart(w, value.Im);
}

void Compl::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    value.Re = b.ReadExtended();
    value.Im = b.ReadExtended();
}

// ------------------------------------------------------------ families

void TComplexArithm::GetComplexValue(TComplexRec& z) { z = *static_cast<TComplexRec*>(GetRef()); }

// Works for any node whose GetRef yields the address of a TComplexRec, so the derived classes need
// to supply just that address.
void TComplLeftNode::AssignComplex(const TComplexRec& z) { *static_cast<TComplexRec*>(GetRef()) = z; }

// The address points into the variable object itself, so it is good only as long as that object
// lives.
void* TComplVar::GetRef() { return &static_cast<Compl*>(static_cast<TModlObj*>(Child(0)->GetRef()))->value; }

void* TCLeftArrayNode::GetRef()
{
    Arrr& a = ArrayOfNode(*this);
    const int64_t flat = ArrayFlatIndex(*this, a, 1);
    // The flat index counts from 1 and the block from 0, so an index outside 1..size is stopped
    // before the subtraction below.
    if (flat < 1 || flat > static_cast<int64_t>(a.Complexes().size())) RaiseError(Text(), position_, kErrIndexCount);
    return &a.Complexes()[flat - 1];
}

void TCLeftArrayNode::GetComplexValue(TComplexRec& z)
{
    // Reading refuses an element with a missing part, while an assignment goes straight through
    // GetRef and can therefore fill such an element.
    const TComplexRec v = *static_cast<TComplexRec*>(GetRef());
    if (IsMissingValue(v.Re) || IsMissingValue(v.Im)) RaiseError(Text(), position_, kErrUndefinedValue);
    z = v;
}

void TCLeftArrayElementNode::ComplexElementIndex()
{
    // Stores the place of the real part when single parts are counted from 1: element 3 gives 5,
    // and GetRef turns it back with (5 + 1) / 2 = 3. A value of 0 or less means that no place is
    // fixed.
    fixedValue = static_cast<int32_t>(2 * FlatIndexNow() - 1);
}

void* TCLeftArrayElementNode::GetRef()
{
    if (fixedValue <= 0) return TCLeftArrayNode::GetRef();
    return RefAt((int64_t(fixedValue) + 1) / 2);
}

int64_t TCLeftArrayElementNode::FlatIndexNow() { return ArrayFlatIndex(*this, ArrayOfNode(*this), 1); }

void* TCLeftArrayElementNode::RefAt(int64_t k)
{
    // The array is looked up again at each use, because its kind or size may have changed since
    // the index was fixed.
    Arrr& a = ArrayOfNode(*this);
    if (a.Kind() != kArrComplex || k <= 0 || k > static_cast<int64_t>(a.Complexes().size()))
        RaiseError(Text(), position_, kErrIndexCount);
    return &a.Complexes()[k - 1];
}

void FEqCmplxNode::Execute()
{
    // The right side is evaluated before the address of the target is taken. An error in it leaves
    // the target unchanged, and the address cannot go stale while the value is computed.
    const TComplexRec v = ValueOf(Child(1));
    static_cast<TComplLeftNode*>(Child(0))->AssignComplex(v);
}

bool IsComplexNode(const TNode* node) { return dynamic_cast<const TComplexArithm*>(node) != nullptr; }

// ------------------------------------------------------------ value nodes

namespace {

class TPiCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override { z = {kPiL, 0.0L}; }
};

class TICpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override { z = {0.0L, 1.0L}; }
};

// Parameter 1: (child 1, child 2); another: (child 1, 0).
class TNewCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const long double re = Child(0)->GetNumber();
        // The second child is touched for parameter 1 alone; the other form may have just one
        // child.
        const long double im = param_.value == 1 ? Child(1)->GetNumber() : 0.0L;
        z = {re, im};
    }
};

// <z, y> with a complex first part: z + y i.
class TPairCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec a = ValueOf(Child(0));
        const long double y = Child(1)->GetNumber();
        // A first part 1 + 2i with y = 3 gives 1 + 5i.
        z = {a.Re, a.Im + y};
    }
};

class TAddCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec a = ValueOf(Child(0));
        const TComplexRec b = ValueOf(Child(1));
        z = param_.value == 2 ? ComplexSub(a, b) : ComplexAdd(a, b);
    }
};

// Parameter 2: the quotient, error 16 for a zero divisor; another: the product.
class TMultCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec a = ValueOf(Child(0));
        const TComplexRec b = ValueOf(Child(1));
        if (param_.value != 2) {
            z = ComplexMul(a, b);
            return;
        }
        if (b.Re == 0.0L && b.Im == 0.0L) RaiseError(Text(), position_, kErrDivisionByZero);
        // The scaled division: no spurious overflow or underflow of the
        // divisor's squared modulus.
        z = ComplexDiv(a, b);
    }
};

// z ^ a with a real exponent: the principal value.
class TPowerCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec base = ValueOf(Child(0));
        // For other parameters the child does not compute a number but gives the address of a
        // stored one.
        const long double a = param_.value == 1 ? Child(1)->GetNumber()
                                                 : *static_cast<long double*>(Child(1)->GetRef());
        // Cleared after both operands are evaluated, so that the test below sees the faults of the
        // power alone and not those left by the operands.
        ClearFpFaults();
        const TComplexRec r = ComplexPowerReal(base, a);
        if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
        z = r;
    }
};

using CplFunction = TComplexRec (*)(const TComplexRec&);

// A function of one complex argument; a floating-point fault is error 14.
template <CplFunction F>
class TCplFunc : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec x = ValueOf(Child(0));
        // The argument is evaluated first; clearing the flags earlier would blame this function
        // for faults raised inside its argument.
        ClearFpFaults();
        const TComplexRec r = F(x);
        if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
        z = r;
    }
};

// These helpers raise no error themselves. They are used through TCplFunc, which tests the flags
// after the call.
TComplexRec Negated(const TComplexRec& z) { return {-z.Re, -z.Im}; }
TComplexRec ArcCot(const TComplexRec& z) { return ComplexArcTan(ComplexDiv(ComplexOne, z)); }
TComplexRec Square(const TComplexRec& z) { return ComplexPowerReal(z, 2.0L); }
TComplexRec Root(const TComplexRec& z) { return ComplexPowerReal(z, 0.5L); }

class TLogCpl : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        const TComplexRec x = ValueOf(Child(0));
        const long double base = Child(1)->GetNumber();
        ClearFpFaults();
        const TComplexRec r = ComplexLogBase(x, base);
        // A NaN can come out without any flag being raised, for instance when it was already in an
        // operand, so the parts are tested as well.
        if (FpFaulted() || std::isnan(r.Re) || std::isnan(r.Im)) RaiseError(Text(), position_, kErrMath);
        z = r;
    }
};

// ---- real results

class TReCpl : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return ValueOf(Child(0)).Re; }
};

class TImCpl : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return ValueOf(Child(0)).Im; }
};

// ArcTan2(im, re) in (-pi, pi]: a negative zero imaginary part on the
// negative axis gives pi as well.
class TArgCpl : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const TComplexRec v = ValueOf(Child(0));
        // Zero gets the argument 0 whatever the signs of its parts; atan2 would give pi for a
        // negative zero real part.
        if (v.Re == 0.0L && v.Im == 0.0L) return 0.0L;
        const long double a = std::atan2(v.Im, v.Re);
        return a <= -kPiL ? kPiL : a;
    }
};

class TModCpl : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return ComplexAbs(ValueOf(Child(0))); }
};

// ---- the imaginary-unit guard

// Sets ComplexNameGuard while it lives. The guard stays set while any such
// node lives, so a complex expression inside another one leaves the outer
// guard set, and it is cleared when the last one is freed: by ResetComplex
// after a complete expression, or with the other nodes of a failed parse, in
// whatever order they are freed.
class TSetComplexNode : public TNode {
public:
    TSetComplexNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TNode(text, pos, ch, n, p)
    {
        // The count is shared by all nodes of this class. With one guard inside another it goes 1,
        // 2, 1, 0, and the name guard falls at the last step.
        ++live_;
        Kv().ComplexNameGuard = true;
    }
    ~TSetComplexNode() override
    {
        if (--live_ == 0) Kv().ComplexNameGuard = false;
    }

private:
    inline static int live_ = 0;
};

// ---- actions

int FirstPos(TNode** ch, int n, int pos) { return n > 0 && ch[0] ? ch[0]->Position() : pos; }

// Tests the children from..to-1; a null child fails, and an empty range passes.
bool AllComplex(TNode** ch, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (!AsComplex(ch[i])) return false;
    return true;
}

// Not the opposite of AllComplex: a null child fails here too, and a mixed list fails both tests.
bool NoneComplex(TNode** ch, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (!ch[i] || AsComplex(ch[i])) return false;
    return true;
}

template <class T>
TNode* Build(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

// Handles the definition of a complex variable while the text is parsed. The value is computed
// first, then the name is checked, and the module is changed last, so an error on the way leaves
// no half-made variable behind.
TNode* FCCmplxAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !AsComplex(ch[1])) return nullptr;
    std::string name;
    ch[0]->GetString(name);
    TComplexRec v{0.0L, 0.0L};
    {
        // The inner block ends this scope as soon as the value is known, or when its evaluation
        // throws.
        TVarDefinitionScope scope;
        v = ValueOf(ch[1]);
    }
    if (name == "i") RaiseError(*text, ch[0]->Position(), kErrImaginaryDuplicate);
    CheckNotDeclared(name, *text, ch[0]->Position());
    Modl* m = Kv().CurrentModule;
    std::vector<TModlObj*> undefined;
    m->FindAllByName(name, undefined);
    Compl* c = nullptr;
    for (TModlObj* o : undefined) {
        // An object of exactly this type that already bears the name is activated and used again,
        // so pointers to it stay good. Objects of other types with the same name are passed over.
        if (typeid(*o) == typeid(Compl)) {
            c = static_cast<Compl*>(o);
            c->Activate();
            break;
        }
    }
    if (!c) {
        c = new Compl(m);
        c->SetName(name);
    }
    // Set for a reused object as well as for a new one, so an old value does not show through.
    c->value = v;
    return new TNode(text, pos, ch, n, p);
}

namespace {

// A complex parameter passed by reference: the argument's value, read and
// assigned in the caller's frame.
class TComplRefParam : public TComplLeftNode {
public:
    using TComplLeftNode::TComplLeftNode;
    // The child already yields the address of the caller's record; passing it on makes assignments
    // reach the caller's variable.
    void* GetRef() override { return Child(0)->GetRef(); }
};

} // namespace

TNode* CheckComplAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    // Reference parameters are tested first because their slot refers to the argument, and they
    // need the node that forwards its address. What remains must be an element whose object is a
    // complex variable.
    if (auto* sp = dynamic_cast<TSlotObjNode*>(ch[0]); sp && sp->Entry().Kind == kKindComplexRef)
        return new TComplRefParam(text, pos, ch, n, p);
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0]) || !dynamic_cast<Compl*>(e->Object())) return nullptr;
    return new TComplVar(text, pos, ch, n, p);
}

TNode* CheckComplTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    // Acts as a filter: the child itself is passed on and no node is built around it.
    return n == 1 && AsComplex(ch[0]) ? ch[0] : nullptr;
}

TNode* FEqCmplxAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TComplLeftNode*>(ch[0]) || !AsComplex(ch[1])) return nullptr;
    return new FEqCmplxNode(text, pos, ch, n, p);
}

TNode* PiCplAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The constants take the parse position less one, while the operations further down take the
    // position of their first child.
    return Build<TPiCpl>(t, pos - 1, ch, n, p);
}

TNode* ICplAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return Build<TICpl>(t, pos - 1, ch, n, p);
}

template <class T>
TNode* RealOfComplex(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllComplex(ch, 0, 1)) return nullptr;
    return Build<T>(t, FirstPos(ch, n, pos), ch, n, p);
}

// Parameter 1 with a complex first part (<z, y>) gives z + y i; a number
// made complex (<x, y>, x a number) is taken back to the plain pair.
TNode* NewCplAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int need = p.value == 1 ? 2 : 1;
    if (n != need) return nullptr;
    // The second part must be a plain number. The first may be one too, or a complex value; the
    // two cases are told apart below.
    if (need == 2 && NoneComplex(ch, 1, 2)) {
        auto* wrap = dynamic_cast<TNewCpl*>(ch[0]);
        // In <3, 4> the 3 may arrive already wrapped as (3, 0) by a TNewCpl with one child. The
        // wrapper is removed and the pair is built from the numbers 3 and 4.
        if (wrap && wrap->Param().value != 1 && wrap->Count() == 1) {
            // The number must be released before the wrapper is deleted, or it would be freed with
            // it. Putting it back into ch[0] gives it to the new node.
            TNode* number = wrap->ReleaseChild(0);
            delete wrap;
            ch[0] = number;
            return Build<TNewCpl>(t, FirstPos(ch, n, pos), ch, n, p);
        }
        if (AsComplex(ch[0])) return Build<TPairCpl>(t, FirstPos(ch, n, pos), ch, n, p);
    }
    // Reached with one number, or with a pair that found no complex first part; complex children
    // are refused here.
    if (!NoneComplex(ch, 0, n)) return nullptr;
    return Build<TNewCpl>(t, FirstPos(ch, n, pos), ch, n, p);
}

template <class T>
TNode* ComplexOperation(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !AllComplex(ch, 0, 2)) return nullptr;
    return Build<T>(t, FirstPos(ch, n, pos), ch, n, p);
}

template <CplFunction F>
TNode* FunctionAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !AllComplex(ch, 0, 1)) return nullptr;
    return Build<TCplFunc<F>>(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* PowerCplAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !AsComplex(ch[0])) return nullptr;
    return Build<TPowerCpl>(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* LogCplAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The argument must be complex and the base a plain number, as TLogCpl reads the base with
    // GetNumber.
    if (n != 2 || !AsComplex(ch[0]) || !NoneComplex(ch, 1, 2)) return nullptr;
    return Build<TLogCpl>(t, FirstPos(ch, n, pos), ch, n, p);
}

TNode* SetComplexAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new TSetComplexNode(t, pos, ch, n, p);
}

TNode* ResetComplexAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 2 || !dynamic_cast<TSetComplexNode*>(ch[0])) return nullptr;
    // Deleting the guard node lowers its count and may lift the name guard. The slot is then
    // cleared so that the freed node cannot be reached through ch, and the finished expression
    // takes the place of the pair.
    delete ch[0];
    ch[0] = nullptr;
    return ch[1];
}

template <class T>
TNode* ArrayElementAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // An element needs the array and at least one index.
    if (n < 2) return nullptr;
    return Build<T>(t, FirstPos(ch, n, pos), ch, n, p);
}

} // namespace

// ------------------------------------------------------------ evaluation

int EvaluateComplexText(const std::string& text, std::string& out)
{
    // The result is 1 with the text in out, 0 for an empty text or an expression that is not
    // complex, -1 when parsing fails or text is left over, and -2 when the evaluation raises an
    // error. In the last three cases out is not written.
    if (text.empty()) return 0;
    TInterpreter& kv = Kv();
    // Cleared because it is tested after the parse; an old error position would make a good text
    // look wrong.
    kv.Err.ErrorPos = 0;
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, kv.StartNode("Calculate")));
    if (!root) return -1;
    if (kv.Err.ErrorPos > 0) return -1;
    // Comes before the test for left-over text, so an expression of another kind gives 0 and no
    // error is set here, even if something follows it.
    if (!IsComplexNode(root.get())) return 0;
    // Positions count from 1: a text of 5 characters is used up when pos is 6.
    if (pos <= static_cast<int>(text.size())) {
        SetError(text, pos, kErrLeftOver);
        return -1;
    }
    try {
        out = ComplexText(ValueOf(root.get()));
    } catch (const EKivrelError&) {
        return -2;
    }
    return 1;
}

// ------------------------------------------------------------ registration

namespace {

// The call of a function whose result is a complex number.
class TFunctionComplNode : public TComplexArithm {
public:
    using TComplexArithm::TComplexArithm;
    void GetComplexValue(TComplexRec& z) override
    {
        // The result is copied out of slot 0 inside the callback, while the frame is at hand. A
        // frame without a complex object there gives 0 + 0i.
        RunSubprogCall(*this, depth_, [&](TFrame& f) {
            auto* c = f.slots.empty() ? nullptr : dynamic_cast<Compl*>(f.slots[0].obj);
            z = c ? c->value : TComplexRec{0.0L, 0.0L};
        });
    }
private:
    int depth_ = 0;
};

TNode* FSubpComplAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    // Anything but a function with a complex result is refused before its arguments are parsed, so
    // the parse position has not been moved by them.
    if (!h || h->Sig.Kind != kSigFunction || h->ResultKind != kKindComplex) return nullptr;
    std::vector<TNode*> buf = ParseCallArguments(text, pos, ch[0], *h);
    return new TFunctionComplNode(text, ch[0]->Position(), buf.data(), static_cast<int>(buf.size()), p);
}

} // namespace

namespace {

bool IsComplexRoot(const TNode& root) { return IsComplexNode(&root); }
void ShowComplex(TNode& root, std::string& shown) { shown = ComplexText(ValueOf(&root)); }

} // namespace

void RegisterComplexKind()
{
    // Lets a finished expression with a complex root be recognised and shown as text.
    AddValueFamily({&IsComplexRoot, &ShowComplex});
    // Complex parameters, locals and results of subprograms.
    TSlotKindHooks hooks;
    // The object is made without an owning module, as it belongs to a slot.
    hooks.newObject = [] { return static_cast<TModlObj*>(new Compl(nullptr)); };
    hooks.storeValue = [](TModlObj& o, TNode& value) {
        TComplexArithm* a = AsComplex(&value);
        // A value that is not complex leaves the slot as it was.
        if (a) static_cast<Compl&>(o).value = a->ComplexValue();
    };
    hooks.reset = [](TModlObj& o) { static_cast<Compl&>(o).value = TComplexRec{0.0L, 0.0L}; };
    RegisterSlotKind(kKindComplex, hooks);
    // The same letter that Compl::SaveToFile writes; files could not be read back if the two
    // differed.
    RegisterObjectTag('c', []() -> TModlObj* { return new Compl(); });
}

// Ties the action names to their builders. A further function of one complex argument needs a
// CplFunction and an entry here, since FunctionAction supplies the child test, the node and the
// fault check.
TActionTable ComplexActions()
{
    return {
        {"FSubpCompl", &FSubpComplAction},
        {"FCCmplx", &FCCmplxAction},
        {"CheckCompl", &CheckComplAction},
        // complex parameters and locals are complex variables of their frames
        {"ComplSubpElem", &CheckComplAction},
        {"CheckComplType", &CheckComplTypeAction},
        {"FEqCmplx", &FEqCmplxAction},
        {"PiCpl", &PiCplAction},
        {"ICpl", &ICplAction},
        {"ReCpl", &RealOfComplex<TReCpl>},
        {"ImCpl", &RealOfComplex<TImCpl>},
        {"ArgCpl", &RealOfComplex<TArgCpl>},
        {"ModCpl", &RealOfComplex<TModCpl>},
        {"NewCpl", &NewCplAction},
        {"AddCpl", &ComplexOperation<TAddCpl>},
        {"MultCpl", &ComplexOperation<TMultCpl>},
        {"ConjCpl", &FunctionAction<ComplexConj>},
        {"MinusCpl", &FunctionAction<Negated>},
        {"LnCpl", &FunctionAction<ComplexLn>},
        {"PowerCpl", &PowerCplAction},
        {"ExpCpl", &FunctionAction<ComplexExp>},
        {"SinCpl", &FunctionAction<ComplexSin>},
        {"CosCpl", &FunctionAction<ComplexCos>},
        {"TgCpl", &FunctionAction<ComplexTan>},
        {"CtgCpl", &FunctionAction<ComplexCot>},
        {"ArctanCpl", &FunctionAction<ComplexArcTan>},
        {"ArcsinCpl", &FunctionAction<ComplexArcSin>},
        {"ArccosCpl", &FunctionAction<ComplexArcCos>},
        {"ArcctgCpl", &FunctionAction<ArcCot>},
        {"ShCpl", &FunctionAction<ComplexSinh>},
        {"ChCpl", &FunctionAction<ComplexCosh>},
        {"ThCpl", &FunctionAction<ComplexTanh>},
        {"CthCpl", &FunctionAction<ComplexCoth>},
        {"LgCpl", &FunctionAction<ComplexLog10>},
        {"Lg2Cpl", &FunctionAction<ComplexLog2>},
        {"LogCpl", &LogCplAction},
        {"SqrCpl", &FunctionAction<Square>},
        {"SqrtCpl", &FunctionAction<Root>},
        {"SetComplex", &SetComplexAction},
        {"ResetComplex", &ResetComplexAction},
        {"CLeftArray", &ArrayElementAction<TCLeftArrayNode>},
        {"CLeftArrayElement", &ArrayElementAction<TCLeftArrayElementNode>},
    };
}

} // namespace kv
