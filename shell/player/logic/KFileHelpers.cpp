/*
 * Searches files for text, runs the file dialog and starts files with their programs. Paths arrive
 * as program strings and are converted just before the system or the desktop gets them.
 * RunFileDialog completes the chosen name through FilterExtension and leaves its folder in
 * Kv().CurrentFolder, which outlasts the call. ShellOpenFile tells addresses, executable files and
 * other files apart and needs SplitParameters for the executable ones alone. Failures come back as
 * 0, an empty string or a result code.
 */
#include "shell/player/logic/KFileHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KDesktop.h"
#include "platform/KDialogs.h"
#include "platform/KTempFiles.h"

namespace kv {

namespace {

// Only a to z are folded; bytes above 127, such as Cyrillic letters, must match exactly.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// There is no bounds check here: the caller must make sure that at + text.size() does not exceed
// buf.size().
bool MatchesAt(const std::string& buf, size_t at, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (Fold(static_cast<unsigned char>(buf[at + i])) != Fold(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Closes the file on every way out of the search. A unique_ptr does not call its deleter for a
// null pointer, so fclose never receives one.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

int64_t FindTextInFile(const std::string& file, const std::string& text, int64_t first, int64_t last)
{
    if (first < 0 || last < 0) return 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(OsFileName(file).c_str(), "rb"));
    if (!f) return 0;
    struct stat st;
    // Opening a folder for reading can succeed, so the type is checked on the open handle before
    // its size is used.
    if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const int64_t size = static_cast<int64_t>(st.st_size);
    if (first == 0) first = 1;
    if (last == 0 || last > size) last = size;
    const int64_t len = static_cast<int64_t>(text.size());
    // The range must have room for the whole text: positions 5 to 7 hold 3 bytes, so a text of 4
    // bytes gives 0 without any reading.
    if (last - first + 1 < len || first > size) return 0;
    // An empty text has to leave here, because text.size() - 1 in the loop below would wrap around
    // for it.
    if (len == 0) return first;
    if (::fseeko(f.get(), static_cast<off_t>(first - 1), SEEK_SET) != 0) return 0;

    // A window over the range: each piece keeps the last len - 1 bytes of
    // the one before, so that no occurrence across a boundary is missed.
    constexpr size_t kPiece = size_t(1) << 20;
    std::string buf;
    int64_t bufStart = first; // file position of buf[0]
    int64_t remaining = last - first + 1;
    std::string piece(kPiece, '\0');
    while (remaining > 0) {
        // Limiting the read to what remains keeps bytes after last out of the search.
        const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(kPiece)));
        const size_t got = std::fread(piece.data(), 1, want, f.get());
        // A read error or a file that became shorter ends the search as not found instead of
        // looping for ever.
        if (got == 0) break;
        remaining -= static_cast<int64_t>(got);
        buf.append(piece.data(), got);
        // The test adds instead of subtracting, since buf.size() - text.size() would wrap around
        // while the buffer is shorter than the text.
        for (size_t at = 0; at + text.size() <= buf.size(); ++at)
            if (MatchesAt(buf, at, text)) return bufStart + static_cast<int64_t>(at);
        // The kept tail is too short to hold a whole match, so nothing is tested twice. With a
        // text of 4 bytes and a first piece of 1048576 bytes read from position 1, 3 bytes stay
        // and bufStart becomes 1048574.
        const size_t keep = std::min(buf.size(), text.size() - 1);
        bufStart += static_cast<int64_t>(buf.size() - keep);
        buf.erase(0, buf.size() - keep);
    }
    return 0;
}

std::string FilterExtension(const std::string& filter, int filterIndex)
{
    if (filterIndex < 1) return std::string();
    // Fields alternate description and pattern: pattern k is field 2k - 1 (from 0).
    size_t start = 0;
    int field = 0;
    const int wanted = 2 * filterIndex - 1;
    while (field < wanted) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos) return std::string();
        start = bar + 1;
        ++field;
    }
    const size_t end = filter.find('|', start);
    const std::string pattern = filter.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t dot = pattern.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = pattern.substr(dot);
    // A pattern such as "*.*" ends in ".*", which is no usable extension, so the name stays as it
    // was typed.
    if (ext.find('*') != std::string::npos) return std::string();
    return ext;
}

void SetDialogFolder(const std::string& path)
{
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    if (!folder.empty()) Kv().CurrentFolder = folder;
}

std::string RunFileDialog(const std::string& filter, const std::string& title, int filterIndex,
                          const std::string& initialName, bool save)
{
    TFileDialogRequest r;
    r.filter = filter;
    r.title = title;
    r.filterIndex = filterIndex;
    r.initialDir = DefaultDirectory();
    r.fileName = initialName;
    r.save = save;
    if (save) r.defaultExt = DefaultExtFromFilter(filter);
    const TFileDialogAnswer a = Dialogs().FileDialog(r);
    SetDialogFolder(a.fileName);
    if (!a.accepted || a.fileName.empty()) return std::string();
    std::string folder, base, ext;
    SplitPath(a.fileName, folder, base, ext);
    // The index comes from the answer, not from the request, because the user may have switched
    // the filter in the dialog.
    if (ext.empty()) ext = FilterExtension(filter, a.filterIndex);
    return folder + base + ext;
}

std::vector<std::string> SplitParameters(const std::string& parameters)
{
    std::vector<std::string> out;
    std::string cur;
    // The flag any records that an argument has begun, even an empty one. The text a "b c" ""
    // gives three arguments, the last one empty, while a run of blanks gives none. A quote left
    // open reaches to the end of the text.
    bool quoted = false, any = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

namespace {

// A program string as UTF-8 without touching its separators (parameters and
// addresses are no file names).
std::string ToOs(const std::string& text)
{
    return AnsiToUtf8(text, Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252);
}

bool IsDesktopAddress(const std::string& text)
{
    // Eight characters cover the longest prefix tested, "MAILTO:", so a long path is not folded as
    // a whole.
    const std::string u = UpperCaseLatin(text.substr(0, 8));
    return u.rfind("HTTP:", 0) == 0 || u.rfind("HTTPS:", 0) == 0 || u.rfind("MAILTO:", 0) == 0 ||
           u.rfind("WWW.", 0) == 0;
}

} // namespace

int ShellOpenFile(const std::string& file, const std::string& parameters, const std::string& folder)
{
    const std::string osFolder = folder.empty() ? std::string() : OsFileName(folder);
    std::vector<std::string> args;
    if (IsDesktopAddress(file)) {
        std::string address = file;
        // The opener needs a scheme to take the text for a web address and not for a file name.
        if (UpperCaseLatin(address.substr(0, 4)) == "WWW.") address = "http://" + address;
        return Desktop().StartProgram(kDesktopOpener, {ToOs(address)}, osFolder) ? kShellOpened
                                                                                         : kShellNoAssociation;
    }
    const std::string os = OsFileName(FileUrlToPath(file));
    struct stat st;
    if (os.empty() || ::stat(os.c_str(), &st) != 0) return kShellFileNotFound;
    bool started;
    // Folders usually carry the execute bit too, so the regular file test is what sends them to
    // the opener instead of starting them.
    if (S_ISREG(st.st_mode) && ::access(os.c_str(), X_OK) == 0) {
        for (const std::string& p : SplitParameters(parameters)) args.push_back(ToOs(p));
        started = Desktop().StartProgram(os, args, osFolder);
    } else {
        started = Desktop().StartProgram(kDesktopOpener, {os}, osFolder);
    }
    return started ? kShellOpened : kShellNoAssociation;
}

} // namespace kv
