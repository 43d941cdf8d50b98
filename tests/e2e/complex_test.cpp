// Programs with complex numbers through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

using kvtest::RunProgram;

namespace {

using kvtest::Case;

// Built at run time by joining the data folder with the file name; every test below but
// DeclarationErrors reaches it through Check.
const std::string kDecl = std::string(KV_TEST_DATA) + "/complex.kv";

// Every run declares the data file first.
void Check(std::vector<Case> cases)
{
    // The pair goes in front because kvrun takes its options in order: z, w and the others must
    // exist before an -x or -e names them. The cases come by value, so they can be changed here.
    for (auto& c : cases) c.args.insert(c.args.begin(), {"-d", kDecl});
    // The qualified name reaches the shared checker instead of this wrapper.
    kvtest::Check(cases);
}

// The operators are checked on z = <1,-2.5> and w = <1,2>: z*w is 1+5 and 2-2.5, so <6,-0.5>. A
// leading minus binds looser than the power, so <-z^2> is the negated square <5.25,5>.
TEST(KvrunComplex, DeclaredValuesAndTheirTexts)
{
    Check({
        {{"-x", "z"}, "<1,-2.5>\n", "", 0},
        {{"-x", "w"}, "<1,2>\n", "", 0},
        {{"-x", "u"}, "<2,0.5>\n", "", 0},
        {{"-x", "v"}, "<5,-0.5>\n", "", 0},
        {{"-x", "t"}, "<2,-4>\n", "", 0},
        {{"-x", "<1, -2.5>", "-x", "<1e-7, 1.5e7>", "-x", "<0, 0>"}, "<1,-2.5>\n<1E-7,1.5E+7>\n<0,0>\n", "", 0},
        {{"-x", "z*w", "-x", "z/w", "-x", "z + 1", "-x", "z - w*2"}, "<6,-0.5>\n<-0.8,-0.9>\n<2,-2.5>\n<-1,-6.5>\n", "", 0},
        {{"-x", "<-z^2>", "-x", "<2*z>", "-x", "z^2"}, "<5.25,5>\n<2,-5>\n<-5.25,-5>\n", "", 0},
    });
}

// Real results such as re(z) print as plain numbers, with a space where a minus would stand. Angle
// brackets make the expression inside complex, so sqrt(-4) gives <0,2> there. ctg at zero prints a
// pair of 1.1E+309 and reports no error, unlike the division by <0, 0> in the errors test.
TEST(KvrunComplex, FunctionsAndRealResults)
{
    Check({
        {{"-x", "re(z)", "-x", "im(z) * 2", "-x", "modulus(<3, 4>)", "-x", "arg(<0, 1>)"},
         " 1\n-5\n 5\n 1.5707963267949\n", "", 0},
        {{"-x", "<sqrt(-4)>", "-x", "<4^0.5>", "-x", "<(-4)^0.5>", "-x", "<4^2>"}, "<0,2>\n<2,0>\n<0,2>\n<16,0>\n", "", 0},
        {{"-x", "<sqrt(1 + 1e-10*i)>"}, "<1,5E-11>\n", "", 0},
        {{"-x", "<arcsin(<2, 0>)>", "-x", "<arccos(<2, 0>)>"},
         "<1.5707963267949,-1.31695789692482>\n<0,1.31695789692482>\n", "", 0},
        {{"-x", "<ln(<-1, 0>)>", "-x", "<log(<-8, 0>, base=2)>", "-x", "<conj(w)*w>"},
         "<0,3.14159265358979>\n<3,4.53236014182719>\n<5,0>\n", "", 0},
        {{"-x", "<besselJ(1, <1, 1>)>", "-x", "<airyAi(<1, 0>)>", "-x", "<hankel1(0.5, <2, 0>)>"},
         "<0.614160334922904,0.365028028827088>\n<0.135292416312881,0>\n<0.513016136561828,0.234785710406248>\n", "", 0},
        {{"-x", "<ctg(<0, 0>)>"}, "<1.1E+309,1.1E+309>\n", "", 0},
    });
}

// In the first case (1 + i)^2 is 2i and r is 2, so z becomes i, c[2, 1] becomes i*i = -1 and c[1,
// 0] becomes -1 - 1 = -2. The third case gives c a new array with one index in place of two.
TEST(KvrunComplex, AssignmentsArraysAndCommands)
{
    Check({
        {{"-e", "z = (1 + i)^2 / r; c[2, 1] = z * i; c[1, 0] = conj(c[2, 1]) - 1", "-x", "z", "-x", "c[2, 1]", "-x", "c[1, 0]"},
         "<0,1>\n<-1,0>\n<-2,0>\n", "", 0},
        {{"-e", "turn; turn", "-x", "z"}, "<-1,2.5>\n", "", 0},
        {{"-e", "c = Array[0..2] of Complex; c[2] = i", "-x", "c[2]"}, "<0,1>\n", "", 0},
        {{"-e", "r = re(z) + modulus(<3, 4>)", "-x", "r"}, " 6\n", "", 0},
    });
}

// Positions count from 1 in the text that holds the failing code. A text that ends too early is
// reported one past its end: "z = <1, 2" has 9 characters and fails at 10. Position 214 lies far
// beyond its short -e text, in the declarations.
TEST(KvrunComplex, ErrorsWithCodesAndPositions)
{
    Check({
        {{"-x", "<1, 2>/<0, 0>"}, "", "error 16 at 2: Dividing by zero\n", 1},
        {{"-x", "<ln(<0, 0>)>"}, "", "error 14 at 6: Function undefined with this argument\n", 1},
        {{"-x", "<besselJ(0.3, <-2, 0>)>"}, "", "error 14 at 10: Function undefined with this argument\n", 1},
        {{"-x", "c[1, 1]"}, "", "error 76 at 1: Undefined value\n", 1},
        {{"-x", "c[1, 1, 1]"}, "", "error 75 at 1: Invalid number of indexes\n", 1},
        // A statement parsed for a complex array meets an array that an
        // assignment has made a number array since.
        {{"-e", "put; c = nn; put"}, "", "error 67 at 214: Invalid array type\n", 1},
        {{"-e", "z = <1, i>"}, "", "error 153 at 9: Name \"i\" reserved for imaginary unit.\r\nExpected name of defined element.\n", 1},
        {{"-e", "z = <1, 2"}, "", "error 1 at 10: Invalid symbol; expected \"!!\", \"!\", \"^\", \"*\", \"/\", \"+\", \"-\", \">\"\n", 1},
        {{"-e", "z = 1 +"}, "", "error 1 at 8: Invalid symbol; expected \"-\", number, \"(\", complex value, \"i\", \"pi\", complex function, function, name\n", 1},
    });
}

// These files are run without Check, which would declare complex.kv first. With a single -d the
// error line also carries no file name in front.
TEST(KvrunComplex, DeclarationErrors)
{
    const std::string dir = KV_TEST_DATA;
    struct D {
        std::string file, err;
    } cases[] = {
        {"complex_imaginary.kv", "error 150 at 1: Name \"i\" reserved for imaginary unit.\r\nDuplicate name.\n"},
        {"complex_duplicate.kv", "error 6 at 13: Duplicate name: \"q\"\n"},
    };
    for (const auto& c : cases) {
        // Both files share these expectations, so each message names its file, and a failure in
        // the first does not stop the second.
        auto r = RunProgram(KV_KVRUN, {"-d", dir + "/" + c.file});
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
    }
}

} // namespace
