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

} // namespace kvtest
