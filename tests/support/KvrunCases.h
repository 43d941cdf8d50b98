#pragma once
// Test support: tables of kvrun runs with the output, error text and status
// each must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace kvtest {

struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

inline void Check(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        auto r = RunProgram(KV_KVRUN, c.args);
        std::string what;
        for (const auto& a : c.args) what += " " + a;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.status, c.status) << what;
    }
}

// A recursion that only the native stack stops: error 102 whose message
// names how deep the calls nested then (a number that depends on the build:
// above 1000, below the limit of 10^8 that the run sets). Where the stack
// ran low depends on the build too.
inline void CheckStoppedByStack(const std::vector<std::string>& args)
{
    auto r = RunProgram(KV_KVRUN, args);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.rfind("error 102 at ", 0), 0u) << r.err;
    const std::string head = "Function or command is called through itself more then  ";
    const size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    const long depth = std::stol(r.err.substr(at + head.size()));
    EXPECT_GT(depth, 1000) << r.err;
    EXPECT_LT(depth, 100000000) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find(" times")), " times\n") << r.err;
}

} // namespace kvtest
