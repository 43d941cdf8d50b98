#pragma once
// The complex Bessel, Neumann, Hankel, modified Bessel and Airy functions as
// program nodes (complex-valued, see library/KNodes_Complex.h).

#include "core/KSubsystem.h"

namespace kv {

// The grammar actions "BessCpl", "NeumanCpl", "HankelCpl", "BessModifCpl"
// and "AiryCpl".
TActionTable ComplexSpecialActions();

} // namespace kv
