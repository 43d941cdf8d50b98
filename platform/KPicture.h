#pragma once
// The picture formats: the bytes of a picture file are read by the format
// that its extension names. Bitmaps (BMP), icons (ICO) and GIF pictures are decoded by the
// canvas (KCanvas::DecodeImage); further formats register a converter that
// turns their files into a BMP image in memory (the PCX reader of the
// graphics does). Metafiles (WMF, EMF) are known but cannot be shown here.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KCanvas.h"

namespace kv {

// A picture that cannot be read ("Bitmap image is not valid", ...).
class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const std::string& msg) : std::runtime_error(msg) {}
};

inline constexpr const char* kInvalidBitmapText = "Bitmap image is not valid";

// Turns the bytes of a file into the bytes of a BMP image. Nothing when the
// bytes are not of the format's own kind: they then go to the bitmap decoder
// as they are (so a BMP under another extension still loads). Raises
// EInvalidGraphic for a damaged file of its kind.
using TPictureConverter = std::function<std::optional<std::string>(const std::string& bytes)>;

enum class TPictureKind : std::uint8_t { Bitmap, Icon, Gif, Metafile };

struct TPictureFormat {
    std::string Extension;   // without the dot, upper case
    std::string Description; // "PCX Files"
    TPictureKind Kind = TPictureKind::Bitmap;
    TPictureConverter ToBitmap; // empty for the built-in formats
};

// Adds a format; a format with the same extension is replaced.
void RegisterPictureFormat(const TPictureFormat& format);
// The format of an extension (with or without the dot, any case), or none.
const TPictureFormat* FindPictureFormat(std::string_view extension);
std::vector<TPictureFormat> PictureFormats();

// Files larger than this are refused as pictures.
inline constexpr std::size_t kMaxPictureFileSize = std::size_t(256) << 20;

// Decodes the bytes of a picture file through the format of its extension
// (with or without the dot, any case) with the canvas. EInvalidGraphic
// ("Unknown picture file extension (.xyz)", "Bitmap image is not valid", ...)
// when they cannot be shown. (Reading picture files by their program names
// is the graphics' LoadPicture.)
std::unique_ptr<KImage> DecodePicture(KCanvas& canvas, const std::string& bytes, std::string_view extension);

// ------------------------------------------------------- bitmaps in memory --

// The pixels of an uncompressed BMP image (1, 4, 8, 24 or 32 bits a pixel),
// top row first, as concrete platform colours.
struct TBmpPixels {
    int Width = 0, Height = 0;
    int BitsPerPixel = 0;
    std::vector<TColor> Pixels; // Width * Height
};
// Nothing when the bytes are not such a BMP or are damaged (every size and
// offset is checked against the bytes; at most 64 M pixels).
std::optional<TBmpPixels> DecodeBmp(std::string_view bytes);

} // namespace kv
