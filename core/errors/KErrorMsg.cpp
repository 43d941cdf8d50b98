/*
 * Turns an error code, together with the interpreter's current error state, into message text and
 * into the data an error window needs. ShowError builds a display record and gives it to the
 * installed handler, or flattens it to plain text for the platform's message box when there is
 * none. Syntax and keyword errors take their own path: they list the expected items instead of a
 * message. Names, bounds and positions come from the shared error state and the last parse record,
 * so both must still describe the error when a message or display is built.
 */
#include "core/errors/KErrorMsg.h"

#include <algorithm>
#include <utility>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/parse/ParsMain.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

#include "core/errors/KErrorMsg_texts.inc"

// The text in the interface language. An index outside 0 to 2 falls back to column 0, so a
// language setting of 5 still gives a readable message instead of reading past the row.
const char* Ui(TErrUiText id)
{
    const int lang = Kv().UiLanguage;
    return kErrUiTexts[id].text[(lang >= 0 && lang <= 2) ? lang : 0];
}

// Quotes inside the name are not escaped; the result is for reading, not for parsing.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A number as the messages show it: the shortest text, blanks removed.
std::string Num(long double x)
{
    std::string s = NumberToText(x);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Joins three pieces with single blanks: the common opening, the quoted name, and the text that
// tells which kind of field was found. The pieces therefore need no blanks of their own.
std::string OldField(TErrUiText where, const std::string& name)
{
    return std::string(Ui(kUiDetectedOldField)) + " " + Quoted(name) + " " + Ui(where);
}

} // namespace

// Only the code is passed in; the name, the range numbers and the user's text are read from the
// error state at the time of the call. A caller that needs the message later has to keep the
// string, since the next error may overwrite those fields. Texts taken through Ui follow the
// interface language, while the literals below stay English whatever it is.
std::string ErrorMessage(int code)
{
    const TErrorState& e = Kv().Err;
    const std::string& name = e.ErrorName;
    switch (code) {
    case kErrLeftOver: return Ui(kUiInvalidSymbol);
    case kErrNotRun: return "This command was not run";
    case kErrStandardNameHere: return "This standard name is not valid here";
    case kErrNameExpected: return "Expected the name";
    case kErrDuplicateName: return std::string(Ui(kUiDuplicateName)) + ": " + Quoted(name);
    case kErrFunctionNameExpected: return "Function name expected";
    case kErrUnknownName: return std::string(Ui(kUiUnknownName)) + " : " + name;
    case kErrPointCount: return "Invalid number of points";
    case kErrArgumentName: return Ui(kUiInvalidArgumentName);
    case kErrBreak: return Ui(kUiBreakError);
    case kErrInvalidName: return Ui(kUiInvalidName);
    case kErrTooFewParameters: return "Too few parameters";
    case kErrMath: return Ui(kUiFunctionUndefined);
    case kErrReservedName: return Ui(kUiReservedName);
    case kErrDivisionByZero: return Ui(kUiDividingByZero);
    case kErrExtremumNotFound: return Ui(kUiExtremumNotFound);
    // The bounds are set inside the brackets with blanks around them, so 1 and 10 read as [ 1 ..
    // 10 ]. No blank is added before the offending value, so the text in front of it has to end
    // with its own separator.
    case kErrRange:
        return std::string(Ui(kUiParameterMustBeIn)) + " [ " + Num(e.RangeLow) + " .. " +
               Num(e.RangeHigh) + " ], " + Ui(kUiButIsEqualTo) + Num(e.RangeValue);
    case kErrPowerBase: return "Power base <= 0";
    case kErrFileName: return "Invalid file name";
    case kErrNormalEnd: return Ui(kUiIncompatibleVersion);
    // RangeLow carries a count here, not a bound: whoever raises this error stores the number of
    // unknown names in it.
    case kErrUnknownNames: return "Warning : " + Num(e.RangeLow) + " unknown names:";
    case kErrStringLength: return Ui(kUiInvalidStringLength);
    case kErrExpression: return "Error in expression";
    case kErrElementType: return Ui(kUiInvalidElementType);
    case kErrCurrentModule: return "It is impossible to do anything with CURRENT module";
    case kErrFunctionOfOne: return "Expected function of 1 variable";
    case kErrFunctionTableNotFound: return "The function table not found";
    case kErrTableNameExpected: return "Table name expected";
    case kErrVariableOrFunctionExpected: return "Variable or function name expected";
    case kErrTableArgument: return "Table argument out of range";
    case kErrModuleNotFound: return "Module not found";
    case kErrConvergence: return Ui(kUiBadConvergence);
    case kErrInvalidSymbolIn: return "Invalid symbol" + name;
    case kErrStandardNameInCommand: return "Don't use standard name in this command";
    case kErrStop: return Ui(kUiCalculationsTerminated);
    case kErrExpected1DTable: return Ui(kUiExpected1DTable);
    case kErrExpected2DTable: return Ui(kUiExpected2DTable);
    case kErrParameterType: return Ui(kUiInvalidParameterType);
    case kErrFileExtension: return "Invalid file extention";
    case kErrFileRead: return "File " + name + " reading error";
    case kErrInvalidParameter: return Ui(kUiInvalidParameter);
    case kErrRootNotFound: return Ui(kUiRootNotFound);
    case kErrTooManyParameters: return "Too many parameters";
    case kErrOneParameter: return "Expected one parameter";
    case kErrDisabled: return "This operation is disabled";
    case kErrAlreadyRunning: return "Process is already running";
    case kErrStringExpression: return "Error in string expression";
    case kErrExpectedSemicolon: return Ui(kUiExpectedSemicolon);
    case kErrIntervalUndefined: return "Interval is not defined";
    case kErrLsmParameters: return "LSM parameters not found";
    case kErrOnlyInFunctionDefinition: return Quoted(name) + " may be used only for function definition";
    case kErrDacTable: return Ui(kUiInvalidDacTable);
    case kErrDeleteDirectory: return std::string(Ui(kUiCantDeleteDirectory)) + ": " + name;
    case kErrIo: return "I/O error";
    case kErrTableSizesDiffer: return Ui(kUiTabledSizesDiffer);
    case kErrParameterTooLarge: return "Too large parameter";
    case kErrTableBoundsInFile: return Ui(kUiInvalidTableBoundsInFile);
    case kErrLsmBounds: return "Invalid bounds for LSM";
    case kErrSaveOrOpen: return "Expected \"save\" or \"open\"";
    case kErrVariableNameExpected: return "Variable name expected";
    case kErrOutOfMemory: return "Out of memory!!!";
    case kErrDeleteFile: return std::string(Ui(kUiCantDeleteFile)) + ": " + name;
    case kErrInvalidDirectory: return Ui(kUiInvalidDirectory);
    case kErrCreateDirectory: return std::string(Ui(kUiCantCreateDirectory)) + ": " + name;
    case kErrArrayType: return Ui(kUiInvalidArrayType);
    case kErrStringExpected: return "Expected string or string variable";
    case kErrNameUsed: return "The name " + Quoted(name) + " is already used";
    case kErrStringTooLong: return "Too long string";
    case kErrInvalidDrive: return "Invalid drive " + name + ":";
    case kErrOutput: return "Output error";
    case kErrInput: return Ui(kUiInputError);
    case kErrFatal: return "Fatal error!";
    case kErrIndexCount: return Ui(kUiInvalidIndexCount);
    case kErrUndefinedValue: return Ui(kUiUndefinedValue);
    case kErrCommandNameExpected: return "Command name expected";
    case kErrParameterNameExpected: return "Function parameter name expected";
    case kErrStringVariableExpected: return "String variable name expected";
    // RangeLow is again borrowed, this time for the number of parameters that the function should
    // have.
    case kErrFunctionOfN: return "Expected a function of " + Num(e.RangeLow) + " parameters";
    case kErrDevice: return "External device error";
    case kErrIntervalBounds: return Ui(kUiInvalidIntervalBounds);
    case kErrCantUseTogether: return "Can't use together  " + Quoted(name);
    case kErrWindowNotFound: return "Window not found";
    case kErrFormOpened: return Ui(kUiFormAlreadyOpened);
    case kErrQuoteExpected: return "Expected '\"'";
    case kErrIncorrectStringLength: return "Incorrect string length";
    case kErrInvalidOperation: return Ui(kUiInvalidFloatOperation);
    case kErrOverflow: return Ui(kUiFloatOverflow);
    case kErrNotAString: return "String expected but this is not a string";
    case kErrArgumentCount: return "Invalid number of arguments";
    case kErrFileNotFound: return "File not found: " + Quoted(name);
    case kErrTableTooLarge: return "Too large table";
    case kErrTableBounds: return "Table bounds are not defined";
    case kErrSquareMatrix: return Ui(kUiExpectedSquareMatrix);
    case kErrExpected1DArray: return Ui(kUiExpected1DArray);
    case kErrTable1024: return "Expected a table of 1024 points";
    case kErrIncompatibleSystem: return Ui(kUiSystemNotCompatible);
    case kErrWindowUsed: return "This window is already used";
    case kErrTabledSize: return Ui(kUiInvalidTabledSize);
    case kErrRecursion:
        // The number keeps its blanks here.
        return std::string(Ui(kUiCalledThroughItself)) + NumberToText(e.RangeLow) + Ui(kUiTimes);
    case kErrInternalSyntax: return "Internal error. Incorrect KIVREL syntax.";
    case kErrDeleteRunningCommand: return std::string(Ui(kUiDeleteRunningCommand)) + " " + Quoted(name);
    case kErrDeleteRunningFunction: return "Attempt to delete running function " + Quoted(name);
    case kErrExecuteFile: return std::string(Ui(kUiCantExecuteFile)) + " " + Quoted(name);
    // This text comes from the last parse record and not from the error state, so another parse
    // before the message is built would change it.
    case kErrParseFailed: return LastParseRecord().message;
    case kErrExpected2DArray: return Ui(kUiExpected2DArray);
    case kErrStringCount: return "Invalid strings count in the array";
    case kErrVariableDeleted: return "The variable " + Quoted(name) + " was deleted while calculations";
    case kErrTableUndefined: return "Table values are undefined";
    case kErrUnclosedString: return Ui(kUiUnclosedString);
    case kErrUnclosedAmpersand: return "Unclosed ampercent";
    case kErrNotForNT: return Ui(kUiNotSupportedForNT);
    case kErrMixerNotFound: return "Sound mixer device not found";
    case kErrMixerGeneral: return "Sound mixer device operation general error";
    case kErrMixerData: return "Invalid data are specified for sound mixer device";
    case kErrMixerOther: return "Specified data correspond other sound mixer device or driver";
    case kErrMatrixSize: return Ui(kUiInvalidMatrixSize);
    case kErrExpected1Or2DArray: return Ui(kUiExpected1Or2DArray);
    case kErrNoAddress: return Ui(kUiCantAssignField);
    case kErrLowExceedsHigh: return Ui(kUiLowExceedsHigh);
    case kErrResultUndefined: return "Function's result is not defined";
    case kErrSignature: return Ui(kUiInvalidSignature);
    case kErrInVarDefinition: return Ui(kUiNotInVarDefinition);
    case kErrTimeOut: return Ui(kUiTimeIsOut);
    case kErrNotCompressed: return Ui(kUiNotCompressed);
    case kErrDataFormat: return "Invalid data format in the file";
    case kErrDde: return Ui(kUiDdeError);
    case kErrRegistry: return Ui(kUiRegistryError);
    case kErrUnknownRecordType: return std::string(Ui(kUiUnknownRecordType)) + ": " + name;
    case kErrRecordType: return std::string(Ui(kUiRecordVariableOfType)) + ": " + name;
    case kErrIsCheckedWithVariable: return Ui(kUiIsCheckedWithVariable);
    case kErrTextWithVariable: return Ui(kUiTextWithVariable);
    case kErrColour: return Ui(kUiExpectedColor);
    case kErrContinue: return Ui(kUiContinueError);
    case kErrImpossibleUse: return std::string(Ui(kUiImpossibleUse)) + " " + name;
    case kErrOpenParenExpected: return Ui(kUiExpectedOpenParen);
    case kErrCloseParenExpected: return Ui(kUiExpectedCloseParen);
    case kErrCommaExpected: return Ui(kUiExpectedComma);
    case kErrDiffSubroutine: return Ui(kUiCantDiffSubroutine);
    case kErrDiffTabled: return Ui(kUiCantDiffTabled);
    case kErrUnknownEnumType: return std::string(Ui(kUiUnknownEnumType)) + ": " + name;
    case kErrEnumType: return std::string(Ui(kUiEnumVariableOfType)) + ": " + name;
    case kErrEnumTypeDeleted:
        return std::string(Ui(kUiEnumVariableType)) + " " + Quoted(name) + " " + Ui(kUiWasDeleted);
    case kErrArrayLength: return Ui(kUiArrayLengthBelowOne);
    case kErrImaginaryDuplicate: return Ui(kUiImaginaryDuplicate);
    case kErrDllParameters: return Ui(kUiDllParameterList);
    // The program's own text is passed through as it stands, with no prefix and no translation.
    case kErrUser: return e.UserErrorMessage;
    case kErrImaginaryName: return Ui(kUiImaginaryExpectedName);
    case kErrFault: return std::string(Ui(kUiErrorUpper)) + ": " + name;
    case kErrOpenFile: return std::string(Ui(kUiCantOpenFile)) + ": " + name;
    case kErrCreateFile: return std::string(Ui(kUiCantCreateFile)) + ": " + name;
    case kErrWriteFile: return std::string(Ui(kUiErrorWritingFile)) + ": " + name;
    case kErrReadFile: return std::string(Ui(kUiErrorReadingFile)) + ": " + name;
    case kErrCopyToItself: return Ui(kUiCantCopyToItself);
    case kErrArrayTooShort: return "Too small length of array";
    case kErrDimensions: return Ui(kUiDimensionsNotMatched);
    case kErrInequalities: return Ui(kUiInequalitiesInconsistent);
    case kErrNnlsIterations: return Ui(kUiNnlsIterations);
    case kErrOldFieldCheckBox: return OldField(kUiOldFieldCheckBox, name);
    case kErrOldFieldRadioButton: return OldField(kUiOldFieldRadioButton, name);
    case kErrOldFieldButton: return OldField(kUiOldFieldButton, name);
    case kErrOldFieldTextLabel: return OldField(kUiOldFieldTextLabel, name);
    case kErrOldFieldHyperlink: return OldField(kUiOldFieldHyperlink, name);
    case kErrCurrentForm: return Ui(kUiCurrentFormNotFound);
    case kErrElementNameExpected: return Ui(kUiExpectedElementName);
    case kErrExpectedTextTableName: return Ui(kUiExpectedTextTableName);
    case kErrExpectedRadioButtonName: return Ui(kUiExpectedRadioButtonName);
    case kErrExpectedCheckBoxName: return Ui(kUiExpectedCheckBoxName);
    case kErrExpectedLowerToolbarName: return Ui(kUiExpectedLowerToolbarName);
    case kErrExpectedSubWindowName: return Ui(kUiExpectedSubWindowName);
    case kErrExpectedFormName: return Ui(kUiExpectedFormName);
    case kErrExpectedButtonName: return Ui(kUiExpectedButtonName);
    case kErrExpectedTextLabelName: return Ui(kUiExpectedTextLabelName);
    case kErrExpectedHyperlinkName: return Ui(kUiExpectedHyperlinkName);
    case kErrExpectedPanelName: return Ui(kUiExpectedPanelName);
    case kErrExpectedTextFieldName: return Ui(kUiExpectedTextFieldName);
    case kErrExpectedTextAreaName: return Ui(kUiExpectedTextAreaName);
    case kErrExpectedFallinglistName: return Ui(kUiExpectedFallinglistName);
    case kErrExpectedScrollinglistName: return Ui(kUiExpectedScrollinglistName);
    case kErrExpectedToolBarName: return Ui(kUiExpectedToolBarName);
    case kErrExpectedToolButtonName: return Ui(kUiExpectedToolButtonName);
    case kErrExpectedMenuItemName: return Ui(kUiExpectedMenuItemName);
    case kErrWwwParamReading: return Ui(kUiWwwParamReading);
    case kErrWwwParamSetting: return Ui(kUiWwwParamSetting);
    case kErrNotAllowedFromWeb: return "This operation is not allowed for an application from the web";
    // Syntax and keyword errors have no case above and also end here; BuildErrorDisplay handles
    // them before it would ask for a message. An empty result thus means that the code has no
    // text, and callers must be ready for it.
    default: return std::string(); // 0, 1, 56, 98, 138, 147, 148, 164, above 191, negative
    }
}

// The message is complete before text is assigned, so text may even be one of the error state's
// strings that the message is built from.
void ErrorMessage(int code, std::string& text) { text = ErrorMessage(code); }

// ------------------------------------------------------------ display data --

namespace {

// Folds only the 26 ASCII letters, without the locale: 'q' (113) becomes 113 - 97 + 65 = 81, 'Q'.
// Bytes above 127 pass unchanged, so letters outside ASCII still differ by case.
unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The order for std::sort: first by folded characters, then by length, then by raw bytes. Two
// strings rank as equal only when they are identical, which puts equal items next to each other
// for the removal of duplicates. "END" and "end" tie in the first two steps and the bytes decide:
// 'E' (69) is below 'e' (101), so "END" comes first.
bool ItemLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    // Reached when one string is a prefix of the other without regard to case; the shorter goes
    // first, as "for" before "FORMAT".
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal without case: order by bytes so that the result is deterministic.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// CR, LF and CR LF each end one line. The result has at least one element: an empty string gives
// one empty line, and "a\n" gives "a" and an empty line after it.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            // A moved-from string has unspecified contents, so it must be emptied before the next
            // line is collected.
            cur.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line between the
            // two real ones.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // The text after the last line end, or the whole string when it has none; the loop stores a
    // line only when it meets an end.
    lines.push_back(std::move(cur));
    return lines;
}

// Line and column of a byte offset; CR LF counts as one line end.
void LineAndColumn(const std::string& s, int offset, int& line, int& column)
{
    line = 0;
    int start = 0;
    // The scan stops at the end of the text, but the column below uses the offset as given, so
    // callers should pass one no greater than the size. BuildErrorDisplay keeps to that.
    const int n = std::min(offset, static_cast<int>(s.size()));
    for (int i = 0; i < n; ++i) {
        // The CR of a pair is passed over and its LF ends the line, so the next line starts after
        // both bytes. An offset that points at the LF itself still belongs to the old line.
        const bool crlf = s[i] == '\r' && i + 1 < static_cast<int>(s.size()) && s[i + 1] == '\n';
        if (s[i] == '\n' || (s[i] == '\r' && !crlf)) {
            ++line;
            start = i + 1;
        }
    }
    column = offset - start;
}

// The one handler of the process. As a static inside a function it is created at first use, so a
// handler can be set during start-up whatever the order in which other static objects are built.
TErrorDisplayHandler& Handler()
{
    static TErrorDisplayHandler h;
    return h;
}

} // namespace

std::vector<std::string> SortedUniqueItems(std::vector<std::string> items)
{
    // unique removes only neighbours that are equal, so the sort has to come first. The comparison
    // for removal is exact: "then", "END", "end", "END" becomes "END", "end", "then", with both
    // spellings kept.
    std::sort(items.begin(), items.end(), ItemLess);
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

// Fills one record for either window. The two branches choose the texts and the selection; the
// line and column are worked out at the end for both. ErrorPos counts from 1, while SelStart
// counts from 0.
TErrorDisplay BuildErrorDisplay(int code)
{
    const TErrorState& e = Kv().Err;
    TErrorDisplay d;
    d.Code = code;
    d.Caption = Ui(kUiError);
    d.Source = e.ErrorSource;
    // Taken before a blank may be added to d.Source, so the tests on ErrorPos below refer to the
    // real text.
    const int len = static_cast<int>(d.Source.size());

    if (code == kErrSyntax || code == kErrKeyword) {
        d.Window = TErrorWindow::Syntax;
        std::vector<std::string> items;
        if (code == kErrSyntax) {
            const TProcessRecord& rec = LastParseRecord();
            // The count and the list are limited by each other. A negative count has to become 0
            // before the cast: as size_t, -1 would be a huge number and the whole list would be
            // shown instead of nothing.
            const size_t n = std::min(rec.expected.size(), static_cast<size_t>(std::max(rec.count, 0)));
            items.assign(rec.expected.begin(), rec.expected.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            // Caps the number of words shown; a shorter list is taken whole, so the end iterator
            // stays within it.
            const size_t n = std::min(e.ExpectedWords.size(), static_cast<size_t>(kMaxExpectedWords));
            items.assign(e.ExpectedWords.begin(), e.ExpectedWords.begin() + static_cast<std::ptrdiff_t>(n));
        }
        d.ExpectedItems = SortedUniqueItems(std::move(items));
        // True when the error lies after the last character, as when the text ends too early. With
        // 5 characters, position 5 is still inside and position 6 is beyond.
        const bool beyond = e.ErrorPos > len;
        d.TitleLine = std::string(Ui(kUiError)) + ": " + Ui(beyond ? kUiError : kUiWinInvalidSymbol);
        // Counted after duplicates are gone, so two equal entries still get the singular heading.
        // An empty list gets the "one of" heading.
        d.Heading = Ui(d.ExpectedItems.size() == 1 ? kUiExpected : kUiExpectedOneOf);
        // Gives the window a character to select past the end. Only the display's copy grows; the
        // error state keeps its source.
        if (beyond) d.Source += ' ';
        // A position before the text selects its first character, one far past
        // the end selects the added blank.
        const int last = static_cast<int>(d.Source.size()) - 1;
        // For "abcde" and position 9, the text has become 6 characters long, so last is 5 and 8 is
        // cut to 5, the blank. Position 0 gives -1, raised to 0. The inner max matters for an
        // empty source, where last is -1: clamp requires that its upper bound is not below the
        // lower one.
        d.SelStart = std::clamp(e.ErrorPos - 1, 0, std::max(last, 0));
        // The source can still be empty here only if the position is below 1, since any later
        // position would have added the blank. Then there is nothing to select.
        d.SelLength = d.Source.empty() ? 0 : 1;
    } else {
        d.Window = TErrorWindow::RunTime;
        d.Message = ErrorMessage(code);
        // A code without a text gives one empty line here, not an empty list.
        d.MessageLines = SplitLines(d.Message);
        // Unlike the syntax window, a position outside the text selects nothing and adds no blank.
        // For 5 characters, position 5 selects offset 4; position 6 only places the caret at 5,
        // and position 0 places it at 0.
        if (e.ErrorPos >= 1 && e.ErrorPos <= len) {
            d.SelStart = e.ErrorPos - 1;
            d.SelLength = 1;
        } else {
            d.SelStart = e.ErrorPos < 1 ? 0 : len;
            d.SelLength = 0;
        }
    }
    // Has to follow both branches, since it needs the final SelStart and the source with the blank
    // that may have been added.
    LineAndColumn(d.Source, d.SelStart, d.SelLine, d.SelColumn);
    return d;
}

// The plain form for a message box, with no line end after the last line. The selection is not
// shown in it, so the position of the error is lost in this form. A syntax error keeps its source
// line even if that is empty, while a run-time error leaves an empty one out.
std::string ErrorDisplayText(const TErrorDisplay& d)
{
    std::string t;
    if (d.Window == TErrorWindow::Syntax) {
        t = d.TitleLine + "\n" + d.Source + "\n" + d.Heading;
        for (const auto& item : d.ExpectedItems) t += "\n" + item;
    } else {
        t = d.Message;
        if (!d.Source.empty()) t += "\n" + d.Source;
    }
    return t;
}

// Replaces the previous handler; passing an empty one brings back the platform's message box.
void SetErrorDisplayHandler(TErrorDisplayHandler handler) { Handler() = std::move(handler); }

void ShowError(int code)
{
    // Built once, before the choice of output, so the handler and the message box work from the
    // same data. The record lives until this function returns; a handler that needs it longer must
    // keep a copy.
    const TErrorDisplay d = BuildErrorDisplay(code);
    if (Handler())
        Handler()(d);
    else
        Platform().ShowMessage(ErrorDisplayText(d), d.Caption);
}

} // namespace kv
