#pragma once
// Text execution: the entry points through which everything runs program
// text. Each parses from a start symbol, turns a failed parse into an error
// code and runs or evaluates the tree.
#include <memory>
#include <string>

#include "core/nodes/KNodes.h"

namespace kv {

// Parses text from start (the text must not be empty). A failed parse frees
// what it built and leaves error 1 ("Invalid symbol") or 107, unless an
// action already set an error.
TNode* ParseSource(const TSource& text, int& pos, TMetaNode* start);

// Runs a statement text; true for a normal end. The error stays pending.
bool ExecuteText(const std::string& text);
// Declares a text; declarations act while they are parsed. Left-over text is error 49.
void DeclareText(const std::string& text);
// Evaluates a numeric expression; 0 with the error pending on failure.
long double EvaluateText(const std::string& text);

// Expression and target parses; the caller owns the node. The expression
// parses report left-over text as error 2 and still return the node.
std::unique_ptr<TNode> ParseNumberExpression(const std::string& text);
std::unique_ptr<TNode> ParseStringExpression(const std::string& text);
std::unique_ptr<TNode> ParseBooleanExpression(const std::string& text);
std::unique_ptr<TNode> ParseNumberTarget(const std::string& text);
std::unique_ptr<TNode> ParseStringTarget(const std::string& text);
std::unique_ptr<TNode> ParseBooleanTarget(const std::string& text);
// The address that a target text names, or nullptr (error pending).
long double* ParseNumberTargetRef(const std::string& text);
std::string* ParseStringTargetRef(const std::string& text);

// For an action whose own nested parse of text failed: frees the nested
// parse's nodes, sets its error and raises EKivrelError("trans").
[[noreturn]] void AbortNestedParse(const std::string& text);

// True while the current module belongs to a subprogram (statements such
// as define are refused there).
bool InSubprogramModule();

// The message of a pending error for a plain listing: the parse message for
// syntax errors, else empty until the message catalogue knows the code.
std::string PendingErrorDetail();

} // namespace kv
