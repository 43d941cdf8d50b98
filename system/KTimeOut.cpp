#include "system/KTimeOut.h"

#include "core/KContext.h"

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

namespace {

// The time-out as state of the running program: an application starts
// without one.
struct TTimeOutState : TStatePart {
    TTimeOut timeOut;
    void Reset() override { timeOut.Disarm(); }
};

} // namespace

TTimeOut& ProgramTimeOut() { return Kv().State<TTimeOutState>().timeOut; }

} // namespace kv
