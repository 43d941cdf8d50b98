#pragma once
// Test support: program text run through the real grammar against the
// graph that graph commands address (without a window, the run's own), with
// a fresh project and application for every test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "graphics/KNodes_Figure.h"
#include "graphics/KivrelGraph.h"
#include "shell/start/KStartup.h"

namespace kvtest {

using namespace kv;

class GraphProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn")); }
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        ASSERT_EQ(CurrentGraph(), nullptr);
        Declare("gpValue = 0; gpText = ''");
    }

    static void Declare(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        DeclareText(text);
        EXPECT_EQ(Kv().Err.ErrorPos, 0) << text << ": error " << Kv().Err.ErrorCode;
    }
    static void Run(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        EXPECT_TRUE(ExecuteText(text)) << text << ": error " << Kv().Err.ErrorCode;
    }
    // The error code a text ends with.
    static int Fail(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        EXPECT_FALSE(ExecuteText(text)) << text;
        return Kv().Err.ErrorCode;
    }
    static TModlObj* Find(const std::string& name)
    {
        std::vector<TModlObj*> undefined;
        return Kv().CurrentModule->FindAllByName(name, undefined);
    }
    // The value of a numeric or a string expression.
    static long double Value(const std::string& expr)
    {
        Run("gpValue = " + expr);
        auto* v = dynamic_cast<Varr*>(Find("gpValue"));
        return v ? v->value : std::nanl("");
    }
    static std::string Text(const std::string& expr)
    {
        Run("gpText = " + expr);
        auto* s = dynamic_cast<Strn*>(Find("gpText"));
        return s ? s->value : std::string("?");
    }
    static TKivrelGraph& Graph() { return CommandGraph(); }
    static TGraphArea& Area() { return CommandGraph().GraphArea(); }
};

} // namespace kvtest
