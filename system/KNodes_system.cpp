/*
 * Builds and runs the nodes for the time-out, the program's parameters and the application's
 * folder. SystemActions ties action names to factories that check the child count or the grammar
 * parameter and refuse with null; the nodes rely on this when they use Child(0). Parameters read
 * before SetProgramArguments come from an empty list.
 */
#include "system/KNodes_system.h"

#include <cmath>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "platform/KClock.h"
#include "system/KTimeOut.h"

namespace kv {

namespace {

// A local static is created on first use, so the order in which files are initialised does not
// matter.
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> a;
    return a;
}

template <class T>
TNode* BuildAt(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p)
{
    return new T(t, pos, ch, n, p);
}

} // namespace

void SetProgramArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

void TTimeOutCmd::Execute()
{
    // The time-out has its own code for a variable definition.
    if (Kv().Err.InVarDefinition) RaiseError(Text(), position_, 126);
    // Value 1 arms and needs the one child that TimeOutCmdAction has checked; any other value
    // disarms and touches no child.
    if (param_.value == 1) {
        // The length is taken as it is; a NaN never runs out.
        ProgramTimeOut().Arm(Child(0)->GetNumber(), SecondsClock());
    } else {
        ProgramTimeOut().Disarm();
    }
}

void TParamsNode::GetString(std::string& out)
{
    CheckNotInVarDefinition(Text(), position_);
    // Rounds to a whole index, by default with halves to the even side: 1.4 gives 1 and 2.5 gives
    // 2.
    const long double i = std::nearbyint(GetNumberInRange(Child(0), 0.0L, 2147483647.0L));
    out.clear();
    // The web parameter takes precedence over command-line parameter 1; without one, the list is
    // used.
    if (i == 1.0L && !Kv().Origin.UrlParameter.empty()) {
        out = Kv().Origin.UrlParameter;
        return;
    }
    const std::vector<std::string>& a = Arguments();
    // out is already clear, so an index past the end gives an empty text.
    if (i < static_cast<long double>(a.size())) out = a[static_cast<size_t>(i)];
}

void TFoldFnc::GetString(std::string& out)
{
    CheckNotInVarDefinition(Text(), position_);
    const TInterpreter& k = Kv();
    out = k.Origin.FromWeb ? k.Origin.Origin : k.ApplicationDir;
}

namespace {

TNode* TimeOutCmdAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (p.value == 1 && n != 1) return nullptr;
    return BuildAt<TTimeOutCmd>(t, pos - 1, ch, n, p);
}
TNode* ParametersStrAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return BuildAt<TParamsNode>(t, pos - 1, ch, n, p);
}
TNode* GetApplFolderAction(const TSource& t, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    // Only the application's folder is served here.
    if (p.value != 1) return nullptr;
    return BuildAt<TFoldFnc>(t, pos - 1, ch, n, p);
}

} // namespace

TActionTable SystemActions()
{
    return {
        {"TimeOutCmd", &TimeOutCmdAction},
        {"ParametersStr", &ParametersStrAction},
        {"GetApplFolder", &GetApplFolderAction},
    };
}

} // namespace kv
