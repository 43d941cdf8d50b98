#pragma once
// Enumeration and boolean variables and the nodes on enumeration values:
// declarations of types and variables, item literals, assignments,
// comparisons, membership, and the built-ins next, previous, first, last,
// count, index, element and text. A boolean value is a reference to the item
// "true" or "false" of the system module's type "Boolean".
#include <vector>

#include "core/objects/KEnum.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes.h"

namespace kv {

// The grammar parameter of the words true and false where a declaration
// names a boolean value.
enum TBooleanWord : int { kWordFalse = 1, kWordTrue = 2 };
// "NewEnumVar": a variable at the type's first item, or at a named item.
enum TEnumVarForm : int { kEnumFirstItem = 1, kEnumNamedItem = 2 };
// The operators of enumeration comparisons.
enum TEnumCompare : int { kEnumEqual = 1, kEnumNotEqual = 2 };

// An enumeration variable: an item of its type.
class EnumVrbl : public TModlObj {
public:
    explicit EnumVrbl(Modl* owner = nullptr) : TModlObj(owner) {}
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    // name + "=" + the item's name
    void GetText(std::string& out) const override;
    // Record 'n': the name, the name of the type's item module ("$" for the
    // system module), the type's name, the item's name. Reading a type or
    // item that does not exist is error 144 (error name module::type).
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    // The type; error 146 (error name: the variable) when it was deleted.
    Enum* Type(const std::string& source, int pos) const;
    EnumItm* item = nullptr; // not owned
    Enum* type = nullptr;    // not owned
};

// A variable of the type Boolean.
class BoolVrbl : public EnumVrbl {
public:
    using EnumVrbl::EnumVrbl;
    TModlObj* Clone(Modl* owner) const override;
    // Record 'l': "l", then the whole 'n' record.
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
};

// ---- node families

class TEnumNode : public TNode {
public:
    using TNode::TNode;
};

// A value: an item, and the types it may belong to.
class TEVRightNode : public TEnumNode {
public:
    using TEnumNode::TEnumNode;
    virtual EnumItm* GetItem() = 0;
    virtual void GetEnumTypes(std::vector<Enum*>& out) = 0;
};

// An assignable value of one type.
class TEVLeftNode : public TEVRightNode {
public:
    using TEVRightNode::TEVRightNode;
    virtual Enum* GetEnumType() = 0;
    virtual void SetItem(EnumItm* item) = 0;
    void GetEnumTypes(std::vector<Enum*>& out) override { out.assign(1, GetEnumType()); }
};

// GetRef addresses an item reference; true when it is the item "true".
class TBooleanNode : public TNode {
public:
    using TNode::TNode;
    bool GetBoolean() override;
};

class TBLeftNode : public TBooleanNode {
public:
    using TBooleanNode::TBooleanNode;
    virtual void SetValue(EnumItm* item);
};

// The initializer of an enumeration variable.
class TEnumVarNode : public TNode {
public:
    using TNode::TNode;
    virtual Enum* GetType() = 0;
    virtual EnumItm* GetInitialItem() = 0;
};

// True when both types have the very same item objects in the same order.
bool SameItems(const Enum* a, const Enum* b);
// An object's name, qualified with its module unless that is the system
// module: "M::Color", "Boolean".
std::string QualifiedName(const TModlObj* o);

// The system module's enumeration type of that name, or nullptr.
Enum* SystemEnum(const std::string& name);

// The grammar actions of this unit.
TActionTable EnumActions();
// Registers the stream records of enumeration types and variables.
void RegisterEnumRecords();

} // namespace kv
