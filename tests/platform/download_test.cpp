// The Qt downloader against a local HTTP server: a download into a new
// file, failures that leave no file, an existing file left alone, and the
// size limit, the time limit and the user's stop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/KDownload.h"
#include "platform/qt/KQtDownload.h"
#include "platform/qt/KQtPlatform.h"
#include "tests/support/HttpServer.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

using kvtest::FileText;

// Google Test builds a new fixture for each test, so a limit or stop handler changed in one test
// does not reach the next.
class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does; statics do, locals would not.
        static int argc = 1;
        static char name[] = "download_test";
        static char* argv[] = {name, nullptr};
        // Created once and never deleted, so that it exists for the whole run of the suite.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
        SetAutoDialogs(true);
    }
    kvtest::HttpServer server;
    kvtest::TempDir dir;
    TQtDownloader downloader;
    TDownloadLimits limits;
};

TEST_F(DownloadTest, IntoANewFile)
{
    const std::string body(200000, 'k');
    server.Serve("/app.kvx", body);
    // The server is asked with a query but serves by path alone; the request list below keeps the
    // query as sent, and shows that one download makes one request.
    const TDownloadResult r = downloader.Download(server.Url("/app.kvx?n=1"), dir / "a.kvx", limits);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, body.size());
    EXPECT_EQ(FileText(dir / "a.kvx"), body);
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/app.kvx?n=1"}));
}

TEST_F(DownloadTest, FailuresLeaveNoFile)
{
    TDownloadResult r = downloader.Download(server.Url("/missing.kvx"), dir / "m.kvx", limits);
    EXPECT_FALSE(r.ok);
    // The path was never served, so the server's own status text has to find its way into the
    // error.
    EXPECT_NE(r.error.find("Not Found"), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(dir / "m.kvx"));
    // Nothing listens there.
    r = downloader.Download("http://127.0.0.1:1/x.kvx", dir / "n.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(dir / "n.kvx"));
    // Other schemes are no downloads.
    r = downloader.Download("file:///etc/passwd", dir / "p.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(dir / "p.kvx"));
}

TEST_F(DownloadTest, AnExistingFileIsLeftAlone)
{
    server.Serve("/app.kvx", "new");
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // download starts.
    std::ofstream(dir / "taken.kvx") << "old";
    const TDownloadResult r = downloader.Download(server.Url("/app.kvx"), dir / "taken.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(FileText(dir / "taken.kvx"), "old");
    // Nor is a link followed.
    fs::create_symlink(dir / "taken.kvx", dir / "link.kvx");
    // The link's name is taken too, so the download must fail and the file behind the link keep
    // its text.
    EXPECT_FALSE(downloader.Download(server.Url("/app.kvx"), dir / "link.kvx", limits).ok);
    EXPECT_EQ(FileText(dir / "taken.kvx"), "old");
}

TEST_F(DownloadTest, SizeLimit)
{
    server.Serve("/big.kvx", std::string(100000, 'b'));
    // The body is a hundred times larger than this, so the download must break off and leave no
    // partial file.
    limits.maxBytes = 1000;
    const TDownloadResult r = downloader.Download(server.Url("/big.kvx"), dir / "b.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(dir / "b.kvx"));
}

TEST_F(DownloadTest, TimeLimitAndStop)
{
    // With no answer coming, only the time limit or the stop request can end the two downloads.
    server.silent = true;
    limits.timeLimitMs = 300;
    TDownloadResult r = downloader.Download(server.Url("/slow.kvx"), dir / "s.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(fs::exists(dir / "s.kvx"));
    // Long enough that the second download ends by the stop request and not by the clock.
    limits.timeLimitMs = 30000;
    int asked = 0;
    // Says no three times and yes from the fourth call on, so the stop arrives while the download
    // is already waiting.
    downloader.StopRequested = [&] { return ++asked > 3; };
    r = downloader.Download(server.Url("/slow.kvx"), dir / "s.kvx", limits);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(fs::exists(dir / "s.kvx"));
}

} // namespace
