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
    bool ok = true;
    int code = 0;
    long double depth = 0;
};

void* RunChain(void* arg)
{
    auto* out = static_cast<Outcome*>(arg);
    // 4000 commands, each calling the one before: no command calls itself,
    // so only the native stack can stop the chain.
    std::string text = "depth = 0; c0: depth = depth + 1 _command";
    for (int i = 1; i < 4000; ++i)
        text += "; c" + std::to_string(i) + ": depth = depth + 1; c" + std::to_string(i - 1) + " _command";
    DeclareText(text);
    if (Kv().Err.ErrorPos > 0) {
        out->code = -Kv().Err.ErrorCode;
        return nullptr;
    }
    out->ok = ExecuteText("c3999");
    out->code = Kv().Err.ErrorCode;
    out->depth = EvaluateText("depth");
    return nullptr;
}

TEST(StackGuard, DeepCallsOnASmallStackGiveError102)
{
    RecreateProject();
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t t;
    Outcome out;
    ASSERT_EQ(pthread_create(&t, &attr, &RunChain, &out), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 102);
    EXPECT_GT(out.depth, 100);
    EXPECT_LT(out.depth, 4000);
}

} // namespace
