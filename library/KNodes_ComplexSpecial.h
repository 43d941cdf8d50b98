#pragma once
// The complex Bessel, Neumann, Hankel, modified Bessel and Airy functions as
// program nodes (complex-valued, see library/KNodes_Complex.h).

namespace kv {

// Registers "BessCpl", "NeumanCpl", "HankelCpl", "BessModifCpl" and
// "AiryCpl" with the core. Call before InitGrammar; calling it again does no
// harm.
void RegisterComplexSpecialActions();

} // namespace kv
