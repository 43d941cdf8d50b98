#include "core/KContext.h"

#include <limits>

#include "core/parse/KGrammarNames.h"
#include "core/objects/KModule.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "Kivrel computes in 80-bit extended precision");

namespace kv {

TInterpreter::TInterpreter() : StartNodes(StartSymbolNames().size(), nullptr) {}

TInterpreter::~TInterpreter() { ReleaseProject(); }

void TInterpreter::Reset()
{
    FileErrorCode = 0;
    Origin = TRunOrigin();
    Err = TErrorState();
    LastParse = std::make_unique<TProcessRecord>();
    ParseDepth = 0;
    ComplexNameGuard = false;
    MaxRecursionDepth = 1000;
    CommandBeingDeclared = nullptr;
    SubprogBeingDeclared = nullptr; // subprograms
    SubprogOuterModule = nullptr;
    CurrentFrame = nullptr;
    CurrentSubprog = nullptr;
    SubprogSavedGuard = false;
    CurrentRecord = nullptr;
    PumpMessages = false;
    InMessagePump = false;
    LoadBuf.Clear();
    FilePassword.clear();
    ImportNames.clear();
    FileVersion = 0;
    OuterModule = nullptr;
    CurrentModule = MainModl();
}

TMetaNode* TInterpreter::StartNode(const std::string& name) const
{
    const auto& names = StartSymbolNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return StartNodes[i];
    return nullptr;
}

void TInterpreter::RegisterStartSymbols()
{
    const auto& names = StartSymbolNames();
    for (size_t i = 0; i < names.size(); ++i) Registry.RegisterName(&StartNodes[i], names[i]);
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
        gKv = &ctx;
    }
    return ctx;
}

} // namespace kv
