#pragma once
// File helpers of the player that the language's file, folder and shell
// commands and the address handling share: finding a text in a file,
// counting the entries of a folder, opening a file with its program, and the
// file dialog of the main window with the extension rule of its filters.
// Paths are program strings (single-byte, UI code page).
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The 1-based position of the first occurrence of text in the file between
// the positions first and last (1-based, inclusive; first 0 means 1, last 0
// means the end of the file), ignoring the case of ASCII letters; 0 when
// there is none, when first or last is negative, when the file cannot be
// read, or when fewer bytes than the text's length lie in the range. The
// file is read piece by piece, so its size does not matter.
int64_t FindTextInFile(const std::string& file, const std::string& text, int64_t first = 0, int64_t last = 0);

// The entries of a folder are counted by CountFolderEntries
// (core/files/Utils_file.h).

// The extension that the file dialog adds to a name without one: the
// extension (from the last ".") of the filterIndex-th pattern field of the
// filter ("Text|*.txt|Pages|*.htm;*.html" with index 2 gives ".html");
// empty when that extension holds "*", or the index names no field.
std::string FilterExtension(const std::string& filter, int filterIndex);

// The folder part of path, when there is one, becomes the folder in which
// the next file dialog opens (Kv().CurrentFolder).
void SetDialogFolder(const std::string& path);

// The main window's open dialog (the save dialog when save is set), through
// the installed dialogs (platform/KDialogs.h), starting in the dialog
// folder. The chosen path gets the extension of the chosen filter when it
// has none; empty when the dialog was cancelled. The folder of the name the
// dialog ended with becomes the dialog folder, also when it was cancelled.
std::string RunFileDialog(const std::string& filter, const std::string& title, int filterIndex,
                          const std::string& initialName, bool save);

// Shell result codes of opening a file with its program.
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;
inline constexpr int kShellOpened = 42; // any result above 32 is a success
// Opens file (a path or a "file://" address) with its program: a program
// file that may be run is started itself with the parameters, any other
// existing file, and a web or mail address, is given to the desktop's
// opener. Programs start with an argument vector, never through a shell;
// folder is the working folder (the player's own when empty).
int ShellOpenFile(const std::string& file, const std::string& parameters, const std::string& folder);
// A diagnostic hook for the progress texts of the browser; it does nothing.
inline void TraceMessage(const std::string& /*text*/) {}

// The parameters of a command line as arguments: blanks separate them, a
// part in double quotes is kept together (the quotes are dropped).
std::vector<std::string> SplitParameters(const std::string& parameters);

} // namespace kv
