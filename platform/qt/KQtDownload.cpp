/*
 * Fetches one http or https address into a file, with a local event loop that makes the
 * asynchronous transfer look like a plain call. One handler writes the data as it arrives, and a
 * timer watches the clock and the stop requests. To give up, they set a flag and abort the reply;
 * the code after the loop turns the flags into one error text. The file is committed only if that
 * text is still empty.
 */
#include "platform/qt/KQtDownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include "platform/KFpuGuard.h"
#include "platform/KTempFiles.h"
#include "platform/qt/KQtPlatform.h"

namespace kv {

TQtDownloader::TQtDownloader() = default;
TQtDownloader::~TQtDownloader() = default;

namespace {

// "www.site/app.kvx" has no scheme: it is an http address.
QUrl AddressUrl(const std::string& address)
{
    QString a = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())).trimmed();
    if (a.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) a.prepend(QLatin1String("http://"));
    return QUrl(a, QUrl::TolerantMode);
}

} // namespace

TDownloadResult TQtDownloader::Download(const std::string& address, const std::string& osFile,
                                        const TDownloadLimits& limits)
{
    // The network and TLS libraries run inside the transfer.
    TFpuGuard guard;
    TDownloadResult result;
    const QUrl url = AddressUrl(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = "not an http or https address: " + address;
        return result;
    }
    // Opened before the request is made, so a file that cannot be created causes no network
    // traffic.
    TExclusiveFile file(osFile);
    if (!file.IsOpen()) {
        result.error = "cannot create the file " + osFile;
        return result;
    }
    if (!nam_) nam_ = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(url);
    // Redirections are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(8);
    // The QPointer becomes null if the reply is destroyed while the loop runs; the timer and the
    // code after the loop test for that.
    QPointer<QNetworkReply> reply = nam_->get(request);

    QEventLoop loop;
    bool tooLarge = false, writeFailed = false, stopped = false, timedOut = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        // Tested before writing, so a chunk that would pass the limit is refused whole: with
        // maxBytes 100 and 90 written, a chunk of 20 adds nothing.
        if (file.Written() + static_cast<uint64_t>(chunk.size()) > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (!file.Write(chunk.constData(), static_cast<uint64_t>(chunk.size()))) {
            writeFailed = true;
            reply->abort();
        }
    });
    // abort() also makes the reply emit finished, so early stops leave the loop by this same way.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    QTimer tick;
    // Polling notices a time-out or a stop even when no data arrives.
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!reply || reply->isFinished()) return;
        // The limit covers the whole transfer, not the pause between two chunks.
        if (clock.elapsed() >= limits.timeLimitMs) {
            timedOut = true;
            reply->abort();
            return;
        }
        if ((StopRequested && StopRequested()) || (progress && progress->wasCanceled())) {
            stopped = true;
            reply->abort();
            return;
        }
        if (!progress && !AutoDialogs() && clock.elapsed() >= ProgressDelayMs) {
            // With minimum and maximum both 0, Qt shows a busy bar instead of a percentage.
            progress = std::make_unique<QProgressDialog>(url.toDisplayString(), QCoreApplication::translate("Kivrel", "Stop"), 0, 0);
            progress->setWindowTitle(QStringLiteral("Kivrel"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
    });
    tick.start();
    // A reply that has already finished would not emit finished again, and the loop would have
    // nothing to end it.
    if (!reply->isFinished()) loop.exec();
    tick.stop();
    progress.reset();

    if (reply) {
        // What is still buffered after the last readyRead.
        if (!tooLarge && !writeFailed && !stopped && !timedOut && reply->bytesAvailable() > 0) {
            const QByteArray rest = reply->readAll();
            if (file.Written() + static_cast<uint64_t>(rest.size()) > limits.maxBytes) tooLarge = true;
            else if (!file.Write(rest.constData(), static_cast<uint64_t>(rest.size()))) writeFailed = true;
        }
        // Without an HTTP answer the attribute is empty and status is 0, which passes the test for
        // 400 below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        reply->deleteLater();
        result.timedOut = timedOut;
        result.stopped = stopped;
        // Our own reasons come first because abort() leaves a cancellation error in the reply,
        // which would otherwise hide why the transfer ended.
        if (timedOut) result.error = "the download took too long";
        else if (stopped) result.error = "the download was stopped";
        else if (tooLarge) result.error = "the answer is too large";
        else if (writeFailed) result.error = "the file could not be written";
        else if (error != QNetworkReply::NoError) result.error = errorText.toStdString();
        else if (status >= 400) result.error = "the server answered " + std::to_string(status);
    } else {
        result.error = "the download was lost";
    }
    if (result.error.empty()) {
        if (!file.Commit()) {
            result.error = "the file could not be written";
            return result;
        }
        result.ok = true;
        result.bytes = file.Written();
    }
    return result;
}

} // namespace kv
