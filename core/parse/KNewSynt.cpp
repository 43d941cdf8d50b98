#include "core/parse/KNewSynt.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/KContext.h"
#include "core/parse/KGrammarNames.h"
#include "core/nodes/KNodes.h"
#include "core/objects/KCmd.h"
#include "core/objects/KSubprog.h"
#include "core/nodes/KNodes_Control.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/nodes/KNodes_Module.h"
#include "core/objects/KRecord.h"
#include "core/nodes/KNodes_Tab.h"
#include "core/nodes/KNodes_Expr.h"
#include "core/nodes/KNodes_Literals.h"
#include "core/files/Utils_file.h"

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
        // module commands and export lists
        {"DeleteCmd", &DeleteCmdAction},
        {"CreateMdl", &CreateMdlAction},
        {"ModuleCmd", &ModuleCmdAction},
        {"ModuleReturn", &ModuleReturnAction},
        {"RenameCopyCmd", &RenameCopyCmdAction},
        {"RenameCopyMd", &RenameCopyMdAction},
        {"ElemCmd", &ElemCmdAction},
        {"ModulesCmd", &ModulesCmdAction},
        {"FCExport", &FCExportAction},
        {"CopyToFileCmd", &CopyToFileCmdAction},
        {"AddElements", &AddElementsAction},
        // records
        {"RecordBegin", &RecordBeginAction},
        {"FCTypeRec", &FCTypeRecAction},
        {"RecType", &RecTypeAction},
        {"FCRecord", &FCRecordAction},
        {"NewRecVar", &NewRecVarAction},
        {"CheckNewRecVar", &CheckNewRecVarAction},
        {"CopyRecVar", &CopyRecVarAction},
        {"RcrdVar", &RcrdVarAction},
        {"FEqRec", &FEqRecAction},
        {"RecElement", &RecElementAction},
        // commands
        {"FCCmd", &FCCmdAction},
        {"FCmd", &FCmdAction},
        // subprograms (KSubprog.cpp)
        {"FuncSignat", &FuncSignatAction},
        {"FCSubProgram", &FCSubProgramAction},
        {"FFunc", &FFuncAction},
        {"CheckRef", &CheckRefAction},
        {"CheckNoRef", &CheckNoRefAction},
        {"SubpSignat", &SubpSignatAction},
        {"SubpLocal", &SubpLocalAction},
        {"SubpLocalBool", &SubpLocalBoolAction},
        {"SubpLocalArr", &SubpLocalArrAction},
        {"SubpLocalTabl", &SubpLocalTablAction},
        {"SubpLocalEnumVar", &SubpLocalEnumVarAction},
        {"SubpLocalCompl", &SubpLocalComplAction},
        {"ImportSubp", &ImportSubpAction},
        {"FSubp", &FSubpAction},
        {"FSubpEnum", &FSubpEnumAction},
        {"FSubpRec", &FSubpRecAction},
        {"ReturnCmd", &ReturnCmdAction},
        {"FCProcType", &FCProcTypeAction},
        {"ProceduralType", &ProceduralTypeAction},
        {"Subroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 1, 1); }},
        {"RFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam& p) {
             return p.value == 3 ? CalleeFilter(ch, n, 3, 1) : CalleeFilter(ch, n, 2, 1);
         }},
        {"SFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 2, 3); }},
        {"BlFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 2, 5); }},
        {"CplFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 2, 13); }},
        {"EnFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 2, 21); }},
        {"RecFncSubroutine", [](const TSource&, int&, TNode** ch, int n, const TGrammarParam&) { return CalleeFilter(ch, n, 2, 30); }},
        // end of subprograms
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

std::map<std::string, NodeFactory>& LibraryActions()
{
    static std::map<std::string, NodeFactory> added;
    return added;
}

} // namespace

void RegisterBuiltAction(const char* name, NodeFactory routine) { LibraryActions()[name] = routine; }

NodeFactory ActionRoutine(const std::string& name)
{
    const auto& built = BuiltActions();
    auto it = built.find(name);
    if (it != built.end()) return it->second;
    const auto& added = LibraryActions();
    auto a = added.find(name);
    if (a != added.end()) return a->second;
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
    RegisterSubprogRecords(); // subprograms (KSubprog.cpp)
    RegisterModuleRecords();
    RegisterRecordRecords();
    kv.RegisterStartSymbols();
    RegisterEnumActions(); // enumerations and booleans (KNodes_Enum.cpp)
    for (const auto& a : ActionNames()) kv.Registry.RegisterName(ActionRoutine(a.name), a.name);
}

namespace {

bool IsSwitchWord(const std::string& a)
{
    static const char* const words[] = {"Q", "W", "RU", "EN", "DE"};
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) return false;
    std::string w = a.substr(1);
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* x : words)
        if (w == x) return true;
    return false;
}

bool IsAddress(const std::string& a)
{
    size_t colon = a.find("://");
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(a[i]))) return false;
    std::string scheme = a.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "file";
}

} // namespace

void SetApplicationDir(const std::vector<std::string>& args)
{
    TInterpreter& kv = Kv();
    std::string dir;
    bool named = false;
    for (const auto& a : args) {
        if (a.empty() || IsSwitchWord(a) || IsAddress(a)) continue;
        std::string folder, name, ext;
        SplitPath(a, folder, name, ext);
        dir = folder;
        named = true;
        break;
    }
    // A file named without a folder lies in the current folder.
    if (named && dir.empty()) {
        std::error_code ec;
        dir = std::filesystem::current_path(ec).string();
    }
    if (dir.empty()) dir = ExeDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    kv.ApplicationDir = dir;
    kv.CurrentFolder = dir;
}

bool InitGrammar(const std::string& grammarPath)
{
    TInterpreter& kv = Kv();
    kv.Registry.Clear();
    RegisterGrammarNames();
    const int r = LoadGrammar(grammarPath);
    kv.Registry.Clear();
    return r > 0;
}

} // namespace kv
