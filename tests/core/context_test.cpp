// The interpreter context's parts and their resets, and the state parts that
// subsystems register.
#include <gtest/gtest.h>

#include "core/KContext.h"
#include "core/objects/KModule.h"

using namespace kv;

namespace {

// Checks which parts of the one interpreter context, reached through Kv(), its two resets restore.
// TCounterState is a state part that counts its own resets, so the first test can see that Reset()
// and ResetSettings() each reach it exactly once. The other two tests set fields to unusual
// values, reset, and read them back. The context is shared, so a value left behind here would be
// seen by whatever runs next.
struct TCounterState : TStatePart {
    int value = 7;
    int resets = 0;
    void Reset() override
    {
        value = 7;
        ++resets;
    }
};

TEST(Context, StatePartsAreMadeOnceAndResetWithTheContext)
{
    TInterpreter& k = Kv();
    TCounterState& s = k.State<TCounterState>();
    EXPECT_EQ(&s, &k.State<TCounterState>());
    s.value = 42;
    // Resets are counted from whatever the part already holds, so the checks do not depend on
    // resets made before this test.
    const int before = s.resets;
    k.Reset();
    EXPECT_EQ(s.value, 7);
    EXPECT_EQ(s.resets, before + 1);
    s.value = 43;
    k.ResetSettings();
    EXPECT_EQ(s.value, 7);
    EXPECT_EQ(s.resets, before + 2);
}

TEST(Context, SettingsResetLeavesTheRunAndTheFolders)
{
    TInterpreter& k = Kv();
    k.Reset();
    k.MaxRecursionDepth = 5;
    k.PumpMessages = true;
    k.ApplicationDir = "/apps/";
    k.Err.ErrorPos = 3;
    k.ParseDepth = 2;
    k.ResetSettings();
    EXPECT_EQ(k.MaxRecursionDepth, 1000);
    EXPECT_FALSE(k.PumpMessages);
    EXPECT_EQ(k.ApplicationDir, "/apps/");
    EXPECT_EQ(k.Err.ErrorPos, 3);
    EXPECT_EQ(k.ParseDepth, 2);
    // ResetSettings() keeps the folder, so it is emptied by hand; Reset() then drops the error
    // position and parse depth left above.
    k.ApplicationDir.clear();
    k.Reset();
}

TEST(Context, ResetClearsParseRunAndFileStateAndMakesMainCurrent)
{
    TInterpreter& k = Kv();
    k.Err.ErrorPos = 4;
    k.Err.ErrorCode = 16;
    k.ParseDepth = 3;
    k.ComplexNameGuard = true;
    k.InMessagePump = true;
    k.FileErrorCode = 92;
    k.FilePassword = "secret";
    k.ImportNames = {"a"};
    k.FileVersion = 2;
    k.CurrentModule = k.SystemModule;
    k.Reset();
    EXPECT_EQ(k.Err.ErrorPos, 0);
    EXPECT_EQ(k.Err.ErrorCode, 0);
    EXPECT_EQ(k.ParseDepth, 0);
    EXPECT_FALSE(k.ComplexNameGuard);
    EXPECT_FALSE(k.InMessagePump);
    EXPECT_EQ(k.FileErrorCode, 0);
    EXPECT_TRUE(k.FilePassword.empty());
    EXPECT_TRUE(k.ImportNames.empty());
    EXPECT_EQ(k.FileVersion, 0);
    EXPECT_EQ(k.CurrentModule, MainModl());
}

} // namespace
