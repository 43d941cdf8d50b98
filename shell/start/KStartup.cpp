/*
 * Brings up the interpreter in two steps: the subsystems are installed in list order, then the
 * grammar is loaded.
 */
#include "shell/start/KStartup.h"

#include "core/parse/KNewSynt.h"
#include "graphics/KGraphics.h"
#include "library/KLibrary.h"
#include "system/KSystem.h"

namespace kv {

const std::vector<const TSubsystem*>& Subsystems()
{
    // Holds addresses, so each subsystem function must return an object that lives as long as the
    // list.
    static const std::vector<const TSubsystem*> list = {&CoreSubsystem(), &LibrarySubsystem(), &SystemSubsystem(),
                                                        &GraphicsSubsystem()};
    return list;
}

void InstallSubsystems()
{
    for (const TSubsystem* s : Subsystems()) InstallSubsystem(*s);
}

bool StartInterpreter(const std::string& grammarPath)
{
    InstallSubsystems();
    return InitGrammar(grammarPath);
}

} // namespace kv
