#include "core/errors/KStackGuard.h"

#include <cstdint>

#include "core/KContext.h"
#include "platform/KProcess.h"

namespace kv {

namespace {

// What must stay free below the deepest frame the guard lets through: room
// for the library and system calls that a statement may still make.
constexpr uintptr_t kReserve = 512u * 1024u;

} // namespace

bool NativeStackLow()
{
    const uintptr_t limit = StackLowAddress();
    if (limit == 0) return false;
    char here;
    const uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
    return sp < limit + kReserve;
}

void CheckNativeStack(const std::string& source, int pos)
{
    if (NativeStackLow()) {
        Kv().Err.RangeLow = Kv().MaxRecursionDepth;
        RaiseError(source, pos, kErrRecursion);
    }
}

} // namespace kv
