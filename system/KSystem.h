#pragma once
// The system services as a subsystem: so far the time-out, the command-line
// parameters and the application's folder.
#include "core/KSubsystem.h"

namespace kv {

const TSubsystem& SystemSubsystem();

} // namespace kv
