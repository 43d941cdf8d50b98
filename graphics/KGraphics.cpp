#include "graphics/KGraphics.h"

#include "graphics/KNodes_Plot.h"
#include "graphics/KPcx.h"

namespace kv {

namespace {

TActionTable GraphicsActions()
{
    TActionTable all;
    AppendActions(all, PlotActions());
    return all;
}

} // namespace

const TSubsystem& GraphicsSubsystem()
{
    static const TSubsystem graphics{"graphics", &GraphicsActions, &RegisterPcxPictureFormat};
    return graphics;
}

} // namespace kv
