#pragma once
// Where the running application came from and what it may do outside the
// program. An application opened from a local file or the command line is
// trusted; one that arrived from the web (a downloaded application file, an
// application wrapped in a page) runs untrusted, also after the user agreed
// to run it, unless the user's settings trust web applications. An
// untrusted run may not reach outside the program: every node that would
// (outside libraries, starting programs or opening files with them,
// downloads, writing or deleting files, registry and program-manager
// changes, ports) calls CheckOutsideAccess first. Reading data files and
// everything else stays allowed.
#include <string>

#include "core/errors/KErrorCodes.h"

namespace kv {

struct TRunOrigin {
    // The application last classified is a temporary copy made from a web
    // address or a page; Origin is that address. The language's
    // application-folder function gives Origin in place of ApplicationDir.
    bool FromWeb = false;
    std::string Origin;
    // The text after "?" of the last classified address (empty when none).
    std::string UrlParameter;
    // The trust flag of the run: set by the player for an application from
    // the web (unless the user trusts those), cleared for every other run.
    bool Untrusted = false;
    // Besides the temporary folder, the one folder an untrusted run may
    // write into (the folder of a local page that wrapped the application);
    // empty when there is none.
    std::string OwnFolder;
};

// What a node is about to do outside the program.
enum class TOutsideAccess {
    Library,     // load or call an outside library
    Program,     // start a program or open a file with its program
    Download,    // download into a file (path checked)
    WriteFile,   // create, write or replace a file (path checked)
    DeleteFile,  // delete a file or folder (path checked)
    Registry,    // change the registry store or the program manager
    Port,        // raw port or serial access
};

// The one check: in a trusted run it does nothing; in an untrusted one it
// refuses (kErrNotAllowedFromWeb at source and pos, then EKivrelError) everything but a
// download, a write or a delete whose path lies inside the temporary folder
// or the run's own folder. path is a program string made absolute by the
// caller (AbsolutePath); links and ".." are resolved before the comparison.
void CheckOutsideAccess(const std::string& source, int pos, TOutsideAccess what, const std::string& path = {});

// True when the run may touch path in that way (the test of CheckOutsideAccess).
bool OutsideAccessAllowed(TOutsideAccess what, const std::string& path = {});

} // namespace kv
