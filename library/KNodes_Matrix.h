#pragma once
// Matrix nodes: the program nodes that build, take apart, edit and compute
// with dense matrices, the statements that decompose and solve arrays and
// tables, the constrained least-squares statements, and the matrix
// functions of tables.
//
// A matrix-valued node is a TArrArithm: GetMatrix fills the caller's record
// with a block that the caller then owns. Children are evaluated in order,
// each once; a count or index taken from a number is truncated toward zero;
// rows and columns count from 1. On every error the node frees the blocks
// it holds before the language error leaves it. Floating-point faults of a
// computation are errors of the node: division by zero 16, an invalid
// operation 88, an overflow 89.

#include "core/KSubsystem.h"

namespace kv {

// The matrix actions: "ArrSimple" ... "ArrReplaceCol" (matrix expressions),
// and the statements and table functions "ArrSvdCmd", "ArrSolveCmd",
// "ArrDetFnc", "NnlsCmd" ... "ArrLSICmd", "InversTbl", "SolveCmd", "SVDCmd"
// and "DETFnc" (KNodes_MatrixCmd.cpp).
TActionTable MatrixActions();

} // namespace kv
