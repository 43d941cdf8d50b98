/*
 * Finds the temporary folder, makes random names, and creates and removes files. TExclusiveFile
 * ties these together: its constructor creates the file, Write appends to it, and Commit closes
 * and keeps it. Without a successful Commit the destructor deletes it.
 */
#include "platform/KTempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/KProcess.h"

namespace kv {

std::string TempFolder()
{
    std::string dir;
    if (const char* t = std::getenv("TMPDIR"); t && *t) {
        struct stat st;
        if (::stat(t, &st) == 0 && S_ISDIR(st.st_mode)) dir = t;
    }
    if (dir.empty()) dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string NewGuidText()
{
    uint64_t hi = EntropySeed(), lo = EntropySeed();
    // Version 4 (random) and the variant bits of RFC 4122.
    hi = (hi & ~uint64_t(0xF000)) | uint64_t(0x4000);
    // Clearing the top two bits and setting the highest makes the fourth group start with 8, 9, A
    // or B: a leading F becomes 3, then B.
    lo = (lo & ~(uint64_t(0xC) << 60)) | (uint64_t(0x8) << 60);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

int CreateExclusiveFile(const std::string& osName)
{
    if (osName.empty()) return -1;
    return ::open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool RemoveFile(const std::string& osName)
{
    struct stat st;
    // lstat looks at a link itself, so a link to a folder can still be removed.
    if (osName.empty() || ::lstat(osName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(osName.c_str()) == 0;
}

TExclusiveFile::TExclusiveFile(const std::string& osFile)
    : name_(osFile), fd_(CreateExclusiveFile(osFile)), created_(fd_ >= 0)
{
}

TExclusiveFile::~TExclusiveFile()
{
    if (fd_ >= 0) ::close(fd_);
    // Only a file that this writer created is removed, never one that existed.
    if (created_ && !kept_) RemoveFile(name_);
}

bool TExclusiveFile::Write(const char* data, uint64_t size)
{
    if (fd_ < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        // An interrupted call wrote nothing and is repeated; a short write advances data and goes
        // round again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<uint64_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    return true;
}

bool TExclusiveFile::Commit()
{
    if (fd_ < 0) return false;
    const bool ok = ::close(fd_) == 0;
    // The descriptor is dropped even when close failed, so the destructor won't close it twice;
    // kept_ then stays false and the file is deleted.
    fd_ = -1;
    kept_ = ok;
    return ok;
}

} // namespace kv
