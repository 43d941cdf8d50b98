#pragma once
// The desktop work area: the part of the screen that the task bar and other
// docked windows leave free, for windows that the player places by itself
// (the axes options of a graph, the in-place editor of a text table). The
// edges come from the windowing service (TPlatform::WorkAreaEdges).
#include <cstdint>

namespace kv {

struct TWorkAreaRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0;
};

// Left, Top, Right and Bottom as the windowing service reports them (right
// and bottom inclusive); Width = Right - Left + 1, Height = Bottom - Top + 1.
void GetWorkArea(TWorkAreaRect& r);

} // namespace kv
