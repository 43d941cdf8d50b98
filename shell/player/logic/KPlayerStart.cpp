/*
 * Turns the command line into a decision about what to open, and sets up the language. PlanStart
 * separates the target from the switches and falls back to files beside the player. AbsoluteTarget
 * and ClassifyTarget work on such a target text, the first completing relative paths, the second
 * choosing between running and navigating. These steps hand back values and set nothing in the
 * interpreter; StartLanguage is the one that changes it.
 */
#include "shell/player/logic/KPlayerStart.h"

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "shell/player/logic/KAddress.h"
#include "shell/player/logic/KRunLoop.h"
#include "shell/start/KStartup.h"
#include "shell/texts/KLanguage.h"

namespace kv {

TSwitch SwitchOf(const std::string& argument)
{
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return TSwitch::None;
    // The whole word must match: "/q" gives "Q" and so Quit, while "-quit" is None.
    const std::string word = UpperCaseLatin(argument.substr(1));
    if (word == "Q") return TSwitch::Quit;
    if (word == "W") return TSwitch::Watches;
    if (word == "RU") return TSwitch::Russian;
    if (word == "EN") return TSwitch::English;
    if (word == "DE") return TSwitch::German;
    return TSwitch::None;
}

int LanguageOfSwitch(TSwitch s)
{
    switch (s) {
    case TSwitch::English: return 0;
    case TSwitch::Russian: return 1;
    case TSwitch::German: return 2;
    default: return -1;
    }
}

namespace {

// Index of the target argument, or -1.
int TargetIndex(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) return -1;
    const std::string& first = arguments[0];
    if (first.empty()) return -1;
    // An unknown word such as "-x" is refused as a target too, but "/home/x.kvx" passes, since "/"
    // also begins paths.
    if (SwitchOf(first) != TSwitch::None || first[0] == '-') return -1;
    return 0;
}

} // namespace

TStartPlan PlanStart(const std::vector<std::string>& arguments, const std::string& exeDir,
                     const std::function<bool(const std::string&)>& exists)
{
    TStartPlan plan;
    const int target = TargetIndex(arguments);
    // target is 0 or -1, so the scan starts at 1 or 0: in "a.kvx -Q" it skips the file, in "-Q" it
    // reads the first argument.
    for (size_t i = static_cast<size_t>(target + 1); i < arguments.size(); ++i) {
        const TSwitch s = SwitchOf(arguments[i]);
        if (s == TSwitch::None) continue;
        plan.Switches.push_back(s);
        if (s == TSwitch::Quit) plan.QuitWhenDone = true;
        else if (s == TSwitch::Watches) plan.WatchesSwitch = true;
        else plan.Language = LanguageOfSwitch(s);
    }
    // A given target is not checked for existence here. exeDir is joined as it stands, so it must
    // end with a separator.
    if (target >= 0) {
        plan.Action = TStartPlan::TAction::OpenTarget;
        plan.Target = arguments[static_cast<size_t>(target)];
    } else if (exists(exeDir + "autorun.kvx")) {
        plan.Action = TStartPlan::TAction::OpenTarget;
        plan.Target = exeDir + "autorun.kvx";
    } else if (exists(exeDir + "index.html")) {
        plan.Action = TStartPlan::TAction::ShowPage;
        plan.Target = exeDir + "index.html";
    }
    return plan;
}

bool IsWebAddress(const std::string& text)
{
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) return false;
    return LowerCaseLatin(text.substr(0, colon)) != "file";
}

std::string AbsoluteTarget(const std::string& target, const std::string& cwd)
{
    if (target.empty() || IsWebAddress(target) || IsWebUrl(target) || IsPathSeparator(target[0])) return target;
    // "name:" with letters before the colon is an address of some scheme
    // ("file:", "mailto:", "about:").
    const size_t colon = target.find(':');
    if (colon != std::string::npos && colon >= 2 &&
        target.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == colon)
        return target;
    std::string dir = cwd;
    if (!dir.empty() && !IsPathSeparator(dir.back())) dir += '/';
    // "././a.kvx" in "/home" becomes "/home/a.kvx"; a leading "../" is kept.
    std::string rest = target;
    while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
    return dir + rest;
}

TTargetAction ClassifyTarget(const std::string& target)
{
    TTargetAction a;
    if (target.empty()) return a;
    a.Path = FileUrlToPath(target);
    a.Address = target;
    std::string folder, name, ext;
    SplitPath(target, folder, name, ext);
    // The last extension decides, so that "my.app.kvx" runs too.
    const std::string upper = UpperCaseLatin(name + ext);
    // The length test comes first because size() - 4 would wrap around for a shorter name and
    // compare would throw.
    const bool kvx = upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".KVX") == 0;
    a.Kind = kvx && !IsWebAddress(target) && !IsWebUrl(target) ? TTargetAction::TKind::RunApplication
                                                                : TTargetAction::TKind::Navigate;
    return a;
}

int LanguageOfLocaleName(const std::string& languageName)
{
    if (languageName == "Russian") return 1;
    if (languageName == "German") return 2;
    return -1;
}

std::string StartLanguage(const std::string& exeDir, int language)
{
    TInterpreter& k = Kv();
    // An unlisted locale means English here, not -1 as in LanguageOfLocaleName.
    if (language < 0) {
        const std::string name = UserLanguageName();
        language = name == "Russian" ? 1 : name == "German" ? 2 : 0;
    }
    k.UiLanguage = language;
    // Loaded before the checks below, so that the failure text can come from the chosen language.
    LoadLanguageStrings(language);
    // Every subsystem joins before the grammar is loaded; their run-time
    // settings are reset before each application (ResetRunSettings).
    const bool grammar = StartInterpreter(exeDir + "Kivrel.syn");
    if (!grammar || !FileExists(exeDir + SymbolFileName(language))) return UiText(TUiText::StartupFailure);
    return std::string();
}

} // namespace kv
