#pragma once
// The language's figure commands: vector figures added to the current graph
// (lines, arrows, fills, ellipses, rectangles, polygons, polylines, arcs,
// pictures, texts, some of them turned about a centre), the edits of the
// graph's object list (delete, hide, show, move, replace, draw again), the
// current figure settings, the colour tables, the zoom history to and from
// arrays, the bounds style, clipping and the pixel <-> world conversions.
//
// Every node works on the graph that CommandGraph() gives and keeps no state
// of its own between runs. Coordinates are world coordinates, angles
// radians. Colours of the language are 0xRRGGBB (negative: a named system
// colour); the graph keeps platform colours.
#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

class TKivrelGraph;

// The graph that graph commands address: CurrentGraph() when there is one,
// else a graph of the run's own that nobody shows, so that programs run
// without a window (kvrun, tests) draw into it; it is fresh for every
// application (graphics/KCommandGraph.cpp).
TKivrelGraph& CommandGraph();

// The value of a mode child: a word of the grammar (a passive node whose
// grammar parameter is the value) or a number expression.
long double ModeValue(TNode* child);
// An object index: child evaluated within [low, high] (error 18 outside) and
// rounded, ties to even.
int ObjectIndex(TNode* child, int low, int high);

// The figure commands' grammar actions, joined into the graphics subsystem's.
TActionTable FigureActions();

} // namespace kv
