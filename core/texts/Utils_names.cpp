// Language names of locales, colour names and font-charset names.
#include "core/texts/Utils_str.h"

#include "platform/KLocale.h"


namespace kv {

namespace {

struct LangName {
    int id;
    const char* name;
};

// Primary language identifiers and their English names (user locale).
constexpr LangName kUserLanguages[] = {
    {1, "Arabic"},     {2, "Bulgarian"},  {3, "Catalan"},    {4, "Chinese"},   {5, "Czech"},
    {6, "Danish"},     {7, "German"},     {8, "Greek"},      {9, "English"},   {10, "Spanish"},
    {11, "Finnish"},   {12, "French"},    {13, "Hebrew"},    {14, "Hungarian"}, {15, "Icelandic"},
    {16, "Italian"},   {17, "Japanese"},  {18, "Korean"},    {19, "Dutch"},    {20, "Norwegian"},
    {21, "Polish"},    {22, "Portuguese"}, {24, "Romanian"}, {25, "Russian"},  {26, "Croatian"},
    {27, "Slovak"},    {28, "Albanian"},  {29, "Swedish"},   {30, "Thai"},     {31, "Turkish"},
    {32, "Urdu"},      {33, "Indonesian"}, {34, "Ukrainian"}, {35, "Belarusian"}, {36, "Slovenian"},
    {37, "Estonian"},  {38, "Latvian"},   {39, "Lithuanian"}, {41, "Farsi"},   {42, "Vietnamese"},
    {44, "Azeri"},     {45, "Basque"},    {47, "Macedonian"}, {54, "Afrikaans"}, {55, "Georgian"},
    {56, "Faeroese"},  {57, "Hindi"},     {62, "Malay"},     {63, "Kazakh"},   {65, "Swahili"},
    {67, "Uzbek"},     {68, "Tatar"},     {73, "Tamil"},     {78, "Marathi"},  {79, "Sanskrit"},
    {87, "Konkani"},
};
// Adding or dropping an entry stops the build until the count is changed with it.
static_assert(sizeof(kUserLanguages) / sizeof(kUserLanguages[0]) == 56);

// The identifiers known for the system locale.
constexpr int kSystemLanguageIds[] = {1,  2,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18,
                                      19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 36, 37, 38, 39};
// Every identifier listed here must also be in kUserLanguages, because SystemLanguageNameFromId
// takes its name from there without testing for nullptr.
static_assert(sizeof(kSystemLanguageIds) / sizeof(kSystemLanguageIds[0]) == 30);

// Returns nullptr for an identifier that is not listed, such as 0 or 23; the names are literals,
// so the pointer stays valid.
const char* UserTableName(int primary) {
    for (const auto& e : kUserLanguages)
        if (e.id == primary) return e.name;
    return nullptr;
}

// Several codes may share one identifier ("no", "nb" and "nn" are all 20), so an identifier does
// not lead back to a single code. Codes have to be written in lower case, since only the searched
// text is folded.
struct IsoCode {
    const char* code;
    int id;
};

// ISO 639 codes of the languages above with the Windows primary language
// identifier of each (Serbian and Bosnian share Croatian's identifier).
constexpr IsoCode kIsoCodes[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},
    {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"iw", 13}, {"hu", 14}, {"is", 15},
    {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20}, {"nb", 20}, {"nn", 20}, {"pl", 21},
    {"pt", 22}, {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sr", 26}, {"bs", 26}, {"sk", 27}, {"sq", 28},
    {"sv", 29}, {"th", 30}, {"tr", 31}, {"ur", 32}, {"id", 33}, {"in", 33}, {"uk", 34}, {"be", 35},
    {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39}, {"fa", 41}, {"vi", 42}, {"az", 44}, {"eu", 45},
    {"mk", 47}, {"af", 54}, {"ka", 55}, {"fo", 56}, {"hi", 57}, {"ms", 62}, {"kk", 63}, {"sw", 65},
    {"uz", 67}, {"tt", 68}, {"ta", 73}, {"mr", 78}, {"sa", 79}, {"kok", 87},
};

std::string AsciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = LowerCaseChar(c);
    return r;
}

// "de_DE.UTF-8@euro" -> "de_DE"
std::string_view LocaleWithoutCodeset(std::string_view name) {
    // Cuts at whichever of the two signs comes first, so "ca_ES@euro" becomes "ca_ES" too. The
    // result is a view into the argument and must not outlive it.
    std::size_t p = name.find_first_of(".@");
    return p == std::string_view::npos ? name : name.substr(0, p);
}

// Copies the shortened view into a string of its own; it serves as the fallback when a language
// has no name in the tables.
std::string DisplayName(std::string_view locale) { return std::string(LocaleWithoutCodeset(locale)); }

} // namespace

// Case does not matter: "HE" is folded to "he" and gives 13. An empty or unlisted code gives 0,
// which no table entry uses.
int PrimaryLanguageFromIso639(std::string_view code) {
    std::string c = AsciiLower(code);
    for (const auto& e : kIsoCodes)
        if (c == e.code) return e.id;
    return 0;
}

int LanguageIdFromLocaleName(std::string_view localeName) {
    std::string_view base = LocaleWithoutCodeset(localeName);
    // An empty name and the neutral locales count as English. The codeset is already gone, so
    // "C.UTF-8" and a bare ".UTF-8" end here as well.
    if (base.empty() || base == "C" || base == "POSIX") return 9;
    std::size_t p = base.find_first_of("_-");
    // Without a separator p is npos and substr takes the whole name: "pt-BR" and "pt" both look up
    // "pt" and give 22.
    return PrimaryLanguageFromIso639(base.substr(0, p));
}

// Only the low byte of the identifier is used, so 0x0407 is looked up as 7 and gives "German".
// When the table has no such entry, displayName is returned unchanged.
std::string UserLanguageNameFromId(int id, std::string_view displayName) {
    const char* n = UserTableName(id & 0xFF);
    return n ? std::string(n) : std::string(displayName);
}

// Knows fewer languages than UserLanguageNameFromId: identifier 3 gives "Catalan" there, but
// displayName here.
std::string SystemLanguageNameFromId(int id, std::string_view displayName) {
    const int primary = id & 0xFF;
    // The list decides whether a name is given; the name itself comes from the user table.
    for (int known : kSystemLanguageIds)
        if (known == primary) return UserTableName(primary);
    return std::string(displayName);
}

// The locale name supplies both the identifier and the fallback. "de_DE.UTF-8" gives 7 and so
// "German"; "cy_GB.UTF-8" has no listed code, gives 0 and comes back as "cy_GB".
std::string UserLanguageName() {
    std::string loc = UserLocaleName();
    return UserLanguageNameFromId(LanguageIdFromLocaleName(loc), DisplayName(loc));
}

// Takes the same path as UserLanguageName, but from the system locale and with the shorter list of
// known languages.
std::string SystemLanguageName() {
    std::string loc = SystemLocaleName();
    return SystemLanguageNameFromId(LanguageIdFromLocaleName(loc), DisplayName(loc));
}

// ---------------------------------------------------------------- colours --

namespace {

// The byte order is the reverse of the table in KColors.cpp: clRed is 0x0000FF here and 0xFF0000
// there, so values must not be copied between the two.
struct ColorName {
    std::int32_t value; // platform colour: blue in the high byte; system colours 0x80000000 | index
    const char* name;
};

// The set top bit makes the result negative, and ColorToText uses that sign to tell system colours
// from RGB values.
constexpr std::int32_t Sys(int index) { return static_cast<std::int32_t>(0x80000000u | unsigned(index)); }

// The class library's colour map: 16 standard colours, the 25 system
// colours (indices 0..24 of the platform) and clNone.
constexpr ColorName kColorMap[] = {
    {0x000000, "clBlack"},   {0x000080, "clMaroon"},   {0x008000, "clGreen"},  {0x008080, "clOlive"},
    {0x800000, "clNavy"},    {0x800080, "clPurple"},   {0x808000, "clTeal"},   {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},  {0x0000FF, "clRed"},      {0x00FF00, "clLime"},   {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"},  {0xFFFF00, "clAqua"},   {0xFFFFFF, "clWhite"},
    {Sys(0), "clScrollBar"},         {Sys(1), "clBackground"},     {Sys(2), "clActiveCaption"},
    {Sys(3), "clInactiveCaption"},   {Sys(4), "clMenu"},           {Sys(5), "clWindow"},
    {Sys(6), "clWindowFrame"},       {Sys(7), "clMenuText"},       {Sys(8), "clWindowText"},
    {Sys(9), "clCaptionText"},       {Sys(10), "clActiveBorder"},  {Sys(11), "clInactiveBorder"},
    {Sys(12), "clAppWorkSpace"},     {Sys(13), "clHighlight"},     {Sys(14), "clHighlightText"},
    {Sys(15), "clBtnFace"},          {Sys(16), "clBtnShadow"},     {Sys(17), "clGrayText"},
    {Sys(18), "clBtnText"},          {Sys(19), "clInactiveCaptionText"}, {Sys(20), "clBtnHighlight"},
    {Sys(21), "cl3DDkShadow"},       {Sys(22), "cl3DLight"},       {Sys(23), "clInfoText"},
    {Sys(24), "clInfoBk"},           {0x1FFFFFFF, "clNone"},
};
// 16 standard colours, 25 system colours and clNone make 42.
static_assert(sizeof(kColorMap) / sizeof(kColorMap[0]) == 42);

} // namespace

// A non-negative colour is written as '#' and six hex digits, a negative one as the name of its
// system colour.
std::string ColorToText(std::int32_t colour) {
    if (colour >= 0) {
        std::uint32_t c = static_cast<std::uint32_t>(colour);
        // Swaps the outer bytes and leaves green in place: 0x563412 becomes 0x123456 and so
        // "#123456". Bits above the low 24 are dropped.
        std::uint32_t rgb = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); // red first
        std::string hex = IntToRadix(rgb, 16);
        // Restores leading zeros when red is small: 0x563400 turns into 0x3456, which is padded to
        // "003456".
        if (hex.size() < 6) hex.insert(0, 6 - hex.size(), '0');
        return "#" + hex;
    }
    // Only negative values get this far: 0x8000000F gives "clBtnFace", while an index above 24 has
    // no entry and gives "unknown".
    for (const auto& e : kColorMap)
        if (e.value == colour) return e.name;
    return "unknown";
}

// --------------------------------------------------------------- charsets --

namespace {
// Codes and names are both unique, so a search in either direction has at most one match and the
// order of the entries does not affect it.
constexpr CharsetEntry kCharsets[kCharsetCount] = {
    {0, "fntWESTERN"},           {1, "fntDEFAULT"},         {2, "fntSYMBOL"},
    {77, "fntMACINTOSH"},        {128, "fntJAPANESE"},      {129, "fntKOREAN_WANSUNG"},
    {130, "fntKOREAN_JOHAB"},    {134, "fntSIMPLIFIED_CHINESE"}, {136, "fntTRADITIONAL_CHINESE"},
    {161, "fntGREEK"},           {162, "fntTURKISH"},       {163, "fntVIETNAMESE"},
    {177, "fntHEBREW"},          {178, "fntARABIC"},        {186, "fntBALTIC"},
    {204, "fntCYRILLIC"},        {222, "fntTHAI"},          {238, "fntEUROPEAN"},
    {255, "fntSYSTEM"},
};
} // namespace

const CharsetEntry* Charsets() { return kCharsets; }

// On an unknown code out keeps its old content, so the caller has to look at the return value.
bool CharsetToName(std::uint8_t charset, std::string& out) {
    for (const auto& e : kCharsets)
        if (e.code == charset) {
            out = e.name;
            return true;
        }
    return false;
}

// The comparison is exact, including case. An unknown name gives 1, the code of "fntDEFAULT", so
// the result alone does not show whether the name was found.
std::uint8_t CharsetFromName(std::string_view name) {
    for (const auto& e : kCharsets)
        if (name == e.name) return e.code;
    return 1;
}

} // namespace kv
