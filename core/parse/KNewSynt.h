#pragma once
// Start-up of the language: registration of the grammar's vocabulary and the
// loading of the compiled grammar.
#include <string>
#include <vector>

#include "core/parse/ParsMain.h"

namespace kv {

// The routine of an action name: the one an installed subsystem builds
// (core/KSubsystem.h), else a stand-in that fails the parse with "... is not
// available"; nullptr for a name that is not in the vocabulary.
NodeFactory ActionRoutine(const std::string& name);

// Installs the core's subsystem (when no one did), then registers every start
// symbol and every grammar action, in the order of the vocabulary (start
// symbols first).
void RegisterGrammarNames();

// The folder of the running application: the folder of the first
// command-line argument that is neither a switch ("-Q" ...) nor an address
// ("http://..."), else the player's own folder (ending in a separator).
// CurrentFolder becomes the same.
void SetApplicationDir(const std::vector<std::string>& args);

// Registers the names, loads grammarPath and empties the registry. Returns
// false when the grammar cannot be used; the message box has been shown then.
bool InitGrammar(const std::string& grammarPath);

} // namespace kv
