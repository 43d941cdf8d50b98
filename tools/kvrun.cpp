// kvrun: runs Kivrel program text without a window.
//
//   kvrun [-EN|-DE|-RU] [--grammar FILE] [--open FILE.kvx] [-d FILE]... [-e TEXT]... [-x EXPR]...
//   kvrun [-EN|-DE|-RU] [--grammar FILE] --pack OUT.kvx FILE...
//
// Loads the grammar (Kivrel.syn beside kvrun unless --grammar names one),
// then, in the order given, declares each -d file's text in the main module,
// runs each -e text and evaluates each -x expression, printing its value. The
// first error is printed as "error CODE at POSITION: MESSAGE" (after
// "kvrun: FILE: " when it is one of several files) and ends kvrun with
// status 1.
//
// -EN, -DE and -RU (also /EN ..., in any case) choose the UI language as the
// player's switches do: the language of the messages and the code page of
// program text (Windows-1251 for Russian, else Windows-1252). Texts and
// files in UTF-8 are converted to it; a character that it cannot hold is an
// error that names the character.
//
// --open loads an application file into the project before the other
// arguments run. --pack declares each FILE's text in the project module
// named after the file (its name without the last extension: "main" for
// main.kv; a name that is no name of the language is refused, and so are two
// files of one module name) and saves all project modules into OUT.kvx.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/KAppFile.h"
#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/parse/KNewSynt.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KFileSystem.h"
#include "shell/player/logic/KPlayerStart.h"
#include "shell/start/KStartup.h"
#include "system/KNodes_system.h"
#include "shell/texts/KLanguage.h"

using namespace kv;

namespace {

int Usage()
{
    std::cerr << "usage: kvrun [-EN|-DE|-RU] [--grammar FILE] [--open FILE.kvx] [-d FILE]... [-e TEXT]... [-x EXPR]...\n"
                 "       kvrun [-EN|-DE|-RU] [--grammar FILE] --pack OUT.kvx FILE...\n"
                 "  -EN, -DE, -RU     the UI language: messages and the code page of program text\n"
                 "  --open FILE.kvx  load an application file before the other arguments run\n"
                 "  --pack OUT FILE  declare each FILE in the module named after it, save all modules in OUT\n"
                 "  -d FILE   declare the program text of FILE in the main module\n"
                 "  -e TEXT   run the statements TEXT\n"
                 "  -x EXPR   evaluate the expression EXPR and print its value\n";
    return 2;
}

std::string ProgramDir()
{
    const std::string p = ExecutablePath();
    if (p.empty()) return ".";
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool IsUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// Program text is single-byte; terminals and files speak UTF-8.
CodePage Page() { return Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252; }
std::string ToOutside(const std::string& s) { return AnsiToUtf8(s, Page()); }

std::string CodePageName(CodePage cp) { return cp == CodePage::Windows1251 ? "Windows-1251" : "Windows-1252"; }

// A text from outside as program text: UTF-8 in the code page of the UI
// language, any other bytes as they are. A character that the code page
// cannot hold is reported with where it came from, and false returned.
bool FromOutside(const std::string& s, const std::string& where, std::string& out)
{
    if (!IsUtf8(s)) {
        out = s;
        return true;
    }
    char32_t bad = 0;
    size_t at = 0;
    if (Utf8ToAnsiExact(s, Page(), out, bad, at)) return true;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad));
    std::string shown;
    size_t i = 0, k = 0;
    while (i < s.size() && ++k < at) {
        unsigned char c = s[i];
        i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    }
    if (i < s.size()) {
        unsigned char c = s[i];
        shown = s.substr(i, c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4);
    }
    std::cerr << "kvrun: " << where << ": the character \"" << shown << "\" (" << code << ") at position " << at
              << " cannot be written in the code page " << CodePageName(Page());
    const CodePage other = Page() == CodePage::Windows1251 ? CodePage::Windows1252 : CodePage::Windows1251;
    if (UnicodeToAnsiChar(bad, other) >= 0)
        std::cerr << " (" << (other == CodePage::Windows1251 ? "-RU" : "-EN or -DE") << " chooses " << CodePageName(other) << ")";
    std::cerr << "\n";
    return false;
}

int ReportError()
{
    const TErrorState& e = Kv().Err;
    std::string message = ErrorMessage(e.ErrorCode);
    if (message.empty()) message = PendingErrorDetail();
    std::cerr << "error " << e.ErrorCode << " at " << e.ErrorPos << ": " << ToOutside(message) << "\n";
    return 1;
}

// The error of a file's text, naming the file.
int ReportErrorIn(const std::string& file)
{
    std::cerr << "kvrun: " << file << ": ";
    return ReportError();
}

bool Evaluate(const std::string& text)
{
    std::string shown;
    if (!EvaluateValue(text, shown)) return false;
    std::cout << ToOutside(shown) << "\n";
    return true;
}

// A file's text as program text; false (reported) when it cannot be read,
// is a folder, or holds a character that the code page cannot hold.
bool ReadProgramFile(const std::string& path, std::string& text)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::cerr << "kvrun: cannot read " << path << ": it is a folder\n";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    if (f) s << f.rdbuf();
    if (!f || f.bad()) {
        std::cerr << "kvrun: cannot read " << path << "\n";
        return false;
    }
    return FromOutside(s.str(), path, text);
}

// The module name of a file for --pack: its name without the last
// extension, which must be a name of the language.
bool ModuleNameOf(const std::string& file, std::string& name)
{
    std::string programName;
    if (!FromOutside(file, "--pack file name", programName)) return false;
    size_t i = programName.size();
    while (i > 0 && programName[i - 1] != '/' && programName[i - 1] != '\\') --i;
    name = programName.substr(i);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    bool ok = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
    for (unsigned char c : name) ok = ok && c < 0x80 && (std::isalnum(c) || c == '_');
    if (!ok) std::cerr << "kvrun: " << file << ": \"" << ToOutside(name) << "\" is not a module name\n";
    return ok;
}

// --open: the application file into a cleared project; a missing file is
// error 92, a damaged one error 73 with the file's name.
int OpenApplicationFile(const std::string& path)
{
    std::string name;
    if (!FromOutside(path, "--open file name", name)) return 1;
    try {
        OpenApplication(name);
    } catch (const EInOutError&) {
        SetApplicationLoadError(name);
        TErrorState& e = Kv().Err;
        e.ErrorPos = 1;
        if (e.ErrorCode == kErrInput) {
            std::cerr << "error " << kErrInput << " at 1: " << ToOutside(ErrorMessage(kErrInput)) << ": " << path
                      << "\n";
            return 1;
        }
        return ReportError();
    }
    return 0;
}

struct TPackFile {
    std::string file;   // as given
    std::string module; // the module it is declared in
    std::string text;
};

// Declares the file's text in its project module; false with the error pending.
bool DeclarePackFile(const TPackFile& f)
{
    ProjectModule* pm = FindProjectModule(f.module);
    if (!pm) {
        pm = new ProjectModule(Kv().ModuleList);
        pm->SetName(f.module);
    }
    TModuleScope scope(pm->Module());
    DeclareText(f.text);
    return Kv().Err.ErrorPos <= 0;
}

// The program's command line as the language's system functions give it:
// each argument as program text (false, reported, when one cannot be).
bool SetArguments(const std::vector<std::string>& args)
{
    std::vector<std::string> commandLine(1);
    if (!FromOutside(ExecutablePath(), "the program's path", commandLine[0])) return false;
    for (const std::string& a : args) {
        commandLine.emplace_back();
        if (!FromOutside(a, "an argument", commandLine.back())) return false;
    }
    SetProgramArguments(std::move(commandLine));
    return true;
}

// --pack: every file's text declared in its own project module, then all
// project modules saved into out (error 157 when it cannot be written).
int PackApplication(const std::string& out, const std::vector<std::string>& files, const std::vector<std::string>& args)
{
    std::vector<TPackFile> list;
    std::set<std::string> names;
    for (const std::string& file : files) {
        TPackFile f;
        f.file = file;
        if (!ModuleNameOf(file, f.module)) return 1;
        if (!names.insert(f.module).second) {
            std::cerr << "kvrun: " << file << ": a file of module " << f.module << " was given before\n";
            return 1;
        }
        // The words of the language (if, module ...) are no module names:
        // the language's own declaration of a module tells.
        if (!FindProjectModule(f.module)) {
            DeclareText("module " + f.module);
            if (Kv().Err.ErrorPos > 0 || !FindProjectModule(f.module)) {
                std::cerr << "kvrun: " << file << ": \"" << f.module << "\" is not a module name\n";
                return 1;
            }
        }
        if (!ReadProgramFile(file, f.text)) return 1;
        list.push_back(std::move(f));
    }
    std::string outName;
    if (!FromOutside(out, "--pack file name", outName) || !SetArguments(args)) return 1;
    // The main module last: it is the one that uses the others.
    std::vector<size_t> order;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].module != "main") order.push_back(i);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].module == "main") order.push_back(i);
    // A file that fails goes to the end and all are declared again in a
    // cleared project; one that failed in as many orders as there are files
    // fails in every order.
    std::vector<size_t> failures(list.size(), 0);
    for (;;) {
        ClearProject();
        Kv().Reset();
        size_t failed = order.size();
        for (size_t k = 0; k < order.size(); ++k)
            if (!DeclarePackFile(list[order[k]])) {
                failed = k;
                break;
            }
        if (failed == order.size()) break;
        const size_t index = order[failed];
        if (++failures[index] > list.size() || failed + 1 == order.size()) return ReportErrorIn(list[index].file);
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(failed));
        order.push_back(index);
    }
    std::vector<TObject*> selection;
    for (TMember* m = Kv().ModuleList->First(); m; m = m->Next())
        if (auto* pm = dynamic_cast<ProjectModule*>(m)) selection.push_back(pm->Module());
    try {
        SaveApplicationFile(outName, selection);
    } catch (const EInOutError&) {
        SetError(std::string(), 1, kErrWriteFile);
        Kv().Err.ErrorName = outName;
        return ReportError();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    std::string grammar = ProgramDir() + "/Kivrel.syn";
    std::vector<std::pair<std::string, std::string>> steps;
    std::vector<std::string> openFiles, packFiles;
    std::string packOut;
    bool pack = false;
    int language = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const int l = LanguageOfSwitch(SwitchOf(a)); l >= 0) {
            language = l;
            continue;
        }
        if (a == "--pack" && i + 2 < args.size() && steps.empty() && openFiles.empty()) {
            pack = true;
            packOut = args[i + 1];
            packFiles.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
            break;
        }
        if ((a == "--grammar" || a == "--open" || a == "-d" || a == "-e" || a == "-x") && i + 1 < args.size()) {
            if (a == "--grammar") grammar = args[++i];
            else if (a == "--open") openFiles.push_back(args[++i]);
            else steps.emplace_back(a, args[++i]);
        } else {
            return Usage();
        }
    }
    if (!StartInterpreter(grammar)) {
        std::cerr << "kvrun: the grammar " << grammar << " cannot be used";
        if (!LastParseRecord().message.empty()) std::cerr << ": " << LastParseRecord().message;
        std::cerr << "\n";
        return 1;
    }
    if (language >= 0) Kv().UiLanguage = language;
    // The UI texts of the language, and the names that syntax errors list
    // for numbered grammar symbols.
    LoadLanguageStrings(Kv().UiLanguage);
    if (pack) return PackApplication(packOut, packFiles, args);
    // Every text is converted before anything runs.
    int fileCount = 0;
    for (auto& [kind, value] : steps) {
        if (kind == "-d") {
            ++fileCount;
            continue;
        }
        std::string text;
        if (!FromOutside(value, kind + " text", text)) return 1;
        value = text;
    }
    if (!SetArguments(args)) return 1;
    for (const std::string& file : openFiles)
        if (int rc = OpenApplicationFile(file)) return rc;
    for (const auto& [kind, value] : steps) {
        if (kind == "-d") {
            std::string text;
            if (!ReadProgramFile(value, text)) return 1;
            DeclareText(text);
            // Of several files, the one with the error is named.
            if (Kv().Err.ErrorPos > 0) return fileCount > 1 ? ReportErrorIn(value) : ReportError();
        } else if (kind == "-e") {
            if (!ExecuteText(value)) return ReportError();
        } else if (!Evaluate(value)) {
            return ReportError();
        }
    }
    return 0;
}
