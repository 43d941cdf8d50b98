#pragma once
// The Sturm-Liouville eigenvalue statement: the k-th eigenvalue of
// -(p u')' + q u = lambda w u on (a, b) and its eigenfunction as tables of
// x, u, the Pruefer angle theta and the amplitude rho. The coefficients are
// derivative trees of the program (p' and the first and second derivatives
// of the boundary functions u, v of limit-circle ends come from them); the
// solver itself is numerics/EigenV.h.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// Children, 20 for the grammar parameter 1 (no boundary functions) and 24
// for 2:
//   0 a, 1 b (values; -infinity and infinity allowed)
//   2 the index k of the eigenvalue (0 .. 2147483646, rounded)
//   3 the left end: its grammar parameter is its class; 4, 5 A1, A2
//   6 the right end likewise; 7, 8 B1, B2
//   9, 10 the variable and the expression of p; 11, 12 of q; 13, 14 of w
//   (parameter 2) 15, 16 of u; 17, 18 of v
//   then the assignable target of lambda and the tables X, U, THETA, RHO.
// The coefficient variables get their values back when the statement ends.
class TgetEigenValue : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// The grammar action "getEigenValue".
TActionTable EigenValueActions();

} // namespace kv
