#pragma once
// The Qt edge of the player: the application object that keeps exceptions
// out of the event loop, and the exception box. The Qt platform services and
// the conversions of program strings are in platform/qt/KQtPlatform.h.
#include <QApplication>
#include <QString>

#include <exception>
#include <string>

#include "platform/qt/KQtPlatform.h"

namespace kv {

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
