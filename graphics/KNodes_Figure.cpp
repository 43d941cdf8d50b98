/*
 * Turns parsed statements about figures, graph settings, colour tables and the zoom history into
 * calls on the graph. FigureActions maps action names to factories; a factory builds a node from
 * the parsed children, and the node does its work later, when it is executed, read or assigned. In
 * many nodes param_.value selects the form of the statement, and with it how many children are
 * read and what they mean. The nodes share helpers that evaluate arguments and object ranges. They
 * ask CommandGraph for the graph when they run, so they hold no pointer to it between runs.
 */
#include "graphics/KNodes_Figure.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/KContext.h"
#include "core/errors/KErrorCodes.h"
#include "core/files/Utils_file.h"
#include "core/nodes/KNodeFactory.h"
#include "core/objects/KMdObjs.h"
#include "core/texts/Utils_str.h"
#include "graphics/KivrelGraph.h"

namespace kv {

// ------------------------------------------------------------------ helpers --

long double ModeValue(TNode* child)
{
    // The grammar's words are passive nodes of the base class.
    if (typeid(*child) == typeid(TNode)) return static_cast<long double>(child->Param().value);
    return child->GetNumber();
}

int ObjectIndex(TNode* child, int low, int high)
{
    // The limits are whole numbers, so rounding a value that lies within them cannot carry it
    // outside: 4.6 in 1..5 gives 5.
    return Round32(GetNumberInRange(child, static_cast<long double>(low), static_cast<long double>(high)));
}

namespace {

int RoundedMode(TNode* child) { return Round32(ModeValue(child)); }

// Runs a drawing that may read a picture file: the loader's failure is
// error 154 with its message, at the statement.
template <class F> void Drawing(const TNode& node, F&& draw)
{
    try {
        draw();
    } catch (const EKivrelError&) {
        throw;
    } catch (const std::exception& e) {
        Kv().Err.ErrorName = e.what();
        RaiseError(node.Text(), node.Position(), kErrFault);
    }
}

// Children first..first+count-1 evaluated in order.
std::vector<long double> Values(const TNode& node, int first, int count)
{
    // The result has exactly count elements, so callers may index all of them without a test.
    // Children that are absent count as 0: a turned line with four children would get centre (0,
    // 0) and angle 0.
    std::vector<long double> v;
    v.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = first; i < first + count && i < node.Count(); ++i) v.push_back(node.Child(i)->GetNumber());
    v.resize(static_cast<std::size_t>(std::max(0, count)), 0.0L);
    return v;
}

// The index range of a list command: n alone, a and b, or (all) 1 to the
// object count. False when the whole list was asked for and it is empty.
struct TIndexRange {
    int from = 1, to = 0;
};

// The argument first is the child where the range begins. Form 1 uses one child and form 2 uses
// two, so callers with further arguments must start reading after these.
TIndexRange ReadRange(const TNode& node, int form, int first = 0)
{
    TKivrelGraph& g = CommandGraph();
    const int count = g.ObjectCount();
    TIndexRange r;
    if (form == 1) {
        r.from = r.to = ObjectIndex(node.Child(first), 1, count);
    } else if (form == 2) {
        r.from = ObjectIndex(node.Child(first), 1, count);
        // The second index is checked against the first, so a range cannot run backwards: after a
        // = 3 the second must be at least 3.
        r.to = ObjectIndex(node.Child(first + 1), r.from, count);
    } else {
        // An empty object list gives 1..0, over which a loop does nothing.
        r.from = 1;
        r.to = count;
    }
    return r;
}

constexpr long double kDegreesPerRadian = 180.0L / 3.14159265358979323846264338327950288L;

// ------------------------------------------------------------------ figures --

class TGrLineNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        if (param_.value == 2) {
            const auto v = Values(*this, 0, 7);
            // The statement ends with the centre and the angle, but the graph takes the angle
            // before the centre, hence v[6] ahead of v[4] and v[5].
            CommandGraph().AddRotatedLine(v[0], v[1], v[2], v[3], v[6], v[4], v[5]);
        } else {
            const auto v = Values(*this, 0, 4);
            CommandGraph().AddLine(v[0], v[1], v[2], v[3]);
        }
    }
};

class TGrArrowNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const auto v = Values(*this, 0, 4);
        CommandGraph().AddArrow(v[0], v[1], v[2], v[3]);
    }
};

class TGrFillNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const auto v = Values(*this, 0, 2);
        CommandGraph().AddFloodFill(v[0], v[1]);
    }
};

class TGrEllipseNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TKivrelGraph& g = CommandGraph();
        switch (param_.value) {
        case 2: {
            const auto v = Values(*this, 0, 3);
            // The statement gives a radius, while the graph takes width and height: radius 3
            // becomes 6 by 6.
            g.AddEllipse(v[0], v[1], 2.0L * v[2], 2.0L * v[2]);
            break;
        }
        case 3: {
            const auto v = Values(*this, 0, 7);
            // The angle is converted to degrees for this call, so pi / 2 is passed as 90.
            g.AddRotatedEllipse(v[0], v[1], v[2], v[3], v[6] * kDegreesPerRadian, v[4], v[5]);
            break;
        }
        case 4: {
            const auto v = Values(*this, 0, 6);
            // The radius is doubled to a diameter, as above. The last three values are passed on
            // in the order of the statement.
            g.AddRotatedCircle(v[0], v[1], 2.0L * v[2], v[3], v[4], v[5]);
            break;
        }
        default: {
            const auto v = Values(*this, 0, 4);
            g.AddEllipse(v[0], v[1], v[2], v[3]);
        }
        }
    }
};

class TGrRectangleNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        if (param_.value == 2) {
            const auto v = Values(*this, 0, 7);
            // The angle moves ahead of the centre here too, as for the turned line.
            CommandGraph().AddRotatedRectangle(v[0], v[1], v[2], v[3], v[6], v[4], v[5]);
        } else {
            const auto v = Values(*this, 0, 4);
            CommandGraph().AddRectangle(v[0], v[1], v[2], v[3]);
        }
    }
};

class TGrRoundRectNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // For other parameter values nothing is drawn and the arguments are not evaluated.
        if (param_.value != 1) return;
        const auto v = Values(*this, 0, 6);
        CommandGraph().AddRoundRect(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
};

// Polygons and polylines: point children (each with the children x and y),
// then, for parameter 2, the centre and the angle of the turn.
class TGrPolygonNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const bool turned = param_.value == 2;
        // The last three children of a turned figure are not points. The loop below relies on the
        // check made by the Polygon factory, which refuses a point that does not have exactly two
        // children.
        const int points = std::max(0, Count() - (turned ? 3 : 0));
        std::vector<long double> xs, ys;
        xs.reserve(static_cast<std::size_t>(points));
        ys.reserve(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            TNode* p = Child(i);
            xs.push_back(p->Child(0)->GetNumber());
            ys.push_back(p->Child(1)->GetNumber());
        }
        TKivrelGraph& g = CommandGraph();
        const auto n = static_cast<std::int32_t>(points);
        if (turned) {
            // Evaluated after the points, so side effects in the arguments happen in the order of
            // the statement. It holds centre x, centre y and angle, and Add picks them by these
            // positions.
            const auto t = Values(*this, points, 3);
            Add(g, xs.data(), ys.data(), n, &t);
        } else {
            Add(g, xs.data(), ys.data(), n, nullptr);
        }
    }

protected:
    // The one step in which polygon and polyline differ. Execute collects the points for both, and
    // turn is null for a figure that is not turned.
    virtual void Add(TKivrelGraph& g, const long double* xs, const long double* ys, std::int32_t n,
                     const std::vector<long double>* turn)
    {
        if (turn) g.AddRotatedPolygon(xs, ys, n, (*turn)[2], (*turn)[0], (*turn)[1]);
        else g.AddPolygon(xs, ys, n);
    }
};

class TGrPolyLineNode : public TGrPolygonNode {
public:
    using TGrPolygonNode::TGrPolygonNode;

protected:
    // Replaces just the graph call; reading the points and the turn stays with the base class.
    void Add(TKivrelGraph& g, const long double* xs, const long double* ys, std::int32_t n,
             const std::vector<long double>* turn) override
    {
        if (turn) g.AddRotatedPolyLine(xs, ys, n, (*turn)[2], (*turn)[0], (*turn)[1]);
        else g.AddPolyLine(xs, ys, n);
    }
};

// Arcs, chords and pies (parameters 1, 2, 3) and the same turned (4, 5, 6):
// of the ellipse of width |w| and height |h|, from the smaller angle to the
// larger.
class TGrArcNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const int p = param_.value;
        const bool turned = p >= 4 && p <= 6;
        // The first six values are position, size and the two angles. Turned forms add the centre
        // in v[6] and v[7] and the angle of the turn in v[8].
        const auto v = Values(*this, 0, turned ? 9 : 6);
        // Signs of the sizes and the order of the angles carry no meaning: width -4 acts as 4, and
        // the angles 270 and 90 give the arc from 90 to 270.
        const long double w = std::fabs(v[2]), h = std::fabs(v[3]);
        const long double a = std::min(v[4], v[5]), b = std::max(v[4], v[5]);
        TKivrelGraph& g = CommandGraph();
        switch (p) {
        case 1: g.AddArc(v[0], v[1], w, h, a, b); break;
        case 2: g.AddChord(v[0], v[1], w, h, a, b); break;
        case 3: g.AddPie(v[0], v[1], w, h, a, b); break;
        case 4: g.AddRotatedArc(v[0], v[1], w, h, a, b, v[8], v[6], v[7]); break;
        case 5: g.AddRotatedChord(v[0], v[1], w, h, a, b, v[8], v[6], v[7]); break;
        case 6: g.AddRotatedPie(v[0], v[1], w, h, a, b, v[8], v[6], v[7]); break;
        default: break;
        }
    }
};

// A picture file in the rectangle of two corners; the transparent colour of
// the other form is kept as given, in the platform's order (0: none).
class TGrPicNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        std::string file = Child(0)->StringValue();
        const auto v = Values(*this, 1, 4);
        TColor transparent = 0;
        // The other form reads a sixth child, so it must be built with one; the factory's minimum
        // of five covers form 1.
        if (param_.value != 1)
            transparent = static_cast<TColor>(Round32(GetNumberInRange(Child(5), 0.0L, 16777215.0L)));
        AbsolutePath(file);
        // The path and the numbers are worked out before this call, so the wrapper has just the
        // drawing itself to watch.
        Drawing(*this, [&] { CommandGraph().AddPicture(file, transparent, v[0], v[1], v[2], v[3]); });
    }
};

class TGrTextNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // Quote entities are decoded here, before the text is handed over, for plain and turned
        // text alike.
        const std::string text = DecodeQuoteEntities(Child(0)->StringValue());
        if (param_.value == 1) {
            const auto v = Values(*this, 1, 2);
            CommandGraph().AddText(text, v[0], v[1]);
        } else {
            const auto v = Values(*this, 1, 5);
            CommandGraph().AddRotatedText(text, v[0], v[1], v[2], v[3], v[4]);
        }
    }
};

// -------------------------------------------------------- object list edits --

class TGrDeleteNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const TIndexRange r = ReadRange(*this, param_.value == 1 ? 1 : 2);
        TKivrelGraph& g = CommandGraph();
        // Deletes at the same index each time, because the objects behind a deleted one move down
        // by one. For 3 to 5 it deletes number 3 three times; counting the index up would skip
        // objects.
        for (int k = r.from; k <= r.to; ++k) g.DeleteFigure(r.from);
    }
};

class TGrHideNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // The parameter goes to ReadRange unchanged: 1 is a single object, 2 a range, and any
        // other value the whole list.
        const TIndexRange r = ReadRange(*this, param_.value);
        CommandGraph().HideFigures(r.from, r.to);
    }
};

class TGrShowNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const TIndexRange r = ReadRange(*this, param_.value);
        CommandGraph().ShowFigures(r.from, r.to);
    }
};

class TGrMoveNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // The form is also the number of index children, so the shift in x and y starts at child
        // number form. For a range the indices are children 0 and 1 and the shift is in 2 and 3.
        const int form = param_.value == 2 ? 2 : 1;
        const TIndexRange r = ReadRange(*this, form);
        const auto d = Values(*this, form, 2);
        CommandGraph().MoveFigures(r.from, r.to, d[0], d[1]);
    }
};

class TGrUpdateNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // Redrawing may fail on a stored picture, so it is wrapped like the first drawing of one.
        Drawing(*this, [] { CommandGraph().Redraw(); });
    }
};

class TGrClearCnvNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override { CommandGraph().GraphArea().ForgetDrawnFigures(); }
};

// Draws the visible figures of the range once more, directly, each with its
// own settings. Plot objects in the range have no figure settings and are
// skipped. A copy of each figure is drawn, so that the stored figure keeps
// its own projection.
class TGrCopyTCNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TKivrelGraph& g = CommandGraph();
        TGraphArea& area = g.GraphArea();
        const bool stored = g.GetStoreFigures();
        // The range is read before storing is switched off, so a wrong index raises its error
        // while the graph's settings are still untouched.
        const TIndexRange r = ReadRange(*this, param_.value);
        g.SetStoreFigures(false);
        const TCanvasSettings settings = area.CurrentFigureStyle;
        // Puts the figure style and the storing switch back however the method is left, also when
        // a drawing throws. It refers to settings, which is declared earlier and therefore
        // outlives it.
        struct TRestore {
            TKivrelGraph& g;
            TGraphArea& area;
            const TCanvasSettings& settings;
            bool stored;
            ~TRestore()
            {
                area.CurrentFigureStyle = settings;
                g.SetStoreFigures(stored);
            }
        } restore{g, area, settings, stored};
        for (int i = r.from; i <= r.to; ++i) {
            // The cast gives null for an entry that is not a TGFig, and the test below then skips
            // it together with hidden figures.
            auto* f = dynamic_cast<TGFig*>(area.Entry(i));
            if (!f || !f->Visible) continue;
            std::unique_ptr<TGObject> copy = f->Clone();
            auto* c = dynamic_cast<TGFig*>(copy.get());
            if (!c) continue;
            area.CurrentFigureStyle = f->Settings;
            Drawing(*this, [&] { area.DrawFigureNow(*c); });
        }
    }
};

// Replaces objects a to b by what the statement adds (the last child).
class TGrReplaceCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const TIndexRange r = ReadRange(*this, param_.value == 1 ? 1 : 2);
        TKivrelGraph& g = CommandGraph();
        g.BeginReplaceFigures(r.from, r.to);
        // Ending the replacement in a destructor makes sure that an error in the nested statement
        // does not leave the graph in the middle of it.
        struct TEnd {
            TKivrelGraph& g;
            ~TEnd() { g.EndReplaceFigures(); }
        } end{g};
        // One or two index children come before the nested statement, so taking the last child
        // serves both forms.
        Child(Count() - 1)->Execute();
    }
};

// ----------------------------------------------------------------- settings --

class TContextNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    // Mode 1 switches the storing of figures off; any other value switches it on.
    void Execute() override { CommandGraph().SetStoreFigures(RoundedMode(Child(0)) != 1); }
};

class TGrSetNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        // The two tests cover 1 and 2; another value leaves the fill as it was. The fill colour is
        // not changed in either case.
        const int v = RoundedMode(Child(0));
        if (v == 1) CommandGraph().SetFigBrushStyle(static_cast<std::uint8_t>(TBrushStyle::Solid));
        if (v == 2) CommandGraph().SetFigBrushStyle(static_cast<std::uint8_t>(TBrushStyle::Clear));
    }
};

// The figure settings that programs read and assign: 1 the line and text
// colour, 2 the line width, 3 the font height, 4 the fill colour (assigning
// it also makes the fill solid).
class TGrNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override
    {
        TKivrelGraph& g = CommandGraph();
        switch (param_.value) {
        // Colours leave through ColorToLanguage and come back through Colour, which uses
        // ColorFromLanguage, so a program reads and assigns them in the same numbering.
        case 1: return static_cast<long double>(ColorToLanguage(g.GetFigPenColor()));
        case 2: return g.GetFigPenWidth();
        case 3: return g.GetFigFontSize();
        case 4: return static_cast<long double>(ColorToLanguage(g.GetFigBrushColor()));
        default: return 0.0L;
        }
    }
    void SetValue(long double v) override
    {
        TKivrelGraph& g = CommandGraph();
        switch (param_.value) {
        case 1: g.SetFigPenColor(Colour(v)); break;
        case 2: g.SetFigPenWidth(v); break;
        case 3: g.SetFigFontSize(v); break;
        case 4:
            g.SetFigBrushColor(Colour(v));
            g.SetFigBrushStyle(static_cast<std::uint8_t>(TBrushStyle::Solid));
            break;
        default: break;
        }
    }
private:
    TColor Colour(long double v)
    {
        // The order is needed: rounding first makes the check see the number that will be used,
        // and the check comes before the casts so that they work on a tested value.
        const long double c = std::nearbyint(v);
        CheckColor(c);
        return ColorFromLanguage(static_cast<std::int32_t>(static_cast<std::int64_t>(c)));
    }
};

// 1 the font name (read and assigned), 2 the fill mode as "solid" or
// "transparent" (read only).
class TGrSNode : public TSLeftNode {
public:
    using TSLeftNode::TSLeftNode;
    void GetString(std::string& out) override
    {
        TKivrelGraph& g = CommandGraph();
        if (param_.value == 1) out = g.GetFigFontName();
        else if (param_.value == 2)
            out = g.GetFigBrushStyle() == static_cast<std::uint8_t>(TBrushStyle::Solid) ? "solid" : "transparent";
        else out.clear();
    }
    void SetValue(const std::string& v) override
    {
        // Assigning to the fill mode has no effect; a program changes it with the set command or
        // by assigning a fill colour.
        if (param_.value == 1) CommandGraph().SetFigFontName(v);
    }
};

// The colour tables: parameter 1 the colour-map list, 2 the contour list,
// 3 to 6 the colour cycles of plot styles 1 to 4 (their next-colour switch
// turned on). Every element must be a colour.
class TSetColorsCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TNode* src = Child(0);
        // The cast gives null when the argument does not refer to an array. The lines after the
        // test use the pointer freely, so they depend on RaiseError not returning.
        auto* a = dynamic_cast<Arrr*>(static_cast<TModlObj*>(src->GetRef()));
        if (!a || a->DimCount() != 1 || a->Kind() != kArrNumber || a->ElementCount() == 0)
            RaiseError(Text(), src->Position(), kErrExpected1DArray);
        // Each element is checked as an assigned colour is (135 for a
        // negative value that names no colour, 18 outside 0..16777215).
        TNumericNode check(source_, src->Position() - 1, nullptr, 0, TGrammarParam{});
        // The colours are collected and checked in full before the table is replaced, so one wrong
        // element leaves the old table in place.
        std::vector<TColor> colours;
        colours.reserve(a->Numbers().size());
        for (long double v : a->Numbers()) {
            const long double c = std::nearbyint(v);
            check.CheckColor(c);
            colours.push_back(ColorFromLanguage(static_cast<std::int32_t>(static_cast<std::int64_t>(c))));
        }
        const int p = param_.value;
        // Tables 0 to 3 belong to the plot styles, 4 to the colour map and 5 to contours.
        // Parameter 4 gives table 1, that is, plot style 2.
        const int table = p == 1 ? 4 : p == 2 ? 5 : p >= 3 && p <= 6 ? p - 3 : -1;
        if (table < 0) return;
        TKivrelGraph& g = CommandGraph();
        g.SetColorList(table, std::move(colours));
        if (table <= 3) g.SetAutoColor(table, true);
    }

};

class TSetColorsDefCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const int p = param_.value;
        // The same numbering as in TSetColorsCmd, except that parameter 3 is reached through the
        // final 0: 3 gives table 0 and 5 gives table 2.
        const int table = p == 1 ? 4 : p == 2 ? 5 : p >= 4 && p <= 6 ? p - 3 : 0;
        TKivrelGraph& g = CommandGraph();
        g.ResetColorList(table);
        if (p > 2) g.SetAutoColor(table, true);
    }
};

class TSetPointStyle : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TKivrelGraph& g = CommandGraph();
        // Both children are words of the grammar, so their parameters are read directly and
        // nothing is evaluated. Shapes are numbered from 1 in the grammar and from 0 in the graph.
        g.SetMarkerFilled(Child(0)->Param().value == 1);
        g.SetMarkerShape(Child(1)->Param().value - 1);
    }
};

class TSetBndStyle : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        const int v = RoundedMode(Child(0));
        TKivrelGraph& g = CommandGraph();
        if (param_.value == 1) {
            // The modes count from 1 and the sources from 0, so mode 1 selects source 0.
            g.SetBoundsSource(v - 1);
            // Choosing a source also returns all four bounds to automatic, so a bound fixed
            // earlier does not stay fixed. The order takes x min and y min before x max and y max.
            for (int k : {1, 3, 2, 4}) g.SetAutoBound(k, true);
        } else {
            g.GraphArea().ResetZoomOnAdd = v == 1;
        }
    }
};

class TSetClipping : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override { CommandGraph().GraphArea().ClipFigures = RoundedMode(Child(0)) == 1; }
};

// -------------------------------------------------------------- zoom history --

// The zoom history as a number array: rows from 1 - k to n - k (the current
// entry k at row 0), columns x min, x max, y min, y max. An empty history
// gives one row 0 with the graph's present bounds.
class TGetHist : public TArrayNode {
public:
    TGetHist(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p) : TArrayNode(t, pos, ch, n, p)
    {
        arrayKind = kArrNumber;
    }
    void FillArray(Arrr& a) override
    {
        TKivrelGraph& g = CommandGraph();
        const std::vector<TBndContainer>& h = g.GetZoomHistory();
        const int n = static_cast<int>(h.size());
        const int k = g.GetZoomHistoryIndex();
        // Cleared before the new shape is set; the values are then written straight into the
        // array's storage.
        a.Clear();
        if (n == 0) {
            a.SetShape(kArrNumber, {0, 1}, {0, 4});
            for (int c = 0; c < 4; ++c) a.Numbers()[static_cast<std::size_t>(c)] = g.GetBound(c + 1);
            return;
        }
        // With 5 entries and entry 3 current, low is -2 and the rows run from -2 to 2, which puts
        // entry 3 at row 0. The subtraction is done in 64 bits, and the upper limit keeps low + n
        // - 1 from overflowing.
        const auto low = static_cast<std::int32_t>(std::clamp<long long>(1LL - k, -kMaxInt, kMaxInt - n + 1));
        a.SetShape(kArrNumber, {low, 1}, {low + n - 1, 4});
        std::vector<long double>& to = a.Numbers();
        for (int r = 0; r < n; ++r) {
            const TBndContainer& b = h[static_cast<std::size_t>(r)];
            const long double row[4] = {b.XMin, b.XMax, b.YMin, b.YMax};
            // The array is stored column by column: with 5 rows, the third row's y min (c = 2) is
            // element 2 + 5 * 2 = 12.
            for (int c = 0; c < 4; ++c) to[static_cast<std::size_t>(r + n * c)] = row[c];
        }
    }
};

class TSetHist : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override
    {
        TNode* src = Child(0);
        auto* a = dynamic_cast<Arrr*>(static_cast<TModlObj*>(src->GetRef()));
        // Needs a two-dimensional number array with four columns and at least one row. The first
        // index may start anywhere, as its lower limit tells which row is current.
        if (!a || a->DimCount() != 2 || a->Extent(2) != 4 || a->Kind() != kArrNumber || a->Extent(1) < 1)
            RaiseError(Text(), src->Position(), kErrIndexCount);
        const int n = static_cast<int>(a->Extent(1));
        const int low = a->Low(1);
        const std::vector<long double>& v = a->Numbers();
        // Takes r and c from 0, whatever the array's own index limits are, and follows the same
        // column order as TGetHist.
        auto at = [&](int r, int c) { return v[static_cast<std::size_t>(r + n * c)]; };
        TKivrelGraph& g = CommandGraph();
        // The bounds from before the first zoom are kept (adding an object
        // returns to them), as the zoom does when it starts a history.
        if (n > 1) g.GraphArea().SaveHomeBounds();
        std::vector<TBndContainer>& h = g.GetZoomHistory();
        h.clear();
        int& index = g.GetZoomHistoryIndex();
        // A single row stands for bounds without a history, the counterpart of what TGetHist
        // returns for an empty one. The list stays empty and the row is applied at once.
        if (n == 1) {
            index = 0;
            for (int c = 0; c < 4; ++c) g.SetBound(c + 1, at(0, c));
            return;
        }
        for (int r = 0; r < n; ++r) h.push_back(TBndContainer{at(r, 0), at(r, 1), at(r, 2), at(r, 3)});
        // Row 0 is current; with rows far from 0 the index stays outside
        // the list (no entry current) without overflowing.
        const long long current = 1LL - low;
        // Reverses the numbering of TGetHist: low = -2 gives index 3, the entry that was at row 0.
        index = static_cast<int>(std::clamp<long long>(current, -kMaxInt, kMaxInt));
        // Applies row 0 when the array has one; it is element -low counted from the first row.
        // Testing low <= 0 first also means that low + n cannot overflow.
        if (low <= 0 && 0 < low + n)
            for (int c = 0; c < 4; ++c) g.SetBound(c + 1, at(-low, c));
    }
};

// ------------------------------------------------------ pixels and the world --

class TSubwinBnd : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    // The parameter given by the grammar selects which edge is asked for; the value is worked out
    // anew at each reading.
    long double GetNumber() override { return CommandGraph().GraphArea().EdgeInWorld(param_.value); }
};

class TPixReal : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override
    {
        const long double v = Child(0)->GetNumber();
        // The parameter selects the conversion, so one node class serves all of them.
        return CommandGraph().GraphArea().ConvertCoordinate(param_.value, v);
    }
};

// A polygon or polyline: point children of two children each (and three
// more for a turned one).
template <class T> TNode* Polygon(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Refuses by returning null when no point is left or a point is not a pair, so Execute can
    // read both coordinates without testing. With 7 children a turned figure has 4 points and a
    // plain one has 7.
    const int points = n - (p.value == 2 ? 3 : 0);
    if (points < 1) return nullptr;
    for (int i = 0; i < points; ++i)
        if (!ch[i] || ch[i]->Count() != 2) return nullptr;
    return new T(text, pos - 1, ch, n, p);
}

} // namespace

// The node classes are local to this unit, so a new statement needs an entry here to be reachable.
// The count given to a factory fits the shortest form of the statement; longer forms share the
// same node and read further children according to the parameter. Polygons have their own factory
// because the structure of their children must be checked as well as the number.
TActionTable FigureActions()
{
    return {
        {"GrLineCmd", &NodeAtEnd<TGrLineNode, AtLeast(4)>},
        {"GrArrowCmd", &NodeAtEnd<TGrArrowNode, Exactly(4)>},
        {"GrFillCmd", &NodeAtEnd<TGrFillNode, Exactly(2)>},
        {"GrEllipseCmd", &NodeAtEnd<TGrEllipseNode, AtLeast(3)>},
        {"GrRectangleCmd", &NodeAtEnd<TGrRectangleNode, AtLeast(4)>},
        {"GrRoundRectCmd", &NodeAtEnd<TGrRoundRectNode, Exactly(6)>},
        {"GrPolygonCmd", &Polygon<TGrPolygonNode>},
        {"GrPolyLineCmd", &Polygon<TGrPolyLineNode>},
        {"GrArcCmd", &NodeAtEnd<TGrArcNode, AtLeast(6)>},
        {"GrPicCmd", &NodeAtEnd<TGrPicNode, AtLeast(5)>},
        {"GrTextCmd", &NodeAtEnd<TGrTextNode, AtLeast(3)>},
        {"GrDeleteCmd", &NodeAtEnd<TGrDeleteNode, AtLeast(1)>},
        {"GrHideCmd", &NodeAtEnd<TGrHideNode>},
        {"GrShowCmd", &NodeAtEnd<TGrShowNode>},
        {"GrMoveCmd", &NodeAtEnd<TGrMoveNode, AtLeast(3)>},
        {"GrReplaceCmd", &NodeAtEnd<TGrReplaceCmd, AtLeast(2)>},
        {"GrCopyTCCmd", &NodeAtEnd<TGrCopyTCNode>},
        {"GrUpdateCmd", &NodeAtEnd<TGrUpdateNode>},
        {"GrClearCnv", &NodeAtEnd<TGrClearCnvNode>},
        {"ContextCmd", &NodeAtEnd<TContextNode, Exactly(1)>},
        {"GrSetCmd", &NodeAtEnd<TGrSetNode, Exactly(1)>},
        {"GrFnc", &NodeAtEnd<TGrNode, Exactly(0)>},
        {"GrSFnc", &NodeAtEnd<TGrSNode, Exactly(0)>},
        {"SetColorsCmd", &NodeAtEnd<TSetColorsCmd, Exactly(1)>},
        {"SetColorsDefCmd", &NodeAtEnd<TSetColorsDefCmd, Exactly(0)>},
        {"SetPointStyle", &NodeAtEnd<TSetPointStyle, Exactly(2)>},
        {"SetBndStyle", &NodeAtEnd<TSetBndStyle, Exactly(1)>},
        {"SetClipping", &NodeAtEnd<TSetClipping, Exactly(1)>},
        {"GetHist", &NodeAtEnd<TGetHist, Exactly(0)>},
        {"SetHist", &NodeAtEnd<TSetHist, Exactly(1)>},
        {"SubwinBnd", &NodeAtEnd<TSubwinBnd, Exactly(0)>},
        {"PixReal", &NodeAtEnd<TPixReal, Exactly(1)>},
    };
}

} // namespace kv
