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
    Kv().Err.RangeLow = Kv().NestedCalls;
    RaiseError(source, pos, kErrRecursion);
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
