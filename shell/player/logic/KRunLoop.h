#pragma once
// The run loop of the player: one application at a time, whose whole life
// is its main module's command "onProgramStart". Plain C++: the windows are
// reached through TPlayerHost, which the main window implements.
#include <functional>
#include <string>

#include "core/errors/KErrorCodes.h"

namespace kv {

class Modl;
class TModlObj;

// What the run loop needs of the main window and its neighbours.
class TPlayerHost {
public:
    virtual ~TPlayerHost() = default;
    // Shows the main window (hiding the lock window; with "-Q" the player
    // then ends, see TRunLoop::MainWindowShown).
    virtual void ShowMainWindow() = 0;
    virtual void HideMainWindow() = 0;
    // Closes the main window, which ends the player.
    virtual void CloseMainWindow() = 0;
    // Busy state: the File menu, the cursor and the lock of the most
    // recently shown user form.
    virtual void EnableFileMenu(bool enabled) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void LockCurrentUserForm(bool /*locked*/) {}
    virtual bool HasCurrentUserForm() const { return false; }
    // The back form's time-out timer.
    virtual void StopTimeOut() {}
    // The start command has returned; the project is still loaded.
    virtual void StartCommandEnded() {}
};

// The busy state: a nesting counter whose 0 -> 1 and 1 -> 0 transitions call
// onChange with the new level. A leave at level 0 is ignored.
class TBusyCounter {
public:
    explicit TBusyCounter(std::function<void(int level)> onChange = {}) : onChange_(std::move(onChange)) {}
    void Set(bool on);
    int Level() const { return level_; }
    void SetHandler(std::function<void(int level)> onChange) { onChange_ = std::move(onChange); }

private:
    int level_ = 0;
    std::function<void(int)> onChange_;
};

// Enters a busy section for its lifetime (when active), leaving it also
// when an exception passes.
class TBusyScope {
public:
    TBusyScope(TBusyCounter& c, bool active = true) : c_(active ? &c : nullptr) { if (c_) c_->Set(true); }
    ~TBusyScope() { if (c_) c_->Set(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TBusyCounter* c_;
};

// The message shown for an application without its start command.
inline constexpr const char* kNoStartCommandText = "Inproper file: command \"onProgramStart\" is absent ";

// True when the module holds a defined command (the class of "command"
// declarations) of that name.
bool HasCommand(Modl* module, const std::string& name);

// Run-time settings that programs may change, put back to their defaults
// before every application starts: the context's settings and the state
// parts of every subsystem (TInterpreter::ResetSettings); the Watches menu
// follows the "-W" switch.
void ResetRunSettings(bool watchesSwitch);
// Read by the user forms: whether their Watches menu is visible.
bool WatchesMenuVisible();
void SetWatchesMenuVisible(bool visible);

// The error of an application file that cannot be read or is damaged.
inline constexpr int kErrApplicationFile = kErrInput;
// Opens an application file into a cleared project (busy meanwhile); a
// missing file leaves error 92 pending, one that cannot be read or is
// damaged error 73, both with the path as their name
// (SetApplicationLoadError).
void LoadApplicationForRun(const std::string& path);
// Clears the project of the running application.
void ClearProjectForRun();

class TRunLoop {
public:
    // The newest run loop receives the busy calls of BackSetBusy and of the
    // application-file loader.
    explicit TRunLoop(TPlayerHost& host);
    ~TRunLoop();
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    // Runs the application at path (an empty path only clears the project
    // and shows the main window). EInOutError when its folder cannot be
    // entered. An application from the web (Kv().Origin.FromWeb, set by the
    // classification of its address) keeps the application folder it was
    // given and runs untrusted unless TrustWebApplications is set; every
    // other application runs trusted.
    void RunApplication(std::string path);
    // Runs text in module (busy when asked), shows its error, returns the
    // result of the execution (true for a normal end or a status).
    bool ExecuteInModule(Modl* module, const std::string& text, bool busy);
    void SetBusy(bool on) { busy_.Set(on); }
    int BusyLevel() const { return busy_.Level(); }
    TBusyCounter& Busy() { return busy_; }

    // The main window calls this each time it is shown: true when the
    // player is to end now ("-Q").
    bool MainWindowShown() const { return QuitWhenDone; }

    bool QuitWhenDone = false;  // "-Q"
    bool WatchesSwitch = false; // "-W"
    // The user's setting: applications from the web run trusted.
    bool TrustWebApplications = false;
    // True once the exit status (255 at position 3) closed the player.
    bool ExitRequested() const { return exitRequested_; }
    // The player's exit status after the last run: 1 when the application
    // could not be loaded, had no start command or ended with an error
    // (a stop included), else 0.
    int ExitStatus() const { return exitStatus_; }

    // Replaceable steps (tests, the application loader).
    std::function<void(const std::string&)> Load = LoadApplicationForRun;
    std::function<void()> Clear = ClearProjectForRun;
    std::function<bool(const std::string&)> Execute; // default: ExecuteText
    std::function<bool(Modl*, const std::string&)> HasStartCommand = HasCommand;

private:
    void OnBusyChange(int level);
    TPlayerHost& host_;
    TBusyCounter busy_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
};

// For units that cannot reach the main window: SetBusy of the newest run loop.
void BackSetBusy(bool on);
// The newest run loop (the main window's), or nullptr: the user forms run
// their event actions through its ExecuteInModule.
TRunLoop* CurrentRunLoop();

// The stop request of the lock window: ErrorPos 1, ErrorCode 36.
void RequestStop();

} // namespace kv
