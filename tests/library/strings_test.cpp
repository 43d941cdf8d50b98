// String built-ins through their registered grammar actions: searches,
// memory images (against Python's struct and numpy, gen_strings_ref.py ->
// strings_ref.inc), the format roundings (numpy, mpmath), the classic number
// texts (exact decimal arithmetic), radix texts, transformers and the OEM
// code pages (Python's codecs), and the folder counts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "library/KNodes_StStr.h"
#include "tests/library/NodeFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kv;
using kvtest::NodeFixture;

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// One row of kByteImages. The image is a std::string, not a C string, because an image may hold
// zero bytes; 1.5 in layout 8 starts with six of them.
struct ByteImageRef {
    long double x;
    int layout;
    std::string bytes;
};
// One row of kRoundings. An infinite single means that error 89 is expected instead of a number,
// and real48 is compared only where real48InRange is set.
struct RoundingRef {
    long double x, single, dbl, real48;
    bool real48InRange;
};
struct FixedRef {
    long double x;
    int width, decimals;
    const char* text;
};
struct ScientificRef {
    long double x;
    int width;
    const char* text;
};

#include "strings_ref.inc"

// Makes byte strings readable in failure messages. The loop variable must be unsigned: with a
// signed char, a byte such as F8 would be negative and c >> 4 would index before the digits.
std::string Hex(const std::string& s)
{
    static const char* d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// Short forms over the fixture's Build for the common calls. Both read the value directly, so
// cases that expect an error go through NumberError or StringError instead.
class Strings : public NodeFixture {
protected:
    // Passes n only to modes 2, 5 and 6, since the action refuses a child list that does not fit
    // its mode. For the other modes n is ignored, so their table rows simply carry 0.
    long double Index(int mode, const std::string& t, const std::string& p, long double n = 0)
    {
        const bool counted = mode == 2 || mode == 5 || mode == 6;
        return counted ? Build("IndexFnc", {Str(t), Str(p), Num(n)}, mode)->GetNumber()
                       : Build("IndexFnc", {Str(t), Str(p)}, mode)->GetNumber();
    }
    std::string Text(const std::string& action, TNode* child, int param)
    {
        return Build(action, {child}, param)->StringValue();
    }
};

TEST_F(Strings, IndexModesCountAndFindOccurrences)
{
    struct Case {
        int mode;
        const char *text, *pattern;
        long double n, want;
    };
    // Positions count from 1, and 0 means not found. In aaaa the separate matches of aa start at 1
    // and 3, the overlapping ones at 1, 2 and 3. So the second match is at 3 in mode 2, at 2 in
    // mode 5, and at 1 in mode 6, which counts separate matches from the end. With n = 0, mode 5
    // still gives the first match but mode 6 gives 0.
    const Case cases[] = {
        // aa in aaaa: two that do not overlap, three that do
        {1, "aaaa", "aa", 0, 2}, {2, "aaaa", "aa", 2, 3}, {3, "aaaa", "aa", 0, 1},
        {4, "aaaa", "aa", 0, 3}, {5, "aaaa", "aa", 2, 2}, {6, "aaaa", "aa", 2, 1},
        // fewer occurrences than asked, none at all, n <= 1 and n <= 0
        {2, "aaaa", "aa", 3, 0}, {5, "aaaa", "aa", 4, 0}, {6, "aaaa", "aa", 3, 0},
        {5, "abcabc", "bc", 0, 2}, {5, "abcabc", "bc", -7, 2}, {6, "abcabc", "bc", 0, 0},
        {3, "abc", "x", 0, 0}, {4, "abc", "abcd", 0, 0}, {1, "a,b,,c", ",", 0, 3},
        // an empty pattern is never found
        {1, "abc", "", 0, 0}, {2, "abc", "", 1, 0}, {3, "abc", "", 0, 0},
        // n is rounded (ties to even)
        {5, "aaaa", "a", 2.5, 2}, {5, "aaaa", "a", 3.5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Index(c.mode, c.text, c.pattern, c.n), c.want) << "mode " << c.mode << " " << c.pattern << " in " << c.text;
    // the n of mode 2 must be in [1, 2147483647]: after the count's position
    EXPECT_EQ(NumberError(Build("IndexFnc", {Str("aaaa"), Str("aa"), Num(0)}, 2)), std::make_pair(18, 4));
    // The range of n is checked even when the pattern is empty: n = 1 with an empty pattern gives
    // 0 above, while n = 0 is an error here.
    EXPECT_EQ(NumberError(Build("IndexFnc", {Str("aaaa"), Str(""), Num(0)}, 2)), std::make_pair(18, 4));
    // the modes that take a count need it; other modes take none
    EXPECT_EQ(TryBuild("IndexFnc", {Str("a"), Str("a")}, 5), nullptr);
    EXPECT_EQ(TryBuild("IndexFnc", {Str("a"), Str("a"), Num(1)}, 1), nullptr);
    // Mode 7 does not exist. A wrong mode or child count shows up as a null node when building,
    // not as an error when evaluating.
    EXPECT_EQ(TryBuild("IndexFnc", {Str("a"), Str("a")}, 7), nullptr);
}

TEST_F(Strings, MemoryImagesMatchStructAndNumpy)
{
    // Each row is checked in both directions, number to bytes and bytes to number. The way back
    // starts from the reference bytes, not from got, so a fault in writing cannot hide one in
    // reading.
    for (const ByteImageRef& r : kByteImages) {
        const std::string got = Text("ConvertStr", Num(r.x), r.layout);
        EXPECT_EQ(Hex(got), Hex(r.bytes)) << static_cast<double>(r.x) << " layout " << r.layout;
        // and back: the integer layouts give the rounded number, the
        // extended one the number itself
        const long double back = Build("ConvertFnc", {Str(r.bytes)}, r.layout)->GetNumber();
        // nearbyint rounds ties to even in the default rounding mode, so 2.5 is expected back as
        // 2. Layouts above 7 are not compared here, because a narrower floating format need not
        // hold x exactly.
        if (r.layout <= 6) EXPECT_EQ(back, std::nearbyint(r.x)) << static_cast<double>(r.x) << " layout " << r.layout;
        if (r.layout == 7) EXPECT_EQ(back, r.x);
    }
    // the same bytes read with another layout
    EXPECT_EQ(Build("ConvertFnc", {Str("\xFF\xFF\xFF\xFF")}, 5)->GetNumber(), 4294967295.0L);
    // The same four bytes are 4294967295 without a sign and -1 in two's complement; likewise the
    // byte 80 is 128 in layout 1 and -128 in layout 2.
    EXPECT_EQ(Build("ConvertFnc", {Str("\xFF\xFF\xFF\xFF")}, 6)->GetNumber(), -1.0L);
    EXPECT_EQ(Build("ConvertFnc", {Str("\x80")}, 2)->GetNumber(), -128.0L);
    EXPECT_EQ(Build("ConvertFnc", {Str("\x80")}, 1)->GetNumber(), 128.0L);
    // The length is given because the image begins with a zero byte, where a C string would end.
    // The low byte comes first: 00 80 is 8000 hex, which is -32768 as a signed 16-bit number.
    EXPECT_EQ(Build("ConvertFnc", {Str(std::string("\x00\x80", 2))}, 4)->GetNumber(), -32768.0L);
    // As a double, 1.5 is 3FF8000000000000 hex, and with the low byte first its two nonzero bytes
    // come last, as F8 3F.
    EXPECT_EQ(Hex(Text("ConvertStr", Num(1.5L), 8)), "000000000000F83F");
}

TEST_F(Strings, MemoryImageRangesAndLengths)
{
    // one byte unsigned is written too; the signed 32-bit layout takes
    // -2147483647 and refuses -2^31, as every 32-bit range of the language
    EXPECT_EQ(Hex(Text("ConvertStr", Num(255), 1)), "FF");
    // -2147483647 is 80000001 hex in two's complement, stored from the low byte up as 01 00 00 80.
    EXPECT_EQ(Hex(Text("ConvertStr", Num(-2147483647.0L), 6)), "01000080");
    struct Case {
        int layout;
        long double x;
    };
    // Values just past each integer layout's limits. 127.6 belongs here because it rounds to 128,
    // one more than a signed byte holds.
    const Case outside[] = {{1, 256}, {1, -1}, {2, 127.6L}, {2, -129}, {3, 65536}, {4, 32768},
                            {5, -1}, {5, 4294967296.0L}, {6, -2147483648.0L}, {6, 2147483648.0L}};
    for (const Case& c : outside)
        EXPECT_EQ(StringError(Build("ConvertStr", {Num(c.x)}, c.layout)), std::make_pair(18, 4))
            << "layout " << c.layout << " " << static_cast<double>(c.x);
    // a string of another length than the layout's: error 23 at the string
    EXPECT_EQ(NumberError(Build("ConvertFnc", {Str("abcd")}, 8)), std::make_pair(23, 3));
    EXPECT_EQ(NumberError(Build("ConvertFnc", {Str("")}, 1)), std::make_pair(23, 3));
    EXPECT_EQ(NumberError(Build("ConvertFnc", {Str("abcdefghijk")}, 7)), std::make_pair(23, 3));
    EXPECT_EQ(TryBuild("ConvertStr", {Num(1)}, 10), nullptr);
    EXPECT_EQ(TryBuild("ConvertFnc", {Str("a")}, 0), nullptr);
}

TEST_F(Strings, FormatRoundingsMatchNumpyAndMpmath)
{
    for (const RoundingRef& r : kRoundings) {
        const double x = static_cast<double>(r.x);
        // A finite number too large for the 4-byte format must raise error 89 rather than turn
        // into infinity. An infinite argument is different and passes through unchanged, as
        // checked below the loop.
        if (std::isinf(r.single))
            EXPECT_EQ(NumberError(Build("ValFnc", {Num(r.x)}, 2)), std::make_pair(89, 9)) << x;
        else
            EXPECT_EQ(Build("ValFnc", {Num(r.x)}, 2)->GetNumber(), r.single) << x;
        // Every row expects a number here, with no branch for an error, so a new row needs an x
        // within the range of the 8-byte format.
        EXPECT_EQ(Build("ValFnc", {Num(r.x)}, 4)->GetNumber(), r.dbl) << x;
        if (r.real48InRange)
            EXPECT_EQ(Build("ValFnc", {Num(r.x)}, 3)->GetNumber(), r.real48) << x;
        else
            EXPECT_EQ(NumberError(Build("ValFnc", {Num(r.x)}, 3)), std::make_pair(89, 9)) << x;
    }
    // infinities stay in the IEEE formats; the 6-byte real has neither them nor NaN
    EXPECT_EQ(Build("ValFnc", {Num(kInf)}, 2)->GetNumber(), kInf);
    EXPECT_EQ(NumberError(Build("ValFnc", {Num(kInf)}, 3)), std::make_pair(89, 9));
    EXPECT_EQ(NumberError(Build("ValFnc", {Num(std::nanl(""))}, 3)), std::make_pair(88, 9));
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this result.
    EXPECT_TRUE(std::isnan(Build("ValFnc", {Num(std::nanl(""))}, 4)->GetNumber()));
    EXPECT_EQ(Build("ValFnc", {}, 5)->GetNumber(), 11.23L);
}

TEST_F(Strings, ClassicNumberTextsMatchExactDecimals)
{
    // The parameter follows the number of arguments: 3 takes number, width and decimals, 2 takes
    // number and width, and 1 the number alone.
    for (const FixedRef& r : kFixedTexts)
        EXPECT_EQ(Build("PascalStr", {Num(r.x), Num(r.width), Num(r.decimals)}, 3)->StringValue(), r.text)
            << static_cast<double>(r.x) << ":" << r.width << ":" << r.decimals;
    for (const ScientificRef& r : kScientificTexts)
        EXPECT_EQ(Build("PascalStr", {Num(r.x), Num(r.width)}, 2)->StringValue(), r.text)
            << static_cast<double>(r.x) << ":" << r.width;
    EXPECT_EQ(Text("PascalStr", Num(1.5L), 1), " 1.50000000000000E+0000");
    struct Case {
        long double x, w, d;
        const char* want;
    };
    // The width is a minimum: Nan is padded to 6 characters, but -Inf keeps its 4 at width 2.
    // Decimals of 2.5 round to 2 and give 1.00, while -3 becomes 0 and drops the point. A null
    // want means that only the clipped length of 255 is checked.
    const Case cases[] = {
        {std::nanl(""), 6, 2, "   Nan"}, {kInf, 6, 2, "  +Inf"}, {-kInf, 2, 2, "-Inf"},
        // a decimal exponent above 35 gives the scientific form of the width
        {1e36L, 12, 2, " 1.000E+0036"},
        // widths and decimals are clipped (to 255 and 216) and rounded
        {1, 1e9L, 0, nullptr}, {1, -5, 2.5L, "1.00"}, {1, 0, -3, "1"},
    };
    for (const Case& c : cases) {
        const std::string got = Build("PascalStr", {Num(c.x), Num(c.w), Num(c.d)}, 3)->StringValue();
        if (c.want) EXPECT_EQ(got, c.want) << static_cast<double>(c.x);
        else EXPECT_EQ(got.size(), 255u);
    }
    EXPECT_EQ(Build("PascalStr", {Num(2), Num(1e12L)}, 2)->StringValue().size(), 255u);
    // A width too small for the scientific form still leaves one decimal and the four-digit
    // exponent, 10 characters in all.
    EXPECT_EQ(Build("PascalStr", {Num(2), Num(-3)}, 2)->StringValue(), " 2.0E+0000");
}

TEST_F(Strings, RadixAndNumberTexts)
{
    struct Case {
        long double x;
        int base, length; // 0: no such option
        const char* want;
    };
    // With a base, the length is a minimum: 255 in base 2 needs eight digits and keeps them at
    // length 4, while 2.5 rounds to 2 and is filled up to 002. Without a base, the length is the
    // whole width including the leading space, so 1.5 is padded on the right and 123456789 is
    // shortened to 1E+8.
    const Case cases[] = {
        {255, 16, 0, "0000000FF"}, {255, 2, 4, "11111111"}, {255, 2, 0, "00000000000000000000000011111111"},
        {4294967295.0L, 16, 0, "0FFFFFFFF"}, {0, 10, 0, "0000000000"}, {35, 36, 0, "000000Z"},
        {2.5, 10, 3, "002"}, {1e40L, 0, 0, "1E+40"}, {-1.5, 0, 0, "-1.5"}, {1.5, 0, 6, " 1.5  "},
        {123456789, 0, 5, " 1E+8"},
    };
    for (const Case& c : cases) {
        std::vector<TNode*> ch = {Num(c.x)};
        // The second argument of Option is the kind, 1 for the base and 2 for the length. An
        // absent option is left out, not passed as 0.
        if (c.base) ch.push_back(Option(Num(c.base), 1));
        if (c.length) ch.push_back(Option(Num(c.length), 2));
        EXPECT_EQ(Build("StrStr", ch)->StringValue(), c.want) << static_cast<double>(c.x) << " base " << c.base;
    }
    // the last option of a kind counts
    EXPECT_EQ(Build("StrStr", {Num(10), Option(Num(2), 1), Option(Num(16), 1)})->StringValue(), "00000000A");
    // base, length and number out of range
    EXPECT_EQ(StringError(Build("StrStr", {Num(5), Option(Num(37), 1)})), std::make_pair(18, 4));
    EXPECT_EQ(StringError(Build("StrStr", {Num(5), Option(Num(101), 2)})), std::make_pair(18, 4));
    // A negative number is refused only together with a base; -1.5 without one is printed above.
    EXPECT_EQ(StringError(Build("StrStr", {Num(-1), Option(Num(16), 1)})), std::make_pair(18, 4));
    // characters and codes
    EXPECT_EQ(Text("CharStr", Num(65), 0), "A");
    EXPECT_EQ(Text("CharStr", Num(254.6L), 0), "\xFF");
    EXPECT_EQ(StringError(Build("CharStr", {Num(256)})), std::make_pair(18, 4));
    // The byte is read without a sign: E9 gives 233, not -23.
    EXPECT_EQ(Build("OrdFnc", {Str("\xE9")})->GetNumber(), 233.0L);
    EXPECT_EQ(NumberError(Build("OrdFnc", {Str("")})), std::make_pair(23, 3));
    EXPECT_EQ(NumberError(Build("OrdFnc", {Str("ab")})), std::make_pair(23, 3));
    EXPECT_EQ(Build("LengthFnc", {Str(std::string("a\0b", 3))})->GetNumber(), 3.0L);
}

TEST_F(Strings, TransformersAndCompression)
{
    struct Case {
        const char* action;
        int param;
        const char *in, *want;
    };
    // Only ASCII letters change case, so the bytes C9 and E9 stay. Quoted parts keep their spaces
    // and their slashes, and an unknown name such as &x; is left as it is. Unlike IndexFnc, these
    // actions accept an unknown parameter and give an empty text.
    const Case cases[] = {
        {"LowUpStr", 1, "AbC \xC9", "abc \xC9"}, {"LowUpStr", 2, "aBc \xE9", "ABC \xE9"}, {"LowUpStr", 9, "abc", ""},
        {"SquStr", 1, "  x  =  'a  b' // c\r\n y", "x = 'a  b' y"}, {"SquStr", 2, "  a   b  ", "a b"},
        {"SquStr", 3, " \t a ", "a "}, {"SquStr", 4, " a \t ", " a"},
        {"SquStr", 5, "a // b\r\nc '//' d", "a \r\nc '//' d"}, {"SquStr", 6, "\r\n\r\na\r\n\r\nb", "a\r\nb"},
        {"SquStr", 7, "abc", ""}, {"ScStr", 1, "&prime;&quote;&amper;&x;", "'\"&&x;"},
        {"ScStr", 2, "'\"&", "&prime;&quote;&amper;"}, {"ScStr", 3, "abc", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.action, Str(c.in), c.param), c.want) << c.action << " " << c.param;

    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Parameter 3 compresses and 4 restores. The input holds every byte value three times, zero
    // bytes included, so a step that stopped at a zero byte would fail.
    const std::string packed = Text("LowUpStr", Str(all + all + all), 3);
    EXPECT_EQ(Text("LowUpStr", Str(packed), 4), all + all + all);
    EXPECT_EQ(Text("LowUpStr", Str(Text("LowUpStr", Str(""), 3)), 4), "");
    // what is not compressed data: error 127 at the node
    EXPECT_EQ(StringError(Build("LowUpStr", {Str("not compressed")}, 4)), std::make_pair(127, 9));
    // An empty string is not the compressed form of an empty text: that form restores above, while
    // this is an error. Half of a valid image must fail too, not give a partial text.
    EXPECT_EQ(StringError(Build("LowUpStr", {Str("")}, 4)), std::make_pair(127, 9));
    EXPECT_EQ(StringError(Build("LowUpStr", {Str(packed.substr(0, packed.size() / 2))}, 4)), std::make_pair(127, 9));
}

TEST_F(Strings, OemCodePagesMatchPythonCodecs)
{
    std::string all;
    // Each byte stands at the index of its own value, so got[b] below is the converted form of
    // byte b.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // A negative entry in want marks a byte whose result is not compared.
    struct Page {
        int language, param;
        const int* want;
        const char* name;
    };
    // English and German UIs: Windows-1252 and code page 850; Russian:
    // Windows-1251 and code page 866.
    const Page pages[] = {{0, 5, kOemFrom1252, "1252->850"}, {0, 6, kAnsiFrom850, "850->1252"},
                          {2, 5, kOemFrom1252, "1252->850"}, {1, 5, kOemFrom1251, "1251->866"},
                          {1, 6, kAnsiFrom866, "866->1251"}};
    for (const Page& p : pages) {
        // The language selects the pair of code pages, so it must be set before the text is
        // converted. It is global state, hence the reset to 0 after the loop.
        Kv().UiLanguage = p.language;
        const std::string got = Text("LowUpStr", Str(all), p.param);
        // Must be an ASSERT: the loop below indexes got up to 255.
        ASSERT_EQ(got.size(), 256u);
        for (int b = 0; b < 256; ++b)
            if (p.want[b] >= 0) EXPECT_EQ(static_cast<unsigned char>(got[static_cast<size_t>(b)]), p.want[b]) << p.name << " byte " << b;
    }
    Kv().UiLanguage = 0;
}

TEST_F(Strings, FolderCountsAndTheChosenFolder)
{
    kvtest::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "a/b/c");
    fs::create_directories(dir / "d");
    // The folders are made first because std::ofstream does not create them.
    for (const char* f : {"top1", "top2", "a/x", "a/b/y", "a/b/c/z", "d/w"}) std::ofstream(dir / f) << "1";
    // a link back up is counted as a folder and never entered
    fs::create_directory_symlink(dir.Path(), dir / "a/up");
    const std::string root = dir.Path() + "/";
    struct Case {
        int param;
        std::string folder;
        long double want;
    };
    // Parameters 6 and 7 count the files and folders directly inside, 8 and 9 those at all depths.
    // Below root that is 6 files and 5 folders: a, a/b, a/b/c, d and the link a/up. The final
    // separator may be missing, backslashes work too, and a missing or empty folder counts 0.
    const Case cases[] = {
        {6, root, 2}, {7, root, 2}, {8, root, 6}, {9, root, 5}, {6, dir.Path(), 2},
        {6, root + "a\\b\\", 1}, {7, root + "missing/", 0}, {6, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build("ValFnc", {Str(c.folder)}, c.param)->GetNumber(), c.want) << c.param << " " << c.folder;
    // ".", "./", "..", "../" stand for the chosen folder and its parent; the
    // parent keeps its separator
    LastChosenFolder() = root + "a/";
    EXPECT_EQ(ExpandChosenFolder("."), root + "a/");
    EXPECT_EQ(ExpandChosenFolder("./b/"), root + "a/b/");
    // Only the leading dot and its separator are replaced; the rest of the path keeps its
    // backslash.
    EXPECT_EQ(ExpandChosenFolder(".\\b\\"), root + "a/b\\");
    EXPECT_EQ(ExpandChosenFolder(".."), root);
    EXPECT_EQ(ExpandChosenFolder("../d/"), root + "d/");
    EXPECT_EQ(ExpandChosenFolder(".x"), ".x");
    // The chosen folder a holds one file, x. Its parent holds top1 and top2, and ../d holds w, so
    // relative names are expanded before counting.
    EXPECT_EQ(Build("ValFnc", {Str(".")}, 6)->GetNumber(), 1.0L);
    EXPECT_EQ(Build("ValFnc", {Str("..")}, 6)->GetNumber(), 2.0L);
    EXPECT_EQ(Build("ValFnc", {Str("../d")}, 6)->GetNumber(), 1.0L);
    // The chosen folder outlives this test, so it is emptied to keep it from changing what a
    // leading dot means in later ones.
    LastChosenFolder().clear();
}

} // namespace
