#pragma once
// The dialogs of platform/KDialogs.h on Qt. While dialogs are answered
// automatically (AutoDialogs(): tests and unattended runs) nothing waits for
// the user: each dialog is written to the dialog log, file dialogs are
// cancelled, and a question gets the answer of the setting
// "Dialogs/AutoAnswer" (yes or no; no when it is not set).
#include <QString>

#include "platform/KDialogs.h"

namespace kv {

class TQtDialogs : public TDialogs {
public:
    bool Confirm(const std::string& text, const std::string& caption) override;
    TFileDialogAnswer FileDialog(const TFileDialogRequest& request) override;
    bool ChooseFolder(const std::string& initialDir, const std::string& title, std::string& folder) override;
};

// A filter of alternating descriptions and patterns ("Text|*.txt;*.log|All
// files|*.*") as Qt's name filters ("Text (*.txt *.log)", "All files (*.*)").
QStringList QtNameFilters(const std::string& filter);

} // namespace kv
