/*
 * Turns the interpreter's module list into the rows and headings of the watch windows, and
 * evaluates their calculator line. A row is a 0-based position among the project modules, which
 * are collected anew on each call, so it holds only while the module list stays unchanged. A row
 * without a project module falls back to the main module. Both row builders return at least one
 * row, empty if need be.
 */
#include "shell/player/logic/KWatch.h"

#include <memory>
#include <typeinfo>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/nodes/KNodes.h"
#include "core/nodes/KNodes_Enum.h"
#include "core/nodes/KNodes_Module.h"
#include "core/objects/KCmd.h"
#include "core/objects/KCollect.h"
#include "core/objects/KEnum.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "core/texts/Utils_str.h"
#include "shell/player/logic/KRunLoop.h"

namespace kv {

const std::vector<TWatchKind>& WatchKinds()
{
    static const std::vector<TWatchKind> kinds = {
        {TWatchClass::Number, "Variables"},
        {TWatchClass::Table, "Tables"},
        {TWatchClass::Command, "Commands"},
        {TWatchClass::String, "String variables"},
        {TWatchClass::Array, "Arrays"},
        {TWatchClass::Enumeration, "Enumeration types"},
        {TWatchClass::EnumVariable, "Variables of enumeration types"},
        {TWatchClass::Boolean, "Boolean variables"},
    };
    return kinds;
}

const TWatchKind* WatchKindOfTitle(const std::string& title)
{
    for (const TWatchKind& k : WatchKinds())
        if (title == k.title) return &k;
    return nullptr;
}

bool IsOfWatchClass(const TModlObj& o, TWatchClass c)
{
    // typeid compares the exact class, so an object of a derived class is refused where
    // dynamic_cast would accept it.
    const std::type_info& t = typeid(o);
    switch (c) {
    case TWatchClass::Number: return t == typeid(Varr);
    case TWatchClass::Table: return t == typeid(Tabl);
    case TWatchClass::Command: return t == typeid(Cmd);
    case TWatchClass::String: return t == typeid(Strn);
    case TWatchClass::Array: return t == typeid(Arrr);
    case TWatchClass::Enumeration: return t == typeid(Enum);
    case TWatchClass::EnumVariable: return t == typeid(EnumVrbl);
    case TWatchClass::Boolean: return t == typeid(BoolVrbl);
    }
    return false;
}

namespace {

std::vector<ProjectModule*> ProjectModules()
{
    // Members of other types are left out and take no row, so a row is not a position in
    // ModuleList.
    std::vector<ProjectModule*> out;
    if (TKivrList* list = Kv().ModuleList)
        for (TMember* m = list->First(); m; m = m->Next())
            if (auto* pm = dynamic_cast<ProjectModule*>(m)) out.push_back(pm);
    return out;
}

ProjectModule* ProjectModuleOfRow(int row)
{
    const std::vector<ProjectModule*> list = ProjectModules();
    return row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)] : nullptr;
}

} // namespace

std::vector<TWatchRow> ModuleRows()
{
    std::vector<TWatchRow> rows;
    int n = 0;
    // The number shown is one more than the row: row 0 shows "1".
    for (ProjectModule* pm : ProjectModules()) rows.push_back({std::to_string(++n), pm->Name()});
    if (rows.empty()) rows.emplace_back();
    return rows;
}

Modl* ModuleOfWatchRow(int row)
{
    ProjectModule* pm = ProjectModuleOfRow(row);
    // The fallback depends on the row alone: a project module whose Module() is null gives null,
    // which WatchHeading and ObjectRows test for.
    return pm ? pm->Module() : MainModl();
}

int WatchRowOfCurrentModule()
{
    const std::vector<ProjectModule*> list = ProjectModules();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Module() == Kv().CurrentModule) return static_cast<int>(i);
    // The same value as for a match in the first row; callers cannot tell the two apart.
    return 0;
}

std::string WatchHeading(const std::string& title, int row)
{
    const Modl* m = ModuleOfWatchRow(row);
    return title + " of module \"" + (m ? m->Name() : std::string()) + "\"";
}

std::vector<TWatchRow> ObjectRows(int row, TWatchClass c)
{
    std::vector<TWatchRow> rows;
    ProjectModule* pm = ProjectModuleOfRow(row);
    Modl* m = pm ? pm->Module() : MainModl();
    // Without a project module there is no showAll, so the main module reached by the fallback
    // lists exported objects only.
    const bool all = pm && pm->showAll;
    if (m) {
        int n = 0;
        // Items are counted from 1, up to and including Count().
        for (int64_t i = 1; i <= m->Count(); ++i) {
            TModlObj* o = m->GetItem(i);
            if (!o || !o->IsDefined() || !IsOfWatchClass(*o, c)) continue;
            if (!all && !IsExported(*m, *o)) continue;
            // n counts listed objects only, so the numbers have no gaps and are no indexes into
            // the module's table.
            rows.push_back({std::to_string(++n), o->Text()});
        }
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}

TWindowRect PlaceWatchWindow(const TWindowRect* previous, const TWindowRect& back, int backClientWidth,
                             int backClientHeight, int height, int screenWidth, int screenHeight)
{
    TWindowRect r;
    if (previous) {
        // Cascades by a quarter of the previous size: 400 x 300 at (100, 80) puts the new window
        // at (200, 155), in the same size.
        r = {previous->left + previous->width / 4, previous->top + previous->height / 4, previous->width,
             previous->height};
        // Each axis is checked alone: a window that would reach below the screen moves to the top
        // but keeps its left edge.
        if (r.top + r.height > screenHeight) r.top = 0;
        if (r.left + r.width > screenWidth) r.left = back.left + backClientWidth / 2 + 10;
    } else {
        // Takes the right half of the client area with 10 pixels free on both sides: left 0 and
        // client width 1000 give left 510 and width 480. The top skips the difference between full
        // and client height.
        r = {back.left + backClientWidth / 2 + 10, back.top + (back.height - backClientHeight),
             backClientWidth / 2 - 20, height};
    }
    return r;
}

std::string WatchCalculate(const std::string& text)
{
    TInterpreter& k = Kv();
    // Cleared even for an empty text, so that an error found afterwards belongs to this
    // calculation.
    k.Err.ErrorPos = 0;
    if (text.empty()) return std::string();
    std::string out;
    // Declared outside the try block, so the busy state still holds while the handler records the
    // fault.
    struct TBusy {
        TBusy() { BackSetBusy(true); }
        ~TBusy() { BackSetBusy(false); }
    } busy;
    try {
        // On failure a partly filled result is dropped; the error itself stays in k.Err.
        if (!EvaluateValue(text, out)) out.clear();
    } catch (const std::exception& e) {
        // Not a language error: a fault, reported as one.
        SetError(text, 1, kErrFault);
        k.Err.ErrorName = e.what();
        out.clear();
    }
    return out;
}

} // namespace kv
