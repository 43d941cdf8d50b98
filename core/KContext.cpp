/*
 * Puts the parts of the interpreter context back to their starting values and creates the single
 * context on demand. TInterpreter::Reset runs the resets of the parts in turn; ResetSettings also
 * covers the registered state parts, so it can serve alone before an application starts.
 * KvFirstUse builds the context, then the project, and publishes gKv last, after which Kv() no
 * longer comes here.
 */
#include "core/KContext.h"

#include <limits>

#include "core/parse/KGrammarNames.h"
#include "core/objects/KModule.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kivrel computes in 80-bit extended precision");

namespace kv {

// ---- parts

TStartupState::TStartupState() : StartNodes(StartSymbolNames().size(), nullptr) {}

TMetaNode* TStartupState::StartNode(const std::string& name) const
{
    const auto& names = StartSymbolNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return StartNodes[i];
    return nullptr;
}

void TStartupState::RegisterStartSymbols()
{
    const auto& names = StartSymbolNames();
    // The registry receives the address of each element, so StartNodes must keep the size the
    // constructor gave it; a reallocation would leave these addresses dangling.
    for (size_t i = 0; i < names.size(); ++i) Registry.RegisterName(&StartNodes[i], names[i]);
}

void TParseState::ResetParse()
{
    LastParse = std::make_unique<TProcessRecord>();
    ParseDepth = 0;
    ComplexNameGuard = false;
    CommandBeingDeclared = nullptr;
    SubprogBeingDeclared = nullptr;
    SubprogOuterModule = nullptr;
    CurrentSubprog = nullptr;
    SubprogSavedGuard = false;
    CurrentRecord = nullptr;
}

void TRunState::ResetRun()
{
    // NestedCalls and ReturnableCalls are left as they are, since they count calls that are still
    // unfinished.
    Err = TErrorState();
    CurrentFrame = nullptr;
    InMessagePump = false;
    FileErrorCode = 0;
    Origin = TRunOrigin();
    OuterModule = nullptr;
    CurrentModule = MainModl();
}

void TFileState::ResetFile()
{
    LoadBuf.Clear();
    FilePassword.clear();
    ImportNames.clear();
    FileVersion = 0;
}

void TAppSettings::ResetAppSettings()
{
    MaxRecursionDepth = 1000;
    PumpMessages = false;
}

// ---- the context

TInterpreter::TInterpreter() = default;

TInterpreter::~TInterpreter() { ReleaseProject(); }

size_t TInterpreter::NextStateSlot()
{
    static size_t next = 0;
    return next++;
}

void TInterpreter::ResetSettings()
{
    ResetAppSettings();
    for (auto& s : states_)
        if (s) s->Reset();
}

void TInterpreter::Reset()
{
    ResetParse();
    ResetFile();
    ResetSettings();
    ResetRun();
}

TInterpreter* gKv = nullptr;

TInterpreter& KvFirstUse()
{
    static TInterpreter ctx;
    // Unit initialisation of the project, once, at the first use. The flag is
    // set first so that the creation itself may call Kv().
    if (!ctx.ProjectStarted) {
        ctx.ProjectStarted = true;
        CreateProject();
        // Until this assignment Kv() comes back to this function, finds ProjectStarted set and
        // gets ctx directly.
        gKv = &ctx;
    }
    return ctx;
}

} // namespace kv
