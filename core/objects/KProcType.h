#pragma once
// Procedural types: the signature of a procedure, function or expression
// function. Every subprogram owns one for its heading; a program can
// declare named ones (type F = function(x): Number) to type parameters;
// a parameter that is itself a procedure or function carries a nested one.
//
// Parameter kinds (odd by value, even by reference, 16 to 20 by reference):
//   0/1 number, 2/3 string, 4/5 boolean, 6/7 number array, 8/9 string
//   array, 10/11 table, 12/13 complex, 14 literal word (no slot),
//   15 import entry, 16 procedure, 17 function, 18 expression function,
//   19 command, 20 object of a named type (by reference), 21 enumeration,
//   22/23 complex array, 24..27 DLL handles and functions, 28/29 fonts,
//   30 record by value.
// Kinds 7, 9, 11 and 23 only arise for locals (held in the frame).
#include <string>
#include <vector>

#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

// True for the kinds that are passed by reference.
bool IsByReferenceKind(int kind);

struct SgnParameter {
    std::string Name;
    uint8_t Kind = 0;
    // Kinds 16..18: the nested ProcType (owned while it has no owner
    // module); kinds 20, 21, 30: the named type (ProcType, Enum or Rec), not
    // owned; nullptr otherwise.
    TModlObj* TypeRef = nullptr;
};

struct Signature {
    uint8_t Kind = 0;          // 1 procedure, 2 function, 3 expression function
    int32_t Count = 0;         // parameters
    std::vector<SgnParameter> Params; // indexed from 1; element 0 stays empty
};

class ProcType : public TModlObj {
public:
    explicit ProcType(Modl* owner = nullptr);
    ~ProcType() override;
    // Only from a ProcType: copies text, words flag, kinds, count and the
    // parameters; nested types are copied (the source keeps its own).
    // ResultType is not copied: this type counts as not compiled.
    void Assign(const TModlObj& src) override;
    // The same, with the nested types cloned.
    TModlObj* Clone(Modl* owner) const override;
    // 25 unless the namesake is a ProcType with an equal signature and
    // result kind.
    int ResolutionCheck(const TModlObj& found) const override;
    void GetText(std::string& out) const override { out = Text; }
    // Record 'y': text, words flag, signature kind, result kind, count,
    // then per parameter its name and kind, and for kinds 16..18 the
    // nested type's whole record (tag, name, fields).
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;

    // Frees the nested types that have no owner module; Count becomes 0.
    void ClearParams();
    // Appends a parameter (the array grows by doubling); returns it.
    SgnParameter& AddParam(const std::string& name, int kind, TModlObj* typeRef = nullptr);
    const SgnParameter& Param(int i) const { return Sig.Params[static_cast<size_t>(i)]; }

    std::string Text;
    bool Compiling = false;
    Signature Sig;
    bool HasWords = false;
    uint8_t ResultKind = 1;
    // Kinds 21 and 30: the Enum or Rec of the result (not owned).
    TModlObj* ResultType = nullptr;
    // False until the type was compiled after its creation or loading
    // (named types are compiled again from Text before their first use).
    bool Compiled = false;

    // The modules of the named types that the parameters and the result
    // refer to hold a reference from this type, so that deleting such a
    // module keeps the type objects alive while the signature names them.
    void HoldModuleOf(const TModlObj* type);
    // Drops those references (when the type or its subprogram is deleted:
    // a deleted type is only compared by kinds).
    void ReleaseHeldModules();
    void Deactivate() override;

    // Nested records deeper than this are a damaged stream.
    static constexpr int kMaxLoadDepth = 64;

private:
    std::vector<Modl*> held_;
    // Copies the fields of src (nested types cloned, without owner).
    void CopyFrom(const ProcType& src);
    // The fields after the name; depth is the nesting level of this record
    // (1 for the outermost).
    void LoadFields(TLoadBuffer& b, int depth);
};

// Appends to t the parameters that the group nodes ch[first..last-1] of a
// declaration describe. A group node's grammar parameter g says what it is:
//   15 a literal word: child 0's string value is the word (kind 14);
//   17 a procedure parameter: child 0's string value is its name, children
//      1.. are the groups of its own parameters (kind 16, nested type);
//   18 a function parameter: the same, the last child is the result node
//      (kind 17);
//   19 an expression-function parameter: as 18 (kind 18);
//   31 record-typed names: child 0 is the list of names, child 1 the type's
//      element (kind 20 for a name marked by reference, else 30);
//   otherwise child 0 is the list of names, each name node with grammar
//      parameter n (1 marked by reference, 2 plain): kind n + g - 2; for
//      g = 21 child 1 is the element of the named type (kind 20 or 21); a
//      procedural type always gives kind 20. Groups 7, 9, 11, 20 and 23
//      (arrays, tables, commands) are always by reference (kind g - 1).
// A result node has grammar parameter result kind + 1; for kinds 21 and
// 30 its child 0 is the element of the type.
// Errors raised by the nodes' GetRef pass on.
void BuildSignature(ProcType& t, TNode** ch, int first, int last);

// The result kind and result type from a result node (see above).
void SetResultFromNode(ProcType& t, TNode* result);

// 0 when a and b match: 255 when the counts differ, else for the first
// parameter that differs: its kind in a + 1 when the kinds differ, 14 for
// two different literal words, the kind for nested types of 16..18 whose
// result kinds or signatures differ.
int CompareSignatures(const Signature& a, const Signature& b);

// Parses t.Text again in t's owner module (the declaration finds t itself
// while Compiling is set) and so rebuilds its signature and result type.
// Errors of the parse pass on (EKivrelError); left-over text is error 2.
void CompileProcType(ProcType& t);

// "FCProcType": the declaration of a named type. Children: the name, the
// parameter groups and, for functions (parameter 2) and expression types
// (3), the result node. Parameter 1 procedure, 2 function, 3 expression.
TNode* FCProcTypeAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
// "ProceduralType": the child when it denotes a ProcType (compiled first
// when needed), else nothing.
TNode* ProceduralTypeAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

// Registers the 'y' stream record.
void RegisterProcTypeRecords();

// The grammar actions of this unit.
TActionTable ProcTypeActions();

} // namespace kv
