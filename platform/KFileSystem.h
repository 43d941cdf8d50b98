#pragma once
// The file system as the operating system sees it. Names are the system's
// own: UTF-8 with "/" between folders (core/files/Utils_file.h turns program
// strings into such names). The rest of the file handling (reading and
// writing whole files, paths) is plain C++ in the core.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TFileStatus {
    bool exists = false;     // a file, a folder or anything else of that name
    bool directory = false;
    bool regular = false;    // an ordinary file
    uint64_t size = 0;       // as the system gives it (for a folder: what its entries take)
};
TFileStatus FileStatus(const std::string& osName);

// One entry of a folder ("." and ".." are never listed). directory follows a
// symbolic link to what it names; link tells that the entry is one.
struct TFolderEntry {
    std::string name;
    bool directory = false;
    bool link = false;
};
// The entries of the folder osName, in the system's order. False (entries
// empty) when it cannot be read.
bool ListFolder(const std::string& osName, std::vector<TFolderEntry>& entries);

// The full name of the running program's file; empty when it is not known.
std::string ExecutablePath();

// Makes osName the process's current directory. False when that fails;
// *error then holds the system's error number.
bool ChangeDirectory(const std::string& osName, int* error = nullptr);
// The process's current directory (no separator at the end, except for the
// root "/"). False when it cannot be read; *error then holds the error number.
bool CurrentDirectory(std::string& osName, int* error = nullptr);

// Creates or replaces the file osName with bytes so that no reader ever sees
// a half-written file: the bytes go to a temporary file beside it, reach the
// disk, and the temporary file is renamed over the target. A replaced file
// keeps its permissions; a new one gets those that the process's mask allows.
// False when any step fails (the temporary file is removed again) or when
// osName names something other than an ordinary file.
bool ReplaceFileAtomically(const std::string& osName, std::string_view bytes);

} // namespace kv
