// The source table of localized symbol names and the files made from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/texts/Utils_str.h"
#include "grammar/compiler/SymbolTable.h"

using namespace kvg;

TEST(SymbolTable, ReadsFourColumnsIntoTheThreeCodePages)
{
    // The rows end in CR LF, in a lone CR and in nothing at all, and all three must be read. The
    // comment and the blank line take no number.
    SymbolTable t = ParseSymbolTable("# comment\n"
                                     "\n"
                                     "0\tnumber\tZahl\t\xD1\x87\xD0\xB8\xD1\x81\xD0\xBB\xD0\xBE\r\n"
                                     "1\tend of text\tSchl\xC3\xBCsselwort\t\xD0\xB8\xD0\xBC\xD1\x8F\r"
                                     "2\ta\tb\tc");
    EXPECT_EQ(t.english, (std::vector<std::string>{"number", "end of text", "a"}));
    // The two UTF-8 bytes C3 BC become the single byte FC; the Russian column likewise shrinks to
    // one byte per letter.
    EXPECT_EQ(t.german, (std::vector<std::string>{"Zahl", "Schl\xFCsselwort", "b"}));
    EXPECT_EQ(t.russian, (std::vector<std::string>{"\xF7\xE8\xF1\xEB\xEE", "\xE8\xEC\xFF", "c"}));
}

TEST(SymbolTable, RejectsMalformedRowsWithTheirLine)
{
    struct Case {
        const char* tsv;
        int line;
    } cases[] = {
        {"0\ta\tb\n", 1},                        // three fields
        {"0\ta\tb\tc\td\n", 1},                  // five fields
        {"0\ta\tb\tc\n2\ta\tb\tc\n", 2},         // a gap
        {"1\ta\tb\tc\n", 1},                     // not starting at 0
        {"0\ta\tb\tc\n0\ta\tb\tc\n", 2},         // a duplicate
        {"x\ta\tb\tc\n", 1},                     // no number
        {"#\n0\t\tb\tc\n", 2},                   // empty English name
        {"0\ta\t\xD0\xB8\tc\n", 1},              // Cyrillic in the German column
        {"0\ta\tb\t\xC3\xBC\n", 1},              // u-umlaut is not in Windows-1251
        {"0\ta\xFF\tb\tc\n", 1},                 // not UTF-8
    };
    for (const auto& c : cases) {
        try {
            ParseSymbolTable(c.tsv);
            // Reached only when the parser accepts the row. An exception of another type leaves
            // the loop and fails the whole test.
            ADD_FAILURE() << c.tsv;
        } catch (const SymbolTableError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.tsv << ": " << e.what();
        }
    }
}

TEST(SymbolTable, FilesAreCompressedCrLfLines)
{
    std::string text;
    // An empty name must still give its own empty line; otherwise the names after it would move up
    // by one.
    kv::DecompressText(SymbolFileBytes({"a", "", "b c"}), nullptr, text);
    EXPECT_EQ(text, "a\r\n\r\nb c\r\n");
}

TEST(SymbolTable, TheProjectTableIsValid)
{
    // Three steps up from this source file lead through tests/grammar and tests to the project
    // root. A relative __FILE__ works only from a matching working directory.
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream f(root / "grammar" / "symbols.tsv", std::ios::binary);
    ASSERT_TRUE(f);
    std::ostringstream s;
    s << f.rdbuf();
    SymbolTable t = ParseSymbolTable(s.str());
    // Must be an ASSERT: the checks below index the first three names directly.
    ASSERT_GT(t.english.size(), 10u);
    EXPECT_EQ(t.english[0], "number");
    EXPECT_EQ(t.english[1], "name");
    EXPECT_EQ(t.english[2], "string");
}
