#pragma once
// Test support: a fresh folder under /tmp, removed with its contents at the
// end of the test.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvtest {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivrel-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, without a trailing separator.
    const std::string& Path() const { return path_; }
    // The folder with "/" and name appended.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

} // namespace kvtest
