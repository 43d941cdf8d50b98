#include "core/parse/KExec.h"

#include <algorithm>
#include <vector>

#include "core/nodes/KNodes_Enum.h"
#include "core/objects/KEnum.h"
#include "core/texts/Utils_str.h"

#include "core/objects/KCmd.h"
#include "core/objects/KSubprog.h"
#include "core/KContext.h"
#include "core/objects/KModule.h"

namespace kv {

namespace {

void SetParseError(const std::string& text)
{
    TProcessRecord& rec = LastParseRecord();
    rec.FreeCreated();
    TErrorState& e = Kv().Err;
    if (rec.noMatch) {
        SetError(text, rec.errorPos, kErrSyntax);
    } else if (e.ErrorPos < 1) {
        SetError(text, rec.errorPos, kErrParseFailed);
    }
}

TMetaNode* Start(const char* name) { return Kv().StartNode(name); }

// Parses an expression text from start and reports left-over text as error 2.
std::unique_ptr<TNode> ParseExpression(const std::string& text, const char* start)
{
    if (text.empty()) return nullptr;
    Kv().Err.ErrorPos = 0;
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, Start(start)));
    // An error that an action raised stays; only a plain parse failure
    // becomes left-over text.
    const TErrorState& e = Kv().Err;
    const bool actionError = (e.ErrorPos > 0 && e.ErrorCode != kErrSyntax && e.ErrorCode != kErrParseFailed) ||
                             (!root && LastParseRecord().tooDeep);
    if (!actionError && pos <= static_cast<int>(text.size())) SetError(text, pos, kErrLeftOver);
    return root;
}

std::unique_ptr<TNode> ParseTarget(const std::string& text, const char* start)
{
    if (text.empty()) return nullptr;
    Kv().Err.ErrorPos = 0;
    TSource src = MakeSource(text);
    int pos = 1;
    return std::unique_ptr<TNode>(ParseSource(src, pos, Start(start)));
}

} // namespace

TNode* ParseSource(const TSource& text, int& pos, TMetaNode* start)
{
    // Declarations may switch modules while they are parsed.
    TInterpreter& kv = Kv();
    Modl* saved = kv.CurrentModule;
    TNode* root;
    try {
        root = ParseText(text, pos, start);
    } catch (...) {
        kv.CurrentModule = saved;
        throw;
    }
    kv.CurrentModule = saved;
    if (!root) SetParseError(*text);
    return root;
}

bool ExecuteText(const std::string& text)
{
    if (text.empty()) return true;
    TInterpreter& kv = Kv();
    kv.Err.ErrorPos = 0;
    TSource src = MakeSource(text);
    int pos = 1;
    {
        // Whatever module the text switches to, the current one is current
        // again afterwards.
        TModuleScope scope(kv.CurrentModule);
        std::unique_ptr<TNode> root(ParseSource(src, pos, Start("KMainSyntax")));
        if (root && kv.Err.ErrorPos <= 0) {
            try {
                root->Execute();
            } catch (const EKivrelError&) {
                // the error state says what happened
            } catch (const std::exception& ex) {
                SetError(std::string(), 1, kErrFault);
                kv.Err.ErrorName = ex.what();
            }
        }
    }
    if (kv.Err.ErrorPos <= 0 && pos <= static_cast<int>(text.size())) SetError(text, pos, kErrLeftOver);
    if (kv.Err.ErrorPos <= 0) return true;
    const int code = kv.Err.ErrorCode;
    if (code >= kErrFirstStatus || code == kErrNormalEnd) return true;
    Cmd* onBreak = nullptr;
    if (code == kErrStop && FindCommand(kv.CurrentModule, "onBreak", onBreak)) return ExecuteText("onBreak");
    return false;
}

void DeclareText(const std::string& text)
{
    TInterpreter& kv = Kv();
    kv.Err.ErrorPos = 0;
    if (text.empty()) return;
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, Start("KDeclare")));
    if (kv.Err.ErrorPos > 0) {
        // A command whose declaration failed half way is forgotten.
        if (Cmd* c = kv.CommandBeingDeclared) {
            kv.CommandBeingDeclared = nullptr;
            c->Compiling = false;
            if (!c->Body) c->Deactivate();
        }
        // So is a subprogram; the declaring module becomes current again.
        if (Subprog* sp = kv.SubprogBeingDeclared) {
            kv.SubprogBeingDeclared = nullptr;
            sp->Compiling = false;
            if (kv.SubprogOuterModule) kv.CurrentModule = kv.SubprogOuterModule;
            if (kv.CurrentSubprog == sp) kv.CurrentSubprog = nullptr;
            kv.SubprogOuterModule = nullptr;
            if (!sp->Body) {
                try {
                    sp->Deactivate();
                } catch (const EKivrelError&) {
                }
            }
        }
        return;
    }
    if (pos <= static_cast<int>(text.size())) SetError(text, pos, kErrExpectedSemicolon);
}

namespace {

std::vector<TValueFamily>& ValueFamilies()
{
    static std::vector<TValueFamily> added;
    return added;
}

const TValueFamily* AddedFamilyOf(const TNode& root)
{
    for (const TValueFamily& f : ValueFamilies())
        if (f.is(root)) return &f;
    return nullptr;
}

// The families of values that the core builds.
bool CoreValueText(TNode& root, std::string& shown)
{
    if (dynamic_cast<TNumericNode*>(&root)) {
        shown = NumberToText(root.GetNumber());
    } else if (dynamic_cast<TStringNode*>(&root)) {
        root.GetString(shown);
    } else if (dynamic_cast<TBooleanNode*>(&root)) {
        shown = (root.GetBoolean() ? Kv().TrueItem : Kv().FalseItem)->Name();
    } else if (auto* e = dynamic_cast<TEVRightNode*>(&root)) {
        EnumItm* item = e->GetItem();
        shown = item ? item->Name() : std::string();
    } else if (auto* v = dynamic_cast<TEnumVarNode*>(&root)) {
        EnumItm* item = v->GetInitialItem();
        shown = item ? item->Name() : std::string();
    } else {
        return false;
    }
    return true;
}

// The text of a value that was read whole.
bool ShowValue(TNode& root, std::string& shown)
{
    try {
        if (const TValueFamily* f = AddedFamilyOf(root)) {
            f->show(root, shown);
            return true;
        }
        if (CoreValueText(root, shown)) return true;
        throw EAbstractError(); // a family without a text form
    } catch (const EKivrelError&) {
        return false;
    } catch (const std::exception& ex) {
        SetError(std::string(), 1, kErrFault);
        Kv().Err.ErrorName = ex.what();
        return false;
    }
}

} // namespace

void AddValueFamily(TValueFamily family)
{
    auto& list = ValueFamilies();
    for (const TValueFamily& f : list)
        if (f.is == family.is) return;
    list.push_back(family);
}

bool EvaluateValue(const std::string& text, std::string& shown)
{
    shown.clear();
    TInterpreter& kv = Kv();
    kv.Err.ErrorPos = 0;
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, Start("Calculate")));
    // An empty text is no value: the syntax error of the reading, with what
    // was expected. A text nested too deeply for the parser is that error
    // however else it might be read.
    if (text.empty() || (!root && LastParseRecord().tooDeep)) return false;
    const bool whole = pos > static_cast<int>(text.size());
    if (root && kv.Err.ErrorPos <= 0 && whole) return ShowValue(*root, shown);

    // Not a value read whole. What is reported is the error of the reading
    // that got furthest: the value reading's when it failed further in (or
    // read a value of an added family and left text over), else the error of
    // the text as a number expression (EvaluateText); a text that reads as a
    // number or a string expression is still shown as that.
    const bool valueFailed = !root || kv.Err.ErrorPos > 0 || AddedFamilyOf(*root);
    if (root && kv.Err.ErrorPos <= 0) SetError(text, pos, kErrLeftOver);
    root.reset();
    const TErrorState valueError = kv.Err;
    std::unique_ptr<TProcessRecord> valueRecord = std::move(kv.LastParse);
    kv.LastParse = std::make_unique<TProcessRecord>();

    const long double v = EvaluateText(text);
    if (kv.Err.ErrorPos <= 0) {
        shown = NumberToText(v);
        return true;
    }
    if (kv.Err.ErrorCode != kErrSyntax && kv.Err.ErrorCode != kErrLeftOver) return false;
    const int numericPos = kv.Err.ErrorPos;
    if (std::unique_ptr<TNode> s = ParseStringExpression(text); s && kv.Err.ErrorPos <= 0) return ShowValue(*s, shown);
    if (valueFailed && valueError.ErrorPos > numericPos) {
        kv.Err = valueError;
        kv.LastParse = std::move(valueRecord);
        return false;
    }
    EvaluateText(text); // the number expression's error
    return false;
}

int CompileDeclarationText(const std::string& text)
{
    TSource src = MakeSource(text);
    int pos = 1;
    std::unique_ptr<TNode> root(ParseSource(src, pos, Start("KDeclare")));
    if (Kv().Err.ErrorPos > 0) RaisePending();
    return pos;
}

long double EvaluateText(const std::string& text)
{
    if (text.empty()) return 0.0L;
    std::unique_ptr<TNode> root = ParseExpression(text, "KExpression");
    if (!root || Kv().Err.ErrorPos > 0) return 0.0L;
    try {
        return root->GetNumber();
    } catch (const EKivrelError&) {
        return 0.0L;
    }
}

std::unique_ptr<TNode> ParseNumberExpression(const std::string& text) { return ParseExpression(text, "KExpression"); }
std::unique_ptr<TNode> ParseStringExpression(const std::string& text) { return ParseExpression(text, "KSExpression"); }
std::unique_ptr<TNode> ParseBooleanExpression(const std::string& text) { return ParseExpression(text, "KBExpression"); }
std::unique_ptr<TNode> ParseNumberTarget(const std::string& text) { return ParseTarget(text, "KRLeft"); }
std::unique_ptr<TNode> ParseStringTarget(const std::string& text) { return ParseTarget(text, "KSLeft"); }
std::unique_ptr<TNode> ParseBooleanTarget(const std::string& text) { return ParseTarget(text, "KBLeft"); }

long double* ParseNumberTargetRef(const std::string& text)
{
    std::unique_ptr<TNode> n = ParseNumberTarget(text);
    if (!n) return nullptr;
    try {
        return static_cast<long double*>(n->GetRef());
    } catch (const EKivrelError&) {
        return nullptr;
    }
}

std::string* ParseStringTargetRef(const std::string& text)
{
    std::unique_ptr<TNode> n = ParseStringTarget(text);
    if (!n) return nullptr;
    try {
        return static_cast<std::string*>(n->GetRef());
    } catch (const EKivrelError&) {
        return nullptr;
    }
}

void AbortNestedParse(const std::string& text)
{
    SetParseError(text);
    throw ENestedParseAbort();
}

bool InSubprogramModule()
{
    return SubprogOfModule(Kv().CurrentModule) != nullptr;
}

std::string PendingErrorDetail()
{
    const TErrorState& e = Kv().Err;
    if (e.ErrorCode == kErrSyntax || e.ErrorCode == kErrParseFailed) {
        const TProcessRecord& rec = LastParseRecord();
        std::string s = rec.message;
        if (e.ErrorCode == kErrSyntax && !rec.expected.empty()) {
            s += "; expected ";
            for (size_t i = 0; i < rec.expected.size(); ++i) s += (i ? ", " : "") + rec.expected[i];
        }
        return s;
    }
    if (e.ErrorCode == kErrKeyword) {
        std::string s = "expected ";
        for (size_t i = 0; i < e.ExpectedWords.size(); ++i) s += (i ? ", " : "") + e.ExpectedWords[i];
        return s;
    }
    return e.ErrorName;
}

} // namespace kv
