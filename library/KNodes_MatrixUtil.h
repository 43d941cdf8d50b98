#pragma once
// Shared pieces of the matrix node families: the bridges between arrays,
// tables and matrix records, the mapping of kernel failures and
// floating-point faults to language errors, and counts taken from numbers.
#include <cstdint>
#include <vector>

#include "core/errors/KErrors.h"
#include "core/objects/KMdObjs.h"
#include "core/nodes/KNodes.h"
#include "numerics/Matrix.h"

namespace kv {

// Whether a node computes a matrix (a TArrArithm).
bool IsMatrixNode(const TNode* n);

// The array or table that child node n refers to (its GetRef).
Arrr& ArrayOf(TNode* n);
Tabl& TableOf(TNode* n);

// The language error for a kernel failure: 119 for shapes, 95 for a
// matrix that must be square, 88 for NaN or infinite elements, 33 for an
// SVD that did not converge, 89 for an overflow.
int MatrixErrorCode(const EMatrixError& e);

void ClearMatrixFaults();
// The language error for a raised floating-point flag, at (node, pos).
void RaiseOnMatrixFault(const TNode& node, int pos);

// Runs a computation with the floating-point flags cleared before; a
// kernel failure or a raised flag (division by zero 16, invalid 88,
// overflow 89) becomes the language error at (node, pos). Blocks that the
// computation holds in TArrHolders are freed on the way out.
template <class F>
void Computed(const TNode& node, int pos, F&& compute)
{
    ClearMatrixFaults();
    try {
        compute();
    } catch (const EMatrixError& e) {
        RaiseError(node.Text(), pos, MatrixErrorCode(e));
    }
    RaiseOnMatrixFault(node, pos);
}

// A number array's elements as a matrix: a 1-D array of n elements is n x 1,
// a 2-D array extent1 x extent2 (first index = row). Errors at child
// position pos: a dimension count other than 2 (or than 1 and 2 when oneD)
// is dimsError, an undefined element 76, an empty dimension 119, a string
// or complex array 67. The statements that compare the shapes of several
// operands first pass checkDefined false and call CheckDefined after their
// shape checks, so that a wrong shape is reported before a missing value.
TArrRec ArrayMatrix(Arrr& a, const TNode& node, int pos, bool oneD, int dimsError, bool checkDefined = true);
// Error 76 at pos when an element of the number array a has no value.
void CheckDefined(Arrr& a, const TNode& node, int pos);
// The checks of ArrayMatrix without the copy: true for a 1-D array.
bool ArrayIs1D(Arrr& a, const TNode& node, int pos, bool oneD, int dimsError);

// A table as a matrix: nx rows, max(ny, 1) columns.
TArrRec TableMatrix(const Tabl& t);

// The target array becomes a 2-D number array 1..Rows, 1..Cols holding m.
void StoreMatrix(Arrr& a, const TArrRec& m);
// The target array becomes a 1-D number array 1..n holding v.
void StoreVector(Arrr& a, const std::vector<long double>& v);
// The target table is reset and becomes a 1-D table of the values on the
// grid 1..n (first index 1).
void StoreVector(Tabl& t, const std::vector<long double>& v);

// A count from child i: the number truncated, which must lie in 1..2^31-1
// (error 18 with that range at the child).
int32_t ChildCount(TNode& node, int i);
// Error 18 unless rows * cols <= kMaxElements (the size limit of arrays).
void CheckElementCount(const TNode& node, int pos, int64_t rows, int64_t cols);

} // namespace kv
