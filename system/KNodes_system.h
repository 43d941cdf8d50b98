#pragma once
// The language's system services that the player shell serves: the
// time-out, the command-line parameters and the application's folder.
#include <string>
#include <vector>

#include "core/KSubsystem.h"
#include "core/nodes/KNodes.h"

namespace kv {

// timeOut(SECONDS) arms the program's time-out: once more than that many
// seconds have passed, the player runs the main module's command
// "onTimeOut". cancelTimeOut (parameter 2) disarms it.
class TTimeOutCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// programParameter(i): command-line parameter i of the player (0 is the
// program's own path, beyond the last an empty text); for i = 1 the text
// after "?" of the web address the application was opened from, when it
// has one.
class TParamsNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// applicationFolder() (parameter 1): the web address the running
// application came from, when it came from the web, else its folder.
class TFoldFnc : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// The program's command line as programParameter reads it (program strings;
// the first is the program's path).
void SetProgramArguments(std::vector<std::string> arguments);

TActionTable SystemActions();

} // namespace kv
