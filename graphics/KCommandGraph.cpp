#include <memory>

#include "core/KContext.h"
#include "graphics/KNodes_Figure.h"
#include "graphics/KivrelGraph.h"

namespace kv {

namespace {

// The run's own graph, made when a command needs one while no window gives
// it, and fresh for every application.
struct TCommandGraphState : TStatePart {
    std::unique_ptr<TKivrelGraph> Own;
    void Reset() override { Own.reset(); }
};

} // namespace

TKivrelGraph& CommandGraph()
{
    if (TKivrelGraph* g = CurrentGraph()) return *g;
    TCommandGraphState& s = Kv().State<TCommandGraphState>();
    if (!s.Own) s.Own = std::make_unique<TKivrelGraph>();
    return *s.Own;
}

} // namespace kv
