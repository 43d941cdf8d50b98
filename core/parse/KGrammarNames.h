#pragma once
// Names of the grammar's start symbols and actions (see KGrammarNames.cpp).
#include <string>
#include <vector>

#include "core/parse/ParsMain.h"

namespace kv {

struct TActionName {
    const char* name;
    int subsystem; // 1 core, 3 library, 4 numerics, 5 graphics, 6 forms, 7 system
};

const std::vector<std::string>& StartSymbolNames(); // in registration order
const std::vector<TActionName>& ActionNames();      // in registration order
bool IsStartSymbolName(const std::string& name);
bool IsActionName(const std::string& name);
// The index of name in ActionNames() (the first entry of that name), or
// ActionNames().size() when it is not there.
size_t ActionNameIndex(const std::string& name);

// The stand-in routine of the action at index in ActionNames(): it fails the
// parse with "the action "NAME" is not available in this version of Kivrel".
// nullptr beyond the vocabulary.
NodeFactory StandInRoutine(size_t index);

} // namespace kv
