#include "platform/KPlatform.h"

#include <cstdio>

namespace kv {

void TPlatform::ShowMessage(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

namespace {
TPlatform gDefaultPlatform;
TPlatform* gPlatform = &gDefaultPlatform;
} // namespace

TPlatform& Platform() { return *gPlatform; }
void SetPlatform(TPlatform* p) { gPlatform = p ? p : &gDefaultPlatform; }

} // namespace kv
