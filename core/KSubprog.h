#pragma once
// Subprograms. An expression function f(x, y)=EXPR is a named numeric
// expression with number parameters taken by value; it is called inside
// numeric expressions. Its parameters live in the subprogram's own local
// module; names that are not local are those of the module that declares
// it. The body is compiled again from the stored text at its first call
// after loading.
#include <vector>

#include "core/KModule.h"
#include "core/KNodes.h"

namespace kv {

class Varr;

class Subprog : public TModlObj {
public:
    explicit Subprog(Modl* owner = nullptr);
    ~Subprog() override;
    void Activate() override;
    // Copies the text; the source keeps its own.
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    void GetText(std::string& out) const override { out = Text; }
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // Refused (error 104) while the subprogram runs.
    void Deactivate() override;
    void SetName(const std::string& name) override;

    Modl* Locals() const { return locals_; }

    std::string Text;             // the declaration from its name on, compacted
    TNode* Body = nullptr;        // nullptr until compiled
    std::vector<Varr*> Params;    // expression function: the parameters, objects of Locals()
    // Procedures (1) and functions (2): the kind of each parameter (0 number
    // by reference, 1 number, 2 string by reference, 3 string), the result
    // kind (1 number, 3 string) and the number of frame slots (the result
    // first, then the parameters, then the locals).
    int Kind = 3;                 // 1 procedure, 2 function, 3 expression function
    std::vector<int> ParamKinds;
    int ResultKind = 1;
    int SlotCount = 0;
    int ActiveCount = 0;          // unfinished calls
    bool Compiling = false;

private:
    Modl* locals_;
};

// Parses the subprogram's text again, installing a new body.
void CompileSubprog(Subprog& s);

// The call of an expression function: children are the subprogram, then
// one argument per parameter.
class TFuncNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
private:
    int depth_ = 0;
};

// One entry of a procedure's or function's local module: a parameter, a
// local or the result, with its kind and frame slot.
class SubPrgVar : public TModlObj {
public:
    explicit SubPrgVar(Modl* owner = nullptr) : TModlObj(owner) {}
    TModlObj* Clone(Modl* owner) const override;
    int Kind = 1;
    int Slot = 0;
};

// A call frame: one slot per parameter, local and result. A by-reference
// slot holds the argument node and the caller's frame; every access
// evaluates the argument again in that frame.
struct TFrameSlot {
    long double num = 0.0L;
    std::string str;
    TNode* arg = nullptr;         // by reference: the argument (not owned)
    struct TFrame* caller = nullptr;
};
struct TFrame {
    explicit TFrame(int n) : slots(static_cast<size_t>(n > 0 ? n : 0)) {}
    std::vector<TFrameSlot> slots;
};

// Access to a number or string slot of the current frame.
class TLocalNumNode : public TRLeftNode {
public:
    TLocalNumNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, const SubPrgVar& v);
    void* GetRef() override;
    long double GetNumber() override { return *static_cast<long double*>(GetRef()); }
private:
    int slot_;
    bool byRef_;
};
class TLocalStrNode : public TSLeftNode {
public:
    TLocalStrNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, const SubPrgVar& v);
    void* GetRef() override;
    void GetString(std::string& out) override { out = *static_cast<std::string*>(GetRef()); }
private:
    int slot_;
    bool byRef_;
};

// A number array (kind 6), string array (8) or table (10) parameter: its
// GetRef gives the caller's object.
class TLocalObjNode : public TNode {
public:
    TLocalObjNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, const SubPrgVar& v);
    void* GetRef() override;
private:
    int slot_;
};

// The node for a name that denotes an array or table parameter of that
// kind; nullptr for anything else.
TNode* LocalObjectNode(const TSource& text, TNode** ch, int n, int kind);

// The access node for a name that denotes a local of kind number (wantString
// false) or string; nullptr for anything else.
TNode* LocalAccessNode(const TSource& text, TNode** ch, int n, const TGrammarParam& p, bool wantString);

TNode* SubpSignatAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* SubpLocalAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* FSubpAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* ReturnCmdAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

TNode* FuncSignatAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* FCSubProgramAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* FFuncAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* CheckRefAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* CheckNoRefAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

// Registers the stream record of subprograms.
void RegisterSubprogRecords();

// The subprogram that owns module m, or nullptr.
Subprog* SubprogOfModule(const Modl* m);

} // namespace kv
