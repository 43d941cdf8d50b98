// The file helpers of the player: text search in files, folder counts (of
// the core, as the player uses them), the
// extension rule of file dialogs and the dialog folder, and opening files
// with their program through an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "shell/player/logic/KFileHelpers.h"
#include "shell/player/logic/KPlayerServices.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(FindTextInFile, PositionsRangesAndCase)
{
    kvtest::TempDir dir;
    const std::string f = dir / "t.txt";
    Write(f, "abcHello worldHELLO");
    struct Case {
        const char* text;
        int64_t first, last, expected;
    };
    const Case cases[] = {
        {"hello", 0, 0, 4},   // ASCII letters in any case
        {"HELLO", 5, 0, 15},  // from a later position
        {"hello", 0, 7, 0},   // "Hello" lies at 4..8: it must end by the last position
        {"hello", 0, 8, 4},
        {"world", 0, 13, 0},  // ends after the last position
        {"abc", 1, 3, 1},
        {"xyz", 0, 0, 0},
        {"abcHello worldHELLO!", 0, 0, 0}, // longer than the file
        {"o", -1, 0, 0},
        {"o", 0, -1, 0},
        {"", 3, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextInFile(f, c.text, c.first, c.last), c.expected) << c.text << " " << c.first << " " << c.last;
    EXPECT_EQ(FindTextInFile(dir / "missing", "a"), 0);
    EXPECT_EQ(FindTextInFile(dir.Path(), "a"), 0);
}

TEST(FindTextInFile, AcrossThePiecesOfALargeFile)
{
    kvtest::TempDir dir;
    const std::string f = dir / "big.bin";
    // The text straddles the first megabyte boundary.
    std::string bytes((1 << 20) - 3, 'x');
    bytes += "<KIVREL><!--";
    bytes += std::string(100, 'y');
    Write(f, bytes);
    EXPECT_EQ(FindTextInFile(f, "<kivrel><!--"), (1 << 20) - 2);
}

TEST(CountFolderEntries, ModesDepthAndLinks)
{
    kvtest::TempDir dir;
    fs::create_directories(dir / "a/b/c");
    fs::create_directories(dir / "d");
    for (const char* f : {"1", "2", "a/3", "a/b/4", "a/b/c/5", "a/b/c/6"}) Write(dir / f, "x");
    // Links are not followed: a link to a folder counts as one but is not
    // entered, so a link back to the top cannot make the count run forever.
    fs::create_directory_symlink(dir.Path(), dir / "a/up");
    fs::create_symlink(dir / "1", dir / "d/one");
    const std::string top = dir.Path() + "/";
    EXPECT_EQ(CountFolderEntries(top, 0), 2);
    EXPECT_EQ(CountFolderEntries(top, 1), 2);
    EXPECT_EQ(CountFolderEntries(top, 2), 7); // 6 files and the link to a file
    EXPECT_EQ(CountFolderEntries(top, 3), 5); // a, b, c, d and the link to the top
    EXPECT_EQ(CountFolderEntries(top, 4), 0);
    EXPECT_EQ(CountFolderEntries("", 0), 0);
    EXPECT_EQ(CountFolderEntries(top + "missing/", 2), 0);
    EXPECT_EQ(CountFolderEntries(dir.Path(), 0), 2); // without its separator too
}

TEST(FileDialogs, ExtensionOfTheChosenFilter)
{
    const std::string web = "All WWW files|*.htm;*.html;*.kvx|KIVREL applications|*.kvx|All files|*.*";
    EXPECT_EQ(FilterExtension(web, 1), ".kvx"); // the last pattern of several
    EXPECT_EQ(FilterExtension(web, 2), ".kvx");
    EXPECT_EQ(FilterExtension(web, 3), "");     // "*.*"
    EXPECT_EQ(FilterExtension(web, 4), "");
    EXPECT_EQ(FilterExtension(web, 0), "");
    EXPECT_EQ(FilterExtension("Pages|*.htm;*.html", 1), ".html");
    EXPECT_EQ(FilterExtension("Broken", 1), "");
}

TEST(FileDialogs, RunFileDialogThroughTheInstalledDialogs)
{
    kvtest::TempDir dir;
    kvtest::FakeDialogs dialogs;
    Kv().Reset();
    Kv().CurrentFolder = dir.Path() + "/";
    dialogs.next = {true, dir / "sub/name", 1};
    fs::create_directory(dir / "sub");
    EXPECT_EQ(RunFileDialog("KIVREL (.kvx)|*.kvx", "Save as", 1, "first", true), dir / "sub/name.kvx");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].defaultExt, "kvx");
    EXPECT_EQ(dialogs.requests[0].initialDir, dir.Path() + "/");
    EXPECT_EQ(dialogs.requests[0].fileName, "first");
    EXPECT_EQ(Kv().CurrentFolder, dir.Path() + "/sub/");
    // "*.*" adds nothing; a name with an extension keeps it.
    dialogs.next = {true, dir / "sub/data", 2};
    EXPECT_EQ(RunFileDialog("K|*.kvx|All|*.*", "Open", 1, "", false), dir / "sub/data");
    dialogs.next = {true, dir / "sub/page.htm", 1};
    EXPECT_EQ(RunFileDialog("K|*.kvx", "Open", 1, "", false), dir / "sub/page.htm");
    // Cancelled: empty, but the folder of the given name becomes the dialog folder.
    dialogs.next = TFileDialogAnswer();
    EXPECT_EQ(RunFileDialog("K|*.kvx", "Open", 1, dir.Path() + "/x.kvx", false), "");
    EXPECT_EQ(Kv().CurrentFolder, dir.Path() + "/");
    Kv().Reset();
}

TEST(ShellOpen, ProgramsAndDocumentsStartWithAnArgumentVector)
{
    kvtest::TempDir dir;
    kvtest::FakeDesktop desktop;
    Kv().Reset();
    Write(dir / "doc.txt", "x");
    Write(dir / "tool.sh", "#!/bin/sh\n");
    ::chmod((dir / "tool.sh").c_str(), 0700);
    EXPECT_EQ(ShellOpenFile(dir / "doc.txt", "ignored", ""), kShellOpened);
    EXPECT_EQ(desktop.started.back(), "xdg-open [" + dir / "doc.txt]");
    EXPECT_EQ(ShellOpenFile("file://" + dir / "doc.txt", "", dir.Path()), kShellOpened);
    EXPECT_EQ(desktop.started.back(), "xdg-open [" + dir / "doc.txt] in " + dir.Path());
    // The parameters become arguments; a shell would have run the second command.
    EXPECT_EQ(ShellOpenFile(dir / "tool.sh", "-x \"two words\"; rm -rf ~", ""), kShellOpened);
    EXPECT_EQ(desktop.started.back(), dir / "tool.sh [-x] [two words;] [rm] [-rf] [~]");
    EXPECT_EQ(ShellOpenFile("https://example.org/a b", "", ""), kShellOpened);
    EXPECT_EQ(desktop.started.back(), "xdg-open [https://example.org/a b]");
    EXPECT_EQ(ShellOpenFile("www.example.org", "", ""), kShellOpened);
    EXPECT_EQ(desktop.started.back(), "xdg-open [http://www.example.org]");
    EXPECT_EQ(ShellOpenFile(dir / "missing.txt", "", ""), kShellFileNotFound);
    desktop.startWorks = false;
    EXPECT_EQ(ShellOpenFile(dir / "doc.txt", "", ""), kShellNoAssociation);
}

TEST(ShellOpen, SplitParameters)
{
    EXPECT_EQ(SplitParameters(""), std::vector<std::string>{});
    EXPECT_EQ(SplitParameters("  a  b "), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitParameters("\"a b\" c\"d e\""), (std::vector<std::string>{"a b", "cd e"}));
    EXPECT_EQ(SplitParameters("\"\""), (std::vector<std::string>{""}));
}

TEST(PlayerServices, DownloadIntoAFileReplacesItOnlyWhenItSucceeds)
{
    kvtest::TempDir dir;
    kvtest::FakeDownloader web;
    Kv().Reset();
    web.pages["http://example.org/data.txt"] = "new";
    Write(dir / "data.txt", "old");
    EXPECT_FALSE(DownloadUrlToFile("http://example.org/missing.txt", dir / "data.txt"));
    EXPECT_EQ(kvtest::FileText(dir / "data.txt"), "old");
    EXPECT_TRUE(DownloadUrlToFile("http://example.org/data.txt", dir / "data.txt"));
    EXPECT_EQ(kvtest::FileText(dir / "data.txt"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(DownloadUrlToFile("http://example.org/data.txt", dir / "no/such/folder.txt"));
    Kv().Origin.UrlParameter = "a=1";
    EXPECT_EQ(GetUrlParameter(), "a=1");
    Kv().Reset();
}

} // namespace
