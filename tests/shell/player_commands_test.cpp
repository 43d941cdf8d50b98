// The main window's commands, the back form and the watch windows, headless
// (offscreen platform): recent entries, the file dialogs, the address and
// calculator lines, dropped files, the about box, history, web applications
// with their question, the watch windows with their calculator, the
// time-out timer, the key routing of user forms and the media player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QScreen>
#include <QTimer>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>

#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "platform/KPlatform.h"
#include "shell/player/gui/KAbout.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KKeyRouter.h"
#include "shell/player/gui/KMainWindow.h"
#include "shell/player/gui/KMediaPlayer.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/gui/KWatches.h"
#include "platform/qt/KQtDialogs.h"
#include "shell/player/logic/KKeyRouting.h"
#include "shell/player/logic/KTimeOutCommand.h"
#include "shell/player/logic/KWrapper.h"
#include "shell/start/KStartup.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

// The fixture of all tests here. The suite creates the application object and starts the
// interpreter once, each test gets a fresh project and context, and Player() builds a main window
// whose run loop writes into runs and untrusted instead of running anything.
class CommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt reads this variable while the application object is built, so it has to be set before
        // that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // must be static too and not locals of this function.
        static int argc = 1;
        static char name[] = "player_commands_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. The static pointer creates it on the first
        // call only, and it is never deleted, so no widget can outlive it.
        static TKivrelApplication* app = new TKivrelApplication(argc, argv);
        (void)app;
        // Loading the grammar once is enough for all tests, and the static keeps the result for
        // the assertion.
        static bool grammar = StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn");
        ASSERT_TRUE(grammar);
    }
    void SetUp() override
    {
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Kv().UiLanguage = 0;
        // Needs ProgramDir from above, where the symbol-name file is looked for.
        LoadLanguageStrings(0);
        RecreateProject();
        Kv().Reset();
        // With automatic dialogs, boxes and error windows are written to DialogLog() instead of
        // waiting for a user. The log is global, so it is emptied for each test.
        SetAutoDialogs(true);
        DialogLog().clear();
        SetPlatform(&platform);
        InstallErrorWindows();
        // Temporary files of the shell go into a folder of this test, apart from the files that
        // the test itself creates in dir.
        setenv("TMPDIR", temp.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // Runs enter the folders of their applications.
        fs::current_path(KV_BIN_DIR);
        unsetenv("TMPDIR");
        // The handler and the platform are global. They are taken out before the fixture's members
        // are destroyed, since the platform is one of them.
        SetErrorDisplayHandler({});
        SetPlatform(nullptr);
        Kv().ProgramDir.clear();
        RecreateProject();
        Kv().Reset();
    }
    // A main window whose runs only record what they would run.
    std::unique_ptr<TK_player> Player()
    {
        // The empty argument list means a start without an application or page.
        auto w = std::make_unique<TK_player>(std::vector<std::string>{});
        // The callbacks hold a pointer to the fixture. That is sound because the window is a local
        // of the test body and is gone before the fixture is.
        w->RunLoop().Load = [this](const std::string& p) { runs.push_back(p); };
        // Answers yes for any application, so that the loop goes on to Execute although nothing
        // was really loaded.
        w->RunLoop().HasStartCommand = [](Modl*, const std::string&) { return true; };
        w->RunLoop().Execute = [this](const std::string&) {
            // The flag has to be read during the run, because it is back to false when the run is
            // over.
            untrusted.push_back(Kv().Origin.Untrusted);
            return true;
        };
        // Does nothing, so a recorded run does not clear away what a test has declared.
        w->RunLoop().Clear = [] {};
        return w;
    }
    // Sends press and release straight to the widget. sendEvent returns only after the event is
    // handled, so a test can check the effect on the next line without an event loop.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, m);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, m);
        QCoreApplication::sendEvent(w, &release);
    }
    static void DoubleClick(QWidget* w)
    {
        // Built by hand with a point just inside the widget, as no real pointer exists on the
        // offscreen platform.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    TQtPlatform platform;
    kvtest::TempDir temp, dir;
    std::vector<std::string> runs;
    // One flag for each executed run, in the order of the runs.
    std::vector<bool> untrusted;
};

std::vector<std::string> Texts(const std::vector<QAction*>& actions)
{
    std::vector<std::string> out;
    for (const QAction* a : actions) out.push_back(a->text().toStdString());
    return out;
}

// ------------------------------------------------------------- File menu --

TEST_F(CommandsTest, RecentEntriesOfTheFileMenu)
{
    auto w = Player();
    // Adding an entry also runs it, so runs grows here as well. That is why the test empties runs
    // before it clicks.
    w->AddRecentMenuItem(dir / "a.kvx");
    w->AddRecentMenuItem(dir / "a.kvx"); // the same application: one entry
    EXPECT_EQ(Texts(w->RecentActions()), (std::vector<std::string>{dir / "a.kvx"}));
    // Together with "a" this makes six applications for five places. The newest stands first, so
    // the list reads f, e, d, c, b and "a" is gone.
    for (const char* n : {"b", "c", "d", "e", "f"}) w->AddRecentMenuItem(dir / (std::string(n) + ".kvx"));
    EXPECT_EQ(w->RecentActions().size(), 5u); // the oldest went
    EXPECT_EQ(Texts(w->RecentActions()).front(), dir / "f.kvx");
    EXPECT_EQ(Texts(w->RecentActions()).back(), dir / "b.kvx");
    // The menu: Open, Open WWW, separator, the entries, separator, Exit.
    const QList<QAction*> items = w->FileMenu()->actions();
    // Two commands, a separator, five entries, a separator and Exit make 10. The separators
    // therefore lie at 2 and 8, and Exit at 9.
    ASSERT_EQ(items.size(), 10);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_TRUE(items[8]->isSeparator());
    EXPECT_EQ(items[9]->text(), QStringLiteral("E&xit"));
    // Clicking an entry runs it and moves it to the top.
    runs.clear();
    // Index 3 in f, e, d, c, b is "c".
    w->RecentActions()[3]->trigger();
    EXPECT_EQ(runs, (std::vector<std::string>{dir / "c.kvx"}));
    EXPECT_EQ(Texts(w->RecentActions()).front(), dir / "c.kvx");
}

TEST_F(CommandsTest, OpenAndWebFileDialogs)
{
    // The object takes the place of the real dialogs for as long as it lives. It records each
    // request and answers with what stands in next.
    kvtest::FakeDialogs dialogs;
    auto w = Player();
    // The name has no extension, so the first filter has to supply ".kvx".
    dialogs.next = {true, dir / "chosen", 1};
    w->OpenApplicationDialog();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].filter, "KIVREL (.kvx)|*.kvx");
    EXPECT_EQ(dialogs.requests[0].title, "Run application:");
    // The filter's extension is added; the application is entered and run.
    EXPECT_EQ(runs, (std::vector<std::string>{dir / "chosen.kvx"}));
    EXPECT_EQ(w->RecentEntries().Entries().front(), dir / "chosen.kvx");
    // The web-file dialog opens what it chose as a target: a page is shown.
    std::ofstream(dir / "page.html") << "<html><body>hello</body></html>";
    // This name already has an extension and keeps it.
    dialogs.next = {true, dir / "page.html", 3};
    w->OpenWwwFileDialog();
    EXPECT_EQ(dialogs.requests[1].title, "Open file:");
    EXPECT_TRUE(w->MediaMode());
    EXPECT_NE(w->Browser().Browser()->toPlainText().indexOf(QStringLiteral("hello")), -1);
    // Cancelled: nothing happens.
    dialogs.next = TFileDialogAnswer();
    runs.clear();
    w->OpenApplicationDialog();
    EXPECT_TRUE(runs.empty());
}

// --------------------------------------------------- address bar and pages --

TEST_F(CommandsTest, AddressBarListAndHistory)
{
    auto w = Player();
    for (const char* n : {"a", "b", "c"}) std::ofstream(dir / (std::string(n) + ".html")) << "<p>" << n << "</p>";
    // Each page goes to the top of the address list, giving c, b, a, while the history keeps the
    // order of the visits: a, b, c.
    for (const char* n : {"a", "b", "c"}) w->NavigateUrl(dir / (std::string(n) + ".html"));
    QComboBox* bar = w->AddressBar();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->itemText(0).toStdString(), dir / "c.html");
    // Back and Forward move through the pages shown.
    w->HistoryBack();
    EXPECT_EQ(w->Browser().CurrentAddress(), dir / "b.html");
    w->HistoryBack();
    EXPECT_EQ(w->Browser().CurrentAddress(), dir / "a.html");
    w->HistoryBack(); // nothing before the first
    EXPECT_EQ(w->Browser().CurrentAddress(), dir / "a.html");
    w->HistoryForward();
    w->HistoryForward();
    EXPECT_EQ(w->Browser().CurrentAddress(), dir / "c.html");
    EXPECT_EQ(w->Browser().History().Count(), 3);
    // An address already in the list swaps places with the first entry.
    w->NavigateUrl(dir / "a.html");
    // The list was c, b, a. Swapping a with the first entry gives a, b, c, so c lands in the last
    // place and b does not move.
    EXPECT_EQ(bar->itemText(0).toStdString(), dir / "a.html");
    EXPECT_EQ(bar->itemText(2).toStdString(), dir / "c.html");
    // The page a.html was the first one visited, and index 0 shows that the history returned to
    // that place.
    EXPECT_EQ(w->Browser().History().Index(), 0);
}

TEST_F(CommandsTest, AMissingPageGivesAMessageNotABlankBrowser)
{
    auto w = Player();
    w->NavigateUrl(dir / "missing.html");
    // The window must not switch to the browser for a page that it cannot show.
    EXPECT_FALSE(w->MediaMode());
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_EQ(DialogLog().back(), "message: File not found: \"" + dir / "missing.html\"");
}

TEST_F(CommandsTest, RelativePageOfTheCommandLineIsALocalFile)
{
    std::ofstream(dir / "rel.html") << "<p>relative</p>";
    const fs::path old = fs::current_path();
    // The argument is a bare file name, so it can be found only while this is the current folder.
    fs::current_path(dir.Path());
    TK_player w({"rel.html"});
    Kv().ProgramDir = dir.Path() + "/";
    // The command line is handled here and not in the constructor, so the old folder may be
    // restored only after this call.
    w.Idle();
    fs::current_path(old);
    EXPECT_TRUE(w.MediaMode());
    // The address is stored with its full path and so stays valid after the current folder has
    // changed.
    EXPECT_EQ(w.Browser().CurrentAddress(), dir / "rel.html");
}

TEST_F(CommandsTest, DroppedFiles)
{
    auto w = Player();
    std::ofstream(dir / "drop.htm") << "<p>dropped</p>";
    // The extension is in capitals to show that its case does not matter when an application is
    // told from a page.
    w->FileDropped(dir / "APP.KVX");
    EXPECT_EQ(runs, (std::vector<std::string>{dir / "APP.KVX"}));
    EXPECT_EQ(w->RecentEntries().Entries().front(), dir / "APP.KVX");
    w->FileDropped(dir / "drop.htm");
    EXPECT_TRUE(w->MediaMode());
    // Still one run: the dropped page was shown and not started as an application.
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(CommandsTest, AboutBox)
{
    TKAbout about;
    EXPECT_EQ(about.TitleLabel()->text(), QStringLiteral("KIVREL player"));
    // The version uses the decimal sign of the system's locale, so the text reads "11.23" in one
    // place and "11,23" in another.
    EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("Version 11") + QLocale::system().decimalPoint() +
                                                 QStringLiteral("23"));
    EXPECT_TRUE(about.Text()->toPlainText().contains(QStringLiteral("non-commercial")));
    auto w = Player();
    w->ShowAbout();
    ASSERT_EQ(DialogLog().size(), 1u);
    // The comparison stops after "11" because the next character depends on the locale.
    EXPECT_EQ(DialogLog()[0].rfind("about: KIVREL player Version 11", 0), 0u);
}

// -------------------------------------------------------- calculator line --

TEST_F(CommandsTest, CalculatorLineKeysAndHistory)
{
    auto w = Player();
    QLineEdit* line = w->CalculatorLine()->lineEdit();
    line->setText(QStringLiteral("2+3"));
    Key(line, Qt::Key_Return);
    // Numbers are shown with a leading space. The watch calculator below does the same, while its
    // text results have none.
    EXPECT_EQ(w->ResultField()->text(), QStringLiteral(" 5"));
    EXPECT_EQ(line->text(), QString()); // Enter clears it after a result
    line->setText(QStringLiteral("2+3"));
    DoubleClick(line);
    EXPECT_EQ(line->text(), QStringLiteral("2+3")); // a double click keeps it
    // The same text was entered twice and stands in the list twice, since each evaluation adds an
    // entry.
    ASSERT_EQ(w->CalculatorLine()->count(), 2);    // at the top again, also when there
    EXPECT_EQ(w->CalculatorLine()->itemText(0), QStringLiteral("2+3"));
    // An error: its window, and the caret at the faulty character.
    line->setText(QStringLiteral("1 + 1/0"));
    Key(line, Qt::Key_Return);
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_EQ(DialogLog().back().rfind("error window: Dividing by zero", 0), 0u);
    EXPECT_EQ(line->text(), QStringLiteral("1 + 1/0"));
    // ErrorPos counts characters from 1 and the caret counts from 0. A fault at character 7, for
    // example, puts the caret at 6, just before it.
    EXPECT_EQ(line->cursorPosition(), Kv().Err.ErrorPos - 1);
    Key(line, Qt::Key_Escape);
    EXPECT_EQ(line->text(), QString());
}

// -------------------------------------------------------- web applications --

TEST_F(CommandsTest, AWebApplicationRunsUntrustedAfterTheUsersYes)
{
    kvtest::FakeDownloader web;
    kvtest::FakeDialogs dialogs;
    // The fake downloader serves these texts by address, so the test needs no network.
    web.pages["http://example.org/app.kvx"] = "APP";
    // The address ends in ".html", but the page carries an application. It has to be recognised by
    // its content and then treated like a direct one.
    web.pages["http://example.org/wrapped.html"] = WrapApplication("", "WRAPPED");
    auto w = Player();
    w->NavigateUrl("http://example.org/app.kvx");
    // The fake dialogs answer no until the test sets answer, so the first visit asks and runs
    // nothing.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("http://example.org/app.kvx"), std::string::npos);
    EXPECT_NE(dialogs.questions[0].find("limited rights"), std::string::npos);
    EXPECT_TRUE(runs.empty()); // declined
    dialogs.answer = true;
    w->NavigateUrl("http://example.org/wrapped.html");
    ASSERT_EQ(runs.size(), 1u);
    // The flag was set while the application ran. The next check shows that it does not stay set
    // for whatever runs afterwards.
    EXPECT_EQ(untrusted, (std::vector<bool>{true}));
    EXPECT_FALSE(Kv().Origin.Untrusted);
    // A local application afterwards is trusted.
    w->AddRecentMenuItem(dir / "local.kvx");
    // Adding the local application runs it without a question, so the count of questions does not
    // grow here.
    EXPECT_EQ(untrusted, (std::vector<bool>{true, false}));
    // The user's setting trusts applications from the web; they are still asked for.
    w->RunLoop().TrustWebApplications = true;
    w->NavigateUrl("http://example.org/app.kvx");
    EXPECT_EQ(untrusted, (std::vector<bool>{true, false, false}));
    // One question for each of the three visits to a web address. The setting changes the rights,
    // not the asking.
    EXPECT_EQ(dialogs.questions.size(), 3u);
    // The application now runs with full rights, so the question must not promise limited ones.
    EXPECT_EQ(dialogs.questions[2].find("limited rights"), std::string::npos);
}

TEST_F(CommandsTest, TheQuestionIsAnsweredThroughASettingWhenDialogsAreAutomatic)
{
    kvtest::FakeSettings settings;
    // The real dialogs class is used here, not the fake one. In automatic mode it takes its answer
    // from a setting, and without that setting the answer is no.
    TQtDialogs dialogs;
    EXPECT_FALSE(dialogs.Confirm("Run?", ""));
    settings.values["Dialogs/AutoAnswer"] = "yes";
    EXPECT_TRUE(dialogs.Confirm("Run?", ""));
    EXPECT_EQ(DialogLog().back(), "question: Run? -> yes");
}

// ----------------------------------------------------------- watch windows --

TEST_F(CommandsTest, WatchWindowsListCascadeAndKeepTheirCells)
{
    // Declares two modules, "main" with two numbers and a string, and "Other" with one number. The
    // row counts below follow from this text.
    DeclareText("x = 1; y = 2; s = 'a'; module Other: z = 3 _module");
    ASSERT_EQ(Kv().Err.ErrorPos, 0);
    TKBack back;
    ASSERT_EQ(back.WatchWindows().size(), 1u); // the one of the start-up
    TWatches* v = back.OpenWatchWindow("Variables");
    TWatches* s = back.OpenWatchWindow("String variables");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(s, nullptr);
    // A title that names no kind of watch window gives null and opens nothing.
    EXPECT_EQ(back.OpenWatchWindow("Nothing"), nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Variables"));
    EXPECT_EQ(v->Heading()->text(), QStringLiteral("Variables of module \"main\""));
    EXPECT_EQ(v->ModulesGrid()->rowCount(), 2);
    // Only x and y are listed: the string s belongs to the other kind of window, and z to the
    // other module.
    EXPECT_EQ(v->ObjectsGrid()->rowCount(), 2);
    // The second space comes from the number format, which puts a space before the value.
    EXPECT_EQ(v->ObjectsGrid()->item(1, 1)->text(), QStringLiteral("y= 2"));
    // The second one a quarter of a window lower and to the right of the
    // first, unless that passes the screen's edges.
    const QRect vf = v->frameGeometry(), sf = s->frameGeometry(), vg = v->geometry(), sg = s->geometry();
    // The position is taken from the frame and the size from the area inside it. Qt reports the
    // two separately, and mixing them up would shift the expected place by the width of the frame.
    const TWindowRect vr{vf.left(), vf.top(), vg.width(), vg.height()};
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The expected place comes from the placement function itself, so this checks that the window
    // uses it with the right values. The condition below then checks the offset independently.
    const TWindowRect expected = PlaceWatchWindow(&vr, back.Rect(), back.ClientWidth(), back.ClientHeight(),
                                                  vg.height(), screen.width(), screen.height());
    EXPECT_EQ(sf.left(), expected.left);
    EXPECT_EQ(sf.top(), expected.top);
    EXPECT_EQ(sg.size(), vg.size());
    // The plain offset holds only if the second window still fits. A window 200 high moves down by
    // 50, so the first one's top plus 250 must lie within the screen.
    if (vf.top() + vg.height() / 4 + vg.height() <= screen.height() &&
        vf.left() + vg.width() / 4 + vg.width() <= screen.width()) {
        EXPECT_EQ(sf.topLeft(), vf.topLeft() + QPoint(vg.width() / 4, vg.height() / 4));
    }
    // Selecting a module lists its objects.
    v->ModulesGrid()->setCurrentCell(1, 1);
    EXPECT_EQ(v->Heading()->text(), QStringLiteral("Variables of module \"Other\""));
    EXPECT_EQ(v->ObjectsGrid()->item(0, 1)->text(), QStringLiteral("z= 3"));
    // The active window's grids stand out.
    QEvent activate(QEvent::WindowActivate);
    // Sent by hand, so the test does not depend on the platform to activate the window.
    QCoreApplication::sendEvent(s, &activate);
    EXPECT_EQ(s->ObjectsGrid()->palette().color(QPalette::Base), QColor(0, 255, 255));
    EXPECT_EQ(v->ObjectsGrid()->palette().color(QPalette::Base), QColor(Qt::white));
    // A value typed into a cell does not stay.
    QTableWidget* g = v->ObjectsGrid();
    g->editItem(g->item(0, 1));
    // The cell's editor normally has the focus. If the platform did not give it, the editor is
    // looked up among the grid's children.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) editor = g->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("z= 99"));
    // Does what the grid does when an edit is finished. The text 99 reaches the model, and the
    // window then has to put the old value back.
    g->itemDelegate()->setModelData(editor, g->model(), g->model()->index(0, 1));
    EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("z= 3"));
    // Closing removes it from the list.
    s->close();
    // A closed window is deleted later, through a posted event. No event loop runs here, so the
    // event is delivered by hand, and only then is the count of three down to two.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(back.WatchWindows().size(), 2u);
}

TEST_F(CommandsTest, WatchCalculatorEvaluatesInTheSelectedModule)
{
    // Both modules have an x. A result of 20 proves that the selected module was used, since
    // "main" would give 2.
    DeclareText("x = 1; module Other: x = 10 _module");
    TKBack back;
    TWatches* w = back.OpenWatchWindow("Variables");
    ASSERT_NE(w, nullptr);
    QLineEdit* line = w->Calculator()->lineEdit();
    w->ModulesGrid()->setCurrentCell(1, 1);
    line->setText(QStringLiteral("x * 2"));
    Key(line, Qt::Key_Return);
    EXPECT_EQ(w->ResultField()->text(), QStringLiteral(" 20"));
    // Unlike the main window's line, this one keeps its text after a result, selected so that the
    // next key replaces it.
    EXPECT_EQ(line->selectedText(), QStringLiteral("x * 2"));
    // The evaluation switches the current module and must switch it back, or later commands would
    // run in "Other".
    EXPECT_EQ(Kv().CurrentModule, MainModl()); // only for the evaluation
    line->setText(QStringLiteral("'ab' + 'c'"));
    Key(line, Qt::Key_Return);
    EXPECT_EQ(w->ResultField()->text(), QStringLiteral("abc"));
    EXPECT_EQ(w->Calculator()->count(), 2);
    // An error: its window and the caret at the faulty character.
    line->setText(QStringLiteral("x / 0"));
    Key(line, Qt::Key_Return);
    EXPECT_EQ(DialogLog().back().rfind("error window: Dividing by zero", 0), 0u);
    EXPECT_EQ(line->cursorPosition(), Kv().Err.ErrorPos - 1);
    // Esc keeps the text in the history and empties the line; an empty line adds nothing.
    line->setText(QStringLiteral("y"));
    Key(line, Qt::Key_Escape);
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(w->Calculator()->itemText(0), QStringLiteral("y"));
    const int count = w->Calculator()->count();
    Key(line, Qt::Key_Escape);
    EXPECT_EQ(w->Calculator()->count(), count);
    // Ctrl+Backspace deletes the text before the caret.
    line->setText(QStringLiteral("abc def"));
    // The caret stands after the space, so "abc " with its space is deleted and "def" remains.
    line->setCursorPosition(4);
    Key(line, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("def"));
}

TEST_F(CommandsTest, TheTimeOutTimerRunsTheCommandOnce)
{
    auto w = Player();
    // Takes the recording callback out again, so that the command really runs and can change hits.
    w->RunLoop().Execute = nullptr;
    DeclareText("hits = 0; onTimeOut: hits = hits + 1 _command");
    TKBack& back = w->BackForm();
    // Armed at 100.0 with a delay of 0.5, so it is due at 100.5. The tick at 100.4 is too early,
    // the one at 100.6 runs the command, and the one at 101.0 must not run it again.
    ProgramTimeOut().Arm(0.5L, 100.0L);
    EXPECT_TRUE(back.TimeOutTimer()->isActive());
    back.TimeOutTick(100.4L);
    back.TimeOutTick(100.6L);
    back.TimeOutTick(101.0L);
    EXPECT_EQ(EvaluateText("hits"), 1);
    EXPECT_FALSE(back.TimeOutTimer()->isActive());
    // Disarmed before it is out, nothing runs.
    ProgramTimeOut().Arm(0.5L, 200.0L);
    ProgramTimeOut().Disarm();
    // Far beyond the due time of 200.5, so only the disarming can keep the command from running.
    back.TimeOutTick(300.0L);
    EXPECT_EQ(EvaluateText("hits"), 1);
}

TEST_F(CommandsTest, FolderDialogOfTheBackForm)
{
    kvtest::FakeDialogs dialogs;
    TKBack back;
    // No folder is chosen in the fake dialogs yet, which acts like a cancelled dialog: the result
    // is empty, not the starting folder.
    EXPECT_EQ(back.FolderDialog(dir.Path()), "");
    dialogs.chosenFolder = dir.Path() + "/";
    EXPECT_EQ(back.FolderDialog(dir.Path()), dir.Path() + "/");
}

// ------------------------------------------------------------ key routing --

class FakeForm : public TRoutedForm {
public:
    // Three controls stand in a column at heights 10, 60 and 110, and the edit stands beside the
    // first. The key test depends on these places, because Up and Down choose by position.
    FakeForm()
    {
        window.resize(300, 200);
        a = new QPushButton(QStringLiteral("a"), &window);
        a->setGeometry(10, 10, 100, 20);
        combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        combo->setGeometry(10, 60, 100, 20);
        b = new QPushButton(QStringLiteral("b"), &window);
        b->setGeometry(10, 110, 100, 20);
        edit = new QLineEdit(&window);
        edit->setGeometry(150, 10, 100, 20);
        // A widget can get the keyboard focus only in a shown, active window, and the key test
        // compares the focused widget.
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // The interface asks for a changeable widget from a const method, hence the cast.
    QWidget* Window() const override { return const_cast<QWidget*>(&window); }
    // Left and Right move in this order, so reordering the list changes what the key test must
    // expect.
    std::vector<QWidget*> Controls() const override { return {a, combo, b, edit}; }
    Modl* Module() const override { return MainModl(); }
    std::string KeyDownAction() const override { return down; }
    std::string KeyUpAction() const override { return up; }
    bool FormKeyDown(int vk, bool, bool, bool) override
    {
        // Records each key that is offered to the form. Returning false lets the router go on with
        // its own handling of the key.
        keys.push_back(vk);
        return consume;
    }
    void ShowHelp(QWidget* f) override { help.push_back(f); }
    bool ShownByCommand() const override { return byCommand; }
    bool Closable() const override { return true; }
    bool HasMinimize() const override { return true; }
    void CloseByEscape() override { ++closed; }

    // The window is the parent of the controls below and deletes them, so the plain pointers need
    // no clean-up.
    QWidget window;
    QPushButton *a, *b;
    QComboBox* combo;
    QLineEdit* edit;
    std::string down, up;
    std::vector<int> keys;
    std::vector<QWidget*> help;
    bool consume = false, byCommand = true;
    int closed = 0;
};

TEST_F(CommandsTest, KeyCodesAreTheWindowsOnes)
{
    // Letters and digits have their ASCII codes, and the keypad flag tells 0x35 from 0x65 for the
    // digit 5. The exclamation mark gives 0x31, the code of the key for 1, and a key without a
    // counterpart gives 0.
    const struct {
        int key;
        bool keypad;
        int vk;
    } cases[] = {
        {Qt::Key_A, false, 0x41}, {Qt::Key_Z, false, 0x5A}, {Qt::Key_5, false, 0x35}, {Qt::Key_5, true, 0x65},
        {Qt::Key_F1, false, 0x70}, {Qt::Key_F12, false, 0x7B}, {Qt::Key_Return, false, 13},
        {Qt::Key_Escape, false, 27}, {Qt::Key_Space, false, 32}, {Qt::Key_Left, false, 37},
        {Qt::Key_Up, false, 38}, {Qt::Key_Right, false, 39}, {Qt::Key_Down, false, 40},
        {Qt::Key_Delete, false, 46}, {Qt::Key_Shift, false, 16}, {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Exclam, false, 0x31}, {Qt::Key_unknown, false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.key, c.keypad), c.vk) << c.key;
}

TEST_F(CommandsTest, KeysOfTheCurrentUserForm)
{
    auto w = Player();
    w->RunLoop().Execute = nullptr;
    DeclareText("got = 0");
    FakeForm form;
    SetCurrentRoutedForm(&form);
    // An ASSERT leaves the test early, so the global pointer is reset by a destructor. The guard
    // is declared after the form and is therefore destroyed before it.
    struct TClear {
        ~TClear() { SetCurrentRoutedForm(nullptr); }
    } clear;
    form.combo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.combo);
    // Left and Right move along the controls from a combo box, wrapping.
    Key(form.combo, Qt::Key_Right);
    // In the list a, combo, b, edit the next control after the combo box is b, and the one before
    // it is a.
    EXPECT_EQ(QApplication::focusWidget(), form.b);
    form.combo->setFocus();
    Key(form.combo, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), form.a);
    // Up and Down to the nearest control above or below, wrapping.
    Key(form.a, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form.combo);
    form.a->setFocus();
    Key(form.a, Qt::Key_Up);
    // Nothing lies above a, so the search wraps to the lowest control, which is b at 110.
    EXPECT_EQ(QApplication::focusWidget(), form.b);
    // A one-line edit keeps its arrows.
    form.edit->setFocus();
    Key(form.edit, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form.edit);
    // Esc in a one-line edit: the form stays open; elsewhere it closes.
    Key(form.edit, Qt::Key_Escape);
    EXPECT_EQ(form.closed, 0);
    form.a->setFocus();
    Key(form.a, Qt::Key_Escape);
    EXPECT_EQ(form.closed, 1);
    // Only the two Esc presses reached the form. The arrows were used up by the router, or by the
    // edit, before the form was asked.
    EXPECT_EQ(form.keys, (std::vector<int>{27, 27}));
    // F1 opens the help of the focused control.
    Key(form.a, Qt::Key_F1);
    EXPECT_EQ(form.help, (std::vector<QWidget*>{form.a}));
    // While a program runs, the form's key action runs with the key's code.
    form.down = "got = got + 1";
    // The action runs only while a program is active, so the busy state is set by hand around the
    // key.
    w->RunLoop().SetBusy(true);
    Key(form.a, Qt::Key_B);
    w->RunLoop().SetBusy(false);
    // Key() sends a press and a release, but the form has no action for the release, so the count
    // is 1.
    EXPECT_EQ(EvaluateText("got"), 1);
    EXPECT_EQ(LastKeyCode(), 0x42);
    // Without a program nothing runs.
    Key(form.a, Qt::Key_B);
    EXPECT_EQ(EvaluateText("got"), 1);
}

// ------------------------------------------------------------ media player --

TEST_F(CommandsTest, MediaPlayerWindow)
{
    TMediaPlayerForm m;
    EXPECT_FALSE(m.Open(dir / "missing.wav"));
    EXPECT_FALSE(m.IsPlaying());
    // The four letters are no playable sound, so Open() succeeds here for a file that merely
    // exists.
    std::ofstream(dir / "sound.wav") << "RIFF";
    EXPECT_TRUE(m.Open(dir / "sound.wav"));
    EXPECT_EQ(m.FileName(), dir / "sound.wav");
    // Set by hand to show that StoppedPlaying() clears it, without needing real playback.
    m.PlayingMark = true;
    m.StoppedPlaying();
    EXPECT_FALSE(m.PlayingMark);
    m.Close();
    // Closing also forgets the file name.
    EXPECT_EQ(m.FileName(), "");
}

} // namespace
