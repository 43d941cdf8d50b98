#pragma once
// The interpreter context: the one object that holds the global run-time
// state, composed of parts with one lifetime each:
//   TStartupState  the whole process: grammar, installed subsystems, UI
//                  language and texts, the program's folder, the screen;
//   TParseState    the parse or declaration in progress;
//   TRunState      the running program: error state, frame, current module;
//   TProjectState  the modules of the project (CreateProject/ReleaseProject,
//                  ClearProject for a new application);
//   TFileState     the application file being loaded or saved;
//   TAppSettings   the settings of an application, back to their defaults
//                  before each application starts;
// and the state parts that subsystems register (TStatePart). Reset() returns
// the context to the state of a fresh application (the loaded grammar and
// the project stay); tests call it between cases.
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

// For the whole process.
struct TStartupState {
    TStartupState();

    // Grammar: the registry lives only during start-up; the graph for the
    // whole run. StartNodes holds one variable per start symbol, in the order
    // of StartSymbolNames().
    TNameRegistry Registry;
    std::unique_ptr<TGrammar> Grammar;
    std::vector<TMetaNode*> StartNodes;
    // The installed subsystems and the actions they build (core/KSubsystem.h).
    std::vector<const TSubsystem*> Subsystems;
    std::unordered_map<std::string, NodeFactory> SubsystemActions;

    // Localized names of numbered grammar symbols (entry n for a node name "n").
    std::vector<std::string> SymbolNames;
    int UiLanguage = 0;          // 0 English, 1 Russian, 2 German
    int UiCharset = 238;         // font character set of the loaded UI texts
    int UiTextLanguage = 0;      // language of the loaded UI texts (LoadLanguageStrings)

    // Folders are program strings and end with a separator once set.
    std::string ProgramDir;      // when not empty, taken as ExeDir() (tests, relocated installs)
    int ScreenWidth = 1024;      // screen size in pixels for the virtual screen of user forms
    int ScreenHeight = 768;

    // The 8-character text that seeds the scrambling of chunks of application
    // files; files are readable only with the key they were written with.
    std::string ScrambleKey = "Kv#r3l.8";
    uint64_t SaltState = 0;      // generator of chunk salts; 0: seeded at its first use

    // The graph node bound to a start symbol, or nullptr.
    TMetaNode* StartNode(const std::string& name) const;
    // Registers every start symbol's variable in the registry.
    void RegisterStartSymbols();
};

// The parse or declaration in progress: what its actions share.
struct TParseState {
    std::unique_ptr<TProcessRecord> LastParse = std::make_unique<TProcessRecord>();
    int ParseDepth = 0;
    // Set around the declaration of a complex variable: the name "i" is then refused.
    bool ComplexNameGuard = false;
    // The command whose body is being parsed by a declaration (not owned).
    Cmd* CommandBeingDeclared = nullptr;
    // The subprogram whose declaration is being parsed, and the module that
    // was current before its local module became current (neither owned).
    Subprog* SubprogBeingDeclared = nullptr;
    Modl* SubprogOuterModule = nullptr;
    // The procedure or function whose body is being parsed.
    Subprog* CurrentSubprog = nullptr;
    // The imaginary-unit guard as it was before the heading being parsed.
    bool SubprogSavedGuard = false;
    // The record type whose fields are being declared (not owned).
    Rec* CurrentRecord = nullptr;

    void ResetParse();
};

// The running program.
struct TRunState {
    TErrorState Err;
    // The frame of the running procedure or function (nullptr outside them).
    TFrame* CurrentFrame = nullptr;
    Modl* CurrentModule = nullptr;        // where names are declared and looked up
    Modl* OuterModule = nullptr;          // current before a module block
    // Set while a statement list lets the GUI process waiting messages
    // (AppSettings::PumpMessages): handlers that run then can tell.
    bool InMessagePump = false;
    int FileErrorCode = 0;       // 92, 41 or 128 after a failed ReadFileShared/ReadDataFile
    // Unfinished calls of commands, subprograms and texts that act and define
    // run, nested in each other (core/errors/KStackGuard.h).
    int NestedCalls = 0;
    // Of these, the calls of commands and subprograms: what return ends.
    int ReturnableCalls = 0;
    // Where the running application came from and whether it is trusted
    // (core/KTrust.h).
    TRunOrigin Origin;

    // The main module becomes current; the run is trusted again.
    void ResetRun();
};

// The modules and the project (owned through CreateProject/ReleaseProject).
struct TProjectState {
    TKivrList* ModuleList = nullptr;      // the project list "modules"
    ProjectModule* MainModule = nullptr;  // its first member "main"
    Modl* SystemModule = nullptr;         // "$"
    Enum* BooleanType = nullptr;
    EnumItm* TrueItem = nullptr;
    EnumItm* FalseItem = nullptr;
    Enum* GridModeType = nullptr;
    Enum* FontScriptType = nullptr;
    bool ProjectStarted = false;
};

// The application file being loaded or saved (core/files/KAppFile.h).
struct TFileState {
    TLoadBuffer LoadBuf;                  // the stream of the file being loaded
    // The password of the load or save in progress (the digest while saving,
    // the text while importing); empty outside them.
    std::string FilePassword;
    // Module names that an import asked for; empty: every module is loaded.
    std::vector<std::string> ImportNames;
    int FileVersion = 0;        // format version of the file being loaded
    int AppFileBusy = 0;        // loads and saves in progress

    void ResetFile();
};

// The settings of an application that programs may change.
struct TAppSettings {
    // Unfinished calls allowed through one call node (error 102 beyond).
    int MaxRecursionDepth = 1000;
    // Statement lists let the GUI process waiting messages between statements
    // while this is set.
    bool PumpMessages = false;
    // Set when the application starts (the reset leaves them): the folder of
    // the running application, base of relative names, and the start folder
    // of file dialogs, the program's current folder.
    std::string ApplicationDir;
    std::string CurrentFolder;

    void ResetAppSettings();
};

// The run-time state of a subsystem that the context keeps for it (the
// numeric settings and the random generator of the library, the player's
// flags): it is made at its first use through Kv().State<T>() and lives as
// long as the context; Reset() puts it back to the state of a fresh
// application, with the context's Reset and before each application.
class TStatePart {
public:
    virtual ~TStatePart() = default;
    virtual void Reset() = 0;
};

struct TInterpreter : TStartupState, TParseState, TRunState, TProjectState, TFileState, TAppSettings {
    TInterpreter();
    ~TInterpreter();
    TInterpreter(const TInterpreter&) = delete;
    TInterpreter& operator=(const TInterpreter&) = delete;

    // Clears the state of an application: parse, run, file and settings
    // parts and every registered state part; the main module becomes
    // current. The project itself is cleared separately (RecreateProject,
    // and the application loader's own).
    void Reset();
    // The settings part and the registered state parts alone: before each
    // application starts.
    void ResetSettings();

    // The state part of type T (derived from TStatePart, default
    // constructible), made at its first use.
    template <class T>
    T& State()
    {
        static const size_t slot = NextStateSlot();
        if (states_.size() <= slot) states_.resize(slot + 1);
        if (!states_[slot]) states_[slot] = std::make_unique<T>();
        return static_cast<T&>(*states_[slot]);
    }

private:
    static size_t NextStateSlot();
    std::vector<std::unique_ptr<TStatePart>> states_;
};

// The interpreter context. The first call creates it (and the project); later
// calls only read a pointer.
TInterpreter& KvFirstUse();
extern TInterpreter* gKv;
inline TInterpreter& Kv() { return gKv ? *gKv : KvFirstUse(); }

} // namespace kv
