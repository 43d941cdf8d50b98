#pragma once
// Names in program text: element nodes that refer to module objects, the
// filters that accept an alternative by what a name denotes, the wrappers
// that make number and string variables assignable, and the declarations
// that act while they are parsed.
#include "core/KSubsystem.h"
#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

// A named object of a module. GetRef gives the object (re-resolved by name
// when it was deleted since the parse); GetString its name.
class TElementNode : public TNode {
public:
    TElementNode(const TSource& text, int pos, TModlObj* obj);
    void* GetRef() override;
    void GetString(std::string& out) override;
    TModlObj* Object() { return static_cast<TModlObj*>(GetRef()); }
    // The object without a virtual call (not for module nodes).
    TModlObj* ResolvedObject() { return ref_.Resolve(Text(), position_); }
    // The object when it is defined, else nullptr (then ResolvedObject).
    TModlObj* DefinedObject() const
    {
        TModlObj* o = ref_.Get();
        return o && o->IsDefined() ? o : nullptr;
    }
protected:
    TElementNode(const TSource& text, int pos) : TNode(text, pos, nullptr, 0, LexicalParam()) {}
    TElementNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& p)
        : TNode(text, pos, children, count, p) {}
    static TGrammarParam LexicalParam()
    {
        TGrammarParam p;
        p.value = 1;
        return p;
    }
private:
    TObjectRef ref_;
};

// A module; GetRef gives the Modl.
class TModlNode : public TElementNode {
public:
    TModlNode(const TSource& text, int pos, Modl* m);
    void* GetRef() override;
    void GetString(std::string& out) override;
private:
    TModuleRef ref_;
};

// A number variable as an assignable number.
class TRLeftVar : public TRLeftNode {
public:
    TRLeftVar(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param);
    void* GetRef() override;
    long double GetNumber() override { return *Cell(); }
    void SetValue(long double v) override { *Cell() = v; }
    // The cell of the variable the node stands for now: the object of the
    // parse while it is defined, else the one it resolves to (errors 8, 25).
    long double* Cell()
    {
        if (__builtin_expect(var_ && var_->IsDefined(), 1)) return &var_->value;
        return ResolvedCell();
    }
private:
    long double* ResolvedCell();
    // The object that the first child, when it is a plain element, stood
    // for when it was last resolved (nullptr for other children).
    Varr* var_ = nullptr;
};

// A string variable as an assignable string.
class TSLeftVar : public TSLeftNode {
public:
    TSLeftVar(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param);
    void* GetRef() override { return Cell(); }
    void GetString(std::string& out) override { out = *Cell(); }
    void SetValue(const std::string& v) override { *Cell() = v; }
    void TakeValue(std::string&& v) override { *Cell() = std::move(v); }
    std::string* Cell()
    {
        if (__builtin_expect(var_ && var_->IsDefined(), 1)) return &var_->value;
        return ResolvedCell();
    }
    // Whether both stand for the same object (a plain element of it each).
    bool SameVariable(const TSLeftVar& o) const { return var_ && var_ == o.var_; }
private:
    std::string* ResolvedCell();
    Strn* var_ = nullptr;
};

// What an element node denotes, resolved now (so a deleted object fails the
// parse with 25 or 8 here); nullptr for other nodes and for modules.
TModlObj* DenotedObject(TNode* n);
// The defined object of that name in m, or nullptr.
TModlObj* DefinedByName(Modl* m, const std::string& name);

// The object of class T (a command or subprogram: a class with a Compiling
// flag) that a declaration of name in the current module fills: a defined
// one only while its own text is being compiled, else the first undefined
// one that fits (fits(T&)) activated again, else a new one. Error 6 for any
// other defined object of that name, here or in the system module.
template <class T, class Fits>
T* ObjectForDeclaration(const std::string& name, const std::string& source, int pos, Fits&& fits)
{
    Modl* m = Kv().CurrentModule;
    std::vector<TModlObj*> undefined;
    TModlObj* defined = m->FindAllByName(name, undefined);
    if (defined || DefinedByName(Kv().SystemModule, name)) {
        auto* d = dynamic_cast<T*>(defined);
        if (!d || !d->Compiling || DefinedByName(Kv().SystemModule, name)) {
            Kv().Err.ErrorName = name;
            RaiseError(source, pos, kErrDuplicateName);
        }
        return d;
    }
    for (TModlObj* o : undefined)
        if (auto* t = dynamic_cast<T*>(o); t && fits(*t)) {
            t->Activate();
            return t;
        }
    auto* t = new T(m);
    t->SetName(name);
    return t;
}

template <class T>
T* ObjectForDeclaration(const std::string& name, const std::string& source, int pos)
{
    return ObjectForDeclaration<T>(name, source, pos, [](T&) { return true; });
}

// The source text from position from up to pos (1-based, pos not included),
// and the same compacted as declarations store their text.
std::string SourceSpan(const TSource& text, int from, int pos);
std::string DeclarationText(const TSource& text, int from, int pos);

// Error 6 (with the name) when the current module or the system module holds
// a defined object of that name.
void CheckNotDeclared(const std::string& name, const std::string& source, int pos);

// The grammar actions of this unit.
TActionTable DeclarationActions();

} // namespace kv
