// Modules and module objects: declaration and re-declaration, deletion,
// placeholders, reference counts, the current module and the system module.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/KContext.h"
#include "core/objects/KEnum.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/texts/Utils_str.h"

using namespace kv;

namespace {

// Gives each test a newly created project and remembers how many modules and objects it starts
// with. Tests about lifetime compare against these baselines, so a leaked or doubly freed object
// shows up as a wrong difference.
class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        // The counts are taken after the project is created, so the main module, the system module
        // and the built-in objects are already part of the baseline.
        liveModules = Modl::LiveCount();
        liveObjects = TModlObj::LiveCount();
    }
    void TearDown() override { RecreateProject(); }

    // The object is made without an owner, so it belongs to no module until Declare() takes it.
    // Declare() may free it and return an older object instead, so callers go on with the returned
    // pointer and not with this one.
    static Varr* NewNumber(const std::string& name, long double v)
    {
        auto* x = new Varr(nullptr);
        x->SetName(name);
        x->value = v;
        return x;
    }
    static Strn* NewString(const std::string& name, const std::string& v)
    {
        auto* s = new Strn(nullptr);
        s->SetName(name);
        s->value = v;
        return s;
    }
    // Both kinds of array are of class Arrr; the element kind is what tells them apart when a
    // declaration looks for an object to reuse.
    static Arrr* NewArray(const std::string& name, uint8_t kind)
    {
        auto* a = new Arrr(nullptr);
        a->SetName(name);
        a->SetShape(kind, {1}, {3});
        return a;
    }
    Modl& Main() { return *MainModl(); }

    int liveModules = 0;
    int liveObjects = 0;
};

TEST_F(ModulesTest, ProjectHasMainAndSystemModule)
{
    TInterpreter& k = Kv();
    ASSERT_NE(k.ModuleList, nullptr);
    EXPECT_EQ(k.ModuleList->Name(), "modules");
    // Only the main module is in the list. The system module stands outside it, with no owner.
    EXPECT_EQ(k.ModuleList->Count(), 1);
    ASSERT_NE(k.MainModule, nullptr);
    EXPECT_EQ(k.ModuleList->First(), k.MainModule);
    EXPECT_EQ(k.ModuleList->mainObject, k.MainModule);
    EXPECT_EQ(k.MainModule->Name(), "main");
    EXPECT_EQ(MainModl()->Name(), "main");
    // Two objects stand for one module: the project module in the list, and the Modl it owns,
    // which holds the declared objects. Both carry the same name.
    EXPECT_EQ(MainModl()->Owner(), k.MainModule);
    EXPECT_EQ(MainModl()->RefCount(), 1); // the project module's own reference
    EXPECT_EQ(k.CurrentModule, MainModl());
    ASSERT_NE(k.SystemModule, nullptr);
    EXPECT_EQ(k.SystemModule->Name(), "$");
    EXPECT_EQ(k.SystemModule->Owner(), nullptr);
}

// Declaring a name again with the same class copies the new content into the existing object and
// frees the new one. Pointers and references taken earlier thus stay valid and see the new value.
TEST_F(ModulesTest, RedeclaringANumberKeepsTheObject)
{
    Varr* x = static_cast<Varr*>(Main().Declare(NewNumber("x", 1.0L)));
    TObjectRef ref(x); // what a node built earlier keeps
    TModlObj* again = Main().Declare(NewNumber("x", 2.0L));
    EXPECT_EQ(again, x);
    EXPECT_EQ(Main().Count(), 1);
    EXPECT_EQ(x->value, 2.0L);
    EXPECT_TRUE(x->IsDefined());
    EXPECT_EQ(x->Index(), 1);
    EXPECT_EQ(static_cast<Varr*>(ref.Resolve("", 1))->value, 2.0L);
    EXPECT_EQ(TModlObj::LiveCount(), liveObjects + 1); // the second object was freed
    EXPECT_FALSE(ErrorPending());
}

// An object of another class cannot be taken over. The old one keeps its place in the list but
// becomes undefined, and the new one is appended, so the number stays at index 1 and the string
// gets index 2. Lookup by name skips the undefined one.
TEST_F(ModulesTest, RedeclaringWithAnotherClassLeavesAnUndefinedNamesake)
{
    Varr* x = static_cast<Varr*>(Main().Declare(NewNumber("x", 1.0L)));
    TModlObj* s = Main().Declare(NewString("x", "text"));
    EXPECT_NE(s, x);
    EXPECT_EQ(Main().Count(), 2);
    EXPECT_FALSE(x->IsDefined());
    EXPECT_EQ(Main().FindByName("x"), s);
    EXPECT_EQ(s->Index(), 2);
    EXPECT_FALSE(ErrorPending()); // the failed reuse leaves no error behind

    // A number x again takes the undefined number back.
    TModlObj* x2 = Main().Declare(NewNumber("x", 3.0L));
    EXPECT_EQ(x2, x);
    EXPECT_EQ(x->value, 3.0L);
    EXPECT_EQ(x->Index(), 1);
    // The string now becomes undefined in its turn, so one "x" at most is defined after each
    // declaration. The count stays at 2 because the number was revived and not added.
    EXPECT_FALSE(s->IsDefined());
    EXPECT_EQ(Main().FindByName("x"), x);
    EXPECT_EQ(Main().Count(), 2);
    EXPECT_FALSE(ErrorPending());
}

TEST_F(ModulesTest, DeactivatedObjectIsReactivatedByTheNextDeclaration)
{
    Main().Declare(NewNumber("a", 0.0L));
    Varr* x = static_cast<Varr*>(Main().Declare(NewNumber("x", 1.0L)));
    x->SetExported(true);
    // Deactivating hides the object from lookup by name but keeps it in the list, which is why the
    // next declaration can revive it at its old index, 2, behind "a".
    x->Deactivate();
    EXPECT_EQ(Main().FindByName("x"), nullptr);
    // Indices start at 1, so 0 means that the name was not found.
    EXPECT_EQ(Main().IndexOfName("x"), 0);
    Varr* y = NewNumber("x", 5.0L);
    EXPECT_EQ(Main().Declare(y), x);
    EXPECT_TRUE(x->IsDefined());
    EXPECT_EQ(x->Index(), 2);
    EXPECT_EQ(x->value, 5.0L);
    EXPECT_FALSE(x->IsExported()); // the new declaration's flag
    EXPECT_EQ(Main().IndexOfName("x"), 2);
}

// The class alone does not decide reuse for arrays: a number array and a string array of one name
// live side by side, at most one of them defined.
TEST_F(ModulesTest, ArraysOfAnotherElementKindAreNotReused)
{
    Arrr* a = static_cast<Arrr*>(Main().Declare(NewArray("a", kArrNumber)));
    TModlObj* b = Main().Declare(NewArray("a", kArrString));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->IsDefined());
    EXPECT_FALSE(ErrorPending());
    // The undefined number array resolves to the string array: error 67.
    try {
        // An undefined object resolves by looking for a defined namesake. Here it finds an array,
        // but of the wrong element kind, which has its own error, distinct from 25 for another
        // class and 8 for no namesake.
        a->Resolve("src", 4);
        FAIL();
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, 67);
        EXPECT_EQ(Kv().Err.ErrorPos, 4);
    }
    // An array of the same kind is reused.
    EXPECT_EQ(Main().Declare(NewArray("a", kArrNumber)), a);
}

TEST_F(ModulesTest, ResolutionErrors)
{
    // No namesake at all: error 8 with the name.
    Varr* x = static_cast<Varr*>(Main().Declare(NewNumber("x", 1.0L)));
    // Undefined and without any defined namesake, so resolving can only report the missing name.
    x->Deactivate();
    try {
        x->Resolve("text", 3);
        FAIL();
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, 8);
        EXPECT_EQ(Kv().Err.ErrorName, "x");
        EXPECT_EQ(Kv().Err.ErrorSource, "text");
    }
    // A namesake of another class: error 25.
    Main().Declare(NewString("x", "s"));
    try {
        x->Resolve("text", 3);
        FAIL();
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, 25);
    }
}

// The reference keeps pointing at the number while a string holds the name, and resolving it fails
// for that time. Once a number is declared again, Declare() revives the very same object, so the
// old reference works without being rebuilt.
TEST_F(ModulesTest, NodeReferenceFollowsTheNameAndClassOfItsObject)
{
    Varr* x = static_cast<Varr*>(Main().Declare(NewNumber("x", 1.0L)));
    TObjectRef ref(x);
    Main().Declare(NewString("x", "s")); // x is now a string: the number is undefined
    EXPECT_THROW(ref.Resolve("", 1), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 25);
    Main().Declare(NewNumber("x", 4.0L)); // a number again: the same object
    EXPECT_EQ(ref.Resolve("", 1), x);
    EXPECT_EQ(x->value, 4.0L);
}

TEST_F(ModulesTest, NextDefinedAndExactNames)
{
    Main().Declare(NewNumber("x", 1.0L));
    // Names are compared by exact case, so "x" and "X" are two objects.
    Main().Declare(NewNumber("X", 2.0L));
    EXPECT_EQ(Main().Count(), 2);
    EXPECT_EQ(static_cast<Varr*>(Main().FindByName("x"))->value, 1.0L);
    EXPECT_EQ(static_cast<Varr*>(Main().FindByName("X"))->value, 2.0L);
    // NextDefined(i) gives the first defined index after i. A walk starts from 0 and ends when the
    // result is Count() + 1, which is what an entirely undefined module returns at once.
    EXPECT_EQ(Main().NextDefined(0), 1);
    EXPECT_EQ(Main().NextDefined(1), 2);
    Main().DeactivateAll();
    EXPECT_EQ(Main().NextDefined(0), Main().Count() + 1);
    // Indices outside 1 to Count() give null, while an undefined object inside that range can
    // still be fetched.
    EXPECT_EQ(Main().GetItem(0), nullptr);
    EXPECT_EQ(Main().GetItem(3), nullptr);
    EXPECT_NE(Main().GetItem(2), nullptr);
}

TEST_F(ModulesTest, FindAllByNameListsUndefinedNamesakesBeforeTheDefinedOne)
{
    // Constructing with an owner puts the object straight into the module without going through
    // Declare(). Nothing is reused or made undefined, so four namesakes can stand next to each
    // other.
    auto* a = new Varr(&Main());
    a->SetName("n");
    a->Deactivate();
    auto* b = new Strn(&Main());
    b->SetName("n");
    b->Deactivate();
    auto* c = new Varr(&Main());
    c->SetName("n");
    auto* d = new Varr(&Main());
    d->SetName("n");
    d->Deactivate();
    std::vector<TModlObj*> undefinedList;
    EXPECT_EQ(Main().FindAllByName("n", undefinedList), c);
    // The search stops at the defined object c, so d, which is undefined but stands behind it, is
    // not listed.
    EXPECT_EQ(undefinedList, (std::vector<TModlObj*>{a, b}));
    c->Deactivate();
    // With c undefined too, the search runs to the end and lists all four. The vector still held
    // two entries from the first call; a size of 4 and not 6 shows that it is emptied first.
    EXPECT_EQ(Main().FindAllByName("n", undefinedList), nullptr);
    EXPECT_EQ(undefinedList.size(), 4u);
}

TEST_F(ModulesTest, ObjectCountsAreNotLimitedTo16Bits)
{
    // 70000 is above 65535, the largest 16-bit count. In 16 bits the index 65537 would wrap to 1
    // and point to the wrong object.
    const int n = 70000;
    for (int i = 1; i <= n; ++i) {
        auto* x = new Varr(&Main());
        x->SetName("v" + std::to_string(i));
        x->value = i;
    }
    EXPECT_EQ(Main().Count(), n);
    TModlObj* last = Main().FindByName("v70000");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Index(), n);
    EXPECT_EQ(Main().GetItem(n), last);
    EXPECT_EQ(Main().IndexOfName("v65537"), 65537);
}

TEST_F(ModulesTest, ModuleAssignClonesEveryObject)
{
    Main().Declare(NewNumber("x", 1.5L));
    Varr* gone = static_cast<Varr*>(Main().Declare(NewNumber("y", 2.0L)));
    gone->Deactivate();
    Main().Declare(NewString("s", "t"));
    // The copy has no owner and lives on the stack, so its clones are freed with it when the test
    // ends.
    Modl copy(nullptr);
    copy.Assign(Main());
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetItem(1)->Owner(), &copy);
    EXPECT_EQ(copy.GetItem(1)->Text(), "x= 1.5");
    // Undefined objects are cloned as well and stay undefined, so each clone has the same index as
    // its original and "s" is still the third.
    EXPECT_FALSE(copy.GetItem(2)->IsDefined());
    EXPECT_EQ(copy.GetItem(3)->Text(), "s='t'");
    EXPECT_NE(copy.GetItem(1), Main().GetItem(1));
}

// ---- modules, placeholders and reference counts

TEST_F(ModulesTest, DiscardedModuleWithoutReferencesIsFreed)
{
    auto* m = new Modl(nullptr);
    m->SetName("temp");
    new Varr(m);
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);
    // No reference is held, so Discard() deletes the module together with its object at once. The
    // pointer m must not be used after this line.
    m->Discard();
    EXPECT_EQ(Modl::LiveCount(), liveModules);
    EXPECT_EQ(TModlObj::LiveCount(), liveObjects);
}

// A module that is still referenced cannot be freed by Discard(). It stays as an undefined
// placeholder that keeps its name, so that holders can look for a successor by that name, and the
// last reference to go frees it.
TEST_F(ModulesTest, DiscardedModuleWithReferencesStaysAsPlaceholderUntilReleased)
{
    auto* m = new Modl(nullptr);
    m->SetName("temp");
    auto* x = new Varr(m);
    x->SetName("x");
    m->AddRef();
    m->AddRef();
    m->Discard();
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);
    EXPECT_FALSE(m->IsDefined());
    EXPECT_FALSE(x->IsDefined()); // the objects were deactivated, not freed
    EXPECT_EQ(m->Name(), "temp");
    m->ReleaseRef();
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);
    // The second release takes the count from 2 to 0 and frees the module with its deactivated
    // objects; m is dangling from here on.
    m->ReleaseRef();
    EXPECT_EQ(Modl::LiveCount(), liveModules);
    EXPECT_EQ(TModlObj::LiveCount(), liveObjects);
}

TEST_F(ModulesTest, MainModuleSurvivesDiscard)
{
    Main().Declare(NewNumber("x", 1.0L));
    Modl* m = MainModl();
    // Discarding the main module only clears its contents from view: the same module stays
    // defined, current and in its project.
    m->Discard();
    EXPECT_EQ(MainModl(), m);
    EXPECT_TRUE(m->IsDefined());
    EXPECT_EQ(m->FindByName("x"), nullptr);
    EXPECT_EQ(Kv().CurrentModule, m);
}

TEST_F(ModulesTest, RemovedProjectModuleIsResolvedAgainByName)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    EXPECT_EQ(Kv().MainModule->RefCount(), 1); // lib holds one on the main project module
    Modl* old = lib->Module();
    EXPECT_EQ(old->Name(), "lib");
    Varr* v = static_cast<Varr*>(old->Declare(NewNumber("v", 1.0L)));
    TObjectRef node(v); // an element node addressing lib::v
    // One reference is the project module's own, the other belongs to the node. The object
    // reference thus keeps the whole module alive, not just the object.
    EXPECT_EQ(old->RefCount(), 2);

    // Freeing the project module drops its reference on the main project module, from 1 to 0, and
    // its own on the Modl, from 2 to 1. The node's reference remains, so the Modl survives as a
    // placeholder without an owner.
    lib->Discard(); // nobody references the project module itself: it is freed
    EXPECT_EQ(Kv().ModuleList->Count(), 1);
    EXPECT_EQ(Kv().MainModule->RefCount(), 0);
    EXPECT_FALSE(old->IsDefined());
    EXPECT_EQ(old->Owner(), nullptr);
    EXPECT_EQ(old->RefCount(), 1);
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);

    // No module of that name: error 8 with the module's name.
    try {
        node.Resolve("src", 2);
        FAIL();
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, 8);
        EXPECT_EQ(Kv().Err.ErrorName, "lib");
    }

    // The module re-created (as loading the application again would do).
    auto* lib2 = new ProjectModule(Kv().ModuleList);
    lib2->SetName("lib");
    lib2->Module()->Declare(NewNumber("v", 7.0L));
    // Resolving goes by name twice: the placeholder's name leads to the new module "lib", and the
    // object's name then leads to the new "v" in it.
    TModlObj* live = node.Resolve("src", 2);
    EXPECT_EQ(live->Owner(), lib2->Module());
    EXPECT_EQ(static_cast<Varr*>(live)->value, 7.0L);
    // The reference moved to the new module; the placeholder was freed.
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);
    // Again the project module's own reference plus the node's, which has moved over from the
    // placeholder.
    EXPECT_EQ(lib2->Module()->RefCount(), 2);
    node.Reset(nullptr);
    EXPECT_EQ(lib2->Module()->RefCount(), 1);
}

// The same re-binding for a reference to a module as such. Get() returns what is held, even a
// placeholder, while Resolve() looks the name up and moves the reference to the live module.
TEST_F(ModulesTest, ModuleReferenceResolvesAPlaceholder)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    TModuleRef ref(lib->Module());
    lib->Discard();
    ASSERT_FALSE(ref.Get()->IsDefined());
    auto* lib2 = new ProjectModule(Kv().ModuleList);
    lib2->SetName("lib");
    EXPECT_EQ(ref.Resolve("", 1), lib2->Module());
    EXPECT_EQ(ref.Get(), lib2->Module());
    // Only the new module is counted on top of the baseline: moving the last reference away freed
    // the placeholder.
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1);
}

TEST_F(ModulesTest, DiscardingTheCurrentModuleMakesTheMainModuleCurrent)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    Kv().CurrentModule = lib->Module();
    // The current module must not remain an undefined one, so discarding it falls back to the main
    // module.
    lib->Discard();
    EXPECT_EQ(Kv().CurrentModule, MainModl());
}

TEST_F(ModulesTest, ReleasingTheProjectFreesEverything)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    lib->Module()->Declare(NewNumber("v", 1.0L));
    Main().Declare(NewString("s", "x"));
    ReleaseProject();
    // These are absolute counts and not differences: releasing the project also frees the main and
    // system modules and the built-in enumerations.
    EXPECT_EQ(Modl::LiveCount(), 0);
    EXPECT_EQ(TModlObj::LiveCount(), 0);
    EXPECT_EQ(TKivrObj::LiveCount(), 0);
    EXPECT_EQ(Kv().CurrentModule, nullptr);
    CreateProject();
    EXPECT_EQ(Kv().ModuleList->Count(), 1);
    EXPECT_EQ(Kv().CurrentModule, MainModl());
}

TEST_F(ModulesTest, ModuleReferenceHeldAcrossProjectReleaseStaysSafe)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    // The reference is allocated on the heap so that it can outlive the project and be deleted at
    // a chosen moment below.
    auto* node = new TObjectRef(lib->Module()->Declare(NewNumber("v", 1.0L)));
    // The old project goes while the reference still holds its module, which therefore becomes a
    // placeholder. The new project has no "lib", so resolving ends in error 8.
    RecreateProject();
    EXPECT_FALSE(node->Get()->IsDefined());
    EXPECT_THROW(node->Resolve("", 1), EKivrelError);
    EXPECT_EQ(Kv().Err.ErrorCode, 8);
    delete node; // frees the placeholder
    EXPECT_EQ(Modl::LiveCount(), 2); // main and "$"
}

// ---- current module

TEST_F(ModulesTest, EnterAndLeaveModule)
{
    Modl other(nullptr);
    other.SetName("other");
    // EnterModule() returns the module that was current and takes a reference on it, so its count
    // rises from 1 to 2. LeaveModule() needs that same pointer to restore it and to give the
    // reference back, so the two calls must be paired.
    Modl* prev = EnterModule(&other);
    EXPECT_EQ(prev, MainModl());
    EXPECT_EQ(MainModl()->RefCount(), 2);
    EXPECT_EQ(Kv().CurrentModule, &other);
    LeaveModule(prev);
    EXPECT_EQ(Kv().CurrentModule, MainModl());
    EXPECT_EQ(MainModl()->RefCount(), 1);
}

TEST_F(ModulesTest, ModuleScopeRestoresAlsoWhenAnExceptionPasses)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    // Declared outside the try block, so that it still exists when the scope inside is unwound.
    Modl inner(nullptr);
    Kv().CurrentModule = lib->Module();
    for (int variant = 0; variant < 2; ++variant) {
        try {
            TModuleScope scope(&inner);
            EXPECT_EQ(Kv().CurrentModule, &inner);
            EXPECT_EQ(lib->Module()->RefCount(), 2);
            // RaiseError() throws, so the next line is reached only in the second round. One round
            // passes a language error through the scope, the other an ordinary exception.
            if (variant == 0) RaiseError("", 1, 18);
            throw std::runtime_error("fault");
        } catch (const EKivrelError&) {
            EXPECT_EQ(variant, 0);
        } catch (const std::runtime_error&) {
            EXPECT_EQ(variant, 1);
        }
        // Unwinding has run the scope's destructor: the saved module is current again and the
        // extra reference is gone.
        EXPECT_EQ(Kv().CurrentModule, lib->Module());
        EXPECT_EQ(lib->Module()->RefCount(), 1);
    }
}

TEST_F(ModulesTest, LeaveModuleWithAnUndefinedSavedModuleMakesMainCurrent)
{
    auto* lib = new ProjectModule(Kv().ModuleList);
    lib->SetName("lib");
    Modl* libModule = lib->Module();
    Kv().CurrentModule = libModule;
    Modl inner(nullptr);
    {
        TModuleScope scope(&inner);
        lib->Discard(); // the saved module becomes a placeholder, kept by the scope
        // Two modules above the baseline: `inner` and the placeholder, which the scope's reference
        // alone keeps alive.
        EXPECT_EQ(Modl::LiveCount(), liveModules + 2);
    }
    // The saved module is undefined by now, so leaving the scope makes the main module current
    // instead of restoring it, and then drops the last reference.
    EXPECT_EQ(Kv().CurrentModule, MainModl());
    EXPECT_EQ(Modl::LiveCount(), liveModules + 1); // only `inner`: the placeholder was freed
}

// ---- the system module

TEST_F(ModulesTest, SystemModuleHoldsTheBuiltInEnumerations)
{
    TInterpreter& k = Kv();
    Modl* sys = k.SystemModule;
    struct Case {
        const char* type;
        std::vector<std::string> items;
    };
    // The order of the items matters, because IndexIn() counts from 0 in this order: "false" is 0
    // and "true" is 1, but "on" is 0 and "off" is 1.
    std::vector<Case> cases = {
        {"Boolean", {"false", "true"}},
        {"OnOff", {"on", "off"}},
        {"UniformGauss", {"uniform", "gauss"}},
        {"GridMode", {"grdNONE", "grdX_ZERO", "grdY_ZERO", "grdXY_ZERO", "grdROUGH", "grdFINE"}},
    };
    std::vector<std::string> fonts;
    for (int i = 0; i < kCharsetCount; ++i) fonts.push_back(Charsets()[i].name);
    cases.push_back({"FontScript", fonts});
    ASSERT_EQ(fonts.size(), 19u);
    EXPECT_EQ(fonts.front(), "fntWESTERN");
    EXPECT_EQ(fonts.back(), "fntSYSTEM");
    for (const Case& c : cases) {
        // The cast gives null both for a missing name and for an object of another class, so the
        // assertion below covers either case.
        auto* e = dynamic_cast<Enum*>(sys->FindByName(c.type));
        ASSERT_NE(e, nullptr) << c.type;
        ASSERT_EQ(e->ItemCount(), static_cast<int>(c.items.size())) << c.type;
        for (int i = 0; i < e->ItemCount(); ++i) {
            EXPECT_EQ(e->Item(i)->Name(), c.items[i]);
            EXPECT_EQ(e->Item(i)->Owner(), sys);
            EXPECT_EQ(e->Item(i)->IndexIn(e), i);
            // An item is an object of the module in its own right and can be found by its name
            // without going through its type.
            EXPECT_EQ(sys->FindByName(c.items[i]), e->Item(i));
        }
        // Found through the system module, not through the current one.
        EXPECT_EQ(k.CurrentModule->FindByName(c.type), nullptr);
    }
    // The interpreter keeps direct pointers to some built-in types and items; they must be the
    // very objects in the system module, not copies.
    EXPECT_EQ(k.BooleanType, sys->FindByName("Boolean"));
    EXPECT_EQ(k.GridModeType, sys->FindByName("GridMode"));
    EXPECT_EQ(k.FontScriptType, sys->FindByName("FontScript"));
    EXPECT_EQ(k.FalseItem, k.BooleanType->Item(0));
    EXPECT_EQ(k.TrueItem, k.BooleanType->Item(1));
    EXPECT_EQ(k.TrueItem->Name(), "true");
    EXPECT_EQ(k.BooleanType->Text(), "Boolean=(false,true)");
    EXPECT_EQ(k.CurrentModule->FindByName("grdFINE"), nullptr);
}

TEST_F(ModulesTest, EnumerationTypesShareItemsAndFreeOwnerlessOnes)
{
    // Two types with the same item names in one module share the items.
    auto* t1 = new Enum(&Main());
    t1->SetName("Colour");
    t1->SetItems({"red", "green"});
    auto* t2 = new Enum(&Main());
    t2->SetName("Colour2");
    t2->SetItems({"green", "red", "true"});
    // Each type keeps its own order of the shared items: "green" is item 1 in the first type and
    // item 0 in the second. An item therefore has no index of its own, and IndexIn() has to be
    // told the type; for a type it does not belong to the answer is -1.
    EXPECT_EQ(t2->Item(0), t1->Item(1));
    EXPECT_EQ(t2->Item(1), t1->Item(0));
    EXPECT_EQ(t2->Item(2), Kv().TrueItem); // system items come first
    EXPECT_EQ(t1->Item(0)->IndexIn(t2), 1);
    EXPECT_EQ(t1->Item(0)->IndexIn(Kv().BooleanType), -1);
    // A type without an item module makes ownerless items that it frees.
    const int before = TModlObj::LiveCount();
    {
        Enum loose(nullptr);
        loose.SetName("Loose");
        loose.SetItems({"a", "b"});
        // The type itself and its two items make three. Leaving the block destroys the type, which
        // must take both items with it.
        EXPECT_EQ(TModlObj::LiveCount(), before + 3);
        EXPECT_EQ(loose.Text(), "Loose=(a,b)");
    }
    EXPECT_EQ(TModlObj::LiveCount(), before);
}

} // namespace
