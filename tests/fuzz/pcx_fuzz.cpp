// libFuzzer target: PCX pictures from memory.
//
// Whatever the bytes, the PCX reader either gives a BMP image, leaves the
// bytes to the bitmap decoder (not a PCX of its two kinds) or refuses them
// with the picture error. A BMP it gives must be whole: its sizes agree with
// the PCX header, and the bitmap decoder reads it back at that size. The
// picture loader, given the same bytes as a ".pcx" file, loads an image of
// that size or refuses with the picture error too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/KPcx.h"
#include "platform/KPicture.h"
#include "platform/KRecordingCanvas.h"

using namespace kv;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "pcx_fuzz: %s\n", what);
    std::abort();
}

std::uint32_t U32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = (RegisterPcxPictureFormat(), true);
    (void)registered;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int width = -1, height = -1;
    TPCXBitmap bitmap;
    try {
        const auto bmp = bitmap.ConvertToBitmap(bytes);
        if (bmp) {
            if (bmp->size() < 54 || bmp->compare(0, 2, "BM") != 0) Fail("no BMP header");
            if (U32(*bmp, 2) != bmp->size()) Fail("file size field");
            const std::uint32_t w = U32(*bmp, 18), h = U32(*bmp, 22);
            const auto pixels = DecodeBmp(*bmp);
            if (!pixels) Fail("the BMP does not decode");
            if (static_cast<std::uint32_t>(pixels->Width) != w || static_cast<std::uint32_t>(pixels->Height) != h)
                Fail("BMP size");
            const int bits = bitmap.Header[3];
            if ((bits == 8) != bitmap.Is256) Fail("decoder kind");
            width = pixels->Width;
            height = pixels->Height;
        }
    } catch (const EInvalidGraphic&) {
    }
    KRecordingCanvas canvas(1, 1);
    try {
        const auto image = DecodePicture(canvas, bytes, "pcx");
        if (!image) Fail("no image and no error");
        if (width >= 0 && (image->Width() != width || image->Height() != height)) Fail("loader size");
    } catch (const EInvalidGraphic&) {
        if (width >= 0) Fail("a converted picture does not load");
    }
    return 0;
}
