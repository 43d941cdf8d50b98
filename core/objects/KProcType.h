#pragma once
// Procedural types: the signature of a procedure, function or expression
// function. Every subprogram owns one for its heading; a program can
// declare named ones (type F = function(x): Number) to type parameters;
// a parameter that is itself a procedure or function carries a nested one.
// The kinds of parameters and results are the TValueKind of
// core/objects/KValueKind.h, with their traits.
#include <string>
#include <vector>

#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"
#include "core/objects/KValueKind.h"

namespace kv {

// The grammar parameters of a parameter group of a heading (besides the
// by-value kinds that ordinary groups name) and of the names in a group.
enum TParamGroup : int {
    kGroupWord = 15,       // a literal word
    kGroupProcedure = 17,  // a procedural parameter: procedure, function, expression
    kGroupFunction = 18,
    kGroupExpression = 19,
    kGroupRecord = 31,     // names of a record type
};
enum TNameMark : int { kNameByReference = 1, kNamePlain = 2 };

struct SgnParameter {
    std::string Name;
    uint8_t Kind = 0;
    // Kinds with a nested heading: the nested ProcType (owned while it has
    // no owner module); kinds of a named type: the type (ProcType, Enum or
    // Rec), not owned; nullptr otherwise.
    TModlObj* TypeRef = nullptr;
};

struct Signature {
    uint8_t Kind = kSigNone;   // a TSubprogKind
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
//   kGroupWord a literal word: child 0's string value is the word (kKindWord);
//   kGroupProcedure a procedure parameter: child 0's string value is its
//      name, children 1.. are the groups of its own parameters
//      (kKindProcedure, nested type);
//   kGroupFunction a function parameter: the same, the last child is the
//      result node (kKindFunction);
//   kGroupExpression an expression-function parameter: as a function
//      (kKindExpression);
//   kGroupRecord record-typed names: child 0 is the list of names, child 1
//      the type's element (kKindNamedType for a name marked by reference,
//      else kKindRecord);
//   otherwise g is a by-value kind and child 0 is the list of names, each
//      name node with its TNameMark: a name marked by reference gives the
//      kind g - 1, a plain one g; for kKindEnumeration child 1 is the element
//      of the named type (kKindNamedType or kKindEnumeration); a procedural
//      type always gives kKindNamedType. The groups of arrays, tables and
//      commands are always by reference (kind g - 1).
// A result node has grammar parameter result kind + 1; for the kinds of a
// named type its child 0 is the element of the type.
// Errors raised by the nodes' GetRef pass on.
void BuildSignature(ProcType& t, TNode** ch, int first, int last);

// The result kind and result type from a result node (see above).
void SetResultFromNode(ProcType& t, TNode* result);

// 0 when a and b match: 255 when the counts differ, else for the first
// parameter that differs: its kind in a + 1 when the kinds differ, kKindWord
// for two different literal words, the kind for nested headings whose result
// kinds or signatures differ.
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
