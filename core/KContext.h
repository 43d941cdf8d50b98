#pragma once
// The interpreter context: the one object that holds the global run-time
// state. Reset() returns it to the state of a fresh application (the loaded
// grammar stays); tests call it between cases.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/KTrust.h"
#include "core/errors/KErrors.h"
#include "core/files/KStream.h"
#include "core/parse/ParsMain.h"

namespace kv {

struct TSubsystem;
class Cmd;
class Subprog;
struct TFrame;
class Rec;
class TKivrList;
class ProjectModule;
class Modl;
class Enum;
class EnumItm;

struct TInterpreter {
    TErrorState Err;
    std::unique_ptr<TProcessRecord> LastParse = std::make_unique<TProcessRecord>();

    // Grammar: the registry lives only during start-up; the graph for the
    // whole run. StartNodes holds one variable per start symbol, in the order
    // of StartSymbolNames().
    TNameRegistry Registry;
    std::unique_ptr<TGrammar> Grammar;
    std::vector<TMetaNode*> StartNodes;
    // The installed subsystems and the actions they build (core/KSubsystem.h),
    // for the whole process.
    std::vector<const TSubsystem*> Subsystems;
    std::unordered_map<std::string, NodeFactory> SubsystemActions;

    // ---- Files, folders, screen and UI language (core/Utils_file.h,
    // shell/texts/KLanguage.h). Folders are program strings and end with a
    // separator once set.
    std::string ApplicationDir;  // folder of the running application: base of relative names
    std::string CurrentFolder;   // start folder of file dialogs, the program's current folder
    std::string ProgramDir;      // when not empty, taken as ExeDir() (tests, relocated installs)
    int FileErrorCode = 0;       // 92, 41 or 128 after a failed ReadFileShared/ReadDataFile
    int ScreenWidth = 1024;      // screen size in pixels for the virtual screen of user forms
    int ScreenHeight = 768;
    int UiCharset = 238;         // font character set of the loaded UI texts
    int UiTextLanguage = 0;      // language of the loaded UI texts (LoadLanguageStrings)
    // ---- end of files, folders, screen and UI language

    // Where the running application came from and whether it is trusted
    // (core/KTrust.h).
    TRunOrigin Origin;

    // Localized names of numbered grammar symbols (entry n for a node name "n").
    std::vector<std::string> SymbolNames;
    int UiLanguage = 0; // 0 English, 1 Russian, 2 German

    int ParseDepth = 0;
    // Set around the declaration of a complex variable: the name "i" is then refused.
    bool ComplexNameGuard = false;
    // Unfinished calls allowed through one call node (error 102 beyond).
    int MaxRecursionDepth = 1000;
    // The command whose body is being parsed by a declaration (not owned).
    Cmd* CommandBeingDeclared = nullptr;
    // ---- subprograms (core/KSubprog.h)
    // The subprogram whose declaration is being parsed, and the module that
    // was current before its local module became current (neither owned).
    Subprog* SubprogBeingDeclared = nullptr;
    Modl* SubprogOuterModule = nullptr;
    // The frame of the running procedure or function (nullptr outside them).
    TFrame* CurrentFrame = nullptr;
    // The procedure or function whose body is being parsed.
    Subprog* CurrentSubprog = nullptr;
    // The imaginary-unit guard as it was before the heading being parsed.
    bool SubprogSavedGuard = false;
    // ---- end of subprograms
    // The record type whose fields are being declared (not owned).
    Rec* CurrentRecord = nullptr;
    // Statement lists let the GUI process waiting messages between statements
    // while PumpMessages is set; InMessagePump tells handlers that run then.
    bool PumpMessages = false;
    bool InMessagePump = false;

    // ---- modules and the project (owned through CreateProject/ReleaseProject)
    TKivrList* ModuleList = nullptr;      // the project list "modules"
    ProjectModule* MainModule = nullptr;  // its first member "main"
    Modl* CurrentModule = nullptr;        // where names are declared and looked up
    Modl* OuterModule = nullptr;          // current before a module block
    Modl* SystemModule = nullptr;         // "$"
    Enum* BooleanType = nullptr;
    EnumItm* TrueItem = nullptr;
    EnumItm* FalseItem = nullptr;
    Enum* GridModeType = nullptr;
    Enum* FontScriptType = nullptr;
    TLoadBuffer LoadBuf;                  // the stream of the file being loaded
    bool ProjectStarted = false;
    // ---- end of modules and the project

    // ---- application files (core/KAppFile.h)
    // The 8-character text that seeds the scrambling of chunks; files are
    // readable only with the key they were written with.
    std::string ScrambleKey = "Kv#r3l.8";
    // The password of the load or save in progress (the digest while saving,
    // the text while importing); empty outside them.
    std::string FilePassword;
    // Module names that an import asked for; empty: every module is loaded.
    std::vector<std::string> ImportNames;
    int FileVersion = 0;        // format version of the file being loaded
    uint64_t SaltState = 0;     // generator of chunk salts; 0: seeded at its first use
    int AppFileBusy = 0;        // loads and saves in progress
    // ---- end of application files

    TInterpreter();
    ~TInterpreter();
    // Clears the run-time state of an application: error state, parse record,
    // load buffer; the main module becomes current. The project itself is
    // cleared separately (RecreateProject, and the application loader's own).
    void Reset();
    // The graph node bound to a start symbol, or nullptr.
    TMetaNode* StartNode(const std::string& name) const;
    // Registers every start symbol's variable in the registry.
    void RegisterStartSymbols();
};

// The interpreter context. The first call creates it (and the project); later
// calls only read a pointer.
TInterpreter& KvFirstUse();
extern TInterpreter* gKv;
inline TInterpreter& Kv() { return gKv ? *gKv : KvFirstUse(); }

} // namespace kv
