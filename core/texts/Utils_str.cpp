// Searches, whitespace and program-text handling, quote entities and menu
// texts, Latin case, file addresses.
#include "core/texts/Utils_str.h"

#include <algorithm>

namespace kv {

// --------------------------------------------------------------- searches --

std::size_t PosFrom(std::string_view sub, std::string_view text, std::ptrdiff_t start) {
    // A start just past the last character already gives 0, which ends the loops of NthPos and
    // FindText.
    if (sub.empty() || start < 1 || static_cast<std::size_t>(start) > text.size()) return 0;
    std::size_t p = text.find(sub, static_cast<std::size_t>(start - 1));
    return p == std::string_view::npos ? 0 : p + 1;
}

bool FindFrom(std::string_view sub, std::string_view text, std::ptrdiff_t& position) {
    if (position < 1) position = 1;
    std::size_t p = PosFrom(sub, text, position);
    if (p == 0) {
        position = static_cast<std::ptrdiff_t>(text.size());
        return false;
    }
    position = static_cast<std::ptrdiff_t>(p);
    return true;
}

std::size_t LastPos(std::string_view text, std::string_view sub) {
    if (sub.empty() || sub.size() > text.size()) return 0;
    std::size_t p = text.rfind(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t NthPos(std::string_view text, std::string_view sub, std::int64_t n) {
    std::size_t p = PosFrom(sub, text, 1);
    // Going on one character after the match counts overlapping ones: the third "aa" in "aaaa" is
    // at 3.
    for (std::int64_t i = 2; i <= n && p != 0; ++i)
        p = PosFrom(sub, text, static_cast<std::ptrdiff_t>(p) + 1);
    return p;
}

std::size_t NthLastPos(std::string_view text, std::string_view sub, std::int64_t n) {
    if (n < 1) return 0;
    std::size_t p = LastPos(text, sub);
    // The shortened text ends before the previous match, so overlapping ones are not counted: in
    // "aaaa" the last "aa" is at 3, the second last at 1, and there is no third.
    for (std::int64_t i = 2; i <= n && p != 0; ++i) p = LastPos(text.substr(0, p - 1), sub);
    return p;
}

bool IsDelimiterChar(char c) {
    switch (c) {
    case '\n': case '\r': case ' ': case '!': case '"': case '\'': case '(': case ')':
    case '*': case '+': case ',': case '-': case '.': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case ']': case '\\': case '^':
    case '{': case '}': case '|':
        return true;
    default:
        return false;
    }
}

bool IsWordTailChar(char c) { return c == '#' || c == '@' || c == '`' || c == '~'; }

bool IsWholeWordAt(std::string_view text, std::ptrdiff_t position, std::ptrdiff_t length) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
    // Only a delimiter may stand before the word, while the characters of IsWordTailChar are
    // accepted after it as well. So "cat" at 5 in "the cat#" is a whole word, but in "#cat" it is
    // not. Both ends of the text count as boundaries.
    bool before = position <= 1 || (position - 2 < n && IsDelimiterChar(text[static_cast<std::size_t>(position - 2)]));
    std::ptrdiff_t after = position + length; // 1-based position of the next character
    bool tail = after > n || after < 1 || IsDelimiterChar(text[static_cast<std::size_t>(after - 1)]) ||
                IsWordTailChar(text[static_cast<std::size_t>(after - 1)]);
    return before && tail;
}

bool FindText(std::string_view sub, std::string_view text, std::ptrdiff_t& position,
              bool wholeWord, bool caseSensitive, CodePage codePage) {
    // Declared outside the if because sub and text become views of them and are read until the
    // function returns. The positions found belong to the lower-cased copy, so they fit the
    // caller's text only while LowerCaseAnsi maps one byte to one byte.
    std::string s, t;
    if (!caseSensitive) {
        s = LowerCaseAnsi(sub, codePage);
        t = LowerCaseAnsi(text, codePage);
        sub = s;
        text = t;
    }
    while (FindFrom(sub, text, position)) {
        if (!wholeWord || IsWholeWordAt(text, position, static_cast<std::ptrdiff_t>(sub.size()))) return true;
        ++position; // go on one character after the rejected match
    }
    return false;
}

void ReplaceRange(std::string& text, std::ptrdiff_t position, std::ptrdiff_t count, std::string_view newText) {
    if (count == 0) return;
    // first and last are the 1-based inclusive range. With position 5 and count -2 they are 3 and
    // 4, so "abcdef" with newText "X" becomes "abXef".
    std::ptrdiff_t first = count > 0 ? position : position + count;
    std::ptrdiff_t last = count > 0 ? position + count - 1 : position - 1;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
    std::ptrdiff_t a = std::max<std::ptrdiff_t>(first, 1), b = std::min(last, n);
    if (a <= b) text.erase(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
    // Clamped against the length after the erase. A range wholly past the end deletes nothing and
    // newText is appended; one before the start puts it in front.
    std::ptrdiff_t at = std::clamp<std::ptrdiff_t>(first, 1, static_cast<std::ptrdiff_t>(text.size()) + 1);
    text.insert(static_cast<std::size_t>(at - 1), newText);
}

// ----------------------------------------------- whitespace, program text --

bool IsBlankChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

void TrimLeadingBlanks(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlankChar(text[i])) ++i;
    text.erase(0, i);
}

void TrimTrailingBlanks(std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlankChar(text[n - 1])) --n;
    text.erase(n);
}

void SqueezeBlanks(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        if (IsBlankChar(c)) {
            // A run writes its blank at its first character, and one at the start of the text
            // writes none. So at most one blank is left over at the end, which the last test
            // removes.
            if (!inRun && !out.empty()) out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    if (!out.empty() && out.back() == ' ' && inRun) out.pop_back();
    text.swap(out);
}

std::string RemoveBlanksOutsideQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inQuote = false; // a doubled quote closes and reopens: same effect as an escape
    for (char c : text) {
        if (c == '\'') inQuote = !inQuote;
        if (inQuote || !IsBlankChar(c)) out += c;
    }
    return out;
}

std::string SqueezeBlanksOutsideQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inQuote = false, inRun = false;
    for (char c : text) {
        if (!inQuote && IsBlankChar(c)) {
            inRun = true;
            continue;
        }
        // The blank waits for the next character, which is why a run at the end vanishes. A run at
        // the start leaves one blank, unlike in SqueezeBlanks: "  a  'b  c' " gives " a 'b  c'".
        if (inRun) out += ' ';
        inRun = false;
        if (c == '\'') inQuote = !inQuote;
        out += c;
    }
    return out; // a run at the end is dropped
}

namespace {

bool IsEntityAt(std::string_view t, std::size_t i) {
    // i must be a valid index. The middle character is not looked at, so it can be a quote.
    return t[i] == '&' && i + 2 < t.size() && t[i + 2] == ';';
}

std::size_t LineBreakFrom(std::string_view t, std::size_t i) {
    std::size_t p = t.find_first_of("\r\n", i);
    return p == std::string_view::npos ? t.size() : p;
}

} // namespace

std::size_t QuotedLiteralEnd(std::string_view text, std::size_t open) {
    const std::size_t n = text.size();
    if (open >= n) return std::string_view::npos;
    const char q = text[open];
    std::size_t i = open + 1;
    while (i < n) {
        // Jumping over the entity hides a quote in its middle: in 'a&';b' with open 0 the scan
        // goes from index 2 to 5 and returns 6.
        if (IsEntityAt(text, i)) {
            i += 3;
        } else if (text[i] == q) {
            return i;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// The state lives with the caller, so a long text can be scanned in consecutive pieces, as
// StripLineComments does. A literal left open by one piece continues in the next; depth must start
// at 0.
void ScanQuoteState(std::string_view text, char& openQuote, char& otherQuote, int& depth) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        char ch = text[i];
        if (depth <= 0) {
            if (ch == '\'' || ch == '"') {
                openQuote = ch;
                otherQuote = ch == '\'' ? '"' : '\'';
                depth = 1;
                ++i;
            } else if (ch == '/' && i + 1 < n && text[i + 1] == '/') {
                // Quotes in a comment must not open a literal, so the scan resumes at the line
                // break.
                i = LineBreakFrom(text, i + 2);
            } else {
                ++i;
            }
        } else if (IsEntityAt(text, i)) {
            i += 3;
        } else {
            if (ch == openQuote) {
                depth = 0;
                std::swap(openQuote, otherQuote);
            }
            ++i;
        }
    }
}

void StripLineComments(std::string& text) {
    char open = 0, other = 0;
    int depth = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = text.find("//", start);
        if (p == std::string::npos) break;
        // Only the piece since the last stop is scanned, with the state carried along. In s='a//b'
        // // c the first // is met at depth 1 and passed over; the second is met at depth 0 and
        // erased to the line end.
        ScanQuoteState(std::string_view(text).substr(start, p - start), open, other, depth);
        if (depth <= 0) {
            std::size_t e = LineBreakFrom(text, p);
            text.erase(p, e - p);
            start = p;
        } else {
            start = p + 2;
        }
    }
}

void RemoveBlankLines(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool lastWasBreak = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t len = 0;
        if (text[i] == '\r') len = (i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        else if (text[i] == '\n') len = 1;
        if (len) {
            // Keeps the first break of a run in its own form, so "a", CR LF, LF, "b" keeps only
            // the CR LF. A line of spaces is not empty here, because the spaces reset
            // lastWasBreak.
            if (!out.empty() && !lastWasBreak) out.append(text, i, len);
            lastWasBreak = true;
            i += len;
        } else {
            out += text[i++];
            lastWasBreak = false;
        }
    }
    text.swap(out);
}

void CompactSourceText(std::string& text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && IsBlankChar(text[i])) ++i;
    bool lastBlank = false; // the last character of out is a blank made here
    auto blank = [&]() {
        if (!out.empty() && !lastBlank) {
            out += ' ';
            lastBlank = true;
        }
    };
    while (i < n) {
        char ch = text[i];
        if (ch == '\'' || ch == '"') {
            const std::size_t close = QuotedLiteralEnd(text, i);
            // A literal that never closes is copied unchanged up to the end of the text.
            const std::size_t end = close == std::string::npos ? n : close + 1;
            out.append(text, i, end - i);
            i = end;
            lastBlank = false;
        } else if (ch == '/' && i + 1 < n && text[i + 1] == '/') {
            // The comment ends at its line feed (a lone CR also ends a line).
            std::size_t j = i + 2;
            while (j < n && text[j] != '\n' && !(text[j] == '\r' && (j + 1 >= n || text[j + 1] != '\n'))) ++j;
            // j is on the line end or past the text. In CR LF the CR does not stop the loop, so
            // the pair is passed as one. A comment that runs to the end of the text adds no blank.
            i = j < n ? j + 1 : n;
            if (j < n) blank(); // the line end becomes a blank (none at the start of the text)
        } else if (IsBlankChar(ch)) {
            blank();
            ++i;
        } else {
            out += ch;
            lastBlank = false;
            ++i;
        }
    }
    // Only a blank made here is dropped; one that ends an unclosed literal stays.
    if (lastBlank) out.pop_back();
    text.swap(out);
}

// ------------------------------------------------ entities and menu texts --

std::string EncodeQuoteEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands it writes are not encoded again. "&prime;"
    // becomes "&amper;prime;", which DecodeQuoteEntities turns back into "&prime;".
    for (char c : text) {
        if (c == '\'') out += "&prime;";
        else if (c == '"') out += "&quote;";
        else if (c == '&') out += "&amper;";
        else out += c;
    }
    return out;
}

std::string DecodeQuoteEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // All three entities have 7 characters, so one comparison length serves; 0 in c marks no
        // match. Decoded characters are not read again.
        if (text[i] == '&' && i + 7 <= text.size()) {
            std::string_view e = text.substr(i, 7);
            char c = e == "&prime;" ? '\'' : e == "&quote;" ? '"' : e == "&amper;" ? '&' : 0;
            if (c) {
                out += c;
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string DoubleAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string StripAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Pairs are taken from the left: "A&&B" gives "A&B", "&File" gives "File" and "&&&" gives "&".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

// ------------------------------------------------------------ Latin case --

std::string UpperCaseLatin(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The range test depends neither on a locale nor on the code page, so accented and Cyrillic bytes
// keep their case.
char LowerCaseChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCaseLatin(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerCaseChar(c);
    return out;
}

// ------------------------------------------------------------------ paths --

std::string FileUrlToPath(std::string_view text) {
    // "file:///home/x" keeps the "/" that begins the path.
    if (text.substr(0, 7) == "file://") text.remove_prefix(7);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '2' && text[i + 2] == '0') {
            out += ' ';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string SlashToBackslash(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

} // namespace kv
