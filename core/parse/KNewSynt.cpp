#include "core/parse/KNewSynt.h"

#include <cctype>
#include <filesystem>

#include "core/KContext.h"
#include "core/KSubsystem.h"
#include "core/files/Utils_file.h"
#include "core/parse/KGrammarNames.h"

namespace kv {

NodeFactory ActionRoutine(const std::string& name)
{
    if (NodeFactory f = InstalledAction(name)) return f;
    const size_t i = ActionNameIndex(name);
    return i < ActionNames().size() ? StandInRoutine(i) : nullptr;
}

void RegisterGrammarNames()
{
    TInterpreter& kv = Kv();
    InstallSubsystem(CoreSubsystem());
    kv.RegisterStartSymbols();
    const auto& names = ActionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i].name;
        NodeFactory f = InstalledAction(name);
        kv.Registry.RegisterName(f ? f : StandInRoutine(i), name);
    }
}

namespace {

// Whole words only, in either letter case: "-q" is a switch, "-Quiet" is not and would be taken as
// a file name.
bool IsSwitchWord(const std::string& a)
{
    static const char* const words[] = {"Q", "W", "RU", "EN", "DE"};
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) return false;
    std::string w = a.substr(1);
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* x : words)
        if (w == x) return true;
    return false;
}

bool IsAddress(const std::string& a)
{
    size_t colon = a.find("://");
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(a[i]))) return false;
    std::string scheme = a.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "file";
}

} // namespace

void SetApplicationDir(const std::vector<std::string>& args)
{
    TInterpreter& kv = Kv();
    std::string dir;
    bool named = false;
    for (const auto& a : args) {
        if (a.empty() || IsSwitchWord(a) || IsAddress(a)) continue;
        std::string folder, name, ext;
        SplitPath(a, folder, name, ext);
        dir = folder;
        named = true;
        break;
    }
    // A file named without a folder lies in the current folder.
    if (named && dir.empty()) {
        // If current_path fails, it gives an empty path instead of throwing, and ExeDir() is used
        // next.
        std::error_code ec;
        dir = std::filesystem::current_path(ec).string();
    }
    if (dir.empty()) dir = ExeDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    kv.ApplicationDir = dir;
    kv.CurrentFolder = dir;
}

bool InitGrammar(const std::string& grammarPath)
{
    TInterpreter& kv = Kv();
    kv.Registry.Clear();
    RegisterGrammarNames();
    const int r = LoadGrammar(grammarPath);
    kv.Registry.Clear();
    return r > 0;
}

} // namespace kv
