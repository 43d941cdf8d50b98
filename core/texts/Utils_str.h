#pragma once
// Text and number utilities shared by the whole interpreter.
//
// Strings are single-byte program text (Windows-1252, or Windows-1251 under
// the Russian UI) held in std::string as raw bytes. All positions are 1-based;
// 0 means "not found". "Blank" means any character with code 1 to 32.
// Nothing here depends on the process locale.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/errors/KExceptions.h"

namespace kv {

// ---------------------------------------------------------------- numbers --

// The one number-to-text conversion for users. 15 significant digits
// (correctly rounded from the 80-bit value, ties to even); fixed form for
// decimal exponents -3..5, exponent form otherwise; a non-negative number
// keeps a leading blank in the sign position; the mantissa is truncated (not
// rounded) to fit maxLength. +inf gives "infinity", -inf "-infinity", a NaN
// gives kNaNText. Negative zero is written as zero (" 0").
std::string FormatNumber(int maxLength, long double x);
// FormatNumber(30, x).
std::string NumberToText(long double x);
inline constexpr const char* kNaNText = "NaN";

// Digits of |x| correctly rounded (ties to even) to `digits` significant
// decimal digits (clamped to 1..18): x ~= 0.d1d2... * 10^(exponent + 1),
// i.e. the first digit has weight 10^exponent. Zero gives all zeros and
// exponent 0. x must be finite.
struct DecimalDigits {
    bool negative = false;   // sign bit of x (also for -0)
    std::string digits;      // exactly `digits` characters '0'..'9'
    int exponent = 0;        // decimal exponent of the first digit
};
DecimalDigits RoundToDigits(long double x, int digits);

// |x| rounded (ties to even) to a whole number of units of 10^-decimals
// (decimals below 0 count as 0), when that number is below 10^18; false
// (units 0) for a larger one and for an infinity or a NaN.
bool RoundToDecimals(long double x, int decimals, std::uint64_t& units);

// The scientific text of x with `digits` significant digits (clamped to
// 2..18): sign position (blank or "-"), one digit, ".", digits-1 digits, "E",
// the exponent's sign and 4 exponent digits. 15 digits give 23 characters:
// 1.5 -> " 1.50000000000000E+0000". x must be finite; -0 gets a blank.
std::string ScientificNumberText(long double x, int digits = 15);

// The digits of value taken as unsigned in base 2..36 ("0".."9", "A".."Z"),
// most significant first; "0" for 0. Another base gives an empty text.
std::string IntToRadix(std::uint32_t value, int base);

// The real that the whole text denotes: [sign] digits [. [digits]] or
// [sign] . digits, then optionally E or e, [sign], digits. Anything else
// (blanks, a comma, "inf", an empty text, a magnitude beyond the 80-bit
// range) raises EMathError "Invalid floating value". Tiny magnitudes give
// the correctly rounded subnormal or zero.
long double StrToExtended(std::string_view text);

// Blanks in front up to at least `width` characters. A text of 256
// characters or more raises EConvertError
// "Error: string length>255, length=<n>".
std::string PadLeft(std::string_view text, int width);

// A number text in a right-aligned column of `width` with its decimal point
// at a fixed place and `decimals` decimals (cut, never rounded).
// EConvertError for a text of 256 characters or more (after its blanks are
// removed) and for a text with two points or two exponent letters
// ("Error: string \"<text>\" is not a number").
std::string AlignNumberText(std::string_view text, int width, int decimals);

// --------------------------------------------------------------- searches --

// First occurrence of sub at or after start; 0 when none, for an empty sub,
// for start < 1 and for a start beyond the text.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::ptrdiff_t start);
// PosFrom from position (taken as 1 when below 1). On success position is
// the match; on failure it becomes the text's length. An empty sub is never
// found.
bool FindFrom(std::string_view sub, std::string_view text, std::ptrdiff_t& position);
// Last occurrence (occurrences may overlap), 0 when none.
std::size_t LastPos(std::string_view text, std::string_view sub);
// n-th occurrence from the start, each search one position after the
// previous match; n <= 1 gives the first; 0 when there are fewer.
std::size_t NthPos(std::string_view text, std::string_view sub, std::int64_t n);
// n-th occurrence from the end, each further search in the text before the
// previous match; 0 when there are fewer or n < 1.
std::size_t NthLastPos(std::string_view text, std::string_view sub, std::int64_t n);

// Code pages of program text.
enum class CodePage : int { Windows1252 = 1252, Windows1251 = 1251 };

// FindFrom repeated from position. Without case sensitivity both texts are
// lower-cased with the case rules of the code page first; with wholeWord a
// match that is not a whole word is skipped (the search goes on one
// character after it).
bool FindText(std::string_view sub, std::string_view text, std::ptrdiff_t& position,
              bool wholeWord, bool caseSensitive,
              CodePage codePage = CodePage::Windows1252);
// The match at position of the given length is a whole word.
bool IsWholeWordAt(std::string_view text, std::ptrdiff_t position, std::ptrdiff_t length);
// LF, CR, blank and ! " ' ( ) * + , - . / : ; < = > ? [ ] \ ^ { } |
bool IsDelimiterChar(char c);
// # @ ` ~
bool IsWordTailChar(char c);
// Deletes count characters at position (a negative count: the |count|
// characters before position) and inserts newText where the range began.
// Count 0 does nothing. The range is clipped to the text.
void ReplaceRange(std::string& text, std::ptrdiff_t position, std::ptrdiff_t count,
                  std::string_view newText);

// ----------------------------------------------- whitespace, program text --

bool IsBlankChar(char c); // code 1..32
void TrimLeadingBlanks(std::string& text);
void TrimTrailingBlanks(std::string& text);
// Trims leading blanks, turns every run of blanks into one " ", removes a
// single blank at the end.
void SqueezeBlanks(std::string& text);
// Deletes every blank outside single-quoted literals.
std::string RemoveBlanksOutsideQuotes(std::string_view text);
// Outside single-quoted literals every run of blanks becomes one " "; a run
// at the end of the text is removed.
std::string SqueezeBlanksOutsideQuotes(std::string_view text);
// The literal rule of program text: a literal opened by ' or " ends at the
// next quote of the same kind; the other kind of quote is an ordinary
// character inside it ("it's", 'say "hi"'), and an entity of three
// characters (&, any character, ;) is taken whole, so "&';" does not end a
// literal in single quotes. The index of the closing quote of the literal
// whose opening quote is at index open, or npos when the text ends first.
std::size_t QuotedLiteralEnd(std::string_view text, std::size_t open);
// Walks program text with the literal rule above and updates the state:
// depth 0 is outside literals, 1 inside one; openQuote is the quote that
// closes it (the two quotes are exchanged when it closes). Outside literals
// "//" skips to the end of its line.
void ScanQuoteState(std::string_view text, char& openQuote, char& otherQuote, int& depth);
// Removes each "//" comment up to, not including, the line break that ends
// it (CR LF, LF or CR), unless it stands inside a string literal.
void StripLineComments(std::string& text);
// Removes line breaks at the start and collapses every run of consecutive
// line breaks into its first one (CR LF, LF or CR each count as one break).
void RemoveBlankLines(std::string& text);
// Program text on one line: leading blanks deleted, each run of blanks
// outside literals becomes one " ", "//" comments removed (the line feed
// that ends one becomes a blank), a blank at the end removed. Literals
// (QuotedLiteralEnd) stay unchanged.
void CompactSourceText(std::string& text);

// ------------------------------------------------ entities and menu texts --

// ' -> "&prime;", " -> "&quote;", & -> "&amper;".
std::string EncodeQuoteEntities(std::string_view text);
// The inverse; any other ampersand stays.
std::string DecodeQuoteEntities(std::string_view text);
// Every "&" becomes "&&".
std::string DoubleAmpersands(std::string_view text);
// "&&" becomes "&", a single "&" is dropped.
std::string StripAmpersands(std::string_view text);

// ------------------------------------------------------ code pages, case --

// Only a..z change.
std::string UpperCaseLatin(std::string_view text);
// Only A..Z change.
std::string LowerCaseLatin(std::string_view text);
char LowerCaseChar(char c);

// Case mapping of letters of the code page (Latin, accented, Cyrillic).
char LowerCaseAnsiChar(char c, CodePage codePage);
char UpperCaseAnsiChar(char c, CodePage codePage);
std::string LowerCaseAnsi(std::string_view text, CodePage codePage);
std::string UpperCaseAnsi(std::string_view text, CodePage codePage);

// The Unicode code point of a byte of the code page. Bytes the code page
// leaves undefined map to the C1 control of the same value, so every byte
// survives a round trip.
char32_t AnsiCharToUnicode(unsigned char c, CodePage codePage);
// The byte of the code page for a code point, or -1 when it has none.
int UnicodeToAnsiChar(char32_t u, CodePage codePage);
// Program text to UTF-8 and back. Code points the code page lacks and
// malformed UTF-8 bytes become `replacement`.
std::string AnsiToUtf8(std::string_view text, CodePage codePage);
std::string Utf8ToAnsi(std::string_view text, CodePage codePage, char replacement = '?');
// The same without replacements: false at the first character that the
// code page cannot hold (or the first malformed byte, bad = 0xFFFD); bad is
// its code point and at its 1-based position among the characters. out then
// holds the text before it.
bool Utf8ToAnsiExact(std::string_view text, CodePage codePage, std::string& out, char32_t& bad, std::size_t& at);

// ANSI <-> OEM of the whole text: Windows-1252 <-> code page 850, or
// Windows-1251 <-> code page 866. Characters the target lacks become '?'.
std::string AnsiToOemText(std::string_view text, CodePage codePage = CodePage::Windows1252);
std::string OemToAnsiText(std::string_view text, CodePage codePage = CodePage::Windows1252);

// ------------------------------------------------------------------ names --

// Windows primary language identifier of an ISO 639 language code ("de",
// "ru", "pt", "kok", case-insensitive), 0 when unknown.
int PrimaryLanguageFromIso639(std::string_view code);
// Language identifier of a POSIX locale name such as "de_DE.UTF-8",
// "ru_RU", "pt-BR" or "sr@latin"; "C", "POSIX" and "" give English (9);
// 0 when the language is unknown.
int LanguageIdFromLocaleName(std::string_view localeName);
// English name of the primary language (low 8 bits of id) from the table of
// 56 user languages; for another id the displayName.
std::string UserLanguageNameFromId(int id, std::string_view displayName);
// The same with the table of 30 system languages.
std::string SystemLanguageNameFromId(int id, std::string_view displayName);
// The English language names of the user's and of the system's default
// locale (platform/KLocale.h). An unknown language gives the locale name
// itself.
std::string UserLanguageName();
std::string SystemLanguageName();

// A platform colour (red in the low byte) >= 0 as "#RRGGBB"; a negative
// value (0x80000000 | system colour index) as its identifier from the class
// library's colour map ("clScrollBar" ... "clInfoBk"); "unknown" otherwise.
std::string ColorToText(std::int32_t colour);

// Charset byte -> "fntWESTERN" ... "fntSYSTEM" (19 charsets). For any other
// byte out stays unchanged and false is returned.
bool CharsetToName(std::uint8_t charset, std::string& out);
// Exact name -> charset byte; 1 for any other text.
std::uint8_t CharsetFromName(std::string_view name);
constexpr int kCharsetCount = 19;
struct CharsetEntry {
    std::uint8_t code;
    const char* name;
};
// The 19 charsets in the order of the FontScript enumeration.
const CharsetEntry* Charsets();

// ------------------------------------------------------------ compression --

// One zlib stream (header, deflate level 9, Adler-32) of the whole input.
std::string CompressText(std::string_view bytes);
inline constexpr std::size_t kDefaultDecompressLimit = std::size_t(256) << 20; // 256 MiB
// Inflates one zlib stream into its whole output (bytes after the end of
// the stream are ignored). An empty input calls onEmpty instead (out is
// cleared; without a callback EDecompressionError is raised). A damaged or
// truncated stream, or output beyond maxOutput bytes, raises
// EDecompressionError.
void DecompressText(std::string_view bytes, const std::function<void()>& onEmpty,
                    std::string& out, std::size_t maxOutput = kDefaultDecompressLimit);

// ------------------------------------------------------------------ paths --

// "file:///" or "file://" removed (a path after "file:///" keeps its leading
// "/"), then every "%20" becomes a blank.
std::string FileUrlToPath(std::string_view text);
// Every "/" becomes "\".
std::string SlashToBackslash(std::string_view text);

} // namespace kv
