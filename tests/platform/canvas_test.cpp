// The plain parts of the canvas layer: the colour helper, fonts and the
// Symbol encoding, the flood fill, the floating-point guard, the BMP decoder
// and the picture formats.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/texts/KColors.h"
#include "platform/KCanvas.h"
#include "platform/KFpuGuard.h"
#include "platform/KPicture.h"
#include "platform/KRecordingCanvas.h"
#include "platform/qt/KQtCanvas.h"

using namespace kv;

// Every colour the graphics name, in the language's numbering, as a platform
// colour and as the RGB value shown.
TEST(CanvasColors, LanguageAndPlatformOrder)
{
    // Both numberings hold one byte per channel but in opposite order: the language puts red in
    // the high byte, the platform puts it in the low byte. So 0x123456 turns into 0x563412, while
    // greens and greys look the same on both sides.
    struct Case {
        const char* place;
        // Signed on purpose: a system colour has its top bit set and so reads as a negative
        // number, which the IsSystemColor check below relies on.
        std::int32_t language;
        TColor platform;
        // For an ordinary colour this equals the language value. For a system colour it is the
        // concrete colour behind the number, such as 0xF0F0F0 for the button face.
        std::uint32_t rgb;
    } cases[] = {
        {"black", 0x000000, 0x000000, 0x000000},
        {"a language number", 0x123456, 0x563412, 0x123456},
        {"curve palette: green", 0x008000, 0x008000, 0x008000},
        {"curve palette: red", 0xFF0000, 0x0000FF, 0xFF0000},
        {"curve palette: blue", 0x0000FF, 0xFF0000, 0x0000FF},
        {"curve palette: mixed 0x7000E0", 0xE00070, 0x7000E0, 0xE00070},
        {"map palette: dark blue", 0x00007F, 0x7F0000, 0x00007F},
        {"contour palette: cyan", 0x00FFFF, 0xFFFF00, 0x00FFFF},
        {"column band top", 0xFF0000, clRed, 0xFF0000},
        {"column band bottom", 0x0000FF, clBlue, 0x0000FF},
        {"dithering probe 192", 0xC00000, 192, 0xC00000},
        {"monochrome shade", 0x808080, 8421504, 0x808080},
        {"default figure colour", 0x008000, clGreen, 0x008000},
        {"grid surface colour lime", 0x00FF00, clLime, 0x00FF00},
        {"axis colour white", 0xFFFFFF, clWhite, 0xFFFFFF},
        {"title colour red", 0xFF0000, 0x0000FF, 0xFF0000},
        {"system colour: button face", static_cast<std::int32_t>(0x8000000F), clBtnFace, 0xF0F0F0},
        {"system colour: window text", static_cast<std::int32_t>(0x80000008), clWindowText, 0x000000},
        {"system colour: highlight", static_cast<std::int32_t>(0x8000000D), kSystemColorBit | 13, 0x3399FF},
    };
    // Both directions are checked, so a conversion that loses the system bit or swaps the bytes on
    // one side only shows up here.
    for (const Case& c : cases) {
        EXPECT_EQ(ColorFromLanguage(c.language), c.platform) << c.place;
        EXPECT_EQ(ColorToLanguage(c.platform), c.language) << c.place;
        EXPECT_EQ(ColorToRgb(c.platform), c.rgb) << c.place;
        EXPECT_EQ(IsSystemColor(c.platform), c.language < 0) << c.place;
    }
    // The language's named colours: every one converts and comes back; the
    // system ones resolve to concrete colours.
    for (int i = 0; i < kNamedColorCount; ++i) {
        const TNamedColor& n = NamedColors()[i];
        // The value may be a system colour, so it is resolved before the test below; resolving
        // must leave no system bit behind.
        const TColor p = ColorFromLanguage(n.value);
        EXPECT_EQ(ColorToLanguage(p), n.value) << n.name;
        EXPECT_FALSE(IsSystemColor(ResolveColor(p))) << n.name;
        // Negative values are system numbers, not RGB values, so comparing them with ColorToRgb
        // would make no sense.
        if (n.value >= 0) {
            EXPECT_EQ(ColorToRgb(p), static_cast<std::uint32_t>(n.value)) << n.name;
        }
    }
    // Halving resolves first: no system colour comes out.
    EXPECT_EQ(HalveColor(0xFF8040), 0x7F4020u);
    // The button face resolves to 0xF0F0F0, and half of 0xF0 is 0x78 in each channel. In the line
    // above 0xFF becomes 0x7F, so halves round down.
    EXPECT_EQ(HalveColor(clBtnFace), 0x787878u);
    // The number 99 gives 0, black, and not a failure.
    EXPECT_EQ(SystemColorRgb(99), 0u);
    // Red 0x10 and blue 0x30 change places while green 0x20 stays in the middle.
    EXPECT_EQ(ColorFromRgb(0x102030), 0x302010u);
}

TEST(CanvasFonts, FamiliesAndSymbolText)
{
    // The lower-case "arial cyr" shows that case does not matter and that the suffixed name shares
    // Arial's family. DejaVu Sans comes back unchanged.
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {{"Arial", "Liberation Sans"},           {"arial cyr", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
                 {"Symbol", "Liberation Serif"},          {"DejaVu Sans", "DejaVu Sans"}};
    for (const Case& c : cases) EXPECT_EQ(PlatformFontFamily(c.name), c.family) << c.name;
    TFontSpec sym;
    sym.Name = "Symbol";
    EXPECT_TRUE(IsSymbolFont(sym));
    // Symbol text is stored as Latin letters, so each one is translated to the Greek character at
    // its position: a to alpha, p to pi, W to omega.
    EXPECT_EQ(FontText(sym, "abgpW"), std::u32string(U"\u03B1\u03B2\u03B3\u03C0\u03A9"));
    // Only D changes here; the space, the digit and the plus sign keep their own codes.
    EXPECT_EQ(FontText(sym, "D 1+"), std::u32string(U"\u0394 1+"));
    EXPECT_EQ(SymbolCharToUnicode(0xB0), U'\u00B0');
    // In Latin-1 this byte would be the yen sign. The degree and plus-minus bytes tested beside it
    // have the same code in both sets, so this one proves that the Symbol table is used.
    EXPECT_EQ(SymbolCharToUnicode(0xA5), U'\u221E');
    EXPECT_EQ(SymbolCharToUnicode(0xB1), U'\u00B1');
    TFontSpec bySet;
    // The charset alone is enough to select Symbol treatment; the font name keeps its default.
    bySet.Charset = kSymbolCharset;
    EXPECT_TRUE(IsSymbolFont(bySet));
    TFontSpec plain;
    // The charset decides what a byte above 0x7F means: 0xE9 stays U+00E9 by default, while 0xC0
    // under the Cyrillic charset below becomes U+0410.
    EXPECT_EQ(FontText(plain, "a\xE9"), std::u32string(U"a\u00E9"));
    plain.Charset = kCyrillicCharset;
    EXPECT_EQ(FontText(plain, "\xC0"), std::u32string(U"\u0410"));
    // Heights: negative is the character height, positive the cell height.
    EXPECT_EQ(FontCharHeight(-12), 12);
    // A cell is taller than its characters, so 12 shrinks to 10. A height of zero asks for the
    // default, which comes out as 11.
    EXPECT_EQ(FontCharHeight(12), 10);
    EXPECT_EQ(FontCharHeight(0), 11);
}

TEST(CanvasFloodFill, FillsTheConnectedRegionOnly)
{
    // The fill starts from the colour under its seed and spreads through neighbours of that
    // colour. The canvas begins white.
    KRecordingCanvas c(20, 20);
    // A red frame around (5..14, 5..14) with a gap-free border.
    c.Brush.Color = clRed;
    // Right and bottom are exclusive: this rectangle covers columns 4 to 15 of row 4 alone. The
    // four strips overlap at the corners and leave rows and columns 5 to 14 open.
    c.FillRect({4, 4, 16, 5});
    c.FillRect({4, 15, 16, 16});
    c.FillRect({4, 4, 5, 16});
    c.FillRect({15, 4, 16, 16});
    c.Brush.Color = clBlue;
    c.FloodFill(10, 10);
    // Two opposite inner corners show that the fill reached the whole inside, and the next two
    // checks that it neither painted the frame nor crossed it.
    EXPECT_EQ(c.GetPixel(5, 5), clBlue);
    EXPECT_EQ(c.GetPixel(14, 14), clBlue);
    EXPECT_EQ(c.GetPixel(4, 10), clRed);
    EXPECT_EQ(c.GetPixel(2, 2), clWhite);
    // A brush of the region's own colour ends (the region is found first).
    c.FloodFill(10, 10);
    EXPECT_EQ(c.GetPixel(10, 10), clBlue);
    // Hatch brushes paint their pattern; a clear brush paints nothing.
    c.Brush.Color = clGreen;
    c.Brush.Style = TBrushStyle::Horizontal;
    // The seed lies outside the frame, in the white surroundings. Row 0 is on a hatch line and row
    // 1 is not, so the latter keeps its white.
    c.FloodFill(0, 0);
    EXPECT_EQ(c.GetPixel(3, 0), clGreen);
    EXPECT_EQ(c.GetPixel(3, 1), clWhite);
    c.Brush.Style = TBrushStyle::Clear;
    c.FloodFill(3, 1);
    EXPECT_EQ(c.GetPixel(3, 1), clWhite);
    // The clip rectangle bounds the fill; a seed outside does nothing.
    KRecordingCanvas d(20, 20);
    // The right side is exclusive, so column 9 is filled and column 10 is not.
    d.SetClipRect({0, 0, 10, 20});
    d.Brush.Color = clBlack;
    d.FloodFill(2, 2);
    EXPECT_EQ(d.GetPixel(9, 0), clBlack);
    EXPECT_EQ(d.GetPixel(10, 0), clWhite);
    d.FloodFill(15, 2);
    d.ClearClip();
    EXPECT_EQ(d.GetPixel(15, 2), clWhite);
    // Big regions end too.
    KRecordingCanvas big(1024, 768);
    big.Brush.Color = clBlack;
    // The region has 1024 x 768 = 786432 pixels. A fill that called itself once per pixel could
    // run out of stack here.
    big.FloodFill(500, 500);
    EXPECT_EQ(big.GetPixel(1023, 767), clBlack);
}

TEST(CanvasHatches, Patterns)
{
    EXPECT_TRUE(HatchCovers(TBrushStyle::Solid, 3, 5));
    EXPECT_FALSE(HatchCovers(TBrushStyle::Clear, 0, 0));
    // Column 8 carries a line and column 7 does not; row 16 below is likewise on a line of the
    // cross pattern.
    EXPECT_TRUE(HatchCovers(TBrushStyle::Vertical, 8, 3));
    EXPECT_FALSE(HatchCovers(TBrushStyle::Vertical, 7, 3));
    EXPECT_TRUE(HatchCovers(TBrushStyle::Cross, 3, 16));
    // The diagonals run in opposite directions: here x - y is 0, while for the next pattern x + y
    // is 8.
    EXPECT_TRUE(HatchCovers(TBrushStyle::BDiagonal, 2, 2));
    EXPECT_TRUE(HatchCovers(TBrushStyle::FDiagonal, 2, 6));
    EXPECT_EQ(BrushStyleFromNumber(6), TBrushStyle::Cross);
    // A number without a style of its own falls back to Solid.
    EXPECT_EQ(BrushStyleFromNumber(9), TBrushStyle::Solid);
}

TEST(FpuGuard, MasksFaultsKeepsPrecisionAndRestores)
{
    // Both control registers outlive the test, so they are saved here and put back below;
    // otherwise the odd settings would reach later tests.
    const std::uint16_t before = TFpuGuard::X87ControlWord();
    const std::uint32_t csrBefore = TFpuGuard::Mxcsr();
    // A foreign setting: 53-bit precision, division by zero unmasked in SSE.
    TFpuGuard::SetX87ControlWord(0x027F);
    // In MXCSR bit 0x0200 masks division by zero; clearing it would make such a division trap.
    TFpuGuard::SetMxcsr(csrBefore & ~0x0200u);
    // Start with no flags, so that the divide-by-zero check after the block can only see what
    // happened inside.
    std::feclearexcept(FE_ALL_EXCEPT);
    {
        TFpuGuard guard;
        // The mask 0x1F3F drops bits 6 and 7, which are not settings. In 0x033F the low six bits
        // mask the six faults, 0x0300 selects the full 64-bit precision, and rounding is to
        // nearest.
        EXPECT_EQ(TFpuGuard::X87ControlWord() & 0x1F3F, 0x033F);
        // 0x1F80 covers the six SSE mask bits, including the one cleared above.
        EXPECT_EQ(TFpuGuard::Mxcsr() & 0x1F80u, 0x1F80u);
        // volatile keeps the compiler from working out the division in advance; it has to run
        // under the guard's masks.
        volatile double zero = 0.0;
        volatile double r = 1.0 / zero; // masked: no trap
        EXPECT_TRUE(std::isinf(r));
    }
    // Back to what it was, and the flags raised inside are gone.
    EXPECT_EQ(TFpuGuard::X87ControlWord(), 0x027F);
    // The low six bits are status flags, not settings, so they are left out. The division-by-zero
    // mask must be off again, as it was before the guard.
    EXPECT_EQ(TFpuGuard::Mxcsr() & ~0x3Fu, (csrBefore & ~0x0200u) & ~0x3Fu);
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0);
    // Also when an exception leaves the block; guards nest.
    try {
        TFpuGuard outer;
        // Unwinding destroys inner first, which restores the state outer had set, and then outer,
        // which restores 0x027F. The order matters because each guard holds the state it found.
        TFpuGuard inner;
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(TFpuGuard::X87ControlWord(), 0x027F);
    TFpuGuard::SetX87ControlWord(before);
    TFpuGuard::SetMxcsr(csrBefore);
    // Flags set before the guard survive it.
    std::feraiseexcept(FE_INEXACT);
    { TFpuGuard guard; std::feclearexcept(FE_ALL_EXCEPT); }
    // The flag was raised before the guard and cleared inside it, so it can only be here because
    // the guard put it back.
    EXPECT_NE(std::fetestexcept(FE_INEXACT), 0);
    std::feclearexcept(FE_ALL_EXCEPT);
}

namespace {

// Builds a BMP file in memory: a 14-byte file header, a 40-byte info header, the palette, then the
// pixels. Nothing is checked and rows are not padded, so callers supply the padding and can also
// build damaged files.
std::string Bmp(int width, int height, int bits, const std::string& palette, const std::string& pixels)
{
    std::string b(54, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // BMP numbers are little-endian, lowest byte first: 40 is stored as 28 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The offset of the pixel data: with a two-colour palette of 8 bytes it is 62.
    put32(10, static_cast<std::uint32_t>(54 + palette.size()));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    // The plane count and the bit depth are 16-bit fields whose high bytes stay zero, so writing
    // one byte is enough.
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    b += palette;
    b += pixels;
    // The total size is known only after the palette and pixels have been added.
    put32(2, static_cast<std::uint32_t>(b.size()));
    return b;
}

} // namespace

TEST(BmpDecoder, DepthsOrientationAndDamage)
{
    // 1 bit, 3 x 2, palette black/white: rows of 4 bytes, bottom row first.
    const std::string pal1("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
    // 0xA0 starts with bits 1 0 1 and is the bottom row, 0x40 starts with 0 1 0 and is the top
    // row. The result lists the top row first. The explicit length 8 keeps the zero bytes in the
    // string.
    auto one = DecodeBmp(Bmp(3, 2, 1, pal1, std::string("\xA0\0\0\0\x40\0\0\0", 8)));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Pixels, (std::vector<TColor>{clBlack, clWhite, clBlack, clWhite, clBlack, clWhite}));
    // 4 bits: nibbles, high first.
    std::string pal4;
    // Palette entries are stored blue, green, red, spare. Entry i therefore has blue = i, which is
    // i in the third byte of a TColor.
    for (int i = 0; i < 16; ++i) pal4 += std::string({static_cast<char>(i), 0, 0, 0});
    // 0x12 gives pixels 1 and 2, and 0x30 gives pixel 3; its low nibble lies past the width of 3
    // and is ignored.
    auto four = DecodeBmp(Bmp(3, 1, 4, pal4, std::string("\x12\x30\0\0", 4)));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->Pixels, (std::vector<TColor>{0x010000, 0x020000, 0x030000}));
    // 24 bits, top-down (negative height).
    std::string top = Bmp(1, 2, 24, "", std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8));
    // Writes the height as -2, FE FF FF FF in file order. Read bottom-up, the same bytes would
    // give lime before red.
    top[22] = static_cast<char>(0xFE);
    top[23] = top[24] = top[25] = static_cast<char>(0xFF);
    auto t = DecodeBmp(top);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Pixels, (std::vector<TColor>{clRed, clLime}));
    // Damage: cut data, zero width, compression, wrong signature, huge size.
    EXPECT_FALSE(DecodeBmp(Bmp(3, 2, 1, pal1, std::string("\xA0\0\0", 3))));
    EXPECT_FALSE(DecodeBmp(Bmp(0, 2, 24, "", std::string(8, '\0'))));
    std::string packed = Bmp(1, 1, 24, "", std::string(4, '\0'));
    // Byte 30 holds the compression method; 1 stands for run-length encoding.
    packed[30] = 1;
    EXPECT_FALSE(DecodeBmp(packed));
    EXPECT_FALSE(DecodeBmp("XM" + std::string(60, '\0')));
    // The pixels would need 60000 x 60000 x 3 = 10.8 billion bytes, more than 32 bits can count,
    // so a size computed in 32 bits would wrap.
    EXPECT_FALSE(DecodeBmp(Bmp(60000, 60000, 24, "", "")));
    EXPECT_FALSE(DecodeBmp(Bmp(2, 2, 7, "", std::string(16, '\0'))));
}

TEST(PictureFormats, ExtensionsAndErrors)
{
    KRecordingCanvas c;
    const std::string pal1("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
    const std::string bmp = Bmp(1, 1, 1, pal1, std::string("\x80\0\0\0", 4));
    auto image = DecodePicture(c, bmp, "BMP");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Pixel(0, 0), clWhite);
    // Returns the text of the picture error, or "loaded" when nothing was thrown, so a missing
    // error shows up as a plain mismatch. Other exception types pass through and fail the test.
    auto msg = [&](const std::string& bytes, const char* ext) {
        try {
            DecodePicture(c, bytes, ext);
        } catch (const EInvalidGraphic& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    EXPECT_EQ(msg(bmp, "xyz"), "Unknown picture file extension (.xyz)");
    EXPECT_EQ(msg("GIF89a...", "bmp"), "Bitmap image is not valid");
    // The extension picks the decoder, not the content: a valid BMP is refused under the name of
    // another format.
    EXPECT_EQ(msg(bmp, "gif"), "GIF image is not valid");
    EXPECT_EQ(msg(bmp, "ico"), "Icon image is not valid");
    // Metafiles are a known format that cannot be shown, hence a message of their own and an entry
    // in the format table.
    EXPECT_EQ(msg(bmp, "wmf"), "Metafile pictures (.wmf) cannot be shown on this system");
    ASSERT_NE(FindPictureFormat("Bmp"), nullptr);
    EXPECT_EQ(FindPictureFormat("emf")->Kind, TPictureKind::Metafile);
}
