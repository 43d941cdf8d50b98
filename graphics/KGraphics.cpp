/*
 * Joins the plot, figure and graph-query action tables and bundles them with the PCX format
 * registration as one subsystem record, created on first request and shared by later callers.
 */
#include "graphics/KGraphics.h"

#include "graphics/KNodes_Figure.h"
#include "graphics/KNodes_GraphQuery.h"
#include "graphics/KNodes_Plot.h"
#include "graphics/KPcx.h"

namespace kv {

namespace {

TActionTable GraphicsActions()
{
    TActionTable t;
    AppendActions(t, PlotActions());
    AppendActions(t, FigureActions());
    AppendActions(t, GraphQueryActions());
    return t;
}

} // namespace

const TSubsystem& GraphicsSubsystem()
{
    static const TSubsystem graphics{"graphics", &GraphicsActions, &RegisterPcxPictureFormat};
    return graphics;
}

} // namespace kv
