/*
 * Turns the UTF-8 table into three parallel lists of single-byte names and packs one list into the
 * bytes of a name file. ParseSymbolTable cuts the text into lines, splits each at its tabs and
 * passes the names through ToCodePage, so a symbol's number is its index in all three lists. The
 * first bad line ends the parse with a SymbolTableError, and no partial table comes back.
 */
#include "grammar/compiler/SymbolTable.h"

#include <charconv>

#include "core/texts/Utils_str.h"

namespace kvg {

namespace {

// Two tabs in a row give an empty field, and a tab at the end gives one more field. The views
// point into the table text and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

std::string ToCodePage(std::string_view utf8, kv::CodePage cp, int line, const char* column)
{
    if (utf8.empty()) throw SymbolTableError(line, std::string(column) + " name is empty");
    std::string bytes = kv::Utf8ToAnsi(utf8, cp, '?');
    // Converting back reveals a loss: a character outside the code page became '?', which no
    // longer equals the input. A real '?' comes back as itself and passes.
    if (kv::AnsiToUtf8(bytes, cp) != utf8)
        throw SymbolTableError(line, std::string(column) + " name \"" + std::string(utf8) +
                                         "\" is not valid UTF-8 or has characters outside code page " +
                                         std::to_string(static_cast<int>(cp)));
    return bytes;
}

} // namespace

SymbolTable ParseSymbolTable(std::string_view tsv)
{
    SymbolTable t;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < tsv.size()) {
        size_t end = tsv.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = tsv.size();
        std::string_view line = tsv.substr(pos, end - pos);
        pos = end;
        if (pos < tsv.size()) pos += (tsv[pos] == '\r' && pos + 1 < tsv.size() && tsv[pos + 1] == '\n') ? 2 : 1;
        // Counted before the skip below, so that ignored lines still count in error messages.
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        auto f = SplitTabs(line);
        if (f.size() != 4)
            throw SymbolTableError(lineNo, "expected 4 tab-separated fields (number, English, German, "
                                           "Russian), found " + std::to_string(f.size()));
        int n = -1;
        auto [p, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), n);
        if (ec != std::errc() || p != f[0].data() + f[0].size() || n < 0)
            throw SymbolTableError(lineNo, "symbol number expected, found \"" + std::string(f[0]) + "\"");
        // Refuses gaps and duplicates alike: after symbols 0 and 1 the next number has to be 2.
        if (static_cast<size_t>(n) != t.english.size())
            throw SymbolTableError(lineNo, "symbol " + std::to_string(n) + " out of order: expected " +
                                               std::to_string(t.english.size()));
        t.english.push_back(ToCodePage(f[1], kv::CodePage::Windows1252, lineNo, "English"));
        t.german.push_back(ToCodePage(f[2], kv::CodePage::Windows1252, lineNo, "German"));
        t.russian.push_back(ToCodePage(f[3], kv::CodePage::Windows1251, lineNo, "Russian"));
    }
    return t;
}

std::string SymbolFileBytes(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& n : names) {
        text += n;
        text += "\r\n";
    }
    return kv::CompressText(text);
}

} // namespace kvg
