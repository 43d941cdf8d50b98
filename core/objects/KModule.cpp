/*
 * Keeps named objects in modules and modules in a project, so that code holding a pointer to an
 * undeclared object can still find its successor by name. A module owns its objects in a table
 * indexed by name. Undeclaring clears only the defined flag, and Resolve on an undefined object or
 * module leads to the live one of the same name. A module is freed once it is both undefined and
 * unreferenced, so Discard and ReleaseRef share that decision. The interpreter context holds the
 * current, main and system modules; CreateProject fills them and ReleaseProject empties them
 * before the memory goes.
 */
#include "core/objects/KModule.h"

#include <typeinfo>

#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/errors/KErrors.h"

namespace kv {

namespace {

[[noreturn]] void NotFound(const std::string& source, int pos, const std::string& name)
{
    // The name must be stored first, because RaiseError does not return.
    Kv().Err.ErrorName = name;
    RaiseError(source, pos, kErrUnknownName);
}

} // namespace

// --------------------------------------------------------------- TModlObj

TModlObj::TModlObj(Modl* owner)
{
    ++liveCount_;
    // While this base constructor runs, the virtual SetOwner that Add calls is the base version,
    // and the object is indexed under an empty name until SetName is called.
    if (owner) owner->Add(this);
}

TModlObj::~TModlObj() { --liveCount_; }

void TModlObj::Assign(const TModlObj& src)
{
    exported_ = src.exported_;
    SetName(src.name_);
    defined_ = src.defined_;
}

void TModlObj::CloneBaseInto(TModlObj& c) const
{
    c.exported_ = exported_;
    c.SetName(name_);
    c.defined_ = defined_;
}

int TModlObj::ResolutionCheck(const TModlObj& found) const
{
    return typeid(found) == typeid(*this) ? 0 : kErrElementType;
}

TModlObj* TModlObj::Resolve(const std::string& source, int pos)
{
    if (defined_) return this;
    Modl* m = owner_;
    if (!m) NotFound(source, pos, name_);
    // An undefined module is replaced by the live one of its name first, since the defined
    // namesake can only be in that one's table.
    if (!m->IsDefined()) m = m->Resolve(source, pos);
    TModlObj* found = m->FindByName(name_);
    if (!found) NotFound(source, pos, name_);
    if (int code = ResolutionCheck(*found)) RaiseError(source, pos, code);
    return found;
}

void TModlObj::GetText(std::string& out) const { out = name_; }

void TModlObj::SetName(const std::string& name)
{
    if (name == name_) return;
    // An object can have an owner without being in its table, as during Declare, where its index
    // is still 0. Only a table member is in the index of names and needs moving there.
    Modl* m = owner_ && owner_->Holds(this) ? owner_ : nullptr;
    // Unlink finds the chain through the current name, so it has to run before the name changes,
    // and Link after.
    if (m) m->Unlink(this);
    name_ = name;
    if (m) m->Link(this);
}

void TModlObj::SetOwner(Modl* m, int32_t index)
{
    owner_ = m;
    index_ = index;
}

void TModlObj::SaveToFile(TStreamWriter& w) const { WriteString(w, name_); }

void TModlObj::LoadFromBuffer(TLoadBuffer& b)
{
    std::string name = b.ReadString();
    if (name == "/") throw EInOutError();
    SetName(name);
}

// ------------------------------------------------------------------- Modl

Modl::Modl(TObject* owner) : owner_(owner)
{
    ++liveCount_;
    objects_.reserve(8);
}

Modl::~Modl()
{
    Clear();
    TInterpreter& k = Kv();
    // No interpreter pointer may be left on a freed module. The main module cannot take its own
    // place, so its end leaves no current module.
    if (k.CurrentModule == this) k.CurrentModule = MainModl() != this ? MainModl() : nullptr;
    if (k.OuterModule == this) k.OuterModule = nullptr;
    --liveCount_;
}

void Modl::Discard()
{
    // Runs while the module is still defined: deactivating an object can give back a reference on
    // this very module, and ReleaseRef would free an undefined one in the middle of the loop.
    DeactivateAll();
    Modl* mainModl = MainModl();
    if (this == mainModl) return;
    TInterpreter& k = Kv();
    if (k.CurrentModule == this) k.CurrentModule = mainModl;
    if (refCount_ <= 0) {
        delete this;
        return;
    }
    defined_ = false;
}

void Modl::Assign(const Modl& src)
{
    if (&src == this) return;
    objects_.reserve(objects_.size() + src.objects_.size());
    // Clones append to this module; the source's table is read by index, so
    // the loop is safe whatever the clones do.
    for (size_t i = 0; i < src.objects_.size(); ++i) src.objects_[i]->Clone(this);
}

void Modl::ReleaseRef()
{
    --refCount_;
    // Both conditions count. The system module is created without a reference, so EnterModule and
    // LeaveModule can bring its count from 0 to 1 and back, and it survives because it is defined.
    if (refCount_ <= 0 && !defined_) delete this;
}

Modl* Modl::Resolve(const std::string& source, int pos)
{
    if (defined_) return this;
    TKivrList* list = Kv().ModuleList;
    TMenuMemb* found = list ? list->FindByName(name_) : nullptr;
    if (!found) NotFound(source, pos, name_);
    auto* pm = dynamic_cast<ProjectModule*>(found);
    Modl* m = pm ? pm->Module() : nullptr;
    if (!m || typeid(*m) != typeid(*this)) RaiseError(source, pos, kErrElementType);
    return m;
}

TModlObj* Modl::GetItem(int64_t i) const
{
    return i >= 1 && i <= Count() ? objects_[static_cast<size_t>(i - 1)] : nullptr;
}

int64_t Modl::NextDefined(int64_t i) const
{
    // A negative index starts at 1, just as 0 does. With three objects of which the second is
    // undefined, 1 gives 3 and 3 gives 4, which ends a loop that runs to Count().
    int64_t j = i < 0 ? 1 : i + 1;
    while (j <= Count() && !objects_[static_cast<size_t>(j - 1)]->IsDefined()) ++j;
    return j <= Count() ? j : Count() + 1;
}

void Modl::Link(TModlObj* o)
{
    auto [it, fresh] = names_.try_emplace(o->name_, o);
    if (fresh) {
        o->sameName_ = nullptr;
        return;
    }
    // Renaming can bring an early object into a later chain, so the place is searched by index. An
    // object of index 2 joining a chain of 1 and 5 goes between them; one with the lowest index
    // becomes the head in the map itself.
    TModlObj** p = &it->second;
    while (*p && (*p)->index_ < o->index_) p = &(*p)->sameName_;
    o->sameName_ = *p;
    *p = o;
}

void Modl::Unlink(TModlObj* o)
{
    auto it = names_.find(o->name_);
    if (it == names_.end()) return;
    TModlObj** p = &it->second;
    while (*p && *p != o) p = &(*p)->sameName_;
    if (*p) *p = o->sameName_;
    o->sameName_ = nullptr;
    // An entry whose chain has run empty is removed, so a name in the map has at least one object.
    if (!it->second) names_.erase(it);
}

TModlObj* Modl::FindByName(const std::string& name) const
{
    for (TModlObj* o = FirstNamed(name); o; o = o->sameName_)
        if (o->defined_) return o;
    return nullptr;
}

int64_t Modl::IndexOfName(const std::string& name) const
{
    TModlObj* o = FindByName(name);
    return o ? o->index_ : 0;
}

TModlObj* Modl::FindAllByName(const std::string& name, std::vector<TModlObj*>& undefinedList) const
{
    undefinedList.clear();
    for (TModlObj* o = FirstNamed(name); o; o = o->sameName_) {
        if (o->defined_) return o;
        undefinedList.push_back(o);
    }
    return nullptr;
}

void Modl::Add(TModlObj* o)
{
    if (!o) return;
    objects_.push_back(o); // the table doubles when full
    // The index is the size after the append: the third object gets 3 and sits at position 2. Link
    // orders by index and therefore comes last.
    o->SetOwner(this, static_cast<int32_t>(objects_.size()));
    Link(o);
}

TModlObj* Modl::Declare(TModlObj* o)
{
    if (!o) return nullptr;
    // Example: the table has an undefined x of class A at 1 and a defined x of class B at 2, and a
    // new x of class A is declared. The namesake is object 2, which does not match and is
    // deactivated; object 1 is in the undefined list, matches, takes the value and is returned.
    std::vector<TModlObj*> undefinedList;
    TModlObj* namesake = FindAllByName(o->name_, undefinedList);
    o->owner_ = this;
    o->defined_ = false;
    TModlObj* reuse = nullptr;
    if (namesake) {
        if (o->ResolutionCheck(*namesake) == 0) reuse = namesake;
        namesake->Deactivate();
    }
    for (size_t i = 0; !reuse && i < undefinedList.size(); ++i)
        if (o->ResolutionCheck(*undefinedList[i]) == 0) reuse = undefinedList[i];
    // Set before Add or Assign, because Assign copies the flag to the reused object.
    o->defined_ = true;
    if (!reuse) {
        o->owner_ = nullptr;
        Add(o);
        return o;
    }
    reuse->Assign(*o);
    // Assign of a class that refused the source leaves it as it was: the
    // re-declared object is defined whatever the class did.
    reuse->defined_ = true;
    delete o;
    reuse->SetOwner(this, reuse->index_);
    return reuse;
}

void Modl::DeactivateAll()
{
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->IsDefined()) objects_[i]->Deactivate();
}

void Modl::Clear()
{
    DeactivateAll();
    while (!objects_.empty()) {
        TModlObj* o = objects_.back();
        // The object leaves the index while it is still alive, as its chain link is read there.
        // Going from the back keeps the indexes of the remaining objects equal to their positions.
        Unlink(o);
        objects_.pop_back();
        delete o;
    }
}

void Modl::SaveToFile(TStreamWriter& w) const
{
    WriteString(w, name_);
    for (int64_t i = NextDefined(0); i <= Count(); i = NextDefined(i))
        objects_[static_cast<size_t>(i - 1)]->SaveToFile(w);
    WriteByte(w, '/');
}

// Modl::LoadFromBuffer is in KStream.cpp with the record dispatch.

// ---------------------------------------------------------- ProjectModule

ProjectModule::ProjectModule(TKivrList* list)
    : TKivrObj(list), page1_(std::make_unique<TPage>()), page2_(std::make_unique<TPage>()),
      module_(new Modl(this))
{
    module_->AddRef();
}

ProjectModule::~ProjectModule()
{
    page1_.reset();
    page2_.reset();
    DropModule();
}

void ProjectModule::DropModule()
{
    Modl* m = module_;
    if (!m) return;
    // Cleared first, so that a second call, as from the destructor after Discard, does nothing.
    module_ = nullptr;
    TInterpreter& k = Kv();
    if (k.MainModule == this) k.MainModule = nullptr; // the module is no longer the main one
    m->Discard();       // we hold a reference: it is not freed here
    m->SetOwner(nullptr); // a placeholder must not point at a freed project module
    // If a node holds a second reference, the count goes from 2 to 1 here and the undefined module
    // stays until that node lets go; otherwise it is freed now.
    m->ReleaseRef();
}

void ProjectModule::SetName(const std::string& name)
{
    TKivrObj::SetName(name);
    // A placeholder is looked up in the project list by the module's own name, so both names must
    // stay equal.
    if (module_) module_->SetName(name);
}

TKivrObj* ProjectModule::Clone(TKivrList* list) const
{
    auto* c = new ProjectModule(list);
    c->SetName(Name());
    c->showAll = showAll;
    c->page1_ = page1_ ? page1_->Clone() : std::make_unique<TPage>();
    c->page2_ = page2_ ? page2_->Clone() : std::make_unique<TPage>();
    // The copy keeps the module its constructor made and receives clones of the objects, so the
    // two project modules share none.
    if (module_) c->module_->Assign(*module_);
    return c;
}

void ProjectModule::Discard()
{
    page1_.reset();
    page2_.reset();
    DropModule();
    TKivrObj::Discard();
}

// ---------------------------------------------------- project and current

Modl* MainModl()
{
    ProjectModule* pm = Kv().MainModule;
    return pm ? pm->Module() : nullptr;
}

ProjectModule* FindProjectModule(const std::string& name)
{
    TKivrList* list = Kv().ModuleList;
    return list ? dynamic_cast<ProjectModule*>(list->FindByName(name)) : nullptr;
}

Modl* EnterModule(Modl* m)
{
    TInterpreter& k = Kv();
    Modl* prev = k.CurrentModule;
    // The reference keeps prev in memory if it is discarded while m is current, so LeaveModule can
    // still ask whether it is defined. Each call needs its LeaveModule to give the reference back.
    if (prev) prev->AddRef();
    k.CurrentModule = m;
    return prev;
}

void LeaveModule(Modl* prev)
{
    TInterpreter& k = Kv();
    // The flag is read before ReleaseRef, which may free prev.
    k.CurrentModule = prev && prev->IsDefined() ? prev : MainModl();
    if (prev) prev->ReleaseRef();
}

TModuleRef& TModuleRef::operator=(const TModuleRef& o)
{
    if (this != &o) Reset(o.m_);
    return *this;
}

void TModuleRef::Reset(Modl* m)
{
    if (m == m_) return;
    // The new module is counted and stored before the old one is released, since that release may
    // free the old module along with its objects.
    if (m) m->AddRef();
    Modl* old = m_;
    m_ = m;
    if (old) old->ReleaseRef();
}

Modl* TModuleRef::Resolve(const std::string& source, int pos)
{
    if (!m_) NotFound(source, pos, std::string());
    if (m_->IsDefined()) return m_;
    Modl* live = m_->Resolve(source, pos);
    // Moving the reference may free the placeholder, so this comes after its Resolve has returned.
    // If that raises an error, the reference stays where it was.
    Reset(live);
    return live;
}

void TObjectRef::Reset(TModlObj* o)
{
    obj_ = o;
    // The module owns the object, so the reference on it keeps the pointer usable after the object
    // has been undeclared.
    module_.Reset(o ? o->Owner() : nullptr);
}

TModlObj* TObjectRef::ResolveUndefined(const std::string& source, int pos)
{
    if (!obj_) NotFound(source, pos, std::string());
    if (obj_->IsDefined()) return obj_;
    TModlObj* live = obj_->Resolve(source, pos);
    Reset(live);
    return live;
}

void CreateSystemModule()
{
    TInterpreter& k = Kv();
    auto* sys = new Modl(nullptr);
    sys->SetName("$");
    k.SystemModule = sys;
    auto makeType = [sys](const char* name, std::vector<std::string> items) {
        auto* e = new Enum(sys);
        e->SetName(name);
        e->SetItems(items);
        return e;
    };
    k.BooleanType = makeType("Boolean", {"false", "true"});
    // The items are found by name in the system module, which works only after makeType has set
    // them.
    k.TrueItem = dynamic_cast<EnumItm*>(sys->FindByName("true"));
    k.FalseItem = dynamic_cast<EnumItm*>(sys->FindByName("false"));
    makeType("OnOff", {"on", "off"});
    makeType("UniformGauss", {"uniform", "gauss"});
    k.GridModeType = makeType("GridMode", {"grdNONE", "grdX_ZERO", "grdY_ZERO", "grdXY_ZERO",
                                           "grdROUGH", "grdFINE"});
    k.FontScriptType = makeType(
        "FontScript",
        {"fntWESTERN", "fntDEFAULT", "fntSYMBOL", "fntMACINTOSH", "fntJAPANESE",
         "fntKOREAN_WANSUNG", "fntKOREAN_JOHAB", "fntSIMPLIFIED_CHINESE",
         "fntTRADITIONAL_CHINESE", "fntGREEK", "fntTURKISH", "fntVIETNAMESE", "fntHEBREW",
         "fntARABIC", "fntBALTIC", "fntCYRILLIC", "fntTHAI", "fntEUROPEAN", "fntSYSTEM"});
}

void CreateProject()
{
    TInterpreter& k = Kv();
    if (k.ModuleList) return;
    k.ModuleList = new TKivrList();
    k.ModuleList->SetName("modules");
    auto* mainPm = new ProjectModule(k.ModuleList);
    mainPm->SetName("main");
    k.ModuleList->mainObject = mainPm;
    k.MainModule = mainPm;
    k.CurrentModule = mainPm->Module();
    k.OuterModule = nullptr;
    CreateSystemModule();
}

void ReleaseProject()
{
    TInterpreter& k = Kv();
    // The main module is an ordinary one while the project goes away, so that
    // it is discarded and freed like the others.
    k.MainModule = nullptr;
    k.CurrentModule = nullptr;
    k.OuterModule = nullptr;
    delete k.ModuleList;
    k.ModuleList = nullptr;
    Modl* sys = k.SystemModule;
    // The pointers to the system module and its types are cleared before it is deleted. It goes
    // after the list because objects in project modules may hold references on the module of their
    // types and give them back as they go.
    k.SystemModule = nullptr;
    k.BooleanType = nullptr;
    k.TrueItem = k.FalseItem = nullptr;
    k.GridModeType = k.FontScriptType = nullptr;
    delete sys;
    k.CurrentModule = nullptr;
}

void RecreateProject()
{
    ReleaseProject();
    CreateProject();
}

} // namespace kv
