/*
 * Implements the base behaviour of the syntax tree: nodes own their children, run statements and
 * deliver values, and report errors at their source position. Most value access goes through
 * GetRef, so a node class can supply an address and inherit reading and writing, or override the
 * getter itself. Methods a class does not support throw. Keyword nodes turn words into 1-based
 * list positions, either while the tree is built or when it runs. Statement sequences call
 * AfterStatement between steps, and waiting messages can leave an error that ends the run.
 */
#include "core/nodes/KNodes.h"

#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/texts/KColors.h"
#include "core/KContext.h"
#include "platform/KPlatform.h"

namespace kv {

// Returns a shared copy that outlives every node, so nodes need no parameter copy of their own.
// Lists are told apart by address, not content, so a list must stay alive and unchanged in place.
const TGrammarParam& InternParam(const TGrammarParam& p)
{
    static const std::array<TGrammarParam, 256> plain = [] {
        std::array<TGrammarParam, 256> a{};
        for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)].value = i;
        return a;
    }();
    if (!p.lines && p.value >= 0 && p.value < 256) return plain[static_cast<size_t>(p.value)];
    // Keyword lists and other numbers: one copy each, kept for the process.
    struct TKeyHash {
        size_t operator()(const std::pair<int, const TStringArr*>& k) const
        {
            return std::hash<const void*>()(k.second) ^ (static_cast<size_t>(k.first) * 0x9E3779B97F4A7C15u);
        }
    };
    // Allocated once and not destroyed, so references stay valid even during program exit.
    // Rehashing an unordered_map does not move its elements.
    static auto* others = new std::unordered_map<std::pair<int, const TStringArr*>, TGrammarParam, TKeyHash>();
    return others->try_emplace({p.value, p.lines}, p).first->second;
}

// Takes over the children: the array is copied, but the nodes in it now belong to this one. A null
// source becomes an empty text. The depth is one more than that of the deepest child, so children
// of depth 1 and 3 give 4.
TNode::TNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param)
    : source_(text ? text : MakeSource(std::string())), position_(pos), param_(InternParam(param))
{
    if (count > 0 && children) {
        children_.assign(children, children + count);
        for (TNode* c : children_)
            if (c && c->depth_ >= depth_) depth_ = c->depth_ + 1;
    }
}

namespace {

// The nodes waiting to be freed while a tree is freed: a tree of any height
// is freed by a loop, not by one native frame per level.
std::vector<TNode*>* gFreeing = nullptr;

} // namespace

// The outermost destructor owns the pending list and runs the loop; destructors started by that
// loop only add their children and return. Each child must have a single parent, or it would be
// deleted twice.
TNode::~TNode()
{
    if (children_.empty()) return;
    if (gFreeing) {
        for (TNode* c : children_)
            if (c) gFreeing->push_back(c);
        return;
    }
    std::vector<TNode*> pending;
    gFreeing = &pending;
    for (TNode* c : children_)
        if (c) pending.push_back(c);
    while (!pending.empty()) {
        TNode* n = pending.back();
        pending.pop_back();
        delete n; // its children join the pending ones
    }
    gFreeing = nullptr;
}

// Hands ownership to the caller. The slot stays in place as null, so the other children keep their
// indexes and loops over children must skip nulls. The index is not checked.
TNode* TNode::ReleaseChild(int i)
{
    TNode* c = children_[i];
    children_[i] = nullptr;
    return c;
}

void TNode::Execute() { throw EAbstractError(); }
long double TNode::GetNumber() { throw EAbstractError(); }
void TNode::GetString(std::string&) { throw EAbstractError(); }
bool TNode::GetBoolean() { throw EAbstractError(); }
void* TNode::GetRef() { RaiseError(Text(), position_, kErrNoAddress); }

// ---- families

long double TNumericNode::GetNumber() { return *static_cast<long double*>(GetRef()); }


void TNumericNode::CheckRange(long double value, long double low, long double high)
{
    // Written as a negated test so that a NaN, which fails each comparison, is rejected too.
    if (!(low <= value && value <= high)) RaiseRangeError(Text(), position_ + 1, value, low, high);
}

void TNumericNode::CheckColor(long double c)
{
    if (c < 0.0L) {
        // The lower bound is tested before the cast, because converting a value outside the
        // integer type's range is undefined. A NaN does not enter this branch and is refused by
        // CheckRange.
        if (!(c >= -2147483648.0L) || !IsNamedSystemColor(static_cast<int64_t>(c)))
            RaiseError(Text(), position_ + 1, kErrColour);
        return;
    }
    CheckRange(c, 0.0L, 16777215.0L);
}

// Rounds before checking, so 16777215.4 is accepted as 16777215 and -0.4 as 0.
int32_t TNumericNode::GetColor()
{
    long double c = std::nearbyint(GetNumber()); // the default rounding: ties to even
    CheckColor(c);
    return static_cast<int32_t>(static_cast<int64_t>(c));
}

// GetRef must point to a long double here, the same one GetNumber reads; the cast cannot verify
// that.
void TRLeftNode::SetValue(long double v) { *static_cast<long double*>(GetRef()) = v; }

void TStringNode::GetString(std::string& out) { out = *static_cast<std::string*>(GetRef()); }

void TSLeftNode::SetValue(const std::string& v) { *static_cast<std::string*>(GetRef()) = v; }

void TSLeftConst::SetValue(const std::string& v)
{
    // A fixed index wins and the text is ignored. Otherwise an unknown word raises an error and
    // index keeps its old value.
    if (fixedIndex > 0) {
        index = fixedIndex;
        return;
    }
    static const TStringArr empty;
    index = KeyWordIndex(Text(), position_, v, param_.lines ? *param_.lines : empty);
}

void TSequenceNode::Execute()
{
    TInterpreter& kv = Kv();
    // An exception from a statement leaves the loop at once, skipping AfterStatement and the
    // remaining statements.
    for (TNode* c : children_) {
        if (!c) continue;
        c->Execute();
        AfterStatement(kv);
    }
}

void TSequence1Node::Execute()
{
    TInterpreter& kv = Kv();
    if (TNode* c = children_[0]) {
        c->Execute();
        AfterStatement(kv);
    }
}

void ProcessWaitingMessages()
{
    TInterpreter& kv = Kv();
    // The old flag is restored rather than cleared, on the exception path as well, so a nested
    // call does not end the outer call's pumping state.
    const bool saved = kv.InMessagePump;
    kv.InMessagePump = true;
    try {
        Platform().ProcessMessages();
    } catch (...) {
        kv.InMessagePump = saved;
        throw;
    }
    kv.InMessagePump = saved;
    if (kv.Err.ErrorPos > 0) {
        // Errors that handlers left behind are dropped; stop and quit end the run.
        if (kv.Err.ErrorCode == kErrStop || kv.Err.ErrorCode >= kErrQuit) RaisePending();
        kv.Err.ErrorPos = 0;
    }
}

void TTabNode::FillTable(Tabl&) { throw EAbstractError(); }
void TArrayNode::FillArray(Arrr&) { throw EAbstractError(); }
void TArrArithm::GetMatrix(::TArrRec&) { throw EAbstractError(); }
uint32_t TBitsArithm::GetBits() { throw EAbstractError(); }

long double TKeyWord::GetNumber()
{
    // A positive index was settled when the node was built. Otherwise the child is evaluated on
    // each call and the result is not stored, since its text may change between calls.
    if (index > 0) return index;
    static const TStringArr empty;
    std::string word;
    children_.at(0)->GetString(word);
    return KeyWordIndex(Text(), position_, word, param_.lines ? *param_.lines : empty);
}

// ---- helpers

long double GetNumberInRange(TNode* node, long double low, long double high)
{
    // The node is evaluated once and that same value is checked and returned, so side effects do
    // not repeat.
    long double v = node->GetNumber();
    if (!(low <= v && v <= high)) RaiseRangeError(node->Text(), node->Position() + 1, v, low, high);
    return v;
}

void RaiseOutOfRange(const TNode& node, long double v, long double low, long double high)
{
    RaiseRangeError(node.Text(), node.Position() + 1, v, low, high);
}

long double GetNumberBetween(TNode* node, long double a, long double b)
{
    // The bounds may come in either order: 5 and 1 accept the range 1..5.
    return a <= b ? GetNumberInRange(node, a, b) : GetNumberInRange(node, b, a);
}

void CheckStringGrowth(uint64_t have, uint64_t add, const std::string& source, int pos)
{
    if (!StringGrowthAllowed(have, add)) RaiseError(source, pos, kErrStringTooLong);
}

// Compares exactly, including case, and returns the 1-based position of the first match, leaving 0
// free to mean "not known yet".
int KeyWordIndex(const std::string& source, int pos, const std::string& word, const TStringArr& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == word) return static_cast<int>(i) + 1;
    std::vector<std::string> quoted;
    quoted.reserve(list.size());
    for (const auto& w : list) quoted.push_back("\"" + w + "\"");
    // The expected words must be set before the error is raised, because RaiseError does not
    // return.
    SetExpectedWords(quoted);
    RaiseError(source, pos, kErrKeyword);
}

std::string KeyWordText(int i, const TStringArr& list)
{
    // The reverse of KeyWordIndex; 0 and other positions outside the list give an empty text.
    if (i < 1 || i > static_cast<int>(list.size())) return std::string();
    return list[i - 1];
}

TNode* NodeAction(const TSource& text, int& pos, TNode** children, int count, const TGrammarParam& param)
{
    return new TNode(text, pos, children, count, param);
}

TNode* KeyWordAction(const TSource& text, int& pos, TNode** children, int count, const TGrammarParam& param)
{
    int index = 0;
    if (count > 0) {
        // A literal word is looked up now, so a wrong one fails while the tree is built. Any other
        // child leaves index at 0, and TKeyWord::GetNumber looks the word up at run time.
        if (auto* s = dynamic_cast<TStrNode*>(children[0])) {
            static const TStringArr empty;
            index = KeyWordIndex(text ? *text : std::string(), pos, s->value,
                                 param.lines ? *param.lines : empty);
        }
    }
    auto* k = new TKeyWord(text, pos, children, count, param);
    k->index = index;
    return k;
}

TActionTable NodeModelActions()
{
    return {
        {"Node", &NodeAction},
        {"KeyWord", &KeyWordAction},
    };
}

} // namespace kv
