// Programs of unusual size through kvrun: many declarations in one module,
// enumeration types of many items, large application files and long flat
// chains of one operator. Each must run to its right result (the name
// lookups, the evaluation and the freeing of the tree take no walk through
// the whole program and no native recursion per term).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using kvtest::RunProgram;

namespace {

std::string Write(const kvtest::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// "v0 = 0;\nv1 = 1;\n..." for n variables.
std::string Declarations(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return s;
}

TEST(LargePrograms, FortyThousandDeclarations)
{
    kvtest::TempDir dir;
    const std::string decl = Write(dir, "decl.kv", Declarations(40000));
    auto r = RunProgram(KV_KVRUN, {"-d", decl, "-x", "v0 + v20000 + v39999", "-e", "v39999 = v1; v12345 = 1",
                                   "-x", "v39999 + v12345"});
    EXPECT_EQ(r.out, " 59999\n 2\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The last name is still known as a duplicate.
    const std::string again = Write(dir, "again.kv", "v39999 = 1");
    r = RunProgram(KV_KVRUN, {"-d", decl, "-d", again});
    // Among several files, the message names the one of the error.
    EXPECT_EQ(r.err, "kvrun: " + again + ": error 6 at 1: Duplicate name: \"v39999\"\n");
    EXPECT_EQ(r.status, 1);
}

TEST(LargePrograms, FortyThousandEnumerationItems)
{
    kvtest::TempDir dir;
    std::string items;
    for (int i = 0; i < 40000; ++i) items += (i ? ", e" : "e") + std::to_string(i);
    const std::string decl = Write(dir, "enum.kv", "Big = Enum(" + items + ");\nb = Big(e39999)");
    auto r = RunProgram(KV_KVRUN, {"-d", decl, "-x", "enumCount(Big)", "-x", "enumIndex(Big, e20000)", "-x",
                                   "enumText(enumNext(b))", "-x", "b"});
    EXPECT_EQ(r.out, " 40000\n 20001\ne0\ne39999\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(LargePrograms, ApplicationFileOfAHundredThousandObjects)
{
    kvtest::TempDir dir;
    const std::string main = Write(dir, "main.kv", Declarations(100000));
    const std::string app = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", app, main});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunProgram(KV_KVRUN, {"--open", app, "-x", "v0 + v50000 + v99999"});
    EXPECT_EQ(r.out, " 149999\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// "a op a op ... op a" of n terms.
std::string Chain(const std::string& term, const std::string& op, int n)
{
    std::string s = term;
    s.reserve(static_cast<size_t>(n) * (term.size() + op.size()));
    for (int i = 1; i < n; ++i) s += op + term;
    return s;
}

TEST(LargePrograms, ChainsOfThreeHundredThousandTerms)
{
    constexpr int n = 300000;
    kvtest::TempDir dir;
    struct {
        const char* decl;
        std::string run;
        const char* show;
        const char* out;
    } cases[] = {
        {"x = 0", "x = " + Chain("1", "+", n), "x", " 300000\n"},
        {"x = 0", "x = " + Chain("1", "-", n), "x", "-299998\n"},
        {"x = 0", "x = " + Chain("1.00001", "*", n), "x", " 20.0852356444021\n"},
        {"x = 0", "x = " + Chain("2", "/", 20), "x", " 3.814697265625E-6\n"},
        {"s = ''", "s = " + Chain("'ab'", "+", n), "s[1..3] + s[599998..600000]", "ababab\n"},
        {"b = false", "b = " + Chain("true", " and ", n), "b", "true\n"},
        {"b = false", "b = " + Chain("true", " and ", n - 1) + " and false", "b", "false\n"},
        {"b = false", "b = " + Chain("false", " or ", n - 1) + " xor true", "b", "true\n"},
    };
    for (const auto& c : cases) {
        // In a command that runs, and in a command that is only declared.
        const std::string decl = Write(dir, "chain.kv", std::string(c.decl) + ";\nrun: " + c.run + " _command\n");
        auto r = RunProgram(KV_KVRUN, {"-d", decl, "-e", "run", "-x", c.show});
        EXPECT_EQ(r.out, c.out) << c.decl;
        EXPECT_EQ(r.err, "") << c.decl;
        EXPECT_EQ(r.status, 0) << c.decl;
        r = RunProgram(KV_KVRUN, {"-d", decl});
        EXPECT_EQ(r.err, "") << c.decl;
        EXPECT_EQ(r.status, 0) << c.decl;
    }
}

TEST(LargePrograms, ChainsKeepTheirErrors)
{
    kvtest::TempDir dir;
    // A fault after 200,000 additions is reported at its operation: the
    // product of 1e4932 and 10 whose second operand stands at 400022.
    const std::string text = "run: x = " + Chain("1", "+", 199999) + "+1e4932*10+" + Chain("1", "+", 1000) + " _command";
    const std::string decl = Write(dir, "chain.kv", "x = 0;\n" + text);
    auto r = RunProgram(KV_KVRUN, {"-d", decl, "-e", "run"});
    EXPECT_EQ(r.err, "error 89 at 400022: Floating point overflow\n");
    EXPECT_EQ(r.status, 1);
    // Twelve times 1e4931 overflows at the twelfth term (at 17 + 7 * 11),
    // whether the chain is evaluated by recursion (12 terms) or by a loop.
    for (int terms : {12, 300}) {
        const std::string sum = "run: x = " + Chain("1e4931", "+", terms) + " _command";
        r = RunProgram(KV_KVRUN, {"-d", Write(dir, "sum.kv", "x = 0;\n" + sum), "-e", "run"});
        EXPECT_EQ(r.err, "error 89 at 94: Floating point overflow\n") << terms;
        EXPECT_EQ(r.status, 1);
    }
}

TEST(LargePrograms, ChainsInAnApplicationFile)
{
    kvtest::TempDir dir;
    const std::string main = Write(dir, "main.kv", "x = 0;\nrun: x = " + Chain("2", "*", 300000) + " _command");
    const std::string app = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", app, main});
    ASSERT_EQ(r.status, 0) << r.err;
    // 2^16384 overflows: the 16384th product, whose second operand stands
    // at 32776 of the command's stored text ("run:x=2*2*...").
    r = RunProgram(KV_KVRUN, {"--open", app, "-e", "run", "-x", "x"});
    EXPECT_EQ(r.err, "error 89 at 32776: Floating point overflow\n");
    EXPECT_EQ(r.status, 1);
    r = RunProgram(KV_KVRUN, {"--open", app});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Operators whose chains are evaluated by recursion (complex numbers, and
// the symbolic and matrix expressions) are refused beyond the nesting the
// parser allows, never overflowing the native stack.
TEST(LargePrograms, OtherLongChainsAreNestedTooDeeply)
{
    kvtest::TempDir dir;
    const std::string cases[] = {
        "z = <1, 2>;\nrun: z = " + Chain("z", "+", 300000) + " _command",
        "x = 1;\ny = 0;\nrun: y = diff(" + Chain("x", "+", 300000) + ", x) _command",
    };
    for (const std::string& text : cases) {
        auto r = RunProgram(KV_KVRUN, {"-d", Write(dir, "chain.kv", text)});
        EXPECT_NE(r.err.find("Error: text nested too deeply"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
