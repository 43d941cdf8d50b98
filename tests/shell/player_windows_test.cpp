// The player's Qt windows, headless (offscreen platform): the error windows'
// titles, lists and selected character, the lock window's stop, the main
// window's start choice, languages and busy state, and the exception guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <memory>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrorMsg.h"
#include "core/errors/KErrors.h"
#include "core/parse/KExec.h"
#include "core/KForms.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "shell/player/gui/KEditMenus.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KMainWindow.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/logic/KErrorLayout.h"
#include "shell/player/logic/KRunLoop.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

// Drives the player's Qt windows inside the test process: a test builds a window, clicks or emits
// signals, and reads the widgets back. One application object and one loaded grammar serve the
// whole suite, while SetUp and TearDown reset the shared context, language, dialog log and
// platform around each test. Errors travel from SetError or a failed run through BuildErrorDisplay
// into a window, or through ShowError into the dialog log. Main window tests replace the run
// loop's Load, HasStartCommand and Execute hooks to watch the start without a real application.
class WindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt chooses its platform when the application object is built, so this has to come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, so they must be as
        // long-lived as the object itself.
        static int argc = 1;
        static char name[] = "player_windows_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. The static is built once, even if the
        // suite is set up again, and is never deleted.
        static TKivrelApplication* app = new TKivrelApplication(argc, argv);
        (void)app;
        static bool grammar = StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn");
        ASSERT_TRUE(grammar);
    }
    void SetUp() override
    {
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Language(0);
        RecreateProject();
        Kv().Reset();
        // With this on, ShowError returns without a click, and what would have been shown is found
        // in DialogLog.
        SetAutoDialogs(true);
        DialogLog().clear();
        // Only the address of the fixture's member is handed over, so TearDown has to take it back
        // before the fixture is destroyed.
        SetPlatform(&platform);
        InstallErrorWindows();
    }
    void TearDown() override
    {
        SetErrorDisplayHandler({});
        SetPlatform(nullptr);
        // A test may have left ProgramDir on its temporary folder, so it is set to the build
        // folder before the strings are loaded again and is cleared only after that.
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Language(0);
        Kv().ProgramDir.clear();
        Kv().Reset();
    }
    static void Language(int l)
    {
        // The index and the loaded strings are separate state and have to change together.
        Kv().UiLanguage = l;
        LoadLanguageStrings(l);
    }
    TQtPlatform platform;
};

// ------------------------------------------------------ run-time window --

// The calculator line shows a value of any kind in its own form; an error
// goes to its window and leaves the last result.
TEST_F(WindowsTest, CalculatorLineShowsValuesOfEveryKind)
{
    // Provides a string, a boolean and a vector, so that the line below is tried with more than
    // numbers.
    DeclareText("s = 'ab'; b = true; z = <1, 2>");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    TK_player w({});
    QLineEdit* line = w.CalculatorLine()->lineEdit();
    // Emitting returnPressed stands for the Enter key. The slot runs before emit returns, so the
    // result can be read at once.
    auto calculate = [&](const char* text) {
        line->setText(QString::fromLatin1(text));
        emit line->returnPressed();
        return w.ResultField()->text().toStdString();
    };
    // A number that is not negative is shown with a leading blank, which is part of the expected
    // text.
    EXPECT_EQ(calculate("1 + 2"), " 3");
    EXPECT_EQ(calculate("s + 'c'"), "abc");
    EXPECT_EQ(calculate("b"), "true");
    EXPECT_EQ(calculate("<z * 2>"), "<2,4>");
    // Emptied here so that an entry found below can only come from the division by zero.
    DialogLog().clear();
    EXPECT_EQ(calculate("1/0"), "<2,4>");
    EXPECT_FALSE(DialogLog().empty());
}

TEST_F(WindowsTest, RunTimeErrorOnTheThirdLineSelectsTheFaultyCharacter)
{
    const std::string text = "sleep(0);\r\nsleep(0);\r\nsleep(1/0)";
    EXPECT_FALSE(ExecuteText(text));
    ASSERT_EQ(Kv().Err.ErrorCode, 16);
    // The display data is built from the stored error and then handed to the window, so the window
    // can be compared with d below.
    const TErrorDisplay d = BuildErrorDisplay(16);
    TFError w(d);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(w.MessageMemo()->toPlainText(), QStringLiteral("Dividing by zero"));
    const QTextCursor c = w.SourceMemo()->textCursor();
    EXPECT_EQ(c.block().blockNumber(), 2);
    EXPECT_EQ(w.SourceMemo()->document()->blockCount(), 3);
    // selectionStart counts from the start of the document, so the start of the block is taken off
    // to get a column. In "sleep(1/0)" the slash is at column 7, counted from 0.
    EXPECT_EQ(c.selectionStart() - c.block().position(), d.SelColumn);
    EXPECT_EQ(c.selectedText().size(), 1);
    EXPECT_EQ(c.selectedText(), QStringLiteral("/"));
    // The document joins its lines with a single line feed, so the carriage returns of the program
    // text are gone.
    EXPECT_EQ(w.SourceMemo()->toPlainText(), QStringLiteral("sleep(0);\nsleep(0);\nsleep(1/0)"));
    // The headless platform may not activate the window, and focus can be asked for only when it
    // did.
    EXPECT_TRUE(w.OkButton()->hasFocus() || !w.isActiveWindow());
    w.OkButton()->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowsTest, ADamagedApplicationFileIsNamedInTheSourceBox)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "bad.kvx") << "damaged";
    LoadApplicationForRun(dir / "bad.kvx");
    ASSERT_EQ(Kv().Err.ErrorCode, 73);
    TFError w(BuildErrorDisplay(73));
    EXPECT_EQ(w.MessageMemo()->toPlainText(), QStringLiteral("Input error"));
    // There is no program text to show for a file that did not load, so its path takes that place
    // and nothing is selected.
    EXPECT_EQ(w.SourceMemo()->toPlainText(), QString::fromStdString(dir / "bad.kvx"));
    EXPECT_TRUE(w.SourceMemo()->textCursor().selectedText().isEmpty());
}

TEST_F(WindowsTest, RunTimeErrorWindowSpeaksTheUiLanguage)
{
    Language(2);
    // The position counts from 1: in "x/0" position 2 is the slash.
    SetError("x/0", 2, 16);
    TFError w(BuildErrorDisplay(16));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fehler"));
    EXPECT_EQ(w.MessageMemo()->toPlainText(), QStringLiteral("Division durch Null"));
    Language(1);
    // The stored error is still the same; only the language changed, so a newly built window must
    // show the new texts.
    TFError r(BuildErrorDisplay(16));
    r.show();
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Ошибка"));
    EXPECT_EQ(r.MessageMemo()->toPlainText(), QStringLiteral("Деление на ноль"));
}

TEST_F(WindowsTest, RunTimeErrorOutsideTheTextSelectsNothing)
{
    // Position 9 lies beyond the three characters, which must give no selection rather than a
    // wrong one.
    SetError("abc", 9, 16);
    TFError w(BuildErrorDisplay(16));
    EXPECT_FALSE(w.SourceMemo()->textCursor().hasSelection());
}

// ---------------------------------------------------------- syntax window --

TEST_F(WindowsTest, SyntaxErrorListsExpectedWordsSortedOnce)
{
    // Position 22 counts both characters of each line break: two lines of 8 make 16, and the
    // question mark is the sixth character of the third line.
    SetError("x := 1\r\ny := 2\r\nif a ? b", 22, 253);
    // "then" is given twice and must appear once. The order is not plain byte order, which would
    // put "_if" before the lower-case words.
    SetExpectedWords({"then", "do", "then", "_if"});
    const TErrorDisplay d = BuildErrorDisplay(253);
    // The form is reached by reference and filled again further down, so Fill has to replace what
    // an earlier error left in it.
    TExpectedForm& f = ExpectedForm();
    f.Fill(d);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(f.TitleLabel()->text(), QStringLiteral("Error: Invalid symbol"));
    EXPECT_EQ(f.HeadingLabel()->text(), QStringLiteral("Expected one of the following:"));
    EXPECT_EQ(f.ExpectedMemo()->toPlainText(), QStringLiteral("do\nthen\n_if"));
    const QTextCursor c = f.SourceMemo()->textCursor();
    EXPECT_EQ(c.block().blockNumber(), 2);
    EXPECT_EQ(c.selectedText(), QStringLiteral("?"));
    f.OkButton()->click();
    EXPECT_FALSE(f.isVisible());

    SetExpectedWords({"then", "then"});
    f.Fill(BuildErrorDisplay(253));
    // The heading goes by the number of different words: two equal ones count as one and give the
    // singular form.
    EXPECT_EQ(f.HeadingLabel()->text(), QStringLiteral("Expected:"));
    EXPECT_EQ(f.ExpectedMemo()->toPlainText(), QStringLiteral("then"));
}

TEST_F(WindowsTest, ParseFailureAtTheEndPutsTheCaretOnAnAddedBlank)
{
    const std::string text = "sleep(0);\r\nsleep(0);\r\nsleep(";
    EXPECT_FALSE(ExecuteText(text));
    ASSERT_EQ(Kv().Err.ErrorCode, 1);
    // The parser ran out of text, so the error lies behind the last of the 28 characters, where
    // there is nothing to select.
    ASSERT_GT(Kv().Err.ErrorPos, static_cast<int>(text.size()));
    const TErrorDisplay d = BuildErrorDisplay(1);
    TExpectedForm& f = ExpectedForm();
    f.Fill(d);
    EXPECT_EQ(f.TitleLabel()->text(), QStringLiteral("Error: Error"));
    EXPECT_FALSE(f.ExpectedMemo()->toPlainText().isEmpty());
    const QTextCursor c = f.SourceMemo()->textCursor();
    EXPECT_EQ(c.block().blockNumber(), 2);
    EXPECT_EQ(c.selectedText(), QStringLiteral(" "));
    // The added blank gives the selection a character to stand on: "sleep(" is shown as "sleep( ".
    EXPECT_EQ(c.block().text(), QStringLiteral("sleep( "));
}

TEST_F(WindowsTest, ShowErrorReachesTheWindows)
{
    // The code picks the window: 16 goes to the run-time error window and 253 to the syntax
    // window.
    SetError("1/0", 2, 16);
    ShowError(16);
    SetError("if", 3, 253);
    SetExpectedWords({"then"});
    ShowError(253);
    ASSERT_EQ(DialogLog().size(), 2u);
    EXPECT_EQ(DialogLog()[0], "error window: Dividing by zero");
    // Position 3 is just past the two characters of "if", and the title is "Error: Error"; the
    // same code on a character inside the text gave "Error: Invalid symbol".
    EXPECT_EQ(DialogLog()[1], "syntax error window: Error: Error");
}

TEST(ErrorLayout, Geometry)
{
    // A font height of 17 gives lines of 22, whether it is passed as 17 or -17. Two message lines
    // make 44, the bottom part 44 + 25 + 20 = 89, and three source lines with the extra 8 bring
    // the client height to 66 + 8 + 89 = 163.
    const TRunTimeErrorLayout g = RunTimeErrorGeometry(17, 2, 25, -17, 3, 8, 2000);
    EXPECT_EQ(g.MessageHeight, 44);
    EXPECT_EQ(g.BottomHeight, 44 + 25 + 20);
    EXPECT_EQ(g.ButtonTop, 54);
    EXPECT_EQ(g.ClientHeight, 22 * 3 + 8 + 89);
    // 300 lines would need 6697, so the height stops at half of the screen height, 768 / 2 = 384.
    EXPECT_EQ(RunTimeErrorGeometry(17, 2, 25, 17, 300, 8, 768).ClientHeight, 384);
    EXPECT_EQ(ExpectedListHeight(10, 1), 100);
    EXPECT_EQ(ExpectedListHeight(10, 2), 100);
    // This also comes to 100: one, two and three words get the same height.
    EXPECT_EQ(ExpectedListHeight(10, 3), 2 * (10 + 10 * 4));
    // The first five numbers simply add up, 30 + 20 + 100 + 7 + 43 = 200. With a list of 1000 the
    // sum is 1100, and half of 768 is used instead.
    EXPECT_EQ(SyntaxWindowHeight(30, 20, 100, 7, 43, 2000), 200);
    EXPECT_EQ(SyntaxWindowHeight(30, 20, 1000, 7, 43, 768), 384);
}

TEST(ErrorLayout, ExpectedWordAroundTheClick)
{
    // Offsets count bytes: "KExpression" is 0 to 10 with its line break at 11, "(a)" is 12 to 14,
    // the five-byte word is 16 to 20, and 22 is the end.
    const std::string list = "KExpression\n(a)\n\xC0\xC1x;b\n";
    const struct { int start, length, wantStart, wantLength; } cases[] = {
        {3, 0, 0, 11},   // inside "KExpression"
        {0, 11, 0, 11},  // already the word
        {13, 0, 12, 3},  // "(a)"
        {17, 0, 16, 5},  // Cyrillic bytes, digits and ";" are word characters
        {11, 0, 0, 11},  // at the line break: the word before it
        {22, 0, 22, 0},  // the end
    };
    for (const auto& c : cases) {
        // WordAround changes both arguments in place, so it works on copies and the row stays
        // usable for the message.
        int s = c.start, l = c.length;
        WordAround(list, s, l);
        EXPECT_EQ(s, c.wantStart) << c.start;
        EXPECT_EQ(l, c.wantLength) << c.start;
    }
    EXPECT_FALSE(IsExpectedWordChar(' '));
    EXPECT_FALSE(IsExpectedWordChar('-'));
    EXPECT_TRUE(IsExpectedWordChar('{'));
    // Bytes up to 255 count as word characters, so single-byte Cyrillic words are not cut apart.
    EXPECT_TRUE(IsExpectedWordChar(255));
}

// ------------------------------------------------------------ lock window --

TEST_F(WindowsTest, LockWindowStopRequest)
{
    TLock lock;
    lock.show();
    EXPECT_EQ(lock.windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(lock.Label()->text(), QStringLiteral("KIVREL application is executing..."));
    EXPECT_EQ(lock.AbortButton()->text(), QStringLiteral("Abort the application"));
    // The click does not stop anything directly. It records error 36 at position 1, and a running
    // program ends when it meets that error state.
    lock.AbortButton()->click();
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_EQ(Kv().Err.ErrorCode, 36);
    EXPECT_FALSE(lock.isVisible());
}

TEST_F(WindowsTest, LockWindowStopsALoopingProgram)
{
    // ShowLockWindow takes no window argument, so a player must be registered as the main one
    // first; the two checks below make sure of it.
    TK_player w({});
    EXPECT_EQ(MainPlayer(), &w);
    EXPECT_EQ(CurrentRunLoop(), &w.RunLoop());
    TLock& lock = w.LockWindow();
    ShowLockWindow();
    EXPECT_TRUE(lock.isVisible());
    bool clicked = false;
    // No event loop is running here, so the timer can fire only from processMessages inside the
    // interpreted loop. That is the path by which a user's click reaches a busy program.
    QTimer::singleShot(50, &lock, [&] {
        clicked = true;
        lock.AbortButton()->click();
    });
    // A safety net: the loop must end long before this.
    QTimer safety;
    safety.setSingleShot(true);
    // Sets the same error as the button, so the run would end instead of hanging, and the time
    // check below would then report the failure.
    QObject::connect(&safety, &QTimer::timeout, [] { SetError("", 1, 36); });
    safety.start(10000);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = w.RunLoop().ExecuteInModule(MainModl(), "do processMessages _do", true);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_TRUE(clicked);
    EXPECT_LT(ms.count(), 5000);
    EXPECT_FALSE(ok); // no "onBreak" command
    EXPECT_EQ(Kv().Err.ErrorCode, 36);
    // A stopped run must give back its busy level too, or the main window would stay disabled.
    EXPECT_EQ(w.RunLoop().BusyLevel(), 0);
    w.ShowMainWindow(); // showing the main window hides the lock window
    lock.show();
    w.ShowMainWindow();
    EXPECT_FALSE(lock.isVisible());
}

// ------------------------------------------------------------ main window --

TEST_F(WindowsTest, MainWindowLayoutAndTexts)
{
    TK_player w({});
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KIVREL player"));
    EXPECT_EQ(w.FileMenu()->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.AddressBar()->currentText(), QStringLiteral("https://www.kivrel.example/index.html"));
    EXPECT_TRUE(w.ResultField()->isReadOnly());
    EXPECT_TRUE(w.LanguageAction(0)->isChecked());
    // "Russian" is Cyrillic under every UI language.
    EXPECT_EQ(w.LanguageAction(1)->text(), QStringLiteral("Ру&сский"));
    // The texts change in the window that is already open; it is not built again.
    w.SelectLanguage(1);
    EXPECT_EQ(w.FileMenu()->title(), QStringLiteral("&Файл"));
    EXPECT_EQ(w.LanguageAction(1)->text(), QStringLiteral("Ру&сский"));
    EXPECT_TRUE(w.LanguageAction(1)->isChecked());
    w.SelectLanguage(2);
    EXPECT_EQ(w.FileMenu()->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(w.LanguageAction(1)->text(), QStringLiteral("Ру&сский"));
}

TEST_F(WindowsTest, IdleShowsIndexHtmlWhenThereIsNothingToRun)
{
    kvtest::TempDir dir;
    // The fresh folder holds no autorun.kvx, so index.html is the only thing the start can find.
    Kv().ProgramDir = dir.Path() + "/";
    std::ofstream(dir / "index.html") << "<html><body>start page</body></html>";
    TK_player w({});
    w.show();
    EXPECT_FALSE(w.MediaMode());
    // Idle is called by hand, in place of the event loop's first idle moment.
    w.Idle();
    EXPECT_TRUE(w.FirstIdleDone());
    EXPECT_TRUE(w.MediaMode());
    EXPECT_EQ(w.AddressBar()->currentText(), QString::fromStdString(dir / "index.html"));
    EXPECT_NE(w.Browser().CurrentAddress().find("index.html"), std::string::npos);
    // The plain show() above is not counted, so 0 means that no run ended by bringing the window
    // back.
    EXPECT_EQ(w.ShowCount(), 0); // nothing ran
}

TEST_F(WindowsTest, IdleShowsANamedPageThroughTheAddressBar)
{
    kvtest::TempDir dir;
    Kv().ProgramDir = dir.Path() + "/";
    // Present only to show that a named target keeps it from being run; the Load hook below fails
    // the test if anything is loaded.
    std::ofstream(dir / "autorun.kvx") << "x";
    std::ofstream(dir / "page.html") << "<html><body>a page</body></html>";
    TK_player w({"file://" + (dir / "page.html")});
    w.RunLoop().Load = [](const std::string&) { ADD_FAILURE() << "nothing may run"; };
    w.show();
    w.Idle();
    EXPECT_TRUE(w.MediaMode());
    // The navigation remembers the address as it was given.
    EXPECT_EQ(w.AddressBar()->currentText(), QString::fromStdString("file://" + dir / "page.html"));
    EXPECT_NE(w.Browser().CurrentAddress().find("page.html"), std::string::npos);
}

TEST_F(WindowsTest, IdleRunsAutorunBesideThePlayerBeforeIndexHtml)
{
    kvtest::TempDir dir;
    Kv().ProgramDir = dir.Path() + "/";
    std::ofstream(dir / "index.html") << "<html></html>";
    std::ofstream(dir / "autorun.kvx") << "not an application";
    std::vector<std::string> loaded;
    TK_player w({"/RU"});
    // Records the path and reports a failure through the error state, as a real load would, so the
    // run must stop here and show the error.
    w.RunLoop().Load = [&](const std::string& p) { loaded.push_back(p); SetError(p, 1, 16); };
    w.show();
    w.Idle();
    EXPECT_EQ(loaded, (std::vector<std::string>{dir / "autorun.kvx"}));
    EXPECT_EQ(w.ShowCount(), 1);
    EXPECT_FALSE(w.MediaMode());
    ASSERT_FALSE(DialogLog().empty());
    // The text is Russian because the switch was applied before the load began.
    EXPECT_EQ(DialogLog().back(), "error window: Деление на ноль"); // the load error in Russian
    EXPECT_TRUE(w.LanguageAction(1)->isChecked()); // "/ru" in any case
    w.Idle(); // later idle moments do nothing
    // The start belongs to the first idle moment alone; a second one must not load the application
    // again.
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(WindowsTest, IdleRunsTheNamedFileAfterTheSwitches)
{
    kvtest::TempDir dir;
    Kv().ProgramDir = dir.Path() + "/";
    std::ofstream(dir / "autorun.kvx") << "x";
    int languageAtLoad = -1;
    TK_player w({dir / "named.kvx", "-RU", "-EN"});
    // Notes the language at the moment of loading, since reading it after Idle would not show the
    // order.
    w.RunLoop().Load = [&](const std::string&) { languageAtLoad = Kv().UiLanguage; };
    // Nothing was really loaded, so the search for the start command has to be answered here or
    // Execute would not be reached.
    w.RunLoop().HasStartCommand = [](Modl*, const std::string&) { return true; };
    w.RunLoop().Execute = [&](const std::string&) {
        EXPECT_FALSE(w.isVisible()); // hidden while the application runs
        return true;
    };
    w.show();
    w.Idle();
    EXPECT_EQ(languageAtLoad, 0); // the last language switch wins, before the run
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ShowCount(), 1);
}

TEST_F(WindowsTest, QuitSwitchClosesThePlayerWhenTheApplicationEnds)
{
    kvtest::TempDir dir;
    // app.kvx is never written: the Load hook replaces reading it, and a named target is not
    // checked for existence first.
    TK_player w({dir / "app.kvx", "-Q"});
    w.RunLoop().Load = [](const std::string&) {};
    w.RunLoop().HasStartCommand = [](Modl*, const std::string&) { return true; };
    w.RunLoop().Execute = [](const std::string&) { return true; };
    w.show();
    w.Idle();
    EXPECT_TRUE(w.RunLoop().QuitWhenDone);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowsTest, ExitStatusClosesTheMainWindow)
{
    kvtest::TempDir dir;
    TK_player w({dir / "app.kvx"});
    w.RunLoop().Load = [](const std::string&) {};
    w.RunLoop().HasStartCommand = [](Modl*, const std::string&) { return true; };
    // The program asks to end through the error state: code 255 marks an exit request, not an
    // error to show. The window must close although no -Q was given, and ShowCount stays 0 because
    // it is not brought back first.
    w.RunLoop().Execute = [](const std::string&) { SetError("", 3, 255); return true; };
    w.show();
    w.Idle();
    EXPECT_TRUE(w.RunLoop().ExitRequested());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ShowCount(), 0);
}

TEST_F(WindowsTest, MissingStartCommandMessage)
{
    kvtest::TempDir dir;
    TK_player w({dir / "app.kvx"});
    // HasStartCommand is left as it is, so the search runs on the project that SetUp emptied and
    // finds no onProgramStart.
    w.RunLoop().Load = [](const std::string&) {};
    w.show();
    w.Idle();
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_EQ(DialogLog()[0], "message: Inproper file: command \"onProgramStart\" is absent ");
    // Without -Q a failed start leaves the player open.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WindowsTest, BusyStateOfTheMainWindowNests)
{
    TK_player w({});
    w.show();
    TRunLoop& r = w.RunLoop();
    // Busy calls are counted: after two true and one false the level is still 1, so the menu stays
    // disabled and the wait cursor stays on.
    r.SetBusy(true);
    r.SetBusy(true);
    r.SetBusy(false);
    EXPECT_FALSE(w.FileMenu()->isEnabled());
    // Without an override cursor the next line would follow a null pointer, so the test stops
    // here.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    r.SetBusy(false);
    EXPECT_TRUE(w.FileMenu()->isEnabled());
    // Null shows that the nested calls left no extra cursor on Qt's override stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Texts and enabled states of a menu: "&Copy+" for enabled, "&Copy-" for
// disabled, "|" for a separator.
std::string Items(const QMenu& m)
{
    std::string out;
    // Items are joined in menu order by single blanks, so one string comparison checks order,
    // texts and enabled states together.
    for (const QAction* a : m.actions()) {
        if (!out.empty()) out += ' ';
        out += a->isSeparator() ? std::string("|") : a->text().toStdString() + (a->isEnabled() ? "+" : "-");
    }
    return out;
}

TEST_F(WindowsTest, EditMenusOfferWhatTheFieldCanDo)
{
    // Paste is offered only when the clipboard holds text, so it is filled first.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    TK_player w({});
    QLineEdit* line = w.CalculatorLine()->lineEdit();
    line->setText(QStringLiteral("1+2"));
    line->deselect();
    EXPECT_EQ(Items(*BuildEditMenu(line, TEditMenuKind::Line)), "Cut- &Copy- &Paste+ &Delete- | &Select All+");
    line->selectAll();
    // The menu is built again after the selection changed. With all text selected, Cut, Copy and
    // Delete become available and Select All has nothing left to do.
    EXPECT_EQ(Items(*BuildEditMenu(line, TEditMenuKind::Line)), "Cut+ &Copy+ &Paste+ &Delete+ | &Select All-");
    // The separator counts as an action, but it comes after the four edit items, so index 3 is
    // Delete.
    BuildEditMenu(line, TEditMenuKind::Line)->actions()[3]->trigger(); // delete
    EXPECT_EQ(line->text(), QString());

    QLineEdit* result = w.ResultField();
    result->setText(QStringLiteral("3"));
    result->selectAll();
    // The result field is read-only, so its kind leaves out the items that change text.
    EXPECT_EQ(Items(*BuildEditMenu(result, TEditMenuKind::Result)), "&Copy+ | &Select All-");

    Language(2);
    SetError("1/0", 2, 16);
    TFError e(BuildErrorDisplay(16));
    // Read-only memo with the faulty character selected: nothing to change.
    EXPECT_EQ(Items(*BuildEditMenu(e.SourceMemo())),
              "&R\xC3\xBC" "ckg\xC3\xA4ngig- | Ausschneiden- &Kopieren+ &Einf\xC3\xBCgen- &L\xC3\xB6schen- | "
              "&Alles ausw\xC3\xA4hlen+");
}

// Pretends that two user forms are shown. Closing one lowers the count, so a loop that closes
// forms until none is left ends after two calls.
struct FakeForms : TUserForms {
    int shown = 2;
    int closes = 0;
    int ShownFormCount() const override { return shown; }
    void CloseFirstShownForm() override { ++closes; --shown; }
};

TEST_F(WindowsTest, ClosingWithUserFormsShownClosesTheFormsFirst)
{
    FakeForms forms;
    // The forms are registered by address, so they must be unregistered before the local object
    // goes out of scope.
    SetUserForms(&forms);
    TK_player w({});
    w.show();
    // Going busy and back makes the window work out its enabled state again. The level returns to
    // 0, yet the shown forms keep the menu disabled.
    w.RunLoop().SetBusy(true);
    w.RunLoop().SetBusy(false);
    EXPECT_FALSE(w.FileMenu()->isEnabled()); // a user form is current
    // The first close is refused and used up on the forms, so the program's windows go before the
    // player does.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(forms.closes, 2);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.close()); // the second close ends the player
    EXPECT_FALSE(w.isVisible());
    SetUserForms(nullptr);
}

// ------------------------------------------------------ exception guard --

class Throwing : public QObject {
public:
    // Throws for whatever event arrives, so the exception leaves the object inside Qt's delivery
    // and the application object has to catch it.
    bool event(QEvent*) override { throw std::runtime_error("thrown in a handler"); }
};

TEST_F(WindowsTest, OnlyTheMainWindowEndsThePlayer)
{
    // Qt's default would end the event loop as soon as the last visible window closed, which
    // happens whenever only the lock window is showing.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    TK_player w({});
    w.show();
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    // Runs as soon as exec() below has started; a quit asked for before that would have no loop to
    // end.
    QTimer::singleShot(0, &w, [&] {
        w.HideMainWindow();
        TLock& lock = w.LockWindow();
        lock.show();
        lock.close(); // the last visible window closes: the player goes on
        // The 50 milliseconds give the event loop time to act on the closed lock window, so a
        // wrong quit would be noticed here.
        QTimer::singleShot(50, &w, [&] {
            EXPECT_FALSE(quit);
            w.ShowMainWindow();
            w.close(); // the main window ends it
        });
    });
    QTimer safety;
    // Ends a hanging loop with 3, which the comparison with 0 below reports as a failure.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    safety.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(WindowsTest, NoExceptionLeavesAnEventHandler)
{
    Throwing t;
    QEvent e(QEvent::User);
    // Starts as true so that the false checked below must come from sendEvent returning after the
    // exception was caught.
    bool handled = true;
    EXPECT_NO_THROW(handled = QCoreApplication::sendEvent(&t, &e));
    EXPECT_FALSE(handled);
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_EQ(DialogLog()[0], "exception: thrown in a handler");

    DialogLog().clear();
    // Guarded gives slots and callbacks the same protection as event handlers: the exception is
    // logged and goes no further.
    EXPECT_NO_THROW(Guarded([] { throw EKivrelError("in a slot"); }));
    EXPECT_EQ(DialogLog().size(), 1u);
    // These are the same exception type as the one logged above, so the message text decides. Both
    // name a library file, and the log stays at the single entry from before.
    EXPECT_NO_THROW(Guarded([] { throw std::runtime_error("fault in shlwapi.dll"); }));
    EXPECT_NO_THROW(Guarded([] { throw std::runtime_error("JScript.dll failed"); }));
    EXPECT_EQ(DialogLog().size(), 1u); // dropped silently
}

} // namespace
