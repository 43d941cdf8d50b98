#pragma once
// Test support: the whole contents of a file, and a file written at once.
#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

inline std::string FileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace kvtest
