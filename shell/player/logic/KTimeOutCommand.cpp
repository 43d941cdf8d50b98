/*
 * Runs "onTimeOut" in the middle of another program's run and settles which error state survives
 * it.
 */
#include "shell/player/logic/KTimeOutCommand.h"

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/objects/KModule.h"
#include "shell/player/logic/KRunLoop.h"

namespace kv {

bool RunTimeOutCommand(TRunLoop& loop)
{
    Modl* main = MainModl();
    if (!HasCommand(main, "onTimeOut")) return false;
    TInterpreter& k = Kv();
    const TErrorState saved = k.Err;
    loop.ExecuteInModule(main, "onTimeOut", false);
    // The code counts only together with a positive ErrorPos; otherwise the interrupted program's
    // state comes back.
    const bool ends = k.Err.ErrorPos > 0 && (k.Err.ErrorCode == kErrStop || k.Err.ErrorCode >= 254);
    if (!ends) k.Err = saved;
    return true;
}

} // namespace kv
