// Argument lists of calls: one start symbol per parameter kind, literal
// words, and the checks of procedural, record and enumeration arguments.
#include "core/objects/KSubprogParts.h"

#include <memory>
#include <stdexcept>

#include "core/objects/KCmd.h"
#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/parse/KExec.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/objects/KRecord.h"
#include "core/errors/KStackGuard.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

// ---- argument lists

TMetaNode* Start(const char* name) { return Kv().StartNode(name); }

TNode* ParseWith(const TSource& text, int& pos, const char* start)
{
    TNode* a = ParseText(text, pos, Start(start));
    if (!a) AbortNestedParse(*text);
    return a;
}

// The literal words of a parameter, each exactly as written.
void MatchLiteralWords(const std::string& t, int& pos, const std::string& words)
{
    const int len = static_cast<int>(t.size());
    size_t w = 0;
    while (w < words.size()) {
        while (w < words.size() && static_cast<unsigned char>(words[w]) <= 32) ++w;
        if (w >= words.size()) break;
        size_t e = w;
        while (e < words.size() && static_cast<unsigned char>(words[e]) > 32) ++e;
        const std::string word = words.substr(w, e - w);
        w = e;
        SkipBlanks(t, pos);
        bool ok = pos + static_cast<int>(word.size()) - 1 <= len && t.compare(static_cast<size_t>(pos - 1), word.size(), word) == 0;
        if (ok && IsWordChar(word.back())) {
            const int after = pos + static_cast<int>(word.size());
            ok = after > len || !IsWordChar(t[static_cast<size_t>(after - 1)]);
        }
        if (!ok) throw std::runtime_error("Expected \"" + word + "\"");
        pos += static_cast<int>(word.size());
    }
}

// The start symbol of a procedural argument of heading t.
const char* ProcArgumentStart(const ProcType& t)
{
    if (t.Sig.Kind == kSigProcedure) return "Par13";
    if (t.Sig.Kind == kSigExpression) return t.ResultKind == kKindNumber ? "Par9" : nullptr;
    return KindTraits(t.ResultKind).functionStart;
}

bool EnumTypesMatch(const Enum* a, const Enum* b)
{
    if (!a || !b || a->ItemCount() != b->ItemCount()) return false;
    for (int32_t i = 0; i < a->ItemCount(); ++i)
        if (a->Item(i)->Name() != b->Item(i)->Name()) return false;
    return true;
}

// Two types named in headings of equal kinds stand for the same values:
// the same record type, enumeration types with equal item names, the same
// procedural type or one of an equal heading. A type that is not known
// (a heading loaded and not compiled yet) is not compared.
bool SameNamedType(const TModlObj* a, const TModlObj* b);

bool SameParameterTypes(const ProcType& a, const ProcType& b)
{
    if (KindTraits(a.ResultKind).namedType && !SameNamedType(a.ResultType, b.ResultType)) return false;
    for (int i = 1; i <= a.Sig.Count && i <= b.Sig.Count; ++i) {
        const SgnParameter& p = a.Param(i);
        const SgnParameter& q = b.Param(i);
        const TValueKindTraits& traits = KindTraits(p.Kind);
        if (traits.namedType) {
            if (!SameNamedType(p.TypeRef, q.TypeRef)) return false;
        } else if (traits.nestedHeading && p.TypeRef && q.TypeRef) {
            if (!SameParameterTypes(*static_cast<const ProcType*>(p.TypeRef), *static_cast<const ProcType*>(q.TypeRef)))
                return false;
        }
    }
    return true;
}

bool SameNamedType(const TModlObj* a, const TModlObj* b)
{
    if (!a || !b || a == b) return true;
    auto* ea = dynamic_cast<const Enum*>(a);
    auto* eb = dynamic_cast<const Enum*>(b);
    if (ea || eb) return ea && eb && EnumTypesMatch(ea, eb);
    auto* pa = dynamic_cast<const ProcType*>(a);
    auto* pb = dynamic_cast<const ProcType*>(b);
    if (pa && pb)
        return CompareSignatures(pa->Sig, pb->Sig) == 0 && pa->ResultKind == pb->ResultKind && SameParameterTypes(*pa, *pb);
    return false; // two different record types, or types of different classes
}

// A procedural argument must have the parameter's heading; the types that
// the two headings name must agree too, so that a value of one type never
// reaches a parameter of another.
// Whether the text at pos is what the start symbol reads (LastParseRecord
// is kept).
bool ReadsAs(const TSource& text, int pos, const char* start)
{
    TInterpreter& kv = Kv();
    std::unique_ptr<TProcessRecord> kept = std::move(kv.LastParse);
    kv.LastParse = std::make_unique<TProcessRecord>();
    std::unique_ptr<TNode> n(ParseText(text, pos, Start(start)));
    kv.LastParse = std::move(kept);
    return n != nullptr;
}

// Expression functions and functions of numbers give numbers alike: one
// where the other is expected has another heading (error 124), while a
// subprogram of another result kind is no argument of this parameter at all.
const char* OtherHeadingStart(const char* start)
{
    const std::string s = start;
    return s == "Par14" ? "Par9" : s == "Par9" ? "Par14" : nullptr;
}

TNode* ParseProcArgument(const TSource& text, int& pos, ProcType& expected)
{
    const char* start = ProcArgumentStart(expected);
    if (!start) AbortParse(*text, pos, kErrSignature);
    const int at = pos;
    TNode* read = ParseText(text, pos, Start(start));
    if (!read) {
        if (const char* other = OtherHeadingStart(start); other && ReadsAs(text, at, other)) {
            // The error is the heading's, not that of the failed reading.
            Kv().LastParse = std::make_unique<TProcessRecord>();
            AbortParse(*text, at, kErrSignature);
        }
        AbortNestedParse(*text);
    }
    std::unique_ptr<TNode> a(read);
    ProcType* got = SignatureOf(a.get());
    if (!got || CompareSignatures(expected.Sig, got->Sig) != 0 || !SameParameterTypes(expected, *got))
        AbortParse(*text, pos, kErrSignature);
    return a.release();
}

Rec* RecordTypeOf(TNode* a)
{
    auto* r = dynamic_cast<TRecLeftVrbl*>(a);
    if (!r) return nullptr;
    TVarDefinitionScope scope;
    return r->GetType();
}

[[noreturn]] void TypeError(const std::string& text, int pos, int code, const TModlObj* type)
{
    Kv().Err.ErrorName = QualifiedName(type);
    AbortParse(text, pos, code);
}


// One argument, read from the start symbol of its parameter's kind; the
// arguments of procedural parameters and of named types are checked
// against the parameter's heading or type.
TNode* ParseArgument(const TSource& text, int& pos, const SgnParameter& p)
{
    switch (p.Kind) {
    case kKindProcedure:
    case kKindFunction:
    case kKindExpression: return ParseProcArgument(text, pos, *static_cast<ProcType*>(p.TypeRef));
    case kKindNamedType: {
        if (auto* t = dynamic_cast<ProcType*>(p.TypeRef)) {
            if (!t->Compiled && t->Owner()) CompileProcType(*t);
            return ParseProcArgument(text, pos, *t);
        }
        if (auto* r = dynamic_cast<Rec*>(p.TypeRef)) {
            std::unique_ptr<TNode> a(ParseWith(text, pos, "Par29"));
            if (RecordTypeOf(a.get()) != r) TypeError(*text, pos, kErrRecordType, r);
            return a.release();
        }
        if (auto* e = dynamic_cast<Enum*>(p.TypeRef)) {
            std::unique_ptr<TNode> a(ParseWith(text, pos, "Par17"));
            auto* l = dynamic_cast<TEVLeftNode*>(a.get());
            Enum* got = nullptr;
            if (l) {
                TVarDefinitionScope scope;
                got = l->GetEnumType();
            }
            if (!SameItems(got, e)) TypeError(*text, pos, kErrEnumType, e);
            return a.release();
        }
        AbortParse(*text, pos, kErrSignature);
    }
    case kKindEnumeration: {
        std::unique_ptr<TNode> a(ParseWith(text, pos, KindTraits(p.Kind).argumentStart));
        auto* r = dynamic_cast<TEVRightNode*>(a.get());
        auto* t = dynamic_cast<Enum*>(p.TypeRef);
        bool ok = false;
        if (r) {
            std::vector<Enum*> types;
            TVarDefinitionScope scope;
            r->GetEnumTypes(types);
            for (Enum* e : types) ok = ok || EnumTypesMatch(e, t);
        }
        if (!ok) TypeError(*text, pos, kErrEnumType, t);
        return a.release();
    }
    case kKindRecord: {
        std::unique_ptr<TNode> a(ParseWith(text, pos, KindTraits(p.Kind).argumentStart));
        if (RecordTypeOf(a.get()) != p.TypeRef) TypeError(*text, pos, kErrRecordType, p.TypeRef);
        return a.release();
    }
    default: break;
    }
    const char* start = KindTraits(p.Kind).argumentStart;
    if (!start) AbortParse(*text, pos, kErrSignature);
    return ParseWith(text, pos, start);
}

// "(" arguments ")" after the callee; the argument nodes follow ref in out.
void ParseArguments(const TSource& text, int& pos, std::vector<std::unique_ptr<TNode>>& out, const ProcType& h)
{
    const std::string& t = *text;
    const int len = static_cast<int>(t.size());
    SkipBlanks(t, pos);
    if (pos > len || t[static_cast<size_t>(pos - 1)] != '(') AbortParse(t, pos, kErrOpenParenExpected);
    ++pos;
    SkipBlanks(t, pos);
    for (int i = 1; i <= h.Sig.Count; ++i) {
        const SgnParameter& p = h.Param(i);
        if (p.Kind == kKindWord) {
            MatchLiteralWords(t, pos, p.Name);
            SkipBlanks(t, pos);
            continue;
        }
        out.emplace_back(ParseArgument(text, pos, p));
        SkipBlanks(t, pos);
        if (!h.HasWords && i < h.Sig.Count) {
            if (pos > len || t[static_cast<size_t>(pos - 1)] != ',') AbortParse(t, pos, kErrCommaExpected);
            ++pos;
            SkipBlanks(t, pos);
        }
    }
    if (pos > len || t[static_cast<size_t>(pos - 1)] != ')') AbortParse(t, pos, kErrCloseParenExpected);
    ++pos;
    SkipBlanks(t, pos);
}

} // namespace

std::vector<TNode*> ParseCallArguments(const TSource& text, int& pos, TNode* callee, const ProcType& h)
{
    std::vector<std::unique_ptr<TNode>> args;
    ParseArguments(text, pos, args, h);
    std::vector<TNode*> buf;
    buf.push_back(callee);
    for (auto& a : args) buf.push_back(a.release());
    return buf;
}
} // namespace kv
