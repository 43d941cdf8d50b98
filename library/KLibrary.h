#pragma once
// The standard library as a subsystem: the numeric built-ins, integrals,
// sums and case expressions, complex numbers and the complex special
// functions, tables and the table processing built-ins, matrices and the
// real special functions, the string built-ins, bit words and array shapes,
// symbolic derivatives and the simplifier.
#include "core/KSubsystem.h"

namespace kv {

const TSubsystem& LibrarySubsystem();

} // namespace kv
