#pragma once
// Enumeration types and their items: the core that the system module's
// built-in enumerations need. An item is a module object of its own and may
// belong to several types at once; a type refers to its items.
//
// Enumeration and boolean variables and their nodes: core/KNodes_Enum.h.
#include <cstdint>
#include <string>
#include <vector>

#include "core/objects/KModule.h"

namespace kv {

class Enum;

class EnumItm : public TModlObj {
public:
    explicit EnumItm(Modl* owner = nullptr);
    ~EnumItm() override;
    // A copy with the same name and no types.
    TModlObj* Clone(Modl* owner) const override;
    // Items have no record of their own: their types save their names.
    void SaveToFile(TStreamWriter&) const override {}
    void AddType(Enum* type, int32_t index);
    void RemoveType(const Enum* type);
    // The item's index in type (0-based), -1 when it does not belong to it.
    int32_t IndexIn(const Enum* type) const;
    int32_t TypeCount() const { return static_cast<int32_t>(types_.size()); }
    // The types the item belongs to, in the order it joined them.
    const std::vector<Enum*>& Types() const { return types_; }

private:
    std::vector<Enum*> types_;
    std::vector<int32_t> indices_;
};

class Enum : public TModlObj {
public:
    // No items; the item module is the owner.
    explicit Enum(Modl* owner = nullptr);
    // Drops all its items.
    ~Enum() override;
    // exact Enum: takes the source's items.
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "=(" + the item names joined by "," + ")".
    void GetText(std::string& out) const override;
    // Record 'u': the name, then the item names in order.
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // The module becomes the item module; items without an owner are bound to
    // it: to its item of the same name, or appended to it.
    void SetOwner(Modl* m, int32_t index) override;
    // Binds the items again (SetOwner with the item module).
    void Activate() override;
    // Replaces every item by a new ownerless item of the same name: the
    // deleted type keeps only the names of its items.
    void Deactivate() override;
    // The items for these names in order: an item of that name in the system
    // module, else in the item module, else a new item created there.
    void SetItems(const std::vector<std::string>& names);

    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    // Item k (0-based), nullptr outside.
    EnumItm* Item(int32_t k) const;
    EnumItm* ItemByName(const std::string& name) const;
    Modl* ItemModule() const { return itemModule_; }

private:
    friend class EnumItm;
    void DropItems();
    std::vector<EnumItm*> items_;
    Modl* itemModule_;
};

} // namespace kv
