/*
 * Gives record types and record variables a private module of field objects, and supplies the
 * nodes and grammar actions that declare, copy and read them. RecordBeginAction makes a type's
 * field module the current module, so the declarations that follow become its fields until
 * FCTypeRecAction switches back to the owner. A variable receives a copy of its type's fields, and
 * a field is found by name once, while parsing, and by index from then on. That makes field order
 * part of a type's meaning. RecVar derives from Rec, so code that needs one and not the other
 * compares typeid instead of relying on dynamic_cast.
 */
#include "core/objects/KRecord.h"

#include "core/KContext.h"
#include "core/files/KStream.h"

namespace kv {

// ---- Rec and RecVar

Rec::Rec(Modl* owner) : TModlObj(owner), fields_(new Modl(this))
{
    // The record's own reference, given back by ReleaseRef in the destructor.
    fields_->AddRef();
}

Rec::~Rec()
{
    // Another holder of a reference can keep the field module alive after this, so it must not go
    // on pointing at a destroyed owner.
    fields_->SetOwner(nullptr);
    fields_->Discard();
    fields_->ReleaseRef();
}

void Rec::Activate()
{
    // A revived record starts without fields; the declaration that revives it fills them again.
    fields_->Clear();
    TModlObj::Activate();
}

void Rec::Assign(const TModlObj& src)
{
    auto* r = dynamic_cast<const Rec*>(&src);
    if (!r) return;
    // Assigning a record to itself would otherwise clear the fields before they are copied.
    if (r != this) {
        fields_->Clear();
        fields_->Assign(*r->fields_);
    }
    TModlObj::Assign(src);
}

TModlObj* Rec::Clone(Modl* owner) const
{
    auto* c = new Rec(owner);
    CloneBaseInto(*c);
    c->fields_->SetName(Name());
    c->fields_->Assign(*fields_);
    return c;
}

void Rec::SetName(const std::string& name)
{
    TModlObj::SetName(name);
    fields_->SetName(name);
}

void Rec::Deactivate()
{
    fields_->DeactivateAll();
    TModlObj::Deactivate();
}

// A variable's record wraps this one: 'h', then 'j', name and fields, then the names of the type's
// module and of the type.
void Rec::SaveRec(TStreamWriter& w) const
{
    WriteByte(w, 'j');
    TModlObj::SaveToFile(w);
    fields_->SaveToFile(w);
}

// Expects the 'j' tag to be consumed already; RecVar::LoadFromBuffer reads it itself before
// calling this.
void Rec::LoadRec(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    (void)b.ReadString(); // the field module's name
    fields_->LoadFromBuffer(b);
}

void Rec::SaveToFile(TStreamWriter& w) const { SaveRec(w); }
void Rec::LoadFromBuffer(TLoadBuffer& b) { LoadRec(b); }

void RecVar::Assign(const TModlObj& src)
{
    // A plain Rec as source leaves Type unchanged and supplies only the fields.
    if (auto* v = dynamic_cast<const RecVar*>(&src)) Type = v->Type;
    Rec::Assign(src);
}

TModlObj* RecVar::Clone(Modl* owner) const
{
    auto* c = new RecVar(owner);
    CloneBaseInto(*c);
    c->Fields()->SetName(Name());
    c->Fields()->Assign(*Fields());
    c->Type = Type;
    return c;
}

int RecVar::ResolutionCheck(const TModlObj& found) const
{
    if (int code = TModlObj::ResolutionCheck(found)) return code;
    auto* v = dynamic_cast<const RecVar*>(&found);
    // Types match by identity, not by structure: two types with equal field lists are still
    // different.
    return v && v->Type == Type ? 0 : kErrElementType;
}

void RecVar::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'h');
    SaveRec(w);
    // The type is stored by name, not by content, so its module must be loadable when the variable
    // is read back. "$" is written when there is no type or the type has no owner.
    const Modl* tm = Type ? Type->Owner() : nullptr;
    WriteString(w, tm ? tm->Name() : std::string("$"));
    WriteString(w, Type ? Type->Name() : std::string());
}

void RecVar::LoadFromBuffer(TLoadBuffer& b)
{
    (void)b.ReadByte(); // the "j" of the record part
    LoadRec(b);
    const std::string module = b.ReadString();
    const std::string type = b.ReadString();
    TInterpreter& kv = Kv();
    Modl* m = nullptr;
    if (module == "$") {
        m = kv.SystemModule;
    } else if (ProjectModule* pm = FindProjectModule(module)) {
        m = pm->Module();
    }
    std::vector<TModlObj*> undefined;
    TModlObj* t = m ? m->FindAllByName(type, undefined) : nullptr;
    // The exact typeid test keeps a record variable of that name from passing as a type. A failure
    // is reported with the qualified name, such as shapes::point.
    if (!t || typeid(*t) != typeid(Rec)) {
        kv.Err.ErrorName = module + "::" + type;
        RaiseError(std::string(), 1, kErrUnknownRecordType);
    }
    Type = static_cast<Rec*>(t);
}

// ---- nodes

namespace {

// GetRef returns void*, so the cast goes through TModlObj* first and n must be a node that refers
// to a module object. The result is null for other kinds of object, and it may be a RecVar as well
// as a type.
Rec* RecOf(TNode* n) { return dynamic_cast<Rec*>(static_cast<TModlObj*>(n->GetRef())); }

// Initializers of record variables.
class TRecVarNode : public TNode {
public:
    using TNode::TNode;
    // FCRecordAction asks for the type before the variable exists, then calls InitVariable on the
    // new or revived variable.
    virtual Rec* GetType() = 0;
    virtual void InitVariable(RecVar& v) = 0;
};

class TNewRecVarNode : public TRecVarNode {
public:
    using TRecVarNode::TRecVarNode;
    Rec* GetType() override { return RecOf(Child(0)); }
    void InitVariable(RecVar& v) override
    {
        Rec* t = GetType();
        v.Type = t;
        v.Fields()->Clear();
        v.Fields()->Assign(*t->Fields());
    }
};

class TCopyRecVarNode : public TRecVarNode {
public:
    using TRecVarNode::TRecVarNode;
    Rec* GetType() override
    {
        // A record value knows its type without being computed.
        if (auto* l = dynamic_cast<TRecLeftVrbl*>(Child(0))) return l->GetType();
        return static_cast<RecVar*>(RecOf(Child(0)))->Type;
    }
    void InitVariable(RecVar& v) override
    {
        auto* src = static_cast<RecVar*>(RecOf(Child(0)));
        v.Type = src->Type;
        // Clearing the fields of v would destroy the source when both are the same variable.
        if (src != &v) {
            v.Fields()->Clear();
            v.Fields()->Assign(*src->Fields());
        }
    }
};

// FEqRecAction has already checked that both children are record values of the same type, so
// Execute casts without testing.
class TFEqRec : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        auto* target = static_cast<RecVar*>(RecOf(Child(0)));
        static_cast<TRecLeftVrbl*>(Child(1))->CopyInto(*target);
    }
};

} // namespace

// ---- record values

Rec* TRecLeftVrbl::GetType() { return static_cast<RecVar*>(RecOf(this))->Type; }

void TRecLeftVrbl::CopyInto(RecVar& target)
{
    auto* src = static_cast<RecVar*>(RecOf(this));
    if (src == &target) return;
    Modl* from = src->Fields();
    Modl* to = target.Fields();
    // Indexes start at 1 and stop at the shorter list: with 3 target fields and 2 source fields,
    // fields 1 and 2 are assigned and field 3 keeps its value. Field objects are assigned in
    // place, not replaced.
    for (int64_t i = 1; i <= to->Count() && i <= from->Count(); ++i) {
        TModlObj* f = to->GetItem(i);
        if (f && f->IsDefined()) f->Assign(*from->GetItem(i));
    }
}

// The record is looked up on each call because child 0 may refer to a different object each time;
// only the index is fixed.
void* TRecElementNode::GetRef()
{
    Rec* r = RecOf(Child(0));
    TModlObj* f = r ? r->Fields()->GetItem(index_) : nullptr;
    if (!f) RaiseError(Text(), position_, kErrUnknownName);
    return f;
}

void TRecElementNode::GetString(std::string& out)
{
    TModlObj* f = static_cast<TModlObj*>(GetRef());
    out = f->Name();
}

// ---- actions

TNode* RecordBeginAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    TInterpreter& kv = Kv();
    const std::string name = ch[0]->StringValue();
    std::vector<TModlObj*> undefined, sysUndefined;
    TModlObj* defined = kv.CurrentModule->FindAllByName(name, undefined);
    TModlObj* sys = kv.SystemModule ? kv.SystemModule->FindAllByName(name, sysUndefined) : nullptr;
    Rec* r = nullptr;
    if (defined || sys) {
        // When sys is null, defined cannot be, so the dereference is valid. A system name is
        // refused even for a record type, while a defined record type of the current module is
        // opened again with its fields kept.
        if (sys || typeid(*defined) != typeid(Rec)) {
            kv.Err.ErrorName = name;
            RaiseError(*text, ch[0]->Position(), kErrDuplicateName);
        }
        r = static_cast<Rec*>(defined);
    } else {
        // Reviving a deleted type keeps its address, so variables whose Type points to it still
        // match it.
        for (TModlObj* o : undefined)
            if (typeid(*o) == typeid(Rec)) {
                r = static_cast<Rec*>(o);
                break;
            }
        if (r) {
            r->Activate();
        } else {
            r = new Rec(kv.CurrentModule);
            r->SetName(name);
        }
    }
    // CurrentRecord lets CheckNewRecVarAction recognise a field of the type being declared.
    kv.CurrentRecord = r;
    kv.CurrentModule = r->Fields();
    auto* node = new TElementNode(text, ch[0]->Position(), r);
    // The element node replaces the name node; clearing the slot leaves no dangling pointer in ch.
    delete ch[0];
    ch[0] = nullptr;
    (void)pos;
    (void)p;
    return node;
}

TNode* FCTypeRecAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    // Undoes the switch made by RecordBeginAction; without it, later declarations would become
    // fields of this record.
    if (Rec* r = RecOf(ch[0])) kv.CurrentModule = r->Owner();
    kv.CurrentRecord = nullptr;
    return new TNode(text, pos, ch, n, p);
}

TNode* RecTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    TModlObj* o = e ? static_cast<TModlObj*>(e->GetRef()) : nullptr;
    // A RecVar would pass a dynamic_cast to Rec, so the exact type is compared.
    return o && typeid(*o) == typeid(Rec) ? ch[0] : nullptr;
}

TNode* RcrdVarAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    TModlObj* o = e ? static_cast<TModlObj*>(e->GetRef()) : nullptr;
    if (!o || typeid(*o) != typeid(RecVar)) return nullptr;
    return new TRecLeftVrbl(text, ch[0]->Position(), ch, n, p);
}

TNode* NewRecVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return new TNewRecVarNode(text, pos, ch, n, p);
}

TNode* CheckNewRecVarAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    if (n != 1) return nullptr;
    auto* nr = dynamic_cast<TNewRecVarNode*>(ch[0]);
    // Refuses a field whose type is the record still being declared, since such a record would
    // have to contain itself.
    if (!nr || nr->GetType() == Kv().CurrentRecord) return nullptr;
    return ch[0];
}

TNode* CopyRecVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return new TCopyRecVarNode(text, pos, ch, n, p);
}

TNode* FCRecordAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* init = dynamic_cast<TRecVarNode*>(ch[1]);
    if (!init) return nullptr;
    TInterpreter& kv = Kv();
    const std::string name = ch[0]->StringValue();
    Rec* type;
    {
        // The type is determined before the name is looked up, because the search for a deleted
        // namesake depends on it.
        TVarDefinitionScope scope;
        type = init->GetType();
    }
    CheckNotDeclared(name, *text, ch[0]->Position());
    std::vector<TModlObj*> undefined;
    kv.CurrentModule->FindAllByName(name, undefined);
    RecVar* v = nullptr;
    // Only a deleted variable of the same type is revived: field indexes resolved against it
    // earlier fit no other layout.
    for (TModlObj* o : undefined)
        if (typeid(*o) == typeid(RecVar) && static_cast<RecVar*>(o)->Type == type) {
            v = static_cast<RecVar*>(o);
            break;
        }
    if (v) {
        v->Activate();
    } else {
        v = new RecVar(kv.CurrentModule);
        v->SetName(name);
    }
    // Needed for a revived variable too, since Activate has emptied its fields.
    init->InitVariable(*v);
    return new TNode(text, pos, ch, n, p);
}

TNode* FEqRecAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* a = dynamic_cast<TRecLeftVrbl*>(ch[0]);
    auto* b = dynamic_cast<TRecLeftVrbl*>(ch[1]);
    if (!a || !b) return nullptr;
    Rec* ta = a->GetType();
    if (ta != b->GetType()) {
        Modl* m = ta ? ta->Owner() : nullptr;
        const std::string typeName = ta ? ta->Name() : std::string();
        // Types of the system module, or without an owner, are named plainly, as in point; others
        // with their module, as in shapes::point.
        Kv().Err.ErrorName = !m || m == Kv().SystemModule ? typeName : m->Name() + "::" + typeName;
        RaiseError(*text, pos - 1, kErrRecordType);
    }
    return new TFEqRec(text, pos, ch, n, p);
}

TNode* RecElementAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    Rec* r = RecOf(ch[0]);
    if (!r) return nullptr;
    const std::string field = ch[1]->StringValue();
    // For p.y, where y is the second field, the index is 2 and the node keeps only p as its child.
    // An unknown field returns before anything is deleted, leaving both children in ch.
    const int64_t index = r->Fields()->IndexOfName(field);
    if (index <= 0) return nullptr;
    delete ch[1];
    ch[1] = nullptr;
    return new TRecElementNode(text, ch[0]->Position(), ch, 1, p, index);
}

void RegisterRecordRecords()
{
    // The tags must equal the bytes that SaveRec and RecVar::SaveToFile write first.
    RegisterObjectTag('j', []() -> TModlObj* { return new Rec(nullptr); });
    RegisterObjectTag('h', []() -> TModlObj* { return new RecVar(nullptr); });
}

TActionTable RecordActions()
{
    return {
        {"RecordBegin", &RecordBeginAction},
        {"FCTypeRec", &FCTypeRecAction},
        {"RecType", &RecTypeAction},
        {"FCRecord", &FCRecordAction},
        {"NewRecVar", &NewRecVarAction},
        {"CheckNewRecVar", &CheckNewRecVarAction},
        {"CopyRecVar", &CopyRecVarAction},
        {"RcrdVar", &RcrdVarAction},
        {"FEqRec", &FEqRecAction},
        {"RecElement", &RecElementAction},
        // record parameters and locals are record variables of their frames
        {"RecVarSubpElem", &RcrdVarAction},
    };
}

} // namespace kv
