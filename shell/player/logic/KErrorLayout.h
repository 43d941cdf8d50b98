#pragma once
// Geometry and text rules of the two error windows, apart from their widgets.
#include <string>

namespace kv {

// Run-time error window: message memo over the OK button in the bottom
// panel, the program text above.
struct TRunTimeErrorLayout {
    int MessageHeight = 0;  // (font height + 5) x message lines
    int BottomHeight = 0;   // message + button + 20
    int ButtonTop = 0;      // message + 10
    int ClientHeight = 0;   // program text lines + top strip + bottom panel, at most half the screen
};
TRunTimeErrorLayout RunTimeErrorGeometry(int messageFontHeight, int messageLines, int buttonHeight,
                                         int sourceFontHeight, int sourceLines, int topStrip,
                                         int screenHeight);

// Syntax-error window: height of the expected-items list for a heading font
// height f and n list lines: 2 x (f + f x (n + 1)) for more than 2 lines,
// else 10 x f.
int ExpectedListHeight(int f, int lines);
// Window height: frame (window height - client height) + title line + list
// + top strip + bottom panel, at most half the screen.
int SyntaxWindowHeight(int frame, int titleLine, int listHeight, int topStrip, int bottomPanel,
                       int screenHeight);

// Word characters of the expected list: "(", ")", digits, ":", ";", Latin
// letters, "[", "]", "_", "{", "}" and the bytes 192 to 255.
bool IsExpectedWordChar(unsigned char c);
// The whole word around the middle of a selection (start 0-based, length):
// extended left, then right, over word characters.
void WordAround(const std::string& text, int& selStart, int& selLength);

} // namespace kv
