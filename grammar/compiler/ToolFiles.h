#pragma once
// Whole-file reading and writing for the grammar tools.
#include <string>

namespace kvg {

bool ReadWholeFile(const std::string& path, std::string& out);
// Writes beside the target and renames, so that a failed run leaves no
// half-written file behind.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

} // namespace kvg
