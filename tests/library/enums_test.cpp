// Enumeration and boolean variables through the real grammar: declarations,
// the type checks with the expected words they list, and the variables as
// module objects.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "core/nodes/KNodes_Enum.h"

namespace {

using namespace kv;

// Every test starts from a fresh project holding two types with the same three item names, an
// enumeration variable at green and a boolean at true. Tests may therefore deactivate or replace
// these objects without affecting one another.
class Enums : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(KV_BIN_DIR "/Kivrel.syn"));
    }
    void SetUp() override
    {
        Kv().Reset();
        RecreateProject();
        DeclareText("Color = Enum(red, green, blue); Paint = Enum(red, green, blue); c = Color(green); b = true");
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
    }
    void TearDown() override { Kv().Reset(); }

    // Gives null when the name is missing or belongs to another kind of object. A BoolVrbl also
    // passes the cast, which is why the tests compare typeid where the exact class matters.
    EnumVrbl* Var(const std::string& name) { return dynamic_cast<EnumVrbl*>(MainModl()->FindByName(name)); }
};

TEST_F(Enums, VariablesAreModuleObjects)
{
    EnumVrbl* c = Var("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(typeid(*c), typeid(EnumVrbl));
    EXPECT_EQ(c->Text(), "c=green");
    EnumVrbl* b = Var("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(typeid(*b), typeid(BoolVrbl));
    EXPECT_EQ(b->item, Kv().TrueItem);
    EXPECT_EQ(b->type, Kv().BooleanType);
    // a clone keeps item and type; Assign copies them
    std::unique_ptr<TModlObj> copy(c->Clone(nullptr));
    auto* cc = dynamic_cast<EnumVrbl*>(copy.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->item, c->item);
    EXPECT_EQ(cc->type, c->type);
    // Changing c after the copy was made leaves the clone at green, so the blue text below can
    // only come from Assign.
    ASSERT_TRUE(ExecuteText("c = blue"));
    cc->Assign(*c);
    EXPECT_EQ(cc->Text(), "c=blue");
    // the types share their items
    auto* color = dynamic_cast<Enum*>(MainModl()->FindByName("Color"));
    auto* paint = dynamic_cast<Enum*>(MainModl()->FindByName("Paint"));
    ASSERT_TRUE(color && paint);
    // Pointers are compared, not names: red, green and blue exist once in the module, and both
    // types refer to them.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(color->Item(k), paint->Item(k));
}

// A declaration whose right side is an existing boolean must give a BoolVrbl with the
// interpreter's own true or false item, not a plain enumeration variable.
TEST_F(Enums, ABooleanCopiesABoolean)
{
    DeclareText("f = false; b2 = b; f2 = f");
    ASSERT_EQ(Kv().Err.ErrorPos, 0) << Kv().Err.ErrorCode;
    EXPECT_EQ(typeid(*Var("b2")), typeid(BoolVrbl));
    EXPECT_EQ(Var("b2")->item, Kv().TrueItem);
    EXPECT_EQ(Var("f2")->item, Kv().FalseItem);
    EXPECT_EQ(Var("f2")->type, Kv().BooleanType);
}

TEST_F(Enums, RedeclaringActivatesTheSameObjects)
{
    // The pointer is kept to show identity later. While c is active its name is taken and the
    // declaration fails with error 6; once deactivated, the same object returns with the new item
    // red.
    EnumVrbl* c = Var("c");
    DeclareText("c = Color(red)");
    EXPECT_EQ(Kv().Err.ErrorCode, 6);
    EXPECT_EQ(Kv().Err.ErrorName, "c");
    Kv().Err.ErrorPos = 0;
    c->Deactivate();
    DeclareText("c = Color(red)");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    EXPECT_EQ(Var("c"), c);
    EXPECT_EQ(c->Text(), "c=red");
}

TEST_F(Enums, TypeMismatchListsTheTypeAndItsItems)
{
    DeclareText("Light = Enum(amber, white); l = Light");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    // amber belongs only to Light, so it cannot go into a Color variable. The expected words must
    // match completely and in order: first the type, then its items as declared.
    EXPECT_FALSE(ExecuteText("c = amber"));
    EXPECT_EQ(Kv().Err.ErrorCode, 253);
    const std::vector<std::string> want = {
        "enumeration variable of type \"main::Color\" to the left from cursor",
        "\"main::red\"", "\"main::green\"", "\"main::blue\""};
    EXPECT_EQ(Kv().Err.ExpectedWords, want);
    // the system module's names are not qualified
    Kv().Err.ErrorPos = 0;
    EXPECT_FALSE(ExecuteText("noiseType = amber"));
    EXPECT_EQ(Kv().Err.ErrorCode, 253);
    const std::vector<std::string> sys = {
        "enumeration variable of type \"UniformGauss\" to the left from cursor", "\"uniform\"", "\"gauss\""};
    EXPECT_EQ(Kv().Err.ExpectedWords, sys);
    // a comparison lists the left side's types
    Kv().Err.ErrorPos = 0;
    // Here l is a Light while red is an item of Color and Paint, so the message must name Light,
    // the type on the left.
    EXPECT_FALSE(ExecuteText("if l = red then _if"));
    EXPECT_EQ(Kv().Err.ErrorCode, 253);
    ASSERT_FALSE(Kv().Err.ExpectedWords.empty());
    EXPECT_EQ(Kv().Err.ExpectedWords[0], "enumeration variable of type \"main::Light\" to the left from cursor");
}

TEST_F(Enums, ElementNumbersWrapAndAnEmptyTypeHasNoItems)
{
    // 0 is the last item, -1 the one before it; beyond the count the number
    // is taken modulo the count (with the sign of the number).
    const std::pair<const char*, const char*> table[] = {
        {"1", "red"}, {"3", "blue"}, {"0", "blue"}, {"-1", "green"}, {"-2", "red"},
        {"4", "red"}, {"-3", "blue"}, {"7", "red"}, {"-4", "green"}, {"2.5", "green"},
        {"1e30", "blue"}, // the 80-bit 1e30 is a multiple of 3
    };
    // With three items, 7 leaves 1 and gives red, while -4 leaves -1 and gives green, the one
    // before the last. -3 leaves 0, which is the last item, blue. The fraction 2.5 selects the
    // second item.
    for (auto [n, item] : table) {
        const std::string text = std::string("c = enumItem(Color, ") + n + ")";
        ASSERT_TRUE(ExecuteText(text)) << text << " " << Kv().Err.ErrorCode;
        EXPECT_EQ(Var("c")->item->Name(), item) << n;
    }
    DeclareText("None = Enum()");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    // Counting an empty type and looking up a foreign item in it are ordinary questions answered
    // with 0, unlike the requests for an item further down.
    for (const char* t : {"enumCount(None)", "enumIndex(None, red)"}) EXPECT_EQ(EvaluateText(t), 0.0L) << t;
    // A variable needs an item to hold, so an empty type can declare none, with or without a named
    // item.
    for (const char* t : {"None", "None(red)"}) {
        DeclareText(std::string("n = ") + t);
        EXPECT_NE(Kv().Err.ErrorCode, 0) << t;
        Kv().Err.ErrorPos = 0;
    }
    // There is no item to return and no count to wrap the number by, so both enumItem and enumLast
    // end with error 18.
    EXPECT_FALSE(ExecuteText("if enumText(enumItem(None, 1)) = '' then _if"));
    EXPECT_EQ(Kv().Err.ErrorCode, 18);
    Kv().Err.ErrorPos = 0;
    EXPECT_FALSE(ExecuteText("if enumText(enumLast(None)) = '' then _if"));
    EXPECT_EQ(Kv().Err.ErrorCode, 18);
}

TEST_F(Enums, ADeletedTypeKeepsItsItemNamesAndBindsThemAgain)
{
    auto* color = dynamic_cast<Enum*>(MainModl()->FindByName("Color"));
    auto* red = dynamic_cast<EnumItm*>(MainModl()->FindByName("red"));
    ASSERT_TRUE(color && red);
    color->Deactivate();
    EXPECT_NE(color->Item(0), red);
    EXPECT_EQ(color->Item(0)->Name(), "red");
    EXPECT_EQ(color->Item(0)->Owner(), nullptr);
    EXPECT_EQ(red->IndexIn(color), -1);
    EXPECT_EQ(color->Text(), "Color=(red,green,blue)");
    // the variable of the deleted type: error 146
    EXPECT_FALSE(ExecuteText("c = red"));
    EXPECT_EQ(Kv().Err.ErrorCode, 146);
    EXPECT_EQ(Kv().Err.ErrorName, "c");
    Kv().Err.ErrorPos = 0;
    // declaring it again activates the same type with the module's items
    DeclareText("Color = Enum(red, green, blue)");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    // The type comes back as the same object, so c, which still refers to it, accepts red again at
    // the end without being declared anew.
    EXPECT_EQ(MainModl()->FindByName("Color"), color);
    EXPECT_TRUE(color->IsDefined());
    EXPECT_EQ(color->Item(0), red);
    EXPECT_EQ(red->IndexIn(color), 0);
    ASSERT_TRUE(ExecuteText("c = red"));
}

TEST_F(Enums, TypesAndVariablesSurviveTheModuleStream)
{
    // The stream must be taken before RecreateProject, which drops the objects it describes.
    TStringWriter w;
    MainModl()->SaveToFile(w);
    // the boolean's record: "l", then the whole 'n' record
    TStringWriter name;
    WriteString(name, "b");
    const std::string lrec = "ln" + name.data;
    EXPECT_NE(w.data.find(lrec), std::string::npos);
    RecreateProject();
    // With c shown to be gone, whatever is found after loading must come from the stream.
    ASSERT_EQ(MainModl()->FindByName("c"), nullptr);
    TLoadBuffer b;
    b.Start(w.data);
    (void)b.ReadString(); // the module's name
    // LoadFromBuffer expects the buffer just past the module's name, so that has to be read first.
    MainModl()->LoadFromBuffer(b);
    auto* color = dynamic_cast<Enum*>(MainModl()->FindByName("Color"));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->Text(), "Color=(red,green,blue)");
    // the items are objects of the module again, shared by both types
    auto* red = dynamic_cast<EnumItm*>(MainModl()->FindByName("red"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(color->Item(0), red);
    auto* paint = dynamic_cast<Enum*>(MainModl()->FindByName("Paint"));
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->Item(0), red);
    EXPECT_EQ(Var("c")->Text(), "c=green");
    // The variable must refer to the very type object that was loaded, not to an equal copy of it.
    EXPECT_EQ(Var("c")->type, color);
    EXPECT_EQ(typeid(*Var("b")), typeid(BoolVrbl));
    // The true item is the interpreter's own and not part of the project, so the loaded boolean
    // has to be bound back to that one object.
    EXPECT_EQ(Var("b")->item, Kv().TrueItem);
    // and the program goes on with them
    ASSERT_TRUE(ExecuteText("c = enumNext(c); b = {c = blue}"));
    EXPECT_EQ(Var("c")->Text(), "c=blue");
    EXPECT_EQ(Var("b")->item, Kv().TrueItem);
}

TEST_F(Enums, AnUnknownTypeOnLoadingIsError144)
{
    // Encodes a string as the module stream does, so that a variable's record can be put together
    // by hand.
    auto str = [](const std::string& s) {
        TStringWriter w;
        WriteString(w, s);
        return w.data;
    };
    // The four rows fail for different reasons: no such type, no such module, an item the type
    // lacks, and a name that belongs to a variable instead of a type.
    for (const auto& [module, type, item] : {std::tuple{"main", "Nope", "red"}, std::tuple{"nomodule", "Color", "red"},
                                             std::tuple{"main", "Color", "purple"}, std::tuple{"main", "c", "red"}}) {
        TLoadBuffer b;
        b.Start("n" + str("v2") + str(module) + str(type) + str(item) + "/");
        Modl m(nullptr);
        Kv().Err.ErrorPos = 0;
        EXPECT_THROW(m.LoadFromBuffer(b), EKivrelError) << type;
        EXPECT_EQ(Kv().Err.ErrorCode, 144);
        // The error names the module and type even when only the item is wrong: the purple row
        // reports main::Color.
        EXPECT_EQ(Kv().Err.ErrorName, std::string(module) + "::" + type);
    }
}

} // namespace
