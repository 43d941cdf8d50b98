#pragma once
// Test support for the symbolic nodes: the real grammar with the library's
// actions, declarations, and evaluation of number and string expressions
// that reports errors as "error CODE at POSITION".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "library/KNodes_StFnc.h"
#include "library/KSymbolic.h"
#include "shell/start/KStartup.h"

namespace kvtest {

using namespace kv;

class SymbolicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSubsystems();
        RecreateProject();
        Kv().Reset();
        ResetNumericSettings();
        ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }

    void Declare(const std::string& text)
    {
        DeclareText(text);
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << Error() << " declaring " << text;
    }
    void Run(const std::string& text) { ASSERT_TRUE(ExecuteText(text)) << Error() << " running " << text; }

    static std::string Error()
    {
        const TErrorState& e = Kv().Err;
        return "error " + std::to_string(e.ErrorCode) + " at " + std::to_string(e.ErrorPos);
    }

    Varr* Number(const std::string& name) { return dynamic_cast<Varr*>(MainModl()->FindByName(name)); }
    void Set(const std::string& name, long double v) { Number(name)->value = v; }

    // The value of a numeric expression; the error text in *error.
    long double Value(const std::string& text, std::string* error = nullptr)
    {
        const long double v = EvaluateText(text);
        if (Kv().Err.ErrorPos > 0) {
            if (error) *error = Error();
            else ADD_FAILURE() << Error() << " evaluating " << text;
            return 0.0L;
        }
        if (error) error->clear();
        return v;
    }

    // The value of a string expression, or "error CODE at POSITION".
    std::string Text(const std::string& text)
    {
        std::unique_ptr<TNode> n = ParseStringExpression(text);
        if (!n || Kv().Err.ErrorPos > 0) return Error();
        try {
            return n->StringValue();
        } catch (const EKivrelError&) {
            return Error();
        }
    }

    // A derivative tree parsed from text (nullptr on failure).
    std::unique_ptr<TSymbolNode> Tree(const std::string& text)
    {
        try {
            std::unique_ptr<TNode> n = ParseGeneratedText(text, "KDiffExpression");
            auto* s = dynamic_cast<TSymbolNode*>(n.get());
            if (s) n.release();
            return std::unique_ptr<TSymbolNode>(s);
        } catch (const EKivrelError&) {
            return nullptr;
        }
    }

    static std::string Quoted(const std::string& text) { return "'" + text + "'"; }
};

// Relative difference, absolute next to 0.
inline long double Off(long double got, long double want)
{
    const long double d = got - want;
    const long double m = want < 0 ? -want : want;
    return (d < 0 ? -d : d) / (m > 1.0L ? m : 1.0L);
}

} // namespace kvtest
