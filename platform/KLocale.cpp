/*
 * Finds locale names in the environment and in the system's settings files, and parses numbers
 * independently of the process locale. Both name lookups try their sources in order and return the
 * first value that is not empty.
 */
#include "platform/KLocale.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <locale.h>

namespace kv {

namespace {

// The value of the first LANG= line of a shell-style settings file.
std::string LangFromFile(const char* path)
{
    std::ifstream in(path);
    std::string line;
    for (int guard = 0; guard < 10000 && std::getline(in, line); ++guard) {
        std::size_t i = line.find_first_not_of(" \t");
        // The test for npos comes first because compare would throw for it. The "=" in the pattern
        // keeps LANGUAGE= from matching.
        if (i == std::string::npos || line.compare(i, 5, "LANG=") != 0) continue;
        std::string v = line.substr(i + 5);
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t')) v.pop_back();
        // One matching pair of quotes is removed: "de_DE.UTF-8" in quotes gives de_DE.UTF-8.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::string();
}

} // namespace

std::string UserLocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return std::string();
}

std::string SystemLocaleName()
{
    for (const char* path : {"/etc/locale.conf", "/etc/default/locale"}) {
        std::string v = LangFromFile(path);
        if (!v.empty()) return v;
    }
    return std::string();
}

long double StrToLongDoubleC(const char* text, char** end)
{
    // Created once, on the first call, and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text, end, c);
}

} // namespace kv
