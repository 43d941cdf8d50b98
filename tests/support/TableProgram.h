#pragma once
// Test support: tables of the main module and program text run against
// them, for the tests of the table built-ins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"

namespace kvtest {

inline kv::Tabl& TableNamed(const std::string& name)
{
    return *dynamic_cast<kv::Tabl*>(kv::MainModl()->FindByName(name));
}

// The table becomes one-dimensional with these values on [x0, x1], first
// index 1.
inline void FillTable(const std::string& name, const std::vector<long double>& values, long double x0, long double x1)
{
    kv::Tabl& t = TableNamed(name);
    ASSERT_TRUE(t.SetGrid(static_cast<int32_t>(values.size()), 1, x0, x1));
    t.Values() = values;
}

// The code of the error that statements end with, 0 when none.
inline int RunCode(const std::string& text)
{
    kv::Kv().Err.ErrorPos = 0;
    if (kv::ExecuteText(text)) return 0;
    return kv::Kv().Err.ErrorCode;
}

// The value of an expression that must not fail.
inline long double EvalValue(const std::string& text)
{
    kv::Kv().Err.ErrorPos = 0;
    const long double v = kv::EvaluateText(text);
    EXPECT_EQ(kv::Kv().Err.ErrorPos, 0) << text << ": error " << kv::Kv().Err.ErrorCode;
    return v;
}

// The code and position of the error an expression ends with (0, 0: none).
inline std::pair<int, int> EvalError(const std::string& text)
{
    kv::Kv().Err.ErrorPos = 0;
    (void)kv::EvaluateText(text);
    return {kv::Kv().Err.ErrorPos > 0 ? kv::Kv().Err.ErrorCode : 0, kv::Kv().Err.ErrorPos};
}

} // namespace kvtest
