#pragma once
// File, folder and path helpers, the virtual screen of user forms, small
// numeric helpers and plain-text printing.
//
// File names are single-byte program strings (Windows-1252, Windows-1251
// under the Russian UI). Both "/" and "\" separate folders; names are turned
// into operating-system names (UTF-8, "/" only) at the call that opens them.
// The shared state (ApplicationDir, CurrentFolder, FileErrorCode, the screen
// size) lives in the interpreter context Kv().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/KExceptions.h"

namespace kv {

class TPrintCanvas;

// ------------------------------------------------------- names of the OS --

// A program string as an operating-system file name: UTF-8 in the code page
// of the UI language, every "\" turned into "/".
std::string OsFileName(std::string_view programName);
// An operating-system name (UTF-8) as a program string of the UI code page.
std::string ProgramFileName(std::string_view osName);

// ------------------------------------------------------ paths and folders --

// True for "/" and "\".
bool IsPathSeparator(char c);
// The program's own folder, ending with its separator; Kv().ProgramDir when
// that is set. Empty when the program's file cannot be found.
std::string ExeDir();
// folder = up to and including the last "/", ":" or "\"; name = the rest;
// extension = the name from its first "." on ("." included), taken off the
// name. "a/b.c.d" gives "a/", "b", ".c.d".
void SplitPath(std::string_view path, std::string& folder, std::string& name, std::string& extension);
// Enters the folder of path (when it has one) as the process's current
// directory, makes that directory (with a trailing "/") ApplicationDir and
// returns ApplicationDir + name + extension. EInOutError when the folder
// cannot be entered.
std::string EnterFileDirectory(std::string_view path);
// Empty stays empty; a path that begins with "." or has no separator gets
// ApplicationDir in front; any other path is returned unchanged.
void AbsolutePath(std::string& path);
std::string AbsolutePathOf(std::string_view path);
// CurrentFolder when it exists, else ApplicationDir (which becomes
// CurrentFolder), else ExeDir() for both.
std::string DefaultDirectory();
// The default extension that a file-dialog filter names ("dat" for
// "Data|*.dat"); empty for several filter pairs, "txt", wildcards, or no "."
// in the last four characters.
std::string DefaultExtFromFilter(std::string_view filter);
bool FileExists(std::string_view path);      // an existing file or folder
bool DirectoryExists(std::string_view path); // an existing folder
// The entries of a folder by mode: 0 files in it, 1 its subfolders, 2 files
// in it and in all its subfolders, 3 subfolders at every depth. A folder
// name without a separator at its end names that folder too. Any other
// mode, an empty name and a folder that cannot be read give 0. A symbolic
// link to a folder counts as a folder and is not entered; the descent stops
// kMaxFolderDepth levels down.
inline constexpr int kMaxFolderDepth = 256;
int64_t CountFolderEntries(std::string_view folder, int mode);

// ------------------------------------------------------------------ files --

// The whole file. EInOutError "Input error" when it cannot be opened or read.
std::string ReadWholeFile(std::string_view path);
// Creates or replaces the file with the bytes. EInOutError "Output error"
// when it cannot be created or written completely.
void WriteWholeFile(std::string_view path, std::string_view bytes);
// The whole file, also while another program holds it open (Linux has no
// mandatory locks, so it is read in place). Sets Kv().FileErrorCode: 0 at
// the start, 92 and EInOutError "File not found: <path>" when it does not
// exist, 41 and EInOutError "File read error: <name>" when it cannot be read
// completely. An empty file gives an empty text without being opened.
std::string ReadFileShared(std::string_view path);

// A text file of numbers: blanks (codes 0..32) separate numbers, "//"
// comments run to the end of their line, lines end at CR LF, LF or CR.
// columns = the count of numbers on the first line that holds any. On
// failure values are emptied, Kv().FileErrorCode tells the error (92, 41,
// 128) and the exception passes: EInOutError "Invalid data format in the
// file", or EMathError "Invalid floating value" for a bad number token.
void ReadDataFile(std::string_view path, std::vector<long double>& values, int& columns, int& count);
// The scanner of ReadDataFile on a text already read (code 128 on failure).
void ParseDataText(std::string_view text, std::vector<long double>& values, int& columns);

// -------------------------------------------------------- small functions --

inline constexpr std::size_t kRecentFileLimit = 100;
// Moves or inserts name at the front of the recent-file list; an equal entry
// is removed first; at most kRecentFileLimit + 1 entries remain.
void AddRecentFile(const std::string& name, std::vector<std::string>& list);
// Red and blue bytes exchanged, top byte cleared.
std::uint32_t SwapRB(std::uint32_t colour);
// x rounded to the nearest integer (ties to even) within
// -2147483647..2147483647; a NaN gives 0.
std::int32_t ClampToInt(long double x);
// Every single quote doubled.
std::string DoubleQuotes(std::string_view text);
// False when token stands at the 1-based position (position moves past it);
// true, position unchanged, when it does not.
bool MatchAt(std::string_view text, int& position, std::string_view token);

// Zoom-history entry of a graph: its four bounds.
struct TBndContainer {
    long double XMin = 0.0L, XMax = 0.0L, YMin = 0.0L, YMax = 0.0L;
};

// --------------------------------------------------------- virtual screen --
// User forms keep their geometry in a screen of 1024 by 768 units, scaled to
// Kv().ScreenWidth x Kv().ScreenHeight.

long double ToVirtualX(long double pixels);
long double ToVirtualY(long double pixels);
std::int32_t FromVirtualX(long double v);
std::int32_t FromVirtualY(long double v);

// --------------------------------------------------------------- printing --

// Bold black printer font of the given size and name.
void SetPrinterFont(TPrintCanvas& canvas, int size, const std::string& name);
// Prints the lines of text (CR LF, LF or CR) from height y with word wrap
// and page breaks; margin 0 means 5 % of the page width. Returns how many
// more lines fit on the current page (a full page when none does). A line
// or a line height that cannot fit on any page is printed at the top of a
// page of its own, so printing always ends.
int PrintText(TPrintCanvas& canvas, std::string_view text, int leftMargin, int& y);
// Prints a long listing in columns: headerLines lines once, then on every
// page and in every column the headingLines lines that follow them, then the
// data lines column by column.
void PrintColumns(TPrintCanvas& canvas, std::string_view text, int columns, int headerLines,
                  int headingLines, int fontSize, const std::string& fontName, int& y);

// Lines of a text; a line ends at CR LF, LF or CR; a break at the very end
// starts no further line.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace kv
