// Files, folders, paths, the virtual screen and small numeric helpers.
#include "core/files/Utils_file.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "core/KContext.h"
#include "core/texts/Utils_str.h"
#include "platform/KFileSystem.h"

namespace kv {

namespace {

CodePage UiCodePage()
{
    // Both name conversions use this page, so changing UiLanguage changes which file the same
    // program string refers to.
    return Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(std::string_view path, const char* mode)
{
    return FilePtr(std::fopen(OsFileName(path).c_str(), mode));
}

TFileStatus StatusOf(std::string_view path)
{
    if (path.empty()) return TFileStatus();
    return FileStatus(OsFileName(path));
}

bool IsFolderEnd(char c) { return c == '/' || c == '\\' || c == ':'; }

// Ties to even, independent of the processor's rounding mode; x finite.
long double RoundHalfEven(long double x)
{
    // The fraction is measured from the floor, so negative values follow the same rule: 2.5 gives
    // 2, 3.5 gives 4, and -2.5 has floor -3, which is odd, and gives -2.
    long double f = std::floor(x);
    long double d = x - f; // exact for the magnitudes used here
    if (d > 0.5L || (d == 0.5L && std::fmod(f, 2.0L) != 0.0L)) f += 1.0L;
    return f;
}

} // namespace

// ---------------------------------------------------------------- OS names

std::string OsFileName(std::string_view programName)
{
    // Converting first is what makes the byte-wise replacement below correct: in UTF-8 a backslash
    // byte is never part of a longer character.
    std::string s = AnsiToUtf8(programName, UiCodePage());
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string ProgramFileName(std::string_view osName)
{
    return Utf8ToAnsi(osName, UiCodePage());
}

// ------------------------------------------------------- paths and folders

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string ExeDir()
{
    // A ProgramDir that is set wins and is returned as it stands. Otherwise the folder part of the
    // executable's path is used with its separator kept, so "/opt/app/player" gives "/opt/app/".
    if (!Kv().ProgramDir.empty()) return Kv().ProgramDir;
    const std::string exe = ExecutablePath();
    if (exe.empty()) return std::string();
    std::string self = ProgramFileName(exe);
    size_t i = self.size();
    while (i > 0 && !IsFolderEnd(self[i - 1])) --i;
    return self.substr(0, i);
}

// The extension starts at the first dot after the folder, so "C:\data\a.tar.gz" splits into
// "C:\data\", "a" and ".tar.gz", and the three parts joined give the path again. The path must not
// view one of the output strings, since folder is overwritten while path is still being read.
void SplitPath(std::string_view path, std::string& folder, std::string& name, std::string& extension)
{
    size_t i = path.size();
    while (i > 0 && !IsFolderEnd(path[i - 1])) --i;
    folder.assign(path.substr(0, i));
    std::string_view rest = path.substr(i);
    size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
        name.assign(rest);
        extension.clear();
    } else {
        name.assign(rest.substr(0, dot));
        extension.assign(rest.substr(dot));
    }
}

std::string EnterFileDirectory(std::string_view path)
{
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    if (!folder.empty()) {
        // The root folder keeps its separator: "/" alone is not an empty name.
        if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
        int error = 0;
        if (!ChangeDirectory(OsFileName(folder), &error))
            throw EInOutError("I/O error " + std::to_string(error) + ": " + folder);
    }
    // The directory is read back from the system, which turns a relative folder into a full one:
    // from "/home/u", the path "data/a.txt" sets ApplicationDir to "/home/u/data/" and returns
    // "/home/u/data/a.txt". A path without a folder leaves the working directory alone but still
    // stores it in ApplicationDir.
    std::string cwd;
    int error = 0;
    if (!CurrentDirectory(cwd, &error)) throw EInOutError("I/O error " + std::to_string(error));
    std::string dir = ProgramFileName(cwd);
    if (dir.empty() || !IsPathSeparator(dir.back())) dir += '/';
    Kv().ApplicationDir = dir;
    return dir + name + ext;
}

void AbsolutePath(std::string& path)
{
    if (path.empty()) return;
    bool hasSeparator = path.find_first_of("/\\") != std::string::npos;
    // ApplicationDir is put in front without adding a separator, so it has to end with one. A path
    // that has a separator and does not begin with "." stays unchanged.
    if (path[0] == '.' || !hasSeparator) path = Kv().ApplicationDir + path;
}

std::string AbsolutePathOf(std::string_view path)
{
    std::string p(path);
    AbsolutePath(p);
    return p;
}

std::string DefaultDirectory()
{
    auto& k = Kv();
    // Falls back from CurrentFolder to ApplicationDir and then to the program's own folder, which
    // is not checked. ApplicationDir is replaced only when it does not exist either.
    if (!DirectoryExists(k.CurrentFolder)) {
        k.CurrentFolder = k.ApplicationDir;
        if (!DirectoryExists(k.CurrentFolder)) {
            k.ApplicationDir = ExeDir();
            k.CurrentFolder = k.ApplicationDir;
        }
    }
    return k.CurrentFolder;
}

std::string DefaultExtFromFilter(std::string_view filter)
{
    size_t bars = 0;
    for (char c : filter)
        if (c == '|') ++bars;
    // A filter with one bar, such as "Data|*.dat", offers a single type and gives "dat"; more bars
    // mean several types, hence no default.
    if (bars > 1) return std::string();
    size_t dot = filter.rfind('.');
    // At most three characters may follow the last dot, so "*.json" gives no default while "*.c"
    // gives "c".
    if (dot == std::string_view::npos || dot + 4 < filter.size()) return std::string();
    std::string ext(filter.substr(dot + 1, 3));
    if (ext == "txt" || ext.find_first_of("*?") != std::string::npos) return std::string();
    return ext;
}

bool FileExists(std::string_view path) { return StatusOf(path).exists; }

bool DirectoryExists(std::string_view path) { return StatusOf(path).directory; }

namespace {

int64_t CountEntries(const std::string& osFolder, bool files, bool deep, int depth)
{
    std::vector<TFolderEntry> entries;
    if (!ListFolder(osFolder, entries)) return 0;
    int64_t n = 0;
    for (const TFolderEntry& e : entries) {
        // With files set this counts the entries that are not folders, otherwise the folders.
        if (e.directory != files) ++n;
        // Links are counted but not entered, because a link to a parent folder would make the walk
        // go round in circles. The depth limit bounds the recursion.
        if (deep && e.directory && !e.link && depth < kMaxFolderDepth)
            n += CountEntries(osFolder + e.name + "/", files, deep, depth + 1);
    }
    return n;
}

} // namespace

int64_t CountFolderEntries(std::string_view folder, int mode)
{
    if (folder.empty() || mode < 0 || mode > 3) return 0;
    std::string os = OsFileName(folder);
    if (os.back() != '/') os += '/';
    // Modes 0 and 2 count files, 1 and 3 count folders; 2 and 3 also go into subfolders.
    return CountEntries(os, mode == 0 || mode == 2, mode >= 2, 0);
}

// ------------------------------------------------------------------- files

std::string ReadWholeFile(std::string_view path)
{
    FilePtr f = OpenFile(path, "rb");
    if (!f) throw EInOutError("Input error");
    std::string out;
    char buf[65536];
    try {
        for (;;) {
            size_t n = std::fread(buf, 1, sizeof buf, f.get());
            out.append(buf, n);
            // A short read means either the end of the file or an error; ferror tells them apart
            // after the loop.
            if (n < sizeof buf) break;
        }
    } catch (const std::bad_alloc&) {
        throw EInOutError("Input error");
    }
    if (std::ferror(f.get())) throw EInOutError("Input error");
    return out;
}

void WriteWholeFile(std::string_view path, std::string_view bytes)
{
    FilePtr f = OpenFile(path, "wb");
    if (!f) throw EInOutError("Output error");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts too. The release
    // keeps FilePtr from closing the file a second time, and fclose stands first so that it also
    // runs after a failed write.
    ok = (std::fclose(f.release()) == 0) && ok;
    if (!ok) throw EInOutError("Output error");
}

std::string ReadFileShared(std::string_view path)
{
    auto& k = Kv();
    k.FileErrorCode = 0;
    const TFileStatus st = StatusOf(path);
    if (!st.exists) {
        k.FileErrorCode = kErrFileNotFound;
        throw EInOutError("File not found: " + std::string(path));
    }
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    auto readError = [&]() {
        k.FileErrorCode = kErrFileRead;
        return EInOutError("File read error: " + name + ext);
    };
    if (st.size == 0) return std::string();
    // No copy of a file that another program holds open: Linux lets us read
    // it in place, so no temporary file with a guessable name is made.
    FilePtr f = OpenFile(path, "rb");
    if (!f) throw readError();
    std::string out;
    try {
        out.resize(static_cast<size_t>(st.size));
    } catch (const std::bad_alloc&) {
        throw readError();
    } catch (const std::length_error&) {
        throw readError();
    }
    // A file that became shorter since its size was taken ends as a read error; one that grew is
    // read only up to the old size.
    if (std::fread(out.data(), 1, out.size(), f.get()) != out.size()) throw readError();
    return out;
}

void ParseDataText(std::string_view text, std::vector<long double>& values, int& columns)
{
    values.clear();
    columns = 0;
    bool firstLineDone = false;
    const size_t n = text.size();
    size_t i = 0;
    auto isNumberChar = [](char c) {
        return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
    };
    // Values from all lines go into one flat list, and columns counts those on the first line that
    // holds numbers: "1 2 3", then "4 5 6", gives six values and columns 3. Blank and comment
    // lines before it don't count, because the line is closed only once columns is above 0.
    while (i < n) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32) {
            // A line break (CR LF, LF or CR) ends the first line with numbers.
            if ((c == '\r' || c == '\n') && columns > 0) firstLineDone = true;
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            if (columns > 0) firstLineDone = true;
            while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            // The run is taken greedily, so "1-2" reaches StrToExtended as one piece. A comma is
            // no number character: "3,5" yields 3 and then raises at the comma.
            size_t j = i;
            while (j < n && isNumberChar(text[j])) ++j;
            long double v = StrToExtended(text.substr(i, j - i));
            if (values.size() >= static_cast<size_t>(INT_MAX))
                throw EInOutError("Invalid data format in the file");
            if (values.size() == values.capacity()) values.reserve(values.size() + 1000);
            values.push_back(v);
            if (!firstLineDone) ++columns;
            i = j;
        } else {
            throw EInOutError("Invalid data format in the file");
        }
    }
    values.shrink_to_fit();
}

void ReadDataFile(std::string_view path, std::vector<long double>& values, int& columns, int& count)
{
    values.clear();
    columns = 0;
    count = 0;
    try {
        std::string text = ReadFileShared(path);
        // Set between reading and parsing, so that a failure in ParseDataText leaves this code
        // behind, while ReadFileShared reports its own codes. Only a complete success resets it to
        // 0.
        Kv().FileErrorCode = kErrDataFormat;
        ParseDataText(text, values, columns);
    } catch (...) {
        values.clear();
        values.shrink_to_fit();
        columns = 0;
        throw;
    }
    count = static_cast<int>(values.size());
    Kv().FileErrorCode = 0;
}

// --------------------------------------------------------- small functions

void AddRecentFile(const std::string& name, std::vector<std::string>& list)
{
    // Removing the old entry first moves a reopened file to the front instead of listing it twice.
    // Names are compared exactly, so a different case or separator makes a different entry.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    while (list.size() > kRecentFileLimit)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kRecentFileLimit));
    list.insert(list.begin(), name);
}

std::uint32_t SwapRB(std::uint32_t colour)
{
    // 0x00112233 becomes 0x00332211. The top byte is dropped, and a second call restores the lower
    // 24 bits.
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::int32_t ClampToInt(long double x)
{
    // NaN fails both comparisons below and would reach the integer conversion, which is undefined
    // for it. The lower bound is -2147483647, so a result can always be negated.
    if (std::isnan(x)) return 0;
    if (x > 2147483647.0L) return 2147483647;
    if (x < -2147483647.0L) return -2147483647;
    return static_cast<std::int32_t>(RoundHalfEven(x));
}

std::string DoubleQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// Returns false on a match and true otherwise. For "a:=1", position 2 and token ":=", the result
// is false and position becomes 4; without a match position stays put.
bool MatchAt(std::string_view text, int& position, std::string_view token)
{
    if (position < 1) return true;
    size_t at = static_cast<size_t>(position - 1);
    if (at > text.size() || text.substr(at, token.size()) != token) return true;
    position += static_cast<int>(token.size());
    return false;
}

// ---------------------------------------------------------- virtual screen

namespace {
// The fallback size equals the virtual screen of 1024 by 768, so an unset screen maps one to one
// and the conversions never divide by zero.
long double ScreenW() { return Kv().ScreenWidth > 0 ? Kv().ScreenWidth : 1024; }
long double ScreenH() { return Kv().ScreenHeight > 0 ? Kv().ScreenHeight : 768; }
} // namespace

long double ToVirtualX(long double pixels) { return pixels * 1024.0L / ScreenW(); }
long double ToVirtualY(long double pixels) { return pixels * 768.0L / ScreenH(); }
// On a screen 1920 wide, virtual 512 gives pixel 960, and ToVirtualX(960) gives 512 again. Only
// this direction rounds and clamps, through ClampToInt.
std::int32_t FromVirtualX(long double v) { return ClampToInt(ScreenW() * (v / 1024.0L)); }
std::int32_t FromVirtualY(long double v) { return ClampToInt(ScreenH() * (v / 768.0L)); }

} // namespace kv
