#pragma once
// The machine's memory, for statements that must refuse a block that could
// never be held rather than have the system end the program while it is
// being filled.
#include <cstdint>

namespace kv {

// The bytes of physical memory; 0 when they cannot be found out.
std::uint64_t PhysicalMemoryBytes();

} // namespace kv
