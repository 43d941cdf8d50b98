#pragma once
// The player's side of a program's time-out: running the command
// "onTimeOut" when the time is out (the time-out itself: system/KTimeOut.h).
#include "system/KTimeOut.h"

namespace kv {

class TRunLoop;

// Runs the main module's command "onTimeOut", when it has one, in the main
// module through the run loop (its errors are shown in the error window).
// The interrupted program's error state is saved before and restored
// afterwards, unless the command asked to stop or quit: that request stays
// pending, so that the program ends. Returns whether the command ran.
bool RunTimeOutCommand(TRunLoop& loop);

} // namespace kv
