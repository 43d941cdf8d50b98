#pragma once
// The navigation of the main window: what happens with an address typed
// into the address bar, dropped on the window or named on the command line
// (NavigateUrl), and with every top-level navigation that the browser starts
// on its own, for example when the user follows a link (BeforeNavigate).
// Applications run; an application from the web runs only after the user
// agreed in a dialog that names its address; pages and files are shown.
#include <string>
#include <vector>

#include "shell/player/logic/KAddress.h"

namespace kv {

// What the navigation needs of the main window.
class TNavigatorHost {
public:
    virtual ~TNavigatorHost() = default;
    // Runs an application file (the run loop); Kv().Origin tells whether it
    // came from the web.
    virtual void RunApplication(const std::string& path) = 0;
    // Asks whether the application from address may run (no by default).
    virtual bool ConfirmWebApplication(const std::string& address) = 0;
    // Shows address in the browser; localCopy, when not empty, is a
    // downloaded copy of it to show instead of loading it again (it is
    // deleted when the call returns).
    virtual void ShowDocument(const std::string& address, const std::string& localCopy) = 0;
    // The address bar: its list (AddressBarAdd) and its text.
    virtual void AddressBarAdd(const std::string& text) = 0;
    virtual std::string AddressBarText() const = 0;
    virtual void SetAddressBarText(const std::string& text) = 0;
    // The browser history's recording flag: when it is off, the next
    // address added to the history is not recorded (and the flag goes on).
    virtual void SetHistoryRecording(bool on) = 0;
    virtual void AddToHistory(const std::string& address) = 0;
    // A download or an extraction failed (the user is told).
    virtual void NavigationFailed(const std::string& address, const std::string& reason) = 0;
};

class TNavigator {
public:
    explicit TNavigator(TNavigatorHost& host) : host_(host) {}

    void NavigateUrl(const std::string& address);
    // The browser's event before it navigates the frame to address. Returns
    // true to cancel the navigation; localCopy receives a downloaded copy
    // of the page for the browser to show (the browser deletes it).
    bool BeforeNavigate(const std::string& address, bool topLevelFrame, std::string& localCopy);

    // The flags of the main window: the next browser event is expected from
    // NavigateUrl while NavigationExpected is false; CancelNextNavigation
    // cancels that event once.
    bool NavigationExpected = true;
    bool CancelNextNavigation = false;

private:
    // ClassifyUrl; a failed download or extraction is told to the host and
    // sets failed.
    TUrlKind Classify(const std::string& address, std::string& result, std::string& copy, bool& failed);
    // Runs a temporary application file from the web after the user's
    // agreement and deletes it afterwards (unless keepFile).
    void RunFromWeb(const std::string& file, const std::string& address, const std::string& ownFolder,
                    bool keepFile);
    // Remembers the address, then the bar's previous text again: the
    // address enters the list while the bar goes on showing what it showed.
    void KeepBar(const std::string& address);
    TNavigatorHost& host_;
};

// The folder of a local page, with a "/" at its end: the application
// folder of the application that the page wraps ("file:" addresses
// converted; backslashes taken as separators).
std::string PageFolder(const std::string& address);

// The history of the addresses shown in the browser: each address once (in
// any case of letters), in the order first shown; Back and Forward move
// through it and keep the addresses after the current one, until a new
// address is shown.
class TPageHistory {
public:
    // Records address: an address already in the list only becomes the
    // current one; a new one drops the entries after the current one and is
    // appended. While the recording flag is off nothing is recorded and the
    // flag goes on again.
    void Push(const std::string& address);
    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }
    // The address n steps back (negative n) or forward, or an empty text
    // when there is none there.
    std::string Step(int n) const;
    int Index() const { return index_; }
    int Count() const { return static_cast<int>(list_.size()); }
    const std::string& At(int i) const { return list_.at(static_cast<size_t>(i)); }

private:
    std::vector<std::string> list_;
    int index_ = -1;
    bool recording_ = true;
};

} // namespace kv
