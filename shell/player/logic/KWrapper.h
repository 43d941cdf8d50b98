#pragma once
// The HTML wrapper of an application file: a page that carries the bytes of
// an application file between an opening marker and one of two closing
// notices (English or Russian), so that a web site can publish an
// application as a page. The player reads this format; it writes none.
#include <string>

namespace kv {

// The 12 characters that open the application part.
inline constexpr const char* kWrapperOpening = "<KIVREL><!--";
// The 25 characters that every closing notice begins with.
inline constexpr const char* kWrapperClosingStart = "--></KIVREL></HEAD><BODY>";
// The two closing notices (the Russian one in Windows-1251). Markers are
// compared whole, without regard to the case of ASCII letters.
const std::string& WrapperClosingEnglish();
const std::string& WrapperClosingRussian();

// Where the markers of a page lie (1-based; 0 when absent).
struct TWrapperMarks {
    int64_t opening = 0, russian = 0, english = 0;
    // The closing position that counts: the Russian notice when present.
    int64_t Closing() const { return russian > 0 ? russian : english; }
};
TWrapperMarks FindWrapperMarks(const std::string& page);

// True when the page holds the opening marker and at least one closing
// notice. A page that cannot be read wraps nothing.
bool IsWrappedApplication(const std::string& page);

// Writes every byte strictly between the opening marker and the closing
// notice into target, a new file (an existing one is never overwritten).
// False when the page wraps nothing, when the closing notice does not come
// after the whole opening marker, or when reading or writing fails (no
// target is left behind then). With deletePage the page is deleted after a
// successful extraction.
bool ExtractWrappedApplication(const std::string& page, const std::string& target, bool deletePage);

// A page that wraps application bytes (for tests and tools): the opening
// marker, the bytes, the English closing notice.
std::string WrapApplication(const std::string& head, const std::string& applicationBytes);

} // namespace kv
