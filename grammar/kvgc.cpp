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

namespace {

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    // Write beside the target and rename, so that a failed run leaves no
    // half-written grammar behind.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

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
    if (input.empty() || (mode != "dump" && output.empty())) return Usage();
    std::string data;
    if (!ReadFile(input, data)) {
        std::cerr << "kvgc: cannot read " << input << "\n";
        return 1;
    }
    try {
        std::string result;
        if (mode == "compile") {
            std::vector<std::pair<std::string, std::string>> files = {{input, data}};
            for (const auto& more : inputs) {
                std::string text;
                if (!ReadFile(more, text)) {
                    std::cerr << "kvgc: cannot read " << more << "\n";
                    return 1;
                }
                files.emplace_back(more, text);
            }
            kvg::CompileResult r = kvg::CompileGrammarFiles(files, options);
            for (const auto& w : r.warnings) std::cerr << w << " (warning)\n";
            for (const auto& e : r.errors) std::cerr << e << "\n";
            if (!r.ok) return 1;
            result = r.bytes;
        } else if (mode == "dump") {
            result = kvg::DumpSyn(kvg::ReadSyn(data));
        } else {
            result = kvg::WriteSyn(kvg::ParseDump(data));
        }
        if (output.empty()) {
            std::cout << result;
        } else if (!WriteFile(output, result)) {
            std::cerr << "kvgc: cannot write " << output << "\n";
            return 1;
        }
    } catch (const kvg::SynError& e) {
        std::cerr << "kvgc: " << input << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
