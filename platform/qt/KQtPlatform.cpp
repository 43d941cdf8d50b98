/*
 * Converts program strings to and from Qt and supplies messages, event handling and screen
 * measures. ToQt and FromQt look up the UI language on each call, so a text survives the round
 * trip only if the language stays the same in between. The automatic dialog mode and the dialog
 * log are state of the whole process.
 */
#include "platform/qt/KQtPlatform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/KContext.h"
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
// -1 means undecided: the first AutoDialogs() call then reads the environment and stores 0 or 1.
// An earlier SetAutoDialogs() call wins, as the variable is then not read.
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

void TQtPlatform::ScreenSize(int& width, int& height)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen the base class supplies the values.
    if (!s) {
        TPlatform::ScreenSize(width, height);
        return;
    }
    width = s->geometry().width();
    height = s->geometry().height();
}

void TQtPlatform::WorkAreaEdges(int& left, int& top, int& right, int& bottom)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) {
        TPlatform::WorkAreaEdges(left, top, right, bottom);
        return;
    }
    const QRect r = s->availableGeometry();
    left = r.left();
    top = r.top();
    // QRect::right() is left + width - 1, and bottom() works alike: an area 1920 wide starting at
    // 0 gives 1919, the last pixel inside.
    right = r.right();
    bottom = r.bottom();
}

} // namespace kv
