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
    std::vector<Varr*> Params;    // the parameters, objects of Locals()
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
