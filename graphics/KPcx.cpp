/*
 * Turns PCX pictures with 256 or 16 colours into complete BMP files held in memory, and registers
 * that conversion as a picture format. The header decides between the two decoders, which share
 * the checks, the BMP header and the run-length reader and differ in where the palette lies and
 * how pixels are stored. Convert fixes the order: sizes are checked and set first, then the
 * palette is read, and pixels are decoded last, because each step relies on values left by the one
 * before. Input that is not recognised as PCX gives an empty result, while recognised but broken
 * input throws.
 */
#include "graphics/KPcx.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/KPicture.h"

namespace kv {

namespace {

constexpr const char* kBadHeader = "PCX image is not valid";
constexpr const char* kNoPalette = "PCX palette is missing";
constexpr const char* kReadError = "Stream read error";
constexpr std::size_t kPaletteBlock = 769; // the marker 12 and 256 colours

// Little-endian and signed: the bytes FF FF give -1, not 65535.
std::int32_t S16(const std::uint8_t* h, int at) { return static_cast<std::int16_t>(h[at] | (h[at + 1] << 8)); }

void Put16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

std::uint32_t RoundUp4(std::uint64_t v) { return static_cast<std::uint32_t>((v + 3) / 4 * 4); }

} // namespace

// The corners are inclusive, so x from 0 to 639 gives a width of 640. Nothing is checked here;
// Convert refuses sizes below 1. The header must outlive the decoder, since the 16-colour palette
// is read from it later.
TDecoder::TDecoder(const std::string& input, const std::uint8_t* header) : input_(input), header_(header)
{
    ImageWidth = S16(header, 8) - S16(header, 4) + 1;
    ImageHeight = S16(header, 10) - S16(header, 6) + 1;
    bytesPerLine_ = S16(header, 66);
}

std::string TDecoder::MakeInfoBlock()
{
    std::string block(40 + PaletteSize(), '\0');
    FillInfoHeader(block);
    ReadPalette(block);
    return block;
}

void TDecoder::FillInfoHeader(std::string& block)
{
    const bool is256 = PaletteSize() == 1024;
    Put32(block, 0, 40);
    Put32(block, 4, static_cast<std::uint32_t>(ImageWidth));
    Put32(block, 8, static_cast<std::uint32_t>(ImageHeight));
    Put16(block, 12, 1);
    Put16(block, 14, is256 ? 8 : 4);
    Put32(block, 16, 0);
    Put32(block, 20, RowSize * static_cast<std::uint32_t>(ImageHeight));
    Put32(block, 24, 0);
    Put32(block, 28, 0);
    // Zero means the full table for the bit depth, here 16 entries.
    Put32(block, 32, is256 ? 256 : 0);
    Put32(block, 36, 0);
}

std::string TDecoder::Convert()
{
    const bool is256 = PaletteSize() == 1024;
    if (ImageWidth < 1 || ImageHeight < 1 || bytesPerLine_ < 1) throw EInvalidGraphic(kBadHeader);
    // Bytes one scan line needs: one per pixel with 256 colours, one bit per pixel in each plane
    // with 16. Ten pixels then need (10 + 7) / 8 = 2 bytes per plane.
    const std::int64_t needed = is256 ? ImageWidth : (static_cast<std::int64_t>(ImageWidth) + 7) / 8;
    if (bytesPerLine_ < needed) throw EInvalidGraphic(kBadHeader);
    // Must be set before MakeInfoBlock, which writes the image size from it.
    RowSize = RoundUp4(static_cast<std::uint64_t>(bytesPerLine_) * (is256 ? 1u : 4u));
    InfoSize = 40 + PaletteSize();
    // Computed in 64 bits so that large dimensions cannot wrap past the limit below. A 640 by 480
    // picture with 256 colours and 640 bytes per line gives 14 + 1064 + 307200 = 308278.
    const std::uint64_t total = 14 + InfoSize + static_cast<std::uint64_t>(RowSize) * static_cast<std::uint64_t>(ImageHeight);
    if (total > kMaxPcxBitmapSize) throw EInvalidGraphic(kBadHeader);
    const std::string info = MakeInfoBlock();
    // A pair of input bytes yields at most 63 pixel bytes: data too short
    // for the picture is refused before anything is allocated for it.
    const std::size_t end = is256 ? (input_.size() >= kPaletteBlock ? input_.size() - kPaletteBlock : 0) : input_.size();
    const std::uint64_t available = end > kPcxHeaderSize ? end - kPcxHeaderSize : 0;
    const std::uint64_t decoded = static_cast<std::uint64_t>(bytesPerLine_) * (is256 ? 1u : 4u) *
                                  static_cast<std::uint64_t>(ImageHeight);
    if (available * 32 < decoded) throw EInvalidGraphic(kReadError);
    std::string bmp(static_cast<std::size_t>(total), '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, static_cast<std::uint32_t>(total));
    PixelOffset = 14 + InfoSize;
    Put32(bmp, 10, static_cast<std::uint32_t>(PixelOffset));
    std::memcpy(&bmp[14], info.data(), info.size());
    pos_ = kPcxHeaderSize;
    DecodeImage(bmp);
    return bmp;
}

// Fills exactly n bytes or throws. A byte below C0 stands for itself; a higher one holds a run
// length in its low six bits, so C5 07 gives five bytes of 07. A length of zero uses up two bytes
// and writes nothing.
void TDecoder::ReadRow(std::uint8_t* out, std::size_t n)
{
    // Pixel data ends where a 256-colour file's palette begins (the palette
    // has been found before decoding starts).
    const std::size_t end = PaletteSize() == 1024 ? input_.size() - kPaletteBlock : input_.size();
    std::size_t w = 0;
    while (w < n) {
        if (pos_ >= end) throw EInvalidGraphic(kReadError);
        const auto b = static_cast<std::uint8_t>(input_[pos_++]);
        if (b < 0xC0) {
            out[w++] = b;
            continue;
        }
        if (pos_ >= end) throw EInvalidGraphic(kReadError);
        const auto v = static_cast<std::uint8_t>(input_[pos_++]);
        // A run going past the row is cut, and its remainder is not carried into the next row.
        const std::size_t count = std::min<std::size_t>(b - 0xC0u, n - w);
        std::memset(out + w, v, count);
        w += count;
    }
}

void TDecoder256::ReadPalette(std::string& block)
{
    if (input_.size() < kPcxHeaderSize + kPaletteBlock) throw EInvalidGraphic(kNoPalette);
    const std::size_t at = input_.size() - kPaletteBlock;
    // The marker sits 769 bytes from the end, directly before the colours.
    if (static_cast<std::uint8_t>(input_[at]) != 12) throw EInvalidGraphic(kNoPalette);
    for (int i = 0; i < 256; ++i) {
        const std::size_t src = at + 1 + 3 * static_cast<std::size_t>(i);
        const std::size_t dst = 40 + 4 * static_cast<std::size_t>(i);
        block[dst] = input_[src + 2];     // blue
        block[dst + 1] = input_[src + 1]; // green
        block[dst + 2] = input_[src];     // red
        block[dst + 3] = 0;
    }
}

void TDecoder256::DecodeImage(std::string& bmp)
{
    std::vector<std::uint8_t> row(RowSize);
    // PCX stores the top row first, but a BMP with positive height starts with the bottom one, so
    // rows are placed from the end backwards.
    for (std::int32_t r = ImageHeight - 1; r >= 0; --r) {
        std::fill(row.begin(), row.end(), 0);
        // Only bytesPerLine_ bytes come from the input; the up to three bytes after them stay zero
        // as padding.
        ReadRow(row.data(), static_cast<std::size_t>(bytesPerLine_));
        std::memcpy(&bmp[PixelOffset + static_cast<std::size_t>(RowSize) * static_cast<std::size_t>(r)], row.data(), RowSize);
    }
}

void TDecoder16::ReadPalette(std::string& block)
{
    for (int i = 0; i < 16; ++i) {
        // The 16 colours are red, green, blue triples inside the header from offset 16; BMP wants
        // blue first.
        const int src = 16 + 3 * i;
        const std::size_t dst = 40 + 4 * static_cast<std::size_t>(i);
        block[dst] = static_cast<char>(header_[src + 2]);
        block[dst + 1] = static_cast<char>(header_[src + 1]);
        block[dst + 2] = static_cast<char>(header_[src]);
        block[dst + 3] = 0;
    }
}

void TDecoder16::DecodeImage(std::string& bmp)
{
    const std::size_t bpl = static_cast<std::size_t>(bytesPerLine_);
    std::vector<std::uint8_t> planes(RowSize), out(RowSize);
    for (std::int32_t r = ImageHeight - 1; r >= 0; --r) {
        // RowSize is exactly four times bytesPerLine_ here, so one call reads all four planes of a
        // row, and a run may cross from one plane to the next.
        ReadRow(planes.data(), RowSize);
        for (std::size_t k = 0; k < bpl; ++k) {
            const std::uint8_t p[4] = {planes[k], planes[bpl + k], planes[2 * bpl + k], planes[3 * bpl + k]};
            // Colour index of pixel j, counted from the left, with plane 0 as the lowest bit: set
            // bits in planes 0 and 2 give 5. The eight pixels of k fill four output bytes, the
            // left pixel in the high half.
            auto nibble = [&](int j) {
                int v = 0;
                for (int pl = 0; pl < 4; ++pl) v |= ((p[pl] >> (7 - j)) & 1) << pl;
                return v;
            };
            for (int m = 0; m < 4; ++m)
                out[4 * k + static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(nibble(2 * m) << 4 | nibble(2 * m + 1));
        }
        std::memcpy(&bmp[PixelOffset + static_cast<std::size_t>(RowSize) * static_cast<std::size_t>(r)], out.data(), RowSize);
    }
}

std::optional<std::string> TPCXBitmap::ConvertToBitmap(const std::string& bytes)
{
    if (bytes.size() < sizeof Header) return std::nullopt;
    std::memcpy(Header, bytes.data(), sizeof Header);
    if (Header[0] != 10) return std::nullopt;
    const int bits = Header[3], planes = Header[65];
    if (bits == 8 && planes == 1)
        Is256 = true;
    else if (bits == 1 && planes == 4)
        Is256 = false;
    else
        return std::nullopt;
    // The signature has matched by now, so a short file is an error rather than another format.
    if (bytes.size() < kPcxHeaderSize) throw EInvalidGraphic(kBadHeader);
    if (Is256) {
        TDecoder256 d(bytes, Header);
        return d.Convert();
    }
    TDecoder16 d(bytes, Header);
    return d.Convert();
}

std::optional<std::string> PcxToBmp(const std::string& bytes)
{
    TPCXBitmap bitmap;
    return bitmap.ConvertToBitmap(bytes);
}

void RegisterPcxPictureFormat()
{
    static std::once_flag once;
    // Repeated calls, also from several threads, register the format once.
    std::call_once(once, [] { RegisterPictureFormat({"PCX", "PCX Files", TPictureKind::Bitmap, PcxToBmp}); });
}

} // namespace kv
