#pragma once
// The compiled grammar file as data: its strings, node records and
// start-symbol bindings in file order, with writer, reader and a text form
// ("dump") that reads back into the same bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvg {

struct SynRecord {
    uint8_t tag = 0;          // 1 empty, 2 block, 3 literal, 4 action, 255 binding
    uint16_t name = 0;        // string index (tags 2..4); tag 1: the ignored field
    uint16_t alt = 0, next = 0;
    uint16_t entry = 0;       // tag 2
    uint16_t literal = 0;     // tag 3
    uint16_t action = 0;      // tag 4: action name
    uint16_t text = 0;        // tag 4: parameter text
    uint8_t ivalue = 0;       // tag 4: integer parameter
    std::vector<uint16_t> args; // tag 4
    uint16_t node = 0;        // tag 255
    uint16_t symbol = 0;      // tag 255: start-symbol name
};

struct SynFile {
    std::vector<std::string> strings;  // 1-based in the file; stored 0-based here
    uint16_t nodeCount = 0;
    std::vector<SynRecord> records;    // nodes and bindings in file order
    bool endTag = true;                // write a closing tag 0
};

class SynError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string WriteSyn(const SynFile& f);
SynFile ReadSyn(const std::string& bytes);      // strict: raises SynError
std::string DumpSyn(const SynFile& f);          // text form
SynFile ParseDump(const std::string& text);     // raises SynError

} // namespace kvg
