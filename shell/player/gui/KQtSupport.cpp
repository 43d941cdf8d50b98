#include "shell/player/gui/KQtSupport.h"

#include <QMessageBox>

#include "core/texts/Utils_str.h"

namespace kv {

bool IsDroppedException(const std::string& message)
{
    const std::string upper = UpperCaseLatin(message);
    return upper.find("SHLWAPI.DLL") != std::string::npos || upper.find("JSCRIPT.DLL") != std::string::npos;
}

void ShowException(const std::exception* e)
{
    if (e && IsDroppedException(e->what())) return;
    QString text = e ? QString::fromLocal8Bit(e->what()) : QStringLiteral("Unknown exception");
    if (text.isEmpty()) text = QStringLiteral("Exception");
    if (AutoDialogs()) {
        LogDialog("exception: " + text.toStdString());
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Kivrel"), text);
}

TKivrelApplication::TKivrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Only the main window ends the player: while it is hidden during a run,
    // closing the last user form or the lock window must not.
    setQuitOnLastWindowClosed(false);
}

bool TKivrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(&e);
    } catch (...) {
        ShowException(nullptr);
    }
    return false;
}

} // namespace kv
