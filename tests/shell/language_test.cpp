// The UI text table in three languages, the language switch and the
// localized symbol-name files.
#include <gtest/gtest.h>

#include <set>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrors.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/TempDir.h"

using namespace kv;
using kvtest::TempDir;

namespace {

// Records message boxes instead of writing them to standard error.
class TRecordingPlatform : public TPlatform {
public:
    // The second argument is dropped, so the tests compare message texts only.
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Each test starts from a reset context with an empty name list and a platform that records
// messages. Loading a language changes global state, so TearDown puts back by hand the values that
// a later test expects at its start.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kv().Reset();
        // LoadLanguageStrings looks for the symbol-name file in this folder, so it must be set
        // before a test switches languages.
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Kv().SymbolNames.clear();
        SetPlatform(&platform);
    }
    void TearDown() override
    {
        // The platform is a member of the fixture and dies with it, so the global pointer has to
        // let go of it here.
        SetPlatform(nullptr);
        Kv().ProgramDir.clear();
        Kv().SymbolNames.clear();
        Kv().UiTextLanguage = 0;
        // The switching test expects 238 before its first load, so a value left over from an
        // earlier test would make it fail.
        Kv().UiCharset = 238;
        Kv().Reset();
    }
    TRecordingPlatform platform;
};

// One row of reference texts. The English text is compared for each row, while a null Russian or
// German text means that this column is not checked.
struct TSample {
    TUiText id;
    const char* en;
    // Bytes are written as hex escapes so that the test does not depend on the encoding of the
    // source file. A literal is split where the next letter is itself a hex digit, as in "\xD6"
    // "ffne", because the escape would otherwise swallow the f's.
    const char* ru; // Windows-1251
    const char* de; // Windows-1252
};

// Hand-encoded single-byte references.
const TSample kSamples[] = {
    {TUiText::PlayerTitle, "KIVREL player",
     "\xCF\xF0\xEE\xE8\xE3\xF0\xFB\xE2\xE0\xF2\xE5\xEB\xFC KIVREL", "KIVREL-Player"},
    {TUiText::MenuOpen, "&Open ...",
     "&\xC7\xE0\xEF\xF3\xF1\xF2\xE8\xF2\xFC \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5 ...", nullptr},
    {TUiText::MenuRussian, "\xD0\xF3&\xF1\xF1\xEA\xE8\xE9", "\xD0\xF3&\xF1\xF1\xEA\xE8\xE9",
     "\xD0\xF3&\xF1\xF1\xEA\xE8\xE9"},
    {TUiText::MenuEnglish, "&English", "&English", "&English"},
    {TUiText::OpenFilter, "KIVREL (.kvx)|*.kvx", "KIVREL (.kvx)|*.kvx", "KIVREL (.kvx)|*.kvx"},
    {TUiText::OpenFileTitle, "Open file:", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC \xF4\xE0\xE9\xEB:", "\xD6" "ffne Datei:"},
    {TUiText::PopupClose, "Close", "\xC2\xFB\xF5\xEE\xE4", "Schlie\xDF" "en"},
    {TUiText::GraphClose, "Close", "\xC7\xE0\xEA\xF0\xFB\xF2\xFC", "Schlie\xDF" "en"},
    {TUiText::GraphBlackWhite, "Black&&white", nullptr, "Schwarz/Wei\xDF"},
    {TUiText::LockWarning, "Warning", "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5!", nullptr},
    {TUiText::AxesCaption, "Options", nullptr, "Optionen"},
    {TUiText::AxesOk, "OK", "\xCE\xCA", "OK"},
    {TUiText::GridXYZero, "X&Y zero", nullptr, "Beide"},
    {TUiText::SizeHeight, "Height =", "\xC2\xFB\xF1\xEE\xF2\xE0 =", "H\xF6he ="},
    {TUiText::EditSelectAll, "&Select All", "\xC2&\xFB\xE4\xE5\xEB\xE8\xF2\xFC \xE2\xF1\xB8",
     "&Alles ausw\xE4hlen"},
    {TUiText::MsgInvalidSymbol, "Invalid symbol",
     "\xCD\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9 \xF1\xE8\xEC\xE2\xEE\xEB", "Ung\xFCltiges Zeichen"},
    {TUiText::MsgDividingByZero, "Dividing by zero", "\xC4\xE5\xEB\xE5\xED\xE8\xE5 \xED\xE0 \xED\xEE\xEB\xFC",
     "Division durch Null"},
    {TUiText::MsgBadConvergence, "Bad seequence convergence", nullptr, "Zu langsame Konvergenz"},
    {TUiText::MsgInvalidArgumentName, "Invalid argument name", nullptr, "Ung\xFCltiges Argument-Name"},
    {TUiText::MsgCantOpenFile, "Can't open file",
     "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xEE\xF2\xEA\xF0\xFB\xF2\xFC \xF4\xE0\xE9\xEB",
     "Datei \xF6" "ffnen nicht m\xF6glich"},
    {TUiText::MsgFloatOverflow, "Floating point overflow", nullptr, "Floating point overflow"},
    {TUiText::MsgTimes, " times", " \xF0\xE0\xE7", " Mal aufgerufen"},
    {TUiText::MsgErrorWord, "ERROR", "\xCE\xD8\xC8\xC1\xCA\xC0", "FEHLER"},
    {TUiText::GrammarCantOpen, "Can't open file", nullptr, "Datei kann nicht ge\xF6" "ffnet werden"},
};

} // namespace

TEST_F(LanguageTest, SampleTextsInAllThreeLanguages)
{
    for (const auto& s : kSamples) {
        const char* name = UiTextName(s.id);
        EXPECT_EQ(UiTextIn(s.id, kLangEnglish), s.en) << name;
        if (s.ru) {
            EXPECT_EQ(UiTextIn(s.id, kLangRussian), s.ru) << name;
        }
        if (s.de) {
            EXPECT_EQ(UiTextIn(s.id, kLangGerman), s.de) << name;
        }
    }
}

TEST_F(LanguageTest, EveryEntryHasATextInEveryLanguageAndItsCodePage)
{
    // A lower bound for the table's size, so that the loop below cannot pass by running over an
    // empty or shortened table.
    ASSERT_GT(kUiTextCount, 190);
    std::set<std::string> names;
    for (int i = 0; i < kUiTextCount; ++i) {
        const auto id = static_cast<TUiText>(i);
        // insert() reports false in its second member when the name is already in the set, so this
        // finds two entries that share a name.
        EXPECT_TRUE(names.insert(UiTextName(id)).second) << UiTextName(id);
        for (int lang = 0; lang < 3; ++lang) {
            const std::string& t = UiTextIn(id, lang);
            EXPECT_FALSE(t.empty()) << UiTextName(id) << " " << lang;
            // Every byte is a character of the code page of that column (the
            // Cyrillic language item is Windows-1251 in every column).
            const CodePage cp = (lang == kLangRussian || id == TUiText::MenuRussian)
                                    ? CodePage::Windows1251
                                    : CodePage::Windows1252;
            // The bytes must be unsigned: as a signed char, 0xCF would be negative, fall below
            // 0x80 and be skipped with all the other non-ASCII bytes.
            for (unsigned char c : t) {
                if (c < 0x80) continue;
                // The byte is taken to Unicode and back. A negative result means that the code
                // page has no byte for that character.
                EXPECT_GE(UnicodeToAnsiChar(AnsiCharToUnicode(c, cp), cp), 0) << UiTextName(id);
                // 0x80 to 0x9F are control codes in Unicode. A byte that maps there is no
                // printable character, even if the way back succeeds, so this case needs its own
                // check.
                EXPECT_FALSE(AnsiCharToUnicode(c, cp) >= 0x80 && AnsiCharToUnicode(c, cp) < 0xA0)
                    << UiTextName(id) << " byte " << int(c);
            }
        }
    }
    // Out of range: empty or English.
    EXPECT_EQ(UiTextIn(TUiText::Count, 0), "");
    // The entry exists but language 7 does not, so the English text is the fallback.
    EXPECT_EQ(UiTextIn(TUiText::PlayerTitle, 7), "KIVREL player");
}

TEST_F(LanguageTest, StartupFailureTextIsGermanInTheEnglishTable)
{
    const std::string& en = UiTextIn(TUiText::StartupFailure, kLangEnglish);
    EXPECT_EQ(en, UiTextIn(TUiText::StartupFailure, kLangGerman));
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(en.rfind("Es gibt drei m\xF6gliche Ursachen f\xFCr diesen Fehler.\n\n1. ", 0), 0u);
    EXPECT_NE(en.find("\n Benutzen Sie die passende Datei \"Kivrel.syn\"."), std::string::npos);
    EXPECT_EQ(SplitLines(en).size(), 9u);
    const std::string& ru = UiTextIn(TUiText::StartupFailure, kLangRussian);
    EXPECT_EQ(ru.rfind("\xC2\xEE\xE7\xEC\xEE\xE6\xED\xFB \xF2\xF0\xE8", 0), 0u); // "Возможны три"
    EXPECT_EQ(SplitLines(ru).size(), 9u);
}

TEST_F(LanguageTest, ErrorCodesFindTheirTexts)
{
    // Two texts belong to this code, and comparing vectors also fixes their order: the first part
    // of the message, then the second.
    EXPECT_EQ(UiTextsOfErrorCode(18),
              (std::vector<TUiText>{TUiText::MsgParameterMustBeIn, TUiText::MsgButIsEqualTo}));
    EXPECT_EQ(UiTextsOfErrorCode(16), (std::vector<TUiText>{TUiText::MsgDividingByZero}));
    EXPECT_EQ(UiTextsOfErrorCode(169),
              (std::vector<TUiText>{TUiText::MsgOldFieldHyperlink}));
    EXPECT_TRUE(UiTextsOfErrorCode(19).empty()); // a fixed English message
    EXPECT_TRUE(UiTextsOfErrorCode(0).empty());
    // Every code that the message catalogue builds from UI texts has one.
    for (int code : {2, 6, 8, 10, 11, 12, 14, 15, 16, 17, 18, 21, 23, 25, 33, 36, 37, 38, 39, 42, 43, 49,
                     53, 54, 57, 59, 64, 65, 66, 67, 73, 75, 76, 82, 85, 88, 89, 95, 96, 99, 101, 102, 104,
                     106, 108, 112, 114, 119, 120, 121, 122, 124, 125, 126, 127, 129, 130, 131, 132, 133,
                     134, 135, 136, 137, 139, 140, 141, 142, 143, 144, 145, 146, 149, 150, 151, 153, 154,
                     155, 156, 157, 158, 159, 161, 162, 163, 165, 166, 167, 168, 169, 170, 171, 172, 173,
                     174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190})
        EXPECT_FALSE(UiTextsOfErrorCode(code).empty()) << code;
}

TEST_F(LanguageTest, LanguageNamesCharsetsAndFiles)
{
    EXPECT_EQ(LanguageName(0), "English");
    EXPECT_EQ(LanguageName(1), "Russian");
    EXPECT_EQ(LanguageName(2), "German");
    EXPECT_EQ(LanguageName(3), "");
    // English and Russian share one charset number, so after a switch between these two the
    // charset cannot show which is loaded. The switching test therefore compares a menu text and a
    // symbol name as well.
    EXPECT_EQ(UiCharsetOf(0), 204);
    EXPECT_EQ(UiCharsetOf(1), 204);
    EXPECT_EQ(UiCharsetOf(2), 238);
    EXPECT_EQ(SymbolFileName(0), "Kivrel.synEN");
    EXPECT_EQ(SymbolFileName(1), "Kivrel.synRU");
    EXPECT_EQ(SymbolFileName(2), "Kivrel.synDE");
}

TEST_F(LanguageTest, SwitchingLanguagesFollowsEverySwitch)
{
    EXPECT_EQ(Kv().UiCharset, 238); // before the first load
    EXPECT_EQ(UiText(TUiText::MenuFile), "&File");

    // German comes first although it leaves the charset at its starting value of 238. The switch
    // to English after it is then the first step that has to change the number, and it also proves
    // that German texts are replaced again.
    ASSERT_TRUE(LoadLanguageStrings(kLangGerman));
    EXPECT_EQ(Kv().UiCharset, 238);
    EXPECT_EQ(UiText(TUiText::MenuFile), "&Datei");
    // This guards the access to element 0 here and shows that the switch loaded the symbol names
    // too.
    ASSERT_FALSE(Kv().SymbolNames.empty());
    EXPECT_EQ(Kv().SymbolNames[0], "Zahl");
    // The heading and the reason both follow the loaded language. The line ends are LF CR, in this
    // order, and the comparison is exact.
    EXPECT_EQ(GrammarOpenFailureText(), "  Kritischer Fehler!!!\n\r\n\rDatei kann nicht ge\xF6" "ffnet werden");

    ASSERT_TRUE(LoadLanguageStrings(kLangEnglish));
    EXPECT_EQ(Kv().UiCharset, 204);
    EXPECT_EQ(UiText(TUiText::MenuFile), "&File");
    EXPECT_EQ(Kv().SymbolNames[0], "number");
    EXPECT_EQ(GrammarOpenFailureText(), "  Critical error!!!\n\r\n\rCan't open file");

    ASSERT_TRUE(LoadLanguageStrings(kLangRussian));
    EXPECT_EQ(Kv().UiCharset, 204);
    EXPECT_EQ(UiText(TUiText::MenuFile), "&\xD4\xE0\xE9\xEB");
    EXPECT_EQ(Kv().SymbolNames[0], "\xF7\xE8\xF1\xEB\xEE"); // "число"

    // Unknown values change nothing.
    EXPECT_FALSE(LoadLanguageStrings(3));
    // A rejected number leaves charset and texts as the Russian load set them, which the next two
    // checks confirm.
    EXPECT_FALSE(LoadLanguageStrings(-1));
    EXPECT_EQ(Kv().UiCharset, 204);
    EXPECT_EQ(UiText(TUiText::MenuFile), "&\xD4\xE0\xE9\xEB");
    // Neither the three good loads nor the two rejected numbers may show a message or leave an
    // error behind.
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(ErrorPending());
}

TEST_F(LanguageTest, TheBuiltSymbolFilesLoadWithTheSameNumberOfNames)
{
    const std::string bin = std::string(KV_BIN_DIR) + "/";
    std::vector<std::vector<std::string>> lists;
    // The order of this list decides the indexes used below: lists[0] is English, lists[1] German
    // and lists[2] Russian. These are not the language numbers, where Russian is 1 and German 2.
    for (const char* f : {"Kivrel.synEN", "Kivrel.synDE", "Kivrel.synRU"}) {
        ASSERT_TRUE(LoadSymbolNames(bin + f)) << f;
        // Each load replaces the global list, so a copy is kept for the comparison after the loop.
        lists.push_back(Kv().SymbolNames);
        // One zlib stream of CR LF lines.
        std::string text;
        DecompressText(ReadWholeFile(bin + f), nullptr, text);
        // With fewer than two characters, size() - 2 would wrap round to a huge position and
        // substr would throw.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        // The first LF must stand directly after the first CR. A text that starts a lone LF or CR
        // before its first pair fails here.
        EXPECT_EQ(text.find('\n'), text.find('\r') + 1);
    }
    // This protects the fixed indexes below and keeps three equally empty lists from passing as
    // equal.
    ASSERT_GT(lists[0].size(), 10u);
    // The names are reached by index, so a file with one line more or less would shift the names
    // behind it in that language.
    EXPECT_EQ(lists[0].size(), lists[1].size());
    EXPECT_EQ(lists[0].size(), lists[2].size());
    EXPECT_EQ(lists[0][1], "name");
    EXPECT_EQ(lists[1][2], "Zeichenkette");
    EXPECT_EQ(lists[2][3], "\xE2\xFB\xF0\xE0\xE6\xE5\xED\xE8\xE5"); // "выражение"
    for (const auto& l : lists)
        for (const auto& n : l) EXPECT_FALSE(n.empty());
}

TEST_F(LanguageTest, SymbolFilesSplitAtEveryLineEnd)
{
    // CR LF, a lone LF and a lone CR each end one name. A line end after the last name adds no
    // empty name, as the first two cases show, but an empty line in the middle stays as "" so that
    // the names after it keep their index.
    TempDir dir;
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"zero\r\none\r\ntwo\r\n", {"zero", "one", "two"}},
        {"zero\r\none\r\nlast", {"zero", "one", "last"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nc\r\n", {"a", "", "c"}},
    };
    for (const auto& c : cases) {
        // The loader expects compressed bytes, so each text is packed first. The same file is
        // overwritten for each case.
        WriteWholeFile(dir / "s.syn", CompressText(c.text));
        ASSERT_TRUE(LoadSymbolNames(dir / "s.syn")) << c.text;
        EXPECT_EQ(Kv().SymbolNames, c.names) << c.text;
    }
    // An empty text keeps the list.
    WriteWholeFile(dir / "s.syn", CompressText(""));
    // This relies on the last case of the loop: its three names are still loaded, and an empty
    // text counts as success without replacing them.
    EXPECT_TRUE(LoadSymbolNames(dir / "s.syn"));
    EXPECT_EQ(Kv().SymbolNames, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(LanguageTest, FailedLoadsKeepTheNamesShowOneMessageAndLeaveNoError)
{
    TempDir dir;
    // A known entry shows whether a failed load touched the list.
    Kv().SymbolNames = {"kept"};
    const std::string zip = CompressText("one\r\ntwo\r\n");
    // One byte more than the limit once unpacked, yet the file itself stays small because a run of
    // one letter compresses well. The limit therefore has to act on the unpacked size.
    const std::string bomb = CompressText(std::string(kSymbolFileLimit + 1, 'x'));
    // The rows fail at different stages: opening the file, starting to unpack, running out of
    // input, meeting spoilt data and passing the size limit. The damaged row keeps the first two
    // bytes, which are the zlib header, so that the fault lies behind it.
    struct Case {
        const char* file;
        std::string bytes; // written unless the file is to be missing
        bool write;
    } cases[] = {
        {"missing.syn", "", false},
        {"empty.syn", "", true},                         // decompression's failure callback: error 127
        {"plain.syn", "one\r\ntwo\r\n", true},           // not compressed
        {"truncated.syn", zip.substr(0, zip.size() / 2), true},
        {"damaged.syn", zip.substr(0, 2) + std::string(zip.size() - 2, '\x55'), true},
        {"bomb.syn", bomb, true},                        // inflates beyond the cap
    };
    // A folder has a name that can be found but no content to read as a file. It is tried after
    // the loop.
    std::filesystem::create_directory(dir / "folder.syn");
    for (const auto& c : cases) {
        if (c.write) WriteWholeFile(dir / c.file, c.bytes);
        // Clearing here makes the count of one message below hold for each case by itself.
        platform.messages.clear();
        EXPECT_FALSE(LoadSymbolNames(dir / c.file)) << c.file;
        EXPECT_EQ(Kv().SymbolNames, (std::vector<std::string>{"kept"})) << c.file;
        // The failure is reported through the message alone. An error left pending would be taken
        // for one of the next operation.
        EXPECT_FALSE(ErrorPending()) << c.file;
        EXPECT_EQ(Kv().Err.ErrorCode, 0) << c.file;
        ASSERT_EQ(platform.messages.size(), 1u) << c.file;
        EXPECT_EQ(platform.messages[0], "Can't open file " + (dir / c.file));
    }
    EXPECT_FALSE(LoadSymbolNames(dir / "folder.syn"));

    // The message is in the loaded language.
    LoadLanguageStrings(kLangGerman);
    // The list still holds messages from the steps before, so it is emptied to leave exactly the
    // one that is checked.
    platform.messages.clear();
    EXPECT_FALSE(LoadSymbolNames(dir / "missing.syn"));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], "Datei \xF6" "ffnen nicht m\xF6glich " + (dir / "missing.syn"));
}

TEST_F(LanguageTest, AnErrorPendingBeforeALoadStaysAsItWas)
{
    TempDir dir;
    WriteWholeFile(dir / "empty.syn", "");
    // Stands for an error that the user's program already has. The failed load below must clear
    // only its own error and keep this one's code, position and source.
    SetError("x := 1/0", 6, 16);
    EXPECT_FALSE(LoadSymbolNames(dir / "empty.syn"));
    EXPECT_TRUE(ErrorPending());
    EXPECT_EQ(Kv().Err.ErrorCode, 16);
    EXPECT_EQ(Kv().Err.ErrorPos, 6);
    EXPECT_EQ(Kv().Err.ErrorSource, "x := 1/0");
}

TEST_F(LanguageTest, AMissingSymbolFileBesideTheProgram)
{
    TempDir dir;
    // The new folder is empty, so the symbol-name file is sure to be missing while the built-in
    // texts remain available.
    Kv().ProgramDir = dir.Path() + "/";
    Kv().SymbolNames = {"kept"};
    // False reports only that the names could not be loaded. It does not mean that the language
    // stayed as it was.
    EXPECT_FALSE(LoadLanguageStrings(kLangRussian));
    // The texts and the charset are switched all the same.
    EXPECT_EQ(UiText(TUiText::MenuFile), "&\xD4\xE0\xE9\xEB");
    EXPECT_EQ(Kv().SymbolNames, (std::vector<std::string>{"kept"}));
    ASSERT_EQ(platform.messages.size(), 1u);
    // The message is already in Russian, which shows that the texts are switched before the
    // symbol-name file is tried.
    EXPECT_EQ(platform.messages[0], UiTextIn(TUiText::MsgCantOpenFile, kLangRussian) + " " +
                                        dir.Path() + "/Kivrel.synRU");
    EXPECT_FALSE(ErrorPending());
}
