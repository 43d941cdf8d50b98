// kvsym: writes the localized grammar-symbol names Kivrel.synEN, .synDE and
// .synRU from the table grammar/symbols.tsv.
//   kvsym symbols.tsv -o DIR/Kivrel.syn   writes DIR/Kivrel.synEN, .synDE, .synRU
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/compiler/SymbolTable.h"
#include "grammar/compiler/ToolFiles.h"


int main(int argc, char** argv)
{
    // Exactly one form is accepted: table, "-o", prefix, in this order.
    if (argc != 4 || std::string(argv[2]) != "-o") {
        std::cerr << "usage: kvsym SYMBOLS.tsv -o OUT/Kivrel.syn\n";
        return 2;
    }
    // The last argument is the start of a file name, not a directory: "out/Kivrel.syn" and "EN"
    // give "out/Kivrel.synEN".
    const std::string source = argv[1], prefix = argv[3];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    std::ostringstream s;
    s << in.rdbuf();
    kvg::SymbolTable t;
    // The whole table is checked before the first write, so a bad line leaves the existing name
    // files untouched.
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
        // A failed write stops the run; files written before it in the order EN, DE, RU stay in
        // place.
        if (!kvg::WriteFileReplacing(path, kvg::SymbolFileBytes(*o.names))) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
