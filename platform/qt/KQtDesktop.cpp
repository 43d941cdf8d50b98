/*
 * Launches a program detached from this process and reports only whether it could be started. An
 * empty program name fails at once; all strings are read as UTF-8, not in the UI code page.
 */
#include "platform/qt/KQtDesktop.h"

#include <QProcess>
#include <QStringList>

namespace kv {

bool TQtDesktop::StartProgram(const std::string& osProgram, const std::vector<std::string>& arguments,
                              const std::string& osFolder)
{
    if (osProgram.empty()) return false;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    return QProcess::startDetached(QString::fromUtf8(osProgram.data(), static_cast<qsizetype>(osProgram.size())), args,
                                   QString::fromUtf8(osFolder.data(), static_cast<qsizetype>(osFolder.size())));
}

} // namespace kv
