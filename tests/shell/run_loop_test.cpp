// The run loop without windows: busy nesting, ExecuteInModule, the steps of
// RunApplication and its statuses, with real program text where the
// language already has it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrorMsg.h"
#include "core/errors/KExceptions.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "shell/player/logic/KRunLoop.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

// The window calls and the stop of the timeout go into one ordered log, while the three busy
// switches only overwrite flags. So a test can compare the whole log without meeting entries from
// SetBusy, and a flag tells the last value set, not how often it was set.
struct FakeHost : TPlayerHost {
    std::vector<std::string> log;
    // These are the values of an idle player. userForm is the one flag that the loop reads instead
    // of writing, through HasCurrentUserForm, so a test sets it by hand.
    bool fileMenu = true, busyCursor = false, locked = false, userForm = false;
    void ShowMainWindow() override { log.push_back("show"); }
    void HideMainWindow() override { log.push_back("hide"); }
    void CloseMainWindow() override { log.push_back("close"); }
    void EnableFileMenu(bool e) override { fileMenu = e; }
    void SetBusyCursor(bool b) override { busyCursor = b; }
    void LockCurrentUserForm(bool l) override { locked = l; }
    bool HasCurrentUserForm() const override { return userForm; }
    void StopTimeOut() override { log.push_back("timeout off"); }
};

// Keeps the message texts so that a run which reports something by message needs no window and no
// user. The second argument is dropped, so tests can check only the text.
struct RecordingPlatform : TPlatform {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
};

// Drives a real TRunLoop whose outside effects are replaced: Load, Clear and HasStartCommand are
// stubs that count or record, the host and the platform are fakes, and shown error codes land in a
// vector. A test sets Execute itself and steers the stubs with loadError and hasStart.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static makes the interpreter start once per process, in the first test that gets
        // here. The result is kept, so after a failed start every later test of this fixture stops
        // at the assertion as well.
        static bool grammar = StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn");
        ASSERT_TRUE(grammar);
        RecreateProject();
        Kv().Reset();
        SetPlatform(&platform);
        // The handler keeps a pointer to this fixture, which is a new object for each test, so
        // TearDown has to take the handler away again.
        SetErrorDisplayHandler([this](const TErrorDisplay& d) { shown.push_back(d.Code); });
        // RunApplication makes the application's folder the current directory of the whole
        // process, so the old one is kept for TearDown.
        oldDir = std::filesystem::current_path();
        // Reports a failure as an error state and then returns normally, the way
        // LoadErrorIsShownAndNothingRuns needs it; a loader that throws is a separate case with
        // its own test. The path is noted first, so a failed load is counted too. With loadError
        // at 0 the result is a fresh, empty project.
        loop.Load = [this](const std::string& path) {
            loaded.push_back(path);
            RecreateProject();
            if (loadError) SetError(path, 1, loadError);
        };
        loop.Clear = [this] { ++clears; };
        // Answers yes only for the main module and the exact name, so the loop is also held to
        // asking for the right command in the right place. The project of the stubs is empty,
        // which is why the real HasCommand would not do here.
        loop.HasStartCommand = [this](Modl* m, const std::string& name) {
            return m == MainModl() && name == "onProgramStart" && hasStart;
        };
    }
    void TearDown() override
    {
        // Without this step a later test would start in the folder of an earlier application, and
        // its relative paths would mean something else.
        std::filesystem::current_path(oldDir);
        // Both the handler and the platform point into the fixture, which is destroyed after this
        // method. They are detached here so that nothing global refers to it afterwards.
        SetErrorDisplayHandler({});
        SetPlatform(nullptr);
        Kv().Reset();
    }

    FakeHost host;
    RecordingPlatform platform;
    // Has to stay below host: members are built in the order of their declaration, and the loop is
    // given the host when it is built.
    TRunLoop loop{host};
    std::vector<int> shown;
    std::vector<std::string> loaded;
    int clears = 0;
    int loadError = 0;
    bool hasStart = true;
    std::filesystem::path oldDir;
};

// The level goes 1, 2, 1, 0. The host is expected to change at the first and the last step; after
// the inner false the level is still 1, so menu and cursor keep their busy values.
TEST_F(RunLoopTest, BusyNestingActsOnlyOnTheOuterTransitions)
{
    loop.SetBusy(true);
    EXPECT_EQ(loop.BusyLevel(), 1);
    EXPECT_FALSE(host.fileMenu);
    EXPECT_TRUE(host.busyCursor);
    EXPECT_TRUE(host.locked);
    loop.SetBusy(true);
    loop.SetBusy(false);
    EXPECT_EQ(loop.BusyLevel(), 1);
    EXPECT_FALSE(host.fileMenu); // still disabled until the second false
    EXPECT_TRUE(host.busyCursor);
    loop.SetBusy(false);
    EXPECT_EQ(loop.BusyLevel(), 0);
    EXPECT_TRUE(host.fileMenu);
    EXPECT_FALSE(host.busyCursor);
    EXPECT_FALSE(host.locked);

    // A shown user form keeps the File menu disabled when the run ends.
    host.userForm = true;
    loop.SetBusy(true);
    loop.SetBusy(false);
    // Only the menu depends on the user form. The cursor goes back to normal with the outer false,
    // whether a form is shown or not.
    EXPECT_FALSE(host.fileMenu);
    EXPECT_FALSE(host.busyCursor);
}

// The busy level must not stay raised when an exception leaves a busy section, or the File menu
// would remain disabled. Scopes undo their own step in their destructors, which run while the
// exception unwinds the block.
TEST(BusyCounter, ScopesPairAlsoWhenAnExceptionPasses)
{
    std::vector<int> transitions;
    TBusyCounter c([&](int level) { transitions.push_back(level); });
    try {
        TBusyScope outer(c);
        TBusyScope inner(c);
        // A scope built with false takes no part: the level checked below is 2, not 3.
        TBusyScope inactive(c, false);
        EXPECT_EQ(c.Level(), 2);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(c.Level(), 0);
    // The levels were 1, 2, 1, 0, but the callback hears only of leaving 0 and of coming back to
    // it. The 2 and the second 1 are missing from the list.
    EXPECT_EQ(transitions, (std::vector<int>{1, 0}));

    // An unpaired leave does not push the level below 0.
    c.Set(false);
    // The surplus leave is also silent, as the final list shows. Had the level gone to -1, the
    // next Set(true) would give 0 and the callback would miss the start of a busy section.
    EXPECT_EQ(c.Level(), 0);
    c.Set(true);
    EXPECT_EQ(c.Level(), 1);
    EXPECT_EQ(transitions, (std::vector<int>{1, 0, 1}));
}

// Looks at the state from inside the Execute hook, since module and busy level are back to their
// old values once ExecuteInModule returns. The later checks against main rely on the main module
// being current before the first call.
TEST_F(RunLoopTest, ExecuteInModuleRestoresModuleAndBusyLevel)
{
    Modl* main = MainModl();
    auto other = std::make_unique<Modl>();
    Modl* seen = nullptr;
    loop.Execute = [&](const std::string&) {
        seen = Kv().CurrentModule;
        EXPECT_EQ(loop.BusyLevel(), 1);
        return true;
    };
    EXPECT_TRUE(loop.ExecuteInModule(other.get(), "x", true));
    EXPECT_EQ(seen, other.get());
    EXPECT_EQ(Kv().CurrentModule, main);
    EXPECT_EQ(loop.BusyLevel(), 0);

    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void, which does not fit a hook that returns bool.
    loop.Execute = [&](const std::string&) -> bool { throw std::logic_error("fault"); };
    EXPECT_THROW(loop.ExecuteInModule(other.get(), "x", true), std::logic_error);
    // The exception passes through to the caller, yet module, level and File menu are restored on
    // the way.
    EXPECT_EQ(Kv().CurrentModule, main);
    EXPECT_EQ(loop.BusyLevel(), 0);
    EXPECT_TRUE(host.fileMenu);

    // Without the busy flag the level stays.
    loop.Execute = [&](const std::string&) { EXPECT_EQ(loop.BusyLevel(), 0); return true; };
    EXPECT_TRUE(loop.ExecuteInModule(main, "x", false));
}

// Separates a real error from a status. Both leave a code in Kv().Err, but the division by zero
// gives false and one shown error, while the quit status gives true and shows nothing.
TEST_F(RunLoopTest, ExecuteInModuleShowsTheErrorOfRealText)
{
    // With the hook empty the loop executes the text itself.
    loop.Execute = nullptr;
    EXPECT_FALSE(loop.ExecuteInModule(MainModl(), "sleep(1/0)", true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Kv().Err.ErrorCode);
    shown.clear();
    EXPECT_TRUE(loop.ExecuteInModule(MainModl(), "act('quit')", true)); // a status is a normal end
    EXPECT_TRUE(shown.empty());
    // The code stays readable after the call, so a caller can still tell that the text ended by a
    // status.
    EXPECT_EQ(Kv().Err.ErrorCode, 255);
}

// Checks the order of a normal run from both sides: the hook sees the state in the middle, the log
// tells the whole sequence afterwards.
TEST_F(RunLoopTest, NormalEndClearsTheProjectAndShowsTheMainWindow)
{
    kvtest::TempDir dir;
    std::vector<std::string> executed;
    loop.Execute = [&](const std::string& t) {
        executed.push_back(t);
        // At this moment "hide" is the last entry, so the window is hidden before the command
        // starts and the timeout is stopped only after it.
        EXPECT_EQ(host.log.back(), "hide");
        EXPECT_EQ(loop.BusyLevel(), 1);
        return true;
    };
    // The file itself is never created, because the Load stub does not open it. The folder has to
    // exist, since the run changes into it.
    loop.RunApplication(dir / "app.kvx");
    EXPECT_EQ(loaded, (std::vector<std::string>{dir / "app.kvx"}));
    EXPECT_EQ(executed, (std::vector<std::string>{"onProgramStart"}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide", "timeout off", "show"}));
    EXPECT_EQ(clears, 1);
    // ApplicationDir ends with a slash so that a file name can be appended directly; the current
    // directory is compared without one.
    EXPECT_EQ(Kv().ApplicationDir, dir.Path() + "/");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.Path()));
    EXPECT_EQ(loop.BusyLevel(), 0);
}

// Error code 255 stands for two statuses, told apart by ErrorPos: 2 after quit, as checked here,
// and 3 in the test of the exit status. Quit returns to the main window and is not shown as an
// error.
TEST_F(RunLoopTest, QuitStatusOfRealTextReturnsToTheMainWindow)
{
    kvtest::TempDir dir;
    loop.Execute = [](const std::string&) { return ExecuteText("quit"); };
    loop.RunApplication(dir / "app.kvx");
    EXPECT_EQ(Kv().Err.ErrorCode, 255);
    EXPECT_EQ(Kv().Err.ErrorPos, 2);
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide", "timeout off", "show"}));
    EXPECT_EQ(clears, 2); // the quit status, then the end of the loop
    EXPECT_FALSE(loop.ExitRequested());
    EXPECT_TRUE(shown.empty());
}

TEST_F(RunLoopTest, ExitStatusClosesThePlayerWithoutShowingIt)
{
    kvtest::TempDir dir;
    loop.Execute = [](const std::string&) {
        // Sets the exit status directly, without program text. Position 3 with code 255 makes the
        // loop close the window instead of showing it, and the project is not cleared on this way
        // out.
        SetError("", 3, 255);
        return true;
    };
    loop.RunApplication(dir / "app.kvx");
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide", "timeout off", "close"}));
    EXPECT_TRUE(loop.ExitRequested());
    EXPECT_EQ(clears, 0);
}

// A failing command ends like a normal one once its error has been shown: the window comes back
// and the project is cleared once, not twice as after quit.
TEST_F(RunLoopTest, ErrorInTheStartCommandIsShownThenTheMainWindow)
{
    kvtest::TempDir dir;
    loop.Execute = [](const std::string&) { return ExecuteText("sleep(1/0)"); };
    loop.RunApplication(dir / "app.kvx");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(host.log.back(), "show");
    EXPECT_EQ(clears, 1);
}

// The check for the command comes after the load and before the window is hidden. That is why the
// log stays empty: there was no "hide" that a "show" would have to undo.
TEST_F(RunLoopTest, MissingStartCommandShowsItsMessageAndKeepsTheWindow)
{
    kvtest::TempDir dir;
    hasStart = false;
    loop.Execute = [](const std::string&) { ADD_FAILURE() << "nothing may run"; return true; };
    loop.RunApplication(dir / "app.kvx");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], "Inproper file: command \"onProgramStart\" is absent ");
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(clears, 0); // the project stays loaded
}

// Tests the real check that the other tests replace by a stub. A null module and an empty project
// both give false instead of an error.
TEST_F(RunLoopTest, RealStartCommandCheck)
{
    EXPECT_FALSE(HasCommand(MainModl(), "onProgramStart"));
    EXPECT_FALSE(HasCommand(nullptr, "onProgramStart"));
    DeclareText("onProgramStart = 1;");
    // A positive ErrorPos means that the text failed. Without this assertion a faulty text would
    // also make the next check come out false, and the test would pass for the wrong reason.
    ASSERT_LE(Kv().Err.ErrorPos, 0);
    EXPECT_FALSE(HasCommand(MainModl(), "onProgramStart")); // a number, not a command
    // Starts from an empty project, so that the second declaration does not meet the number of the
    // same name.
    RecreateProject();
    DeclareText("onProgramStart: sleep(0) _command");
    ASSERT_LE(Kv().Err.ErrorPos, 0);
    EXPECT_TRUE(HasCommand(MainModl(), "onProgramStart"));
}

// Real application files, packed by kvrun from program text.
class RealFileTest : public RunLoopTest {
protected:
    // The base SetUp goes first because it installs the stubs that are replaced here. Execute is
    // left empty, so texts run for real; loaded and clears stay unused unless a test sets counting
    // hooks again.
    void SetUp() override
    {
        RunLoopTest::SetUp();
        loop.Load = LoadApplicationForRun;
        loop.Clear = ClearProjectForRun;
        loop.HasStartCommand = HasCommand;
    }
    // Packs in a separate kvrun process and returns the path of the result. The status is checked
    // with EXPECT because a fatal ASSERT can only be used in functions that return void; after a
    // failed pack the test therefore goes on.
    std::string Pack(const std::string& name, const std::string& mainText)
    {
        const std::string src = dir / "main.kv";
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before kvrun reads it. Binary mode keeps the line ends as given.
        std::ofstream(src, std::ios::binary) << mainText;
        const std::string out = dir / name;
        const kvtest::RunResult r = kvtest::RunProgram(std::string(KV_BIN_DIR) + "/kvrun", {"--pack", out, src});
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }
    // A member rather than a local, so the folder outlives TearDown, which leaves it as the
    // current directory first.
    kvtest::TempDir dir;
};

TEST_F(RealFileTest, StartCommandRunsWithTheBusyStateAndItsErrorIsShown)
{
    const std::string app = Pack("app.kvx", "n = 0;\r\nonProgramStart: n = n + 1; raise('started') _command\r\n");
    // Neither 0 nor 1, so a hook that was never called cannot pass for a result. The -1 of n
    // serves the same purpose.
    int busyDuringLoad = -1;
    long double n = -1.0L;
    loop.Load = [&](const std::string& p) {
        host.fileMenu = true;
        LoadApplicationForRun(p);
        busyDuringLoad = host.fileMenu ? 0 : 1; // the loader's busy section went through SetBusy
    };
    loop.Execute = [&](const std::string& t) {
        const bool ok = ExecuteText(t);
        // The loop decides how the run ended from Kv().Err after this hook returns. Evaluating "n"
        // may change that state, so position and code are put back. The value has to be read here,
        // because the project is cleared before RunApplication returns.
        const int pos = Kv().Err.ErrorPos, code = Kv().Err.ErrorCode;
        n = EvaluateText("n");
        Kv().Err.ErrorPos = pos;
        Kv().Err.ErrorCode = code;
        return ok;
    };
    loop.RunApplication(app);
    EXPECT_EQ(n, 1.0L);
    // 152 is the code that raise leaves; the raise stands after n = n + 1, so n is 1 although the
    // command failed.
    EXPECT_EQ(shown, (std::vector<int>{152}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide", "timeout off", "show"}));
    EXPECT_EQ(busyDuringLoad, 0); // busy ended again: File menu enabled
    EXPECT_EQ(loop.BusyLevel(), 0);
    EXPECT_EQ(MainModl()->FindByName("n"), nullptr); // the project was cleared
}

// The raise after quit would show an error, so an empty list proves that quit stopped the command
// at once.
TEST_F(RealFileTest, QuitInTheStartCommand)
{
    const std::string app = Pack("quit.kvx", "onProgramStart: quit; raise('not reached') _command\r\n");
    // Counts like the stub but also clears for real, so the count of 2 holds for the real project
    // as well.
    loop.Clear = [this] { ++clears; ClearProjectForRun(); };
    loop.RunApplication(app);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Kv().Err.ErrorCode, 255);
    EXPECT_EQ(clears, 2);
    EXPECT_EQ(host.log.back(), "show");
}

// The same rule as with the stub, now with the real loader: x can still be found, so neither the
// start nor the end of the refused run cleared the project.
TEST_F(RealFileTest, FileWithoutStartCommand)
{
    const std::string app = Pack("nostart.kvx", "x = 1;\r\n");
    loop.RunApplication(app);
    EXPECT_EQ(platform.messages, (std::vector<std::string>{kNoStartCommandText}));
    EXPECT_NE(MainModl()->FindByName("x"), nullptr); // the project stays loaded
    EXPECT_TRUE(host.log.empty());
}

// Both files fail in the loader, before the window is hidden, so each run adds just a "show" to
// the log. ErrorName has to carry the path, because the text of error 92 quotes it.
TEST_F(RealFileTest, DamagedFileShowsError73WithItsNameAndAMissingOne92)
{
    std::ofstream(dir / "bad.kvx") << "not an application file";
    loop.RunApplication(dir / "bad.kvx");
    EXPECT_EQ(shown, (std::vector<int>{73}));
    EXPECT_EQ(Kv().Err.ErrorName, dir / "bad.kvx");
    // The source box of the error window shows the file's name.
    EXPECT_EQ(Kv().Err.ErrorSource, dir / "bad.kvx");
    EXPECT_EQ(loop.ExitStatus(), 1);
    shown.clear();
    loop.RunApplication(dir / "missing.kvx");
    EXPECT_EQ(shown, (std::vector<int>{92}));
    // ErrorMessage receives only the code, so the path comes from the stored error state. The
    // slash binds tighter than the plus, so the closing quote is part of the file name given to
    // dir.
    EXPECT_EQ(ErrorMessage(92), "File not found: \"" + dir / "missing.kvx\"");
    EXPECT_EQ(host.log, (std::vector<std::string>{"show", "show"}));
}

// The loader returns normally here and leaves only the error state, so the loop has to look at
// that state before it hides the window or starts anything.
TEST_F(RunLoopTest, LoadErrorIsShownAndNothingRuns)
{
    kvtest::TempDir dir;
    loadError = 92;
    loop.Execute = [](const std::string&) { ADD_FAILURE() << "nothing may run"; return true; };
    loop.RunApplication(dir / "bad.kvx");
    EXPECT_EQ(shown, (std::vector<int>{92}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"show"}));
}

// A loader that throws is handled differently from one that sets an error: the caller gets the
// exception, but the window is shown before it leaves.
TEST_F(RunLoopTest, LoaderExceptionShowsTheWindowAndPasses)
{
    kvtest::TempDir dir;
    loop.Load = [](const std::string&) { throw EInOutError("damaged"); };
    EXPECT_THROW(loop.RunApplication(dir / "bad.kvx"), EInOutError);
    EXPECT_EQ(host.log, (std::vector<std::string>{"show"}));
}

TEST_F(RunLoopTest, FaultInTheRunStillShowsTheWindow)
{
    kvtest::TempDir dir;
    loop.Execute = [](const std::string&) -> bool { throw std::logic_error("fault"); };
    EXPECT_THROW(loop.RunApplication(dir / "app.kvx"), std::logic_error);
    // There is no "timeout off" between the two: the exception skips that step, while showing the
    // window and lowering the busy level still happen.
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(loop.BusyLevel(), 0);
}

// Changing into the folder comes before loading, so a missing folder raises the exception and Load
// is not called.
TEST_F(RunLoopTest, MissingFolderIsAnInputOutputError)
{
    kvtest::TempDir dir;
    EXPECT_THROW(loop.RunApplication(dir / "no/such/app.kvx"), EInOutError);
    EXPECT_TRUE(loaded.empty());
}

// The bare name is completed with the current directory before Load sees it, so loader and
// ApplicationDir get a full path.
TEST_F(RunLoopTest, PathWithoutFolderRunsFromTheCurrentDirectory)
{
    kvtest::TempDir dir;
    std::filesystem::current_path(dir.Path());
    loop.Execute = [](const std::string&) { return true; };
    loop.RunApplication("app.kvx");
    EXPECT_EQ(loaded, (std::vector<std::string>{dir / "app.kvx"}));
    EXPECT_EQ(Kv().ApplicationDir, dir.Path() + "/");
}

// For an application from the web the loaded file is a local copy. ApplicationDir is set before
// the run and must survive it, or the program would look for its files beside the copy.
TEST_F(RunLoopTest, WebApplicationKeepsItsApplicationFolder)
{
    kvtest::TempDir dir;
    Kv().ApplicationDir = "https://example/apps/";
    Kv().Origin.FromWeb = true;
    loop.Execute = [](const std::string&) { return true; };
    loop.RunApplication(dir / "copy.kvx");
    EXPECT_EQ(Kv().ApplicationDir, "https://example/apps/");
}

TEST_F(RunLoopTest, RunTimeSettingsAreResetBeforeEachRun)
{
    kvtest::TempDir dir;
    // A state part of another subsystem: it counts its resets in a static.
    static int extra = 0;
    struct TCounting : TStatePart {
        void Reset() override { ++extra; }
    };
    // Asking for the part creates it, so that later resets reach it. The counter is zeroed
    // afterwards, which leaves one reset for each of the two runs.
    Kv().State<TCounting>();
    extra = 0;
    loop.WatchesSwitch = true;
    // Both start with the value opposite to the expected one, so a hook that never ran would fail
    // the checks.
    bool guardSeen = true, watchesSeen = false;
    loop.Execute = [&](const std::string&) {
        guardSeen = Kv().ComplexNameGuard;
        watchesSeen = WatchesMenuVisible();
        SetWatchesMenuVisible(false); // a program switches it off for its own run
        Kv().ComplexNameGuard = true;
        return true;
    };
    // Spoils the guard before the first run; the hook spoils guard and watches menu before the
    // second. Each run must therefore reset them itself.
    Kv().ComplexNameGuard = true;
    loop.RunApplication(dir / "a.kvx");
    EXPECT_FALSE(guardSeen);
    EXPECT_TRUE(watchesSeen);
    loop.RunApplication(dir / "a.kvx");
    EXPECT_FALSE(guardSeen);
    EXPECT_TRUE(watchesSeen);
    EXPECT_EQ(extra, 2);
}

// With no path there is nothing to load or to hide, so the run shrinks to clearing the project and
// showing the window.
TEST_F(RunLoopTest, EmptyPathOnlyClearsAndShows)
{
    loop.RunApplication("");
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(host.log, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(loaded.empty());
}

// Uses no fixture and so resets the global context itself, before and after. The stop is an
// ordinary error at position 1, not one of the statuses at positions 2 and 3.
TEST(RunLoopStop, StopRequestSetsCode36)
{
    Kv().Reset();
    RequestStop();
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_EQ(Kv().Err.ErrorCode, 36);
    Kv().Reset();
}

} // namespace

namespace {

TEST_F(RunLoopTest, ApplicationsFromTheWebRunUntrusted)
{
    kvtest::TempDir dir;
    bool untrusted = false;
    // The flag is read inside the run because the loop takes it back at the end.
    loop.Execute = [&](const std::string&) {
        untrusted = Kv().Origin.Untrusted;
        return true;
    };
    Kv().Origin.FromWeb = true;
    loop.RunApplication(dir / "web.kvx");
    EXPECT_TRUE(untrusted);
    EXPECT_FALSE(Kv().Origin.Untrusted); // only for the run
    // The user's setting trusts them.
    loop.TrustWebApplications = true;
    loop.RunApplication(dir / "web.kvx");
    EXPECT_FALSE(untrusted);
    // A local application is trusted whatever came before.
    loop.TrustWebApplications = false;
    Kv().Origin.FromWeb = false;
    // A leftover flag from elsewhere: the loop sets the value anew for each run instead of only
    // raising it.
    Kv().Origin.Untrusted = true;
    loop.RunApplication(dir / "local.kvx");
    EXPECT_FALSE(untrusted);
    // Also a failed load ends the untrusted run.
    Kv().Origin.FromWeb = true;
    loadError = 73;
    // The command does not run after a failed load, so the local variable says nothing here and
    // the context itself is checked.
    loop.RunApplication(dir / "web.kvx");
    EXPECT_FALSE(Kv().Origin.Untrusted);
}

// The status belongs to the last run alone: 0 after a normal end, 1 after an error, 0 again after
// quit, then 1 for a failed load and 1 for a missing start command. The order makes the 0 of quit
// prove that the earlier 1 was replaced.
TEST_F(RunLoopTest, ExitStatusOfTheLastRun)
{
    kvtest::TempDir dir;
    loop.Execute = [](const std::string&) { return true; };
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(loop.ExitStatus(), 0);
    loop.Execute = [](const std::string& t) { return ExecuteText("raise('x')") && !t.empty(); };
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(loop.ExitStatus(), 1);
    loop.Execute = [](const std::string&) { return ExecuteText("quit"); };
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(loop.ExitStatus(), 0);
    loadError = 73;
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(loop.ExitStatus(), 1);
    loadError = 0;
    hasStart = false;
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(loop.ExitStatus(), 1);
}

// Without the switch this case leaves the window as it is. With it the player closes, but only
// after the message has been given.
TEST_F(RunLoopTest, MissingStartCommandEndsThePlayerWithTheQuitSwitch)
{
    kvtest::TempDir dir;
    hasStart = false;
    loop.QuitWhenDone = true;
    loop.RunApplication(dir / "a.kvx");
    EXPECT_EQ(platform.messages, (std::vector<std::string>{kNoStartCommandText}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"close"}));
}

} // namespace
