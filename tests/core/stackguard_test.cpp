// Deep calls of program text end in error 102, never in a crash: the guard
// on the native stack stops them before the stack runs out.
#include <gtest/gtest.h>

#include <pthread.h>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"

using namespace kv;

namespace {

struct Outcome {
    const char* start = "";
    bool ok = true;
    int code = 0;
    long double depth = 0;
    long double nested = 0;
};

void* RunChain(void* arg)
{
    auto* out = static_cast<Outcome*>(arg);
    // With the recursion limit at its largest, only the native stack can stop
    // a command that calls itself, however small the frames of the build
    // are; so can it a chain of commands of which none calls itself.
    std::string text = "depth = 0; deeper: depth = depth + 1; deeper _command; c0: depth = depth + 1 _command";
    for (int i = 1; i < 4000; ++i)
        text += "; c" + std::to_string(i) + ": depth = depth + 1; c" + std::to_string(i - 1) + " _command";
    DeclareText(text);
    if (Kv().Err.ErrorPos > 0) {
        out->code = -Kv().Err.ErrorCode;
        return nullptr;
    }
    Kv().MaxRecursionDepth = 2147483647;
    out->ok = ExecuteText(out->start);
    out->code = Kv().Err.ErrorCode;
    out->nested = Kv().Err.RangeLow;
    out->depth = EvaluateText("depth");
    return nullptr;
}

Outcome RunOnSmallStack(const char* start, size_t stackBytes)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t t;
    Outcome out;
    out.start = start;
    EXPECT_EQ(pthread_create(&t, &attr, &RunChain, &out), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    return out;
}

TEST(StackGuard, DeepCallsOnASmallStackGiveError102)
{
    RecreateProject();
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    // Recursion until the stack runs low: the message names how deep the
    // calls nested, not the recursion limit.
    Outcome self = RunOnSmallStack("deeper", 1024 * 1024);
    EXPECT_FALSE(self.ok);
    EXPECT_EQ(self.code, 102);
    EXPECT_GT(self.depth, 100);
    EXPECT_EQ(self.nested, self.depth);
    // A chain of different commands on a smaller stack stops before its end.
    RecreateProject();
    Outcome chain = RunOnSmallStack("c3999", 640 * 1024 + 64 * 1024);
    EXPECT_FALSE(chain.ok);
    EXPECT_EQ(chain.code, 102);
    EXPECT_GT(chain.depth, 10);
    EXPECT_LT(chain.depth, 4000);
}

} // namespace
