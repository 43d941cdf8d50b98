#include "shell/player/gui/KQtSupport.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/texts/Utils_str.h"

namespace kv {

QString ToQtIn(const std::string& text, int language)
{
    const std::string u = AnsiToUtf8(text, language == 1 ? CodePage::Windows1251 : CodePage::Windows1252);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

QString ToQt(const std::string& text) { return ToQtIn(text, Kv().UiLanguage); }

std::string FromQt(const QString& text)
{
    const QByteArray u = text.toUtf8();
    return Utf8ToAnsi(std::string(u.constData(), static_cast<size_t>(u.size())),
                      Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252);
}

namespace {
int gAuto = -1;
}

bool AutoDialogs()
{
    if (gAuto < 0) {
        const char* v = std::getenv("KIVREL_AUTO_DIALOGS");
        gAuto = v && std::strcmp(v, "1") == 0 ? 1 : 0;
    }
    return gAuto == 1;
}

void SetAutoDialogs(bool on) { gAuto = on ? 1 : 0; }

std::vector<std::string>& DialogLog()
{
    static std::vector<std::string> log;
    return log;
}

void LogDialog(const std::string& utf8)
{
    DialogLog().push_back(utf8);
    std::fprintf(stderr, "Kivrel: %s\n", utf8.c_str());
    std::fflush(stderr);
}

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

void TQtPlatform::ShowMessage(const std::string& text, const std::string& caption)
{
    const QString t = ToQt(text);
    const QString c = caption.empty() ? QStringLiteral("Kivrel") : ToQt(caption);
    if (AutoDialogs()) {
        LogDialog("message: " + t.toStdString());
        return;
    }
    QMessageBox::information(nullptr, c, t);
}

void TQtPlatform::ProcessMessages() { QCoreApplication::processEvents(); }

} // namespace kv
