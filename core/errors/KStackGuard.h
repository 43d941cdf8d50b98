#pragma once
// A guard on the native stack: deep recursion of program text (commands
// calling each other, nested parses) must end in a language error, never in
// a crash of the process.
#include <string>

namespace kv {

// True while less than the reserve is left on the calling thread's stack.
bool NativeStackLow();

// Error 102 at (source, pos) when the native stack runs low.
void CheckNativeStack(const std::string& source, int pos);

} // namespace kv
