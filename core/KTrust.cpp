/*
 * Decides whether a run may touch something outside the program. A trusted run passes at once; for
 * an untrusted one the kind of access is tested first, then the target is resolved and compared
 * with the temporary folder and the run's own folder. CheckOutsideAccess turns a refusal into a
 * raised error.
 */
#include "core/KTrust.h"

#include <filesystem>
#include <system_error>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "platform/KTempFiles.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// The path with links and ".." resolved as far as it exists.
fs::path Resolved(const std::string& osName)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(osName), ec);
    if (ec) return fs::path();
    // weakly_canonical accepts a path whose last parts do not exist yet, as for a file about to be
    // created. A failure yields an empty path, which Inside refuses.
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? fs::path() : r;
}

// True when path lies inside folder (not the folder itself).
bool Inside(const fs::path& path, const std::string& osFolder)
{
    if (path.empty() || osFolder.empty()) return false;
    const fs::path folder = Resolved(osFolder);
    if (folder.empty()) return false;
    // Compared part by part, so /tmp/ab is not taken as inside /tmp/a.
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // the trailing separator of "dir/"
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

} // namespace

bool OutsideAccessAllowed(TOutsideAccess what, const std::string& path)
{
    const TRunOrigin& o = Kv().Origin;
    if (!o.Untrusted) return true;
    if (what != TOutsideAccess::Download && what != TOutsideAccess::WriteFile && what != TOutsideAccess::DeleteFile)
        return false;
    if (path.empty()) return false;
    const fs::path target = Resolved(OsFileName(path));
    return Inside(target, TempFolder()) || (!o.OwnFolder.empty() && Inside(target, OsFileName(o.OwnFolder)));
}

void CheckOutsideAccess(const std::string& source, int pos, TOutsideAccess what, const std::string& path)
{
    if (OutsideAccessAllowed(what, path)) return;
    RaiseError(source, pos, kErrNotAllowedFromWeb);
}

} // namespace kv
