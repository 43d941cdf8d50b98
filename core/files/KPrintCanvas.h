#pragma once
// The printing surface that plain-text printing draws on: the player's Qt
// printer implements it; tests use a recording fake. Units are device units
// (printer dots); texts are single-byte program strings.
#include <cstdint>
#include <string>

namespace kv {

class TPrintCanvas {
public:
    virtual ~TPrintCanvas() = default;
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // Draws text with its top-left corner at (x, y) of the current page.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    // Ends the current page and starts an empty one.
    virtual void NewPage() = 0;
    // colour: 0x00BBGGRR.
    virtual void SetFont(const std::string& name, int size, bool bold, std::uint32_t colour) = 0;
};

} // namespace kv
