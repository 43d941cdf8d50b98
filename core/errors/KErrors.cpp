/*
 * Stores a language error in the interpreter's shared error state, then unwinds with the exception
 * type that matches its code. The exceptions thrown here carry no data, so source, position and
 * code are stored first and the throw comes last. Whoever catches one finds the details in
 * Kv().Err.
 */
#include "core/errors/KErrors.h"
#include "core/KContext.h"

namespace kv {

void SetError(const std::string& source, int pos, int code)
{
    TErrorState& e = Kv().Err;
    e.ErrorSource = source;
    e.ErrorPos = pos;
    e.ErrorCode = code;
}

void RaiseError(const std::string& source, int pos, int code)
{
    SetError(source, pos, code);
    RaisePending();
}

void RaiseRangeError(const std::string& source, int pos, long double value, long double low, long double high)
{
    // SetError leaves the range fields alone, so they can be filled first; nothing after
    // RaiseError would run.
    TErrorState& e = Kv().Err;
    e.RangeLow = low;
    e.RangeHigh = high;
    e.RangeValue = value;
    RaiseError(source, pos, kErrRange);
}

void RaisePending()
{
    switch (Kv().Err.ErrorCode) {
    case kErrBreak: throw EBreakSignal();
    case kErrContinue: throw EContinueSignal();
    case kErrReturn: throw EReturnSignal();
    default: throw EKivrelError();
    }
}

void AbortParse(const std::string& source, int pos, int code)
{
    SetError(source, pos, code);
    throw ENestedParseAbort();
}

void SetExpectedWords(const std::vector<std::string>& words)
{
    auto& w = Kv().Err.ExpectedWords;
    w.assign(words.begin(),
             words.begin() + std::min<size_t>(words.size(), kMaxExpectedWords));
}

void InflateFailure()
{
    RaiseError(std::string(), 1, kErrNotCompressed);
}

bool ErrorPending() { return Kv().Err.ErrorPos > 0; }

TVarDefinitionScope::TVarDefinitionScope() : saved_(Kv().Err.InVarDefinition)
{
    // In a nested scope saved_ is already true, so leaving the inner scope keeps the flag set for
    // the outer one.
    Kv().Err.InVarDefinition = true;
}

TVarDefinitionScope::~TVarDefinitionScope() { Kv().Err.InVarDefinition = saved_; }

void CheckNotInVarDefinition(const std::string& source, int pos)
{
    if (Kv().Err.InVarDefinition) RaiseError(source, pos, kErrInVarDefinition);
}

} // namespace kv
