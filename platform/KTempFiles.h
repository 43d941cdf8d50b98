#pragma once
// Temporary files: the system's temporary folder, new GUIDs for unique
// names, and files created exclusively. Names are the system's own (UTF-8, "/" between folders).
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The system's temporary folder ending with "/": $TMPDIR when it names an
// existing folder, else "/tmp/".
std::string TempFolder();

// A new GUID in its standard text form with braces, upper-case hexadecimal
// digits: "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}" (version 4, random).
std::string NewGuidText();

// Creates the file for reading and writing by its owner only. It must not
// exist yet: an existing file or a link of that name is never opened.
// Returns the open descriptor, or -1 (errno tells why).
int CreateExclusiveFile(const std::string& osName);

// Removes a file (not a folder). False when it does not exist or cannot go.
bool RemoveFile(const std::string& osName);

// Writes a new file that it creates exclusively (CreateExclusiveFile); the
// file is removed again unless Commit() was called, so that a failed
// download or extraction leaves nothing behind.
class TExclusiveFile {
public:
    explicit TExclusiveFile(const std::string& osFile);
    ~TExclusiveFile();
    TExclusiveFile(const TExclusiveFile&) = delete;
    TExclusiveFile& operator=(const TExclusiveFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    // False when the bytes could not all be written.
    bool Write(const char* data, uint64_t size);
    uint64_t Written() const { return written_; }
    // Closes the file and keeps it; false when closing failed.
    bool Commit();

private:
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
    uint64_t written_ = 0;
    bool kept_ = false;
};

} // namespace kv
