// The inverse and the solution of linear systems through the singular value
// decomposition, dividing by every singular value: the matrix algebra of
// the language, in which a matrix with a singular value of exactly 0 has no
// inverse and its systems no solution. A nearly singular matrix gives very
// large elements instead (there is no cut-off).
//
// A matrix with fewer rows than columns always has such a zero: its
// decomposition carries one extra singular value 0 (see ArrSvd).
//
// On a zero singular value the functions raise the floating-point
// division-by-zero flag, as the division by it would, leave the output
// unchanged and return false. Other errors are EMatrixError as in
// numerics/Matrix.h; the output is only replaced by a complete result.
#pragma once

#include "numerics/Matrix.h"

// P = V diag(1/S) U^T, A.Cols x A.Rows: P(i, j) is the sum over the
// singular values h in ascending order of (V(i, h) / S(h)) * U(j, h).
bool ArrInverseAllValues(const TArrRec& A, TArrRec& P);

// X = V diag(1/S) U^T B, A.Cols x B.Cols (one solution column per column of
// B; ShapeMismatch unless B.Rows = A.Rows): X(i, f) is the sum over h
// ascending, and within each h over the rows m ascending, of
// (V(i, h) / S(h)) * U(m, h) * B(m, f).
bool ArrSolveAllValues(const TArrRec& A, const TArrRec& B, TArrRec& X);
