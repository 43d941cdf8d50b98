/*
 * Keeps a time-out as a length and a start time that Tick compares with the caller's clock, and
 * runs the command "onTimeOut". Arm and Tick must be given the same clock, since only their
 * difference counts. RunTimeOutCommand does not look at the time-out itself.
 */
#include "shell/player/logic/KTimeOut.h"

#include <cmath>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/objects/KModule.h"
#include "shell/player/logic/KRunLoop.h"

namespace kv {

void TTimeOut::SetArmed(bool on)
{
    const bool changed = armed_ != on;
    armed_ = on;
    // Called after armed_ is set, so the listener sees the new state; arming an armed time-out
    // moves its start without a call.
    if (changed && OnArmedChange) OnArmedChange(on);
}

void TTimeOut::Arm(long double seconds, long double now)
{
    seconds_ = seconds;
    start_ = now;
    SetArmed(true);
}

void TTimeOut::Disarm() { SetArmed(false); }

bool TTimeOut::Tick(long double now)
{
    if (!armed_) return false;
    const long double passed = now - start_;
    // A comparison with NaN is false: such a time-out never fires.
    if (!(passed > seconds_)) return false;
    SetArmed(false);
    return true;
}

TTimeOut& ProgramTimeOut()
{
    static TTimeOut t;
    return t;
}

bool RunTimeOutCommand(TRunLoop& loop)
{
    Modl* main = MainModl();
    if (!HasCommand(main, "onTimeOut")) return false;
    TInterpreter& k = Kv();
    const TErrorState saved = k.Err;
    loop.ExecuteInModule(main, "onTimeOut", false);
    const bool ends = k.Err.ErrorPos > 0 && (k.Err.ErrorCode == kErrStop || k.Err.ErrorCode >= 254);
    if (!ends) k.Err = saved;
    return true;
}

} // namespace kv
