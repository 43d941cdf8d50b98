#pragma once
// The lexer actions: numbers, names, string literals and named colours are
// read straight from the program text at the parse position.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// A named colour from the colour table.
class TKvColorNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
    void GetString(std::string& out) override;
    int index = 0; // 0..42
};

// A colour given by number: the passive first child selects the form
// (1: an RGB number 0..16777215 written red-high, 2: the value unchanged).
class TColorNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
};

// Exchanges the red and blue bytes of a colour, keeping the low 24 bits.
int32_t SwapRB(int32_t c);

TNode* CheckNumberAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);
TNode* CheckNameAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);
TNode* CheckStringAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);
// The "." of a record field after its record (the child, passed on): a "."
// that is not the first of "..", so that lo..hi after a name is a range.
TNode* FieldDotAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);
TNode* KvColorAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);
TNode* GetTColorAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p);

// The grammar actions of this unit.
TActionTable LiteralActions();

} // namespace kv
