// The vocabulary rule in a whole grammar: the real grammar, written with the
// other names of the actions that one factory serves (SubpElement for
// Element, RSubpElem for Rvariable, SubrSubpElem for Subroutine, Rfunc for
// the expression-function filter ...), compiles and runs the same programs
// with the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The cast matters because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every use of the action `from(` (not a longer name, not a literal) becomes `to(`.
std::string RenameAction(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    const std::string key = from + "(";
    size_t at = 0, hit;
    while ((hit = text.find(key, at)) != std::string::npos) {
        // A hit counts only if no word character or quote stands before it. With from = "Element",
        // the tail of "SubpElement(" follows a "p" and is copied unchanged.
        const bool whole = hit == 0 || (!IsWordChar(text[hit - 1]) && text[hit - 1] != '"');
        out.append(text, at, hit - at);
        out += whole ? to + "(" : key;
        // The search goes on after the hit in the source text, so replaced text is never scanned
        // again.
        at = hit + key.size();
    }
    return out + text.substr(at);
}

// The grammar sources in the build's order, renamed.
std::string RenamedGrammar()
{
    const fs::path dir = fs::path(KV_SOURCE_DIR) / "grammar";
    std::vector<fs::path> parts;
    for (const auto& e : fs::directory_iterator(dir / "parts"))
        if (e.path().extension() == ".kvg") parts.push_back(e.path());
    // Directory iteration has no set order, so the parts are sorted by path to give the same text
    // on each run.
    std::sort(parts.begin(), parts.end());
    std::string text = ReadFile(dir / "Kivrel.kvg");
    // The newline keeps the last line of one source from running into the first line of the next.
    for (const auto& p : parts) text += "\n" + ReadFile(p);
    const std::pair<const char*, const char*> renames[] = {
        {"Element", "SubpElement"},       {"Rvariable", "RSubpElem"},        {"Svariable", "SSubpElem"},
        {"Rarray", "RarrSubpElem"},        {"Sarray", "SarrSubpElem"},         {"Carray", "CarrSubpElem"},
        {"Table", "TblSubpElem"},          {"CheckCompl", "ComplSubpElem"},    {"Command", "ComParameter"},
        {"RcrdVar", "RecVarSubpElem"},     {"BoolVar", "BoolSubpElem"},        {"EnumVar", "EnumVarSubpElem"},
        {"Subroutine", "SubrSubpElem"},    {"SFncSubroutine", "SFncSubpElem"}, {"BlFncSubroutine", "BlFncSubpElem"},
        {"CplFncSubroutine", "CplFncSubpElem"}, {"EnFncSubroutine", "EnFncSubpElem"},
        {"RecFncSubroutine", "RecFncSubpElem"},
    };
    // No new name is also an old name in the list, so the order of the renames doesn't matter.
    // "Subroutine" leaves "SFncSubroutine(" and "RFncSubroutine(" alone, because a letter stands
    // before the match.
    for (const auto& [from, to] : renames) text = RenameAction(text, from, to);
    // The number-function filter with its parameter: 3 expression functions, 1 functions.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"RFncSubroutine(e; 3)", "Rfunc(e)"},
                                   {"RFncSubroutine(e; 1)", "RFncSubpElem(e)"}}) {
        // These match the exact spelling, parameter and spacing included. The loop restarts from
        // the beginning each time and ends because neither replacement contains the text it
        // replaces.
        size_t p;
        while ((p = text.find(from)) != std::string::npos) text.replace(p, from.size(), to);
    }
    return text;
}

// Builds the renamed grammar, compiles it with kvgc, then runs each argument list twice, with
// kvrun's default grammar and with the renamed one, and compares output, errors and exit status.
TEST(Vocabulary, AGrammarWithTheOtherNamesRunsTheSamePrograms)
{
    const std::string grammar = RenamedGrammar();
    // A rename that matched nothing would leave the old name in place and the runs would still
    // agree, so a sample of the new names must be present first.
    for (const char* name : {"SubpElement(", "RSubpElem(", "Rfunc(", "SubrSubpElem(", "ComParameter(", "TblSubpElem("})
        ASSERT_NE(grammar.find(name), std::string::npos) << name;
    kvtest::TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before kvgc reads it.
    std::ofstream(dir / "renamed.kvg") << grammar;
    // kvgc is expected in the same directory as kvrun.
    const std::string kvgc = (fs::path(KV_KVRUN).parent_path() / "kvgc").string();
    auto compiled = kvtest::RunProgram(kvgc, {dir / "renamed.kvg", "-o", dir / "renamed.syn"});
    ASSERT_EQ(compiled.status, 0) << compiled.err;

    const std::string data = KV_TEST_DATA "/vocabulary.kv";
    // The second list passes va where the first has vs, and the third passes bump where the first
    // has inc. Both must be rejected, which shows that the renamed actions still check the kinds
    // of arguments.
    const std::vector<std::vector<std::string>> runs = {
        {"-d", data, "-e", "all(n, s, b, p, c, z, va, vs, vz, t, inc, bump, sq, h, isBig, greet, cTwice, nextColor, origin)",
         "-x", "n", "-x", "s", "-x", "enumText(b)", "-x", "p.x + p.y", "-x", "p.x", "-x", "enumText(c)", "-x", "z",
         "-x", "va[1]", "-x", "vs[1]", "-x", "vz[1]", "-x", "t[1]", "-x", "count"},
        {"-d", data, "-e", "all(n, s, b, p, c, z, va, va, vz, t, inc, bump, sq, h, isBig, greet, cTwice, nextColor, origin)"},
        {"-d", data, "-e", "all(n, s, b, p, c, z, va, vs, vz, t, bump, bump, sq, h, isBig, greet, cTwice, nextColor, origin)"},
    };
    const std::string want = " 19\nabcLhi x\ntrue\n 0\n 18\ngreen\n<-4,2>\n 18\nabcLhi x\n<-4,2>\n 3\n 1\n";
    for (size_t i = 0; i < runs.size(); ++i) {
        auto real = kvtest::RunProgram(KV_KVRUN, runs[i]);
        std::vector<std::string> args = {"--grammar", dir / "renamed.syn"};
        args.insert(args.end(), runs[i].begin(), runs[i].end());
        auto renamed = kvtest::RunProgram(KV_KVRUN, args);
        // Only the first run has a fixed expected text. For the other two the messages are not
        // spelled out here, just required to be the same under both grammars.
        if (i == 0) {
            EXPECT_EQ(real.out, want);
            EXPECT_EQ(real.status, 0) << real.err;
        } else {
            EXPECT_EQ(real.status, 1) << "run " << i; // arguments of the wrong kinds
        }
        EXPECT_EQ(renamed.out, real.out) << "run " << i;
        EXPECT_EQ(renamed.err, real.err) << "run " << i;
        EXPECT_EQ(renamed.status, real.status) << "run " << i;
    }
}

} // namespace
