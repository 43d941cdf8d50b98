/*
 * Brings pages, pictures and plain text into the browser along one path. Program calls, history
 * steps and clicked links meet in Navigate, which asks the handler; Load then picks a source by
 * the form of the address, and ShowBytes decides from content and extension how to display it. The
 * current address changes only when the browser's content does, so a failed load leaves both the
 * old document and its address in place.
 */
#include "shell/player/gui/KDocumentView.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KDesktop.h"
#include "platform/KDownload.h"
#include "platform/KPlatform.h"
#include "platform/KTempFiles.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/logic/KAddress.h"

namespace kv {

namespace {

// The largest document the browser reads.
constexpr qint64 kDocumentLimit = qint64(32) << 20;

// The prefix must be given in capitals, because only the start of s is converted before the
// comparison.
bool StartsUpper(const std::string& s, const char* prefix)
{
    const std::string p = prefix;
    return s.size() >= p.size() && UpperCaseLatin(s.substr(0, p.size())) == p;
}

// ok is false when the file cannot be opened or is larger than the limit; a file of exactly 32 MiB
// still passes.
QByteArray ReadDocument(const QString& osName, bool& ok)
{
    QFile f(osName);
    ok = f.open(QIODevice::ReadOnly) && f.size() <= kDocumentLimit;
    return ok ? f.read(kDocumentLimit) : QByteArray();
}

// Gives the extension in capitals with its dot, ignoring the query: "a/b.htm?v=1.2" gives ".HTM".
// A dot before the last slash belongs to a folder, so "a.b/c" gives an empty string.
std::string ExtensionOf(const std::string& address)
{
    std::string base = address.substr(0, address.find('?'));
    const size_t dot = base.rfind('.'), slash = base.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return std::string();
    return UpperCaseLatin(base.substr(dot));
}

} // namespace

TDocumentView::TDocumentView(QWidget* parent) : QObject(parent), b_(new QTextBrowser(parent))
{
    b_->setObjectName(QStringLiteral("Browser"));
    b_->setOpenExternalLinks(false);
    // Links go through the navigation handler first.
    b_->setOpenLinks(false);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    f.setBold(false);
    b_->setFont(f);
    connect(b_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Guarded([&] { LinkClicked(url); }); });
}

QWidget* TDocumentView::Widget() const { return b_; }

void TDocumentView::ShowDocument(const std::string& address, const std::string& localCopy)
{
    history_.Push(address);
    // The navigation event that follows is not recorded a second time.
    history_.SetRecording(false);
    Navigate(address, localCopy);
}

// A step goes through ShowDocument, so the handler is asked again and may cancel it like any other
// navigation.
void TDocumentView::HistoryBack(int n)
{
    const std::string a = history_.Step(-n);
    if (!a.empty()) ShowDocument(a);
}

void TDocumentView::HistoryForward(int n)
{
    const std::string a = history_.Step(n);
    if (!a.empty()) ShowDocument(a);
}

void TDocumentView::LinkClicked(const QUrl& url)
{
    // A link that is only a fragment ("#part2") scrolls within the page, without asking the
    // handler.
    if (url.scheme().isEmpty() && url.path().isEmpty() && !url.fragment().isEmpty()) {
        b_->scrollToAnchor(url.fragment());
        return;
    }
    QUrl target = url;
    // The base was set by ShowBytes: on /docs/a.htm the link "b.htm" leads to /docs/b.htm.
    if (url.isRelative()) target = b_->document()->baseUrl().resolved(url);
    Navigate(FromQt(target.isLocalFile() ? target.toLocalFile() : target.toString()), std::string());
}

void TDocumentView::Navigate(const std::string& address, const std::string& localCopy)
{
    std::string copy;
    // A cancelled navigation may still have produced a copy. The handler's copy is removed here on
    // both paths, while localCopy is left to the caller.
    if (OnBeforeNavigate && OnBeforeNavigate(address, true, copy)) {
        if (!copy.empty()) RemoveFile(OsFileName(copy));
        return;
    }
    // The caller's copy wins over the handler's. Load reads the file into memory before it
    // returns, so the removal below cannot disturb the page.
    Load(address, localCopy.empty() ? copy : localCopy);
    if (!copy.empty()) RemoveFile(OsFileName(copy));
}

void TDocumentView::Load(const std::string& address, const std::string& localCopy)
{
    if (StartsUpper(address, "MAILTO:")) {
        // The mail program of the desktop takes it.
        Desktop().StartProgram(kDesktopOpener, {ToQt(address).toStdString()}, std::string());
        return;
    }
    if (StartsUpper(address, "ABOUT:") || StartsUpper(address, "NEWS:") || StartsUpper(address, "RES:")) {
        b_->clear();
        current_ = address;
        if (OnShown) OnShown();
        return;
    }
    if (!localCopy.empty()) {
        bool ok = false;
        const QByteArray bytes = ReadDocument(QString::fromStdString(OsFileName(localCopy)), ok);
        // The base is the page's own address, not the copy's file name, so that relative links
        // lead to the site.
        if (ok) ShowBytes(address, bytes, QUrl(ToQt(address)));
        return;
    }
    if (IsWebUrl(address)) {
        // The temporary file keeps the address's extension, or gets ".htm" when there is none.
        const std::string file = NewTempFileName(ExtensionOf(address).empty() ? ".htm" : ExtensionOf(address));
        TDownloadLimits limits;
        limits.timeLimitMs = kAddressDownloadTimeMs;
        limits.maxBytes = static_cast<uint64_t>(kDocumentLimit);
        const TDownloadResult r = Downloader().Download(ToQt(address).toStdString(), OsFileName(file), limits);
        if (!r.ok) {
            Platform().ShowMessage("The page cannot be shown: " + address + " (" + r.error + ")", "");
            return;
        }
        bool ok = false;
        const QByteArray bytes = ReadDocument(QString::fromStdString(OsFileName(file)), ok);
        RemoveFile(OsFileName(file));
        if (ok) ShowBytes(address, bytes, QUrl(ToQt(address)));
        return;
    }
    std::string path = address;
    if (path.rfind("file:", 0) == 0) path = FileUrlToPath(path);
    path = path.substr(0, path.find('?'));
    const QString os = QString::fromStdString(OsFileName(path));
    const QFileInfo info(os);
    if (!info.exists() || !info.isFile()) {
        Platform().ShowMessage("File not found: \"" + path + "\"", "");
        return;
    }
    bool ok = false;
    const QByteArray bytes = ReadDocument(os, ok);
    if (!ok) {
        Platform().ShowMessage("The file cannot be shown: \"" + path + "\"", "");
        return;
    }
    ShowBytes(address, bytes, QUrl::fromLocalFile(info.absoluteFilePath()));
}

void TDocumentView::ShowBytes(const std::string& address, const QByteArray& bytes, const QUrl& base)
{
    const std::string ext = ExtensionOf(address);
    QTextDocument* doc = b_->document();
    b_->clear();
    doc->setBaseUrl(base);
    // The bytes are tried as a picture first, whatever the extension says.
    const QImage picture = QImage::fromData(bytes);
    if (!picture.isNull()) {
        // The picture is registered under the same URL that the generated page names as its
        // source, so the tag finds it in the document.
        doc->addResource(QTextDocument::ImageResource, base, picture);
        b_->setHtml(QStringLiteral("<img src=\"%1\">").arg(base.toString().toHtmlEscaped()));
    } else {
        // Without an HTML extension the first 512 bytes decide whether the text is shown as
        // markup.
        const bool html = ext == ".HTML" || ext == ".HTM" || Qt::mightBeRichText(QString::fromLatin1(bytes.left(512)));
        // The encoding declared in the page is used, or UTF-8 when none is recognised.
        auto decoder = QStringDecoder(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
        const QString text = decoder.decode(bytes);
        if (html) b_->setHtml(text);
        else b_->setPlainText(text);
    }
    doc->setBaseUrl(base);
    current_ = address;
    if (OnShown) OnShown();
}

} // namespace kv
