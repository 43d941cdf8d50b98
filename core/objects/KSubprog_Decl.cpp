// Declarations of subprograms: compilation from the stored text, headings
// and their entries, imports, and locals.
#include "core/objects/KSubprogParts.h"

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

std::string NameOf(TNode* n)
{
    TVarDefinitionScope scope;
    return n->StringValue();
}

} // namespace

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
    const int pos = CompileDeclarationText(text);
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
        const bool sameKind =
            expression ? s.Heading->Sig.Kind == kSigExpression : s.Heading->ResultKind == heading.ResultKind;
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
    const TValueKindTraits& traits = KindTraits(kind);
    if (typeRef && !traits.nestedHeading) v->Hold(typeRef->Owner());
    if (traits.hasSlot) v->Slot = s.SlotCount++;
    v->Proto = NewProto(kind, typeRef);
    if (v->Proto) v->Proto->SetName(name);
    if (v->Proto && traits.holdsObject && v->Slot >= 0) s.ObjectEntries.push_back(v);
    return v;
}

SubPrgVar* AddImport(Subprog& s, const std::string& name, TModlObj* target, Modl* module)
{
    SubPrgVar* v = AddEntry(s, name, kKindImport, nullptr);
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
        RaiseError(text, pos, kErrReservedName);
    }
    std::vector<TModlObj*> undefined;
    if (DefinedByName(kv.SystemModule, name) || FindImported(s, name, true) ||
        s.Locals()->FindAllByName(name, undefined)) {
        kv.Err.ErrorName = name;
        RaiseError(text, pos, kErrDuplicateName);
    }
}

// The heading's entries: the result, the parameters, the imports of the
// type names it uses.
void DeclareHeadingEntries(Subprog& s, const std::string& text, const std::vector<int>& positions)
{
    TInterpreter& kv = Kv();
    ProcType& h = *s.Heading;
    s.ClearEntries();
    if (h.Sig.Kind == kSigFunction) {
        s.ResultEntry = AddEntry(s, "result", h.ResultKind, h.ResultType);
        s.ParamEnd = s.Locals()->Count();
    }
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if (p.Kind == kKindWord) continue;
        std::vector<TModlObj*> undefined;
        if (s.Locals()->FindAllByName(p.Name, undefined) || p.Name == "result") {
            kv.Err.ErrorName = p.Name;
            const int at = static_cast<size_t>(i - 1) < positions.size() ? positions[static_cast<size_t>(i - 1)] : 1;
            RaiseError(text, at, p.Name == "result" ? kErrReservedName : kErrDuplicateName);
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
    if (h.Sig.Kind == kSigFunction && KindTraits(h.ResultKind).namedType) importType(h.ResultType);
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if (KindTraits(p.Kind).namedType && p.TypeRef) importType(p.TypeRef);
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
    s->NumberArguments = false;
    s->BodyStatement = nullptr;
    delete s->Heading;
    s->Heading = heading.release();
    EnterDeclaration(*s, !expression);
    DeclareHeadingEntries(*s, text, positions);
    return s;
}

} // namespace

// The heading of a procedure (parameter kSigProcedure) or function
// (kSigFunction). Children: the name, the parameter groups and, for a
// function, the result node.
TNode* SubpSignatAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    if (kv.CurrentSubprog || SubprogOfModule(kv.CurrentModule)) return nullptr; // no nesting
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    auto heading = std::make_unique<ProcType>(nullptr);
    const bool procedure = p.value == kSigProcedure;
    heading->Sig.Kind = procedure ? kSigProcedure : kSigFunction;
    heading->Text = "type " + name + (procedure ? "=procedure " : "=function ") + SourceSpan(text, from, pos);
    const int last = procedure ? n : n - 1;
    if (!procedure && n < 2) return nullptr;
    BuildSignature(*heading, ch, 1, last);
    if (!procedure) SetResultFromNode(*heading, ch[n - 1]);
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
    heading->Sig.Kind = kSigExpression;
    heading->ResultKind = kKindNumber;
    heading->Text = "type " + name + "=expression " + SourceSpan(text, from, pos);
    std::vector<int> positions;
    for (int i = 1; i < n; ++i) {
        TNode* pn = ch[i]->Count() > 0 ? ch[i]->Child(0) : ch[i];
        heading->AddParam(NameOf(pn), kKindNumber);
        positions.push_back(pn->Position());
    }
    heading->Compiled = true;
    Subprog* s = InstallHeading(name, std::move(heading), true, *text, from, positions);
    // An expression function sees its whole module and the project's modules.
    AddImport(*s, kImportEnclosingEntry, nullptr, nullptr);
    AddImport(*s, kImportModulesEntry, nullptr, nullptr);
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
    if (s->Kind() != kSigExpression) kv.ComplexNameGuard = kv.SubprogSavedGuard;
    kv.CurrentModule = s->Owner();
    if (kv.CurrentSubprog == s) kv.CurrentSubprog = nullptr;
    const int from = ch[0]->Position();
    std::string declaration = DeclarationText(text, from, pos);
    if (s->Kind() == kSigProcedure) declaration = "procedure " + declaration;
    if (s->Kind() == kSigFunction) declaration = "function " + declaration;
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
    s->PlanCalls();
    return new TNode(text, pos, ch, 1, p);
}

// ---- imports

TModlObj* FindImported(const Subprog& s, const std::string& name, bool skipEnclosing)
{
    Modl* m = s.Locals();
    for (int64_t i = m->NextDefined(s.ParamEnd); i <= m->Count(); i = m->NextDefined(i)) {
        auto* e = dynamic_cast<SubPrgVar*>(m->GetItem(i));
        if (!e || e->Kind != kKindImport) break;
        if (e->Name() == name) return e->Target ? e->Target->Resolve(std::string(), 1) : nullptr;
        if (!skipEnclosing && e->Name() == kImportEnclosingEntry) return DefinedByName(s.Owner(), name);
    }
    return nullptr;
}

Modl* FindImportedModule(const Subprog& s, const std::string& name)
{
    Modl* m = s.Locals();
    const std::string key = ":" + name;
    for (int64_t i = m->NextDefined(s.ParamEnd); i <= m->Count(); i = m->NextDefined(i)) {
        auto* e = dynamic_cast<SubPrgVar*>(m->GetItem(i));
        if (!e || e->Kind != kKindImport) break;
        if (e->Name() == key) return e->TargetModule;
        if (e->Name() == kImportModulesEntry) {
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

bool IsImportStatement(const TNode* n) { return n && typeid(*n) == typeid(TImportNode); }

// import NAME, import module NAME, import module * (the project's modules),
// import * (the whole enclosing module): the TImportForm of the parameter.
TNode* ImportSubpAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    TInterpreter& kv = Kv();
    Subprog* s = kv.CurrentSubprog;
    if (!s || kv.CurrentModule != s->Locals()) return nullptr;
    const int at = n > 0 ? ch[0]->Position() : pos - 1;
    switch (p.value) {
    case kImportName: {
        if (n != 1) return nullptr;
        const std::string name = NameOf(ch[0]);
        CheckLocalName(*s, name, *text, at);
        TModlObj* target = DefinedByName(s->Owner(), name);
        if (!target) {
            kv.Err.ErrorName = name;
            RaiseError(*text, at, kErrUnknownName);
        }
        AddImport(*s, name, target, nullptr);
        break;
    }
    case kImportModule: {
        if (n != 1) return nullptr;
        const std::string name = NameOf(ch[0]);
        CheckLocalName(*s, ":" + name, *text, at);
        ProjectModule* pm = FindProjectModule(name);
        if (!pm || !pm->Module()) {
            kv.Err.ErrorName = name;
            RaiseError(*text, at, kErrUnknownName);
        }
        AddImport(*s, ":" + name, nullptr, pm->Module());
        break;
    }
    case kImportAllModules:
    case kImportEnclosing: {
        const std::string name = p.value == kImportAllModules ? kImportModulesEntry : kImportEnclosingEntry;
        std::vector<TModlObj*> undefined;
        if (!s->Locals()->FindAllByName(name, undefined)) AddImport(*s, name, nullptr, nullptr);
        break;
    }
    default: return nullptr;
    }
    return new TImportNode(text, pos, ch, n, p);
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

// Locals belong to the bodies of procedures and functions: elsewhere a local
// declaration is error 137 at its name.
bool LocalAllowed(const TSource& text, TNode** ch, int n)
{
    if (InBody()) return true;
    Kv().Err.ErrorName = "\"local\"";
    RaiseError(*text, n > 0 && ch[0] ? ch[0]->Position() : 1, kErrImpossibleUse);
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
        if (KindTraits(kind_).holdsObject && !s.obj) RaiseError(Text(), position_, kErrNoAddress);
        switch (kind_) {
        case kKindNumber: s.num = Child(0)->GetNumber(); break;
        case kKindString: Child(0)->GetString(s.str); break;
        case kKindBoolean:
            static_cast<BoolVrbl*>(s.obj)->item = param_.value == kWordTrue ? Kv().TrueItem : Kv().FalseItem;
            break;
        case kKindNumberArray:
        case kKindStringArray:
        case kKindComplexArray:
        case kKindTable:
            ResetObject(*s.obj, *entry_);
            if (Count() > 0) Child(0)->Execute(); // the initial shape
            break;
        case kKindComplex:
            if (const TSlotKindHooks* h = HooksOf(kKindComplex)) h->storeValue(*s.obj, *Child(0));
            break;
        case kKindEnumeration: {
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

// local NAME = VALUE; parameter kKindNumber or kKindString.
TNode* SubpLocalAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    LocalAllowed(text, ch, n);
    SubPrgVar* v = NewLocal(text, ch[0], p.value == kKindString ? kKindString : kKindNumber, nullptr);
    return LocalWithValue(text, ch, p, *v);
}

// local NAME = true or false (the TBooleanWord of the second child).
TNode* SubpLocalBoolAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1) return nullptr;
    LocalAllowed(text, ch, n);
    SubPrgVar* v = NewLocal(text, ch[0], kKindBoolean, nullptr);
    TGrammarParam q;
    q.value = n > 1 && ch[1]->Param().value == kWordTrue ? kWordTrue : kWordFalse;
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
    if (n != 2) return nullptr;
    LocalAllowed(text, ch, n);
    const int arrayKind = ArrayKindOfParam(p.value);
    const int kind = arrayKind == kArrString ? kKindStringArray : arrayKind == kArrComplex ? kKindComplexArray : kKindNumberArray;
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
    if (n < 1) return nullptr;
    LocalAllowed(text, ch, n);
    SubPrgVar* v = NewLocal(text, ch[0], kKindTable, nullptr);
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
    if (n != 2) return nullptr;
    LocalAllowed(text, ch, n);
    Enum* type = nullptr;
    {
        TVarDefinitionScope scope;
        if (auto* init = dynamic_cast<TEnumVarNode*>(ch[1])) type = init->GetType();
        else if (auto* l = dynamic_cast<TEVLeftNode*>(ch[1])) type = l->GetEnumType();
        else return nullptr;
    }
    if (!type) return nullptr;
    SubPrgVar* v = NewLocal(text, ch[0], kKindEnumeration, type);
    return LocalWithValue(text, ch, p, *v);
}

// local NAME = COMPLEX VALUE.
TNode* SubpLocalComplAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !HooksOf(kKindComplex)) return nullptr;
    LocalAllowed(text, ch, n);
    SubPrgVar* v = NewLocal(text, ch[0], kKindComplex, nullptr);
    return LocalWithValue(text, ch, p, *v);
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

TNode* CheckRefAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return ListFilter(ch, n, kNameByReference);
}
TNode* CheckNoRefAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return ListFilter(ch, n, kNamePlain);
}

// The heading's first child; the others are not needed.
TNode* HeadSubpAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1) return nullptr;
    for (int i = 1; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return ch[0];
}

TActionTable SubprogDeclarationActions()
{
    return {
        {"FuncSignat", &FuncSignatAction},
        {"SubpSignat", &SubpSignatAction},
        {"HeadSubp", &HeadSubpAction},
        {"FCSubProgram", &FCSubProgramAction},
        {"CheckRef", &CheckRefAction},
        {"CheckNoRef", &CheckNoRefAction},
        {"SubpLocal", &SubpLocalAction},
        {"SubpLocalBool", &SubpLocalBoolAction},
        {"SubpLocalArr", &SubpLocalArrAction},
        {"SubpLocalTabl", &SubpLocalTablAction},
        {"SubpLocalEnumVar", &SubpLocalEnumVarAction},
        {"SubpLocalCompl", &SubpLocalComplAction},
        {"ImportSubp", &ImportSubpAction},
    };
}

} // namespace kv
