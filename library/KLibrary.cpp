/*
 * Gathers the action tables of the library units into one table and offers them, with the
 * registration of the complex kind, as a single subsystem record.
 */
#include "library/KLibrary.h"

#include "library/KNodes_ArrShape.h"
#include "library/KNodes_Bits.h"
#include "library/KNodes_Complex.h"
#include "library/KNodes_ComplexSpecial.h"
#include "library/KNodes_EigenV.h"
#include "library/KNodes_Integral.h"
#include "library/KNodes_Matrix.h"
#include "library/KNodes_SpecFunc.h"
#include "library/KNodes_StFnc.h"
#include "library/KNodes_StStr.h"
#include "library/KNodes_TableMath.h"
#include "library/KNodes_Tables.h"
#include "library/KSymbolic.h"

namespace kv {

namespace {

TActionTable LibraryActions()
{
    TActionTable t;
    for (const TActionTable& part : {NumericActions(), IntegralActions(), ComplexActions(), ComplexSpecialActions(),
                                     TableFunctionActions(), TableMathActions(), MatrixActions(), SpecialFunctionActions(),
                                     StringActions(), BitsActions(), ArrayShapeActions(), SymbolicActions(),
                                     EigenValueActions()})
        AppendActions(t, part);
    return t;
}

} // namespace

const TSubsystem& LibrarySubsystem()
{
    // The record is built on the first call, and later calls return the same object, so a
    // reference to it stays good. It holds the address of LibraryActions, so the table is put
    // together when that function is called.
    static const TSubsystem library{"library", &LibraryActions, &RegisterComplexKind};
    return library;
}

} // namespace kv
