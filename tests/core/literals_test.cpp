// The lexer actions: numbers, names, string literals and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/KContext.h"
#include "core/nodes/KNodes_Literals.h"

using namespace kv;

namespace {

// Holds the outcome of one lexer call. A call that returns fills node, or leaves it null when the
// action declines the text. A call that throws sets languageError or failure. Positions count from
// 1, so pos starts at the first character.
struct LexResult {
    std::unique_ptr<TNode> node;
    int pos = 1;
    std::string failure; // message of an ordinary exception
    bool languageError = false;
};

LexResult Lex(NodeFactory f, const std::string& text, const TGrammarParam& p = {})
{
    // Clears the error state first, so that whatever a test then reads from Kv().Err was left by
    // this call.
    Kv().Reset();
    LexResult r;
    TSource src = MakeSource(text);
    try {
        // The action gets pos by reference and moves it past the text it consumed; the tests
        // compare it with the expected stop.
        r.node.reset(f(src, r.pos, nullptr, 0, p));
    } catch (const EKivrelError&) {
        // Handlers are tried in order, so this one stands before the general one. A language error
        // leaves its details in Kv().Err and failure stays empty.
        r.languageError = true;
    } catch (const std::exception& e) {
        r.failure = e.what();
    }
    return r;
}

TEST(Literals, Numbers)
{
    // stop is the position just after the literal: "#ff" has three characters, so 4. The base
    // stands in brackets after a 0: "0(36)zz" is 35 * 36 + 35 = 1295. A point with no digit behind
    // it is left unread, so "5." and "5.x" both stop at 2.
    struct Case { const char* text; long double value; int stop; } cases[] = {
        {"#ff", 255, 4}, {"#FF", 255, 4}, {"#1a2B", 0x1a2b, 6}, {"0(2)101", 5, 8}, {"0(36)zz", 36 * 36 - 1, 8},
        {".5", 0.5L, 3}, {"1e5", 100000, 4}, {"1E+5", 100000, 5}, {"2.5e-3", 0.0025L, 7},
        {"12abc", 12, 3}, {"5.", 5, 2}, {"5.x", 5, 2}, {"0.1", 0.1L, 4}, {"007", 7, 4},
        {"1e-5000", 0, 8}, {"123456789012345678901234567890", 123456789012345678901234567890.0L, 31},
    };
    for (const auto& c : cases) {
        LexResult r = Lex(&CheckNumberAction, c.text);
        ASSERT_NE(r.node, nullptr) << c.text << " " << r.failure;
        EXPECT_EQ(r.node->GetNumber(), c.value) << c.text;
        EXPECT_EQ(r.pos, c.stop) << c.text;
        EXPECT_EQ(r.node->Position(), 1);
        EXPECT_EQ(r.node->Param().value, 1);
    }
}

TEST(Literals, NumberFailures)
{
    // An ordinary exception carries the message. A digit outside the base gives that message and
    // also leaves error 2 in Kv().Err, so those rows check both.
    struct Case { const char* text; const char* message; int code; } cases[] = {
        {"0(37)1", "Base out of range", 0},
        {"0(1)1", "Base out of range", 0},
        {"0(16 1", "Missing \")\"", 0},
        {"0()1", "'' is not a valid integer value", 0},
        {"# 1", "Missing figure", 0},
        {"#G", "Figure out of range", 2},
        {"0(2)102", "Figure out of range", 2},
        {"1e+", "Invalid number", 0},
        {"1e", "Invalid number", 0},
        {"1e99999", "", 89}, // too large for 80 bits: an overflow
    };
    for (const auto& c : cases) {
        LexResult r = Lex(&CheckNumberAction, c.text);
        EXPECT_EQ(r.node, nullptr) << c.text;
        EXPECT_EQ(r.failure, c.message) << c.text;
        // ErrorCode counts only while ErrorPos is above 0, so a row without a pending error
        // compares as 0.
        EXPECT_EQ(Kv().Err.ErrorPos > 0 ? Kv().Err.ErrorCode : 0, c.code) << c.text;
    }
    // The digit out of range is marked where it stands.
    Lex(&CheckNumberAction, "0(2)102");
    EXPECT_EQ(Kv().Err.ErrorPos, 7);
    // Nothing numeric at all is no number, and no failure either.
    for (const char* text : {"x", ".", ".e5", "", "-1"}) {
        // Declining differs from failing: the node is null, the message is empty and the position
        // stays at 1. A sign is not part of a number, hence "-1" is declined too.
        LexResult r = Lex(&CheckNumberAction, text);
        EXPECT_EQ(r.node, nullptr) << text;
        EXPECT_EQ(r.failure, "") << text;
        EXPECT_EQ(r.pos, 1) << text;
    }
}

// The reserved words reach the action through p.lines. They are compared as whole words and by
// exact case, so "do" is refused while "do1" and "Do" are ordinary names.
TEST(Literals, NamesAndReservedWords)
{
    TStringArr reserved = {"do", "end"};
    TGrammarParam p;
    p.lines = &reserved;
    struct Case { const char* text; const char* name; int stop; } cases[] = {
        {"x", "x", 2}, {"_a1 b", "_a1", 4}, {"do1", "do1", 4}, {"Do", "Do", 3}, {"x\xE9y", "x", 2},
    };
    for (const auto& c : cases) {
        LexResult r = Lex(&CheckNameAction, c.text, p);
        ASSERT_NE(r.node, nullptr) << c.text;
        EXPECT_EQ(r.node->StringValue(), c.name);
        EXPECT_EQ(r.pos, c.stop);
    }
    // A refused name must leave the position untouched, whether the word is reserved or the first
    // character cannot start a name.
    for (const char* text : {"do", "end", "1x", "\xE9"}) {
        LexResult r = Lex(&CheckNameAction, text, p);
        EXPECT_EQ(r.node, nullptr) << text;
        EXPECT_EQ(r.pos, 1) << text;
    }
}

TEST(Literals, ImaginaryUnitGuard)
{
    Kv().Reset();
    // With this guard set, the plain name "i" raises error 153 instead of giving a node, and
    // raising it switches the guard off again, as the last check shows.
    Kv().ComplexNameGuard = true;
    TSource src = MakeSource("i");
    int pos = 1;
    EXPECT_THROW(CheckNameAction(src, pos, nullptr, 0, {}), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 153);
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_FALSE(Kv().ComplexNameGuard);
}

TEST(Literals, Strings)
{
    // An ampersand, a quote or second ampersand, and a semicolon form one unit that is rewritten
    // as a named entity. The quote inside it therefore does not close the literal: in '&';' the
    // fourth character is still content and the literal stops at 6. Other sequences such as &x;
    // pass unchanged.
    struct Case { const char* text; const char* value; int stop; } cases[] = {
        {"'abc'", "abc", 6},
        {"\"abc\" x", "abc", 6},
        {"'say \"hi\" now'", "say \"hi\" now", 15},
        {"\"say 'here' ok\"", "say 'here' ok", 16},
        {"'a \"b 'c' d\" e'", "a \"b ", 8}, // a literal ends at the next quote of its kind
        {"\"it's\"", "it's", 7},
        {"\"it's\" + \"that's\"", "it's", 7},
        {"'\"' + '\"'", "\"", 4},
        {"'&';'", "&prime;", 6},
        {"'&\";'", "&quote;", 6},
        {"'&&;'", "&amper;", 6},
        {"'&x;'", "&x;", 6},
        {"'line\r\nbreak'", "line\r\nbreak", 14},
        {"''", "", 3},
    };
    for (const auto& c : cases) {
        LexResult r = Lex(&CheckStringAction, c.text);
        ASSERT_NE(r.node, nullptr) << c.text;
        EXPECT_EQ(r.node->StringValue(), c.value) << c.text;
        EXPECT_EQ(r.pos, c.stop) << c.text;
    }
    // Unclosed: error 112 at the opening quote of the literal still open.
    struct Bad { const char* text; int at; } bad[] = {{"'abc", 1}, {"'a \"b", 1}, {"\"it's", 1}, {"'&';", 1}, {"x", 0}};
    for (const auto& b : bad) {
        LexResult r = Lex(&CheckStringAction, b.text);
        EXPECT_EQ(r.node, nullptr);
        // A zero marks text that does not begin with a quote: it yields no node, and no error is
        // expected. In '&'; the second quote belongs to the entity, so that literal counts as
        // unclosed.
        if (b.at) {
            EXPECT_TRUE(r.languageError) << b.text;
            EXPECT_EQ(Kv().Err.ErrorCode, 112);
            EXPECT_EQ(Kv().Err.ErrorPos, b.at) << b.text;
        }
    }
}

TEST(Literals, NamedColours)
{
    TSource src = MakeSource("clRed");
    // Position 6 is just behind the five characters of the name, yet the colour node must report
    // position 1, where the name starts.
    int pos = 6;
    TNode* name = new TStrNode(src, 1, "clRed");
    std::unique_ptr<TNode> c(KvColorAction(src, pos, &name, 1, {}));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNumber(), 16711680);
    EXPECT_EQ(c->StringValue(), "clRed");
    EXPECT_EQ(c->Position(), 1);
    // Colour names match by exact case. When the action returns null, the child still belongs to
    // the caller, so `other` keeps ownership and frees it.
    std::unique_ptr<TNode> other(new TStrNode(src, 1, "clred"));
    TNode* raw = other.get();
    EXPECT_EQ(KvColorAction(src, pos, &raw, 1, {}), nullptr);
}

TEST(Literals, ColourByNumber)
{
    TSource src = MakeSource("x");
    // Builds the tree the action expects: a number inside a passive node whose parameter value
    // tells the form of the colour. Form 1 reverses the three bytes, 0x123456 becoming 0x563412;
    // form 2 passes the number through, even a negative one; form 3 gives 0 for the 7 used here.
    auto make = [&](int form, long double v) {
        TNode* value = new TNmbNode(src, 1, v);
        TGrammarParam fp;
        fp.value = form;
        TNode* passive = new TNode(src, 1, &value, 1, fp);
        int pos = 1;
        return std::unique_ptr<TNode>(GetTColorAction(src, pos, &passive, 1, {}));
    };
    EXPECT_EQ(make(1, 0x123456)->GetNumber(), 0x563412);
    EXPECT_EQ(make(2, -5)->GetNumber(), -5);
    EXPECT_EQ(make(3, 7)->GetNumber(), 0);
    Kv().Reset();
    // 16777216 is 2^24, one more than three bytes can hold, so form 1 refuses it.
    EXPECT_THROW(make(1, 16777216)->GetNumber(), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 18);
}

} // namespace
