// The player and the web, end to end: a local HTTP server serves an
// application file and a page that wraps one; the player, started on their
// addresses, downloads, asks (the answer comes from its settings), runs the
// application it was allowed to run as an untrusted one, and the
// application sees the address's parameter text and origin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/player/logic/KWrapper.h"
#include "tests/support/HttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using kvtest::FileText;

// The application tries to write outside the temporary folder, then tells
// what it saw in an error message.
const char* kApplication =
    "onProgramStart:\r\n"
    "  try save main to 'OUTSIDE/out.kvx'\r\n"
    "  onException raise('param=' + programParameter(1) + ' origin=' + applicationFolder() + ' save: ' + "
    "errorMessage()) _try;\r\n"
    "  raise('saved')\r\n"
    "_command\r\n";

class WebPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string bin = KV_BIN_DIR;
        for (const char* f : {"Kivrel", "Kivrel.syn", "Kivrel.synEN", "Kivrel.synDE", "Kivrel.synRU"})
            fs::copy_file(bin + "/" + f, dir / f);
        fs::create_directories(dir / "config/Kivrel");
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "outside");
        std::string text = kApplication;
        text.replace(text.find("OUTSIDE"), 7, dir / "outside");
        kvtest::TempDir src;
        std::ofstream(src / "main.kv", std::ios::binary) << text;
        const kvtest::RunResult r =
            kvtest::RunProgram(bin + "/kvrun", {"--pack", dir / "app.kvx", src / "main.kv"});
        ASSERT_EQ(r.status, 0) << r.err;
        app = FileText(dir / "app.kvx");
        server.Serve("/apps/app.kvx", app);
        server.Serve("/pages/wrapped.html", kv::WrapApplication("<TITLE>An application</TITLE>", app));
    }
    void Settings(const std::string& ini) { std::ofstream(dir / "config/Kivrel/Kivrel.ini") << ini; }
    kvtest::RunResult Player(const std::string& target)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KIVREL_AUTO_DIALOGS", "1", 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        const kvtest::RunResult r = kvtest::RunProgram("/usr/bin/timeout", {"-k", "5", "60", dir / "Kivrel", target, "-Q"});
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TMPDIR");
        return r;
    }
    // Files that the player left in its temporary folder (Qt's own runtime
    // folder aside).
    int TempFiles() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir / "tmp"))
            if (e.path().filename().string().rfind("runtime-", 0) != 0) ++n;
        return n;
    }
    kvtest::TempDir dir;
    kvtest::HttpServer server;
    std::string app;
};

TEST_F(WebPlayer, AConfirmedApplicationRunsUntrustedWithTheAddressesParameterAndOrigin)
{
    Settings("[Dialogs]\nAutoAnswer=yes\n");
    const std::string address = server.Url("/apps/app.kvx?n=7");
    const kvtest::RunResult r = Player(address);
    EXPECT_EQ(r.status, 1) << r.err; // it ends with its own error
    EXPECT_NE(r.err.find("question: Run the KIVREL application from this address?\n\n" + address), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("error window: param=n=7 origin=" + address +
                         " save: This operation is not allowed for an application from the web"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "outside/out.kvx"));
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/apps/app.kvx?n=7"}));
    EXPECT_EQ(TempFiles(), 0); // the downloaded copy is gone
}

TEST_F(WebPlayer, ADeclinedApplicationDoesNotRun)
{
    Settings("[Dialogs]\nAutoAnswer=no\n");
    const kvtest::RunResult r = Player(server.Url("/apps/app.kvx?n=7"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("-> no"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error window"), std::string::npos) << r.err;
    EXPECT_EQ(TempFiles(), 0);
    // No setting: no is the answer.
    fs::remove(dir / "config/Kivrel/Kivrel.ini");
    const kvtest::RunResult d = Player(server.Url("/apps/app.kvx"));
    EXPECT_EQ(d.err.find("error window"), std::string::npos) << d.err;
}

TEST_F(WebPlayer, AWrappedPageRunsItsApplication)
{
    Settings("[Dialogs]\nAutoAnswer=yes\n");
    const std::string address = server.Url("/pages/wrapped.html?x=5");
    const kvtest::RunResult r = Player(address);
    EXPECT_NE(r.err.find("error window: param=x=5 origin=" + address +
                         " save: This operation is not allowed for an application from the web"),
              std::string::npos)
        << r.err;
    // The page is downloaded without its parameter.
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/pages/wrapped.html"}));
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(WebPlayer, TheUserMayTrustWebApplications)
{
    Settings("[Dialogs]\nAutoAnswer=yes\n[Web]\nTrustApplications=true\n");
    const kvtest::RunResult r = Player(server.Url("/apps/app.kvx"));
    EXPECT_NE(r.err.find("error window: saved"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "outside/out.kvx"));
}

TEST_F(WebPlayer, ALocalApplicationIsTrustedAndNotAskedFor)
{
    const kvtest::RunResult r = Player(dir / "app.kvx");
    EXPECT_EQ(r.err.find("question:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error window: saved"), std::string::npos) << r.err;
}

TEST_F(WebPlayer, AnApplicationThatCannotBeDownloaded)
{
    Settings("[Dialogs]\nAutoAnswer=yes\n");
    const kvtest::RunResult r = Player(server.Url("/apps/missing.kvx"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("message: The address cannot be opened: " + server.Url("/apps/missing.kvx")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("question:"), std::string::npos) << r.err;
    EXPECT_EQ(TempFiles(), 0);
}

} // namespace
