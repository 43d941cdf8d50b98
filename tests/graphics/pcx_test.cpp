// The PCX reader: 256-colour and 16-colour files to BMP images, run-length
// codes, palettes, the checks on damaged files, and loading through the
// picture loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/KPcx.h"
#include "graphics/KPictureFile.h"
#include "platform/KPicture.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Run-length codes of one row: runs of up to 63 equal bytes; a single byte
// below 0xC0 stands for itself.
void Encode(std::string& out, const Bytes& row)
{
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 63) ++n;
        if (n == 1 && row[i] < 0xC0) {
            out += static_cast<char>(row[i]);
        } else {
            out += static_cast<char>(0xC0 + n);
            out += static_cast<char>(row[i]);
        }
        i += n;
    }
}

struct PcxLayout {
    int bits = 8, planes = 1, width = 1, height = 1, bytesPerLine = 2;
    std::vector<Bytes> rows; // planes * bytesPerLine bytes each, top row first
    bool palette = true;
    std::uint8_t paletteMarker = 12;
};

std::string Pcx(const PcxLayout& s, const std::string& pixels = std::string(), bool encode = true)
{
    std::string f(128, '\0');
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = static_cast<char>(s.bits);
    auto put16 = [&](int at, int v) {
        f[static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
        f[static_cast<std::size_t>(at + 1)] = static_cast<char>((v >> 8) & 0xFF);
    };
    put16(4, 0);
    put16(6, 0);
    put16(8, s.width - 1);
    put16(10, s.height - 1);
    for (int i = 0; i < 16; ++i) { // 16-colour palette: entry i = (i, 2i, 3i)
        f[static_cast<std::size_t>(16 + 3 * i)] = static_cast<char>(i);
        f[static_cast<std::size_t>(17 + 3 * i)] = static_cast<char>(2 * i);
        f[static_cast<std::size_t>(18 + 3 * i)] = static_cast<char>(3 * i);
    }
    f[65] = static_cast<char>(s.planes);
    put16(66, s.bytesPerLine);
    if (encode)
        for (const Bytes& r : s.rows) Encode(f, r);
    f += pixels;
    if (s.palette) {
        f += static_cast<char>(s.paletteMarker);
        for (int i = 0; i < 256; ++i) { // entry i = (255 - i, i, i / 2)
            f += static_cast<char>(255 - i);
            f += static_cast<char>(i);
            f += static_cast<char>(i / 2);
        }
    }
    return f;
}

std::uint32_t U32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint32_t U16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

} // namespace

TEST(Pcx, TwoHundredFiftySixColoursOfWidthFive)
{
    PcxLayout s;
    s.width = 5;
    s.height = 2;
    s.bytesPerLine = 6;
    s.rows = {{1, 2, 3, 4, 5, 0}, {200, 200, 200, 7, 7, 0}};
    const auto bmp = PcxToBmp(Pcx(s));
    ASSERT_TRUE(bmp);
    const std::string& b = *bmp;
    EXPECT_EQ(b.substr(0, 2), "BM");
    const std::uint32_t info = 40 + 1024, rowSize = 8;
    EXPECT_EQ(U32(b, 2), 14 + info + rowSize * 2); // file size
    EXPECT_EQ(U32(b, 10), 14 + info);              // pixel offset
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 5u);  // width
    EXPECT_EQ(U32(b, 22), 2u);  // height, rows bottom-up
    EXPECT_EQ(U16(b, 26), 1u);  // planes
    EXPECT_EQ(U16(b, 28), 8u);  // bits
    EXPECT_EQ(U32(b, 30), 0u);  // no compression
    EXPECT_EQ(U32(b, 34), 16u); // image size
    EXPECT_EQ(U32(b, 46), 256u);
    // Palette entry i: blue, green, red, 0 from the file's (255 - i, i, i / 2).
    for (int i : {0, 1, 128, 255}) {
        const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at]), i / 2);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 1]), i);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 2]), 255 - i);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 3]), 0);
    }
    // The first PCX row is the last BMP row; rows padded to 8 bytes.
    const std::size_t px = 14 + info;
    EXPECT_EQ(b.substr(px + rowSize, 8), std::string("\x01\x02\x03\x04\x05\x00\x00\x00", 8));
    EXPECT_EQ(b.substr(px, 8), std::string("\xC8\xC8\xC8\x07\x07\x00\x00\x00", 8));
    // Decoded, the top-left pixel has palette colour 1.
    auto pixels = DecodeBmp(b);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Pixels[0], ColorFromRgb(0xFE0100u));
}

TEST(Pcx, SixteenColoursInFourPlanes)
{
    PcxLayout s;
    s.bits = 1;
    s.planes = 4;
    s.width = 16;
    s.height = 1;
    s.bytesPerLine = 2;
    s.palette = false;
    // Planes 0..3 of the row, two bytes each: pixel 0 has bits from the high
    // bit of each plane's first byte.
    s.rows = {{0x80, 0x00, 0xC0, 0x01, 0x40, 0x00, 0x00, 0x01}};
    const auto bmp = PcxToBmp(Pcx(s));
    ASSERT_TRUE(bmp);
    const std::string& b = *bmp;
    EXPECT_EQ(U16(b, 28), 4u);
    EXPECT_EQ(U32(b, 46), 0u); // colours used
    const std::size_t px = U32(b, 10);
    EXPECT_EQ(px, 14u + 40 + 64);
    EXPECT_EQ(b.size(), px + 8); // one row of 8 bytes
    // Pixel 0: plane 0 bit, plane 1 bit -> 3; pixel 1: planes 1 and 2 -> 6.
    EXPECT_EQ(static_cast<std::uint8_t>(b[px]), 0x36);
    EXPECT_EQ(static_cast<std::uint8_t>(b[px + 1]), 0x00);
    // Pixel 15 (low nibble of the last byte): planes 1 and 3 -> 10.
    EXPECT_EQ(static_cast<std::uint8_t>(b[px + 7]), 0x0A);
    // The 16 palette entries come from the header: entry i = (i, 2i, 3i).
    EXPECT_EQ(static_cast<std::uint8_t>(b[54 + 4 * 5]), 15);
    EXPECT_EQ(static_cast<std::uint8_t>(b[54 + 4 * 5 + 1]), 10);
    EXPECT_EQ(static_cast<std::uint8_t>(b[54 + 4 * 5 + 2]), 5);
    auto pixels = DecodeBmp(b);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Pixels[0], ColorFromRgb(0x030609u));
}

TEST(Pcx, RunLengthCodes)
{
    PcxLayout s;
    s.width = 4;
    s.height = 2;
    s.bytesPerLine = 4;
    // 0xC0 followed by any byte writes nothing; 0xC3 0x09 writes three 9s; a
    // run that passes the end of the row is cut there (its rest does not
    // reach the next row).
    const std::string bmpText = *PcxToBmp(Pcx(s, std::string("\xC0\x55\xC3\x09\x02", 5) + std::string("\xCA\x07\x01\x02\x03\x04", 6), false));
    const std::size_t px = 14 + 40 + 1024;
    EXPECT_EQ(bmpText.substr(px + 4, 4), std::string("\x09\x09\x09\x02", 4)); // top row
    EXPECT_EQ(bmpText.substr(px, 4), std::string("\x07\x07\x07\x07", 4));     // cut run
}

TEST(Pcx, OtherKindsAreLeftToTheBitmapLoader)
{
    PcxLayout two;
    two.bits = 1;
    two.planes = 1;
    PcxLayout deep;
    deep.bits = 8;
    deep.planes = 3;
    PcxLayout wrongMaker;
    for (PcxLayout* s : {&two, &deep, &wrongMaker}) s->rows = {{0, 0, 0, 0, 0, 0}};
    std::string notPcx = Pcx(wrongMaker);
    notPcx[0] = 9;
    KRecordingCanvas canvas;
    for (const std::string& f : {Pcx(two), Pcx(deep), notPcx}) {
        EXPECT_FALSE(PcxToBmp(f));
        RegisterPcxPictureFormat();
        try {
            DecodePicture(canvas, f, "pcx");
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), kInvalidBitmapText);
        }
    }
    // Short files are no PCX either.
    EXPECT_FALSE(PcxToBmp("\x0A\x05"));
}

TEST(Pcx, DamagedFilesAreRefused)
{
    struct Case {
        const char* what;
        PcxLayout layout;
        const char* message;
    };
    PcxLayout base;
    base.width = 4;
    base.height = 1;
    base.bytesPerLine = 4;
    base.rows = {{1, 2, 3, 4}};
    std::vector<Case> cases;
    {
        Case c{"no width", base, "PCX image is not valid"};
        c.layout.width = 0;
        cases.push_back(c);
    }
    {
        Case c{"no height", base, "PCX image is not valid"};
        c.layout.height = 0;
        cases.push_back(c);
    }
    {
        Case c{"bytes per line below the width", base, "PCX image is not valid"};
        c.layout.bytesPerLine = 3;
        cases.push_back(c);
    }
    {
        Case c{"negative bytes per line", base, "PCX image is not valid"};
        c.layout.bytesPerLine = -4;
        cases.push_back(c);
    }
    {
        Case c{"too large", base, "PCX image is not valid"};
        c.layout.width = 30000;
        c.layout.height = 30000;
        c.layout.bytesPerLine = 30000;
        cases.push_back(c);
    }
    {
        Case c{"palette missing", base, "PCX palette is missing"};
        c.layout.palette = false;
        cases.push_back(c);
    }
    {
        Case c{"palette marker wrong", base, "PCX palette is missing"};
        c.layout.paletteMarker = 11;
        cases.push_back(c);
    }
    {
        Case c{"far more pixels than data", base, "Stream read error"};
        c.layout.width = c.layout.bytesPerLine = c.layout.height = 10000;
        cases.push_back(c);
    }
    {
        Case c{"pixel data cut short", base, "Stream read error"};
        c.layout.height = 3;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        try {
            PcxToBmp(Pcx(c.layout));
            ADD_FAILURE() << c.what;
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // A header shorter than 128 bytes.
    std::string cut = Pcx(base).substr(0, 100);
    EXPECT_THROW(PcxToBmp(cut), EInvalidGraphic);
    // A 16-colour file whose planes end early.
    PcxLayout sixteen;
    sixteen.bits = 1;
    sixteen.planes = 4;
    sixteen.width = 8;
    sixteen.height = 2;
    sixteen.bytesPerLine = 1;
    sixteen.palette = false;
    sixteen.rows = {{1, 2, 3, 4}};
    EXPECT_THROW(PcxToBmp(Pcx(sixteen)), EInvalidGraphic);
}

TEST(Pcx, WideRowsAcrossManyBuffersLoad)
{
    // 3000 pixels a row, each byte needing a run code: 6000 encoded bytes a
    // row, so the last row runs across several 1024-byte reads.
    PcxLayout s;
    s.width = 3000;
    s.height = 3;
    s.bytesPerLine = 3000;
    for (int r = 0; r < 3; ++r) {
        Bytes row(3000);
        for (int i = 0; i < 3000; ++i) row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xC0 + (i + r) % 64);
        s.rows.push_back(row);
    }
    const auto bmp = PcxToBmp(Pcx(s));
    ASSERT_TRUE(bmp);
    auto pixels = DecodeBmp(*bmp);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width, 3000);
    EXPECT_EQ(pixels->Height, 3);
    // Row 2 (the last PCX row), pixel 2999: palette index 0xC0 + (2999 + 2) % 64.
    const int index = 0xC0 + (2999 + 2) % 64;
    const std::uint32_t rgb = static_cast<std::uint32_t>(255 - index) << 16 | static_cast<std::uint32_t>(index) << 8 |
                              static_cast<std::uint32_t>(index / 2);
    EXPECT_EQ(pixels->Pixels[2 * 3000 + 2999], ColorFromRgb(rgb));
}

TEST(Pcx, PictureLoaderKnowsTheExtension)
{
    RegisterPcxPictureFormat();
    RegisterPcxPictureFormat(); // harmless twice
    const TPictureFormat* f = FindPictureFormat(".pcx");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description, "PCX Files");
    int pcx = 0;
    for (const auto& format : PictureFormats()) pcx += format.Extension == "PCX";
    EXPECT_EQ(pcx, 1);

    const auto dir = std::filesystem::temp_directory_path() / "kv_pcx_test";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream o(path, std::ios::binary);
        o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    PcxLayout s;
    s.width = 2;
    s.height = 2;
    s.bytesPerLine = 2;
    s.rows = {{0, 1}, {2, 3}};
    KRecordingCanvas canvas;
    auto image = LoadPicture(canvas, write("a.PCX", Pcx(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 2);
    EXPECT_EQ(image->Pixel(1, 0), ColorFromRgb(0xFE0100u)); // palette entry 1
    EXPECT_EQ(image->Pixel(0, 1), ColorFromRgb(0xFD0201u)); // palette entry 2
    // A BMP under the extension PCX loads as that BMP.
    const std::string bmp = *PcxToBmp(Pcx(s));
    auto same = LoadPicture(canvas, write("b.pcx", bmp));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Pixel(1, 0), image->Pixel(1, 0));
    // Missing files and unknown extensions.
    EXPECT_THROW(LoadPicture(canvas, (dir / "none.bmp").string()), std::exception);
    EXPECT_THROW(LoadPicture(canvas, (dir / "a.what").string()), EInvalidGraphic);
    std::filesystem::remove_all(dir);
}
