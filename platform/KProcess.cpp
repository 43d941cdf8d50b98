/*
 * Answers questions about the running process from glibc and the C++ library: stack limit, heap
 * use and a random seed.
 */
#include "platform/KProcess.h"

#include <malloc.h>
#include <pthread.h>

#include <chrono>
#include <random>

namespace kv {

uintptr_t StackLowAddress()
{
    // Worked out once per thread, so later calls only read the stored value.
    thread_local const uintptr_t low = [] {
        pthread_attr_t attr;
        uintptr_t address = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) address = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
        return address;
    }();
    return low;
}

uint64_t AllocatedBytes()
{
    const struct mallinfo2 m = mallinfo2();
    // Adds blocks in use from the heap and those mapped separately.
    return static_cast<uint64_t>(m.uordblks + m.hblkhd);
}

uint64_t EntropySeed()
{
    std::random_device rd;
    // Each draw supplies 32 bits, one for each half.
    uint64_t seed = (uint64_t(rd()) << 32) ^ rd();
    seed ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed;
}

} // namespace kv
