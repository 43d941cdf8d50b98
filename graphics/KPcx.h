#pragma once
// The PCX reader: run-length encoded PCX pictures of 256 colours (8 bits, one
// plane) or 16 colours (1 bit, four planes) become uncompressed BMP images in
// memory, which the picture loader then decodes. There is no PCX writer.
//
// Every header value is checked: the picture must be 1..65536 pixels each
// way, bytes per line must hold a row, the BMP may not exceed 256 MiB, a
// 256-colour file must end with its palette (the byte 12 and 768 colour
// bytes). Runs never reach beyond their row, and a file that ends inside its
// pixel data is refused ("Stream read error").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr std::size_t kMaxPcxBitmapSize = std::size_t(256) << 20;

// The run-length reader and the BMP builder.
class TDecoder {
public:
    TDecoder(const std::string& input, const std::uint8_t* header);
    virtual ~TDecoder() = default;

    std::int32_t ImageHeight = 0, ImageWidth = 0;
    std::uint32_t RowSize = 0; // BMP row in bytes
    std::size_t InfoSize = 0;  // information header and palette
    std::size_t PixelOffset = 0;

    // The BMP image, or EInvalidGraphic.
    std::string Convert();

protected:
    virtual std::string MakeInfoBlock();
    virtual void FillInfoHeader(std::string& block);
    virtual void ReadPalette(std::string& block) = 0;
    virtual std::uint32_t PaletteSize() const = 0;
    virtual void DecodeImage(std::string& bmp) = 0;

    // Decodes n bytes of one row into out (runs that pass the row's end are
    // cut there).
    void ReadRow(std::uint8_t* out, std::size_t n);

    const std::string& input_;
    const std::uint8_t* header_;
    std::int32_t bytesPerLine_ = 0;
    std::size_t pos_ = kPcxHeaderSize;
};

class TDecoder256 : public TDecoder {
public:
    using TDecoder::TDecoder;

protected:
    void ReadPalette(std::string& block) override;
    std::uint32_t PaletteSize() const override { return 1024; }
    void DecodeImage(std::string& bmp) override;
};

class TDecoder16 : public TDecoder {
public:
    using TDecoder::TDecoder;

protected:
    void ReadPalette(std::string& block) override;
    std::uint32_t PaletteSize() const override { return 64; }
    void DecodeImage(std::string& bmp) override;
};

// The bitmap class of PCX files: it keeps the header of the last file and
// which decoder applies.
class TPCXBitmap {
public:
    std::uint8_t Header[70] = {};
    bool Is256 = false;

    // The BMP image of a PCX file of the two supported kinds; nothing for any
    // other bytes (which then go to the bitmap decoder as they are, so a BMP
    // under the extension PCX still loads). EInvalidGraphic for a damaged PCX.
    std::optional<std::string> ConvertToBitmap(const std::string& bytes);
};

std::optional<std::string> PcxToBmp(const std::string& bytes);

// Teaches the picture loader the extension "PCX" ("PCX Files"). Safe to call
// more than once.
void RegisterPcxPictureFormat();

} // namespace kv
