#include "system/KTimeOut.h"

namespace kv {

void TTimeOut::SetArmed(bool on)
{
    const bool changed = armed_ != on;
    armed_ = on;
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

} // namespace kv
