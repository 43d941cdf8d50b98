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
    // The edges of the desktop's work area (the part that the task bar and
    // docked windows leave free), right and bottom inclusive, in screen
    // pixels; without a windowing system the virtual screen of 1024 x 768.
    virtual void WorkAreaEdges(int& left, int& top, int& right, int& bottom);
    // The size of the whole screen in pixels; without a windowing system
    // the virtual screen of 1024 x 768.
    virtual void ScreenSize(int& width, int& height);
};

TPlatform& Platform();
// Installs p (not owned); nullptr restores the default.
void SetPlatform(TPlatform* p);

} // namespace kv
