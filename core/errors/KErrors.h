#pragma once
// The language error state. Language errors travel as a pending error in the
// interpreter context plus an EKivrelError that only unwinds; the catcher
// reads the state and decides.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

// Unwinds the interpreter after SetError. Its message is empty, or "trans"
// when an action gives up after a failed nested parse and wants the nested
// parse's record kept.
class EKivrelError : public std::exception {
public:
    EKivrelError() = default;
    explicit EKivrelError(std::string msg) : msg_(std::move(msg)) {}
    const char* what() const noexcept override { return msg_.c_str(); }
    const std::string& Message() const { return msg_; }
private:
    std::string msg_;
};

// A failed parse or grammar load; the message goes into the parse record.
class ESyntaxError : public std::runtime_error {
public:
    explicit ESyntaxError(const std::string& msg) : std::runtime_error(msg) {}
};

// Raised by the parser when an action asked it to keep a nested parse's record.
class ETransError : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// Calling an operation that a node family does not offer: a fault, not a
// language error (reported as code 154 by the text-execution entry points).
class EAbstractError : public std::logic_error {
public:
    EAbstractError() : std::logic_error("Abstract error") {}
};

// Codes with special roles.
enum : int {
    kErrSyntax = 1,
    kErrLeftOver = 2,
    kErrBreak = 11,
    kErrRange = 18,
    kErrNormalEnd = 21,
    kErrStop = 36,
    kErrParseFailed = 107,
    kErrNoAddress = 121,
    kErrInVarDefinition = 125,
    kErrNotCompressed = 127,
    kErrColour = 135,
    kErrContinue = 136,
    kErrReturn = 138,
    kErrUser = 152,
    kErrFault = 154,
    kErrKeyword = 253,
    kErrQuit = 255,
};

constexpr int kMaxExpectedWords = 1000;

struct TErrorState {
    int ErrorPos = 0;            // > 0 while an error or status is pending
    int ErrorCode = 0;
    std::string ErrorSource;     // the whole text in which the error was found
    std::string ErrorName;       // name or detail inserted into some messages
    std::string UserErrorMessage;
    long double RangeLow = 0.0L, RangeHigh = 0.0L, RangeValue = 0.0L;
    std::vector<std::string> ExpectedWords; // at most kMaxExpectedWords
    int CaughtErrorPos = 0;
    int CaughtErrorCode = 0;
    std::string CaughtErrorSource;
    bool InVarDefinition = false;

    int ExpectedWordCount() const { return static_cast<int>(ExpectedWords.size()); }
};

// Stores source, position and code of a language error; never raises.
void SetError(const std::string& source, int pos, int code);
// SetError, then raise EKivrelError.
[[noreturn]] void RaiseError(const std::string& source, int pos, int code);
// Replaces the expected-words list (bounded at kMaxExpectedWords entries).
void SetExpectedWords(const std::vector<std::string>& words);
// Error 127 with no source at position 1, then EKivrelError: the handler that
// decompression calls when its input is not compressed data.
[[noreturn]] void InflateFailure();
// True while an error or status is pending.
bool ErrorPending();

// Sets InVarDefinition for its lifetime and restores the previous value,
// also when an exception passes.
class TVarDefinitionScope {
public:
    TVarDefinitionScope();
    ~TVarDefinitionScope();
    TVarDefinitionScope(const TVarDefinitionScope&) = delete;
    TVarDefinitionScope& operator=(const TVarDefinitionScope&) = delete;
private:
    bool saved_;
};

// For built-ins with side effects: error 125 at (source, pos) while a
// variable definition is being evaluated.
void CheckNotInVarDefinition(const std::string& source, int pos);

} // namespace kv
