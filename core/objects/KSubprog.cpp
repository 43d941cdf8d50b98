// Subprograms as module objects: their entries, the subprogram object with
// its heading, text and private module, renaming, and the stream records.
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

// ---- entries

SubPrgVar::~SubPrgVar()
{
    delete Proto;
    // Hold adds one entry per call, so a module held twice is released twice.
    for (Modl* m : held_) m->ReleaseRef();
}

void SubPrgVar::Hold(Modl* m)
{
    if (!m) return;
    m->AddRef();
    held_.push_back(m);
}

// Proto and the held modules are not carried over to the copy.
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
    return f && f->Kind == Kind ? 0 : kErrElementType;
}

// The slot is not stored: loading restores only the name and the kind, which must fit in one byte.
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

// ---- the subprogram object

Subprog::Subprog(Modl* owner) : TModlObj(owner), locals_(new Modl(this))
{
    locals_->AddRef();
}

Subprog::~Subprog()
{
    // Frames and body go first, while the entries in the local module still exist. ArgEntries only
    // refers to entries, so clearing it deletes none.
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
    // A revived subprogram must not appear to be in the middle of a compilation.
    Compiling = false;
}

// Takes over the declaration only; Body, the entries and the call plan of this object stay as they
// are.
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
    if (typeid(found) != typeid(Subprog)) return kErrElementType;
    const auto& f = static_cast<const Subprog&>(found);
    // Without a heading on either side there is nothing to compare, which counts as a match. The
    // result kind is compared separately because a Signature does not contain it.
    if (!Heading || !f.Heading) return 0;
    return CompareSignatures(Heading->Sig, f.Heading->Sig) == 0 && Heading->ResultKind == f.Heading->ResultKind ? 0
                                                                                                              : kErrElementType;
}

void Subprog::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'r');
    WriteString(w, Name());
    WriteString(w, Text);
    if (Heading) {
        Heading->SaveToFile(w);
    } else {
        // The loader reads a heading unconditionally, so an empty one is written when there is
        // none.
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
    // The unique_ptr frees the new heading if reading throws, and the old Heading stays in place
    // until the read has succeeded.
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
    // Tested before anything is changed, so a refused deletion leaves the running subprogram
    // intact.
    if (ActiveCount > 0) {
        Kv().Err.ErrorName = Name();
        RaiseError(std::string(), 1, kErrDeleteRunningFunction);
    }
    delete Body;
    Body = nullptr;
    ClearEntries();
    if (Heading) Heading->ReleaseHeldModules();
    TModlObj::Deactivate();
}

// Works out in advance what a call needs, from Body, the entries and SlotCount, so it has to run
// again whenever one of these changes.
void Subprog::PlanCalls()
{
    NumberArguments = Kind() == kSigProcedure || ResultKind() == kKindNumber;
    ResetsResult = ResultEntry != nullptr;
    IsExpression = Kind() == kSigExpression;
    // A body of imports and one statement: the call runs the statement
    // itself, with the checks the list makes after each of them.
    BodyStatement = nullptr;
    LeadingImports = 0;
    if (Body && (typeid(*Body) == typeid(TSequenceNode) || typeid(*Body) == typeid(TSequence1Node))) {
        const int n = Body->Count();
        int k = 0;
        while (k < n - 1 && IsImportStatement(Body->Child(k))) ++k;
        // The loop stops before the last child, so that one is never counted as an import. Two
        // imports and one statement give n = 3 and k = 2: child 2 becomes BodyStatement. One
        // import and two statements stop at k = 1, and BodyStatement stays null.
        if (n > 0 && k == n - 1 && Body->Child(n - 1)) {
            BodyStatement = Body->Child(n - 1);
            LeadingImports = k;
        }
    }
    ArgumentSlots.clear();
    for (const SubPrgVar* e : ArgEntries) {
        // One argument that is not a number, or whose slot is outside 0..SlotCount-1, turns the
        // number path off for the whole subprogram. The slot is still recorded, so ArgumentSlots
        // stays parallel to ArgEntries.
        if (e->Kind != kKindNumber || e->Slot < 0 || e->Slot >= SlotCount) NumberArguments = false;
        ArgumentSlots.push_back(e->Slot);
    }
    StringSlots.clear();
    // Walks all defined locals, so string parameters are included along with string variables.
    for (int64_t i = locals_->NextDefined(0); i <= locals_->Count(); i = locals_->NextDefined(i))
        if (auto* e = dynamic_cast<SubPrgVar*>(locals_->GetItem(i)); e && e->Slot >= 0 && e->Kind == kKindString)
            StringSlots.push_back(e->Slot);
}

void Subprog::ClearEntries()
{
    // Frames are freed while SlotCount and the entries still describe them. The lists of pointers
    // are emptied before the local module that they refer to is cleared, and BodyStatement is
    // reset because Deactivate has already deleted the body it pointed into.
    FreeFrames();
    NumberArguments = false;
    BodyStatement = nullptr;
    ArgumentSlots.clear();
    StringSlots.clear();
    ArgEntries.clear();
    ObjectEntries.clear();
    ResultEntry = nullptr;
    locals_->Clear();
    ParamEnd = 0;
    SlotCount = 0;
}

namespace {

// Replaces every whole-word occurrence of from by to outside string
// literals, except after "." (fields) and "::" (other modules' names).
std::string RenameWord(const std::string& text, const std::string& from, const std::string& to)
{
    // Renaming f to g turns "f = f(x) + r.f + 'f' + ff" into "g = g(x) + r.f + 'f' + ff".
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const size_t close = QuotedLiteralEnd(text, i);
            // A literal without a closing quote extends to the end of the text and is copied
            // unchanged.
            const size_t end = close == std::string::npos ? text.size() : close + 1;
            out.append(text, i, end - i);
            i = end;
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
    // Taken as a copy before the base class changes the name. The source texts contain the
    // subprogram's own name, so they have to change with it to still declare this object when
    // parsed again. With an empty old name there is nothing to replace.
    const std::string old = Name();
    if (!Text.empty() && !old.empty()) Text = RenameWord(Text, old, name);
    if (Heading && !Heading->Text.empty() && !old.empty()) Heading->Text = RenameWord(Heading->Text, old, name);
    locals_->SetName(name);
    TModlObj::SetName(name);
}

// The local module of a subprogram has the subprogram as its owner, which leads back from one to
// the other. The result is null for a null module and for one owned by something else, such as the
// field module of a record.
Subprog* SubprogOfModule(const Modl* m) { return m ? dynamic_cast<Subprog*>(m->Owner()) : nullptr; }

void RegisterSubprogRecords()
{
    // The factories create objects without an owner; their tags must match the first byte written
    // by each SaveToFile.
    RegisterObjectTag('r', []() -> TModlObj* { return new Subprog(nullptr); });
    RegisterObjectTag('p', []() -> TModlObj* { return new SubPrgVar(nullptr); });
    RegisterProcTypeRecords();
}

TActionTable SubprogramActions()
{
    TActionTable t = SubprogDeclarationActions();
    AppendActions(t, SubprogCallActions());
    return t;
}

} // namespace kv
