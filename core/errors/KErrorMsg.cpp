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

const char* Ui(TErrUiText id)
{
    const int lang = Kv().UiLanguage;
    return kErrUiTexts[id].text[(lang >= 0 && lang <= 2) ? lang : 0];
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A number as the messages show it: the shortest text, blanks removed.
std::string Num(long double x)
{
    std::string s = NumberToText(x);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

std::string OldField(TErrUiText where, const std::string& name)
{
    return std::string(Ui(kUiDetectedOldField)) + " " + Quoted(name) + " " + Ui(where);
}

} // namespace

std::string ErrorMessage(int code)
{
    const TErrorState& e = Kv().Err;
    const std::string& name = e.ErrorName;
    switch (code) {
    case 2: return Ui(kUiInvalidSymbol);
    case 3: return "This command was not run";
    case 4: return "This standard name is not valid here";
    case 5: return "Expected the name";
    case 6: return std::string(Ui(kUiDuplicateName)) + ": " + Quoted(name);
    case 7: return "Function name expected";
    case 8: return std::string(Ui(kUiUnknownName)) + " : " + name;
    case 9: return "Invalid number of points";
    case 10: return Ui(kUiInvalidArgumentName);
    case 11: return Ui(kUiBreakError);
    case 12: return Ui(kUiInvalidName);
    case 13: return "Too few parameters";
    case 14: return Ui(kUiFunctionUndefined);
    case 15: return Ui(kUiReservedName);
    case 16: return Ui(kUiDividingByZero);
    case 17: return Ui(kUiExtremumNotFound);
    case 18:
        return std::string(Ui(kUiParameterMustBeIn)) + " [ " + Num(e.RangeLow) + " .. " +
               Num(e.RangeHigh) + " ], " + Ui(kUiButIsEqualTo) + Num(e.RangeValue);
    case 19: return "Power base <= 0";
    case 20: return "Invalid file name";
    case 21: return Ui(kUiIncompatibleVersion);
    case 22: return "Warning : " + Num(e.RangeLow) + " unknown names:";
    case 23: return Ui(kUiInvalidStringLength);
    case 24: return "Error in expression";
    case 25: return Ui(kUiInvalidElementType);
    case 26: return "It is impossible to do anything with CURRENT module";
    case 27: return "Expected function of 1 variable";
    case 28: return "The function table not found";
    case 29: return "Table name expected";
    case 30: return "Variable or function name expected";
    case 31: return "Table argument out of range";
    case 32: return "Module not found";
    case 33: return Ui(kUiBadConvergence);
    case 34: return "Invalid symbol" + name;
    case 35: return "Don't use standard name in this command";
    case 36: return Ui(kUiCalculationsTerminated);
    case 37: return Ui(kUiExpected1DTable);
    case 38: return Ui(kUiExpected2DTable);
    case 39: return Ui(kUiInvalidParameterType);
    case 40: return "Invalid file extention";
    case 41: return "File " + name + " reading error";
    case 42: return Ui(kUiInvalidParameter);
    case 43: return Ui(kUiRootNotFound);
    case 44: return "Too many parameters";
    case 45: return "Expected one parameter";
    case 46: return "This operation is disabled";
    case 47: return "Process is already running";
    case 48: return "Error in string expression";
    case 49: return Ui(kUiExpectedSemicolon);
    case 50: return "Interval is not defined";
    case 51: return "LSM parameters not found";
    case 52: return Quoted(name) + " may be used only for function definition";
    case 53: return Ui(kUiInvalidDacTable);
    case 54: return std::string(Ui(kUiCantDeleteDirectory)) + ": " + name;
    case 55: return "I/O error";
    case 57: return Ui(kUiTabledSizesDiffer);
    case 58: return "Too large parameter";
    case 59: return Ui(kUiInvalidTableBoundsInFile);
    case 60: return "Invalid bounds for LSM";
    case 61: return "Expected \"save\" or \"open\"";
    case 62: return "Variable name expected";
    case 63: return "Out of memory!!!";
    case 64: return std::string(Ui(kUiCantDeleteFile)) + ": " + name;
    case 65: return Ui(kUiInvalidDirectory);
    case 66: return std::string(Ui(kUiCantCreateDirectory)) + ": " + name;
    case 67: return Ui(kUiInvalidArrayType);
    case 68: return "Expected string or string variable";
    case 69: return "The name " + Quoted(name) + " is already used";
    case 70: return "Too long string";
    case 71: return "Invalid drive " + name + ":";
    case 72: return "Output error";
    case 73: return Ui(kUiInputError);
    case 74: return "Fatal error!";
    case 75: return Ui(kUiInvalidIndexCount);
    case 76: return Ui(kUiUndefinedValue);
    case 77: return "Command name expected";
    case 78: return "Function parameter name expected";
    case 79: return "String variable name expected";
    case 80: return "Expected a function of " + Num(e.RangeLow) + " parameters";
    case 81: return "External device error";
    case 82: return Ui(kUiInvalidIntervalBounds);
    case 83: return "Can't use together  " + Quoted(name);
    case 84: return "Window not found";
    case 85: return Ui(kUiFormAlreadyOpened);
    case 86: return "Expected '\"'";
    case 87: return "Incorrect string length";
    case 88: return Ui(kUiInvalidFloatOperation);
    case 89: return Ui(kUiFloatOverflow);
    case 90: return "String expected but this is not a string";
    case 91: return "Invalid number of arguments";
    case 92: return "File not found: " + Quoted(name);
    case 93: return "Too large table";
    case 94: return "Table bounds are not defined";
    case 95: return Ui(kUiExpectedSquareMatrix);
    case 96: return Ui(kUiExpected1DArray);
    case 97: return "Expected a table of 1024 points";
    case 99: return Ui(kUiSystemNotCompatible);
    case 100: return "This window is already used";
    case 101: return Ui(kUiInvalidTabledSize);
    case 102:
        // The number keeps its blanks here.
        return std::string(Ui(kUiCalledThroughItself)) + NumberToText(e.RangeLow) + Ui(kUiTimes);
    case 103: return "Internal error. Incorrect KIVREL syntax.";
    case 104: return std::string(Ui(kUiDeleteRunningCommand)) + " " + Quoted(name);
    case 105: return "Attempt to delete running function " + Quoted(name);
    case 106: return std::string(Ui(kUiCantExecuteFile)) + " " + Quoted(name);
    case 107: return LastParseRecord().message;
    case 108: return Ui(kUiExpected2DArray);
    case 109: return "Invalid strings count in the array";
    case 110: return "The variable " + Quoted(name) + " was deleted while calculations";
    case 111: return "Table values are undefined";
    case 112: return Ui(kUiUnclosedString);
    case 113: return "Unclosed ampercent";
    case 114: return Ui(kUiNotSupportedForNT);
    case 115: return "Sound mixer device not found";
    case 116: return "Sound mixer device operation general error";
    case 117: return "Invalid data are specified for sound mixer device";
    case 118: return "Specified data correspond other sound mixer device or driver";
    case 119: return Ui(kUiInvalidMatrixSize);
    case 120: return Ui(kUiExpected1Or2DArray);
    case 121: return Ui(kUiCantAssignField);
    case 122: return Ui(kUiLowExceedsHigh);
    case 123: return "Function's result is not defined";
    case 124: return Ui(kUiInvalidSignature);
    case 125: return Ui(kUiNotInVarDefinition);
    case 126: return Ui(kUiTimeIsOut);
    case 127: return Ui(kUiNotCompressed);
    case 128: return "Invalid data format in the file";
    case 129: return Ui(kUiDdeError);
    case 130: return Ui(kUiRegistryError);
    case 131: return std::string(Ui(kUiUnknownRecordType)) + ": " + name;
    case 132: return std::string(Ui(kUiRecordVariableOfType)) + ": " + name;
    case 133: return Ui(kUiIsCheckedWithVariable);
    case 134: return Ui(kUiTextWithVariable);
    case 135: return Ui(kUiExpectedColor);
    case 136: return Ui(kUiContinueError);
    case 137: return std::string(Ui(kUiImpossibleUse)) + " " + name;
    case 139: return Ui(kUiExpectedOpenParen);
    case 140: return Ui(kUiExpectedCloseParen);
    case 141: return Ui(kUiExpectedComma);
    case 142: return Ui(kUiCantDiffSubroutine);
    case 143: return Ui(kUiCantDiffTabled);
    case 144: return std::string(Ui(kUiUnknownEnumType)) + ": " + name;
    case 145: return std::string(Ui(kUiEnumVariableOfType)) + ": " + name;
    case 146:
        return std::string(Ui(kUiEnumVariableType)) + " " + Quoted(name) + " " + Ui(kUiWasDeleted);
    case 149: return Ui(kUiArrayLengthBelowOne);
    case 150: return Ui(kUiImaginaryDuplicate);
    case 151: return Ui(kUiDllParameterList);
    case 152: return e.UserErrorMessage;
    case 153: return Ui(kUiImaginaryExpectedName);
    case 154: return std::string(Ui(kUiErrorUpper)) + ": " + name;
    case 155: return std::string(Ui(kUiCantOpenFile)) + ": " + name;
    case 156: return std::string(Ui(kUiCantCreateFile)) + ": " + name;
    case 157: return std::string(Ui(kUiErrorWritingFile)) + ": " + name;
    case 158: return std::string(Ui(kUiErrorReadingFile)) + ": " + name;
    case 159: return Ui(kUiCantCopyToItself);
    case 160: return "Too small length of array";
    case 161: return Ui(kUiDimensionsNotMatched);
    case 162: return Ui(kUiInequalitiesInconsistent);
    case 163: return Ui(kUiNnlsIterations);
    case 165: return OldField(kUiOldFieldCheckBox, name);
    case 166: return OldField(kUiOldFieldRadioButton, name);
    case 167: return OldField(kUiOldFieldButton, name);
    case 168: return OldField(kUiOldFieldTextLabel, name);
    case 169: return OldField(kUiOldFieldHyperlink, name);
    case 170: return Ui(kUiCurrentFormNotFound);
    case 171: return Ui(kUiExpectedElementName);
    case 172: return Ui(kUiExpectedTextTableName);
    case 173: return Ui(kUiExpectedRadioButtonName);
    case 174: return Ui(kUiExpectedCheckBoxName);
    case 175: return Ui(kUiExpectedLowerToolbarName);
    case 176: return Ui(kUiExpectedSubWindowName);
    case 177: return Ui(kUiExpectedFormName);
    case 178: return Ui(kUiExpectedButtonName);
    case 179: return Ui(kUiExpectedTextLabelName);
    case 180: return Ui(kUiExpectedHyperlinkName);
    case 181: return Ui(kUiExpectedPanelName);
    case 182: return Ui(kUiExpectedTextFieldName);
    case 183: return Ui(kUiExpectedTextAreaName);
    case 184: return Ui(kUiExpectedFallinglistName);
    case 185: return Ui(kUiExpectedScrollinglistName);
    case 186: return Ui(kUiExpectedToolBarName);
    case 187: return Ui(kUiExpectedToolButtonName);
    case 188: return Ui(kUiExpectedMenuItemName);
    case 189: return Ui(kUiWwwParamReading);
    case 190: return Ui(kUiWwwParamSetting);
    case 191: return "This operation is not allowed for an application from the web";
    default: return std::string(); // 0, 1, 56, 98, 138, 147, 148, 164, above 191, negative
    }
}

void ErrorMessage(int code, std::string& text) { text = ErrorMessage(code); }

// ------------------------------------------------------------ display data --

namespace {

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool ItemLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal without case: order by bytes so that the result is deterministic.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    lines.push_back(std::move(cur));
    return lines;
}

// Line and column of a byte offset; CR LF counts as one line end.
void LineAndColumn(const std::string& s, int offset, int& line, int& column)
{
    line = 0;
    int start = 0;
    const int n = std::min(offset, static_cast<int>(s.size()));
    for (int i = 0; i < n; ++i) {
        const bool crlf = s[i] == '\r' && i + 1 < static_cast<int>(s.size()) && s[i + 1] == '\n';
        if (s[i] == '\n' || (s[i] == '\r' && !crlf)) {
            ++line;
            start = i + 1;
        }
    }
    column = offset - start;
}

TErrorDisplayHandler& Handler()
{
    static TErrorDisplayHandler h;
    return h;
}

} // namespace

std::vector<std::string> SortedUniqueItems(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end(), ItemLess);
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

TErrorDisplay BuildErrorDisplay(int code)
{
    const TErrorState& e = Kv().Err;
    TErrorDisplay d;
    d.Code = code;
    d.Caption = Ui(kUiError);
    d.Source = e.ErrorSource;
    const int len = static_cast<int>(d.Source.size());

    if (code == kErrSyntax || code == kErrKeyword) {
        d.Window = TErrorWindow::Syntax;
        std::vector<std::string> items;
        if (code == kErrSyntax) {
            const TProcessRecord& rec = LastParseRecord();
            const size_t n = std::min(rec.expected.size(), static_cast<size_t>(std::max(rec.count, 0)));
            items.assign(rec.expected.begin(), rec.expected.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            const size_t n = std::min(e.ExpectedWords.size(), static_cast<size_t>(kMaxExpectedWords));
            items.assign(e.ExpectedWords.begin(), e.ExpectedWords.begin() + static_cast<std::ptrdiff_t>(n));
        }
        d.ExpectedItems = SortedUniqueItems(std::move(items));
        const bool beyond = e.ErrorPos > len;
        d.TitleLine = std::string(Ui(kUiError)) + ": " + Ui(beyond ? kUiError : kUiWinInvalidSymbol);
        d.Heading = Ui(d.ExpectedItems.size() == 1 ? kUiExpected : kUiExpectedOneOf);
        if (beyond) d.Source += ' ';
        // A position before the text selects its first character, one far past
        // the end selects the added blank.
        const int last = static_cast<int>(d.Source.size()) - 1;
        d.SelStart = std::clamp(e.ErrorPos - 1, 0, std::max(last, 0));
        d.SelLength = d.Source.empty() ? 0 : 1;
    } else {
        d.Window = TErrorWindow::RunTime;
        d.Message = ErrorMessage(code);
        d.MessageLines = SplitLines(d.Message);
        if (e.ErrorPos >= 1 && e.ErrorPos <= len) {
            d.SelStart = e.ErrorPos - 1;
            d.SelLength = 1;
        } else {
            d.SelStart = e.ErrorPos < 1 ? 0 : len;
            d.SelLength = 0;
        }
    }
    LineAndColumn(d.Source, d.SelStart, d.SelLine, d.SelColumn);
    return d;
}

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

void SetErrorDisplayHandler(TErrorDisplayHandler handler) { Handler() = std::move(handler); }

void ShowError(int code)
{
    const TErrorDisplay d = BuildErrorDisplay(code);
    if (Handler())
        Handler()(d);
    else
        Platform().ShowMessage(ErrorDisplayText(d), d.Caption);
}

} // namespace kv
