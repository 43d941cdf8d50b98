#pragma once
// The special functions of real arguments as program nodes: Bessel J, Y and
// I, the error functions, Airy Ai and Bi, the gamma function with its two
// incomplete forms, ln Gamma, the Jacobi elliptic functions, the complete
// elliptic integrals and the hypergeometric series pFq.
//
// Every node's position is the parse position less one (the closing
// parenthesis). A floating-point fault of the gamma, modified Bessel,
// elliptic and hypergeometric nodes is error 14; the Bessel J and Y, Airy
// and error-function nodes report faults as arithmetic does (16, 88, 89).

#include "core/KSubsystem.h"

namespace kv {

// The actions "BessFnc", "NeumanFnc", "BessModif", "ErfFnc", "ErfcFnc",
// "ErfcxFnc", "AiryFnc", "GammaFnc", "GammaLn", "EllipticJacobi",
// "EllipticKE" and "HyperFnc".
TActionTable SpecialFunctionActions();

} // namespace kv
