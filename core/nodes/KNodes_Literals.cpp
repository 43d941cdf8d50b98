/*
 * Recognises number, name, string and colour tokens at a 1-based text position and builds the
 * syntax tree nodes that hold their values. The lexing functions work on a local position and
 * store it back only on success, so a nullptr result leaves pos where it was for another
 * alternative. Once the text is plainly a malformed literal, they report an error instead of
 * returning nullptr. The colour functions wrap nodes already parsed, and the colour's value is
 * computed when the node is evaluated. LiteralActions ties the functions to the names in the
 * action table.
 */
#include "core/nodes/KNodes_Literals.h"

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "core/KContext.h"
#include "core/texts/KColors.h"
#include "core/texts/Utils_str.h"
#include "platform/KLocale.h"

namespace kv {

namespace {

inline unsigned char At(const std::string& t, int p)
{
    // Positions outside the text read as 0, which is no digit, letter or quote, so the scanning
    // loops stop at the end of the text without a bounds test of their own.
    return p >= 1 && p <= static_cast<int>(t.size()) ? static_cast<unsigned char>(t[p - 1]) : 0;
}
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// A lexer failure: the parse ends with "Error: " and this message.
[[noreturn]] void Fail(const char* msg) { throw std::runtime_error(msg); }

// The decimal text of a number to 80 bits, correctly rounded, in the C locale
// whatever the process locale is. Underflow gives the tiny or zero result;
// malformed text is refused, and so is a number too large for 80 bits
// (overflow set).
bool ParseDecimal(const std::string& s, long double& value, bool& overflow)
{
    overflow = false;
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = StrToLongDoubleC(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    // ERANGE may also report underflow, so only an infinite value counts as overflow. Clearing
    // errno before the call keeps an older ERANGE from being taken for this one.
    if (errno == ERANGE && std::isinf(value)) {
        overflow = true;
        return false;
    }
    return true;
}

TGrammarParam LexParam()
{
    TGrammarParam p;
    p.value = 1;
    return p;
}

} // namespace

TNode* CheckNumberAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam&)
{
    const std::string& t = *text;
    const int start = pos;
    int p = pos;
    unsigned char c = At(t, p);
    // Two prefixed forms come first: #1F is base 16 and gives 1 * 16 + 15 = 31, while 0(2)101
    // names its base and gives 5. Tested later, the 0 of the second form would be taken as a
    // complete decimal number.
    if (c == '#' || (c == '0' && At(t, p + 1) == '(')) {
        int base = 16;
        if (c == '#') {
            ++p;
        } else {
            p += 2;
            int b = p;
            while (IsDigit(At(t, p))) ++p;
            if (p == b) Fail("'' is not a valid integer value");
            base = 0;
            for (int i = b; i < p; ++i) {
                base = base * 10 + (At(t, i) - '0');
                // Stopping here keeps a long run of base digits from overflowing the int; the
                // value is already far above 36, so the range test below rejects it.
                if (base > 1000) break;
            }
            if (base < 2 || base > 36) Fail("Base out of range");
            if (At(t, p) != ')') Fail("Missing \")\"");
            ++p;
        }
        if (!IsDigit(At(t, p)) && !IsLetter(At(t, p))) Fail("Missing figure");
        long double value = 0.0L;
        while (IsDigit(At(t, p)) || IsLetter(At(t, p))) {
            unsigned char u = Upper(At(t, p));
            int digit = IsDigit(u) ? u - '0' : u - 'A' + 10;
            if (digit >= base) {
                SetError(t, p, kErrLeftOver);
                Fail("Figure out of range");
            }
            value = value * base + digit;
            ++p;
        }
        // Enough figures drive the accumulated value to infinity, which is caught once here, after
        // the loop.
        if (!std::isfinite(value)) RaiseError(t, start, kErrOverflow);
        pos = p;
        return new TNmbNode(text, start, value, LexParam());
    }
    if (!IsDigit(c) && c != '.') return nullptr;
    while (IsDigit(At(t, p))) ++p;
    // The point belongs to the number only when a digit follows, so 1..5 yields 1 and leaves both
    // points unread, while .5 is accepted with no digit before the point.
    if (At(t, p) == '.' && IsDigit(At(t, p + 1))) {
        ++p;
        while (IsDigit(At(t, p))) ++p;
    }
    if (p == start) return nullptr; // a "." that starts no number
    // An e right after the digits is always taken into the number. With no exponent digits, as in
    // 2e, ParseDecimal does not consume the whole text and the parse fails.
    if (At(t, p) == 'E' || At(t, p) == 'e') {
        ++p;
        if (At(t, p) == '+' || At(t, p) == '-') ++p;
        while (IsDigit(At(t, p))) ++p;
    }
    long double value = 0.0L;
    bool overflow = false;
    if (!ParseDecimal(t.substr(start - 1, p - start), value, overflow)) {
        if (overflow) RaiseError(t, start, kErrOverflow); // 1.2e4932
        Fail("Invalid number");
    }
    pos = p;
    return new TNmbNode(text, start, value, LexParam());
}

TNode* CheckNameAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam& param)
{
    const std::string& t = *text;
    const int start = pos;
    unsigned char c = At(t, pos);
    if (!IsLetter(c) && c != '_') return nullptr;
    int p = pos + 1;
    while (IsLetter(At(t, p)) || IsDigit(At(t, p)) || At(t, p) == '_') ++p;
    std::string name = t.substr(start - 1, p - start);
    TInterpreter& kv = Kv();
    if (kv.ComplexNameGuard && name == "i") {
        // The guard is cleared before the error is raised, so it does not stay set for a later
        // name.
        kv.ComplexNameGuard = false;
        RaiseError(t, p - 1, kErrImaginaryName);
    }
    // The grammar parameter lists words that are not accepted as names. The match is exact,
    // including case, and pos has not moved yet.
    if (param.lines)
        for (const auto& w : *param.lines)
            if (w == name) return nullptr;
    pos = p;
    return new TStrNode(text, start, std::move(name), LexParam());
}

TNode* CheckStringAction(const TSource& text, int& pos, TNode**, int, const TGrammarParam&)
{
    const std::string& t = *text;
    unsigned char c = At(t, pos);
    if (c != '\'' && c != '"') return nullptr;
    const int start = pos;
    const size_t open = static_cast<size_t>(pos - 1);
    const size_t close = QuotedLiteralEnd(t, open);
    if (close == std::string::npos) RaiseError(t, start, kErrUnclosedString);
    // The value keeps the quote and ampersand entities in their long form.
    std::string value;
    value.reserve(close - open);
    for (size_t i = open + 1; i < close;) {
        // A three-character form such as &'; grows to the seven characters of &prime;. An
        // ampersand in any other combination is copied unchanged.
        if (t[i] == '&' && i + 2 < close + 1 && t[i + 2] == ';') {
            const char m = t[i + 1];
            const char* entity = m == '\'' ? "&prime;" : m == '"' ? "&quote;" : m == '&' ? "&amper;" : nullptr;
            if (entity) {
                value += entity;
                i += 3;
                continue;
            }
        }
        value += t[i++];
    }
    // close is a 0-based index and pos is 1-based, so adding 2 lands just past the closing quote:
    // 'ab' at position 1 has close 3 and leaves pos at 5.
    pos = static_cast<int>(close) + 2;
    return new TStrNode(text, start, std::move(value), LexParam());
}

TNode* FieldDotAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam&)
{
    // A point followed by another point is refused, which leaves ".." whole. On success the
    // operand itself is returned and no node is made for the point.
    if (n != 1 || At(*text, pos) != '.' || At(*text, pos + 1) == '.') return nullptr;
    ++pos;
    return ch[0];
}

long double TKvColorNode::GetNumber() { return NamedColors()[index].value; }

void TKvColorNode::GetString(std::string& out) { out = NamedColors()[index].name; }

TNode* KvColorAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& param)
{
    if (n < 1) return nullptr;
    std::string name;
    ch[0]->GetString(name);
    int i = FindNamedColor(name);
    if (i < 0) return nullptr;
    auto* node = new TKvColorNode(text, ch[0]->Position(), ch, n, param);
    // The node's getters index the colour table with this value unchecked, so it must be set
    // before the node is evaluated; negative results were turned away above.
    node->index = i;
    return node;
}

// Exchanges the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211. Applying
// it twice restores any value of at most 24 bits.
int32_t SwapRB(int32_t c)
{
    uint32_t u = static_cast<uint32_t>(c);
    return static_cast<int32_t>(((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF));
}

long double TColorNode::GetNumber()
{
    TNode* form = Child(0);
    switch (form->Param().value) {
    case 1: {
        // The upper bound is 0xFFFFFF, the three bytes that SwapRB keeps. A fraction is rounded
        // before the swap, so 254.6 becomes 255 and then 0xFF0000.
        long double v = GetNumberInRange(form->Child(0), 0.0L, 16777215.0L);
        return SwapRB(static_cast<int32_t>(std::nearbyint(v)));
    }
    // This form hands its operand's value on as it is, with no range limit, rounding or byte swap.
    case 2: return form->Child(0)->GetNumber();
    default: return 0.0L;
    }
}

TNode* GetTColorAction(const TSource& text, int&, TNode** ch, int n, const TGrammarParam& param)
{
    if (n < 1) return nullptr;
    return new TColorNode(text, ch[0]->Position(), ch, n, param);
}

TActionTable LiteralActions()
{
    return {
        {"CheckNumber", &CheckNumberAction},
        {"CheckName", &CheckNameAction},
        {"CheckString", &CheckStringAction},
        {"FieldDot", &FieldDotAction},
        {"KvColor", &KvColorAction},
        {"getTColor", &GetTColorAction},
    };
}

} // namespace kv
