#pragma once
// The syntax graph, the name registry, the loader of compiled grammar files
// (Kivrel.syn) and the syntax-graph parser.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

class TNode;

using TStringArr = std::vector<std::string>;
// Program text is shared by every node built from it.
using TSource = std::shared_ptr<const std::string>;
inline TSource MakeSource(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// The grammar parameter of an action node: an integer 0..255, or the node's
// list of text lines (a keyword list).
struct TGrammarParam {
    int value = 0;
    const TStringArr* lines = nullptr;
    bool IsLines() const { return lines != nullptr; }
    int LineCount() const { return lines ? static_cast<int>(lines->size()) : 0; }
};

// A grammar action: (text, position by reference, first child, child count,
// grammar parameter) -> a new node, the child itself (filters), or nullptr
// when this alternative does not match.
using NodeFactory = TNode* (*)(const TSource& text, int& pos, TNode** children, int count,
                               const TGrammarParam& param);

// A node of the syntax graph. kind: 'm' empty (always matches), 'b' block
// (walks the sub-graph at entry), 's' literal, 'f' action.
// The texts are views of the grammar's string table, the argument lists
// views of its list of argument nodes and the keyword lists its line sets
// (all in TGrammar).
struct TMetaNode {
    char kind = 'm';
    uint16_t index = 0;                // its number in the grammar's list (1..M)
    TMetaNode* next = nullptr;
    TMetaNode* alt = nullptr;
    TMetaNode* entry = nullptr;        // 'b'
    NodeFactory action = nullptr;      // 'f'
    std::string_view name;             // display name for expected items; may be empty
    std::string_view literal;          // 's'
    TGrammarParam param;               // 'f'
    std::span<const uint16_t> args;    // 'f': the numbers of its argument graph nodes
    // 'f': the file gave the action no display name (name is then the action
    // name); such an action, a routine of the player, is not listed among the
    // expected items of a failed parse.
    bool unnamed = false;

    bool IsArgument(const TMetaNode* n) const;
};

// ---------------------------------------------------------------- registry

struct TRegistryEntry {
    enum Kind { StartSymbol, Action };
    std::string name;
    Kind kind;
    TMetaNode** variable = nullptr; // StartSymbol: receives the bound graph node
    NodeFactory action = nullptr;   // Action
};

// Names shared by grammar file and player. Entries are searched from the
// first one; of two entries with one name the earlier wins. An entry is
// typed: a start-symbol variable is never found as an action and vice versa.
class TNameRegistry {
public:
    void RegisterName(TMetaNode** variable, const std::string& name);
    void RegisterName(NodeFactory action, const std::string& name);
    const TRegistryEntry* FindAction(const std::string& name) const;
    const TRegistryEntry* FindStartSymbol(const std::string& name) const;
    const TRegistryEntry* Find(const std::string& name) const;
    void Clear();
    size_t Count() const { return entries_.size(); }
private:
    void Add(TRegistryEntry e);
    // The first entry of a name, of any kind and of each kind.
    struct TFirst {
        const TRegistryEntry* any = nullptr;
        const TRegistryEntry* action = nullptr;
        const TRegistryEntry* startSymbol = nullptr;
    };
    const TFirst* Lookup(const std::string& name) const;
    std::deque<TRegistryEntry> entries_; // stays in place: the index refers to it
    std::unordered_map<std::string_view, TFirst> index_;
};

// ---------------------------------------------------------------- grammar

// A loaded grammar: its strings and graph nodes, alive as long as anything
// parses with it.
struct TGrammar {
    std::vector<std::string> strings; // 1..N in file order (index 0 unused)
    std::vector<TMetaNode> nodes;     // 1..M (index 0 unused)
    std::vector<uint16_t> args;       // the argument lists of the action nodes (node numbers), one after the other
    std::deque<TStringArr> lineSets;  // the lines of the text parameters of action nodes
};

// Limits of the file format and of what the loader accepts.
constexpr size_t kMaxGrammarFileSize = 64u << 20;

// Loads a compiled grammar file. Returns 1 when the whole file was read and
// every name resolved, -1 otherwise (message in LastParseRecord where there is
// one). On success the grammar becomes the context's grammar and the bound
// start symbols are stored into their registered variables.
int LoadGrammar(const std::string& path);
// The same from bytes already in memory (tests, and the file path above).
int LoadGrammarBytes(const std::string& bytes);

// ---------------------------------------------------------------- parser

constexpr int kMaxFailed = 1000;
constexpr int kMaxExpected = 1000;
// Bound on nested blocks (and nested parses) so that deep text is a syntax
// error instead of a stack overflow.
constexpr int kMaxParseDepth = 3000;

struct TProcessRecord {
    std::vector<std::string> expected;  // built after a failed parse
    std::vector<TMetaNode*> failed;     // size kMaxFailed; entries 1..count used (0-based storage)
    int errorPos = -1;
    std::string message;
    std::vector<TNode*> created;        // top-level results of the parse
    int count = 0;                      // failed count during the walk, expected count after
    // True when the parse failed because the text matched no alternative
    // (message "Invalid symbol"), not because an action refused it.
    bool noMatch = false;
    // True when the text nested too deeply for the parser (ETooDeep).
    bool tooDeep = false;
    bool ownsCreated = false;           // true after a failed parse: the record frees them

    TProcessRecord() : failed(kMaxFailed, nullptr) {}
    ~TProcessRecord();
    TProcessRecord(const TProcessRecord&) = delete;
    TProcessRecord& operator=(const TProcessRecord&) = delete;
    // Frees the nodes of a failed parse now.
    void FreeCreated();
};

// Parses text from the graph node start, beginning at position pos (1-based).
// On return pos is where the parse stopped. Returns the root or nullptr; the
// parse record becomes LastParseRecord.
TNode* ParseText(const TSource& text, int& pos, TMetaNode* start);
TProcessRecord& LastParseRecord();

// Skips blanks (codes 1..32) and "//" comments from pos; a comment ends at the
// next CR or LF (which is then skipped as a blank) or at the end of the text.
void SkipBlanks(const std::string& text, int& pos);

} // namespace kv
