/*
 * Puts questions, file choices and folder choices to the user in modal Qt windows. Each dialog
 * method tests AutoDialogs() before it builds a window, and in that mode logs the request and
 * returns at once. Program strings go in through ToQt and chosen paths come back through FromQt,
 * so both follow the current UI language.
 */
#include "platform/qt/KQtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/KSettings.h"
#include "platform/qt/KQtPlatform.h"

namespace kv {

QStringList QtNameFilters(const std::string& filter)
{
    const QStringList fields = ToQt(filter).split(QLatin1Char('|'));
    QStringList out;
    // Fields are taken in pairs, so a last description without a pattern is dropped:
    // "Text|*.txt|All" gives only "Text (*.txt)". An empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QStringList patterns = fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << fields[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    return out;
}

bool TQtDialogs::Confirm(const std::string& text, const std::string& caption)
{
    if (AutoDialogs()) {
        const bool yes = SettingFlag("Dialogs/AutoAnswer", false);
        LogDialog("question: " + ToQt(text).toStdString() + (yes ? " -> yes" : " -> no"));
        return yes;
    }
    const QMessageBox::StandardButton b =
        QMessageBox::question(QApplication::activeWindow(), caption.empty() ? QStringLiteral("Kivrel") : ToQt(caption),
                              ToQt(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return b == QMessageBox::Yes;
}

TFileDialogAnswer TQtDialogs::FileDialog(const TFileDialogRequest& r)
{
    TFileDialogAnswer a;
    a.fileName = r.fileName;
    a.filterIndex = r.filterIndex;
    if (AutoDialogs()) {
        LogDialog(std::string(r.save ? "save dialog: " : "open dialog: ") + ToQt(r.title).toStdString());
        return a;
    }
    QFileDialog d(QApplication::activeWindow(), ToQt(r.title), ToQt(r.initialDir));
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // filterIndex counts from 1: the value 2 selects filters[1]. A value outside the list
        // leaves the dialog's own selection.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) d.selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExt.empty()) d.setDefaultSuffix(ToQt(r.defaultExt));
    if (!r.fileName.empty()) d.selectFile(ToQt(r.fileName));
    a.accepted = d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty();
    if (a.accepted) a.fileName = FromQt(d.selectedFiles().first());
    // This runs after a cancel too, so filterIndex can change while fileName keeps the requested
    // name.
    const qsizetype chosen = filters.indexOf(d.selectedNameFilter());
    if (chosen >= 0) a.filterIndex = static_cast<int>(chosen) + 1;
    return a;
}

bool TQtDialogs::ChooseFolder(const std::string& initialDir, const std::string& title, std::string& folder)
{
    if (AutoDialogs()) {
        LogDialog("folder dialog: " + ToQt(title).toStdString());
        return false;
    }
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), ToQt(title), ToQt(initialDir));
    if (chosen.isEmpty()) return false;
    folder = FromQt(chosen);
    // The result ends in a separator: "/home/a" becomes "/home/a/", while "/" stays as it is.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return true;
}

} // namespace kv
