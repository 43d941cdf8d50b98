#include "library/KLibrary.h"

#include "library/KNodes_Complex.h"
#include "library/KNodes_Integral.h"
#include "library/KNodes_StFnc.h"
#include "library/KSymbolic.h"

namespace kv {

void RegisterLibraryActions()
{
    RegisterNumericActions();
    RegisterIntegralActions();
    RegisterComplexActions();
    RegisterSymbolicActions();
}

} // namespace kv
