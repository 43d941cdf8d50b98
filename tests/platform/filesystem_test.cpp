// The file-system services of the platform layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/KFileSystem.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

// Reads in binary, so zero bytes and line ends arrive unchanged. A missing file gives an empty
// string, just as an empty file does.
std::string Contents(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Keeps the permission bits together with set-id and sticky bits; -1 means the path could not be
// examined.
int Mode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Counts direct entries, hidden ones included, without going into subfolders. This is how the
// tests find temporary files left behind.
int EntryCount(const std::string& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(PlatformFiles, StatusTellsFilesFromFolders)
{
    kvtest::TempDir dir;
    const std::string file = dir / "a.txt";
    std::ofstream(file) << "12345";
    const TFileStatus f = FileStatus(file);
    EXPECT_TRUE(f.exists && f.regular && !f.directory);
    EXPECT_EQ(f.size, 5u);
    const TFileStatus d = FileStatus(dir.Path());
    EXPECT_TRUE(d.exists && d.directory && !d.regular);
    EXPECT_FALSE(FileStatus(dir / "missing").exists);
    EXPECT_FALSE(FileStatus("").exists);
}

TEST(PlatformFiles, ReplaceKeepsPermissionsAndLeavesNoTemporaryFile)
{
    kvtest::TempDir dir;
    const std::string file = dir / "data.bin";
    // The length 7 is given because the text has a zero byte in the middle; content must not end
    // there.
    ASSERT_TRUE(ReplaceFileAtomically(file, std::string("first\0x", 7)));
    EXPECT_EQ(Contents(file), std::string("first\0x", 7));
    // Differs from the usual 0644 of a new file, so the later check shows that the mode was
    // carried over to the replacement.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(file, "second"));
    EXPECT_EQ(Contents(file), "second");
    EXPECT_EQ(Mode(file), 0640);
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(PlatformFiles, ReplaceRefusesFoldersAndMissingFolders)
{
    kvtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(ReplaceFileAtomically(dir / "sub", "x"));
    EXPECT_FALSE(ReplaceFileAtomically(dir / "none/file", "x"));
    EXPECT_FALSE(ReplaceFileAtomically("", "x"));
    // The one entry is "sub" itself: the refused calls left nothing behind.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(PlatformFiles, CurrentDirectoryFollowsChangeDirectory)
{
    kvtest::TempDir dir;
    std::string before;
    // The current directory belongs to the whole process. It is saved here and restored at the
    // end, before the temporary folder is removed.
    ASSERT_TRUE(CurrentDirectory(before));
    ASSERT_TRUE(ChangeDirectory(dir.Path()));
    std::string now;
    ASSERT_TRUE(CurrentDirectory(now));
    // The system may report the folder under another spelling, for instance with links resolved,
    // so both sides are made canonical first.
    EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(dir.Path()));
    int error = 0;
    EXPECT_FALSE(ChangeDirectory(dir / "missing", &error));
    EXPECT_NE(error, 0);
    ASSERT_TRUE(ChangeDirectory(before));
}

TEST(PlatformFiles, ExecutablePathNamesThisTest)
{
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(FileStatus(exe).regular);
    // Tied to the name of the test program: renaming the build target means changing this text.
    EXPECT_NE(exe.find("platform_filesystem_test"), std::string::npos);
}

} // namespace
