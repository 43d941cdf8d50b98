#pragma once
// Downloads through QNetworkAccessManager (platform/KDownload.h): "http:"
// and "https:" addresses, redirections that keep the security of the
// address, the time and size limits of the request, and a stop button for
// the user in a progress window that appears when a download takes longer
// than a moment.
#include <functional>
#include <memory>

#include "platform/KDownload.h"

class QNetworkAccessManager;

namespace kv {

class TQtDownloader : public TDownloader {
public:
    TQtDownloader();
    ~TQtDownloader() override;
    TDownloadResult Download(const std::string& address, const std::string& osFile,
                             const TDownloadLimits& limits) override;
    // Asked while the download runs: true stops it as the user's stop does.
    std::function<bool()> StopRequested;
    // Milliseconds before the progress window with its stop button appears
    // (never while dialogs are answered automatically).
    int ProgressDelayMs = 700;

private:
    std::unique_ptr<QNetworkAccessManager> nam_;
};

} // namespace kv
