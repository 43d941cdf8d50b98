// The vocabulary rule: every action of the core's and the library's part of
// the vocabulary has a routine of its own subsystem; where our grammar
// serves two actions with one factory, the other name has that factory too,
// so that a grammar file may use either name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/parse/KGrammarNames.h"
#include "core/parse/KNewSynt.h"
#include "shell/start/KStartup.h"
#include "tests/library/NodeFixture.h"

namespace {

using namespace kv;
using kvtest::NodeFixture;

class Vocabulary : public NodeFixture {};

TEST_F(Vocabulary, CoreAndLibraryActionsAreBuilt)
{
    // Names that come with the parts of the language not built yet: outside
    // libraries (handles and functions of DLLs), the Watches menu of user
    // forms.
    const std::vector<std::string> later = {"DllFncSubpElem", "DllFFncSubpElem", "SubpLocalDll", "SubpLocalDllFnc",
                                            "DllFncSubroutine", "FSubpHandle", "WatchesBF"};
    for (const TActionName& a : ActionNames()) {
        if (a.subsystem != 1 && a.subsystem != 3) continue;
        bool isLater = false;
        for (const std::string& l : later) isLater = isLater || l == a.name;
        if (isLater) continue;
        EXPECT_NE(InstalledAction(a.name), nullptr) << a.name << " is a stand-in";
    }
}

TEST_F(Vocabulary, MergedActionsShareTheirFactory)
{
    // The name of the grammar's action, and the one whose factory
    // serves it: element lookup finds parameters and locals, the family
    // filters accept their frame slots, the callee filters accept procedural
    // parameters.
    const std::pair<const char*, const char*> merged[] = {
        {"SubpElement", "Element"},        {"RSubpElem", "Rvariable"},      {"SSubpElem", "Svariable"},
        {"RarrSubpElem", "Rarray"},         {"SarrSubpElem", "Sarray"},       {"CarrSubpElem", "Carray"},
        {"TblSubpElem", "Table"},           {"ComplSubpElem", "CheckCompl"},  {"ComParameter", "Command"},
        {"RecVarSubpElem", "RcrdVar"},      {"BoolSubpElem", "BoolVar"},      {"EnumVarSubpElem", "EnumVar"},
        {"SubrSubpElem", "Subroutine"},     {"SFncSubpElem", "SFncSubroutine"}, {"BlFncSubpElem", "BlFncSubroutine"},
        {"CplFncSubpElem", "CplFncSubroutine"}, {"EnFncSubpElem", "EnFncSubroutine"},
        {"RecFncSubpElem", "RecFncSubroutine"}, {"RFuncParameter", "Rfunc"},
    };
    for (const auto& [name, served] : merged) {
        ASSERT_NE(InstalledAction(served), nullptr) << served;
        EXPECT_EQ(InstalledAction(name), InstalledAction(served)) << name << " is not served by " << served;
    }
}

TEST_F(Vocabulary, HeadSubpKeepsItsFirstChild)
{
    TNode* first = Str("head");
    TNode* kept = TryBuild("HeadSubp", {first, Str("a"), Num(2)});
    EXPECT_EQ(kept, first); // the others are freed (the sanitizers see to that)
    EXPECT_EQ(TryBuild("HeadSubp", {}), nullptr);
}

TEST_F(Vocabulary, CheckSystemEnumTypeNamesTheBuiltInTypes)
{
    TNode* t = TryBuild("CheckSystemEnumType", {Str("Boolean")});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<TModlObj*>(t->GetRef()), static_cast<TModlObj*>(Kv().BooleanType));
    EXPECT_NE(TryBuild("CheckSystemEnumType", {Str("GridMode")}), nullptr);
    // only types of the system module; no item, no other name
    EXPECT_EQ(TryBuild("CheckSystemEnumType", {Str("true")}), nullptr);
    EXPECT_EQ(TryBuild("CheckSystemEnumType", {Str("NoSuchType")}), nullptr);
    EXPECT_EQ(TryBuild("CheckSystemEnumType", {Str("main")}), nullptr);
}

} // namespace
