#pragma once
// The file dialogs of the graph windows ("Save image as", "Load image"):
// Qt's file dialog with the filters written as "description|patterns|...".
// While dialogs are answered automatically (tests, unattended runs) the
// dialog is not shown: an installed answer decides, else it is cancelled.
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kv {

struct TGraphFileRequest {
    std::string filter;     // "Bitmap files|*.bmp|All files|*.*"
    std::string title;      // program string
    std::string fileName;   // initial name
    std::string defaultExt; // added to a name without one (save dialogs)
    bool save = false;      // asks before replacing a file
    int filterIndex = 1;
};

// The chosen path as a program string, or none when cancelled.
std::optional<std::string> AskGraphFile(QWidget* parent, const TGraphFileRequest& request);

using TGraphFileAnswer = std::function<std::optional<std::string>(const TGraphFileRequest&)>;
// Answers the dialogs instead of the user (empty: the dialog is shown, or
// cancelled while dialogs are answered automatically).
void SetGraphFileAnswer(TGraphFileAnswer answer);

// The filter in Qt's form: "Bitmap files (*.bmp);;All files (*.*)".
std::string QtFileFilter(const std::string& filter);

} // namespace kv
