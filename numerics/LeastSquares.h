// Constrained linear least squares after Lawson and Hanson ("Solving Least
// Squares Problems", chapters 23 and 20):
//   NNLS: minimise ||A x - b||    subject to x >= 0      (A m x n)
//   LDP:  minimise ||x||          subject to G x >= h    (G mg x n)
//   LSI:  minimise ||E x - f||    subject to G x >= h    (E m x n, G mg x n)
// NNLS is the active-set method; LDP is reduced to an NNLS problem; LSI is
// reduced to LDP through the singular value decomposition of E.
//
// Matrices are TArrRec records (column by column); vectors are spans of
// 80-bit values. Shape errors, non-finite input and a decomposition that did
// not converge throw EMatrixError (see numerics/Matrix.h) before any result
// exists; the outcome of a solve is reported in the result's status bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "numerics/Matrix.h"

// Status byte of NNLS, passed through by LDP and LSI.
inline constexpr uint8_t kLsqFinished = 1;      // finished normally
inline constexpr uint8_t kLsqIterationCap = 2;  // stopped at the iteration cap; X is all zeros
// LDP and LSI only: the computed X (kept) violates the optimality
// conditions by more than sqrt(eps) relative; seen only on badly scaled
// problems with a rank-deficient E.
inline constexpr uint8_t kLsqInaccurate = 3;

struct TNnlsResult {
  std::vector<long double> X;  // n values, all >= 0; exactly 0 outside the passive set
  std::vector<long double> W;  // dual vector A^T (b - A X): <= 0 where X = 0, ~0 where X > 0
  uint8_t Status = kLsqFinished;
  int32_t Iterations = 0;  // inner-loop passes
};

// maxIterations < 0 selects the usual cap of 3n inner-loop passes.
TNnlsResult Nnls(const TArrRec& A, std::span<const long double> b, int32_t maxIterations = -1);

struct TLdpResult {
  std::vector<long double> X;  // n values; all zeros when infeasible or capped
  // mg values >= 0. Feasible: the Lagrange multipliers, zero for inactive
  // constraints: X = G^T Multipliers (LDP), E^T (E X - f) = G^T Multipliers
  // (LSI). Infeasible: a certificate y of infeasibility, G^T y = 0 and
  // h^T y = 1 (then G x >= h would give 0 = y^T G x >= y^T h = 1).
  std::vector<long double> Multipliers;
  uint8_t Status = kLsqFinished;
  uint8_t Feasible = 1;  // 1 feasible, 0 the constraints have no solution
};

// The rows of G are normalised and h scaled before the reduction to NNLS
// (neither changes the solution); the NNLS passive set then serves as the
// active set from which the solution is recomputed directly (and corrected
// if needed) until the optimality conditions hold within rounding.
TLdpResult Ldp(const TArrRec& G, std::span<const long double> h);

// When E does not have full column rank (among others when E has fewer rows
// than columns) the reduction runs on E augmented by delta * I with
// delta = eps^(1/4) * ||E||_2, which keeps every feasible direction
// reachable; the active set found so is then solved exactly for the
// original E (the smallest x among the minimisers on that face). X is
// all zeros when infeasible or capped.
TLdpResult Lsi(const TArrRec& E, std::span<const long double> f, const TArrRec& G, std::span<const long double> h);

// Minimum-norm least-squares solution of A z = b (b has A.Rows values) by
// the singular value decomposition, singular values at or below
// rcond * ||A||_2 dropped (rcond < 0: max(m, n) * LDBL_EPSILON).
std::vector<long double> LsqSvdSolve(const TArrRec& A, std::span<const long double> b, long double rcond = -1.0L);
