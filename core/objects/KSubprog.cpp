#include "core/objects/KSubprog.h"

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

std::map<int, TSlotKindHooks>& SlotKinds()
{
    static std::map<int, TSlotKindHooks> kinds;
    return kinds;
}

const TSlotKindHooks* HooksOf(int kind)
{
    auto it = SlotKinds().find(kind);
    return it == SlotKinds().end() ? nullptr : &it->second;
}

// Kinds whose slot holds an object of its own (by value or a local).
bool InFrameObjectKind(int kind)
{
    return kind == 5 || kind == 7 || kind == 9 || kind == 11 || kind == 13 || kind == 21 || kind == 23 ||
           kind == 30;
}

std::string NameOf(TNode* n)
{
    TVarDefinitionScope scope;
    return n->StringValue();
}

// An error in an argument list or a declaration: it stays the error of the
// whole parse.
[[noreturn]] void ParseError(const std::string& text, int pos, int code)
{
    SetError(text, pos, code);
    throw EKivrelError("trans");
}

} // namespace

void RegisterSlotKind(int kind, TSlotKindHooks hooks) { SlotKinds()[kind] = std::move(hooks); }

// ---- entries

SubPrgVar::~SubPrgVar()
{
    delete Proto;
    for (Modl* m : held_) m->ReleaseRef();
}

void SubPrgVar::Hold(Modl* m)
{
    if (!m) return;
    m->AddRef();
    held_.push_back(m);
}

TModlObj* SubPrgVar::Clone(Modl* owner) const
{
    auto* v = new SubPrgVar(owner);
    CloneBaseInto(*v);
    v->Kind = Kind;
    v->Slot = Slot;
    return v;
}

int SubPrgVar::ResolutionCheck(const TModlObj& found) const
{
    auto* f = dynamic_cast<const SubPrgVar*>(&found);
    return f && f->Kind == Kind ? 0 : 25;
}

void SubPrgVar::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'p');
    WriteString(w, Name());
    WriteByte(w, static_cast<uint8_t>(Kind));
}

void SubPrgVar::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    Kind = b.ReadByte();
}

namespace {

// The stand-in object of an entry of this kind (nullptr when its slot
// holds none).
TModlObj* NewProto(int kind, TModlObj* typeRef)
{
    TInterpreter& kv = Kv();
    switch (kind) {
    case 4:
    case 5: {
        auto* b = new BoolVrbl(nullptr);
        b->type = kv.BooleanType;
        b->item = kv.FalseItem;
        return b;
    }
    case 6:
    case 7:
    case 8:
    case 9:
    case 22:
    case 23: {
        auto* a = new Arrr(nullptr);
        const uint8_t ak = kind <= 7 ? kArrNumber : kind <= 9 ? kArrString : kArrComplex;
        a->SetShape(ak, {}, {});
        return a;
    }
    case 10:
    case 11: return new Tabl(nullptr);
    case 12:
    case 13:
        if (const TSlotKindHooks* h = HooksOf(13)) return h->newObject();
        return nullptr;
    case 19: return new Cmd(nullptr);
    case 20:
    case 21:
    case 30:
        if (auto* e = dynamic_cast<Enum*>(typeRef)) {
            auto* v = new EnumVrbl(nullptr);
            v->type = e;
            v->item = e->Item(0);
            return v;
        }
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
    if (e.Kind == 12 || e.Kind == 13) {
        if (const TSlotKindHooks* h = HooksOf(13)) h->reset(obj);
        return;
    }
    obj.Assign(*e.Proto);
}

} // namespace

// ---- frames

TFrame::TFrame(Subprog* s, int n) : owner(s), slots(static_cast<size_t>(n > 0 ? n : 0)) {}

TFrame::~TFrame()
{
    for (TFrameSlot& s : slots) delete s.obj;
}

TFrame* AllocFrame(Subprog& s)
{
    auto f = std::make_unique<TFrame>(&s, s.SlotCount);
    for (SubPrgVar* e : s.ObjectEntries) {
        if (!e->IsDefined() || e->Slot < 0 || static_cast<size_t>(e->Slot) >= f->slots.size()) continue;
        f->slots[static_cast<size_t>(e->Slot)].obj = e->Proto->Clone(nullptr);
    }
    return f.release();
}

void Subprog::FreeFrames()
{
    delete SpareFrame;
    SpareFrame = nullptr;
    for (TFrame* f : FramePool) delete f;
    FramePool.clear();
}

// ---- the subprogram object

Subprog::Subprog(Modl* owner) : TModlObj(owner), locals_(new Modl(this))
{
    locals_->AddRef();
}

Subprog::~Subprog()
{
    FreeFrames();
    delete Body;
    Body = nullptr;
    delete Heading;
    Heading = nullptr;
    ArgEntries.clear();
    locals_->SetOwner(nullptr);
    locals_->Discard();
    locals_->ReleaseRef();
}

void Subprog::Activate()
{
    TModlObj::Activate();
    Compiling = false;
}

void Subprog::Assign(const TModlObj& src)
{
    if (typeid(src) != typeid(Subprog)) return;
    const auto& s = static_cast<const Subprog&>(src);
    Text = s.Text;
    // A copy of the heading: the source stays callable.
    delete Heading;
    Heading = s.Heading ? static_cast<ProcType*>(s.Heading->Clone(nullptr)) : nullptr;
    TModlObj::Assign(src);
}

TModlObj* Subprog::Clone(Modl* owner) const
{
    auto* s = new Subprog(owner);
    CloneBaseInto(*s);
    s->Text = Text;
    s->Heading = Heading ? static_cast<ProcType*>(Heading->Clone(nullptr)) : nullptr;
    s->locals_->SetName(Name());
    return s;
}

int Subprog::ResolutionCheck(const TModlObj& found) const
{
    if (typeid(found) != typeid(Subprog)) return 25;
    const auto& f = static_cast<const Subprog&>(found);
    if (!Heading || !f.Heading) return 0;
    return CompareSignatures(Heading->Sig, f.Heading->Sig) == 0 && Heading->ResultKind == f.Heading->ResultKind ? 0
                                                                                                              : 25;
}

void Subprog::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'r');
    WriteString(w, Name());
    WriteString(w, Text);
    if (Heading) {
        Heading->SaveToFile(w);
    } else {
        ProcType empty;
        empty.SetName(Name());
        empty.SaveToFile(w);
    }
    WriteString(w, locals_->Name());
}

void Subprog::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b); // the name
    Text = b.ReadString();
    b.ReadByte(); // the heading's tag
    auto heading = std::make_unique<ProcType>(nullptr);
    heading->LoadFromBuffer(b);
    delete Heading;
    Heading = heading.release();
    SlotCount = 0;
    ParamEnd = 0;
    locals_->SetName(b.ReadString());
    locals_->SetOwner(this);
}

void Subprog::Deactivate()
{
    if (ActiveCount > 0) {
        Kv().Err.ErrorName = Name();
        RaiseError(std::string(), 1, 104);
    }
    delete Body;
    Body = nullptr;
    ClearEntries();
    if (Heading) Heading->ReleaseHeldModules();
    TModlObj::Deactivate();
}

void Subprog::ClearEntries()
{
    FreeFrames();
    ArgEntries.clear();
    ObjectEntries.clear();
    ResultEntry = nullptr;
    locals_->Clear();
    ParamEnd = 0;
    SlotCount = 0;
}

namespace {

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 128;
}

// Replaces every whole-word occurrence of from by to outside string
// literals, except after "." (fields) and "::" (other modules' names).
std::string RenameWord(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (IsWordChar(c) && (i == 0 || !IsWordChar(text[i - 1]))) {
            size_t j = i;
            while (j < text.size() && IsWordChar(text[j])) ++j;
            const bool qualified = i > 0 && (text[i - 1] == '.' || text[i - 1] == ':');
            if (!qualified && j - i == from.size() && text.compare(i, j - i, from) == 0) out += to;
            else out.append(text, i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

void Subprog::SetName(const std::string& name)
{
    const std::string old = Name();
    if (!Text.empty() && !old.empty()) Text = RenameWord(Text, old, name);
    if (Heading && !Heading->Text.empty() && !old.empty()) Heading->Text = RenameWord(Heading->Text, old, name);
    locals_->SetName(name);
    TModlObj::SetName(name);
}

Subprog* SubprogOfModule(const Modl* m) { return m ? dynamic_cast<Subprog*>(m->Owner()) : nullptr; }

// ---- compilation

void CompileSubprog(Subprog& s)
{
    const std::string text = s.Text;
    if (text.empty()) return;
    TInterpreter& kv = Kv();
    TModuleScope scope(s.Owner());
    s.Compiling = true;
    Subprog* savedSubprog = kv.CurrentSubprog;
    TFrame* savedFrame = kv.CurrentFrame;
    Subprog* savedDeclared = kv.SubprogBeingDeclared;
    Modl* savedOuter = kv.SubprogOuterModule;
    const bool savedGuard = kv.ComplexNameGuard;
    kv.CurrentSubprog = nullptr;
    kv.CurrentFrame = nullptr;
    kv.SubprogBeingDeclared = nullptr;
    struct TReset {
        Subprog& s;
        TInterpreter& kv;
        Subprog* sub;
        TFrame* frame;
        Subprog* declared;
        Modl* outer;
        bool guard;
        ~TReset()
        {
            s.Compiling = false;
            // A declaration that stopped between heading and end.
            if (kv.CurrentSubprog && kv.CurrentSubprog != sub) {
                Subprog* half = kv.CurrentSubprog;
                kv.CurrentSubprog = nullptr;
                try {
                    if (half->ActiveCount <= 0) half->Deactivate();
                } catch (const EKivrelError&) {
                }
            }
            kv.CurrentSubprog = sub;
            kv.CurrentFrame = frame;
            kv.SubprogBeingDeclared = declared;
            kv.SubprogOuterModule = outer;
            kv.ComplexNameGuard = guard;
        }
    } reset{s, kv, savedSubprog, savedFrame, savedDeclared, savedOuter, savedGuard};
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, kv.StartNode("KDeclare")));
    if (kv.Err.ErrorPos > 0) throw EKivrelError();
    root.reset();
    if (pos <= static_cast<int>(text.size())) RaiseError(text, pos - 1, kErrLeftOver);
}

namespace {

// A subprogram of the current module that the declaration of name fills:
// the one being compiled from its own text, an undefined one with an equal
// heading, or a new one. Error 6 for any other defined object.
Subprog* SubprogForHeading(const std::string& name, const ProcType& heading, bool expression,
                           const std::string& source, int pos)
{
    return ObjectForDeclaration<Subprog>(name, source, pos, [&](const Subprog& s) {
        if (!s.Heading) return true;
        const bool sameKind = expression ? s.Heading->Sig.Kind == 3 : s.Heading->ResultKind == heading.ResultKind;
        return sameKind && CompareSignatures(heading.Sig, s.Heading->Sig) == 0;
    });
}

// Adds an entry to the private module of s; slot-holding kinds get the
// next slot.
SubPrgVar* AddEntry(Subprog& s, const std::string& name, int kind, TModlObj* typeRef)
{
    auto* v = new SubPrgVar(s.Locals());
    v->SetName(name);
    v->Kind = kind;
    v->TypeRef = typeRef;
    if (typeRef && kind != 16 && kind != 17 && kind != 18) v->Hold(typeRef->Owner());
    if (kind != 14 && kind != 15) v->Slot = s.SlotCount++;
    v->Proto = NewProto(kind, typeRef);
    if (v->Proto) v->Proto->SetName(name);
    if (v->Proto && InFrameObjectKind(kind) && v->Slot >= 0) s.ObjectEntries.push_back(v);
    return v;
}

SubPrgVar* AddImport(Subprog& s, const std::string& name, TModlObj* target, Modl* module)
{
    SubPrgVar* v = AddEntry(s, name, 15, nullptr);
    v->Target = target;
    v->TargetModule = module;
    v->Hold(target ? target->Owner() : nullptr);
    v->Hold(module);
    return v;
}

// Rejects a local or import name: "result" (15), a system name, an
// imported name or an entry (6).
void CheckLocalName(Subprog& s, const std::string& name, const std::string& text, int pos)
{
    TInterpreter& kv = Kv();
    if (name == "result") {
        kv.Err.ErrorName = name;
        RaiseError(text, pos, 15);
    }
    std::vector<TModlObj*> undefined;
    if (DefinedByName(kv.SystemModule, name) || FindImported(s, name, true) ||
        s.Locals()->FindAllByName(name, undefined)) {
        kv.Err.ErrorName = name;
        RaiseError(text, pos, 6);
    }
}

// The heading's entries: the result, the parameters, the imports of the
// type names it uses.
void DeclareHeadingEntries(Subprog& s, const std::string& text, const std::vector<int>& positions)
{
    TInterpreter& kv = Kv();
    ProcType& h = *s.Heading;
    s.ClearEntries();
    if (h.Sig.Kind == 2) {
        s.ResultEntry = AddEntry(s, "result", h.ResultKind, h.ResultType);
        s.ParamEnd = s.Locals()->Count();
    }
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if (p.Kind == 14) continue;
        std::vector<TModlObj*> undefined;
        if (s.Locals()->FindAllByName(p.Name, undefined) || p.Name == "result") {
            kv.Err.ErrorName = p.Name;
            const int at = static_cast<size_t>(i - 1) < positions.size() ? positions[static_cast<size_t>(i - 1)] : 1;
            RaiseError(text, at, p.Name == "result" ? 15 : 6);
        }
        s.ArgEntries.push_back(AddEntry(s, p.Name, p.Kind, p.TypeRef));
        s.ParamEnd = s.Locals()->Count();
    }
    // The type names of the heading are visible in the body.
    auto importType = [&](TModlObj* t) {
        if (!t || t->Name().empty()) return;
        std::vector<TModlObj*> undefined;
        if (s.Locals()->FindAllByName(t->Name(), undefined)) return;
        AddImport(s, t->Name(), t, nullptr);
    };
    if (h.Sig.Kind == 2 && (h.ResultKind == 21 || h.ResultKind == 30)) importType(h.ResultType);
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if ((p.Kind == 20 || p.Kind == 21 || p.Kind == 30) && p.TypeRef) importType(p.TypeRef);
    }
}

// Makes s the subprogram being declared: its private module becomes current.
void EnterDeclaration(Subprog& s, bool body)
{
    TInterpreter& kv = Kv();
    if (!s.Compiling || kv.SubprogBeingDeclared == nullptr) {
        kv.SubprogBeingDeclared = &s;
        kv.SubprogOuterModule = kv.CurrentModule;
    }
    s.Compiling = true;
    kv.CurrentModule = s.Locals();
    if (body) kv.CurrentSubprog = &s;
}

// The subprogram that a heading declares, with the new heading, its entries
// and its private module current; the old body and frames are gone.
Subprog* InstallHeading(const std::string& name, std::unique_ptr<ProcType> heading, bool expression,
                        const std::string& text, int from, const std::vector<int>& positions)
{
    Subprog* s = SubprogForHeading(name, *heading, expression, text, from);
    delete s->Body;
    s->Body = nullptr;
    delete s->Heading;
    s->Heading = heading.release();
    EnterDeclaration(*s, !expression);
    DeclareHeadingEntries(*s, text, positions);
    return s;
}

} // namespace

// The heading of a procedure (parameter 1) or function (2). Children: the
// name, the parameter groups and, for a function, the result node.
TNode* SubpSignatAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    if (kv.CurrentSubprog || SubprogOfModule(kv.CurrentModule)) return nullptr; // no nesting
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    auto heading = std::make_unique<ProcType>(nullptr);
    heading->Sig.Kind = p.value == 1 ? 1 : 2;
    heading->Text = "type " + name + (p.value == 1 ? "=procedure " : "=function ") + SourceSpan(text, from, pos);
    const int last = p.value == 1 ? n : n - 1;
    if (p.value != 1 && n < 2) return nullptr;
    BuildSignature(*heading, ch, 1, last);
    if (p.value != 1) SetResultFromNode(*heading, ch[n - 1]);
    heading->Compiled = true;
    std::vector<int> positions;
    for (int i = 1; i < last; ++i) {
        // The position of the parameter's name: the first leaf of its group.
        TNode* leaf = ch[i];
        while (leaf->Count() > 0 && leaf->Child(0)) leaf = leaf->Child(0);
        positions.push_back(leaf->Position());
    }
    Subprog* s = InstallHeading(name, std::move(heading), false, *text, from, positions);
    kv.SubprogSavedGuard = kv.ComplexNameGuard;
    kv.ComplexNameGuard = false;
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return new TElementNode(text, from, s);
}

// The heading of an expression function f(x, y)=: children the name, then
// the parameter names.
TNode* FuncSignatAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    if (kv.CurrentSubprog || SubprogOfModule(kv.CurrentModule)) return nullptr;
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    auto heading = std::make_unique<ProcType>(nullptr);
    heading->Sig.Kind = 3;
    heading->ResultKind = 1;
    heading->Text = "type " + name + "=expression " + SourceSpan(text, from, pos);
    std::vector<int> positions;
    for (int i = 1; i < n; ++i) {
        TNode* pn = ch[i]->Count() > 0 ? ch[i]->Child(0) : ch[i];
        heading->AddParam(NameOf(pn), 1);
        positions.push_back(pn->Position());
    }
    heading->Compiled = true;
    Subprog* s = InstallHeading(name, std::move(heading), true, *text, from, positions);
    // An expression function sees its whole module and the project's modules.
    AddImport(*s, "!", nullptr, nullptr);
    AddImport(*s, "@", nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return new TElementNode(text, from, s);
}

// The end of a declaration. Children: the heading, then the body. Stores
// the text and the body and makes the declaring module current again.
TNode* FCSubProgramAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    TInterpreter& kv = Kv();
    auto* head = dynamic_cast<TElementNode*>(ch[0]);
    Subprog* s = head ? dynamic_cast<Subprog*>(head->DefinedObject()) : nullptr;
    if (!s) return nullptr;
    if (s->Kind() != 3) kv.ComplexNameGuard = kv.SubprogSavedGuard;
    kv.CurrentModule = s->Owner();
    if (kv.CurrentSubprog == s) kv.CurrentSubprog = nullptr;
    const int from = ch[0]->Position();
    std::string declaration = DeclarationText(text, from, pos);
    if (s->Kind() == 1) declaration = "procedure " + declaration;
    if (s->Kind() == 2) declaration = "function " + declaration;
    if (kv.SubprogBeingDeclared == s) {
        kv.SubprogBeingDeclared = nullptr;
        kv.SubprogOuterModule = nullptr;
    }
    s->Compiling = false;
    TNode* body = ch[1];
    ch[1] = nullptr;
    s->Text = declaration;
    delete s->Body;
    s->Body = body;
    s->FreeFrames();
    s->SpareFrame = AllocFrame(*s);
    return new TNode(text, pos, ch, 1, p);
}

// ---- imports

TModlObj* FindImported(const Subprog& s, const std::string& name, bool skipEnclosing)
{
    Modl* m = s.Locals();
    for (int64_t i = m->NextDefined(s.ParamEnd); i <= m->Count(); i = m->NextDefined(i)) {
        auto* e = dynamic_cast<SubPrgVar*>(m->GetItem(i));
        if (!e || e->Kind != 15) break;
        if (e->Name() == name) return e->Target ? e->Target->Resolve(std::string(), 1) : nullptr;
        if (!skipEnclosing && e->Name() == "!") return DefinedByName(s.Owner(), name);
    }
    return nullptr;
}

Modl* FindImportedModule(const Subprog& s, const std::string& name)
{
    Modl* m = s.Locals();
    const std::string key = ":" + name;
    for (int64_t i = m->NextDefined(s.ParamEnd); i <= m->Count(); i = m->NextDefined(i)) {
        auto* e = dynamic_cast<SubPrgVar*>(m->GetItem(i));
        if (!e || e->Kind != 15) break;
        if (e->Name() == key) return e->TargetModule;
        if (e->Name() == "@") {
            ProjectModule* pm = FindProjectModule(name);
            return pm ? pm->Module() : nullptr;
        }
    }
    return nullptr;
}

namespace {

// An import as a statement of the body: it acted while it was parsed.
class TImportNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override {}
};

} // namespace

// import NAME (1), import module NAME (2), import module * (3: the
// project's modules), import * (4: the whole enclosing module).
TNode* ImportSubpAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    TInterpreter& kv = Kv();
    Subprog* s = kv.CurrentSubprog;
    if (!s || kv.CurrentModule != s->Locals()) return nullptr;
    const int at = n > 0 ? ch[0]->Position() : pos - 1;
    switch (p.value) {
    case 1: {
        if (n != 1) return nullptr;
        const std::string name = NameOf(ch[0]);
        CheckLocalName(*s, name, *text, at);
        TModlObj* target = DefinedByName(s->Owner(), name);
        if (!target) {
            kv.Err.ErrorName = name;
            RaiseError(*text, at, 8);
        }
        AddImport(*s, name, target, nullptr);
        break;
    }
    case 2: {
        if (n != 1) return nullptr;
        const std::string name = NameOf(ch[0]);
        CheckLocalName(*s, ":" + name, *text, at);
        ProjectModule* pm = FindProjectModule(name);
        if (!pm || !pm->Module()) {
            kv.Err.ErrorName = name;
            RaiseError(*text, at, 8);
        }
        AddImport(*s, ":" + name, nullptr, pm->Module());
        break;
    }
    case 3:
    case 4: {
        const std::string name = p.value == 3 ? "@" : "!";
        std::vector<TModlObj*> undefined;
        if (!s->Locals()->FindAllByName(name, undefined)) AddImport(*s, name, nullptr, nullptr);
        break;
    }
    default: return nullptr;
    }
    return new TImportNode(text, pos, ch, n, p);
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
        const int slot = entry_->Slot;
        if (slot < 0 || static_cast<size_t>(slot) >= f->slots.size()) RaiseError(Text(), position_, kErrNoAddress);
        TFrameSlot& s = f->slots[static_cast<size_t>(slot)];
        if (IsByReferenceKind(entry_->Kind)) return ReferencedCell(*this, s);
        if (!s.obj) RaiseError(Text(), position_, kErrNoAddress);
        return s.obj;
    }
    // While a body is parsed, the stand-in (nothing for a subprogram).
    if (kv.ParseDepth > 0) return entry_->Proto;
    RaiseError(Text(), position_, kErrNoAddress);
}

TNode* SubprogEntryNode(const TSource& text, int pos, SubPrgVar& entry)
{
    if (entry.Kind <= 3) return new TElementNode(text, pos, &entry);
    return new TSlotObjNode(text, pos, entry);
}

TLocalNumNode::TLocalNumNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TRLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == 0)
{
}

namespace {

TFrameSlot& CurrentSlot(const TNode& node, int slot)
{
    TFrame* f = Kv().CurrentFrame;
    if (!f || slot < 0 || static_cast<size_t>(slot) >= f->slots.size()) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    return f->slots[static_cast<size_t>(slot)];
}

} // namespace

void* TLocalNumNode::GetRef()
{
    TFrameSlot& s = CurrentSlot(*this, slot_);
    return byRef_ ? ReferencedCell(*this, s) : &s.num;
}

TLocalStrNode::TLocalStrNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TSLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == 2)
{
}

void* TLocalStrNode::GetRef()
{
    TFrameSlot& s = CurrentSlot(*this, slot_);
    return byRef_ ? ReferencedCell(*this, s) : &s.str;
}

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
        if (v->Kind != 2 && v->Kind != 3) return nullptr;
        return new TLocalStrNode(text, ch[0]->Position(), ch, n, p, *v);
    }
    if (v->Kind != 0 && v->Kind != 1) return nullptr;
    return new TLocalNumNode(text, ch[0]->Position(), ch, n, p, *v);
}

// ---- locals

namespace {

// A local's entry, named by the first child.
SubPrgVar* NewLocal(const TSource& text, TNode* nameNode, int kind, TModlObj* typeRef)
{
    TInterpreter& kv = Kv();
    Subprog* s = kv.CurrentSubprog;
    const std::string name = NameOf(nameNode);
    CheckLocalName(*s, name, *text, nameNode->Position());
    return AddEntry(*s, name, kind, typeRef);
}

bool InBody()
{
    TInterpreter& kv = Kv();
    return kv.CurrentSubprog && kv.CurrentModule == kv.CurrentSubprog->Locals();
}

// Runs on each execution: sets the local's slot from its initial value.
class TLocalInitNode : public TCommandNode {
public:
    TLocalInitNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, SubPrgVar& e)
        : TCommandNode(text, pos, ch, n, p), entry_(&e), slot_(e.Slot), kind_(e.Kind)
    {
    }
    void Execute() override
    {
        TFrameSlot& s = CurrentSlot(*this, slot_);
        if (InFrameObjectKind(kind_) && !s.obj) RaiseError(Text(), position_, kErrNoAddress);
        switch (kind_) {
        case 1: s.num = Child(0)->GetNumber(); break;
        case 3: Child(0)->GetString(s.str); break;
        case 5: static_cast<BoolVrbl*>(s.obj)->item = param_.value == 2 ? Kv().TrueItem : Kv().FalseItem; break;
        case 7:
        case 9:
        case 23:
        case 11:
            ResetObject(*s.obj, *entry_);
            if (Count() > 0) Child(0)->Execute(); // the initial shape
            break;
        case 13:
            if (const TSlotKindHooks* h = HooksOf(13)) h->storeValue(*s.obj, *Child(0));
            break;
        case 21: {
            auto* v = static_cast<EnumVrbl*>(s.obj);
            if (auto* init = dynamic_cast<TEnumVarNode*>(Child(0))) {
                v->item = init->GetInitialItem();
            } else {
                v->item = static_cast<TEVRightNode*>(Child(0))->GetItem();
            }
            break;
        }
        default: break;
        }
    }
private:
    SubPrgVar* entry_;
    int slot_;
    int kind_;
};

} // namespace

namespace {

// The statement of a local with an initial value: the name node ch[0] is
// freed, the value ch[1] becomes the statement's child.
TNode* LocalWithValue(const TSource& text, TNode** ch, const TGrammarParam& p, SubPrgVar& v)
{
    const int from = ch[0]->Position();
    delete ch[0];
    ch[0] = nullptr;
    TNode* value = ch[1];
    ch[1] = nullptr;
    return new TLocalInitNode(text, from, &value, 1, p, v);
}

} // namespace

// local NAME = VALUE; parameter 1 number, 3 string.
TNode* SubpLocalAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !InBody()) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], p.value == 3 ? 3 : 1, nullptr);
    return LocalWithValue(text, ch, p, *v);
}

// local NAME = true (parameter of the second child 2) or false.
TNode* SubpLocalBoolAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1 || !InBody()) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], 5, nullptr);
    TGrammarParam q;
    q.value = n > 1 && ch[1]->Param().value == 2 ? 2 : 1;
    const int from = ch[0]->Position();
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return new TLocalInitNode(text, from, nullptr, 0, q, *v);
}

// local NAME = Array[...] of ...: parameter 1 numbers, 2 strings, 3 complex.
TNode* SubpLocalArrAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !InBody()) return nullptr;
    const int kind = p.value == 2 ? 9 : p.value == 3 ? 23 : 7;
    SubPrgVar* v = NewLocal(text, ch[0], kind, nullptr);
    const int from = ch[0]->Position();
    delete ch[0];
    TNode* assign[2] = {new TSlotObjNode(text, from, *v), ch[1]};
    ch[0] = ch[1] = nullptr;
    TNode* eq = FEqaAction(text, pos, assign, 2, {});
    if (!eq) {
        delete assign[0];
        delete assign[1];
        return nullptr;
    }
    return new TLocalInitNode(text, from, &eq, 1, p, *v);
}

// local NAME = Table.
TNode* SubpLocalTablAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1 || !InBody()) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], 11, nullptr);
    const int from = ch[0]->Position();
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return new TLocalInitNode(text, from, nullptr, 0, p, *v);
}

// local NAME = TYPE, TYPE(item) or another enumeration value.
TNode* SubpLocalEnumVarAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !InBody()) return nullptr;
    Enum* type = nullptr;
    {
        TVarDefinitionScope scope;
        if (auto* init = dynamic_cast<TEnumVarNode*>(ch[1])) type = init->GetType();
        else if (auto* l = dynamic_cast<TEVLeftNode*>(ch[1])) type = l->GetEnumType();
        else return nullptr;
    }
    if (!type) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], 21, type);
    return LocalWithValue(text, ch, p, *v);
}

// local NAME = COMPLEX VALUE.
TNode* SubpLocalComplAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !InBody() || !HooksOf(13)) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], 13, nullptr);
    return LocalWithValue(text, ch, p, *v);
}

// ---- calls

ProcType* SignatureOf(TNode* n)
{
    if (auto* sp = dynamic_cast<TSlotObjNode*>(n)) {
        const SubPrgVar& e = sp->Entry();
        auto* t = dynamic_cast<ProcType*>(e.TypeRef);
        if ((e.Kind >= 16 && e.Kind <= 18) || (e.Kind == 20 && t)) {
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

// Compiles a subprogram loaded from a file before a call to it is built.
void Prepare(Subprog& s)
{
    if (s.Body || s.Compiling || s.Text.empty()) return;
    try {
        CompileSubprog(s);
    } catch (const EKivrelError&) {
        throw EKivrelError("trans");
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
    case 1: s.num = 0.0L; break;
    case 3: s.str.clear(); break;
    default:
        if (s.obj) ResetObject(*s.obj, e);
        break;
    }
}

// Stores a by-value argument into its slot (call: for the error position).
void StoreValue(const SubPrgVar& e, TNode& a, TFrameSlot& s, const TNode& call)
{
    TInterpreter& kv = Kv();
    if (InFrameObjectKind(e.Kind) && !s.obj)
        RaiseError(call.Text(), call.Position(), kErrNoAddress);
    switch (e.Kind) {
    case 1: s.num = a.GetNumber(); break;
    case 3:
        s.str.clear();
        a.GetString(s.str);
        break;
    case 5: static_cast<BoolVrbl*>(s.obj)->item = a.GetBoolean() ? kv.TrueItem : kv.FalseItem; break;
    case 13:
        if (const TSlotKindHooks* h = HooksOf(13)) h->storeValue(*s.obj, a);
        break;
    case 21: {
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
    case 30: {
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
    if (n != static_cast<int>(s.ArgEntries.size())) RaiseError(call.Text(), call.Position(), 139);
    for (int i = 0; i < n; ++i) {
        SubPrgVar& e = *s.ArgEntries[static_cast<size_t>(i)];
        TFrameSlot& slot = f.slots[static_cast<size_t>(e.Slot)];
        TNode* a = call.Child(i + 1);
        if (IsByReferenceKind(e.Kind)) {
            // Numbers, strings and complex numbers are reached through the
            // argument's own access; the other kinds through its object.
            slot.arg = e.Kind <= 2 || e.Kind == 12 ? a : ObjectNodeOf(a);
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
        RaiseError(node.Text(), node.Position(), 102);
    }
    CheckNativeStack(node.Text(), node.Position());
    auto* callee = static_cast<TModlObj*>(node.Child(0)->GetRef());
    if (!callee || typeid(*callee) != typeid(Subprog)) RaiseError(node.Text(), node.Position(), kErrNoAddress);
    auto* s = static_cast<Subprog*>(callee);
    if (!s->Body) {
        CompileSubprog(*s);
        if (kv.Err.ErrorPos > 0) throw EKivrelError();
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
    if (s->Kind() == 3) {
        // An expression function: its body is the value.
        const long double r = s->Body->GetNumber();
        if (value) *value = r;
        deliver(*frame);
        return;
    }
    try {
        s->Body->Execute();
    } catch (const EKivrelError&) {
        if (kv.Err.ErrorPos > 0 && kv.Err.ErrorCode == kErrReturn) kv.Err.ErrorPos = 0;
        else throw;
    }
    deliver(*frame);
}

namespace {

class TReturnNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        SetError(Text(), position_, kErrReturn);
        throw EKivrelError();
    }
};

class TProcCallNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        RunSubprogCall(*this, depth_, [](TFrame&) {});
    }
private:
    int depth_ = 0;
};

class TFuncNumNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        long double r = 0.0L;
        RunSubprogCall(*this, depth_, [&](TFrame& f) { r = f.slots.empty() ? 0.0L : f.slots[0].num; });
        return r;
    }
private:
    int depth_ = 0;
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

// ---- argument lists

TMetaNode* Start(const char* name) { return Kv().StartNode(name); }

TNode* ParseWith(const TSource& text, int& pos, const char* start)
{
    TNode* a = ParseText(text, pos, Start(start));
    if (!a) AbortNestedParse(*text);
    return a;
}

// The literal words of a parameter, each exactly as written.
void MatchLiteralWords(const std::string& t, int& pos, const std::string& words)
{
    const int len = static_cast<int>(t.size());
    size_t w = 0;
    while (w < words.size()) {
        while (w < words.size() && static_cast<unsigned char>(words[w]) <= 32) ++w;
        if (w >= words.size()) break;
        size_t e = w;
        while (e < words.size() && static_cast<unsigned char>(words[e]) > 32) ++e;
        const std::string word = words.substr(w, e - w);
        w = e;
        SkipBlanks(t, pos);
        bool ok = pos + static_cast<int>(word.size()) - 1 <= len && t.compare(static_cast<size_t>(pos - 1), word.size(), word) == 0;
        if (ok && IsWordChar(word.back())) {
            const int after = pos + static_cast<int>(word.size());
            ok = after > len || !IsWordChar(t[static_cast<size_t>(after - 1)]);
        }
        if (!ok) throw std::runtime_error("Expected \"" + word + "\"");
        pos += static_cast<int>(word.size());
    }
}

const char* ProcArgumentStart(const ProcType& t)
{
    if (t.Sig.Kind == 1) return "Par13";
    if (t.Sig.Kind == 3) return t.ResultKind == 1 ? "Par9" : nullptr;
    switch (t.ResultKind) {
    case 1: return "Par14";
    case 3: return "Par15";
    case 5: return "Par16";
    case 21: return "Par19";
    case 13: return "Par21";
    case 30: return "Par31";
    case 25: return "Par32";
    case 27: return "Par33";
    default: return nullptr;
    }
}

bool EnumTypesMatch(const Enum* a, const Enum* b)
{
    if (!a || !b || a->ItemCount() != b->ItemCount()) return false;
    for (int32_t i = 0; i < a->ItemCount(); ++i)
        if (a->Item(i)->Name() != b->Item(i)->Name()) return false;
    return true;
}

// Two types named in headings of equal kinds stand for the same values:
// the same record type, enumeration types with equal item names, the same
// procedural type or one of an equal heading. A type that is not known
// (a heading loaded and not compiled yet) is not compared.
bool SameNamedType(const TModlObj* a, const TModlObj* b);

bool SameParameterTypes(const ProcType& a, const ProcType& b)
{
    if ((a.ResultKind == 21 || a.ResultKind == 30) && !SameNamedType(a.ResultType, b.ResultType)) return false;
    for (int i = 1; i <= a.Sig.Count && i <= b.Sig.Count; ++i) {
        const SgnParameter& p = a.Param(i);
        const SgnParameter& q = b.Param(i);
        if (p.Kind == 20 || p.Kind == 21 || p.Kind == 30) {
            if (!SameNamedType(p.TypeRef, q.TypeRef)) return false;
        } else if (p.Kind >= 16 && p.Kind <= 18 && p.TypeRef && q.TypeRef) {
            if (!SameParameterTypes(*static_cast<const ProcType*>(p.TypeRef), *static_cast<const ProcType*>(q.TypeRef)))
                return false;
        }
    }
    return true;
}

bool SameNamedType(const TModlObj* a, const TModlObj* b)
{
    if (!a || !b || a == b) return true;
    auto* ea = dynamic_cast<const Enum*>(a);
    auto* eb = dynamic_cast<const Enum*>(b);
    if (ea || eb) return ea && eb && EnumTypesMatch(ea, eb);
    auto* pa = dynamic_cast<const ProcType*>(a);
    auto* pb = dynamic_cast<const ProcType*>(b);
    if (pa && pb)
        return CompareSignatures(pa->Sig, pb->Sig) == 0 && pa->ResultKind == pb->ResultKind && SameParameterTypes(*pa, *pb);
    return false; // two different record types, or types of different classes
}

// A procedural argument must have the parameter's heading; the types that
// the two headings name must agree too, so that a value of one type never
// reaches a parameter of another.
TNode* ParseProcArgument(const TSource& text, int& pos, ProcType& expected)
{
    const char* start = ProcArgumentStart(expected);
    if (!start) ParseError(*text, pos, 124);
    std::unique_ptr<TNode> a(ParseWith(text, pos, start));
    ProcType* got = SignatureOf(a.get());
    if (!got || CompareSignatures(expected.Sig, got->Sig) != 0 || !SameParameterTypes(expected, *got))
        ParseError(*text, pos, 124);
    return a.release();
}

Rec* RecordTypeOf(TNode* a)
{
    auto* r = dynamic_cast<TRecLeftVrbl*>(a);
    if (!r) return nullptr;
    TVarDefinitionScope scope;
    return r->GetType();
}

[[noreturn]] void TypeError(const std::string& text, int pos, int code, const TModlObj* type)
{
    Kv().Err.ErrorName = QualifiedName(type);
    ParseError(text, pos, code);
}


TNode* ParseArgument(const TSource& text, int& pos, const SgnParameter& p)
{
    switch (p.Kind) {
    case 0: return ParseWith(text, pos, "Par1");
    case 1: return ParseWith(text, pos, "Par3");
    case 2: return ParseWith(text, pos, "Par2");
    case 3: return ParseWith(text, pos, "Par4");
    case 4: return ParseWith(text, pos, "Par11");
    case 5: return ParseWith(text, pos, "Par12");
    case 6: return ParseWith(text, pos, "Par5");
    case 8: return ParseWith(text, pos, "Par6");
    case 10: return ParseWith(text, pos, "Par7");
    case 12: return ParseWith(text, pos, "Par10");
    case 13: return ParseWith(text, pos, "Par20");
    case 16:
    case 17:
    case 18: return ParseProcArgument(text, pos, *static_cast<ProcType*>(p.TypeRef));
    case 19: return ParseWith(text, pos, "Par8");
    case 20: {
        if (auto* t = dynamic_cast<ProcType*>(p.TypeRef)) {
            if (!t->Compiled && t->Owner()) CompileProcType(*t);
            return ParseProcArgument(text, pos, *t);
        }
        if (auto* r = dynamic_cast<Rec*>(p.TypeRef)) {
            std::unique_ptr<TNode> a(ParseWith(text, pos, "Par29"));
            if (RecordTypeOf(a.get()) != r) TypeError(*text, pos, 132, r);
            return a.release();
        }
        if (auto* e = dynamic_cast<Enum*>(p.TypeRef)) {
            std::unique_ptr<TNode> a(ParseWith(text, pos, "Par17"));
            auto* l = dynamic_cast<TEVLeftNode*>(a.get());
            Enum* got = nullptr;
            if (l) {
                TVarDefinitionScope scope;
                got = l->GetEnumType();
            }
            if (!SameItems(got, e)) TypeError(*text, pos, 145, e);
            return a.release();
        }
        ParseError(*text, pos, 124);
    }
    case 21: {
        std::unique_ptr<TNode> a(ParseWith(text, pos, "Par18"));
        auto* r = dynamic_cast<TEVRightNode*>(a.get());
        auto* t = dynamic_cast<Enum*>(p.TypeRef);
        bool ok = false;
        if (r) {
            std::vector<Enum*> types;
            TVarDefinitionScope scope;
            r->GetEnumTypes(types);
            for (Enum* e : types) ok = ok || EnumTypesMatch(e, t);
        }
        if (!ok) TypeError(*text, pos, 145, t);
        return a.release();
    }
    case 22: return ParseWith(text, pos, "Par22");
    case 30: {
        std::unique_ptr<TNode> a(ParseWith(text, pos, "Par30"));
        if (RecordTypeOf(a.get()) != p.TypeRef) TypeError(*text, pos, 132, p.TypeRef);
        return a.release();
    }
    default: ParseError(*text, pos, 124);
    }
}

// "(" arguments ")" after the callee; the argument nodes follow ref in out.
void ParseArguments(const TSource& text, int& pos, std::vector<std::unique_ptr<TNode>>& out, const ProcType& h)
{
    const std::string& t = *text;
    const int len = static_cast<int>(t.size());
    SkipBlanks(t, pos);
    if (pos > len || t[static_cast<size_t>(pos - 1)] != '(') ParseError(t, pos, 139);
    ++pos;
    SkipBlanks(t, pos);
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if (p.Kind == 14) {
            MatchLiteralWords(t, pos, p.Name);
            SkipBlanks(t, pos);
            continue;
        }
        out.emplace_back(ParseArgument(text, pos, p));
        SkipBlanks(t, pos);
        if (!h.HasWords && i < h.Sig.Count) {
            if (pos > len || t[static_cast<size_t>(pos - 1)] != ',') ParseError(t, pos, 141);
            ++pos;
            SkipBlanks(t, pos);
        }
    }
    if (pos > len || t[static_cast<size_t>(pos - 1)] != ')') ParseError(t, pos, 140);
    ++pos;
    SkipBlanks(t, pos);
}

// The callee of a call action: an element of a subprogram (compiled first
// when it was loaded) or a procedural parameter.
bool IsCallee(TNode* c)
{
    if (dynamic_cast<TSlotObjNode*>(c)) return SignatureOf(c) != nullptr;
    auto* e = dynamic_cast<TElementNode*>(c);
    if (!e || dynamic_cast<TModlNode*>(c)) return false;
    return dynamic_cast<Subprog*>(e->Object()) != nullptr;
}

} // namespace

std::vector<TNode*> ParseCallArguments(const TSource& text, int& pos, TNode* callee, const ProcType& h)
{
    std::vector<std::unique_ptr<TNode>> args;
    ParseArguments(text, pos, args, h);
    std::vector<TNode*> buf;
    buf.push_back(callee);
    for (auto& a : args) buf.push_back(a.release());
    return buf;
}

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
    if (sigKind != 1 && h->ResultKind != resultKind) return nullptr;
    return ch[0];
}

// The call of a procedure (parameter 1, a statement) or of a function of
// result kind 2 numbers, 3 strings, 5 booleans; the arguments are parsed here.
TNode* FSubpAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h) return nullptr;
    const int want = p.value == 2 ? 1 : p.value;
    if (p.value == 1 ? h->Sig.Kind != 1 : h->Sig.Kind != 2 || h->ResultKind != want) return nullptr;
    switch (p.value) {
    case 1: return BuildCall<TProcCallNode>(text, pos, ch, p, *h);
    case 2: return BuildCall<TFuncNumNode>(text, pos, ch, p, *h);
    case 3: return BuildCall<TFuncStrNode>(text, pos, ch, p, *h);
    case 5: return BuildCall<TFuncBoolNode>(text, pos, ch, p, *h);
    default: return nullptr;
    }
}

TNode* FSubpEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != 2 || h->ResultKind != 21) return nullptr;
    return BuildCall<TFuncEnumNode>(text, pos, ch, p, *h);
}

TNode* FSubpRecAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != 2 || h->ResultKind != 30) return nullptr;
    return BuildCall<TFuncRecNode>(text, pos, ch, p, *h);
}

// ---- expression functions

namespace {

class TFuncNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        long double r = 0.0L;
        RunSubprogCall(*this, depth_, [](TFrame&) {}, &r);
        return r;
    }
private:
    int depth_ = 0;
};

} // namespace

// The call f(a, b) of an expression function (or of an expression-function
// parameter); one number per parameter.
TNode* FFuncAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    ProcType* h = CalleeHeading(ch[0]);
    if (!h || h->Sig.Kind != 3) return nullptr;
    return BuildCall<TFuncNode>(text, pos, ch, p, *h);
}

TNode* ReturnCmdAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam& p)
{
    return new TReturnNode(text, pos - 1, nullptr, 0, p);
}

namespace {

TNode* ListFilter(TNode** ch, int n, int wanted)
{
    if (n != 1 || !ch[0]) return nullptr;
    for (int i = 0; i < ch[0]->Count(); ++i)
        if (!ch[0]->Child(i) || ch[0]->Child(i)->Param().value != wanted) return nullptr;
    return ch[0];
}

} // namespace

TNode* CheckRefAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return ListFilter(ch, n, 1); }
TNode* CheckNoRefAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return ListFilter(ch, n, 2); }

void RegisterSubprogRecords()
{
    RegisterObjectTag('r', []() -> TModlObj* { return new Subprog(nullptr); });
    RegisterObjectTag('p', []() -> TModlObj* { return new SubPrgVar(nullptr); });
    RegisterProcTypeRecords();
}

namespace {

// The predicates on a callee as grammar actions.
template <int SigKind, int ResultKind>
TNode* CalleeFilterAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return CalleeFilter(ch, n, SigKind, ResultKind);
}

// Parameter 3: an expression function; otherwise a function of numbers.
TNode* RFncSubroutineAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam& p)
{
    return p.value == 3 ? CalleeFilter(ch, n, 3, 1) : CalleeFilter(ch, n, 2, 1);
}

} // namespace

TActionTable SubprogramActions()
{
    return {
        {"Subroutine", &CalleeFilterAction<1, 1>},
        {"RFncSubroutine", &RFncSubroutineAction},
        {"SFncSubroutine", &CalleeFilterAction<2, 3>},
        {"BlFncSubroutine", &CalleeFilterAction<2, 5>},
        {"CplFncSubroutine", &CalleeFilterAction<2, 13>},
        {"EnFncSubroutine", &CalleeFilterAction<2, 21>},
        {"RecFncSubroutine", &CalleeFilterAction<2, 30>},
        {"FuncSignat", &FuncSignatAction},
        {"FCSubProgram", &FCSubProgramAction},
        {"FFunc", &FFuncAction},
        {"CheckRef", &CheckRefAction},
        {"CheckNoRef", &CheckNoRefAction},
        {"SubpSignat", &SubpSignatAction},
        {"SubpLocal", &SubpLocalAction},
        {"SubpLocalBool", &SubpLocalBoolAction},
        {"SubpLocalArr", &SubpLocalArrAction},
        {"SubpLocalTabl", &SubpLocalTablAction},
        {"SubpLocalEnumVar", &SubpLocalEnumVarAction},
        {"SubpLocalCompl", &SubpLocalComplAction},
        {"ImportSubp", &ImportSubpAction},
        {"FSubp", &FSubpAction},
        {"FSubpEnum", &FSubpEnumAction},
        {"FSubpRec", &FSubpRecAction},
        {"ReturnCmd", &ReturnCmdAction},
    };
}

} // namespace kv
