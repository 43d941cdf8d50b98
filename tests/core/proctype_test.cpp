// Procedural types: signatures built from declaration nodes, their
// comparison, copies, the 'y' stream record and damaged records, and the
// declaration of named types.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/errors/KErrors.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/objects/KProcType.h"
#include "core/objects/KRecord.h"
#include "core/files/KStream.h"

using namespace kv;

namespace {

// Checks procedural types from building to disposal: signatures made from hand-built declaration
// nodes, their comparison, copies, the 'y' stream record with damaged variants, then declaring and
// compiling named types. Tests either feed nodes to BuildSignature and the actions, or set up
// ProcType objects directly through the helpers below, and read the result through Param and
// Nested. All of them work on the shared Kv() context and main module, which SetUp rebuilds before
// any source or node is made. Tests that watch memory take TModlObj::LiveCount first and compare
// it once their objects are gone.
class ProcTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        RegisterProcTypeRecords();
        src = MakeSource("declaration text");
    }
    void TearDown() override { RecreateProject(); }

    static TGrammarParam P(int v)
    {
        TGrammarParam p;
        p.value = v;
        return p;
    }
    // A name node: its string value is the name, its parameter says whether
    // it is marked by reference (1) or plain (2).
    TNode* Name(const std::string& s, int n = 2) { return new TStrNode(src, 1, s, P(n)); }
    TNode* Node(int param, std::vector<TNode*> ch)
    {
        // The node has to take over the pointers themselves, because ch is a local vector that
        // ends with this call. The child nodes then belong to the new node, so deleting the root
        // is enough.
        return new TNode(src, 1, ch.data(), static_cast<int>(ch.size()), P(param));
    }
    // A group of names, optionally with the element of a named type.
    TNode* Group(int g, std::vector<TNode*> names, TModlObj* type = nullptr)
    {
        // The first child is a node holding just the names, and the type element, if there is one,
        // comes second. BuildSignature therefore sees the same shape for one name or several, as
        // with a and b in Group(1, ...).
        std::vector<TNode*> ch{Node(0, std::move(names))};
        if (type) ch.push_back(new TElementNode(src, 1, type));
        return Node(g, ch);
    }
    TNode* Result(int kind, TModlObj* type = nullptr)
    {
        std::vector<TNode*> ch;
        if (type) ch.push_back(new TElementNode(src, 1, type));
        // The node carries the result kind plus one: Result(5) has parameter 6 and is expected to
        // give ResultKind 5. The element child is present just for results of a named type.
        return Node(kind + 1, ch);
    }
    // Builds t's signature from groups, freeing the nodes afterwards.
    static void Build(ProcType& t, std::vector<TNode*> groups)
    {
        // The groups are passed as an array with a start index and a count. They are deleted right
        // after, so whatever the tests read from the signature later must have been copied out of
        // the nodes, names included.
        BuildSignature(t, groups.data(), 0, static_cast<int>(groups.size()));
        for (TNode* g : groups) delete g;
    }

    TSource src;
};

// B, Int and Str put together expected records piece by piece. Int and Str use the stream's own
// writers, so comparisons against them check the order and choice of fields, not how a number or
// string is encoded.
std::string B(int b) { return std::string(1, static_cast<char>(b)); }
std::string Int(int32_t v)
{
    TStringWriter w;
    WriteInt(w, v);
    return w.data;
}
std::string Str(const std::string& s)
{
    TStringWriter w;
    WriteString(w, s);
    return w.data;
}

// The bytes begin with the first record, not with the module's name, and a complete input ends
// with "/". Errors are not caught here, so callers can expect EInOutError from damaged input.
void LoadInto(Modl& m, const std::string& bytes)
{
    TLoadBuffer b;
    b.Start(bytes);
    m.LoadFromBuffer(b);
}

// Gives null when the parameter has no type or one of another class, which is why callers assert
// the result before using it. The pointer is borrowed: the nested type still belongs to the
// signature of t.
ProcType* Nested(const ProcType& t, int i) { return dynamic_cast<ProcType*>(t.Param(i).TypeRef); }

// A procedure type with its own parameters (name, kind) of plain kinds.
std::unique_ptr<ProcType> Plain(int sigKind, int resultKind, std::vector<std::pair<std::string, int>> params)
{
    // The type has no owner, so the unique_ptr frees it unless a caller releases it to a module or
    // to a parameter of kind 16 to 18.
    auto t = std::make_unique<ProcType>(nullptr);
    t->Sig.Kind = static_cast<uint8_t>(sigKind);
    t->ResultKind = static_cast<uint8_t>(resultKind);
    for (auto& [n, k] : params) t->AddParam(n, k);
    return t;
}

// function F(to, g: function(p: procedure(n: Number)): Number): String
std::unique_ptr<ProcType> ThreeLevels()
{
    auto f = Plain(2, 3, {{"to", 14}});
    f->SetName("F");
    f->Text = "type F=function to g: function(p: procedure(n)): Number: String";
    f->HasWords = true;
    // Each nested type is released into the parameter that holds it, p into g and g into f, so
    // destroying F frees all three. The kinds match the nested signatures: 16 holds a procedure
    // (signature kind 1) and 17 a function (signature kind 2).
    auto g = Plain(2, 1, {});
    g->SetName("g");
    auto p = Plain(1, 1, {{"n", 1}});
    p->SetName("p");
    g->AddParam("p", 16, p.release());
    f->AddParam("g", 17, g.release());
    return f;
}

// ---- construction and parameter storage

TEST_F(ProcTypeTest, NewTypeAndGrowingParameterArray)
{
    ProcType t;
    EXPECT_FALSE(t.HasWords);
    EXPECT_EQ(t.ResultKind, 1);
    EXPECT_EQ(t.ResultType, nullptr);
    EXPECT_EQ(t.Sig.Kind, 0);
    EXPECT_EQ(t.Sig.Count, 0);
    EXPECT_FALSE(t.Compiled);
    // The array has 32 entries before any parameter exists. Parameters are numbered from 1 and 31
    // of them fit; the 32nd doubles the length to 64. Sig.Count, not the array's size, tells how
    // many parameters there are.
    ASSERT_EQ(t.Sig.Params.size(), 32u);
    for (int i = 1; i <= 31; ++i) t.AddParam("p" + std::to_string(i), 1);
    EXPECT_EQ(t.Sig.Params.size(), 32u);
    t.AddParam("p32", 3);
    EXPECT_EQ(t.Sig.Params.size(), 64u);
    EXPECT_EQ(t.Sig.Count, 32);
    EXPECT_EQ(t.Param(1).Name, "p1");
    EXPECT_EQ(t.Param(32).Kind, 3);
    t.ClearParams();
    EXPECT_EQ(t.Sig.Count, 0);
    EXPECT_EQ(t.Sig.Params.size(), 64u); // the array keeps its length
}

TEST_F(ProcTypeTest, ByReferenceKinds)
{
    // Even and odd do not decide this. 14, a literal word, and 30, a plain record, are even but
    // not by reference, while 17 and 19 are odd and are by reference.
    const std::vector<int> byRef{0, 2, 4, 6, 8, 10, 12, 16, 17, 18, 19, 20, 22, 24, 26, 28};
    for (int k = 0; k <= 30; ++k) {
        const bool expected = std::find(byRef.begin(), byRef.end(), k) != byRef.end();
        EXPECT_EQ(IsByReferenceKind(k), expected) << k;
    }
}

// ---- signatures from declaration nodes

TEST_F(ProcTypeTest, BuildSignatureFromGroups)
{
    Modl& m = *MainModl();
    auto* colour = new Enum(&m);
    colour->SetName("Colour");
    auto* point = new Rec(&m);
    point->SetName("Point");
    auto* callback = new ProcType(&m);
    callback->SetName("Callback");

    ProcType t;
    // A group's number is the kind of a plain name, and a name marked by reference gets one less:
    // group 1 turns a into kind 0 and b into kind 1. Exceptions are the named types of groups 21
    // and 31, whose by-reference kind is 20, and the nodes 15 and 17 to 19, which give 14 and 16
    // to 18.
    Build(t, {
        Group(1, {Name("a", 1), Name("b")}),
        Group(3, {Name("s")}),
        Group(5, {Name("flag", 1)}),
        Group(7, {Name("arr")}),           // arrays only by reference
        Group(11, {Name("tab", 1)}),
        Group(13, {Name("z")}),
        Node(15, {Name("to")}),            // a literal word
        Group(20, {Name("cmd")}),          // commands only by reference
        Group(21, {Name("c"), Name("cr", 1)}, colour),
        Group(21, {Name("cb")}, callback), // a procedural type: always by reference
        Group(31, {Name("pt"), Name("pr", 1)}, point),
        Node(17, {Name("proc")}),
        Node(18, {Name("fn"), Group(1, {Name("x")}), Result(5)}),
        Node(19, {Name("ex"), Group(1, {Name("u"), Name("v")}), Result(1)}),
        Group(29, {Name("font")}),
    });

    struct Expected {
        const char* name;
        int kind;
        TModlObj* ref;
    };
    const Expected expected[] = {
        {"a", 0, nullptr},     {"b", 1, nullptr},    {"s", 3, nullptr},     {"flag", 4, nullptr},
        {"arr", 6, nullptr},   {"tab", 10, nullptr}, {"z", 13, nullptr},    {"to", 14, nullptr},
        {"cmd", 19, nullptr},  {"c", 21, colour},    {"cr", 20, colour},    {"cb", 20, callback},
        {"pt", 30, point},     {"pr", 20, point},    {"proc", 16, nullptr}, {"fn", 17, nullptr},
        {"ex", 18, nullptr},   {"font", 29, nullptr},
    };
    // The 15 groups give 18 parameters, since three of them hold two names. That is why the nested
    // types are looked up at 15, 16 and 17 further down, after the 14 parameters that come before
    // proc.
    const int count = static_cast<int>(std::size(expected));
    ASSERT_EQ(t.Sig.Count, count);
    for (int i = 1; i <= count; ++i) {
        const Expected& e = expected[i - 1];
        EXPECT_EQ(t.Param(i).Name, e.name) << i;
        EXPECT_EQ(t.Param(i).Kind, e.kind) << e.name;
        // Kinds 16 to 18 point to a nested type that BuildSignature creates, so no address can be
        // known in advance. Those three are examined one by one below.
        if (t.Param(i).Kind < 16 || t.Param(i).Kind > 18) {
            EXPECT_EQ(t.Param(i).TypeRef, e.ref) << e.name;
        }
    }
    EXPECT_TRUE(t.HasWords);

    ProcType* proc = Nested(t, 15);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->Name(), "proc");
    // A nested type has no owning module. It lives and dies with the parameter that refers to it,
    // unlike Callback, which belongs to the main module and is merely referred to.
    EXPECT_EQ(proc->Owner(), nullptr);
    EXPECT_EQ(proc->Sig.Kind, 1);
    EXPECT_EQ(proc->Sig.Count, 0);

    ProcType* fn = Nested(t, 16);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->Name(), "fn");
    EXPECT_EQ(fn->Sig.Kind, 2);
    EXPECT_EQ(fn->ResultKind, 5);
    ASSERT_EQ(fn->Sig.Count, 1);
    EXPECT_EQ(fn->Param(1).Name, "x");
    EXPECT_EQ(fn->Param(1).Kind, 1);

    ProcType* ex = Nested(t, 17);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->Sig.Kind, 3);
    EXPECT_EQ(ex->ResultKind, 1);
    EXPECT_EQ(ex->Sig.Count, 2);
}

TEST_F(ProcTypeTest, NestedGroupsInsideNestedGroups)
{
    ProcType t;
    // g: function(p: procedure(n: Number; var s: String)): String
    Build(t, {Node(18, {Name("g"), Node(17, {Name("p"), Group(1, {Name("n")}), Group(3, {Name("s", 1)})}),
                        Result(3)})});
    // The outer signature has one parameter although its node has three children: the first gives
    // the name, the middle one the parameters of g, and the last the result of g. The same reading
    // is repeated one level down for p, which has no result node.
    ASSERT_EQ(t.Sig.Count, 1);
    ProcType* g = Nested(t, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ResultKind, 3);
    ASSERT_EQ(g->Sig.Count, 1);
    EXPECT_EQ(g->Param(1).Kind, 16);
    ProcType* p = Nested(*g, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Sig.Count, 2);
    EXPECT_EQ(p->Param(1).Kind, 1);
    EXPECT_EQ(p->Param(2).Kind, 2);
    EXPECT_EQ(p->Param(2).Name, "s");
}

TEST_F(ProcTypeTest, ResultFromNode)
{
    Modl& m = *MainModl();
    auto* colour = new Enum(&m);
    colour->SetName("Colour");
    auto* point = new Rec(&m);
    point->SetName("Point");
    struct Case {
        int kind;
        TModlObj* type;
    };
    for (const Case& c : {Case{1, nullptr}, Case{3, nullptr}, Case{13, nullptr}, Case{21, colour}, Case{30, point}}) {
        ProcType t;
        // Setting a result must also clear the old type. Kinds 1, 3 and 13 come without an
        // element, so for them ResultType has to end as null even though colour was there before.
        t.ResultType = colour; // a stale type from an earlier compile goes
        std::unique_ptr<TNode> r(Result(c.kind, c.type));
        SetResultFromNode(t, r.get());
        EXPECT_EQ(t.ResultKind, c.kind);
        EXPECT_EQ(t.ResultType, c.type) << c.kind;
    }
}

// ---- comparison

TEST_F(ProcTypeTest, CompareSignatures)
{
    using Params = std::vector<std::pair<std::string, int>>;
    struct Case {
        const char* what;
        Params a, b;
        int expected;
    };
    const Case cases[] = {
        {"equal", {{"x", 1}, {"s", 3}}, {{"x", 1}, {"s", 3}}, 0},
        {"only names differ", {{"x", 1}, {"s", 3}}, {{"y", 1}, {"t", 3}}, 0},
        {"no parameters", {}, {}, 0},
        {"literal words differ", {{"x", 1}, {"to", 14}}, {{"x", 1}, {"from", 14}}, 14},
        {"kinds differ", {{"x", 1}, {"s", 3}}, {{"x", 1}, {"s", 2}}, 4},
        {"kind 0 against 1", {{"x", 0}}, {{"x", 1}}, 1},
        {"kind 1 against 0", {{"x", 1}}, {{"x", 0}}, 2},
        {"first difference counts", {{"x", 5}, {"s", 3}}, {{"x", 4}, {"s", 2}}, 6},
        {"counts differ", {{"x", 1}}, {{"x", 1}, {"y", 1}}, 255},
        {"counts differ before kinds", {{"x", 3}}, {}, 255},
    };
    for (const Case& c : cases) {
        auto a = Plain(1, 1, c.a);
        auto b = Plain(2, 3, c.b); // signature kinds and result kinds are not compared here
        // The order of the arguments matters, because the result is taken from the first
        // signature: kind 0 against 1 gives 1, while 1 against 0 gives 2.
        EXPECT_EQ(CompareSignatures(a->Sig, b->Sig), c.expected) << c.what;
    }
}

TEST_F(ProcTypeTest, CompareNestedSignatures)
{
    // Parameter 2 is a procedural parameter whose nested type varies.
    auto withNested = [](int kind, int nestedResult, std::vector<std::pair<std::string, int>> nestedParams,
                         const std::string& nestedName) {
        auto t = Plain(1, 1, {{"x", 1}});
        // Subtracting 15 turns the parameter's kind into the nested signature's: 16 gives 1 for a
        // procedure, 17 gives 2 and 18 gives 3.
        auto n = Plain(kind - 15, nestedResult, nestedParams);
        n->SetName(nestedName);
        t->AddParam(nestedName, kind, n.release());
        return t;
    };
    auto f = withNested(17, 1, {{"u", 1}}, "f");
    // Names play no part at either level, so f(u) and g(w) are equal. Any difference inside the
    // nested type, be it result, kind or count, is reported as the outer parameter's own kind,
    // here 17, without the plus one used when the outer kinds differ.
    EXPECT_EQ(CompareSignatures(f->Sig, withNested(17, 1, {{"w", 1}}, "g")->Sig), 0);
    EXPECT_EQ(CompareSignatures(f->Sig, withNested(17, 3, {{"u", 1}}, "f")->Sig), 17);
    EXPECT_EQ(CompareSignatures(f->Sig, withNested(17, 1, {{"u", 0}}, "f")->Sig), 17);
    EXPECT_EQ(CompareSignatures(f->Sig, withNested(17, 1, {}, "f")->Sig), 17);
    auto p = withNested(16, 1, {{"u", 1}}, "p");
    EXPECT_EQ(CompareSignatures(p->Sig, withNested(16, 1, {{"u", 3}}, "p")->Sig), 16);
    EXPECT_EQ(CompareSignatures(p->Sig, f->Sig), 17); // kinds 16 and 17 differ: 16 + 1
    auto e = withNested(18, 1, {{"u", 1}}, "e");
    EXPECT_EQ(CompareSignatures(e->Sig, withNested(18, 1, {{"u", 1}, {"v", 1}}, "e")->Sig), 18);

    // The named types of kinds 20, 21 and 30 are not compared.
    Enum e1, e2;
    auto a = Plain(1, 1, {});
    a->AddParam("c", 21, &e1);
    auto b = Plain(1, 1, {});
    b->AddParam("c", 21, &e2);
    EXPECT_EQ(CompareSignatures(a->Sig, b->Sig), 0);
}

TEST_F(ProcTypeTest, ResolutionCheck)
{
    auto t = Plain(2, 1, {{"x", 1}});
    // ResolutionCheck reduces the comparison to 0 for a match and 25 for the rest. Unlike
    // CompareSignatures it also looks at the result kind, and an object of another class, such as
    // the Varr below, gives 25 as well.
    EXPECT_EQ(t->ResolutionCheck(*Plain(2, 1, {{"y", 1}})), 0);
    // A procedure and a number function with equal parameters: told apart
    // only by their result kinds, which are equal here.
    EXPECT_EQ(t->ResolutionCheck(*Plain(1, 1, {{"x", 1}})), 0);
    EXPECT_EQ(t->ResolutionCheck(*Plain(2, 3, {{"x", 1}})), 25);
    EXPECT_EQ(t->ResolutionCheck(*Plain(2, 1, {{"x", 0}})), 25);
    EXPECT_EQ(t->ResolutionCheck(*Plain(2, 1, {})), 25);
    Varr v;
    EXPECT_EQ(t->ResolutionCheck(v), 25);
}

// ---- copies

TEST_F(ProcTypeTest, AssignCopiesAndTheSourceKeepsItsNestedTypes)
{
    // The inner block makes source, target and the enum go out of scope before the count is
    // compared. A nested type that is leaked, or freed twice by being shared between the copies,
    // would upset the balance.
    const int live = TModlObj::LiveCount();
    {
        auto source = ThreeLevels();
        Enum colour;
        source->ResultType = &colour;
        ProcType* sourceNested = Nested(*source, 2);
        ProcType target;
        target.AddParam("old", 16, new ProcType(nullptr)); // freed by the assignment
        target.Assign(*source);
        EXPECT_EQ(target.Name(), "F");
        EXPECT_EQ(target.Text, source->Text);
        EXPECT_TRUE(target.HasWords);
        EXPECT_EQ(target.Sig.Kind, 2);
        EXPECT_EQ(target.ResultKind, 3);
        // The result type is not copied, although ResultKind is. A copy of a function with a named
        // result type is thus incomplete until it is compiled again, which fits Compiled being
        // false.
        EXPECT_EQ(target.ResultType, nullptr);
        EXPECT_FALSE(target.Compiled);
        ASSERT_EQ(target.Sig.Count, 2);
        EXPECT_EQ(CompareSignatures(target.Sig, source->Sig), 0);
        ProcType* copied = Nested(target, 2);
        ASSERT_NE(copied, nullptr);
        // The nested type must be a separate object. If both signatures held the same one,
        // destroying the source further down would leave the target with a dangling pointer.
        EXPECT_NE(copied, sourceNested);
        EXPECT_EQ(copied->Owner(), nullptr);
        // The source still has its own nested types, all three levels.
        ASSERT_EQ(Nested(*source, 2), sourceNested);
        ASSERT_NE(Nested(*sourceNested, 1), nullptr);
        EXPECT_EQ(Nested(*sourceNested, 1)->Param(1).Name, "n");
        EXPECT_NE(Nested(*copied, 1), Nested(*sourceNested, 1));
        // The copy outlives the source.
        source.reset();
        ASSERT_NE(Nested(*copied, 1), nullptr);
        EXPECT_EQ(Nested(*copied, 1)->Param(1).Kind, 1);

        // Another class is refused and self-assignment keeps everything.
        Varr v;
        v.SetName("v");
        target.Assign(v);
        EXPECT_EQ(target.Name(), "F");
        EXPECT_EQ(target.Sig.Count, 2);
        target.Assign(target);
        // The nested type is still the same object, so self-assignment does nothing at all.
        // Clearing the target's parameters first would have destroyed what was to be copied.
        EXPECT_EQ(Nested(target, 2), copied);
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

TEST_F(ProcTypeTest, CloneIsIndependent)
{
    const int live = TModlObj::LiveCount();
    {
        Modl m(nullptr);
        auto original = ThreeLevels();
        original->Compiled = true;
        Enum colour;
        original->ResultType = &colour;
        // The clone belongs to m and is its first item, so m frees it. Its nested types have no
        // owner, just as in the original.
        auto* c = static_cast<ProcType*>(original->Clone(&m));
        EXPECT_EQ(c->Owner(), &m);
        EXPECT_EQ(m.GetItem(1), c);
        EXPECT_EQ(c->Name(), "F");
        EXPECT_EQ(c->Text, original->Text);
        EXPECT_TRUE(c->HasWords);
        EXPECT_EQ(c->ResultKind, 3);
        EXPECT_EQ(c->ResultType, nullptr);
        EXPECT_FALSE(c->Compiled);
        EXPECT_EQ(c->ResolutionCheck(*original), 0);
        ProcType* g = Nested(*c, 2);
        ASSERT_NE(g, nullptr);
        EXPECT_NE(g, Nested(*original, 2));
        EXPECT_EQ(g->Owner(), nullptr);
        // Changing the clone's nested types leaves the original alone.
        Nested(*g, 1)->AddParam("extra", 3);
        EXPECT_EQ(Nested(*Nested(*original, 2), 1)->Sig.Count, 1);
        // The extra parameter sits on the third level. The difference in count there makes the
        // parameter p differ, which in turn makes g differ, and the outermost comparison reports
        // g's kind, 17.
        EXPECT_EQ(CompareSignatures(original->Sig, c->Sig), 17);
        original.reset();
        EXPECT_EQ(Nested(*g, 1)->Sig.Count, 2);
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

TEST_F(ProcTypeTest, DeclareReusesAnUndefinedNamesakeOfEqualSignature)
{
    const int live = TModlObj::LiveCount();
    {
        Modl m(nullptr);
        // Creating the type with &m as owner already puts it into the module, so no Add is needed.
        // This is why the count is 2 after one more type has been placed.
        auto* old = new ProcType(&m);
        old->SetName("F");
        old->Sig.Kind = 2;
        old->AddParam("x", 1);
        old->Deactivate();
        auto fresh = ThreeLevels();
        auto fresh2 = Plain(2, 1, {{"y", 1}});
        fresh2->SetName("F");
        fresh2->Text = "type F=function(y): Number";
        // Declare takes over the pointer it is given. Here the new value moves into the old
        // object, so existing pointers to old stay valid, and the passed object must be freed by
        // Declare for the live count to come out even.
        EXPECT_EQ(m.Declare(fresh2.release()), old);
        EXPECT_TRUE(old->IsDefined());
        EXPECT_EQ(old->Text, "type F=function(y): Number");
        EXPECT_EQ(old->Param(1).Name, "y");
        // Another signature gives a new object.
        old->Deactivate();
        // F from ThreeLevels has two parameters and old has one. Reusing old would change the
        // signature under whoever still refers to it, so a second object named F is placed beside
        // it.
        ProcType* placed = static_cast<ProcType*>(m.Declare(fresh.release()));
        EXPECT_NE(placed, old);
        EXPECT_EQ(m.Count(), 2);
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

// ---- the 'y' record

TEST_F(ProcTypeTest, RecordLayoutOfThreeLevels)
{
    auto f = ThreeLevels();
    TStringWriter w;
    f->SaveToFile(w);
    // A record is the letter y, name, text, the HasWords byte, signature kind, result kind and
    // parameter count, then a name and kind byte for each parameter. After a kind of 16 to 18 the
    // nested type's whole record follows at once, so g's record stands inside F's and p's inside
    // g's.
    const std::string expected = "y" + Str("F") + Str(f->Text) + B(1) + B(2) + B(3) + Int(2) +
                                 Str("to") + B(14) +
                                 Str("g") + B(17) +
                                 "y" + Str("g") + Str("") + B(0) + B(2) + B(1) + Int(1) +
                                 Str("p") + B(16) +
                                 "y" + Str("p") + Str("") + B(0) + B(1) + B(1) + Int(1) +
                                 Str("n") + B(1);
    EXPECT_EQ(w.data, expected);
}

TEST_F(ProcTypeTest, RecordRoundTripOfThreeLevels)
{
    const int live = TModlObj::LiveCount();
    {
        Modl m(nullptr);
        m.SetName("lib");
        ProcType* f = ThreeLevels().release();
        m.Add(f);
        // Set to true before writing so that the false expected after loading means something: a
        // loaded type has to be compiled again before use.
        f->Compiled = true;
        TStringWriter w;
        m.SaveToFile(w);
        Modl copy(nullptr);
        // The module writes its name first, but LoadFromBuffer expects to start behind it. The
        // prefix is cut by its encoded length, not by the three letters of the name.
        LoadInto(copy, w.data.substr(Str("lib").size()));
        ASSERT_EQ(copy.Count(), 1);
        auto* t = dynamic_cast<ProcType*>(copy.GetItem(1));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Name(), "F");
        EXPECT_EQ(t->Text, f->Text);
        EXPECT_TRUE(t->HasWords);
        EXPECT_EQ(t->Sig.Kind, 2);
        EXPECT_EQ(t->ResultKind, 3);
        EXPECT_EQ(t->ResultType, nullptr);
        EXPECT_FALSE(t->Compiled);
        ASSERT_EQ(t->Sig.Count, 2);
        EXPECT_EQ(t->Param(1).Name, "to");
        EXPECT_EQ(t->Param(1).Kind, 14);
        ProcType* g = Nested(*t, 2);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Name(), "g");
        EXPECT_EQ(g->Owner(), nullptr);
        EXPECT_EQ(g->Sig.Kind, 2);
        EXPECT_EQ(g->ResultKind, 1);
        ASSERT_EQ(g->Sig.Count, 1);
        ProcType* p = Nested(*g, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), "p");
        EXPECT_EQ(p->Sig.Kind, 1);
        ASSERT_EQ(p->Sig.Count, 1);
        EXPECT_EQ(p->Param(1).Name, "n");
        EXPECT_EQ(p->Param(1).Kind, 1);
        EXPECT_EQ(t->ResolutionCheck(*f), 0);
        // Writing the loaded type gives the same bytes.
        copy.SetName("lib");
        TStringWriter w2;
        copy.SaveToFile(w2);
        EXPECT_EQ(w2.data, w.data);
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

TEST_F(ProcTypeTest, EveryTruncationIsAnInputError)
{
    const int live = TModlObj::LiveCount();
    auto f = ThreeLevels();
    TStringWriter w;
    f->SaveToFile(w);
    // The added "/" ends the module. The loop stops one byte short of the full text, so its last
    // case is a complete record with just the end mark absent, and that must fail too.
    const std::string body = w.data + "/";
    for (size_t n = 0; n < body.size(); ++n) {
        Modl m(nullptr);
        EXPECT_THROW(LoadInto(m, body.substr(0, n)), EInOutError) << n;
    }
    f.reset();
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

TEST_F(ProcTypeTest, DamagedCountsAndKindsAreInputErrors)
{
    const int live = TModlObj::LiveCount();
    // A valid beginning of a record up to the parameter count: type F with empty text, no words,
    // signature kind 1 and result kind 1. Each case adds its own count and what follows it.
    const std::string head = "y" + Str("F") + Str("") + B(0) + B(1) + B(1);
    const std::string cases[] = {
        head + Int(std::numeric_limits<int32_t>::max()) + "/",
        head + Int(-1) + "/",
        head + Int(std::numeric_limits<int32_t>::min()) + "/",
        // three parameters announced, room for two
        head + Int(3) + Str("a") + B(1) + Str("b") + B(1) + "/",
        // a nested record with a huge count
        head + Int(1) + Str("p") + B(16) + "y" + Str("p") + Str("") + B(0) + B(1) + B(1) +
            Int(std::numeric_limits<int32_t>::max()) + "/",
        // no kind of that number
        head + Int(1) + Str("a") + B(31) + "/",
        head + Int(1) + Str("a") + B(255) + "/",
        // a nested record named like the end of a module
        head + Int(1) + Str("p") + B(16) + "y" + Str("/") + "/",
    };
    for (const std::string& c : cases) {
        Modl m(nullptr);
        // The module is new for each case, and what a failed load had built so far must be freed
        // along with it. The count after the loop would show a nested type lost halfway.
        EXPECT_THROW(LoadInto(m, c), EInOutError) << c.size();
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

// levels records, each but the innermost with one procedure parameter.
std::string NestedRecord(int levels)
{
    std::string s;
    for (int i = 1; i <= levels; ++i) {
        s += "y" + Str("p") + Str("") + B(0) + B(1) + B(1);
        // For two levels this gives an outer record with count 1 and a parameter p of kind 16,
        // directly followed by an inner record with count 0. The outermost record counts as level
        // 1.
        s += i < levels ? Int(1) + Str("p") + B(16) : Int(0);
    }
    return s;
}

TEST_F(ProcTypeTest, NestingIsBounded)
{
    const int live = TModlObj::LiveCount();
    {
        Modl ok(nullptr);
        LoadInto(ok, NestedRecord(ProcType::kMaxLoadDepth) + "/");
        ASSERT_EQ(ok.Count(), 1);
        int depth = 1;
        // The walk follows the single parameter down until a type without parameters is reached.
        // Starting at 1 counts the outermost type, so a chain of n records gives n.
        for (auto* t = static_cast<ProcType*>(ok.GetItem(1)); t->Sig.Count == 1; t = Nested(*t, 1)) ++depth;
        EXPECT_EQ(depth, ProcType::kMaxLoadDepth);
    }
    // One level too many is the exact edge. 5000 levels show that the limit stops the recursion
    // early, before input can decide how much stack is used.
    for (int levels : {ProcType::kMaxLoadDepth + 1, 100, 5000}) {
        Modl m(nullptr);
        EXPECT_THROW(LoadInto(m, NestedRecord(levels) + "/"), EInOutError) << levels;
        // A rejected type must not stay behind in the module half loaded.
        EXPECT_EQ(m.Count(), 0);
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
}

// ---- declarations

class ProcTypeDeclTest : public ProcTypeTest {
protected:
    // Runs the declaration action over children built for text: the name at
    // namePos, the parse position at the end of the text.
    TNode* Declare(const std::string& text, int namePos, const std::string& name, int kind,
                   std::vector<TNode*> rest)
    {
        src = MakeSource(text);
        std::vector<TNode*> ch{new TStrNode(src, namePos, name)};
        for (TNode* r : rest) ch.push_back(r);
        // The children are noted before the call because ownership depends on how it ends. On
        // success the returned node owns them and the list is cleared; if the action throws, the
        // clearing is skipped and FreePending can still delete them.
        pending = ch;
        // Positions count from 1, so this is one past the last character: "type F=procedure()" has
        // 18 characters and gives 19. The action takes the declaration's text up to here.
        int pos = static_cast<int>(text.size()) + 1;
        TNode* node = FCProcTypeAction(src, pos, ch.data(), static_cast<int>(ch.size()), P(kind));
        pending.clear();
        return node;
    }
    // The children of a declaration that raised are still the caller's.
    void FreePending()
    {
        for (TNode* n : pending) delete n;
        pending.clear();
    }
    void TearDown() override
    {
        // The nodes go first, because element nodes can point to types in the main module, which
        // the base class then recreates. After an earlier FreePending the list is empty and this
        // does nothing.
        FreePending();
        ProcTypeTest::TearDown();
    }
    ProcType* Type(const std::string& name) { return dynamic_cast<ProcType*>(MainModl()->FindByName(name)); }

    std::vector<TNode*> pending;
};

TEST_F(ProcTypeDeclTest, DeclaresANamedType)
{
    Kv().CurrentModule = MainModl();
    std::unique_ptr<TNode> node(Declare("type F  =  function(x,  y:  Number):  String", 6, "F", 2,
                                        {Group(1, {Name("x"), Name("y")}), Result(3)}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Count(), 3);
    EXPECT_EQ(node->Param().value, 2);
    ProcType* t = Type("F");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Owner(), MainModl());
    // Runs of blanks shrink to one, but none are added or removed entirely. The text of P below
    // has no blanks around its "=" and is kept as it is.
    EXPECT_EQ(t->Text, "type F = function(x, y: Number): String");
    EXPECT_EQ(t->Sig.Kind, 2);
    EXPECT_EQ(t->ResultKind, 3);
    EXPECT_EQ(t->ResultType, nullptr);
    EXPECT_TRUE(t->Compiled);
    ASSERT_EQ(t->Sig.Count, 2);
    EXPECT_EQ(t->Param(2).Name, "y");
    EXPECT_FALSE(Kv().Err.InVarDefinition);

    std::unique_ptr<TNode> proc(Declare("type P=procedure(var s: String)", 6, "P", 1, {Group(3, {Name("s", 1)})}));
    ASSERT_NE(proc, nullptr);
    ProcType* p = Type("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text, "type P=procedure(var s: String)");
    EXPECT_EQ(p->Sig.Kind, 1);
    EXPECT_EQ(p->ResultKind, 1);
    ASSERT_EQ(p->Sig.Count, 1);
    EXPECT_EQ(p->Param(1).Kind, 2);
}

TEST_F(ProcTypeDeclTest, TakenNamesAreError6)
{
    Kv().CurrentModule = MainModl();
    auto* x = new Varr(MainModl());
    x->SetName("x");
    std::unique_ptr<TNode> first(Declare("type F=procedure()", 6, "F", 1, {}));
    ASSERT_NE(first, nullptr);
    // Counted after x and the first F exist, so the sum checks just the refused declarations.
    const int live = TModlObj::LiveCount();
    // Boolean is defined in the system module, not in the main one. The case relies on this to
    // show that a name is also taken when it is found there.
    ASSERT_NE(DefinedByName(Kv().SystemModule, "Boolean"), nullptr);
    struct Case {
        std::string text, name;
    };
    for (const Case& c : {Case{"type F=procedure()", "F"}, Case{"type x=procedure()", "x"},
                          Case{"type Boolean=procedure()", "Boolean"}}) {
        Kv().Reset();
        Kv().CurrentModule = MainModl();
        Kv().Err.InVarDefinition = false;
        EXPECT_THROW(Declare(c.text, 6, c.name, 1, {Group(1, {Name("a")})}), EKivrelError) << c.name;
        EXPECT_EQ(Kv().Err.ErrorCode, 6) << c.name;
        EXPECT_EQ(Kv().Err.ErrorPos, 6) << c.name;
        EXPECT_EQ(Kv().Err.ErrorName, c.name);
        EXPECT_FALSE(Kv().Err.InVarDefinition);
        // The action raised, so the name and group nodes were not taken over. They are deleted
        // before the next round overwrites the list.
        FreePending();
    }
    EXPECT_EQ(TModlObj::LiveCount(), live);
    // The refused declaration of F had a parameter a. Finding none shows that the existing type
    // was not touched before the name was checked.
    EXPECT_EQ(Type("F")->Sig.Count, 0);
}

TEST_F(ProcTypeDeclTest, InVarDefinitionIsRestored)
{
    Kv().CurrentModule = MainModl();
    // The earlier test starts with false and this one with true, so together they show that the
    // old value comes back, not a fixed one. The flag is cleared at the end because Kv() is
    // shared.
    Kv().Err.InVarDefinition = true;
    std::unique_ptr<TNode> node(Declare("type F=procedure()", 6, "F", 1, {}));
    EXPECT_TRUE(Kv().Err.InVarDefinition);
    Kv().Err.InVarDefinition = false;
}

TEST_F(ProcTypeDeclTest, ATypeBeingCompiledIsRebuiltInPlace)
{
    Kv().CurrentModule = MainModl();
    auto* t = new ProcType(MainModl());
    t->SetName("F");
    t->AddParam("stale", 3);
    // This is what separates a compile from a second declaration. F is already defined, and
    // without the flag the name would be taken and raise error 6; with it the same object is
    // filled again and the stale parameter dropped.
    t->Compiling = true;
    const int64_t count = MainModl()->Count();
    std::unique_ptr<TNode> node(Declare("type F=function(a): Boolean", 6, "F", 2, {Group(1, {Name("a", 1)}), Result(5)}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(MainModl()->Count(), count);
    EXPECT_EQ(Type("F"), t);
    ASSERT_EQ(t->Sig.Count, 1);
    EXPECT_EQ(t->Param(1).Name, "a");
    EXPECT_EQ(t->Param(1).Kind, 0);
    EXPECT_EQ(t->ResultKind, 5);
    EXPECT_EQ(t->Text, "type F=function(a): Boolean");
    EXPECT_TRUE(t->Compiled);
}

TEST_F(ProcTypeDeclTest, ARedeclarationKeepsItsResultType)
{
    Kv().CurrentModule = MainModl();
    auto* colour = new Enum(MainModl());
    colour->SetName("Colour");
    std::unique_ptr<TNode> first(Declare("type F=function(): Colour", 6, "F", 2, {Result(21, colour)}));
    ProcType* t = Type("F");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ResultType, colour);
    // An undefined type no longer holds its name, so the second declaration is accepted and goes
    // into the same object.
    t->Deactivate();
    // The undefined namesake with the same signature takes the new value.
    std::unique_ptr<TNode> second(Declare("type F=function():Colour", 6, "F", 2, {Result(21, colour)}));
    EXPECT_EQ(Type("F"), t);
    EXPECT_EQ(t->Text, "type F=function():Colour");
    // Assign leaves ResultType null, so a declaration that reuses an old object has to set the
    // type once the value is in place. Otherwise the function would have result kind 21 without
    // the enum that belongs to it.
    EXPECT_EQ(t->ResultType, colour);
    EXPECT_TRUE(t->Compiled);
}

// ---- compiling and the type filter

TEST_F(ProcTypeDeclTest, CompileErrorsLeaveTheStateAsItWas)
{
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    Kv().CurrentModule = MainModl();
    // The type lives in a module that is not the current one. That makes it visible that compiling
    // switches to the type's own module, where zz ends up, and switches back even when it fails.
    Modl other(nullptr);
    other.SetName("other");
    auto* t = new ProcType(&other);
    t->SetName("F");
    // Declarations that the grammar knows, then text that no declaration
    // takes: they are made in the type's own module.
    t->Text = "zz = 5 )";
    t->AddParam("a", 1);
    EXPECT_THROW(CompileProcType(*t), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrLeftOver);
    EXPECT_EQ(Kv().Err.ErrorSource, "zz = 5 )");
    EXPECT_EQ(Kv().Err.ErrorPos, 7); // the blank before the ")" that was not taken
    EXPECT_FALSE(t->Compiling);
    EXPECT_FALSE(t->Compiled);
    // The parameter added above is gone: compiling drops the old signature before parsing, and a
    // failure does not bring it back.
    EXPECT_EQ(t->Sig.Count, 0);
    EXPECT_EQ(Kv().CurrentModule, MainModl());
    EXPECT_NE(other.FindByName("zz"), nullptr);
    EXPECT_EQ(MainModl()->FindByName("zz"), nullptr);

    Kv().Reset();
    Kv().CurrentModule = MainModl();
    // Nothing of the text is taken: the error is still pending.
    t->Text = ")(";
    EXPECT_THROW(CompileProcType(*t), EKivrelError);
    // Nothing was consumed, so the position is that of the first character. In the earlier case
    // "zz = 5" was taken, which put it at 7.
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrLeftOver);
    EXPECT_FALSE(t->Compiling);
    EXPECT_EQ(Kv().CurrentModule, MainModl());
}

TEST_F(ProcTypeDeclTest, ProceduralTypeFilter)
{
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    Kv().CurrentModule = MainModl();
    auto* t = new ProcType(MainModl());
    t->SetName("F");
    t->Compiled = true;
    auto* v = new Varr(MainModl());
    v->SetName("v");
    int pos = 1;
    {
        TNode* e = new TElementNode(src, 1, t);
        // The filter hands back the very node it was given, so there is one node to delete, not
        // two. When it returns null the child likewise remains with the caller.
        EXPECT_EQ(ProceduralTypeAction(src, pos, &e, 1, P(0)), e);
        delete e;
    }
    {
        TNode* e = new TElementNode(src, 1, v);
        EXPECT_EQ(ProceduralTypeAction(src, pos, &e, 1, P(0)), nullptr);
        delete e;
    }
    {
        TNode* s = Name("F");
        // A string node is refused although a type F exists: the filter goes by the element the
        // node carries and does not look names up.
        EXPECT_EQ(ProceduralTypeAction(src, pos, &s, 1, P(0)), nullptr);
        delete s;
    }
    // A type that was not compiled since loading is compiled first; a
    // failing compile keeps the record of its own parse.
    t->Compiled = false;
    t->Text = ")(";
    TNode* e = new TElementNode(src, 1, t);
    // Written out instead of using EXPECT_THROW so that an ordinary error gets its own message.
    // The abort is caught first, since handlers are tried in order. The node e is still the test's
    // after the throw and is deleted at the end.
    try {
        ProceduralTypeAction(src, pos, &e, 1, P(0));
        ADD_FAILURE() << "no error";
    } catch (const ENestedParseAbort&) {
        // the abort that keeps the nested record
    } catch (const EKivrelError&) {
        ADD_FAILURE() << "not the nested-parse abort";
    }
    EXPECT_FALSE(t->Compiling);
    delete e;
}

} // namespace
