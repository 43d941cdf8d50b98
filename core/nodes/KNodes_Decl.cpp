/*
 * Binds names in program text to module objects and carries out declarations while the text is
 * still being parsed. Each action gets the child nodes of a grammar alternative and returns the
 * node that stands for it, or nullptr to refuse it. ElementAction and FModuleAction replace name
 * nodes by nodes bound to an object or module; the filters then accept such a node by what it
 * denotes, and the variable wrappers give access to the value cell. Declarations work out their
 * source, check that the name is free and only then create or revive an object in the current
 * module.
 */
#include "core/nodes/KNodes_Decl.h"

#include <algorithm>
#include <memory>

#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes_Module.h"
#include "core/objects/KRecord.h"
#include "core/objects/KSubprog.h"
#include "core/texts/Utils_str.h"

namespace kv {

// ---- element and module nodes

TElementNode::TElementNode(const TSource& text, int pos, TModlObj* obj)
    : TNode(text, pos, nullptr, 0, LexicalParam()), ref_(obj)
{
}

void* TElementNode::GetRef() { return ref_.Resolve(Text(), position_); }

void TElementNode::GetString(std::string& out)
{
    // An absent object gives an empty name here; finding it again by name is left to GetRef.
    TModlObj* o = ref_.Get();
    out = o ? o->Name() : std::string();
}

// The module is kept in this class's own ref_, which hides the private one of the base. That one
// stays empty, so the non-virtual ResolvedObject and DefinedObject of the base say nothing about
// the module.
TModlNode::TModlNode(const TSource& text, int pos, Modl* m) : TElementNode(text, pos), ref_(m) {}

void* TModlNode::GetRef() { return ref_.Resolve(Text(), position_); }

void TModlNode::GetString(std::string& out)
{
    Modl* m = ref_.Get();
    out = m ? m->Name() : std::string();
}

namespace {

// A plain element child: its object is reached without a virtual call.
TElementNode* PlainElement(TNode* const* children, int count)
{
    // The exact typeid test matters: TModlNode derives from TElementNode, but its GetRef gives a
    // Modl, so a dynamic_cast would let through a node whose object cannot be reached this way.
    if (count > 0 && children[0] && typeid(*children[0]) == typeid(TElementNode))
        return static_cast<TElementNode*>(children[0]);
    return nullptr;
}

} // namespace

TRLeftVar::TRLeftVar(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
    : TRLeftNode(text, pos, children, count, param)
{
    // When the object is undefined or no Varr, var_ stays null and the first use of the cell goes
    // through ResolvedCell.
    if (TElementNode* e = PlainElement(children, count)) var_ = dynamic_cast<Varr*>(e->DefinedObject());
}

// The slow path of Cell, taken when no object is cached or the cached one is no longer defined. A
// plain element is resolved and cached for the next call; with another kind of child var_ stays
// null, so that child is asked again on every access.
long double* TRLeftVar::ResolvedCell()
{
    TElementNode* direct = PlainElement(children_.begin(), Count());
    TModlObj* o = direct ? direct->ResolvedObject() : static_cast<TModlObj*>(children_[0]->GetRef());
    auto* v = static_cast<Varr*>(o);
    if (direct) var_ = v;
    return &v->value;
}

// Gives the address of the number, not of the variable object as the GetRef of an element node
// does.
void* TRLeftVar::GetRef() { return Cell(); }

TSLeftVar::TSLeftVar(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
    : TSLeftNode(text, pos, children, count, param)
{
    if (TElementNode* e = PlainElement(children, count)) var_ = dynamic_cast<Strn*>(e->DefinedObject());
}

std::string* TSLeftVar::ResolvedCell()
{
    TElementNode* direct = PlainElement(children_.begin(), Count());
    TModlObj* o = direct ? direct->ResolvedObject() : static_cast<TModlObj*>(children_[0]->GetRef());
    auto* v = static_cast<Strn*>(o);
    if (direct) var_ = v;
    return &v->value;
}

// ---- actions

TModlObj* DenotedObject(TNode* n)
{
    // Module nodes are sorted out before Object is called, because Object casts the result of
    // GetRef to TModlObj and theirs is a Modl.
    auto* e = dynamic_cast<TElementNode*>(n);
    if (!e || dynamic_cast<TModlNode*>(n)) return nullptr;
    return e->Object();
}

std::string SourceSpan(const TSource& text, int from, int pos)
{
    // Positions count from 1, so from 3 and pos 6 in "abcdef" take substr(2, 3), which is "cde". A
    // pos past the end is cut back to size + 1, and a span that ends at or before its start gives
    // an empty string.
    if (from < 1) from = 1;
    const int to = std::min(pos, static_cast<int>(text->size()) + 1);
    return to > from ? text->substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from)) : std::string();
}

std::string DeclarationText(const TSource& text, int from, int pos)
{
    std::string s = SourceSpan(text, from, pos);
    CompactSourceText(s);
    return s;
}

TModlObj* DefinedByName(Modl* m, const std::string& name)
{
    if (!m) return nullptr;
    // FindAllByName returns the defined object and collects the undefined ones of that name in the
    // list, which is of no interest here.
    std::vector<TModlObj*> undefined;
    return m->FindAllByName(name, undefined);
}

namespace {

std::string NameOf(TNode* n) { return n->StringValue(); }
TModlObj* Denoted(TNode* n) { return DenotedObject(n); }

} // namespace

// Takes a bare name as one child, or a module and a name as two. The search order decides which of
// several equal names wins: entries of the subprogram, then its imports or the current module,
// then the system module. A refusal leaves the children untouched; on success they are deleted and
// their slots set to null, since the new node does not hold them.
TNode* ElementAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1 || n > 2) return nullptr;
    TInterpreter& kv = Kv();
    const std::string name = NameOf(ch[n - 1]);
    TModlObj* obj = nullptr;
    if (n == 1) {
        // Inside the fields of a record type being declared, names are those
        // of the module the record type belongs to.
        Modl* m = kv.CurrentModule;
        if (kv.CurrentRecord && m == kv.CurrentRecord->Fields()) m = kv.CurrentRecord->Owner();
        // Inside a subprogram, and in a module block inside its body, its
        // parameters and locals come first.
        Subprog* sp = SubprogOfModule(m);
        // When the current module is a block inside a subprogram's body, the parameters and locals
        // are found in OuterModule. Outside both cases there are no entries to look at.
        Modl* entries = sp ? m : SubprogOfModule(kv.OuterModule) ? kv.OuterModule : nullptr;
        auto* entry = entries ? dynamic_cast<SubPrgVar*>(DefinedByName(entries, name)) : nullptr;
        // An import entry only names something that lives elsewhere, so it gets no entry node and
        // the search goes on below.
        if (entry && entry->Kind != kKindImport) {
            TNode* node = SubprogEntryNode(text, ch[0]->Position(), *entry);
            delete ch[0];
            ch[0] = nullptr;
            return node;
        }
        if (sp) {
            // Then what the subprogram imports, then the system module.
            obj = FindImported(*sp, name, true);
            if (!obj) obj = FindImported(*sp, name, false);
        } else {
            obj = DefinedByName(m, name);
        }
        // Names of the system module ("$": the built-in enumerations) are
        // visible everywhere.
        if (!obj) obj = DefinedByName(kv.SystemModule, name);
    } else {
        auto* m = static_cast<Modl*>(ch[0]->GetRef());
        obj = DefinedByName(m, name);
        // With a module in front, an object that is not exported is treated as not found, so the
        // alternative is refused without an error.
        if (obj && m && !IsExported(*m, *obj)) obj = nullptr;
    }
    // Enumeration items are refused here because EnumItemAction makes their nodes.
    if (!obj || !obj->IsDefined() || dynamic_cast<EnumItm*>(obj)) return nullptr;
    // The node has to be made before the loop, as its position comes from the first child.
    auto* node = new TElementNode(text, ch[0]->Position(), obj);
    // The name nodes are not needed any more.
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    (void)pos;
    return node;
}

TNode* FModuleAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    const std::string name = NameOf(ch[0]);
    Modl* m = nullptr;
    // Inside a subprogram, the modules it imports.
    if (Subprog* sp = SubprogOfModule(Kv().CurrentModule)) {
        // There is no fallback to the project's modules: a module that the subprogram does not
        // import is refused even when the project has it.
        m = FindImportedModule(*sp, name);
    } else if (ProjectModule* pm = FindProjectModule(name)) {
        m = pm->Module();
    }
    if (!m) return nullptr;
    auto* node = new TModlNode(text, ch[0]->Position(), m);
    delete ch[0];
    ch[0] = nullptr;
    return node;
}

TNode* RvariableAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    // Locals of a subprogram have their own access nodes and are tried first. What remains must
    // denote a Varr, and the element becomes the child of the wrapper, which can find the variable
    // again through it.
    if (TNode* local = LocalAccessNode(text, ch, n, p, false)) return local; // subprograms
    if (n != 1 || !dynamic_cast<Varr*>(Denoted(ch[0]))) return nullptr;
    return new TRLeftVar(text, ch[0]->Position(), ch, n, p);
}

TNode* SvariableAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (TNode* local = LocalAccessNode(text, ch, n, p, true)) return local; // subprograms
    if (n != 1 || !dynamic_cast<Strn*>(Denoted(ch[0]))) return nullptr;
    return new TSLeftVar(text, ch[0]->Position(), ch, n, p);
}

namespace {

// Passes the child on unchanged instead of wrapping it, so later actions still see the element
// node.
TNode* ArrayOfKind(TNode** ch, int n, uint8_t kind)
{
    if (n != 1) return nullptr;
    auto* a = dynamic_cast<Arrr*>(Denoted(ch[0]));
    return a && a->Kind() == kind ? ch[0] : nullptr;
}

// Judges the class of the node itself, not the object it denotes. A null child fails the cast and
// is refused too.
template <class T>
TNode* FamilyFilter(TNode** ch, int n)
{
    return n == 1 && dynamic_cast<T*>(ch[0]) ? ch[0] : nullptr;
}

} // namespace

// Array and table parameters of a subprogram count as arrays and tables.
TNode* RarrayAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return ArrayOfKind(ch, n, kArrNumber);
}
TNode* SarrayAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return ArrayOfKind(ch, n, kArrString);
}
TNode* CarrayAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return ArrayOfKind(ch, n, kArrComplex); }

TNode* TableAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n == 1 && dynamic_cast<Tabl*>(Denoted(ch[0])) ? ch[0] : nullptr;
}

TNode* CommandAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n == 1 && dynamic_cast<Cmd*>(Denoted(ch[0])) ? ch[0] : nullptr;
}

TNode* CheckTabTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TTabNode>(ch, n); }
TNode* CheckRLeftTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TRLeftNode>(ch, n); }
TNode* CheckSLeftTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TSLeftNode>(ch, n); }
TNode* CheckNumericTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TNumericNode>(ch, n); }
TNode* CheckComTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TCommandNode>(ch, n); }
TNode* CheckStrTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TStringNode>(ch, n); }
TNode* CheckMdlTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return FamilyFilter<TModuleNode>(ch, n); }

TNode* CheckArrTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    auto* a = dynamic_cast<TArrayNode*>(ch[0]);
    // The kind wanted comes from the grammar parameter and must match exactly.
    return a && a->arrayKind == ArrayKindOfParam(p.value) ? ch[0] : nullptr;
}

// A node whose Execute runs once while the text is parsed.
TNode* ExecuteNodeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    ch[0]->Execute();
    return ch[0];
}

// ---- declarations

void CheckNotDeclared(const std::string& name, const std::string& source, int pos)
{
    TInterpreter& kv = Kv();
    // Undefined objects of that name do not count, as the declaration may revive one of them. The
    // name is stored before RaiseError because that call does not return.
    if (DefinedByName(kv.CurrentModule, name) || DefinedByName(kv.SystemModule, name)) {
        kv.Err.ErrorName = name;
        RaiseError(source, pos, kErrDuplicateName);
    }
}

namespace {

// The first undefined object of that name and class in the current module,
// activated again, or a new one.
template <class T, class Accept>
T* ActivateOrCreate(const std::string& name, Accept accept)
{
    Modl* m = Kv().CurrentModule;
    std::vector<TModlObj*> undefined;
    m->FindAllByName(name, undefined);
    for (TModlObj* o : undefined) {
        // The typeid test shuts out derived classes, which the cast alone would accept. A revived
        // object keeps its address, so a variable node that cached it finds it again with the new
        // value.
        if (auto* t = dynamic_cast<T*>(o); t && typeid(*o) == typeid(T) && accept(*t)) {
            t->Activate();
            return t;
        }
    }
    auto* t = new T(m);
    t->SetName(name);
    return t;
}

// Keeps the children of a declaration in the tree; the declaration itself has already taken effect
// when this node is made.
TNode* Passive(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new TNode(text, pos, ch, n, p);
}

} // namespace

// The value is computed before the name is checked and the variable made. If the evaluation raises
// an error, nothing has been declared, and that error comes before one about a duplicate name.
TNode* FCVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    const std::string name = NameOf(ch[0]);
    long double v;
    {
        // The scope covers the evaluation alone; the braces end it before the module is changed.
        TVarDefinitionScope scope;
        v = ch[1]->GetNumber();
    }
    CheckNotDeclared(name, *text, ch[0]->Position());
    Varr* var = ActivateOrCreate<Varr>(name, [](Varr&) { return true; });
    var->value = v;
    return Passive(text, pos, ch, n, p);
}

TNode* FCStrAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    const std::string name = NameOf(ch[0]);
    std::string v;
    {
        TVarDefinitionScope scope;
        ch[1]->GetString(v);
    }
    CheckNotDeclared(name, *text, ch[0]->Position());
    Strn* s = ActivateOrCreate<Strn>(name, [](Strn&) { return true; });
    s->value = std::move(v);
    return Passive(text, pos, ch, n, p);
}

TNode* FCTabAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* src = dynamic_cast<TTabNode*>(ch[1]);
    // The source is checked before the module is touched, so a refusal leaves no half-made table
    // behind.
    if (!src) return nullptr;
    const std::string name = NameOf(ch[0]);
    CheckNotDeclared(name, *text, ch[0]->Position());
    Tabl* t = ActivateOrCreate<Tabl>(name, [](Tabl&) { return true; });
    src->FillTable(*t);
    return Passive(text, pos, ch, n, p);
}

TNode* FCArrAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* src = dynamic_cast<TArrayNode*>(ch[1]);
    if (!src) return nullptr;
    const std::string name = NameOf(ch[0]);
    CheckNotDeclared(name, *text, ch[0]->Position());
    const int kind = src->arrayKind;
    // A deleted array is revived only when its kind fits: a number array does not reuse a string
    // array of the same name but gets a new object. A source without a fixed kind takes any.
    Arrr* a = ActivateOrCreate<Arrr>(name, [kind](Arrr& x) { return kind == kArrayKindNotFixed || x.Kind() == kind; });
    src->FillArray(*a);
    return Passive(text, pos, ch, n, p);
}

TNode* FCMdlAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    const std::string name = NameOf(ch[0]);
    // Naming a module that already exists is no error: the existing one is used, and a new one is
    // added to the module list only when none is found.
    ProjectModule* pm = FindProjectModule(name);
    if (!pm) {
        pm = new ProjectModule(Kv().ModuleList);
        pm->SetName(name);
    }
    // The module itself stands for the declaration, so that a module block
    // can follow it.
    auto* node = new TModlNode(text, ch[0]->Position(), pm->Module());
    delete ch[0];
    ch[0] = nullptr;
    (void)pos;
    (void)p;
    return node;
}

// The strings are the keys by which the grammar names its actions, so they must agree with it
// letter by letter. Several keys share one function where the work is the same.
TActionTable DeclarationActions()
{
    return {
        {"Element", &ElementAction},
        {"FModule", &FModuleAction},
        {"Rvariable", &RvariableAction},
        {"Svariable", &SvariableAction},
        {"Rarray", &RarrayAction},
        {"Sarray", &SarrayAction},
        {"Carray", &CarrayAction},
        {"Table", &TableAction},
        {"Command", &CommandAction},
        // Parameters and locals of subprograms are found by Element and
        // accepted by the filters of their kinds.
        {"SubpElement", &ElementAction},
        {"RSubpElem", &RvariableAction},
        {"SSubpElem", &SvariableAction},
        {"RarrSubpElem", &RarrayAction},
        {"SarrSubpElem", &SarrayAction},
        {"CarrSubpElem", &CarrayAction},
        {"TblSubpElem", &TableAction},
        {"ComParameter", &CommandAction},
        {"CheckTabType", &CheckTabTypeAction},
        {"CheckRLeftType", &CheckRLeftTypeAction},
        {"CheckSLeftType", &CheckSLeftTypeAction},
        {"CheckNumericType", &CheckNumericTypeAction},
        {"CheckComType", &CheckComTypeAction},
        {"CheckStrType", &CheckStrTypeAction},
        {"CheckMdlType", &CheckMdlTypeAction},
        {"CheckArrType", &CheckArrTypeAction},
        {"ExecuteNode", &ExecuteNodeAction},
        {"FDefineAct", &ExecuteNodeAction},
        {"FCVar", &FCVarAction},
        {"FCStr", &FCStrAction},
        {"FCTab", &FCTabAction},
        {"FCArr", &FCArrAction},
        {"FCMdl", &FCMdlAction},
    };
}

} // namespace kv
