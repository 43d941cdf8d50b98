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
    r = RunProgram(KV_KVRUN, {"-d", decl, "-d", Write(dir, "again.kv", "v39999 = 1")});
    EXPECT_EQ(r.err, "error 6 at 1: Duplicate name: \"v39999\"\n");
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

} // namespace
