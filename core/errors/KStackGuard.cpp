#include "core/errors/KStackGuard.h"

#include <cstdint>

#include "core/KContext.h"
#include "platform/KProcess.h"

namespace kv {

namespace {

// What must stay free below the deepest frame the guard lets through: room
// for the library and system calls that a statement may still make.
constexpr uintptr_t kReserve = 512u * 1024u;
constexpr uintptr_t kCallReserve = kReserve + 128u * 1024u;

[[gnu::noinline]] bool StackLow(uintptr_t reserve)
{
    const uintptr_t limit = StackLowAddress();
    if (limit == 0) return false;
    char here;
    const uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
    return sp < limit + reserve;
}

} // namespace

bool NativeStackLow() { return StackLow(kReserve); }

bool NativeStackLowForCalls() { return StackLow(kCallReserve); }

void CheckNativeStack(const std::string& source, int pos)
{
    if (NativeStackLowForCalls()) {
        Kv().Err.RangeLow = Kv().NestedCalls;
        RaiseError(source, pos, kErrRecursion);
    }
}

TNestedCall::TNestedCall(const std::string& source, int pos, bool returnable) : returnable_(returnable)
{
    CheckNativeStack(source, pos);
    ++Kv().NestedCalls;
    if (returnable_) ++Kv().ReturnableCalls;
}

TNestedCall::~TNestedCall()
{
    --Kv().NestedCalls;
    if (returnable_) --Kv().ReturnableCalls;
}

namespace {

int Checked(int& depth, const std::string& source, int pos)
{
    TInterpreter& kv = Kv();
    if (depth > kv.MaxRecursionDepth) {
        kv.Err.RangeLow = kv.MaxRecursionDepth;
        RaiseError(source, pos, kErrRecursion);
    }
    return depth;
}

} // namespace

TRecursionStep::TRecursionStep(int& depth, const std::string& source, int pos)
    : depth_((Checked(depth, source, pos), depth)), call_(source, pos)
{
    ++depth_;
}

} // namespace kv
