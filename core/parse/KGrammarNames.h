#pragma once
// Names of the grammar's start symbols and actions (see KGrammarNames.cpp).
#include <string>
#include <vector>

namespace kv {

struct TActionName {
    const char* name;
    int subsystem; // 1 core, 3 library, 4 numerics, 5 graphics, 6 forms, 7 system
};

const std::vector<std::string>& StartSymbolNames();   // 45 names, registration order
const std::vector<TActionName>& ActionNames();        // 729 names, registration order
bool IsStartSymbolName(const std::string& name);
bool IsActionName(const std::string& name);

} // namespace kv
