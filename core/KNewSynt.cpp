#include "core/KNewSynt.h"

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/KContext.h"
#include "core/KGrammarNames.h"
#include "core/KNodes.h"
#include "core/KCmd.h"
#include "core/KNodes_Control.h"
#include "core/KNodes_Decl.h"
#include "core/KNodes_Tab.h"
#include "core/KNodes_Expr.h"
#include "core/KNodes_Literals.h"

namespace kv {

namespace {

// One stand-in per vocabulary entry, so that its failure can name the action.
template <size_t I>
TNode* NotAvailable(const TSource&, int&, TNode**, int, const TGrammarParam&)
{
    throw std::runtime_error(std::string("the action \"") + ActionNames()[I].name +
                             "\" is not available in this version of Kivrel");
}

constexpr size_t kActionCount = 729;

template <size_t... I>
constexpr std::array<NodeFactory, sizeof...(I)> MakeStandIns(std::index_sequence<I...>)
{
    return {&NotAvailable<I>...};
}

const std::array<NodeFactory, kActionCount> kStandIns = MakeStandIns(std::make_index_sequence<kActionCount>());

const std::map<std::string, NodeFactory>& BuiltActions()
{
    static const std::map<std::string, NodeFactory> built = {
        // node model
        {"Node", &NodeAction},
        {"KeyWord", &KeyWordAction},
        // literals and names
        {"CheckNumber", &CheckNumberAction},
        {"CheckName", &CheckNameAction},
        {"CheckString", &CheckStringAction},
        {"KvColor", &KvColorAction},
        {"getTColor", &GetTColorAction},
        // expressions and assignments
        {"Power", &PowerAction},
        {"Mult", &MultAction},
        {"Divide", &DivideAction},
        {"Plus", &PlusAction},
        {"Minus", &MinusAction},
        {"MinusM", &MinusMAction},
        {"AndNode", &AndAction},
        {"OrNode", &OrAction},
        {"XorNode", &XorAction},
        {"NotNode", &NotAction},
        {"CompNode", &CompAction},
        {"IntervalNode", &IntervalAction},
        {"InList", &InListAction},
        {"FStrings", &FStringsAction},
        {"SIntNode", &SIntAction},
        {"FStrExpr", &FStrExprAction},
        {"FNumExpr", &FNumExprAction},
        {"FSstrnum", &FSstrnumAction},
        {"FRstrnum", &FRstrnumAction},
        {"FEqv", &FEqvAction},
        {"FEqs", &FEqsAction},
        {"FEqt", &FEqtAction},
        {"FEqa", &FEqaAction},
        {"EqsIntNode", &EqsIntAction},
        {"SequenceNode", &SequenceAction},
        // names, element access and declarations
        {"Element", &ElementAction},
        {"FModule", &FModuleAction},
        {"Rvariable", &RvariableAction},
        {"Svariable", &SvariableAction},
        {"Rarray", &RarrayAction},
        {"Sarray", &SarrayAction},
        {"Carray", &CarrayAction},
        {"Table", &TableAction},
        {"Command", &CommandAction},
        {"CheckTabType", &CheckTabTypeAction},
        {"CheckRLeftType", &CheckRLeftTypeAction},
        {"CheckSLeftType", &CheckSLeftTypeAction},
        {"CheckNumericType", &CheckNumericTypeAction},
        {"CheckComType", &CheckComTypeAction},
        {"CheckStrType", &CheckStrTypeAction},
        {"CheckMdlType", &CheckMdlTypeAction},
        {"CheckArrType", &CheckArrTypeAction},
        {"ExecuteNode", &ExecuteNodeAction},
        {"FDefineAct", &ExecuteNodeAction},
        {"FCVar", &FCVarAction},
        {"FCStr", &FCStrAction},
        {"FCTab", &FCTabAction},
        {"FCArr", &FCArrAction},
        {"FCMdl", &FCMdlAction},
        {"FRleftTab", &FRleftTabAction},
        {"CalcTable", &CalcTableAction},
        {"RLeftArray", &RLeftArrayAction},
        {"RLeftArrayElement", &RLeftArrayElementAction},
        {"SLeftArray", &SLeftArrayAction},
        {"SLeftArrayElement", &SLeftArrayElementAction},
        {"CopyTab", &CopyTabAction},
        {"CopyArr", &CopyArrAction},
        {"NewTable", &NewTableAction},
        {"NewArr", &NewArrAction},
        // commands
        {"FCCmd", &FCCmdAction},
        {"FCmd", &FCmdAction},
        // control flow
        {"IfCmd", &IfCmdAction},
        {"DoCmd", &DoCmdAction},
        {"WhileCmd", &WhileCmdAction},
        {"ForCmd", &ForCmdAction},
        {"BreakCmd", &BreakCmdAction},
        {"ContinueCmd", &ContinueCmdAction},
        {"TryCmd", &TryCmdAction},
        {"RaiseCmd", &RaiseCmdAction},
        {"ActCmd", &ActCmdAction},
        {"QuitCmd", &QuitCmdAction},
        {"ProtectCmd", &ProtectCmdAction},
        {"DefineCmd", &DefineCmdAction},
        {"ProcessMsgCmd", &ProcessMsgCmdAction},
        {"SleepCmd", &SleepCmdAction},
        {"PositionFnc", &PositionFncAction},
        {"ExceptionFnc", &ExceptionFncAction},
        {"MessageFnc", &MessageFncAction},
    };
    return built;
}

} // namespace

NodeFactory ActionRoutine(const std::string& name)
{
    const auto& built = BuiltActions();
    auto it = built.find(name);
    if (it != built.end()) return it->second;
    const auto& names = ActionNames();
    for (size_t i = 0; i < names.size() && i < kActionCount; ++i)
        if (name == names[i].name) return kStandIns[i];
    return nullptr;
}

void RegisterGrammarNames()
{
    static_assert(kActionCount > 0);
    TInterpreter& kv = Kv();
    RegisterCommandRecords();
    kv.RegisterStartSymbols();
    for (const auto& a : ActionNames()) kv.Registry.RegisterName(ActionRoutine(a.name), a.name);
}

bool InitGrammar(const std::string& grammarPath)
{
    TInterpreter& kv = Kv();
    // Names left from an earlier call are dropped first, so that each start symbol and action is
    // registered once for this load.
    kv.Registry.Clear();
    RegisterGrammarNames();
    const int r = LoadGrammar(grammarPath);
    kv.Registry.Clear();
    // The result was stored before the registry was cleared, so a failed load also leaves it
    // empty. Zero and negative results both count as failure.
    return r > 0;
}

} // namespace kv
