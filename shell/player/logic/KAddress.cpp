/*
 * Sorts an address by its prefix and extension, and fetches or unpacks the application behind it
 * when there is one. ClassifyUrl tests the special prefixes first, then parts local from web
 * addresses; a web page has to be downloaded before it can tell whether the page wraps an
 * application. The answer travels three ways: the returned kind, the result string and the shared
 * Kv().Origin, which is reset before any file work. Failed downloads and extractions leave as
 * EURLTypeAnalyzeException.
 */
#include "shell/player/logic/KAddress.h"

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KDownload.h"
#include "platform/KTempFiles.h"
#include "shell/player/logic/KWrapper.h"

namespace kv {

namespace {

// Only s is folded to capitals, so prefix must be given in capitals or it never matches. An
// address shorter than the prefix fails the size test first.
bool StartsUpper(const std::string& s, const char* prefix)
{
    const std::string p = prefix;
    return s.size() >= p.size() && UpperCaseLatin(s.substr(0, p.size())) == p;
}

// An address as the downloader takes it (UTF-8; its separators unchanged).
std::string Utf8Address(const std::string& address)
{
    return AnsiToUtf8(address, Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252);
}

void Download(const std::string& address, const std::string& file)
{
    TDownloadLimits limits;
    limits.timeLimitMs = kAddressDownloadTimeMs;
    limits.maxBytes = kAddressDownloadBytes;
    const TDownloadResult r = Downloader().Download(Utf8Address(address), OsFileName(file), limits);
    // The downloader reports failure in its result; the throw stops ClassifyUrl before it hands
    // out a target file that was not fully fetched.
    if (!r.ok) throw EURLTypeAnalyzeException("DownloadFile", r.error);
}

bool IsPageExtension(const std::string& ext) { return ext == ".HTML" || ext == ".HTM" || ext == ".GIF"; }

} // namespace

bool IsWebUrl(const std::string& address)
{
    return StartsUpper(address, "HTTP:") || StartsUpper(address, "HTTPS:") || StartsUpper(address, "FTP:") ||
           StartsUpper(address, "WWW.");
}

std::string TempFolderName() { return ProgramFileName(TempFolder()); }

std::string NewTempFileName(const std::string& extension) { return TempFolderName() + NewGuidText() + extension; }

TUrlKind ClassifyUrl(const std::string& address, std::string& result, std::string* pageCopy)
{
    result = address;
    if (pageCopy) pageCopy->clear();
    if (StartsUpper(address, "MAILTO:")) return TUrlKind::MailTo;
    if (StartsUpper(address, "NEWS:")) return TUrlKind::News;
    if (StartsUpper(address, "ABOUT:")) return TUrlKind::About;
    if (StartsUpper(address, "RES:")) return TUrlKind::Resource;

    TRunOrigin& origin = Kv().Origin;
    origin.FromWeb = false;
    origin.Origin.clear();
    const bool web = IsWebUrl(address);
    std::string base = address;
    if (const size_t q = address.find('?'); q != std::string::npos) {
        base = address.substr(0, q);
        origin.UrlParameter = address.substr(q + 1);
    } else {
        origin.UrlParameter.clear();
    }
    // The extension is the text from the base's last ".".
    const size_t dot = base.rfind('.');
    const size_t slash = base.find_last_of("/\\");
    const std::string ext =
        dot == std::string::npos || (slash != std::string::npos && slash > dot) ? std::string()
                                                                                 : UpperCaseLatin(base.substr(dot));

    if (!web) {
        // A local path has no "?" part: a name followed by one is the name.
        result = base;
        if (ext == ".KVX") return TUrlKind::LocalApplication;
        if (!IsPageExtension(ext)) return TUrlKind::LocalFile;
        std::string page = base;
        if (page.rfind("file:///", 0) == 0) page = FileUrlToPath(page);
        if (!IsWrappedApplication(page)) return TUrlKind::LocalPage;
        // The application goes into a new temporary file and the caller receives its name in
        // result, so removing that file is the caller's task; TNavigator does it after the run.
        const std::string target = NewTempFileName(".kvx");
        if (!ExtractWrappedApplication(page, target, false))
            throw EURLTypeAnalyzeException("CreateKvxFromHtml", "the application cannot be taken from the page");
        result = target;
        origin.Origin = address;
        origin.FromWeb = true;
        return TUrlKind::WrappedLocalPage;
    }

    if (ext == ".KVX") {
        const std::string target = NewTempFileName(".kvx");
        Download(address, target);
        result = target;
        origin.Origin = address;
        origin.FromWeb = true;
        return TUrlKind::WebApplication;
    }
    if (!IsPageExtension(ext)) return TUrlKind::WebAddress;

    // One GUID names both files, so the page and the application taken from it differ only in
    // their extension.
    const std::string guid = NewGuidText();
    const std::string target = TempFolderName() + guid + ".kvx";
    // The page keeps the case of its own extension.
    const std::string pageFile = TempFolderName() + guid + base.substr(dot);
    result = base;
    Download(base, pageFile);
    result = address;
    if (IsWrappedApplication(pageFile)) {
        if (!ExtractWrappedApplication(pageFile, target, true)) {
            // The caller never learns the name of the downloaded page on this path, so it must be
            // removed before the throw.
            RemoveFile(OsFileName(pageFile));
            throw EURLTypeAnalyzeException("CreateKvxFromHtml", "the application cannot be taken from the page");
        }
        result = target;
        origin.Origin = address;
        origin.FromWeb = true;
        return TUrlKind::WrappedWebPage;
    }
    if (pageCopy) *pageCopy = pageFile;
    else RemoveFile(OsFileName(pageFile));
    return TUrlKind::WebPage;
}

} // namespace kv
