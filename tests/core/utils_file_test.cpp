// Paths, folders, whole files, number files and the small helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "tests/support/TempDir.h"

using namespace kv;
using kvtest::TempDir;

namespace {

// Checks path, file and number-text helpers and a few small conversions, mostly with tables of
// inputs and expected results, and with real files in temporary folders. Several helpers read or
// change state of the whole process: the folders, language and screen size in Kv() and the working
// directory. The fixture saves or resets these around each test, so a test may set them freely.
// File failures show up as an exception, and for ReadFileShared and ReadDataFile also as
// Kv().FileErrorCode, so the tests check both.
class UtilsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kv().Reset();
        // The order here is the order of the indices in TearDown.
        saved_ = {Kv().ApplicationDir, Kv().CurrentFolder, Kv().ProgramDir};
        savedLanguage_ = Kv().UiLanguage;
        savedCwd_ = std::filesystem::current_path();
    }
    void TearDown() override
    {
        Kv().ApplicationDir = saved_[0];
        Kv().CurrentFolder = saved_[1];
        Kv().ProgramDir = saved_[2];
        Kv().UiLanguage = savedLanguage_;
        // The screen size is not saved but set to 1024 by 768, the size at which virtual and real
        // coordinates are equal.
        Kv().ScreenWidth = 1024;
        Kv().ScreenHeight = 768;
        // EnterFileDirectory moves the working directory of the process, which later tests would
        // otherwise inherit.
        std::filesystem::current_path(savedCwd_);
    }
    std::array<std::string, 3> saved_;
    int savedLanguage_ = 0;
    std::filesystem::path savedCwd_;
};

} // namespace

// ------------------------------------------------------------------ paths

TEST_F(UtilsFileTest, SplitPathTakesEitherSeparatorOrDriveColon)
{
    // The folder runs through the last separator or drive colon and keeps it. The extension starts
    // at the first dot after that, so "b.c.d" splits into "b" and ".c.d", and ".hidden" is all
    // extension. The three parts joined give the path back.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"a/b.c.d", "a/", "b", ".c.d"},
        {"C:\\Kivrel\\demo.kvx", "C:\\Kivrel\\", "demo", ".kvx"},
        {"/home/u/data\\run.txt", "/home/u/data\\", "run", ".txt"},
        {"dir\\sub/file", "dir\\sub/", "file", ""},
        {"C:name.kvx", "C:", "name", ".kvx"},
        {"plain", "", "plain", ""},
        {".hidden", "", "", ".hidden"},
        {"folder/", "folder/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start as "x", so a part that SplitPath forgot to clear would show.
        std::string folder = "x", name = "x", ext = "x";
        SplitPath(c.path, folder, name, ext);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST_F(UtilsFileTest, AbsolutePathIsRelativeToTheApplicationFolder)
{
    Kv().ApplicationDir = "/apps/demo/";
    // The application folder goes before a bare name or one that starts with a dot. Rooted names
    // stay, and so does "sub/data.txt", although it is relative. Nothing is normalised:
    // "./data.txt" keeps its "./" after the prefix.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"data.txt", "/apps/demo/data.txt"},
        {".\\data.txt", "/apps/demo/.\\data.txt"},
        {"./data.txt", "/apps/demo/./data.txt"},
        {"..\\up.txt", "/apps/demo/..\\up.txt"},
        {"C:\\Kivrel\\data.txt", "C:\\Kivrel\\data.txt"},
        {"/var/data.txt", "/var/data.txt"},
        {"sub\\data.txt", "sub\\data.txt"},
        {"sub/data.txt", "sub/data.txt"},
    };
    for (const auto& c : cases) {
        std::string p = c.in;
        AbsolutePath(p);
        EXPECT_EQ(p, c.out) << c.in;
        // The form that returns a new string must agree with the one that changes its argument.
        EXPECT_EQ(AbsolutePathOf(c.in), c.out) << c.in;
    }
}

TEST_F(UtilsFileTest, OperatingSystemNamesUseSlashesAndUtf8OfTheUiCodePage)
{
    // UiLanguage selects the code page of program strings, so the same byte 0xE4 turns into C3 A4
    // with language 0 and into D0 B4 with language 1. ProgramFileName goes the opposite way.
    Kv().UiLanguage = 0;
    EXPECT_EQ(OsFileName("dir\\sub/f\xE4.txt"), "dir/sub/f\xC3\xA4.txt"); // a-umlaut
    EXPECT_EQ(ProgramFileName("f\xC3\xA4.txt"), "f\xE4.txt");
    Kv().UiLanguage = 1; // Windows-1251: 0xE4 is the Cyrillic de
    EXPECT_EQ(OsFileName("\xE4.txt"), "\xD0\xB4.txt");
    EXPECT_EQ(ProgramFileName("\xD0\xB4.txt"), "\xE4.txt");
}

TEST_F(UtilsFileTest, FilesAreFoundThroughEitherSeparator)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    const std::string back = dir.Path() + "\\sub\\f\xE4.dat"; // program string, Windows-1252
    WriteWholeFile(back, "bytes\r\n");
    // This asks the file system directly, so the file must really bear the UTF-8 name; reading it
    // back through the same conversion would not prove that.
    EXPECT_TRUE(std::filesystem::exists(dir / "sub/f\xC3\xA4.dat"));
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/sub/f\xE4.dat"), "bytes\r\n");
    EXPECT_TRUE(FileExists(back));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "\\sub\\"));
    // A regular file does not count as a directory.
    EXPECT_FALSE(DirectoryExists(back));
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(UtilsFileTest, EnterFileDirectorySetsTheApplicationFolder)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "app");
    // The temporary folder may be reached through a link, while current_path reports the resolved
    // folder, so the expected paths are built from the canonical one.
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    std::string full = EnterFileDirectory(dir.Path() + "\\app\\demo.kvx");
    EXPECT_EQ(Kv().ApplicationDir, real + "/app/");
    EXPECT_EQ(full, real + "/app/demo.kvx");
    EXPECT_EQ(std::filesystem::current_path().string(), real + "/app");
    // No folder part: the current directory stays.
    EXPECT_EQ(EnterFileDirectory("other.kvx"), real + "/app/other.kvx");
    // The root keeps its separator.
    EXPECT_EQ(EnterFileDirectory("/x.kvx"), "/x.kvx");
    EXPECT_EQ(Kv().ApplicationDir, "/");
    // A folder that does not exist cannot be entered, and this is reported by exception.
    EXPECT_THROW(EnterFileDirectory(dir.Path() + "/missing/demo.kvx"), EInOutError);
}

TEST_F(UtilsFileTest, DefaultDirectoryFallsBackToApplicationThenProgramFolder)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "p");
    Kv().ProgramDir = dir / "p/";
    Kv().ApplicationDir = dir / "a/";
    Kv().CurrentFolder = dir / "a/";
    EXPECT_EQ(DefaultDirectory(), dir / "a/");
    // A current folder that no longer exists gives way to the application folder. The choice is
    // stored in CurrentFolder as well, so the next call starts from a folder that exists.
    Kv().CurrentFolder = dir / "gone/";
    EXPECT_EQ(DefaultDirectory(), dir / "a/");
    EXPECT_EQ(Kv().CurrentFolder, dir / "a/");
    Kv().CurrentFolder = dir / "gone/";
    // With both folders gone the program folder is taken, and ApplicationDir is overwritten with
    // it too.
    Kv().ApplicationDir = dir / "gone too/";
    EXPECT_EQ(DefaultDirectory(), dir / "p/");
    EXPECT_EQ(Kv().ApplicationDir, dir / "p/");
}

TEST_F(UtilsFileTest, ExeDirIsTheProgramFolder)
{
    std::string exe = ExeDir();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    EXPECT_TRUE(DirectoryExists(exe));
    // Once ProgramDir is set it is returned as it stands, whether or not the folder exists.
    Kv().ProgramDir = "/opt/kivrel/";
    EXPECT_EQ(ExeDir(), "/opt/kivrel/");
}

TEST_F(UtilsFileTest, DefaultExtensionOfAFilter)
{
    // A single plain pattern gives its extension, with or without a description before it. Several
    // patterns, wildcards in the extension or no pattern at all give an empty string, and so does
    // "*.jpeg". "*.txt" also gives none, though it has the same shape as "*.dat", so it is a case
    // of its own.
    struct Case {
        const char* filter;
        const char* ext;
    } cases[] = {
        {"Data files|*.dat", "dat"},
        {"KIVREL (.kvx)|*.kvx", "kvx"},
        {"Text|*.txt", ""},
        {"a|*.a|b|*.b", ""},
        {"a|b|c", ""},
        {"All|*.*", ""},
        {"Some|file?.d?t", ""},
        {"Pictures|*.jpeg", ""},
        {"Pictures|*.bmp", "bmp"},
        {"*.c", "c"},
        {"none", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultExtFromFilter(c.filter), c.ext) << c.filter;
}

// ------------------------------------------------------------------ files

TEST_F(UtilsFileTest, WholeFileRoundTripAndFailures)
{
    TempDir dir;
    // The explicit length 6 keeps the zero byte and what follows it; without it the string would
    // end after "a".
    std::string bytes("a\0b\r\n\xFF", 6);
    WriteWholeFile(dir / "f.bin", bytes);
    EXPECT_EQ(ReadWholeFile(dir / "f.bin"), bytes);
    // Writing replaces the whole file, so no tail of the longer contents may remain.
    WriteWholeFile(dir / "f.bin", "short");
    EXPECT_EQ(ReadWholeFile(dir / "f.bin"), "short");
    try {
        ReadWholeFile(dir / "missing");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Input error");
    }
    // Missing parent folders are not created.
    EXPECT_THROW(WriteWholeFile(dir / "no/such/folder/f", "x"), EInOutError);
}

TEST_F(UtilsFileTest, ReadFileSharedSetsTheFileErrorCode)
{
    TempDir dir;
    WriteWholeFile(dir / "f.txt", "1 2 3");
    EXPECT_EQ(ReadFileShared(dir / "f.txt"), "1 2 3");
    EXPECT_EQ(Kv().FileErrorCode, 0);

    WriteWholeFile(dir / "empty.txt", "");
    // An empty file is a valid result, not a read error.
    EXPECT_EQ(ReadFileShared(dir / "empty.txt"), "");
    EXPECT_EQ(Kv().FileErrorCode, 0);

    try {
        ReadFileShared(dir / "missing.txt");
        FAIL();
    } catch (const EInOutError& e) {
        // A missing file is reported with its full path and code 92; a file that is found but
        // cannot be read is reported by name only, with code 41.
        EXPECT_EQ(e.what(), "File not found: " + (dir / "missing.txt"));
        EXPECT_EQ(Kv().FileErrorCode, 92);
    }
    // A folder is found but cannot be read as a file.
    std::filesystem::create_directory(dir / "folder.d");
    // Either outcome is accepted here, since it depends on the file system.
    try {
        ReadFileShared(dir / "folder.d");
        // Some file systems report size 0 for folders: then the result is empty.
        EXPECT_EQ(Kv().FileErrorCode, 0);
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File read error: folder.d");
        EXPECT_EQ(Kv().FileErrorCode, 41);
    }
    if (::geteuid() != 0) { // root reads everything
        WriteWholeFile(dir / "locked.txt", "secret");
        // Without permissions the file is still found but cannot be opened, which leads to code 41
        // and not 92.
        std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
        try {
            // The backslash also checks that the message cuts the name at either separator.
            ReadFileShared(dir.Path() + "\\locked.txt");
            FAIL();
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "File read error: locked.txt");
            EXPECT_EQ(Kv().FileErrorCode, 41);
        }
        // No temporary copy of it was left anywhere we can see.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            EXPECT_EQ(entry.path().filename().string().rfind("KivrelTmp", 0), std::string::npos);
    }
}

// ----------------------------------------------------------- number files

TEST_F(UtilsFileTest, NumberTextsWithEveryLineEnd)
{
    // The column count comes from the first line that holds a number. In the text with "//
    // heading" that is "1.5 -2.25e1 // first", so columns is 2; the comment after the numbers is
    // skipped up to the line end. A text without numbers gives 0 columns and no values.
    struct Case {
        const char* text;
        int columns;
        std::vector<long double> values;
    } cases[] = {
        {"1 2 3\r\n4 5 6\r\n7 8 9\r\n10 11 12\r\n", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"1 2 3\n4 5 6\n7 8 9\n10 11 12", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"1 2 3\r4 5 6\r7 8 9\r10 11 12\r", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"1\t2\n3 4\r\n5 6\r7 8", 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Leading empty lines and comment lines do not count as the first line.
        {"\r\n\n// heading\n  1.5 -2.25e1 // first\n+3 .5\n", 2, {1.5L, -22.5L, 3.0L, 0.5L}},
        {"// only a comment", 0, {}},
        {"", 0, {}},
        {"1e3 2E-2 -.25", 3, {1000.0L, 0.02L, -0.25L}},
        {"7", 1, {7}},
    };
    for (const auto& c : cases) {
        // The stale 99 and -1 must be replaced even when the text holds no numbers.
        std::vector<long double> v{99.0L};
        int columns = -1;
        ParseDataText(c.text, v, columns);
        EXPECT_EQ(columns, c.columns) << c.text;
        // The comparison is exact, so a text such as "2E-2" must parse to the very long double the
        // compiler makes of 0.02L.
        EXPECT_EQ(v, c.values) << c.text;
    }
    // Control characters 0..32 separate numbers like blanks.
    std::vector<long double> v;
    int columns = 0;
    // The length 5 carries the zero byte along, and the literal is split because "\x1F2" would be
    // read as one escape.
    ParseDataText(std::string_view("1\0\x01\x1F" "2", 5), v, columns);
    EXPECT_EQ(v, (std::vector<long double>{1, 2}));
}

TEST_F(UtilsFileTest, MalformedNumberTextsAreCode128)
{
    TempDir dir;
    // A character that cannot belong to a number, such as "x", "," or a lone "/", is a format
    // error. A token made of number characters that is no valid number, such as "1.2.3" or "--1",
    // is a math error, and so is "1e99999", which exceeds the range of long double.
    struct Case {
        const char* text;
        bool mathError; // EMathError for a bad number token, else EInOutError
    } cases[] = {
        {"1 2 x", false},
        {"1 / 2", false},
        {"1,5", false},
        {"1 2 \xE4", false},
        {"1.2.3", true},
        {"1-2", true},
        {"1e", true},
        {"+", true},
        {"--1", true},
        {"1e99999", true},
    };
    for (const auto& c : cases) {
        WriteWholeFile(dir / "bad.dat", c.text);
        std::vector<long double> values{1.0L};
        // The variables start with stale contents, because a failed read must leave values empty
        // and count 0, even when good numbers came before the bad one.
        int columns = 7, count = 7;
        if (c.mathError) {
            EXPECT_THROW(ReadDataFile(dir / "bad.dat", values, columns, count), EMathError) << c.text;
        } else {
            try {
                ReadDataFile(dir / "bad.dat", values, columns, count);
                ADD_FAILURE() << c.text;
            } catch (const EInOutError& e) {
                EXPECT_STREQ(e.what(), "Invalid data format in the file");
            }
        }
        // Both kinds of exception leave the same file error code.
        EXPECT_EQ(Kv().FileErrorCode, 128) << c.text;
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(count, 0);
    }
}

TEST_F(UtilsFileTest, ReadDataFileGivesColumnsAndCount)
{
    TempDir dir;
    // The lines end in CR LF, LF, CR and nothing. Four lines of three numbers make 12 values; the
    // words in the comment line count neither as data nor as columns.
    WriteWholeFile(dir / "t.dat", "// x y z\r\n0.1 0.2 0.3\r\n1 2 3\n4 5 6\r7 8 9");
    std::vector<long double> v;
    int columns = 0, count = 0;
    ReadDataFile(dir / "t.dat", v, columns, count);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(count, 12);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0], 0.1L);
    EXPECT_EQ(v[2], 0.3L);
    EXPECT_EQ(v[11], 9.0L);
    EXPECT_EQ(Kv().FileErrorCode, 0);

    EXPECT_THROW(ReadDataFile(dir / "none.dat", v, columns, count), EInOutError);
    // A failed read replaces the 0 left by the successful one.
    EXPECT_EQ(Kv().FileErrorCode, 92);
}

TEST_F(UtilsFileTest, LargeNumberFilesGrowPastTheFirstBlock)
{
    std::string text;
    // Every fifth number ends its line, which gives 500 lines of five columns.
    for (int i = 0; i < 2500; ++i) text += std::to_string(i) + (i % 5 == 4 ? "\r\n" : " ");
    std::vector<long double> v;
    int columns = 0;
    ParseDataText(text, v, columns);
    EXPECT_EQ(columns, 5);
    ASSERT_EQ(v.size(), 2500u);
    // The last value shows that the end of the text survived the growth of the vector.
    EXPECT_EQ(v[2499], 2499.0L);
}

// -------------------------------------------------------- small functions

TEST_F(UtilsFileTest, RecentFileRule)
{
    std::vector<std::string> list;
    for (int i = 0; i < 10; ++i) list.push_back("f" + std::to_string(i));
    // A name already in the list moves to the front instead of being added twice. f0 to f4 shift
    // down by one, so f4 lands at index 5, while f6 and later entries stay where they were.
    AddRecentFile("f5", list);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], "f5");
    EXPECT_EQ(list[5], "f4");
    EXPECT_EQ(list[6], "f6");

    AddRecentFile("new", list);
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0], "new");

    AddRecentFile("F5", list); // exact comparison: another entry
    EXPECT_EQ(list.size(), 12u);

    // A full list: the entry at index 100 goes, the new name comes first.
    list.clear();
    // The list holds g0 to g100. Adding "h" drops g100 at index 100 and shifts the rest, so g99
    // becomes the last entry and the size stays 101.
    for (int i = 0; i < 101; ++i) list.push_back("g" + std::to_string(i));
    AddRecentFile("h", list);
    ASSERT_EQ(list.size(), 101u);
    EXPECT_EQ(list[0], "h");
    EXPECT_EQ(list[100], "g99");
    // Growing lists stop at 101 entries.
    for (int i = 0; i < 300; ++i) AddRecentFile("k" + std::to_string(i), list);
    EXPECT_EQ(list.size(), 101u);
    EXPECT_EQ(list[0], "k299");
}

TEST_F(UtilsFileTest, ClampToIntRoundsHalfToEvenWithinRange)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 2.5000000000000001L gives 3
    // only while it stays a long double; as a double it would be 2.5 and give 2. The range is
    // symmetric, so -2147483648 becomes -2147483647, infinities go to the nearest bound and NaN
    // gives 0.
    struct Case {
        long double x;
        std::int32_t r;
    } cases[] = {
        {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0}, {1.5L, 2},
        {0.49999999999999999L, 0}, {2.5000000000000001L, 3}, {-0.4L, 0}, {7.0L, 7},
        {2147483646.5L, 2147483646}, {2147483647.0L, 2147483647}, {2147483647.4L, 2147483647},
        {2147483648.0L, 2147483647}, {3e9L, 2147483647}, {-2147483647.0L, -2147483647},
        {-2147483648.0L, -2147483647}, {-3e9L, -2147483647}, {inf, 2147483647}, {-inf, -2147483647},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    // The cast serves only the failure message, which may therefore show a rounded value.
    for (const auto& c : cases) EXPECT_EQ(ClampToInt(c.x), c.r) << static_cast<double>(c.x);
}

TEST_F(UtilsFileTest, SmallTextAndColourHelpers)
{
    // The lowest and the third byte change places, and the top byte is cleared: 0xAA112233 becomes
    // 0x00332211.
    EXPECT_EQ(SwapRB(0xAA112233u), 0x00332211u);
    EXPECT_EQ(SwapRB(0x000000FFu), 0x00FF0000u);
    // Each single quote inside the text is doubled, but no quotes are put around it.
    EXPECT_EQ(DoubleQuotes("it's 'x'"), "it''s ''x''");
    EXPECT_EQ(DoubleQuotes(""), "");

    // Positions count from 1, so "e+" stands at 3. MatchAt returns false when the text matches and
    // moves pos past it, here to 5; it returns true on a mismatch and leaves pos alone.
    int pos = 3;
    EXPECT_FALSE(MatchAt("1.e+5", pos, "e+"));
    EXPECT_EQ(pos, 5);
    EXPECT_TRUE(MatchAt("1.e+5", pos, "e+"));
    EXPECT_EQ(pos, 5);
    pos = 5;
    // A pattern that runs past the end of the text is a mismatch, even though its first character
    // fits.
    EXPECT_TRUE(MatchAt("1.e+5", pos, "55"));
    EXPECT_EQ(pos, 5);
    // Positions beyond the end and before the first character also count as mismatches.
    pos = 9;
    EXPECT_TRUE(MatchAt("abc", pos, "c"));
    pos = 0;
    EXPECT_TRUE(MatchAt("abc", pos, "a"));
}

TEST_F(UtilsFileTest, VirtualScreenScalesToTheRealScreen)
{
    Kv().ScreenWidth = 1280;
    Kv().ScreenHeight = 1024;
    // The virtual screen is 1024 wide and 768 high. At a real width of 1280, virtual 1024 maps to
    // 1280, and real 640 maps back to 640 * 1024 / 1280 = 512.
    EXPECT_EQ(FromVirtualX(1024.0L), 1280);
    EXPECT_EQ(ToVirtualX(640.0L), 512.0L);
    EXPECT_EQ(FromVirtualY(768.0L), 1024);
    EXPECT_EQ(ToVirtualY(512.0L), 384.0L);
    // A width of 2048 doubles each x, which turns 0.25 and 0.75 into exact halves.
    Kv().ScreenWidth = 2048;
    EXPECT_EQ(FromVirtualX(0.25L), 0); // 0.5 rounds to even
    EXPECT_EQ(FromVirtualX(0.75L), 2); // 1.5 rounds to even
    // Results beyond the int range are clamped to its upper bound.
    EXPECT_EQ(FromVirtualX(1e30L), 2147483647);
}
