// Records through the real grammar: declarations, copies, assignment, fields
// and the module stream.
#include <gtest/gtest.h>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KRecord.h"
#include "core/files/KStream.h"

using namespace kv;

namespace {

// Every test begins with a new project, a cleared context and a loaded grammar, because the
// helpers below parse program text.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void Declare(const std::string& text)
    {
        // ErrorPos 0 means the text was accepted. The ASSERT leaves only this helper, so a failed
        // declaration is reported and the test body still runs on.
        DeclareText(text);
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << "code " << Kv().Err.ErrorCode << " at " << Kv().Err.ErrorPos;
    }
    int DeclareError(const std::string& text)
    {
        DeclareText(text);
        // Gives 0 when the text was accepted, so a test expecting a code also fails if no error
        // came up.
        return Kv().Err.ErrorPos > 0 ? Kv().Err.ErrorCode : 0;
    }
    TModlObj* Obj(const std::string& name) { return MainModl()->FindByName(name); }
};

TEST_F(RecordsTest, VariablesStartFromTheTypeOrFromAnotherVariable)
{
    Declare("P = record x = 1; tag = 'a' _record; p = P; p2 = p");
    EXPECT_EQ(Obj("p")->Text(), "p= record _record");
    EXPECT_EQ(EvaluateText("p.x"), 1);
    ASSERT_TRUE(ExecuteText("p.x = 5; p.tag = 'b'"));
    // p3 is declared after p.x became 5 and takes that current value, while fresh takes the type's
    // initial 1. p2 was copied before the change and keeps 1.
    Declare("p3 = p; fresh = P");
    EXPECT_EQ(EvaluateText("p3.x"), 5);
    EXPECT_EQ(EvaluateText("fresh.x"), 1);
    EXPECT_EQ(EvaluateText("p2.x"), 1);
    // Declaring from a variable hands on its type: p3 points at P itself, not at p.
    EXPECT_EQ(static_cast<RecVar*>(Obj("p3"))->Type, Obj("P"));
}

TEST_F(RecordsTest, AssignmentCopiesValuesNotObjects)
{
    Declare("P = record x = 1 _record; a = P; b = P");
    // b receives 2 and must keep it when a.x becomes 3; a shared field would show 3 in both.
    ASSERT_TRUE(ExecuteText("a.x = 2; b = a; a.x = 3"));
    EXPECT_EQ(EvaluateText("b.x"), 2);
    EXPECT_EQ(EvaluateText("a.x"), 3);
}

TEST_F(RecordsTest, Errors)
{
    EXPECT_EQ(DeclareError("Boolean = record x = 0 _record"), 6);
    // The grammar from SetUp must outlive these two calls, since it is not loaded again.
    RecreateProject();
    Kv().Reset();
    // A record cannot contain a field of its own type.
    EXPECT_EQ(DeclareError("P = record x = 0; self = P _record"), 1);
    RecreateProject();
    Kv().Reset();
    // P and Q have the same fields, yet assignment goes by the declared type. The error names P,
    // the type of the target.
    Declare("P = record x = 0 _record; Q = record x = 0 _record; p = P; q = Q");
    EXPECT_FALSE(ExecuteText("p = q"));
    EXPECT_EQ(Kv().Err.ErrorCode, 132);
    EXPECT_EQ(Kv().Err.ErrorName, "main::P");
}

TEST_F(RecordsTest, StreamRoundTripAndUnknownType)
{
    Declare("P = record x = 1; s = 'f' _record; p = P");
    ASSERT_TRUE(ExecuteText("p.x = 42"));
    TStringWriter w;
    MainModl()->SaveToFile(w);
    // Read back into a fresh project: the type is found in main.
    RecreateProject();
    Kv().Reset();
    TLoadBuffer& b = Kv().LoadBuf;
    b.Start(w.data);
    // The caller takes the module name off the stream first; LoadFromBuffer starts at the first
    // record.
    EXPECT_EQ(b.ReadString(), "main");
    MainModl()->LoadFromBuffer(b);
    auto* p = dynamic_cast<RecVar*>(Obj("p"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Type, nullptr);
    EXPECT_EQ(p->Type->Name(), "P");
    auto* x = dynamic_cast<Varr*>(p->Fields()->FindByName("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value, 42);

    // A variable whose type's module does not exist: error 131 with module::type.
    TStringWriter only;
    WriteString(only, "other");
    // p is written before the project it belongs to is recreated. The stream holds the variable
    // alone, without the declaration of P.
    p->SaveToFile(only);
    WriteByte(only, '/');
    RecreateProject();
    Kv().Reset();
    b.Start(only.data);
    (void)b.ReadString();
    Modl scratch(nullptr);
    scratch.SetName("other");
    EXPECT_THROW(scratch.LoadFromBuffer(b), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 131);
    EXPECT_EQ(Kv().Err.ErrorName, "main::P");
}

} // namespace
