/*
 * Carries out the statements that work on whole objects and modules, and manages export lists. The
 * action functions near the end run while program text is parsed; they check their children and
 * build command nodes, whose Execute does the work. Module blocks act at both times: they switch
 * CurrentModule and OuterModule during parsing, so that declarations land in the right module, and
 * again when the block runs. An export list is stored as text and parsed on demand, a parse that
 * comes back through FCExportAction. Deleting, renaming and copying make their checks before the
 * first change.
 */
#include "core/nodes/KNodes_Module.h"
#include "core/objects/KSubprog.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/files/KAppFile.h"
#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "core/KTrust.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/files/Utils_file.h"

namespace kv {

// ---- export lists

Exprt::Exprt(Modl* owner) : TModlObj(owner)
{
    // ExportListOf and FCExportAction find the list among a module's objects by this fixed name.
    SetName("?");
    SetExported(true);
}

Exprt::~Exprt() { delete List; }

void Exprt::Assign(const TModlObj& src)
{
    // The types must match exactly; a source of another class is ignored without an error.
    if (typeid(src) != typeid(Exprt)) return;
    TModlObj::Assign(src);
    Text = static_cast<const Exprt&>(src).Text;
    // The node tree belongs to the old text. Without it, Names() parses the new text at its next
    // call.
    delete List;
    List = nullptr;
}

TModlObj* Exprt::Clone(Modl* owner) const
{
    // The node tree is not copied: it is deleted by the list that owns it, so sharing it would
    // free it twice. The clone parses its own from Text at its first Names().
    auto* e = new Exprt(owner);
    CloneBaseInto(*e);
    e->Text = Text;
    return e;
}

void Exprt::Deactivate()
{
    TModlObj::Deactivate();
    // Text stays; FCExportAction may activate this object again and give it a new text and tree.
    delete List;
    List = nullptr;
}

void Exprt::SaveToFile(TStreamWriter& w) const
{
    // The tag must be the one registered in RegisterModuleRecords, and Text comes last because
    // LoadFromBuffer reads it after the base part.
    WriteByte(w, 'e');
    WriteString(w, Name());
    WriteString(w, Text);
}

void Exprt::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    Text = b.ReadString();
    // Whatever name the record held, the list must be findable as "?" again.
    SetName("?");
}

void Exprt::ParseList()
{
    // The parse looks up "?" in the current module, so the owner has to be current for
    // FCExportAction to find this object. Seeing Parsing set, that action accepts it and stores
    // the new tree in List.
    TModuleScope scope(Owner());
    delete List;
    List = nullptr;
    Parsing = true;
    // The destructor resets the flag even when the compilation raises. A flag left set would let a
    // second Export clause pass the duplicate check.
    struct TDone {
        Exprt& e;
        ~TDone() { e.Parsing = false; }
    } done{*this};
    // A copy is needed because FCExportAction assigns to Text while this text is still being
    // parsed.
    const std::string text = Text;
    const int pos = CompileDeclarationText(text);
    // Positions count from 1, so a text of 10 characters that was read completely gives 11; a
    // result of 8 means that the rest from character 8 was not understood.
    if (pos <= static_cast<int>(text.size())) RaiseError(text, pos, kErrLeftOver);
}

std::vector<std::string> Exprt::Names()
{
    // An empty Text gives an empty result and no error; a text that cannot be parsed raises to the
    // caller.
    if (!List && !Text.empty()) ParseList();
    std::vector<std::string> names;
    if (!List) return names;
    for (int i = 0; i < List->Count(); ++i)
        if (List->Child(i)) names.push_back(List->Child(i)->StringValue());
    return names;
}

namespace {

Exprt* ExportListOf(Modl& m)
{
    std::vector<TModlObj*> undefined;
    return dynamic_cast<Exprt*>(m.FindAllByName("?", undefined));
}

} // namespace

void MarkExported(Modl& m, Exprt* list)
{
    if (!list) {
        // Items are numbered from 1, and a slot may be null or hold an undefined object; both are
        // skipped.
        for (int64_t i = 1; i <= m.Count(); ++i)
            if (TModlObj* o = m.GetItem(i); o && o->IsDefined()) o->SetExported(true);
        return;
    }
    std::vector<std::string> names;
    try {
        // This may parse the list's text. If that fails, no object has been marked yet.
        names = list->Names();
    } catch (const EKivrelError&) {
        return; // the error stays recorded
    }
    // Marking goes in list order and stops at the first unknown name: with a, b, c and no b, a
    // ends up exported, c is left as it was, and the error names b.
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<TModlObj*> undefined;
        TModlObj* o = m.FindAllByName(names[i], undefined);
        if (!o) {
            Kv().Err.ErrorName = names[i];
            int pos = list->List && static_cast<int>(i) < list->List->Count() ? list->List->Child(i)->Position() : 1;
            SetError(list->Text, pos, kErrUnknownName);
            return;
        }
        o->SetExported(true);
    }
}

// Answers from the object's own mark first and consults the list when that is not set. A positive
// answer is stored in the mark, so later calls skip the list. Unlike MarkExported, this lets the
// error of an unparsable list reach the caller.
bool IsExported(Modl& m, TModlObj& obj)
{
    if (obj.IsExported()) return true;
    Exprt* list = ExportListOf(m);
    if (!list) {
        obj.SetExported(true);
        return true;
    }
    for (const auto& n : list->Names())
        if (n == obj.Name()) {
            obj.SetExported(true);
            return true;
        }
    return false;
}

// ---- statements

namespace {

// A command or subprogram that is running now cannot be taken away.
bool IsRunning(const TModlObj* o)
{
    // A null o fails both casts and gives false, which lets RunningObjectIn pass items on without
    // a null test.
    if (auto* c = dynamic_cast<const Cmd*>(o)) return c->Running;
    if (auto* s = dynamic_cast<const Subprog*>(o)) return s->ActiveCount > 0;
    return false;
}

TModlObj* RunningObjectIn(const Modl& m)
{
    // NextDefined steps to the defined item after the given number; starting from 0 reaches item
    // 1, and a result above Count() ends the search.
    for (int64_t i = m.NextDefined(0); i <= m.Count(); i = m.NextDefined(i))
        if (TModlObj* o = m.GetItem(i); IsRunning(o)) return o;
    return nullptr;
}

// Error 104 (a command) or 105 (a procedure or function) naming o.
[[noreturn]] void DeletingRunning(const TModlObj& o, const std::string& source, int pos)
{
    Kv().Err.ErrorName = o.Name();
    RaiseError(source, pos, dynamic_cast<const Cmd*>(&o) ? kErrDeleteRunningCommand : kErrDeleteRunningFunction);
}

// A statement that would take away or replace a running object, or change
// the main module, is refused before it changes anything.
[[noreturn]] void ImpossibleUse(const std::string& what, const std::string& source, int pos)
{
    Kv().Err.ErrorName = "\"" + what + "\"";
    RaiseError(source, pos, kErrImpossibleUse);
}

} // namespace

void TDeleteNode::Execute()
{
    // Every object and module is checked before the first is deleted; one
    // named twice is deleted once. The main module stays: it is refused.
    std::vector<void*> refs;
    // refs runs parallel to children_, with null for a child to skip. For "a, b, a" it becomes a,
    // b, null, so the second loop handles a once.
    for (TNode* c : children_) {
        void* ref = c ? c->GetRef() : nullptr;
        if (!ref || std::find(refs.begin(), refs.end(), ref) != refs.end()) {
            refs.push_back(nullptr);
            continue;
        }
        refs.push_back(ref);
        // The node's type tells what the untyped reference points to: a Modl for a module node,
        // otherwise a TModlObj. Both loops must decide this the same way before casting.
        const bool module = dynamic_cast<TModlNode*>(c) != nullptr;
        if (module && static_cast<Modl*>(ref) == MainModl()) ImpossibleUse(MainModl()->Name(), Text(), c->Position());
        // A module is refused when one of its objects is running; the error then names that
        // object, not the module.
        const TModlObj* running = module ? RunningObjectIn(*static_cast<Modl*>(ref))
                                         : IsRunning(static_cast<TModlObj*>(ref)) ? static_cast<TModlObj*>(ref)
                                                                                  : nullptr;
        if (running) DeletingRunning(*running, Text(), c->Position());
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        TNode* c = children_[i];
        if (!c || !refs[i]) continue;
        if (dynamic_cast<TModlNode*>(c)) {
            auto* m = static_cast<Modl*>(refs[i]);
            // A module is discarded through the ProjectModule that owns it, not through the Modl
            // itself.
            if (auto* pm = dynamic_cast<ProjectModule*>(m->Owner())) pm->Discard();
        } else {
            static_cast<TModlObj*>(refs[i])->Deactivate();
        }
    }
}

void TModuleCmdNode::Execute()
{
    TInterpreter& kv = Kv();
    auto* m = static_cast<Modl*>(Child(0)->GetRef());
    // The outer module must be stored before CurrentModule is overwritten.
    kv.OuterModule = kv.CurrentModule;
    kv.CurrentModule = m;
}

void TModuleRtrnNode::Execute()
{
    TInterpreter& kv = Kv();
    auto* head = static_cast<TModuleCmdNode*>(Child(0));
    // Both pointers are saved here because the head's Execute overwrites both, and blocks inside
    // the body change them again.
    Modl* saved = kv.CurrentModule;
    Modl* savedOuter = kv.OuterModule;
    // Every path back restores the module of the enclosing block.
    try {
        head->Execute();
        // An empty block has no body child.
        if (Count() > 1 && Child(1)) Child(1)->Execute();
    } catch (...) {
        kv.CurrentModule = saved;
        kv.OuterModule = savedOuter;
        throw;
    }
    kv.CurrentModule = saved;
    kv.OuterModule = savedOuter;
}

namespace {

// A name spec: one name (in the current module) or module and name.
void SpecOf(TNode* spec, Modl*& m, std::string& name, const std::string& source, int pos)
{
    // With two children the module must exist and be loaded as a Modl, or the error names the
    // module; the object itself is looked up by the caller.
    if (spec->Count() >= 2) {
        std::string mod = spec->Child(0)->StringValue();
        ProjectModule* pm = FindProjectModule(mod);
        if (!pm || !pm->Module()) {
            Kv().Err.ErrorName = mod;
            RaiseError(source, pos, kErrUnknownName);
        }
        m = pm->Module();
        name = spec->Child(1)->StringValue();
    } else {
        m = Kv().CurrentModule;
        name = spec->Child(0)->StringValue();
    }
}

// Where a name spec begins.
int SpecPosition(TNode* spec) { return spec->Count() > 0 && spec->Child(0) ? spec->Child(0)->Position() : spec->Position(); }

} // namespace

void TRenameCopyNode::Execute()
{
    Modl* sm = nullptr;
    Modl* tm = nullptr;
    std::string sn, tn;
    SpecOf(Child(0), sm, sn, Text(), position_);
    SpecOf(Child(1), tm, tn, Text(), position_);
    std::vector<TModlObj*> undefined;
    TModlObj* src = sm->FindAllByName(sn, undefined);
    if (!src) {
        Kv().Err.ErrorName = sn;
        RaiseError(Text(), position_, kErrUnknownName);
    }
    // Without this exit, renaming an object to its own name would end by deactivating it.
    if (sm == tm && sn == tn) return;
    const bool rename = param_.value == kRename;
    const char* what = rename ? "rename" : "copy";
    // Copying a running object is allowed because the source stays in place; renaming would take
    // it away.
    if (rename && IsRunning(src)) ImpossibleUse(what, Text(), SpecPosition(Child(0)));
    // An object of that name takes the value when it is of the same kind; one
    // of another kind is not replaced.
    if (TModlObj* old = tm->FindAllByName(tn, undefined)) {
        if (typeid(*old) != typeid(*src)) {
            Kv().Err.ErrorName = tn;
            RaiseError(Text(), SpecPosition(Child(1)), kErrDuplicateName);
        }
        if (IsRunning(old)) ImpossibleUse(what, Text(), SpecPosition(Child(1)));
    }
    // The clone has no owner until Declare puts it into the target module under its new name. The
    // source is deactivated last, so an error raised on the way leaves it defined.
    TModlObj* copy = src->Clone(nullptr);
    copy->SetName(tn);
    tm->Declare(copy);
    if (rename) src->Deactivate();
}

void TRenCopyMdNode::Execute()
{
    TInterpreter& kv = Kv();
    const std::string sn = Child(0)->StringValue(), tn = Child(1)->StringValue();
    ProjectModule* src = FindProjectModule(sn);
    if (!src) {
        kv.Err.ErrorName = sn;
        RaiseError(Text(), position_, kErrUnknownName);
    }
    ProjectModule* dst = FindProjectModule(tn);
    auto* mainPm = kv.ModuleList ? kv.ModuleList->mainObject : nullptr;
    // This comes before the checks on the main module, so naming it as both source and target does
    // nothing and raises nothing.
    if (dst == src) return;
    const bool rename = param_.value == kRename;
    // The main module is neither replaced nor renamed (it would be left
    // behind, its objects out of reach), and a module of the target's name
    // is not replaced either: nothing changes.
    const std::string mainName = mainPm ? mainPm->Name() : "main";
    // The comparison by name also catches the main module's name when the lookup found no module
    // under it.
    if ((dst && dst == mainPm) || tn == mainName) ImpossibleUse(mainName, Text(), Child(1)->Position());
    if (rename && src == mainPm) ImpossibleUse(mainName, Text(), Child(0)->Position());
    if (dst) {
        kv.Err.ErrorName = tn;
        RaiseError(Text(), Child(1)->Position(), kErrDuplicateName);
    }
    if (rename && src->Module() && RunningObjectIn(*src->Module())) ImpossibleUse("rename", Text(), Child(0)->Position());
    auto* clone = static_cast<ProjectModule*>(src->Clone(kv.ModuleList));
    clone->SetName(tn);
    if (rename) {
        // The place has to be read while the source is still in the list.
        const int at = kv.ModuleList->IndexOf(src);
        src->Discard();
        // The clone was created with the module list as its owner, so it is taken out of its
        // present place before it goes in where the source stood.
        clone->Unlink();
        kv.ModuleList->InsertAt(clone, at);
    }
}

namespace {

// The reference is an untyped pointer to a TModlObj, so it is cast back to that type first and
// then to the array class.
Arrr& TargetArray(TNode* n) { return *static_cast<Arrr*>(static_cast<TModlObj*>(n->GetRef())); }

} // namespace

void TElemNode::Execute()
{
    auto* m = static_cast<Modl*>(Child(0)->GetRef());
    Arrr& target = TargetArray(Child(Count() - 1));
    // The children are the module, then the kind numbers, then the target array.
    std::set<int> kinds;
    for (int i = 1; i + 1 < Count(); ++i) {
        // Numbers are rounded, and those outside 1 to 6 are ignored. Under the default rounding
        // mode 2.5 selects kind 2, since ties go to even.
        long double k = std::rint(Child(i)->GetNumber());
        if (k >= 1 && k <= 6) kinds.insert(static_cast<int>(k));
    }
    std::vector<std::string> texts;
    for (int64_t i = 1; i <= m->Count(); ++i) {
        TModlObj* o = m->GetItem(i);
        // Objects whose name is empty or starts with an underscore are left out of the listing.
        if (!o || !o->IsDefined() || o->Name().empty() || o->Name()[0] == '_') continue;
        const std::type_info& t = typeid(*o);
        const bool chosen = (kinds.count(1) && t == typeid(Varr)) || (kinds.count(2) && t == typeid(Subprog)) ||
                            (kinds.count(3) && t == typeid(Cmd)) ||
                            (kinds.count(4) && t == typeid(Strn)) || (kinds.count(5) && t == typeid(Tabl)) ||
                            (kinds.count(6) && t == typeid(Arrr));
        if (chosen) texts.push_back(o->Text());
    }
    texts.emplace_back(); // one empty element ends the list
    // The target may itself belong to the listed module, so its text has to be collected before it
    // is cleared.
    target.Clear();
    // The shape must fit the vector that is moved in next: two chosen objects give three strings,
    // indexed 1 to 3.
    target.SetShape(kArrString, {1}, {static_cast<int32_t>(texts.size())});
    target.Strings() = std::move(texts);
    // Elements not marked as set would raise an undefined-value error when read.
    target.MarkStringsSet();
}

void TCopyToFileCmd::Execute()
{
    CheckNotInVarDefinition(Text(), position_);
    const bool withPassword = param_.value == kWithPassword;
    const int last = Count() - 1;
    std::optional<std::string> password;
    // An absent password stays distinct from an empty one.
    if (withPassword) password = Child(last)->StringValue();
    const int nameAt = withPassword ? last - 1 : last;
    std::vector<TObject*> selection;
    for (int i = 0; i < nameAt; ++i) {
        TNode* c = Child(i);
        // Each reference is cast to the type it was made from before it becomes a TObject pointer.
        if (dynamic_cast<TModlNode*>(c)) selection.push_back(static_cast<Modl*>(c->GetRef()));
        else selection.push_back(static_cast<TModlObj*>(c->GetRef()));
    }
    std::string path = Child(nameAt)->StringValue();
    // The path is made absolute first, so that the access check and the save work on the same one.
    AbsolutePath(path);
    CheckOutsideAccess(Text(), position_, TOutsideAccess::WriteFile, path);
    try {
        SaveApplicationFile(path, selection, password);
    } catch (const EInOutError&) {
        Kv().Err.ErrorName = path;
        RaiseError(Text(), Child(nameAt)->Position(), kErrWriteFile);
    }
}

void TAddElements::Execute()
{
    CheckNotInVarDefinition(Text(), position_);
    TInterpreter& kv = Kv();
    const bool withPassword = param_.value == kWithPassword;
    const int last = Count() - 1;
    const std::string password = withPassword ? Child(last)->StringValue() : std::string();
    const int nameAt = withPassword ? last - 1 : last;
    std::string path = Child(nameAt)->StringValue();
    if (path.empty()) return;
    AbsolutePath(path);
    kv.ImportNames.clear();
    // The loader gets the wanted names through this shared list, not as an argument; no names
    // means that all modules are imported.
    for (int i = 0; i < nameAt; ++i) kv.ImportNames.push_back(Child(i)->StringValue());
    struct TClear {
        // Clears the names on every way out, errors included, so that they cannot limit a later
        // import.
        ~TClear() { Kv().ImportNames.clear(); }
    } clear;
    try {
        LoadApplicationFile(path, true, password);
    } catch (const EInOutError&) {
        kv.Err.ErrorName = path;
        RaiseError(Text(), position_, kErrInput);
    }
}

void TModNamesNode::Execute()
{
    TInterpreter& kv = Kv();
    Arrr& target = TargetArray(Child(Count() - 1));
    std::vector<std::string> names;
    for (TMember* mem = kv.ModuleList ? kv.ModuleList->First() : nullptr; mem; mem = mem->Next())
        if (auto* pm = dynamic_cast<ProjectModule*>(mem)) names.push_back(pm->Name() + "::");
    target.Clear();
    // With no names the target stays cleared, without a shape.
    if (names.empty()) return;
    target.SetShape(kArrString, {1}, {static_cast<int32_t>(names.size())});
    target.Strings() = std::move(names);
    target.MarkStringsSet();
}

// ---- actions

TNode* DeleteCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    // Refused already during parsing, before a node exists.
    if (InSubprogramModule()) {
        Kv().Err.ErrorName = "\"delete\"";
        RaiseError(*t, pos - 1, kErrImpossibleUse);
    }
    return new TDeleteNode(t, pos - 1, ch, n, p);
}

TNode* CreateMdlAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new TModuleNode(t, pos, ch, n, p);
}

TNode* ModuleCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !dynamic_cast<TModlNode*>(ch[0])) return nullptr;
    auto* node = new TModuleCmdNode(t, pos - 1, ch, n, p);
    // The old outer module must be kept before Execute overwrites it; ModuleReturnAction needs it
    // to step back out.
    node->outer = Kv().OuterModule;
    node->Execute(); // the block's declarations go into the module
    return node;
}

TNode* ModuleReturnAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1 || n > 2) return nullptr;
    auto* head = dynamic_cast<TModuleCmdNode*>(ch[0]);
    if (!head) return nullptr;
    TInterpreter& kv = Kv();
    // Undoes one level of ModuleCmdAction. If block B stands inside block A in main, parsing B has
    // current B and outer A; its end makes A current and takes main, kept in B's head node, as
    // outer.
    kv.CurrentModule = kv.OuterModule ? kv.OuterModule : MainModl();
    kv.OuterModule = head->outer;
    return new TModuleRtrnNode(t, pos - 1, ch, n, p);
}

TNode* RenameCopyCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    return new TRenameCopyNode(t, pos - 1, ch, n, p);
}

TNode* RenameCopyMdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    return new TRenCopyMdNode(t, pos - 1, ch, n, p);
}

TNode* ElemCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 2) return nullptr;
    return new TElemNode(t, pos - 1, ch, n, p);
}

TNode* ModulesCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return new TModNamesNode(t, pos - 1, ch, n, p);
}

TNode* CopyToFileCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // At least one object and the path, plus the password in that form.
    if (n < (p.value == kWithPassword ? 3 : 2)) return nullptr;
    return new TCopyToFileCmd(t, pos - 1, ch, n, p);
}

TNode* AddElementsAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The path alone is enough here, since the names to import are optional.
    if (n < (p.value == kWithPassword ? 2 : 1)) return nullptr;
    return new TAddElements(t, pos - 1, ch, n, p);
}

TNode* FCExportAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    TInterpreter& kv = Kv();
    Modl* m = kv.CurrentModule;
    std::vector<TModlObj*> undefined;
    TModlObj* existing = m->FindAllByName("?", undefined);
    Exprt* e = dynamic_cast<Exprt*>(existing);
    // A defined list is a duplicate unless ParseList is compiling that very list again.
    if (existing && (!e || !e->Parsing)) {
        kv.Err.ErrorName = "Export";
        RaiseError(*t, ch[0]->Position(), kErrDuplicateName);
    }
    // A list that was deactivated earlier is used again before a new one is created.
    if (!e) {
        for (TModlObj* o : undefined)
            if ((e = dynamic_cast<Exprt*>(o))) break;
        if (e) e->Activate();
        else e = new Exprt(m);
    }
    const int from = ch[0]->Position();
    e->Text = "Export\r\n" + SourceSpan(t, from, pos);
    delete e->List;
    // Ownership of the name nodes passes to the list. The slot is emptied and the new node takes
    // one child, so the tree has a single owner.
    e->List = ch[1];
    ch[1] = nullptr;
    return new TNode(t, pos, ch, 1, p);
}

void RegisterModuleRecords()
{
    RegisterObjectTag('e', []() -> TModlObj* { return new Exprt(nullptr); });
    // A file's export list that names a missing object, or cannot be parsed,
    // marks what it can; loading leaves the error state as it was.
    SetExportListHook([](Modl& m, TModlObj* list) {
        const TErrorState saved = Kv().Err;
        // A null list, or an object that is no Exprt, counts as no list, and the defined objects
        // are all marked.
        MarkExported(m, dynamic_cast<Exprt*>(list));
        Kv().Err = saved;
    });
}

TActionTable ModuleCommandActions()
{
    return {
        {"DeleteCmd", &DeleteCmdAction},
        {"CreateMdl", &CreateMdlAction},
        {"ModuleCmd", &ModuleCmdAction},
        {"ModuleReturn", &ModuleReturnAction},
        {"RenameCopyCmd", &RenameCopyCmdAction},
        {"RenameCopyMd", &RenameCopyMdAction},
        {"ElemCmd", &ElemCmdAction},
        {"ModulesCmd", &ModulesCmdAction},
        {"FCExport", &FCExportAction},
        {"CopyToFileCmd", &CopyToFileCmdAction},
        {"AddElements", &AddElementsAction},
    };
}

} // namespace kv
