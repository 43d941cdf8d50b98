// The error message catalogue in three UI languages and the display data of
// the two error windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrorMsg.h"
#include "core/parse/KExec.h"
#include "tests/support/TestGrammar.h"

using namespace kv;

namespace {

// UTF-8 text (Cyrillic, Latin-1 and ASCII only) to the single-byte code page
// of a UI language: Windows-1251 for Russian, Windows-1252 otherwise.
std::string Encode(const std::string& utf8, int language)
{
    // Works in two steps for each character: decode it into the code point cp, then map cp to one
    // byte. A character that cannot be mapped fails the test here, so a bad expectation is not
    // mistaken for a bad message.
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // The lead byte gives the upper five bits and the second byte the lower six. For ü, C3
            // BC gives (3 << 6) | 3C = FC in hex.
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        } else {
            ADD_FAILURE() << "unexpected UTF-8 in test text";
            // i was not moved past the byte, so going on would loop forever; the text converted so
            // far is returned.
            return out;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (language == 1 && cp >= 0x410 && cp <= 0x44F) {
            // The 64 letters from А (U+0410) to я (U+044F) form one run in the same order in both
            // sets, so an offset is enough: Д is U+0414 and becomes C4.
            out += static_cast<char>(0xC0 + (cp - 0x410));
        } else if (language == 1 && cp == 0x401) {
            // Ё and ё lie outside that run in Unicode and in Windows-1251 alike, so each has its
            // own branch.
            out += '\xA8';
        } else if (language == 1 && cp == 0x451) {
            out += '\xB8';
        } else if (language != 1 && cp >= 0xA0 && cp <= 0xFF) {
            // Windows-1252 agrees with Unicode from A0 to FF, so the code point is already the
            // byte. The range 80 to 9F differs and is left to the failure below.
            out += static_cast<char>(cp);
        } else {
            // The character is dropped and the loop goes on, so one run reports each unmapped
            // character of the text.
            ADD_FAILURE() << "character U+" << std::hex << cp << " not in the code page";
        }
    }
    return out;
}

// Clears the shared context before and after each test, because messages are built from its error
// fields and values left by one test would show up in the next. TearDown() also takes out the
// display handler and the platform, which tests here set to objects that live only as long as the
// test body.
class ErrorMsgTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override
    {
        Clear();
        SetErrorDisplayHandler(nullptr);
        SetPlatform(nullptr);
    }
    static void Clear()
    {
        Kv().Reset();
        // Set by hand, so that the fixture does not depend on Reset() touching the language. In
        // the tables below 0 is English, 1 Russian and 2 German.
        Kv().UiLanguage = 0;
    }
    // The state that the messages read.
    static void SetDetails()
    {
        // The three range values differ from each other, so a message that reads the wrong field
        // gives a visibly wrong text. Code 18 must show them as 1, 10 and 12, in that order.
        TErrorState& e = Kv().Err;
        e.ErrorName = "x";
        e.RangeLow = 1.0L;
        e.RangeHigh = 10.0L;
        e.RangeValue = 12.0L;
        e.UserErrorMessage = "stopped by the user's check";
        // Code 107 takes its whole text from the parse record, not from the error state, while
        // code 152 takes its text from UserErrorMessage above.
        LastParseRecord().message = "Error: broken";
    }
    static std::string In(int language, int code)
    {
        // The language stays selected after the call. The result comes in the single-byte code
        // page of that language, so it can be compared only with encoded text.
        Kv().UiLanguage = language;
        return ErrorMessage(code);
    }
};

// One error code with its expected texts, kept in UTF-8 and encoded only when compared. A null
// translation differs from an empty string: null stands for the English wording, while "" in the
// English column means that the code has no message at all.
struct MessageCase {
    int code;
    const char* en;
    const char* ru; // nullptr: the English text
    const char* de; // nullptr: the English text
};

// Error name "x", range 1, 10, 12 (SetDetails).
const MessageCase kMessages[] = {
    // Texts of the UI table.
    {2, "Invalid symbol", "Неправильный символ", "Ungültiges Zeichen"},
    {11, "Break error: Cycle not found.", "Ошибка оператора Break: Цикл не найден.",
     "Break-Fehler: Schleife nicht gefunden."},
    {16, "Dividing by zero", "Деление на ноль", "Division durch Null"},
    {33, "Bad seequence convergence", "Плохая сходимость последовательности", "Zu langsame Konvergenz"},
    {36, "Calculations terminated", "Вычисления прерваны", "Berechnungen abgebrochen"},
    {39, "Invalid type of parameter", "Неправильный параметр", "Ungültiger Parametertyp"},
    {49, "Expected \";\" or end of text", "Ожидается \";\" или конец текста",
     "Semikolon (\";\") oder Textende erwartet"},
    {85, "This form is already opened", "Эта форма уже открыта", "Dieses Fenster ist bereits geöffnet."},
    {88, "Invalid floating point operation", "Ошибка при операции с плавающей точкой",
     "Ungültige Gleitkomma-Operation"},
    {89, "Floating point overflow", "Переполнение при операции с плавающей точкой", nullptr},
    {119, "Invalid matrix size", "Неправильный размер матрицы", "Ungültige Matrixgröße"},
    {122, "Low bound exceeds high bound", "Нижняя граница превышает верхнюю границу",
     "Untere Schranke überschreitet obere"},
    {127, "The string is not compressed", "Строка не сжата", "Die Zeichenkette ist nicht komprimiert."},
    {141, "Expected \",\"", "Ожидается \",\"", "Komma \",\" erwartet"},
    {175, "Expected toolbar name", "Ожидается имя toolbar", "Name für toolbar erwartet"},
    {177, "Expected form name", "Ожидается имя формы", "Name für Fenster erwartet"},
    {186, "Expected ToolBar name", "Ожидается имя ToolBar", "Name für ToolBar erwartet"},
    {188, "Expected MenuItem name", "Ожидается имя MenuItem", "Name für MenuItem erwartet"},
    // UI texts with an English wording only.
    {14, "Function undefined with this argument", nullptr, nullptr},
    {125, "This operation is not allowed in variable definition", nullptr, nullptr},
    {150, "Name \"i\" reserved for imaginary unit.\r\nDuplicate name.", nullptr, nullptr},
    {163, "NNLS stop with error: 'Iteration count is exceeded'", nullptr, nullptr},
    {190, "Error in WWW document parameter setting ", nullptr, nullptr},
    // Fixed English texts.
    {3, "This command was not run", nullptr, nullptr},
    {19, "Power base <= 0", nullptr, nullptr},
    {40, "Invalid file extention", nullptr, nullptr},
    {61, "Expected \"save\" or \"open\"", nullptr, nullptr},
    {86, "Expected '\"'", nullptr, nullptr},
    {103, "Internal error. Incorrect KIVREL syntax.", nullptr, nullptr},
    {160, "Too small length of array", nullptr, nullptr},
    // With the error name.
    {6, "Duplicate name: \"x\"", "Повторяющееся имя: \"x\"", "Doppelter Name: \"x\""},
    {8, "Unknown name : x", "Неизвестное имя : x", "Unbekannter Name : x"},
    {34, "Invalid symbolx", nullptr, nullptr},
    {41, "File x reading error", nullptr, nullptr},
    {52, "\"x\" may be used only for function definition", nullptr, nullptr},
    {54, "Can't delete directory: x", "Невозможно удалить папку: x", "Verzeichnis löschen nicht möglich: x"},
    {69, "The name \"x\" is already used", nullptr, nullptr},
    {71, "Invalid drive x:", nullptr, nullptr},
    {83, "Can't use together  \"x\"", nullptr, nullptr},
    {104, "Attempt to delete running command \"x\"", nullptr, nullptr},
    {106, "Can't execute file \"x\"", "Невозможно исполнить файл \"x\"", "Datei ausführen nicht möglich \"x\""},
    {137, "Impossible use x", "Невозможно использовать x", "Unmögliche Operation x"},
    {146, "Type of enumeration variable \"x\" was deleted", "Тип перечисление переменной \"x\" был удалён",
     "Typ der enumeration-Variable \"x\" wurde gelöscht"},
    {154, "ERROR: x", "ОШИБКА: x", "FEHLER: x"},
    {157, "Error writing file: x", "Ошибка записи файла: x", "Fehler beim Schreiben der Datei: x"},
    {165, "Detected old field \"x\" in CheckBox. Use of this field is not possible.",
     "Обнаруженно устаревшее поле \"x\" in CheckBox. Use of this field is not possible.",
     "Altes Feld \"x\" in CheckBox. Use of this field is not possible."},
    {169, "Detected old field \"x\" in Hyperlink. Use of this field is not possible.",
     "Обнаруженно устаревшее поле \"x\" in Hyperlink. Use of this field is not possible.",
     "Altes Feld \"x\" in Hyperlink. Use of this field is not possible."},
    // With numbers from the range fields.
    {18, "Parameter must be in [ 1 .. 10 ], but is equal to 12",
     "Параметр должен быть в пределах [ 1 .. 10 ], но равен 12",
     "Parameter muss aus  [ 1 .. 10 ], sein, ist aber 12"},
    {22, "Warning : 1 unknown names:", nullptr, nullptr},
    {80, "Expected a function of 1 parameters", nullptr, nullptr},
    {102, "Function or command is called through itself more then  1 times",
     "Function or command is called through itself more then  1 раз",
     "Function or command is called through itself more then  1 Mal aufgerufen"},
    {191, "This operation is not allowed for an application from the web", nullptr, nullptr},
    // From other parts of the state.
    {107, "Error: broken", nullptr, nullptr},
    {152, "stopped by the user's check", nullptr, nullptr},
    // Codes without a message.
    {0, "", nullptr, nullptr},
    {1, "", nullptr, nullptr},
    {56, "", nullptr, nullptr},
    {98, "", nullptr, nullptr},
    {138, "", nullptr, nullptr},
    {147, "", nullptr, nullptr},
    {148, "", nullptr, nullptr},
    {164, "", nullptr, nullptr},
    {192, "", nullptr, nullptr},
    {253, "", nullptr, nullptr},
    {255, "", nullptr, nullptr},
    {-1, "", nullptr, nullptr},
    {100000, "", nullptr, nullptr},
};

TEST_F(ErrorMsgTest, CatalogueInThreeLanguages)
{
    SetDetails();
    for (const auto& c : kMessages) {
        // A missing translation is replaced before encoding, so the fallback itself is tested.
        // Code 89 has a Russian text but no German one, and language 2 must therefore give the
        // English wording.
        const char* texts[3] = {c.en, c.ru ? c.ru : c.en, c.de ? c.de : c.en};
        for (int lang = 0; lang < 3; ++lang)
            EXPECT_EQ(In(lang, c.code), Encode(texts[lang], lang)) << "code " << c.code << ", language " << lang;
    }
}

TEST_F(ErrorMsgTest, SingleByteCodePages)
{
    // Spot checks of the bytes themselves.
    EXPECT_EQ(In(1, 16), "\xC4\xE5\xEB\xE5\xED\xE8\xE5 \xED\xE0 \xED\xEE\xEB\xFC");
    // The expected text is written as bytes and does not pass through Encode(), so a mistake in
    // that helper cannot hide the same mistake in the catalogue.
    EXPECT_EQ(In(2, 2), "Ung\xFCltiges Zeichen");
    // With one byte per character, the last 10 bytes are the last 10 characters. The text holds ё,
    // which is B8 and lies outside the main run of letters.
    const std::string m = In(1, 146);
    EXPECT_EQ(m.substr(m.size() - 10), "\xE1\xFB\xEB \xF3\xE4\xE0\xEB\xB8\xED"); // "... был удалён"
}

TEST_F(ErrorMsgTest, UnknownLanguageFallsBackToEnglish)
{
    // Covers a number past the last language and a negative one; neither may be used to pick a
    // translation.
    EXPECT_EQ(In(7, 16), "Dividing by zero");
    EXPECT_EQ(In(-1, 36), "Calculations terminated");
}

TEST_F(ErrorMsgTest, RangeNumbersUseTheNumberText)
{
    TErrorState& e = Kv().Err;
    // Whole values print without a decimal part and fractions keep their leading zero: 3.0 becomes
    // 3 and 0.25 stays 0.25.
    e.RangeLow = -0.5L;
    e.RangeHigh = 0.25L;
    e.RangeValue = 3.0L;
    EXPECT_EQ(In(0, 18), "Parameter must be in [ -0.5 .. 0.25 ], but is equal to 3");
    e.RangeLow = 100.0L;
    // Codes 22, 80 and 102 take their number from RangeLow alone, so the high bound and the value
    // left from above play no part.
    EXPECT_EQ(In(0, 22), "Warning : 100 unknown names:");
    EXPECT_EQ(In(0, 80), "Expected a function of 100 parameters");
    // 102 keeps the blank of the sign position; a negative count has none.
    EXPECT_EQ(In(0, 102), "Function or command is called through itself more then  100 times");
    e.RangeLow = -3.0L;
    EXPECT_EQ(In(0, 102), "Function or command is called through itself more then -3 times");
}

TEST_F(ErrorMsgTest, OutParameterForm)
{
    // Starts non-empty, so the test can tell replacing from appending. Code 56 has no message and
    // must still empty the string, or the caller would show the text of the error before it.
    std::string text = "old";
    ErrorMessage(16, text);
    EXPECT_EQ(text, "Dividing by zero");
    ErrorMessage(56, text);
    EXPECT_EQ(text, "");
}

// ------------------------------------------------------------ syntax window --

void SetExpectedOfParse(const std::vector<std::string>& items)
{
    // Keeps the count equal to the length of the list, as the display reads only the counted
    // entries. Tests that need the two to disagree set the fields themselves.
    LastParseRecord().expected = items;
    LastParseRecord().count = static_cast<int>(items.size());
}

TEST_F(ErrorMsgTest, SyntaxErrorListsExpectedItemsSortedOnce)
{
    // Six entries with two duplicates come down to four. Case is ignored in the order, so Else
    // falls between begin and then, and the quote character sorts before letters.
    SetExpectedOfParse({"then", "\"(\"", "begin", "then", "Else", "begin"});
    // SetError() takes the text, a position counted from 1 and the code. Position 6 is the t of
    // "th"; SelStart counts from 0, so it becomes 5.
    SetError("if x th", 6, 1);
    const TErrorDisplay d = BuildErrorDisplay(1);
    EXPECT_EQ(d.Window, TErrorWindow::Syntax);
    EXPECT_EQ(d.Code, 1);
    EXPECT_EQ(d.Caption, "Error");
    EXPECT_EQ(d.TitleLine, "Error: Invalid symbol");
    EXPECT_EQ(d.Heading, "Expected one of the following:");
    EXPECT_EQ(d.ExpectedItems, std::vector<std::string>({"\"(\"", "begin", "Else", "then"}));
    EXPECT_EQ(d.Source, "if x th");
    EXPECT_EQ(d.SelStart, 5);
    EXPECT_EQ(d.SelLength, 1);
    // The message field belongs to the run-time window and stays empty here; RunTimeErrorDisplay
    // checks the reverse for the title, heading and items.
    EXPECT_TRUE(d.Message.empty());
}

TEST_F(ErrorMsgTest, SyntaxErrorUsesOnlyTheCountedItems)
{
    LastParseRecord().expected = {"b", "a", "c"};
    // The count decides, not the length of the list: c is cut off before sorting, which leaves b
    // and a.
    LastParseRecord().count = 2;
    SetError("?", 1, 1);
    EXPECT_EQ(BuildErrorDisplay(1).ExpectedItems, std::vector<std::string>({"a", "b"}));
    LastParseRecord().count = 99; // never past the list
    EXPECT_EQ(BuildErrorDisplay(1).ExpectedItems, std::vector<std::string>({"a", "b", "c"}));
    // A negative count is read as no items.
    LastParseRecord().count = -1;
    EXPECT_TRUE(BuildErrorDisplay(1).ExpectedItems.empty());
}

TEST_F(ErrorMsgTest, SyntaxErrorAtTheEndOfTheText)
{
    SetExpectedOfParse({"number", "number"});
    // The text has 4 characters, so position 5 is just past its end. No symbol can be blamed
    // there, so the title changes, and a blank is added to the displayed source to give the
    // selection a character to cover.
    SetError("x :=", 5, 1);
    TErrorDisplay d = BuildErrorDisplay(1);
    EXPECT_EQ(d.TitleLine, "Error: Error");
    // The heading follows the number of items left after duplicates are merged: two entries
    // "number" make one item, hence the singular form.
    EXPECT_EQ(d.Heading, "Expected:");
    EXPECT_EQ(d.ExpectedItems, std::vector<std::string>({"number"}));
    EXPECT_EQ(d.Source, "x := ");
    EXPECT_EQ(d.SelStart, 4);
    EXPECT_EQ(d.SelLength, 1);

    // Far beyond the end: still one blank, and it is the selected character.
    SetError("x :=", 40, 1);
    d = BuildErrorDisplay(1);
    EXPECT_EQ(d.TitleLine, "Error: Error");
    EXPECT_EQ(d.Source, "x := ");
    EXPECT_EQ(d.SelStart, 4);

    // An empty text.
    SetError("", 1, 1);
    d = BuildErrorDisplay(1);
    EXPECT_EQ(d.Source, " ");
    // Position 1 is already past the end of an empty text, so the added blank is the whole source
    // and is selected at offset 0.
    EXPECT_EQ(d.SelStart, 0);
    EXPECT_EQ(d.SelLength, 1);

    // On the last character is not beyond the end.
    SetError("x :=", 4, 1);
    d = BuildErrorDisplay(1);
    EXPECT_EQ(d.TitleLine, "Error: Invalid symbol");
    EXPECT_EQ(d.Source, "x :=");
    EXPECT_EQ(d.SelStart, 3);
}

TEST_F(ErrorMsgTest, MissingKeywordListsExpectedWords)
{
    SetExpectedWords({"Red", "green", "Blue", "green", "red"});
    // Code 253 has no text in the catalogue, yet it gets the syntax window with the same title as
    // code 1. Position 6 is the P of Purple, which gives SelStart 5.
    SetError("c := Purple", 6, 253);
    TErrorDisplay d = BuildErrorDisplay(253);
    EXPECT_EQ(d.Window, TErrorWindow::Syntax);
    EXPECT_EQ(d.TitleLine, "Error: Invalid symbol");
    EXPECT_EQ(d.Heading, "Expected one of the following:");
    // Letters compare without case; texts that differ only in case both stay.
    EXPECT_EQ(d.ExpectedItems, std::vector<std::string>({"Blue", "green", "Red", "red"}));
    EXPECT_EQ(d.SelStart, 5);

    // The error set above stays in force, so only the words change and the display is built again
    // from the same text and position.
    SetExpectedWords({"On", "On"});
    d = BuildErrorDisplay(253);
    EXPECT_EQ(d.ExpectedItems, std::vector<std::string>({"On"}));
    EXPECT_EQ(d.Heading, "Expected:");

    // No words at all: the plural heading over an empty list.
    SetExpectedWords({});
    d = BuildErrorDisplay(253);
    EXPECT_TRUE(d.ExpectedItems.empty());
    EXPECT_EQ(d.Heading, "Expected one of the following:");
}

// The place of "_" shows which way letters are folded. As an upper-case letter z is 5A in hex and
// sorts before "_" at 5F; folded to lower case, the letters would all come after it. If bytes were
// compared as signed values, the Cyrillic item would be negative and come first.
TEST_F(ErrorMsgTest, SortingFoldsAsciiCaseAndComparesUnsignedBytes)
{
    // Cyrillic bytes (192..255) sort after ASCII letters; shorter prefixes first.
    EXPECT_EQ(SortedUniqueItems({"\xE0\xE1", "z", "ab", "a", "\"x\"", "_"}),
              std::vector<std::string>({"\"x\"", "a", "ab", "z", "_", "\xE0\xE1"}));
}

// Runs on the grammar fixture, so the expected list comes from a parse that really failed and is
// not written into the parse record by hand.
class ErrorMsgParseTest : public kvtest::GrammarFixture {};

TEST_F(ErrorMsgParseTest, AfterARealParseThatExpectedTwoKeywords)
{
    // Z and A are both optional, so the parse can pass over them and fails at CheckNumber(), which
    // carries the name alpha as well. The display must still list alpha once, and before zeta
    // although Z is tried first.
    Load(R"g(
Z "zeta" = "z" ;
A "alpha" = "a" ;
start KExpression = [ Z ] [ A ] CheckNumber()@"alpha" ;
)g");
    int pos = 1;
    EXPECT_EQ(ParseSource(MakeSource("?"), pos, Kv().StartNode("KExpression")), nullptr);
    // Stops the test if the parse failed with some other code, since the list checked below
    // belongs to a syntax error.
    ASSERT_EQ(Kv().Err.ErrorCode, 1);
    const TErrorDisplay d = BuildErrorDisplay(1);
    EXPECT_EQ(d.ExpectedItems, std::vector<std::string>({"alpha", "zeta"}));
    EXPECT_EQ(d.Heading, "Expected one of the following:");
    EXPECT_EQ(d.Source, "?");
    EXPECT_EQ(d.SelStart, 0);
}

// ---------------------------------------------------------- run-time window --

TEST_F(ErrorMsgTest, RunTimeErrorDisplay)
{
    SetError("a := 1;\r\nb := 1/0", 16, 16);
    TErrorDisplay d = BuildErrorDisplay(16);
    EXPECT_EQ(d.Window, TErrorWindow::RunTime);
    EXPECT_EQ(d.Caption, "Error");
    EXPECT_EQ(d.Message, "Dividing by zero");
    EXPECT_EQ(d.MessageLines, std::vector<std::string>({"Dividing by zero"}));
    EXPECT_EQ(d.Source, "a := 1;\r\nb := 1/0");
    EXPECT_EQ(d.SelStart, 15);
    EXPECT_EQ(d.SelLength, 1);
    EXPECT_EQ(d.SelLine, 1);
    EXPECT_EQ(d.SelColumn, 6);
    EXPECT_TRUE(d.TitleLine.empty());
    EXPECT_TRUE(d.Heading.empty());
    EXPECT_TRUE(d.ExpectedItems.empty());

    // The message follows the UI language; the caption has one wording.
    Kv().UiLanguage = 2;
    d = BuildErrorDisplay(16);
    EXPECT_EQ(d.Message, "Division durch Null");
    EXPECT_EQ(d.Caption, "Error");
}

TEST_F(ErrorMsgTest, RunTimeMessageLinesAndPositionsOutsideTheText)
{
    // The message of code 153 has two lines; MessageLines must hold them separately and without
    // their line-end characters.
    SetError("x", 1, 153);
    TErrorDisplay d = BuildErrorDisplay(153);
    EXPECT_EQ(d.MessageLines, std::vector<std::string>(
                                  {"Name \"i\" reserved for imaginary unit.", "Expected name of defined element."}));

    SetError("abc", 9, 16); // beyond the end: nothing selected, text unchanged
    d = BuildErrorDisplay(16);
    // The syntax window adds a blank past the end, but this one shows the text as it is. Position
    // 9 is pulled back to offset 3, the end of the text, and nothing is selected.
    EXPECT_EQ(d.Source, "abc");
    EXPECT_EQ(d.SelStart, 3);
    EXPECT_EQ(d.SelLength, 0);

    // Position 0 lies before the first character. Subtracting 1 would give offset -1, so the
    // selection is held at 0 and left empty.
    SetError("abc", 0, 127);
    d = BuildErrorDisplay(127);
    EXPECT_EQ(d.SelStart, 0);
    EXPECT_EQ(d.SelLength, 0);

    // A code without a message still gets the run-time window.
    SetError("abc", 2, 56);
    d = BuildErrorDisplay(56);
    EXPECT_EQ(d.Window, TErrorWindow::RunTime);
    EXPECT_EQ(d.Message, "");
    // An empty message makes one empty line, not an empty list.
    EXPECT_EQ(d.MessageLines, std::vector<std::string>({""}));
}

TEST_F(ErrorMsgTest, LineAndColumnAcrossLineEnds)
{
    struct Case { const char* text; int pos; int line; int column; } cases[] = {
        {"ab\ncd", 4, 1, 0},
        {"ab\rcd", 5, 1, 1},
        {"ab\r\ncd", 5, 1, 0},
        {"ab\r\ncd", 4, 0, 3}, // on the LF of a CR LF: still the first line
        {"a\n\nb", 4, 2, 0},
    };
    for (const auto& c : cases) {
        SetError(c.text, c.pos, 16);
        const TErrorDisplay d = BuildErrorDisplay(16);
        EXPECT_EQ(d.SelLine, c.line) << c.pos;
        EXPECT_EQ(d.SelColumn, c.column) << c.pos;
    }
}

// -------------------------------------------------------------- ShowError --

class RecordingPlatform : public TPlatform {
public:
    // Stores the text and its caption under the same index instead of opening a window.
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        texts.push_back(text);
        captions.push_back(caption);
    }
    std::vector<std::string> texts, captions;
};

TEST_F(ErrorMsgTest, ShowErrorGoesToTheInstalledHandler)
{
    RecordingPlatform p;
    SetPlatform(&p);
    SetError("1/0", 2, 16);
    ShowError(16);
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.captions[0], "Error");
    // With no handler installed, ShowError() uses the platform's message box and puts the source
    // text under the message.
    EXPECT_EQ(p.texts[0], "Dividing by zero\n1/0");

    SetExpectedWords({"b", "a"});
    SetError("?", 1, 253);
    ShowError(253);
    ASSERT_EQ(p.texts.size(), 2u);
    // A syntax error is flattened into one text: the title, the source, the heading, then one
    // sorted item to a line.
    EXPECT_EQ(p.texts[1], "Error: Invalid symbol\n?\nExpected one of the following:\na\nb");

    std::vector<TErrorDisplay> shown;
    // The lambda holds a reference to the local list shown, so it must not stay installed after
    // this test; it is removed below and again in TearDown().
    SetErrorDisplayHandler([&](const TErrorDisplay& d) { shown.push_back(d); });
    ShowError(253);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].ExpectedItems, std::vector<std::string>({"a", "b"}));
    EXPECT_EQ(p.texts.size(), 2u); // the platform box was not used

    SetErrorDisplayHandler(nullptr);
    // The code comes from the argument, so 16 can be shown while the error state still holds 253.
    // A third text shows that a null handler brings the platform box back.
    ShowError(16);
    EXPECT_EQ(p.texts.size(), 3u);
}

} // namespace
