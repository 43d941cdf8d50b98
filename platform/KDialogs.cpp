/*
 * Keeps the current dialog service behind one pointer, with a default object that answers no until
 * SetDialogs installs another.
 */
#include "platform/KDialogs.h"

namespace kv {

namespace {

class TNoDialogs : public TDialogs {
public:
    bool Confirm(const std::string&, const std::string&) override { return false; }
    TFileDialogAnswer FileDialog(const TFileDialogRequest& r) override
    {
        TFileDialogAnswer a;
        // Echoing the request means a caller that copies the answer back changes nothing after a
        // cancel.
        a.fileName = r.fileName;
        a.filterIndex = r.filterIndex;
        return a;
    }
    bool ChooseFolder(const std::string&, const std::string&, std::string&) override { return false; }
};

TNoDialogs gNone;
TDialogs* gDialogs = &gNone;

} // namespace

TDialogs& Dialogs() { return *gDialogs; }
void SetDialogs(TDialogs* d) { gDialogs = d ? d : &gNone; }

} // namespace kv
