// The player's command line, the choice of the first idle moment, target
// classification and the start-up of the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/KContext.h"
#include "shell/player/logic/KPlayerStart.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

// Checks the decisions of a player start as plain function calls, without a window or a child
// process. SwitchOf judges one argument, PlanStart turns a whole argument list into a plan, and
// ClassifyTarget decides whether a target is run or navigated to. File lookups go through a
// callback, so the plan tests need no real files. The last test does use real grammar files and
// changes the shared Kv() context, which it must put back at its end.
TEST(PlayerSwitches, ExactSwitchWordsInAnyCaseWithDashOrSlash)
{
    // A switch is the whole argument: one dash or slash and then exactly the word. That keeps
    // absolute paths such as "/Q.kvx" and "/ru/app.kvx" from being taken for switches.
    const struct { const char* arg; TSwitch s; } cases[] = {
        {"-Q", TSwitch::Quit}, {"/q", TSwitch::Quit}, {"-w", TSwitch::Watches}, {"/W", TSwitch::Watches},
        {"-RU", TSwitch::Russian}, {"/ru", TSwitch::Russian}, {"-rU", TSwitch::Russian},
        {"-EN", TSwitch::English}, {"/En", TSwitch::English}, {"-DE", TSwitch::German}, {"/de", TSwitch::German},
        // Not switch words.
        {"/home/x.kvx", TSwitch::None}, {"/Q.kvx", TSwitch::None}, {"-QQ", TSwitch::None}, {"Q", TSwitch::None},
        {"-", TSwitch::None}, {"/", TSwitch::None}, {"", TSwitch::None}, {"--Q", TSwitch::None},
        {"-R", TSwitch::None}, {"\\Q", TSwitch::None}, {"/ru/app.kvx", TSwitch::None},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitchOf(c.arg), c.s) << c.arg;
    EXPECT_EQ(LanguageOfSwitch(TSwitch::English), 0);
    EXPECT_EQ(LanguageOfSwitch(TSwitch::Russian), 1);
    EXPECT_EQ(LanguageOfSwitch(TSwitch::German), 2);
    // A switch that names no language gives -1, which cannot be confused with English at 0.
    EXPECT_EQ(LanguageOfSwitch(TSwitch::Quit), -1);
}

using A = TStartPlan::TAction;

// One row of the table: the arguments and the files present go in, the remaining fields are the
// plan expected from them.
struct StartCase {
    std::vector<std::string> args;
    std::set<std::string> files; // names present beside the player
    A action;
    std::string target;
    bool quit, watches;
    // 0 is English, 1 Russian, 2 German, and -1 means that no language switch was given.
    int language;
};

TEST(PlayerStart, ChoiceOfTheFirstIdleMoment)
{
    // The closing slash matters, because file names are appended to this folder directly.
    const std::string exe = "/opt/kivrel/";
    const StartCase cases[] = {
        // No argument: autorun.kvx wins over index.html.
        {{}, {"autorun.kvx", "index.html"}, A::OpenTarget, exe + "autorun.kvx", false, false, -1},
        {{}, {"index.html"}, A::ShowPage, exe + "index.html", false, false, -1},
        {{}, {}, A::Nothing, "", false, false, -1},
        // Switches only: as with no argument.
        {{"-Q"}, {"autorun.kvx"}, A::OpenTarget, exe + "autorun.kvx", true, false, -1},
        {{"/ru"}, {"index.html"}, A::ShowPage, exe + "index.html", false, false, 1},
        {{"-W", "-DE", "-EN"}, {}, A::Nothing, "", false, true, 0},
        // A file, then switches: the last language wins.
        {{"/home/x/app.kvx", "-RU", "-EN"}, {"autorun.kvx"}, A::OpenTarget, "/home/x/app.kvx", false, false, 0},
        {{"app.kvx", "-q", "/w"}, {}, A::OpenTarget, "app.kvx", true, true, -1},
        // An absolute path is the target, never a switch.
        {{"/Q"}, {}, A::Nothing, "", true, false, -1},
        {{"/home/page.html"}, {"autorun.kvx"}, A::OpenTarget, "/home/page.html", false, false, -1},
        // Unknown switches are ignored; a file name after a switch is ignored too.
        {{"-X", "-Q", "other.kvx"}, {}, A::Nothing, "", true, false, -1},
        {{"a.kvx", "b.kvx", "-Z"}, {}, A::OpenTarget, "a.kvx", false, false, -1},
    };
    for (const auto& c : cases) {
        // Stands in for the file system: a path exists only if it begins with the player's folder
        // and the rest is in the row's set, so "/opt/kivrel/autorun.kvx" is looked up as
        // "autorun.kvx". Other paths count as absent, and still "/home/x/app.kvx" becomes the
        // target: a named file is not required to exist at this stage.
        const TStartPlan p = PlanStart(c.args, exe, [&](const std::string& path) {
            return path.rfind(exe, 0) == 0 && c.files.count(path.substr(exe.size())) > 0;
        });
        // The joined arguments tell which row failed; for rows without arguments the label is
        // empty.
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        EXPECT_EQ(p.Action, c.action) << label;
        EXPECT_EQ(p.Target, c.target) << label;
        EXPECT_EQ(p.QuitWhenDone, c.quit) << label;
        EXPECT_EQ(p.WatchesSwitch, c.watches) << label;
        EXPECT_EQ(p.Language, c.language) << label;
    }
}

TEST(PlayerStart, SwitchesKeepTheirOrder)
{
    // Both language switches stay in the list although only the last one sets Language; the file
    // name is left out.
    const TStartPlan p = PlanStart({"x.kvx", "-RU", "-Q", "-DE"}, "/", [](const std::string&) { return false; });
    EXPECT_EQ(p.Switches, (std::vector<TSwitch>{TSwitch::Russian, TSwitch::Quit, TSwitch::German}));
}

TEST(PlayerStart, TargetClassification)
{
    using K = TTargetAction::TKind;
    // The last extension decides, in any case: "my.app.kvx" runs, "app.kvx.bak" does not. A web
    // address is navigated to even when it ends in .kvx.
    const struct { const char* target; K kind; const char* path; } cases[] = {
        {"", K::Nothing, ""},
        {"/home/u/app.kvx", K::RunApplication, "/home/u/app.kvx"},
        {"/home/u/APP.KVX", K::RunApplication, "/home/u/APP.KVX"},
        {"file:///home/u/my%20app.kvx", K::RunApplication, "/home/u/my app.kvx"},
        {"my.app.kvx", K::RunApplication, "my.app.kvx"},
        {"/home/u/index.html", K::Navigate, "/home/u/index.html"},
        {"file:///home/u/page.htm", K::Navigate, "/home/u/page.htm"},
        {"/home/u/app.kvx.bak", K::Navigate, "/home/u/app.kvx.bak"},
        {"kvx", K::Navigate, "kvx"},
        {"https://example.org/app.kvx", K::Navigate, "https://example.org/app.kvx"},
        {"HTTP://example.org/a.html", K::Navigate, "HTTP://example.org/a.html"},
    };
    for (const auto& c : cases) {
        const TTargetAction a = ClassifyTarget(c.target);
        EXPECT_EQ(a.Kind, c.kind) << c.target;
        if (c.kind != K::Nothing) {
            EXPECT_EQ(a.Path, c.path) << c.target;
            EXPECT_EQ(a.Address, c.target);
        }
    }
}

TEST(PlayerStart, WebAddresses)
{
    // A web address needs a scheme at the very start that is longer than one letter and is not
    // "file" in any case.
    EXPECT_TRUE(IsWebAddress("http://a/b"));
    EXPECT_TRUE(IsWebAddress("ftp://a"));
    EXPECT_FALSE(IsWebAddress("file:///a.kvx"));
    EXPECT_FALSE(IsWebAddress("FILE://a.kvx"));
    EXPECT_FALSE(IsWebAddress("c://a"));
    EXPECT_FALSE(IsWebAddress("/home/http://x"));
    EXPECT_FALSE(IsWebAddress("app.kvx"));
}

TEST(PlayerStart, LocaleLanguage)
{
    EXPECT_EQ(LanguageOfLocaleName("Russian"), 1);
    EXPECT_EQ(LanguageOfLocaleName("German"), 2);
    // English gives -1 like an unknown name, not its own index 0.
    EXPECT_EQ(LanguageOfLocaleName("English"), -1);
    EXPECT_EQ(LanguageOfLocaleName("French"), -1);
    EXPECT_EQ(LanguageOfLocaleName(""), -1);
}

// The start-up failure text names the three causes; English shows the German wording.
TEST(PlayerStart, StartUpFailureWithoutGrammarOrSymbolFile)
{
    // The folder starts empty, so at first both the grammar and the symbol files are missing.
    kvtest::TempDir dir;
    const std::string folder = dir.Path() + "/";
    Kv().ProgramDir = folder;
    // StartLanguage returns the failure text, or an empty string on success.
    std::string text = StartLanguage(folder, 0);
    // rfind with position 0 tests for a prefix. Here the umlaut is the single byte F6; the texts
    // inside the program are not UTF-8.
    EXPECT_EQ(text.rfind("Es gibt drei m\xF6gliche Ursachen", 0), 0u) << text;
    EXPECT_NE(text.find("\"Kivrel.syn\""), std::string::npos);

    // The grammar is there, the German symbol file is not.
    std::filesystem::copy_file(std::string(KV_BIN_DIR) + "/Kivrel.syn", folder + "Kivrel.syn");
    // Only the English symbol file is added, so language 0 now starts while 2 and 1 still fail.
    std::filesystem::copy_file(std::string(KV_BIN_DIR) + "/Kivrel.synEN", folder + "Kivrel.synEN");
    EXPECT_EQ(StartLanguage(folder, 0), "");
    text = StartLanguage(folder, 2);
    EXPECT_EQ(text.rfind("Es gibt drei", 0), 0u);
    text = StartLanguage(folder, 1);
    // Russian has a failure text of its own, unlike English, which shares the German one.
    EXPECT_EQ(text, UiTextIn(TUiText::StartupFailure, 1));
    EXPECT_EQ(text.rfind("\xC2\xEE\xE7\xEC\xEE\xE6\xED\xFB \xF2\xF0\xE8", 0), 0u); // "Возможны три"

    // Later tests share this context, so a good start from the build folder replaces the failed
    // ones before the language and the folder are reset.
    Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
    EXPECT_EQ(StartLanguage(Kv().ProgramDir, 0), "");
    Kv().UiLanguage = 0;
    LoadLanguageStrings(0);
    Kv().ProgramDir.clear();
}

} // namespace
