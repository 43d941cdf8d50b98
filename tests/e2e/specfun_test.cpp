// The special functions of the language through the real Kivrel.syn and
// kvrun: every function against mpmath (gen_specfun_ref.py ->
// specfun_ref.inc) at the accuracy that its kernel's tests state, and the
// values and errors at the edges.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

namespace {

using kvtest::Case;
using kvtest::Check;
using kvtest::RunProgram;

struct Ref {
    const char* call;
    const char* value;
    long double tol;
};

const Ref kRef[] = {
#include "specfun_ref.inc"
};

TEST(KvrunSpecialFunctions, AgainstMpmath)
{
    constexpr size_t kBatch = 40;
    for (size_t first = 0; first < std::size(kRef); first += kBatch) {
        const size_t last = std::min(first + kBatch, std::size(kRef));
        std::vector<std::string> args;
        for (size_t i = first; i < last; ++i) {
            const std::string v = std::string("(") + kRef[i].value + ")";
            args.insert(args.end(), {"-x", "abs((" + std::string(kRef[i].call) + ") - " + v + ") / abs(" + v + ")"});
        }
        const auto r = RunProgram(KV_KVRUN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream out(r.out);
        std::string line;
        for (size_t i = first; i < last; ++i) {
            ASSERT_TRUE(std::getline(out, line)) << kRef[i].call;
            const long double err = std::stold(line);
            EXPECT_LE(err, kRef[i].tol) << kRef[i].call << " relative error " << line;
        }
    }
}

TEST(KvrunSpecialFunctions, ValuesAtTheEdges)
{
    Check({
        {{"-x", "gamma(5)", "-x", "gamma(0.5)", "-x", "gamma(-0.5)", "-x", "gamma(0)", "-x", "gamma(-3)"},
         " 24\n 1.77245385090552\n-3.54490770181103\n 1E+4000\n 1E+4000\n", "", 0},
        // a tiny argument has its large value, not the pole value
        {{"-x", "gamma(1e-16)", "-x", "lnGamma(1)", "-x", "lnGamma(0)"}, " 1E+16\n 0\n 1E+4000\n", "", 0},
        {{"-x", "gammaLower(2, 0)", "-x", "gammaUpper(2.5, 0) - gamma(2.5)", "-x", "gammaUpper(-0.5, 0)"},
         " 0\n 0\n 1E+4000\n", "", 0},
        {{"-x", "hyper([], [], 1) - exp(1)", "-x", "hyper([-2, 1], [1], 0.25)"}, " 0\n 0.5625\n", "", 0},
        {{"-x", "ellipticK(1)", "-x", "ellipticE(1)", "-x", "ellipticK(0) - pi/2", "-x", "ellipticKc(0)", "-x", "ellipticEc(0)"},
         " 1E+4000\n 1\n 0\n 1E+4000\n 1\n", "", 0},
        {{"-x", "sn(1, 0) - sin(1)", "-x", "cn(1, 1) - 1/ch(1)", "-x", "dn(2, 0)"}, " 0\n 0\n 1\n", "", 0},
        {{"-x", "besselJ(-1, 2) + besselJ(1, 2)", "-x", "besselJ(0.5, -1)", "-x", "besselY(0, 0)"}, " 0\n 0\n-1E+4000\n", "", 0},
        {{"-x", "airyAi(0)", "-x", "airyBi(0)", "-x", "erfcx(-200)", "-x", "erfc(-30)", "-x", "erf(0)"},
         " 0.355028053887817\n 0.614926627446001\n 1.1E+4932\n 2\n 0\n", "", 0},
    });
}

TEST(KvrunSpecialFunctions, Errors)
{
    const std::string undefined = ": Function undefined with this argument\n";
    Check({
        // beyond the range of 80-bit numbers, and arguments so large that
        // a step down by 1 changes nothing: an error, not a loop
        {{"-x", "gamma(1e5)"}, "", "error 14 at 7" + undefined, 1},
        {{"-x", "gamma(1e30)"}, "", "error 14 at 7" + undefined, 1},
        {{"-x", "gammaUpper(1, -1)"}, "", "error 14 at 12" + undefined, 1},
        {{"-x", "gammaLower(-2, 1)"}, "", "error 14 at 13" + undefined, 1},
        {{"-x", "lnGamma(1e4932)"}, "", "error 14 at 9" + undefined, 1},
        {{"-x", "ellipticK(1.5)"}, "", "error 14 at 11" + undefined, 1},
        {{"-x", "ellipticEc(-0.5)"}, "", "error 14 at 13" + undefined, 1},
        {{"-x", "sn(1, 2)"}, "", "error 14 at 4" + undefined, 1},
        {{"-x", "besselI(0, 20000)"}, "", "error 14 at 9" + undefined, 1},
        // the Bessel, Airy and error-function nodes report faults as arithmetic does
        {{"-x", "besselJ(0.3, -2)"}, "", "error 88 at 16: Invalid floating point operation\n", 1},
        {{"-x", "besselY(0.3, -2)"}, "", "error 88 at 16: Invalid floating point operation\n", 1},
        // growing terms, too many terms, too much cancellation, a lower parameter at 0
        {{"-x", "hyper([1], [], 2)"}, "", "error 33 at 17: Bad seequence convergence\n", 1},
        {{"-x", "hyper([], [], -23)"}, "", "error 33 at 18: Bad seequence convergence\n", 1},
        {{"-x", "hyper([1, 1], [], -1)"}, "", "error 33 at 21: Bad seequence convergence\n", 1},
        {{"-x", "hyper([1], [-2], 1)"}, "", "error 14 at 19" + undefined, 1},
    });
}

} // namespace
