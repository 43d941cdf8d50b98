#pragma once
// Numeric built-in functions: elementary functions and constants, rounding,
// the factorial, minimum and maximum, the run-time settings that programs read
// and assign like variables, the random generator with its noise, and the
// statement that reseeds the generator.
//
// Every node's position is the parse position less one. A node that
// "catches" turns a floating-point fault raised while it computes (its
// argument included) into error 14; the others leave the flags for the
// arithmetic around them.
#include <cstdint>
#include <string>

#include "core/nodes/KNodes.h"

namespace kv {

// ---- run-time settings

// The recursion limit (MaxRecursionDepth) is the interpreter context's: the
// call nodes read it there.
struct TNumericSettings {
    int32_t SecondLimit = 1000000;
    bool NoiseOn = true;
    long double NoiseScale = 1.0L;
    std::string NoiseKind = "uniform"; // "gauss" selects the normal law
};

TNumericSettings& NumericSettings();
// Back to the defaults above: with the context's resets (a state part of
// the interpreter context), before each application starts.
void ResetNumericSettings();

// ---- the random generator of the whole program
//
// state := state * 134775813 + 1 (mod 2^32); a draw is the new state read as
// unsigned, times 2^-32: a value in [0, 1).

uint32_t RandomState();
void SetRandomState(uint32_t state);
long double RandomDraw();
// Seeds with the universal time of day in milliseconds.
void Randomize();
// 0 (and no draw) when x = 0 or noise is off; else uniform in
// [-x*scale, x*scale), or for the kind "gauss" normal with deviation x*scale.
long double NoiseValue(long double x);

// ---- nodes

// Base of the one-argument functions: child 1 is x.
class TStFncNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
protected:
    virtual long double Compute(long double x) = 0;
    // Whether a floating-point fault becomes error 14.
    virtual bool Catches() const { return true; }
    // The argument's range, checked first (error 18); no check when low > high.
    virtual long double RangeLow() const { return 1.0L; }
    virtual long double RangeHigh() const { return 0.0L; }
    // A fault that the result shows without a flag (a division by an exact 0).
    [[noreturn]] void MathError() const;
};

class TPiNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TInfNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// n! (parameter 1) or n!! (parameter 2) of the rounded argument in [0, 2147483647].
class TFactNode : public TNode {
public:
    using TNode::TNode;
    long double GetNumber() override;
};

class TMemoryNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TLogNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TMinNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TMaxNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The integer settings: parameter 1 the context's MaxRecursionDepth, 2 SecondLimit.
class TIntSettingNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override;
    void SetValue(long double v) override;
protected:
    int& Setting() const;
};
class TMrdFnc : public TIntSettingNode {
public:
    using TIntSettingNode::TIntSettingNode;
};
class TMalFnc : public TIntSettingNode {
public:
    using TIntSettingNode::TIntSettingNode;
};

class TNoiseScaleFncNode : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override;
    void SetValue(long double v) override;
};

// Parameter 1: x + r*(y - x); 2: a draw r; 3: NoiseValue(x); other: 0.
class TRandomNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TRandomizeNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The grammar actions of this unit.
TActionTable NumericActions();

} // namespace kv
