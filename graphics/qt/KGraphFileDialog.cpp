/*
 * Gets a file name in one of three ways, tried in order: an installed answer function, a logged
 * cancel while dialogs are automatic, or Qt's own file dialog. Only the last way needs the
 * request's filter, which is first rewritten into Qt's form. The answer function sits in one slot
 * for the whole process, so it stays in force until another or an empty one replaces it.
 */
#include "graphics/qt/KGraphFileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <vector>

#include "platform/KFpuGuard.h"
#include "platform/qt/KQtPlatform.h"

namespace kv {

namespace {

TGraphFileAnswer& Answer()
{
    static TGraphFileAnswer a;
    return a;
}

// The text after the last separator is added as well: "a|" gives "a" and "", and an empty string
// gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

} // namespace

void SetGraphFileAnswer(TGraphFileAnswer answer) { Answer() = std::move(answer); }

std::string QtFileFilter(const std::string& filter)
{
    const std::vector<std::string> parts = Split(filter, '|');
    std::string out;
    // Parts are taken in pairs, so a last description without patterns is dropped.
    // "Pictures|*.bmp;*.png" becomes "Pictures (*.bmp *.png)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i];
        // A description that shows its patterns already keeps them.
        if (parts[i].find('(') == std::string::npos) out += " (" + patterns + ")";
    }
    return out;
}

std::optional<std::string> AskGraphFile(QWidget* parent, const TGraphFileRequest& request)
{
    if (Answer()) return Answer()(request);
    if (AutoDialogs()) {
        LogDialog(std::string(request.save ? "save dialog: " : "open dialog: ") + ToQt(request.title).toStdString());
        return std::nullopt;
    }
    TFpuGuard guard;
    QFileDialog d(parent, ToQt(request.title));
    d.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = ToQt(QtFileFilter(request.filter)).split(QStringLiteral(";;"));
    d.setNameFilters(filters);
    // The index counts from 1, so 1 selects filters[0]; an index outside the list leaves Qt's own
    // choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        d.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.defaultExt.empty()) d.setDefaultSuffix(ToQt(request.defaultExt));
    if (!request.fileName.empty()) d.selectFile(ToQt(request.fileName));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return FromQt(d.selectedFiles().front());
}

} // namespace kv
