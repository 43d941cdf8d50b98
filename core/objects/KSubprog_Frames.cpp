// Frames and slots: the kinds whose classes live outside the core, the
// stand-in objects of entries, call frames, and the nodes that reach the
// slots of the running call.
#include "core/objects/KSubprogParts.h"

#include <map>
#include <memory>

#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/objects/KRecord.h"
#include "core/errors/KStackGuard.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

// Built on first use, so a kind registered while another source file's statics are being
// initialised already finds the map constructed.
std::map<int, TSlotKindHooks>& SlotKinds()
{
    static std::map<int, TSlotKindHooks> kinds;
    return kinds;
}

} // namespace

// The pointer goes straight into the map. std::map does not move its elements, so it stays valid
// when further kinds are registered, and nullptr means nobody registered this kind.
const TSlotKindHooks* HooksOf(int kind)
{
    auto it = SlotKinds().find(kind);
    return it == SlotKinds().end() ? nullptr : &it->second;
}

// A second registration for the same kind replaces the first one.
void RegisterSlotKind(int kind, TSlotKindHooks hooks) { SlotKinds()[kind] = std::move(hooks); }

// The stand-in object of an entry of this kind (nullptr when its slot
// holds none).
TModlObj* NewProto(int kind, TModlObj* typeRef)
{
    TInterpreter& kv = Kv();
    const TValueKindTraits& traits = KindTraits(kind);
    // Array kinds are settled before the switch, by reference or local alike: kind 8 has arrayKind
    // 1, so it gets a string array with an empty shape.
    if (traits.arrayKind != kArrayKindNotFixed) {
        auto* a = new Arrr(nullptr);
        a->SetShape(static_cast<uint8_t>(traits.arrayKind), {}, {});
        return a;
    }
    switch (kind) {
    case kKindBooleanRef:
    case kKindBoolean: {
        auto* b = new BoolVrbl(nullptr);
        b->type = kv.BooleanType;
        b->item = kv.FalseItem;
        return b;
    }
    case kKindTableRef:
    case kKindTable: return new Tabl(nullptr);
    case kKindComplexRef:
    case kKindComplex:
        // Both complex kinds look under kKindComplex, so hooks stored under kKindComplexRef would
        // not be found here.
        if (const TSlotKindHooks* h = HooksOf(kKindComplex)) return h->newObject();
        return nullptr;
    case kKindCommand: return new Cmd(nullptr);
    case kKindNamedType:
    case kKindEnumeration:
    case kKindRecord:
        if (auto* e = dynamic_cast<Enum*>(typeRef)) {
            auto* v = new EnumVrbl(nullptr);
            v->type = e;
            v->item = e->Item(0);
            return v;
        }
        // The typeid test accepts exactly Rec. The cast alone would also let classes derived from
        // it through, and they would get a RecVar.
        if (auto* r = dynamic_cast<Rec*>(typeRef); r && typeid(*r) == typeid(Rec)) {
            auto* v = new RecVar(nullptr);
            v->Type = r;
            v->Fields()->Assign(*r->Fields());
            return v;
        }
        return nullptr;
    default: return nullptr;
    }
}

// Resets an in-frame object to its stand-in's value.
void ResetObject(TModlObj& obj, const SubPrgVar& e)
{
    if (!e.Proto) return;
    if (auto* a = dynamic_cast<Arrr*>(&obj)) {
        a->Clear();
        return;
    }
    if (e.Kind == kKindComplexRef || e.Kind == kKindComplex) {
        // With no hooks registered the object stays unchanged; the return below keeps it away from
        // the general Assign.
        if (const TSlotKindHooks* h = HooksOf(kKindComplex)) h->reset(obj);
        return;
    }
    obj.Assign(*e.Proto);
}

// ---- frames

TFrame::TFrame(Subprog* s, int n)
    : owner(s), slots(static_cast<size_t>(n > 0 ? n : 0)), base(slots.data()), count(slots.size())
{
}

TFrame::~TFrame()
{
    // The frame owns the slot objects but not the arguments the slots refer to, so only obj is
    // deleted.
    for (TFrameSlot& s : slots) delete s.obj;
}

TFrame* AllocFrame(Subprog& s)
{
    // Held by unique_ptr until the end: if a Clone throws, the frame's destructor deletes the
    // copies made so far. The caller owns the released frame.
    auto f = std::make_unique<TFrame>(&s, s.SlotCount);
    for (SubPrgVar* e : s.ObjectEntries) {
        // A skipped entry gets no object, and TSlotObjNode::GetRef raises kErrNoAddress for a
        // by-value slot without one.
        if (!e->IsDefined() || e->Slot < 0 || static_cast<size_t>(e->Slot) >= f->slots.size()) continue;
        f->slots[static_cast<size_t>(e->Slot)].obj = e->Proto->Clone(nullptr);
    }
    return f.release();
}

void Subprog::FreeFrames()
{
    // A frame must not be both the spare one and in the pool, or it would be deleted twice.
    // Resetting both makes a repeated call harmless.
    delete SpareFrame;
    SpareFrame = nullptr;
    for (TFrame* f : FramePool) delete f;
    FramePool.clear();
}
// ---- access to entries

namespace {

// Runs fn with the frame of a by-reference slot's caller current.
template <class F>
auto InCallerFrame(TFrameSlot& s, F&& fn)
{
    TInterpreter& kv = Kv();
    TFrame* saved = kv.CurrentFrame;
    kv.CurrentFrame = s.caller;
    // The argument was written in the caller, so its slot numbers count in the caller's frame. The
    // destructor puts the callee's frame back after fn has produced its result, and also when fn
    // raises. References passed on through several calls nest: each level switches one frame
    // further out and unwinds in reverse.
    struct TBack {
        TInterpreter& kv;
        TFrame* f;
        ~TBack() { kv.CurrentFrame = f; }
    } back{kv, saved};
    return fn();
}

void* ReferencedCell(const TNode& node, TFrameSlot& s)
{
    if (!s.arg) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    // An array element keeps the position it had at the call.
    if (s.element > 0)
        if (auto* fixed = dynamic_cast<TFixableElement*>(s.arg))
            return InCallerFrame(s, [&] { return fixed->RefAt(s.element); });
    // Reached when no element was fixed or the argument is not a fixable one; its address is then
    // worked out anew at each access.
    return InCallerFrame(s, [&] { return s.arg->GetRef(); });
}

} // namespace

TSlotObjNode::TSlotObjNode(const TSource& text, int pos, SubPrgVar& entry)
    : TElementNode(text, pos), entry_(&entry), owner_(SubprogOfModule(entry.Owner()))
{
}

void* TSlotObjNode::GetRef()
{
    TInterpreter& kv = Kv();
    // The frame of a running call of the entry's subprogram.
    if (TFrame* f = kv.CurrentFrame; f && f->owner == owner_) {
        // The owner test above matters because a slot number only has meaning in a frame of its
        // own subprogram.
        const int slot = entry_->Slot;
        if (slot < 0 || static_cast<size_t>(slot) >= f->slots.size()) RaiseError(Text(), position_, kErrNoAddress);
        TFrameSlot& s = f->slots[static_cast<size_t>(slot)];
        // Must precede the obj test: a by-reference slot is reached through its argument and needs
        // no object of its own.
        if (IsByReferenceKind(entry_->Kind)) return ReferencedCell(*this, s);
        if (!s.obj) RaiseError(Text(), position_, kErrNoAddress);
        return s.obj;
    }
    // While a body is parsed, the stand-in (nothing for a subprogram).
    if (kv.ParseDepth > 0) return entry_->Proto;
    RaiseError(Text(), position_, kErrNoAddress);
}

// Number and string kinds (0 to 3) get a plain element node, which LocalAccessNode can later wrap;
// it turns down the TSlotObjNode made for the others.
TNode* SubprogEntryNode(const TSource& text, int pos, SubPrgVar& entry)
{
    if (KindTraits(entry.Kind).plainSlot) return new TElementNode(text, pos, &entry);
    return new TSlotObjNode(text, pos, entry);
}

// The slot number is copied here, so the entry must have its slot before the node is built.
// SIZE_MAX lies beyond any frame, which keeps by-reference and slotless entries from passing as a
// directly held value.
TLocalNumNode::TLocalNumNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TRLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == kKindNumberRef),
      valueSlot_(byRef_ || slot_ < 0 ? SIZE_MAX : static_cast<size_t>(slot_))
{
}

// Checks the range but not whose frame is current; the owner test in LocalAccessNode is what ties
// such nodes to the subprogram being parsed.
TFrameSlot& CurrentSlot(const TNode& node, int slot)
{
    TFrame* f = Kv().CurrentFrame;
    if (!f || slot < 0 || static_cast<size_t>(slot) >= f->slots.size()) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    return f->slots[static_cast<size_t>(slot)];
}


void* TLocalNumNode::GetRef()
{
    // For a by-value number the result points into the frame itself, so it must not be kept beyond
    // the frame's life.
    TFrameSlot& s = CurrentSlot(*this, slot_);
    return byRef_ ? ReferencedCell(*this, s) : &s.num;
}

TLocalStrNode::TLocalStrNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TSLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == kKindStringRef),
      valueSlot_(byRef_ || slot_ < 0 ? SIZE_MAX : static_cast<size_t>(slot_))
{
}

void* TLocalStrNode::GetRef()
{
    TFrameSlot& s = CurrentSlot(*this, slot_);
    return byRef_ ? ReferencedCell(*this, s) : &s.str;
}

// Returning nullptr means the child is not a local number or string of the wanted sort. With
// wantString, an entry of kind 3 gives a TLocalStrNode, while kind 1 gives nullptr.
TNode* LocalAccessNode(const TSource& text, TNode** ch, int n, const TGrammarParam& p, bool wantString)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0]) || dynamic_cast<TSlotObjNode*>(ch[0])) return nullptr;
    auto* v = dynamic_cast<SubPrgVar*>(e->DefinedObject());
    if (!v) return nullptr;
    // Only the entries of the subprogram being parsed are reachable (also
    // from a module block inside its body).
    if (v->Owner() != Kv().CurrentModule && v->Owner() != Kv().OuterModule) return nullptr;
    if (wantString) {
        if (v->Kind != kKindStringRef && v->Kind != kKindString) return nullptr;
        return new TLocalStrNode(text, ch[0]->Position(), ch, n, p, *v);
    }
    if (v->Kind != kKindNumberRef && v->Kind != kKindNumber) return nullptr;
    return new TLocalNumNode(text, ch[0]->Position(), ch, n, p, *v);
}
} // namespace kv
