/*
 * Holds the current desktop service behind one pointer; until SetDesktop installs another, a
 * default that refuses to start programs keeps Desktop() usable.
 */
#include "platform/KDesktop.h"

namespace kv {

namespace {

class TNoDesktop : public TDesktop {
public:
    bool StartProgram(const std::string&, const std::vector<std::string>&, const std::string&) override
    {
        return false;
    }
};

TNoDesktop gNone;
TDesktop* gDesktop = &gNone;

} // namespace

TDesktop& Desktop() { return *gDesktop; }
void SetDesktop(TDesktop* d) { gDesktop = d ? d : &gNone; }

} // namespace kv
