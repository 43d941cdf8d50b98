/*
 * Runs the control-flow statements by walking the children of a node and executing them in turn.
 * Break, continue, raise and quit leave a statement as C++ exceptions with a status in the error
 * state Kv().Err; the loops catch the first two and clear ErrorPos, while the try statement moves
 * other errors into the Caught fields. The raise statement and the three query nodes at the end
 * read those fields, so they depend on an enclosing handler having filled them. The action
 * functions check the children at parse time, and the Execute methods rely on those checks when
 * they index children or cast.
 */
#include "core/nodes/KNodes_Control.h"
#include "core/errors/KStackGuard.h"

#include <cmath>

#include "core/KContext.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/nodes/KOperands.h"
#include "core/nodes/KSteps.h"
#include "platform/KClock.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrorMsg.h"
#include "core/parse/KExec.h"
#include "core/KForms.h"

namespace kv {

namespace {

// What a loop does with the status that left its body.
enum class TLoopStep { Next, Leave };

// Runs one pass of a loop body: continue goes on, break leaves the loop;
// everything else passes.
TLoopStep RunBody(TNode* body)
{
    try {
        body->Execute();
    } catch (const EContinueSignal&) {
        // ErrorPos must go back to 0 here: a value above 0 counts as pending, and the next
        // TSequenceNode::AfterStatement would raise the finished signal again.
        Kv().Err.ErrorPos = 0;
    } catch (const EBreakSignal&) {
        Kv().Err.ErrorPos = 0;
        return TLoopStep::Leave;
    }
    return TLoopStep::Next;
}

// A break raised while a loop evaluates its condition also ends the loop.
bool Condition(TNode* cond, bool& leave)
{
    // Only a break is turned into a result; a continue or an error raised by the condition is not
    // caught here and passes out of the loop.
    try {
        return cond->GetBoolean();
    } catch (const EBreakSignal&) {
        Kv().Err.ErrorPos = 0;
        leave = true;
        return false;
    }
}

// Whether a real can be rounded to a 32-bit integer.
bool FitsInt(long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; }

} // namespace

namespace {

// if c then s _if, and if c then s else t _if; a branch of one statement
// is run by the if itself.
class TIf1Node final : public TIfNode {
public:
    // The base constructor has filled children_ before then_ is set, so the lookup is valid; it
    // needs at least two children, which IfCmdAction ensures.
    TIf1Node(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TIfNode(t, pos, ch, n, p), then_(SingleStatement(children_[1]))
    {
    }
    void Execute() override
    {
        if (children_[0]->GetBoolean()) RunStatements(children_[1], then_);
    }
private:
    // Points into the list children_[1], which owns the statement; null when that list does not
    // hold exactly one statement, and then the list itself is executed.
    TNode* then_;
};

class TIf2Node final : public TIfNode {
public:
    TIf2Node(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
        : TIfNode(t, pos, ch, n, p), then_(SingleStatement(children_[1])), else_(SingleStatement(children_[2]))
    {
    }
    void Execute() override
    {
        if (children_[0]->GetBoolean()) RunStatements(children_[1], then_);
        else RunStatements(children_[2], else_);
    }
private:
    TNode* then_;
    TNode* else_;
};

} // namespace

// Children come in pairs of condition and branch, and an odd last child is the else branch. With
// five children, 0 and 2 are conditions, 1 and 3 their branches, and 4 runs when both conditions
// are false; with four there is no else.
void TIfNode::Execute()
{
    const int n = Count();
    for (int i = 0; i + 1 < n; i += 2) {
        if (Child(i)->GetBoolean()) {
            Child(i + 1)->Execute();
            return;
        }
    }
    if (n % 2 == 1) Child(n - 1)->Execute();
}

void TDoNode::Execute()
{
    TNode* body = Child(0);
    if (param_.value == kDoForever) {
        while (RunBody(body) == TLoopStep::Next) {}
        return;
    }
    // The body runs before the first test, and a continue in it still leads to the condition,
    // since RunBody reports Next for it.
    for (;;) {
        if (RunBody(body) == TLoopStep::Leave) return;
        bool leave = false;
        if (!Condition(Child(1), leave) || leave) return;
    }
}

void TWhileNode::Execute()
{
    for (;;) {
        bool leave = false;
        if (!Condition(Child(0), leave) || leave) return;
        if (RunBody(Child(1)) == TLoopStep::Leave) return;
    }
}

void TForNode::Execute()
{
    // The address is taken once, before the bounds are evaluated, and used for every pass. The
    // cast relies on ForCmdAction accepting only a TRLeftNode as child 0.
    auto* var = static_cast<long double*>(Child(0)->GetRef());
    if (param_.value == kForIntegers) {
        const int64_t start = RoundedToInt64(GetNumberInRange(Child(1), -2147483647.0L, 2147483647.0L));
        const int64_t end = RoundedToInt64(GetNumberInRange(Child(2), -2147483647.0L, 2147483647.0L));
        TNode* body = Child(3);
        // The 64-bit counter lets an end of 2147483647 work: v reaches 2147483648 and the loop
        // stops without overflow. The counter is separate from the variable, so a body that
        // assigns the variable does not change the passes. When start is above end, the variable
        // is left untouched.
        for (int64_t v = start; v <= end; ++v) {
            // The whole number goes into the variable as the bits of its
            // 80-bit value.
            TNumberBits::OfInteger(v).StoreTo(var);
            if (RunBody(body) == TLoopStep::Leave) return;
        }
        return;
    }
    const long double start = Child(1)->GetNumber();
    const long double end = Child(2)->GetNumber();
    const long double step = Child(3)->GetNumber();
    TNode* body = Child(4);
    // A step of exactly -1 is counted in integers from the rounded bounds: 5..3 gives 5, 4, 3. NaN
    // or bounds beyond 32 bits fail FitsInt and take the general path below.
    if (step == -1.0L && FitsInt(start) && FitsInt(end)) {
        const int64_t s = RoundedToInt64(start), e = RoundedToInt64(end);
        for (int64_t v = s; v >= e; --v) {
            TNumberBits::OfInteger(v).StoreTo(var);
            if (RunBody(body) == TLoopStep::Leave) return;
        }
        return;
    }
    // The k-th pass takes start + k * step. A body that changes the variable
    // changes the loop: the passes go on from the value it left.
    const TRealSteps steps(start, end, step, !(step < 0.0L), step, *Child(1), *Child(2), *Child(3), true);
    // Each value is computed from base and k instead of adding the step repeatedly, so rounding
    // errors do not pile up. From 1 with step 2 the passes get 1, 3, 5; if the body sets 10 during
    // the pass for 3, base becomes 10 and k 0, and the next value is 12.
    long double base = start;
    int64_t k = 0;
    long double x = start;
    *var = x;
    while (steps.InRange(x)) {
        if (RunBody(body) == TLoopStep::Leave) return;
        // Written as a negated equality so that a NaN left by the body also counts as a change.
        if (!(*var == x)) {
            base = *var;
            k = 0;
        }
        x = steps.Value(base, ++k);
        *var = x;
    }
}

// A status needs a position above 0 to be pending: a grammar parameter of 0
// takes the statement's own position.
static int StatusPos(const TGrammarParam& p, int position)
{
    if (p.value > 0) return p.value;
    // BreakCmdAction and ContinueCmdAction store pos - 1, which is 0 for a pos of 1; that becomes
    // 1 here so the status is still pending.
    return position > 0 ? position : 1;
}

void TBreakNode::Execute()
{
    RaiseError(Text(), StatusPos(param_, position_), kErrBreak);
}

void TContinueNode::Execute()
{
    RaiseError(Text(), StatusPos(param_, position_), kErrContinue);
}

namespace {

// Codes that steer the run and must get through a try: a break inside a try inside a loop has to
// reach the loop, not the handler.
bool PassesTry(int code)
{
    return code == kErrNotRun || code == kErrBreak || code == kErrStop || code == kErrContinue || code == kErrReturn ||
           code >= kErrFirstStatus;
}

} // namespace

void TTryNode::Execute()
{
    TErrorState& e = Kv().Err;
    try {
        Child(0)->Execute();
        return;
    } catch (const EKivrelError&) {
        // The rethrow leaves ErrorPos and ErrorCode as they are, so outer nodes still see the
        // status.
        if (e.ErrorPos > 0 && PassesTry(e.ErrorCode)) throw;
    } catch (const std::exception&) {
        // a fault: the error state holds whatever it held
    }
    // The previous caught error is kept so handlers can nest: if a handler for error 18 runs a try
    // that catches 121, the inner handler sees 121 and the outer one sees 18 again afterwards.
    const int keptPos = e.CaughtErrorPos, keptCode = e.CaughtErrorCode;
    const std::string keptSource = e.CaughtErrorSource;
    e.CaughtErrorPos = e.ErrorPos;
    e.CaughtErrorCode = e.ErrorCode;
    e.CaughtErrorSource = e.ErrorSource;
    // Cleared before the handler runs, or its first completed statement would raise the old error
    // again. Without a handler this also drops the error, and the run goes on after the try.
    e.ErrorPos = 0;
    auto restore = [&] {
        e.CaughtErrorPos = keptPos;
        e.CaughtErrorCode = keptCode;
        e.CaughtErrorSource = keptSource;
    };
    if (param_.value == kTryHandler && Count() > 1) {
        try {
            Child(1)->Execute();
        } catch (...) {
            // Restoring does not lose an error raised again by the handler, because TRaiseCmd has
            // already copied it from the Caught fields into the pending ones.
            restore();
            throw;
        }
    }
    restore();
}

void TRaiseCmd::Execute()
{
    TErrorState& e = Kv().Err;
    if (param_.value == kRaiseAgain) {
        if (e.CaughtErrorPos <= 0) {
            // Nothing was caught: a re-raise here is a mistake of the program.
            e.ErrorName = "\"raise\"";
            RaiseError(Text(), position_, kErrImpossibleUse);
        }
        e.ErrorPos = e.CaughtErrorPos;
        e.ErrorCode = e.CaughtErrorCode;
        e.ErrorSource = e.CaughtErrorSource;
        RaisePending();
    }
    if (param_.value == kRaiseMessage) {
        std::string msg;
        // The text is evaluated into a local first, so a failure in it leaves the earlier
        // UserErrorMessage in place.
        Child(0)->GetString(msg);
        e.UserErrorMessage = msg;
        RaiseError(Text(), position_, kErrUser);
    }
}

// The depth_ used here is this class's own count of unfinished runs, which hides the tree depth of
// TNode. An error that ExecuteText leaves pending without throwing is raised at the end.
void TActNode::Execute()
{
    std::string text;
    Child(0)->GetString(text);
    // A text that runs this node again recurses like a command calling itself.
    TRecursionStep step(depth_, Text(), position_);
    ExecuteText(text);
    if (Kv().Err.ErrorPos > 0) RaisePending();
}

void TQuitNode::Execute()
{
    // Checked before any form is closed, so a refused quit leaves the forms open.
    CheckNotInVarDefinition(Text(), position_);
    CloseAllShownForms();
    RaiseError(Text(), 2, kErrQuit);
}

void TProtectNode::Execute()
{
    TInterpreter& kv = Kv();
    // The old value is restored instead of true, so an inner protect that ends inside an outer one
    // leaves message processing off. The catch is needed because break and errors also leave as
    // exceptions.
    const bool saved = kv.PumpMessages;
    kv.PumpMessages = false;
    try {
        Child(0)->Execute();
    } catch (...) {
        kv.PumpMessages = saved;
        throw;
    }
    kv.PumpMessages = saved;
}

void TDefineCmd::Execute()
{
    std::string text;
    Child(0)->GetString(text);
    TRecursionStep step(depth_, Text(), position_);
    DeclareText(text);
    if (Kv().Err.ErrorPos > 0) RaisePending();
}

void TProcessMsgCmd::Execute()
{
    CheckNotInVarDefinition(Text(), position_);
    TInterpreter& kv = Kv();
    const bool saved = kv.PumpMessages;
    // Switched on even inside a protected block, for the length of this call, so statement lists
    // run by message handlers process waiting messages too.
    kv.PumpMessages = true;
    try {
        Platform().ProcessMessages();
    } catch (...) {
        kv.PumpMessages = saved;
        throw;
    }
    kv.PumpMessages = saved;
}

void TSleepCmd::Execute()
{
    long double ms = std::nearbyint(Child(0)->GetNumber());
    if (!(ms > 0.0L)) return; // negative, zero and NaN: no sleep
    // The limit keeps the conversion to int64_t in range, even for infinity.
    if (ms > kMaxSleepMs) ms = kMaxSleepMs;
    SleepMilliseconds(static_cast<int64_t>(ms));
}

long double TPositionNode::GetNumber() { return Kv().Err.CaughtErrorPos; }

long double TExceptionNode::GetNumber() { return Kv().Err.CaughtErrorCode; }

void TMessageNode::GetString(std::string& out) { out = ErrorMessage(Kv().Err.CaughtErrorCode); }

// ---- actions

namespace {

template <class T>
TNode* BuildAt(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

} // namespace

// A null child rules out the specialised nodes. Otherwise the fused comparison form is tried
// first, and a null result from it means choosing by count: two children give TIf1Node, three
// TIf2Node, more the general TIfNode.
TNode* IfCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 2) return nullptr;
    for (int i = 0; i < n; ++i)
        if (!ch[i]) return BuildAt<TIfNode>(t, pos, ch, n, p);
    if (TNode* fused = NewIfOfComparison(t, pos, ch, n, p)) return fused;
    if (n == 2) return BuildAt<TIf1Node>(t, pos, ch, n, p);
    if (n == 3) return BuildAt<TIf2Node>(t, pos, ch, n, p);
    return BuildAt<TIfNode>(t, pos, ch, n, p);
}
TNode* DoCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == kDoForever ? 1 : 2)) return nullptr;
    return BuildAt<TDoNode>(t, pos - 1, ch, n, p);
}
TNode* ForCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The count must match the form because Execute finds the body at child 3 for integers and at
    // child 4 with a step. A null first child fails the dynamic_cast and is refused as well.
    if (n != (p.value == kForIntegers ? 4 : 5) || !dynamic_cast<TRLeftNode*>(ch[0])) return nullptr;
    return BuildAt<TForNode>(t, pos - 1, ch, n, p);
}
TNode* BreakCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return BuildAt<TBreakNode>(t, pos - 1, ch, n, p);
}
TNode* ContinueCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return BuildAt<TContinueNode>(t, pos - 1, ch, n, p);
}
TNode* TryCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != (p.value == kTryHandler ? 2 : 1)) return nullptr;
    return BuildAt<TTryNode>(t, pos - 1, ch, n, p);
}
TNode* RaiseCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Only the message form needs its child, since Execute reads Child(0) there; the other form
    // ignores children.
    if (p.value == kRaiseMessage && n != 1) return nullptr;
    return BuildAt<TRaiseCmd>(t, pos - 1, ch, n, p);
}
TNode* QuitCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return BuildAt<TQuitNode>(t, pos, ch, n, p);
}
TNode* DefineCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    // Refused while the node is being built, so such a program fails in the parse instead of when
    // the statement runs.
    if (InSubprogramModule()) {
        Kv().Err.ErrorName = "\"define\"";
        RaiseError(*t, pos - 1, kErrImpossibleUse);
    }
    return BuildAt<TDefineCmd>(t, pos - 1, ch, n, p);
}

TActionTable ControlActions()
{
    // The Exactly counts back the unchecked Child calls in Execute: TWhileNode, for example, reads
    // children 0 and 1.
    return {
        {"IfCmd", &IfCmdAction},
        {"DoCmd", &DoCmdAction},
        {"WhileCmd", &NodeAtEnd<TWhileNode, Exactly(2)>},
        {"ForCmd", &ForCmdAction},
        {"BreakCmd", &BreakCmdAction},
        {"ContinueCmd", &ContinueCmdAction},
        {"TryCmd", &TryCmdAction},
        {"RaiseCmd", &RaiseCmdAction},
        {"ActCmd", &NodeAtEnd<TActNode, Exactly(1)>},
        {"QuitCmd", &QuitCmdAction},
        {"ProtectCmd", &NodeAtEnd<TProtectNode, Exactly(1)>},
        {"DefineCmd", &DefineCmdAction},
        {"ProcessMsgCmd", &NodeAtEnd<TProcessMsgCmd>},
        {"SleepCmd", &NodeAtEnd<TSleepCmd, Exactly(1)>},
        {"PositionFnc", &NodeAtEnd<TPositionNode>},
        {"ExceptionFnc", &NodeAtEnd<TExceptionNode>},
        {"MessageFnc", &NodeAtEnd<TMessageNode>},
    };
}

} // namespace kv
