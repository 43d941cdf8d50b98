/*
 * Reads a file whole into a string and writes one through a temporary file beside the target, in
 * binary mode both ways so that line ends pass unchanged.
 */
#include "grammar/compiler/ToolFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kvg {

bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) return false;
    }
    // The block above has closed the stream, so the file is complete before it takes the target's
    // name.
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace kvg
