// Temporary files: the temporary folder, GUID names and files created
// exclusively.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/KTempFiles.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

TEST(TempFiles, TemporaryFolder)
{
    kvtest::TempDir dir;
    setenv("TMPDIR", dir.Path().c_str(), 1);
    EXPECT_EQ(TempFolder(), dir.Path() + "/");
    // A TMPDIR that names no existing folder counts the same as an unset one: both give "/tmp/".
    // The result ends in a slash either way, so callers can append a file name directly.
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    EXPECT_EQ(TempFolder(), "/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder(), "/tmp/");
}

TEST(TempFiles, GuidsInTheirTextForm)
{
    // The 4 that opens the third group and the 8, 9, A or B that opens the fourth mark a random
    // (version 4) GUID. The length follows from the form: 32 digits, 4 hyphens and 2 braces make
    // 38.
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string g = NewGuidText();
        EXPECT_EQ(g.size(), 38u);
        EXPECT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    // The set drops duplicates, so 100 entries mean that no GUID came twice.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(TempFiles, ExclusiveFilesNeverOpenWhatExists)
{
    kvtest::TempDir dir;
    const int fd = CreateExclusiveFile(dir / "new");
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
    EXPECT_LT(CreateExclusiveFile(dir / "new"), 0);
    // The link dangles on purpose: a create that followed it would make "target", which the check
    // below would find.
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_LT(CreateExclusiveFile(dir / "link"), 0);
    EXPECT_FALSE(fs::exists(dir / "target"));
    {
        TExclusiveFile f(dir / "dropped");
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.Write("abc", 3));
    }
    EXPECT_FALSE(fs::exists(dir / "dropped")); // not committed
    {
        TExclusiveFile f(dir / "kept");
        EXPECT_TRUE(f.Write("abc", 3));
        EXPECT_TRUE(f.Commit());
        EXPECT_EQ(f.Written(), 3u);
    }
    EXPECT_EQ(fs::file_size(dir / "kept"), 3u);
    {
        TExclusiveFile f(dir / "kept"); // exists: not opened, and not removed
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_TRUE(fs::exists(dir / "kept"));
}

TEST(TempFiles, RemoveFilesAndLinksButNoFolders)
{
    kvtest::TempDir dir;
    fs::create_directory(dir / "sub");
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // removals start.
    std::ofstream(dir / "file") << "x";
    fs::create_directory_symlink(dir / "sub", dir / "dirlink");
    EXPECT_FALSE(RemoveFile(dir / "sub"));
    EXPECT_FALSE(RemoveFile(dir / "missing"));
    EXPECT_TRUE(RemoveFile(dir / "dirlink")); // the link, not the folder
    EXPECT_TRUE(fs::exists(dir / "sub"));
    EXPECT_TRUE(RemoveFile(dir / "file"));
    EXPECT_FALSE(fs::exists(dir / "file"));
}

} // namespace
