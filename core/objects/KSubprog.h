#pragma once
// Subprograms: procedures, functions and expression functions.
//
// A subprogram keeps its declaration text, its heading (a ProcType) and a
// private module whose entries (SubPrgVar) name its result, parameters,
// imports and locals. Parameters and locals live in call frames, one slot
// per entry; each call binds its arguments into a frame and runs the
// compiled body with that frame current. One frame is allocated with the
// declaration and re-used by every call that is not recursive.
//
// Inside a body only the parameters, locals and imported names are
// visible; an expression function imports its whole module and the
// project's modules. The body is compiled once when the declaration is
// parsed; a subprogram loaded from a file is compiled at its first use.
#include <functional>
#include <vector>

#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/objects/KProcType.h"

namespace kv {

struct TFrame;
class Subprog;

// One entry of a subprogram's private module: the result, a parameter, an
// import or a local, with its kind and frame slot.
class SubPrgVar : public TModlObj {
public:
    explicit SubPrgVar(Modl* owner = nullptr) : TModlObj(owner) {}
    ~SubPrgVar() override;
    TModlObj* Clone(Modl* owner) const override;
    // 25 unless the namesake is an entry of the same kind.
    int ResolutionCheck(const TModlObj& found) const override;
    // Keeps the module of a type or imported object alive while the entry
    // refers to it.
    void Hold(Modl* m);
    // Record 'p': the name and the kind.
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;

    int Kind = 1;
    int Slot = -1;                    // frame slot; -1 for imports
    TModlObj* TypeRef = nullptr;      // kinds 16..18, 20, 21, 30 (not owned)
    TModlObj* Target = nullptr;       // import of an object (not owned)
    Modl* TargetModule = nullptr;     // import of a module (not owned)
    // For slots that hold an object: an object of the right class and type
    // that stands for the slot while the body is parsed; frames hold
    // copies of it (owned).
    TModlObj* Proto = nullptr;
private:
    std::vector<Modl*> held_;
};

class Subprog : public TModlObj {
public:
    explicit Subprog(Modl* owner = nullptr);
    ~Subprog() override;
    void Activate() override;
    // Copies the text and the heading; the source keeps its own.
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // 25 unless the namesake is a subprogram of an equal heading.
    int ResolutionCheck(const TModlObj& found) const override;
    void GetText(std::string& out) const override { out = Text; }
    // Record 'r': name, text, the heading's 'y' record, the name of the
    // private module. The body is compiled from the text at the first use.
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // Refused (error 104) while the subprogram runs.
    void Deactivate() override;
    // The name in the text changes too, and so do the recursive calls.
    void SetName(const std::string& name) override;

    Modl* Locals() const { return locals_; }
    // 1 procedure, 2 function, 3 expression function (0 before a heading).
    int Kind() const { return Heading ? Heading->Sig.Kind : 0; }
    int ResultKind() const { return Heading ? Heading->ResultKind : 1; }

    std::string Text;             // the declaration, compacted
    TNode* Body = nullptr;        // nullptr until compiled
    bool Compiling = false;
    ProcType* Heading = nullptr;  // owned, no owner module
    int64_t ParamEnd = 0;         // index in Locals() of the last parameter entry
    int SlotCount = 0;
    int ActiveCount = 0;          // unfinished calls
    TFrame* SpareFrame = nullptr; // owned
    // The entries of the parameters that take an argument, in order; the
    // result's entry; the entries whose slots hold an object.
    std::vector<SubPrgVar*> ArgEntries;
    SubPrgVar* ResultEntry = nullptr;
    std::vector<SubPrgVar*> ObjectEntries;
    // Frames of finished recursive calls, kept for the next ones (owned).
    std::vector<TFrame*> FramePool;
    // Set with the body: every parameter is a number given by value and the
    // subprogram is a procedure or gives a number (calls bind such
    // arguments directly); the slots whose strings a finished call empties.
    bool NumberArguments = false;
    bool ResetsResult = false;      // a function: its result slot starts at 0
    bool IsExpression = false;      // an expression function: the body is the value
    TNode* BodyStatement = nullptr; // the body's only statement after its imports, when it has one
    int LeadingImports = 0;         // the import statements before it
    std::vector<int> ArgumentSlots; // the slots of the parameters, in order
    std::vector<int> StringSlots;
    // Sets the two from the entries.
    void PlanCalls();
    // Frees the spare frame and the kept ones.
    void FreeFrames();
    // Frees the frames and empties the private module and the entry lists.
    void ClearEntries();

private:
    Modl* locals_;
};

// A call frame: one slot per entry that has one.
struct TFrameSlot {
    long double num = 0.0L;       // kind 1
    std::string str;              // kind 3
    TNode* arg = nullptr;         // by reference: the argument (not owned)
    TFrame* caller = nullptr;     // ... and the frame it is evaluated in
    int64_t element = 0;          // an array element argument: its position at the call
    TModlObj* obj = nullptr;      // an object held in the frame (owned)
};
struct TFrame {
    TFrame(Subprog* s, int n);
    ~TFrame();
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;
    Subprog* owner;
    std::vector<TFrameSlot> slots;
    // The slots' place and number, fixed with the frame (for the access
    // nodes, without the vector's arithmetic).
    TFrameSlot* base;
    size_t count;
};

// A new frame of s with the objects of its in-frame slots.
TFrame* AllocFrame(Subprog& s);

// Parses the subprogram's text again, installing a new heading and body.
void CompileSubprog(Subprog& s);

// The import lookup of a body: the object imported under name (with
// skipEnclosing false also through the import of the whole enclosing
// module), or nullptr.
TModlObj* FindImported(const Subprog& s, const std::string& name, bool skipEnclosing);
// The module imported under that name, or nullptr.
Modl* FindImportedModule(const Subprog& s, const std::string& name);

// The element for a name that denotes an entry of the subprogram whose
// private module is current (nullptr when it is not such an entry).
TNode* SubprogEntryNode(const TSource& text, int pos, SubPrgVar& entry);

// A parameter or local that holds an object (a boolean, enumeration
// variable, record, array, table, complex number) or stands for a
// subprogram or command: GetRef gives the object of the running call (the
// caller's object for a parameter passed by reference). While the body is
// parsed it gives the entry's stand-in object, so that the filters and
// type checks of the grammar see what the slot will hold.
class TSlotObjNode : public TElementNode {
public:
    TSlotObjNode(const TSource& text, int pos, SubPrgVar& entry);
    void* GetRef() override;
    void GetString(std::string& out) override { out = entry_->Name(); }
    SubPrgVar& Entry() const { return *entry_; }
private:
    SubPrgVar* entry_;
    Subprog* owner_; // the subprogram whose frames hold the slot
};

// Access to a number or string slot of the current frame.
class TLocalNumNode : public TRLeftNode {
public:
    TLocalNumNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, const SubPrgVar& v);
    void* GetRef() override;
    long double GetNumber() override { return *Cell(); }
    void SetValue(long double v) override { *Cell() = v; }
    // The slot of a parameter or local given by value without a virtual
    // call; through GetRef otherwise (a by-reference parameter, no frame).
    long double* Cell()
    {
        TFrame* f = Kv().CurrentFrame;
        if (__builtin_expect(f && valueSlot_ < f->count, 1)) return &f->base[valueSlot_].num;
        return static_cast<long double*>(GetRef());
    }
private:
    int slot_;
    bool byRef_;
    size_t valueSlot_; // the slot of a parameter or local by value; SIZE_MAX by reference
};
class TLocalStrNode : public TSLeftNode {
public:
    TLocalStrNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, const SubPrgVar& v);
    void* GetRef() override;
    void GetString(std::string& out) override { out = *Cell(); }
    void SetValue(const std::string& v) override { *Cell() = v; }
    void TakeValue(std::string&& v) override { *Cell() = std::move(v); }
    std::string* Cell()
    {
        TFrame* f = Kv().CurrentFrame;
        if (__builtin_expect(f && valueSlot_ < f->count, 1)) return &f->base[valueSlot_].str;
        return static_cast<std::string*>(GetRef());
    }
    bool SameSlot(const TLocalStrNode& o) const { return slot_ == o.slot_ && byRef_ == o.byRef_; }
private:
    int slot_;
    bool byRef_;
    size_t valueSlot_;
};

// The access node for a name that denotes a number (wantString false) or
// string entry; nullptr for anything else.
TNode* LocalAccessNode(const TSource& text, TNode** ch, int n, const TGrammarParam& p, bool wantString);

// The heading a call through node n is checked against: a procedural
// parameter's type, or the heading of the subprogram n denotes; nullptr
// when n is neither.
ProcType* SignatureOf(TNode* n);

// Runs the call through node (child 0 the subprogram, then the arguments)
// and hands the callee's frame to deliver before the frame is released.
// depth counts the unfinished calls through the node (error 102). The value
// of an expression function goes to *value.
void RunSubprogCall(TNode& node, int& depth, const std::function<void(TFrame&)>& deliver,
                    long double* value = nullptr);

// The heading of a callee node (an element of a subprogram, compiled first
// when it was loaded, or a procedural parameter); nullptr for other nodes.
ProcType* CalleeHeading(TNode* callee);
// Parses the argument list "(" ... ")" that follows callee at pos and
// returns callee followed by one node per argument. Errors 139, 140, 141,
// 124, 132, 145 and those of the arguments raise.
std::vector<TNode*> ParseCallArguments(const TSource& text, int& pos, TNode* callee, const ProcType& h);

// Extensions of the kinds whose classes live outside the core (complex
// numbers): the stand-in object of an in-frame slot, how a by-value
// argument is stored into it and how a result is reset.
struct TSlotKindHooks {
    std::function<TModlObj*()> newObject;
    std::function<void(TModlObj&, TNode&)> storeValue;
    std::function<void(TModlObj&)> reset;
};
void RegisterSlotKind(int kind, TSlotKindHooks hooks);

// The forms of "FSubp" (its grammar parameter): a procedure call, or the
// call of a function whose result is a number, a string or a boolean.
enum TCallForm : int { kCallProcedure = 1, kCallNumber = 2, kCallString = 3, kCallBoolean = 5 };

// The predicate on a callee of the callee-filter actions ("Subroutine",
// "RFncSubroutine", "SFncSubroutine" ...): ch[0] when it is a subprogram of
// that TSubprogKind and, for a function, of that result kind.
TNode* CalleeFilter(TNode** ch, int n, int sigKind, int resultKind);

// Registers the stream records of subprograms and their entries.
void RegisterSubprogRecords();

// The subprogram that owns module m, or nullptr.
Subprog* SubprogOfModule(const Modl* m);

// The grammar actions of this unit.
TActionTable SubprogramActions();

} // namespace kv
