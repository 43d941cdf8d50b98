/*
 * Loads a compiled grammar into a graph of nodes and parses program text by walking that graph.
 * LoadGrammarBytes looks up actions and start symbols in TNameRegistry, so names must be
 * registered before a load. ParseText follows the graph from a start node: a match leads on to
 * next, a failure to alt, and action nodes build the tree from earlier results. Once part of a
 * chain has matched there is no way back to another alternative. The error position and the
 * expected symbols of a parse are left in Kv().LastParse.
 */
#include "core/parse/ParsMain.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/nodes/KNodes.h"
#include "core/errors/KStackGuard.h"
#include "core/texts/KUiTexts.h"

namespace kv {

bool TMetaNode::IsArgument(const TMetaNode* n) const
{
    return std::find(args.begin(), args.end(), n->index) != args.end();
}

// ================================================================ registry

void TNameRegistry::Add(TRegistryEntry e)
{
    if (index_.empty()) index_.reserve(1024);
    // index_ keeps pointers to the stored entries, so entries_ has to be a container that leaves
    // its elements in place as it grows.
    const TRegistryEntry& stored = entries_.emplace_back(std::move(e));
    TFirst& first = index_[stored.name];
    // An earlier entry of the name stays the one that is found.
    if (!first.any) first.any = &stored;
    // A name may be both an action and a start symbol; each kind keeps its own first entry, so
    // neither hides the other.
    const TRegistryEntry*& typed = stored.kind == TRegistryEntry::Action ? first.action : first.startSymbol;
    if (!typed) typed = &stored;
}

void TNameRegistry::RegisterName(TMetaNode** variable, const std::string& name)
{
    Add({name, TRegistryEntry::StartSymbol, variable, nullptr});
}

void TNameRegistry::RegisterName(NodeFactory action, const std::string& name)
{
    Add({name, TRegistryEntry::Action, nullptr, action});
}

void TNameRegistry::Clear()
{
    index_.clear();
    entries_.clear();
}

const TNameRegistry::TFirst* TNameRegistry::Lookup(const std::string& name) const
{
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &it->second;
}

const TRegistryEntry* TNameRegistry::Find(const std::string& name) const
{
    const TFirst* f = Lookup(name);
    return f ? f->any : nullptr;
}

const TRegistryEntry* TNameRegistry::FindAction(const std::string& name) const
{
    const TFirst* f = Lookup(name);
    return f ? f->action : nullptr;
}

const TRegistryEntry* TNameRegistry::FindStartSymbol(const std::string& name) const
{
    const TFirst* f = Lookup(name);
    return f ? f->startSymbol : nullptr;
}

// ================================================================ loader

namespace {

struct TShortRead {};                       // the file ends inside a record
struct TBadFile { std::string why; };       // an index or count out of range

// Reads the grammar's bytes, words low byte first. Each read checks what is left and throws
// TShortRead rather than run past the end. It points into the string it was given, which must
// outlive it.
class TByteReader {
public:
    explicit TByteReader(const std::string& b)
        : p_(reinterpret_cast<const unsigned char*>(b.data())), end_(p_ + b.size()) {}
    bool AtEnd() const { return p_ >= end_; }
    uint8_t Byte()
    {
        if (p_ >= end_) throw TShortRead();
        return *p_++;
    }
    uint16_t Word()
    {
        if (end_ - p_ < 2) throw TShortRead();
        const uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::string Bytes(size_t n)
    {
        if (static_cast<size_t>(end_ - p_) < n) throw TShortRead();
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
private:
    const unsigned char* p_;
    const unsigned char* end_;
};

// A CR LF pair counts as one break, and a break at the end adds no empty line: "a\r\nb\n" gives
// "a" and "b".
TStringArr SplitLines(const std::string& s)
{
    TStringArr lines;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// Raw indices of a node record, resolved once every node exists; the
// argument indices are argCount entries of the shared list from firstArg.
struct TRawLinks {
    uint16_t alt = 0, next = 0, entry = 0;
    uint32_t firstArg = 0;
    uint16_t argCount = 0;
};

} // namespace

// Works in two passes, since a link may point to a later record: records are read with raw
// indices, and pointers are set once all nodes exist. Everything goes into a local TGrammar, so a
// failure returns -1 with the current grammar and the start symbol variables unchanged.
int LoadGrammarBytes(const std::string& bytes)
{
    TInterpreter& kv = Kv();
    auto g = std::make_unique<TGrammar>();
    std::vector<TRawLinks> links;
    std::vector<uint16_t> rawArgs;
    // Each argument is a word of the file: room for as many as it can hold
    // is reserved at once (pages of it that are not used are never touched),
    // so that the list is never copied while it grows.
    rawArgs.reserve(bytes.size() / 2);
    std::vector<std::pair<TMetaNode**, uint16_t>> bindings;
    try {
        TByteReader r(bytes);
        uint16_t n = r.Word();
        // Strings and nodes are numbered from 1; slot 0 stays unused, and 0 as a link means none.
        g->strings.resize(size_t(n) + 1);
        for (size_t i = 1; i <= n; ++i) {
            uint16_t len = r.Word();
            g->strings[i] = r.Bytes(len);
        }
        uint16_t m = r.Word();
        // Not resized after this, because links and start symbol variables point into the vector.
        g->nodes.resize(size_t(m) + 1);
        links.resize(size_t(m) + 1);
        auto str = [&](uint16_t idx) -> const std::string& {
            if (idx < 1 || idx > n) throw TBadFile{"string index out of range"};
            return g->strings[idx];
        };
        size_t count = 0;
        while (!r.AtEnd()) {
            uint8_t tag = r.Byte();
            if (tag == 0) break;
            if (tag == 255) {
                uint16_t node = r.Word();
                const std::string& name = str(r.Word());
                if (node < 1 || node > m) throw TBadFile{"node index out of range"};
                const TRegistryEntry* e = kv.Registry.FindStartSymbol(name);
                if (!e) throw ESyntaxError("Unregistered identifier: \"" + name + "\"");
                // Only a node whose record has already been read can be bound: with count 5, node
                // 6 gives nullptr even if its record follows.
                bindings.emplace_back(e->variable, node <= count ? node : 0);
                continue;
            }
            if (tag < 1 || tag > 4) continue; // stray tag bytes are skipped one by one
            if (count >= m) throw TBadFile{"more node records than announced"};
            TMetaNode& node = g->nodes[count + 1];
            node.index = static_cast<uint16_t>(count + 1);
            TRawLinks& l = links[count + 1];
            if (tag == 1) {
                node.kind = 'm';
                r.Word(); // ignored
                l.alt = r.Word();
                l.next = r.Word();
            } else {
                node.name = str(r.Word());
                l.alt = r.Word();
                l.next = r.Word();
                if (tag == 2) {
                    node.kind = 'b';
                    l.entry = r.Word();
                    if (l.entry == 0) throw TBadFile{"block without entry"};
                } else if (tag == 3) {
                    node.kind = 's';
                    node.literal = str(r.Word());
                    if (node.literal.empty()) throw TBadFile{"empty literal"};
                } else {
                    node.kind = 'f';
                    const std::string& actionName = str(r.Word());
                    const std::string& text = str(r.Word());
                    uint8_t ival = r.Byte();
                    uint16_t k = r.Word();
                    l.firstArg = static_cast<uint32_t>(rawArgs.size());
                    l.argCount = k;
                    for (uint16_t i = 0; i < k; ++i) {
                        rawArgs.push_back(r.Word());
                        if (rawArgs.back() == 0) throw TBadFile{"argument node 0"};
                    }
                    const TRegistryEntry* e = kv.Registry.FindAction(actionName);
                    if (!e)
                        throw ESyntaxError("Unregistered identifier: \"" + actionName + "\"");
                    node.action = e->action;
                    if (!text.empty()) {
                        TStringArr lines = SplitLines(text);
                        if (!lines.empty()) node.param.lines = &g->lineSets.emplace_back(std::move(lines));
                    } else {
                        node.param.value = ival;
                    }
                    // The action's name fills in for a missing one, and unnamed keeps it out of
                    // the expected list in BuildExpected.
                    if (node.name.empty()) {
                        node.name = actionName;
                        node.unnamed = true;
                    }
                }
            }
            ++count;
        }
        if (count != m) throw TBadFile{"fewer node records than announced"};
        auto at = [&](uint16_t idx) -> TMetaNode* {
            if (idx == 0) return nullptr;
            if (idx > m) throw TBadFile{"node index out of range"};
            return &g->nodes[idx];
        };
        for (uint16_t a : rawArgs)
            if (a > m) throw TBadFile{"node index out of range"};
        // Moved to its final place before the nodes take their spans, which point into g->args.
        g->args = std::move(rawArgs);
        for (size_t i = 1; i <= m; ++i) {
            TMetaNode* nd = &g->nodes[i];
            const TRawLinks& l = links[i];
            nd->alt = at(l.alt);
            nd->next = at(l.next);
            if (nd->kind == 'b') nd->entry = at(l.entry);
            if (nd->kind == 'f') nd->args = std::span<const uint16_t>(g->args.data() + l.firstArg, l.argCount);
        }
    } catch (const ESyntaxError& e) {
        kv.LastParse->message = e.what();
        return -1;
    } catch (const TShortRead&) {
        return -1;
    } catch (const TBadFile& b) {
        kv.LastParse->message = "Invalid grammar file: " + b.why;
        return -1;
    }
    // Only a grammar that loaded completely binds its start symbols, so that no
    // variable is left pointing into a discarded graph.
    for (auto& [var, node] : bindings) *var = node ? &g->nodes[node] : nullptr;
    kv.Grammar = std::move(g);
    return 1;
}

int LoadGrammar(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Platform().ShowMessage(UiTextGrammarOpenFailure() + "\n" + path, "Kivrel");
        return -1;
    }
    f.seekg(0, std::ios::end);
    std::streamoff size = f.tellg();
    if (size < 0 || static_cast<size_t>(size) > kMaxGrammarFileSize) {
        Kv().LastParse->message = "Invalid grammar file: too large";
        return -1;
    }
    f.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0 && !f.read(bytes.data(), size)) return -1;
    return LoadGrammarBytes(bytes);
}

// ================================================================ parser

TProcessRecord::~TProcessRecord() { FreeCreated(); }

// Deletes the nodes only while the record owns them; after a successful parse the root belongs to
// the caller. Resetting the flag makes a second call do nothing.
void TProcessRecord::FreeCreated()
{
    if (ownsCreated)
        for (TNode* n : created) delete n;
    created.clear();
    ownsCreated = false;
}

TProcessRecord& LastParseRecord() { return *Kv().LastParse; }

// Moves pos, which counts from 1, past bytes 1 to 32 and // comments. The lambda gives 0 outside
// the text, so the end stops each loop without a test of its own. The line break after a comment
// is skipped as a blank in the next round.
void SkipBlanks(const std::string& text, int& pos)
{
    const int len = static_cast<int>(text.size());
    auto at = [&](int p) -> unsigned char { return p >= 1 && p <= len ? text[p - 1] : 0; };
    for (;;) {
        while (at(pos) >= 1 && at(pos) <= 32) ++pos;
        if (at(pos) == '/' && at(pos + 1) == '/') {
            pos += 2;
            while (at(pos) != 0 && at(pos) != '\r' && at(pos) != '\n') ++pos;
            continue;
        }
        return;
    }
}

namespace {

inline bool IsWordStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

// Counts nesting in Kv().ParseDepth, which parses started from within actions share, so one limit
// covers them together.
class TDepthGuard {
public:
    explicit TDepthGuard(int& d) : d_(d)
    {
        if (++d_ > kMaxParseDepth || NativeStackLow()) {
            // The destructor does not run when the constructor throws, so the count is taken back
            // here.
            --d_;
            throw ETooDeep();
        }
    }
    ~TDepthGuard() { --d_; }
private:
    int& d_;
};

// One walk over one text. results_ is a stack of built nodes and tags_ runs parallel to it,
// holding the grammar node that each result counts as; the two must change size together. The text
// and the record are held by reference and must outlive the parser.
class TParser {
public:
    TParser(const TSource& text, int pos, TProcessRecord& rec)
        : src_(text), t_(*text), len_(static_cast<int>(t_.size())), pos_(pos), rec_(rec) {}

    bool WalkChain(TMetaNode* n);
    int Pos() const { return pos_; }
    std::vector<TNode*>& Results() { return results_; }

private:
    unsigned char At(int p) const { return p >= 1 && p <= len_ ? t_[p - 1] : 0; }
    bool TryNode(TMetaNode* n);
    bool MatchLiteral(const TMetaNode* n);
    bool WalkBlock(TMetaNode* b);
    bool CallAction(TMetaNode* f);
    void AddFailed(TMetaNode* n)
    {
        if (rec_.count < kMaxFailed) rec_.failed[rec_.count++] = n;
    }

    const TSource& src_;
    const std::string& t_;
    int len_;
    int pos_;
    TProcessRecord& rec_;
    std::vector<TNode*> results_;
    std::vector<TMetaNode*> tags_;
    size_t start_ = 0; // 0-based index where the innermost block's results begin
};

// Commits at the first match: if a later node and its alternatives all fail, ENoMatch ends the
// whole parse. False means that nothing matched, so the caller can still try its own alt. An 'm'
// node matches without consuming text, which lets a chain end in an optional part.
bool TParser::WalkChain(TMetaNode* n)
{
    SkipBlanks(t_, pos_);
    bool matchedSomething = false;
    bool lastMatched = false;
    while (n) {
        if (TryNode(n)) {
            matchedSomething = true;
            lastMatched = true;
            // Once a match gets past the last failure, older failures say nothing useful: with a
            // failure at 5 and a match up to 7, the expected list starts afresh.
            if (rec_.count > 0 && pos_ > rec_.errorPos) rec_.count = 0;
            n = n->next;
            SkipBlanks(t_, pos_);
        } else {
            lastMatched = false;
            AddFailed(n);
            rec_.errorPos = pos_;
            n = n->alt;
        }
    }
    if (matchedSomething && !lastMatched) {
        rec_.errorPos = pos_;
        throw ENoMatch();
    }
    return matchedSomething;
}

bool TParser::TryNode(TMetaNode* n)
{
    switch (n->kind) {
    case 'm': return true;
    case 's': return MatchLiteral(n);
    case 'b': return WalkBlock(n);
    case 'f': return CallAction(n);
    }
    return false;
}

bool TParser::MatchLiteral(const TMetaNode* n)
{
    const std::string_view lit = n->literal;
    const int l = static_cast<int>(lit.size());
    if (l == 0 || len_ - (pos_ - 1) < l) return false;
    if (t_.compare(pos_ - 1, l, lit) != 0) return false;
    // A literal that starts like a word must not end inside a longer one: "for" does not match in
    // "format".
    if (IsWordStart(static_cast<unsigned char>(lit[0])) && IsWordChar(At(pos_ + l))) return false;
    pos_ += l;
    return true;
}

// Gives the results of its chain the block's own tag, so that an action listing the block as an
// argument accepts them whichever node built them. Meanwhile start_ is raised, which keeps inner
// actions from taking results of the surrounding chain; it is restored on a throw too.
bool TParser::WalkBlock(TMetaNode* b)
{
    TDepthGuard guard(Kv().ParseDepth);
    const int savedCount = rec_.count;
    const size_t savedStart = start_;
    start_ = results_.size();
    bool ok;
    try {
        ok = WalkChain(b->entry);
    } catch (...) {
        start_ = savedStart;
        throw;
    }
    if (ok) {
        for (size_t i = start_; i < tags_.size(); ++i) tags_[i] = b;
    } else if (!b->name.empty()) {
        // A named block is reported by its name: failures noted inside are dropped, and WalkChain
        // then adds the block itself. An unnamed block leaves the inner failures in the list.
        rec_.count = savedCount;
    }
    start_ = savedStart;
    return ok;
}

// Takes children from the top of the results for as long as their tags are among the action's
// arguments. With tags A, B, B and arguments {B}, first is 1 and the action gets two children. On
// success the new node replaces them, so the action must have taken them over; on nullptr they
// stay among the results.
bool TParser::CallAction(TMetaNode* f)
{
    size_t first = results_.size();
    while (first > start_ && f->IsArgument(tags_[first - 1])) --first;
    const int nchildren = static_cast<int>(results_.size() - first);
    TNode* node = nullptr;
    // An action that raises aborts the whole parse. It must not have taken
    // ownership of its children: they are still among the results.
    try {
        node = f->action(src_, pos_, results_.data() + first, nchildren, f->param);
    } catch (const ENestedParseAbort&) {
        rec_.count = 0;
        rec_.errorPos = pos_;
        // The nested parse has left its record in kv.LastParse; ETransError makes ParseText keep
        // that one instead of its own.
        throw ETransError();
    } catch (const EKivrelError& e) {
        // Drops the failures noted so far, so that the action's error is reported without a list
        // of expected symbols.
        rec_.count = 0;
        rec_.errorPos = pos_;
        throw ESyntaxError("Error: " + e.Message());
    } catch (const std::exception& e) {
        rec_.count = 0;
        rec_.errorPos = pos_;
        throw ESyntaxError(std::string("Error: ") + e.what());
    } catch (...) {
        rec_.count = 0;
        rec_.errorPos = pos_;
        throw ESyntaxError("Error: ");
    }
    // An action that refuses is trusted to leave the position where it found it.
    if (!node) return false;
    if (pos_ < 1) pos_ = 1;
    if (pos_ > len_ + 1) pos_ = len_ + 1;
    results_.resize(first);
    tags_.resize(first);
    results_.push_back(node);
    tags_.push_back(f);
    // A tree too deep to be evaluated by native recursion (a long chain of
    // an operator that does not evaluate its chains by a loop) is refused
    // like text nested too deeply; the node is among the results, which the
    // failed parse frees.
    if (node->Depth() > kMaxParseDepth) {
        rec_.count = 0;
        rec_.errorPos = pos_;
        throw ESyntaxError("Error: text nested too deeply");
    }
    return true;
}

bool IsDecimalInteger(std::string_view s, int& n)
{
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && p == s.data() + s.size();
}

// Turns the failed grammar nodes into distinct texts for a message, at most kMaxExpected. count
// changes its meaning here: first the number of failed nodes, afterwards the number of texts.
void BuildExpected(TProcessRecord& rec)
{
    const auto& symbols = Kv().SymbolNames;
    rec.expected.clear();
    const int count = std::min(rec.count, kMaxFailed);
    for (int i = 0; i < count; ++i) {
        TMetaNode* n = rec.failed[i];
        if (!n || n->unnamed || std::find(rec.failed.begin(), rec.failed.begin() + i, n) != rec.failed.begin() + i)
            continue;
        std::string text;
        if (!n->name.empty()) {
            // A numeric name is an index into SymbolNames: "3" shows symbols[3], and a number
            // outside the table is shown as it is.
            int k;
            if (IsDecimalInteger(n->name, k) && k >= 0 && k < static_cast<int>(symbols.size()))
                text = symbols[k];
            else
                text = n->name;
        } else if (n->kind == 's') {
            text = "\"" + std::string(n->literal) + "\"";
        } else {
            continue;
        }
        if (std::find(rec.expected.begin(), rec.expected.end(), text) != rec.expected.end()) continue;
        if (static_cast<int>(rec.expected.size()) >= kMaxExpected) break;
        rec.expected.push_back(std::move(text));
    }
    rec.count = static_cast<int>(rec.expected.size());
}

} // namespace

TNode* ParseText(const TSource& text, int& pos, TMetaNode* start)
{
    TInterpreter& kv = Kv();
    // Kept apart from kv.LastParse until the end, because an action may run a parse of its own
    // that replaces it.
    auto rec = std::make_unique<TProcessRecord>();
    if (pos < 1) pos = 1;
    // Positions are ints: a text of 2^31 - 1 bytes or more is not read.
    if (text->size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        rec->errorPos = 1;
        rec->message = "Error: text too long";
        kv.LastParse = std::move(rec);
        return nullptr;
    }
    TParser p(text, pos, *rec);
    TNode* root = nullptr;
    bool adopted = false;
    auto moveResults = [&](TProcessRecord& into) {
        // Frees what the record held before, as the assignment would lose those nodes.
        into.FreeCreated();
        into.created = std::move(p.Results());
        p.Results().clear();
        into.ownsCreated = true;
    };
    try {
        bool matched = false;
        if (start) {
            TDepthGuard guard(kv.ParseDepth);
            matched = p.WalkChain(start);
        }
        if (matched && !p.Results().empty()) {
            auto& res = p.Results();
            root = res.front();
            // A start chain builds exactly its root; anything more is dropped.
            for (size_t i = 1; i < res.size(); ++i) delete res[i];
            rec->created = {root};
            rec->ownsCreated = false;
            res.clear();
        } else if (!matched) {
            moveResults(*rec);
            rec->errorPos = p.Pos();
            rec->message = ENoMatch().what();
            rec->noMatch = true;
        }
    } catch (const ESyntaxError& e) {
        moveResults(*rec);
        rec->message = e.what();
        rec->noMatch = dynamic_cast<const ENoMatch*>(&e) != nullptr;
        rec->tooDeep = dynamic_cast<const ETooDeep*>(&e) != nullptr;
        // Fills in a position only if no failure has noted one, as when ETooDeep comes first.
        if (rec->errorPos < 0) rec->errorPos = p.Pos();
    } catch (const ETransError&) {
        // The nested record stays the one reported, with its own message and position, and takes
        // over this parse's nodes so that they are freed with it.
        TProcessRecord& nested = *kv.LastParse;
        moveResults(nested);
        adopted = true;
    } catch (...) {
        for (TNode* n : p.Results()) delete n;
        p.Results().clear();
        throw;
    }
    pos = p.Pos();
    if (adopted) return nullptr;
    if (!root) BuildExpected(*rec);
    kv.LastParse = std::move(rec);
    return root;
}

} // namespace kv
