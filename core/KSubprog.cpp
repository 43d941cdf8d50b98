/*
 * Implements the subprograms a program declares: expression functions (Kind 3), procedures (1) and
 * functions (2). A heading action sets up the parameters and makes the local module current, the
 * body is parsed there, and FCSubProgramAction stores text and body and returns to the declaring
 * module. The text is what is saved and copied; the body is compiled from it again when it is
 * missing. Calls of expression functions put their arguments into the shared parameter variables
 * and restore them afterwards, while procedures and functions get a new TFrame per call, reached
 * through CurrentFrame.
 */
#include "core/KSubprog.h"

#include <memory>

#include "core/KContext.h"
#include "core/KExec.h"
#include "core/KMdObjs.h"
#include "core/KNodes_Decl.h"
#include "core/KStackGuard.h"
#include "core/Utils_str.h"

namespace kv {

// The local module has this subprogram as its owner, which is how SubprogOfModule finds the way
// back. The reference taken here is given up in the destructor.
Subprog::Subprog(Modl* owner) : TModlObj(owner), locals_(new Modl(this))
{
    locals_->AddRef();
}

// The body goes first because its nodes may refer to the locals, and Params holds pointers to
// variables of the local module. The owner is cleared before the module is discarded, so a module
// kept alive by another reference does not point to a destroyed subprogram.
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

// The copy gets the text but no body, parameters or kind. It works those out by compiling at its
// first use, so the two objects share no nodes.
TModlObj* Subprog::Clone(Modl* owner) const
{
    auto* s = new Subprog(owner);
    CloneBaseInto(*s);
    s->Text = Text;
    s->locals_->SetName(Name());
    return s;
}

namespace {

// The heading part of a stored text: up to the ")" that closes the
// parameters, for a function with its ": Number" or ": String", for an
// expression function with its "=".
std::string HeadingText(const Subprog& s)
{
    std::string t = s.Text;
    size_t from = 0;
    if (s.Kind == 1) from = std::string("procedure ").size();
    if (s.Kind == 2) from = std::string("function ").size();
    size_t close = t.find(')', from);
    if (close == std::string::npos) return t.substr(std::min(from, t.size()));
    size_t end = close + 1;
    if (s.Kind == 2) {
        const size_t w = t.find_first_of("NS", end);
        if (w != std::string::npos) end = w + 6; // "Number" or "String"
    } else if (s.Kind == 3) {
        const size_t eq = t.find('=', end);
        if (eq != std::string::npos) end = eq + 1;
    }
    return t.substr(from, std::min(end, t.size()) - from);
}

// Skips the fields of a heading record (after its tag byte and name).
void SkipHeadingFields(TLoadBuffer& b, int level)
{
    // Records can contain records, so the depth is limited: a damaged file ends the load with an
    // error instead of recursing until the stack runs out.
    if (level > 64) throw EInOutError();
    b.ReadString();             // text
    b.ReadFlag();               // literal words
    b.ReadByte();               // kind
    b.ReadByte();               // result kind
    const int32_t count = b.ReadInt();
    if (count < 0) throw EInOutError();
    for (int32_t i = 0; i < count; ++i) {
        b.ReadString();         // name
        const uint8_t kind = b.ReadByte();
        // Parameters of these kinds carry a heading record of their own, which has to be skipped
        // before the next parameter begins.
        if (kind >= 16 && kind <= 18) {
            b.ReadByte();       // its tag
            b.ReadString();     // its name
            SkipHeadingFields(b, level + 1);
        }
    }
}

} // namespace

// The 'r' record: name, text, the heading's 'y' record, the name of the
// local module. The body is compiled from the text at the first use.
void Subprog::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'r');
    WriteString(w, Name());
    WriteString(w, Text);
    WriteByte(w, 'y');
    WriteString(w, Name());
    const char* what = Kind == 1 ? "=procedure " : Kind == 2 ? "=function " : "=expression ";
    // For a function f this gives, for example, "type f=function f(x): Number".
    WriteString(w, "type " + Name() + what + HeadingText(*this));
    WriteByte(w, 0);
    WriteByte(w, static_cast<uint8_t>(Kind));
    WriteByte(w, static_cast<uint8_t>(Kind == 2 ? ResultKind : 1));
    std::vector<std::pair<std::string, int>> params;
    if (Kind == 3) {
        for (const Varr* v : Params) params.emplace_back(v->Name(), 1);
    } else {
        // Slot 0 of a function holds its result, so parameter i sits in slot i + 1 there and in
        // slot i for a procedure. In a function g(a, b), a is found by slot 1 and b by slot 2;
        // variables declared in the body have higher slots and match no parameter. A parameter
        // without a matching entry is written with an empty name.
        const int first = Kind == 2 ? 1 : 0;
        for (size_t i = 0; i < ParamKinds.size(); ++i) {
            std::string pn;
            for (int64_t j = 1; j <= locals_->Count(); ++j) {
                auto* e = dynamic_cast<SubPrgVar*>(locals_->GetItem(j));
                if (e && e->IsDefined() && e->Slot == first + static_cast<int>(i)) pn = e->Name();
            }
            params.emplace_back(pn, ParamKinds[i]);
        }
    }
    WriteInt(w, static_cast<int32_t>(params.size()));
    for (const auto& pk : params) {
        WriteString(w, pk.first);
        WriteByte(w, static_cast<uint8_t>(pk.second));
    }
    WriteString(w, locals_->Name());
}

void Subprog::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b); // the name
    Text = b.ReadString();
    b.ReadByte();     // the heading's tag
    b.ReadString();   // its name
    SkipHeadingFields(b, 0);
    locals_->SetName(b.ReadString());
    // The kind comes from the text and not from the skipped heading record, so callers can tell
    // the kinds apart before anything is compiled. A text with neither keyword in front is an
    // expression function.
    Kind = Text.rfind("procedure ", 0) == 0 ? 1 : Text.rfind("function ", 0) == 0 ? 2 : 3;
}

void Subprog::Deactivate()
{
    // While a call is running, its nodes belong to Body, and deleting them would pull the code
    // from under it. The request is refused with error 104 instead.
    if (ActiveCount > 0) {
        Kv().Err.ErrorName = Name();
        RaiseError(std::string(), 1, 104);
    }
    delete Body;
    Body = nullptr;
    TModlObj::Deactivate();
}

namespace {

bool IsWordChar(char c)
{
    // Bytes from 128 up count as parts of a word, so a name with letters outside ASCII is compared
    // whole and not cut at such a letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 128;
}

// Replaces every whole-word occurrence of from by to outside string
// literals, except after "." (fields) and "::" (other modules' names).
std::string RenameWord(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {
            // A doubled quote inside a literal switches the state twice and so leaves it
            // unchanged.
            inString = !inString;
            out += c;
            ++i;
            continue;
        }
        if (!inString && IsWordChar(c) && (i == 0 || !IsWordChar(text[i - 1]))) {
            size_t j = i;
            while (j < text.size() && IsWordChar(text[j])) ++j;
            // Looking at one character back is enough for "::", but it also leaves a word alone
            // that directly follows a single colon.
            const bool qualified = i > 0 && (text[i - 1] == '.' || text[i - 1] == ':');
            if (!qualified && text.compare(i, j - i, from) == 0 && j - i == from.size()) out += to;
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

// The name in the text changes too, and so do the recursive calls.
void Subprog::SetName(const std::string& name)
{
    // The old name is read before the base class replaces it, since RenameWord has to search for
    // it. With an empty text or no earlier name there is nothing to replace.
    const std::string old = Name();
    if (!Text.empty() && !old.empty()) Text = RenameWord(Text, old, name);
    locals_->SetName(name);
    TModlObj::SetName(name);
}

// Returns nullptr for a null module and for a module that is not the local module of a subprogram.
Subprog* SubprogOfModule(const Modl* m)
{
    return m ? dynamic_cast<Subprog*>(m->Owner()) : nullptr;
}

// Parses the stored text as a declaration once more; the heading and body actions fill in the
// parameters and Body as a side effect. An empty text leaves the subprogram without a body and
// raises no error, so callers must test Body afterwards.
void CompileSubprog(Subprog& s)
{
    // A copy is needed because FCSubProgramAction assigns s.Text during this very parse, while the
    // text is still used below.
    const std::string text = s.Text;
    if (text.empty()) return;
    TInterpreter& kv = Kv();
    TModuleScope scope(s.Owner());
    // Set before the parse so that the heading action sees a recompilation: it then leaves
    // SubprogBeingDeclared and SubprogOuterModule alone, and the guard below clears the flag on
    // success and on failure.
    s.Compiling = true;
    struct TReset {
        Subprog& s;
        TInterpreter& kv;
        ~TReset()
        {
            s.Compiling = false;
            if (kv.SubprogBeingDeclared == &s) kv.SubprogBeingDeclared = nullptr;
            if (kv.CurrentSubprog == &s) kv.CurrentSubprog = nullptr;
        }
    } reset{s, kv};
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, kv.StartNode("KDeclare")));
    if (kv.Err.ErrorPos > 0) throw EKivrelError();
    // Deleting the tree does not delete the body, which FCSubProgramAction has already moved out
    // of it into the subprogram.
    root.reset();
    // Positions count from 1, so a fully read text of 8 characters leaves pos at 9. A smaller
    // value means that something follows the declaration.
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

Subprog* SubprogForDeclaration(const std::string& name, const std::string& source, int pos)
{
    return ObjectForDeclaration<Subprog>(name, source, pos);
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
    // Tells a new declaration from a recompilation. Only a new one is recorded in
    // SubprogBeingDeclared, which later makes FCSubProgramAction clear the flag; otherwise
    // CompileSubprog does that.
    const bool compiling = s->Compiling;
    s->Compiling = true;
    if (!compiling) kv.SubprogBeingDeclared = s;
    delete s->Body;
    s->Body = nullptr;
    Modl* locals = s->Locals();
    // Kind still has its value from before this declaration. Locals of a procedure or function are
    // SubPrgVar entries and cannot serve as Varr parameters, so they are removed; those of an
    // expression function are only deactivated.
    if (s->Kind != 3) locals->Clear();
    locals->DeactivateAll();
    s->Kind = 3;
    s->ResultKind = 1;
    s->ParamKinds.clear();
    s->SlotCount = 0;
    s->Params.clear();
    for (int i = 1; i < n; ++i) {
        const std::string pn = NameOf(ch[i]);
        std::vector<TModlObj*> undefined;
        // Repeating a parameter, as in f(x, x), ends with error 6 at the second x.
        if (locals->FindAllByName(pn, undefined)) {
            kv.Err.ErrorName = pn;
            RaiseError(*text, ch[i]->Position(), 6);
        }
        auto* v = new Varr(nullptr);
        v->SetName(pn);
        // From here on the object that Declare returns is the parameter, so Params must hold that
        // pointer and not v.
        auto* placed = static_cast<Varr*>(locals->Declare(v));
        placed->Activate();
        s->Params.push_back(placed);
    }
    if (!compiling) kv.SubprogOuterModule = kv.CurrentModule;
    kv.CurrentModule = locals;
    // The new heading node keeps just the subprogram, so the children are deleted here and their
    // pointers cleared to prevent a second deletion. Their names and the position were read
    // before.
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
    if (kv.CurrentSubprog == s) kv.CurrentSubprog = nullptr;
    const int from = ch[0]->Position();
    // The stretch starts at the name, so the keyword of a procedure or function is missing and is
    // put back below; LoadFromBuffer and HeadingText rely on it. With positions counted from 1,
    // "f(x)=x+1" has from 1 and pos 9, which gives 8 characters.
    std::string declaration = text->substr(from - 1, pos - from);
    CompactSourceText(declaration);
    if (s->Kind == 1) declaration = "procedure " + declaration;
    if (s->Kind == 2) declaration = "function " + declaration;
    if (kv.SubprogBeingDeclared == s) {
        s->Compiling = false;
        kv.SubprogBeingDeclared = nullptr;
        kv.SubprogOuterModule = nullptr;
    }
    TNode* body = ch[1];
    // The body now belongs to the subprogram. The node returned at the end gets the heading as its
    // single child, so deleting the parse tree leaves the body alone.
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
    if (s->Kind != 3) return nullptr;
    const std::string& t = *text;
    const int len = static_cast<int>(t.size());
    const size_t count = s->Params.size();
    SkipBlanks(t, pos);
    if (pos > len || t[pos - 1] != '(') ArgumentError(t, pos, 139);
    ++pos;
    SkipBlanks(t, pos);
    // The smart pointers free the arguments parsed so far if a later one raises an error; they let
    // go once the whole list has been read.
    std::vector<std::unique_ptr<TNode>> args;
    TMetaNode* start = Kv().StartNode("Par3");
    // The declared parameters decide how many arguments are read. For two parameters, f(1) fails
    // with 141 because a comma must follow the 1, and f(1,2,3) fails with 140 because ")" must
    // follow the 2. A function without parameters still needs "()".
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
    // depth_ counts the unfinished calls made through this one node. With a limit of 1000, a call
    // that finds depth_ at 1000 still runs, and one that finds 1001 fails with error 102.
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
    // The function may have been declared again with another number of parameters since this call
    // was parsed, so the counts are compared at every call.
    if (static_cast<size_t>(n) != s->Params.size()) RaiseError(Text(), position_, 139);
    // The frame: the arguments, evaluated before any parameter changes.
    std::vector<long double> frame(static_cast<size_t>(n));
    // Raised before the arguments are evaluated, so that Deactivate refuses to delete the body
    // from this point on.
    ++s->ActiveCount;
    try {
        // With a = 1 and b = 2, the inner call f(b, a) first collects 2 and 1 and then sets a = 2,
        // b = 1. Writing each parameter at once would make the second argument read the new a and
        // give 2 for both.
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
    // Has to run after a normal result and after an exception alike; otherwise the outer call
    // would go on with the inner call's parameters, module and depth.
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

// Passes the list node on unchanged if the parameter of each child equals wanted, and declines
// with nullptr at the first that differs or is missing. A list without children passes.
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

// ---- procedures and functions

namespace kv {

TModlObj* SubPrgVar::Clone(Modl* owner) const
{
    auto* v = new SubPrgVar(owner);
    CloneBaseInto(*v);
    v->Kind = Kind;
    v->Slot = Slot;
    return v;
}

namespace {

// A node stores just a slot number and looks up the frame at each access. That is why one body can
// serve nested calls: the same node reaches a different cell in each of them. Outside a call, or
// with a slot the frame lacks, error 121 is raised.
TFrameSlot& SlotOf(const TNode& node, int slot)
{
    TFrame* f = Kv().CurrentFrame;
    if (!f || slot < 0 || static_cast<size_t>(slot) >= f->slots.size())
        RaiseError(node.Text(), node.Position(), 121); // no frame: not inside a call
    return f->slots[static_cast<size_t>(slot)];
}

// The address that a by-reference slot stands for, found in the caller's frame.
void* ReferencedCell(TFrameSlot& s)
{
    TInterpreter& kv = Kv();
    TFrame* saved = kv.CurrentFrame;
    // The argument was written in the caller's code, so its slot numbers count in the caller's
    // frame. If it is itself a by-reference parameter there, its GetRef comes here again and goes
    // one frame further out. The argument is evaluated at each access, and the guard puts the
    // frame back even when that raises an error.
    kv.CurrentFrame = s.caller;
    struct TBack {
        TInterpreter& kv;
        TFrame* f;
        ~TBack() { kv.CurrentFrame = f; }
    } back{kv, saved};
    return s.arg->GetRef();
}

} // namespace

// Kind 0 is a number by reference and kind 1 a number held in the slot itself; for strings these
// are 2 and 3.
TLocalNumNode::TLocalNumNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TRLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == 0)
{
}

void* TLocalNumNode::GetRef()
{
    TFrameSlot& s = SlotOf(*this, slot_);
    return byRef_ ? ReferencedCell(s) : &s.num;
}

TLocalStrNode::TLocalStrNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TSLeftNode(text, pos, ch, n, p), slot_(v.Slot), byRef_(v.Kind == 2)
{
}

void* TLocalStrNode::GetRef()
{
    TFrameSlot& s = SlotOf(*this, slot_);
    return byRef_ ? ReferencedCell(s) : &s.str;
}

TLocalObjNode::TLocalObjNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p,
                             const SubPrgVar& v)
    : TNode(text, pos, ch, n, p), slot_(v.Slot)
{
}

void* TLocalObjNode::GetRef()
{
    TFrameSlot& s = SlotOf(*this, slot_);
    if (!s.arg) RaiseError(Text(), position_, 121);
    return ReferencedCell(s);
}

TNode* LocalObjectNode(const TSource& text, TNode** ch, int n, int kind)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0])) return nullptr;
    auto* v = dynamic_cast<SubPrgVar*>(e->DefinedObject());
    // The kind must match exactly, and the variable must belong to the local module that is
    // current, because its slot number means nothing in the frame of another subprogram.
    if (!v || v->Kind != kind || v->Owner() != Kv().CurrentModule) return nullptr;
    return new TLocalObjNode(text, ch[0]->Position(), ch, n, {}, *v);
}

TNode* LocalAccessNode(const TSource& text, TNode** ch, int n, const TGrammarParam& p, bool wantString)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0])) return nullptr;
    auto* v = dynamic_cast<SubPrgVar*>(e->DefinedObject());
    if (!v) return nullptr;
    // Only the locals of the subprogram being parsed are reachable.
    if (v->Owner() != Kv().CurrentModule) return nullptr;
    if (wantString) {
        if (v->Kind != 2 && v->Kind != 3) return nullptr;
        return new TLocalStrNode(text, ch[0]->Position(), ch, n, p, *v);
    }
    if (v->Kind != 0 && v->Kind != 1) return nullptr;
    return new TLocalNumNode(text, ch[0]->Position(), ch, n, p, *v);
}

namespace {

SubPrgVar* AddEntry(Subprog& s, const std::string& name, int kind, const std::string& text, int pos)
{
    Modl* locals = s.Locals();
    std::vector<TModlObj*> undefined;
    // Source positions start at 1, and position 0 is passed for the function's own result entry. A
    // parameter or local variable called result is therefore refused with error 15, in procedures
    // too.
    if (locals->FindAllByName(name, undefined) || (name == "result" && pos > 0)) {
        Kv().Err.ErrorName = name;
        RaiseError(text, pos, name == "result" ? 15 : 6);
    }
    auto* v = new SubPrgVar(locals);
    v->SetName(name);
    v->Kind = kind;
    // Slots follow the order of the calls. A function g(a, b) with one local c gets result 0, a 1,
    // b 2 and c 3, and SlotCount ends at 4.
    v->Slot = s.SlotCount++;
    return v;
}

// A loaded subprogram knows its heading once compiled.
void Prepare(Subprog& s)
{
    // While the subprogram is being compiled its heading is already known, so a recursive call in
    // the body needs nothing more.
    if (s.Body || s.Compiling || s.Text.empty()) return;
    try {
        CompileSubprog(s);
    } catch (const EKivrelError&) {
        throw EKivrelError("trans");
    }
}

} // namespace

// Children: the name, the parameters (a node with the parameter's name as
// child and its kind + 1 as parameter), for a function a result node (no
// child, result kind + 1). Parameter 1 procedure, 2 function.
TNode* SubpSignatAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    TInterpreter& kv = Kv();
    if (kv.CurrentSubprog || SubprogOfModule(kv.CurrentModule)) return nullptr; // no nesting
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    int last = n;
    int resultKind = 0;
    if (p.value == 2) {
        if (n < 2 || ch[n - 1]->Count() != 0) return nullptr;
        // The grammar gives kinds raised by one: a result node with parameter 2 means result kind
        // 1, a number, and 4 means 3, a string. The parameters below are decoded in the same way.
        resultKind = ch[n - 1]->Param().value - 1;
        last = n - 1;
    }
    Subprog* s = SubprogForDeclaration(name, *text, from);
    const bool compiling = s->Compiling;
    s->Compiling = true;
    if (!compiling) kv.SubprogBeingDeclared = s;
    delete s->Body;
    s->Body = nullptr;
    s->Kind = p.value == 2 ? 2 : 1;
    s->ResultKind = resultKind;
    s->Params.clear();
    s->ParamKinds.clear();
    s->SlotCount = 0;
    s->Locals()->Clear();
    // Must come before the parameters so that the result gets slot 0, where the call nodes read it
    // and from which TCallRunner derives the place of the first argument.
    if (s->Kind == 2) AddEntry(*s, "result", resultKind, *text, 0);
    for (int i = 1; i < last; ++i) {
        if (ch[i]->Count() < 1) return nullptr;
        const int kind = ch[i]->Param().value - 1;
        AddEntry(*s, NameOf(ch[i]->Child(0)), kind, *text, ch[i]->Child(0)->Position());
        s->ParamKinds.push_back(kind);
    }
    if (!compiling) kv.SubprogOuterModule = kv.CurrentModule;
    kv.CurrentModule = s->Locals();
    // From now on SubpLocalAction accepts declarations of local variables, and another heading is
    // refused until FCSubProgramAction clears this again.
    kv.CurrentSubprog = s;
    for (int i = 0; i < n; ++i) {
        delete ch[i];
        ch[i] = nullptr;
    }
    (void)pos;
    return new TElementNode(text, from, s);
}

namespace {

class TLocalInitNode : public TCommandNode {
public:
    TLocalInitNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, TNode* target)
        : TCommandNode(text, pos, ch, n, p), target_(target)
    {
    }
    // The target is not among the children passed to the base class, so it is deleted here.
    ~TLocalInitNode() override { delete target_; }
    void Execute() override
    {
        if (auto* t = dynamic_cast<TLocalNumNode*>(target_)) {
            t->SetValue(Child(0)->GetNumber());
        } else {
            std::string v;
            Child(0)->GetString(v);
            static_cast<TLocalStrNode*>(target_)->SetValue(v);
        }
    }
private:
    TNode* target_;
};

} // namespace

// local NAME = VALUE inside a procedure or function; parameter 1 number, 3 string.
TNode* SubpLocalAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& p)
{
    TInterpreter& kv = Kv();
    Subprog* s = kv.CurrentSubprog;
    if (n != 2 || !s || kv.CurrentModule != s->Locals()) return nullptr;
    const std::string name = NameOf(ch[0]);
    const int from = ch[0]->Position();
    // The value has been parsed before the new entry exists, so its own name on the right side
    // cannot mean the new variable. SlotCount grows here while the body is parsed, which is why a
    // frame can be sized only after compilation.
    SubPrgVar* v = AddEntry(*s, name, p.value == 3 ? 3 : 1, *text, from);
    TNode* target = p.value == 3 ? static_cast<TNode*>(new TLocalStrNode(text, from, nullptr, 0, {}, *v))
                                 : static_cast<TNode*>(new TLocalNumNode(text, from, nullptr, 0, {}, *v));
    delete ch[0];
    ch[0] = nullptr;
    TNode* value = ch[1];
    return new TLocalInitNode(text, from, &value, 1, p, target);
}

namespace {

class TReturnNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // A return leaves nested statements as an exception carrying its own error code, which
        // TCallRunner::Run catches and takes as a normal end.
        SetError(Text(), position_, kErrReturn);
        throw EKivrelError();
    }
};

// Runs a call of a procedure or function: binds the arguments into a new
// frame, runs the body with it and leaves the result in the frame's slot 0.
class TCallRunner {
public:
    TCallRunner(TNode& node, int& depth) : node_(node), depth_(depth) {}
    // Returns nullptr when the subprogram has no body even after compiling; the function nodes
    // then give 0 or an empty string.
    std::unique_ptr<TFrame> Run()
    {
        TInterpreter& kv = Kv();
        if (depth_ > kv.MaxRecursionDepth) {
            kv.Err.RangeLow = kv.MaxRecursionDepth;
            RaiseError(node_.Text(), node_.Position(), 102);
        }
        CheckNativeStack(node_.Text(), node_.Position());
        auto* s = static_cast<Subprog*>(static_cast<TModlObj*>(node_.Child(0)->GetRef()));
        if (!s->Body) {
            CompileSubprog(*s);
            if (kv.Err.ErrorPos > 0) throw EKivrelError();
            if (!s->Body) return nullptr;
        }
        const size_t np = s->ParamKinds.size();
        if (static_cast<size_t>(node_.Count() - 1) != np) RaiseError(node_.Text(), node_.Position(), 139);
        auto frame = std::make_unique<TFrame>(s->SlotCount);
        const int first = s->Kind == 2 ? 1 : 0;
        ++s->ActiveCount;
        struct TActive {
            Subprog* s;
            ~TActive() { --s->ActiveCount; }
        } active{s};
        // The arguments are evaluated while the caller's frame is still current, since they may
        // name the caller's variables. Numbers and strings by value are copied into the slot; for
        // other kinds the slot keeps the argument node and the caller's frame, which
        // ReferencedCell uses later.
        for (size_t i = 0; i < np; ++i) {
            TFrameSlot& slot = frame->slots[first + i];
            TNode* a = node_.Child(static_cast<int>(i) + 1);
            switch (s->ParamKinds[i]) {
            case 1: slot.num = a->GetNumber(); break;
            case 3: a->GetString(slot.str); break;
            default:
                slot.arg = a;
                slot.caller = kv.CurrentFrame;
                break;
            }
        }
        TFrame* savedFrame = kv.CurrentFrame;
        Modl* savedModule = kv.CurrentModule;
        kv.CurrentFrame = frame.get();
        kv.CurrentModule = s->Locals();
        ++depth_;
        // Puts back frame, module and depth on each way out, so the outer call continues in its
        // own frame. The finished frame stays alive through the returned pointer, and the result
        // can still be read.
        struct TBack {
            TInterpreter& kv;
            TFrame* f;
            Modl* m;
            int& depth;
            ~TBack()
            {
                kv.CurrentFrame = f;
                kv.CurrentModule = m;
                --depth;
            }
        } back{kv, savedFrame, savedModule, depth_};
        try {
            s->Body->Execute();
        } catch (const EKivrelError&) {
            // Clearing ErrorPos marks the return as dealt with; code elsewhere takes a positive
            // value as a pending error. Other errors go on to the caller.
            if (kv.Err.ErrorPos > 0 && kv.Err.ErrorCode == kErrReturn) {
                kv.Err.ErrorPos = 0;
            } else {
                throw;
            }
        }
        return frame;
    }
private:
    TNode& node_;
    int& depth_;
};

class TProcCallNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override { TCallRunner(*this, depth_).Run(); }
private:
    int depth_ = 0;
};

class TFuncNumNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        auto f = TCallRunner(*this, depth_).Run();
        return f && !f->slots.empty() ? f->slots[0].num : 0.0L;
    }
private:
    int depth_ = 0;
};

class TFuncStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override
    {
        auto f = TCallRunner(*this, depth_).Run();
        out = f && !f->slots.empty() ? f->slots[0].str : std::string();
    }
private:
    int depth_ = 0;
};

// Picks the start symbol by parameter kind. Strings by value (3) and kinds not listed here use
// "Par4".
TMetaNode* ArgumentStart(int kind)
{
    switch (kind) {
    case 0: return Kv().StartNode("Par1");
    case 1: return Kv().StartNode("Par3");
    case 2: return Kv().StartNode("Par2");
    case 6: return Kv().StartNode("Par5");
    case 8: return Kv().StartNode("Par6");
    case 10: return Kv().StartNode("Par7");
    default: return Kv().StartNode("Par4");
    }
}

} // namespace

// The call of a procedure (parameter 1, a statement), a number function (2)
// or a string function (3); the arguments are parsed here.
TNode* FSubpAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    auto* e = dynamic_cast<TElementNode*>(ch[0]);
    if (!e || dynamic_cast<TModlNode*>(ch[0])) return nullptr;
    auto* s = dynamic_cast<Subprog*>(e->Object());
    if (!s) return nullptr;
    // Declines expression functions, which FFuncAction handles. The text is examined as well as
    // Kind because a copy made by Clone has no kind of its own until Prepare compiles it.
    if (s->Text.rfind("procedure ", 0) != 0 && s->Text.rfind("function ", 0) != 0 && s->Kind == 3) return nullptr;
    Prepare(*s);
    // The kind of call must suit the subprogram: a function cannot stand as a statement, nor a
    // string function where a number is wanted. Declining happens before pos has moved.
    const bool fits = (p.value == 1 && s->Kind == 1) || (p.value == 2 && s->Kind == 2 && s->ResultKind == 1) ||
                      (p.value == 3 && s->Kind == 2 && s->ResultKind == 3);
    if (!fits) return nullptr;
    const std::string& t = *text;
    const int len = static_cast<int>(t.size());
    const size_t count = s->ParamKinds.size();
    SkipBlanks(t, pos);
    if (pos > len || t[pos - 1] != '(') ArgumentError(t, pos, 139);
    ++pos;
    SkipBlanks(t, pos);
    std::vector<std::unique_ptr<TNode>> args;
    for (size_t i = 0; i < count; ++i) {
        const int kind = s->ParamKinds[i];
        TNode* a = ParseText(text, pos, ArgumentStart(kind));
        if (!a) AbortNestedParse(t);
        args.emplace_back(a);
        // A by-reference parameter needs an argument with a cell that can be written: a TRLeftNode
        // for numbers, a TSLeftNode for strings. Others end with error 124.
        const bool ok = kind == 0 ? dynamic_cast<TRLeftNode*>(a) != nullptr
                      : kind == 2 ? dynamic_cast<TSLeftNode*>(a) != nullptr
                                  : true;
        if (!ok) ArgumentError(t, pos, 124);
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
    const int from = ch[0]->Position();
    const int cnt = static_cast<int>(buf.size());
    if (p.value == 1) return new TProcCallNode(text, from, buf.data(), cnt, p);
    if (p.value == 2) return new TFuncNumNode(text, from, buf.data(), cnt, p);
    return new TFuncStrNode(text, from, buf.data(), cnt, p);
}

TNode* ReturnCmdAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam& p)
{
    // The position handed over must be above zero, since TCallRunner::Run recognises a return only
    // while ErrorPos is positive.
    return new TReturnNode(text, pos - 1, nullptr, 0, p);
}

} // namespace kv
