#pragma once
// Built-ins that read or change the shape of an array: the extent and the
// bounds of a dimension (readable and assignable), the dimension count,
// splitting a text into a string array and smoothing a two-dimensional
// number array in place. Child 1 of each node gives the array object itself
// (GetRef). The nodes take the parse position less one.
#include <cstdint>
#include <vector>

#include "core/nodes/KNodes.h"

namespace kv {

class Arrr;

// Array, dimension d (parameters 1 to 10; d in [1, dimension count]).
// Quantity q = the parameter, or above 10 the parameter - 10 for the only
// dimension of a one-dimensional array (error 96 for another one; reading
// the extent of an array without dimensions gives 0). q = 1 the extent,
// 2 the low bound, 3 the high bound.
//
// Assigning (the value rounded): a new extent (at least 1, error 149) keeps
// the elements whose index stays, new ones hold the missing-value mark
// (strings are empty), dropped ones are released; a new low or high bound
// moves the index range and keeps the data.
class TArrIndFnc : public TRLeftNode {
public:
    using TRLeftNode::TRLeftNode;
    long double GetNumber() override;
    void SetValue(long double v) override;
private:
    // The array and the dimension (0 for an array without dimensions that
    // is read) and quantity that the parameter selects.
    Arrr& Select(bool reading, int32_t& d, int& q);
};

class TArrDimensionFnc : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// Text, target string array, separator: parameter 1 the line break CR LF,
// 2 the string child 3, 3 the elements of the one-dimensional string array
// child 3, tried in order (error 96 for another dimension count). The
// target becomes the one-dimensional array 1..n of the pieces between the
// separators; an empty text gives one empty piece.
class TSplitNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Two-dimensional number array (error 108), window along the first index in
// [1, extent 1], along the second in [1, extent 2] (error 18). The array
// becomes the rounded means over every complete window; the low bounds stay.
class TSmoothArrayCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The pieces of text between the separators (tried in order at each
// position; an empty one never matches); the piece after the last
// separator is always there, so an empty text gives one empty piece.
std::vector<std::string> SplitText(const std::string& text, const std::vector<std::string>& separators);

// The grammar actions of this unit.
TActionTable ArrayShapeActions();

} // namespace kv
