/*
 * Holds the drawing rules that need no drawing library: colour conversion, font substitution,
 * flood fill, hatch patterns and arc angles. Colours pass between the two byte orders through one
 * red-blue swap, and system colours stay symbolic until they are resolved against a fixed table.
 * Font names are compared without regard to ASCII case. The flood fill knows its surface only
 * through the interface it is handed, and reads all it needs before it paints. Nothing is kept
 * between calls; the tables are constant.
 */
#include "platform/KCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace kv {

// ----------------------------------------------------------------- colours --

namespace {

// Exchanging the outer bytes undoes itself on 24-bit colours, so one function serves both
// directions. The top byte is dropped and with it the system colour bit, so callers resolve or
// return such colours first.
std::uint32_t SwapRedBlue(std::uint32_t c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The classic desktop colours, 0x00RRGGBB, by system colour index.
constexpr std::uint32_t kSystemRgb[kSystemColorCount] = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 desktop background
    0x99B4D1, // 2 active caption
    0xBFCDDB, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xF4F7FC, // 11 inactive border
    0xABABAB, // 12 application work space
    0x3399FF, // 13 highlight
    0xFFFFFF, // 14 highlighted text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3-D dark shadow
    0xE3E3E3, // 22 3-D light
    0x000000, // 23 tooltip text
    0xFFFFE1, // 24 tooltip background
};

} // namespace

bool IsSystemColor(TColor c) { return (c & kSystemColorBit) != 0; }

TColor ColorFromLanguage(std::int32_t value)
{
    // 0xFF8000 becomes 0x0080FF. A negative number has its top bit set, so the plain cast below
    // already yields a system colour.
    if (value > 0) return SwapRedBlue(static_cast<std::uint32_t>(value));
    return static_cast<TColor>(value);
}

std::int32_t ColorToLanguage(TColor colour)
{
    if (IsSystemColor(colour) || colour == 0) return static_cast<std::int32_t>(colour);
    return static_cast<std::int32_t>(SwapRedBlue(colour & 0xFFFFFFu));
}

std::uint32_t SystemColorRgb(int index)
{
    if (index < 0 || index >= kSystemColorCount) return 0;
    return kSystemRgb[index];
}

TColor ResolveColor(TColor c)
{
    // The table is written red first, so its entry is swapped: 0x80000002 finds 0x99B4D1 and gives
    // 0xD1B499. Only the low 16 bits count as the index.
    if (IsSystemColor(c)) return SwapRedBlue(SystemColorRgb(static_cast<int>(c & 0xFFFFu)));
    return c & 0xFFFFFFu;
}

std::uint32_t ColorToRgb(TColor c) { return SwapRedBlue(ResolveColor(c)); }

TColor ColorFromRgb(std::uint32_t rgb) { return SwapRedBlue(rgb & 0xFFFFFFu); }

// One shift halves all three bytes at once, but the low bit of a higher byte slides into the byte
// below it; the mask removes these strays. 0x0101FF shifts to 0x0080FF and ends as 0x00007F.
TColor HalveColor(TColor c) { return (ResolveColor(c) >> 1) & 0x7F7F7Fu; }

TBrushStyle BrushStyleFromNumber(int n)
{
    if (n < 0 || n > 7) return TBrushStyle::Solid;
    return static_cast<TBrushStyle>(n);
}

// ------------------------------------------------------------------- fonts --

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of other characters pass through
// untouched.
std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

struct TFontAlias {
    const char* name; // lower case
    const char* family;
};

// Compared whole with a lower-cased name, so an entry containing a capital letter would never
// match.
constexpr TFontAlias kFontAliases[] = {
    {"arial", "Liberation Sans"},        {"arial cyr", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"}, {"tahoma", "Liberation Sans"},
    {"verdana", "Liberation Sans"},      {"system", "Liberation Sans"},
    {"times new roman", "Liberation Serif"}, {"times new roman cyr", "Liberation Serif"},
    {"times", "Liberation Serif"},       {"ms serif", "Liberation Serif"},
    {"symbol", "Liberation Serif"},
    {"courier new", "Liberation Mono"},  {"courier new cyr", "Liberation Mono"},
    {"courier", "Liberation Mono"},      {"fixedsys", "Liberation Mono"},
    {"lucida console", "Liberation Mono"},
};

// Bytes 0x20..0xFF of the Symbol encoding; 0 keeps the byte as Latin-1.
constexpr char32_t kSymbolTable[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0020,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0x0020, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0020,
};

} // namespace

std::string PlatformFontFamily(const std::string& name)
{
    const std::string l = Lower(name);
    for (const auto& a : kFontAliases)
        if (l == a.name) return a.family;
    // The caller's own spelling goes back, not the lower-case copy.
    return name;
}

bool IsSymbolFont(const TFontSpec& font)
{
    return font.Charset == kSymbolCharset || Lower(font.Name) == "symbol";
}

char32_t SymbolCharToUnicode(unsigned char c)
{
    if (c < 0x20) return c;
    // Entry 0 stands for byte 0x20: byte 0x61 reads entry 0x41 and gives 0x03B1, the Greek alpha,
    // while 0x85 finds 0 and comes back as 0x85.
    const char32_t u = kSymbolTable[c - 0x20];
    return u ? u : static_cast<char32_t>(c);
}

int FontCharHeight(int height)
{
    // The most negative int has no positive counterpart, so it is clamped instead of negated.
    if (height < 0) return height == INT32_MIN ? INT32_MAX : -height;
    if (height == 0) return 11;
    // Adding 3 before the division rounds to the nearest pixel: a cell of 16 gives 83 / 6 = 13, a
    // cell of 12 gives 63 / 6 = 10.
    return std::max(1, (height * 5 + 3) / 6);
}

// -------------------------------------------------------------- flood fill --

long FloodFillRegion(TFillSurface& surface, const TRect& bounds, int x, int y)
{
    // Also turns away an empty or inverted rectangle, which contains no point, so w and h are at
    // least 1 from here on.
    if (x < bounds.Left || x >= bounds.Right || y < bounds.Top || y >= bounds.Bottom) return 0;
    const int w = bounds.Right - bounds.Left, h = bounds.Bottom - bounds.Top;
    const TColor target = surface.At(x, y);
    // 0 unknown, 1 in the region, 2 another colour.
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto cell = [&](int px, int py) -> std::uint8_t& {
        return mark[static_cast<std::size_t>(py - bounds.Top) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(px - bounds.Left)];
    };
    // Asks the surface for a pixel's colour at most once and keeps the verdict in mark; callers
    // must stay within bounds, as cell does no checking.
    auto inside = [&](int px, int py) {
        std::uint8_t& m = cell(px, py);
        if (m == 0) m = surface.At(px, py) == target ? 1 : 2;
        return m == 1;
    };
    struct TSeed {
        int x, y;
    };
    std::vector<TSeed> stack{{x, y}};
    // Set for a whole run at a time. A span reaches to another colour or the edge on both sides,
    // so a run is either wholly done or untouched; hence widening need not test done, and count
    // takes no pixel twice.
    std::vector<std::uint8_t> done(mark.size(), 0);
    struct TSpan {
        int x1, x2, y;
    };
    std::vector<TSpan> spans;
    long count = 0;
    // Each pixel is pushed at most once per neighbour row, so the loop ends.
    while (!stack.empty()) {
        const TSeed s = stack.back();
        stack.pop_back();
        std::size_t at = static_cast<std::size_t>(s.y - bounds.Top) * static_cast<std::size_t>(w) +
                         static_cast<std::size_t>(s.x - bounds.Left);
        // Different spans may seed the same run before it is handled; the later seeds are dropped
        // here.
        if (done[at] || !inside(s.x, s.y)) continue;
        int l = s.x, r = s.x;
        while (l > bounds.Left && inside(l - 1, s.y)) --l;
        while (r + 1 < bounds.Right && inside(r + 1, s.y)) ++r;
        for (int i = l; i <= r; ++i)
            done[static_cast<std::size_t>(s.y - bounds.Top) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(i - bounds.Left)] = 1;
        spans.push_back({l, r, s.y});
        count += r - l + 1;
        // Only pixels straight above and below the span are examined, so areas that touch at a
        // corner stay separate.
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < bounds.Top || ny >= bounds.Bottom) continue;
            bool prev = false;
            for (int i = l; i <= r; ++i) {
                const std::size_t a = static_cast<std::size_t>(ny - bounds.Top) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(i - bounds.Left);
                const bool in = !done[a] && inside(i, ny);
                // One seed per run is enough, because popping it widens the run both ways, even
                // past l and r. With l = 2, r = 7 and region pixels at 3, 4 and 6, the seeds are 3
                // and 6.
                if (in && !prev) stack.push_back({i, ny});
                prev = in;
            }
        }
    }
    for (const TSpan& s : spans) surface.Span(s.x1, s.x2, s.y);
    return count;
}

// The pattern is tied to the coordinate origin, not to a shape, so the hatching of adjoining
// shapes lines up. Masking with 7 holds for negative coordinates too: -1 gives 7.
bool HatchCovers(TBrushStyle style, int x, int y)
{
    // Hatch lines every 8 pixels.
    const int mx = x & 7, my = y & 7;
    switch (style) {
    case TBrushStyle::Solid: return true;
    case TBrushStyle::Clear: return false;
    case TBrushStyle::Horizontal: return my == 0;
    case TBrushStyle::Vertical: return mx == 0;
    // A sum that is a multiple of 8 passes through (1, 7) and (2, 6), so with y downwards these
    // lines rise to the right; equal remainders give lines that fall.
    case TBrushStyle::FDiagonal: return ((mx + my) & 7) == 0;
    case TBrushStyle::BDiagonal: return mx == my;
    case TBrushStyle::Cross: return mx == 0 || my == 0;
    case TBrushStyle::DiagCross: return mx == my || ((mx + my) & 7) == 0;
    }
    return false;
}

// For the box (0, 0)-(200, 100) and the point (200, 0), a = 100, b = 50, dx = 100 and dy = 50, so
// both arguments of atan2 are 5000 and the result is 45, though the ray itself climbs at about
// 26.6 degrees.
double RadialPointToEllipseAngle(int x1, int y1, int x2, int y2, int x, int y)
{
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    // The floor of half a pixel keeps a box without width or height from zeroing an argument of
    // atan2; the absolute values accept corners in either order.
    const double a = std::max(0.5, std::abs(x2 - x1) / 2.0), b = std::max(0.5, std::abs(y2 - y1) / 2.0);
    const double dx = x - cx, dy = cy - y; // y upwards
    if (dx == 0.0 && dy == 0.0) return 0.0;
    // The point of the ellipse on the ray is (a cos t, b sin t) with
    // tan t = (a dy) / (b dx).
    double t = std::atan2(a * dy, b * dx) * 180.0 / 3.14159265358979323846;
    // atan2 gives negative angles below the centre; straight down, -90 becomes 270.
    if (t < 0) t += 360.0;
    return t;
}

} // namespace kv
