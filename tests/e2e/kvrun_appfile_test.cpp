// kvrun --pack and --open: application files made and loaded by the driver.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using kvtest::RunProgram;

namespace {

// The text is 61 bytes long, counting the space at its end. With the four digits "1123" after it,
// the fixed start of a packed file is 65 bytes.
const std::string kBanner = "KIVREL file. Any investigation of this file is prohibited!!! ";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no exception, so the caller checks the size.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(KvrunAppFile, PackThenOpen)
{
    kvtest::TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // kvrun reads it.
    std::ofstream(dir / "main.kv") << "";
    std::ofstream(dir / "lib.kv") << "";
    const std::string out = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", out, dir / "main.kv", dir / "lib.kv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string file = ReadFile(out);
    ASSERT_GE(file.size(), 70u);
    EXPECT_EQ(file.substr(0, 65), kBanner + "1123");

    r = RunProgram(KV_KVRUN, {"--open", out, "-x", "1+2"});
    EXPECT_EQ(r.out, " 3\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The file made by an independent writer opens too.
    r = RunProgram(KV_KVRUN, {"-x", "2", "--open", std::string(KV_SOURCE_DIR) + "/tests/core/data/sample.kvx"});
    EXPECT_EQ(r.out, " 2\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(KvrunAppFile, Failures)
{
    kvtest::TempDir dir;
    std::ofstream(dir / "bad.kvx") << "not an application";
    // The fixed start is right here and what follows it is not, so a matching banner alone must
    // not be enough to load the file.
    std::ofstream(dir / "banner.kvx") << kBanner << "1123 xx";
    std::ofstream(dir / "empty.kv") << "";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        // A damaged file is error 73 with its name, a missing one error 92.
        {{"--open", dir / "bad.kvx", "-x", "1"}, "error 73 at 1: Input error: " + dir / "bad.kvx\n"},
        {{"-x", "1", "--open", dir / "banner.kvx"}, "error 73 at 1: Input error: " + dir / "banner.kvx\n"},
        {{"--open", dir / "missing.kvx"}, "error 92 at 1: File not found: \"" + dir / "missing.kvx\"\n"},
        {{"--open", dir.Path()}, "error 92 at 1: File not found: \"" + dir.Path() + "\"\n"},
        {{"--pack", dir / "no/such/dir.kvx", dir / "empty.kv"},
         "error 157 at 1: Error writing file: " + dir.Path() + "/no/such/dir.kvx\n"},
        {{"--pack", dir / "x.kvx", dir / "missing.kv"}, "kvrun: cannot read " + dir.Path() + "/missing.kv\n"},
    };
    for (const Case& c : cases) {
        auto r = RunProgram(KV_KVRUN, c.args);
        // This also covers the row with "-x" before "--open": the file has to be loaded before the
        // expression is evaluated, or " 1" would be printed.
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.status, 1) << c.args[1];
    }
    // --pack takes its output and at least one file.
    EXPECT_EQ(RunProgram(KV_KVRUN, {"--pack", dir / "x.kvx"}).status, 2);
}

TEST(KvrunAppFile, PackDeclaresModulesInAnOrderThatWorks)
{
    kvtest::TempDir dir;
    // main uses units, whose file comes later; units uses base, later still.
    std::ofstream(dir / "main.kv") << "area = units::sq(3);\r\nonProgramStart: area = area + 1 _command\r\n";
    // The module takes its name from the file: units.kv is used as units::.
    std::ofstream(dir / "units.kv") << "sq(x) = x^2 * base::scale;\r\n";
    std::ofstream(dir / "base.kv") << "scale = 2;\r\n";
    const std::string out = dir / "app.kvx";
    auto r = RunProgram(KV_KVRUN, {"--pack", out, dir / "main.kv", dir / "units.kv", dir / "base.kv"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunProgram(KV_KVRUN, {"--open", out, "-e", "onProgramStart", "-x", "area", "-x", "units::sq(1)"});
    // After loading, area is 3^2 * 2 = 18, and -e runs the command once, giving 19. Opening must
    // not run it as well, or the result would be 20.
    EXPECT_EQ(r.out, " 19\n 2\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // A file that fails in every order is named with its error.
    std::ofstream(dir / "broken.kv") << "y = nowhere::x;\r\n";
    r = RunProgram(KV_KVRUN, {"--pack", out, dir / "broken.kv", dir / "base.kv"});
    EXPECT_EQ(r.status, 1);
    // With start 0, rfind can match only at the beginning, so this is a prefix test that leaves
    // the error's code and position open.
    EXPECT_EQ(r.err.rfind("kvrun: " + dir / "broken.kv: error ", 0), 0u) << r.err;
}

} // namespace
