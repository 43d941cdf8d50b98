#pragma once
// The few UI texts the interpreter core shows itself, in the UI language of
// the context (single-byte: Windows-1252, Russian in Windows-1251).
#include <string>

namespace kv {

// "Critical error / Can't open file", shown with the path of a grammar file
// that cannot be opened.
std::string UiTextGrammarOpenFailure();

} // namespace kv
