/*
 * Takes the platform's inclusive edges and derives the sizes: edges 0 and 1023 give 1024.
 */
#include "platform/KWorkArea.h"

#include "platform/KPlatform.h"

namespace kv {

void GetWorkArea(TWorkAreaRect& r)
{
    int l = 0, t = 0, rr = 0, b = 0;
    Platform().WorkAreaEdges(l, t, rr, b);
    r.Left = l;
    r.Top = t;
    r.Right = rr;
    r.Bottom = b;
    r.Width = rr - l + 1;
    r.Height = b - t + 1;
}

} // namespace kv
