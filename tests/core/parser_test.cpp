// The syntax-graph parser on small grammars compiled with the real compiler.
#include <gtest/gtest.h>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"
#include "tests/support/TestGrammar.h"

using namespace kv;
using kvtest::GrammarFixture;

namespace {

const char* kArith = R"g(
Term "term" = CheckNumber() | "(" Expr ")" ;
Expr = t:Term { "+" t:Term t:Plus(t) } ;
start KExpression = Expr ;
)g";

class ParserTest : public GrammarFixture {};

TEST_F(ParserTest, EvaluatesWhatItParsed)
{
    Load(kArith);
    struct Case { const char* text; long double value; int stop; } cases[] = {
        {"1", 1, 2},
        {"1+2", 3, 4},
        {"  1 + 2 +3  ", 6, 13},
        {"(1+2)+(3+(4))", 10, 14},
        {"7 // a comment at the end", 7, 26},
        {"7 //", 7, 5},
        {"7 // up to a lone LF\n+ 1", 8, 25},
        {"7 // up to a lone CR\r+ 1", 8, 25},
        {"7 // up to CR LF\r\n+ 1", 8, 22},
    };
    for (const auto& c : cases) {
        auto o = Parse(c.text);
        ASSERT_NE(o.root, nullptr) << c.text << ": " << LastParseRecord().message;
        EXPECT_EQ(o.root->GetNumber(), c.value) << c.text;
        EXPECT_EQ(o.pos, c.stop) << c.text;
    }
}

TEST_F(ParserTest, StopsBehindTheParsedPartAndLeavesTheRest)
{
    Load(kArith);
    auto o = Parse("1+2 3");
    ASSERT_NE(o.root, nullptr);
    EXPECT_EQ(o.root->GetNumber(), 3);
    EXPECT_EQ(o.pos, 5);
}

TEST_F(ParserTest, SyntaxErrorAfterAMatchedPrefixHasPositionAndExpectedItems)
{
    Load(kArith);
    auto o = Parse("1 + )");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Invalid symbol");
    EXPECT_EQ(LastParseRecord().errorPos, 5);
    // Term is a named block: only its name is listed.
    EXPECT_EQ(Expected(), std::vector<std::string>({"term"}));
}

TEST_F(ParserTest, NothingMatchedAtTheStart)
{
    Load(kArith);
    auto o = Parse("  )");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Invalid symbol");
    EXPECT_EQ(LastParseRecord().errorPos, 3);
    EXPECT_TRUE(LastParseRecord().created.empty());
    EXPECT_EQ(Expected(), std::vector<std::string>({"term"}));
}

TEST_F(ParserTest, UnnamedBlockListsTheItemsInsideIt)
{
    Load(R"g(
Inner = CheckNumber()@"number" | "(" | "[" ;
start KExpression = Inner ;
)g");
    Parse("?");
    EXPECT_EQ(Expected(), std::vector<std::string>({"number", "\"(\"", "\"[\""}));
}

TEST_F(ParserTest, ActionWithoutDisplayNameIsNotListed)
{
    // The name of a routine of the player means nothing to the user.
    Load("Inner = CheckNumber() | \"(\" ;\nstart KExpression = Inner ;\n");
    Parse("x");
    EXPECT_EQ(Expected(), std::vector<std::string>({"\"(\""}));
}

TEST_F(ParserTest, NumberedNamesComeFromTheLocalizedSymbolNames)
{
    Load(R"g(
A #1 = "a" ;
B #7 = "b" ;
start KExpression = A | B ;
)g");
    Kv().SymbolNames = {"zero", "first"};
    Parse("c");
    // Entry 1 exists; entry 7 does not, so the name itself is listed.
    EXPECT_EQ(Expected(), std::vector<std::string>({"first", "7"}));
}

TEST_F(ParserTest, KeywordBoundary)
{
    Load(R"g(
start KExpression = "do" CheckNumber() | "+" CheckNumber() ;
)g");
    struct Case { const char* text; bool ok; } cases[] = {
        {"do 1", true}, {"do1", false}, {"done", false}, {"do_it", false}, {"do", false},
        {"+1", true}, {"+ 1", true},
    };
    for (const auto& c : cases) {
        auto o = Parse(c.text);
        EXPECT_EQ(o.root != nullptr, c.ok) << c.text;
    }
    // "done": the literal does not match at all, so the parse fails quietly at 1.
    Parse("done");
    EXPECT_EQ(LastParseRecord().errorPos, 1);
}

TEST_F(ParserTest, FirstAlternativeWinsWithoutBacktracking)
{
    // The compiler refuses this grammar; it is loaded here anyway to show
    // what the parser does with it.
    Load(R"g(
start KExpression = "a" "b" CheckNumber() | "a" "c" CheckNumber() ;
)g", false);
    EXPECT_NE(Parse("a b 1").root, nullptr);
    auto o = Parse("a c 1");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Invalid symbol");
    EXPECT_EQ(LastParseRecord().errorPos, 3);
    EXPECT_EQ(Expected(), std::vector<std::string>({"\"b\""}));
}

TEST_F(ParserTest, FailuresAtEarlierPositionsAreForgotten)
{
    Load(R"g(
Opt = [ "x" ] [ "y" ] CheckNumber()@"number" ;
start KExpression = Opt ;
)g");
    // At 1 "x", "y" and the number were tried; after "x" matched, only what
    // failed at the final position counts.
    auto o = Parse("x ?");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().errorPos, 3);
    EXPECT_EQ(Expected(), std::vector<std::string>({"\"y\"", "number"}));
}

TEST_F(ParserTest, BlanksAndCommentsOnlyMatchAChainThatBeginsWithEmpty)
{
    Load("start KMainSyntax = [ CheckNumber() ] ;\n");
    auto o = Parse("   // nothing but a comment", "KMainSyntax");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "");
    EXPECT_EQ(o.pos, 28);
}

TEST_F(ParserTest, ActionErrorBecomesTheMessage)
{
    Load(R"g(
start KExpression = CheckNumber() "!" RaiseCmd() ;
)g");
    auto o = Parse("12 !");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Error: broken");
    EXPECT_EQ(LastParseRecord().errorPos, 5);
    EXPECT_TRUE(Expected().empty());
    EXPECT_EQ(LastParseRecord().count, 0);
    // The number node built before the failure is handed over for freeing.
    EXPECT_EQ(LastParseRecord().created.size(), 1u);
}

TEST_F(ParserTest, ChildrenAreGatheredByTagUpToTheBlockStart)
{
    // n1 belongs to the outer chain; the block's Plus must not take it.
    Load(R"g(
In = a:CheckNumber() a:CheckNumber() s:Plus(a) ;
start KExpression = o:CheckNumber() i:In r:Plus(o, i) ;
)g");
    auto o = Parse("100 20 3");
    ASSERT_NE(o.root, nullptr);
    EXPECT_EQ(o.root->GetNumber(), 123);
    ASSERT_EQ(o.root->Count(), 2);
    EXPECT_EQ(o.root->Child(1)->Count(), 2);
}

TEST_F(ParserTest, AFilterPassesItsChildThrough)
{
    Load("start KExpression = n:CheckNumber() CheckNumericType(n) ;\n");
    auto o = Parse("5");
    ASSERT_NE(o.root, nullptr);
    EXPECT_NE(dynamic_cast<TNmbNode*>(o.root), nullptr);
}

TEST_F(ParserTest, DeepNestingIsASyntaxErrorNotACrash)
{
    Load(kArith);
    std::string text(20000, '(');
    text += "1";
    text += std::string(20000, ')');
    auto o = Parse(text);
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Error: text nested too deeply");
    EXPECT_EQ(Kv().ParseDepth, 0);
    // Moderate nesting still parses.
    std::string ok = std::string(200, '(') + "1" + std::string(200, ')');
    auto o2 = Parse(ok);
    ASSERT_NE(o2.root, nullptr);
    EXPECT_EQ(o2.root->GetNumber(), 1);
}

TEST_F(ParserTest, ExpectedListsAreBounded)
{
    std::string src = "start KExpression = \"k0\"";
    for (int i = 1; i < 1500; ++i) src += " | \"k" + std::to_string(i) + "x\"";
    src += " ;\n";
    Load(src);
    Parse("?");
    EXPECT_EQ(Expected().size(), 1000u);
    EXPECT_EQ(Expected().front(), "\"k0\"");
}

// A nested parse inside an action: on failure the action asks for the
// nested record to be kept.
TNode* NestedParse(const TSource&, int&, TNode**, int, const TGrammarParam&)
{
    int p = 1;
    TNode* n = ParseText(MakeSource("1 + ?"), p, Kv().StartNode("KExpression"));
    if (n) return n;
    LastParseRecord().FreeCreated();
    throw ENestedParseAbort();
}

TEST_F(ParserTest, TransKeepsTheNestedRecord)
{
    kvg::CompileResult r = kvg::CompileGrammar(R"g(
Term "term" = CheckNumber() | "(" Expr ")" ;
Expr = t:Term { "+" t:Term t:Plus(t) } ;
start KExpression = Expr ;
start KDeclare = "nested" ExecuteNode() ;
)g", "t.kvg");
    ASSERT_TRUE(r.ok);
    RegisterTestActions();
    Kv().Registry.RegisterName(&NestedParse, "ExecuteNode");
    ASSERT_EQ(LoadGrammarBytes(r.bytes), 1);
    auto o = Parse("nested", "KDeclare");
    EXPECT_EQ(o.root, nullptr);
    // The outer parse adopted the record of "1 + ?".
    EXPECT_EQ(LastParseRecord().errorPos, 5);
    EXPECT_EQ(LastParseRecord().message, "Invalid symbol");
    EXPECT_EQ(Expected(), std::vector<std::string>({"term"}));
}

TEST_F(ParserTest, UnboundStartSymbolMatchesNothing)
{
    Load(kArith);
    auto o = Parse("1", "KSExpression");
    EXPECT_EQ(o.root, nullptr);
    EXPECT_EQ(LastParseRecord().message, "Invalid symbol");
}

} // namespace
