// The complex Bessel, Neumann, Hankel, modified Bessel and Airy nodes through
// the real grammar, against mpmath, with the checks on the negative real axis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "library/KNodes_Complex.h"
#include "library/KNodes_ComplexSpecial.h"

namespace {

using namespace kv;

// One row of the reference table: an expression as a program would write it, and the two parts its
// value must have.
struct RefCase {
    const char* text;
    long double re, im;
};

const RefCase kRef[] = {
#include "complex_special_nodes_ref.inc"
};

class ComplexSpecialNodes : public ::testing::Test {
protected:
    // Starting the interpreter once for the suite is enough, and it must come first, since the
    // tests ask it for the "Calculate" start node.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    }
    void SetUp() override { Kv().Err.ErrorPos = 0; }
};

TEST_F(ComplexSpecialNodes, ValuesAgreeWithTheReference)
{
    for (const auto& c : kRef) {
        std::string out;
        Kv().Err.ErrorPos = 0;
        TSource src = MakeSource(c.text);
        int pos = 1;
        std::unique_ptr<TNode> root(ParseSource(src, pos, Kv().StartNode("Calculate")));
        // The cast below is valid only for a complex node, so a text that does not parse to one
        // ends the whole test here.
        ASSERT_TRUE(root && IsComplexNode(root.get())) << c.text;
        const TComplexRec z = static_cast<TComplexArithm*>(root.get())->ComplexValue();
        const long double scale = std::hypot(c.re, c.im);
        // The error of each part is measured against the modulus, not the part itself: for 3+4i
        // both may be off by 5e-16. A zero reference falls back to an absolute 1e-16.
        const long double tol = 1e-16L * (scale > 0.0L ? scale : 1.0L);
        EXPECT_LE(std::fabs(z.Re - c.re), tol) << c.text << " re " << double(z.Re);
        EXPECT_LE(std::fabs(z.Im - c.im), tol) << c.text << " im " << double(z.Im);
    }
}

// On the axis besselJ and besselY take the orders 0.5, 3 and -1.5 but refuse 0.3 with error 14. An
// imaginary part of 1e-30 already counts as off the axis.
TEST_F(ComplexSpecialNodes, OrdersOnTheNegativeRealAxis)
{
    struct Case {
        const char* text;
        int result; // 1 a value, -2 an error of the evaluation
    } cases[] = {
        {"<besselJ(0.5, <-2,0>)>", 1},
        {"<besselJ(3, <-2,0>)>", 1},
        {"<besselJ(0.3, <-2,0>)>", -2},
        {"<besselY(0.3, <-2,0>)>", -2},
        {"<besselJ(0.3, <-2,1e-30>)>", 1},
        {"<besselY(-1.5, <-2,0>)>", 1},
        // Off the axis and for the other functions any order is accepted.
        {"<besselI(0.3, <-2,0>)>", 1},
        {"<hankel1(0.3, <-2,0>)>", 1},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(EvaluateComplexText(c.text, out), c.result) << c.text << " " << out;
        if (c.result < 0) {
            EXPECT_EQ(Kv().Err.ErrorCode, 14) << c.text;
        }
    }
}

TEST_F(ComplexSpecialNodes, AiryOfARealArgumentHasNoImaginaryPart)
{
    for (const char* t : {"<airyAi(<1,0>)>", "<airyAi(<-3.5,0>)>", "<airyAi(<20,0>)>"}) {
        TSource src = MakeSource(t);
        int pos = 1;
        std::unique_ptr<TNode> root(ParseSource(src, pos, Kv().StartNode("Calculate")));
        ASSERT_TRUE(root && IsComplexNode(root.get())) << t;
        const TComplexRec z = static_cast<TComplexArithm*>(root.get())->ComplexValue();
        EXPECT_EQ(z.Im, 0.0L) << t;
        // Negative zero compares equal to 0.0, so the sign needs a check of its own.
        EXPECT_FALSE(std::signbit(z.Im)) << t;
    }
}

} // namespace
