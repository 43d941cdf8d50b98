#include "core/errors/KStackGuard.h"

#include <pthread.h>

#include <cstdint>

#include "core/KContext.h"

namespace kv {

namespace {

// What must stay free below the deepest frame the guard lets through: room
// for the library and system calls that a statement may still make.
constexpr uintptr_t kReserve = 512u * 1024u;

// The lowest usable address of this thread's stack (0 when unknown).
uintptr_t StackLimit()
{
    thread_local uintptr_t limit = [] {
        pthread_attr_t attr;
        uintptr_t low = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
        return low;
    }();
    return limit;
}

} // namespace

bool NativeStackLow()
{
    const uintptr_t limit = StackLimit();
    if (limit == 0) return false;
    char here;
    const uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
    return sp < limit + kReserve;
}

void CheckNativeStack(const std::string& source, int pos)
{
    if (NativeStackLow()) {
        Kv().Err.RangeLow = Kv().MaxRecursionDepth;
        RaiseError(source, pos, 102);
    }
}

} // namespace kv
