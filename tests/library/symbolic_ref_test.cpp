// Derivative values of composite expressions (nested expression functions,
// tables, case, sums and products, nested diff) against SymPy's
// derivatives evaluated with 40 digits (gen_symbolic_ref.py ->
// symbolic_ref.inc): the first derivative as diff(F, x), through its text
// and through the simplified text, and the second derivative as
// diff(diff(F, x), x) and through the text of the first. The derivatives
// are computed to within a few hundred units of the 80-bit last place.
#include "tests/library/SymbolicFixture.h"

namespace {

using namespace kvtest;

struct SymbolicRef {
    const char* text;
    long double x, d1, d2;
};

#include "symbolic_ref.inc"

class SymbolicReference : public SymbolicFixture {
protected:
    void SetUp() override
    {
        SymbolicFixture::SetUp();
        Declare("x = 0; k = 0; j = 0; t = Table;"
                "f(u) = u^2 + sin(u); g(a, b) = a*exp(b/3); h(u) = f(u)*g(u, 2)");
        Run("t[0] = 2; t[1] = 5");
    }
};

TEST_F(SymbolicReference, FirstAndSecondDerivativesAgreeWithSymPy)
{
    for (const SymbolicRef& r : kSymbolicRef) {
        Set("x", r.x);
        const std::string f = r.text;
        const std::string at = f + " at x = " + std::to_string(static_cast<double>(r.x));
        EXPECT_LE(Off(Value("diff(" + f + ", x)"), r.d1), 1e-17L) << at;
        EXPECT_LE(Off(Value("diff(diff(" + f + ", x), x)"), r.d2), 1e-16L) << at;
        const std::string d = Text("diffText(" + f + ", x)");
        EXPECT_LE(Off(Value(d), r.d1), 1e-17L) << at << ": " << d;
        EXPECT_LE(Off(Value("diff(" + d + ", x)"), r.d2), 1e-16L) << at << ": " << d;
        // The simplifier prints the constants it folds with 15 digits.
        const std::string s = Text("simplify(" + Quoted(d) + ")");
        EXPECT_LE(Off(Value(s), r.d1), 1e-14L) << at << ": " << s;
    }
}

} // namespace
