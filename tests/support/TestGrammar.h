#pragma once
// Test support: compiles a grammar source with the real compiler, registers
// a few test actions under names of the player's vocabulary and loads it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"
#include "grammar/compiler/GrammarCompiler.h"

namespace kvtest {

using namespace kv;

// A number node: digits at the parse position.
inline TNode* TestNumber(const TSource& text, int& pos, TNode**, int, const TGrammarParam&)
{
    const std::string& t = *text;
    int p = pos;
    while (p <= static_cast<int>(t.size()) && std::isdigit(static_cast<unsigned char>(t[p - 1]))) ++p;
    if (p == pos) return nullptr;
    long double v = std::stold(t.substr(pos - 1, p - pos));
    int at = pos;
    pos = p;
    return new TNmbNode(text, at, v);
}

class TSumNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override
    {
        long double s = 0.0L;
        for (int i = 0; i < Count(); ++i) s += Child(i)->GetNumber();
        return s;
    }
};

// Sum of all children.
inline TNode* TestSum(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& prm)
{
    return new TSumNode(text, pos, ch, n, prm);
}

// Raises a message, as an action that finds an error does.
inline TNode* TestFail(const TSource&, int&, TNode**, int, const TGrammarParam&)
{
    throw EKivrelError("broken");
}

// Refuses unless it has children: a filter.
inline TNode* TestFilter(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    return n > 0 ? ch[0] : nullptr;
}

class GrammarFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetGrammar(); }
    void TearDown() override { ResetGrammar(); }

    static void ResetGrammar()
    {
        TInterpreter& k = Kv();
        k.Reset();
        k.Registry.Clear();
        k.Grammar.reset();
        std::fill(k.StartNodes.begin(), k.StartNodes.end(), nullptr);
        k.SymbolNames.clear();
    }

    static void RegisterTestActions()
    {
        TInterpreter& k = Kv();
        k.RegisterStartSymbols();
        k.Registry.RegisterName(&TestNumber, "CheckNumber");
        k.Registry.RegisterName(&TestSum, "Plus");
        k.Registry.RegisterName(&TestFail, "RaiseCmd");
        k.Registry.RegisterName(&TestFilter, "CheckNumericType");
        k.Registry.RegisterName(&NodeAction, "Node");
        k.Registry.RegisterName(&KeyWordAction, "KeyWord");
    }

    // Compiles and loads src; fails the test on any error.
    void Load(const std::string& src, bool checkAlternatives = true)
    {
        kvg::CompileOptions o;
        o.checkAlternatives = checkAlternatives;
        kvg::CompileResult r = kvg::CompileGrammar(src, "test.kvg", o);
        for (const auto& e : r.errors) ADD_FAILURE() << e;
        ASSERT_TRUE(r.ok);
        RegisterTestActions();
        ASSERT_EQ(LoadGrammarBytes(r.bytes), 1) << LastParseRecord().message;
    }

    struct Outcome {
        TNode* root = nullptr;
        int pos = 0;
    };

    Outcome Parse(const std::string& text, const char* start = "KExpression", int pos = 1)
    {
        Outcome o;
        o.pos = pos;
        o.root = ParseText(MakeSource(text), o.pos, Kv().StartNode(start));
        owned_.emplace_back(o.root);
        return o;
    }

    std::vector<std::string> Expected() const { return LastParseRecord().expected; }

private:
    std::vector<std::unique_ptr<TNode>> owned_;
};

} // namespace kvtest
