#pragma once
// What the interpreter needs to know of its own process: the room left on
// the native stack, the memory it has allocated, and seeds for generators.
#include <cstdint>

namespace kv {

// The lowest usable address of the calling thread's stack; 0 when the
// system does not tell it.
uintptr_t StackLowAddress();

// The bytes that the C allocator has handed out and not taken back.
uint64_t AllocatedBytes();

// 64 unpredictable bits (the system's entropy source mixed with the clock).
uint64_t EntropySeed();

} // namespace kv
