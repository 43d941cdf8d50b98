// Control-flow nodes where the grammar cannot reach a case: statuses with
// parameter 0, and quit with forms that refuse to close.
#include <gtest/gtest.h>

#include "core/KContext.h"
#include "core/KForms.h"
#include "core/nodes/KNodes_Control.h"

using namespace kv;

namespace {

// Builds break, continue and quit nodes by calling their factories directly, executes them, and
// reads the outcome from Kv().Err. Each test resets the context first because that error state is
// shared. The quit tests also depend on two more pieces of global state: the forms object
// installed through SetUserForms() and the variable-definition flag.
TEST(Control, BreakAndContinueWithParameterZeroAreStillPending)
{
    TSource src = MakeSource("    break");
    for (NodeFactory f : {&BreakCmdAction, &ContinueCmdAction}) {
        Kv().Reset();
        int pos = 10;
        TGrammarParam zero;
        // The text has 9 characters, so pos 10 is just past the word and the expected error
        // position 9 is its last letter.
        std::unique_ptr<TNode> n(f(src, pos, nullptr, 0, zero));
        EXPECT_THROW(n->Execute(), EKivrelError);
        // The statement's own position stands in for the parameter.
        EXPECT_EQ(Kv().Err.ErrorPos, 9);
    }
}

class TStubbornForms : public TUserForms {
public:
    int ShownFormCount() const override { return shown; }
    void CloseFirstShownForm() override
    {
        ++attempts;
        if (closable > 0) {
            --closable;
            --shown;
        }
    }
    // One of three forms can close: the first attempt takes shown from 3 to 2, the second changes
    // nothing, and quit stops with error 255 instead of trying forever.
    int shown = 3, closable = 1, attempts = 0;
};

TEST(Control, QuitClosesFormsAndGivesUpOnOneThatRefuses)
{
    Kv().Reset();
    TStubbornForms forms;
    SetUserForms(&forms);
    TSource src = MakeSource("quit");
    int pos = 5;
    std::unique_ptr<TNode> q(QuitCmdAction(src, pos, nullptr, 0, {}));
    EXPECT_THROW(q->Execute(), EKivrelError);
    // forms is a local object, so its pointer is taken out before the test ends.
    SetUserForms(nullptr);
    EXPECT_EQ(Kv().Err.ErrorPos, 2);
    EXPECT_EQ(Kv().Err.ErrorCode, 255);
    EXPECT_EQ(forms.shown, 2);
    EXPECT_EQ(forms.attempts, 2);
}

TEST(Control, QuitInsideAVariableDefinitionIsError125)
{
    Kv().Reset();
    TSource src = MakeSource("quit");
    int pos = 5;
    std::unique_ptr<TNode> q(QuitCmdAction(src, pos, nullptr, 0, {}));
    {
        TVarDefinitionScope scope;
        EXPECT_THROW(q->Execute(), EKivrelError);
    }
    // The flag has to be down again once the scope has ended, even though quit threw inside it.
    EXPECT_EQ(Kv().Err.ErrorCode, 125);
    EXPECT_FALSE(Kv().Err.InVarDefinition);
}

} // namespace
