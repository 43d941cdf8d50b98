#pragma once
// The parts of the system as the start-up sees them. Each subsystem (the
// core, the standard library, graphics, ...) describes itself once, in one
// TSubsystem: the grammar actions it builds and what it installs before a
// grammar is loaded (stream records, slot kinds, hooks). Its run-time state
// lives in the interpreter context as a state part (TStatePart of
// core/KContext.h), reset with the context. A program installs the list of
// its subsystems (shell/start/KStartup.h: the one list that kvrun, the player
// and the tests use); InitGrammar then gives every action name of the
// vocabulary the routine of the subsystem that builds it, and a stand-in that
// reports "not available" to the names that no installed subsystem builds.
#include <string>
#include <vector>

#include "core/parse/ParsMain.h"

namespace kv {

// A grammar action that a subsystem builds: its vocabulary name and routine.
struct TActionEntry {
    const char* name;
    NodeFactory routine;
};
using TActionTable = std::vector<TActionEntry>;

struct TSubsystem {
    const char* name;
    // Every action that the subsystem builds.
    TActionTable (*actions)() = nullptr;
    // Once per process, before the first grammar is loaded.
    void (*install)() = nullptr;
};

// The interpreter core: literals, expressions, declarations, modules,
// records, enumerations, commands, subprograms and control flow.
const TSubsystem& CoreSubsystem();

// Installs a subsystem: its install step runs and its actions join those
// that InitGrammar registers. Installing one again does nothing. Of two
// subsystems that build an action of one name, the one installed first
// keeps it.
void InstallSubsystem(const TSubsystem& s);
bool IsInstalled(const TSubsystem& s);
// The routine that an installed subsystem builds under name, or nullptr.
NodeFactory InstalledAction(const std::string& name);
// Appends the entries of more to table (a subsystem joins its units' tables).
void AppendActions(TActionTable& table, const TActionTable& more);

} // namespace kv
