#include "core/errors/KStackGuard.h"

#include "core/KContext.h"
#include "platform/KProcess.h"

namespace kv {

namespace {

// What must stay free below the deepest frame the guard lets through: room
// for the library and system calls that a statement may still make.
constexpr uintptr_t kReserve = 512u * 1024u;

} // namespace

constinit thread_local uintptr_t tNativeStackFloor = 0;

uintptr_t NativeStackFloor()
{
    const uintptr_t limit = StackLowAddress();
    tNativeStackFloor = limit == 0 ? 1 : limit + kReserve;
    return tNativeStackFloor;
}

void RaiseStackExhausted(const std::string& source, int pos)
{
    Kv().Err.RangeLow = Kv().MaxRecursionDepth;
    RaiseError(source, pos, kErrRecursion);
}

} // namespace kv
