/*
 * Turns the bytes of picture files into canvas images by way of a process-wide table of formats
 * keyed by upper-case extension. DecodePicture looks up the format, checks the signature that its
 * kind demands and passes the bytes to the canvas, after a registered converter has had the chance
 * to turn them into a BMP. DecodeBmp stands apart from the table: it unpacks an uncompressed BMP
 * into plain pixels without needing a canvas. A mutex guards the table while it is searched,
 * copied or changed.
 */
#include "platform/KPicture.h"

#include <deque>
#include <mutex>


namespace kv {

namespace {

std::string Upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// A local static is built on first use, so formats can be registered during static initialisation,
// whatever order the source files start in.
std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}

// A deque: registering keeps the places of the formats found before.
std::deque<TPictureFormat>& Registry()
{
    // Callers hold RegistryMutex while they use the reference.
    static std::deque<TPictureFormat> formats = {
        {"BMP", "Bitmaps", TPictureKind::Bitmap, {}},
        {"ICO", "Icons", TPictureKind::Icon, {}},
        {"GIF", "GIF Image", TPictureKind::Gif, {}},
        {"WMF", "Metafiles", TPictureKind::Metafile, {}},
        {"EMF", "Enhanced Metafiles", TPictureKind::Metafile, {}},
    };
    return formats;
}

bool StartsWith(const std::string& bytes, std::string_view sig)
{
    return bytes.size() >= sig.size() && std::string_view(bytes).substr(0, sig.size()) == sig;
}

// Reads a little-endian value: the bytes 28 00 (hex) give 40. The caller must have checked that
// both bytes exist. The casts to unsigned char stop a byte above 7F from being sign-extended over
// the other half.
std::uint32_t U16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

} // namespace

// Upper-cases the extension but does not strip a dot. It must come without one, since
// FindPictureFormat removes the dot from what it searches for and would not match.
void RegisterPictureFormat(const TPictureFormat& format)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    TPictureFormat f = format;
    f.Extension = Upper(f.Extension);
    for (auto& e : Registry())
        if (e.Extension == f.Extension) {
            // Overwriting in place keeps pointers from FindPictureFormat valid; they then show the
            // new format.
            e = f;
            return;
        }
    Registry().push_back(f);
}

const TPictureFormat* FindPictureFormat(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    const std::string ext = Upper(extension);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (const auto& e : Registry())
        if (e.Extension == ext) return &e;
    return nullptr;
}

// Returns copies made under the lock, so the caller can walk the list while other formats are
// being registered.
std::vector<TPictureFormat> PictureFormats()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return {Registry().begin(), Registry().end()};
}

std::unique_ptr<KImage> DecodePicture(KCanvas& canvas, const std::string& bytes, std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    const TPictureFormat* format = FindPictureFormat(extension);
    if (!format) throw EInvalidGraphic("Unknown picture file extension (." + std::string(extension) + ")");
    std::unique_ptr<KImage> image;
    switch (format->Kind) {
    case TPictureKind::Metafile:
        throw EInvalidGraphic("Metafile pictures (." + std::string(extension) + ") cannot be shown on this system");
    case TPictureKind::Icon:
        // An icon file starts with a zero word and then the type: 1 for icons, 2 for cursors.
        if (bytes.size() >= 6 && U16(bytes, 0) == 0 && (U16(bytes, 2) == 1 || U16(bytes, 2) == 2))
            image = canvas.DecodeImage(bytes);
        // One test serves both failures: a wrong header, where the canvas was never asked, and a
        // canvas that returned no image.
        if (!image) throw EInvalidGraphic("Icon image is not valid");
        return image;
    case TPictureKind::Gif:
        // "GIF8" is the common start of GIF87a and GIF89a.
        if (StartsWith(bytes, "GIF8")) image = canvas.DecodeImage(bytes);
        if (!image) throw EInvalidGraphic("GIF image is not valid");
        return image;
    case TPictureKind::Bitmap: break;
    }
    std::optional<std::string> converted;
    if (format->ToBitmap) converted = format->ToBitmap(bytes);
    // Refers to the converter's result or to the original bytes without copying, so converted has
    // to stay alive until the decoding is done.
    const std::string& bmp = converted ? *converted : bytes;
    if (StartsWith(bmp, "BM")) image = canvas.DecodeImage(bmp);
    if (!image) throw EInvalidGraphic(kInvalidBitmapText);
    return image;
}

// --------------------------------------------------------------------- BMP --

std::optional<TBmpPixels> DecodeBmp(std::string_view b)
{
    // 26 bytes are the 14-byte file header and the smallest information header of 12, which covers
    // the fixed reads up to offset 25.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint32_t dataOffset = U32(b, 10);
    const std::uint32_t infoSize = U32(b, 14);
    // 64 bits let the most negative 32-bit height be negated below without overflow.
    std::int64_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = 0, used = 0;
    std::size_t paletteAt = 0, paletteEntry = 4;
    // The old short header has 16-bit sizes and palette entries of three bytes instead of four.
    if (infoSize == 12) {
        width = U16(b, 18);
        height = static_cast<std::int16_t>(U16(b, 20));
        bpp = U16(b, 24);
        paletteEntry = 3;
    } else if (infoSize >= 40 && b.size() >= 54) {
        width = static_cast<std::int32_t>(U32(b, 18));
        height = static_cast<std::int32_t>(U32(b, 22));
        if (U16(b, 26) != 1) return std::nullopt;
        bpp = U16(b, 28);
        compression = U32(b, 30);
        used = U32(b, 46);
    } else {
        return std::nullopt;
    }
    paletteAt = 14 + static_cast<std::size_t>(infoSize);
    // A negative height marks an image stored top row first.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return std::nullopt;
    // 8192 x 8192 is exactly the limit and still passes.
    if (width * height > (std::int64_t(64) << 20)) return std::nullopt;
    if (compression != 0) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
    std::vector<TColor> palette;
    if (bpp <= 8) {
        // A count of zero means the full palette, such as 16 entries for 4 bits a pixel.
        std::size_t n = used ? used : (std::size_t(1) << bpp);
        if (n > 256) return std::nullopt;
        if (paletteAt + n * paletteEntry > b.size()) return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = paletteAt + i * paletteEntry;
            // The file stores blue, green, red, while TColor has red in its lowest byte.
            const auto blue = static_cast<unsigned char>(b[at]), green = static_cast<unsigned char>(b[at + 1]),
                       red = static_cast<unsigned char>(b[at + 2]);
            palette.push_back(static_cast<TColor>(red) | static_cast<TColor>(green) << 8 |
                              static_cast<TColor>(blue) << 16);
        }
    }
    // Rows are padded to whole groups of four bytes: 3 pixels of 24 bits are 72 bits, which take
    // 12 bytes.
    const std::size_t rowSize = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    // The offset is tested first, because the subtraction would otherwise wrap around.
    if (dataOffset > b.size() || rowSize * static_cast<std::size_t>(height) > b.size() - dataOffset)
        return std::nullopt;
    TBmpPixels out;
    out.Width = static_cast<int>(width);
    out.Height = static_cast<int>(height);
    out.BitsPerPixel = static_cast<int>(bpp);
    out.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int64_t r = 0; r < height; ++r) {
        const std::size_t srcRow = topDown ? static_cast<std::size_t>(r) : static_cast<std::size_t>(height - 1 - r);
        const std::string_view row = b.substr(dataOffset + srcRow * rowSize, rowSize);
        TColor* dst = &out.Pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(width)];
        for (std::int64_t x = 0; x < width; ++x) {
            TColor c = 0;
            auto byte = [&](std::size_t i) { return static_cast<unsigned char>(row[i]); };
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const std::size_t bit = static_cast<std::size_t>(x) * bpp;
                // The leftmost pixel sits in the highest bits. For x = 3 at 4 bits, bit is 12, so
                // byte 1 is shifted by 0 and masked with 15: its low half.
                const unsigned v = (byte(bit / 8) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index beyond a shortened palette gives black instead of reading past the end.
                c = v < palette.size() ? palette[v] : 0;
                break;
            }
            case 24:
            case 32: {
                // At 32 bits the pixel's fourth byte is skipped.
                const std::size_t at = static_cast<std::size_t>(x) * (bpp / 8);
                c = static_cast<TColor>(byte(at + 2)) | static_cast<TColor>(byte(at + 1)) << 8 |
                    static_cast<TColor>(byte(at)) << 16;
                break;
            }
            }
            dst[x] = c;
        }
    }
    return out;
}

} // namespace kv
