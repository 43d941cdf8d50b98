#pragma once
// Member lists: the intrusive doubly linked lists on which the project list
// is built, the reference-counted named member TKivrObj, text pages and the
// growable pointer array TPColl.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class TStreamWriter;
struct TLoadBuffer;

// Root of the run-time classes that containers may own and free.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

class TCollect;
class TKivrList;

// A member of at most one collection. Destruction unlinks it.
class TMember : public TObject {
public:
    TMember() = default;
    ~TMember() override;
    // Leaves the collection (neighbours are linked to each other); the three
    // links are cleared in any case.
    virtual void Unlink();
    TMember* Next() const { return next_; }
    TMember* Prev() const { return prev_; }
    TCollect* Collection() const { return coll_; }
    // 1 + the members before this one; 0 outside a collection.
    int Position() const;

private:
    friend class TCollect;
    TMember* next_ = nullptr;
    TMember* prev_ = nullptr;
    TCollect* coll_ = nullptr;
};

// A named member.
class TMenuMemb : public TMember {
public:
    virtual void SetName(const std::string& name) { name_ = name; }
    virtual void GetName(std::string& out) const { out = name_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// A form reference in a list of forms (the form is not owned).
class TCard : public TMember {
public:
    explicit TCard(void* form = nullptr) : form(form) {}
    void* form;
};

// A collection that is itself a named member; it owns its members.
class TCollect : public TMenuMemb {
public:
    TCollect() = default;
    ~TCollect() override;
    void Append(TMember* m);
    // Before the n-th member (1-based); appends when there is none.
    void InsertAt(TMember* m, int n);
    // The n-th member walking from the first; n <= 1 gives the first; nullptr
    // when there are fewer members.
    TMember* GetItem(int n) const;
    // Position of m, 0 when it is not a member.
    int IndexOf(const TMember* m) const;
    // First named member whose name equals text exactly, or nullptr.
    TMenuMemb* FindByName(const std::string& text) const;
    // First card of the given form, or nullptr.
    TCard* FindCard(const void* form) const;
    int Count() const { return count_; }
    TMember* First() const { return first_; }
    TMember* Last() const { return last_; }
    // Frees the members one by one from the first.
    virtual void FreeAll();

private:
    friend class TMember;
    TMember* first_ = nullptr;
    TMember* last_ = nullptr;
    int count_ = 0; // not limited to 16 bits
};

class TKivrObj;

// A collection with a main object: every other member holds one reference on
// it while it is in the list.
class TKivrList : public TCollect {
public:
    TKivrList() = default;
    ~TKivrList() override;
    void FreeAll() override;
    TKivrObj* mainObject = nullptr; // not owned
};

// A named, reference-counted member that can be undefined: the list-level
// counterpart of a module object.
class TKivrObj : public TMenuMemb {
public:
    // Reference count 0, defined; AddTo the list when given.
    explicit TKivrObj(TKivrList* list = nullptr);
    // Gives back the reference on the list's main object, then unlinks.
    ~TKivrObj() override;
    // Leaving the list also gives back the reference on its main object.
    void Unlink() override;
    // A new member of the same class in that list, with the same name.
    virtual TKivrObj* Clone(TKivrList* list) const;
    // Moves the member to the end of list (unlinking it from its old list first).
    void AddTo(TKivrList* list);
    // The defined member this one stands for: itself, or the member of its
    // name in its list (error 25 for another class, 8 for none).
    virtual TKivrObj* Resolve(const std::string& source, int pos);
    // Freed when nobody references it, else unlinked and undefined. The
    // caller must not use the pointer afterwards unless it holds a reference.
    virtual void Discard();
    // Count - 1; an undefined member whose count reaches 0 is freed.
    virtual void ReleaseRef();
    void AddRef() { ++refCount_; }
    virtual void SaveToFile(TStreamWriter& w) const;
    virtual void LoadFromBuffer(TLoadBuffer& b);
    TKivrObj* MainObject() const { return list_ ? list_->mainObject : nullptr; }

    int RefCount() const { return refCount_; }
    bool IsDefined() const { return defined_; }
    TKivrList* List() const { return list_; }

    static int LiveCount() { return liveCount_; }

protected:
    bool defined_ = true;

private:
    friend class TKivrList;
    void DropMainRef();
    int refCount_ = 0;
    TKivrList* list_ = nullptr;
    TKivrObj* mainRef_ = nullptr; // the main object this member holds a reference on
    inline static int liveCount_ = 0;
};

// The cursor history of a text page.
class tCursorHistory {
public:
    tCursorHistory() = default;
    void Clear() { entries.clear(); position = -1; }
    std::vector<std::string> entries;
    int32_t position = -1;
};

// A text page: two texts and a cursor history.
class TPage : public TObject {
public:
    TPage() = default;
    // A new page with the same two texts and a fresh history.
    std::unique_ptr<TPage> Clone() const;
    void CopyFrom(const TPage& p);
    std::string text1, text2;
    tCursorHistory history;
};

// Growable array of object references (1-based). It frees its objects only
// when told to.
class TPColl {
public:
    TPColl() = default;
    ~TPColl() = default; // releases the array only
    TPColl(const TPColl&) = delete;
    TPColl& operator=(const TPColl&) = delete;
    // Appends; the capacity grows by 100 entries when full.
    void Add(TObject* o);
    // An index above the count appends, one below 1 inserts at the front.
    void Insert(TObject* o, int index);
    // Nothing outside 1..count; shrinks the capacity by 100 when more than 200
    // entries are spare afterwards.
    void Delete(int index);
    void FreeItem(int index);
    void FreeItems();
    // Count and capacity 0, the array released; objects are not freed.
    void Clear();
    // Count and capacity n; new entries are nullptr.
    void SetCount(int n);
    TObject* Item(int index) const;
    void SetItem(int index, TObject* o);
    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TObject*> items_; // size() is the capacity
    int count_ = 0;
};

} // namespace kv
