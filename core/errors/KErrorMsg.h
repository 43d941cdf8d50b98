#pragma once
// The message catalogue of language errors and the data that the two error
// windows show. Texts are single-byte: English and German in Windows-1252,
// Russian in Windows-1251, chosen by Kv().UiLanguage.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// The message of an error code in the current UI language, built from the
// pending error state (ErrorName, RangeLow/High/Value, UserErrorMessage, the
// last parse record's message). Codes without a message, unknown codes and
// negative codes give an empty text. Never fails.
std::string ErrorMessage(int code);
void ErrorMessage(int code, std::string& text);

// Which of the two error windows shows an error.
enum class TErrorWindow {
    Syntax,  // codes 1 and 253: the text that failed to parse and what was expected
    RunTime, // every other code: the message and the text in which it happened
};

// Everything an error window draws; built by BuildErrorDisplay, so that a
// window only has to lay it out.
struct TErrorDisplay {
    TErrorWindow Window = TErrorWindow::RunTime;
    int Code = 0;
    std::string Caption;    // window caption: "Error" in the UI language

    // Syntax window only.
    std::string TitleLine;  // "Error: Invalid symbol", or "Error: Error" when the
                            // text ended too early (ErrorPos beyond its end)
    std::string Heading;    // "Expected:" for one item, else "Expected one of the following:"
    std::vector<std::string> ExpectedItems; // sorted, each distinct text once

    // Run-time window only.
    std::string Message;                   // ErrorMessage(Code)
    std::vector<std::string> MessageLines; // Message split at CR LF, LF or CR

    // Both: the program text and the selected character. In the syntax window
    // the text gets one blank appended when ErrorPos lies beyond its end, and
    // the selection is never past that blank. In the run-time window a position
    // outside the text selects nothing (SelLength 0).
    std::string Source;
    int SelStart = 0;   // 0-based byte offset into Source
    int SelLength = 0;  // 1, or 0 when nothing is selected
    int SelLine = 0;    // 0-based line of SelStart (lines end at CR LF, LF or CR)
    int SelColumn = 0;  // 0-based byte offset of SelStart within its line
};

// The display data of an error with the given code from the pending error
// state: for code 1 the expected texts of LastParseRecord(), for code 253
// Kv().Err.ExpectedWords.
TErrorDisplay BuildErrorDisplay(int code);

// Items sorted (ASCII letters compared without case, ties and all other bytes
// by unsigned byte value), each distinct text once.
std::vector<std::string> SortedUniqueItems(std::vector<std::string> items);

// Hands the error to the installed error-window handler (modal in the
// player: returns when the window is closed). The default handler writes the
// display as plain text through Platform().ShowMessage.
void ShowError(int code);
using TErrorDisplayHandler = std::function<void(const TErrorDisplay&)>;
// Installs the handler that ShowError calls; an empty one restores the default.
void SetErrorDisplayHandler(TErrorDisplayHandler handler);
// The plain text of a display, as the default handler shows it.
std::string ErrorDisplayText(const TErrorDisplay& d);

} // namespace kv
