#pragma once
// The start-up of the language that kvrun, the player and the tests share:
// the one list of the subsystems of this build, installed in its order, and
// the loading of the grammar.
#include <string>
#include <vector>

#include "core/KSubsystem.h"

namespace kv {

// Every subsystem of this build, in the order of installation (the core
// first). A new subsystem is added here and nowhere else.
const std::vector<const TSubsystem*>& Subsystems();

// Installs every subsystem of the list (each once).
void InstallSubsystems();

// InstallSubsystems, then loads the grammar file.
// False when the grammar cannot be used; the message box has been shown and
// the parse record holds the reason.
bool StartInterpreter(const std::string& grammarPath);

} // namespace kv
