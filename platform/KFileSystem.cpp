/*
 * Wraps the POSIX calls for file status, folder listing, the program's own path, the current
 * directory and replacing a file in one step. The functions share no state and report failure
 * through their results rather than by exceptions of their own. Only the directory functions also
 * pass on errno.
 */
#include "platform/KFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace kv {

// stat follows symbolic links, so a link whose target is gone counts as not existing.
TFileStatus FileStatus(const std::string& osName)
{
    TFileStatus s;
    struct stat st;
    if (osName.empty() || ::stat(osName.c_str(), &st) != 0) return s;
    s.exists = true;
    s.directory = S_ISDIR(st.st_mode);
    s.regular = S_ISREG(st.st_mode);
    if (st.st_size > 0) s.size = static_cast<uint64_t>(st.st_size);
    return s;
}

bool ListFolder(const std::string& osName, std::vector<TFolderEntry>& entries)
{
    entries.clear();
    DIR* dir = osName.empty() ? nullptr : ::opendir(osName.c_str());
    if (!dir) return false;
    const std::string prefix = osName.back() == '/' ? osName : osName + "/";
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        TFolderEntry e;
        e.name = name;
        struct stat st;
        const std::string full = prefix + name;
        // lstat sees the link itself and the second stat its target. An entry that cannot be
        // examined is still listed, with both flags false.
        if (::lstat(full.c_str(), &st) == 0) {
            e.link = S_ISLNK(st.st_mode);
            e.directory = S_ISDIR(st.st_mode);
            if (e.link && ::stat(full.c_str(), &st) == 0) e.directory = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

std::string ExecutablePath()
{
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer is
    // treated as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
    buf.resize(static_cast<size_t>(n));
    return buf;
}

bool ChangeDirectory(const std::string& osName, int* error)
{
    if (::chdir(osName.c_str()) == 0) return true;
    if (error) *error = errno;
    return false;
}

bool CurrentDirectory(std::string& osName, int* error)
{
    std::vector<char> buf(4096);
    // The buffer doubles only on ERANGE, from 4096 up to 524288 bytes at the eighth attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::getcwd(buf.data(), buf.size())) {
            osName = buf.data();
            return true;
        }
        if (errno != ERANGE) break;
        buf.resize(buf.size() * 2);
    }
    if (error) *error = errno;
    return false;
}

bool ReplaceFileAtomically(const std::string& osName, std::string_view bytes)
{
    if (osName.empty()) return false;
    mode_t mode = 0;
    struct stat st;
    if (::stat(osName.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 022 a new file gets 0644.
        mode = 0666 & ~mask;
    }
    // The temporary file must share the target's folder, because rename cannot cross file systems.
    std::string temp = osName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner alone, so the mode is set explicitly.
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), osName.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace kv
