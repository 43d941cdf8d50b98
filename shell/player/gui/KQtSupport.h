#pragma once
// The Qt edge of the player: program strings to and from Qt text, the
// application object that keeps exceptions out of the event loop, the Qt
// platform services, and the dialog-answer setting of tests.
#include <QApplication>
#include <QString>

#include <string>
#include <vector>

#include "core/KContext.h"

namespace kv {

// A program string (single-byte, code page of the UI language) as Qt text.
QString ToQt(const std::string& text);
// The same in the code page of a given language (1 Russian: Windows-1251).
QString ToQtIn(const std::string& text, int language);
std::string FromQt(const QString& text);

// Dialog answers for tests and unattended runs: when set (environment
// KIVREL_AUTO_DIALOGS=1, or SetAutoDialogs), message boxes and error
// windows are not waited for; their texts go to standard error and to the
// log that tests read.
bool AutoDialogs();
void SetAutoDialogs(bool on);
std::vector<std::string>& DialogLog();
void LogDialog(const std::string& utf8);

// The application: an exception that reaches the event loop is shown in a
// message box (or logged) and dropped, never passed through Qt.
class TKivrelApplication : public QApplication {
public:
    TKivrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows what an exception says: the standard exception box of the player.
// Faults of the browser's helper libraries (a message naming "SHLWAPI.DLL" or
// "JSCRIPT.DLL", in any case) are dropped silently.
void ShowException(const std::exception* e);
bool IsDroppedException(const std::string& message);

// Message boxes and message processing through Qt.
class TQtPlatform : public TPlatform {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ProcessMessages() override;
};

// Runs f, turning any exception into the exception box: for slots.
template <class F> void Guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowException(&e);
    } catch (...) {
        ShowException(nullptr);
    }
}

} // namespace kv
