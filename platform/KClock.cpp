/*
 * Reads the wall clock and a monotonic clock, and pauses the calling thread.
 */
#include "platform/KClock.h"

#include <chrono>
#include <thread>

namespace kv {

int64_t UtcMillisecondsOfDay()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    return static_cast<int64_t>(duration_cast<milliseconds>(now).count() % 86400000LL);
}

// steady_clock never steps back but has an unspecified origin, so only differences between two
// calls are meaningful.
long double SecondsClock()
{
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    return static_cast<long double>(duration_cast<microseconds>(now).count()) / 1000000.0L;
}

void SleepMilliseconds(int64_t ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace kv
