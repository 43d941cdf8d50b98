// Start-up of the language: the vocabulary, the application folder and the
// loading of the built grammar.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/parse/KGrammarNames.h"
#include "core/parse/KNewSynt.h"
#include "core/files/Utils_file.h"

using namespace kv;

namespace {

TEST(StartUp, EveryVocabularyNameHasARoutine)
{
    // These counts are fixed on purpose: adding or removing a vocabulary name means changing them
    // here too.
    EXPECT_EQ(StartSymbolNames().size(), 45u);
    EXPECT_EQ(ActionNames().size(), 730u); // with FieldDot, the "." of record fields
    // An action that is not built yet must still have a routine; it throws only when called, as
    // the next test shows.
    for (const auto& a : ActionNames()) EXPECT_NE(ActionRoutine(a.name), nullptr) << a.name;
    EXPECT_EQ(ActionRoutine("NoSuchAction"), nullptr);
}

TEST(StartUp, ActionsNotBuiltYetFailTheParseWithTheirName)
{
    NodeFactory f = ActionRoutine("GrPolygonCmd");
    ASSERT_NE(f, nullptr);
    TSource src = MakeSource("x");
    int pos = 1;
    try {
        f(src, pos, nullptr, 0, {});
        // FAIL returns from the test and does not throw, so the handler below sees only what the
        // routine raised.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "the action \"GrPolygonCmd\" is not available in this version of Kivrel");
    }
}

TEST(StartUp, ApplicationDirSkipsSwitchesAndAddresses)
{
    const std::string exe = ExeDir();
    // The trailing slash is needed because the folders are compared as plain strings that end in
    // one.
    const std::string cwd = std::filesystem::current_path().string() + "/";
    // The first argument that is neither a switch nor a web address decides the folder, so "/q",
    // "/W" and "-ru" are passed over and "/srv/x.kvx" gives "/srv/". If none is left, the
    // program's own folder is used. "/Quit/app.kvx" starts like a switch but counts as a path.
    struct Case { std::vector<std::string> args; std::string dir; } cases[] = {
        {{}, exe},
        {{"/data/apps/demo.kvx"}, "/data/apps/"},
        {{"-Q", "/data/apps/demo.kvx"}, "/data/apps/"},
        {{"/q", "/W", "-ru", "/srv/x.kvx"}, "/srv/"},
        {{"http://example.org/a/app.kvx", "/srv/y.kvx"}, "/srv/"},
        {{"https://example.org/a/app.kvx"}, exe},
        {{"demo.kvx"}, cwd},
        {{"/Quit/app.kvx"}, "/Quit/"},
    };
    for (const auto& c : cases) {
        SetApplicationDir(c.args);
        EXPECT_EQ(Kv().ApplicationDir, c.dir) << (c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(Kv().CurrentFolder, c.dir);
    }
}

TEST(StartUp, TheBuiltGrammarBindsEveryStartSymbol)
{
    // Loading comes first, since both the start nodes and the evaluation at the end depend on it.
    ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
    for (const auto& s : StartSymbolNames()) EXPECT_NE(Kv().StartNode(s), nullptr) << s;
    // The registry is empty after start-up.
    EXPECT_EQ(Kv().Registry.Count(), 0u);
    EXPECT_EQ(EvaluateText("6*7"), 42);
}

} // namespace
