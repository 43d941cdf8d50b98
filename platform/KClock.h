#pragma once
// Time: the universal time of day and waiting.
#include <cstdint>

namespace kv {

// Milliseconds since midnight, universal time (0 .. 86399999).
int64_t UtcMillisecondsOfDay();

// Seconds on a steady clock that only moves forwards (its origin is
// arbitrary), with millisecond resolution or better: the clock of the
// stopwatch and the time-out.
long double SecondsClock();

// Blocks the calling thread for ms milliseconds (nothing for ms <= 0).
void SleepMilliseconds(int64_t ms);

} // namespace kv
