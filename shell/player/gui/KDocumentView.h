#pragma once
// Where the main window shows pages and documents: a text browser standing
// in for the web browser, with the history of the addresses shown. Every
// navigation, the ones the player starts and the links the user follows,
// first goes through the navigation handler (the main window's), which may
// cancel it or hand over a downloaded copy of the page to show. Web pages
// are downloaded through the installed downloader, with its time limit; a
// local page that does not exist is reported in a message box.
#include <QObject>

#include <functional>
#include <string>

#include "shell/player/logic/KNavigator.h"

class QTextBrowser;
class QUrl;
class QWidget;

namespace kv {

class TDocumentView : public QObject {
    Q_OBJECT
public:
    explicit TDocumentView(QWidget* parent);
    QWidget* Widget() const;
    QTextBrowser* Browser() const { return b_; }

    // The navigation handler: (address, top-level frame, out local copy) ->
    // cancel. Without one every navigation goes on.
    std::function<bool(const std::string& address, bool topLevel, std::string& localCopy)> OnBeforeNavigate;
    // Called when a document was put into the browser (the main window then
    // shows the browser in place of the graph).
    std::function<void()> OnShown;

    // Records the address in the history, then navigates to it without
    // recording it a second time; localCopy (deleted by the caller) is shown
    // in place of loading the address.
    void ShowDocument(const std::string& address, const std::string& localCopy = {});
    // n steps back or forward through the history (nothing beyond its ends).
    void HistoryBack(int n);
    void HistoryForward(int n);
    void AddToHistory(const std::string& address) { history_.Push(address); }
    void SetHistoryRecording(bool on) { history_.SetRecording(on); }
    const TPageHistory& History() const { return history_; }
    // The address of the document shown, empty before the first.
    const std::string& CurrentAddress() const { return current_; }

private:
    // The browser's navigation: the handler first, then the document.
    void Navigate(const std::string& address, const std::string& localCopy);
    void Load(const std::string& address, const std::string& localCopy);
    void ShowBytes(const std::string& address, const QByteArray& bytes, const QUrl& base);
    void LinkClicked(const QUrl& url);

    QTextBrowser* b_;
    TPageHistory history_;
    std::string current_;
};

} // namespace kv
