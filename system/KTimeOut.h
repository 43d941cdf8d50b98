#pragma once
// The time-out of a program: armed by the language's time-out command with
// a length in seconds, watched by the player's timer, it runs the main
// module's command "onTimeOut" once when the time is out. The clock is
// passed in, so that the watch can be tested with a fake one.
#include <functional>

namespace kv {

class TTimeOut {
public:
    // Arms the time-out: it is out once more than seconds have passed since
    // now (a length of 0 is out at the first tick after arming).
    void Arm(long double seconds, long double now);
    void Disarm();
    bool Armed() const { return armed_; }
    // The watcher's tick: true, once per arming, when the time is out (the
    // time-out is disarmed then). A NaN length or clock never fires.
    bool Tick(long double now);
    long double Seconds() const { return seconds_; }
    long double Start() const { return start_; }
    // Told when the time-out is armed (true) or disarmed (false): the
    // player's timer runs only while it is armed.
    std::function<void(bool armed)> OnArmedChange;

private:
    void SetArmed(bool on);
    bool armed_ = false;
    long double seconds_ = 0.0L, start_ = 0.0L;
};

// The time-out of the running program (disarmed with the context's reset
// and before each application).
TTimeOut& ProgramTimeOut();

} // namespace kv
