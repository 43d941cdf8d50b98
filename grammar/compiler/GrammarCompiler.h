#pragma once
// The compiler from our grammar source (.kvg) to the compiled grammar file.
// The source format is described in docs/grammar-format.md.
#include <string>
#include <vector>

namespace kvg {

struct CompileOptions {
    // Check action and start-symbol names against the player's vocabulary.
    bool checkNames = true;
    // Report alternatives that can never be taken as errors.
    bool checkAlternatives = true;
};

struct CompileResult {
    bool ok = false;
    std::string bytes;                 // the .syn file when ok
    std::vector<std::string> errors;   // "file:line:col: message"
    std::vector<std::string> warnings;
};

CompileResult CompileGrammar(const std::string& source, const std::string& fileName,
                             const CompileOptions& options = {});
// Several source files make one grammar: rules of one file may use the rules
// of another.
CompileResult CompileGrammarFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                  const CompileOptions& options = {});

} // namespace kvg
