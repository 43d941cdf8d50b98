// kvsym: writes the localized grammar-symbol names Kivrel.synEN, .synDE and
// .synRU from the table grammar/symbols.tsv.
//   kvsym symbols.tsv -o DIR/Kivrel.syn   writes DIR/Kivrel.synEN, .synDE, .synRU
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/compiler/SymbolTable.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    // Written beside the target and renamed, so that a failed run leaves no
    // half-written file behind.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[2]) != "-o") {
        std::cerr << "usage: kvsym SYMBOLS.tsv -o OUT/Kivrel.syn\n";
        return 2;
    }
    const std::string source = argv[1], prefix = argv[3];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    std::ostringstream s;
    s << in.rdbuf();
    kvg::SymbolTable t;
    try {
        t = kvg::ParseSymbolTable(s.str());
    } catch (const kvg::SymbolTableError& e) {
        std::cerr << source << ":" << e.Line() << ": " << e.what() << "\n";
        return 1;
    }
    const struct {
        const char* suffix;
        const std::vector<std::string>* names;
    } outputs[] = {{"EN", &t.english}, {"DE", &t.german}, {"RU", &t.russian}};
    for (const auto& o : outputs) {
        const std::string path = prefix + o.suffix;
        if (!WriteFile(path, kvg::SymbolFileBytes(*o.names))) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
