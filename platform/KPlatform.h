#pragma once
// The services of the windowing system that the interpreter needs: message
// boxes and the processing of waiting window messages. The player installs
// its Qt implementation (platform/qt/KQtPlatform.h); without one, messages
// go to standard error and there is nothing to process.
#include <string>

namespace kv {

class TPlatform {
public:
    virtual ~TPlatform() = default;
    // A message box with single-byte text.
    virtual void ShowMessage(const std::string& text, const std::string& caption);
    // Lets the GUI process the window messages that are waiting.
    virtual void ProcessMessages() {}
};

TPlatform& Platform();
// Installs p (not owned); nullptr restores the default.
void SetPlatform(TPlatform* p);

} // namespace kv
