/*
 * Connects program text with the derivative trees. The grammar actions at the end wrap a parsed
 * tree and a variable argument in an entry node, and when that node is evaluated it takes the
 * variable's name and asks the tree for its derivative, as a number or as text. Derivative texts
 * are joined under a length limit, names in them are replaced by one scanner that knows quotes and
 * member access, and generated text goes back through the parser. Parsing shares the interpreter's
 * error record, so its error position is cleared before a parse and read after it.
 */
#include "library/KSymbolic.h"

#include <algorithm>
#include <cmath>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/texts/Utils_str.h"

namespace kv {

// ---- the derivative tree

void TSymbolNode::ValueAndDerivative(const std::string& name, long double& value, long double& derivative)
{
    value = GetNumber();
    derivative = Derivative(name);
}

bool TSymbolNode::DependsOn(const std::string& name)
{
    // A child that is no symbolic node is passed over together with everything below it, so a node
    // class whose variable sits under such a child has to override this.
    for (TNode* c : children_)
        if (auto* s = dynamic_cast<TSymbolNode*>(c); s && s->DependsOn(name)) return true;
    return false;
}

std::string TSymbolNode::Join(std::initializer_list<std::string_view> parts) const
{
    size_t total = 0;
    for (std::string_view p : parts) total += p.size();
    // The length is summed before anything is built, so a text over the limit is refused without
    // allocating it. A text of exactly kMaxSymbolText characters still passes.
    if (total > kMaxSymbolText) Fail(kErrStringTooLong);
    std::string s;
    s.reserve(total);
    for (std::string_view p : parts) s += p;
    return s;
}

std::string TSymbolNode::Num(long double x) const { return CheckedNumberText(x, TNode::Text(), position_); }

void TSymbolNode::Fail(int code) const { RaiseError(TNode::Text(), position_, code); }

// ---- numbers and names

std::string SymbolNumberText(long double x)
{
    // -0 compares equal to zero and so loses its sign here. A NaN also becomes "0", which is why
    // CheckedNumberText has to test for it before calling.
    if (x == 0.0L || std::isnan(x)) return "0";
    std::string s = RemoveBlanksOutsideQuotes(FormatNumber(30, x));
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return IsBlankChar(c); }), s.end());
    return s;
}

std::string CheckedNumberText(long double x, const std::string& source, int pos)
{
    if (std::isnan(x)) RaiseError(source, pos, kErrInvalidOperation);
    return SymbolNumberText(x);
}

// The result refers either to the defined object's own name or to scratch, so the caller must keep
// both alive while using it. Cleared scratch serves as the empty name.
const std::string& ElementNameRef(TNode* node, std::string& scratch)
{
    scratch.clear();
    if (!node || node->Count() < 1) return scratch;
    auto* e = dynamic_cast<TElementNode*>(node->Child(0));
    if (!e) return scratch;
    if (TModlObj* o = e->DefinedObject()) return o->Name();
    e->GetString(scratch);
    return scratch;
}

std::string ElementName(TNode* node)
{
    std::string scratch;
    // Returning by value copies the name before scratch goes away.
    return ElementNameRef(node, scratch);
}

// ---- substitution of names

namespace {

inline bool IsIdentifierChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The value 0 stands for "no neighbour" at an edge of the text and matches no set.
inline bool OneOf(char c, const char* set) { return c != 0 && std::string_view(set).find(c) != std::string_view::npos; }

// Walks text and calls word(start, end) for every identifier that may name a
// variable (not inside quotes, not a field or module member, not the digits
// of a hexadecimal number); other characters go to other(c).
template <class Word, class Other>
void ScanIdentifiers(const std::string& text, Word&& word, Other&& other)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            size_t j = QuotedLiteralEnd(text, i);
            // An unclosed quote takes the rest of the text as literal, so no name in it is
            // replaced.
            if (j == std::string::npos) j = n - 1;
            for (size_t k = i; k <= j; ++k) other(text[k]);
            i = j + 1;
            continue;
        }
        if (!IsIdentifierChar(c)) {
            other(c);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && IsIdentifierChar(text[j])) ++j;
        const char before = i > 0 ? text[i - 1] : 0;
        // One point before a word makes it a field, but two points do not: in "r.n" the n is a
        // member, in "1..n" it is still a name.
        const bool member = before == ':' || before == '#' || (before == '.' && !(i > 1 && text[i - 2] == '.'));
        // A run that starts with a digit is a number as a whole, so the e5 of "1e5" is not taken
        // for a name.
        const bool name = !member && !(c >= '0' && c <= '9');
        word(i, j, name);
        i = j;
    }
}

} // namespace

std::string SubstituteNames(const std::string& text, const std::vector<std::string>& names,
                            const std::vector<std::string>& replacements, bool plain)
{
    std::string out;
    out.reserve(text.size());
    ScanIdentifiers(
        text,
        [&](size_t i, size_t j, bool name) {
            const std::string_view w(text.data() + i, j - i);
            size_t k = 0;
            if (name)
                while (k < names.size() && names[k] != w) ++k;
            // With duplicate names the first match wins. A name without a replacement at its index
            // is copied unchanged.
            if (!name || k >= names.size() || k >= replacements.size()) {
                out.append(w);
                return;
            }
            // The neighbours past any blanks.
            size_t b = i, a = j;
            while (b > 0 && IsBlankChar(text[b - 1])) --b;
            while (a < text.size() && IsBlankChar(text[a])) ++a;
            const char before = b > 0 ? text[b - 1] : 0;
            const char after = a < text.size() ? text[a] : 0;
            // A "-" before the name is missing from the first set on purpose of sign: with b+c for
            // x, "a-x+1" must become "a-(b+c)+1", while "a+x-1" can become "a+b+c-1". A name at
            // either end of the text gets brackets too, unless plain is set.
            if (plain || (OneOf(before, "(+[,") && OneOf(after, ")+-],"))) {
                out += replacements[k];
            } else {
                out += '(';
                out += replacements[k];
                out += ')';
            }
        },
        [&](char c) { out += c; });
    return out;
}

std::string SubstituteName(const std::string& text, const std::string& name, const std::string& replacement,
                           bool plain)
{
    return SubstituteNames(text, {name}, {replacement}, plain);
}

bool ContainsName(const std::string& text, const std::string& name)
{
    bool found = false;
    ScanIdentifiers(
        text,
        [&](size_t i, size_t j, bool isName) {
            if (isName && std::string_view(text.data() + i, j - i) == name) found = true;
        },
        [](char) {});
    return found;
}

std::unique_ptr<TNode> ParseGeneratedText(const std::string& text, const char* start)
{
    TInterpreter& kv = Kv();
    // A position left from an earlier error would make a good parse look failed below.
    kv.Err.ErrorPos = 0;
    if (text.empty()) RaiseError(text, 1, kErrSyntax);
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, kv.StartNode(start)));
    if (!root) {
        // An error that the parser recorded itself is kept; only a silent failure becomes a syntax
        // error at the place reached.
        if (kv.Err.ErrorPos <= 0) SetError(text, pos, kErrSyntax);
        throw EKivrelError();
    }
    // The parser may return a tree and still have recorded an error; root frees that tree when
    // this throws.
    if (kv.Err.ErrorPos > 0) throw EKivrelError();
    SkipBlanks(text, pos);
    // Positions count from 1, so a text of 5 characters is used up when pos is 6.
    if (pos <= static_cast<int>(text.size())) RaiseError(text, pos, kErrLeftOver);
    return root;
}

// ---- entry nodes

namespace {

// Characters after the first marker's position up to and including the
// second marker's.
void MarkedSpan(const TNode& node, std::string& out)
{
    const std::string& s = node.Text();
    const int from = std::max(0, node.Child(0)->Position());
    const int to = std::min(static_cast<int>(s.size()), node.Child(2)->Position());
    // Positions 3 and 7 give characters 4 to 7 counted from 1, which is substr(3, 4). Markers that
    // enclose nothing give an empty text.
    out = to > from ? s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : std::string();
}

} // namespace

void TBooleanStrNode::GetString(std::string& out) { MarkedSpan(*this, out); }

void TRexpStrNode::GetString(std::string& out) { MarkedSpan(*this, out); }

long double TSmblDiffFncNode::GetNumber()
{
    std::string scratch;
    // The cast relies on EntryAction having checked the class of child 0.
    return static_cast<TSymbolNode*>(Child(0))->Derivative(ElementNameRef(Child(1), scratch));
}

void TSmblDiffFncStrNode::GetString(std::string& out)
{
    std::string scratch;
    out = static_cast<TSymbolNode*>(Child(0))->DerivativeText(ElementNameRef(Child(1), scratch));
}

namespace {

TNode* NsAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // pos is already at the next character to read, so the node is placed on the last one read.
    return new TNode(t, pos - 1, ch, n, p);
}

template <class T>
TNode* MarkedAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The marked node classes read children 0 to 2 without a test of their own, so the count is
    // settled here.
    if (n != 3) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

TNode* CheckSmbTypeAction(const TSource&, int&, TNode** ch, int n, const TGrammarParam&)
{
    // The child itself is handed on; no node is wrapped around it.
    return n == 1 && dynamic_cast<TSymbolNode*>(ch[0]) ? ch[0] : nullptr;
}

template <class T>
TNode* EntryAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 2 || !dynamic_cast<TSymbolNode*>(ch[0])) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable SymbolicActions()
{
    TActionTable t = {
        {"NsFnc", &NsAction},
        {"RexpStr", &MarkedAction<TRexpStrNode>},
        {"BooleanStr", &MarkedAction<TBooleanStrNode>},
        {"CheckSmbType", &CheckSmbTypeAction},
        {"SmblDiffFnc", &EntryAction<TSmblDiffFncNode>},
        {"SmblDiffFncStr", &EntryAction<TSmblDiffFncStrNode>},
    };
    AppendActions(t, DiffActions());
    AppendActions(t, SimpActions());
    return t;
}

} // namespace kv
