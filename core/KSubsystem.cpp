/*
 * Keeps the list of installed subsystems and the table from action names to node routines, both
 * held in the interpreter context. Installing a subsystem records it, runs its install step and
 * then adds its actions; InstalledAction looks a name up afterwards. The core describes itself
 * here as well, joining the action tables of its units and registering their stream records.
 */
#include "core/KSubsystem.h"

#include <algorithm>

#include "core/KContext.h"
#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Control.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/nodes/KNodes_Literals.h"
#include "core/nodes/KNodes_Module.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/objects/KCmd.h"
#include "core/objects/KProcType.h"
#include "core/objects/KRecord.h"
#include "core/objects/KSubprog.h"

namespace kv {

void AppendActions(TActionTable& table, const TActionTable& more) { table.insert(table.end(), more.begin(), more.end()); }

namespace {

TActionTable CoreActions()
{
    TActionTable t;
    for (const TActionTable& part : {NodeModelActions(), LiteralActions(), ExpressionActions(), DeclarationActions(),
                                     TableActions(), ModuleCommandActions(), RecordActions(), CommandActions(),
                                     SubprogramActions(), ProcTypeActions(), ControlActions(), EnumActions()})
        AppendActions(t, part);
    return t;
}

void InstallCore()
{
    RegisterCommandRecords();
    RegisterSubprogRecords();
    RegisterModuleRecords();
    RegisterRecordRecords();
    RegisterEnumRecords();
}

} // namespace

const TSubsystem& CoreSubsystem()
{
    // One static object, because IsInstalled compares addresses: a copy would count as another
    // subsystem.
    static const TSubsystem core{"core", &CoreActions, &InstallCore};
    return core;
}

bool IsInstalled(const TSubsystem& s)
{
    const auto& list = Kv().Subsystems;
    return std::find(list.begin(), list.end(), &s) != list.end();
}

void InstallSubsystem(const TSubsystem& s)
{
    if (IsInstalled(s)) return;
    TInterpreter& kv = Kv();
    // Listed before its install step runs, so a nested request for the same subsystem returns at
    // once.
    kv.Subsystems.push_back(&s);
    if (s.install) s.install();
    // emplace leaves a name already present untouched, so the earlier routine stays.
    if (s.actions)
        for (const TActionEntry& a : s.actions()) kv.SubsystemActions.emplace(a.name, a.routine);
}

NodeFactory InstalledAction(const std::string& name)
{
    const auto& actions = Kv().SubsystemActions;
    auto it = actions.find(name);
    return it == actions.end() ? nullptr : it->second;
}

} // namespace kv
