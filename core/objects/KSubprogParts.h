#pragma once
// What the parts of the subprogram machinery share among themselves
// (KSubprog.cpp: the objects; KSubprog_Frames.cpp: frames and slots;
// KSubprog_Decl.cpp: declarations, imports, locals; KSubprog_Args.cpp:
// argument lists; KSubprog_Call.cpp: calls). Not for other units.
#include "core/objects/KSubprog.h"

namespace kv {

// The forms of "import" (the action's grammar parameter).
enum TImportForm : int {
    kImportName = 1,        // import NAME
    kImportModule = 2,      // import module NAME
    kImportAllModules = 3,  // import module *: the project's modules
    kImportEnclosing = 4,   // import *: the whole enclosing module
};
// The names of the import entries of the last two forms.
inline constexpr const char* kImportModulesEntry = "@";
inline constexpr const char* kImportEnclosingEntry = "!";

// The hooks of a kind whose class lives outside the core, or nullptr.
const TSlotKindHooks* HooksOf(int kind);

// The stand-in object of an entry of this kind (nullptr when its slot
// holds none).
TModlObj* NewProto(int kind, TModlObj* typeRef);
// Resets an in-frame object to its stand-in's value.
void ResetObject(TModlObj& obj, const SubPrgVar& e);
// The slot of the running call's frame (error 121 at node without one).
TFrameSlot& CurrentSlot(const TNode& node, int slot);

// Whether n is the statement of an import (which does nothing when it runs).
bool IsImportStatement(const TNode* n);

// The grammar actions of the declaration part and of the call part.
TActionTable SubprogDeclarationActions();
TActionTable SubprogCallActions();

// A character of a name: letters, digits, "_" and the bytes above 127.
inline bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 128;
}

} // namespace kv
