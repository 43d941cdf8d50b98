// Functions of square matrices built on the operations of numerics/Matrix.h:
// the matrix exponential and integer powers. Errors are EMatrixError as
// there; the output record is only replaced once the result is complete.
#pragma once

#include <cstdint>

#include "numerics/Matrix.h"

// F = exp(X) for a square X (NotSquare otherwise), by scaling and squaring
// with the diagonal Pade approximant of degree 6: with the largest row sum
// of absolute values r, X is scaled by 2^-j, j = max(0, ceil(log2 r) + 1), so
// that its row-sum norm is at most 1/2; then N = sum c_k A^k and
// D = sum (-1)^k c_k A^k (c_0 = 1, c_k = c_(k-1) (7 - k) / ((13 - k) k)),
// F = D^-1 N (D^-1 the pseudo-inverse of ArrPseudoInverse), squared j times.
// The exponential of a zero matrix is the identity. A result that overflows
// throws Overflow.
void ArrExpm(const TArrRec& X, TArrRec& F);

// P = X^n for a square X (NotSquare otherwise) by square-and-multiply from
// the lowest bit of |n|: the identity for n = 0, and for n < 0 the power of
// the pseudo-inverse of X. A result that overflows throws Overflow.
void ArrPowerInt(const TArrRec& X, int64_t n, TArrRec& P);

// The n x n identity.
TArrRec ArrIdentity(int32_t n);
