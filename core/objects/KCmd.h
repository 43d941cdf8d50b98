#pragma once
// Commands: named, parameterless statement lists of a module. The player's
// entry points ("onProgramStart", "onBreak", "onTimeOut") are commands.
#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

class Cmd : public TModlObj {
public:
    explicit Cmd(Modl* owner = nullptr) : TModlObj(owner) {}
    ~Cmd() override;
    void Activate() override;
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    void GetText(std::string& out) const override { out = Text; }
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // Refused (error 104) while the command runs.
    void Deactivate() override;
    void SetName(const std::string& name) override;

    std::string Text;        // the declaration from its name on, compacted
    TNode* Body = nullptr;   // compiled statements; nullptr until compiled
    bool Running = false;
    bool Compiling = false;
};

// Parses the command's text again (from "KDeclare"), installing a new body.
void CompileCmd(Cmd& c);

// The call of a command.
class TCmdNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
private:
    int depth_ = 0;
};

// Runs the command of that name in module m when there is one; false when
// there is none. The error state tells how it ended.
bool FindCommand(Modl* m, const std::string& name, Cmd*& out);

// Registers the stream record of commands.
void RegisterCommandRecords();

// The grammar actions of this unit.
TActionTable CommandActions();

} // namespace kv
