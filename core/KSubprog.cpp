#include "core/KSubprog.h"

#include <memory>

#include "core/KContext.h"
#include "core/KExec.h"
#include "core/KMdObjs.h"
#include "core/KNodes_Decl.h"
#include "core/KStackGuard.h"
#include "core/Utils_str.h"

namespace kv {

Subprog::Subprog(Modl* owner) : TModlObj(owner), locals_(new Modl(this))
{
    locals_->AddRef();
}

Subprog::~Subprog()
{
    delete Body;
    Body = nullptr;
    Params.clear();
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
    Text = static_cast<const Subprog&>(src).Text;
    TModlObj::Assign(src);
}

TModlObj* Subprog::Clone(Modl* owner) const
{
    auto* s = new Subprog(owner);
    CloneBaseInto(*s);
    s->Text = Text;
    s->locals_->SetName(Name());
    return s;
}

void Subprog::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'r');
    WriteString(w, Name());
    WriteString(w, Text);
}

void Subprog::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b); // the name
    Text = b.ReadString();
    locals_->SetName(Name());
}

void Subprog::Deactivate()
{
    if (ActiveCount > 0) {
        Kv().Err.ErrorName = Name();
        RaiseError(std::string(), 1, 104);
    }
    delete Body;
    Body = nullptr;
    TModlObj::Deactivate();
}

void Subprog::SetName(const std::string& name)
{
    const std::string& old = Name();
    if (!Text.empty()) Text.replace(0, std::min(old.size(), Text.size()), name);
    locals_->SetName(name);
    TModlObj::SetName(name);
}

Subprog* SubprogOfModule(const Modl* m)
{
    return m ? dynamic_cast<Subprog*>(m->Owner()) : nullptr;
}

void CompileSubprog(Subprog& s)
{
    const std::string text = s.Text;
    if (text.empty()) return;
    TInterpreter& kv = Kv();
    TModuleScope scope(s.Owner());
    s.Compiling = true;
    struct TReset {
        Subprog& s;
        TInterpreter& kv;
        ~TReset()
        {
            s.Compiling = false;
            if (kv.SubprogBeingDeclared == &s) kv.SubprogBeingDeclared = nullptr;
        }
    } reset{s, kv};
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, kv.StartNode("KDeclare")));
    if (kv.Err.ErrorPos > 0) throw EKivrelError();
    root.reset();
    if (pos <= static_cast<int>(text.size())) RaiseError(text, pos - 1, kErrLeftOver);
}

namespace {

std::string NameOf(TNode* n)
{
    std::string s;
    TVarDefinitionScope scope;
    n->GetString(s);
    return s;
}

// The subprogram of that name for a declaration: a defined one only while
// it is being compiled, else an undefined one activated again, else a new
// one. Error 6 for any other defined object of that name.
Subprog* SubprogForDeclaration(const std::string& name, const std::string& source, int pos)
{
    TInterpreter& kv = Kv();
    Modl* m = kv.CurrentModule;
    std::vector<TModlObj*> undefined;
    TModlObj* defined = m->FindAllByName(name, undefined);
    std::vector<TModlObj*> sysUndefined;
    TModlObj* sys = kv.SystemModule ? kv.SystemModule->FindAllByName(name, sysUndefined) : nullptr;
    if (defined || sys) {
        auto* ds = dynamic_cast<Subprog*>(defined);
        if (!ds || !ds->Compiling || sys) {
            kv.Err.ErrorName = name;
            RaiseError(source, pos, 6);
        }
        return ds;
    }
    Subprog* s = nullptr;
    for (TModlObj* o : undefined)
        if ((s = dynamic_cast<Subprog*>(o))) break;
    if (s) {
        s->Activate();
    } else {
        s = new Subprog(m);
        s->SetName(name);
    }
    return s;
}

} // namespace

// Children: the name, then the parameter names. Declares the subprogram
// and its parameters and makes its local module current for the body.
TNode* FuncSignatAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam&)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    Subprog* s = SubprogForDeclaration(name, *text, from);
    const bool compiling = s->Compiling;
    s->Compiling = true;
    if (!compiling) kv.SubprogBeingDeclared = s;
    delete s->Body;
    s->Body = nullptr;
    Modl* locals = s->Locals();
    locals->DeactivateAll();
    s->Params.clear();
    for (int i = 1; i < n; ++i) {
        const std::string pn = NameOf(ch[i]);
        std::vector<TModlObj*> undefined;
        if (locals->FindAllByName(pn, undefined)) {
            kv.Err.ErrorName = pn;
            RaiseError(*text, ch[i]->Position(), 6);
        }
        auto* v = new Varr(nullptr);
        v->SetName(pn);
        auto* placed = static_cast<Varr*>(locals->Declare(v));
        placed->Activate();
        s->Params.push_back(placed);
    }
    if (!compiling) kv.SubprogOuterModule = kv.CurrentModule;
    kv.CurrentModule = locals;
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    (void)pos;
    // The passive heading node refers to the subprogram.
    return new TElementNode(text, from, s);
}

// Children: the heading, then the body. Stores the text and the body and
// makes the declaring module current again.
TNode* FCSubProgramAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2) return nullptr;
    TInterpreter& kv = Kv();
    auto* head = dynamic_cast<TElementNode*>(ch[0]);
    Subprog* s = head ? dynamic_cast<Subprog*>(head->DefinedObject()) : nullptr;
    if (!s) return nullptr;
    kv.CurrentModule = s->Owner();
    const int from = ch[0]->Position();
    std::string declaration = text->substr(from - 1, pos - from);
    CompactSourceText(declaration);
    if (kv.SubprogBeingDeclared == s) {
        s->Compiling = false;
        kv.SubprogBeingDeclared = nullptr;
        kv.SubprogOuterModule = nullptr;
    }
    TNode* body = ch[1];
    ch[1] = nullptr;
    s->Text = declaration;
    delete s->Body;
    s->Body = body;
    return new TNode(text, pos, ch, 1, p);
}

// An error in an argument list: it stays the error of the whole parse.
[[noreturn]] void ArgumentError(const std::string& text, int pos, int code)
{
    SetError(text, pos, code);
    throw EKivrelError("trans");
}

// The call f(a, b): the arguments are parsed here, one number per parameter.
TNode* FFuncAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0])) return nullptr;
    auto* s = dynamic_cast<Subprog*>(e->Object());
    if (!s) return nullptr;
    // A subprogram loaded from a file knows its parameters once compiled.
    if (!s->Body && !s->Compiling && !s->Text.empty()) {
        try {
            CompileSubprog(*s);
        } catch (const EKivrelError&) {
            throw EKivrelError("trans");
        }
    }
    const std::string& t = *text;
    const int len = static_cast<int>(t.size());
    const size_t count = s->Params.size();
    SkipBlanks(t, pos);
    if (pos > len || t[pos - 1] != '(') ArgumentError(t, pos, 139);
    ++pos;
    SkipBlanks(t, pos);
    std::vector<std::unique_ptr<TNode>> args;
    TMetaNode* start = Kv().StartNode("Par3");
    for (size_t i = 0; i < count; ++i) {
        TNode* a = ParseText(text, pos, start);
        if (!a) AbortNestedParse(t);
        args.emplace_back(a);
        SkipBlanks(t, pos);
        if (i + 1 < count) {
            if (pos > len || t[pos - 1] != ',') ArgumentError(t, pos, 141);
            ++pos;
            SkipBlanks(t, pos);
        }
    }
    if (pos > len || t[pos - 1] != ')') ArgumentError(t, pos, 140);
    ++pos;
    SkipBlanks(t, pos);
    std::vector<TNode*> buf;
    buf.push_back(ch[0]);
    for (auto& a : args) buf.push_back(a.release());
    return new TFuncNode(text, ch[0]->Position(), buf.data(), static_cast<int>(buf.size()), p);
}

long double TFuncNode::GetNumber()
{
    TInterpreter& kv = Kv();
    if (depth_ > kv.MaxRecursionDepth) {
        kv.Err.RangeLow = kv.MaxRecursionDepth;
        RaiseError(Text(), position_, 102);
    }
    CheckNativeStack(Text(), position_);
    auto* s = static_cast<Subprog*>(static_cast<TModlObj*>(Child(0)->GetRef()));
    if (!s->Body) {
        CompileSubprog(*s);
        if (kv.Err.ErrorPos > 0) throw EKivrelError();
        if (!s->Body) return 0.0L;
    }
    const int n = Count() - 1;
    if (static_cast<size_t>(n) != s->Params.size()) RaiseError(Text(), position_, 139);
    // The frame: the arguments, evaluated before any parameter changes.
    std::vector<long double> frame(static_cast<size_t>(n));
    ++s->ActiveCount;
    try {
        for (int i = 0; i < n; ++i) frame[i] = Child(i + 1)->GetNumber();
    } catch (...) {
        --s->ActiveCount;
        throw;
    }
    // The parameters take the frame's values; the outer call's values come
    // back afterwards, so each call sees its own.
    std::vector<long double> saved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        saved[i] = s->Params[i]->value;
        s->Params[i]->value = frame[i];
    }
    Modl* savedModule = kv.CurrentModule;
    kv.CurrentModule = s->Locals();
    ++depth_;
    auto restore = [&] {
        --depth_;
        kv.CurrentModule = savedModule;
        for (int i = 0; i < n && static_cast<size_t>(i) < s->Params.size(); ++i) s->Params[i]->value = saved[i];
        --s->ActiveCount;
    };
    long double r;
    try {
        r = s->Body->GetNumber();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return r;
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
}

} // namespace kv
