/*
 * These expression and command nodes let the language read and change the command graph, the last
 * recorded mouse position and cell, and the screen size. A node evaluates its children when it
 * runs, fetches the graph anew through CommandGraph() and passes the values on, so the nodes hold
 * no graph pointer. Colours cross between language numbers and platform colours in two helpers.
 * The mouse and cell values live in a state part of the interpreter, while the form access and the
 * refresh flag are file-wide variables. The action table at the end ties grammar names to node
 * classes and fixes their child counts.
 */
#include "graphics/KNodes_GraphQuery.h"

#include <cmath>

#include "core/KContext.h"
#include "core/errors/KErrorCodes.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/objects/KEnum.h"
#include "core/texts/Utils_str.h"
#include "graphics/KNodes_Figure.h"
#include "graphics/KivrelGraph.h"
#include "platform/KPlatform.h"

namespace kv {

namespace {

// Holds the recorded mouse and cell values as interpreter state; Reset assigns a fresh
// TFormPointer, which sets every field back to 0.
struct TFormPointerState : TStatePart {
    TFormPointer Pointer;
    void Reset() override { Pointer = TFormPointer(); }
};

// True only while TGridRefreshCmd runs its refresh. It is file-wide, so TFormPointerState::Reset
// does not touch it.
bool gGridRefreshResets = false;
// Null until SetUserFormAccess installs an object, so it must be tested before each use.
TUserFormAccess* gFormAccess = nullptr;

// The exponent of an axis divides its labels by 10 to that power, which an
// 80-bit number must hold.
constexpr long double kMaxAxisExponent = 4900.0L;
constexpr long double kMaxAxisDecimals = 100.0L;

// The axis word of a child: 1 x, 2 y, 3 z.
int AxisOf(TNode* child) { return child->Param().value; }

// The object of index child n (1..object count).
TFigure& ObjectOf(TNode* child)
{
    TKivrelGraph& g = CommandGraph();
    // The bounds are inclusive. On an empty graph the range is 1 to 0, which no index meets, so
    // every index is then error 18 and Entry is not reached.
    const int n = ObjectIndex(child, 1, g.ObjectCount());
    return *g.GraphArea().Entry(n);
}

TColor LanguageColour(TNumericNode& node, long double v)
{
    // Rounding comes before the check, so that the number tested is the very one converted; under
    // the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const long double c = std::nearbyint(v);
    node.CheckColor(c);
    // The number goes through 64 bits because converting a floating value outside the 32-bit range
    // directly is undefined. Negative numbers, the named system colours, keep their sign.
    return ColorFromLanguage(static_cast<std::int32_t>(static_cast<std::int64_t>(c)));
}

long double ColourNumber(TColor c) { return static_cast<long double>(ColorToLanguage(c)); }

// ------------------------------------------------------ mouse, cell, screen --

class TDropNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const TFormPointer& p = FormPointer();
        // The grammar parameter picks the value: 1 and 2 are the world coordinates, 3 the hit
        // index.
        switch (param_.value) {
        case 1: return p.AxesMouseX;
        case 2: return p.AxesMouseY;
        case 3: return static_cast<long double>(p.AxesHitFigure);
        default: return 0.0L;
        }
    }
};

class TGridNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const TFormPointer& p = FormPointer();
        switch (param_.value) {
        case 1: return static_cast<long double>(p.SelectedCellColumn);
        case 2: return static_cast<long double>(p.SelectedCellRow);
        default: return 0.0L;
        }
    }
};

class TScrnWH : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        int w = 0, h = 0;
        Platform().ScreenSize(w, h);
        return param_.value == 1 ? w : param_.value == 2 ? h : 0;
    }
};

class TGridRefreshCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // Without an installed access or a visible form the command ends here, before the flag or
        // PumpMessages is changed.
        if (!gFormAccess || !gFormAccess->CurrentFormVisible()) return;
        TInterpreter& kv = Kv();
        // Its destructor undoes both settings on every way out, including an exception from the
        // refresh. The old PumpMessages value is copied before it is overwritten below, so a run
        // that already had it off keeps it off.
        struct TRestore {
            TInterpreter& kv;
            bool pump;
            ~TRestore()
            {
                gGridRefreshResets = false;
                kv.PumpMessages = pump;
            }
        } restore{kv, kv.PumpMessages};
        gGridRefreshResets = true;
        kv.PumpMessages = false;
        gFormAccess->RefreshCurrentForm();
    }
};

// ---------------------------------------------------------------- objects --

class TGrCountFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return static_cast<long double>(CommandGraph().ObjectCount()); }
};

// The index child is evaluated again for each read and each assignment, with the range check of
// ObjectOf both times.
class TGrNameFnc : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void GetString(std::string& out) override { out = ObjectOf(Child(0)).Name; }
    void SetValue(const std::string& v) override { ObjectOf(Child(0)).Name = v; }
};

class TGrTypeFnc : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override { out = ObjectOf(Child(0)).KindName(); }
};

class TGrXFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return ObjectOf(Child(0)).AnchorX(); }
};

class TGrYFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override { return ObjectOf(Child(0)).AnchorY(); }
};

// ---------------------------------------------------------------- colours --

// 1..4 the colours of plot styles 1..4 (assigning turns the style's colour
// cycle off), 5 grid surfaces, 6 solid surfaces (also the OpenGL view's
// front colour), 7 column surfaces, 8 the OpenGL view's back colour (assign
// only: it reads 0).
class TGetColorFnc : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override
    {
        const int k = ComponentIndex();
        return k > 0 ? ColourNumber(CommandGraph().GetColorByIndex(k)) : 0.0L;
    }
    void SetValue(long double v) override
    {
        // The colour is checked and converted first, so a refused number leaves the graph
        // unchanged.
        const TColor c = LanguageColour(*this, v);
        TKivrelGraph& g = CommandGraph();
        // Value 8 must be caught here, since ComponentIndex gives 0 for it and the other branch
        // would ignore the assignment.
        if (param_.value == 8) g.SetOpenGlBackColor(c);
        else if (const int k = ComponentIndex(); k > 0) g.SetColorByIndex(k, c);
    }

private:
    // The graph component's colour index: 1..4 the slots, 5 solid, 6 grid,
    // 7 column surfaces.
    int ComponentIndex() const
    {
        // The language and the graph number the two surface colours in opposite order: language 5
        // (grid) becomes 6, and language 6 (solid) becomes 5.
        switch (param_.value) {
        case 1: case 2: case 3: case 4: return param_.value;
        case 5: return 6;
        case 6: return 5;
        case 7: return 7;
        default: return 0;
        }
    }
};

// -------------------------------------------------------------------- axes --

// The grid mode as an item of the system enumeration GridMode.
class TAxesGrid : public TEVLeftNode {
public:
    TAxesGrid(const TSource& t, int pos, Enum* type) : TEVLeftNode(t, pos, nullptr, 0, TGrammarParam{}), type_(type) {}
    // The mode's numeric value serves as the item index, so the items of the enumeration must
    // stand in the same order as the values of TGridMode.
    EnumItm* GetItem() override { return type_->Item(static_cast<std::int32_t>(CommandGraph().GetScale_Grid())); }
    Enum* GetEnumType() override { return type_; }
    void SetItem(EnumItm* item) override
    {
        // A null item gives -1, and an index outside 0..gmFine is dropped, so the grid mode stays
        // as it was.
        const int k = item ? item->IndexIn(type_) : -1;
        if (k >= 0 && k <= static_cast<int>(TGridMode::gmFine)) CommandGraph().SetScale_Grid(static_cast<TGridMode>(k));
    }
    void GetString(std::string& out) override
    {
        EnumItm* it = GetItem();
        out = it ? it->Name() : std::string();
    }

private:
    Enum* type_;
};

TNode* AxesGridAction(const TSource& text, int& pos, TNode**, int n, const TGrammarParam& p)
{
    // The first line of the grammar parameter names the system enumeration. Each refusal returns
    // before the node is allocated.
    if (n != 0 || !p.lines || p.lines->empty()) return nullptr;
    Enum* t = SystemEnum((*p.lines)[0]);
    if (!t) return nullptr;
    return new TAxesGrid(text, pos - 1, t);
}

class TAxesStrNode : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void GetString(std::string& out) override { out = CommandGraph().GetAxisTitle(AxisOf(Child(0))); }
    void SetValue(const std::string& v) override
    {
        // Quote entities are decoded on assignment only; reading returns the graph's title without
        // further conversion.
        CommandGraph().SetAxisTitle(AxisOf(Child(0)), DecodeQuoteEntities(v));
    }
};

// The scale of the x or y axis as a word of the node's list: the first
// linear, the second logarithmic.
class TAxesLog : public TSLeftConst {
public:
    using TSLeftConst::TSLeftConst;
    void GetString(std::string& out) override
    {
        static const TStringArr empty;
        const bool log = CommandGraph().GetAxisLog(Axis());
        // Word numbers start at 1, so linear is 1 and logarithmic 2. A node without a word list
        // passes an empty one.
        out = KeyWordText(log ? 2 : 1, param_.lines ? *param_.lines : empty);
    }
    void SetValue(const std::string& v) override
    {
        // The base call must come first, because the next line uses the index of the assigned
        // word: index 1 gives false (linear), index 2 gives true (logarithmic).
        TSLeftConst::SetValue(v);
        CommandGraph().SetAxisLog(Axis(), index - 1 != 0);
    }

private:
    // Any axis word other than x counts as y, so the graph is asked for axis 1 or 2 only.
    int Axis() const { return AxisOf(Child(0)) == 1 ? 1 : 2; }
};

// Axis values by the property word: 1 lower bound, 2 upper bound, 3 the
// colour of all axes, 4 the exponent, 5 the decimals of the labels.
class TAxesFnc : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override
    {
        const int axis = AxisOf(Child(0));
        if (axis < 1 || axis > 3) return 0.0L;
        TKivrelGraph& g = CommandGraph();
        switch (Child(1)->Param().value) {
        // The graph numbers its bounds in pairs, lower before upper: x has 1 and 2, y 3 and 4, z 5
        // and 6.
        case 1: return g.GetBound(2 * axis - 1);
        case 2: return g.GetBound(2 * axis);
        // The colour is shared by the axes, so x, y and z read the same value.
        case 3: return ColourNumber(g.GetAxesColor());
        case 4: return static_cast<long double>(g.GetAxisExponent(axis));
        case 5: return static_cast<long double>(g.GetAxisLabelWidth(axis));
        default: return 0.0L;
        }
    }
    void SetValue(long double v) override
    {
        const int axis = AxisOf(Child(0));
        if (axis < 1 || axis > 3) return;
        TKivrelGraph& g = CommandGraph();
        switch (Child(1)->Param().value) {
        case 1: g.SetBound(2 * axis - 1, v); break;
        case 2: g.SetBound(2 * axis, v); break;
        case 3: g.SetAxesColor(LanguageColour(*this, v)); break;
        case 4:
            // The range is tested before rounding, and a value outside it changes neither the
            // exponent nor its automatic mode.
            CheckRange(v, -kMaxAxisExponent, kMaxAxisExponent);
            g.SetAxisExponent(axis, Round32(v));
            // A given exponent ends the automatic choice for this axis; TAxesCmd turns it on
            // again.
            g.SetAxisAutoExponent(axis, false);
            break;
        case 5:
            CheckRange(v, 0.0L, kMaxAxisDecimals);
            g.SetAxisLabelWidth(axis, Round32(v));
            break;
        default: break;
        }
    }
};

class TAxesCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override { CommandGraph().SetAxisAutoExponent(AxisOf(Child(0)), true); }
};

class TAxesDefaultNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TKivrelGraph& g = CommandGraph();
        // Black axes on a white graph, white axes on any other colour.
        g.SetAxesColor(g.GetColor() == clWhite ? clBlack : clWhite);
        g.SetAxisTitle(1, "X");
        g.SetAxisTitle(2, "Y");
        g.SetAxisTitle(3, "Z");
        // Each axis returns to an automatic exponent and a label width of 0. Bounds, grid mode and
        // logarithmic scales are not part of these defaults and stay as they are.
        for (int axis = 1; axis <= 3; ++axis) {
            g.SetAxisAutoExponent(axis, true);
            g.SetAxisLabelWidth(axis, 0);
        }
    }
};

} // namespace

TFormPointer& FormPointer() { return Kv().State<TFormPointerState>().Pointer; }

bool GridRefreshResets() { return gGridRefreshResets; }

// Replaces the earlier pointer without deleting it; the object must stay alive until another one
// or nullptr is installed.
void SetUserFormAccess(TUserFormAccess* access) { gFormAccess = access; }

TActionTable GraphQueryActions()
{
    // The nodes call Child(0) and Child(1) without checking, so the Exactly counts here must match
    // what each class uses. AxesGrid has an action of its own because its constructor needs the
    // enumeration looked up first.
    return {
        {"DropFnc", &NodeAtEnd<TDropNode, Exactly(0)>},
        {"GridFnc", &NodeAtEnd<TGridNode, Exactly(0)>},
        {"ScrnWH", &NodeAtEnd<TScrnWH, Exactly(0)>},
        {"GridRefreshCmd", &NodeAtEnd<TGridRefreshCmd, Exactly(0)>},
        {"GrCountFnc", &NodeAtEnd<TGrCountFnc, Exactly(0)>},
        {"GrNameFnc", &NodeAtEnd<TGrNameFnc, Exactly(1)>},
        {"GrTypeFnc", &NodeAtEnd<TGrTypeFnc, Exactly(1)>},
        {"GrXFnc", &NodeAtEnd<TGrXFnc, Exactly(1)>},
        {"GrYFnc", &NodeAtEnd<TGrYFnc, Exactly(1)>},
        {"GetColorFnc", &NodeAtEnd<TGetColorFnc, Exactly(0)>},
        {"AxesGrid", &AxesGridAction},
        {"AxesStr", &NodeAtEnd<TAxesStrNode, Exactly(1)>},
        {"AxesLog", &NodeAtEnd<TAxesLog, Exactly(1)>},
        {"AxesFnc", &NodeAtEnd<TAxesFnc, Exactly(2)>},
        {"AxesCmd", &NodeAtEnd<TAxesCmd, Exactly(1)>},
        {"AxesDefault", &NodeAtEnd<TAxesDefaultNode, Exactly(0)>},
    };
}

} // namespace kv
