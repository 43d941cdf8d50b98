// BMP pictures as number blocks: our writer and reader, the stored forms the
// reader takes (hand-built files), malformed files, and the moving-window
// mean.
#include "numerics/Bmp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Bytes = std::string;

void U16(Bytes& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void U32(Bytes& b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}

// A file with the 14-byte file header and a 40-byte information header
// (or the 12-byte core header), then extra (masks, palette), then pixels.
Bytes Picture(int32_t w, int32_t h, int bpp, uint32_t compression, const Bytes& extra, const Bytes& pixels,
              uint32_t used = 0, uint32_t headerSize = 40) {
  Bytes b = "BM";
  const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(extra.size());
  U32(b, offset + static_cast<uint32_t>(pixels.size()));
  U32(b, 0);
  U32(b, offset);
  U32(b, headerSize);
  if (headerSize == 12) {
    U16(b, static_cast<uint32_t>(w));
    U16(b, static_cast<uint32_t>(h));
    U16(b, 1);
    U16(b, static_cast<uint32_t>(bpp));
  } else {
    U32(b, static_cast<uint32_t>(w));
    U32(b, static_cast<uint32_t>(h));
    U16(b, 1);
    U16(b, static_cast<uint32_t>(bpp));
    U32(b, compression);
    U32(b, static_cast<uint32_t>(pixels.size()));
    U32(b, 2835);
    U32(b, 2835);
    U32(b, used);
    U32(b, 0);
    b += Bytes(headerSize - 40, '\0');
  }
  return b + extra + pixels;
}

Bytes Palette(const std::vector<uint32_t>& rgb, bool core = false) {
  Bytes p;
  for (uint32_t c : rgb) {
    p += static_cast<char>(c & 0xFF);
    p += static_cast<char>((c >> 8) & 0xFF);
    p += static_cast<char>((c >> 16) & 0xFF);
    if (!core) p += '\0';
  }
  return p;
}

Bytes Raw(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b += static_cast<char>(x);
  return b;
}

std::vector<long double> Decode(const Bytes& b, int32_t& w, int32_t& h) {
  std::vector<long double> d;
  BmpDecode(b, d, w, h);
  return d;
}

void ExpectPixels(const Bytes& file, int32_t w, int32_t h, const std::vector<long double>& want) {
  int32_t gw = 0, gh = 0;
  const std::vector<long double> got = Decode(file, gw, gh);
  EXPECT_EQ(gw, w);
  EXPECT_EQ(gh, h);
  EXPECT_EQ(got, want);
}

constexpr long double kRed = 16711680.0L, kGreen = 65280.0L, kBlue = 255.0L, kWhite = 16777215.0L;

TEST(Bmp, TwoPixelsRedAndBlue) {
  // 24 bits, one row: B G R of the red pixel, of the blue one, 2 bytes padding.
  const Bytes file = Picture(2, 1, 24, 0, "", Raw({0, 0, 255, 255, 0, 0, 0, 0}));
  ExpectPixels(file, 2, 1, {kRed, kBlue});
  EXPECT_EQ(BmpEncode({kRed, kBlue}, 2, 1), file);
}

TEST(Bmp, RoundTripThroughAFileKeepsEveryValue) {
  kvtest::TempDir dir;
  const std::string path = dir.Path() + "/picture.bmp";
  // 3 x 2: every byte value that matters, rows from the top.
  const std::vector<long double> data = {0.0L, 1.0L, 256.0L, 65536.0L, 12345678.0L, kWhite};
  ArrayToBmp(path, data, 3, 2);
  std::vector<long double> back;
  int32_t w = 0, h = 0;
  BmpToArray(path, back, w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(back, data);
  EXPECT_EQ(BmpWidth(path), 3);
  EXPECT_EQ(BmpHeight(path), 2);
  // A read-only picture loads: the reader only reads.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  back.clear();
  BmpToArray(path, back, w, h);
  EXPECT_EQ(back, data);
  EXPECT_EQ(BmpWidth(dir.Path() + "/none.bmp"), 0);
  EXPECT_THROW(BmpToArray(dir.Path() + "/none.bmp", back, w, h), EBmpError);
}

TEST(Bmp, WrittenValuesAreRoundedAndCutTo24Bits) {
  int32_t w = 0, h = 0;
  const std::vector<long double> got = Decode(BmpEncode({65280.5L, 65281.5L, -1.0L, 16777216.0L + 7.0L}, 4, 1), w, h);
  EXPECT_EQ(got, (std::vector<long double>{kGreen, 65282.0L, kWhite, 7.0L}));
  EXPECT_THROW(BmpEncode({1e30L}, 1, 1), EBmpError);
  EXPECT_THROW(BmpEncode({std::numeric_limits<long double>::quiet_NaN()}, 1, 1), EBmpError);
  EXPECT_THROW(BmpEncode({1.0L}, 2, 1), EBmpError);
  EXPECT_THROW(BmpEncode({}, 0, 1), EBmpError);
}

TEST(Bmp, PaletteForms) {
  const Bytes pal2 = Palette({0x000000, 0xFFFFFF});
  // 1 bit, 9 pixels a row: two bytes of bits, padded to 4; bottom-up rows.
  const Bytes oneBit = Picture(9, 2, 1, 0, pal2, Raw({0xAA, 0x80, 0, 0, 0x00, 0x00, 0, 0}));
  std::vector<long double> want(18, 0.0L);
  for (int x : {0, 2, 4, 6, 8}) want[static_cast<size_t>(9 + x)] = kWhite;  // the top row is stored last
  ExpectPixels(oneBit, 9, 2, std::vector<long double>(want.begin(), want.end()));
  const Bytes pal4 = Palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  ExpectPixels(Picture(3, 1, 4, 0, pal4, Raw({0x12, 0x30, 0, 0})), 3, 1, {kRed, kGreen, kBlue});
  // 8 bits with a palette of two entries; an index beyond them is black.
  ExpectPixels(Picture(3, 1, 8, 0, Palette({0x102030, 0x405060}), Raw({1, 0, 9, 0}), 2), 3, 1,
               {0x405060 * 1.0L, 0x102030 * 1.0L, 0.0L});
  // The OS/2 core header with 3-byte palette entries.
  ExpectPixels(Picture(2, 1, 8, 0, Palette({0xABCDEF, 0x123456}, true) + Bytes(3 * 254, '\0'), Raw({1, 0, 0, 0}), 0, 12),
               2, 1, {0x123456 * 1.0L, 0xABCDEF * 1.0L});
}

TEST(Bmp, RunLengthForms) {
  const Bytes pal = Palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  // RLE8 of a 4 x 2 picture: the bottom row "1 1 1 2" (a run, then an
  // absolute run of one pixel is not allowed: a run of 1), then a delta to
  // the next row, then an absolute group of 3 and the end of the picture.
  const Bytes rle8 = Raw({3, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1});
  ExpectPixels(Picture(4, 2, 8, 1, pal, rle8), 4, 2, {kBlue, kGreen, kRed, 0.0L, kRed, kRed, kRed, kGreen});
  // RLE4: a run of 4 alternating nibbles 1 2 1 2, end of line, absolute 3 nibbles 3 2 1.
  const Bytes rle4 = Raw({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1});
  ExpectPixels(Picture(4, 2, 4, 2, pal, rle4), 4, 2, {kBlue, kGreen, kRed, 0.0L, kRed, kGreen, kRed, kGreen});
  // A delta that leaves the picture ends the decoding; pixels not reached stay entry 0.
  ExpectPixels(Picture(2, 2, 8, 1, pal, Raw({1, 3, 0, 2, 0, 9})), 2, 2, {0.0L, 0.0L, kBlue, 0.0L});
}

TEST(Bmp, DirectColourForms) {
  // 16 bits 5-5-5 and 5-6-5 with masks; full components read as 255.
  ExpectPixels(Picture(2, 1, 16, 0, "", Raw({0x00, 0x7C, 0x1F, 0x00})), 2, 1, {kRed, kBlue});
  Bytes masks;
  U32(masks, 0xF800);
  U32(masks, 0x07E0);
  U32(masks, 0x001F);
  ExpectPixels(Picture(2, 1, 16, 3, masks, Raw({0xE0, 0x07, 0x00, 0xF8})), 2, 1, {kGreen, kRed});
  // 32 bits without masks: B G R x.
  ExpectPixels(Picture(1, 1, 32, 0, "", Raw({0x33, 0x22, 0x11, 0x7F})), 1, 1, {0x112233 * 1.0L});
  // 32 bits with masks in a 124-byte header (alpha high, then R G B).
  Bytes v5masks;
  U32(v5masks, 0x00FF0000);
  U32(v5masks, 0x0000FF00);
  U32(v5masks, 0x000000FF);
  Bytes v5 = Picture(1, 1, 32, 3, "", Raw({0x56, 0x34, 0x12, 0xFF}), 0, 124);
  v5.replace(14 + 40, 12, v5masks);
  ExpectPixels(v5, 1, 1, {0x123456 * 1.0L});
}

TEST(Bmp, TopDownPictureHasItsOwnRowCount) {
  // Height -2: rows stored from the top; the decoded size is 1 x 2.
  const Bytes file = Picture(1, -2, 24, 0, "", Raw({0, 0, 255, 0, 255, 0, 0, 0}));
  ExpectPixels(file, 1, 2, {kRed, kBlue});
}

TEST(Bmp, MalformedFilesAreErrors) {
  const Bytes good = Picture(2, 1, 24, 0, "", Raw({0, 0, 255, 255, 0, 0, 0, 0}));
  Bytes notBm = good;
  notBm[0] = 'X';
  Bytes badHeader = good;
  badHeader[14] = 64;
  Bytes planes = good;
  planes[26] = 2;
  const std::vector<Bytes> bad = {
      "",
      "BM",
      notBm,
      badHeader,
      planes,
      good.substr(0, good.size() - 3),                                         // pixels cut short
      Picture(0, 1, 24, 0, "", Raw({0, 0, 0, 0})),                             // no width
      Picture(1, 0, 24, 0, "", Raw({0, 0, 0, 0})),                             // no height
      Picture(70000, 70000, 24, 0, "", Raw({0})),                              // too many pixels
      Picture(1, 1, 24, 4, "", Raw({0, 0, 0, 0})),                             // unknown compression
      Picture(1, 1, 12, 0, "", Raw({0, 0, 0, 0})),                             // unknown pixel size
      Picture(2, 1, 8, 0, Raw({1, 2, 3}), ""),                                // no pixels after the palette
      Picture(1, -1, 8, 1, Palette({0}), Raw({1, 0, 0, 1})),                   // top-down RLE
      Picture(4, 4, 8, 1, Palette({0}), Raw({2, 0, 0})),                       // RLE without its end
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    std::vector<long double> d = {1.0L};
    int32_t w = 7, h = 7;
    EXPECT_THROW(BmpDecode(bad[i], d, w, h), EBmpError) << "case " << i;
    EXPECT_EQ(w, 7) << "case " << i;
    EXPECT_EQ(d.size(), 1u) << "case " << i;
  }
}

TEST(Bmp, SmoothingTakesRoundedWindowMeans) {
  std::vector<long double> d = {1.0L, 2.0L, 4.0L};
  int32_t n1 = 3, n2 = 1;
  SmoothArray(1, 2, d, n1, n2);
  EXPECT_EQ(d, (std::vector<long double>{2.0L, 3.0L}));  // 1.5 -> 2, 3
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 1);
  // The whole block as one window: its rounded mean.
  d = {1.0L, 2.0L, 3.0L, 4.0L, 5.0L, 6.0L};
  n1 = 3;
  n2 = 2;
  SmoothArray(2, 3, d, n1, n2);
  EXPECT_EQ(d, (std::vector<long double>{4.0L}));  // 3.5 -> 4 (ties to even)
  // 10 x 10 with 3 x 3 windows: 8 x 8 means of i + 10 j.
  d.assign(100, 0.0L);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) d[static_cast<size_t>(i + 10 * j)] = i + 10 * j;
  n1 = n2 = 10;
  SmoothArray(3, 3, d, n1, n2);
  ASSERT_EQ(n1, 8);
  ASSERT_EQ(n2, 8);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d[static_cast<size_t>(i + 8 * j)], (i + 1) + 10 * (j + 1));
  EXPECT_THROW(SmoothArray(1, 9, d, n1, n2), std::invalid_argument);
  EXPECT_THROW(SmoothArray(0, 1, d, n1, n2), std::invalid_argument);
  EXPECT_EQ(SwapRedBlue(0x112233u), 0x332211u);
  EXPECT_EQ(SwapRedBlue(0xFF112233u), 0x332211u);
}

}  // namespace
