// Code pages of program text: Windows-1252 / Windows-1251 to Unicode (and
// UTF-8) and back, their case rules, and the OEM code pages 850 / 866.
#include "core/texts/Utils_str.h"

#include <array>

namespace kv {

namespace {

using HighTable = std::array<char16_t, 128>; // code points of bytes 0x80..0xFF

// Windows-1252. The five bytes the code page leaves undefined (81, 8D, 8F,
// 90, 9D) map to the C1 control of the same value.
constexpr HighTable kCp1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // F8
};

// Windows-1251. Byte 98 is undefined and maps to U+0098.
constexpr HighTable kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// OEM code page 850 (Western Europe).
constexpr HighTable kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

// OEM code page 866 (Cyrillic).
constexpr HighTable kCp866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

// Any code page other than Windows1251 falls back to the 1252 table.
const HighTable& AnsiTable(CodePage cp) { return cp == CodePage::Windows1251 ? kCp1251 : kCp1252; }

// Byte of a table for a code point, -1 when absent (linear: 128 entries).
int ReverseLookup(const HighTable& t, char32_t u) {
    // The tables hold only bytes 0x80..0xFF; below that, byte and code point are the same number
    // in all four code pages.
    if (u < 0x80) return static_cast<int>(u);
    // The position in the table gives the byte: U+20AC is entry 0 of kCp1252, so 0x80, but entry 8
    // of kCp1251, so 0x88.
    for (int i = 0; i < 128; ++i)
        if (t[static_cast<std::size_t>(i)] == u) return 0x80 + i;
    return -1;
}

// A byte-to-byte map from table `from` to table `to`, '?' for what `to` lacks.
using ByteMap = std::array<unsigned char, 256>;
// Goes through Unicode: each byte is decoded with `from` and looked up in `to`. From 1252 to 850,
// byte 0xE9 is U+00E9, entry 2 of kCp850, so it becomes 0x82; byte 0x80 (U+20AC) has no entry
// there and becomes '?'.
ByteMap MakeMap(const HighTable& from, const HighTable& to) {
    ByteMap m{};
    for (int b = 0; b < 256; ++b) {
        char32_t u = b < 0x80 ? char32_t(b) : from[static_cast<std::size_t>(b - 0x80)];
        int r = ReverseLookup(to, u);
        m[static_cast<std::size_t>(b)] = static_cast<unsigned char>(r < 0 ? '?' : r);
    }
    return m;
}

// One byte in gives one byte out, so length and positions in the text stay the same.
std::string ApplyMap(std::string_view text, const ByteMap& m) {
    std::string out(text);
    // The cast to unsigned char is needed because plain char may be signed; byte 0xE9 would then
    // be -23 and index outside the map.
    for (char& c : out) c = static_cast<char>(m[static_cast<unsigned char>(c)]);
    return out;
}

// Case maps of a code page, built from the letter pairs of its Unicode
// characters.
struct CaseMaps {
    // Indexed by a byte of the page, giving a byte of the same page. Every slot has to be filled,
    // as one left at 0 would turn its character into a NUL.
    ByteMap lower{}, upper{};
};

// Lower-case partner of an upper-case letter that these code pages hold
// (Latin, Latin-1, the Latin Extended pairs of 1252, Cyrillic), 0 when none.
char32_t LowerOf(char32_t u) {
    if (u >= 'A' && u <= 'Z') return u + 32;
    // 0xD7 is the multiplication sign and 0xF7 the division sign; without the exception they would
    // be treated as a letter pair. The range stops at 0xDE, so sharp s (0xDF) gets no partner.
    if ((u >= 0xC0 && u <= 0xDE && u != 0xD7)) return u + 32;
    // In these three pairs the small letter directly follows the capital, for example U+0160 and
    // U+0161.
    if (u == 0x0160 || u == 0x0152 || u == 0x017D) return u + 1; // S caron, OE, Z caron
    // The small letter lies in Latin-1, far from its capital, so no fixed offset covers this pair.
    if (u == 0x0178) return 0x00FF;                             // Y diaeresis
    if (u >= 0x0410 && u <= 0x042F) return u + 32;              // А..Я
    // The offset is 80 decimal (0x50): U+0401 gives U+0451.
    if (u >= 0x0400 && u <= 0x040F) return u + 80;              // Ѐ..Џ
    if (u == 0x0490) return 0x0491;                             // Ґ
    return 0;
}

// Walks the capitals of the table and enters each pair in both directions. In 1251, byte 0xA8 is
// U+0401, its partner U+0451 is byte 0xB8, so lower[0xA8] becomes 0xB8 and upper[0xB8] becomes
// 0xA8.
CaseMaps MakeCaseMaps(const HighTable& t) {
    CaseMaps c;
    // Both maps start as identity, so digits, signs and letters without a partner map to
    // themselves.
    for (int b = 0; b < 256; ++b) {
        c.lower[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        c.upper[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    }
    // This has to be a second pass. 'A' (65) sets upper[97] to 65; in a single loop the identity
    // step for byte 97 would later overwrite it.
    for (int b = 0; b < 256; ++b) {
        char32_t u = b < 0x80 ? char32_t(b) : t[static_cast<std::size_t>(b - 0x80)];
        char32_t l = LowerOf(u);
        if (!l) continue;
        int lb = ReverseLookup(t, l);
        // A pair counts only when the page holds both letters; otherwise the capital keeps its
        // identity entry.
        if (lb < 0) continue;
        c.lower[static_cast<std::size_t>(b)] = static_cast<unsigned char>(lb);
        c.upper[static_cast<std::size_t>(lb)] = static_cast<unsigned char>(b);
    }
    return c;
}

// The first call builds the maps of both pages, whichever page is asked for; later calls return
// references to the same static objects, which stay valid until the program ends.
const CaseMaps& Cases(CodePage cp) {
    static const CaseMaps k1252 = MakeCaseMaps(kCp1252);
    static const CaseMaps k1251 = MakeCaseMaps(kCp1251);
    return cp == CodePage::Windows1251 ? k1251 : k1252;
}

// The size of the code point picks the sequence length. U+0416 takes two bytes: 0xC0 | 0x10 =
// 0xD0, then 0x80 | 0x16 = 0x96. U+20AC takes three: E2 82 AC.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; advances i; false (and i + 1) when the
// bytes there are not a well-formed, shortest-form sequence.
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& u) {
    // The caller must ensure i < s.size(), since the first byte is read without a check.
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. Continuation
    // bytes (0x80..0xBF) and 0xF8..0xFF give 0 and cannot start a sequence.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The size test comes before any continuation byte is read, so a sequence cut off by the end
    // of the text fails here. As i moves by one only, decoding resumes at the next byte: a
    // trailing E2 82 counts as two errors.
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) { ++i; return false; }
    if (len == 1) { u = b; ++i; return true; }
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t v = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) { ++i; return false; }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        v = (v << 6) | (c & 0x3F);
    }
    // The smallest value that needs each length, indexed by len. C0 80 decodes to 0, which is
    // below 0x80, and is refused as an overlong form.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) { ++i; return false; }
    // u is written only on success; Utf8ToAnsiExact relies on this to recognise malformed input.
    u = v;
    i += static_cast<std::size_t>(len);
    return true;
}

} // namespace

char LowerCaseAnsiChar(char c, CodePage cp) {
    return static_cast<char>(Cases(cp).lower[static_cast<unsigned char>(c)]);
}
char UpperCaseAnsiChar(char c, CodePage cp) {
    return static_cast<char>(Cases(cp).upper[static_cast<unsigned char>(c)]);
}
std::string LowerCaseAnsi(std::string_view text, CodePage cp) { return ApplyMap(text, Cases(cp).lower); }
std::string UpperCaseAnsi(std::string_view text, CodePage cp) { return ApplyMap(text, Cases(cp).upper); }

// Every byte has a table entry, so this direction cannot fail; the undefined bytes come out as the
// control of the same value.
char32_t AnsiCharToUnicode(unsigned char c, CodePage cp) {
    return c < 0x80 ? char32_t(c) : char32_t(AnsiTable(cp)[c - 0x80u]);
}

// Returns 0..255, or -1 when the page lacks the character, so the result must be tested before it
// is cast to char.
int UnicodeToAnsiChar(char32_t u, CodePage cp) { return ReverseLookup(AnsiTable(cp), u); }

std::string AnsiToUtf8(std::string_view text, CodePage cp) {
    std::string out;
    // A lower bound only: each byte from 0x80 up becomes two or three bytes of UTF-8.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, AnsiCharToUnicode(static_cast<unsigned char>(c), cp));
    return out;
}

std::string Utf8ToAnsi(std::string_view text, CodePage cp, char replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t u = 0;
        // NextUtf8 has already moved i one byte on, so the loop advances. Malformed input
        // therefore yields one replacement per refused byte, an unencodable character one in
        // total.
        if (!NextUtf8(text, i, u)) {
            out += replacement;
            continue;
        }
        int b = UnicodeToAnsiChar(u, cp);
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

// Stops at the first character that cannot be converted and leaves the part before it in out. For
// "a" followed by U+0416 with 1252 it returns false with out = "a", bad = 0x0416 and at = 2. Empty
// text succeeds with at = 0; bad is not touched on success.
bool Utf8ToAnsiExact(std::string_view text, CodePage cp, std::string& out, char32_t& bad, std::size_t& at) {
    out.clear();
    out.reserve(text.size());
    std::size_t i = 0;
    at = 0;
    while (i < text.size()) {
        // Counts characters from 1, not bytes, and is raised before decoding so that it names the
        // failing character.
        ++at;
        char32_t u = 0;
        int b = NextUtf8(text, i, u) ? UnicodeToAnsiChar(u, cp) : -1;
        if (b < 0) {
            // u is still 0 only when decoding failed, because a real U+0000 converts to byte 0 and
            // never gets here. Malformed bytes are reported as U+FFFD.
            bad = u ? u : 0xFFFD;
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}

// Each ANSI page has a fixed OEM counterpart: 1252 goes with 850 and 1251 with 866. The maps are
// built once, on the first call.
std::string AnsiToOemText(std::string_view text, CodePage cp) {
    static const ByteMap k1252 = MakeMap(kCp1252, kCp850);
    static const ByteMap k1251 = MakeMap(kCp1251, kCp866);
    return ApplyMap(text, cp == CodePage::Windows1251 ? k1251 : k1252);
}

std::string OemToAnsiText(std::string_view text, CodePage cp) {
    static const ByteMap k1252 = MakeMap(kCp850, kCp1252);
    static const ByteMap k1251 = MakeMap(kCp866, kCp1251);
    return ApplyMap(text, cp == CodePage::Windows1251 ? k1251 : k1252);
}

} // namespace kv
