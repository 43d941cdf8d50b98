// The grammar compiler: what it refuses, and the dump that reads back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "grammar/compiler/GrammarCompiler.h"
#include "grammar/compiler/SynFile.h"

using namespace kvg;

namespace {

// Gives "" for a source that compiles and "?" for a refusal without a message, so neither outcome
// can pass for an expected error text. Only the first message is returned; later ones are ignored.
std::string FirstError(const std::string& src)
{
    CompileResult r = CompileGrammar(src, "g.kvg");
    if (r.ok) return "";
    return r.errors.empty() ? "?" : r.errors.front();
}

TEST(Compiler, RefusesWhatCannotWork)
{
    // Positions are line:column, both counted from 1. In the first row "start " fills columns 1 to
    // 6, KExpression 7 to 17 and "= " 19 to 20, so the action name begins at 21. Alternatives are
    // tried in order and the first literal decides: "a" "b" | "a" "c" is refused although the
    // second items differ, and "<" before "<=" because "<" already matches the start of "<=". A
    // text that ends without its ';' is reported at the start of the next line, 2:1.
    struct Case { const char* src; const char* error; } cases[] = {
        {"start KExpression = NoSuchAction() ;", "g.kvg:1:21: unknown action NoSuchAction"},
        {"start KNoSymbol = \"a\" ;", "g.kvg:1:7: unknown start symbol KNoSymbol"},
        {"start KExpression = Missing ;", "g.kvg:1:21: undefined rule Missing"},
        {"start KExpression = Plus(nobody) ;", "g.kvg:1:21: unknown label nobody in the arguments of Plus"},
        {"start KExpression = x:\"a\" ;", "g.kvg:1:23: label x on an item that builds no node"},
        {"start KExpression = Power(; 256) ;", "g.kvg:1:29: integer parameter must lie in 0..255"},
        {"start KExpression = \"a\" ;\nstart KExpression = \"b\" ;", "g.kvg:2:7: start symbol KExpression bound twice"},
        {"R = \"a\" ;\nR = \"b\" ;\nstart KExpression = R ;", "g.kvg:2:1: rule R defined twice"},
        {"start KExpression = \"a\" \"b\" | \"a\" \"c\" ;",
         "g.kvg:1:31: alternative can never be taken: \"a\" is matched first by the earlier alternative \"a\""},
        {"start KExpression = \"<\" | \"<=\" ;",
         "g.kvg:1:27: alternative can never be taken: \"<=\" is matched first by the earlier alternative \"<\""},
        {"R = \"(\" \"x\" ;\nS = \"(\" \"y\" ;\nstart KExpression = R | S ;",
         "g.kvg:3:25: alternative can never be taken: \"(\" is matched first by the earlier alternative \"(\""},
        {"start KExpression = [ \"a\" ] | \"b\" ;",
         "g.kvg:1:31: alternative can never be taken: an earlier alternative matches empty text"},
        {"E = [ \"a\" ] ;\nstart KExpression = E | \"b\" ;",
         "g.kvg:2:25: alternative can never be taken: an earlier alternative matches empty text"},
        {"start KExpression = \"a\" ", "g.kvg:2:1: ';' expected"},
        {"start KExpression = \"\" ;", "g.kvg:1:21: empty literal"},
        {"start KExpression = \"a\\q\" ;", "g.kvg:1:25: unknown escape \\q"},
        {"start KExpression = KeyWord(; \"\") ;", "g.kvg:1:21: a text parameter needs a non-empty line"},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstError(c.src), c.error) << c.src;
}

TEST(Compiler, AcceptsAlternativesThatCanBeTaken)
{
    // The counterparts of the refused rows: the longer operator stands before its prefix, and the
    // alternative that may match empty text stands last, where it hides nothing.
    const char* ok[] = {
        // A keyword does not match the start of a longer word.
        "start KExpression = \"do\" | \"done\" ;",
        "start KExpression = \"<=\" | \"<\" ;",
        "start KExpression = \"b\" | [ \"a\" ] ;",
        "R = \"(\" ;\nstart KExpression = R | \"x\" ;",
        "start KExpression = { \"a\" | \"b\" } \"c\" ;",
    };
    for (const char* src : ok) {
        CompileResult r = CompileGrammar(src, "g.kvg");
        // errors may be empty even when the compile fails, so the message checks before it reads
        // the first element.
        EXPECT_TRUE(r.ok) << src << ": " << (r.errors.empty() ? "" : r.errors[0]);
    }
}

TEST(Compiler, WarnsAboutRulesNoStartSymbolReaches)
{
    CompileResult r = CompileGrammar("Unused = \"u\" ;\nstart KExpression = \"a\" ;", "g.kvg");
    // An unreached rule is only a warning; the compile must still succeed and give bytes.
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "g.kvg:1:1: rule Unused is not reached from any start symbol");
    // The unused rule's node is not written.
    EXPECT_EQ(ReadSyn(r.bytes).nodeCount, 1);
}

TEST(Compiler, WritesTheRecordsOfTheFileFormat)
{
    // T carries the display name "term" and is used twice, which shows what the compiler writes
    // per use and what it writes once. The "@#3" suffix, the integer after ';' and the two-line
    // text each end up in a different field of an action record.
    CompileResult r = CompileGrammar(
        "T \"term\" = n:CheckNumber()@#3 ;\nstart KExpression = t:T { \"+\" t:T t:Plus(t; 7) } KeyWord(; \"on\", \"off\") ;",
        "g.kvg");
    // The streamed text is evaluated only when the assertion fails, so errors[0] is not read after
    // a good compile.
    ASSERT_TRUE(r.ok) << r.errors[0];
    SynFile f = ReadSyn(r.bytes);
    EXPECT_TRUE(f.endTag);
    // Records number their strings from 1. An index of 0 becomes a huge position here, and at()
    // throws instead of reading outside the table.
    auto str = [&](uint16_t i) { return f.strings.at(i - 1); };
    int blocks = 0, literals = 0, actions = 0, empties = 0, bindings = 0;
    for (const auto& rec : f.records) {
        // The tag tells which fields of a record have meaning, so each case reads only its own.
        // There is no default: a record with another tag passes uncounted.
        switch (rec.tag) {
        case 1: ++empties; break;
        case 2: ++blocks; EXPECT_EQ(str(rec.name), "term"); break;
        case 3: ++literals; EXPECT_EQ(str(rec.literal), "+"); break;
        case 4:
            ++actions;
            if (str(rec.action) == "Plus") {
                EXPECT_EQ(rec.ivalue, 7);
                EXPECT_EQ(rec.args.size(), 3u); // both uses of T and Plus itself
            } else if (str(rec.action) == "KeyWord") {
                // The lines of a text parameter are stored as one string, joined by CR LF with
                // none after the last.
                EXPECT_EQ(str(rec.text), "on\r\noff");
            } else {
                // Only CheckNumber is left for this branch; its "@#3" arrives as the string "3",
                // not as an integer.
                EXPECT_EQ(str(rec.name), "3");
            }
            break;
        case 255: ++bindings; EXPECT_EQ(str(rec.symbol), "KExpression"); break;
        }
    }
    // Each use of T gets its own block record, but the body behind them is written once: the three
    // actions are CheckNumber, Plus and KeyWord, not four with a second CheckNumber.
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(literals, 1);
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(empties, 1); // the way out of the repetition
    EXPECT_EQ(bindings, 1);
}

TEST(SynFile, DumpReadsBackIntoTheSameBytes)
{
    // Binary mode matters because the comparison is byte for byte; a text stream may translate
    // line ends on some platforms. The built Kivrel.syn must already lie in KV_BIN_DIR.
    std::ifstream in(std::string(KV_BIN_DIR) + "/Kivrel.syn", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> files = {ss.str()};
    // Chosen to strain the dump: a name with an escaped quote and a control character, rules T and
    // E that refer to each other, two start symbols and a text of two lines.
    CompileResult r = CompileGrammar(
        "T \"te\\\"rm\\x01\" = CheckNumber() | \"(\" E \")\" ;\nE = t:T { \"+\" t:T t:Plus(t; 3) } ;\n"
        "start KExpression = E ;\nstart KDeclare = KeyWord(; \"a b\", \"c\") ;",
        "g.kvg");
    ASSERT_TRUE(r.ok);
    files.push_back(r.bytes);
    // Stray tags and a missing closing tag survive too.
    std::string odd = r.bytes.substr(0, r.bytes.size() - 1) + "\x07";
    files.push_back(odd);
    for (const auto& bytes : files) {
        std::string text = DumpSyn(ReadSyn(bytes));
        // The round trip runs bytes, records, text, records, bytes. Equality holds only if the
        // dump keeps the order of strings and records and everything the reader accepts, odd tags
        // included.
        EXPECT_EQ(WriteSyn(ParseDump(text)), bytes) << text;
    }
}

TEST(SynFile, ReaderRefusesBrokenFiles)
{
    // The explicit length 6 keeps the zero bytes, at which a plain C string would end. The literal
    // is split before "ab" because those letters are hex digits and would join the escape. The
    // dumps below fail on a string without its closing quote and on the node kind gadget.
    EXPECT_THROW(ReadSyn(std::string("\x01\x00\x05\x00" "ab", 6)), SynError);
    EXPECT_THROW(ParseDump("strings 1\n  1 \"a\nnodes 0\n"), SynError);
    EXPECT_THROW(ParseDump("strings 0\nnodes 1\n  1 gadget name=1\n"), SynError);
}

} // namespace

namespace {

TEST(Compiler, RulesOfSeveralFilesMakeOneGrammar)
{
    // The start rule may name B before the file that defines it has been read.
    CompileResult ok = CompileGrammarFiles({{"a.kvg", "start KExpression = B ;\n"}, {"b.kvg", "B = \"b\" ;\n"}});
    EXPECT_TRUE(ok.ok);
    CompileResult bad = CompileGrammarFiles(
        {{"a.kvg", "start KExpression = B ;\n// two\n// lines\n"}, {"b.kvg", "\nB = Missing ;\n"}});
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.errors.front(), "b.kvg:2:5: undefined rule Missing");
}

TEST(Compiler, InlineRulesAreCopiedIntoTheirUsers)
{
    // The label a of the inline rule belongs to each rule that uses it.
    const char* src = "inline Two = a:CheckNumber() a:CheckNumber() ;\n"
                      "start KExpression = Two Plus(a) ;\nstart KDeclare = \"d\" Two Minus(a) ;\n";
    CompileResult r = CompileGrammar(src, "g.kvg");
    ASSERT_TRUE(r.ok) << r.errors[0];
    int numbers = 0;
    SynFile f = ReadSyn(r.bytes);
    for (const auto& rec : f.records)
        if (rec.tag == 4 && f.strings[rec.action - 1] == "CheckNumber") ++numbers;
    // Two users times two calls in the inline body make 4. An ordinary rule would keep one shared
    // body, as T does in WritesTheRecordsOfTheFileFormat.
    EXPECT_EQ(numbers, 4);
    // Copying a rule into itself would never end, so it is refused at the place of the use, column
    // 12, not at the definition.
    EXPECT_EQ(FirstError("inline L = L ;\nstart KExpression = L ;"), "g.kvg:1:12: inline rule L uses itself");
}

} // namespace
