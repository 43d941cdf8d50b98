#pragma once
// Records: record types (a named list of fields, each a declared variable)
// and record variables of such a type. A record owns a module of field
// objects; a field is the object at a fixed index of that module.
#include "core/KSubsystem.h"
#include "core/objects/KModule.h"
#include "core/nodes/KNodes_Decl.h"

namespace kv {

class Rec : public TModlObj {
public:
    explicit Rec(Modl* owner = nullptr);
    ~Rec() override;
    void Activate() override;
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    void GetText(std::string& out) const override { out = Name() + "= record _record"; }
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    void Deactivate() override;
    void SetName(const std::string& name) override;
    Modl* Fields() const { return fields_; }
protected:
    void SaveRec(TStreamWriter& w) const;
    void LoadRec(TLoadBuffer& b);
private:
    Modl* fields_;
};

class RecVar : public Rec {
public:
    explicit RecVar(Modl* owner = nullptr) : Rec(owner) {}
    void Assign(const TModlObj& src) override;
    TModlObj* Clone(Modl* owner) const override;
    int ResolutionCheck(const TModlObj& found) const override;
    void SaveToFile(TStreamWriter& w) const override;
    void LoadFromBuffer(TLoadBuffer& b) override;
    Rec* Type = nullptr; // not owned
};

// The field of a record by index (the record is the first child's object).
class TRecElementNode : public TElementNode {
public:
    TRecElementNode(const TSource& text, int pos, TNode** ch, int n, const TGrammarParam& p, int64_t index)
        : TElementNode(text, pos, ch, n, p), index_(index) {}
    void* GetRef() override;
    void GetString(std::string& out) override;
private:
    int64_t index_;
};

// An element that refers to a record variable, as a record value.
class TRecLeftVrbl : public TElementNode {
public:
    TRecLeftVrbl(const TSource& t, int pos, TNode** ch, int n, const TGrammarParam& p) : TElementNode(t, pos, ch, n, p) {}
    void* GetRef() override { return Child(0)->GetRef(); }
    void GetString(std::string& out) override { Child(0)->GetString(out); }
    // The record type of the value (without running anything).
    virtual Rec* GetType();
    // Every defined field of the target takes the value of the field at the
    // same index of this value.
    void CopyInto(RecVar& target);
};

void RegisterRecordRecords();

// The grammar actions of this unit.
TActionTable RecordActions();

} // namespace kv
