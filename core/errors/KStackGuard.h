#pragma once
// A guard on the native stack: deep recursion of program text (commands
// calling each other, nested parses) must end in a language error, never in
// a crash of the process.
#include <cstdint>
#include <string>

namespace kv {

// The lowest stack address the guard lets a frame reach on this thread
// (the stack's low end plus the reserve); 0 until it is first needed, 1
// where the stack's extent is unknown.
extern constinit thread_local uintptr_t tNativeStackFloor;
uintptr_t NativeStackFloor();

// True while less than the reserve is left on the calling thread's stack.
inline bool NativeStackLow()
{
    uintptr_t floor = tNativeStackFloor;
    if (__builtin_expect(floor == 0, 0)) floor = NativeStackFloor();
    char here;
    return reinterpret_cast<uintptr_t>(&here) < floor;
}

// Error 102 at (source, pos) when the native stack runs low.
[[noreturn]] void RaiseStackExhausted(const std::string& source, int pos);
inline void CheckNativeStack(const std::string& source, int pos)
{
    if (__builtin_expect(NativeStackLow(), 0)) RaiseStackExhausted(source, pos);
}

} // namespace kv
