#pragma once
// Modules and module objects, the project list, the current module and the
// system module "$".
//
// An object is never deleted while code may still refer to it: undeclaring
// or replacing an object only marks it undefined, and a later declaration of
// the same name and class re-activates the very same object with the new
// value. Modules are reference-counted: a discarded module that something
// still references stays as an undefined placeholder and is resolved again
// by name through the project list.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/objects/KCollect.h"
#include "core/files/KStream.h"

namespace kv {

class Modl;

// Base of every named object of a module.
class TModlObj : public TObject {
public:
    // Defined, not exported; appended to owner when given (index 0 without).
    explicit TModlObj(Modl* owner = nullptr);
    ~TModlObj() override;

    virtual void Activate() { defined_ = true; }
    // Copies exported flag, name and defined flag. Value classes first check
    // that the source has exactly their class and do nothing otherwise.
    virtual void Assign(const TModlObj& src);
    // A new object of the same class appended to owner, with the same name,
    // flags and value.
    virtual TModlObj* Clone(Modl* owner) const = 0;
    // The defined object that this one stands for: itself when defined, else
    // the defined namesake of the same class in its (resolved) module.
    // Errors: 8 (no namesake; error name = the name), 25 (another class),
    // and the class's own checks (67 for arrays of another element kind).
    virtual TModlObj* Resolve(const std::string& source, int pos);
    // Display text of watch windows and listings; the base gives the name.
    virtual void GetText(std::string& out) const;
    virtual void SetOwner(Modl* m, int32_t index);
    // The tag letter, the name, then the class's fields.
    virtual void SaveToFile(TStreamWriter& w) const;
    // After the tag: the name (a name "/" raises EInOutError), then the fields.
    virtual void LoadFromBuffer(TLoadBuffer& b);
    virtual void Deactivate() { defined_ = false; }
    // The owner's index of names follows the new name.
    virtual void SetName(const std::string& name);

    // 0 when a found namesake can stand for this object, else the error code
    // that resolving to it reports (25 another class; classes add their own).
    // Never touches the error state.
    virtual int ResolutionCheck(const TModlObj& found) const;

    std::string Text() const { std::string s; GetText(s); return s; }
    bool IsDefined() const { return defined_; }
    bool IsExported() const { return exported_; }
    void SetExported(bool e) { exported_ = e; }
    Modl* Owner() const { return owner_; }
    int32_t Index() const { return index_; }
    const std::string& Name() const { return name_; }

    static int LiveCount() { return liveCount_; }

protected:
    // For Clone: copies exported flag, name and defined flag into c.
    void CloneBaseInto(TModlObj& c) const;

private:
    friend class Modl;
    bool defined_ = true;
    Modl* owner_ = nullptr; // not owning
    bool exported_ = false;
    int32_t index_ = 0;     // 1-based position in the owner's table
    std::string name_;
    TModlObj* sameName_ = nullptr; // the next object of this name in the owner's table
    inline static int liveCount_ = 0;
};

// A module: a named, reference-counted table of objects that it owns.
class Modl : public TObject {
public:
    // owner: the project module, subprogram or record type that owns this
    // module (not owned; nullptr for the system module and temporary ones).
    explicit Modl(TObject* owner = nullptr);
    ~Modl() override;

    // Deactivates all objects. The main module stays defined; any other
    // becomes undefined, or is freed at once when nobody references it (the
    // caller must not use the pointer afterwards unless it holds a
    // reference). A discarded current module gives way to the main module.
    virtual void Discard();
    // Appends a clone of every object of src.
    virtual void Assign(const Modl& src);
    // Count - 1; an undefined module whose count reaches 0 frees itself.
    virtual void ReleaseRef();
    virtual void SetOwner(TObject* owner) { owner_ = owner; }
    // The defined module this one stands for: itself, or the module of the
    // project module of its name (error 25 for another class, 8 for none).
    virtual Modl* Resolve(const std::string& source, int pos);
    void AddRef() { ++refCount_; }

    // Objects (1-based).
    TModlObj* GetItem(int64_t i) const;
    int64_t Count() const { return static_cast<int64_t>(objects_.size()); }
    // Smallest index j > i of a defined object; Count() + 1 when none.
    int64_t NextDefined(int64_t i) const;
    TModlObj* FindByName(const std::string& name) const;
    int64_t IndexOfName(const std::string& name) const;
    // The first defined object of that name (nullptr when none) and, in
    // table order before it, the undefined ones (all of them when none).
    TModlObj* FindAllByName(const std::string& name, std::vector<TModlObj*>& undefinedList) const;
    // Appends o (nullptr is ignored) and gives it its owner and index.
    void Add(TModlObj* o);
    // Places a new object (without owner) under its name, reusing an existing
    // object of the same class where possible: a defined namesake of the same
    // class, else the first undefined one. The reused object takes the new
    // value, o is freed. Returns the object that is in the module now. A
    // namesake of another class is left undefined in the table. Never fails
    // and never touches the error state.
    TModlObj* Declare(TModlObj* o);
    void DeactivateAll();
    // DeactivateAll, then frees the objects from the last to the first.
    void Clear();
    // Whether o is in this module's table.
    bool Holds(const TModlObj* o) const
    {
        return o && o->index_ >= 1 && o->index_ <= Count() && objects_[static_cast<size_t>(o->index_ - 1)] == o;
    }
    // The module's record: its name, its defined objects, the end byte "/".
    void SaveToFile(TStreamWriter& w) const;
    // Reads object records into this module up to the end byte (the name was
    // read by the caller). EInOutError for an unknown tag or a damaged record.
    void LoadFromBuffer(TLoadBuffer& b);

    TObject* Owner() const { return owner_; }
    int32_t RefCount() const { return refCount_; }
    bool IsDefined() const { return defined_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }

    static int LiveCount() { return liveCount_; }

protected:
    bool defined_ = true;

private:
    friend class TModlObj;
    // The index of names: the first object of each name in table order, the
    // others of that name chained after it in table order (sameName_), so
    // that finding and declaring a name takes no walk through the table.
    void Link(TModlObj* o);
    void Unlink(TModlObj* o);
    TModlObj* FirstNamed(const std::string& name) const
    {
        auto it = names_.find(name);
        return it == names_.end() ? nullptr : it->second;
    }
    TObject* owner_;
    std::vector<TModlObj*> objects_; // owned
    std::unordered_map<std::string, TModlObj*> names_;
    int32_t refCount_ = 0;
    std::string name_;
    inline static int liveCount_ = 0;
};

// A named module of the project.
class ProjectModule : public TKivrObj {
public:
    // Two new pages and a new module owned by this project module, holding
    // one reference on it.
    explicit ProjectModule(TKivrList* list = nullptr);
    ~ProjectModule() override;
    void SetName(const std::string& name) override;
    TKivrObj* Clone(TKivrList* list) const override;
    // Frees the pages, discards the module and gives back the reference on it
    // (a module that nodes still reference survives as a placeholder), then
    // the member discard.
    void Discard() override;

    Modl* Module() const { return module_; }
    TPage* Page(int i) const { return i == 0 ? page1_.get() : page2_.get(); }
    bool showAll = false; // the watch window shows all objects, not only exported ones

private:
    void DropModule();
    std::unique_ptr<TPage> page1_, page2_;
    Modl* module_ = nullptr;
};

// The main project module's module (nullptr before the project exists).
Modl* MainModl();
// The project module of that name in the project list, or nullptr.
ProjectModule* FindProjectModule(const std::string& name);

// Makes m current; returns the previous current module, holding a reference on it.
Modl* EnterModule(Modl* m);
// Makes prev current again when it is still defined, else the main module;
// then releases prev.
void LeaveModule(Modl* prev);

// EnterModule for its lifetime; LeaveModule also when an exception passes.
class TModuleScope {
public:
    explicit TModuleScope(Modl* m) : prev_(EnterModule(m)) {}
    ~TModuleScope() { LeaveModule(prev_); }
    TModuleScope(const TModuleScope&) = delete;
    TModuleScope& operator=(const TModuleScope&) = delete;
    Modl* Previous() const { return prev_; }

private:
    Modl* prev_;
};

// A counted reference on a module, as element and module nodes keep one.
// Resolve turns a placeholder into the live module of its name and moves the
// reference there.
class TModuleRef {
public:
    TModuleRef() = default;
    explicit TModuleRef(Modl* m) { Reset(m); }
    TModuleRef(const TModuleRef& o) { Reset(o.m_); }
    TModuleRef& operator=(const TModuleRef& o);
    ~TModuleRef() { Reset(nullptr); }
    void Reset(Modl* m);
    Modl* Get() const { return m_; }
    Modl* Resolve(const std::string& source, int pos);

private:
    Modl* m_ = nullptr;
};

// An object together with a reference on its module: what a node that
// addresses an object keeps. Resolve gives the defined object (re-resolving
// a deleted one by name and class) and follows it to its module.
class TObjectRef {
public:
    TObjectRef() = default;
    explicit TObjectRef(TModlObj* o) { Reset(o); }
    void Reset(TModlObj* o);
    TModlObj* Get() const { return obj_; }
    TModlObj* Resolve(const std::string& source, int pos)
    {
        return obj_ && obj_->IsDefined() ? obj_ : ResolveUndefined(source, pos);
    }

private:
    TModlObj* ResolveUndefined(const std::string& source, int pos);
    TModuleRef module_;
    TModlObj* obj_ = nullptr;
};

// Start-up and shut-down of the project (the interpreter context calls
// CreateProject at its first use).
void CreateProject();
void CreateSystemModule();
void ReleaseProject();
// ReleaseProject, CreateProject: a fresh project (for tests).
void RecreateProject();

} // namespace kv
