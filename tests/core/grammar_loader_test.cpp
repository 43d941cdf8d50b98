// The grammar loader on hand-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/parse/KGrammarNames.h"
#include "core/nodes/KNodes.h"
#include "tests/support/TestGrammar.h"

using namespace kv;
using kvtest::GrammarFixture;

namespace {

// Builds grammar files byte by byte.
struct Bytes {
    // The file image so far. The methods append to it and return the object itself, so a whole
    // record can be written as one chain.
    std::string b;
    // Two bytes, low byte first: 513 becomes 01 02. Bits above the lower 16 are dropped.
    Bytes& W(unsigned v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); return *this; }
    Bytes& B(unsigned v) { b += char(v); return *this; }
    // The length comes first and no terminator follows, so a text may hold line ends.
    Bytes& S(const std::string& s) { W(unsigned(s.size())); b += s; return *this; }
    Bytes& Strings(std::initializer_list<const char*> ss)
    {
        // References to strings count from 1 in the order given here; 0 is not a valid index.
        W(unsigned(ss.size()));
        for (auto s : ss) S(s);
        return *this;
    }
};

// strings: 1 "", 2 "CheckNumber", 3 "KExpression", 4 "number", 5 "x"
Bytes Header(unsigned nodes)
{
    // nodes is the announced number of node records. A file that then holds one more or one fewer
    // fails to load.
    Bytes f;
    f.Strings({"", "CheckNumber", "KExpression", "number", "x"});
    f.W(nodes);
    return f;
}

// node: action CheckNumber with empty name, no args
Bytes& Action(Bytes& f, unsigned name = 1, unsigned action = 2)
{
    // The order is tag 4, name, alternative, a further link, action, parameter text, parameter
    // byte and number of arguments. A 0 for the alternative means none. The parameter text is
    // string 1, which is empty, so the byte counts as the parameter.
    return f.B(4).W(name).W(0).W(0).W(action).W(1).B(0).W(0);
}

class LoaderTest : public GrammarFixture {
protected:
    void SetUp() override
    {
        GrammarFixture::SetUp();
        // Names in a file are looked up in the registry while it loads, so the actions must be
        // registered before a test loads anything.
        RegisterTestActions();
    }
};

TEST_F(LoaderTest, ValidFileBindsItsStartSymbol)
{
    Bytes f = Header(2);
    // Nodes are numbered from 1 in the order of their records, so this action is node 1 and the
    // block after it is node 2.
    Action(f);
    f.B(2).W(4).W(0).W(0).W(1);   // block "number" -> node 1
    f.B(255).W(2).W(3);           // KExpression = node 2
    f.B(0);
    ASSERT_EQ(LoadGrammarBytes(f.b), 1);
    TMetaNode* start = Kv().StartNode("KExpression");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, 'b');
    EXPECT_EQ(start->name, "number");
    EXPECT_EQ(start->entry->kind, 'f');
    // An action node without a name takes its action's name.
    EXPECT_EQ(start->entry->name, "CheckNumber");
    int pos = 1;
    std::unique_ptr<TNode> n(ParseText(MakeSource("42"), pos, start));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetNumber(), 42);
}

TEST_F(LoaderTest, EndOfFileActsAsTheClosingTag)
{
    Bytes f = Header(1);
    Action(f);
    // No closing 0 byte follows the binding, and the load must still succeed.
    f.B(255).W(1).W(3);
    EXPECT_EQ(LoadGrammarBytes(f.b), 1);
    EXPECT_NE(Kv().StartNode("KExpression"), nullptr);
}

TEST_F(LoaderTest, StrayTagBytesAreSkipped)
{
    Bytes f = Header(1);
    // Neither value is a tag used in these files, so the loader passes over them one byte at a
    // time. This works only between records; inside a record they would be read as data.
    f.B(7).B(200);
    Action(f);
    f.B(9);
    f.B(255).W(1).W(3).B(0);
    EXPECT_EQ(LoadGrammarBytes(f.b), 1);
    EXPECT_NE(Kv().StartNode("KExpression"), nullptr);
}

TEST_F(LoaderTest, ParameterTextBecomesLines)
{
    Bytes f;
    // String 3 mixes CR LF, LF and CR. Each ends a line, and the CR at the very end does not add
    // an empty fourth line.
    f.Strings({"", "KeyWord", "on\r\noff\nauto\r", "KExpression"});
    f.W(1);
    // Gives both a text and the byte 77. A text that is not empty wins, and the parameter becomes
    // lines.
    f.B(4).W(1).W(0).W(0).W(2).W(3).B(77).W(0);
    f.B(255).W(1).W(4).B(0);
    ASSERT_EQ(LoadGrammarBytes(f.b), 1);
    TMetaNode* n = Kv().StartNode("KExpression");
    ASSERT_TRUE(n->param.IsLines());
    EXPECT_EQ(*n->param.lines, TStringArr({"on", "off", "auto"}));
}

TEST_F(LoaderTest, IntegerParameterWhenTheTextIsEmpty)
{
    Bytes f = Header(1);
    // Parameter text 1 is the empty string, so the byte 42 becomes the value.
    f.B(4).W(1).W(0).W(0).W(2).W(1).B(42).W(0);
    f.B(255).W(1).W(3);
    ASSERT_EQ(LoadGrammarBytes(f.b), 1);
    EXPECT_EQ(Kv().StartNode("KExpression")->param.value, 42);
    EXPECT_FALSE(Kv().StartNode("KExpression")->param.IsLines());
}

TEST_F(LoaderTest, UnregisteredNamesFailWithTheirMessage)
{
    struct Case { const char* what; Bytes file; std::string message; };
    Bytes action = Header(1);
    Action(action, 1, 5); // action "x"
    Bytes binding = Header(1);
    Action(binding);
    binding.B(255).W(1).W(5); // start symbol "x"
    // A start-symbol name is never found as an action.
    Bytes wrongKind = Header(1);
    Action(wrongKind, 1, 3);
    Case cases[] = {
        {"action", action, "Unregistered identifier: \"x\""},
        {"binding", binding, "Unregistered identifier: \"x\""},
        {"start symbol used as action", wrongKind, "Unregistered identifier: \"KExpression\""},
    };
    for (auto& c : cases) {
        // Emptied first, so that the message of the case before cannot satisfy the check.
        Kv().LastParse->message.clear();
        EXPECT_EQ(LoadGrammarBytes(c.file.b), -1) << c.what;
        EXPECT_EQ(LastParseRecord().message, c.message) << c.what;
    }
}

TEST_F(LoaderTest, MalformedFilesAreFailedLoads)
{
    Bytes good = Header(1);
    Action(good);
    good.B(255).W(1).W(3).B(0);
    ASSERT_EQ(LoadGrammarBytes(good.b), 1);
    std::vector<std::pair<const char*, std::string>> cases;
    // Every truncation of a valid file is a failed load (or, where it cuts
    // only the closing records, a valid smaller one), never a crash.
    for (size_t n = 0; n + 1 < good.b.size(); ++n) {
        // Start symbols keep their nodes from one load to the next, so the binding of the good
        // file has to be wiped or the check below would find it.
        std::fill(Kv().StartNodes.begin(), Kv().StartNodes.end(), nullptr);
        int r = LoadGrammarBytes(good.b.substr(0, n));
        // A cut file loads only if the cut falls after the node and before the binding, so no
        // start node may be there. The loop leaves out the cut that drops just the closing 0,
        // because that file loads and binds.
        if (r == 1) {
            EXPECT_EQ(Kv().StartNode("KExpression"), nullptr) << "cut at " << n;
        }
    }
    // Each block below breaks one rule. With one node announced, 1 is the only valid node number,
    // so 2 or 5 points past the nodes. A 0 is allowed as a missing alternative but not as an
    // argument or a block's entry.
    auto bad = [&](const char* what, Bytes f) { cases.emplace_back(what, f.b); };
    { Bytes f = Header(1); f.B(4).W(9).W(0).W(0).W(2).W(1).B(0).W(0); bad("name index past the strings", f); }
    { Bytes f = Header(1); f.B(4).W(0).W(0).W(0).W(2).W(1).B(0).W(0); bad("string index 0", f); }
    { Bytes f = Header(1); f.B(4).W(1).W(2).W(0).W(2).W(1).B(0).W(0); bad("alt past the nodes", f); }
    { Bytes f = Header(1); f.B(4).W(1).W(0).W(0).W(2).W(1).B(0).W(1).W(0); bad("argument 0", f); }
    { Bytes f = Header(1); f.B(4).W(1).W(0).W(0).W(2).W(1).B(0).W(1).W(5); bad("argument past the nodes", f); }
    { Bytes f = Header(1); f.B(2).W(1).W(0).W(0).W(0); bad("block without entry", f); }
    { Bytes f = Header(1); f.B(2).W(1).W(0).W(0).W(3); bad("entry past the nodes", f); }
    { Bytes f = Header(1); Action(f); Action(f); bad("more nodes than announced", f); }
    { Bytes f = Header(2); Action(f); bad("fewer nodes than announced", f); }
    { Bytes f = Header(1); Action(f); f.B(255).W(4).W(3); bad("binding past the nodes", f); }
    { Bytes f = Header(1); f.B(3).W(1).W(0).W(0).W(1); bad("empty literal", f); }
    { Bytes f; f.W(3).S("a"); bad("strings cut short", f); }
    for (auto& [what, bytes] : cases) {
        std::fill(Kv().StartNodes.begin(), Kv().StartNodes.end(), nullptr);
        EXPECT_EQ(LoadGrammarBytes(bytes), -1) << what;
        EXPECT_EQ(Kv().StartNode("KExpression"), nullptr) << what;
    }
}

TEST_F(LoaderTest, BindingBeforeItsNodeStoresNone)
{
    Bytes f = Header(1);
    // Node 1 is within the announced count, so the number is accepted. It is looked up as the
    // record is read, before the node exists, so the load succeeds with an empty start symbol.
    f.B(255).W(1).W(3);
    Action(f);
    f.B(0);
    ASSERT_EQ(LoadGrammarBytes(f.b), 1);
    EXPECT_EQ(Kv().StartNode("KExpression"), nullptr);
}

// Ignores the text and gives the number 2, so GetNumber() tells which registration was used.
TNode* Second(const TSource& t, int& p, TNode**, int, const TGrammarParam&)
{
    return new TNmbNode(t, p, 2);
}

// Gives the number 1; the last test also uses it in place of each action of the real grammar.
TNode* First(const TSource& t, int& p, TNode**, int, const TGrammarParam&)
{
    return new TNmbNode(t, p, 1);
}

TEST_F(LoaderTest, TheEarlierOfTwoRegistrationsWins)
{
    Kv().Registry.Clear();
    // Start symbols are put back after the registry is emptied, because a binding to an
    // unregistered name fails the load.
    Kv().RegisterStartSymbols();
    Kv().Registry.RegisterName(&First, "CheckNumber");
    Kv().Registry.RegisterName(&Second, "CheckNumber");
    Bytes f = Header(1);
    Action(f);
    f.B(255).W(1).W(3);
    ASSERT_EQ(LoadGrammarBytes(f.b), 1);
    int pos = 1;
    std::unique_ptr<TNode> n(ParseText(MakeSource("x"), pos, Kv().StartNode("KExpression")));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetNumber(), 1);
}

class CapturePlatform : public TPlatform {
public:
    void ShowMessage(const std::string& text, const std::string&) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

TEST_F(LoaderTest, MissingFileShowsTheCriticalErrorText)
{
    CapturePlatform p;
    SetPlatform(&p);
    Kv().UiLanguage = 0;
    EXPECT_EQ(LoadGrammar("/nonexistent/Kivrel.syn"), -1);
    // The text is made when the load fails, so the language has to be set before the call.
    Kv().UiLanguage = 2;
    EXPECT_EQ(LoadGrammar("/nonexistent/Kivrel.syn"), -1);
    Kv().UiLanguage = 0;
    SetPlatform(nullptr);
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[0], "  Critical error!!!\n\r\n\rCan't open file\n/nonexistent/Kivrel.syn");
    // The German text is in the single-byte code page, where F6 is ö. The literal is split because
    // the f that follows would otherwise be read as part of the hex escape.
    EXPECT_EQ(p.shown[1], "  Kritischer Fehler!!!\n\r\n\rDatei kann nicht ge\xF6" "ffnet werden\n/nonexistent/Kivrel.syn");
}

TEST_F(LoaderTest, TheBuiltGrammarFileLoads)
{
    // Every action the grammar names is registered here as a stand-in.
    Kv().Registry.Clear();
    Kv().RegisterStartSymbols();
    for (const auto& a : ActionNames()) Kv().Registry.RegisterName(&First, a.name);
    ASSERT_EQ(LoadGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"), 1) << LastParseRecord().message;
    EXPECT_NE(Kv().StartNode("KExpression"), nullptr);
}

} // namespace
