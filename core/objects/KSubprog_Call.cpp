// Calls: binding the arguments into a frame, running the body, the call
// nodes of every result kind and the call actions.
#include "core/objects/KSubprogParts.h"

#include <memory>

#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/nodes/KOperands.h"
#include "core/objects/KRecord.h"
#include "core/errors/KStackGuard.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"

namespace kv {

// ---- calls

ProcType* SignatureOf(TNode* n)
{
    if (auto* sp = dynamic_cast<TSlotObjNode*>(n)) {
        const SubPrgVar& e = sp->Entry();
        auto* t = dynamic_cast<ProcType*>(e.TypeRef);
        if (KindTraits(e.Kind).nestedHeading || (e.Kind == kKindNamedType && t)) {
            if (t && !t->Compiled && t->Owner()) CompileProcType(*t);
            return t;
        }
        return nullptr;
    }
    auto* el = dynamic_cast<TElementNode*>(n);
    if (!el || dynamic_cast<TModlNode*>(n)) return nullptr;
    auto* s = dynamic_cast<Subprog*>(static_cast<TModlObj*>(el->GetRef()));
    return s ? s->Heading : nullptr;
}

namespace {

// The callee of a call action: an element of a subprogram (compiled first
// when it was loaded) or a procedural parameter.
bool IsCallee(TNode* c)
{
    if (dynamic_cast<TSlotObjNode*>(c)) return SignatureOf(c) != nullptr;
    auto* e = dynamic_cast<TElementNode*>(c);
    if (!e || dynamic_cast<TModlNode*>(c)) return false;
    return dynamic_cast<Subprog*>(e->Object()) != nullptr;
}

// Compiles a subprogram loaded from a file before a call to it is built.
void Prepare(Subprog& s)
{
    if (s.Body || s.Compiling || s.Text.empty()) return;
    try {
        CompileSubprog(s);
    } catch (const EKivrelError&) {
        throw ENestedParseAbort();
    }
}

// The node that gives the object a by-reference argument stands for.
TNode* ObjectNodeOf(TNode* a)
{
    if (dynamic_cast<TElementNode*>(a)) return a;
    if (a->Count() > 0 && dynamic_cast<TElementNode*>(a->Child(0))) return a->Child(0);
    return a;
}

void ResetResult(const SubPrgVar& e, TFrameSlot& s)
{
    switch (e.Kind) {
    case kKindNumber: s.num = 0.0L; break;
    case kKindString: s.str.clear(); break;
    default:
        if (s.obj) ResetObject(*s.obj, e);
        break;
    }
}

// Stores a by-value argument into its slot (call: for the error position).
void StoreValue(const SubPrgVar& e, TNode& a, TFrameSlot& s, const TNode& call)
{
    TInterpreter& kv = Kv();
    if (KindTraits(e.Kind).holdsObject && !s.obj) RaiseError(call.Text(), call.Position(), kErrNoAddress);
    switch (e.Kind) {
    case kKindNumber: s.num = a.GetNumber(); break;
    case kKindString:
        s.str.clear();
        a.GetString(s.str);
        break;
    case kKindBoolean: static_cast<BoolVrbl*>(s.obj)->item = a.GetBoolean() ? kv.TrueItem : kv.FalseItem; break;
    case kKindComplex:
        if (const TSlotKindHooks* h = HooksOf(kKindComplex)) h->storeValue(*s.obj, a);
        break;
    case kKindEnumeration: {
        auto* v = static_cast<EnumVrbl*>(s.obj);
        EnumItm* item = static_cast<TEVRightNode&>(a).GetItem();
        auto* type = dynamic_cast<Enum*>(e.TypeRef);
        if (item && type && item->Owner() != type->Owner()) {
            EnumItm* same = type->ItemByName(item->Name());
            if (same) item = same;
        }
        v->type = type;
        v->item = item;
        break;
    }
    case kKindRecord: {
        auto* target = static_cast<RecVar*>(s.obj);
        auto& src = static_cast<TRecLeftVrbl&>(a);
        src.CopyInto(*target);
        break;
    }
    default: break;
    }
}

void BindArguments(Subprog& s, TFrame& f, TNode& call)
{
    TInterpreter& kv = Kv();
    if (s.ResultEntry && !f.slots.empty()) ResetResult(*s.ResultEntry, f.slots[0]);
    const int n = call.Count() - 1;
    if (n != static_cast<int>(s.ArgEntries.size())) RaiseError(call.Text(), call.Position(), kErrOpenParenExpected);
    for (int i = 0; i < n; ++i) {
        SubPrgVar& e = *s.ArgEntries[static_cast<size_t>(i)];
        TFrameSlot& slot = f.slots[static_cast<size_t>(e.Slot)];
        TNode* a = call.Child(i + 1);
        if (IsByReferenceKind(e.Kind)) {
            // Numbers, strings and complex numbers are reached through the
            // argument's own access; the other kinds through its object.
            slot.arg = KindTraits(e.Kind).valueCell ? a : ObjectNodeOf(a);
            slot.caller = kv.CurrentFrame;
            // An array element is fixed now, from the indices' values at the call.
            auto* fixed = dynamic_cast<TFixableElement*>(a);
            slot.element = fixed ? fixed->FlatIndexNow() : 0;
            continue;
        }
        ++s.ActiveCount;
        struct TBack {
            Subprog& s;
            ~TBack() { --s.ActiveCount; }
        } back{s};
        StoreValue(e, *a, slot, call);
    }
}

} // namespace

void RunSubprogCall(TNode& node, int& depth, const std::function<void(TFrame&)>& deliver, long double* value)
{
    TInterpreter& kv = Kv();
    if (depth > kv.MaxRecursionDepth) {
        kv.Err.RangeLow = kv.MaxRecursionDepth;
        RaiseError(node.Text(), node.Position(), kErrRecursion);
    }
    TNestedCall call(node.Text(), node.Position(), true);
    auto* callee = static_cast<TModlObj*>(node.Child(0)->GetRef());
    if (!callee || typeid(*callee) != typeid(Subprog)) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    auto* s = static_cast<Subprog*>(callee);
    if (!s->Body) {
        CompileSubprog(*s);
        if (kv.Err.ErrorPos > 0) RaisePending();
        if (!s->Body || !s->Heading) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    }
    TFrame* callerFrame = kv.CurrentFrame;
    const bool spare = s->ActiveCount <= 0 && s->SpareFrame;
    TFrame* frame;
    if (spare) {
        frame = s->SpareFrame;
    } else if (!s->FramePool.empty()) {
        frame = s->FramePool.back();
        s->FramePool.pop_back();
    } else {
        frame = AllocFrame(*s);
    }
    struct TRelease {
        TInterpreter& kv;
        Subprog* s;
        TFrame* frame;
        TFrame* caller;
        bool spare;
        ~TRelease()
        {
            // A frame keeps its slots for the next call, except for strings;
            // the frames of recursive calls are kept for the next ones.
            const bool kept = (spare && s->SpareFrame == frame) || (!spare && s->FramePool.size() < 64);
            if (kept) {
                for (TFrameSlot& sl : frame->slots) {
                    sl.str.clear();
                    sl.arg = nullptr;
                    sl.caller = nullptr;
                }
                if (!spare) s->FramePool.push_back(frame);
            } else if (!spare) {
                delete frame;
            }
            kv.CurrentFrame = caller;
        }
    } release{kv, s, frame, callerFrame, spare};
    BindArguments(*s, *frame, node);
    Modl* savedModule = kv.CurrentModule;
    kv.CurrentFrame = frame;
    kv.CurrentModule = s->Locals();
    ++depth;
    ++s->ActiveCount;
    struct TBack {
        TInterpreter& kv;
        Modl* m;
        int& depth;
        Subprog* s;
        ~TBack()
        {
            kv.CurrentModule = m;
            --depth;
            --s->ActiveCount;
        }
    } back{kv, savedModule, depth, s};
    if (s->Kind() == kSigExpression) {
        // An expression function: its body is the value.
        const long double r = s->Body->GetNumber();
        if (value) *value = r;
        deliver(*frame);
        return;
    }
    try {
        s->Body->Execute();
    } catch (const EReturnSignal&) {
        kv.Err.ErrorPos = 0;
    }
    deliver(*frame);
}

namespace {

// A frame of s for a call while another call of s runs: a kept one, else a new one.
TFrame* ExtraFrame(Subprog& s)
{
    if (s.FramePool.empty()) return AllocFrame(s);
    TFrame* f = s.FramePool.back();
    s.FramePool.pop_back();
    return f;
}

// What a call node keeps: its depth counter, the subprogram that its callee
// (a plain element) stood for at the last call, and the forms of its first
// arguments.
class TCallState {
public:
    explicit TCallState(TNode** ch, int n)
        : element_(ch && ch[0] && typeid(*ch[0]) == typeid(TElementNode) ? static_cast<TElementNode*>(ch[0]) : nullptr)
    {
        for (int i = 1; i < n && i <= kFormed; ++i) {
            arguments_[i - 1] = NumberOperand(ch[i]);
            forms_[i - 1] = FormOf(arguments_[i - 1]);
        }
    }
    // The callee when a call of it may bind its arguments directly: a
    // compiled subprogram whose parameters are all numbers by value.
    Subprog* NumberCallee()
    {
        if (!element_) return nullptr;
        TModlObj* o = element_->DefinedObject();
        if (o != last_) {
            last_ = o && typeid(*o) == typeid(Subprog) ? static_cast<Subprog*>(o) : nullptr;
            if (!last_) return nullptr;
        }
        return last_->Body && last_->NumberArguments ? last_ : nullptr;
    }
    // Stores argument i (0-based; child i + 1 of node) at p.
    void StoreArgument(TNode& node, int i, long double* p) const
    {
        if (i < kFormed) StoreOperand(forms_[i], arguments_[i], p);
        else *p = node.Child(i + 1)->GetNumber();
    }
    int depth = 0;
private:
    static constexpr int kFormed = 4;
    TElementNode* element_;
    Subprog* last_ = nullptr;
    TNode* arguments_[kFormed] = {};
    TNumberForm forms_[kFormed] = {};
};

// The end of a call of a subprogram with number arguments: the frame keeps
// its slots for the next call except for strings; a frame of a recursive
// call is kept for the next ones. The caller's frame is current again.
[[gnu::always_inline]] inline void ReleaseNumberCall(TInterpreter& kv, Subprog& s, TFrame* frame, TFrame* caller, bool spare)
{
    const bool kept = spare ? s.SpareFrame == frame : s.FramePool.size() < 64;
    if (kept) {
        for (int k : s.StringSlots) frame->base[k].str.clear();
        if (!spare) s.FramePool.push_back(frame);
    } else if (!spare) {
        delete frame;
    }
    kv.CurrentFrame = caller;
}

[[gnu::noinline]] void ReleaseNumberCallAfterFault(TInterpreter& kv, Subprog& s, TFrame* frame, TFrame* caller,
                                                   bool spare)
{
    ReleaseNumberCall(kv, s, frame, caller, spare);
}

// RunSubprogCall for a subprogram whose parameters are all numbers given by
// value (Subprog::NumberArguments), with the same steps, errors and frames:
// the arguments go straight into their slots. Gives the function's result
// (slot 0), the expression function's value, or 0 for a procedure.
long double RunNumberCall(TNode& node, TCallState& call, Subprog& s)
{
    int& depth = call.depth;
    TInterpreter& kv = Kv();
    if (__builtin_expect(depth > kv.MaxRecursionDepth, 0)) {
        kv.Err.RangeLow = kv.MaxRecursionDepth;
        RaiseError(node.Text(), node.Position(), kErrRecursion);
    }
    // Counted among the nested calls (return ends it; the stack guard names
    // how deep the calls nest).
    TNestedCall nested(node.Text(), node.Position(), true);
    const size_t n = static_cast<size_t>(node.Count() - 1);
    if (__builtin_expect(n != s.ArgumentSlots.size(), 0)) RaiseError(node.Text(), node.Position(), kErrOpenParenExpected);
    TFrame* caller = kv.CurrentFrame;
    const bool spare = s.ActiveCount <= 0 && s.SpareFrame;
    TFrame* frame = spare ? s.SpareFrame : ExtraFrame(s);
    TFrameSlot* slots = frame->base;
    if (s.ResetsResult && frame->count > 0) std::memset(&slots[0].num, 0, 10); // 0

    // A call of s inside an argument takes a frame of its own.
    ++s.ActiveCount;
    try {
        const int* slot = s.ArgumentSlots.data();
        for (size_t i = 0; i < n; ++i) call.StoreArgument(node, static_cast<int>(i), &slots[slot[i]].num);
    } catch (...) {
        --s.ActiveCount;
        ReleaseNumberCallAfterFault(kv, s, frame, caller, spare);
        throw;
    }
    Modl* savedModule = kv.CurrentModule;
    kv.CurrentFrame = frame;
    kv.CurrentModule = s.Locals();
    ++depth;
    long double r = 0.0L;
    try {
        if (s.IsExpression) {
            r = s.Body->GetNumber();
        } else {
            try {
                if (TNode* statement = s.BodyStatement) {
                    // The body's list of imports and one statement, run here.
                    for (int i = 0; i < s.LeadingImports; ++i) TSequenceNode::AfterStatement(kv);
                    statement->Execute();
                    TSequenceNode::AfterStatement(kv);
                } else {
                    s.Body->Execute();
                }
            } catch (const EReturnSignal&) {
                kv.Err.ErrorPos = 0;
            }
            if (frame->count > 0) r = slots[0].num;
        }
    } catch (...) {
        kv.CurrentModule = savedModule;
        --depth;
        --s.ActiveCount;
        ReleaseNumberCallAfterFault(kv, s, frame, caller, spare);
        throw;
    }
    kv.CurrentModule = savedModule;
    --depth;
    --s.ActiveCount;
    ReleaseNumberCall(kv, s, frame, caller, spare);
    return r;
}

class TReturnNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // Outside every command and subprogram there is nothing to return from.
        if (Kv().ReturnableCalls <= 0) {
            Kv().Err.ErrorName = "\"return\"";
            RaiseError(Text(), position_, kErrImpossibleUse);
        }
        RaiseError(Text(), position_, kErrReturn);
    }
};

class TProcCallNode : public TCommandNode {
public:
    TProcCallNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TCommandNode(t, pos, ch, n, p), call_(ch, n)
    {
    }
    void Execute() override
    {
        if (Subprog* s = call_.NumberCallee()) {
            (void)RunNumberCall(*this, call_, *s);
            return;
        }
        RunSubprogCall(*this, call_.depth, [](TFrame&) {});
    }
private:
    TCallState call_;
};

class TFuncNumNode : public TNumericNode {
public:
    TFuncNumNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TNumericNode(t, pos, ch, n, p), call_(ch, n)
    {
    }
    long double GetNumber() override
    {
        if (Subprog* s = call_.NumberCallee()) return RunNumberCall(*this, call_, *s);
        long double r = 0.0L;
        RunSubprogCall(*this, call_.depth, [&](TFrame& f) { r = f.slots.empty() ? 0.0L : f.slots[0].num; });
        return r;
    }
private:
    TCallState call_;
};

class TFuncStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override
    {
        std::string r;
        RunSubprogCall(*this, depth_, [&](TFrame& f) {
            if (!f.slots.empty()) r.swap(f.slots[0].str);
        });
        out.swap(r);
    }
private:
    int depth_ = 0;
};

class TFuncBoolNode : public TBooleanNode {
public:
    using TBooleanNode::TBooleanNode;
    bool GetBoolean() override
    {
        bool r = false;
        RunSubprogCall(*this, depth_, [&](TFrame& f) {
            auto* b = f.slots.empty() ? nullptr : dynamic_cast<BoolVrbl*>(f.slots[0].obj);
            r = b && b->item == Kv().TrueItem;
        });
        return r;
    }
    void* GetRef() override
    {
        result_ = GetBoolean() ? Kv().TrueItem : Kv().FalseItem;
        return &result_;
    }
private:
    int depth_ = 0;
    EnumItm* result_ = nullptr;
};

class TFuncEnumNode : public TEVRightNode {
public:
    using TEVRightNode::TEVRightNode;
    EnumItm* GetItem() override
    {
        EnumItm* r = nullptr;
        RunSubprogCall(*this, depth_, [&](TFrame& f) {
            auto* v = f.slots.empty() ? nullptr : dynamic_cast<EnumVrbl*>(f.slots[0].obj);
            r = v ? v->item : nullptr;
        });
        return r;
    }
    void GetEnumTypes(std::vector<Enum*>& out) override
    {
        ProcType* h = SignatureOf(Child(0));
        out.assign(1, h ? dynamic_cast<Enum*>(h->ResultType) : nullptr);
    }
    void GetString(std::string& out) override
    {
        EnumItm* i = GetItem();
        out = i ? i->Name() : std::string();
    }
private:
    int depth_ = 0;
};

// A record function's call as a record value: each use runs the call and
// keeps a copy of its result.
class TFuncRecNode : public TRecLeftVrbl {
public:
    TFuncRecNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p) : TRecLeftVrbl(t, pos, ch, n, p) {}
    ~TFuncRecNode() override { delete result_; }
    void* GetRef() override
    {
        RunSubprogCall(*this, depth_, [&](TFrame& f) {
            auto* v = f.slots.empty() ? nullptr : dynamic_cast<RecVar*>(f.slots[0].obj);
            if (!v) return;
            if (!result_) result_ = new RecVar(nullptr);
            result_->Assign(*v);
        });
        if (!result_) RaiseError(Text(), position_, kErrNoAddress);
        return result_;
    }
    void GetString(std::string& out) override { Child(0)->GetString(out); }
    Rec* GetType() override
    {
        ProcType* h = SignatureOf(Child(0));
        return h ? dynamic_cast<Rec*>(h->ResultType) : nullptr;
    }
private:
    int depth_ = 0;
    RecVar* result_ = nullptr;
};

} // namespace

namespace {

template <class TCall>
TNode* BuildCall(const TSource& text, int& pos, TNode** ch, const TGrammarParam& p, const ProcType& h)
{
    std::vector<TNode*> buf = ParseCallArguments(text, pos, ch[0], h);
    return new TCall(text, ch[0]->Position(), buf.data(), static_cast<int>(buf.size()), p);
}

} // namespace

// The heading of the callee child, compiling a loaded subprogram first
// (not the one whose declaration is in progress).
ProcType* CalleeHeading(TNode* c)
{
    if (!IsCallee(c)) return nullptr;
    if (auto* e = dynamic_cast<TElementNode*>(c); e && !dynamic_cast<TSlotObjNode*>(c)) {
        auto* s = static_cast<Subprog*>(e->Object());
        if (s != Kv().CurrentSubprog) Prepare(*s);
    }
    return SignatureOf(c);
}

TNode* CalleeFilter(TNode** ch, int n, int sigKind, int resultKind)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != sigKind) return nullptr;
    if (sigKind != kSigProcedure && h->ResultKind != resultKind) return nullptr;
    return ch[0];
}

// The call of a procedure (a statement) or of a function of numbers,
// strings or booleans, by the TCallForm of the parameter; the arguments are
// parsed here.
TNode* FSubpAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h) return nullptr;
    if (p.value == kCallProcedure) {
        if (h->Sig.Kind != kSigProcedure) return nullptr;
        return BuildCall<TProcCallNode>(text, pos, ch, p, *h);
    }
    const int want = p.value == kCallNumber ? kKindNumber : p.value;
    if (h->Sig.Kind != kSigFunction || h->ResultKind != want) return nullptr;
    switch (p.value) {
    case kCallNumber: return BuildCall<TFuncNumNode>(text, pos, ch, p, *h);
    case kCallString: return BuildCall<TFuncStrNode>(text, pos, ch, p, *h);
    case kCallBoolean: return BuildCall<TFuncBoolNode>(text, pos, ch, p, *h);
    default: return nullptr;
    }
}

TNode* FSubpEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != kSigFunction || h->ResultKind != kKindEnumeration) return nullptr;
    return BuildCall<TFuncEnumNode>(text, pos, ch, p, *h);
}

TNode* FSubpRecAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != kSigFunction || h->ResultKind != kKindRecord) return nullptr;
    return BuildCall<TFuncRecNode>(text, pos, ch, p, *h);
}

// ---- expression functions

namespace {

class TFuncNode : public TNumericNode {
public:
    TFuncNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TNumericNode(t, pos, ch, n, p), call_(ch, n)
    {
    }
    long double GetNumber() override
    {
        if (Subprog* s = call_.NumberCallee()) return RunNumberCall(*this, call_, *s);
        long double r = 0.0L;
        RunSubprogCall(*this, call_.depth, [](TFrame&) {}, &r);
        return r;
    }
private:
    TCallState call_;
};

} // namespace

// The call f(a, b) of an expression function (or of an expression-function
// parameter); one number per parameter.
TNode* FFuncAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != kSigExpression) return nullptr;
    return BuildCall<TFuncNode>(text, pos, ch, p, *h);
}

TNode* ReturnCmdAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam& p)
{
    return new TReturnNode(text, pos - 1, nullptr, 0, p);
}

namespace {

// The predicates on a callee as grammar actions.
template <int SigKind, int ResultKind>
TNode* CalleeFilterAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return CalleeFilter(ch, n, SigKind, ResultKind);
}

// Parameter kSigExpression: an expression function; otherwise a function of
// numbers.
TNode* RFncSubroutineAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam& p)
{
    return CalleeFilter(ch, n, p.value == kSigExpression ? kSigExpression : kSigFunction, kKindNumber);
}

} // namespace

TActionTable SubprogCallActions()
{
    return {
        {"Subroutine", &CalleeFilterAction<kSigProcedure, kKindNumber>},
        {"RFncSubroutine", &RFncSubroutineAction},
        {"SFncSubroutine", &CalleeFilterAction<kSigFunction, kKindString>},
        {"BlFncSubroutine", &CalleeFilterAction<kSigFunction, kKindBoolean>},
        {"CplFncSubroutine", &CalleeFilterAction<kSigFunction, kKindComplex>},
        {"EnFncSubroutine", &CalleeFilterAction<kSigFunction, kKindEnumeration>},
        {"RecFncSubroutine", &CalleeFilterAction<kSigFunction, kKindRecord>},
        // Procedural parameters are callees of their headings for the same
        // filters, and an expression function is one of numbers.
        {"SubrSubpElem", &CalleeFilterAction<kSigProcedure, kKindNumber>},
        {"RFncSubpElem", &CalleeFilterAction<kSigFunction, kKindNumber>},
        {"SFncSubpElem", &CalleeFilterAction<kSigFunction, kKindString>},
        {"BlFncSubpElem", &CalleeFilterAction<kSigFunction, kKindBoolean>},
        {"CplFncSubpElem", &CalleeFilterAction<kSigFunction, kKindComplex>},
        {"EnFncSubpElem", &CalleeFilterAction<kSigFunction, kKindEnumeration>},
        {"RecFncSubpElem", &CalleeFilterAction<kSigFunction, kKindRecord>},
        {"Rfunc", &CalleeFilterAction<kSigExpression, kKindNumber>},
        {"RFuncParameter", &CalleeFilterAction<kSigExpression, kKindNumber>},
        {"FFunc", &FFuncAction},
        {"FSubp", &FSubpAction},
        {"FSubpEnum", &FSubpEnumAction},
        {"FSubpRec", &FSubpRecAction},
        {"ReturnCmd", &ReturnCmdAction},
    };
}

} // namespace kv
