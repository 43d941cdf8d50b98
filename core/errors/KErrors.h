#pragma once
// The language error state. Language errors travel as a pending error in the
// interpreter context plus an EKivrelError that only unwinds; the catcher
// reads the state and decides. Where one place takes one kind of unwinding
// (a loop takes break and continue, a call takes return, a parse keeps the
// record of a nested parse), the unwinding is a typed signal derived from
// EKivrelError, and that place catches its class.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors/KErrorCodes.h"

namespace kv {

// Unwinds the interpreter after SetError. Its message is empty, except for
// an action that refuses a text with a message of its own (the parse then
// fails with "Error: " and the message).
class EKivrelError : public std::exception {
public:
    EKivrelError() = default;
    explicit EKivrelError(std::string msg) : msg_(std::move(msg)) {}
    const char* what() const noexcept override { return msg_.c_str(); }
    const std::string& Message() const { return msg_; }
private:
    std::string msg_;
};

// An action gives up after a failed nested parse of its own (of arguments,
// of a subprogram compiled at its first use): the error it set stays, and
// the nested parse's record becomes the record of the whole parse.
class ENestedParseAbort : public EKivrelError {};

// The statuses break, continue and return (codes kErrBreak, kErrContinue,
// kErrReturn, pending in the error state): a loop takes the first two, a
// call of a procedure, function or command the third. Without a taker they
// are the errors of their statement.
class EBreakSignal : public EKivrelError {};
class EContinueSignal : public EKivrelError {};
class EReturnSignal : public EKivrelError {};

// A failed parse or grammar load; the message goes into the parse record.
class ESyntaxError : public std::runtime_error {
public:
    explicit ESyntaxError(const std::string& msg) : std::runtime_error(msg) {}
};

// The text at the parse position matches no alternative of the rule that
// began to match it: the parse fails with "Invalid symbol".
class ENoMatch : public ESyntaxError {
public:
    ENoMatch() : ESyntaxError("Invalid symbol") {}
};

// The text nests deeper than the parser goes (its depth limit or the native
// stack): the parse fails with this message, whatever it was reading.
class ETooDeep : public ESyntaxError {
public:
    ETooDeep() : ESyntaxError("Error: text nested too deeply") {}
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

// Codes from this one on are statuses that end a run without an error
// (quit and exit), not errors.
constexpr int kErrFirstStatus = 254;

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
// SetError, then raise the signal of that code (RaisePending).
[[noreturn]] void RaiseError(const std::string& source, int pos, int code);
// Error 18 at (source, pos): value is not in [low, high].
[[noreturn]] void RaiseRangeError(const std::string& source, int pos, long double value, long double low,
                                  long double high);
// Raises the signal of the pending error state: EBreakSignal,
// EContinueSignal or EReturnSignal for their codes, EKivrelError for any
// other. Code that ran a text and finds its error pending passes it on so.
[[noreturn]] void RaisePending();
// SetError, then raise ENestedParseAbort: the error of an argument list or a
// declaration that an action parses itself stays the error of the whole parse.
[[noreturn]] void AbortParse(const std::string& source, int pos, int code);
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
