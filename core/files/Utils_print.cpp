// Plain-text printing with word wrap, page breaks and columns.
#include <algorithm>
#include <cmath>

#include "core/files/KPrintCanvas.h"
#include "core/files/Utils_file.h"

namespace kv {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

void SetPrinterFont(TPrintCanvas& canvas, int size, const std::string& name)
{
    canvas.SetFont(name, size, true, 0x000000u);
}

namespace {

// Page geometry of one PrintText call.
struct TPageLayout {
    int margin = 0;
    int lineHeight = 1;
    int bottom = 0; // round(95 % of the page height)
    int usableWidth = 0;
};

TPageLayout LayoutOf(TPrintCanvas& canvas, int leftMargin)
{
    TPageLayout l;
    const long double w = canvas.PageWidth();
    const long double h = canvas.PageHeight();
    l.margin = leftMargin == 0 ? ClampToInt(0.05L * w) : leftMargin;
    // A zero or negative text height would never move down the page.
    l.lineHeight = std::max(1, canvas.TextHeight("X"));
    l.bottom = ClampToInt(0.95L * h);
    l.usableWidth = ClampToInt(0.95L * w) - l.margin;
    return l;
}

// Lines that still fit below y, or a full page when none does.
int RowsLeft(const TPageLayout& l, int y)
{
    if (l.bottom - y >= l.lineHeight) return (l.bottom - y) / l.lineHeight;
    return l.bottom / l.lineHeight;
}

} // namespace

int PrintText(TPrintCanvas& canvas, std::string_view text, int leftMargin, int& y)
{
    const TPageLayout l = LayoutOf(canvas, leftMargin);
    for (const std::string& line : SplitLines(text)) {
        std::string rest = line;
        for (;;) {
            // At the top of a page a line is printed even when it does not
            // fit: a line taller than the page must not start page after page.
            if (l.bottom - l.lineHeight < y && y > 0) {
                canvas.NewPage();
                y = 0;
            }
            if (canvas.TextWidth(rest) <= l.usableWidth) {
                canvas.TextOut(l.margin, y, rest);
                y += l.lineHeight;
                break;
            }
            // The longest prefix that fits, at least one character.
            size_t fit = 1;
            while (fit < rest.size() && canvas.TextWidth(rest.substr(0, fit + 1)) <= l.usableWidth) ++fit;
            size_t blank = rest.substr(0, fit).rfind(' ');
            std::string piece;
            if (blank != std::string::npos) {
                piece = rest.substr(0, blank);
                rest.erase(0, blank + 1);
            } else {
                piece = rest.substr(0, fit);
                rest.erase(0, fit);
            }
            canvas.TextOut(l.margin, y, piece);
            y += l.lineHeight;
            if (rest.empty()) break;
        }
    }
    return RowsLeft(l, y);
}

namespace {

std::string JoinLines(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to; ++i) {
        if (i > from) s += "\r\n";
        s += lines[i];
    }
    return s;
}

} // namespace

void PrintColumns(TPrintCanvas& canvas, std::string_view text, int columns, int headerLines,
                  int headingLines, int fontSize, const std::string& fontName, int& y)
{
    SetPrinterFont(canvas, fontSize, fontName);
    const std::vector<std::string> lines = SplitLines(text);
    const size_t h = static_cast<size_t>(std::max(0, headerLines));
    const size_t b = static_cast<size_t>(std::max(0, headingLines));
    if (h + b + 1 >= lines.size() || columns <= 1) {
        PrintText(canvas, text, 0, y);
        return;
    }
    const size_t c = static_cast<size_t>(columns);
    const TPageLayout l = LayoutOf(canvas, 0);
    const int fullPage = l.bottom / l.lineHeight;

    long long rows = h > 0 ? PrintText(canvas, JoinLines(lines, 0, h), 0, y) : RowsLeft(l, y);
    if (rows - static_cast<long long>(b) < 2) {
        canvas.NewPage();
        y = 0;
        rows = fullPage;
    }

    size_t next = h + b; // first data line not yet printed
    while (next < lines.size()) {
        const size_t remaining = lines.size() - next;
        if (remaining > 5) {
            const long long even = static_cast<long long>((remaining + c - 1) / c + b);
            rows = std::min(rows, even);
        }
        // At least one data line per column, also when the heading block
        // fills the page: every page then makes progress.
        const size_t perColumn = static_cast<size_t>(std::max<long long>(1, rows - static_cast<long long>(b)));
        std::vector<std::string> page(b + std::min(perColumn, remaining));
        for (size_t col = 0; col < c && next < lines.size(); ++col) {
            for (size_t r = 0; r < b; ++r) page[r] += lines[h + r];
            for (size_t r = 0; r < perColumn && next < lines.size(); ++r) page[b + r] += lines[next++];
        }
        rows = PrintText(canvas, JoinLines(page, 0, page.size()), 0, y);
    }
}

} // namespace kv
