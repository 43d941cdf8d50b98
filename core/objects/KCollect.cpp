/*
 * Implements the linked member lists, the reference counting of TKivrObj and the pointer array
 * TPColl. A member carries its own links, so adding it to a collection allocates nothing, and it
 * must leave its old collection before it joins another. In a TKivrList, a joining member takes a
 * reference on the main object, if one is set, and gives it back on leaving. A discarded object
 * that is still referenced lives on undefined until its last reference goes.
 */
#include "core/objects/KCollect.h"

#include <typeinfo>

#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/files/KStream.h"

namespace kv {

// ---------------------------------------------------------------- TMember

TMember::~TMember() { TMember::Unlink(); }

// A missing neighbour means the member is at an end, so the collection's first or last pointer
// moves instead.
void TMember::Unlink()
{
    if (coll_) {
        if (prev_) prev_->next_ = next_;
        else coll_->first_ = next_;
        if (next_) next_->prev_ = prev_;
        else coll_->last_ = prev_;
        --coll_->count_;
    }
    next_ = prev_ = nullptr;
    coll_ = nullptr;
}

int TMember::Position() const
{
    if (!coll_) return 0;
    int n = 1;
    for (const TMember* m = prev_; m; m = m->prev_) ++n;
    return n;
}

// --------------------------------------------------------------- TCollect

TCollect::~TCollect() { TCollect::FreeAll(); }

void TCollect::Append(TMember* m)
{
    if (!m) return;
    // A member already in this collection moves to its end. The virtual Unlink also lets a
    // TKivrObj give back its reference on the main object.
    if (m->coll_) m->Unlink();
    m->prev_ = last_;
    m->next_ = nullptr;
    if (last_) last_->next_ = m;
    else first_ = m;
    last_ = m;
    m->coll_ = this;
    ++count_;
}

void TCollect::InsertAt(TMember* m, int n)
{
    if (!m) return;
    // The position is counted while m is still in the list: in A, B, C, inserting A at 3 finds C
    // and gives B, A, C.
    TMember* at = n >= 1 ? GetItem(n) : nullptr;
    if (!at || at == m) {
        Append(m);
        return;
    }
    if (m->coll_) m->Unlink();
    m->next_ = at;
    // Read after the unlinking, which changes this link when m stood directly before at.
    m->prev_ = at->prev_;
    if (at->prev_) at->prev_->next_ = m;
    else first_ = m;
    at->prev_ = m;
    m->coll_ = this;
    ++count_;
}

TMember* TCollect::GetItem(int n) const
{
    TMember* m = first_;
    for (int i = 1; m && i < n; ++i) m = m->next_;
    return m;
}

int TCollect::IndexOf(const TMember* m) const
{
    int i = 1;
    for (const TMember* p = first_; p; p = p->next_, ++i)
        if (p == m) return i;
    return 0;
}

TMenuMemb* TCollect::FindByName(const std::string& text) const
{
    for (TMember* p = first_; p; p = p->next_)
        if (auto* named = dynamic_cast<TMenuMemb*>(p); named && named->Name() == text) return named;
    return nullptr;
}

TCard* TCollect::FindCard(const void* form) const
{
    for (TMember* p = first_; p; p = p->next_)
        if (auto* c = dynamic_cast<TCard*>(p); c && c->form == form) return c;
    return nullptr;
}

void TCollect::FreeAll()
{
    while (first_) {
        // The first member is read afresh each time, so no link of a deleted member is followed.
        TMember* m = first_;
        m->Unlink();
        delete m;
    }
    count_ = 0;
}

// -------------------------------------------------------------- TKivrList

TKivrList::~TKivrList() { TKivrList::FreeAll(); }

void TKivrList::FreeAll()
{
    // The whole list goes: the members' references on the main object are
    // dropped without releasing, so that freeing the main object first
    // leaves nobody to release it afterwards.
    for (TMember* p = First(); p; p = p->Next())
        if (auto* o = dynamic_cast<TKivrObj*>(p)) o->mainRef_ = nullptr;
    mainObject = nullptr;
    TCollect::FreeAll();
}

// --------------------------------------------------------------- TKivrObj

TKivrObj::TKivrObj(TKivrList* list)
{
    ++liveCount_;
    if (list) AddTo(list);
}

TKivrObj::~TKivrObj()
{
    DropMainRef();
    TMember::Unlink();
    --liveCount_;
}

void TKivrObj::DropMainRef()
{
    TKivrObj* m = mainRef_;
    // Cleared before the release, which may delete the main object, so that a second call releases
    // nothing.
    mainRef_ = nullptr;
    if (m && m != this) m->ReleaseRef();
}

void TKivrObj::Unlink()
{
    DropMainRef();
    TMember::Unlink();
}

TKivrObj* TKivrObj::Clone(TKivrList* list) const
{
    auto* c = new TKivrObj(list);
    c->SetName(Name());
    return c;
}

void TKivrObj::AddTo(TKivrList* list)
{
    if (Collection()) Unlink();
    if (!list) return;
    list->Append(this);
    // Unlink does not clear this pointer, so Resolve can still search the list after the member
    // was discarded.
    list_ = list;
    if (list->mainObject && list->mainObject != this) {
        // The counted object is remembered here, so a later change of the list's mainObject cannot
        // make the release hit another one.
        mainRef_ = list->mainObject;
        mainRef_->AddRef();
    }
}

TKivrObj* TKivrObj::Resolve(const std::string& source, int pos)
{
    if (defined_) return this;
    // A discarded member is no longer linked, so the search can only find another object that now
    // bears its name.
    TMenuMemb* found = list_ ? list_->FindByName(Name()) : nullptr;
    auto* obj = dynamic_cast<TKivrObj*>(found);
    if (!found) {
        Kv().Err.ErrorName = Name();
        RaiseError(source, pos, kErrUnknownName);
    }
    if (!obj || typeid(*obj) != typeid(*this)) RaiseError(source, pos, kErrElementType);
    return obj;
}

// With two references, the object is unlinked and undefined here, the first ReleaseRef leaves it
// at 1 and the second frees it.
void TKivrObj::Discard()
{
    if (refCount_ <= 0) {
        delete this;
        return;
    }
    Unlink();
    defined_ = false;
}

void TKivrObj::ReleaseRef()
{
    --refCount_;
    // A defined object survives a count of 0, because its list or creator still holds it without a
    // reference.
    if (refCount_ <= 0 && !defined_) delete this;
}

void TKivrObj::SaveToFile(TStreamWriter& w) const { WriteString(w, Name()); }

void TKivrObj::LoadFromBuffer(TLoadBuffer& b)
{
    std::string name = b.ReadString();
    if (name == "/") throw EInOutError();
    SetName(name);
}

// ------------------------------------------------------------------ TPage

std::unique_ptr<TPage> TPage::Clone() const
{
    auto p = std::make_unique<TPage>();
    p->CopyFrom(*this);
    return p;
}

// Only the texts are taken over; the cursor history of this page stays as it was.
void TPage::CopyFrom(const TPage& p)
{
    text1 = p.text1;
    text2 = p.text2;
}

// ----------------------------------------------------------------- TPColl

void TPColl::Add(TObject* o)
{
    if (count_ >= Capacity()) items_.resize(items_.size() + 100, nullptr);
    items_[count_++] = o;
}

void TPColl::Insert(TObject* o, int index)
{
    if (index > count_) {
        Add(o);
        return;
    }
    if (index < 1) index = 1;
    // Opens one slot at the end, growing the array if needed. Entries then move up from the back
    // so none is overwritten: a, b, c with x inserted at 2 gives a, x, b, c.
    Add(nullptr);
    for (int i = count_ - 1; i >= index; --i) items_[i] = items_[i - 1];
    items_[index - 1] = o;
}

void TPColl::Delete(int index)
{
    if (index < 1 || index > count_) return;
    for (int i = index; i < count_; ++i) items_[i - 1] = items_[i];
    items_[--count_] = nullptr;
    // At capacity 300, going from 100 to 99 entries leaves 201 spare and cuts the capacity to 200.
    // The 101 still spare keep the next Add from growing it again.
    if (Capacity() - count_ > 200) items_.resize(items_.size() - 100);
}

void TPColl::FreeItem(int index)
{
    if (index < 1 || index > count_) return;
    delete items_[index - 1];
    items_[index - 1] = nullptr;
    Delete(index);
}

// The count stays, and the entries remain as nullptr.
void TPColl::FreeItems()
{
    for (int i = 0; i < count_; ++i) {
        delete items_[i];
        items_[i] = nullptr;
    }
}

void TPColl::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
    count_ = 0;
}

// The capacity becomes n too, so after SetCount(5) the next Add grows it to 105. Objects in
// entries cut off are not freed.
void TPColl::SetCount(int n)
{
    if (n < 0) n = 0;
    items_.resize(static_cast<size_t>(n), nullptr);
    count_ = n;
}

TObject* TPColl::Item(int index) const
{
    // An index outside 1..count gives nullptr, even where spare capacity exists.
    return index >= 1 && index <= count_ ? items_[index - 1] : nullptr;
}

void TPColl::SetItem(int index, TObject* o)
{
    if (index >= 1 && index <= count_) items_[index - 1] = o;
}

} // namespace kv
