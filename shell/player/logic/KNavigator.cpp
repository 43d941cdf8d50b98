/*
 * Acts on the kind that ClassifyUrl finds: runs an application, or lets the host show a document,
 * and keeps the address bar and the history in step. NavigateUrl starts a navigation itself, while
 * BeforeNavigate answers a browser event and returns true to cancel it. They share
 * NavigationExpected: while it is false, the next event is taken as the one NavigateUrl caused and
 * is not classified a second time. TPageHistory is a list with a current position, apart from the
 * navigator's state.
 */
#include "shell/player/logic/KNavigator.h"

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KTempFiles.h"

namespace kv {

std::string PageFolder(const std::string& address)
{
    std::string path = address;
    if (path.rfind("file:", 0) == 0) path = FileUrlToPath(path);
    // The parameter part goes before the split, because a slash in it would be taken for the end
    // of the folder: "/docs/p.html?a/b" must give "/docs/".
    if (const size_t q = path.find('?'); q != std::string::npos) path.erase(q);
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    if (folder.empty()) return std::string();
    if (!IsPathSeparator(folder.back())) folder += '/';
    return folder;
}

// Enters the address in the list but leaves the bar on its former text, which is why that text is
// read first and entered last. By the rule of AddressListAdd, a list P, Q becomes A, P, Q and then
// P, A, Q.
void TNavigator::KeepBar(const std::string& address)
{
    const std::string previous = host_.AddressBarText();
    host_.AddressBarAdd(address);
    host_.AddressBarAdd(previous);
}

void TNavigator::RunFromWeb(const std::string& file, const std::string& address, const std::string& ownFolder,
                            bool keepFile)
{
    // The destructor removes the temporary file on every way out: when the user declines, after
    // the run, and when the run throws. It holds a reference, so the name passed in must stay
    // alive, and the host must be done with the file when RunApplication returns.
    struct TRemove {
        const std::string& f;
        bool keep;
        ~TRemove()
        {
            if (!keep) RemoveFile(OsFileName(f));
        }
    } remove{file, keepFile};
    if (!host_.ConfirmWebApplication(address)) return;
    TRunOrigin& origin = Kv().Origin;
    origin.FromWeb = true;
    origin.Origin = address;
    origin.OwnFolder = ownFolder;
    // Only a local page brings a folder of its own; for an application from the web,
    // ApplicationDir stays as it was.
    if (!ownFolder.empty()) Kv().ApplicationDir = ownFolder;
    host_.RunApplication(file);
}

// Turns the exception of ClassifyUrl into the failed flag and tells the host the reason. After a
// failure result is empty, and so is copy, which ClassifyUrl fills only on its last path; callers
// must check before they run anything.
TUrlKind TNavigator::Classify(const std::string& address, std::string& result, std::string& copy, bool& failed)
{
    failed = false;
    try {
        return ClassifyUrl(address, result, &copy);
    } catch (const EURLTypeAnalyzeException& e) {
        failed = true;
        host_.NavigationFailed(address, e.Reason);
        result.clear();
        // A failed classification still tells what the address was: an
        // application from the web or a page on this computer.
        return IsWebUrl(address) ? TUrlKind::WebApplication : TUrlKind::WrappedLocalPage;
    }
}

void TNavigator::NavigateUrl(const std::string& address)
{
    NavigationExpected = false;
    std::string result, copy;
    bool failed = false;
    const TUrlKind kind = Classify(address, result, copy, failed);
    switch (kind) {
    case TUrlKind::WrappedLocalPage:
        // After a failed extraction result is empty and nothing runs, but the address still enters
        // the list.
        if (!result.empty()) RunFromWeb(result, address, PageFolder(address), failed);
        KeepBar(address);
        // Nothing was shown, so no event of our own is to come; the next one must be classified as
        // the browser's.
        NavigationExpected = true;
        break;
    case TUrlKind::LocalApplication:
        host_.RunApplication(result);
        KeepBar(address);
        NavigationExpected = true;
        break;
    case TUrlKind::WrappedWebPage:
    case TUrlKind::WebApplication:
        if (failed) {
            host_.SetHistoryRecording(false);
            CancelNextNavigation = true;
            break;
        }
        RunFromWeb(result, address, std::string(), false);
        KeepBar(address);
        NavigationExpected = true;
        break;
    case TUrlKind::LocalPage:
    case TUrlKind::LocalFile:
    case TUrlKind::WebPage:
    case TUrlKind::WebAddress:
    case TUrlKind::About:
    case TUrlKind::News:
        host_.AddressBarAdd(address);
        host_.SetHistoryRecording(true);
        CancelNextNavigation = false;
        // Local kinds pass result, from which the "?" part is gone; the others pass the full
        // address. Here copy names a file only for a web page and is empty otherwise.
        host_.ShowDocument(kind == TUrlKind::LocalPage || kind == TUrlKind::LocalFile ? result : address, copy);
        break;
    case TUrlKind::Resource:
        host_.SetAddressBarText(address);
        host_.SetHistoryRecording(false);
        CancelNextNavigation = false;
        host_.ShowDocument(address, std::string());
        break;
    case TUrlKind::MailTo:
        KeepBar(address);
        host_.SetHistoryRecording(false);
        CancelNextNavigation = false;
        host_.ShowDocument(address, std::string());
        break;
    }
    // The browser has read the copy of a web page while it showed it.
    if (!copy.empty()) RemoveFile(OsFileName(copy));
}

bool TNavigator::BeforeNavigate(const std::string& address, bool topLevelFrame, std::string& localCopy)
{
    localCopy.clear();
    if (!NavigationExpected) {
        // The event that NavigateUrl caused.
        NavigationExpected = true;
        if (CancelNextNavigation) {
            CancelNextNavigation = false;
            return true;
        }
        return false;
    }
    // Navigation inside a frame of a page goes on without classification and touches neither the
    // origin nor the history.
    if (!topLevelFrame) return false;

    std::string result;
    bool failed = false;
    const TUrlKind kind = Classify(address, result, localCopy, failed);
    bool cancel = false;
    TRunOrigin& origin = Kv().Origin;
    switch (kind) {
    case TUrlKind::WrappedLocalPage:
        if (!result.empty()) RunFromWeb(result, address, PageFolder(address), failed);
        KeepBar(address);
        host_.SetHistoryRecording(false);
        cancel = true;
        // Also reached when the extraction failed: ClassifyUrl had cleared the origin by then, so
        // it is filled in here in either case.
        origin.Origin = address;
        origin.FromWeb = true;
        break;
    case TUrlKind::LocalApplication:
        host_.RunApplication(result);
        KeepBar(address);
        host_.SetHistoryRecording(false);
        cancel = true;
        origin.FromWeb = false;
        origin.Origin.clear();
        origin.OwnFolder.clear();
        break;
    case TUrlKind::WrappedWebPage:
    case TUrlKind::WebApplication:
        if (failed) {
            host_.SetHistoryRecording(false);
            cancel = true;
            break;
        }
        RunFromWeb(result, address, std::string(), false);
        KeepBar(address);
        host_.SetHistoryRecording(false);
        cancel = true;
        origin.Origin = address;
        origin.FromWeb = true;
        break;
    case TUrlKind::LocalPage:
    case TUrlKind::LocalFile:
    case TUrlKind::WebPage:
    case TUrlKind::WebAddress:
        host_.AddressBarAdd(address);
        host_.SetHistoryRecording(true);
        origin.Origin.clear();
        origin.FromWeb = false;
        break;
    case TUrlKind::Resource:
    case TUrlKind::About:
    case TUrlKind::News:
    case TUrlKind::MailTo:
        host_.SetHistoryRecording(false);
        origin.Origin.clear();
        origin.FromWeb = false;
        break;
    }
    // This has to follow the switch, because its branches set whether recording is on for this
    // address.
    host_.AddToHistory(address);
    // A cancelled navigation shows nothing, so a copy would have no reader. Otherwise the file
    // passes to the caller through localCopy.
    if (cancel && !localCopy.empty()) {
        RemoveFile(OsFileName(localCopy));
        localCopy.clear();
    }
    return cancel;
}

// ---------------------------------------------------------------- history --

void TPageHistory::Push(const std::string& address)
{
    // Recording switched off holds for a single address: this call skips it and switches recording
    // on again.
    if (!recording_) {
        recording_ = true;
        return;
    }
    // A known address, compared without regard to the case of Latin letters, only moves the
    // position. With A, B, C at C, pushing "a" goes to A and keeps B and C ahead.
    const std::string key = UpperCaseLatin(address);
    for (size_t i = 0; i < list_.size(); ++i)
        if (UpperCaseLatin(list_[i]) == key) {
            index_ = static_cast<int>(i);
            return;
        }
    // A new address cuts off the entries ahead of the position: with A, B, C at A, pushing D
    // leaves A, D. The cut must come before the append.
    if (index_ >= 0 && index_ < static_cast<int>(list_.size()) - 1) list_.resize(static_cast<size_t>(index_) + 1);
    list_.push_back(address);
    index_ = static_cast<int>(list_.size()) - 1;
}

// Looks n entries away without moving the position; a later Push of the returned address moves it,
// as that address is found in the list. From index 1 of 3 entries, -1 gives the first entry and 2
// gives an empty string.
std::string TPageHistory::Step(int n) const
{
    const long t = static_cast<long>(index_) + n;
    if (t < 0 || t >= static_cast<long>(list_.size())) return std::string();
    return list_[static_cast<size_t>(t)];
}

} // namespace kv
