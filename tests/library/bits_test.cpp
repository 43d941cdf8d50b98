// Bit arithmetic on 32-bit words through the registered grammar actions.
#include <gtest/gtest.h>

#include "library/KNodes_Bits.h"
#include "tests/library/NodeFixture.h"

namespace {

using namespace kv;
using kvtest::NodeFixture;

// Builds small trees of bit nodes through the registered actions and evaluates them, checking
// results, error codes with positions, and which children an action accepts. Numbers enter through
// BitsSimpl, which makes a 32-bit word of them; BitsOR, BitsAnd and BitsNot combine words, and
// BitsCalc turns the low bits of the result back into a number. Errors of range or division
// surface only on evaluation, whereas a wrong operation or child kind already makes the build
// return null.
class Bits : public NodeFixture {
protected:
    TNode* W(long double v) { return BuildChild("BitsSimpl", {Num(v)}); }
    TNode* Op(const char* action, int param, TNode* a, TNode* b) { return BuildChild(action, {a, b}, param); }
    // The default width of 32 keeps the whole word; a smaller n keeps only the n lowest bits.
    long double Calc(TNode* bits, long double n = 32) { return Build("BitsCalc", {bits, Num(n)})->GetNumber(); }
};

TEST_F(Bits, OperationsWrapModulo32Bits)
{
    struct Case {
        const char* action;
        int param;
        long double a, b, want;
    };
    // Sums, differences and products keep the remainder modulo 2^32: 4294967295 + 2 gives 1, 0 - 1
    // gives 4294967295, and 65536 * 65536 gives 0. Shift counts of 32 and more must give 0, which
    // a plain C++ shift does not promise, as it is undefined there.
    const Case cases[] = {
        {"BitsOR", 1, 0xF0, 0x0F, 0xFF},          {"BitsOR", 2, 0xFF, 0x0F, 0xF0},
        {"BitsOR", 3, 4294967295.0L, 2, 1},        {"BitsOR", 4, 0, 1, 4294967295.0L},
        {"BitsAnd", 1, 0xF0F0, 0xFF00, 0xF000},    {"BitsAnd", 2, 1, 31, 2147483648.0L},
        {"BitsAnd", 2, 1, 32, 0},                  {"BitsAnd", 2, 3, 4294967295.0L, 0},
        {"BitsAnd", 3, 4294967295.0L, 28, 15},     {"BitsAnd", 3, 1, 40, 0},
        {"BitsAnd", 4, 65536, 65536, 0},           {"BitsAnd", 4, 65535, 65537, 4294967295.0L},
        {"BitsAnd", 5, 4294967295.0L, 16, 268435455}, {"BitsAnd", 5, 7, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calc(Op(c.action, c.param, W(c.a), W(c.b))), c.want) << c.action << " " << c.param;
    EXPECT_EQ(Calc(BuildChild("BitsNot", {W(0)})), 4294967295.0L);
    EXPECT_EQ(Calc(BuildChild("BitsNot", {W(0)}), 8), 255.0L);
    EXPECT_EQ(Calc(BuildChild("BitsNot", {W(0)}), 1), 1.0L);
    EXPECT_EQ(Calc(W(0xABCD), 7.6L), 0xCDL); // the width is rounded
}

TEST_F(Bits, WordsAreRangeCheckedThenRounded)
{
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(Calc(W(2.5L)), 2.0L);
    EXPECT_EQ(Calc(W(3.5L)), 4.0L);
    EXPECT_EQ(Calc(W(4294967295.0L)), 4294967295.0L);
    // the range comes first: -0.4 would round to 0 but is refused
    for (long double v : {4294967296.0L, -0.4L, 4294967295.4L})
        EXPECT_EQ(NumberError(Build("BitsCalc", {W(v), Num(32)})), std::make_pair(18, 4)) << static_cast<double>(v);
    for (long double n : {0.0L, 33.0L, 0.4L})
        EXPECT_EQ(NumberError(Build("BitsCalc", {W(1), Num(n)})), std::make_pair(18, 4)) << static_cast<double>(n);
}

TEST_F(Bits, DivisionByZeroIsAnErrorNotASignal)
{
    // The width 32 is valid, so the error can only come from the quotient.
    TNode* q = Op("BitsAnd", 5, W(7), W(0));
    EXPECT_EQ(NumberError(Build("BitsCalc", {q, Num(32)})), std::make_pair(16, 3));
}

TEST_F(Bits, OperandOrder)
{
    // The shift count is evaluated before the shifted word, the width before
    // the word; the other operations take their first operand first.
    std::string order;
    // Each evaluation appends the node's name to the shared log. The value 1 is valid as shift
    // count and divisor alike, so no operation fails before both operands are logged.
    class TTracer : public TBitsArithm {
    public:
        TTracer(const TSource& s, std::string& log, char name) : TBitsArithm(s, 3, nullptr, 0, {}), log_(log), name_(name) {}
        uint32_t GetBits() override
        {
            log_ += name_;
            return 1;
        }
    private:
        std::string& log_;
        char name_;
    };
    // Operations 2 and 3 are the shifts, hence "ba" for them alone.
    for (int p : {1, 2, 3, 4, 5}) {
        order.clear();
        Calc(Op("BitsAnd", p, new TTracer(source_, order, 'a'), new TTracer(source_, order, 'b')));
        EXPECT_EQ(order, p == 2 || p == 3 ? "ba" : "ab") << p;
    }
    order.clear();
    Calc(Op("BitsOR", 4, new TTracer(source_, order, 'a'), new TTracer(source_, order, 'b')));
    EXPECT_EQ(order, "ab");
}

TEST_F(Bits, ActionsCheckTheirChildrenAndWidthFilter)
{
    // CheckBits passes 8, 16 and 32 (evaluated while parsing), refuses others
    for (long double w : {8.0L, 16.0L, 32.0L}) {
        // The filter must hand back the very node it was given, hence the pointer comparison.
        TNode* n = Num(w);
        EXPECT_EQ(TryBuild("CheckBits", {n}), n);
    }
    // 16.5 would round to 16, so its refusal shows that the width is compared unrounded.
    for (long double w : {16.5L, 12.0L, 0.0L}) EXPECT_EQ(TryBuild("CheckBits", {Num(w)}), nullptr);
    // operations outside the node's list, and numbers where words belong
    EXPECT_EQ(TryBuild("BitsOR", {W(1), W(2)}, 5), nullptr);
    EXPECT_EQ(TryBuild("BitsAnd", {W(1), W(2)}, 6), nullptr);
    EXPECT_EQ(TryBuild("BitsAnd", {Num(1), W(2)}, 1), nullptr);
    EXPECT_EQ(TryBuild("BitsCalc", {Num(1), Num(8)}), nullptr);
    // a bit node has no number of its own
    EXPECT_THROW(Build("BitsSimpl", {Num(1)})->GetNumber(), EAbstractError);
}

} // namespace
