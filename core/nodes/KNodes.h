#pragma once
// Program nodes: the tree that a parse builds and a run evaluates. Every node
// class derives from TNode; families fix which operations a node offers.
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/KContext.h"
#include "core/KSubsystem.h"
#include "core/errors/KErrors.h"
#include "core/objects/KValueKind.h"
#include "core/parse/ParsMain.h"

// The dense matrix of the numerical mathematics (numerics/Matrix.h).
struct TArrRec;

namespace kv {

class Tabl;
class Arrr;

// The children of a node: up to two held in the node itself, more in a
// block of their own (most nodes have one or two, and a parse makes many
// nodes). Set once, when the node is built.
class TChildList {
public:
    TChildList() = default;
    ~TChildList()
    {
        if (data_ != inline_) delete[] data_;
    }
    TChildList(const TChildList&) = delete;
    TChildList& operator=(const TChildList&) = delete;
    void assign(TNode* const* first, TNode* const* last)
    {
        const size_t n = static_cast<size_t>(last - first);
        if (n > kInline) data_ = new TNode*[n];
        for (size_t i = 0; i < n; ++i) data_[i] = first[i];
        count_ = static_cast<uint32_t>(n);
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    TNode*& operator[](size_t i) { return data_[i]; }
    TNode* operator[](size_t i) const { return data_[i]; }
    TNode*& at(size_t i)
    {
        if (i >= count_) throw std::out_of_range("node child");
        return data_[i];
    }
    TNode** begin() { return data_; }
    TNode** end() { return data_ + count_; }
    TNode* const* begin() const { return data_; }
    TNode* const* end() const { return data_ + count_; }
private:
    static constexpr size_t kInline = 2;
    TNode** data_ = inline_;
    uint32_t count_ = 0;
    TNode* inline_[kInline] = {};
};

class TNode {
public:
    // The one constructor of every node class, arguments in the order of a
    // grammar action's. The child references are copied; the node owns them.
    TNode(const TSource& text, int pos, TNode** children, int count, const TGrammarParam& param);
    virtual ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    virtual void Execute();
    virtual long double GetNumber();
    virtual void GetString(std::string& out);
    virtual bool GetBoolean();
    // Address of the value the node stands for; error 121 when it has none.
    virtual void* GetRef();

    int Count() const { return static_cast<int>(children_.size()); }
    TNode* Child(int i) const { return children_[i]; }
    // How many levels of native recursion evaluating the node takes: 1 for
    // a node without children, one more than its deepest child for most
    // nodes. Long flat chains of one operator (1+1+...+1) make tall trees;
    // the nodes of such chains evaluate them by a loop and count only their
    // operands' depths. The parser refuses a node deeper than it allows
    // nesting to be.
    int Depth() const { return depth_; }
    // Takes child i out of the node (the caller owns it afterwards).
    TNode* ReleaseChild(int i);
    const std::string& Text() const { return *source_; }
    const TSource& Source() const { return source_; }
    int Position() const { return position_; }
    const TGrammarParam& Param() const { return param_; }

    std::string StringValue() { std::string s; GetString(s); return s; }

protected:
    TChildList children_;
    TSource source_;
    int position_;
    int depth_ = 1;
    // The grammar parameters are few (those of the grammar's action nodes
    // and plain numbers): each node refers to one shared copy.
    const TGrammarParam& param_;
};

// The shared copy of a grammar parameter that nodes refer to; it lives as
// long as the process.
const TGrammarParam& InternParam(const TGrammarParam& p);

// A node of a chain of one family (the arithmetic operators, the
// connectives, string concatenation): the number of its family's nodes down
// the first operands (1 when the first operand is of another family), and
// the depth that such a node has. From kChainLoopLength nodes on, a chain
// evaluates its operands by a loop.
constexpr int kChainLoopLength = 256;
template <class Family>
void ChainShape(TNode& node, int& chain, int& depth)
{
    auto* first = node.Count() > 0 ? dynamic_cast<Family*>(node.Child(0)) : nullptr;
    if (!first) return;
    chain = first->ChainLength() + 1;
    depth = first->Depth();
    for (int i = 1; i < node.Count(); ++i)
        if (TNode* c = node.Child(i); c && c->Depth() >= depth) depth = c->Depth() + 1;
}

// An array element whose position can be taken once and used later (a
// by-reference argument keeps the element that its indices gave at the
// call): the position for the indices' present values, and the address of
// the element at such a position (checked against the array again).
class TFixableElement {
public:
    virtual ~TFixableElement() = default;
    virtual int64_t FlatIndexNow() = 0;
    virtual void* RefAt(int64_t flatIndex) = 0;
};

// ---- families

class TNumericNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
    // Error 18 (details low, high, value) unless low <= value <= high.
    void CheckRange(long double value, long double low, long double high);
    // A negative colour must be a named system colour (else 135); others must
    // lie in 0..16777215 (else 18).
    void CheckColor(long double c);
    // GetNumber rounded (ties to even), checked with CheckColor.
    int32_t GetColor();
};

class TRLeftNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    virtual void SetValue(long double v);
};

class TStringNode : public TNode {
public:
    using TNode::TNode;
    void GetString(std::string& out) override;
};

class TSLeftNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    virtual void SetValue(const std::string& v);
    // SetValue for a value that is no longer needed: it may be moved.
    virtual void TakeValue(std::string&& v) { SetValue(v); }
};

// A string target whose value is an index into the node's keyword list.
class TSLeftConst : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void SetValue(const std::string& v) override;
    int fixedIndex = 0; // > 0 when known at parse time
    int index = 0;
};

void ProcessWaitingMessages(); // described below

class TCommandNode : public TNode {
public:
    using TNode::TNode;
};

class TSequenceNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
    // After each statement: a pending error raises, and with message
    // processing on the waiting messages are processed.
    static void AfterStatement(TInterpreter& kv)
    {
        if (__builtin_expect(kv.Err.ErrorPos > 0, 0)) RaisePending();
        if (__builtin_expect(kv.PumpMessages, 0)) ProcessWaitingMessages();
    }
};

// A list of one statement.
class TSequence1Node final : public TSequenceNode {
public:
    using TSequenceNode::TSequenceNode;
    void Execute() override;
};

// The statement of a list of one statement (nullptr for any other node): a
// node that runs it itself calls TSequenceNode::AfterStatement after it, as
// the list would.
inline TNode* SingleStatement(TNode* n)
{
    return n && typeid(*n) == typeid(TSequence1Node) ? n->Child(0) : nullptr;
}

// Runs s (a statement list, or the statement that SingleStatement gave for
// it, then) as the list would run.
[[gnu::always_inline]] inline void RunStatements(TNode* list, TNode* single)
{
    if (single) {
        single->Execute();
        TSequenceNode::AfterStatement(Kv());
    } else {
        list->Execute();
    }
}

class TTabNode : public TNode {
public:
    using TNode::TNode;
    virtual void FillTable(Tabl& t);
};

class TArrayNode : public TNode {
public:
    using TNode::TNode;
    virtual void FillArray(Arrr& a);
    int arrayKind = kArrayKindNotFixed; // the TArrayKind of the elements when the node fixes it
};

class TArrArithm : public TNode {
public:
    using TNode::TNode;
    virtual void GetMatrix(::TArrRec& m);
};

class TBitsArithm : public TNode {
public:
    using TNode::TNode;
    virtual uint32_t GetBits();
};

// A number constant built by the number lexer.
class TNmbNode : public TNode {
public:
    TNmbNode(const TSource& text, int pos, long double v, const TGrammarParam& param = {})
        : TNode(text, pos, nullptr, 0, param), value(v)
    {
        // (Beyond the range of doubles the conversion would overflow.)
        constexpr long double kDoubleMax = std::numeric_limits<double>::max();
        if (v >= -kDoubleMax && v <= kDoubleMax && static_cast<long double>(static_cast<double>(v)) == v)
            shortValue = static_cast<double>(v);
    }
    long double GetNumber() override { return value; }
    // The value; read as a double when that holds it exactly (a shorter
    // load of the floating-point unit than the 80-bit one).
    long double Value() const
    {
        uint64_t bits;
        std::memcpy(&bits, &shortValue, 8);
        return bits != kNotShort ? static_cast<long double>(shortValue) : value;
    }
private:
    // The pattern of a NaN that no number's conversion gives: not held exactly.
    static constexpr uint64_t kNotShort = 0x7FF8DEADBEEF0001u;
    double shortValue = std::bit_cast<double>(kNotShort);
public:
    const long double value;
};

// A string constant built by the name and string lexers.
class TStrNode : public TNode {
public:
    TStrNode(const TSource& text, int pos, std::string s, const TGrammarParam& param = {})
        : TNode(text, pos, nullptr, 0, param), value(std::move(s)) {}
    void GetString(std::string& out) override { out = value; }
    std::string value;
};

// The passive head node of a module block.
class TModuleNode : public TNode {
public:
    using TNode::TNode;
};

// A keyword chosen from the node's keyword list; GetNumber is its 1-based index.
class TKeyWord : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
    int index = 0;
};

// ---- range and keyword helpers

// node->GetNumber() when low <= value <= high (NaN fails), else error 18 at
// the node's position + 1 with the range and the value as details.
long double GetNumberInRange(TNode* node, long double low, long double high);
// The error of GetNumberInRange for the value v of node.
[[noreturn]] void RaiseOutOfRange(const TNode& node, long double v, long double low, long double high);
long double GetNumberBetween(TNode* node, long double a, long double b);

// The longest string: lengths and positions of strings are 32-bit numbers
// (also in the module stream), so a string holds at most 2^31 - 1 bytes.
constexpr uint64_t kMaxStringLength = 2147483647u;
// Whether a string of have bytes may grow by add bytes (limit: the longest
// string allowed).
constexpr bool StringGrowthAllowed(uint64_t have, uint64_t add, uint64_t limit = kMaxStringLength)
{
    return have <= limit && add <= limit - have;
}
// Error 70 ("Too long string") at (source, pos) unless a string of have
// bytes may grow by add bytes; called before the string grows.
void CheckStringGrowth(uint64_t have, uint64_t add, const std::string& source, int pos);

// 1-based index of word in list; error 253 at (source, pos) with every entry
// in double quotes as the expected words when it is not there.
int KeyWordIndex(const std::string& source, int pos, const std::string& word, const TStringArr& list);
std::string KeyWordText(int i, const TStringArr& list);

// Lets the GUI process the window messages that are waiting (InMessagePump
// is set meanwhile). Errors that handlers leave behind are dropped; a stop
// or a quit is raised.
void ProcessWaitingMessages();

// The grammar actions of this unit: "Node" (a passive node of its children)
// and "KeyWord".
TNode* NodeAction(const TSource& text, int& pos, TNode** children, int count, const TGrammarParam& param);
TNode* KeyWordAction(const TSource& text, int& pos, TNode** children, int count, const TGrammarParam& param);

// The grammar actions of this unit.
TActionTable NodeModelActions();

} // namespace kv
