// Plain-text printing on a recording canvas: layout, word wrap, page
// breaks, columns, and no endless printing when nothing fits a page.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/files/KPrintCanvas.h"
#include "core/files/Utils_file.h"

using namespace kv;

namespace {

struct TPrinted {
    int page, x, y;
    std::string text;
    bool operator==(const TPrinted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TPrinted& p)
{
    return os << "{page " << p.page << ", " << p.x << ", " << p.y << ", \"" << p.text << "\"}";
}

// Every character is charWidth wide, every line lineHeight high.
class TFakeCanvas : public TPrintCanvas {
public:
    TFakeCanvas(int w, int h, int charWidth, int lineHeight)
        : w_(w), h_(h), charWidth_(charWidth), lineHeight_(lineHeight) {}
    int PageWidth() override { return w_; }
    int PageHeight() override { return h_; }
    int TextWidth(const std::string& t) override { return charWidth_ * static_cast<int>(t.size()); }
    int TextHeight(const std::string&) override { return lineHeight_; }
    void TextOut(int x, int y, const std::string& t) override
    {
        if (out.size() > 100000) throw std::runtime_error("runaway printing");
        out.push_back({page, x, y, t});
    }
    void NewPage() override
    {
        if (++page > 10000) throw std::runtime_error("runaway page breaks");
    }
    void SetFont(const std::string& name, int size, bool bold, std::uint32_t colour) override
    {
        font = name + "/" + std::to_string(size) + (bold ? "/bold" : "") + "/" + std::to_string(colour);
    }
    std::vector<TPrinted> out;
    int page = 0;
    std::string font;
private:
    int w_, h_, charWidth_, lineHeight_;
};

// Page 1000 x 1000, characters 10 wide, lines 100 high: margin 50, usable
// width 900 (90 characters), bottom 950, 9 lines per page.
TFakeCanvas StandardCanvas() { return TFakeCanvas(1000, 1000, 10, 100); }

} // namespace

TEST(PrintText, LinesGoDownThePageFromTheDefaultMargin)
{
    auto c = StandardCanvas();
    int y = 0;
    int left = PrintText(c, "one\r\n\r\ntwo\nthree\rfour", 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, "one"}, {0, 50, 100, ""}, {0, 50, 200, "two"},
                                            {0, 50, 300, "three"}, {0, 50, 400, "four"}}));
    EXPECT_EQ(y, 500);
    EXPECT_EQ(left, 4); // (950 - 500) div 100
    // A given margin is used as it is.
    c.out.clear();
    y = 0;
    PrintText(c, "m", 120, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 120, 0, "m"}}));
}

TEST(PrintText, PageBreakWhenTheNextLineDoesNotFit)
{
    auto c = StandardCanvas();
    int y = 850; // 950 - 100 = 850: still fits
    int left = PrintText(c, "a\nb\nc", 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 850, "a"}, {1, 50, 0, "b"}, {1, 50, 100, "c"}}));
    EXPECT_EQ(y, 200);
    EXPECT_EQ(left, 7);
    // Nine lines fill a page: the result is a full page.
    c = StandardCanvas();
    y = 0;
    left = PrintText(c, "1\n2\n3\n4\n5\n6\n7\n8\n9", 0, y);
    EXPECT_EQ(c.page, 0);
    EXPECT_EQ(y, 900);
    EXPECT_EQ(left, 9);
}

TEST(PrintText, WordWrapCutsAtTheLastBlankOrInsideALongWord)
{
    auto c = StandardCanvas();
    int y = 0;
    const std::string a(60, 'a'), b(60, 'b');
    PrintText(c, a + " " + b, 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, a}, {0, 50, 100, b}}));

    c.out.clear();
    y = 0;
    const std::string word(200, 'x');
    PrintText(c, word, 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, std::string(90, 'x')},
                                            {0, 50, 100, std::string(90, 'x')},
                                            {0, 50, 200, std::string(20, 'x')}}));
    // A blank right at the cut: the blank is dropped, nothing else lost.
    c.out.clear();
    y = 0;
    PrintText(c, std::string(90, 'p') + " " + "q", 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, std::string(90, 'p')}, {0, 50, 100, " q"}}));
}

TEST(PrintText, WrappedPiecesBreakPagesToo)
{
    auto c = StandardCanvas();
    int y = 800;
    PrintText(c, std::string(270, 'z'), 0, y);
    ASSERT_EQ(c.out.size(), 3u);
    EXPECT_EQ(c.out[0], (TPrinted{0, 50, 800, std::string(90, 'z')}));
    EXPECT_EQ(c.out[1], (TPrinted{1, 50, 0, std::string(90, 'z')}));
    EXPECT_EQ(c.out[2], (TPrinted{1, 50, 100, std::string(90, 'z')}));
}

TEST(PrintText, ALineTallerThanThePageStillEnds)
{
    TFakeCanvas c(1000, 1000, 10, 2000);
    int y = 0;
    int left = PrintText(c, "a\nb\nc", 0, y);
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, "a"}, {1, 50, 0, "b"}, {2, 50, 0, "c"}}));
    EXPECT_EQ(left, 0);
    // A zero line height or a margin wider than the page: still finite.
    TFakeCanvas flat(1000, 1000, 10, 0);
    y = 0;
    PrintText(flat, "a\nb", 0, y);
    EXPECT_EQ(flat.out.size(), 2u);
    auto narrow = StandardCanvas();
    y = 0;
    PrintText(narrow, "abc", 2000, y);
    EXPECT_EQ(narrow.out.size(), 3u); // one character per line
}

TEST(PrintColumns, ShortTextsAndOneColumnPrintAsPlainText)
{
    auto c = StandardCanvas();
    int y = 0;
    PrintColumns(c, "h\nhd\nd1", 2, 1, 1, 12, "Courier New", y);
    EXPECT_EQ(c.font, "Courier New/12/bold/0");
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, "h"}, {0, 50, 100, "hd"}, {0, 50, 200, "d1"}}));
    c.out.clear();
    y = 0;
    PrintColumns(c, "h\nhd\nd1\nd2\nd3", 1, 1, 1, 12, "Arial", y);
    EXPECT_EQ(c.out.size(), 5u);
}

TEST(PrintColumns, DataRunColumnByColumnUnderTheHeading)
{
    auto c = StandardCanvas();
    std::string text = "H\nhd";
    for (int i = 1; i <= 20; ++i) text += "\nd" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    int y = 0;
    PrintColumns(c, text, 2, 1, 1, 10, "Courier New", y);
    // Page 0: the header, then 8 rows (heading + 7 data lines per column).
    std::vector<TPrinted> expected = {{0, 50, 0, "H"}, {0, 50, 100, "hdhd"}};
    for (int r = 0; r < 7; ++r) {
        char row[16];
        std::snprintf(row, sizeof row, "d%02dd%02d", r + 1, r + 8);
        expected.push_back({0, 50, 200 + 100 * r, row});
    }
    // Page 1: 6 lines left, spread evenly: heading + 3 rows.
    expected.push_back({1, 50, 0, "hdhd"});
    expected.push_back({1, 50, 100, "d15d18"});
    expected.push_back({1, 50, 200, "d16d19"});
    expected.push_back({1, 50, 300, "d17d20"});
    EXPECT_EQ(c.out, expected);
}

TEST(PrintColumns, ShortListingsSpreadOverTheColumns)
{
    auto c = StandardCanvas();
    int y = 0;
    PrintColumns(c, "hd\na\nb\nc\nd\ne\nf\ng", 3, 0, 1, 10, "Courier New", y);
    // 7 data lines in 3 columns: ceil(7/3) = 3 rows under the heading.
    EXPECT_EQ(c.out, (std::vector<TPrinted>{{0, 50, 0, "hdhdhd"}, {0, 50, 100, "adg"},
                                            {0, 50, 200, "be"}, {0, 50, 300, "cf"}}));
}

TEST(PrintColumns, AHeadingTallerThanThePageStillEnds)
{
    auto c = StandardCanvas(); // 9 lines per page
    std::string text = "header";
    for (int i = 0; i < 12; ++i) text += "\nheading" + std::to_string(i);
    for (int i = 0; i < 30; ++i) text += "\ndata" + std::to_string(i);
    int y = 0;
    PrintColumns(c, text, 2, 1, 12, 10, "Courier New", y);
    // Every data line is printed exactly once, in order.
    std::string all;
    for (const auto& p : c.out) all += p.text + "|";
    size_t from = 0;
    for (int i = 0; i < 30; ++i) {
        size_t at = all.find("data" + std::to_string(i) + (i < 29 ? "" : "|"), from);
        ASSERT_NE(at, std::string::npos) << i;
        from = at + 1;
    }
    EXPECT_LT(c.page, 100);

    // Lines taller than the page in a column listing.
    TFakeCanvas tall(1000, 1000, 10, 5000);
    y = 0;
    PrintColumns(tall, text, 3, 1, 2, 10, "Courier New", y);
    EXPECT_LT(tall.page, 1000);
    EXPECT_FALSE(tall.out.empty());
}

TEST(SplitLines, EveryLineEndCounts)
{
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SplitLines("\n\n"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(SplitLines("a\n\rb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
}
