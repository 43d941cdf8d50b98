#pragma once
// Start of the player without its windows: the command line, the choice of
// what the first idle moment opens, and the checks of the start-up order.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// A switch of the command line.
enum class TSwitch {
    None,       // not a switch word
    Quit,       // "-Q": end the player when the application ends
    Watches,    // "-W": the Watches menu of user forms in every run
    Russian,    // "-RU"
    English,    // "-EN"
    German,     // "-DE"
};

// The switch that an argument is: only the exact words "-Q", "-W", "-RU",
// "-EN", "-DE", each also with "/" for "-", letters in any case. Anything
// else (an absolute path such as "/home/x.kvx" included) is no switch.
TSwitch SwitchOf(const std::string& argument);
// The UI language that a language switch selects (0 English, 1 Russian,
// 2 German), or -1.
int LanguageOfSwitch(TSwitch s);

// What the first idle moment does.
struct TStartPlan {
    enum class TAction {
        Nothing,     // no argument and neither "autorun.kvx" nor "index.html"
        OpenTarget,  // the first argument, or "autorun.kvx" beside the player
        ShowPage,    // "index.html" beside the player, through the address bar
    };
    TAction Action = TAction::Nothing;
    std::string Target;              // path or address for OpenTarget and ShowPage
    std::vector<TSwitch> Switches;   // in argument order; unknown arguments left out
    bool QuitWhenDone = false;       // some "-Q" among them
    bool WatchesSwitch = false;      // some "-W" among them
    int Language = -1;               // the last language switch, -1 without
};

// The first argument is the target unless it is a switch word or begins
// with "-"; the switches are read from the argument after the target (from
// the first one when there is no target). Without a target, "autorun.kvx"
// in exeDir is opened when it exists, else "index.html" there is shown.
// exists tells whether a file exists (FileExists in the player).
TStartPlan PlanStart(const std::vector<std::string>& arguments, const std::string& exeDir,
                     const std::function<bool(const std::string&)>& exists);

// How OpenTarget treats a target.
struct TTargetAction {
    enum class TKind { Nothing, RunApplication, Navigate };
    TKind Kind = TKind::Nothing;
    std::string Path;     // the target as a file path (file addresses converted)
    std::string Address;  // the unconverted target, for navigation
};
// Empty: nothing; a name ending in ".kvx" (any case): run it as an
// application, file addresses converted to paths; anything else, and every
// address of another scheme ("http://..."; fetching applications from the
// web is the navigation's business): put the converted text into the
// address bar and navigate to the target.
TTargetAction ClassifyTarget(const std::string& target);
// True for "scheme://..." with a scheme of letters other than "file".
bool IsWebAddress(const std::string& text);
// A target of the command line as the player opens it: a relative path is
// taken in the folder cwd (ending with a separator); addresses and absolute
// paths stay as they are.
std::string AbsoluteTarget(const std::string& target, const std::string& cwd);

// The UI language of a language name ("Russian" 1, "German" 2; anything
// else -1: the language stays).
int LanguageOfLocaleName(const std::string& languageName);

// The start-up of the language before any window: UI language from the
// user's locale (unless language >= 0 forces one), the UI texts, the grammar
// at exeDir + "Kivrel.syn" and the symbol file of the chosen language.
// Returns an empty text on success, else the start-up failure text that
// the player shows before it ends.
std::string StartLanguage(const std::string& exeDir, int language = -1);

} // namespace kv
