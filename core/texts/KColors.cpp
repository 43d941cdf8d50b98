/*
 * Holds the language's named colours in one constant table and searches it from the front, by name
 * in FindNamedColor and by value in IsNamedSystemColor. FindNamedColor returns a position in that
 * table and NamedColors returns the array it indexes, so moving an entry changes the index its
 * name yields.
 */
#include "core/texts/KColors.h"

namespace kv {

namespace {
// Setting the top bit makes the value negative, which keeps it apart from the RGB colours:
// Sys(0x05) is 0x80000005, or -2147483643 as int32_t.
constexpr int32_t Sys(uint32_t index) { return static_cast<int32_t>(0x80000000u | index); }

const TNamedColor kColors[kNamedColorCount] = {
    {"clBlack", 0x000000},         {"clMaroon", 0x800000},          {"clGreen", 0x008000},
    {"clOlive", 0x808000},         {"clNavy", 0x000080},            {"clPurple", 0x800080},
    {"clTeal", 0x008080},          {"clGray", 0x808080},            {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},           {"clLime", 0x00FF00},            {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},          {"clFuchsia", 0xFF00FF},         {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},         {"clActiveBorder", Sys(0x0A)},   {"clActiveCaption", Sys(0x02)},
    {"clAppWorkSpace", Sys(0x0C)}, {"clBackground", Sys(0x01)},     {"clBtnFace", Sys(0x0F)},
    {"clBtnHighlight", Sys(0x14)}, {"clBtnShadow", Sys(0x10)},      {"clBtnText", Sys(0x12)},
    {"clCaptionText", Sys(0x09)},  {"clDefault", 0x000000},         {"clGrayText", Sys(0x11)},
    {"clHighlight", Sys(0x0D)},    {"clHighlightText", Sys(0x0E)},  {"clInactiveBorder", Sys(0x0B)},
    {"clInactiveCaption", Sys(0x03)}, {"clInactiveCaptionText", Sys(0x13)}, {"clInfoBk", Sys(0x18)},
    {"clInfoText", Sys(0x17)},     {"clMenu", Sys(0x04)},           {"clMenuText", Sys(0x07)},
    {"clNone", 0xFFFFFF},          {"clScrollBar", Sys(0x00)},      {"cl3DDkShadow", Sys(0x15)},
    {"cl3DLight", Sys(0x16)},      {"clWindow", Sys(0x05)},         {"clWindowFrame", Sys(0x06)},
    {"clWindowText", Sys(0x08)},
};
} // namespace

const TNamedColor* NamedColors() { return kColors; }

int FindNamedColor(const std::string& name)
{
    for (int i = 0; i < kNamedColorCount; ++i)
        if (name == kColors[i].name) return i;
    return -1;
}

bool IsNamedSystemColor(int64_t v)
{
    // The sign matters: clWindow matches as -2147483643, but the same bits passed as the positive
    // number 2147483653 are refused here.
    if (v >= 0) return false;
    for (const auto& c : kColors)
        if (c.value < 0 && c.value == v) return true;
    return false;
}

} // namespace kv
