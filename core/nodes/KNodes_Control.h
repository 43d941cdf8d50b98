#pragma once
// Control-flow statements: conditional, loops, break and continue, try and
// raise, running and declaring texts at run time, quit, message processing
// and sleep. Loops and try talk with break, continue and raise through the
// error state and EKivrelError.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// The grammar parameters of the statements that come in two forms.
enum TDoForm : int { kDoUntilFalse = 0, kDoForever = 1 };   // do ... _while c, do ... _do
enum TForForm : int { kForStep = 0, kForIntegers = 1 };     // for x = a..b step s, for k = a..b
enum TTryForm : int { kTryOnly = 0, kTryHandler = 1 };      // try ... _try, try ... onException ... _try
enum TRaiseForm : int { kRaiseAgain = 1, kRaiseMessage = 2 }; // raise, raise(MESSAGE)

class TIfNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TDoNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TWhileNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TForNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TBreakNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TContinueNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TTryNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TRaiseCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TActNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
private:
    int depth_ = 0; // unfinished runs of this node's texts (maxRecursionDepth)
};

class TQuitNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TProtectNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TDefineCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
private:
    int depth_ = 0; // unfinished runs of this node's texts (maxRecursionDepth)
};

class TProcessMsgCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TSleepCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TPositionNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TExceptionNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TMessageNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// The longest sleep a program may ask for, in milliseconds.
constexpr long double kMaxSleepMs = 2147483647.0L;

TNode* BreakCmdAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* ContinueCmdAction(const TSource&, int&, TNode**, int, const TGrammarParam&);
TNode* QuitCmdAction(const TSource&, int&, TNode**, int, const TGrammarParam&);

// The grammar actions of this unit.
TActionTable ControlActions();

} // namespace kv
