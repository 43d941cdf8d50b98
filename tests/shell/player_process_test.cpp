// The player as a program: a copy of it with its grammar files in a fresh
// folder, started headless on application files that kvrun packed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Starts the real player as a child process and judges it by its exit status and the text it
// leaves in err. Each test gets a fresh folder with the executable and its grammar files, so
// adding or removing a file there changes what that one start finds. Pack turns program text into
// an application file through kvrun, and Player then runs the copied executable on it. The
// environment is set in the test process, so it has to be in place before Player is called.
class PlayerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KIVREL_AUTO_DIALOGS", "1", 1);
        const std::string bin = KV_BIN_DIR;
        // The two-argument copy_file throws when a source is missing or the target exists, so an
        // incomplete build folder fails the test here, before a player is started.
        for (const char* f : {"Kivrel", "Kivrel.syn", "Kivrel.synEN", "Kivrel.synDE", "Kivrel.synRU"})
            fs::copy_file(bin + "/" + f, dir / f);
    }
    // Packs main-module text into an application file of the folder.
    std::string Pack(const std::string& name, const std::string& mainText)
    {
        // The source gets a folder of its own, so only the packed file lands beside the player.
        kvtest::TempDir src;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // kvrun opens it.
        std::ofstream(src / "main.kv", std::ios::binary) << mainText;
        const kvtest::RunResult r =
            kvtest::RunProgram(std::string(KV_BIN_DIR) + "/kvrun", {"--pack", dir / name, src / "main.kv"});
        // ASSERT_EQ cannot be used in a function that returns a value; after a failed pack the
        // test goes on with the path.
        EXPECT_EQ(r.status, 0) << r.err;
        return dir / name;
    }
    // The player with a time limit: a player that does not end is killed (status 124).
    kvtest::RunResult Player(std::vector<std::string> args)
    {
        // Player({app, "-Q"}) becomes "timeout -k 5 30 <dir>/Kivrel app -Q": a stop signal after
        // 30 seconds, and a kill 5 seconds later if the process is still there.
        args.insert(args.begin(), {"-k", "5", "30", dir / "Kivrel"});
        return kvtest::RunProgram("/usr/bin/timeout", args);
    }
    kvtest::TempDir dir;
};

TEST_F(PlayerProcess, QuitSwitchEndsThePlayerWithTheNamedApplication)
{
    // A decoy: it would run if the named file did not take precedence.
    Pack("autorun.kvx", "onProgramStart: raise('autorun ran') _command\r\n");
    const std::string named = Pack("named.kvx", "onProgramStart: raise('named ran') _command\r\n");
    // An absolute path first: it is the target, not a switch.
    const kvtest::RunResult r = Player({named, "-Q"});
    EXPECT_EQ(r.status, 1) << r.err; // the application ended with an error
    EXPECT_NE(r.err.find("error window: named ran"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("autorun ran"), std::string::npos) << r.err;
}

TEST_F(PlayerProcess, AutorunBesideThePlayerWithTheQuitSwitchOnly)
{
    Pack("autorun.kvx", "onProgramStart: raise('autorun ran') _command\r\n");
    // With both start files present, autorun.kvx has to win over the page.
    std::ofstream(dir / "index.html") << "<html></html>";
    const kvtest::RunResult r = Player({"/q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error window: autorun ran"), std::string::npos) << r.err;
}

TEST_F(PlayerProcess, QuitStatusOfTheApplicationThenQuitSwitch)
{
    // The quit statement ends the program before raise, which would otherwise turn status 0 into
    // 1.
    const std::string app = Pack("app.kvx", "onProgramStart: quit; raise('not reached') _command\r\n");
    const kvtest::RunResult r = Player({app, "-Q", "-DE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("not reached"), std::string::npos) << r.err;
}

TEST_F(PlayerProcess, UnreadableApplicationShowsItsErrorAndEnds)
{
    std::ofstream(dir / "bad.kvx") << "not an application";
    const kvtest::RunResult r = Player({dir / "bad.kvx", "-Q"});
    EXPECT_EQ(r.status, 1) << r.err;
    // A damaged file is told apart from a missing one (whose message names it).
    EXPECT_NE(r.err.find("error window: Input error"), std::string::npos) << r.err;
    const kvtest::RunResult m = Player({dir / "missing.kvx", "-Q"});
    EXPECT_EQ(m.status, 1) << m.err;
    EXPECT_NE(m.err.find("error window: File not found: \"" + dir / "missing.kvx\""), std::string::npos) << m.err;
}

TEST_F(PlayerProcess, QuitSwitchExitStatusTellsSuccessFromFailure)
{
    const std::string good = Pack("good.kvx", "x = 0;\r\nonProgramStart: x = 1 _command\r\n");
    EXPECT_EQ(Player({good, "-Q"}).status, 0);
    // Without its start command the player says so and ends.
    const std::string none = Pack("none.kvx", "x = 0;\r\n");
    // The file packs without trouble; the missing command is noticed only when the player starts
    // it.
    const kvtest::RunResult r = Player({none, "-Q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("message: Inproper file: command \"onProgramStart\" is absent"), std::string::npos) << r.err;
}

TEST_F(PlayerProcess, StartPageWithoutArgumentsAndItsPicture)
{
    fs::copy_file(std::string(KV_BIN_DIR) + "/index.html", dir / "index.html");
    const std::string png = dir / "shot.png";
    // There is no -Q in this run, yet it must end by itself with status 0. The variable is removed
    // afterwards so that players started later do not inherit it.
    setenv("KIVREL_SCREENSHOT", png.c_str(), 1);
    const kvtest::RunResult r = Player({});
    unsetenv("KIVREL_SCREENSHOT");
    EXPECT_EQ(r.status, 0) << r.err;
    // file_size throws for a missing file, so the test must stop here if there is no picture.
    ASSERT_TRUE(fs::exists(png));
    EXPECT_GT(fs::file_size(png), 1000u);
    std::ifstream f(png, std::ios::binary);
    char magic[8] = {};
    f.read(magic, 8);
    // The PNG signature has its three letters at bytes 1 to 3, after one non-ASCII byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(PlayerProcess, StartUpFailureWithoutTheGrammar)
{
    fs::remove(dir / "Kivrel.syn");
    const kvtest::RunResult r = Player({"-Q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("message: Es gibt drei m\xC3\xB6gliche Ursachen f\xC3\xBCr diesen Fehler."), std::string::npos)
        << r.err;
}

TEST_F(PlayerProcess, StartUpFailureWithoutTheSymbolFileOfTheLanguage)
{
    // No language switch is given, and the other symbol files stay in place; losing this one is
    // enough to fail the start.
    fs::remove(dir / "Kivrel.synEN");
    const kvtest::RunResult r = Player({"-Q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Kivrel.syn"), std::string::npos) << r.err;
}

} // namespace

namespace {

TEST_F(PlayerProcess, TheTimeOutCommandRunsWhileTheProgramWaits)
{
    // The loop leaves only when onTimeOut has changed done, and processMessages gives that command
    // its chance to run. If it never ran, the time limit would end the player and the status would
    // not be 1. The raise at the end also shows that program parameter 2 is the switch after the
    // file name.
    const std::string app = Pack("timeout.kvx",
                                 "done = 0; started = 0;\r\n"
                                 "onTimeOut: done = done + 1 _command;\r\n"
                                 "onProgramStart:\r\n"
                                 "  timeOut(0.2);\r\n"
                                 "  while done = 0 do sleep(5); processMessages _while;\r\n"
                                 "  raise('timed out ' + programParameter(2))\r\n"
                                 "_command\r\n");
    const kvtest::RunResult r = Player({app, "-Q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error window: timed out -Q"), std::string::npos) << r.err;
}

} // namespace
