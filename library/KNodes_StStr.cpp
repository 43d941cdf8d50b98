/*
 * Implements the text functions of the language: searching, conversion between numbers and byte
 * images or printed forms, evaluation of a text as an expression, and rewriting of strings.
 * Grammar actions at the end check parameter and child count and build a node; when the program
 * runs, the node evaluates its children and its parameter selects the variant. The free functions
 * before the nodes do the conversions and hold no state. State that outlives a call is the chosen
 * folder, the nesting depth of text evaluation and the interpreter context reached through Kv().
 */
#include "library/KNodes_StStr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/KContext.h"
#include "core/files/Utils_file.h"
#include "core/errors/KErrors.h"
#include "core/errors/KStackGuard.h"
#include "core/nodes/KNodeFactory.h"
#include "core/parse/KExec.h"
#include "core/texts/Utils_str.h"

namespace kv {

// Layout 7 copies the first ten bytes of a long double as they lie in memory, which is a complete
// image only in the x87 format with its 64-bit significand.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

namespace {

constexpr long double kLanguageVersion = 11.23L;

// A count that a program gives as a number, rounded (ties to even); NaN
// counts as 0 and the magnitude is bounded far beyond any text length.
int64_t RoundedCount(long double x)
{
    // This test must come first: NaN fails both comparisons below and would reach the integer
    // cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    constexpr long double kLimit = 4611686018427387904.0L; // 2^62
    if (x > kLimit) return int64_t(1) << 62;
    if (x < -kLimit) return -(int64_t(1) << 62);
    return static_cast<int64_t>(std::nearbyint(x));
}

CodePage ProgramPage() { return Kv().UiLanguage == 1 ? CodePage::Windows1251 : CodePage::Windows1252; }

} // namespace

// ---- memory images

int ByteImageSize(int layout)
{
    // Size 0 marks an unknown layout; ConvertAction relies on it to refuse the node, and
    // BytesToNumber to return 0.
    switch (layout) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 9: return 4;
    case 7: return 10;
    case 8: return 8;
    default: return 0;
    }
}

// Returns false for the floating-point layouts 7 to 9 and leaves low and high untouched;
// TConvertStrNode then takes its argument without a range check.
bool ByteImageRange(int layout, long double& low, long double& high)
{
    switch (layout) {
    case 1: low = 0.0L; high = 255.0L; return true;
    case 2: low = -128.0L; high = 127.0L; return true;
    case 3: low = 0.0L; high = 65535.0L; return true;
    case 4: low = -32768.0L; high = 32767.0L; return true;
    case 5: low = 0.0L; high = 4294967295.0L; return true;
    case 6: low = -2147483647.0L; high = 2147483647.0L; return true; // the 32-bit range of the language, -2^31 left out
    default: return false;
    }
}

// For the integer layouts the caller must have brought x into the range of ByteImageRange: the
// cast to int64_t is undefined for NaN and huge values, and higher bytes are simply dropped.
std::string NumberToBytes(long double x, int layout)
{
    const int size = ByteImageSize(layout);
    std::string out(static_cast<size_t>(size), '\0');
    switch (layout) {
    // Only ten bytes carry the value; sizeof(long double) is larger because of padding, and
    // copying that many would run past the string.
    case 7: std::memcpy(out.data(), &x, 10); break;
    case 8: {
        const double d = static_cast<double>(x);
        std::memcpy(out.data(), &d, sizeof d);
        break;
    }
    case 9: {
        const float f = static_cast<float>(x);
        std::memcpy(out.data(), &f, sizeof f);
        break;
    }
    default: {
        // Two's complement of the rounded value, little-endian.
        const auto v = static_cast<uint64_t>(static_cast<int64_t>(std::nearbyint(x)));
        // Example: -2 in layout 4 is ...FFFE in 64 bits, so the two bytes written are FE and FF.
        for (int i = 0; i < size; ++i) out[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    }
    return out;
}

long double BytesToNumber(std::string_view bytes, int layout)
{
    const int size = ByteImageSize(layout);
    // A wrong length gives 0 here without an error; TConvertNode compares the length beforehand
    // and raises the error itself.
    if (size == 0 || bytes.size() != static_cast<size_t>(size)) return 0.0L;
    switch (layout) {
    case 7: {
        long double v = 0.0L;
        std::memcpy(&v, bytes.data(), 10);
        return v;
    }
    case 8: {
        double d;
        std::memcpy(&d, bytes.data(), sizeof d);
        return d;
    }
    case 9: {
        float f;
        std::memcpy(&f, bytes.data(), sizeof f);
        return f;
    }
    default: {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v |= uint64_t(static_cast<unsigned char>(bytes[static_cast<size_t>(i)])) << (8 * i);
        // The even layouts that get here (2, 4, 6) are the signed ones, 8 having been handled
        // above. If the top bit is set, 2^(8*size) is subtracted: the byte FE in layout 2 reads as
        // 254, and 254 - 256 = -2.
        const bool isSigned = layout % 2 == 0;
        if (isSigned && (v >> (8 * size - 1)) != 0) return static_cast<long double>(static_cast<int64_t>(v) - (int64_t(1) << (8 * size)));
        return static_cast<long double>(v);
    }
    }
}

// Rounds x to a 40-bit significand within the exponent range of the format. False means infinite,
// NaN or too large, with out left at 0; a value too small becomes 0 and still counts as success.
bool RoundToReal48(long double x, long double& out)
{
    out = 0.0L;
    if (!std::isfinite(x)) return false;
    if (x == 0.0L) return true;
    int e = 0;
    const long double f = std::frexp(std::fabs(x), &e); // [0.5, 1)
    long double m = std::nearbyint(std::ldexp(f, 40));  // 40 significant bits, ties to even
    // Rounding can carry up to 2^40, one bit too many; halving m and raising e keeps the value. It
    // must happen before the exponent tests, since the carry can push a value over the upper
    // limit.
    if (m == 0x1p40L) {
        m = 0x1p39L;
        ++e;
    }
    // The format holds 2^-128 <= |value| < 2^127.
    if (e > 127) return false;
    if (e < -127) return true;
    // m carries the factor 2^40, hence e - 40. For x = 1, frexp gives 0.5 and e = 1, m is 2^39,
    // and 2^39 * 2^-39 is 1 again.
    out = std::copysign(std::ldexp(m, e - 40), x);
    return true;
}

// ---- number texts

namespace {

std::string ScientificForm(long double x, int width)
{
    // Width 23 gives 15 digits; widths up to 10 still give 2, and widths from 26 on stay at 18.
    const int digits = std::clamp(width - 8, 2, 18);
    return PadLeft(ScientificNumberText(x, digits), width);
}

// Builds the digits of |x| as one integer counted in units of the last decimal, then sets point
// and sign. Example: -0.05 with 2 decimals has the digits "5", filled up to "005", then "0.05",
// then "-0.05". The sign comes from x itself, so a negative value that rounds to zero keeps its
// minus.
std::string FixedForm(long double x, int width, int decimals)
{
    std::string digits;
    uint64_t units = 0;
    if (RoundToDecimals(x, decimals, units)) {
        digits = std::to_string(units);
    } else {
        // More than 18 significant digits: the digits after the 18th are zeros.
        const DecimalDigits d = RoundToDigits(x, 18);
        digits = d.digits;
        // The number needs exponent + 1 digits before the point and decimals after it: with
        // exponent 20 and 2 decimals that is 23, so 5 zeros follow the 18 digits. The count is
        // unsigned after the cast, so this branch is only valid for more than 18 digits.
        digits.append(static_cast<size_t>(d.exponent + 1 + decimals - 18), '0');
    }
    // Guarantees at least one digit before the point, and a valid insert position for the point
    // itself.
    if (digits.size() < static_cast<size_t>(decimals) + 1)
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    if (x < 0.0L) digits.insert(0, 1, '-');
    return PadLeft(digits, width);
}

} // namespace

// Negative decimals select the scientific form. NaN and infinities are answered first, so the
// digit routines get finite values only.
std::string PascalNumberText(long double x, int width, int decimals)
{
    width = std::clamp(width, 0, 255);
    if (std::isnan(x)) return PadLeft("Nan", width);
    if (std::isinf(x)) return PadLeft(x > 0.0L ? "+Inf" : "-Inf", width);
    if (decimals < 0) return ScientificForm(x, width);
    decimals = std::min(decimals, 216);
    // Numbers from 10^36 on switch to the scientific form even when decimals were asked for.
    if (x != 0.0L && RoundToDigits(x, 18).exponent > 35) return ScientificForm(x, width);
    return FixedForm(x, width, decimals);
}

// ---- the chosen folder

std::string& LastChosenFolder()
{
    // Starts empty and lives as long as the program. Callers get a reference, so they can replace
    // the folder as well as read it.
    static std::string folder;
    return folder;
}

// Resolves a leading "." or ".." against the chosen folder; other texts come back unchanged. With
// the folder "C:\a\b\", "..\x" becomes "C:\a\x" and ".\x" becomes "C:\a\b\x". No separator is
// inserted, so the stored folder has to end with one for the "." case.
std::string ExpandChosenFolder(const std::string& text)
{
    const auto startsWith = [&text](std::string_view head) { return text.compare(0, head.size(), head) == 0; };
    const std::string& chosen = LastChosenFolder();
    if (text == ".." || startsWith("../") || startsWith("..\\")) {
        std::string parent = chosen;
        // Without this the search below would find the trailing separator and return the folder
        // itself instead of its parent.
        if (!parent.empty() && IsPathSeparator(parent.back())) parent.pop_back();
        size_t cut = parent.find_last_of("/\\");
        parent.erase(cut == std::string::npos ? 0 : cut + 1);
        // The bare ".." has only two characters, and substr throws when it starts beyond the end;
        // the minimum prevents that. The "." case below does the same.
        return parent + text.substr(std::min<size_t>(3, text.size()));
    }
    if (text == "." || startsWith("./") || startsWith(".\\")) return chosen + text.substr(std::min<size_t>(2, text.size()));
    return text;
}

// ---- numeric nodes

long double TIndexNode::GetNumber()
{
    const std::string t = Child(0)->StringValue();
    const std::string p = Child(1)->StringValue();
    const int mode = param_.value;
    switch (mode) {
    case 1:
    case 2: {
        // The count is evaluated and range-checked before the empty pattern is looked at, so a bad
        // count is an error even then. In mode 1, n stays 0 and never equals found, which lets the
        // loop run on and count all matches.
        const int64_t n = mode == 2 ? RoundedCount(GetNumberInRange(Child(2), 1.0L, 2147483647.0L)) : 0;
        // An empty pattern matches everywhere and would advance k by 0, so the loop would never
        // end.
        if (p.empty()) return 0.0L;
        int64_t found = 0;
        size_t k = 0;
        while ((k = t.find(p, k)) != std::string::npos) {
            if (++found == n) return static_cast<long double>(k + 1);
            // Matches do not overlap: "aa" occurs twice in "aaaa", and the second one is at
            // position 3.
            k += p.size();
        }
        return mode == 1 ? static_cast<long double>(found) : 0.0L;
    }
    // PosFrom takes the pattern first, the three functions below take the text first.
    case 3: return static_cast<long double>(PosFrom(p, t, 1));
    case 4: return static_cast<long double>(LastPos(t, p));
    // The count has no range check in modes 5 and 6; RoundedCount makes NaN and huge values fit an
    // integer.
    case 5: return static_cast<long double>(NthPos(t, p, RoundedCount(Child(2)->GetNumber())));
    case 6: return static_cast<long double>(NthLastPos(t, p, RoundedCount(Child(2)->GetNumber())));
    }
    return 0.0L;
}

long double TValNode::GetNumber()
{
    const int v = param_.value;
    if (v == 1) {
        // Texts that evaluate texts nest no deeper than calls may (error
        // 102), so a text that evaluates itself ends before the stack does.
        static int depth = 0;
        TInterpreter& kv = Kv();
        if (depth >= kv.MaxRecursionDepth) {
            // Puts the limit into the error record before the error is raised.
            kv.Err.RangeLow = kv.MaxRecursionDepth;
            RaiseError(Text(), position_, kErrRecursion);
        }
        CheckNativeStack(Text(), position_);
        // The argument is evaluated before depth is raised, so an evaluation inside the argument
        // does not count as nested in this one.
        const std::string text = Child(0)->StringValue();
        ++depth;
        long double r = 0.0L;
        try {
            r = EvaluateText(text);
        } catch (...) {
            // depth is shared by all nodes of this type, so it must drop on a failure too;
            // otherwise each failed evaluation would use up one level for good.
            --depth;
            throw;
        }
        --depth;
        // EvaluateText can return with an error recorded in the context; throwing here keeps r
        // from being used as a result.
        if (kv.Err.ErrorPos > 0) throw EKivrelError();
        return r;
    }
    // Parameter 5 is built without children, so it has to be answered before Child(0) is touched.
    if (v == 5) return kLanguageVersion;
    // Parameters 6 to 9 become the entry kinds 0 to 3.
    if (v >= 6) return static_cast<long double>(CountFolderEntries(AbsolutePathOf(ExpandChosenFolder(Child(0)->StringValue())), v - 6));
    const long double x = Child(0)->GetNumber();
    if (std::isnan(x)) {
        // RoundToReal48 has no result for NaN, whereas float and double (parameters 2 and 4) pass
        // it on.
        if (v == 3) RaiseError(Text(), position_, kErrInvalidOperation);
        return x;
    }
    long double r = x;
    bool inRange = true;
    if (v == 2) r = static_cast<float>(x);
    else if (v == 4) r = static_cast<double>(x);
    else inRange = RoundToReal48(x, r);
    // Catches a finite number that narrowing made infinite, such as 1e39 as a float. An infinite
    // argument stays infinite for parameters 2 and 4, but is an overflow for 3.
    if (!inRange || (std::isinf(r) && std::isfinite(x))) RaiseError(Text(), position_, kErrOverflow);
    return r;
}

long double TLengthNode::GetNumber() { return static_cast<long double>(Child(0)->StringValue().size()); }

long double TOrdNode::GetNumber()
{
    const std::string s = Child(0)->StringValue();
    if (s.size() != 1) RaiseError(Text(), Child(0)->Position(), kErrStringLength);
    // Going through unsigned char keeps bytes from 128 up positive where char is signed.
    return static_cast<unsigned char>(s[0]);
}

long double TConvertNode::GetNumber()
{
    const std::string s = Child(0)->StringValue();
    if (s.size() != static_cast<size_t>(ByteImageSize(param_.value))) RaiseError(Text(), Child(0)->Position(), kErrStringLength);
    return BytesToNumber(s, param_.value);
}

// ---- string nodes

void TConvertStrNode::GetString(std::string& out)
{
    long double low = 0.0L, high = 0.0L;
    const long double x = ByteImageRange(param_.value, low, high) ? GetNumberInRange(Child(0), low, high)
                                                                  : Child(0)->GetNumber();
    out = NumberToBytes(x, param_.value);
}

void TPascalStr::GetString(std::string& out)
{
    const long double x = Child(0)->GetNumber();
    switch (param_.value) {
    case 1: out = PascalNumberText(x, 23, -1); break;
    case 2: out = PascalNumberText(x, ClampToInt(Child(1)->GetNumber()), -1); break;
    default: {
        // The decimals are evaluated before the width, so an error in them is reported first.
        // Negative decimals are raised to 0 because PascalNumberText would take them as a request
        // for the scientific form.
        const int32_t d = ClampToInt(Child(2)->GetNumber());
        const int32_t w = ClampToInt(Child(1)->GetNumber());
        out = PascalNumberText(x, w, std::max<int32_t>(d, 0));
    }
    }
}

// Children from 1 on are options, parameter 1 giving the base and 2 the length; a repeated option
// overrides the earlier one. As both ranges exclude 0, 0 can stand for "not given".
void TStrStrNode::GetString(std::string& out)
{
    int base = 0, length = 0;
    for (int i = 1; i < Count(); ++i) {
        TNode* option = Child(i);
        if (option->Param().value == 1)
            base = static_cast<int>(std::nearbyint(GetNumberInRange(option->Child(0), 2.0L, 36.0L)));
        else if (option->Param().value == 2)
            length = static_cast<int>(std::nearbyint(GetNumberInRange(option->Child(0), 1.0L, 100.0L)));
    }
    if (base > 0) {
        const long double x = std::nearbyint(GetNumberInRange(Child(0), 0.0L, 4294967295.0L));
        out = IntToRadix(static_cast<uint32_t>(x), base);
        // The default length follows from the digits of 2147483647 in this base: 32 for base 2, 10
        // for base 10, 9 for base 16. It is a minimum only; longer results are not cut.
        if (length == 0) length = 1 + static_cast<int>(std::nearbyint(std::log(2147483647.0L) / std::log(static_cast<long double>(base))));
        if (out.size() < static_cast<size_t>(length)) out.insert(0, static_cast<size_t>(length) - out.size(), '0');
        return;
    }
    const long double x = Child(0)->GetNumber();
    if (length > 0) {
        out = FormatNumber(length, x);
        // Without a base the text is filled with blanks on the right, not with zeros on the left.
        if (out.size() < static_cast<size_t>(length)) out.append(static_cast<size_t>(length) - out.size(), ' ');
        return;
    }
    out = RemoveBlanksOutsideQuotes(FormatNumber(30, x));
}

void TCharNode::GetString(std::string& out)
{
    const long double c = std::nearbyint(GetNumberInRange(Child(0), 0.0L, 255.0L));
    out.assign(1, static_cast<char>(static_cast<unsigned char>(c)));
}

void TLowUpNode::GetString(std::string& out)
{
    const std::string s = Child(0)->StringValue();
    switch (param_.value) {
    case 1: out = LowerCaseLatin(s); break;
    case 2: out = UpperCaseLatin(s); break;
    case 3: out = CompressText(s); break;
    case 4:
        try {
            // The callback reports a text that is not compressed, while the handlers turn
            // decompression failures into language errors at this node's position. The length
            // limit bounds the output.
            DecompressText(s, [this] { RaiseError(Text(), position_, kErrNotCompressed); }, out, kMaxStringLength);
        } catch (const EDecompressionTooLarge&) {
            RaiseError(Text(), position_, kErrStringTooLong);
        } catch (const EDecompressionError&) {
            RaiseError(Text(), position_, kErrNotCompressed);
        }
        break;
    case 5: out = AnsiToOemText(s, ProgramPage()); break;
    case 6: out = OemToAnsiText(s, ProgramPage()); break;
    default: out.clear();
    }
}

void TSquStrNode::GetString(std::string& out)
{
    // The helpers below edit out in place, so it first receives the argument's text.
    out = Child(0)->StringValue();
    switch (param_.value) {
    case 1: CompactSourceText(out); break;
    case 2: SqueezeBlanks(out); break;
    case 3: TrimLeadingBlanks(out); break;
    case 4: TrimTrailingBlanks(out); break;
    case 5: StripLineComments(out); break;
    case 6: RemoveBlankLines(out); break;
    default: out.clear();
    }
}

void TScStrNode::GetString(std::string& out)
{
    const std::string s = Child(0)->StringValue();
    switch (param_.value) {
    case 1: out = DecodeQuoteEntities(s); break;
    case 2: {
        // Each quote and ampersand becomes an entity of seven characters.
        const auto marks = static_cast<uint64_t>(std::count_if(s.begin(), s.end(), [](char c) { return c == '\'' || c == '"' || c == '&'; }));
        // One character turns into seven, so each mark adds 6: "a&b" grows from 3 to 9. The check
        // runs before the longer text is built.
        CheckStringGrowth(s.size(), 6 * marks, Text(), position_);
        out = EncodeQuoteEntities(s);
        break;
    }
    default: out.clear();
    }
}

// ---- actions

namespace {

TNode* IndexAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    const int mode = p.value;
    if (mode < 1 || mode > 6) return nullptr;
    // These modes read Child(2) in TIndexNode::GetNumber, so a third child is required for them
    // and refused for the others.
    const bool counted = mode == 2 || mode == 5 || mode == 6;
    if (n != (counted ? 3 : 2)) return nullptr;
    return new TIndexNode(t, pos - 1, ch, n, p);
}

TNode* ValAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value < 1 || p.value > 9 || n != (p.value == 5 ? 0 : 1)) return nullptr;
    return new TValNode(t, pos - 1, ch, n, p);
}

// The conversions of memory images know their layouts only.
template <class T>
TNode* ConvertAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1 || ByteImageSize(p.value) == 0) return nullptr;
    return new T(t, pos - 1, ch, n, p);
}

TNode* PascalAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The parameter equals the number of arguments: the number alone, with width, or with width
    // and decimals.
    if (p.value < 1 || p.value > 3 || n != p.value) return nullptr;
    return new TPascalStr(t, pos - 1, ch, n, p);
}

TNode* StrStrAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1) return nullptr;
    // TStrStrNode reads the first child of each option without checking, so an option without one
    // is refused here.
    for (int i = 1; i < n; ++i)
        if (ch[i]->Count() < 1) return nullptr;
    return new TStrStrNode(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable StringActions()
{
    // Nodes whose parameter decides the child count or the layout, and StrStr with its options,
    // have their own action; the rest share NodeAtEnd.
    return {
        {"IndexFnc", &IndexAction},
        {"ValFnc", &ValAction},
        {"LengthFnc", &NodeAtEnd<TLengthNode, 1>},
        {"OrdFnc", &NodeAtEnd<TOrdNode, 1>},
        {"ConvertFnc", &ConvertAction<TConvertNode>},
        {"ConvertStr", &ConvertAction<TConvertStrNode>},
        {"PascalStr", &PascalAction},
        {"StrStr", &StrStrAction},
        {"CharStr", &NodeAtEnd<TCharNode, 1>},
        {"LowUpStr", &NodeAtEnd<TLowUpNode, 1>},
        {"SquStr", &NodeAtEnd<TSquStrNode, 1>},
        {"ScStr", &NodeAtEnd<TScStrNode, 1>},
    };
}

} // namespace kv
