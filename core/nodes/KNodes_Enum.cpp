/*
 * Implements enumeration and boolean variables, their saved form, the nodes that read, assign and
 * compare them, and the actions that build those nodes. A variable points to its type and to its
 * current item, and items are compared by address. Actions check types during the parse by asking
 * whether two types share an item; where that does not settle it, the item itself is checked once
 * its value is known. A boolean is an enumeration variable whose item is the interpreter's
 * TrueItem or FalseItem, so both kinds share storage and loading. Loading looks types and items up
 * by name, so these must exist before the variables that use them.
 */
#include "core/nodes/KNodes_Enum.h"
#include "core/objects/KSubprog.h"

#include <cmath>
#include <limits>
#include <set>
#include <typeinfo>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/files/Utils_file.h"

namespace kv {

// ---- variables

void EnumVrbl::Assign(const TModlObj& src)
{
    // A source of another class changes nothing and raises no error. A BoolVrbl passes, as it is
    // an EnumVrbl too.
    auto* s = dynamic_cast<const EnumVrbl*>(&src);
    if (!s) return;
    // Checked before the first field is written, so a failed assignment leaves the target as it
    // was. A source that has no type at all is copied.
    if (s->type && !s->type->IsDefined()) {
        Kv().Err.ErrorName = s->Name();
        RaiseError(std::string(), 1, kErrEnumTypeDeleted);
    }
    item = s->item;
    type = s->type;
    TModlObj::Assign(src);
}

TModlObj* EnumVrbl::Clone(Modl* owner) const
{
    // The copy points to the same type and item objects as the original; neither is duplicated.
    auto* c = new EnumVrbl(owner);
    CloneBaseInto(*c);
    c->item = item;
    c->type = type;
    return c;
}

TModlObj* BoolVrbl::Clone(Modl* owner) const
{
    // Booleans need their own Clone because BoolVarAction and the reuse of deleted objects test
    // for exactly this class.
    auto* c = new BoolVrbl(owner);
    CloneBaseInto(*c);
    c->item = item;
    c->type = type;
    return c;
}

// Gives for example "c=Red"; without an item nothing follows the equals sign.
void EnumVrbl::GetText(std::string& out) const { out = Name() + "=" + (item ? item->Name() : std::string()); }

void EnumVrbl::SaveToFile(TStreamWriter& w) const
{
    // The record is the tag, the base fields, then the names of module, type and item.
    // LoadFromBuffer has to read them in this order; it does not read the tag itself.
    WriteByte(w, 'n');
    TModlObj::SaveToFile(w);
    const Modl* m = type ? type->ItemModule() : nullptr;
    // The system module is written as "$", and so is a variable without a type.
    WriteString(w, !m || m == Kv().SystemModule ? std::string("$") : m->Name());
    WriteString(w, type ? type->Name() : std::string());
    WriteString(w, item ? item->Name() : std::string());
}

void EnumVrbl::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    const std::string moduleName = b.ReadString();
    const std::string typeName = b.ReadString();
    const std::string itemName = b.ReadString();
    TInterpreter& kv = Kv();
    // Does not return, so the pointers tested before each call are not null afterwards. The error
    // names module and type even when it is the item that was not found.
    auto unknown = [&]() {
        kv.Err.ErrorName = moduleName + "::" + typeName;
        RaiseError(std::string(), 1, kErrUnknownEnumType);
    };
    Modl* m = nullptr;
    if (moduleName == "$") {
        m = kv.SystemModule;
    } else if (ProjectModule* pm = FindProjectModule(moduleName)) {
        m = pm->Module();
    }
    if (!m) unknown();
    TModlObj* t = m->FindByName(typeName);
    if (!t || typeid(*t) != typeid(Enum)) unknown();
    type = static_cast<Enum*>(t);
    // The item is looked up in the system module first and only then in the module that holds the
    // items of the type, so a system item wins over another of the same name.
    TModlObj* it = kv.SystemModule ? kv.SystemModule->FindByName(itemName) : nullptr;
    if (!it || typeid(*it) != typeid(EnumItm)) it = type->ItemModule() ? type->ItemModule()->FindByName(itemName) : nullptr;
    if (!it || typeid(*it) != typeid(EnumItm)) unknown();
    item = static_cast<EnumItm*>(it);
}

void BoolVrbl::SaveToFile(TStreamWriter& w) const
{
    // A boolean is saved as its own tag followed by a complete 'n' record, which is why
    // LoadFromBuffer must skip one byte before it hands over to the shared code.
    WriteByte(w, 'l');
    EnumVrbl::SaveToFile(w);
}

void BoolVrbl::LoadFromBuffer(TLoadBuffer& b)
{
    (void)b.ReadByte(); // the 'n' of the record that follows
    EnumVrbl::LoadFromBuffer(b);
}

Enum* EnumVrbl::Type(const std::string& source, int pos) const
{
    // Fails for a type that was never set as well as for a deleted one. The error carries the name
    // of the variable, not of the type.
    if (!type || !type->IsDefined()) {
        Kv().Err.ErrorName = Name();
        RaiseError(source, pos, kErrEnumTypeDeleted);
    }
    return type;
}

// Relies on GetRef giving the address of an item pointer, as TBoolVarNode does. Any item other
// than TrueItem, and a null one, reads as false.
bool TBooleanNode::GetBoolean() { return *static_cast<EnumItm**>(GetRef()) == Kv().TrueItem; }

// Writes through the same address, so the variable behind the node changes at once.
void TBLeftNode::SetValue(EnumItm* item) { *static_cast<EnumItm**>(GetRef()) = item; }

Enum* SystemEnum(const std::string& name)
{
    Modl* sys = Kv().SystemModule;
    return sys ? dynamic_cast<Enum*>(sys->FindByName(name)) : nullptr;
}

// The order counts and items are compared by address: the same items in another order are
// different, and so are equal names that belong to separate items.
bool SameItems(const Enum* a, const Enum* b)
{
    if (!a || !b || a->ItemCount() != b->ItemCount()) return false;
    for (int32_t k = 0; k < a->ItemCount(); ++k)
        if (a->Item(k) != b->Item(k)) return false;
    return true;
}

std::string QualifiedName(const TModlObj* o)
{
    if (!o) return std::string();
    const Modl* m = o->Owner();
    // Objects of the system module are visible without a prefix, so they are named without one;
    // others read like "Module::name".
    if (!m || m == Kv().SystemModule) return o->Name();
    return m->Name() + "::" + o->Name();
}

namespace {


std::string NameOf(TNode* n) { return n->StringValue(); }
TModlObj* Denoted(TNode* n) { return DenotedObject(n); }
TModlObj* Defined(Modl* m, const std::string& name) { return DefinedByName(m, name); }

[[noreturn]] void Duplicate(const std::string& name, const std::string& source, int pos)
{
    Kv().Err.ErrorName = name;
    RaiseError(source, pos, kErrDuplicateName);
}

// An index into a type without items: a range error over the empty range.
[[noreturn]] void NoItems(const std::string& source, int pos, long double n)
{
    TErrorState& e = Kv().Err;
    e.RangeLow = 1.0L;
    e.RangeHigh = 0.0L;
    e.RangeValue = n;
    RaiseError(source, pos, kErrRange);
}

// Whether some item of a is an item of b too: values of two such types mix
// (types declared in one module with the same item names share the items).
bool ShareAnItem(const Enum* a, const Enum* b)
{
    if (!a || !b) return false;
    // Needed for a type without items, which the loop below would call incompatible with itself.
    if (a == b) return true;
    for (int32_t k = 0; k < a->ItemCount(); ++k)
        if (EnumItm* it = a->Item(k); it && it->IndexIn(b) >= 0) return true;
    return false;
}

// One matching pair is enough. An item that belongs to types A and B therefore fits a target of
// type B, while an empty list on either side fits nothing.
bool TypesCompatible(const std::vector<Enum*>& l, const std::vector<Enum*>& r)
{
    for (Enum* a : l)
        for (Enum* b : r)
            if (ShareAnItem(a, b)) return true;
    return false;
}

// Error 253: the value does not fit the required types.
[[noreturn]] void TypeMismatch(const std::string& source, int pos, const std::vector<Enum*>& required)
{
    // Collects the texts offered with the error, at most kMaxExpectedWords of them: first a phrase
    // for each required type, then, when exactly one type is required, the names of its items
    // while there is room.
    std::vector<std::string> words;
    for (const Enum* t : required)
        if (t && words.size() < kMaxExpectedWords)
            words.push_back("enumeration variable of type \"" + QualifiedName(t) + "\" to the left from cursor");
    if (required.size() == 1 && required[0])
        for (int32_t k = 0; k < required[0]->ItemCount() && words.size() < kMaxExpectedWords; ++k)
            if (EnumItm* it = required[0]->Item(k)) words.push_back("\"" + QualifiedName(it) + "\"");
    SetExpectedWords(words);
    RaiseError(source, pos, kErrKeyword);
}

// ---- nodes

// A name that denotes exactly an Enum; GetRef gives the type.
class TEnumTypeNode : public TNode {
public:
    using TNode::TNode;
    void* GetRef() override { return Child(0)->GetRef(); }
    // The pointer behind void* was a TModlObj, so it must go back to that type before it is
    // narrowed to Enum.
    Enum* Type() { return static_cast<Enum*>(static_cast<TModlObj*>(GetRef())); }
    void GetString(std::string& out) override { Child(0)->GetString(out); }
};

// The cast is unchecked: the action that builds a node using this must have made sure that the
// child is a TEnumTypeNode.
Enum* TypeOf(TNode* n) { return static_cast<TEnumTypeNode*>(n)->Type(); }

// An enumeration or boolean variable.
class TELeftVrbl : public TEVLeftNode {
public:
    using TEVLeftNode::TEVLeftNode;
    // Resolves the element on every call, so a variable that was deleted and declared again is
    // found under its name.
    EnumVrbl* Var() { return static_cast<EnumVrbl*>(static_cast<TModlObj*>(Child(0)->GetRef())); }
    EnumItm* GetItem() override { return Var()->item; }
    Enum* GetEnumType() override { return Var()->Type(Text(), position_); }
    void SetItem(EnumItm* item) override
    {
        EnumVrbl* v = Var();
        // Called only for its error: a variable whose type was deleted keeps its old item.
        v->Type(Text(), position_);
        v->item = item;
    }
    void GetString(std::string& out) override
    {
        EnumItm* it = GetItem();
        out = it ? it->Name() : std::string();
    }
};

class TEnumItemNode : public TEVRightNode {
public:
    TEnumItemNode(const TSource& t, int pos, EnumItm* item) : TEVRightNode(t, pos, nullptr, 0, {}), item_(item) {}
    EnumItm* GetItem() override { return item_; }
    // An item can belong to several types, and all of them are reported so that the check can pick
    // one that fits.
    void GetEnumTypes(std::vector<Enum*>& out) override { out = item_->Types(); }
private:
    EnumItm* item_;
};

class TNewEnumVarNode : public TEnumVarNode {
public:
    // Type and item were worked out by NewEnumVarAction during the parse; the node only carries
    // them to FCEnumVarAction.
    TNewEnumVarNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, Enum* type, EnumItm* item)
        : TEnumVarNode(t, pos, ch, n, p), type_(type), item_(item) {}
    Enum* GetType() override { return type_; }
    EnumItm* GetInitialItem() override { return item_; }
private:
    Enum* type_;
    EnumItm* item_;
};

// The type and current item of another variable (an enumeration or a boolean one).
class TCopyEnumVarNode : public TEnumVarNode {
public:
    using TEnumVarNode::TEnumVarNode;
    // A variable, or a function's value: the type without running it.
    Enum* GetType() override
    {
        if (auto* v = dynamic_cast<TELeftVrbl*>(Child(0))) return v->GetEnumType();
        if (auto* r = dynamic_cast<TEVRightNode*>(Child(0))) return SingleType(*r);
        // CopyEnumVarAction admits only enumeration values and booleans, so what is left here is a
        // boolean.
        return Kv().BooleanType;
    }
    EnumItm* GetInitialItem() override
    {
        if (auto* v = dynamic_cast<TELeftVrbl*>(Child(0))) return v->GetItem();
        if (auto* r = dynamic_cast<TEVRightNode*>(Child(0))) return r->GetItem();
        // A boolean that cannot be assigned to is evaluated and turned into an item. For an
        // assignable one the next line copies the stored item pointer as it is.
        if (!dynamic_cast<TBLeftNode*>(Child(0))) return Child(0)->GetBoolean() ? Kv().TrueItem : Kv().FalseItem;
        return *static_cast<EnumItm**>(Child(0)->GetRef());
    }
    // The one type of a value, or nullptr.
    static Enum* SingleType(TEVRightNode& r)
    {
        // A value that could be of several types gives nullptr, since it does not tell which type
        // a new variable should get.
        std::vector<Enum*> l;
        r.GetEnumTypes(l);
        return l.size() == 1 ? l[0] : nullptr;
    }
};

// The types of source and target share items; the value itself must be an
// item of the target's type.
class TFEqEnum : public TNode {
public:
    using TNode::TNode;
    void Execute() override
    {
        EnumItm* it = static_cast<TEVRightNode*>(Child(1))->GetItem();
        auto* target = static_cast<TEVLeftNode*>(Child(0));
        Enum* t = target->GetEnumType();
        // The parse only made sure that the types share an item. With types A of red, green and B
        // of red, blue in one module, a B variable passes that check, but the assignment to an A
        // variable fails here when it holds blue. A null item is stored without a check.
        if (it && t && it->IndexIn(t) < 0) TypeMismatch(Text(), Child(1)->Position(), {t});
        target->SetItem(it);
    }
};

class TCompEnumNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override
    {
        // Compares addresses, so two values without an item are equal. The middle child is the
        // operator, and any parameter other than kEnumEqual means unequal.
        const bool same = static_cast<TEVRightNode*>(Child(0))->GetItem() ==
                          static_cast<TEVRightNode*>(Child(2))->GetItem();
        return Child(1)->Param().value == kEnumEqual ? same : !same;
    }
};

class TIneListNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override
    {
        // The value is computed once; the list is evaluated from left to right and stops at the
        // first match, so later members may not be evaluated at all.
        EnumItm* x = static_cast<TEVRightNode*>(Child(0))->GetItem();
        for (int i = 1; i < Count(); ++i)
            if (static_cast<TEVRightNode*>(Child(i))->GetItem() == x) return true;
        return false;
    }
};

// Next (parameter 1) or previous item of a variable's type, wrapping around.
class TGetNextEnumNode : public TEVRightNode {
public:
    using TEVRightNode::TEVRightNode;
    EnumItm* GetItem() override
    {
        auto* v = static_cast<TELeftVrbl*>(Child(0));
        Enum* t = v->Var()->Type(Text(), v->Position());
        EnumItm* cur = v->GetItem();
        const int32_t i = cur ? cur->IndexIn(t) : -1;
        // A missing item, or one that is not in the type, is returned unchanged. Past this line
        // the type has at least one item, so the remainder below never divides by zero.
        if (i < 0) return cur;
        const int32_t c = t->ItemCount();
        // With three items, the next after index 2 is (2 + 1) % 3 = 0, and the one before index 0
        // is (0 + 3 - 1) % 3 = 2. Adding the count first keeps the left side from going negative.
        return t->Item(Forward() ? (i + 1) % c : (i + c - 1) % c);
    }
    void GetEnumTypes(std::vector<Enum*>& out) override { static_cast<TELeftVrbl*>(Child(0))->GetEnumTypes(out); }
protected:
    virtual bool Forward() const { return true; }
};

class TGetPrevEnumNode : public TGetNextEnumNode {
public:
    using TGetNextEnumNode::TGetNextEnumNode;
protected:
    bool Forward() const override { return false; }
};

class TGetFirstEnumNode : public TEVRightNode {
public:
    using TEVRightNode::TEVRightNode;
    EnumItm* GetItem() override
    {
        Enum* t = TypeOf(Child(0));
        // The value reported is the number by which TGetElemEnumNode would name the same item: 0
        // for the last, 1 for the first.
        if (t->ItemCount() == 0) NoItems(Text(), position_, Last() ? 0.0L : 1.0L);
        return t->Item(Last() ? t->ItemCount() - 1 : 0);
    }
    void GetEnumTypes(std::vector<Enum*>& out) override { out.assign(1, TypeOf(Child(0))); }
protected:
    virtual bool Last() const { return false; }
};

class TGetLastEnumNode : public TGetFirstEnumNode {
public:
    using TGetFirstEnumNode::TGetFirstEnumNode;
protected:
    bool Last() const override { return true; }
};

class TGetCountEnumNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return TypeOf(Child(0))->ItemCount(); }
};

class TGetIndexEnumNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        EnumItm* it = static_cast<TEVRightNode*>(Child(1))->GetItem();
        // Turns the index from 0 into a number from 1, so the first item gives 1. No item and an
        // item of another type both give 0.
        return it ? it->IndexIn(TypeOf(Child(0))) + 1 : 0;
    }
};

// The item at a number: 1 the first, 0 the last, -1 the one before it;
// numbers beyond the count wrap around.
class TGetElemEnumNode : public TEVRightNode {
public:
    using TEVRightNode::TEVRightNode;
    EnumItm* GetItem() override
    {
        Enum* t = TypeOf(Child(0));
        const long double v = Child(1)->GetNumber();
        const long double c = t->ItemCount();
        if (c == 0.0L) NoItems(Text(), Child(1)->Position() + 1, v);
        // Infinity and NaN have no remainder that could be turned into an index, so they must be
        // stopped before fmod and the cast.
        if (!std::isfinite(v)) {
            // Every finite number names an item (the count wraps around).
            const long double most = std::numeric_limits<long double>::max();
            RaiseRangeError(Text(), Child(1)->Position() + 1, v, -most, most);
        }
        // Fractions are rounded to the nearest whole number, by default with halves going to the
        // even one, so 2.5 names item 2.
        long double n = std::nearbyint(v);
        // Numbers from 1 - c to c need no wrapping. The remainder keeps the sign of n: with three
        // items 5 becomes 2, -4 becomes -1 and 6 becomes 0.
        if (n > c || n < 1.0L - c) n = std::fmod(n, c);
        // Gives an index from 0 to c - 1. With three items 2 gives 1, the second item; -1 gives -1
        // + 3 - 1 = 1, the same one; 0 gives 2, the last.
        const long double k = n >= 1.0L ? n - 1.0L : n + c - 1.0L;
        return t->Item(static_cast<int32_t>(k));
    }
    void GetEnumTypes(std::vector<Enum*>& out) override { out.assign(1, TypeOf(Child(0))); }
};

// Whether a file (not a folder) of the name exists; a relative name is taken
// in the application's folder.
class TFileExistNode : public TBooleanNode {
public:
    using TBooleanNode::TBooleanNode;
    bool GetBoolean() override
    {
        std::string name;
        Child(0)->GetString(name);
        // An empty name is answered before the disk is asked.
        if (name.empty()) return false;
        const std::string path = AbsolutePathOf(name);
        return FileExists(path) && !DirectoryExists(path);
    }
};

// With parameter 1: whether a folder of the non-empty name exists; false otherwise.
class TFolderExistNode : public TBooleanNode {
public:
    using TBooleanNode::TBooleanNode;
    bool GetBoolean() override
    {
        // The name is not even evaluated for another parameter.
        if (param_.value != 1) return false;
        std::string name;
        Child(0)->GetString(name);
        return !name.empty() && DirectoryExists(AbsolutePathOf(name));
    }
};

class TNewBoolVarNode : public TNode {
public:
    // Carries the initial value from NewBoolVarAction to FCBoolVarAction, which reads the field
    // directly.
    TNewBoolVarNode(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p, bool v)
        : TNode(t, pos, ch, n, p), value(v) {}
    bool GetBoolean() override { return value; }
    bool value;
};

class TBoolVarNode : public TBLeftNode {
public:
    using TBLeftNode::TBLeftNode;
    // Must be the address of the item field itself, as reading and assigning booleans both go
    // through this pointer.
    void* GetRef() override { return &static_cast<BoolVrbl*>(static_cast<TModlObj*>(Child(0)->GetRef()))->item; }
};

class TEnumBoolNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override { return Child(0)->GetBoolean(); }
};

class TEnumTrueNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override { return true; }
};

class TEnumFalseNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override { return false; }
};

class TFEqBool : public TNode {
public:
    using TNode::TNode;
    void Execute() override
    {
        // The value is computed before the target is resolved. It is stored as one of the two
        // shared items, on whose addresses the reading of booleans depends.
        const bool b = Child(1)->GetBoolean();
        static_cast<TBLeftNode*>(Child(0))->SetValue(b ? Kv().TrueItem : Kv().FalseItem);
    }
};

// Parameter 1: "true" or "false" of a boolean; other: the item's name.
class TStrEnumNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override
    {
        if (param_.value == 1) {
            out = Child(0)->GetBoolean() ? "true" : "false";
            return;
        }
        // The cast holds because StrEnumAction demands an enumeration value whenever the parameter
        // is not 1.
        EnumItm* it = static_cast<TEVRightNode*>(Child(0))->GetItem();
        out = it ? it->Name() : std::string();
    }
};

class TStrEnumTypeNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override
    {
        Enum* t = TypeOf(Child(0));
        out.clear();
        // A type of red and green gives "red,green", and one without items an empty string. A null
        // item still gets its comma, so the places of the others do not shift.
        for (int32_t k = 0; k < t->ItemCount(); ++k) {
            if (k > 0) out += ",";
            if (EnumItm* it = t->Item(k)) out += it->Name();
        }
    }
};

// ---- actions

template <class T>
TNode* Make(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

int PosOf(TNode** ch, int n, int i, int fallback) { return i < n && ch[i] ? ch[i]->Position() : fallback; }

// The first undefined object of exactly that class and name, activated again,
// or a new one in the current module.
template <class T>
T* ActivateOrCreate(const std::string& name)
{
    Modl* m = Kv().CurrentModule;
    std::vector<TModlObj*> undefined;
    m->FindAllByName(name, undefined);
    // The class must match exactly: a deleted boolean is an EnumVrbl as well, but must not come
    // back as an ordinary enumeration variable.
    for (TModlObj* o : undefined)
        if (typeid(*o) == typeid(T)) {
            o->Activate();
            return static_cast<T*>(o);
        }
    auto* t = new T(m);
    t->SetName(name);
    return t;
}

// Declares a type from its name, the first child, and its item names, the others. All names are
// checked before an object is revived or created, so an error leaves the module unchanged.
TNode* FCEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    const std::string typeName = NameOf(ch[0]);
    std::vector<std::string> names;
    {
        TVarDefinitionScope scope;
        std::set<std::string> seen; // case-sensitive: red and Red are two items
        for (int i = 1; i < n; ++i) {
            std::string s = NameOf(ch[i]);
            TModlObj* o = Defined(kv.CurrentModule, s);
            // An item name may repeat an item the module already has, as types of one module share
            // items. It is a duplicate when it equals the type's own name, belongs to a defined
            // object of another class, or occurs twice in the list; red, green, red fails at the
            // third.
            if (s == typeName || (o && typeid(*o) != typeid(EnumItm)) || !seen.insert(s).second)
                Duplicate(s, *text, ch[i]->Position());
            names.push_back(std::move(s));
        }
    }
    if (Defined(kv.CurrentModule, typeName) || (kv.SystemModule && kv.SystemModule->FindByName(typeName)))
        Duplicate(typeName, *text, ch[0]->Position());
    std::vector<TModlObj*> undefined;
    kv.CurrentModule->FindAllByName(typeName, undefined);
    for (TModlObj* o : undefined) {
        if (typeid(*o) != typeid(Enum)) continue;
        auto* e = static_cast<Enum*>(o);
        // A deleted type is revived only when it has the same item names in the same order.
        // Variables that still point to it then work again; with other items a new type is made
        // and the old one stays deleted.
        bool same = e->ItemCount() == static_cast<int32_t>(names.size());
        for (int32_t k = 0; same && k < e->ItemCount(); ++k) same = e->Item(k) && e->Item(k)->Name() == names[k];
        if (same) {
            e->Activate();
            return new TNode(text, pos, ch, n, p);
        }
    }
    auto* e = new Enum(kv.CurrentModule);
    e->SetName(typeName);
    e->SetItems(names);
    return new TNode(text, pos, ch, n, p);
}

TNode* EnumTypeAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    TModlObj* o = Denoted(ch[0]);
    if (!o || typeid(*o) != typeid(Enum)) return nullptr;
    return new TEnumTypeNode(text, ch[0]->Position(), ch, n, p);
}

// A name of a built-in type of the system module: the name becomes an
// element of that type (which holds a reference on the system module).
TNode* CheckSystemEnumTypeAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    Modl* system = Kv().SystemModule;
    if (n != 1 || !system) return nullptr;
    TModlObj* o = Defined(system, NameOf(ch[0]));
    if (!o || typeid(*o) != typeid(Enum)) return nullptr;
    // Made before the name node is deleted, because it takes its position from it.
    TNode* element[] = {new TElementNode(text, ch[0]->Position(), o)};
    delete ch[0];
    ch[0] = nullptr;
    return new TEnumTypeNode(text, element[0]->Position(), element, 1, p);
}

TNode* NewEnumVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The form that starts with the first item has the type as its only child; the other has a
    // value as well.
    if (n != (p.value == kEnumFirstItem ? 1 : 2) || !dynamic_cast<TEnumTypeNode*>(ch[0])) return nullptr;
    Enum* t = TypeOf(ch[0]);
    EnumItm* item = nullptr;
    if (p.value == kEnumFirstItem) {
        if (t->ItemCount() == 0) NoItems(*text, ch[0]->Position(), 1.0L);
        item = t->Item(0);
    } else {
        auto* v = dynamic_cast<TEVRightNode*>(ch[1]);
        if (!v) return nullptr;
        std::vector<Enum*> types;
        v->GetEnumTypes(types);
        // Checked on the types first, so a value that can never fit is not evaluated.
        if (!TypesCompatible(types, {t})) TypeMismatch(*text, ch[1]->Position(), {t});
        {
            TVarDefinitionScope scope;
            item = v->GetItem();
        }
        // Sharing an item is not enough: the value found may be one of those that the two types do
        // not have in common.
        if (item && item->IndexIn(t) < 0) TypeMismatch(*text, ch[1]->Position(), {t});
    }
    return new TNewEnumVarNode(text, pos - 1, ch, n, p, t, item);
}

TNode* CopyEnumVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !ch[0]) return nullptr;
    // A variable, a boolean variable, or the call of a function whose value
    // is an item of one type or a boolean.
    const bool variable = dynamic_cast<TELeftVrbl*>(ch[0]) || typeid(*ch[0]) == typeid(TBoolVarNode);
    auto* value = dynamic_cast<TEVRightNode*>(ch[0]);
    // A function's value can start a variable only when it has one possible type; otherwise the
    // type of the new variable would be open.
    const bool oneType = value && !variable && TCopyEnumVarNode::SingleType(*value);
    if (!variable && !oneType && !dynamic_cast<TBooleanNode*>(ch[0])) return nullptr;
    return Make<TCopyEnumVarNode>(text, pos - 1, ch, n, p);
}

TNode* FCEnumVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* init = dynamic_cast<TEnumVarNode*>(ch[1]);
    if (!init) return nullptr;
    const std::string name = NameOf(ch[0]);
    Enum* type;
    EnumItm* item;
    {
        // Reading the initial item may run a function, so it is done before the name is checked
        // and the variable made.
        TVarDefinitionScope scope;
        type = init->GetType();
        item = init->GetInitialItem();
    }
    CheckNotDeclared(name, *text, ch[0]->Position());
    // A copy of a boolean must become a BoolVrbl, as BoolVarAction later accepts only that exact
    // class.
    EnumVrbl* v = type == Kv().BooleanType ? ActivateOrCreate<BoolVrbl>(name) : ActivateOrCreate<EnumVrbl>(name);
    v->type = type;
    v->item = item;
    return new TNode(text, pos, ch, n, p);
}

TNode* EnumVarAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    // The cast accepts boolean variables too, so they can also be used as enumeration values.
    if (n != 1 || !dynamic_cast<EnumVrbl*>(Denoted(ch[0]))) return nullptr;
    return new TELeftVrbl(text, ch[0]->Position(), ch, n, p);
}

TNode* EnumItemAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    TInterpreter& kv = Kv();
    TModlObj* o = nullptr;
    std::string name;
    if (p.value == 1) {
        if (n != 1) return nullptr;
        name = NameOf(ch[0]);
        // System items come first, so an item of the module with the same name is reached only
        // with the module in front.
        if (kv.SystemModule) o = kv.SystemModule->FindByName(name);
        if (!o || typeid(*o) != typeid(EnumItm)) {
            if (Subprog* sp = SubprogOfModule(kv.CurrentModule)) {
                // Inside a subprogram: an item of the declaring module, when
                // one of its types is visible through the imports.
                o = Defined(sp->Owner(), name);
                auto* item = o && typeid(*o) == typeid(EnumItm) ? static_cast<EnumItm*>(o) : nullptr;
                bool visible = false;
                // Imports are made by type, not by item. The item counts as visible when looking
                // up the name of one of its types among the imports gives that very type, not
                // merely another of the same name.
                for (Enum* t : item ? item->Types() : std::vector<Enum*>())
                    visible = visible || (t && FindImported(*sp, t->Name(), false) == t);
                if (!visible) o = nullptr;
            } else {
                o = Defined(kv.CurrentModule, name);
            }
        }
    } else {
        if (n != 2) return nullptr;
        auto* m = dynamic_cast<TModlNode*>(ch[0]);
        if (!m) return nullptr;
        name = NameOf(ch[1]);
        o = Defined(static_cast<Modl*>(m->GetRef()), name);
    }
    if (!o || typeid(*o) != typeid(EnumItm)) return nullptr;
    // Taken before the loop deletes the children; the item node keeps only the item pointer and
    // this position.
    const int at = PosOf(ch, n, 0, pos);
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    return new TEnumItemNode(text, at, static_cast<EnumItm*>(o));
}

TNode* FEqEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    auto* target = dynamic_cast<TEVLeftNode*>(ch[0]);
    auto* source = dynamic_cast<TEVRightNode*>(ch[1]);
    if (!target || !source) return nullptr;
    Enum* t = target->GetEnumType();
    std::vector<Enum*> l;
    source->GetEnumTypes(l);
    // Only rejects types that have no item in common; TFEqEnum checks the item itself on each
    // assignment.
    if (!TypesCompatible(l, {t})) TypeMismatch(*text, pos, {t});
    return Make<TFEqEnum>(text, pos, ch, n, p);
}

TNode* CompEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 3) return nullptr;
    auto* l = dynamic_cast<TEVRightNode*>(ch[0]);
    auto* r = dynamic_cast<TEVRightNode*>(ch[2]);
    if (!l || !r) return nullptr;
    std::vector<Enum*> lt, rt;
    l->GetEnumTypes(lt);
    r->GetEnumTypes(rt);
    // Values of types without a common item could never be equal, so the comparison is refused
    // here. No later check is needed, as comparing two items works for any types.
    if (!TypesCompatible(lt, rt)) TypeMismatch(*text, pos, lt);
    return Make<TCompEnumNode>(text, ch[1]->Position(), ch, n, p);
}

TNode* InEnumListAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 2) return nullptr;
    // All children are checked before the first is used, because the casts below and in
    // TIneListNode are unchecked.
    for (int i = 0; i < n; ++i)
        if (!dynamic_cast<TEVRightNode*>(ch[i])) return nullptr;
    std::vector<Enum*> lt;
    static_cast<TEVRightNode*>(ch[0])->GetEnumTypes(lt);
    for (int i = 1; i < n; ++i) {
        std::vector<Enum*> rt;
        static_cast<TEVRightNode*>(ch[i])->GetEnumTypes(rt);
        // Each member is held against the types of the value on the left, and the error points at
        // the member that does not fit.
        if (!TypesCompatible(lt, rt)) TypeMismatch(*text, ch[i]->Position(), lt);
    }
    return Make<TIneListNode>(text, PosOf(ch, n, 0, pos), ch, n, p);
}

// Demands a TELeftVrbl because the nodes built from it cast their child to that class without a
// test.
template <class T>
TNode* OfVariable(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || !dynamic_cast<TELeftVrbl*>(ch[0])) return nullptr;
    return Make<T>(text, pos - 1, ch, n, p);
}

// Children is the exact number of children wanted: 1 for the type alone, 2 when a number follows,
// as for GetElemEnum.
template <class T, int Children>
TNode* OfType(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != Children || !dynamic_cast<TEnumTypeNode*>(ch[0])) return nullptr;
    return Make<T>(text, pos - 1, ch, n, p);
}

TNode* GetIndexEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TEnumTypeNode*>(ch[0])) return nullptr;
    auto* v = dynamic_cast<TEVRightNode*>(ch[1]);
    if (!v) return nullptr;
    // A value that is no item of the type has the index 0.
    return Make<TGetIndexEnumNode>(text, pos - 1, ch, n, p);
}

TNode* NewBoolVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Only the word for true under parameter 1 gives true; with another parameter or without a
    // child the variable starts as false.
    const bool v = p.value == 1 && n == 1 && ch[0] && ch[0]->Param().value == kWordTrue;
    return new TNewBoolVarNode(text, pos - 1, ch, n, p, v);
}

TNode* FCBoolVarAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !ch[1] || typeid(*ch[1]) != typeid(TNewBoolVarNode)) return nullptr;
    const std::string name = NameOf(ch[0]);
    const bool value = static_cast<TNewBoolVarNode*>(ch[1])->value;
    CheckNotDeclared(name, *text, ch[0]->Position());
    BoolVrbl* v = ActivateOrCreate<BoolVrbl>(name);
    // Both fields are set, as a revived variable may still hold its old item.
    v->type = Kv().BooleanType;
    v->item = value ? Kv().TrueItem : Kv().FalseItem;
    return new TNode(text, pos, ch, n, p);
}

TNode* BoolVarAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    TModlObj* o = Denoted(ch[0]);
    // An ordinary enumeration variable is refused here; only the exact boolean class has the item
    // that TBoolVarNode reads as true or false.
    if (!o || typeid(*o) != typeid(BoolVrbl)) return nullptr;
    return new TBoolVarNode(text, ch[0]->Position(), ch, n, p);
}

TNode* FEqBoolAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TBLeftNode*>(ch[0])) return nullptr;
    return Make<TFEqBool>(text, pos, ch, n, p);
}

TNode* StrEnumAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // With parameter 1 any node will do, since GetBoolean can be asked of each.
    if (n != 1 || (p.value != 1 && !dynamic_cast<TEVRightNode*>(ch[0]))) return nullptr;
    return Make<TStrEnumNode>(text, pos - 1, ch, n, p);
}

} // namespace

// The letters must stay the same as those SaveToFile writes, or saved variables cannot be read
// back. The objects are made without an owner.
void RegisterEnumRecords()
{
    RegisterObjectTag('u', [] { return static_cast<TModlObj*>(new Enum(nullptr)); });
    RegisterObjectTag('n', [] { return static_cast<TModlObj*>(new EnumVrbl(nullptr)); });
    RegisterObjectTag('l', [] { return static_cast<TModlObj*>(new BoolVrbl(nullptr)); });
}

namespace {

// "ChekNewBoolean": exactly a new boolean variable, not a node derived from it.
TNode* CheckNewBooleanAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n == 1 && ch[0] && typeid(*ch[0]) == typeid(TNewBoolVarNode) ? ch[0] : nullptr;
}

} // namespace

// The strings are keys that must match the grammar exactly, spelling included. Next and previous,
// first and last, and the two kinds of variable access share their code through templates or a
// common function.
TActionTable EnumActions()
{
    return {
        {"FCEnum", &FCEnumAction},
        {"EnumType", &EnumTypeAction},
        {"CheckSystemEnumType", &CheckSystemEnumTypeAction},
        {"NewEnumVar", &NewEnumVarAction},
        {"CheckNewEnumVar", &FilterAction<TNewEnumVarNode>},
        {"CopyEnumVar", &CopyEnumVarAction},
        {"FCEnumVar", &FCEnumVarAction},
        {"EnumVar", &EnumVarAction},
        // enumeration parameters and locals are variables of their frames
        {"EnumVarSubpElem", &EnumVarAction},
        {"CheckEnumVarLeftType", &FilterAction<TEVLeftNode>},
        {"CheckEnumVarRightType", &FilterAction<TEVRightNode>},
        {"EnumItem", &EnumItemAction},
        {"FEqEnum", &FEqEnumAction},
        {"CompEnum", &CompEnumAction},
        {"GetNextEnum", &OfVariable<TGetNextEnumNode>},
        {"GetPrevEnum", &OfVariable<TGetPrevEnumNode>},
        {"GetFirstEnum", &OfType<TGetFirstEnumNode, 1>},
        {"GetLastEnum", &OfType<TGetLastEnumNode, 1>},
        {"GetCountEnum", &OfType<TGetCountEnumNode, 1>},
        {"GetIndexEnum", &GetIndexEnumAction},
        {"GetElemEnum", &OfType<TGetElemEnumNode, 2>},
        {"NewBoolVar", &NewBoolVarAction},
        {"ChekNewBoolean", &CheckNewBooleanAction},
        {"FCBoolVar", &FCBoolVarAction},
        {"BoolVar", &BoolVarAction},
        {"BoolSubpElem", &BoolVarAction},
        {"EnumBool", &NodeAtEnd<TEnumBoolNode, Exactly(1)>},
        {"EnumTrue", &NodeAtEnd<TEnumTrueNode>},
        {"EnumFalse", &NodeAtEnd<TEnumFalseNode>},
        {"FEqBool", &FEqBoolAction},
        {"CheckBooleanType", &FilterAction<TBooleanNode>},
        {"CheckBLeftType", &FilterAction<TBLeftNode>},
        {"StrEnum", &StrEnumAction},
        {"FileExist", &NodeAtEnd<TFileExistNode, Exactly(1)>},
        {"FolderExist", &NodeAtEnd<TFolderExistNode, Exactly(1)>},
        {"StrEnumType", &OfType<TStrEnumTypeNode, 1>},
        {"InEnumList", &InEnumListAction},
    };
}

} // namespace kv
