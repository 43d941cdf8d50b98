#include "core/nodes/KSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

long double Spacing(long double x, bool up)
{
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    return std::fabs(std::nextafter(x, up ? inf : -inf) - x);
}

TRealSteps::TRealSteps(long double a, long double b, long double d, bool up, long double shown,
                       const TNode& firstNode, const TNode& lastNode, const TNode& stepNode, bool endless)
    : d_(d), limit_(b), up_(up)
{
    constexpr long double max = std::numeric_limits<long double>::max();
    if (std::isnan(a) || std::isnan(b) || std::isnan(d)) {
        limit_ = std::numeric_limits<long double>::quiet_NaN();
        return;
    }
    if (std::isinf(a)) RaiseOutOfRange(firstNode, a, -max, max);
    if (std::isinf(b) && !endless) RaiseOutOfRange(lastNode, b, -max, max);
    // The steps that change the value at x are those of at least its spacing.
    auto mustMove = [&](long double x) {
        if (Value(x, 1) != x) return;
        const long double low = Spacing(x, up);
        if (shown < 0.0L) RaiseOutOfRange(stepNode, shown, -1e4500L, -low);
        RaiseOutOfRange(stepNode, shown, low, 1e4500L);
    };
    mustMove(a);
    if (std::isinf(b)) return;
    mustMove(b);
    // The values carry a few roundings of the range's largest end.
    const long double tolerance = 4.0L * Spacing(std::max(std::fabs(a), std::fabs(b)), true);
    limit_ = up ? b + tolerance : b - tolerance;
}

} // namespace kv
