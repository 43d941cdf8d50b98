#pragma once
// Starting programs. A program starts with an argument vector, never through
// a shell, detached from the player. The player installs the Qt
// implementation (platform/qt/KQtDesktop.h); tests install fakes. Without
// one, nothing starts.
#include <string>
#include <vector>

namespace kv {

class TDesktop {
public:
    virtual ~TDesktop() = default;
    // Starts osProgram (a path, or a name looked up in PATH) with the
    // arguments in the folder osFolder (the player's own when empty). False
    // when it could not be started.
    virtual bool StartProgram(const std::string& osProgram, const std::vector<std::string>& arguments,
                              const std::string& osFolder) = 0;
};

TDesktop& Desktop();
// Installs d (not owned); nullptr restores the default.
void SetDesktop(TDesktop* d);

// The program that opens a document with the program the user's desktop
// associates with its kind.
inline constexpr const char* kDesktopOpener = "xdg-open";

} // namespace kv
