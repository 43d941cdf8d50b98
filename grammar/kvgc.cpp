// kvgc: compiles the grammar source to Kivrel.syn, and prints a compiled
// grammar as text (--dump) or turns that text back into the file (--asm).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/compiler/GrammarCompiler.h"
#include "grammar/compiler/SynFile.h"
#include "grammar/compiler/ToolFiles.h"

namespace {

// Exit code 2 means a wrong command line; a run that fails returns 1.
int Usage()
{
    std::cerr << "usage: kvgc SOURCE.kvg... -o OUT.syn [--no-name-check]\n"
                 "       kvgc --dump FILE.syn [-o OUT.txt]\n"
                 "       kvgc --asm DUMP.txt -o OUT.syn\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string mode = "compile", input, output;
    std::vector<std::string> inputs;
    kvg::CompileOptions options;
    // A "-o" in last place has no value to take, so it falls through to the test for a leading '-'
    // and ends in the usage text. The first plain argument becomes input; further ones are
    // accepted only while the mode is still "compile".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dump" || a == "--asm") mode = a.substr(2);
        else if (a == "--no-name-check") options.checkNames = false;
        else if (a == "-o" && i + 1 < args.size()) output = args[++i];
        else if (!a.empty() && a[0] == '-') return Usage();
        else if (input.empty()) input = a;
        else if (mode == "compile") inputs.push_back(a);
        else return Usage();
    }
    // Only a dump may do without -o, because its text can go to standard output.
    if (input.empty() || (mode != "dump" && output.empty())) return Usage();
    std::string data;
    if (!kvg::ReadWholeFile(input, data)) {
        std::cerr << "kvgc: cannot read " << input << "\n";
        return 1;
    }
    try {
        std::string result;
        if (mode == "compile") {
            // The file already read goes first, so the compiler gets the sources in command-line
            // order.
            std::vector<std::pair<std::string, std::string>> files = {{input, data}};
            for (const auto& more : inputs) {
                std::string text;
                if (!kvg::ReadWholeFile(more, text)) {
                    std::cerr << "kvgc: cannot read " << more << "\n";
                    return 1;
                }
                files.emplace_back(more, text);
            }
            kvg::CompileResult r = kvg::CompileGrammarFiles(files, options);
            // Printed before the test of ok, so that warnings of a successful run are seen too.
            // Messages go to standard error and do not mix with a dump on standard output.
            for (const auto& w : r.warnings) std::cerr << w << " (warning)\n";
            for (const auto& e : r.errors) std::cerr << e << "\n";
            if (!r.ok) return 1;
            // Nothing is written until the whole result exists, so a failed compile, read or parse
            // leaves an existing output file as it was.
            result = r.bytes;
        } else if (mode == "dump") {
            result = kvg::DumpSyn(kvg::ReadSyn(data));
        } else {
            result = kvg::WriteSyn(kvg::ParseDump(data));
        }
        if (output.empty()) {
            std::cout << result;
        } else if (!kvg::WriteFileReplacing(output, result)) {
            std::cerr << "kvgc: cannot write " << output << "\n";
            return 1;
        }
    } catch (const kvg::SynError& e) {
        std::cerr << "kvgc: " << input << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
