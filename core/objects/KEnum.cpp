/*
 * Links enumeration types and their items in both directions: a type holds its items by position,
 * and an item holds the types that list it with its index in each. Code that fills or empties a
 * type's list pairs that with AddType or RemoveType, so both sides agree. Items may be shared, so
 * a type deletes one only when it has neither an owner module nor a type left. Streams carry only
 * item names, and SetItems and SetOwner turn those names back into module items.
 */
#include "core/objects/KEnum.h"

#include <typeinfo>

#include "core/KContext.h"

namespace kv {

// ---------------------------------------------------------------- EnumItm

EnumItm::EnumItm(Modl* owner) : TModlObj(owner)
{
    types_.reserve(8);
    indices_.reserve(8);
}

EnumItm::~EnumItm()
{
    // A type that still lists this item forgets it (at the index the item
    // was given there, else wherever it stands).
    for (size_t i = 0; i < types_.size(); ++i) {
        std::vector<EnumItm*>& items = types_[i]->items_;
        // The recorded index is compared with the slot before use. The slot is set to null, not
        // erased, so the indices of the other items stay valid.
        const auto k = static_cast<size_t>(indices_[i]);
        if (k < items.size() && items[k] == this) {
            items[k] = nullptr;
            continue;
        }
        for (EnumItm*& it : items)
            if (it == this) it = nullptr;
    }
}

TModlObj* EnumItm::Clone(Modl* owner) const
{
    auto* c = new EnumItm(owner);
    CloneBaseInto(*c);
    return c;
}

void EnumItm::AddType(Enum* type, int32_t index)
{
    // Records only the item's side; the caller puts the item into the type's list. An item
    // standing twice in a list gets two entries.
    types_.push_back(type);
    indices_.push_back(index);
}

void EnumItm::RemoveType(const Enum* type)
{
    // Removes one entry per call, matching one slot of the type. The two vectors run in parallel
    // and must be erased at the same place.
    for (size_t i = 0; i < types_.size(); ++i)
        if (types_[i] == type) {
            types_.erase(types_.begin() + static_cast<std::ptrdiff_t>(i));
            indices_.erase(indices_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

int32_t EnumItm::IndexIn(const Enum* type) const
{
    for (size_t i = 0; i < types_.size(); ++i)
        if (types_[i] == type) return indices_[i];
    return -1;
}

// ------------------------------------------------------------------- Enum

Enum::Enum(Modl* owner) : TModlObj(owner), itemModule_(owner) {}

Enum::~Enum() { DropItems(); }

void Enum::DropItems()
{
    std::vector<EnumItm*> old;
    old.swap(items_);
    for (EnumItm* it : old) {
        if (!it) continue;
        it->RemoveType(this);
        // An item with neither an owner module nor types is garbage.
        if (!it->Owner() && it->TypeCount() == 0) delete it;
    }
}

void Enum::Assign(const TModlObj& src)
{
    if (typeid(src) != typeid(Enum)) return;
    const auto& e = static_cast<const Enum&>(src);
    if (&e == this) return;
    // The source stays registered with these items, so DropItems cannot delete one that is about
    // to be taken.
    std::vector<EnumItm*> take = e.items_;
    DropItems();
    items_ = take;
    for (int32_t k = 0; k < ItemCount(); ++k)
        if (items_[k]) items_[k]->AddType(this, k);
    TModlObj::Assign(src);
}

TModlObj* Enum::Clone(Modl* owner) const
{
    auto* c = new Enum(owner);
    CloneBaseInto(*c);
    // The clone shares the item objects and registers with them, so neither type deletes an
    // ownerless item the other still lists.
    c->items_ = items_;
    for (int32_t k = 0; k < c->ItemCount(); ++k)
        if (c->items_[k]) c->items_[k]->AddType(c, k);
    return c;
}

void Enum::GetText(std::string& out) const
{
    out = Name() + "=(";
    for (int32_t k = 0; k < ItemCount(); ++k) {
        if (k) out += ',';
        if (items_[k]) out += items_[k]->Name();
    }
    out += ')';
}

void Enum::SetItems(const std::vector<std::string>& names)
{
    DropItems();
    items_.reserve(names.size());
    Modl* sys = Kv().SystemModule;
    for (const std::string& n : names) {
        EnumItm* it = sys ? dynamic_cast<EnumItm*>(sys->FindByName(n)) : nullptr;
        if (!it && itemModule_) it = dynamic_cast<EnumItm*>(itemModule_->FindByName(n));
        if (!it) {
            it = new EnumItm(itemModule_);
            it->SetName(n);
        }
        it->AddType(this, ItemCount());
        items_.push_back(it);
    }
}

void Enum::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'u');
    TModlObj::SaveToFile(w);
    std::vector<std::string> names;
    names.reserve(items_.size());
    // An empty slot is written as an empty name, so later names keep their positions.
    for (EnumItm* it : items_) names.push_back(it ? it->Name() : std::string());
    WriteStrings(w, names);
}

void Enum::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b);
    SetItems(b.ReadStrings());
}

void Enum::SetOwner(Modl* m, int32_t index)
{
    TModlObj::SetOwner(m, index);
    if (!m) return;
    itemModule_ = m;
    for (int32_t k = 0; k < ItemCount(); ++k) {
        EnumItm* it = items_[k];
        // Items that have an owner stay as they are; only loose ones are bound.
        if (!it || it->Owner()) continue;
        TModlObj* found = m->FindByName(it->Name());
        if (!found) {
            m->Add(it);
        } else if (typeid(*found) == typeid(EnumItm)) {
            auto* other = static_cast<EnumItm*>(found);
            // Other types may still list the loose item, so it is deleted only when this was its
            // last type.
            it->RemoveType(this);
            if (it->TypeCount() == 0) delete it;
            other->AddType(this, k);
            items_[k] = other;
        } else {
            m->Declare(it);
        }
    }
}

void Enum::Activate()
{
    TModlObj::Activate();
    if (itemModule_) SetOwner(itemModule_, Index());
}

void Enum::Deactivate()
{
    TModlObj::Deactivate();
    for (int32_t k = 0; k < ItemCount(); ++k) {
        EnumItm* old = items_[k];
        if (!old) continue;
        // The old item may be shared with other types, which go on using it, so this type gets a
        // copy instead of changing it.
        auto* copy = new EnumItm(nullptr);
        copy->SetName(old->Name());
        copy->AddType(this, k);
        items_[k] = copy;
        old->RemoveType(this);
        if (!old->Owner() && old->TypeCount() == 0) delete old;
    }
}

EnumItm* Enum::Item(int32_t k) const
{
    return k >= 0 && k < ItemCount() ? items_[k] : nullptr;
}

EnumItm* Enum::ItemByName(const std::string& name) const
{
    for (EnumItm* it : items_)
        if (it && it->Name() == name) return it;
    return nullptr;
}

} // namespace kv
