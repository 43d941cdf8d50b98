#pragma once
// The grammar actions of the standard library.

namespace kv {

// Registers every action of the library with the core (RegisterBuiltAction).
// Call once before InitGrammar; calling it again does no harm.
void RegisterLibraryActions();

} // namespace kv
