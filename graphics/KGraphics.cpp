#include "graphics/KGraphics.h"

#include "graphics/KPcx.h"

namespace kv {

namespace {

TActionTable GraphicsActions() { return {}; }

} // namespace

const TSubsystem& GraphicsSubsystem()
{
    static const TSubsystem graphics{"graphics", &GraphicsActions, &RegisterPcxPictureFormat};
    return graphics;
}

} // namespace kv
