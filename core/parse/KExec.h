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
// Compiles a stored declaration text (of a command, subprogram, procedural
// type or export list): parses it from "KDeclare", its declarations acting
// while they are parsed, and frees the tree. An error of the parse raises
// (RaisePending). Returns the position where the parse stopped; the caller
// decides what left-over text is.
int CompileDeclarationText(const std::string& text);

// Evaluates a numeric expression; 0 with the error pending on failure.
long double EvaluateText(const std::string& text);

// Evaluates a value of any kind that the start symbol "Calculate" reads (a
// number, a string, a complex number, a boolean or an enumeration value) and
// writes it as the calculator line and kvrun -x show it: a number in the
// number format, a string as it is, a complex number as "<re,im>", a boolean
// or an enumeration value as its item's name. False with the error pending
// when the text is no value or fails while it is evaluated; for a text that
// does not read whole as a value, the error of the reading that got
// furthest (the value's or the text's as a number expression).
bool EvaluateValue(const std::string& text, std::string& shown);

// A family of values that a subsystem adds (complex numbers): whether a
// node is of the family, and the text of its value (errors raise). The core
// knows numbers, strings, booleans and enumeration values; added families
// are asked first.
struct TValueFamily {
    bool (*is)(const TNode& root);
    void (*show)(TNode& root, std::string& shown);
};
void AddValueFamily(TValueFamily family);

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
// parse's nodes, sets its error and raises ENestedParseAbort.
[[noreturn]] void AbortNestedParse(const std::string& text);

// True while the current module belongs to a subprogram (statements such
// as define are refused there).
bool InSubprogramModule();

// The message of a pending error for a plain listing: the parse message for
// syntax errors, else empty until the message catalogue knows the code.
std::string PendingErrorDetail();

} // namespace kv
