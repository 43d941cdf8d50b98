// BMP reader and writer, and the moving-window mean.
#include "numerics/Bmp.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
// Offsets in ReadHeader count from the start of the file, so a field at offset n of the picture
// header is read at 14 + n.
constexpr size_t kFileHeader = 14;
// Files larger than this are not read (a picture of kMaxBmpPixels pixels
// at 32 bits is 1 GiB).
constexpr std::streamoff kMaxFileSize = std::streamoff(1) << 31;

[[noreturn]] void Fail(const std::string& why) { throw EBmpError(why); }

// Little-endian fields of the file, each checked against its end.
class TBytes {
 public:
  // Only a reference is kept, so the string must outlive this object.
  explicit TBytes(const std::string& b) : b_(b) {}
  size_t Size() const { return b_.size(); }
  // Offsets are 64 bits wide so that sums of 32-bit header fields do not wrap round before they
  // are compared with the size.
  uint8_t U8(uint64_t off) const {
    if (off >= b_.size()) Fail("the file ends inside the picture");
    return static_cast<uint8_t>(b_[static_cast<size_t>(off)]);
  }
  uint32_t U16(uint64_t off) const { return U8(off) | (uint32_t(U8(off + 1)) << 8); }
  uint32_t U32(uint64_t off) const { return U16(off) | (U16(off + 2) << 16); }
  int32_t I32(uint64_t off) const { return static_cast<int32_t>(U32(off)); }

 private:
  const std::string& b_;
};

// One colour field of a 16-bit or 32-bit pixel, scaled to 0..255. An empty mask gives the
// component 0, which also avoids a division by a max of 0.
struct TMask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // mask >> shift
  uint32_t Component(uint32_t px) const {
    if (mask == 0) return 0;
    const uint64_t v = (px & mask) >> shift;
    // Adding half of max rounds to nearest: with a 5-bit field (max 31) the value 16 gives (4080 +
    // 15) / 31 = 132, and 31 gives 255. The product needs 64 bits because a field may be up to 32
    // bits wide.
    return static_cast<uint32_t>((v * 255u + max / 2u) / max);
  }
  static TMask Of(uint32_t m) {
    TMask t;
    t.mask = m;
    // For a zero mask countr_zero returns 32, and shifting a 32-bit value that far is undefined.
    // The mask 0x7C00 gives shift 10 and max 31.
    if (m != 0) {
      t.shift = std::countr_zero(m);
      t.max = m >> t.shift;
    }
    return t;
  }
};

struct THeader {
  int64_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bpp = 0, compression = kRgb;
  uint64_t dataOffset = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  TMask r, g, b;
};

// Reads and checks all that the decoders rely on: a supported pair of compression and pixel size,
// positive dimensions within the limit, and a palette that lies inside the file. That the pixel
// data is complete is left to the decoders.
THeader ReadHeader(const TBytes& f) {
  if (f.Size() < kFileHeader + 12) Fail("the file is too short for a picture");
  if (f.U8(0) != 'B' || f.U8(1) != 'M') Fail("the file is no BMP picture");
  THeader h;
  h.dataOffset = f.U32(10);
  const uint32_t size = f.U32(14);
  uint64_t paletteAt = kFileHeader + size;
  size_t entryBytes = 4;
  uint32_t used = 0;
  // This short header has no compression or palette count, so the defaults stay: uncompressed,
  // with a full palette of 3-byte entries. Its sizes are unsigned, so it cannot describe a
  // top-down picture.
  if (size == 12) {  // OS/2 core header
    h.width = f.U16(18);
    h.height = f.U16(20);
    if (f.U16(22) != 1) Fail("the picture has more than one plane");
    h.bpp = f.U16(24);
    entryBytes = 3;
  } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
    h.width = f.I32(18);
    h.height = f.I32(22);
    if (f.U16(26) != 1) Fail("the picture has more than one plane");
    h.bpp = f.U16(28);
    h.compression = f.U32(30);
    used = f.U32(46);
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      // The masks follow a 40-byte header and are part of the longer ones.
      const uint64_t at = kFileHeader + 40;
      h.r = TMask::Of(f.U32(at));
      h.g = TMask::Of(f.U32(at + 4));
      h.b = TMask::Of(f.U32(at + 8));
      // After a 40-byte header the palette starts behind the masks, three or four of 4 bytes each.
      // In the longer headers size already covers them.
      if (size == 40) paletteAt += h.compression == kAlphaBitFields ? 16 : 12;
    }
  } else {
    Fail("the picture has a header of an unknown kind");
  }
  // A negative height marks rows stored from the top. The field is 64 bits wide here, so even the
  // lowest 32-bit value can be negated.
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width < 1 || h.height < 1) Fail("the picture has no pixels");
  // Both factors come from at most 32 bits, so the 64-bit product cannot overflow. Buffer sizes
  // and the later casts to int32_t depend on this limit.
  if (h.width * h.height > kMaxBmpPixels) Fail("the picture is too large");
  switch (h.compression) {
    case kRgb:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        Fail("the picture has an unknown pixel size");
      // Without masks of its own a 16-bit pixel has five bits per colour and its top bit is
      // ignored.
      if (h.bpp == 16) {
        h.r = TMask::Of(0x7C00u);
        h.g = TMask::Of(0x03E0u);
        h.b = TMask::Of(0x001Fu);
      }
      break;
    case kRle8:
      // DecodeRle counts rows from the bottom, so a top-down picture is refused.
      if (h.bpp != 8 || h.topDown) Fail("the picture is run-length encoded in an unknown way");
      break;
    case kRle4:
      if (h.bpp != 4 || h.topDown) Fail("the picture is run-length encoded in an unknown way");
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h.bpp != 16 && h.bpp != 32) Fail("the picture has bit fields of an unknown size");
      break;
    default:
      Fail("the picture is compressed in an unknown way");
  }
  if (h.bpp <= 8) {
    const uint32_t most = 1u << h.bpp;
    // A count of 0 means the full palette and a larger one is cut to it: at 4 bits per pixel both
    // 0 and 20 give 16.
    uint32_t count = used == 0 || used > most ? most : used;
    // A palette that the pixels begin inside is as long as the room before them.
    if (h.dataOffset > paletteAt && (h.dataOffset - paletteAt) / entryBytes < count)
      count = static_cast<uint32_t>((h.dataOffset - paletteAt) / entryBytes);
    if (paletteAt + uint64_t(count) * entryBytes > f.Size()) Fail("the file ends inside the palette");
    h.palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t e = paletteAt + uint64_t(i) * entryBytes;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
      h.palette[i] = (uint32_t(f.U8(e + 2)) << 16) | (uint32_t(f.U8(e + 1)) << 8) | f.U8(e);
    }
  }
  if (h.dataOffset >= f.Size()) Fail("the file ends before the pixels");
  return h;
}

// A palette may be shorter than the pixel size allows, so an index beyond it is legal and gives
// black.
uint32_t PaletteColour(const THeader& h, uint32_t index) {
  return index < h.palette.size() ? h.palette[index] : 0u;
}

// Row r of the file (0 = the first stored) is picture row y from the top.
int64_t TopRow(const THeader& h, int64_t stored) { return h.topDown ? stored : h.height - 1 - stored; }

void DecodeUncompressed(const TBytes& f, const THeader& h, std::vector<long double>& out) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 4
  // words or 16 bytes for 15 bytes of data.
  const uint64_t rowBytes = ((uint64_t(h.width) * h.bpp + 31u) / 32u) * 4u;
  if (h.dataOffset + rowBytes * uint64_t(h.height) > f.Size()) Fail("the file ends inside the pixels");
  for (int64_t r = 0; r < h.height; ++r) {
    const uint64_t row = h.dataOffset + rowBytes * uint64_t(r);
    long double* dst = out.data() + TopRow(h, r) * h.width;
    for (int64_t x = 0; x < h.width; ++x) {
      uint32_t colour = 0;
      if (h.bpp <= 8) {
        const uint64_t bit = uint64_t(x) * h.bpp;
        const uint32_t byte = f.U8(row + bit / 8u);
        // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 starts at bit
        // 12, so it is in byte 1 with shift 8 - 4 - 4 = 0, the low half.
        const uint32_t shift = 8u - h.bpp - static_cast<uint32_t>(bit % 8u);
        colour = PaletteColour(h, (byte >> shift) & ((1u << h.bpp) - 1u));
      } else if (h.bpp == 24) {
        const uint64_t p = row + uint64_t(x) * 3u;
        colour = (uint32_t(f.U8(p + 2)) << 16) | (uint32_t(f.U8(p + 1)) << 8) | f.U8(p);
      } else {
        const uint64_t p = row + uint64_t(x) * (h.bpp / 8u);
        const uint32_t px = h.bpp == 16 ? f.U16(p) : f.U32(p);
        // Such a pixel read as a little-endian number is already 0x00RRGGBB once its top byte is
        // dropped; the other formats go through the masks.
        if (h.bpp == 32 && h.compression == kRgb)
          colour = px & 0xFFFFFFu;
        else
          colour = (h.r.Component(px) << 16) | (h.g.Component(px) << 8) | h.b.Component(px);
      }
      dst[x] = static_cast<long double>(colour);
    }
  }
}

// Run-length encoded 8-bit and 4-bit pictures (always stored bottom-up).
// Pixels that the codes skip keep palette entry 0; pixels beyond a row's end
// are dropped.
void DecodeRle(const TBytes& f, const THeader& h, std::vector<long double>& out) {
  // The codes fill palette indices first; colours are looked up after the last code, so skipped
  // pixels get the colour of entry 0.
  std::vector<uint32_t> index(static_cast<size_t>(h.width * h.height), 0u);
  const bool four = h.compression == kRle4;
  int64_t x = 0, y = 0;  // y counts stored rows from the bottom
  uint64_t p = h.dataOffset;
  // x moves on even when the pixel is dropped, so an overlong run stays beyond the row's end and
  // does not spill into the next row.
  auto put = [&](uint32_t v) {
    if (x < h.width && y < h.height) index[static_cast<size_t>(y * h.width + x)] = v;
    ++x;
  };
  // Each pass reads at least two bytes, so data without an end code stops at the last row or with
  // the error for the file's end.
  while (y < h.height) {
    const uint32_t count = f.U8(p), value = f.U8(p + 1);
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of the byte: count 5 with value 0x12 gives 1, 2, 1,
      // 2, 1.
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i % 2u == 0u) ? value >> 4 : value & 15u) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // A move to the right and up, relative to the current position.
      x += f.U8(p);
      y += f.U8(p + 1);
      p += 2;
    } else {
      // Values from 3 up announce that many literal pixels. Five 4-bit pixels take 3 bytes, and
      // the padding to an even length below moves p on by 4.
      const uint32_t bytes = four ? (value + 1u) / 2u : value;
      for (uint32_t i = 0; i < value; ++i) {
        const uint32_t b = f.U8(p + (four ? i / 2u : i));
        put(four ? ((i % 2u == 0u) ? b >> 4 : b & 15u) : b);
      }
      p += bytes + (bytes % 2u);
    }
  }
  for (int64_t r = 0; r < h.height; ++r) {
    long double* dst = out.data() + TopRow(h, r) * h.width;
    for (int64_t c = 0; c < h.width; ++c)
      dst[c] = static_cast<long double>(PaletteColour(h, index[static_cast<size_t>(r * h.width + c)]));
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("the file cannot be opened: " + path);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) Fail("the file cannot be read: " + path);
  // The limit is tested before the buffer is allocated from the size.
  if (size > kMaxFileSize) Fail("the file is too large for a picture: " + path);
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) Fail("the file cannot be read: " + path);
  return bytes;
}

// True only when the file can be opened for reading, so one that exists but cannot be opened
// counts as absent.
bool Exists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// The header of the file, checked as BmpDecode checks it.
THeader HeaderOf(const std::string& path, std::string& bytes) {
  bytes = ReadWholeFile(path);
  return ReadHeader(TBytes(bytes));
}

// Writes in place, so s must already reach beyond at + 1.
void PutU16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFFu);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFFu);
}
void PutU32(std::string& s, size_t at, uint32_t v) {
  PutU16(s, at, v & 0xFFFFu);
  PutU16(s, at + 2, v >> 16);
}

}  // namespace

// 0x112233 becomes 0x332211. The top byte is dropped.
uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// The result is 0 when the file cannot be opened, but a file that opens and fails the header
// checks raises EBmpError.
int32_t BmpWidth(const std::string& path) {
  if (!Exists(path)) return 0;
  std::string bytes;
  return static_cast<int32_t>(HeaderOf(path, bytes).width);
}

int32_t BmpHeight(const std::string& path) {
  if (!Exists(path)) return 0;
  std::string bytes;
  return static_cast<int32_t>(HeaderOf(path, bytes).height);
}

// The picture is decoded into a buffer of its own and handed over at the end, so an error leaves
// the caller's data and sizes as they were.
void BmpDecode(const std::string& bytes, std::vector<long double>& data, int32_t& width, int32_t& height) {
  const TBytes f(bytes);
  const THeader h = ReadHeader(f);
  std::vector<long double> out(static_cast<size_t>(h.width * h.height), 0.0L);
  if (h.compression == kRle8 || h.compression == kRle4)
    DecodeRle(f, h, out);
  else
    DecodeUncompressed(f, h, out);
  data.swap(out);
  width = static_cast<int32_t>(h.width);
  height = static_cast<int32_t>(h.height);
}

void BmpToArray(const std::string& path, std::vector<long double>& data, int32_t& width, int32_t& height) {
  BmpDecode(ReadWholeFile(path), data, width, height);
}

// Writes an uncompressed 24-bit picture from values in rows from the top, x running fastest.
// Values beyond width * height are ignored.
std::string BmpEncode(const std::vector<long double>& data, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxBmpPixels) Fail("the picture size is out of range");
  if (static_cast<int64_t>(data.size()) < int64_t(width) * height) Fail("there are fewer values than pixels");
  const uint64_t rowBytes = ((uint64_t(width) * 24u + 31u) / 32u) * 4u;
  const uint64_t image = rowBytes * uint64_t(height);
  const size_t headers = kFileHeader + 40;
  // The zero fill supplies the header fields not set below and the padding of the rows. A picture
  // of 2 by 2 has rows of 8 bytes and 54 + 16 = 70 bytes in all.
  std::string s(headers + static_cast<size_t>(image), '\0');
  s[0] = 'B';
  s[1] = 'M';
  PutU32(s, 2, static_cast<uint32_t>(s.size()));
  PutU32(s, 10, static_cast<uint32_t>(headers));
  PutU32(s, 14, 40u);
  PutU32(s, 18, static_cast<uint32_t>(width));
  // The positive height declares rows stored from the bottom, which the row offset in the loop has
  // to match.
  PutU32(s, 22, static_cast<uint32_t>(height));
  PutU16(s, 26, 1u);
  PutU16(s, 28, 24u);
  PutU32(s, 30, kRgb);
  PutU32(s, 34, static_cast<uint32_t>(image));
  PutU32(s, 38, 2835u);  // 72 dots per inch
  PutU32(s, 42, 2835u);
  for (int64_t y = 0; y < height; ++y) {
    const size_t row = headers + static_cast<size_t>(rowBytes * uint64_t(height - 1 - y));
    for (int64_t x = 0; x < width; ++x) {
      const long double v = std::nearbyint(data[static_cast<size_t>(x + int64_t(width) * y)]);
      // Written as a negated test so that a NaN fails too. The upper bound is exclusive because
      // 2^63 itself does not fit, and converting a value out of range would be undefined.
      if (!(v >= -0x1p63L && v < 0x1p63L)) Fail("a pixel value is beyond the 64-bit integer range");
      // Only the low 24 bits count, so -1 becomes 0xFFFFFF, white.
      const uint32_t c = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)) & 0xFFFFFFu);
      const size_t p = row + static_cast<size_t>(x) * 3u;
      s[p] = static_cast<char>(c & 0xFFu);
      s[p + 1] = static_cast<char>((c >> 8) & 0xFFu);
      s[p + 2] = static_cast<char>((c >> 16) & 0xFFu);
    }
  }
  return s;
}

void ArrayToBmp(const std::string& path, const std::vector<long double>& data, int32_t width, int32_t height) {
  // Encoding comes before the file is opened, since opening truncates it: a picture that is
  // refused leaves an existing file untouched.
  const std::string bytes = BmpEncode(data, width, height);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("the file cannot be created: " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failure of that last write shows in the test that
  // follows.
  out.close();
  if (!out) Fail("the file cannot be written: " + path);
}

// Replaces the block by the means of all windows that fit inside it, b values along the fast first
// index and a along the second. n1 and n2 shrink to the new sizes; when the arguments are refused,
// nothing changes.
void SmoothArray(int32_t a, int32_t b, std::vector<long double>& data, int32_t& n1, int32_t& n2) {
  if (n1 < 1 || n2 < 1 || b < 1 || b > n1 || a < 1 || a > n2) throw std::invalid_argument("window out of range");
  if (static_cast<int64_t>(data.size()) < int64_t(n1) * n2) throw std::invalid_argument("block too small");
  // A window of 3 fits into 5 values at 5 - 3 + 1 = 3 places.
  const int32_t m1 = n1 - b + 1, m2 = n2 - a + 1;
  const long double count = static_cast<long double>(a) * static_cast<long double>(b);
  // A separate buffer is needed because neighbouring windows overlap and must read the values from
  // before smoothing.
  std::vector<long double> out(static_cast<size_t>(int64_t(m1) * m2), 0.0L);
  for (int32_t j = 0; j < m2; ++j)
    for (int32_t i = 0; i < m1; ++i) {
      long double sum = 0.0L;
      for (int32_t u = 0; u < b; ++u)
        for (int32_t v = 0; v < a; ++v) sum += data[static_cast<size_t>((i + u) + int64_t(n1) * (j + v))];
      // The mean is rounded to a whole number: 1, 2, 2, 2 has the mean 1.75 and gives 2.
      out[static_cast<size_t>(i + int64_t(m1) * j)] = std::nearbyint(sum / count);
    }
  data.swap(out);
  n1 = m1;
  n2 = m2;
}
