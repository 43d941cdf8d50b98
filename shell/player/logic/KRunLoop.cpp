/*
 * Runs an application from loading to clean-up: RunApplication enters its folder, loads it, resets
 * the settings, executes "onProgramStart", then clears the project and shows the main window.
 * Results travel through Kv().Err, whose position the loop zeroes first and reads after the load
 * and after the command. ExecuteInModule can hold a busy section while text runs, and the
 * counter's outermost changes reach the host through OnBusyChange. A file-wide pointer to the
 * newest run loop lets free functions reach it without the window.
 */
#include "shell/player/logic/KRunLoop.h"

#include <vector>

#include "core/files/KAppFile.h"
#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "platform/KFileSystem.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrorMsg.h"
#include "core/errors/KErrors.h"
#include "core/errors/KExceptions.h"
#include "core/parse/KExec.h"
#include "core/objects/KModule.h"
#include "core/files/Utils_file.h"
#include "shell/player/logic/KTimeOutCommand.h"

namespace kv {

// ----------------------------------------------------------------- busy --

void TBusyCounter::Set(bool on)
{
    const int old = level_;
    // A leave without its enter is ignored, so that the level cannot go
    // below 0 and lose the next section's transition.
    if (!on && level_ == 0) return;
    level_ += on ? 1 : -1;
    // Nested sections stay silent: on, on, off, off takes the level through 1, 2, 1, 0, and the
    // handler hears only the first 1 and the last 0.
    const bool transition = (old == 0 && level_ == 1) || (old == 1 && level_ == 0);
    if (transition && onChange_) onChange_(level_);
}

// ------------------------------------------------------------- settings --

namespace {

// The player's part of the interpreter context.
struct TPlayerState : TStatePart {
    bool WatchesMenuVisible = false;
    void Reset() override { WatchesMenuVisible = false; }
};

TPlayerState& PlayerState() { return Kv().State<TPlayerState>(); }

} // namespace

bool WatchesMenuVisible() { return PlayerState().WatchesMenuVisible; }
void SetWatchesMenuVisible(bool visible) { PlayerState().WatchesMenuVisible = visible; }

void ResetRunSettings(bool watchesSwitch)
{
    TInterpreter& k = Kv();
    k.ComplexNameGuard = false;
    k.ResetSettings();
    // Must follow ResetSettings, which resets the state parts and would put the flag back to
    // false.
    PlayerState().WatchesMenuVisible = watchesSwitch;
}

// ---------------------------------------------------------- application --

bool HasCommand(Modl* module, const std::string& name)
{
    if (!module) return false;
    const TModlObj* o = module->FindByName(name);
    // Another kind of object with this name does not count, nor does a command that is not
    // defined.
    return o && o->IsDefined() && dynamic_cast<const Cmd*>(o) != nullptr;
}

void LoadApplicationForRun(const std::string& path)
{
    // The exception becomes a pending error that RunApplication finds after Load; other exceptions
    // pass through.
    try {
        OpenApplication(path);
    } catch (const EInOutError&) {
        // A missing, unreadable or damaged file: its error window.
        SetApplicationLoadError(path);
    }
}

void ClearProjectForRun() { ClearProject(); }

namespace {
TRunLoop* gBusyTarget = nullptr;
} // namespace

TRunLoop* CurrentRunLoop() { return gBusyTarget; }

void BackSetBusy(bool on)
{
    if (gBusyTarget) gBusyTarget->SetBusy(on);
}

void RequestStop()
{
    // Only records the request; kErrStop is not kErrQuit, so RunApplication then takes its normal
    // way out, back to the main window.
    TErrorState& e = Kv().Err;
    e.ErrorPos = 1;
    e.ErrorCode = kErrStop;
}

// ------------------------------------------------------------- run loop --

TRunLoop::TRunLoop(TPlayerHost& host) : host_(host)
{
    busy_.SetHandler([this](int level) { OnBusyChange(level); });
    gBusyTarget = this;
    SetAppFileBusyHook(&BackSetBusy);
}

TRunLoop::~TRunLoop()
{
    // An older loop that ends later must not take the pointer and the hook from a newer one.
    if (gBusyTarget == this) {
        gBusyTarget = nullptr;
        SetAppFileBusyHook(nullptr);
    }
}

void TRunLoop::OnBusyChange(int level)
{
    host_.LockCurrentUserForm(level != 0);
    host_.EnableFileMenu(level == 0 && !host_.HasCurrentUserForm());
    host_.SetBusyCursor(level != 0);
}

bool TRunLoop::ExecuteInModule(Modl* module, const std::string& text, bool busy)
{
    TModuleScope scope(module ? module : Kv().CurrentModule);
    TBusyScope section(busy_, busy);
    const bool ok = Execute ? Execute(text) : ExecuteText(text);
    // Shown while both scopes are still open, so the module stays current and a busy section lasts
    // until the error was shown.
    if (!ok) ShowError(Kv().Err.ErrorCode);
    return ok;
}

namespace {

// Makes folder (without its trailing separator) the current directory.
void EnterFolder(std::string folder)
{
    // The size test keeps the root "/" whole, which would otherwise become empty and be skipped.
    if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    if (folder.empty()) return;
    if (!ChangeDirectory(OsFileName(folder))) throw EInOutError("Cannot enter the folder " + folder);
}

std::string CurrentProgramDirectory()
{
    std::string os;
    if (!CurrentDirectory(os)) throw EInOutError("Cannot read the current folder");
    std::string dir = ProgramFileName(os);
    if (dir.empty() || !IsPathSeparator(dir.back())) dir += '/';
    return dir;
}

// Shows the main window when an exception leaves the scope, so that the
// player never stays hidden after a failed run.
class TShowOnUnwind {
public:
    // Comparing counts, rather than testing for any exception, also works when the guard is made
    // during another unwinding.
    explicit TShowOnUnwind(TPlayerHost& h) : h_(h), count_(std::uncaught_exceptions()) {}
    ~TShowOnUnwind()
    {
        if (std::uncaught_exceptions() > count_) {
            try { h_.ShowMainWindow(); } catch (...) {}
        }
    }

private:
    TPlayerHost& h_;
    int count_;
};

} // namespace

void TRunLoop::RunApplication(std::string path)
{
    TInterpreter& k = Kv();
    // Whatever happens, the run's trust ends with it.
    struct TEndTrust {
        ~TEndTrust() { Kv().Origin.Untrusted = false; }
    } endTrust;
    exitStatus_ = 0;
    while (!path.empty()) {
        k.Err.ErrorPos = 0;
        std::string folder, name, ext;
        SplitPath(path, folder, name, ext);
        EnterFolder(folder);
        // Read back from the system, so a relative path becomes absolute: "apps/x.kvx" started in
        // "/home/u" gives "/home/u/apps/x.kvx".
        const std::string dir = CurrentProgramDirectory();
        if (!k.Origin.FromWeb) {
            k.ApplicationDir = dir;
            k.CurrentFolder = dir;
            k.Origin.Origin.clear();
            k.Origin.OwnFolder.clear();
        }
        path = dir + name + ext;
        // Set before Load, so the flag already holds while the file is opened.
        k.Origin.Untrusted = k.Origin.FromWeb && !TrustWebApplications;

        {
            TShowOnUnwind guard(host_);
            Load(path);
        }
        if (k.Err.ErrorPos > 0) {
            exitStatus_ = 1;
            ShowError(k.Err.ErrorCode);
            host_.ShowMainWindow();
            return;
        }

        ResetRunSettings(WatchesSwitch);
        if (!HasStartCommand(MainModl(), "onProgramStart")) {
            exitStatus_ = 1;
            Platform().ShowMessage(kNoStartCommandText, "");
            // With "-Q" the player ends after the message.
            if (QuitWhenDone) host_.CloseMainWindow();
            return;
        }

        bool ok;
        {
            TShowOnUnwind guard(host_);
            host_.HideMainWindow();
            ok = ExecuteInModule(MainModl(), "onProgramStart", true);
            ProgramTimeOut().Disarm();
            host_.StopTimeOut();
            host_.StartCommandEnded();
        }
        if (!ok) exitStatus_ = 1;
        // Ends the loop after this pass; an empty path from the caller skips the body altogether.
        path.clear();
        if (k.Err.ErrorPos > 0 && k.Err.ErrorCode == kErrQuit) {
            // Position 3 closes the player without showing the main window again; a quit at
            // another position goes back to that window.
            if (k.Err.ErrorPos == 3) {
                exitRequested_ = true;
                host_.CloseMainWindow();
                return;
            }
            Clear();
        }
    }
    Clear();
    host_.ShowMainWindow();
}

} // namespace kv
