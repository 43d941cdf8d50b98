/*
 * Answers what a value kind means for a call by looking its number up in a constant table. The
 * number is the row index, so the rows must stand in the order of TValueKind, and a new kind needs
 * its row at the matching place as well as a new kMaxValueKind. Callers such as NewProto and
 * SubprogEntryNode branch on these traits instead of listing kinds. Passing by reference is read
 * from the row, not worked out from the number: 19 is by reference, 30 by value.
 */
#include "core/objects/KValueKind.h"

#include <array>
#include <cstddef>

namespace kv {

namespace {

// Short name that keeps the table's columns narrow. It has to be written out in each row that is
// no array, because 0 is a real element kind (kArrNumber). A row left out at the end would be
// zero-filled and so pass for a number array.
constexpr int N = kArrayKindNotFixed;

//                                           byRef  object slot   cell   plain  nested named  array        argument  function
constexpr std::array<TValueKindTraits, kMaxValueKind + 1> kTraits = {{
    {"number (var)",               true,  false, true,  true,  true,  false, false, N,           "Par1",   nullptr},
    {"number",                     false, false, true,  false, true,  false, false, N,           "Par3",   "Par14"},
    {"string (var)",               true,  false, true,  true,  true,  false, false, N,           "Par2",   nullptr},
    {"string",                     false, false, true,  false, true,  false, false, N,           "Par4",   "Par15"},
    {"boolean (var)",              true,  false, true,  false, false, false, false, N,           "Par11",  nullptr},
    {"boolean",                    false, true,  true,  false, false, false, false, N,           "Par12",  "Par16"},
    {"number array",               true,  false, true,  false, false, false, false, kArrNumber,  "Par5",   nullptr},
    {"number array (local)",       false, true,  true,  false, false, false, false, kArrNumber,  nullptr,  nullptr},
    {"string array",               true,  false, true,  false, false, false, false, kArrString,  "Par6",   nullptr},
    {"string array (local)",       false, true,  true,  false, false, false, false, kArrString,  nullptr,  nullptr},
    {"table",                      true,  false, true,  false, false, false, false, N,           "Par7",   nullptr},
    {"table (local)",              false, true,  true,  false, false, false, false, N,           nullptr,  nullptr},
    {"complex number (var)",       true,  false, true,  true,  false, false, false, N,           "Par10",  nullptr},
    {"complex number",             false, true,  true,  false, false, false, false, N,           "Par20",  "Par21"},
    {"word",                       false, false, false, false, false, false, false, N,           nullptr,  nullptr},
    {"import",                     false, false, false, false, false, false, false, N,           nullptr,  nullptr},
    {"procedure",                  true,  false, true,  false, false, true,  false, N,           nullptr,  nullptr},
    {"function",                   true,  false, true,  false, false, true,  false, N,           nullptr,  nullptr},
    {"expression function",        true,  false, true,  false, false, true,  false, N,           nullptr,  nullptr},
    {"command",                    true,  false, true,  false, false, false, false, N,           "Par8",   nullptr},
    {"object of a named type",     true,  false, true,  false, false, false, true,  N,           nullptr,  nullptr},
    {"enumeration value",          false, true,  true,  false, false, false, true,  N,           "Par18",  "Par19"},
    {"complex array",              true,  false, true,  false, false, false, false, kArrComplex, "Par22",  nullptr},
    {"complex array (local)",      false, true,  true,  false, false, false, false, kArrComplex, nullptr,  nullptr},
    {"library handle (var)",       true,  false, true,  false, false, false, false, N,           nullptr,  nullptr},
    {"library handle",             false, false, true,  false, false, false, false, N,           nullptr,  "Par32"},
    {"library function (var)",     true,  false, true,  false, false, false, false, N,           nullptr,  nullptr},
    {"library function",           false, false, true,  false, false, false, false, N,           nullptr,  "Par33"},
    {"font (var)",                 true,  false, true,  false, false, false, false, N,           nullptr,  nullptr},
    {"font",                       false, false, true,  false, false, false, false, N,           nullptr,  nullptr},
    {"record",                     false, true,  true,  false, false, false, true,  N,           "Par30",  "Par31"},
}};

// The answer for numbers outside the table. Its name is an empty text rather than nullptr, and its
// array kind is N, so NewProto goes on to its switch and returns nullptr instead of building an
// array.
constexpr TValueKindTraits kNoKind = {"", false, false, false, false, false, false, false, N, nullptr, nullptr};

} // namespace

// The reference is to a constant with static storage, so callers may keep it.
const TValueKindTraits& KindTraits(int kind)
{
    // Both bounds are tested before the cast, since -1 would turn into a huge index. Kind 30 gives
    // the last row, 31 gives kNoKind.
    return kind >= 0 && kind <= kMaxValueKind ? kTraits[static_cast<std::size_t>(kind)] : kNoKind;
}

} // namespace kv
