/*
 * Computes elementary functions, rounding, factorials, logarithms, minimum and maximum, and keeps
 * the numeric settings, the random generator and the noise drawn from it. NumericActions maps
 * action names to functions that build nodes, and evaluation later runs through a node's
 * GetNumber, which obtains its children's values first. One-argument functions share the frame
 * TStFncNode::GetNumber: it evaluates the argument, with a range check where one is set, calls the
 * derived class's Compute and, if the node catches faults, tests the floating-point flags around
 * that. Settings and generator state sit together in one TNumericState of the interpreter context,
 * so noise, random and setting nodes see each other's changes. No set-up call is needed, because
 * the generator seeds itself on first use.
 */
#include "library/KNodes_StFnc.h"

#include <cmath>
#include <limits>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodeFactory.h"
#include "core/nodes/KNodes_Expr.h"
#include "platform/KClock.h"
#include "platform/KProcess.h"
#include "library/KElementary.h"

namespace kv {

// A 64-bit mantissa holds every 64-bit integer exactly. Where long double is no wider than double,
// the build stops here instead of losing digits at run time.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

namespace {

using elementary::kPi;

// The library's part of the interpreter context: the settings that
// programs change, back to their defaults with every reset, and the one
// random generator of the program, which runs on across applications.
struct TNumericState : TStatePart {
    TNumericSettings Settings;
    // The whole state of the generator: the next draw depends on nothing else, so a value saved
    // from RandomState and put back with SetRandomState replays the same sequence.
    uint32_t Random = 0;
    bool Seeded = false; // the first use seeds the generator from the clock
    void Reset() override { Settings = TNumericSettings(); }
};

// The state is looked up in the context at each call; nothing in this namespace holds a copy that
// could go stale.
TNumericState& NumericState() { return Kv().State<TNumericState>(); }

} // namespace

// ---- settings

TNumericSettings& NumericSettings() { return NumericState().Settings; }

// Goes through Reset, which replaces Settings alone, so the random sequence is neither restarted
// nor reseeded.
void ResetNumericSettings() { NumericState().Reset(); }

// ---- random generator

uint32_t RandomState()
{
    // Seeding has to come before the read. Otherwise the caller would get 0, while the next draw
    // would seed from the clock and start somewhere else.
    if (!NumericState().Seeded) Randomize();
    return NumericState().Random;
}

void SetRandomState(uint32_t state)
{
    TNumericState& s = NumericState();
    s.Random = state;
    // Without the flag the next draw would overwrite the given state with the clock. A separate
    // flag is needed because 0 is itself a valid state.
    s.Seeded = true;
}

// One step of a linear congruential generator modulo 2^32, scaled to [0, 1). From state 0 the new
// state is 1 and the draw 2^-32; from state 1 it is 134775814, giving about 0.03138.
long double RandomDraw()
{
    TNumericState& s = NumericState();
    if (!s.Seeded) Randomize();
    // The unsigned product and sum wrap at 2^32, and that wrap is the modulus of the generator; a
    // wider or signed type would change the sequence.
    s.Random = s.Random * 134775813u + 1u;
    // Both the conversion and the scaling are exact, so the largest result is 1 - 2^-32 and 1
    // itself never occurs.
    return static_cast<long double>(s.Random) * 0x1p-32L;
}

void Randomize()
{
    // SetRandomState also marks the generator as seeded, which keeps RandomState and RandomDraw
    // from seeding again on their next call.
    SetRandomState(static_cast<uint32_t>(UtcMillisecondsOfDay()));
}

// Random noise of amplitude x, multiplied by NoiseScale. With x = 0 or noise switched off it
// returns before drawing, so the random sequence does not advance.
long double NoiseValue(long double x)
{
    const TNumericSettings& s = NumericSettings();
    if (x == 0.0L || !s.NoiseOn) return 0.0L;
    // The Box-Muller transform: u1 gives the angle and u2 the radius, so the result is normally
    // distributed around 0 with standard deviation |x * NoiseScale|. The order of the two draws
    // fixes which numbers a given seed produces.
    if (s.NoiseKind == "gauss") {
        const long double u1 = RandomDraw();
        // The draw after a draw of 0 is never 0 (the state after 0 is 1), so
        // this takes at most one more draw; it keeps the logarithm defined.
        long double u2 = RandomDraw();
        while (u2 == 0.0L) u2 = RandomDraw();
        return std::sin(2.0L * kPi * u1) * (x * s.NoiseScale) * std::sqrt(-2.0L * std::log(u2));
    }
    // Any kind other than "gauss" ends up here, evenly spread from -x to x before scaling. With x
    // = 2, scale 1 and u = 0.75 the result is 0.75 * 4 - 2 = 1.
    const long double u = RandomDraw();
    return (u * (2.0L * x) - x) * s.NoiseScale;
}

// ---- one-argument functions

long double TStFncNode::GetNumber()
{
    // The flags are cleared first so that a fault left by earlier work is not blamed on this node.
    // They are tested once after the argument, so Compute does not run on a faulted value, and
    // again after Compute. A node that does not catch leaves the flags as they are for its caller.
    const bool catches = Catches();
    if (catches) ClearFpFaults();
    // A low bound above the high one means that the function has no range, and the argument is
    // then taken unchecked.
    long double x = RangeLow() <= RangeHigh() ? GetNumberInRange(Child(0), RangeLow(), RangeHigh())
                                              : Child(0)->GetNumber();
    if (catches && FpFaulted()) MathError();
    long double r = Compute(x);
    if (catches && FpFaulted()) MathError();
    return r;
}

// RaiseError does not return, so code after a call of MathError runs only when there was no fault.
void TStFncNode::MathError() const { RaiseError(Text(), position_, kErrMath); }

namespace {

// Trigonometric functions take arguments in [-1e16, 1e16].
class TTrigNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    // At 1e16 neighbouring long double values are 2^-10 apart, still far finer than one period.
    long double RangeLow() const override { return -1e16L; }
    long double RangeHigh() const override { return 1e16L; }
};

class TSinNode : public TTrigNode {
public:
    using TTrigNode::TTrigNode;
protected:
    // Within the permitted range sine is finite and has no fault of its own to catch; the same
    // holds for cosine.
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return std::sin(x); }
};

class TCosNode : public TTrigNode {
public:
    using TTrigNode::TTrigNode;
protected:
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return std::cos(x); }
};

class TTgNode : public TTrigNode {
public:
    using TTrigNode::TTrigNode;
protected:
    // No long double is exactly an odd multiple of pi/2, so close to a pole the tangent is huge
    // but finite.
    long double Compute(long double x) override { return std::tan(x); }
};

class TCtgNode : public TTrigNode {
public:
    using TTrigNode::TTrigNode;
protected:
    long double Compute(long double x) override
    {
        // Ctg reports failure through this variable, so it must be tested before r is used.
        // Arcsin, Arccos and Cth below follow the same pattern.
        bool fault = false;
        const long double r = elementary::Ctg(x, fault);
        if (fault) MathError();
        return r;
    }
};

class TExpNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    // Beyond about 11356.5 the result overflows. That shows as a floating-point flag, which the
    // second test in GetNumber looks for.
    long double Compute(long double x) override { return std::exp(x); }
};

class TLnNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    // Nothing here tests the sign: log(0) sets the divide-by-zero flag and a negative argument the
    // invalid flag, and the check after Compute relies on them. The same goes for log10, and for
    // sqrt with a negative argument.
    long double Compute(long double x) override { return std::log(x); }
};

class TLgNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return std::log10(x); }
};

class TSqrtNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return std::sqrt(x); }
};

class TSqrNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    // Overflows once |x| passes about 1.09e2466, the square root of the largest long double.
    long double Compute(long double x) override { return x * x; }
};

class TArctanNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return std::atan(x); }
};

class TArcsinNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override
    {
        bool fault = false;
        const long double r = elementary::Arcsin(x, fault);
        if (fault) MathError();
        return r;
    }
};

class TArccosNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override
    {
        bool fault = false;
        const long double r = elementary::Arccos(x, fault);
        if (fault) MathError();
        return r;
    }
};

class TArcctgNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return elementary::Arcctg(x); }
};

// The hyperbolic functions use the library's own: exact next to 0 and, for
// th, defined for every argument. sh and ch overflow beyond about 11356.
class TShNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return sinhl(x); }
};

class TChNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return coshl(x); }
};

class TThNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override { return tanhl(x); }
};

class TCthNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    long double Compute(long double x) override
    {
        bool fault = false;
        const long double r = elementary::Cth(x, fault);
        if (fault) MathError();
        return r;
    }
};

class TAbsNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return std::fabs(x); }
};

class TSignNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return elementary::Sign(x); }
};

class TFracNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    bool Catches() const override { return false; }
    long double Compute(long double x) override { return elementary::Frac(x); }
};

// Rounding to a 64-bit integer.
class TRoundingNode : public TStFncNode {
public:
    using TStFncNode::TStFncNode;
protected:
    virtual long double Whole(long double x) const = 0;
    // Whole rounds by the derived class's rule while staying in long double, and AsInt64 then
    // reports a result it cannot take. For -2.5, round, ceiling and trunc give -2 and floor gives
    // -3.
    long double Compute(long double x) override
    {
        bool fault = false;
        const long double r = elementary::AsInt64(Whole(x), fault);
        if (fault) MathError();
        return r;
    }
};

class TRoundNode : public TRoundingNode {
public:
    using TRoundingNode::TRoundingNode;
protected:
    // So 2.5 becomes 2 and 3.5 becomes 4. The tie rule is that of the current floating-point
    // rounding mode, which is to even by default.
    long double Whole(long double x) const override { return std::nearbyint(x); } // ties to even
};

class TFloorNode : public TRoundingNode {
public:
    using TRoundingNode::TRoundingNode;
protected:
    long double Whole(long double x) const override { return std::floor(x); }
};

class TCeilingNode : public TRoundingNode {
public:
    using TRoundingNode::TRoundingNode;
protected:
    long double Whole(long double x) const override { return std::ceil(x); }
};

class TTruncNode : public TRoundingNode {
public:
    using TRoundingNode::TRoundingNode;
protected:
    long double Whole(long double x) const override { return std::trunc(x); }
};

} // namespace

// ---- other nodes

long double TPiNode::GetNumber() { return kPi; }

// Returning infinity sets no floating-point flag, and neither does exp of it; an operation such as
// inf - inf does.
long double TInfNode::GetNumber() { return std::numeric_limits<long double>::infinity(); }

long double TFactNode::GetNumber()
{
    ClearFpFaults();
    // The factorial of n rounded: the rounded n must be a whole number from 0
    // to 2147483647, so (-0.4)! is 0! = 1.
    TNode* arg = Child(0);
    const long double v = arg->GetNumber();
    if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
    const long double n = std::nearbyint(v);
    // Written as a negation so that NaN, for which both comparisons are false, is refused too. The
    // message carries the unrounded v: -0.6 rounds to -1 and is reported as -0.6.
    if (!(n >= 0.0L && n <= 2147483647.0L)) RaiseRangeError(arg->Text(), arg->Position() + 1, v, 0.0L, 2147483647.0L);
    bool overflow = false;
    // Rounding -0.4 gives negative zero; adding 0.0 turns it into plain zero before the call.
    const long double r = elementary::Factorial(n + 0.0L, param_.value == 2 ? 2.0L : 1.0L, overflow);
    // The range check does not keep the result finite: 1754! still fits a long double, 1755! does
    // not.
    if (overflow) RaiseError(Text(), position_, kErrMath);
    return r;
}

long double TMemoryNode::GetNumber()
{
    CheckNotInVarDefinition(Text(), position_);
    return static_cast<long double>(AllocatedBytes());
}

// Child 0 is the argument and child 1 the base, but the base is evaluated first, so its error wins
// when both fail. Argument 8 with base 2 gives 3.
long double TLogNode::GetNumber()
{
    ClearFpFaults();
    const long double base = Child(1)->GetNumber();
    const long double x = Child(0)->GetNumber();
    if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
    const long double lb = std::log(base);
    const long double lx = std::log(x);
    // Base 1 needs its own test, since log(1) is 0 without setting any flag. A zero or negative
    // base or argument is caught by the flags.
    if (FpFaulted() || lb == 0.0L) RaiseError(Text(), position_, kErrMath);
    const long double r = lx / lb;
    // This catches infinite operands: log of infinity sets no flag, but inf / inf does.
    if (FpFaulted()) RaiseError(Text(), position_, kErrMath);
    return r;
}

// The first child is read unconditionally, which is why the action table demands at least one. A
// NaN compares false, so it is passed over in a later place but kept when it comes first.
long double TMinNode::GetNumber()
{
    long double m = Child(0)->GetNumber();
    for (int i = 1; i < Count(); ++i) {
        const long double v = Child(i)->GetNumber();
        if (v < m) m = v;
    }
    return m;
}

long double TMaxNode::GetNumber()
{
    long double m = Child(0)->GetNumber();
    for (int i = 1; i < Count(); ++i) {
        const long double v = Child(i)->GetNumber();
        if (v > m) m = v;
    }
    return m;
}

// Returns a reference so that reading and writing share one choice of target. The recursion depth
// belongs to the context itself, not to TNumericSettings, so ResetNumericSettings leaves it alone.
int& TIntSettingNode::Setting() const
{
    static_assert(sizeof(int) == sizeof(int32_t));
    return param_.value == 2 ? NumericSettings().SecondLimit : Kv().MaxRecursionDepth;
}

long double TIntSettingNode::GetNumber() { return Setting(); }

void TIntSettingNode::SetValue(long double v)
{
    // The check precedes the rounding, so the cast cannot exceed the int range. Unlike in
    // TFactNode, -0.4 is therefore out of range although it would round to 0; 2.5 is stored as 2.
    CheckRange(v, 0.0L, 2147483647.0L);
    Setting() = static_cast<int>(std::nearbyint(v));
}

long double TNoiseScaleFncNode::GetNumber() { return NumericSettings().NoiseScale; }

// Stored as given, without a range. With 0 the noise is zero, yet NoiseValue still uses up draws,
// which it does not do when noise is off.
void TNoiseScaleFncNode::SetValue(long double v) { NumericSettings().NoiseScale = v; }

long double TRandomNode::GetNumber()
{
    switch (param_.value) {
    case 1: {
        // Both bounds are evaluated before the draw, so random calls inside them take their
        // numbers first. With bounds 10 and 20 and a draw of 0.25 the result is 12.5; the bounds
        // may also come in descending order.
        const long double x = Child(0)->GetNumber();
        const long double y = Child(1)->GetNumber();
        return x + RandomDraw() * (y - x);
    }
    case 2: return RandomDraw();
    case 3: return NoiseValue(Child(0)->GetNumber());
    }
    // Reached for parameter values other than 1, 2 and 3, which RandomAction accepts when there
    // are no children.
    return 0.0L;
}

void TRandomizeNode::Execute() { Randomize(); }

// ---- actions

namespace {

// The noise settings as items of the system module's OnOff and UniformGauss.
class TNoiseEnumNode : public TEVLeftNode {
public:
    // The node has no children; its value lives in the settings. The enumeration is kept as a
    // plain pointer and not freed here.
    TNoiseEnumNode(const TSource& t, int pos, Enum* type) : TEVLeftNode(t, pos, nullptr, 0, One()), type_(type) {}
    // The derived class's GetString names the current setting, and that name is looked up in the
    // system module. The result is null when the name is not found or is not an enumeration item.
    EnumItm* GetItem() override
    {
        std::string s;
        GetString(s);
        return dynamic_cast<EnumItm*>(Kv().SystemModule->FindByName(s));
    }
    Enum* GetEnumType() override { return type_; }
protected:
    // Static because it runs as an argument of the base constructor, before the object's own
    // members exist.
    static TGrammarParam One()
    {
        TGrammarParam p;
        p.value = 1;
        return p;
    }
    Enum* type_;
};

class TNoiseStatusFncNode : public TNoiseEnumNode {
public:
    using TNoiseEnumNode::TNoiseEnumNode;
    void GetString(std::string& out) override { out = NumericSettings().NoiseOn ? "on" : "off"; }
    // Anything but the item named "on", a null item included, switches the noise off.
    void SetItem(EnumItm* item) override { NumericSettings().NoiseOn = item && item->Name() == "on"; }
};

class TNoiseTypeFncNode : public TNoiseEnumNode {
public:
    using TNoiseEnumNode::TNoiseEnumNode;
    void GetString(std::string& out) override { out = NumericSettings().NoiseKind; }
    // The item's name is stored as text, and NoiseValue compares that text with "gauss"; a null
    // item leaves a name that selects the uniform branch.
    void SetItem(EnumItm* item) override { NumericSettings().NoiseKind = item ? item->Name() : std::string(); }
};

// Shared by the two actions below, whose fixed signature has no room for the status flag. Null
// means that no node was made, here because the parameter has no keyword or names an unknown
// enumeration.
TNode* NoiseEnumAction(const TSource& text, int& pos, const TGrammarParam& p, bool status)
{
    // The first keyword of the parameter names the system enumeration.
    if (!p.lines || p.lines->empty()) return nullptr;
    Enum* t = SystemEnum((*p.lines)[0]);
    if (!t) return nullptr;
    if (status) return new TNoiseStatusFncNode(text, pos - 1, t);
    return new TNoiseTypeFncNode(text, pos - 1, t);
}

TNode* NoiseStatusAction(const TSource& text, int& pos, TNode**, int n, const TGrammarParam& p)
{
    return n == 0 ? NoiseEnumAction(text, pos, p, true) : nullptr;
}

TNode* NoiseTypeAction(const TSource& text, int& pos, TNode**, int n, const TGrammarParam& p)
{
    return n == 0 ? NoiseEnumAction(text, pos, p, false) : nullptr;
}



TNode* RandomAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // The counts must match the children that TRandomNode::GetNumber reads: two bounds for
    // parameter 1, one amplitude for 3, none otherwise.
    const int need = p.value == 1 ? 2 : p.value == 3 ? 1 : 0;
    if (n != need) return nullptr;
    return new TRandomNode(t, pos - 1, ch, n, p);
}

TNode* SettingAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p, int which)
{
    if (n != 0) return nullptr;
    // The grammar's parameter is const, so a copy carries the selector. The node sees which, not
    // the value written in the grammar.
    TGrammarParam q = p;
    q.value = which;
    if (which == 1) return new TMrdFnc(t, pos - 1, ch, n, q);
    return new TMalFnc(t, pos - 1, ch, n, q);
}

TNode* MrdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return SettingAction(t, pos, ch, n, p, 1);
}

TNode* MalAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    return SettingAction(t, pos, ch, n, p, 2);
}

} // namespace

// The second template argument fixes how many children a node gets, and the GetNumber methods
// index their children without checking, so the two must be changed together. Actions with a
// function of their own are those whose child count or parameter needs more than a fixed number.
TActionTable NumericActions()
{
    return {
        {"PiFnc", &NodeAtEnd<TPiNode, Exactly(0)>},
        {"InfFnc", &NodeAtEnd<TInfNode, Exactly(0)>},
        {"FracFnc", &NodeAtEnd<TFracNode, Exactly(1)>},
        {"FactFnc", &NodeAtEnd<TFactNode, Exactly(1)>},
        {"MemoryFnc", &NodeAtEnd<TMemoryNode, Exactly(0)>},
        {"SinFnc", &NodeAtEnd<TSinNode, Exactly(1)>},
        {"CosFnc", &NodeAtEnd<TCosNode, Exactly(1)>},
        {"TgFnc", &NodeAtEnd<TTgNode, Exactly(1)>},
        {"CtgFnc", &NodeAtEnd<TCtgNode, Exactly(1)>},
        {"ExpFnc", &NodeAtEnd<TExpNode, Exactly(1)>},
        {"LnFnc", &NodeAtEnd<TLnNode, Exactly(1)>},
        {"LgFnc", &NodeAtEnd<TLgNode, Exactly(1)>},
        {"LogFnc", &NodeAtEnd<TLogNode, Exactly(2)>},
        {"SqrtFnc", &NodeAtEnd<TSqrtNode, Exactly(1)>},
        {"SqrFnc", &NodeAtEnd<TSqrNode, Exactly(1)>},
        {"ArctanFnc", &NodeAtEnd<TArctanNode, Exactly(1)>},
        {"ArcsinFnc", &NodeAtEnd<TArcsinNode, Exactly(1)>},
        {"ArccosFnc", &NodeAtEnd<TArccosNode, Exactly(1)>},
        {"ArcctgFnc", &NodeAtEnd<TArcctgNode, Exactly(1)>},
        {"ShFnc", &NodeAtEnd<TShNode, Exactly(1)>},
        {"ChFnc", &NodeAtEnd<TChNode, Exactly(1)>},
        {"ThFnc", &NodeAtEnd<TThNode, Exactly(1)>},
        {"CthFnc", &NodeAtEnd<TCthNode, Exactly(1)>},
        {"AbsFnc", &NodeAtEnd<TAbsNode, Exactly(1)>},
        {"RoundFnc", &NodeAtEnd<TRoundNode, Exactly(1)>},
        {"FloorFnc", &NodeAtEnd<TFloorNode, Exactly(1)>},
        {"CeilingFnc", &NodeAtEnd<TCeilingNode, Exactly(1)>},
        {"TruncFnc", &NodeAtEnd<TTruncNode, Exactly(1)>},
        {"SignFnc", &NodeAtEnd<TSignNode, Exactly(1)>},
        {"MinFnc", &NodeAtEnd<TMinNode, AtLeast(1)>},
        {"MaxFnc", &NodeAtEnd<TMaxNode, AtLeast(1)>},
        {"MrdFnc", &MrdAction},
        {"MalFnc", &MalAction},
        {"NoiseScaleFnc", &NodeAtEnd<TNoiseScaleFncNode, Exactly(0)>},
        {"RandomFnc", &RandomAction},
        {"RandomizeCmd", &NodeAtEnd<TRandomizeNode, Exactly(0)>},
        {"NoiseStatusFnc", &NoiseStatusAction},
        {"NoiseTypeFnc", &NoiseTypeAction},
    };
}

} // namespace kv
