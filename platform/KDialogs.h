#pragma once
// The dialogs that the player asks the user through: a yes-or-no question,
// the open and save dialogs and the folder picker. Texts and paths are
// program strings (single-byte, code page of the UI language). The player
// installs the Qt implementation (platform/qt/KQtDialogs.h); tests install
// fakes. Without one, every question is answered "no" and every dialog is
// cancelled.
#include <string>

namespace kv {

struct TFileDialogRequest {
    // Alternating descriptions and patterns separated by "|":
    // "KIVREL (.kvx)|*.kvx|All files|*.*"; a pattern field may hold several
    // patterns separated by ";".
    std::string filter;
    std::string title;
    int filterIndex = 1;    // 1-based pair of the filter chosen at the start
    std::string initialDir; // folder the dialog opens in
    std::string fileName;   // initial file name
    bool save = false;      // the save dialog (asks before replacing a file)
    std::string defaultExt; // added by the save dialog to a name without one ("kvx")
};

struct TFileDialogAnswer {
    bool accepted = false;
    std::string fileName;   // the chosen path, or the name given when cancelled
    int filterIndex = 1;    // the filter pair chosen when the dialog closed
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A question with the answers yes and no; no is the default answer.
    virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
    virtual TFileDialogAnswer FileDialog(const TFileDialogRequest& request) = 0;
    // Picks a folder, starting in initialDir; folder ends with "/".
    virtual bool ChooseFolder(const std::string& initialDir, const std::string& title, std::string& folder) = 0;
};

TDialogs& Dialogs();
// Installs d (not owned); nullptr restores the default.
void SetDialogs(TDialogs* d);

} // namespace kv
