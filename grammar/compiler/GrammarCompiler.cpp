/*
 * Turns grammar text into the bytes of a numbered node graph. Lexer and Parser read the text into
 * rules and start bindings and throw at the first syntax error, while Builder turns each body into
 * nodes and collects its errors in a list, so one run can report several. The nodes sit in one
 * growing vector and refer to each other by index. Order matters: bodies are compiled first, then
 * ResolveEntries and ResolveArgs fill in the links that had to wait, then the nodes reached from
 * start symbols are checked, renumbered and written. Bytes are produced only if the error list is
 * still empty.
 */
#include "grammar/compiler/GrammarCompiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "core/parse/KGrammarNames.h"
#include "grammar/compiler/SynFile.h"

namespace kvg {

namespace {

// ------------------------------------------------------------------ lexer

enum class Tok { End, Ident, String, Int, Punct };

// A default token has kind End. Lexer::Next returns exactly that, with a position, once the text
// is used up, and does so again on further calls.
struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, string contents or punctuation
    long value = 0;
    int line = 1, col = 1;
};

// Thrown by Lexer and Parser and caught in CompileGrammarFiles, which turns the position into
// file:line:col. Builder does not throw it; its errors go through Builder::Error so that compiling
// can go on.
struct CompileError {
    int line, col;
    std::string msg;
};

// Keeps a reference to the source, so that string must outlive the lexer and stay unchanged. Lines
// and columns start at 1, and a column counts bytes, not characters.
class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}
    Token Next()
    {
        SkipSpace();
        Token t;
        t.line = line_;
        t.col = col_;
        if (p_ >= s_.size()) return t;
        // The ctype functions take int and are undefined for negative values, so bytes above 127
        // must pass through unsigned char first.
        unsigned char c = s_[p_];
        if (std::isalpha(c) || c == '_') {
            size_t b = p_;
            while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) Adv();
            t.kind = Tok::Ident;
            t.text = s_.substr(b, p_ - b);
        } else if (std::isdigit(c)) {
            size_t b = p_;
            while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) Adv();
            t.kind = Tok::Int;
            t.text = s_.substr(b, p_ - b);
            // The range holds digits only, so the one way this can fail is a value that does not
            // fit a long. A minus sign is not part of a number; it is rejected below as an
            // unexpected character.
            auto [q, ec] = std::from_chars(s_.data() + b, s_.data() + p_, t.value);
            if (ec != std::errc()) throw CompileError{t.line, t.col, "number too large"};
        } else if (c == '"') {
            Adv();
            t.kind = Tok::String;
            while (p_ < s_.size() && s_[p_] != '"') {
                char ch = s_[p_];
                if (ch == '\n') throw CompileError{t.line, t.col, "line break inside a string"};
                Adv();
                if (ch == '\\') {
                    // A backslash as the very last character leaves the while loop here, and the
                    // check after the loop reports the string as unterminated.
                    if (p_ >= s_.size()) break;
                    char e = s_[p_];
                    Adv();
                    switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 'r': t.text += '\r'; break;
                    case 't': t.text += '\t'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    case 'x': {
                        unsigned v = 0;
                        // Exactly two hex digits are needed. Both must be present, and the
                        // conversion must stop right behind the second: \x41 gives 'A', while \x4g
                        // stops after one digit and is an error.
                        if (s_.size() - p_ < 2) throw CompileError{line_, col_, "bad \\x escape"};
                        auto [q, ec] = std::from_chars(s_.data() + p_, s_.data() + p_ + 2, v, 16);
                        if (ec != std::errc() || q != s_.data() + p_ + 2)
                            throw CompileError{line_, col_, "bad \\x escape"};
                        Adv();
                        Adv();
                        t.text += static_cast<char>(v);
                        break;
                    }
                    default: throw CompileError{line_, col_, std::string("unknown escape \\") + e};
                    }
                } else {
                    t.text += ch;
                }
            }
            if (p_ >= s_.size()) throw CompileError{t.line, t.col, "unterminated string"};
            Adv();
        } else {
            t.kind = Tok::Punct;
            t.text = std::string(1, static_cast<char>(c));
            // Each punctuation token is a single character from this set. Parser::AtSeqEnd relies
            // on that when it looks only at text[0].
            if (std::string("=;|()[]{}<>:,@#~").find(static_cast<char>(c)) == std::string::npos)
                throw CompileError{t.line, t.col, std::string("unexpected character '") + static_cast<char>(c) + "'"};
            Adv();
        }
        return t;
    }

private:
    // Moves by one byte and keeps line_ and col_ in step with p_. It reads s_[p_], so the caller
    // must first make sure that p_ is inside the text.
    void Adv()
    {
        if (s_[p_] == '\n') {
            ++line_;
            col_ = 1;
        } else {
            ++col_;
        }
        ++p_;
    }
    void SkipSpace()
    {
        // Loops because a comment may be followed by more blanks or another comment. The comment
        // skip stops in front of the line break, which the next round takes as white space.
        for (;;) {
            while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) Adv();
            if (p_ + 1 < s_.size() && s_[p_] == '/' && s_[p_ + 1] == '/') {
                while (p_ < s_.size() && s_[p_] != '\n') Adv();
                continue;
            }
            return;
        }
    }
    const std::string& s_;
    size_t p_ = 0;
    int line_ = 1, col_ = 1;
};

// ------------------------------------------------------------------ syntax tree

struct Expr {
    // Parentheses have no kind of their own, since ParsePrimary returns the inner expression. Alt
    // and Seq hold any number of items, while Opt, Rep and Block hold exactly one, the bracketed
    // alternatives.
    enum Kind { Alt, Seq, Lit, Ref, Action, Opt, Rep, Block, Empty } kind = Seq;
    std::vector<Expr> items;
    std::string text; // literal, rule or action name
    std::vector<std::string> args;
    int ivalue = 0;
    bool hasLines = false;
    std::vector<std::string> lines;
    std::string label;
    bool hasName = false;
    std::string name;
    int line = 0, col = 0;
};

struct Rule {
    std::string name;
    bool isInline = false; // expanded in place at each use; its labels belong to the user
    bool hasName = false;
    std::string display;
    Expr body;
    int line = 0, col = 0;
    int first = -1; // first graph node of the compiled body
    bool used = false;
};

struct Binding {
    std::string symbol;
    Expr body;
    int line = 0, col = 0;
};

// Recursive descent with one token of lookahead: t_ is the token that has been read but not yet
// consumed. lex_ must be set up before the constructor body fetches the first token.
class Parser {
public:
    explicit Parser(const std::string& src) : lex_(src) { t_ = lex_.Next(); }

    void ParseFile(std::vector<Rule>& rules, std::vector<Binding>& binds)
    {
        while (t_.kind != Tok::End) {
            Token head = Expect(Tok::Ident, "rule name or start");
            // "start" is a keyword only when an identifier follows. "start File = ..." binds a
            // symbol, whereas "start = ..." defines a rule with the name start. The word "inline"
            // is treated the same way below.
            if (head.text == "start" && t_.kind == Tok::Ident) {
                Binding b;
                b.symbol = t_.text;
                b.line = t_.line;
                b.col = t_.col;
                Take();
                ExpectPunct("=");
                b.body = ParseAlt();
                ExpectPunct(";");
                binds.push_back(std::move(b));
                continue;
            }
            Rule r;
            if (head.text == "inline" && t_.kind == Tok::Ident) {
                r.isInline = true;
                head = Take();
            }
            r.name = head.text;
            r.line = head.line;
            r.col = head.col;
            // An inline rule gets no node of its own that could carry a display name, so a name
            // written here fails at the '=' check.
            if (!r.isInline) ParseDisplayName(r.hasName, r.display, false);
            ExpectPunct("=");
            r.body = ParseAlt();
            ExpectPunct(";");
            rules.push_back(std::move(r));
        }
    }

private:
    bool IsPunct(const char* p) const { return t_.kind == Tok::Punct && t_.text == p; }
    Token Take()
    {
        // The copy must be made before t_ is overwritten. As the next token is read at once, a
        // lexical error surfaces while the token before it is being consumed.
        Token t = t_;
        t_ = lex_.Next();
        return t;
    }
    Token Expect(Tok k, const char* what)
    {
        if (t_.kind != k) throw CompileError{t_.line, t_.col, std::string(what) + " expected"};
        return Take();
    }
    void ExpectPunct(const char* p)
    {
        if (!IsPunct(p)) throw CompileError{t_.line, t_.col, std::string("'") + p + "' expected"};
        Take();
    }
    // "text" or #N after a rule name, or after '@' on an item.
    void ParseDisplayName(bool& has, std::string& name, bool required)
    {
        if (t_.kind == Tok::String) {
            has = true;
            name = Take().text;
        } else if (IsPunct("#")) {
            Take();
            Token n = Expect(Tok::Int, "symbol number");
            has = true;
            name = std::to_string(n.value);
        } else if (required) {
            throw CompileError{t_.line, t_.col, "display name (\"text\" or #number) expected"};
        }
    }
    Expr ParseAlt()
    {
        Expr first = ParseSeq();
        // A single alternative is returned unwrapped, so an Alt expression has at least two items
        // and Builder::Compile may use items[0] without a check.
        if (!IsPunct("|")) return first;
        Expr alt;
        alt.kind = Expr::Alt;
        alt.line = first.line;
        alt.col = first.col;
        alt.items.push_back(std::move(first));
        while (IsPunct("|")) {
            Take();
            alt.items.push_back(ParseSeq());
        }
        return alt;
    }
    // A closing bracket, '|' or ';' ends the sequence but is not consumed; that is left to the
    // caller. If one comes at once, as after the bar in "a | ;", the sequence is empty and later
    // becomes an empty node.
    bool AtSeqEnd() const
    {
        return t_.kind == Tok::End ||
               (t_.kind == Tok::Punct && std::string("|;)]}>").find(t_.text[0]) != std::string::npos);
    }
    Expr ParseSeq()
    {
        Expr seq;
        seq.kind = Expr::Seq;
        seq.line = t_.line;
        seq.col = t_.col;
        while (!AtSeqEnd()) seq.items.push_back(ParseItem());
        return seq;
    }
    Expr ParseItem()
    {
        std::string label;
        Token start = t_;
        if (t_.kind == Tok::Ident) {
            // label ':' ?
            Token id = Take();
            if (IsPunct(":")) {
                Take();
                label = id.text;
                start = t_;
                Expr e = ParsePrimary();
                e.label = label;
                return ParsePostfix(std::move(e));
            }
            Expr e = ParseNamed(id);
            return ParsePostfix(std::move(e));
        }
        return ParsePostfix(ParsePrimary());
    }
    Expr ParsePrimary()
    {
        Token t = t_;
        Expr e;
        e.line = t.line;
        e.col = t.col;
        if (t.kind == Tok::Ident) {
            Take();
            return ParseNamed(t);
        }
        if (t.kind == Tok::String) {
            Take();
            // Builder::Shadows reads the first character of a literal, so no empty literal may get
            // into the tree.
            if (t.text.empty()) throw CompileError{t.line, t.col, "empty literal"};
            e.kind = Expr::Lit;
            e.text = t.text;
            return e;
        }
        if (IsPunct("~")) {
            Take();
            e.kind = Expr::Empty;
            return e;
        }
        const char* close = nullptr;
        if (IsPunct("(")) { e.kind = Expr::Seq; close = ")"; }
        else if (IsPunct("[")) { e.kind = Expr::Opt; close = "]"; }
        else if (IsPunct("{")) { e.kind = Expr::Rep; close = "}"; }
        else if (IsPunct("<")) { e.kind = Expr::Block; close = ">"; }
        else throw CompileError{t.line, t.col, "grammar item expected"};
        Take();
        Expr inner = ParseAlt();
        ExpectPunct(close);
        // Parentheses only group: the inner expression is handed back with the position of the
        // "(", and errors about the group point there.
        if (e.kind == Expr::Seq) {
            inner.line = e.line;
            inner.col = e.col;
            return inner;
        }
        e.items.push_back(std::move(inner));
        return e;
    }
    // Expects id to be consumed already, so that t_ is the token right behind it. The position
    // test depends on that: a three-letter name at column 5 is an action only if "(" stands at
    // column 8 of the same line.
    Expr ParseNamed(const Token& id)
    {
        Expr e;
        e.line = id.line;
        e.col = id.col;
        e.text = id.text;
        // An action's "(" follows its name directly; "Rule (" is a rule
        // followed by a group.
        const bool adjacent = t_.line == id.line && t_.col == id.col + static_cast<int>(id.text.size());
        if (!IsPunct("(") || !adjacent) {
            e.kind = Expr::Ref;
            return e;
        }
        Take();
        e.kind = Expr::Action;
        while (t_.kind == Tok::Ident) {
            e.args.push_back(Take().text);
            if (IsPunct(",")) Take();
            else break;
        }
        // After ';' comes either one integer or a list of strings, not both. hasLines records that
        // strings were given, so that a list with only an empty line can be told from no list.
        if (IsPunct(";")) {
            Take();
            if (t_.kind == Tok::Int) {
                Token n = Take();
                // The value is written as a single byte, so anything larger would be cut off.
                if (n.value < 0 || n.value > 255)
                    throw CompileError{n.line, n.col, "integer parameter must lie in 0..255"};
                e.ivalue = static_cast<int>(n.value);
            } else {
                e.hasLines = true;
                for (;;) {
                    Token s = Expect(Tok::String, "parameter line");
                    // CompileGrammarFiles joins the lines with CR LF, and a break inside one line
                    // would then look like an extra line.
                    if (s.text.find_first_of("\r\n") != std::string::npos)
                        throw CompileError{s.line, s.col, "a parameter line holds no line break"};
                    e.lines.push_back(s.text);
                    if (IsPunct(",")) Take();
                    else break;
                }
            }
        }
        ExpectPunct(")");
        return e;
    }
    Expr ParsePostfix(Expr e)
    {
        if (IsPunct("@")) {
            Take();
            ParseDisplayName(e.hasName, e.name, true);
        }
        return e;
    }

    Lexer lex_;
    Token t_;
};

// ------------------------------------------------------------------ graph

struct CNode {
    // 'm' matches empty text, 's' a literal, 'b' is a block with its own entry node, and 'f' is an
    // action. next is what follows after this node, alt is the alternative to it, and -1 stands
    // for none.
    char kind = 'm';
    int next = -1, alt = -1, entry = -1;
    int rule = -1;        // block of a rule reference: entry comes from the rule
    bool forward = false; // placeholder of a repetition's loop-back
    std::string name, literal, action;
    std::vector<std::string> argLabels;
    std::vector<int> args;
    int ivalue = 0;
    bool hasLines = false;
    std::vector<std::string> lines;
    int line = 0, col = 0;
    // Index into Builder::scopes of the body the node was compiled in. ResolveArgs looks up
    // argument labels there.
    int scope = -1;
};

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

class Builder {
public:
    Builder(std::vector<Rule>& rules, std::function<std::string(int, int)> where, std::vector<std::string>& errors)
        : rules_(rules), where_(std::move(where)), errors_(errors)
    {
        for (size_t i = 0; i < rules_.size(); ++i) {
            if (ruleIndex_.count(rules_[i].name))
                Error(rules_[i].line, rules_[i].col, "rule " + rules_[i].name + " defined twice");
            // With a duplicate name the later definition takes the slot. The recorded error keeps
            // output from being written, so this only affects which further messages appear.
            ruleIndex_[rules_[i].name] = static_cast<int>(i);
        }
    }

    std::vector<CNode> nodes;
    std::vector<std::map<std::string, std::vector<int>>> scopes;

    // Each rule or start body gets a label scope of its own, so the same label in two rules does
    // not clash. Inline rules are not compiled through here and therefore add their labels to the
    // scope of the body using them. The -1 marks the end of the body.
    int CompileBody(const Expr& body)
    {
        scopes.emplace_back();
        scope_ = static_cast<int>(scopes.size()) - 1;
        return Compile(body, -1);
    }

    void Error(int line, int col, const std::string& msg)
    {
        errors_.push_back(where_(line, col) + ": " + msg);
    }

    // Returns an index rather than a reference, because push_back can move all nodes.
    int NewNode(char kind, int next, const Expr& e)
    {
        CNode n;
        n.kind = kind;
        n.next = next;
        n.line = e.line;
        n.col = e.col;
        n.scope = scope_;
        nodes.push_back(std::move(n));
        int id = static_cast<int>(nodes.size()) - 1;
        if (!e.label.empty()) {
            if (kind != 'b' && kind != 'f')
                Error(e.line, e.col, "label " + e.label + " on an item that builds no node");
            // One label may stand on several nodes, for instance once in each alternative. All are
            // kept, and an argument naming the label refers to all of them.
            scopes[scope_][e.label].push_back(id);
        }
        if (e.hasName) nodes[id].name = e.name;
        return id;
    }

    // Appends x to the end of the alternative chain that starts at head.
    void AppendAlt(int head, int x, const Expr&)
    {
        int n = head;
        // Loops link nodes back to earlier ones, so the walk remembers where it has been and ends
        // even if a chain should close on itself.
        std::set<int> seen;
        while (nodes[n].alt >= 0 && seen.insert(n).second) n = nodes[n].alt;
        nodes[n].alt = x;
    }

    // An alternative after a node that always matches is never tried.
    void CheckEmptyAlternatives(const std::vector<int>& live)
    {
        for (int n : live)
            if (nodes[n].alt >= 0 && AlwaysMatches(n))
                Error(nodes[nodes[n].alt].line, nodes[nodes[n].alt].col,
                      "alternative can never be taken: an earlier alternative matches empty text");
    }

    bool AlwaysMatches(int n)
    {
        std::set<int> visiting;
        return AlwaysMatches(n, visiting);
    }

    // Builds the nodes for e so that they continue at cont, and returns the first node. What
    // follows must exist before it can be linked to, so a sequence is built from right to left:
    // for "a b c", c gets cont, b gets c, a gets b, and a is returned.
    int Compile(const Expr& e, int cont)
    {
        switch (e.kind) {
        case Expr::Seq: {
            if (e.items.empty()) return NewNode('m', cont, e);
            int c = cont;
            for (size_t i = e.items.size(); i-- > 0;) c = Compile(e.items[i], c);
            return c;
        }
        case Expr::Alt: {
            // All alternatives share the same continuation, which was built once. In "(a | b) c"
            // both a and b have c as next, and b hangs on a as alt.
            int first = Compile(e.items[0], cont);
            for (size_t i = 1; i < e.items.size(); ++i) {
                int f = Compile(e.items[i], cont);
                AppendAlt(first, f, e.items[i]);
            }
            return first;
        }
        case Expr::Lit: {
            int n = NewNode('s', cont, e);
            nodes[n].literal = e.text;
            return n;
        }
        case Expr::Empty: return NewNode('m', cont, e);
        case Expr::Ref: {
            auto it = ruleIndex_.find(e.text);
            if (it == ruleIndex_.end()) {
                Error(e.line, e.col, "undefined rule " + e.text);
                // An empty node takes the place of the missing rule, so the rest of the grammar is
                // still compiled and checked.
                return NewNode('m', cont, e);
            }
            Rule& rule = rules_[it->second];
            if (rule.isInline) {
                rule.used = true;
                // expanding_ holds the inline rules currently being expanded. Meeting one again
                // means it contains itself, directly or through others, and expansion would not
                // end. The entry is erased afterwards, so using a rule twice in a row is fine.
                if (!expanding_.insert(it->second).second) {
                    Error(e.line, e.col, "inline rule " + e.text + " uses itself");
                    return NewNode('m', cont, e);
                }
                if (!e.label.empty() || e.hasName)
                    Error(e.line, e.col, "an inline rule takes no label or display name");
                // The body is compiled anew for each use, with the user's continuation, so every
                // use has its own nodes.
                int first = Compile(rule.body, cont);
                expanding_.erase(it->second);
                return first;
            }
            int n = NewNode('b', cont, e);
            nodes[n].rule = it->second;
            // A display name given with '@' at the reference wins over the one in the rule
            // definition.
            if (!e.hasName && rules_[it->second].hasName) nodes[n].name = rules_[it->second].display;
            rules_[it->second].used = true;
            return n;
        }
        case Expr::Action: {
            int n = NewNode('f', cont, e);
            // The reference stays valid because no node is added before the return.
            CNode& a = nodes[n];
            a.action = e.text;
            a.argLabels = e.args;
            a.ivalue = e.ivalue;
            a.hasLines = e.hasLines;
            a.lines = e.lines;
            return n;
        }
        case Expr::Opt: {
            // The way out goes to the end of the chain so that the content is tried first. For
            // "[a] b" this gives a with next b and alt m, and the empty node m also with next b.
            // Plain keeps label and display name off this helper node.
            int exit = NewNode('m', cont, Plain(e));
            int first = Compile(e.items[0], cont);
            AppendAlt(first, exit, e);
            return first;
        }
        case Expr::Rep: {
            // The first node of the body is unknown until the body is built, so the body is
            // compiled against a placeholder. Only nodes created from mark on can refer to it,
            // which is why patching that range is enough. For "{a} b", a ends up with itself as
            // next and with an empty node leading to b as alt.
            int mark = static_cast<int>(nodes.size());
            int fwd = NewNode('m', -1, Plain(e));
            nodes[fwd].forward = true;
            int first = Compile(e.items[0], fwd);
            if (first == fwd) {
                Error(e.line, e.col, "empty repetition");
                return cont;
            }
            for (size_t i = mark; i < nodes.size(); ++i) {
                if (nodes[i].next == fwd) nodes[i].next = first;
                if (nodes[i].alt == fwd) nodes[i].alt = first;
            }
            // Created after the patching, so its next remains the real continuation. Nothing
            // points to the placeholder any more, and it is not reached when nodes are numbered.
            int exit = NewNode('m', cont, Plain(e));
            AppendAlt(first, exit, e);
            return first;
        }
        case Expr::Block: {
            int n = NewNode('b', cont, e);
            // The content ends with -1 because the block's own next carries on after it. Labels
            // inside still belong to the surrounding body's scope. The entry is stored by index
            // afterwards, as compiling the content may have moved the nodes.
            int entry = Compile(e.items[0], -1);
            nodes[n].entry = entry;
            return n;
        }
        }
        return cont;
    }

    // Has to wait until all rules are compiled, since a rule may refer to itself or to one defined
    // later. FirstLiterals reads entry and so needs this done first.
    void ResolveEntries()
    {
        for (auto& n : nodes)
            if (n.kind == 'b' && n.rule >= 0) n.entry = rules_[n.rule].first;
    }

    // Cannot be done while compiling: sequences are built from the right, so in "x:A Foo(x)" the
    // action exists before the node labelled x. A node named by several arguments is listed once,
    // at its first place.
    void ResolveArgs()
    {
        for (auto& n : nodes) {
            if (n.kind != 'f') continue;
            for (const auto& l : n.argLabels) {
                auto& sc = scopes[n.scope];
                auto it = sc.find(l);
                if (it == sc.end()) {
                    Error(n.line, n.col, "unknown label " + l + " in the arguments of " + n.action);
                    continue;
                }
                for (int id : it->second)
                    if (std::find(n.args.begin(), n.args.end(), id) == n.args.end()) n.args.push_back(id);
            }
        }
    }

    // Literals that can begin what node n matches (through blocks).
    // An empty node stands for what follows it: the way out of a loop or an
    // optional part begins with the literals of its continuation.
    void FirstLiterals(int n, std::set<int>& visiting, std::vector<std::string>& out)
    {
        const CNode& c = nodes[n];
        if (c.kind == 's') {
            out.push_back(c.literal);
        } else if (c.kind == 'm' && !c.forward && c.next >= 0 && visiting.insert(n).second) {
            for (int m = c.next, guard = 0; m >= 0 && guard < 100000; m = nodes[m].alt, ++guard)
                FirstLiterals(m, visiting, out);
        } else if (c.kind == 'b' && c.entry >= 0 && visiting.insert(n).second) {
            for (int m = c.entry, guard = 0; m >= 0 && guard < 100000; m = nodes[m].alt, ++guard) {
                // The chain ends at an empty node, because alternatives behind it are not tried.
                // Literals left out of the list can only cause a missing report, not a false one,
                // as each report needs two listed literals.
                if (nodes[m].kind == 'm') break;
                FirstLiterals(m, visiting, out);
            }
        }
    }

    // Tells whether earlier already matches wherever later would. "<" shadows "<=", being a
    // prefix. A literal starting like a word must also end at a word boundary: "in" does not
    // shadow "int", since 't' continues the word, but it does shadow "in" itself.
    static bool Shadows(const std::string& earlier, const std::string& later)
    {
        if (later.compare(0, earlier.size(), earlier) != 0) return false;
        if (!IsWordStart(static_cast<unsigned char>(earlier[0]))) return true;
        return later.size() == earlier.size() ||
               !IsWordChar(static_cast<unsigned char>(later[earlier.size()]));
    }

    void CheckFirstLiterals(const std::vector<int>& live)
    {
        // Marks nodes that are some other node's alt. A live node with an alt but without this
        // mark is the head of a chain, so each chain is examined from its start.
        std::vector<bool> isAlt(nodes.size(), false);
        for (int i : live)
            if (nodes[i].alt >= 0) isAlt[nodes[i].alt] = true;
        // Limits the output to one message per alternative, even if several of its literals are
        // shadowed.
        std::set<std::pair<int, int>> reported;
        for (int head : live) {
            if (isAlt[head] || nodes[head].alt < 0) continue;
            std::vector<std::string> earlier;
            std::set<int> seen;
            for (int m = head; m >= 0 && seen.insert(m).second; m = nodes[m].alt) {
                std::vector<std::string> lits;
                std::set<int> visiting;
                FirstLiterals(m, visiting, lits);
                for (const auto& l2 : lits)
                    for (const auto& l1 : earlier)
                        if (Shadows(l1, l2) && reported.insert({m, 0}).second)
                            Error(nodes[m].line, nodes[m].col,
                                  "alternative can never be taken: \"" + l2 +
                                      "\" is matched first by the earlier alternative \"" + l1 + "\"");
                // Added only after the comparison, so the literals of one alternative are not held
                // against each other.
                earlier.insert(earlier.end(), lits.begin(), lits.end());
            }
        }
    }

private:
    static Expr Plain(const Expr& e)
    {
        Expr p;
        p.line = e.line;
        p.col = e.col;
        return p;
    }

    // Looks at the node alone, not at what follows it: an empty node counts as matching even if
    // its continuation can fail. A block matches if one of its alternatives does. Meeting a block
    // again yields false, which loses nothing, because a true result would already have ended the
    // search.
    bool AlwaysMatches(int n, std::set<int>& visiting)
    {
        const CNode& c = nodes[n];
        if (c.kind == 'm') return !c.forward;
        if (c.kind != 'b' || !visiting.insert(n).second) return false;
        int entry = c.rule >= 0 ? rules_[c.rule].first : c.entry;
        std::set<int> seen;
        for (int m = entry; m >= 0 && seen.insert(m).second; m = nodes[m].alt)
            if (AlwaysMatches(m, visiting)) return true;
        return false;
    }

    std::vector<Rule>& rules_;
    std::map<std::string, int> ruleIndex_;
    std::function<std::string(int, int)> where_;
    std::vector<std::string>& errors_;
    int scope_ = -1;
    std::set<int> expanding_;
};

} // namespace

CompileResult CompileGrammar(const std::string& source, const std::string& fileName,
                             const CompileOptions& options)
{
    return CompileGrammarFiles({{fileName, source}}, options);
}

CompileResult CompileGrammarFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                  const CompileOptions& options)
{
    CompileResult res;
    // The files are read as one text; a line of it is shown as file:line.
    std::string source;
    std::vector<std::pair<int, std::string>> starts; // first global line of each file
    int line = 1;
    for (const auto& [name, text] : files) {
        starts.emplace_back(line, name);
        source += text;
        // The added line break keeps the last token or comment of one file from running into the
        // next file.
        if (source.empty() || source.back() != '\n') source += '\n';
        line += static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                (text.empty() || text.back() != '\n' ? 1 : 0);
    }
    auto where = [starts](int l, int col) {
        size_t i = 0;
        while (i + 1 < starts.size() && starts[i + 1].first <= l) ++i;
        const std::string& name = starts.empty() ? std::string("?") : starts[i].second;
        int local = starts.empty() ? l : l - starts[i].first + 1;
        return name + ":" + std::to_string(local) + ":" + std::to_string(col);
    };
    std::vector<Rule> rules;
    std::vector<Binding> binds;
    try {
        Parser p(source);
        p.ParseFile(rules, binds);
    } catch (const CompileError& e) {
        // The parser does not recover, so a syntax error is the only one reported, and nothing is
        // compiled.
        res.errors.push_back(where(e.line, e.col) + ": " + e.msg);
        return res;
    }

    // Builder keeps references to rules and res.errors, so both must stay in place while it is
    // used, and its errors land directly in the result.
    Builder b(rules, where, res.errors);
    // Rules are compiled first so that every reference can take its entry.
    for (auto& r : rules)
        if (!r.isInline) r.first = b.CompileBody(r.body);
    std::vector<std::pair<std::string, int>> roots;
    std::set<std::string> bound;
    for (auto& bd : binds) {
        if (options.checkNames && !kv::IsStartSymbolName(bd.symbol))
            b.Error(bd.line, bd.col, "unknown start symbol " + bd.symbol);
        if (!bound.insert(bd.symbol).second) b.Error(bd.line, bd.col, "start symbol " + bd.symbol + " bound twice");
        roots.emplace_back(bd.symbol, b.CompileBody(bd.body));
    }
    b.ResolveEntries();
    b.ResolveArgs();
    std::vector<CNode>& nodes = b.nodes;
    for (const auto& n : nodes)
        if (n.kind == 'f' && options.checkNames && !kv::IsActionName(n.action))
            b.Error(n.line, n.col, "unknown action " + n.action);

    // Only what a start symbol reaches is written.
    std::vector<int> index(nodes.size(), 0);
    std::vector<int> order;
    std::function<void(int)> visit = [&](int n) {
        // An explicit stack keeps long chains from using up the call stack.
        std::vector<int> stack{n};
        while (!stack.empty()) {
            int m = stack.back();
            stack.pop_back();
            if (m < 0 || index[m] != 0) continue;
            index[m] = -1;
            order.push_back(m);
            const CNode& c = nodes[m];
            stack.push_back(c.next);
            stack.push_back(c.alt);
            if (c.kind == 'b') stack.push_back(c.entry);
            // Argument nodes are followed too, so that each of them gets a number that the
            // action's record can hold.
            for (int a : c.args) stack.push_back(a);
        }
    };
    for (auto& [sym, first] : roots) visit(first);
    // Sorting by creation order makes the numbering independent of the order in which the walk met
    // the nodes.
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) index[order[i]] = static_cast<int>(i) + 1;
    for (const auto& r : rules)
        if ((r.isInline && !r.used) || (r.first >= 0 && index[r.first] <= 0))
            res.warnings.push_back(where(r.line, r.col) + ": rule " + r.name + " is not reached from any start symbol");
    // Both checks get only the reached nodes, so an unused rule causes a warning but no errors
    // about its alternatives.
    if (options.checkAlternatives) {
        b.CheckEmptyAlternatives(order);
        b.CheckFirstLiterals(order);
    }

    // Node numbers are written as 16-bit values. With more nodes the casts below would wrap, but
    // the recorded error stops the function before anything is written.
    if (order.size() > 65535) b.Error(1, 1, "more than 65535 graph nodes");

    SynFile f;
    std::map<std::string, uint16_t> strIndex;
    // Stores each distinct string once and returns its number, counted from 1 in order of first
    // use. A repeated display name, action or literal shares one entry.
    auto str = [&](const std::string& s) -> uint16_t {
        auto it = strIndex.find(s);
        if (it != strIndex.end()) return it->second;
        if (s.size() > 65535) b.Error(1, 1, "a string longer than 65535 bytes");
        f.strings.push_back(s);
        uint16_t i = static_cast<uint16_t>(f.strings.size());
        strIndex[s] = i;
        return i;
    };
    auto idx = [&](int n) -> uint16_t { return n < 0 ? 0 : static_cast<uint16_t>(index[n]); };
    f.nodeCount = static_cast<uint16_t>(order.size());
    for (int m : order) {
        const CNode& c = nodes[m];
        SynRecord r;
        r.alt = idx(c.alt);
        r.next = idx(c.next);
        switch (c.kind) {
        case 'm': r.tag = 1; r.name = 0; break;
        case 'b':
            r.tag = 2;
            r.name = str(c.name);
            r.entry = idx(c.entry);
            if (r.entry == 0) b.Error(c.line, c.col, "block without entry");
            break;
        case 's': r.tag = 3; r.name = str(c.name); r.literal = str(c.literal); break;
        case 'f': {
            r.tag = 4;
            r.name = str(c.name);
            r.action = str(c.action);
            std::string text;
            for (size_t i = 0; i < c.lines.size(); ++i) text += (i ? "\r\n" : "") + c.lines[i];
            // hasLines is not written to the record, and an action without lines has empty text as
            // well, so the two could not be told apart later. Two empty lines pass, since joining
            // them gives a CR LF.
            if (c.hasLines && text.empty()) b.Error(c.line, c.col, "a text parameter needs a non-empty line");
            r.text = str(text);
            r.ivalue = static_cast<uint8_t>(c.ivalue);
            if (c.args.size() > 65535) b.Error(c.line, c.col, "more than 65535 arguments");
            for (int a : c.args) r.args.push_back(idx(a));
            break;
        }
        }
        f.records.push_back(std::move(r));
    }
    // Start symbols follow after all node records and are not included in nodeCount. Tag 255 sets
    // them apart from the node tags 1 to 4.
    for (auto& [sym, first] : roots) {
        SynRecord r;
        r.tag = 255;
        r.node = idx(first);
        r.symbol = str(sym);
        f.records.push_back(std::move(r));
    }
    if (f.strings.size() > 65535) b.Error(1, 1, "more than 65535 strings");
    // Checked only here, so that errors found while building the records are included as well.
    // Warnings alone do not prevent output.
    if (!res.errors.empty()) return res;
    res.bytes = WriteSyn(f);
    res.ok = true;
    return res;
}

} // namespace kvg
