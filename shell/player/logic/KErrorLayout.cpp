/*
 * Works out the heights of two error windows and the word around a selection from plain numbers
 * and text, with no state between calls. Both window heights are sums of their parts cut to half
 * the screen; a screen height of 0 or less turns the cut off.
 */
#include "shell/player/logic/KErrorLayout.h"

#include <algorithm>
#include <cstdlib>

namespace kv {

TRunTimeErrorLayout RunTimeErrorGeometry(int messageFontHeight, int messageLines, int buttonHeight,
                                         int sourceFontHeight, int sourceLines, int topStrip,
                                         int screenHeight)
{
    TRunTimeErrorLayout l;
    // Font heights may be negative, hence the absolute value, and an empty message still takes one
    // line. Font height -11 with 2 lines gives 32; a button of 25 then makes the bottom panel 77
    // high with the button at 42.
    l.MessageHeight = (std::abs(messageFontHeight) + 5) * std::max(messageLines, 1);
    l.BottomHeight = l.MessageHeight + buttonHeight + 20;
    l.ButtonTop = l.MessageHeight + 10;
    l.ClientHeight = (std::abs(sourceFontHeight) + 5) * std::max(sourceLines, 1) + topStrip + l.BottomHeight;
    if (screenHeight > 0 && l.ClientHeight > screenHeight / 2) l.ClientHeight = screenHeight / 2;
    return l;
}

int ExpectedListHeight(int f, int lines)
{
    // Both branches meet at 3 lines: with f = 10, three lines give 2 * (10 + 40) = 100, the same
    // as the fixed 10 * f, and four give 120. The list is thus never lower than for three lines.
    return lines > 2 ? 2 * (f + f * (lines + 1)) : 10 * f;
}

int SyntaxWindowHeight(int frame, int titleLine, int listHeight, int topStrip, int bottomPanel,
                       int screenHeight)
{
    int h = frame + titleLine + listHeight + topStrip + bottomPanel;
    if (screenHeight > 0 && h > screenHeight / 2) h = screenHeight / 2;
    return h;
}

bool IsExpectedWordChar(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 192) return true;
    switch (c) {
    case '(': case ')': case ':': case ';': case '[': case ']': case '_': case '{': case '}':
        return true;
    default:
        return false;
    }
}

void WordAround(const std::string& text, int& selStart, int& selLength)
{
    const int n = static_cast<int>(text.size());
    // The clamp keeps the scans inside the text. In "ab cd", start 3 and length 1 give the middle
    // 3, and the result is start 3, length 2.
    int mid = std::clamp(selStart + selLength / 2, 0, n);
    int b = mid, e = mid;
    while (b > 0 && IsExpectedWordChar(static_cast<unsigned char>(text[b - 1]))) --b;
    while (e < n && IsExpectedWordChar(static_cast<unsigned char>(text[e]))) ++e;
    selStart = b;
    selLength = e - b;
}

} // namespace kv
