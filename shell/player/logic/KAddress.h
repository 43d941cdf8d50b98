#pragma once
// What an address is: an application file to run, a page that wraps an
// application, a page or file to show, or a special address that the
// browser handles itself. Web applications and wrapped web pages are
// downloaded into temporary files here. Addresses and paths are program
// strings (single-byte, UI code page).
#include <stdexcept>
#include <string>

namespace kv {

enum class TUrlKind : int {
    WrappedLocalPage = 0, // a local page that wraps an application: result = the extracted temporary file
    LocalPage = 1,        // a local page (".HTML", ".HTM", ".GIF") without one
    LocalApplication = 2, // a local application file (".KVX")
    LocalFile = 3,        // any other local file
    WrappedWebPage = 4,   // a web page that wraps an application: result = the extracted temporary file
    WebPage = 5,          // a web page without one
    WebApplication = 6,   // a web application file: result = the temporary file it was downloaded into
    WebAddress = 7,       // any other web address
    Resource = 8,         // "RES:..."
    About = 9,            // "ABOUT:..."
    News = 10,            // "NEWS:..."
    MailTo = 11,          // "MAILTO:..."
};

// A download or an extraction that failed while an address was classified;
// what() is "DownloadFile" or "CreateKvxFromHtml".
class EURLTypeAnalyzeException : public std::runtime_error {
public:
    EURLTypeAnalyzeException(const char* what, std::string reason)
        : std::runtime_error(what), Reason(std::move(reason))
    {
    }
    std::string Reason; // why, for the user (UTF-8)
};

// The time and size limits of the downloads of classification.
inline constexpr int64_t kAddressDownloadTimeMs = 60000;
inline constexpr uint64_t kAddressDownloadBytes = uint64_t(64) << 20;

// True for a web address: one that begins with "http:", "https:", "ftp:"
// or "www." (letters in any case).
bool IsWebUrl(const std::string& address);

// Classifies an address. Sets Kv().Origin: FromWeb and Origin for the
// application of a web address or of a page (kinds 0, 4, 6), both cleared
// for every other web or local address, and UrlParameter, the text after
// the first "?" (emptied without one); special addresses (kinds 8 to 11)
// change nothing. The "?" part is dropped from local paths; a web
// application is downloaded with it, a web page without it. A web page
// without an application is downloaded once: when pageCopy is given, the
// copy is kept there for the browser to show (the caller deletes it),
// otherwise it is deleted at once. Raises EURLTypeAnalyzeException when a
// download or an extraction fails; result holds the address then.
TUrlKind ClassifyUrl(const std::string& address, std::string& result, std::string* pageCopy = nullptr);

// The temporary folder as a program string, ending with "/".
std::string TempFolderName();
// A new temporary file name in the temporary folder: a GUID in braces and
// the extension (".kvx").
std::string NewTempFileName(const std::string& extension);

} // namespace kv
