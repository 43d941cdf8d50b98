/*
 * Supplies the behaviour used without a windowing system, messages on standard error and a fixed
 * virtual screen, and holds the pointer through which Platform() reaches the installed service.
 */
#include "platform/KPlatform.h"

#include <cstdio>

namespace kv {

void TPlatform::ShowMessage(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

void TPlatform::ScreenSize(int& width, int& height)
{
    width = 1024;
    height = 768;
}

void TPlatform::WorkAreaEdges(int& left, int& top, int& right, int& bottom)
{
    left = 0;
    top = 0;
    // Inclusive edges, hence one less than the width and height that ScreenSize gives.
    right = 1023;
    bottom = 767;
}

namespace {
TPlatform gDefaultPlatform;
TPlatform* gPlatform = &gDefaultPlatform;
} // namespace

TPlatform& Platform() { return *gPlatform; }
void SetPlatform(TPlatform* p) { gPlatform = p ? p : &gDefaultPlatform; }

} // namespace kv
