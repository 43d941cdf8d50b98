/*
 * Chooses by index which control of a form an arrow key leads to, working on plain rectangles and
 * flags, and keeps the last key code in one variable shared by the whole process.
 */
#include "shell/player/logic/KKeyRouting.h"

#include <cstddef>

namespace kv {

namespace {
int gLastKeyCode = 0;
} // namespace

int LastKeyCode() { return gLastKeyCode; }
void SetLastKeyCode(int code) { gLastKeyCode = code; }

int NextTabControl(const std::vector<TFormControl>& controls, int from, int dir)
{
    const int n = static_cast<int>(controls.size());
    if (n == 0 || from < 0 || from >= n || (dir != 1 && dir != -1)) return -1;
    for (int step = 1; step < n; ++step) {
        // The remainder of a negative number is negative in C++, so n is added: from 0 with dir -1
        // and 4 controls gives 3.
        const int i = ((from + dir * step) % n + n) % n;
        const TFormControl& c = controls[static_cast<std::size_t>(i)];
        if (c.windowed && c.tabStop && c.canFocus) return i;
    }
    return -1;
}

int NearestVerticalControl(const std::vector<TFormControl>& controls, int active, bool up, int clientHeight)
{
    const int n = static_cast<int>(controls.size());
    if (active < 0 || active >= n) return -1;
    const TFormControl& a = controls[static_cast<std::size_t>(active)];
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < n; ++i) {
        if (i == active) continue;
        const TFormControl& c = controls[static_cast<std::size_t>(i)];
        // Unlike in NextTabControl, tabStop plays no part here.
        if (!c.windowed || !c.canFocus) continue;
        const bool overlaps = c.left < a.left + a.width && c.left + c.width > a.left;
        if (!overlaps) continue;
        long d = static_cast<long>(c.top) - a.top;
        if (up) d = -d;
        // Pressing Down at top 100 with client height 200, a control at top 30 gets -70 + 200 =
        // 130 and loses to one at 160, whose distance is 60.
        if (d < 0) d += clientHeight;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace kv
