#pragma once
// A sample graph drawn through the component's entry points only (curves,
// points, a couple, figures and a title): the player's pictures
// (tools/screenshot.sh --graph) and the tests of the main window's graph use
// it.
#include "graphics/KivrelGraph.h"

namespace kv {

void DrawSampleGraph(TKivrelGraph& graph);

} // namespace kv
