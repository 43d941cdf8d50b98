#pragma once
// A graph component's picture as a PNG file: the graph drawn afresh at a
// given size on a white background (TKivrelGraph::RenderToBitmap), the way
// it is printed or saved. The player writes one when an application's start
// command ends and KIVREL_GRAPH_PICTURE names the file (tools/doc-pictures.sh,
// the end-to-end tests of the bundled examples).
#include <string>

namespace kv {

class TKivrelGraph;

// False when the graph holds nothing drawable or the file cannot be written.
bool SaveGraphPicture(const TKivrelGraph& graph, const std::string& path, int width, int height);

// KIVREL_GRAPH_PICTURE=FILE.png (and KIVREL_GRAPH_PICTURE_SIZE=WxH, 1024x768
// unless given): the current graph's picture into that file. Nothing when
// the variable is not set; a failure is told on standard error.
void SaveGraphPictureOnRequest();

} // namespace kv
