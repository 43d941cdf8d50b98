#pragma once
// Downloading an address into a file. The player installs the Qt
// implementation (platform/qt/KQtDownload.h); tests install fakes. Without
// one, every download fails.
#include <cstdint>
#include <string>

namespace kv {

// Every download has a time limit and a size limit.
struct TDownloadLimits {
    int64_t timeLimitMs = 60000;          // the whole transfer, redirections included
    uint64_t maxBytes = uint64_t(64) << 20; // larger answers are refused
};

struct TDownloadResult {
    bool ok = false;
    bool timedOut = false;  // the time limit ended it
    bool stopped = false;   // the user stopped it
    uint64_t bytes = 0;     // written into the file
    std::string error;      // why it failed (UTF-8), empty on success
};

class TDownloader {
public:
    virtual ~TDownloader() = default;
    // Downloads address ("http://...", "https://...") into the new file
    // osFile, which the downloader creates exclusively (an existing file of
    // that name makes the download fail untouched). A failed download leaves
    // no file behind.
    virtual TDownloadResult Download(const std::string& address, const std::string& osFile,
                                     const TDownloadLimits& limits) = 0;
};

TDownloader& Downloader();
// Installs d (not owned); nullptr restores the default, which fails.
void SetDownloader(TDownloader* d);

} // namespace kv
