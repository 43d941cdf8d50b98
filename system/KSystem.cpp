/*
 * Describes the system services by name and action table for installation.
 */
#include "system/KSystem.h"

#include "system/KNodes_system.h"

namespace kv {

const TSubsystem& SystemSubsystem()
{
    static const TSubsystem system{"system", &SystemActions, nullptr};
    return system;
}

} // namespace kv
