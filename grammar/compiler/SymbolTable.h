#pragma once
// The source table of the localized grammar-symbol names (grammar/symbols.tsv)
// and the symbol-name files built from it (Kivrel.synEN, .synDE, .synRU).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvg {

// A table error with its 1-based line number.
class SymbolTableError : public std::runtime_error {
public:
    SymbolTableError(int line, const std::string& msg)
        : std::runtime_error("line " + std::to_string(line) + ": " + msg), line_(line) {}
    int Line() const { return line_; }
private:
    int line_;
};

// Names of symbols 0..n-1, single-byte: English and German in Windows-1252,
// Russian in Windows-1251.
struct SymbolTable {
    std::vector<std::string> english, german, russian;
};

// Reads the UTF-8 table: lines of four fields separated by one tab each
// (number, English, German, Russian); lines that are empty or begin with
// "#" are ignored; lines end at CR LF, LF or CR. Numbers run 0, 1, 2 ...
// in order. A name must not be empty and must exist in its code page.
SymbolTable ParseSymbolTable(std::string_view tsv);

// The bytes of a symbol-name file: every name followed by CR LF, the whole
// compressed as one zlib stream.
std::string SymbolFileBytes(const std::vector<std::string>& names);

} // namespace kvg
