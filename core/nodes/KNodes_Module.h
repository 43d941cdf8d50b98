#pragma once
// Module commands: module blocks, deleting, copying and renaming objects and
// modules, listing objects and modules, and export lists.
#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

// The grammar parameters of "rename"/"copy" (RenameCopyCmd, RenameCopyMd) and
// of "save"/"import" with or without a password (CopyToFileCmd, AddElements).
enum TRenameForm : int { kCopy = 0, kRename = 1 };
enum TPasswordForm : int { kNoPassword = 1, kWithPassword = 2 };

// A module's export list: always named "?", at most one defined per module.
class Exprt : public TModlObj {
public:
    explicit Exprt(Modl* owner = nullptr);
    ~Exprt() override;
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    void Deactivate() override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;

    // The names of the list, parsed again from Text when needed.
    std::vector<std::string> Names();
    // Parses Text again (from "KDeclare") with its module current.
    void ParseList();

    std::string Text;          // "Export" CR LF the clause
    TNode* List = nullptr;     // the parsed list of names (owned)
    bool Parsing = false;
};

// Marks the objects that the export list names exported (every defined
// object when there is no list). An unknown name records error 8 and ends
// the marking without raising.
void MarkExported(Modl& m, Exprt* list);
// Whether obj is visible as module::name: marks it exported when the list
// names it (or there is no list).
bool IsExported(Modl& m, TModlObj& obj);

class TDeleteNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Enters the module of its child; keeps the module that was outer.
class TModuleCmdNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
    Modl* outer = nullptr;
};

// Runs a module block: the module command, the body, then back.
class TModuleRtrnNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TRenameCopyNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TRenCopyMdNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TElemNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Saves modules or objects into an application file. Parameter 2: the last
// child is a password.
class TCopyToFileCmd : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Imports modules (all, or those named) from an application file.
// Parameter 2: the last child is a password.
class TAddElements : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

class TModNamesNode : public TCommandNode {
public:
    using TCommandNode::TCommandNode;
    void Execute() override;
};

// Registers the export-list record and the load-time marking.
void RegisterModuleRecords();

// The grammar actions of this unit.
TActionTable ModuleCommandActions();

} // namespace kv
