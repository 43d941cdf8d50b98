/*
 * Implements procedural types: objects that carry a declaration text and the parameter signature
 * built from it. The parse actions turn a declaration's nodes into a signature through
 * BuildSignature and SetResultFromNode, then place the type with Modl::Declare. A type that was
 * loaded or assigned has only its text and a bare signature; ProceduralTypeAction compiles that
 * text again, which leads back into FCProcTypeAction for the same object. Parameters are counted
 * from 1, nested procedural types belong to their parameter, and references are held on the
 * modules of the other types until the type is cleared or deactivated.
 */
#include "core/objects/KProcType.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/parse/KExec.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

constexpr uint8_t kTagProcType = 'y';
// A parameter in the stream: at least a string length and a kind byte.
constexpr size_t kMinParamBytes = 5;

// For these kinds TypeRef, when set, is a ProcType made for that one parameter, which is what the
// casts and the deletion below rely on.
bool IsNestedKind(int kind) { return KindTraits(kind).nestedHeading; }

// The groups whose names are always passed by reference: arrays, tables and
// commands (the group's parameter is the kind plus one).
bool IsReferenceOnlyGroup(int g)
{
    const int kind = g - 1;
    return kind == kKindNumberArrayRef || kind == kKindStringArrayRef || kind == kKindTableRef ||
           kind == kKindCommand || kind == kKindComplexArrayRef;
}

TModlObj* RefOf(TNode* n) { return static_cast<TModlObj*>(n->GetRef()); }

// The children of a node as an array, as the actions receive them.
std::vector<TNode*> ChildrenOf(TNode* n)
{
    std::vector<TNode*> ch(static_cast<size_t>(n->Count()));
    for (int i = 0; i < n->Count(); ++i) ch[static_cast<size_t>(i)] = n->Child(i);
    return ch;
}

} // namespace

// ---- ProcType

ProcType::ProcType(Modl* owner) : TModlObj(owner)
{
    // Slot 0 is unused, so 31 parameters fit before AddParam doubles the array to 64.
    Sig.Params.resize(32);
}

ProcType::~ProcType()
{
    ClearParams();
    ReleaseHeldModules();
}

void ProcType::HoldModuleOf(const TModlObj* type)
{
    Modl* m = type ? type->Owner() : nullptr;
    if (!m) return;
    // Counted once per call, even for the same module, with one entry in held_ for each count to
    // be given back.
    m->AddRef();
    held_.push_back(m);
}

void ProcType::ReleaseHeldModules()
{
    // The nested types of procedural parameters hold theirs too.
    const size_t n = std::min(static_cast<size_t>(std::max(Sig.Count, 0)) + 1, Sig.Params.size());
    for (size_t i = 1; i < n; ++i) {
        SgnParameter& p = Sig.Params[i];
        if (IsNestedKind(p.Kind) && p.TypeRef) static_cast<ProcType*>(p.TypeRef)->ReleaseHeldModules();
    }
    std::vector<Modl*> held;
    // The list is emptied before the releases, because ReleaseRef may free a module and deactivate
    // its objects. A call that comes back here then finds nothing to give back twice.
    held.swap(held_);
    for (Modl* m : held) m->ReleaseRef();
}

// A type whose parameter type is in its own module holds a reference on that module, which would
// otherwise never reach a count of zero. The parameters themselves stay, so the signature can
// still be compared when the undefined object is a candidate for reuse.
void ProcType::Deactivate()
{
    ReleaseHeldModules();
    TModlObj::Deactivate();
}

void ProcType::ClearParams()
{
    const size_t n = std::min(static_cast<size_t>(std::max(Sig.Count, 0)) + 1, Sig.Params.size());
    for (size_t i = 1; i < n; ++i) {
        SgnParameter& p = Sig.Params[i];
        // Only a nested type without an owner belongs to this parameter. One with an owner is
        // freed by its module.
        if (IsNestedKind(p.Kind) && p.TypeRef && !p.TypeRef->Owner()) delete p.TypeRef;
        p = SgnParameter();
    }
    Sig.Count = 0;
    // The count is 0 by now, so only this type's own list is left; the deleted nested types gave
    // back theirs in their destructors. The hold for the result type goes too, so a result has to
    // be set after clearing, not before.
    ReleaseHeldModules();
}

SgnParameter& ProcType::AddParam(const std::string& name, int kind, TModlObj* typeRef)
{
    const size_t next = static_cast<size_t>(Sig.Count) + 1;
    while (next >= Sig.Params.size()) Sig.Params.resize(std::max<size_t>(Sig.Params.size() * 2, 32));
    SgnParameter& p = Sig.Params[next];
    p.Name = name;
    p.Kind = static_cast<uint8_t>(kind);
    p.TypeRef = typeRef;
    // A nested type is owned rather than referenced, so no module is held for it. Its own
    // parameters hold what they need.
    if (!IsNestedKind(kind)) HoldModuleOf(typeRef);
    Sig.Count = static_cast<int32_t>(next);
    return p;
}

void ProcType::CopyFrom(const ProcType& src)
{
    // The source must be another object, or its parameters would be gone before they are copied;
    // Assign checks this.
    ClearParams();
    Text = src.Text;
    HasWords = src.HasWords;
    Sig.Kind = src.Sig.Kind;
    ResultKind = src.ResultKind;
    for (int32_t i = 1; i <= src.Sig.Count; ++i) {
        const SgnParameter& p = src.Param(i);
        TModlObj* ref = p.TypeRef;
        // Cloning without an owner makes the copy the property of the new parameter, and repeats
        // for types nested deeper. Other types are shared, and AddParam holds their modules.
        if (IsNestedKind(p.Kind) && ref) ref = ref->Clone(nullptr);
        AddParam(p.Name, p.Kind, ref);
    }
}

void ProcType::Assign(const TModlObj& src)
{
    if (typeid(src) != typeid(ProcType)) return;
    if (&src != this) {
        // The nested types are copied, not taken over: the source keeps a
        // complete parameter list of its own.
        CopyFrom(static_cast<const ProcType&>(src));
        // The result type belongs to the compiled text; the new text is
        // compiled again before its first use.
        ResultType = nullptr;
        Compiled = false;
    }
    TModlObj::Assign(src);
}

TModlObj* ProcType::Clone(Modl* owner) const
{
    auto* c = new ProcType(owner);
    CloneBaseInto(*c);
    c->CopyFrom(*this);
    return c;
}

// Modl::Declare asks this as well: a new declaration takes over an old object only if the
// signature and result kind are equal. One with a different signature gets an object of its own,
// and the old one stays undefined.
int ProcType::ResolutionCheck(const TModlObj& found) const
{
    if (typeid(found) != typeid(ProcType)) return kErrElementType;
    const auto& f = static_cast<const ProcType&>(found);
    return CompareSignatures(Sig, f.Sig) == 0 && ResultKind == f.ResultKind ? 0 : kErrElementType;
}

void ProcType::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, kTagProcType);
    TModlObj::SaveToFile(w);
    WriteString(w, Text);
    WriteFlag(w, HasWords ? 1 : 0);
    WriteByte(w, Sig.Kind);
    WriteByte(w, ResultKind);
    // The type references of ordinary parameters are not written. Loading leaves them empty and
    // marks the type uncompiled, so they come back when the text is compiled.
    WriteInt(w, Sig.Count);
    for (int32_t i = 1; i <= Sig.Count; ++i) {
        const SgnParameter& p = Param(i);
        WriteString(w, p.Name);
        WriteByte(w, p.Kind);
        if (!IsNestedKind(p.Kind)) continue;
        if (p.TypeRef) {
            p.TypeRef->SaveToFile(w);
        } else {
            // A procedural parameter always has a record of its own.
            ProcType empty;
            empty.SetName(p.Name);
            empty.SaveToFile(w);
        }
    }
}

void ProcType::LoadFromBuffer(TLoadBuffer& b) { LoadFields(b, 1); }

void ProcType::LoadFields(TLoadBuffer& b, int depth)
{
    // Nested records are read by recursion, and this bound keeps a damaged file from exhausting
    // the stack.
    if (depth > kMaxLoadDepth) throw EInOutError();
    TModlObj::LoadFromBuffer(b);
    ClearParams();
    ResultType = nullptr;
    Compiled = false;
    Compiling = false;
    Text = b.ReadString();
    HasWords = b.ReadFlag() != 0;
    Sig.Kind = b.ReadByte();
    ResultKind = b.ReadByte();
    const int32_t count = b.ReadInt();
    b.CheckCount(count, kMinParamBytes);
    for (int32_t i = 0; i < count; ++i) {
        std::string name = b.ReadString();
        const uint8_t kind = b.ReadByte();
        // Checked before IsNestedKind looks up the traits of the kind.
        if (kind > kMaxValueKind) throw EInOutError();
        if (!IsNestedKind(kind)) {
            AddParam(name, kind);
            continue;
        }
        (void)b.ReadByte(); // the nested record's tag
        // Held by a smart pointer while it is read, so a damaged record frees it on the way out.
        // AddParam takes it over once it is complete.
        auto nested = std::make_unique<ProcType>(nullptr);
        nested->LoadFields(b, depth + 1);
        AddParam(name, kind, nested.release());
    }
}

// ---- signatures

void BuildSignature(ProcType& t, TNode** ch, int first, int last)
{
    for (int gi = first; gi < last; ++gi) {
        TNode* group = ch[gi];
        if (!group || group->Count() < 1) continue;
        const int g = group->Param().value;
        switch (g) {
        case kGroupWord:
            t.AddParam(group->Child(0)->StringValue(), kKindWord);
            t.HasWords = true;
            continue;
        case kGroupProcedure:
        case kGroupFunction:
        case kGroupExpression: {
            const std::string name = group->Child(0)->StringValue();
            auto nested = std::make_unique<ProcType>(nullptr);
            nested->SetName(name);
            // The offset from the procedure group selects the signature kind, and further down the
            // parameter kind. This needs procedure, function and expression to stand in the same
            // order in all three sets of constants.
            nested->Sig.Kind = static_cast<uint8_t>(g - kGroupProcedure + kSigProcedure);
            std::vector<TNode*> kids = ChildrenOf(group);
            const int n = static_cast<int>(kids.size());
            if (g == kGroupProcedure) {
                BuildSignature(*nested, kids.data(), 1, n);
            } else if (n >= 2) {
                // The first child is the name and the last one the result. With four children the
                // groups are at 1 and 2 and the result at 3.
                BuildSignature(*nested, kids.data(), 1, n - 1);
                SetResultFromNode(*nested, kids[static_cast<size_t>(n - 1)]);
            }
            t.AddParam(name, g - kGroupProcedure + kKindProcedure, nested.release());
            continue;
        }
        default:
            break;
        }
        TNode* names = group->Child(0);
        TModlObj* typeRef = nullptr;
        bool typeRefRead = false;
        // The type child is read at most once per group and only when a name needs it. All names
        // of the group then share the same type.
        auto namedType = [&]() {
            if (!typeRefRead && group->Count() > 1) typeRef = RefOf(group->Child(1));
            typeRefRead = true;
            return typeRef;
        };
        for (int i = 0; i < names->Count(); ++i) {
            TNode* nameNode = names->Child(i);
            const bool byRef = nameNode->Param().value == kNameByReference;
            int kind;
            TModlObj* ref = nullptr;
            if (g == kGroupRecord) {
                kind = byRef ? kKindNamedType : kKindRecord;
                ref = namedType();
            } else if (IsReferenceOnlyGroup(g)) {
                kind = g - 1;
            } else {
                // A kind by reference is one below its kind by value, and the group carries the
                // latter. For a group of 5, a marked name gets kind 4 and a plain one 5.
                kind = g - (byRef ? 1 : 0);
                if (kind == kKindNamedType || kind == kKindEnumeration) {
                    ref = namedType();
                    // The name of a procedural type gives the named-type kind even where the
                    // parameter is not marked as a reference.
                    if (ref && typeid(*ref) == typeid(ProcType)) kind = kKindNamedType;
                }
            }
            // A name of the list is the name itself or a mark around it.
            TNode* named = nameNode->Count() > 0 ? nameNode->Child(0) : nameNode;
            t.AddParam(named->StringValue(), kind, ref);
        }
    }
}

void SetResultFromNode(ProcType& t, TNode* result)
{
    // The node carries the kind plus one, so a value of 3 means kind 2.
    t.ResultKind = static_cast<uint8_t>(result->Param().value - 1);
    t.ResultType = nullptr;
    if (KindTraits(t.ResultKind).namedType && result->Count() > 0) {
        t.ResultType = RefOf(result->Child(0));
        t.HoldModuleOf(t.ResultType);
    }
}

// Gives 0 for equal signatures, 255 for different counts, and otherwise a code from the first
// parameter that differs. Kinds 2, 4 against 2, 3 give 5, the first signature's kind plus one.
// Names matter only for words, and which type a named-type parameter refers to is not compared.
int CompareSignatures(const Signature& a, const Signature& b)
{
    if (a.Count != b.Count) return 255;
    for (int32_t i = 1; i <= a.Count; ++i) {
        const SgnParameter& pa = a.Params[static_cast<size_t>(i)];
        const SgnParameter& pb = b.Params[static_cast<size_t>(i)];
        if (pa.Kind != pb.Kind) return pa.Kind + 1;
        if (pa.Kind == kKindWord && pa.Name != pb.Name) return kKindWord;
        if (!IsNestedKind(pa.Kind)) continue;
        auto* na = dynamic_cast<const ProcType*>(pa.TypeRef);
        auto* nb = dynamic_cast<const ProcType*>(pb.TypeRef);
        if (!na || !nb) {
            // Two missing nested types count as equal, one missing as different.
            if (na != nb) return pa.Kind;
            continue;
        }
        if (na->ResultKind != nb->ResultKind || CompareSignatures(na->Sig, nb->Sig) != 0) return pa.Kind;
    }
    return 0;
}

// ---- compiling and declaring

void CompileProcType(ProcType& t)
{
    // A copy, because FCProcTypeAction writes t.Text while this text is being parsed, and the
    // error below still needs the original.
    const std::string text = t.Text;
    if (text.empty()) return;
    TInterpreter& kv = Kv();
    // The type's own module becomes current, so that FCProcTypeAction finds this object under its
    // name.
    TModuleScope scope(t.Owner() ? t.Owner() : kv.CurrentModule);
    t.ClearParams();
    t.Compiled = false;
    // Lets FCProcTypeAction accept the existing name instead of reporting a duplicate, and keeps a
    // type that mentions itself from being compiled again without end. The guard below resets it
    // when an error passes too.
    t.Compiling = true;
    struct TReset {
        ProcType& t;
        ~TReset() { t.Compiling = false; }
    } reset{t};
    // Positions count from 1, so a text of 10 characters taken in full ends at 11. Stopping at 6
    // reports the rest as an error at 5.
    const int pos = CompileDeclarationText(text);
    // At the last position reached; a text of which nothing was taken has
    // its error at 1, so that it stays pending.
    if (pos <= static_cast<int>(text.size())) RaiseError(text, std::max(pos - 1, 1), kErrLeftOver);
}

TNode* FCProcTypeAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int kind = p.value;
    // A procedure needs only its name; the other kinds need a result node as well.
    if (n < 1 || (kind != kSigProcedure && n < 2)) return nullptr;
    TInterpreter& kv = Kv();
    TVarDefinitionScope scope;
    const std::string name = ch[0]->StringValue();
    const int from = ch[0]->Position();
    TModlObj* defined = DefinedByName(kv.CurrentModule, name);
    TModlObj* sys = kv.SystemModule != kv.CurrentModule ? DefinedByName(kv.SystemModule, name) : nullptr;
    // Owns the new type until Declare takes it, so an error while the signature is built frees it.
    std::unique_ptr<ProcType> created;
    ProcType* t;
    if (!defined && !sys) {
        created = std::make_unique<ProcType>(nullptr);
        created->SetName(name);
        t = created.get();
    } else {
        // When there is no system object of this name, defined is set, as the first branch handled
        // the case of neither.
        if (sys || typeid(*defined) != typeid(ProcType) || !static_cast<ProcType*>(defined)->Compiling) {
            kv.Err.ErrorName = name;
            RaiseError(*text, from, kErrDuplicateName);
        }
        t = static_cast<ProcType*>(defined);
    }
    t->Sig.Kind = static_cast<uint8_t>(kind);
    // The leading keyword makes the stored text a complete declaration that CompileProcType can
    // parse by itself.
    t->Text = "type " + DeclarationText(text, from, pos);
    t->ClearParams();
    if (kind == kSigProcedure) {
        BuildSignature(*t, ch, 1, n);
    } else {
        BuildSignature(*t, ch, 1, n - 1);
        SetResultFromNode(*t, ch[n - 1]);
    }
    t->Compiled = true;
    if (created) {
        // Read before Declare, which frees the new object when it reuses an old one.
        TModlObj* rt = t->ResultType;
        // A re-used undefined namesake takes the new value but not the
        // result type: that is known here already.
        auto* placed = static_cast<ProcType*>(kv.CurrentModule->Declare(created.release()));
        if (placed->ResultType != rt) {
            placed->ResultType = rt;
            placed->HoldModuleOf(rt);
        }
        placed->Compiled = true;
    }
    return new TNode(text, pos, ch, n, p);
}

TNode* ProceduralTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    TModlObj* o = DenotedObject(ch[0]);
    if (!o || typeid(*o) != typeid(ProcType)) return nullptr;
    auto* t = static_cast<ProcType*>(o);
    // A type in the middle of its own compilation is accepted as it is, which ends the recursion
    // of a type that refers to itself.
    if (!t->Compiled && !t->Compiling) {
        try {
            CompileProcType(*t);
        } catch (const EKivrelError&) {
            // Keep the record of the parse of the type's own text.
            throw ENestedParseAbort();
        }
    }
    // The child stands for the whole rule, so no node is put around it.
    return ch[0];
}

void RegisterProcTypeRecords()
{
    // Made without an owner, the state Modl::Declare expects of a new object.
    RegisterObjectTag(kTagProcType, []() -> TModlObj* { return new ProcType(nullptr); });
}

TActionTable ProcTypeActions()
{
    return {
        {"FCProcType", &FCProcTypeAction},
        {"ProceduralType", &ProceduralTypeAction},
    };
}

} // namespace kv
