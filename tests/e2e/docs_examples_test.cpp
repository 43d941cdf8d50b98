// Every example in docs/language.md runs through kvrun and prints what the
// document says it prints.
//
// An example is a run of fenced blocks: "kivrel-decl" (declared, as kvrun -d),
// "kivrel" (run, as kvrun -e) and "kivrel-x" (each line evaluated, as
// kvrun -x), closed by an "output" block (the exact standard output) and/or
// an "error" block (the error line; kvrun then ends with status 1).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tests/support/RunProgram.h"

namespace {

struct Example {
    int line = 0;
    std::vector<std::string> args;
    std::vector<std::string> tempFiles;
    std::string out, err;
    bool closed = false;
};

std::vector<Example> ReadExamples(const std::string& path)
{
    std::ifstream f(path);
    std::vector<Example> all;
    Example cur;
    std::string line, kind, body;
    int lineNo = 0, blockStart = 0;
    bool inBlock = false;
    int temp = 0;
    auto flush = [&] {
        if (!cur.args.empty() || cur.closed) all.push_back(cur);
        cur = Example();
    };
    while (std::getline(f, line)) {
        ++lineNo;
        if (!inBlock) {
            if (line.rfind("```", 0) == 0) {
                inBlock = true;
                kind = line.substr(3);
                body.clear();
                blockStart = lineNo;
            }
            continue;
        }
        if (line.rfind("```", 0) != 0) {
            body += line + "\n";
            continue;
        }
        inBlock = false;
        if (kind == "kivrel" || kind == "kivrel-decl" || kind == "kivrel-x") {
            if (cur.closed) flush();
            if (cur.args.empty()) cur.line = blockStart;
            std::string text = body.substr(0, body.empty() ? 0 : body.size() - 1);
            if (kind == "kivrel") {
                cur.args.insert(cur.args.end(), {"-e", text});
            } else if (kind == "kivrel-decl") {
                std::string name = "/tmp/kv-docs-" + std::to_string(getpid()) + "-" + std::to_string(++temp) + ".kv";
                std::ofstream(name) << text;
                cur.tempFiles.push_back(name);
                cur.args.insert(cur.args.end(), {"-d", name});
            } else {
                std::istringstream lines(text);
                std::string l;
                while (std::getline(lines, l))
                    if (!l.empty()) cur.args.insert(cur.args.end(), {"-x", l});
            }
        } else if (kind == "output") {
            cur.out = body;
            cur.closed = true;
        } else if (kind == "error") {
            cur.err = body;
            cur.closed = true;
        }
    }
    flush();
    return all;
}

TEST(LanguageDocument, EveryExampleRunsAsShown)
{
    std::vector<Example> examples = ReadExamples(std::string(KV_SOURCE_DIR) + "/docs/language.md");
    ASSERT_GT(examples.size(), 10u);
    // Files that examples read (data/...) lie beside the document.
    ASSERT_EQ(chdir(KV_SOURCE_DIR "/docs"), 0);
    for (const auto& ex : examples) {
        auto r = kvtest::RunProgram(KV_KVRUN, ex.args);
        EXPECT_EQ(r.out, ex.out) << "example at docs/language.md:" << ex.line;
        EXPECT_EQ(r.err, ex.err) << "example at docs/language.md:" << ex.line;
        EXPECT_EQ(r.status, ex.err.empty() ? 0 : 1) << "example at docs/language.md:" << ex.line;
        for (const auto& t : ex.tempFiles) std::remove(t.c_str());
    }
}

} // namespace
