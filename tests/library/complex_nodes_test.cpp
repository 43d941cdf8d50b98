// Complex values in programs: expressions through the real grammar against
// mpmath, declarations and their errors, the imaginary-unit guard, texts and
// the stream records of complex variables and complex arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "core/files/KStream.h"
#include "library/KNodes_Complex.h"

namespace {

using namespace kv;

struct RefCase {
    const char* text;
    long double re, im;
};

const RefCase kRef[] = {
#include "complex_nodes_ref.inc"
};

class ComplexNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void SetUp() override
    {
        Kv().Err.ErrorPos = 0;
        Kv().ComplexNameGuard = false;
    }

    // The value of a complex text read from "Calculate"; fails the test when
    // it is none.
    static TComplexRec Eval(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        TSource src = MakeSource(text);
        int pos = 1;
        std::unique_ptr<TNode> root(ParseSource(src, pos, Kv().StartNode("Calculate")));
        EXPECT_TRUE(root && IsComplexNode(root.get())) << text;
        EXPECT_EQ(pos, static_cast<int>(text.size()) + 1) << text;
        if (!root || !IsComplexNode(root.get())) return {0.0L, 0.0L};
        return static_cast<TComplexArithm*>(root.get())->ComplexValue();
    }

    // The error code and position that a statement text ends with.
    static std::pair<int, int> Failure(const std::string& statements)
    {
        EXPECT_FALSE(ExecuteText(statements)) << statements;
        return {Kv().Err.ErrorCode, Kv().Err.ErrorPos};
    }

    static Compl* Var(const std::string& name)
    {
        std::vector<TModlObj*> undefined;
        return dynamic_cast<Compl*>(Kv().CurrentModule->FindAllByName(name, undefined));
    }
};

TEST_F(ComplexNodes, ValuesAgreeWithTheReference)
{
    constexpr long double eps = 1.0842021724855044e-19L; // 2^-63
    for (const auto& c : kRef) {
        const TComplexRec z = Eval(c.text);
        const long double scale = std::hypot(c.re, c.im);
        const long double tol = 64.0L * eps * (scale > 0.0L ? scale : 1.0L);
        EXPECT_LE(std::fabs(z.Re - c.re), tol) << c.text << " re " << double(z.Re);
        EXPECT_LE(std::fabs(z.Im - c.im), tol) << c.text << " im " << double(z.Im);
        // Parts that are small beside the modulus keep their own precision.
        if (std::string(c.text).find("e-10*i") != std::string::npos) {
            EXPECT_NEAR(double(z.Im / c.im), 1.0, 1e-15) << c.text;
        }
    }
}

TEST_F(ComplexNodes, RealResultsAndExactCases)
{
    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"re(<3,-4>)", 3.0L},
        {"im(<3,-4>)", -4.0L},
        {"modulus(<3,-4>)", 5.0L},
        {"modulus(<3e4000,4e4000>)", 5e4000L},
        {"arg(<-1,0>)", 3.141592653589793238462643383279502884L},
        {"arg(<0,0>)", 0.0L},
        {"arg(<-1,-0>)", 3.141592653589793238462643383279502884L},
        {"arg(<0,-2>)", -1.570796326794896619231321691639751442L},
        {"re(<4^0.5>) + im(<(-4)^0.5>)", 4.0L},
    };
    for (const auto& c : cases) {
        Kv().Err.ErrorPos = 0;
        EXPECT_EQ(EvaluateText(c.text), c.value) << c.text;
        EXPECT_EQ(Kv().Err.ErrorPos, 0) << c.text;
    }
    // Poles of the tangent family give the division sentinel, not an error.
    const TComplexRec cot0 = Eval("<ctg(<0,0>)>");
    EXPECT_EQ(cot0.Re, 1.1e309L);
    EXPECT_EQ(cot0.Im, 1.1e309L);
}

TEST_F(ComplexNodes, ArithmeticAndFunctionErrors)
{
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"<1,2>/<0,0>", 16},
        {"<ln(<0,0>)>", 14},
        {"<log(<1,1>, base=1)>", 14},
        {"<log(<1,1>, base=-2)>", 14},
        {"<<0,0>^0>", 14},
        {"<<0,0>^-1>", 14},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(EvaluateComplexText(c.text, out), -2) << c.text;
        EXPECT_EQ(Kv().Err.ErrorCode, c.code) << c.text;
    }
    std::string out;
    EXPECT_EQ(EvaluateComplexText("1+2", out), 0);
    EXPECT_EQ(EvaluateComplexText("<1,2> +", out), -1);
    EXPECT_EQ(EvaluateComplexText("<1,2>/<1e-4000,0>", out), 1);
    EXPECT_EQ(out, "<1E+4000,2E+4000>");
}

TEST_F(ComplexNodes, DeclarationsAndTheirErrors)
{
    DeclareText("zd = <1, -2.5>; wd = <zd*i>; xd = 3; vd = <xd, 0.5>");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    ASSERT_NE(Var("zd"), nullptr);
    EXPECT_EQ(Var("zd")->Text(), "zd= <1,-2.5>");
    EXPECT_EQ(Var("wd")->Text(), "wd= <2.5,1>");
    EXPECT_EQ(Var("vd")->Text(), "vd= <3,0.5>");

    struct Case {
        const char* text;
        int code, pos;
    } cases[] = {
        {"i = <1,2>", 150, 1},
        {"zd = <1,2>", 6, 1},
        {"Boolean = <1,2>", 6, 1},
        {"q = <1, i>", 153, 9},
    };
    for (const auto& c : cases) {
        const int64_t before = Kv().CurrentModule->Count();
        DeclareText(c.text);
        EXPECT_EQ(Kv().Err.ErrorCode, c.code) << c.text;
        EXPECT_EQ(Kv().Err.ErrorPos, c.pos) << c.text;
        // A failed declaration leaves the module unchanged.
        EXPECT_EQ(Kv().CurrentModule->Count(), before) << c.text;
        EXPECT_FALSE(Kv().ComplexNameGuard) << c.text;
    }

    // The display text of a variable is a declaration of the same value.
    Compl* z = Var("zd");
    const std::string text = z->Text();
    z->Deactivate();
    DeclareText(text);
    EXPECT_EQ(Kv().Err.ErrorPos, 0) << text;
    EXPECT_EQ(Var("zd"), z);
    EXPECT_EQ(z->value.Re, 1.0L);
    EXPECT_EQ(z->value.Im, -2.5L);

    // Declaring the name again after the object was deactivated re-activates it.
    Compl* old = Var("wd");
    old->Deactivate();
    const int64_t before = Kv().CurrentModule->Count();
    DeclareText("wd = <7,8>");
    EXPECT_EQ(Kv().Err.ErrorPos, 0);
    EXPECT_EQ(Var("wd"), old);
    EXPECT_EQ(Kv().CurrentModule->Count(), before);
    EXPECT_EQ(old->Text(), "wd= <7,8>");
}

TEST_F(ComplexNodes, AssignmentsAndArrayElements)
{
    DeclareText("za = <0,0>; ka = 2; ca = Array[1..2, 0..2] of Complex");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    ASSERT_TRUE(ExecuteText("za = (1 + i)^2 / ka; ca[2, 1] = za * i; ca[1, 0] = conj(ca[2, 1]) - 1"));
    EXPECT_EQ(Var("za")->Text(), "za= <0,1>");
    const TComplexRec e = Eval("ca[1, 0]");
    EXPECT_EQ(e.Re, -2.0L);
    EXPECT_EQ(e.Im, 0.0L);
    // The element (2, 1) is the fourth: the first index varies fastest.
    std::vector<TModlObj*> undefined;
    auto* a = dynamic_cast<Arrr*>(Kv().CurrentModule->FindAllByName("ca", undefined));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Complexes()[3].Re, -1.0L);
    EXPECT_TRUE(IsMissingValue(a->Complexes()[1].Re));

    EXPECT_EQ(Failure("za = ca[1, 1]"), std::make_pair(76, 6));
    EXPECT_EQ(Failure("za = ca[1, 1, 1]"), std::make_pair(75, 6));
    EXPECT_EQ(Failure("za = ca[3, 1]").first, 18);
    EXPECT_EQ(Failure("za = <1,0> / <0,0>").first, 16);
    // A whole complex array takes new bounds.
    ASSERT_TRUE(ExecuteText("ca = Array[1..4] of Complex; ca[4] = i"));
    EXPECT_EQ(a->ElementCount(), 4);
    EXPECT_EQ(a->Complexes()[3].Im, 1.0L);
    // Another complex array's name copies it.
    DeclareText("cb = Array[0..1] of Complex");
    ASSERT_TRUE(ExecuteText("cb[1] = <3, 4>; ca = cb"));
    EXPECT_EQ(a->ElementCount(), 2);
    EXPECT_EQ(a->Complexes()[1].Im, 4.0L);
}

TEST_F(ComplexNodes, TheImaginaryUnitGuardIsRestoredOnEveryPath)
{
    DeclareText("i = 5; zg = <0,0>");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    // A number variable named i is an ordinary name outside complex expressions.
    EXPECT_EQ(EvaluateText("i + 1"), 6.0L);
    const char* failing[] = {
        "zg = <1, 2",         // syntax error inside the brackets
        "zg = <1, i>",        // i as a name inside a complex expression
        "zg = <<1,2>, i>",    // nested: still refused after the inner value
        "zg = <1, 1/0>",      // an error while the value is computed
        "zg = re(<1,2) + 1",  // inside a real function of a complex value
    };
    for (const char* t : failing) {
        EXPECT_FALSE(ExecuteText(t)) << t;
        EXPECT_FALSE(Kv().ComplexNameGuard) << t;
        Kv().Err.ErrorPos = 0;
        EXPECT_EQ(EvaluateText("i * 2"), 10.0L) << t;
    }
    EXPECT_EQ(Failure("zg = <<1,2>, i>").first, 153);
    ASSERT_TRUE(ExecuteText("zg = <i, 1> + <<1, 2>, 1>"));
    EXPECT_FALSE(Kv().ComplexNameGuard);
    // Inside a complex expression i is the imaginary unit: <i, 1> is 2i.
    EXPECT_EQ(Var("zg")->Text(), "zg= <1,5>");
}

TEST_F(ComplexNodes, TextsOfParts)
{
    EXPECT_EQ(NumberToTextOrEmpty(1.0L), "1");
    EXPECT_EQ(NumberToTextOrEmpty(-2.5L), "-2.5");
    EXPECT_EQ(NumberToTextOrEmpty(1.5e7L), "1.5E+7");
    EXPECT_EQ(NumberToTextOrEmpty(MissingValue()), "");
    Compl z;
    z.SetName("z");
    z.value = {1.0L, MissingValue()};
    EXPECT_EQ(z.Text(), "z= <1,>");
}

TEST_F(ComplexNodes, StreamRoundTripOfAVariableAndAnArray)
{
    Modl m;
    m.SetName("M");
    auto* z = new Compl(&m);
    z->SetName("z");
    z->value = {1.25L, -3e-4000L};
    auto* a = new Arrr(&m);
    a->SetName("ca");
    ASSERT_TRUE(a->SetShape(kArrComplex, {0, 1}, {1, 2}));
    a->Complexes()[1] = {-0.5L, 2.0L};
    a->Complexes()[3] = {1e4000L, 0.0L};

    TStringWriter w;
    m.SaveToFile(w);
    // The complex variable's record: tag 'c', the name, two 10-byte reals.
    const std::string rec = std::string("c") + std::string("\x01\x00\x00\x00", 4) + "z";
    EXPECT_NE(w.data.find(rec), std::string::npos);

    TLoadBuffer b;
    b.Start(w.data);
    Modl back;
    back.SetName(b.ReadString());
    back.LoadFromBuffer(b);
    EXPECT_TRUE(b.AtEnd());
    ASSERT_EQ(back.Count(), 2);
    auto* z2 = dynamic_cast<Compl*>(back.GetItem(1));
    auto* a2 = dynamic_cast<Arrr*>(back.GetItem(2));
    ASSERT_NE(z2, nullptr);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(z2->Name(), "z");
    EXPECT_EQ(z2->value.Re, 1.25L);
    EXPECT_EQ(z2->value.Im, -3e-4000L);
    EXPECT_EQ(a2->Kind(), kArrComplex);
    ASSERT_EQ(a2->ElementCount(), 4);
    EXPECT_TRUE(IsMissingValue(a2->Complexes()[0].Re));
    EXPECT_EQ(a2->Complexes()[1].Im, 2.0L);
    EXPECT_EQ(a2->Complexes()[3].Re, 1e4000L);

    // A damaged record ends the read with an input error.
    TLoadBuffer cut;
    cut.Start(w.data.substr(0, w.data.find(rec) + rec.size() + 12));
    Modl broken;
    broken.SetName(cut.ReadString());
    EXPECT_THROW(broken.LoadFromBuffer(cut), EInOutError);
}

TEST_F(ComplexNodes, AssignAndClone)
{
    Compl a, b;
    a.SetName("a");
    a.value = {1.0L, 2.0L};
    b.Assign(a);
    EXPECT_EQ(b.Text(), "a= <1,2>");
    Varr v;
    v.value = 9.0L;
    b.Assign(v); // another class: nothing happens
    EXPECT_EQ(b.value.Re, 1.0L);
    std::unique_ptr<TModlObj> c(a.Clone(nullptr));
    EXPECT_EQ(c->Text(), "a= <1,2>");
}

} // namespace
