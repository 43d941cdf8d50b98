/*
 * Forwards the language's requests to the player's file dialog, interpreter context and temporary
 * folder, and downloads a file by way of a part file that is renamed to the target last.
 */
#include "shell/player/logic/KPlayerServices.h"

#include <cstdio>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KDownload.h"
#include "platform/KTempFiles.h"
#include "shell/player/logic/KAddress.h"
#include "shell/player/logic/KFileHelpers.h"

namespace kv {

void BackFileDialog(const std::string& filter, const std::string& title, int filterIndex, std::string& result,
                    const std::string& initialName, bool save)
{
    result = RunFileDialog(filter, title, filterIndex, initialName, save);
}

void BackSetDialogFolder(const std::string& path) { SetDialogFolder(path); }

std::string GetUrlParameter() { return Kv().Origin.UrlParameter; }

std::string GetTempFolder() { return TempFolderName(); }

bool DownloadUrlToFile(const std::string& address, const std::string& file)
{
    if (address.empty() || file.empty()) return false;
    // Into a new file beside the target first, so that a failed download
    // leaves the target as it was.
    const std::string target = OsFileName(file);
    // The part file lies in the target's folder, so the rename need not cross file systems, and
    // its new GUID keeps two downloads to one target apart.
    const std::string part = target + "." + NewGuidText() + ".part";
    TDownloadLimits limits;
    limits.timeLimitMs = kAddressDownloadTimeMs;
    limits.maxBytes = kAddressDownloadBytes;
    // Program strings hold one byte per letter: UI language 1 reads them as Windows-1251, the
    // others as Windows-1252.
    const std::string url =
        AnsiToUtf8(address, Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252);
    if (!Downloader().Download(url, part, limits).ok) return false;
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        RemoveFile(part);
        return false;
    }
    return true;
}

} // namespace kv
