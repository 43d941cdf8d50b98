#pragma once
// Test support for library nodes: builds a node through its registered
// grammar action from constant children, and reads the error that an
// evaluation raised. Children stand at position 3, the action is called at
// the parse position 10.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"
#include "core/objects/KMdObjs.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"

namespace kvtest {

using namespace kv;

// A node whose GetRef is an object of the program (an array as an element
// node would give it).
class TObjectRefNode : public TNode {
public:
    TObjectRefNode(const TSource& text, int pos, TModlObj* obj) : TNode(text, pos, nullptr, 0, {}), obj_(obj) {}
    void* GetRef() override { return obj_; }
private:
    TModlObj* obj_;
};

class NodeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSubsystems();
        Kv().Reset();
    }
    void TearDown() override { Kv().Reset(); }

    // The node that the action builds (nullptr when it refuses them).
    TNode* TryBuild(const std::string& action, std::vector<TNode*> ch, int param = 0)
    {
        NodeFactory f = ActionRoutine(action);
        EXPECT_NE(f, nullptr) << action;
        TGrammarParam p;
        p.value = param;
        int pos = 10;
        TNode* n = f(source_, pos, ch.data(), static_cast<int>(ch.size()), p);
        if (n) owned_.emplace_back(n);
        else
            for (TNode* c : ch) delete c;
        return n;
    }
    TNode* Build(const std::string& action, std::vector<TNode*> ch, int param = 0)
    {
        TNode* n = TryBuild(action, std::move(ch), param);
        EXPECT_NE(n, nullptr) << action << " " << param;
        return n;
    }

    // A node built to be the child of another one (which will own it).
    TNode* BuildChild(const std::string& action, std::vector<TNode*> ch, int param = 0)
    {
        TNode* n = Build(action, std::move(ch), param);
        if (n && !owned_.empty() && owned_.back().get() == n) {
            (void)owned_.back().release();
            owned_.pop_back();
        }
        return n;
    }

    TNode* Num(long double v, int pos = 3) { return new TNmbNode(source_, pos, v); }
    TNode* Str(std::string s, int pos = 3) { return new TStrNode(source_, pos, std::move(s)); }
    TNode* Ref(TModlObj& obj, int pos = 3) { return new TObjectRefNode(source_, pos, &obj); }
    // An option or group node: one child and a parameter.
    TNode* Option(TNode* value, int param)
    {
        TGrammarParam p;
        p.value = param;
        TNode* ch[] = {value};
        return new TNode(source_, 3, ch, 1, p);
    }

    // The code and position of the error that run raised ({0, 0} for none).
    static std::pair<int, int> ErrorOf(const std::function<void()>& run)
    {
        Kv().Err.ErrorPos = 0;
        try {
            run();
        } catch (const EKivrelError&) {
            return {Kv().Err.ErrorCode, Kv().Err.ErrorPos};
        }
        return {0, 0};
    }
    static std::pair<int, int> NumberError(TNode* n)
    {
        return ErrorOf([n] { (void)n->GetNumber(); });
    }
    static std::pair<int, int> StringError(TNode* n)
    {
        return ErrorOf([n] { (void)n->StringValue(); });
    }

    TSource source_ = MakeSource("test text");
    std::vector<std::unique_ptr<TNode>> owned_;
};

} // namespace kvtest
