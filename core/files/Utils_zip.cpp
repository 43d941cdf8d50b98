// zlib streams of whole texts: deflate at level 9, inflate with a size cap.
#include "core/texts/Utils_str.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace kv {

// The output buffer starts at zlib's own bound for the input size, so one pass of the loop
// normally finishes; the growth step covers the case where it does not. Failures are thrown as
// std::runtime_error. Empty input still yields a valid stream.
std::string CompressText(std::string_view bytes) {
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK) throw std::runtime_error("zlib: deflateInit failed");
    std::string out;
    std::size_t bound = deflateBound(&zs, static_cast<uLong>(bytes.size()));
    out.resize(bound > 0 ? bound : 64);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // avail_in is a uInt, which can be narrower than size_t, so a long text is handed over in
        // chunks. inLeft counts the bytes not yet handed over.
        if (zs.avail_in == 0 && inLeft > 0) {
            uInt chunk = static_cast<uInt>(std::min<std::size_t>(inLeft, std::numeric_limits<uInt>::max()));
            zs.avail_in = chunk;
            inLeft -= chunk;
        }
        if (zs.total_out >= out.size()) out.resize(out.size() * 2);
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + zs.total_out;
        zs.avail_out = static_cast<uInt>(
            std::min<std::size_t>(out.size() - zs.total_out, std::numeric_limits<uInt>::max()));
        // Z_FINISH may be given only once the last chunk has been handed over, since no new input
        // may follow it. Z_BUF_ERROR just means that this call ran out of room; the next pass
        // provides more.
        rc = deflate(&zs, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&zs);
            throw std::runtime_error("zlib: deflate failed");
        }
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// An empty input is not a stream: onEmpty decides what it means, and without a handler it is an
// error. The failures thrown below clear out first, so a caller never sees partial text.
void DecompressText(std::string_view bytes, const std::function<void()>& onEmpty, std::string& out,
                    std::size_t maxOutput) {
    out.clear();
    if (bytes.empty()) {
        if (onEmpty) {
            onEmpty();
            return;
        }
        throw EDecompressionError("Empty compressed text");
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EDecompressionError("Decompression error");
    // Releases the inflate state on each way out, including the throws below.
    struct Guard {
        z_stream* z;
        ~Guard() { inflateEnd(z); }
    } guard{&zs};

    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    std::size_t produced = 0;
    // Start near a typical ratio, grow geometrically, never beyond the cap
    // (one byte more than the cap tells an oversized stream apart).
    const std::size_t hardLimit = maxOutput == std::numeric_limits<std::size_t>::max() ? maxOutput : maxOutput + 1;
    // With 100 input bytes and maxOutput 1000 the buffer starts at 400, grows to 800 and then to
    // 1001, where the limit stops the doubling.
    std::size_t cap = std::min<std::size_t>(hardLimit, std::max<std::size_t>(bytes.size() * 4, 256));
    out.resize(cap);
    for (;;) {
        if (zs.avail_in == 0 && inLeft > 0) {
            uInt chunk = static_cast<uInt>(std::min<std::size_t>(inLeft, std::numeric_limits<uInt>::max()));
            zs.avail_in = chunk;
            inLeft -= chunk;
        }
        // Grows only when the buffer is full. A full buffer at the limit with the stream still
        // unfinished means the text is too large.
        if (produced == out.size()) {
            if (out.size() >= hardLimit) {
                out.clear();
                throw EDecompressionTooLarge();
            }
            std::size_t grow = out.size() > hardLimit / 2 ? hardLimit : out.size() * 2;
            out.resize(grow);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        uInt before = zs.avail_out;
        uInt inBefore = zs.avail_in;
        int rc = inflate(&zs, Z_NO_FLUSH);
        produced += before - zs.avail_out;
        // Bytes that follow the end of the stream are ignored.
        if (rc == Z_STREAM_END) break;
        // Room is left but no input is, so the stream was cut off. With a full buffer the same
        // code only asks for another pass.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0 && zs.avail_out > 0) {
            out.clear();
            throw EDecompressionError("Decompression error: truncated stream");
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            out.clear();
            throw EDecompressionError(zs.msg ? std::string("Decompression error: ") + zs.msg
                                             : std::string("Decompression error"));
        }
        if (rc == Z_OK && zs.avail_out == before && zs.avail_in == inBefore && zs.avail_in == 0 && inLeft == 0) {
            out.clear();
            throw EDecompressionError("Decompression error: truncated stream");
        }
    }
    // Catches a stream that ended exactly on the one extra byte.
    if (produced > maxOutput) {
        out.clear();
        throw EDecompressionError("Decompressed text exceeds the allowed size");
    }
    out.resize(produced);
}

} // namespace kv
