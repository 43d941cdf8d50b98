// kvrun: runs Kivrel program text without a window.
//
//   kvrun [--grammar FILE] [--open FILE.kvx] [-d FILE]... [-e TEXT]... [-x EXPR]...
//   kvrun [--grammar FILE] --pack OUT.kvx FILE...
//
// Loads the grammar (Kivrel.syn beside kvrun unless --grammar names one),
// then, in the order given, declares each -d file's text in the main module,
// runs each -e text and evaluates each -x expression, printing its value. The
// first error is printed as "error CODE at POSITION: MESSAGE" and ends kvrun
// with status 1.
//
// --open loads an application file into the project before the other
// arguments run. --pack declares each FILE's text in the project module
// named after the file (its name without extension: "main" for main.kv) and
// saves all project modules into OUT.kvx.
#include <cstdio>
#include <fstream>
#include <iostream>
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
#include "shell/start/KStartup.h"
#include "system/KNodes_system.h"
#include "shell/texts/KLanguage.h"

using namespace kv;

namespace {

int Usage()
{
    std::cerr << "usage: kvrun [--grammar FILE] [--open FILE.kvx] [-d FILE]... [-e TEXT]... [-x EXPR]...\n"
                 "       kvrun [--grammar FILE] --pack OUT.kvx FILE...\n"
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
std::string FromOutside(const std::string& s) { return IsUtf8(s) ? Utf8ToAnsi(s, Page()) : s; }
std::string ToOutside(const std::string& s) { return AnsiToUtf8(s, Page()); }

int ReportError()
{
    const TErrorState& e = Kv().Err;
    std::string message = ErrorMessage(e.ErrorCode);
    if (message.empty()) message = PendingErrorDetail();
    std::cerr << "error " << e.ErrorCode << " at " << e.ErrorPos << ": " << ToOutside(message) << "\n";
    return 1;
}

bool Evaluate(const std::string& text)
{
    std::string shown;
    if (!EvaluateValue(text, shown)) return false;
    std::cout << ToOutside(shown) << "\n";
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::cerr << "kvrun: cannot read " << path << "\n";
        return false;
    }
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return true;
}

// --open: the application file into a cleared project; a missing file is
// error 92, a damaged one error 73 with the file's name.
int OpenApplicationFile(const std::string& path)
{
    try {
        OpenApplication(FromOutside(path));
    } catch (const EInOutError&) {
        SetApplicationLoadError(FromOutside(path));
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

// --pack: every file's text declared in its own project module, then all
// project modules saved into out (error 157 when it cannot be written).
int PackApplication(const std::string& out, const std::vector<std::string>& files)
{
    std::vector<TPackFile> list;
    for (const std::string& file : files) {
        TPackFile f;
        f.file = file;
        if (!ReadTextFile(file, f.text)) return 1;
        f.text = FromOutside(f.text);
        std::string folder, ext;
        SplitPath(FromOutside(file), folder, f.module, ext);
        list.push_back(std::move(f));
    }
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
        if (++failures[index] > list.size() || failed + 1 == order.size()) {
            std::cerr << "kvrun: " << list[index].file << ": ";
            return ReportError();
        }
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(failed));
        order.push_back(index);
    }
    std::vector<TObject*> selection;
    for (TMember* m = Kv().ModuleList->First(); m; m = m->Next())
        if (auto* pm = dynamic_cast<ProjectModule*>(m)) selection.push_back(pm->Module());
    try {
        SaveApplicationFile(FromOutside(out), selection);
    } catch (const EInOutError&) {
        SetError(std::string(), 1, kErrWriteFile);
        Kv().Err.ErrorName = FromOutside(out);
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
    // The names that syntax errors list for numbered grammar symbols.
    LoadLanguageStrings(Kv().UiLanguage);
    {
        std::vector<std::string> commandLine{FromOutside(ExecutablePath())};
        for (const std::string& a : args) commandLine.push_back(FromOutside(a));
        SetProgramArguments(std::move(commandLine));
    }
    if (pack) return PackApplication(packOut, packFiles);
    for (const std::string& file : openFiles)
        if (int rc = OpenApplicationFile(file)) return rc;
    for (const auto& [kind, value] : steps) {
        if (kind == "-d") {
            std::ifstream f(value, std::ios::binary);
            if (!f) {
                std::cerr << "kvrun: cannot read " << value << "\n";
                return 1;
            }
            std::ostringstream s;
            s << f.rdbuf();
            DeclareText(FromOutside(s.str()));
            if (Kv().Err.ErrorPos > 0) return ReportError();
        } else if (kind == "-e") {
            if (!ExecuteText(FromOutside(value))) return ReportError();
        } else if (!Evaluate(FromOutside(value))) {
            return ReportError();
        }
    }
    return 0;
}
