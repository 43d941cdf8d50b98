/*
 * Keeps the current downloader behind one pointer; the default object reports failure with an
 * error text, so callers need no null test of their own.
 */
#include "platform/KDownload.h"

namespace kv {

namespace {

class TNoDownloader : public TDownloader {
public:
    TDownloadResult Download(const std::string&, const std::string&, const TDownloadLimits&) override
    {
        TDownloadResult r;
        r.error = "no downloader is installed";
        return r;
    }
};

TNoDownloader gNone;
TDownloader* gDownloader = &gNone;

} // namespace

TDownloader& Downloader() { return *gDownloader; }
void SetDownloader(TDownloader* d) { gDownloader = d ? d : &gNone; }

} // namespace kv
