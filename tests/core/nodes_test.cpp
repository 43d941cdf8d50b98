// The error state and the node model: families, range, colour and keyword helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"
#include "core/nodes/KOperands.h"

using namespace kv;

namespace {

class NodesTest : public ::testing::Test {
protected:
    void SetUp() override { Kv().Reset(); }
    TSource src = MakeSource("some program text");
};

TEST_F(NodesTest, SetErrorReplacesAPendingErrorAndDoesNotRaise)
{
    EXPECT_FALSE(ErrorPending());
    // Setting an error only records it, and a later one overwrites source, position and code
    // together. RaiseError() is the call that throws.
    SetError("a", 3, 18);
    SetError("b", 7, 14);
    EXPECT_TRUE(ErrorPending());
    EXPECT_EQ(Kv().Err.ErrorPos, 7);
    EXPECT_EQ(Kv().Err.ErrorCode, 14);
    EXPECT_EQ(Kv().Err.ErrorSource, "b");
    // The position alone tells whether an error is pending, so 0 clears it without touching the
    // code.
    Kv().Err.ErrorPos = 0;
    EXPECT_FALSE(ErrorPending()); // whatever the code still holds
    EXPECT_THROW(RaiseError("c", 1, 2), EKivrelError);
}

TEST_F(NodesTest, InVarDefinitionIsRestoredAlsoWhenAnErrorPasses)
{
    // Stands for an operation that is not allowed while a variable is being defined. It passes
    // outside a scope and raises error 125 at the given position inside one.
    auto sideEffect = [] { CheckNotInVarDefinition("x", 4); };
    EXPECT_NO_THROW(sideEffect());
    try {
        TVarDefinitionScope scope;
        sideEffect();
        FAIL() << "no error 125";
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, kErrInVarDefinition);
        EXPECT_EQ(Kv().Err.ErrorPos, 4);
    }
    // The exception left the scope by unwinding, and its destructor has put the flag back.
    EXPECT_FALSE(Kv().Err.InVarDefinition);
    {
        TVarDefinitionScope outer;
        { TVarDefinitionScope inner; }
        // The inner scope has ended, yet the flag must still be set: a scope restores the value it
        // found and does not simply clear it.
        EXPECT_TRUE(Kv().Err.InVarDefinition);
    }
    EXPECT_FALSE(Kv().Err.InVarDefinition);
}

TEST_F(NodesTest, InflateFailureIsError127AtPositionOne)
{
    EXPECT_THROW(InflateFailure(), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 127);
    // There is no source text to point into, but the position must be above 0 for the error to
    // count as pending.
    EXPECT_EQ(Kv().Err.ErrorPos, 1);
    EXPECT_EQ(Kv().Err.ErrorSource, "");
}

// A plain node offers no evaluation. Calling an unsupported operation is a fault in the program
// and throws EAbstractError, while a missing address is reported to the user as a language error
// with a position.
TEST_F(NodesTest, OperationsAFamilyDoesNotOfferAreFaults)
{
    TNode n(src, 5, nullptr, 0, {});
    EXPECT_THROW(n.Execute(), EAbstractError);
    EXPECT_THROW(n.GetNumber(), EAbstractError);
    EXPECT_THROW(n.GetBoolean(), EAbstractError);
    std::string s;
    EXPECT_THROW(n.GetString(s), EAbstractError);
    // GetRef without an address is a language error at the node's own position.
    EXPECT_THROW(n.GetRef(), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrNoAddress);
    EXPECT_EQ(Kv().Err.ErrorPos, 5);
}

TEST_F(NodesTest, NumberRangeChecks)
{
    // With between set, the bounds may come in either order, so 10 and 1 describe the same range
    // as 1 and 10. NaN has to be refused as well, although it compares as neither below the low
    // bound nor above the high one.
    struct Case { long double v, lo, hi; bool between; bool ok; } cases[] = {
        {1, 1, 10, false, true},
        {10, 1, 10, false, true},
        {10.0000001L, 1, 10, false, false},
        {0.999L, 1, 10, false, false},
        {5, 10, 1, true, true},
        {10, 10, 1, true, true},
        {11, 10, 1, true, false},
        {std::numeric_limits<long double>::quiet_NaN(), 1, 10, false, false},
    };
    for (const auto& c : cases) {
        Kv().Reset();
        TNmbNode n(src, 3, c.v);
        bool ok = true;
        try {
            long double r = c.between ? GetNumberBetween(&n, c.lo, c.hi) : GetNumberInRange(&n, c.lo, c.hi);
            EXPECT_EQ(r, c.v);
        } catch (const EKivrelError&) {
            ok = false;
            EXPECT_EQ(Kv().Err.ErrorCode, kErrRange);
            EXPECT_EQ(Kv().Err.ErrorPos, 4); // the node's position + 1
            // The error reports the bounds in ascending order, even when they were given as 10 and
            // 1.
            EXPECT_EQ(Kv().Err.RangeLow, std::min(c.lo, c.hi));
            EXPECT_EQ(Kv().Err.RangeHigh, std::max(c.lo, c.hi));
            // NaN is not equal to itself, so the reported value cannot be compared for that row.
            if (!std::isnan(c.v)) {
                EXPECT_EQ(Kv().Err.RangeValue, c.v);
            }
        }
        EXPECT_EQ(ok, c.ok) << static_cast<double>(c.v);
    }
}

// A numeric node with a value cell, as variables have.
class TCell : public TRLeftNode {
public:
    TCell(const TSource& s, long double v) : TRLeftNode(s, 2, nullptr, 0, {}), cell(v) {}
    // The address of the cell is all this class supplies; the inherited operations read and write
    // the value through it.
    void* GetRef() override { return &cell; }
    long double cell;
};

TEST_F(NodesTest, StringsGrowOnlyUpTo2To31Minus1Bytes)
{
    const uint64_t most = kMaxStringLength;
    EXPECT_EQ(most, 2147483647u);
    EXPECT_TRUE(StringGrowthAllowed(most - 1, 1));
    EXPECT_TRUE(StringGrowthAllowed(0, most));
    EXPECT_FALSE(StringGrowthAllowed(most, 1));
    EXPECT_FALSE(StringGrowthAllowed(1, most));
    // No wrap-around of the sum.
    EXPECT_FALSE(StringGrowthAllowed(2, std::numeric_limits<uint64_t>::max()));
    EXPECT_FALSE(StringGrowthAllowed(std::numeric_limits<uint64_t>::max(), 0));
    // The optional third argument replaces the usual limit: 5 + 5 just reaches 10, while 5 + 6
    // exceeds it.
    EXPECT_TRUE(StringGrowthAllowed(5, 5, 10));
    EXPECT_FALSE(StringGrowthAllowed(5, 6, 10));
    // The refusal is error 70 where the growth was asked for.
    EXPECT_NO_THROW(CheckStringGrowth(most - 10, 10, "s + t", 3));
    EXPECT_THROW(CheckStringGrowth(most - 10, 11, "s + t", 3), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 70);
    EXPECT_EQ(Kv().Err.ErrorPos, 3);
}

TEST_F(NodesTest, ColoursAreCheckedAndRoundedTiesToEven)
{
    // A value above 16777215 is a range error and a refused negative one is a colour error, also
    // when it lies far beyond 32 bits. Some negative values are valid colours: 0x80000005 read as
    // a signed number is accepted, 0x80000019 is not. Ties go to the even neighbour, so 2.5 gives
    // 2 and 3.5 gives 4.
    struct Case { long double v; int code; int32_t colour; } cases[] = {
        {0, 0, 0},
        {16777215, 0, 16777215},
        {16777216, kErrRange, 0},
        {2.5L, 0, 2},
        {3.5L, 0, 4},
        {static_cast<long double>(static_cast<int32_t>(0x80000005u)), 0, static_cast<int32_t>(0x80000005u)},
        {-1, kErrColour, 0},
        {static_cast<long double>(static_cast<int32_t>(0x80000019u)), kErrColour, 0},
        {-1e30L, kErrColour, 0},
        {1e30L, kErrRange, 0},
    };
    for (const auto& c : cases) {
        Kv().Reset();
        TCell n(src, c.v);
        try {
            EXPECT_EQ(n.GetColor(), c.colour);
            // Reached only when no error was raised, so a row that expects one fails here.
            EXPECT_EQ(c.code, 0) << static_cast<double>(c.v);
        } catch (const EKivrelError&) {
            EXPECT_EQ(Kv().Err.ErrorCode, c.code) << static_cast<double>(c.v);
            // The cell sits at position 2, and the error is reported one further on.
            EXPECT_EQ(Kv().Err.ErrorPos, 3);
        }
    }
}

TEST_F(NodesTest, NumericTargetsReadAndWriteTheirCell)
{
    TCell n(src, 1.5L);
    EXPECT_EQ(n.GetNumber(), 1.5L);
    n.SetValue(-2);
    EXPECT_EQ(n.cell, -2);
}

TEST_F(NodesTest, KeywordListsGiveIndexesOrError253)
{
    TStringArr list = {"left", "right", "center"};
    // Keyword indexes start at 1 and the comparison is by exact case, so "Right" further down is
    // not found. The error then lists the allowed words, each in double quotes.
    EXPECT_EQ(KeyWordIndex("t", 1, "right", list), 2);
    EXPECT_EQ(KeyWordText(3, list), "center");
    EXPECT_THROW(KeyWordIndex("t", 6, "Right", list), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrKeyword);
    EXPECT_EQ(Kv().Err.ErrorPos, 6);
    EXPECT_EQ(Kv().Err.ExpectedWords, std::vector<std::string>({"\"left\"", "\"right\"", "\"center\""}));

    TGrammarParam p;
    p.lines = &list;
    TSLeftConst target(src, 8, nullptr, 0, p);
    target.SetValue("center");
    EXPECT_EQ(target.index, 3);
    Kv().Reset();
    EXPECT_THROW(target.SetValue("middle"), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, kErrKeyword);
    EXPECT_EQ(Kv().Err.ExpectedWordCount(), 3);
    // Once a fixed index is set, assigning ignores the text and stores that index, even for a word
    // that is not in the list.
    target.fixedIndex = 2;
    target.SetValue("anything");
    EXPECT_EQ(target.index, 2);
}

TEST_F(NodesTest, KeyWordActionLooksConstantsUpAtParseTime)
{
    TStringArr list = {"on", "off"};
    TGrammarParam p;
    p.lines = &list;
    int pos = 4;
    // The word is a constant, so its index is found while parsing, and the node already holds 2
    // before anything is evaluated.
    TNode* constant = new TStrNode(src, 1, "off");
    std::unique_ptr<TNode> k(KeyWordAction(src, pos, &constant, 1, p));
    EXPECT_EQ(static_cast<TKeyWord*>(k.get())->index, 2);
    EXPECT_EQ(k->GetNumber(), 2);

    // A constant that is not in the list fails the parse before any node is built.
    std::unique_ptr<TNode> bad(new TStrNode(src, 1, "maybe"));
    TNode* raw = bad.get();
    EXPECT_THROW(KeyWordAction(src, pos, &raw, 1, p), EKivrelError);
}

// Counts live instances, to show that a tree is freed exactly once.
class TCounted : public TNode {
public:
    TCounted(const TSource& s, TNode** ch, int n) : TNode(s, 1, ch, n, {}) { ++live; }
    ~TCounted() override { --live; }
    static int live;
};
int TCounted::live = 0;

TEST_F(NodesTest, DestroyingANodeFreesItsWholeSubtreeOnce)
{
    {
        // A child slot may be null. It still counts as a child, as the Count() of 3 below shows,
        // and destruction has to step over it.
        TNode* leaves[3] = {new TCounted(src, nullptr, 0), nullptr, new TCounted(src, nullptr, 0)};
        TNode* mid[2] = {new TCounted(src, leaves, 3), new TCounted(src, nullptr, 0)};
        TCounted root(src, mid, 2);
        // Two leaves, two nodes in the middle and the root.
        EXPECT_EQ(TCounted::live, 5);
        EXPECT_EQ(root.Child(0)->Count(), 3);
    }
    EXPECT_EQ(TCounted::live, 0);
}

TEST_F(NodesTest, SequenceRunsItsChildrenInOrder)
{
    // A local class cannot use automatic variables of the function around it, so the trace is
    // static. That also makes it outlive a run, hence the clear() before use.
    static std::string trace;
    class TMark : public TCommandNode {
    public:
        TMark(const TSource& s, char c) : TCommandNode(s, 1, nullptr, 0, {}), c_(c) {}
        void Execute() override { trace += c_; }
        char c_;
    };
    trace.clear();
    TNode* ch[3] = {new TMark(src, 'a'), new TMark(src, 'b'), new TMark(src, 'c')};
    TSequenceNode seq(src, 1, ch, 3, {});
    seq.Execute();
    EXPECT_EQ(trace, "abc");
}



// Array indices are read off the bits of 80-bit numbers when they are
// whole numbers of magnitude below 2^31; every other number goes the
// floating-point way.
TEST(NumberBits, SmallWholeNumbersAreReadOffTheBits)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double denormal = std::numeric_limits<long double>::denorm_min();
    struct {
        // The index in the third column matters only where whole is true; rows with false carry a
        // 0 that is not compared. The limit is on magnitude, so -2^31 is refused although it would
        // fit into 32 bits.
        long double v;
        bool whole;
        int32_t i;
    } cases[] = {
        {0.0L, true, 0},           {-0.0L, true, 0},
        {1.0L, true, 1},           {-1.0L, true, -1},
        {100.0L, true, 100},       {-3.0L, true, -3},
        {2147483647.0L, true, 2147483647},
        {-2147483647.0L, true, -2147483647},
        {2147483648.0L, false, 0}, {-2147483648.0L, false, 0},
        {1e18L, false, 0},
        {0.5L, false, 0},          {2.5L, false, 0},
        {-1.25L, false, 0},        {1e6L + 0.5L, false, 0},
        {2147483646.5L, false, 0}, {denormal, false, 0},
        {inf, false, 0},           {-inf, false, 0},
        {nan, false, 0},
    };
    for (const auto& c : cases) {
        // Starts from a value that no row expects, so a function that reports success without
        // writing the index is caught.
        int32_t i = 12345;
        EXPECT_EQ(SmallWholeNumber(&c.v, i), c.whole) << static_cast<double>(c.v);
        if (c.whole) {
            EXPECT_EQ(i, c.i) << static_cast<double>(c.v);
            // The bits of a whole number written from an integer read back as it.
            long double w = 0;
            TNumberBits::OfInteger(c.i).StoreTo(&w);
            EXPECT_EQ(w, static_cast<long double>(c.i));
            EXPECT_TRUE(SmallWholeNumber(&w, i));
            EXPECT_EQ(i, c.i);
        }
    }
    // A number that is not normal (an integer bit of 0) is no whole number.
    long double unnormal = 0;
    // Bit 62 is set and bit 63, the integer bit, is clear. Worked out as a number this would be
    // 0.5 * 2 = 1, but a normal 80-bit number has its integer bit set, so the pattern must be
    // refused and not read as 1.
    TNumberBits{uint64_t(1) << 62, 16383 + 1}.StoreTo(&unnormal);
    int32_t i = 0;
    EXPECT_FALSE(SmallWholeNumber(&unnormal, i));
}

} // namespace
