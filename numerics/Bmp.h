// BMP pictures as blocks of numbers, and the moving-window mean of a block.
//
// A picture of W x H pixels is a block of W*H 80-bit values with the first
// index fastest: pixel (x, y), x = 0..W-1 from the left and y = 0..H-1 from
// the top as the picture is shown, is element x + W*y, and its number is
// R*65536 + G*256 + B. As a language array it has bounds 1..W and 1..H.
//
// The reader and the writer are our own plain C++. The reader takes the
// Windows BMP forms: the OS/2 core header and the Windows information
// headers (40, 52, 56, 108 and 124 bytes); 1, 4 and 8 bits per pixel with a
// palette (also run-length encoded, 4 and 8 bits), 16 and 32 bits with or
// without bit-field masks, 24 bits; rows stored bottom-up or top-down. Every
// count, offset and size is checked against the file before it is used; the
// picture's size is the one that decoding finds (a top-down picture's
// negative height gives its positive row count). Files are only opened for
// reading, so read-only pictures load. The writer writes 24-bit pictures.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A picture that cannot be read or written; what() says why.
class EBmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// At most this many pixels (the element limit of language arrays).
inline constexpr int64_t kMaxBmpPixels = int64_t(1) << 28;

// Exchanges the lowest and the third byte of a colour and clears the
// highest: 0x00BBGGRR <-> 0x00RRGGBB.
uint32_t SwapRedBlue(uint32_t colour);

// The width and height of the picture in the file: 0 when the file does not
// exist; EBmpError when it exists but is no picture this reader takes.
int32_t BmpWidth(const std::string& path);
int32_t BmpHeight(const std::string& path);

// Decodes the picture: data gets width*height values (see above). Throws
// EBmpError for a missing, unreadable or malformed file; data, width and
// height are only changed on success.
void BmpToArray(const std::string& path, std::vector<long double>& data, int32_t& width, int32_t& height);

// The same from the bytes of a file already in memory.
void BmpDecode(const std::string& bytes, std::vector<long double>& data, int32_t& width, int32_t& height);

// Writes a 24-bit picture of width x height pixels: pixel (x, y) takes the
// low 24 bits of element x + width*y rounded to the nearest whole number
// (ties to even), as R*65536 + G*256 + B (so -1 is white). Throws EBmpError
// when the sizes are below 1 or above kMaxBmpPixels, data holds fewer
// values, a value is NaN or beyond the 64-bit integer range, or the file
// cannot be written.
void ArrayToBmp(const std::string& path, const std::vector<long double>& data, int32_t width, int32_t height);

// The bytes of that picture file.
std::string BmpEncode(const std::vector<long double>& data, int32_t width, int32_t height);

// Moving-window mean. data is an n1 x n2 block (first index fastest); the
// window is b values along the first index and a along the second, with
// 1 <= b <= n1 and 1 <= a <= n2 (std::invalid_argument otherwise). data
// becomes the (n1 - b + 1) x (n2 - a + 1) block of the means over every
// complete window, each rounded to the nearest whole number (ties to even):
// output (i, j) is the sum of the inputs (i + u, j + v), u = 0..b-1 outer and
// v = 0..a-1 inner, divided by a*b. n1 and n2 shrink accordingly.
void SmoothArray(int32_t a, int32_t b, std::vector<long double>& data, int32_t& n1, int32_t& n2);
