// Subprograms through the real grammar: entries and slots, frames, imports,
// compilation of stored text, renaming and the module stream.
#include <gtest/gtest.h>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "core/files/KStream.h"
#include "core/objects/KSubprog.h"

using namespace kv;

namespace {

// Feeds program text through the real grammar and then inspects the subprogram objects it leaves
// in the main module, or evaluates calls to them. The project and the context Kv() are global, so
// each test starts by rebuilding both and loading the grammar again; no text can be declared
// before that. Declare demands an error-free text, while DeclareError hands back the error code
// for texts that must fail. Sub and Entry then fetch a subprogram or one of its entries by name,
// giving null if the name is missing or belongs to another type.
class SubprogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void Declare(const std::string& text)
    {
        DeclareText(text);
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << "code " << Kv().Err.ErrorCode << " at " << Kv().Err.ErrorPos;
    }
    int DeclareError(const std::string& text)
    {
        DeclareText(text);
        // ErrorCode counts only when ErrorPos is positive, so 0 means the text was accepted.
        return Kv().Err.ErrorPos > 0 ? Kv().Err.ErrorCode : 0;
    }
    Subprog* Sub(const std::string& name) { return dynamic_cast<Subprog*>(MainModl()->FindByName(name)); }
    SubPrgVar* Entry(Subprog* s, const std::string& name)
    {
        return dynamic_cast<SubPrgVar*>(s->Locals()->FindByName(name));
    }
};

TEST_F(SubprogTest, SlotsOfResultParametersImportsAndLocals)
{
    Declare("g = 1; function f(a, var b, s: String, 'to'): Number import g; local t = 2; result = a _function;"
            "procedure p(x, y) _procedure");
    Subprog* f = Sub("f");
    ASSERT_NE(f, nullptr);
    struct Want {
        const char* name;
        int kind;
        int slot;
    };
    // The result is slot 0, the parameters follow; a word and an import take none.
    for (const Want& w : {Want{"result", 1, 0}, Want{"a", 1, 1}, Want{"b", 0, 2}, Want{"s", 3, 3}, Want{"g", 15, -1},
                          Want{"t", 1, 4}}) {
        SubPrgVar* e = Entry(f, w.name);
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_EQ(e->Kind, w.kind) << w.name;
        EXPECT_EQ(e->Slot, w.slot) << w.name;
    }
    // The result, a, b, s and t fill slots 0 to 4; the import g has slot -1 and adds nothing to
    // the count.
    EXPECT_EQ(f->SlotCount, 5);
    EXPECT_EQ(f->Heading->Sig.Count, 4);
    EXPECT_TRUE(f->Heading->HasWords);
    // Heading items count from 1 and include words, so 'to' is item 4 after a, b and s.
    EXPECT_EQ(f->Heading->Param(4).Name, "to");
    EXPECT_EQ(Entry(Sub("p"), "x")->Slot, 0); // a procedure has no result slot
    ASSERT_NE(f->SpareFrame, nullptr);
    // The spare frame already has room for every slot before the first call.
    EXPECT_EQ(f->SpareFrame->slots.size(), 5u);
}

TEST_F(SubprogTest, NestedCallsUseFreshFramesAndTheSpareOneStays)
{
    Declare("function f(x): Number result = x + 1 _function");
    Subprog* f = Sub("f");
    TFrame* spare = f->SpareFrame;
    // The values go 1, 2, 3, 4.
    EXPECT_EQ(EvaluateText("f(f(f(1)))"), 4);
    EXPECT_EQ(f->SpareFrame, spare);
    EXPECT_EQ(f->ActiveCount, 0);
    // The inner calls ran while the outer one bound its argument.
    EXPECT_FALSE(f->FramePool.empty());
    EXPECT_EQ(Kv().CurrentFrame, nullptr);
}

TEST_F(SubprogTest, ImportsAreFoundOnlyBeforeTheFirstLocal)
{
    Declare("g = 3; h = 4; function f(): Number import g; local t = 1; import h; result = g _function");
    Subprog* f = Sub("f");
    // With true as the last argument an import must name the object itself; false also accepts
    // "import *".
    EXPECT_EQ(FindImported(*f, "g", true), MainModl()->FindByName("g"));
    // The import of h follows a local, so the search no longer reaches it. The declaration still
    // passes, because the body never uses h.
    EXPECT_EQ(FindImported(*f, "h", true), nullptr);
    EXPECT_EQ(EvaluateText("f()"), 3);
    // Here the body does use the late import, and the declaration fails with code 1.
    EXPECT_EQ(DeclareError("function k(): Number local t = 1; import h; result = h _function"), 1);
}

TEST_F(SubprogTest, EnclosingAndProjectImports)
{
    Declare("module Lib: k = 2 _module; g = 5; function f(): Number import *; result = g _function;"
            "function m(): Number import module *; result = Lib::k _function");
    EXPECT_EQ(FindImported(*Sub("f"), "g", true), nullptr); // only through "*"
    EXPECT_EQ(FindImported(*Sub("f"), "g", false), MainModl()->FindByName("g"));
    // f gives 5 through "import *" and m gives 2 through "import module *".
    EXPECT_EQ(EvaluateText("f() + m()"), 7);
    ASSERT_NE(FindImportedModule(*Sub("m"), "Lib"), nullptr);
    EXPECT_EQ(FindImportedModule(*Sub("f"), "Lib"), nullptr);
}

TEST_F(SubprogTest, AccessOutsideACallIsAnError)
{
    Declare("procedure p(var x) x = 1 _procedure");
    SubPrgVar* x = Entry(Sub("p"), "x");
    ASSERT_NE(x, nullptr);
    // The node is built by hand while no call runs, so there is no frame to hold the slot of x.
    TSlotObjNode node(MakeSource("x"), 1, *x);
    EXPECT_THROW(node.GetRef(), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrNoAddress);
}

TEST_F(SubprogTest, ALoadedSubprogramIsCompiledOnceAtItsFirstCall)
{
    Declare("function twice(x): Number result = 2 * x _function");
    TStringWriter w;
    Sub("twice")->SaveToFile(w);
    const std::string bytes = w.data;
    // Rebuilding the project removes the first twice, so the later calls can only reach the loaded
    // one.
    RecreateProject();
    Kv().Reset();
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    TLoadBuffer b;
    b.Start(bytes);
    // The leading type byte must be consumed here, before LoadFromBuffer takes the rest.
    ASSERT_EQ(b.ReadByte(), 'r');
    auto* s = new Subprog(MainModl());
    s->LoadFromBuffer(b);
    // Loading restores the heading but no body; the first call compiles it from the stored text.
    EXPECT_EQ(s->Body, nullptr);
    ASSERT_NE(s->Heading, nullptr);
    EXPECT_EQ(s->Heading->Sig.Kind, 2);
    EXPECT_EQ(s->Heading->Sig.Count, 1);
    EXPECT_EQ(EvaluateText("twice(4)"), 8);
    TNode* body = s->Body;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(EvaluateText("twice(5)"), 10);
    // The same body pointer after a second call shows that nothing was compiled again.
    EXPECT_EQ(s->Body, body);
}

TEST_F(SubprogTest, RenamingRewritesTheTextAndTheRecursiveCalls)
{
    Declare("function fact(n): Number import fact; if n <= 1 then result = 1 else result = n * fact(n - 1) _if _function");
    Sub("fact")->SetName("f2");
    Subprog* s = dynamic_cast<Subprog*>(MainModl()->FindByName("f2"));
    ASSERT_NE(s, nullptr);
    // The old name must vanish from the import and from the recursive call alike.
    EXPECT_EQ(s->Text.find("fact"), std::string::npos) << s->Text;
    EXPECT_NE(s->Text.find("import f2"), std::string::npos) << s->Text;
}

TEST_F(SubprogTest, DeactivatingARunningSubprogramIsRefused)
{
    // A command that the body calls tries to delete the running procedure.
    Declare("procedure p() _procedure; kill: delete p _command");
    // p and kill refer to each other, so an empty p comes first to let kill compile. Deleting it
    // works while p is not running, and makes way for the p that calls kill.
    ASSERT_TRUE(ExecuteText("delete p"));
    Declare("procedure p() import kill; kill _procedure");
    EXPECT_FALSE(ExecuteText("p()"));
    EXPECT_EQ(Kv().Err.ErrorCode, 105); // a running procedure or function
    EXPECT_EQ(Kv().Err.ErrorName, "p");
    EXPECT_TRUE(Sub("p")->IsDefined());
}

} // namespace
