#pragma once
// The table of the 43 named colours of the language. Values 0..0xFFFFFF are
// RGB colours written 0xRRGGBB; negative values (top bit set) are the system
// colours 0x80000000 + index, passed on unchanged.
#include <cstdint>
#include <string>

namespace kv {

struct TNamedColor {
    const char* name;
    int32_t value;
};

constexpr int kNamedColorCount = 43;
const TNamedColor* NamedColors(); // kNamedColorCount entries
// Index 0..42 of the name (exact, case-sensitive), or -1.
int FindNamedColor(const std::string& name);
// True when v is the value of a named system colour (negative).
bool IsNamedSystemColor(int64_t v);

} // namespace kv
