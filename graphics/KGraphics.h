#pragma once
// The graphics as a subsystem of the start-up list (shell/start/KStartup.h):
// its start-up teaches the picture loader the PCX format. The plot, figure
// and axes commands join its action table as they are built.
#include "core/KSubsystem.h"

namespace kv {

const TSubsystem& GraphicsSubsystem();

} // namespace kv
