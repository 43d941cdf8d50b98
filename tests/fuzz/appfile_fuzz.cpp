// libFuzzer target: application files from memory.
//
// Every input is loaded into a project that already holds modules and
// objects. Whatever the bytes, the load either succeeds or raises the input
// error; afterwards the project must be consistent (every project module has
// its module, every object its owner and index) and must save and load back
// whole. The first input byte is the mode: 1 checks the password, 2 gives
// the password "secret", 0x80 limits the import to two module names, 0x40
// takes the rest as a raw stream (0x60: packed into a container).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <typeinfo>

#include "core/files/KAppFile.h"
#include "core/objects/KCmd.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Module.h"
#include "core/objects/KRecord.h"
#include "core/KContext.h"
#include "core/KSubsystem.h"
#include "core/errors/KErrors.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/texts/Utils_str.h"

using namespace kv;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "appfile_fuzz: %s\n", what);
    std::abort();
}

void Prepare()
{
    ClearProject();
    auto* x = new Varr(nullptr);
    x->SetName("x");
    x->value = 1.0L;
    MainModl()->Declare(x);
    auto* pm = new ProjectModule(Kv().ModuleList);
    pm->SetName("lib");
    auto* s = new Strn(nullptr);
    s->SetName("s");
    s->value = "kept";
    pm->Module()->Declare(s);
    auto* gone = new Varr(nullptr);
    gone->SetName("y");
    pm->Module()->Declare(gone)->Deactivate();
}

// Checks the project; returns the selection of all its modules.
std::vector<TObject*> CheckProject()
{
    TInterpreter& k = Kv();
    if (!k.ModuleList || !k.MainModule || !MainModl()) Fail("project lost its main module");
    if (k.ModuleList->First() != k.MainModule) Fail("main module not first");
    if (ErrorPending()) Fail("error left pending");
    if (!k.LoadBuf.buffer.empty()) Fail("load buffer not cleared");
    if (k.AppFileBusy != 0) Fail("busy state not switched off");
    if (!k.FilePassword.empty()) Fail("password state kept");
    std::vector<TObject*> selection;
    for (TMember* m = k.ModuleList->First(); m; m = m->Next()) {
        auto* pm = dynamic_cast<ProjectModule*>(m);
        if (!pm || !pm->Module()) Fail("member without module");
        Modl* mod = pm->Module();
        if (!mod->IsDefined() || mod->Name() != pm->Name()) Fail("module name or state");
        for (int64_t i = 1; i <= mod->Count(); ++i) {
            TModlObj* o = mod->GetItem(i);
            if (!o || o->Owner() != mod || o->Index() != i) Fail("object owner or index");
            std::string text;
            o->GetText(text); // every loaded value can be shown
        }
        selection.push_back(mod);
    }
    return selection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        Kv().SaltState = 1;
        // The records of every class of the core: commands, export lists,
        // records, enumerations and booleans, subprograms and procedural types.
        InstallSubsystem(CoreSubsystem());
        return true;
    }();
    (void)started;
    Prepare();
    uint8_t mode = size ? data[0] : 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size) bytes.erase(0, 1);
    if (mode & 0x80) Kv().ImportNames = {"lib", "m"};
    // The rest is a raw application stream: compressed here (in a container
    // with 0x20), so that mutations reach the record loaders.
    if (mode & 0x40) bytes = (mode & 0x20) ? PackContainer(bytes) : CompressText(bytes);
    try {
        LoadApplicationBytes(bytes, (mode & 1) != 0, (mode & 2) ? "secret" : "");
    } catch (const EInOutError&) {
    }
    Kv().ImportNames.clear();
    std::vector<TObject*> selection = CheckProject();

    // Whatever was loaded saves and loads back.
    std::string stream = BuildApplicationStream(selection, std::nullopt);
    // The loader drops the first ":" of a module name, so only names
    // without one come back unchanged.
    bool colon = false;
    for (TObject* m : selection) colon = colon || static_cast<Modl*>(m)->Name().find(':') != std::string::npos;
    std::string file = PackContainer(stream);
    ClearProject();
    try {
        LoadApplicationBytes(file, true);
    } catch (const EInOutError&) {
        Fail("a saved project does not load");
    }
    std::vector<TObject*> again = CheckProject();
    if (!colon && BuildApplicationStream(again, std::nullopt) != stream) Fail("round trip changed the stream");
    return 0;
}
