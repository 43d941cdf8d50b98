// Tests of the text and number utilities.
#include "core/texts/Utils_str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

// Checks number texts, searches, program-text clean-up, code pages, names, compression and paths
// against literal case tables, generated reference tables, and the C library and zlib as second
// opinions. A case table is usually walked by one loop that calls the function and streams the
// input into the failure text, so a new case is a new row. Character positions count from 1 in the
// search and replace functions. The locale and language tests change process-wide state (the C
// locale and environment variables) and put it back at their end, so their order of steps matters.
extern char** environ;

#include "utils_str_ref.inc"

namespace kv {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// ------------------------------------------------------------ number text --

// Exact 80-bit values with texts computed from the exact binary value by
// gen_utils_str_ref.py (decimal module, round half to even).
TEST(NumberText, MatchesReferenceTable) {
    // The trace prints the scientific text of the record, so a failure in one of the five checks
    // can be tied to its value.
    for (const auto& r : kRefNumbers) {
        SCOPED_TRACE(r.sci);
        EXPECT_EQ(ScientificNumberText(r.x), r.sci);
        EXPECT_EQ(NumberToText(r.x), r.l30);
        // NumberToText and FormatNumber with length 30 are compared with the same column, which
        // pins NumberToText to the 30-character form.
        EXPECT_EQ(FormatNumber(30, r.x), r.l30);
        EXPECT_EQ(FormatNumber(12, r.x), r.l12);
        EXPECT_EQ(FormatNumber(7, r.x), r.l7);
    }
}

// A finite number that is not negative starts with a blank where a negative one has its minus
// sign, so the digits line up. The infinities and NaN get no such blank.
TEST(NumberText, FixedExponentFormsAndShortening) {
    struct Case {
        // A wish, not a hard limit: zero and negative values are accepted, and the result may be
        // longer when nothing shorter can express the number.
        int maxLength;
        long double x;
        const char* expected;
    };
    // The sign column counts towards the length. With 10, 1.23456789012345e12 becomes a blank,
    // "1.234" and "E+12", which is 1 + 5 + 4 characters. With 6, 0.99999 would leave room for "9."
    // before "E-1", and the bare point is dropped, giving 5 characters. At least one mantissa
    // digit stays: 0.5 with length 3 keeps the fixed " 0.5" because " 5E-1" is longer, and 1e300
    // with length 3 still takes 7 characters.
    const Case cases[] = {
        // fixed form for exponents -3..5
        {30, 123456.5L, " 123456.5"},
        {30, 100.0L, " 100"},
        {30, 0.0125L, " 0.0125"},
        {30, -0.001L, "-0.001"},
        {30, 0.001L, " 0.001"},
        {30, 1.5L, " 1.5"},
        {30, -42.0L, "-42"},
        // exponent form outside
        {30, 1234567.0L, " 1.234567E+6"},
        {30, 0.0001L, " 1E-4"},
        {30, 1.5e12L, " 1.5E+12"},
        {30, 1e-5L, " 1E-5"},
        {30, -2.5e-7L, "-2.5E-7"},
        // shortening truncates the mantissa, never rounds
        {5, 3.14159L, " 3.14"},
        {10, 1.23456789012345e12L, " 1.234E+12"},
        {8, -123456.789L, "-1.23E+5"},
        {6, 0.99999L, " 9E-1"},
        {7, 0.99999L, " 9.9E-1"},
        // exponent form only when strictly shorter than the fixed form
        {0, 123.0L, " 123"},
        {3, 0.5L, " 0.5"},
        {-5, 7.0L, " 7"},
        // outside -3..5 the exponent form is used whatever the length
        {3, 1e300L, " 1E+300"},
        {1, -1.5e-9L, "-1E-9"},
        // zero, negative zero, infinities, NaN
        {30, 0.0L, " 0"},
        {30, -0.0L, " 0"},
        {2, 0.0L, " 0"},
        {30, kInf, "infinity"},
        {30, -kInf, "-infinity"},
        {3, kInf, "infinity"},
        {30, kNaN, "NaN"},
        {30, -kNaN, "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatNumber(c.maxLength, c.x), c.expected);
    }
    // The second argument is the number of significant digits, 15 when left out, and the exponent
    // has four digits. Unlike FormatNumber's shortening this form rounds: 2/3 with 2 digits gives
    // 6.7, not 6.6. Negative zero loses its sign.
    EXPECT_EQ(ScientificNumberText(1.5L), " 1.50000000000000E+0000");
    EXPECT_EQ(ScientificNumberText(-0.0L), " 0.00000000000000E+0000");
    EXPECT_EQ(ScientificNumberText(2.0L / 3.0L, 2), " 6.7E-0001");
    EXPECT_EQ(ScientificNumberText(2.0L / 3.0L, 18), " 6.66666666666666667E-0001");
}

// The decimal digits agree with glibc's correctly rounded printf (C locale)
// for random 80-bit values over the whole range and several digit counts.
TEST(NumberText, RoundingAgreesWithCLibrary) {
    // The loop below drops only '.' from the printed text, so a locale with a decimal comma would
    // leave the comma among the expected digits.
    std::setlocale(LC_NUMERIC, "C");
    // The fixed seed repeats the same values on each run, so a mismatch can be reproduced.
    std::mt19937_64 rng(12345);
    // The wide range runs from the exponent of the smallest subnormal, 2^-16445, to that of the
    // largest finite 80-bit value. The narrow one concentrates on ordinary magnitudes; every third
    // value is drawn from the wide range.
    std::uniform_int_distribution<int> wide(-16445, 16383), narrow(-70, 70);
    char buf[64];
    int mismatches = 0;
    // The limit on mismatches keeps a broken rounding from flooding the log. It is tested once per
    // value, so the digit counts of the current value are still finished.
    for (int i = 0; i < 6000 && mismatches < 5; ++i) {
        // Setting the top bit makes m a full 64-bit significand between 2^63 and 2^64. Scaling by
        // e - 63 then puts x between 2^e and 2^(e+1), so e really is the binary exponent.
        std::uint64_t m = rng() | (std::uint64_t(1) << 63);
        int e = (i % 3 == 0) ? wide(rng) : narrow(rng);
        long double x = std::ldexp(static_cast<long double>(m), e - 63);
        if (i % 2) x = -x;
        if (x == 0.0L || !std::isfinite(x)) continue;
        for (int digits : {15, 2, 18}) {
            // The precision of %Le counts digits after the point, hence digits - 1. With digits =
            // 2, -1500 prints as "-1.5e+03", from which the steps below take the digits "15" and
            // the exponent 3.
            std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, x);
            std::string s(buf), want;
            // The sign is skipped here and compared separately through d.negative.
            std::size_t k = s[0] == '-' ? 1 : 0;
            for (; s[k] != 'e'; ++k)
                if (s[k] != '.') want += s[k];
            int wantExp = std::atoi(s.c_str() + k + 1);
            DecimalDigits d = RoundToDigits(x, digits);
            if (d.digits != want || d.exponent != wantExp || d.negative != (x < 0)) {
                ++mismatches;
                ADD_FAILURE() << buf << " vs " << d.digits << "e" << d.exponent;
            }
        }
    }
}

// Builds a German UTF-8 locale into dir with localedef when the system has
// the locale sources but no compiled German locale; true on success.
bool BuildGermanLocale(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    std::string out = dir + "/de_DE.UTF-8";
    // The array ends with a null pointer, as the spawn call requires, and borrows the buffer of
    // out, which must stay unchanged until the child has been started.
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns an error number directly, so any
    // nonzero result means that localedef could not be started. The cast only fits the parameter
    // type.
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    int status = 0;
    // Waiting reaps the child and makes sure it has finished before the output is looked for.
    // Success is judged by the presence of the output, not by the exit status.
    if (waitpid(pid, &status, 0) != pid) return false;
    return std::filesystem::exists(out);
}

TEST(NumberText, IndependentOfProcessLocale) {
    // The same German locale appears under several spellings because systems register it
    // differently. What counts is that the locales listed write a decimal comma.
    const char* comma[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "ru_RU.UTF-8", "fr_FR.UTF-8"};
    const char* used = nullptr;
    // Returns the first name that setlocale accepts. The call has a lasting effect: on success
    // that locale stays active for the checks that follow.
    auto tryLocales = [&] {
        for (const char* name : comma)
            if (std::setlocale(LC_ALL, name)) return name;
        // The cast gives both return statements the type const char*; a plain nullptr would make
        // the deduced return types differ.
        return static_cast<const char*>(nullptr);
    };
    used = tryLocales();
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directory.
    const std::string dir = (std::filesystem::temp_directory_path() / ("kv_locale_" + std::to_string(getpid()))).string();
    const char* oldLocPath = std::getenv("LOCPATH");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    // oldLocPath itself is afterwards used only to tell "was set" from "was not set".
    const std::string savedLocPath = oldLocPath ? oldLocPath : "";
    if (!used && BuildGermanLocale(dir)) {
        // glibc searches the directory in LOCPATH for locales. The built locale is named
        // de_DE.UTF-8 there, which is the first name the second attempt tries.
        setenv("LOCPATH", dir.c_str(), 1);
        used = tryLocales();
    }
    char probe[16];
    // Proves that the active locale really changes the C library's output; without this, the
    // checks below could pass simply because nothing had changed.
    std::snprintf(probe, sizeof probe, "%.1Lf", 1.5L);
    if (used) EXPECT_STREQ(probe, "1,5") << "the locale " << used << " is active: the C library writes a comma";
    else std::printf("note: no locale with a decimal comma is available; checking texts only\n");

    // The values are chosen so that their texts have a fractional part in both the fixed and the
    // exponent form; a whole number such as 100 would have no point to look for.
    const long double xs[] = {1.5L, -0.001L, 123456.5L, 2.5e-7L, 1.23456789012345e12L, 1.0L / 3.0L};
    for (long double x : xs) {
        std::string t = NumberToText(x);
        EXPECT_EQ(t.find(','), std::string::npos) << t;
        EXPECT_NE(t.find('.'), std::string::npos) << t;
    }
    EXPECT_EQ(NumberToText(1.5L), " 1.5");
    EXPECT_EQ(ScientificNumberText(-2.5e-7L), "-2.50000000000000E-0007");
    EXPECT_EQ(StrToExtended("2.25"), 2.25L);
    EXPECT_EQ(StrToExtended("-1.5e-4940"), -1.5e-4940L); // the subnormal path too
    // The comma is refused even while the process locale uses it as the decimal separator.
    EXPECT_THROW(StrToExtended("2,25"), EMathError);

    // "C" is the locale a program starts in, so later tests find the usual state. It is selected
    // before the directory with the built locale is removed.
    std::setlocale(LC_ALL, "C");
    // An unset variable is unset again rather than set to an empty text, since the two are
    // different states.
    if (oldLocPath) setenv("LOCPATH", savedLocPath.c_str(), 1);
    else unsetenv("LOCPATH");
    std::error_code ec;
    // The error_code form does not throw for file system errors, and a directory that was never
    // created is no error.
    std::filesystem::remove_all(dir, ec);
}

TEST(NumberText, IntToRadix) {
    struct Case {
        std::uint32_t value;
        int base;
        const char* expected;
    };
    // Bases 2 to 36 are valid, with digits 0-9 and then A-Z; bases 1 and 37 give an empty text
    // instead of an error. Zero gives "0", not an empty text. In base 16, 255 is 15 * 16 + 15,
    // hence "FF"; in base 36, 35 is the last single digit "Z" and 36 becomes "10".
    const Case cases[] = {
        {0xFFFFFFFFu, 16, "FFFFFFFF"}, // -1 taken as unsigned
        {0, 2, "0"},          {0, 16, "0"},         {0, 36, "0"},
        {5, 2, "101"},        {255, 16, "FF"},      {35, 36, "Z"},
        {36, 36, "10"},       {4294967295u, 36, "1Z141Z3"},
        {4294967295u, 2, "11111111111111111111111111111111"},
        {2147483648u, 10, "2147483648"},
        {10, 1, ""},          {10, 37, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(IntToRadix(c.value, c.base), c.expected) << c.value << " base " << c.base;
    EXPECT_EQ(IntToRadix(static_cast<std::uint32_t>(-1), 16), "FFFFFFFF");
}

TEST(NumberText, StrToExtendedValid) {
    struct Case {
        const char* text;
        long double expected;
    };
    // The comparison is exact, so the parser has to round to the same 80-bit value as the compiler
    // does for the literal. Digits may be missing on one side of the point, but not on both. A
    // value too small for the type becomes zero, while one too large, such as "1e5000" in the next
    // test, is an error.
    const Case cases[] = {
        {"1.5e3", 1500.0L},
        {"0", 0.0L},
        {"+2.5", 2.5L},
        {"-2.5", -2.5L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"1E+2", 100.0L},
        {"1e-2", 0.01L},
        {"0.1", 0.1L},
        {"007", 7.0L},
        {"123456789012345678901234567890", 123456789012345678901234567890.0L},
        {"1.18973149535723176502e4932", std::numeric_limits<long double>::max()},
        {"1e-4940", 1e-4940L},        // subnormal
        {"3.6e-4951", 0x1p-16445L},   // the smallest subnormal
        {"1e-5000", 0.0L},            // below the range: zero
    };
    for (const auto& c : cases) EXPECT_EQ(StrToExtended(c.text), c.expected) << c.text;
    // -0 compares equal to 0, so an equality check could not see a lost sign; signbit can. The
    // second check covers a negative number that underflows to zero.
    EXPECT_TRUE(std::signbit(StrToExtended("-0")));
    EXPECT_TRUE(std::signbit(StrToExtended("-1e-5000")));
}

TEST(NumberText, StrToExtendedInvalid) {
    // Several of these texts, such as " 1.5", "inf", "nan" and "0x1p3", would be accepted by the C
    // library's strtold. The grammar here is narrower: the whole text must be a plain decimal
    // number with no blanks around it.
    const char* bad[] = {"",     " 1.5", "1.5 ", "1,5",   "1.5.2", "e5",     "1e",   "1e+",  "+",
                         "-",    ".",    "inf",  "nan",   "0x1p3", "1e5000", "--1",  "1.5e3x", "1 000",
                         "+-1",  "1e2.5", "E",   "1d5",   "\t1"};
    for (const char* t : bad) {
        // The exception is caught by hand because its message is checked too, and EXPECT_THROW
        // looks only at the type.
        try {
            StrToExtended(t);
            ADD_FAILURE() << "accepted \"" << t << "\"";
        } catch (const EMathError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating value");
        }
    }
    // A text with an embedded NUL is not a number either.
    EXPECT_THROW(StrToExtended(std::string_view("1\0", 2)), EMathError);
}

TEST(NumberText, PadLeft) {
    EXPECT_EQ(PadLeft("ab", 5), "   ab");
    // A width below the text length, even a negative one, returns the text unchanged; nothing is
    // cut.
    EXPECT_EQ(PadLeft("abc", 2), "abc");
    EXPECT_EQ(PadLeft("abc", -4), "abc");
    EXPECT_EQ(PadLeft("", 3), "   ");
    // The limit of 255 applies to the input, not to the result, so padding to 300 characters is
    // allowed.
    EXPECT_EQ(PadLeft(std::string(255, 'x'), 300).size(), 300u);
    try {
        // The length is checked even when no padding would be needed: width 10 is already
        // exceeded, and the call still throws.
        PadLeft(std::string(256, 'x'), 10);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Error: string length>255, length=256");
    }
}

TEST(NumberText, AlignNumberText) {
    struct Case {
        const char* text;
        int width, decimals;
        const char* expected;
    };
    // Missing decimals are filled with blanks first, then the text is padded on the left. "1.5"
    // with 3 decimals gains 2 blanks and then 5 on the left to reach width 10. "42" has no point,
    // so with 2 decimals it gets 3 blanks, one in place of the point. When decimals are cut, the
    // exponent is kept: "1.23456E+12" becomes "1.23E+12". With 0 decimals the point itself stays,
    // and blanks inside the input are removed.
    const Case cases[] = {
        {" 1.5", 10, 3, "     1.5  "},     // blanks stand for the missing decimals
        {"3.14159", 8, 2, "    3.14"},     // decimals cut, not rounded
        {"3.7", 6, 0, "    3."},
        {"42", 8, 2, "   42   "},         // no point: decimals + 1 blanks
        {"1.5E+12", 12, 3, "     1.5E+12"}, // the exponent counts as decimals
        {"1.23456E+12", 12, 2, "    1.23E+12"},
        {"1.5", 5, 4, " 1.5 "},            // blanks only while the text stays below the width
        {"12", 3, 2, "12 "},               // ... or reaches it, without a point
        {"123456789", 4, 2, "123456789"},
        {"- 1 . 2", 6, 1, "  -1.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(AlignNumberText(c.text, c.width, c.decimals), c.expected) << c.text;
    // a number column of width 24 with 18 decimals: 17 blanks after the one decimal
    EXPECT_EQ(AlignNumberText(NumberToText(-2.5L), 24, 18), std::string(3, ' ') + "-2.5" + std::string(17, ' '));

    // A second point or a second E makes the text unusable, and the message quotes it.
    const char* notNumbers[] = {"1.2.3", "1e5E3", "1.5ee"};
    for (const char* t : notNumbers) {
        try {
            AlignNumberText(t, 10, 2);
            ADD_FAILURE() << t;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Error: string \"") + t + "\" is not a number");
        }
    }
    EXPECT_THROW(AlignNumberText(std::string(300, '1'), 10, 2), EConvertError);
    // This text is also 300 characters long, but 100 of them are blanks, which do not count
    // towards the length limit.
    EXPECT_NO_THROW(AlignNumberText(std::string(200, '1') + std::string(100, ' '), 10, 2));
}

// --------------------------------------------------------------- searches --

TEST(Searches, PositionFunctions) {
    EXPECT_EQ(PosFrom("b", "abcb", 1), 2u);
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4u);
    EXPECT_EQ(PosFrom("b", "abcb", 5), 0u);
    // 0 is the answer for "not found". A start of 0 or beyond the text finds nothing, and neither
    // does an empty search text.
    EXPECT_EQ(PosFrom("b", "abcb", 0), 0u);
    EXPECT_EQ(PosFrom("", "abc", 1), 0u);
    EXPECT_EQ(PosFrom("abcb", "abcb", 1), 1u);
    EXPECT_EQ(PosFrom("x", "", 1), 0u);

    struct Find {
        const char* sub;
        const char* text;
        // Start position on the way in, result on the way out. A start below 1 counts as 1, so -3
        // still finds the "b" at 2. When nothing is found the position becomes the length of the
        // text, so the return value has to be checked first.
        std::ptrdiff_t from;
        bool found;
        std::ptrdiff_t position;
    };
    const Find finds[] = {
        {"b", "abcb", -3, true, 2}, {"b", "abcb", 3, true, 4}, {"z", "abcb", 1, false, 4},
        {"", "abc", 1, false, 3},   {"c", "abc", 9, false, 3},
    };
    for (const auto& f : finds) {
        // A copy, because the call overwrites the position and the row is constant.
        std::ptrdiff_t p = f.from;
        EXPECT_EQ(FindFrom(f.sub, f.text, p), f.found) << f.sub << " in " << f.text;
        EXPECT_EQ(p, f.position) << f.sub << " in " << f.text;
    }

    EXPECT_EQ(LastPos("aaa", "aa"), 2u); // overlapping
    EXPECT_EQ(LastPos("abcabc", "bc"), 5u);
    EXPECT_EQ(LastPos("abc", ""), 0u);
    EXPECT_EQ(LastPos("ab", "abc"), 0u);

    struct Nth {
        const char* text;
        const char* sub;
        std::int64_t n;
        std::size_t pos, lastPos;
    };
    // The two directions count differently. In "aaaa" NthPos lets matches overlap, so the second
    // "aa" is at 2; NthLastPos steps over the whole match, so after the one at 3 comes the one at
    // 1, and there is no third. An n below 1 means the first match for NthPos but no match for
    // NthLastPos.
    const Nth nths[] = {
        {"abab ab", "ab", 0, 1, 0},  {"abab ab", "ab", 1, 1, 6}, {"abab ab", "ab", 2, 3, 3},
        {"abab ab", "ab", 3, 6, 1},  {"abab ab", "ab", 4, 0, 0}, {"aaaa", "aa", 2, 2, 1},
        {"aaaa", "aa", 3, 3, 0},     {"aaaa", "aa", -7, 1, 0},   {"abc", "", 1, 0, 0},
    };
    for (const auto& c : nths) {
        EXPECT_EQ(NthPos(c.text, c.sub, c.n), c.pos) << c.text << " " << c.n;
        EXPECT_EQ(NthLastPos(c.text, c.sub, c.n), c.lastPos) << c.text << " " << c.n;
    }
}

TEST(Searches, FindTextWholeWordsAndCase) {
    struct Case {
        const char* sub;
        const char* text;
        bool wholeWord, caseSensitive;
        CodePage cp;
        bool found;
        std::ptrdiff_t position;
    };
    const CodePage W = CodePage::Windows1252, C = CodePage::Windows1251;
    // In "xa a a" the match at 2 is refused because 'x' precedes it, and the one at 4 overlaps it,
    // so the search may advance by only one character. An underscore is no word boundary. Ignoring
    // case depends on the code page: \xA8 and \xB8 are a letter pair in Windows-1251 but not in
    // Windows-1252. A failed search leaves the length of the text as the position.
    const Case cases[] = {
        {"cat", "Concat cat", true, true, W, true, 8},
        {"cat", "Concat cat", false, true, W, true, 4},
        {"CAT", "the cat#", true, false, W, true, 5},   // a tail character ends a word
        {"CAT", "the cat#", true, true, W, false, 8},
        {"cat", "#cat", true, true, W, false, 4},       // ... but does not begin one
        {"cat", "cat", true, true, W, true, 1},
        {"cat", "(cat)", true, true, W, true, 2},
        {"cat", "cat_", true, true, W, false, 4},
        {"a a", "xa a a", true, true, W, true, 4},      // the search goes on inside a rejected match
        {"\xC4PFEL", "die \xE4pfel", false, false, W, true, 5},
        {"\xA8\xEB\xEA\xE0", "\xB8\xEB\xEA\xE0", false, false, C, true, 1}, // Cyrillic capital IO
        {"\xA8\xEB\xEA\xE0", "\xB8\xEB\xEA\xE0", false, false, W, false, 4},
        {"\xCF\xD0\xC8", "x \xEF\xF0\xE8", true, false, C, true, 3},
        {"", "abc", false, true, W, false, 3},
    };
    for (const auto& c : cases) {
        // The position is both start and result, so it is set back to 1 for each case.
        std::ptrdiff_t p = 1;
        EXPECT_EQ(FindText(c.sub, c.text, p, c.wholeWord, c.caseSensitive, c.cp), c.found) << c.sub << " / " << c.text;
        EXPECT_EQ(p, c.position) << c.sub << " / " << c.text;
    }
}

TEST(Searches, DelimitersAndWordTails) {
    // The string holds no NUL and no tab, so the loop over the 256 byte values also demands that
    // these two are not delimiters.
    const std::string delimiters = std::string("\n\r !\"'()*+,-./:;<=>?[]\\^{}|");
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        EXPECT_EQ(IsDelimiterChar(ch), delimiters.find(ch) != std::string::npos) << c;
        EXPECT_EQ(IsWordTailChar(ch), ch == '#' || ch == '@' || ch == '`' || ch == '~') << c;
    }
    // The arguments are the text, a start counted from 1 and a length. Characters 3 to 6 are
    // "word", with a blank before and a tail character after. The start and end of the text are
    // boundaries too, as the third check shows.
    EXPECT_TRUE(IsWholeWordAt("a word@", 3, 4));
    EXPECT_FALSE(IsWholeWordAt("a@word", 3, 4));
    EXPECT_TRUE(IsWholeWordAt("word", 1, 4));
    EXPECT_FALSE(IsWholeWordAt("\tword", 2, 4)); // a tab is no delimiter
}

TEST(Searches, ReplaceRange) {
    struct Case {
        const char* text;
        std::ptrdiff_t position, count;
        const char* insert;
        const char* expected;
    };
    // A negative count takes the characters before the position: 4 and -2 remove positions 2 and
    // 3, giving "aXdef". Ranges are clipped to the text, and a position past the end appends.
    // Clipping to nothing is not the same as count 0: with position 1 and count -5 nothing is
    // removed, yet the text is still inserted.
    const Case cases[] = {
        {"abcdef", 2, 3, "X", "aXef"},
        {"abcdef", 2, 0, "X", "abcdef"},  // count 0 does nothing at all
        {"abcdef", 4, -2, "X", "aXdef"},  // the two characters before position 4
        {"abcdef", 1, 6, "", ""},
        {"abc", 3, 5, "X", "abX"},        // clipped at the end
        {"abc", 10, 2, "X", "abcX"},
        {"abc", 1, -5, "X", "Xabc"},      // nothing before position 1
        {"abc", 2, -5, "XY", "XYbc"},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        ReplaceRange(t, c.position, c.count, c.insert);
        EXPECT_EQ(t, c.expected) << c.text << " " << c.position << " " << c.count;
    }
}

// ----------------------------------------------- whitespace, program text --

TEST(ProgramText, BlankFunctions) {
    using InPlace = void (*)(std::string&);
    // The functions edit a string in place and share one signature, so a single table can drive
    // them; the name serves only the failure message.
    struct Case {
        InPlace fn;
        const char* name;
        const char* in;
        const char* out;
    };
    // StripLineComments leaves the line end in place, while CompactSourceText turns it into a
    // blank and squeezes the runs, except inside literals. RemoveBlankLines removes only truly
    // empty lines; one that holds blanks stays. The leading trim also removes control characters
    // such as \x01, whose literal is split because the following 'a' would otherwise be read as a
    // hex digit.
    const Case cases[] = {
        {TrimLeadingBlanks, "TrimLeading", "\t\r\n  a b ", "a b "},
        {TrimLeadingBlanks, "TrimLeading", "\x01" "a", "a"},
        {TrimLeadingBlanks, "TrimLeading", "   ", ""},
        {TrimTrailingBlanks, "TrimTrailing", "\t a b \r\n", "\t a b"},
        {SqueezeBlanks, "Squeeze", "  a  \t b   ", "a b"},
        {SqueezeBlanks, "Squeeze", "a", "a"},
        {SqueezeBlanks, "Squeeze", " \n ", ""},
        {StripLineComments, "StripComments", "a = 1 // c\r\nb", "a = 1 \r\nb"},
        {StripLineComments, "StripComments", "s = '//x' // y\nz", "s = '//x' \nz"},
        {StripLineComments, "StripComments", "x='a // b' // c\nd", "x='a // b' \nd"},
        {StripLineComments, "StripComments", "s = \"a'b'c//\" // q", "s = \"a'b'c//\" "},
        {StripLineComments, "StripComments", "s = \"it's\" // q", "s = \"it's\" "}, // the other quote is a character
        {StripLineComments, "StripComments", "x='a\"b\"c' // k", "x='a\"b\"c' "},
        {StripLineComments, "StripComments", "'&';' // c", "'&';' "}, // an entity does not close the literal
        {StripLineComments, "StripComments", "a//c\rb", "a\rb"},
        {StripLineComments, "StripComments", "//only", ""},
        {StripLineComments, "StripComments", "a // one\n// two\nb", "a \n\nb"},
        {RemoveBlankLines, "BlankLines", "\r\n\r\na\r\n\r\n\r\nb\r\n", "a\r\nb\r\n"},
        {RemoveBlankLines, "BlankLines", "a\n\n\nb", "a\nb"},
        {RemoveBlankLines, "BlankLines", "a\r\n  \r\nb", "a\r\n  \r\nb"},
        {RemoveBlankLines, "BlankLines", "\r\n", ""},
        {CompactSourceText, "Compact", "  a  =  1 ;\r\n  b = 'x   y' // note\r\n  c", "a = 1 ; b = 'x   y' c"},
        {CompactSourceText, "Compact", "// head\r\n  x", "x"},
        {CompactSourceText, "Compact", "// one\n// two\n y", "y"},
        {CompactSourceText, "Compact", "x // c", "x"},
        {CompactSourceText, "Compact", "x//c\ny", "x y"},
        {CompactSourceText, "Compact", "x // c\n\n   y", "x y"},
        {CompactSourceText, "Compact", "'a \"b  c\" d'  e", "'a \"b  c\" d' e"},
        {CompactSourceText, "Compact", "\"a  'b  \"c  \"' \"  z", "\"a  'b  \"c \"' \" z"},
        {CompactSourceText, "Compact", "s = \"it's\"   // c\n  t = 'x'", "s = \"it's\" t = 'x'"},
        {CompactSourceText, "Compact", "'&';  x'  y", "'&';  x' y"},
        {CompactSourceText, "Compact", "s = 'a // b'  // c", "s = 'a // b'"},
        {CompactSourceText, "Compact", "'open  literal", "'open  literal"},
        {CompactSourceText, "Compact", " \t\r\n ", ""},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        c.fn(t);
        EXPECT_EQ(t, c.out) << c.name << ": " << c.in;
    }

    EXPECT_EQ(RemoveBlanksOutsideQuotes("a b 'c d' e"), "ab'c d'e");
    // A doubled quote closes the literal and opens it again with nothing in between, so the blank
    // in "s a" remains protected.
    EXPECT_EQ(RemoveBlanksOutsideQuotes("x = 'it''s a' "), "x='it''s a'");
    EXPECT_EQ(RemoveBlanksOutsideQuotes(" 1.5\t"), "1.5");
    // A leading run shrinks to one blank and a trailing run disappears, whereas SqueezeBlanks
    // drops both. In an unclosed literal, as two lines below, trailing blanks stay.
    EXPECT_EQ(SqueezeBlanksOutsideQuotes("  a   b 'c   d'  "), " a b 'c   d'");
    EXPECT_EQ(SqueezeBlanksOutsideQuotes("a\t\r\nb"), "a b");
    EXPECT_EQ(SqueezeBlanksOutsideQuotes("'x  "), "'x  ");
}

TEST(ProgramText, ScanQuoteState) {
    struct Case {
        const char* text;
        int depth;
        // Tells which quote is open only while the depth is above 0. At depth 0 it may be 0 or a
        // leftover quote character, as the row with the exchanged quotes shows.
        char open;
    };
    const Case cases[] = {
        {"abc", 0, 0},
        {"x = 'abc", 1, '\''},
        {"x = \"abc", 1, '"'},
        {"'a\"b", 1, '\''},         // the other quote is a character inside
        {"'a\"b\"c", 1, '\''},
        {"'a\"b\"c'", 0, '"'},      // closed; the quotes were exchanged on the way out
        {"'&';", 1, '\''},          // an entity is skipped whole
        {"// 'x\r\ny", 0, 0},       // a comment outside literals is skipped
        {"// 'x\r\n'y", 1, '\''},
    };
    for (const auto& c : cases) {
        // The three variables carry the state between calls; zero in each of them means that
        // scanning starts outside a literal.
        char o = 0, other = 0;
        int k = 0;
        ScanQuoteState(c.text, o, other, k);
        EXPECT_EQ(k, c.depth) << c.text;
        EXPECT_EQ(o, c.open) << c.text;
    }
    // Feeding a text in pieces gives the state of feeding it at once.
    const std::string text = "a = 'x \"y 'z' \" w' + \"q";
    // Both ends are included, so an empty first and an empty second piece are covered too. The
    // text holds no entity and no comment, so no cut falls inside one.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        char o1 = 0, c1 = 0, o2 = 0, c2 = 0;
        int k1 = 0, k2 = 0;
        ScanQuoteState(text, o1, c1, k1);
        ScanQuoteState(std::string_view(text).substr(0, cut), o2, c2, k2);
        ScanQuoteState(std::string_view(text).substr(cut), o2, c2, k2);
        EXPECT_EQ(k1, k2) << cut;
        EXPECT_EQ(o1, o2) << cut;
    }
}

TEST(ProgramText, EntitiesAndAmpersands) {
    EXPECT_EQ(EncodeQuoteEntities("a'b\"c&d"), "a&prime;b&quote;c&amper;d");
    EXPECT_EQ(DecodeQuoteEntities("a&prime;b&quote;c&amper;d"), "a'b\"c&d");
    // A name counts only with its exact case and its closing semicolon; anything else, including
    // the HTML form "&amp;", passes through unchanged.
    EXPECT_EQ(DecodeQuoteEntities("&prime &amp; &Prime; &quote &x;"), "&prime &amp; &Prime; &quote &x;");
    EXPECT_EQ(DecodeQuoteEntities("&amper;prime;"), "&prime;"); // one pass
    EXPECT_EQ(DecodeQuoteEntities("&&quote;&"), "&\"&");
    const std::string all = [] {
        std::string s;
        for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
        return s;
    }();
    // The round trip depends on encoding '&' itself: a literal "&prime;" becomes "&amper;prime;"
    // and decodes back to "&prime;" instead of turning into a quote.
    EXPECT_EQ(DecodeQuoteEntities(EncodeQuoteEntities(all)), all);

    EXPECT_EQ(DoubleAmpersands("a&b&&c"), "a&&b&&&&c");
    EXPECT_EQ(StripAmpersands("&File && &Edit&"), "File & Edit");
    // Read from the left, a pair becomes one '&' and a single one is dropped: "&&&x" is a pair
    // followed by a single, hence "&x".
    EXPECT_EQ(StripAmpersands("&&&x"), "&x");
    EXPECT_EQ(StripAmpersands(DoubleAmpersands("R&D &")), "R&D &");
}

// ------------------------------------------------------ code pages, case --

TEST(CodePages, LatinCase) {
    // Only the 26 Latin letters change. '@' and '[' are the neighbours of 'A' and 'Z' and would
    // reveal a range that is one too wide; bytes from 0x80 up are left to the functions that take
    // a code page.
    EXPECT_EQ(UpperCaseLatin("abc xyz 09 \xE4\xFF"), "ABC XYZ 09 \xE4\xFF");
    EXPECT_EQ(LowerCaseLatin("ABC XYZ @[ \xC4\xC0"), "abc xyz @[ \xC4\xC0");
    EXPECT_EQ(LowerCaseChar('Q'), 'q');
    EXPECT_EQ(LowerCaseChar('\xC4'), '\xC4');
    EXPECT_EQ(LowerCaseChar('@'), '@');
}

// Each table against Python's codec of the same code page.
TEST(CodePages, TablesMatchReferenceCodecs) {
    struct Table {
        CodePage cp;
        const int* ref;
    };
    for (const Table& t : {Table{CodePage::Windows1252, kRefCp1252}, Table{CodePage::Windows1251, kRefCp1251}}) {
        // The reference arrays start at byte 0x80, hence the offset in the index.
        for (int b = 0x80; b < 0x100; ++b) {
            int want = t.ref[b - 0x80] < 0 ? b : t.ref[b - 0x80]; // undefined: the C1 control
            EXPECT_EQ(static_cast<int>(AnsiCharToUnicode(static_cast<unsigned char>(b), t.cp)), want) << b;
        }
        for (int b = 0; b < 0x80; ++b) EXPECT_EQ(static_cast<int>(AnsiCharToUnicode(static_cast<unsigned char>(b), t.cp)), b);
    }

    // Case mapping and OEM conversion share one signature, so one loop can check them byte by byte
    // against a full table.
    struct Map {
        const char* name;
        std::string (*fn)(std::string_view, CodePage);
        CodePage cp;
        const int* ref; // 256 entries; -1: undefined source byte, expected '?'
    };
    const Map maps[] = {
        {"lower 1252", LowerCaseAnsi, CodePage::Windows1252, kRefLower1252},
        {"upper 1252", UpperCaseAnsi, CodePage::Windows1252, kRefUpper1252},
        {"lower 1251", LowerCaseAnsi, CodePage::Windows1251, kRefLower1251},
        {"upper 1251", UpperCaseAnsi, CodePage::Windows1251, kRefUpper1251},
        {"ansi->oem 1252", AnsiToOemText, CodePage::Windows1252, kRefAnsiToOem1252},
        {"oem->ansi 850", OemToAnsiText, CodePage::Windows1252, kRefOemToAnsi1252},
        {"ansi->oem 1251", AnsiToOemText, CodePage::Windows1251, kRefAnsiToOem1251},
        {"oem->ansi 866", OemToAnsiText, CodePage::Windows1251, kRefOemToAnsi1251},
    };
    for (const auto& m : maps) {
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        std::string got = m.fn(all, m.cp);
        // Stops the test if the length differs, because the loop below indexes the result up to
        // 255.
        ASSERT_EQ(got.size(), 256u);
        for (int b = 0; b < 256; ++b) {
            int want = m.ref[b] < 0 ? '?' : m.ref[b];
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would never equal the table value.
            EXPECT_EQ(static_cast<unsigned char>(got[static_cast<std::size_t>(b)]), want) << m.name << " byte " << b;
        }
    }
    EXPECT_EQ(LowerCaseAnsiChar('\xC0', CodePage::Windows1251), '\xE0');
    // Here the capital is not 0x20 below the small letter: 0xFF - 0x20 would be 0xDF, a different
    // letter, so a fixed offset is not enough.
    EXPECT_EQ(UpperCaseAnsiChar('\xFF', CodePage::Windows1252), '\x9F');
}

TEST(CodePages, Utf8) {
    for (CodePage cp : {CodePage::Windows1252, CodePage::Windows1251}) {
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        // This holds for undefined bytes too, because they map to the C1 control of the same
        // number, which has a UTF-8 form of its own.
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all, cp), cp), all); // every byte survives
    }
    // \xC0 is U+0410 in Windows-1251, whose bits split into 10000 and 010000 and give the bytes D0
    // 90.
    EXPECT_EQ(AnsiToUtf8("\xC0\xFF", CodePage::Windows1251), "\xD0\x90\xD1\x8F");
    EXPECT_EQ(AnsiToUtf8("\x80\xE9", CodePage::Windows1252), "\xE2\x82\xAC\xC3\xA9");
    struct Case {
        const char* utf8;
        CodePage cp;
        const char* ansi;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", CodePage::Windows1252, "\x80"},
        {"\xE2\x82\xAC", CodePage::Windows1251, "\x88"},
        {"\xD0\x81", CodePage::Windows1251, "\xA8"},
        {"\xD0\x81", CodePage::Windows1252, "?"},
        {"\xE6\x97\xA5", CodePage::Windows1252, "?"},         // not in the code page
        {"a\xC3", CodePage::Windows1252, "a?"},               // truncated sequence
        {"\xC0\xAF", CodePage::Windows1252, "??"},            // overlong
        {"\xED\xA0\x80", CodePage::Windows1252, "???"},       // surrogate
        {"\xF0\x9F\x98\x80x", CodePage::Windows1252, "?x"},   // outside the code page
        {"\xFF\xFE", CodePage::Windows1252, "??"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8, c.cp), c.ansi) << c.utf8;
    EXPECT_EQ(UnicodeToAnsiChar(0x0416, CodePage::Windows1251), 0xC6);
    // -1 reports a missing character, which is why the result is wider than a byte; replacing it
    // with '?' is left to the caller.
    EXPECT_EQ(UnicodeToAnsiChar(0x0416, CodePage::Windows1252), -1);
}

// ------------------------------------------------------------------ names --

TEST(Names, Languages) {
    struct Iso {
        const char* code;
        int id;
    };
    // The ids are Windows primary language numbers, and 0 means unknown. Case does not matter, and
    // a three-letter code works only if it is itself in the table: "kok" is, "deu" is not.
    const Iso isos[] = {{"de", 7}, {"RU", 25}, {"kok", 87}, {"pt", 22}, {"nb", 20}, {"he", 13},
                        {"xx", 0}, {"", 0},    {"deu", 0}};
    for (const auto& c : isos) EXPECT_EQ(PrimaryLanguageFromIso639(c.code), c.id) << c.code;

    // The language is the part before the first '_', '-', '@' or '.'. An empty name, "C" and
    // "POSIX" count as English (9), also with an encoding attached, whereas an unknown language
    // gives 0.
    const Iso locales[] = {{"de_DE.UTF-8", 7}, {"ru_RU", 25}, {"pt-BR", 22}, {"sr@latin", 26}, {"C", 9},
                           {"POSIX", 9},       {"", 9},       {"C.UTF-8", 9}, {"eo.UTF-8", 0}, {"uk_UA.KOI8-U", 34}};
    for (const auto& c : locales) EXPECT_EQ(LanguageIdFromLocaleName(c.code), c.id) << c.code;

    EXPECT_EQ(UserLanguageNameFromId(7, "x"), "German");
    // Only the primary language in the low ten bits counts: 0x0419 is 0x0400 + 25, Russian, and
    // 0x0809 is 0x0800 + 9, English. The second argument is returned when the id is not in the
    // table.
    EXPECT_EQ(UserLanguageNameFromId(0x0419, "x"), "Russian");
    EXPECT_EQ(UserLanguageNameFromId(0x0809, "x"), "English");
    EXPECT_EQ(UserLanguageNameFromId(87, "x"), "Konkani");
    EXPECT_EQ(UserLanguageNameFromId(56, "x"), "Faeroese");
    EXPECT_EQ(UserLanguageNameFromId(23, "Esperanto"), "Esperanto");
    EXPECT_EQ(SystemLanguageNameFromId(39, "x"), "Lithuanian");
    EXPECT_EQ(SystemLanguageNameFromId(3, "Catalan (Spain)"), "Catalan (Spain)"); // not a system language
    // With an empty fallback, a non-empty answer means that the id is in the table. The two totals
    // fix the table sizes, so adding or removing a language has to change them as well.
    int user = 0, system = 0;
    for (int id = 0; id < 256; ++id) {
        user += UserLanguageNameFromId(id, "") != "";
        system += SystemLanguageNameFromId(id, "") != "";
    }
    EXPECT_EQ(user, 56);
    EXPECT_EQ(system, 30);
}

TEST(Names, UserLanguageFromEnvironment) {
    // The flag keeps "not set" apart from "set to an empty text", which the value alone cannot
    // show.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* s = std::getenv(v);
        // The value is copied into a string, since the setenv calls below may invalidate the
        // pointer.
        saved.push_back({v, s ? s : "", s != nullptr});
    }
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserLanguageName(), "German");
    // An empty LC_ALL counts as not set, so LC_MESSAGES decides next, and LANG after that.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ru_RU.KOI8-R", 1);
    EXPECT_EQ(UserLanguageName(), "Russian");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "eo_XX.UTF-8", 1);
    // The encoding after the dot is dropped from the name that is returned.
    EXPECT_EQ(UserLanguageName(), "eo_XX"); // outside the table: the locale's own name
    unsetenv("LANG");
    EXPECT_EQ(UserLanguageName(), "English");
    // Restoring comes before the last check, which therefore sees the real environment. That
    // result depends on the machine, so the check asks only for some name.
    for (const auto& s : saved) {
        if (s.set) setenv(s.name, s.value.c_str(), 1);
        else unsetenv(s.name);
    }
    EXPECT_FALSE(SystemLanguageName().empty());
}

TEST(Names, Colours) {
    struct Case {
        std::int32_t colour;
        const char* text;
    };
    // A system colour has the top bit set and its index in the low bits, so as a signed value it
    // is negative.
    auto sys = [](unsigned i) { return static_cast<std::int32_t>(0x80000000u | i); };
    // The lowest byte is red and the third is blue, the reverse of the text order: 0x123456 gives
    // 56, 34, 12. For a plain colour the top byte is ignored, so 0x7F000000 is black. Index 25 is
    // the first one past the named system colours.
    const Case cases[] = {
        {255, "#FF0000"},       {0, "#000000"},         {0xFF0000, "#0000FF"}, {0x123456, "#563412"},
        {0x00FF00, "#00FF00"},  {0x7F000000, "#000000"}, {0x01000001, "#010000"},
        {sys(0), "clScrollBar"}, {sys(1), "clBackground"}, {sys(2), "clActiveCaption"},
        {sys(5), "clWindow"},   {sys(13), "clHighlight"}, {sys(15), "clBtnFace"},
        {sys(19), "clInactiveCaptionText"}, {sys(21), "cl3DDkShadow"}, {sys(24), "clInfoBk"},
        {sys(25), "unknown"},   {sys(30), "unknown"},   {-1, "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToText(c.colour), c.text) << c.colour;
    // The place in this list is the colour index, so the order matters as much as the names.
    const char* systemNames[25] = {
        "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
        "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
        "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
        "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
        "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk"};
    for (unsigned i = 0; i < 25; ++i) EXPECT_EQ(ColorToText(sys(i)), systemNames[i]) << i;
}

TEST(Names, Charsets) {
    const CharsetEntry expected[kCharsetCount] = {
        {0, "fntWESTERN"},    {1, "fntDEFAULT"},      {2, "fntSYMBOL"},         {77, "fntMACINTOSH"},
        {128, "fntJAPANESE"}, {129, "fntKOREAN_WANSUNG"}, {130, "fntKOREAN_JOHAB"},
        {134, "fntSIMPLIFIED_CHINESE"}, {136, "fntTRADITIONAL_CHINESE"}, {161, "fntGREEK"},
        {162, "fntTURKISH"},  {163, "fntVIETNAMESE"}, {177, "fntHEBREW"},       {178, "fntARABIC"},
        {186, "fntBALTIC"},   {204, "fntCYRILLIC"},   {222, "fntTHAI"},         {238, "fntEUROPEAN"},
        {255, "fntSYSTEM"},
    };
    // Comparing by index fixes the order of the table as well as its content, and each entry is
    // then looked up in both directions.
    for (int i = 0; i < kCharsetCount; ++i) {
        EXPECT_EQ(Charsets()[i].code, expected[i].code);
        EXPECT_STREQ(Charsets()[i].name, expected[i].name);
        std::string name;
        EXPECT_TRUE(CharsetToName(expected[i].code, name));
        EXPECT_EQ(name, expected[i].name);
        EXPECT_EQ(CharsetFromName(expected[i].name), expected[i].code);
    }
    std::string keep = "keep";
    // An unknown code returns false and leaves the output string as it was.
    EXPECT_FALSE(CharsetToName(3, keep));
    EXPECT_EQ(keep, "keep");
    // An unknown name gives 1, the code of fntDEFAULT, and not an error; a match that ignored case
    // would have given 0 here.
    EXPECT_EQ(CharsetFromName("fntwestern"), 1); // exact comparison
    EXPECT_EQ(CharsetFromName("fntCYRILLIC "), 1);
    EXPECT_EQ(CharsetFromName(""), 1);
}

// ------------------------------------------------------------ compression --

TEST(Compression, RoundTripsAndIsOneZlibStream) {
    std::mt19937 rng(7);
    std::string random(100000, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Kivrel line " + std::to_string(i) + "\r\n";
    // The inputs cover an empty text, a single byte, repetitive text that shrinks well and random
    // bytes that hardly shrink at all.
    for (const std::string& in : {std::string(), std::string("a"), text, random}) {
        std::string z = CompressText(in);
        // The next two checks index the first two bytes, so a shorter result has to end the test
        // here.
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(z[1]), 0xDA); // level 9
        // zlib itself reads it back
        std::vector<Bytef> back(in.size() + 1);
        // On the way in this is the room available, on the way out the number of bytes written.
        // The buffer has one byte more than needed, so it is not empty even for an empty input.
        uLongf n = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(back.data(), &n, reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())), Z_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), n), in);
        // The old content shows that the result replaces the output string and is not appended to
        // it.
        std::string out = "stale";
        DecompressText(z, nullptr, out);
        EXPECT_EQ(out, in);
    }
    EXPECT_LT(CompressText(text).size(), text.size() / 4);
}

TEST(Compression, DamagedEmptyAndOversizedInput) {
    // 4 MiB of one character compress to a tiny stream, the case in which a cap on the output size
    // matters because the input size says little about the result.
    const std::string big(4u << 20, 'k');
    const std::string z = CompressText(big);
    std::string out;
    // the cap: exactly the size passes, one byte less fails
    EXPECT_NO_THROW(DecompressText(z, nullptr, out, big.size()));
    EXPECT_EQ(out.size(), big.size());
    EXPECT_THROW(DecompressText(z, nullptr, out, big.size() - 1), EDecompressionError);
    // The successful call above had left 4 MiB in out, so an empty string shows that a failed call
    // clears it.
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(DecompressText(z, nullptr, out, 1000), EDecompressionError);

    std::string damaged = CompressText("some text to be damaged, some text to be damaged");
    // The last four bytes of a zlib stream are the checksum of the text. Changing one of them
    // leaves the compressed data readable, so only the final comparison can notice the damage.
    damaged[damaged.size() - 2] ^= 0x55; // the checksum no longer matches
    EXPECT_THROW(DecompressText(damaged, nullptr, out), EDecompressionError);
    std::string truncated = z.substr(0, z.size() / 2);
    EXPECT_THROW(DecompressText(truncated, nullptr, out), EDecompressionError);
    EXPECT_THROW(DecompressText("hello world", nullptr, out), EDecompressionError);
    // A single header byte is an incomplete stream, not an empty input, and is treated as damaged.
    EXPECT_THROW(DecompressText(std::string_view("\x78", 1), nullptr, out), EDecompressionError);

    int calls = 0;
    out = "stale";
    // Empty input is left to the callback, which is called once, and the output is cleared. With
    // no callback the same input is an error.
    DecompressText("", [&] { ++calls; }, out);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(DecompressText("", nullptr, out), EDecompressionError);
    struct Raised {};
    // An exception of the callback reaches the caller with its own type and is not turned into
    // EDecompressionError.
    EXPECT_THROW(DecompressText("", [] { throw Raised{}; }, out), Raised);

    // bytes after the end of the stream are ignored
    DecompressText(CompressText("abc") + "trailing", nullptr, out);
    EXPECT_EQ(out, "abc");
}

// ------------------------------------------------------------------ paths --

TEST(Paths, FileUrlAndSlashes) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case urls[] = {
        {"file:///home/a%20b", "/home/a b"},
        {"file:///C:/My%20Docs/%41.kvx", "/C:/My Docs/%41.kvx"},
        {"file://server/x%20y%41", "server/x y%41"},
        {"http://x/a%20", "http://x/a "},
        {"%2", "%2"},
        {"%%20", "% "},
        {"FILE:///x", "FILE:///x"},
        {"", ""},
    };
    for (const auto& c : urls) EXPECT_EQ(FileUrlToPath(c.in), c.out) << c.in;
    // The replacement goes character by character: a double slash becomes two backslashes, and a
    // backslash already there is kept.
    EXPECT_EQ(SlashToBackslash("a/b//c\\d"), "a\\b\\\\c\\d");
}

} // namespace
} // namespace kv
