// Derivative trees and the simplifier through the real grammar: every
// derivative node class with its text and derivative text, text -> tree ->
// text round trips through both start symbols, the helpers, the
// simplifier's cases, and the faults that these nodes mend.
#include <cmath>
#include <limits>

#include "core/nodes/KNodes_Decl.h"
#include "core/texts/Utils_str.h"
#include "library/KNodes_Simp.h"
#include "tests/library/SymbolicFixture.h"

namespace {

using namespace kvtest;

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

class Symbolic : public SymbolicFixture {
protected:
    void SetUp() override
    {
        SymbolicFixture::SetUp();
        Declare("x = 0.7; y = 3; k = 0; j = 0; xx = 5; t = Table; t2 = Table; a = Array[1..3] of Number;"
                "f(u) = u^2 + sin(u); g(a, b) = a*b; c() = x^3; h(x) = x*xx");
        Run("t[0] = 2; t[1] = 5; a[2] = 4");
        // A two-dimensional table on [0, 2] x [0, 1], value i + 10 j at grid point (i, j).
        auto* t2 = dynamic_cast<Tabl*>(MainModl()->FindByName("t2"));
        ASSERT_TRUE(t2 && t2->SetGrid(3, 0, 0.0L, 2.0L, 2, 0, 0.0L, 1.0L));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) t2->Values()[static_cast<size_t>(i + 3 * j)] = i + 10 * j;
    }
};

struct ClassCase {
    const char* source;
    const char* text;     // the tree's text
    const char* dtext;    // its derivative text by x
    bool body = false;    // the text is a function's body as written, not a tree's text
};

// One or more sources for every derivative node class and grammar parameter.
const ClassCase kClasses[] = {
    {"2.5", "2.5", "0"},
    {"infinity", "infinity", "0"},
    {"x", "x", "1"},
    {"y", "y", "0"},
    {"pi", "pi", "0"},
    {"x*y", "x*y", "(1)*(y)+(x)*(0)"},
    {"x*x", "x*x", "(1)*(x)+(x)*(1)"},
    {"x/y", "(x)/(y)", "((1)*(y)-(x)*(0))/(y)^2"},
    {"x^y", "(x)^(y)", "(y)*(x)^(y-1)*(1)"},
    {"y^x", "(y)^(x)", "ln(abs(y))*(y)^(x)*(1)"},
    {"x^x", "(x)^(x)", "(x)*(x)^(x-1)*(1)+ln(abs(x))*(x)^(x)*(1)"},
    {"x+y", "x+y", "1+0"},
    {"x-y", "x-y", "1-(0)"},
    {"-x", "-(x)", "-(1)"},
    {"y*y-y", "y*y-y", "0"},
    // operands that bind looser than their operator keep brackets
    {"(x+1)*(x+2)", "(x+1)*(x+2)", "(1+0)*(x+2)+(x+1)*(1+0)"},
    {"x-(y+x)", "x-(y+x)", "1-(0+1)"},
    {"x*(y*x)", "x*(y*x)", "(1)*(y*x)+(x)*((0)*(x)+(y)*(1))"},
    {"x*(x/y)", "x*((x)/(y))", "(1)*((x)/(y))+(x)*(((1)*(y)-(x)*(0))/(y)^2)"},
    {"x/y*x", "(x)/(y)*x", "(((1)*(y)-(x)*(0))/(y)^2)*(x)+((x)/(y))*(1)"},
    {"3!", "3!", "0"},
    {"x!!", "0.7!!", "0"},
    {"random(2..2)", "random(2..2)", "0"},
    {"noise(0)", "noise(0)", "0"},
    {"sin(x)", "sin(x)", "cos(x)*(1)"},
    {"sin(y)", "sin(y)", "0"},
    {"cos(x)", "cos(x)", "(-sin(x)*(1))"},
    {"tg(x)", "tg(x)", "(1)/cos(x)^2"},
    {"tan(x)", "tan(x)", "(1)/cos(x)^2"},
    {"ctg(x)", "ctg(x)", "(-(1)/sin(x)^2)"},
    {"cot(x)", "cot(x)", "(-(1)/sin(x)^2)"},
    {"exp(x)", "exp(x)", "exp(x)*(1)"},
    {"ln(x)", "ln(x)", "(1)/(x)"},
    {"lg(x)", "lg(x)", "lg(exp(1))/(x)*(1)"},
    {"log10(x)", "log10(x)", "log10(exp(1))/(x)*(1)"},
    {"log(x, base=y)", "log(x, base=y)", "(1)/((x)*ln(y))"},
    {"log(y, base=x+1)", "log(y, base=x+1)", "-ln(y)*(1+0)/((x+1)*ln(x+1)^2)"},
    {"square(x)", "square(x)", "2*(x)*(1)"},
    {"sqrt(x)", "sqrt(x)", "(1)/(2*sqrt(x))"},
    {"arctg(x)", "arctg(x)", "(1)/(1+(x)^2)"},
    {"atan(x)", "atan(x)", "(1)/(1+(x)^2)"},
    {"arcsin(x)", "arcsin(x)", "(1)/sqrt(1-(x)^2)"},
    {"asin(x)", "asin(x)", "(1)/sqrt(1-(x)^2)"},
    {"arccos(x)", "arccos(x)", "(-(1)/sqrt(1-(x)^2))"},
    {"acos(x)", "acos(x)", "(-(1)/sqrt(1-(x)^2))"},
    {"arcctg(x)", "arcctg(x)", "(-(1)/(1+(x)^2))"},
    {"acot(x)", "acot(x)", "(-(1)/(1+(x)^2))"},
    {"sh(x)", "sh(x)", "ch(x)*(1)"},
    {"ch(x)", "ch(x)", "sh(x)*(1)"},
    {"th(x)", "th(x)", "(1)/ch(x)^2"},
    {"cth(x)", "cth(x)", "(-(1)/sh(x)^2)"},
    {"round(x)", "round(x)", "0"},
    {"floor(x)", "floor(x)", "0"},
    {"ceil(x)", "ceil(x)", "0"},
    {"trunc(x)", "trunc(x)", "0"},
    {"sign(x)", "sign(x)", "0"},
    {"frac(x*y)", "frac(x*y)", "(1)*(y)+(x)*(0)"},
    {"abs(x)", "abs(x)", "case|{x>0}=>1|{x<0}=>-1*(1) else 0 _case"},
    {"t[1]", "t[1]", "0"},
    {"t(y/10)", "t((y)/(10))", "0"},
    {"t2[1, 1]", "t2[1,1]", "0"},
    {"t2(y/2, 0.5)", "t2((y)/(2),0.5)", "0"},
    {"a[2]*x", "a[2]*x", "(0)*(x)+(a[2])*(1)"},
    {"case|{x > 1}=>x else x^2 _case", "case|{x > 1}=>x else (x)^(2) _case",
     "case|{x > 1}=>1 else (2)*(x)^(2-1)*(1) _case"},
    {"case|{x < 1}=>y|{x < 2}=>x _case", "case|{x < 1}=>y|{x < 2}=>x _case", "case|{x < 1}=>0|{x < 2}=>1 _case"},
    {"diff(x^3, x)", "diff((x)^(3),x)", "((0)*((x)^(3-1))+(3)*((3-1)*(x)^(3-1-1)*(1)))*(1)+(3*(x)^(3-1))*(0)"},
    {"diff((x+1)*(x+2), x)", "diff((x+1)*(x+2),x)", "(0)*(x+2)+(1+0)*(1+0)+(1+0)*(1+0)+(x+1)*(0)"},
    {"sum(k*x)for(k=1..3)", "sum(k*x)for(k=1..3)", "sum((0)*(x)+(k)*(1))for(k=1..3)"},
    {"sum(x^k)for(k=1..4, k in (2, 3))", "sum((x)^(k))for(k=1..4,k in (2, 3))",
     "sum((k)*(x)^(k-1)*(1))for(k=1..4,k in (2, 3))"},
    {"sum(x*j)for(j=0..1, step=0.5)", "sum(x*j)for(j=0..1,step=0.5)", "sum((1)*(j)+(x)*(0))for(j=0..1,step=0.5)"},
    {"sum(x*j)for(j=0..1, step=0.5, j  >  0)", "sum(x*j)for(j=0..1,step=0.5,j  >  0)",
     "sum((1)*(j)+(x)*(0))for(j=0..1,step=0.5,j  >  0)"},
    // the product rule sums over an index variable that its text declares
    {"product(x+k)for(k=1..2)", "product(x+k)for(k=1..2)", "sum((1+0)*product(x+k)for(k=1..2,k<>Ip1))for(Ip1=1..2)"},
    {"product(x*k)for(k=3..1, k<>2)", "product(x*k)for(k=3..1,k<>2)",
     "sum(((1)*(Ip2)+(x)*(0))*product(x*k)for(k=3..1,{k<>2}and{k<>Ip2}))for(Ip2=3..1,Ip2<>2)"},
    {"f(x+1)", "(x+1)^2 + sin(x+1)", "(2)*(x+1)^(2-1)*(1+0)+cos(x+1)*(1+0)", true},
    {"2*f(x)", "2*((x)^2 + sin(x))", "(0)*((x)^2 + sin(x))+(2)*((2)*(x)^(2-1)*(1)+cos(x)*(1))", true},
    {"c()", "c()", "(3)*(x)^(3-1)*(1)"},
    {"g(y, x)", "(y)*(x)", "(0)*(x)+(y)*(1)", true},
};

TEST_F(Symbolic, EveryClassGivesItsValueTextAndDerivative)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.source);
        std::unique_ptr<TSymbolNode> tree = Tree(c.source);
        ASSERT_TRUE(tree) << Error();
        EXPECT_EQ(tree->StringValue(), c.text);
        EXPECT_EQ(tree->DerivativeText("x"), c.dtext);
        // The value is the expression's own, the derivative that of its text.
        const long double v = tree->GetNumber();
        const long double want = Value(c.source);
        if (std::isinf(want)) {
            EXPECT_EQ(v, want);
        } else {
            EXPECT_LE(Off(v, want), 1e-18L);
        }
        const long double d = tree->Derivative("x");
        EXPECT_LE(Off(d, Value(c.dtext)), 1e-17L);
        long double v2, d2;
        tree->ValueAndDerivative("x", v2, d2);
        if (!std::isinf(want)) {
            EXPECT_LE(Off(v2, v), 1e-18L);
        }
        EXPECT_LE(Off(d2, d), 1e-18L);
    }
}

// Every text that the nodes print parses again: text -> tree -> text gives
// the same text and value, and both texts read as simplifier input, whose
// output reads as a derivative tree of the same value.
TEST_F(Symbolic, TextsRoundTripThroughBothStartSymbols)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.source);
        for (const char* text : {c.text, c.dtext}) {
            std::unique_ptr<TSymbolNode> tree = Tree(text);
            ASSERT_TRUE(tree) << Error() << " in " << text;
            const long double v = tree->GetNumber();
            if (text == c.text) {
                // A function's body as written reads as a tree whose text then stays.
                const std::string again = tree->StringValue();
                EXPECT_EQ(c.body ? Tree(again)->StringValue() : again, c.body ? again : c.text);
            }
            EXPECT_TRUE(Tree(tree->DerivativeText("x"))) << Error();
            const std::string s = Text("simplify(" + Quoted(text) + ")");
            std::unique_ptr<TSymbolNode> back = Tree(s);
            ASSERT_TRUE(back) << Error() << " in " << s;
            if (std::isinf(v)) {
                EXPECT_EQ(back->GetNumber(), v);
            } else {
                EXPECT_LE(Off(back->GetNumber(), v), 1e-13L) << s;
            }
        }
    }
}

// ---- the helpers

TEST_F(Symbolic, NumberTextsAndVariableNames)
{
    EXPECT_EQ(SymbolNumberText(0.0L), "0");
    EXPECT_EQ(SymbolNumberText(-0.0L), "0");
    EXPECT_EQ(SymbolNumberText(2.5L), "2.5");
    EXPECT_EQ(SymbolNumberText(-2.5L), "-2.5");
    EXPECT_EQ(SymbolNumberText(1e-5L), "1E-5");
    EXPECT_EQ(SymbolNumberText(std::numeric_limits<long double>::infinity()), "infinity");
    // No text stands for a value that is no number.
    EXPECT_THROW(CheckedNumberText(kNaN, "src", 3), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 88);
    EXPECT_EQ(Kv().Err.ErrorPos, 3);

    // A variable argument names its variable; anything else names nothing.
    std::unique_ptr<TNode> v = ParseNumberTarget("x");
    ASSERT_TRUE(v);
    EXPECT_EQ(ElementName(v.get()), "x");
    TNmbNode number(MakeSource("1"), 1, 1.0L);
    EXPECT_EQ(ElementName(&number), "");
    // CheckSmbType lets only derivative trees pass, without an error.
    int pos = 1;
    TNode* ch[] = {&number};
    EXPECT_EQ(ActionRoutine("CheckSmbType")(MakeSource("1"), pos, ch, 1, {}), nullptr);
    EXPECT_EQ(Kv().Err.ErrorPos, 0);
}

TEST_F(Symbolic, SubstitutionReplacesWholeNamesAtOnce)
{
    struct Sub {
        const char* text;
        const char* name;
        const char* by;
        bool plain;
        const char* want;
    };
    const Sub cases[] = {
        {"x^2", "x", "y+1", false, "(y+1)^2"},
        {"sin(x)", "x", "y", false, "sin(y)"},
        {"f(a,x,b)", "x", "y-1", false, "f(a,y-1,b)"},
        {"t[x]+1", "x", "y*2", false, "t[y*2]+1"},
        {"1+x-2", "x", "y-z", false, "1+y-z-2"},
        {"1-x", "x", "y-z", false, "1-(y-z)"},
        {"x*xmax+2x", "x", "y", false, "(y)*xmax+2x"},
        {"xx+x", "x", "y", false, "xx+(y)"},
        {"p.x+m::x+#x", "x", "y", false, "p.x+m::x+#x"},
        {"s='x'+\"x\"", "s", "r", false, "(r)='x'+\"x\""},
        {"sum(x)for(k=1..x)", "x", "y", false, "sum(y)for(k=1..(y))"},
        {"k<>k2", "k", "Ip1", true, "Ip1<>k2"},
    };
    for (const Sub& s : cases) EXPECT_EQ(SubstituteName(s.text, s.name, s.by, s.plain), s.want) << s.text;
    // All names at once: a replacement is never replaced again.
    EXPECT_EQ(SubstituteNames("a+b", {"a", "b"}, {"b", "1"}, false), "(b)+(1)");
    EXPECT_TRUE(ContainsName("k+Ip1", "Ip1"));
    EXPECT_FALSE(ContainsName("k+Ip12", "Ip1"));
}

// ---- the simplifier

TEST_F(Symbolic, SimplifierCases)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x+2+3", "x+5"},      {"1+x+2", "x+3"},        {"2+x", "x+2"},         {"x-2-3", "x-5"},
        {"x+1-1", "x"},        {"5-x", "-x+5"},         {"2+3", "5"},           {"2-3", "-1"},
        {"2*x*3", "6*x"},      {"x/2*3", "3/2*x"},      {"x*1", "x"},           {"2*x/2", "x"},
        {"(-2)*x", "-2*x"},    {"0*x", "0"},            {"x^1", "x"},           {"x^0", "1"},
        {"1^x", "1"},          {"0^x", "0"},            {"0^0", "0^0"},         {"x+(-y)", "x-y"},
        {"x-(-y)", "x+y"},     {"((x+y))", "x+y"},      {"sin((x))", "sin(x)"}, {"sin(0)", "0"},
        {"sin(pi)", "sin(pi)"}, {"x+x", "x+x"},         {"x*x", "x*x"},         {"x/x", "x/x"},
        // constants
        {"infinity", "infinity"}, {"1/0", "infinity"},  {"0/0", "0/0"},         {"2^10", "1024"},
        {"x*(-1)", "-x"},      {"-(-x)", "x"},          {"x-(2-10)", "x+8"},    {"2*(-2)^3", "-16"},
        {"x*(-2)^3", "x*-8"},  {"(3-5)^x", "(-2)^x"},   {"sin(-1)*0+x", "x"},   {"5!!", "15"},
        {"random(2..2)+noise(0)", "2"}, {"random()", "random()"},
        // functions, sums, products, case, nested derivatives and names
        {"log(x*1,base=2+0)", "log(x,base=2)"}, {"sum(2)for(k=1..3)", "6"}, {"product(2)for(k=1..3)", "8"},
        {"sum(k*1)for(k=1..3)", "sum(k)for(k=1..3)"}, {"sum(2)for(k=1..3,k>1)", "sum(2)for(k=1..3,k>1)"},
        {"case|{x>0}=>x*1 else 0+y _case", "case|{x>0}=>x else y _case"}, {"diff(2*3,x)", "0"},
        {"diff(x*1,x)", "diff(x,x)"}, {"f(x+0)*1+M::z*1", "f(x+0)+M::z"}, {"frac(-2.5)", "-0.5"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Text("simplify(" + Quoted(in) + ")"), want) << in;
    // A numeric argument gives its text as written.
    EXPECT_EQ(Text("simplify(x  *  1 + 0)"), "x");
    EXPECT_EQ(Text("simplify(diffText(x*x, x))"), "x+x");
}

// One non-constant item, possibly with neutral operands.
TEST_F(Symbolic, SingleTerms)
{
    const std::pair<const char*, bool> cases[] = {
        {"x", true},    {"2", false},    {"pi", true},    {"x+0", true},    {"0+x", true},   {"x-0", true},
        {"0-x", false}, {"x*1", true},   {"1*x", true},   {"x/1", true},    {"1/x", false},  {"x^1", true},
        {"-x", false},  {"x+y", false},  {"sin(x)", true}, {"sin(1)", false}, {"(x)", true}, {"3!", false},
        {"case|{x>0}=>1 _case", true},
    };
    for (const auto& [text, single] : cases) {
        std::unique_ptr<TNode> root = ParseGeneratedText(text, "KSimpExpression");
        auto* s = dynamic_cast<TSimpNode*>(root.get());
        ASSERT_TRUE(s) << text;
        EXPECT_EQ(s->IsSingleTerm(), single) << text;
    }
}

TEST_F(Symbolic, SimplifierErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        // the text does not parse, or not to its end
        {"x+", "error 1 at 3"},
        {"x+1)", "error 2 at 4"},
        // folding faults at the node that has no value
        {"x+ln(0)", "error 14 at 7"},
        {"x+(-8)^(1/3)", "error 88 at 12"},
        {"1755!*x", "error 89 at 5"},
        {"sin(1e17)", "error 18 at 9"},
        // numbers that add up to no number: nothing is dropped
        {"x+1/0-1/0", "error 88 at 9"},
        {"infinity-infinity", "error 88 at 17"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Text("simplify(" + Quoted(in) + ")"), want) << in;
}

// ---- mended faults

TEST_F(Symbolic, PowerRuleAtZero)
{
    Set("x", 0.0L);
    std::string e;
    EXPECT_EQ(Value("diff(x^1, x)"), 1.0L);
    EXPECT_EQ(Value("diff(x^2, x)"), 0.0L);
    Value("diff(x^0.5, x)", &e);
    EXPECT_EQ(e, "error 88 at 10");
    EXPECT_EQ(Value("diff(2^x, x)"), std::log(2.0L));
    // The logarithm term is left out where the exponent does not change.
    EXPECT_EQ(Text("diffText(x^3, x)"), "(3)*(x)^(3-1)*(1)");
    EXPECT_EQ(Value("diff(diff(x^3, x), x)"), 0.0L);
    EXPECT_EQ(Value("diff(diff(diff(x^3, x), x), x)"), 6.0L);
    EXPECT_EQ(Value(Text("diffText(diff(x^3, x), x)")), 0.0L);
}

TEST_F(Symbolic, LogarithmFracAndFactorial)
{
    Set("x", 2.0L);
    // The base is differentiated too, and printed as written.
    const long double ly = std::log(3.0L);
    EXPECT_LE(Off(Value("diff(log(x, base=y), y)"), -std::log(2.0L) / (3.0L * ly * ly)), 1e-18L);
    EXPECT_EQ(Text("diffText(log(x, base=y*1), x)"), "(1)/((x)*ln(y*1))");
    // frac rises like its argument.
    EXPECT_EQ(Value("diff(frac(3*x), x)"), 3.0L);
    EXPECT_EQ(Text("diffText(frac(3*x), y)"), "0");
    // A factorial that overflows is error 89 at once.
    std::string e;
    EXPECT_EQ(Value("diff(x*1754!, x)") > 1e4930L, true);
    Value("diff(x*1755!, x)", &e);
    EXPECT_EQ(e, "error 89 at 12");
}

TEST_F(Symbolic, ExpressionFunctions)
{
    // Parameters are read trimmed, names replaced as whole names.
    Declare("uu = 10; p(a,  b) = a - b; q(u) = u*uu + u");
    EXPECT_EQ(Text("diffText(p(y, x), x)"), "0-(1)");
    EXPECT_EQ(Text("diffText(h(y), y)"), "(1)*(xx)+(y)*(0)");
    EXPECT_EQ(Value("diff(q(x), x)"), 11.0L);
    // The arguments are put in at once: p(x, y) with x for a never sees y for b in it.
    EXPECT_EQ(Text("diffText(p(y, x), y)"), "1-(0)");
    // Without parameters, value and text of the derivative agree.
    EXPECT_LE(Off(Value("diff(c(), x)"), 3.0L * 0.49L), 1e-18L);
    EXPECT_LE(Off(Value(Text("diffText(c(), x)")), 3.0L * 0.49L), 1e-18L);
    // The cached tree follows a new definition; without one nothing is parsed again.
    std::unique_ptr<TSymbolNode> tree = Tree("f(x)");
    ASSERT_TRUE(tree);
    const long double d1 = tree->Derivative("x");
    const TProcessRecord* parsed = Kv().LastParse.get();
    EXPECT_EQ(tree->Derivative("x"), d1);
    EXPECT_EQ(Kv().LastParse.get(), parsed);
    Run("delete f");
    Declare("f(u) = u^3");
    EXPECT_LE(Off(tree->Derivative("x"), 3.0L * 0.49L), 1e-18L);
    // A body that cannot be read with the arguments in place is an error
    // that the derivative raises (the text is the error's source).
    Declare("bad(u) = sum(u)for(u=1..3)");
    std::unique_ptr<TSymbolNode> b = Tree("bad(x+1)");
    ASSERT_TRUE(b);
    EXPECT_THROW(b->Derivative("x"), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 1);
    EXPECT_EQ(Kv().Err.ErrorSource, "sum(x+1)for((x+1)=1..3)");
    // A function defined by statements cannot be differentiated.
    Declare("function fn(u): Number result = u _function");
    std::string e;
    Value("diff(fn(x), x)", &e);
    EXPECT_EQ(e, "error 142 at 8");
}

TEST_F(Symbolic, RecursionStopsAtTheLimit)
{
    Declare("fact(m) = case|{m <= 1}=>1 else m * fact(m - 1) _case; forever(u) = forever(u + 1)");
    Set("x", 5.0L);
    // fact' (5) = fact(4) + 5 fact'(4) = 154, so (fact(x) x)' = 154*5 + 120.
    EXPECT_EQ(Value("diff(fact(x)*x, x)"), 890.0L);
    std::string e;
    Value("diff(forever(x), x)", &e);
    EXPECT_EQ(e, "error 102 at 1");
    EXPECT_EQ(Kv().Err.RangeLow, 1000.0L);
}

TEST_F(Symbolic, NestedDerivativesKeepOneTreePerKey)
{
    std::unique_ptr<TSymbolNode> tree = Tree("diff(f(x), x)");
    ASSERT_TRUE(tree);
    const long double x = 0.7L;
    auto check = [&](long double value, long double second) {
        EXPECT_LE(Off(tree->GetNumber(), value), 1e-18L);
        EXPECT_LE(Off(tree->Derivative("x"), second), 1e-18L);
    };
    check(2.0L * x + std::cos(x), 2.0L - std::sin(x));
    Run("delete f");
    Declare("f(u) = u^3");
    check(3.0L * x * x, 6.0L * x);
    Run("delete f");
    Declare("f(u) = u^2 + sin(u)");
    check(2.0L * x + std::cos(x), 2.0L - std::sin(x));
    // The second tree is kept while nothing changes.
    const TProcessRecord* parsed = Kv().LastParse.get();
    check(2.0L * x + std::cos(x), 2.0L - std::sin(x));
    EXPECT_EQ(Kv().LastParse.get(), parsed);
}

// The errors of derivatives, with their positions.
TEST_F(Symbolic, DerivativeErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        // a table has no derivative by an argument that changes with the variable
        {"diff(t(x), x)", "error 143 at 9"},
        {"diff(t(x/2), x)", "error 143 at 11"},
        {"diff(t[round(x)], x)", "error 143 at 16"},
        // elements out of range, of the wrong count or without a value
        {"diff(t[2]*x, x)", "error 18 at 9"},
        {"diff(t[1, 1]*x, x)", "error 38 at 12"},
        {"diff(t2(1)*x, x)", "error 37 at 10"},
        {"diff(a[1, 2]*x, x)", "error 75 at 12"},
        {"diff(a[1]*x, x)", "error 76 at 9"},
        // a step that cannot move the loop is an error, not an endless loop
        {"diff(sum(x*j)for(j=0..1, step=0), x)", "error 18 at 32"},
        {"diff(sum(x*j)for(j=0..1, step=-1), x)", "error 18 at 33"},
        // no branch holds and there is no else
        {"diff(case|{x > 1}=>x _case, x)", "error 14 at 26"},
    };
    for (const auto& [text, want] : cases) {
        std::string e;
        Value(text, &e);
        EXPECT_EQ(e, want) << text;
    }
    EXPECT_EQ(Value("diff(t(y/10)*x, x)"), Value("t(0.3)"));
    EXPECT_EQ(Value("diff(t2(1, 0.5)*x + t2[2, 1], x)"), 6.0L);
    EXPECT_EQ(Value("diff(case|{x > 1}=>x else 2*x _case, x)"), 2.0L);
}

TEST_F(Symbolic, SumsAndProducts)
{
    std::string e;
    // Loops count down, and real loops step down.
    EXPECT_EQ(Value("diff(sum(x*k)for(k=3..1), x)"), 6.0L);
    EXPECT_EQ(Value("diff(sum(x*j)for(j=1..0, step=0.5), x)"), 1.5L);
    // Sums print their bounds as numbers, products as written.
    EXPECT_EQ(Text("diffText(sum(x^k)for(k=1+0..y), x)"), "sum((k)*(x)^(k-1)*(1))for(k=1..3)");
    EXPECT_EQ(Tree("product(x+k)for(k=1+0..y)")->StringValue(), "product(x+k)for(k=1+0..y)");
    // The loop variable has its value again afterwards, also after an error.
    Set("k", 7.0L);
    EXPECT_EQ(Value("diff(sum(x*k)for(k=1..3), x)"), 6.0L);
    EXPECT_EQ(Number("k")->value, 7.0L);
    Value("diff(sum(x*ln(k-2))for(k=1..3), x)", &e);
    EXPECT_EQ(e, "error 14 at 18");
    EXPECT_EQ(Number("k")->value, 7.0L);
    EXPECT_EQ(Number("j")->value, 0.0L);
}

// The product rule's text declares its index variable, "Ip" and the
// smallest number that no defined object takes, as a number in the current
// module; it stays there, so each text declares one more. Inside a
// subprogram, whose module holds only its entries, the index is declared
// in the system module, which its texts see.
TEST_F(Symbolic, ProductRuleTextsDeclareTheirIndex)
{
    const int64_t objects = MainModl()->Count();
    EXPECT_EQ(Text("diffText(product(x+k)for(k=1..2), x)"), "sum((1+0)*product(x+k)for(k=1..2,k<>Ip1))for(Ip1=1..2)");
    EXPECT_EQ(Text("diffText(product(x+k)for(k=1..2), x)"), "sum((1+0)*product(x+k)for(k=1..2,k<>Ip2))for(Ip2=1..2)");
    for (const char* name : {"Ip1", "Ip2"}) {
        ASSERT_TRUE(Number(name)) << name;
        EXPECT_EQ(Number(name)->value, 0.0L);
    }
    EXPECT_EQ(MainModl()->Count(), objects + 2);
    // A name that an object of another kind takes is passed over; a text
    // whose derivative is 0 declares nothing.
    Declare("Ip3 = 'taken'");
    EXPECT_EQ(Text("diffText(product(y+k)for(k=1..2), x)"), "0");
    EXPECT_EQ(Text("diffText(product(x)for(k=1..2, k>1), x)"),
              "sum((1)*product(x)for(k=1..2,{k>1}and{k<>Ip4}))for(Ip4=1..2,Ip4>1)");

    // The texts evaluate to the derivative, and differentiate again.
    Set("x", 0.5L);
    for (const char* p : {"product(x+k)for(k=1..4)", "product(x*k+1)for(k=4..1)", "product(x^k)for(k=-1..2, k<>0)",
                          "product(product(x+k+j)for(j=1..2))for(k=1..3)", "product(x)for(k=2..2)"}) {
        const std::string f = p;
        const std::string d = Text("diffText(" + f + ", x)");
        EXPECT_LE(Off(Value(d), Value("diff(" + f + ", x)")), 1e-17L) << d;
        EXPECT_LE(Off(Value("diff(" + d + ", x)"), Value("diff(diff(" + f + ", x), x)")), 1e-16L) << d;
    }
    EXPECT_EQ(Number("k")->value, 0.0L);

    // In a function: the index lives in the system module.
    Declare("function second(u): Number local i = 0; result = diff(diff(product(u+i)for(i=1..3), u), u) _function;"
            "function rule(u): String local i = 0; result = diffText(product(u*i)for(i=1..2), u) _function");
    EXPECT_EQ(Value("second(2)"), 24.0L);
    const std::string r = Text("rule(1)");
    EXPECT_EQ(r.substr(0, 12), "sum(((1)*(Ip") << r;
    const std::string index = r.substr(10, r.find(')', 10) - 10);
    EXPECT_TRUE(dynamic_cast<Varr*>(Kv().SystemModule->FindByName(index))) << index;
}

TEST_F(Symbolic, VariableArgumentsAndLimits)
{
    std::string e;
    // A variable argument that names no variable: every derivative is 0.
    Declare("P = record v = 0 _record; r = P");
    EXPECT_EQ(Value("diff(x^2, r.v)"), 0.0L);
    EXPECT_EQ(Text("diffText(x^2, r.v)"), "0");
    // Derivative texts may grow beyond what a text can hold.
    std::string deep = "x^x";
    for (int i = 0; i < 6; ++i) deep = "diff(" + deep + ", x)";
    EXPECT_EQ(Text("diffText(" + deep + ", x)").substr(0, 9), "error 70 ");
    // So may the trees that calls of functions keep when each call doubles them.
    Declare("twice(u) = u*u");
    std::string calls = "x";
    for (int i = 0; i < 20; ++i) calls = "twice(" + calls + ")";
    Value("diff(" + calls + ", x)", &e);
    EXPECT_EQ(e.substr(0, 9), "error 63 ");
}

} // namespace
