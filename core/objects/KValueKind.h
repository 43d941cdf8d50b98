#pragma once
// The kinds of the values that parameters, locals and results of
// subprograms have, and what each kind means for a call. The numbers are
// those of the module stream (the 'y' record of a heading, the 'p' record of
// an entry) and of the grammar (a parameter group's grammar parameter, a
// result node's parameter less one), so they never change: an even kind is
// passed by reference, the odd one after it is the same value by value.
#include <cstdint>

namespace kv {

enum TValueKind : uint8_t {
    kKindNumberRef = 0,
    kKindNumber = 1,
    kKindStringRef = 2,
    kKindString = 3,
    kKindBooleanRef = 4,
    kKindBoolean = 5,
    kKindNumberArrayRef = 6,
    kKindNumberArray = 7,    // locals only: held in the frame
    kKindStringArrayRef = 8,
    kKindStringArray = 9,    // locals only
    kKindTableRef = 10,
    kKindTable = 11,         // locals only
    kKindComplexRef = 12,
    kKindComplex = 13,
    kKindWord = 14,          // a literal word of a heading: no value, no slot
    kKindImport = 15,        // an import entry: no slot
    kKindProcedure = 16,     // a procedural parameter, with a nested heading
    kKindFunction = 17,
    kKindExpression = 18,
    kKindCommand = 19,
    kKindNamedType = 20,     // an object of a named type, by reference
    kKindEnumeration = 21,
    kKindComplexArrayRef = 22,
    kKindComplexArray = 23,  // locals only
    kKindDllHandleRef = 24,
    kKindDllHandle = 25,
    kKindDllFunctionRef = 26,
    kKindDllFunction = 27,
    kKindFontRef = 28,
    kKindFont = 29,
    kKindRecord = 30,        // a record by value
};
inline constexpr int kMaxValueKind = kKindRecord;

// The element kinds of arrays (Arrr::Kind, the 'a' record). The grammar
// writes them one higher ("Array ... of Number" is parameter 1); 0 there
// means "not fixed".
enum TArrayKind : uint8_t { kArrNumber = 0, kArrString = 1, kArrComplex = 2 };
inline constexpr int kArrayKindNotFixed = -1;
// The element kind that a grammar parameter names (1 numbers, 2 strings,
// 3 complex), kArrayKindNotFixed for any other.
inline constexpr int ArrayKindOfParam(int param) { return param >= 1 && param <= 3 ? param - 1 : kArrayKindNotFixed; }

// The kinds of subprograms and of their headings (Signature::Kind).
enum TSubprogKind : uint8_t { kSigNone = 0, kSigProcedure = 1, kSigFunction = 2, kSigExpression = 3 };

struct TValueKindTraits {
    const char* name;            // what the language calls a value of this kind
    bool byReference;            // an argument of this kind is passed by reference
    bool holdsObject;            // its slot owns an object of its own (a copy of the entry's stand-in)
    bool hasSlot;                // it takes a slot of the frame
    bool valueCell;              // by reference: the argument's own access gives the cell of the
                                 // value (numbers, strings, complex numbers), not an object
    bool plainSlot;              // the slot keeps a number or a string itself
    bool nestedHeading;          // it carries a nested heading (procedural parameters)
    bool namedType;              // it names a type (an enumeration, record or procedural type)
    int arrayKind;               // the element kind of an array kind, else kArrayKindNotFixed
    const char* argumentStart;   // start symbol of an argument of this kind (a check of its type may
                                 // follow); nullptr: parsed otherwise (procedural and named types)
    const char* functionStart;   // start symbol of a function argument with this result kind
};

// The traits of a kind 0 .. kMaxValueKind; any other number gives a record
// of no kind (no slot, no start symbol).
const TValueKindTraits& KindTraits(int kind);

inline bool IsByReferenceKind(int kind) { return KindTraits(kind).byReference; }

} // namespace kv
