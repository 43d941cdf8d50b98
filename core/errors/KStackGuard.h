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
// Calls of program text keep a larger reserve than the parser, so that a
// deep recursion of calls ends in the error of calls (102), not in the
// parser's "nested too deeply" of the text that the next call would parse.
inline bool NativeStackLow()
{
    uintptr_t floor = tNativeStackFloor;
    if (__builtin_expect(floor == 0, 0)) floor = NativeStackFloor();
    char here;
    return reinterpret_cast<uintptr_t>(&here) < floor;
}
inline constexpr uintptr_t kNativeStackCallMargin = 128u * 1024u;
inline bool NativeStackLowForCalls()
{
    uintptr_t floor = tNativeStackFloor;
    if (__builtin_expect(floor == 0, 0)) floor = NativeStackFloor();
    if (floor == 1) return false; // the stack's extent is unknown
    char here;
    return reinterpret_cast<uintptr_t>(&here) < floor + kNativeStackCallMargin;
}

// Error 102 at (source, pos) when the native stack runs low; the message
// names how deep the unfinished calls nest.
[[noreturn]] void RaiseStackExhausted(const std::string& source, int pos);
inline void CheckNativeStack(const std::string& source, int pos)
{
    if (__builtin_expect(NativeStackLowForCalls(), 0)) RaiseStackExhausted(source, pos);
}

// One unfinished call of program text for as long as it lives: counted in
// the calls nested in each other, and refused with error 102 when the
// native stack runs low.
// A call of a command or subprogram is returnable: return inside it ends it.
class TNestedCall {
public:
    TNestedCall(const std::string& source, int pos, bool returnable = false);
    ~TNestedCall();
    TNestedCall(const TNestedCall&) = delete;
    TNestedCall& operator=(const TNestedCall&) = delete;
private:
    bool returnable_;
};

// One more unfinished call through a call node whose unfinished calls depth
// counts: error 102 when depth is above the recursion limit
// (maxRecursionDepth), else depth goes up by one for the step's life.
class TRecursionStep {
public:
    TRecursionStep(int& depth, const std::string& source, int pos);
    ~TRecursionStep() { --depth_; }
    TRecursionStep(const TRecursionStep&) = delete;
    TRecursionStep& operator=(const TRecursionStep&) = delete;
private:
    int& depth_;
    TNestedCall call_;
};

} // namespace kv
