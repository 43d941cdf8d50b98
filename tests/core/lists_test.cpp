// Member lists, reference-counted members, project modules, pages and the
// growable pointer array.
#include <gtest/gtest.h>

#include "core/objects/KCollect.h"
#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"

using namespace kv;

namespace {

// Checks the order, ownership and lifetime of list members. Members are made with new and handed
// to a collection; unlinking gives them back to the test, and a TKivrObj also counts references
// that keep it alive after Discard(). Positions count from 1, and 0 means that the member is in no
// list. TPColl differs: it stores bare pointers and frees objects only when told. Project modules
// live in the shared Kv().ModuleList, so the fixture recreates the project around each test.
class ListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
    }
    void TearDown() override { RecreateProject(); }
};

// Appends, so the order of calls is the order of positions. The collection holds the member; the
// returned pointer is for comparing or unlinking.
TMenuMemb* Named(TCollect& c, const std::string& name)
{
    auto* m = new TMenuMemb();
    m->SetName(name);
    c.Append(m);
    return m;
}

TEST_F(ListsTest, PositionsOrderAndUnlinking)
{
    TCollect c;
    EXPECT_EQ(c.GetItem(1), nullptr);
    TMenuMemb* a = Named(c, "a");
    TMenuMemb* b = Named(c, "b");
    TMenuMemb* d = Named(c, "d");
    EXPECT_EQ(c.Count(), 3);
    // Positions of 0 and below are read as 1, while a position past the end gives null. In an
    // empty collection even position 1 gives null.
    EXPECT_EQ(c.GetItem(0), a);
    EXPECT_EQ(c.GetItem(-5), a);
    EXPECT_EQ(c.GetItem(1), a);
    EXPECT_EQ(c.GetItem(3), d);
    EXPECT_EQ(c.GetItem(4), nullptr);
    EXPECT_EQ(c.IndexOf(b), 2);
    EXPECT_EQ(d->Position(), 3);

    auto* x = new TMenuMemb();
    x->SetName("x");
    c.InsertAt(x, 2); // before b
    EXPECT_EQ(c.GetItem(2), x);
    EXPECT_EQ(b->Position(), 3);
    auto* y = new TMenuMemb();
    c.InsertAt(y, 99); // no 99th member: appended
    EXPECT_EQ(c.Last(), y);
    auto* z = new TMenuMemb();
    c.InsertAt(z, 1);
    EXPECT_EQ(c.First(), z);
    EXPECT_EQ(c.Count(), 6);

    d->Unlink();
    EXPECT_EQ(d->Position(), 0);
    EXPECT_EQ(d->Collection(), nullptr);
    EXPECT_EQ(c.Count(), 5);
    EXPECT_EQ(c.IndexOf(d), 0);
    // After Unlink() the collection no longer holds d, so the test has to free it.
    delete d;
    TMember outside;
    EXPECT_EQ(outside.Position(), 0);
}

TEST_F(ListsTest, UnlinkingTheOnlyMemberEmptiesTheCollection)
{
    TCollect c;
    TMenuMemb* a = Named(c, "a");
    a->Unlink();
    EXPECT_EQ(c.First(), nullptr);
    EXPECT_EQ(c.Last(), nullptr);
    EXPECT_EQ(c.Count(), 0);
    delete a;
}

TEST_F(ListsTest, FindByNameIsExactAndCardsAreFoundByForm)
{
    TCollect c;
    Named(c, "Main");
    TMenuMemb* m = Named(c, "main");
    EXPECT_EQ(c.FindByName("main"), m);
    EXPECT_EQ(c.FindByName("MAIN"), nullptr);
    // Only the addresses of these variables matter: a card is found by the pointer it was made
    // with, and &c is one that no card holds.
    int formA = 0, formB = 0;
    auto* card = new TCard(&formB);
    c.Append(new TCard(&formA));
    c.Append(card);
    EXPECT_EQ(c.FindCard(&formB), card);
    EXPECT_EQ(c.FindCard(&c), nullptr);
}

TEST_F(ListsTest, DestroyingAMemberUnlinksIt)
{
    TCollect c;
    Named(c, "a");
    TMenuMemb* b = Named(c, "b");
    Named(c, "c");
    delete b;
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetItem(2)->Position(), 2);
    EXPECT_EQ(static_cast<TMenuMemb*>(c.GetItem(2))->Name(), "c");
}

TEST_F(ListsTest, ReferenceCountedMemberSurvivesDiscardWhileReferenced)
{
    TKivrList list;
    // The count may already include other objects, so only differences from here are checked.
    const int live = TKivrObj::LiveCount();
    auto* o = new TKivrObj(&list);
    o->SetName("o");
    o->AddRef();
    o->AddRef();
    // Discard() takes the object out of the list and makes it undefined at once. With two
    // references held, the memory goes only with the second ReleaseRef().
    o->Discard();
    EXPECT_EQ(TKivrObj::LiveCount(), live + 1);
    EXPECT_FALSE(o->IsDefined());
    EXPECT_EQ(list.Count(), 0);
    o->ReleaseRef();
    EXPECT_EQ(TKivrObj::LiveCount(), live + 1);
    o->ReleaseRef();
    EXPECT_EQ(TKivrObj::LiveCount(), live);

    auto* p = new TKivrObj(&list);
    p->Discard(); // nobody references it: freed at once
    EXPECT_EQ(TKivrObj::LiveCount(), live);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListsTest, MembersHoldAReferenceOnTheMainObjectWhileInTheList)
{
    auto* list = new TKivrList();
    auto* head = new TKivrObj(list);
    // head joined the list before it became the main object, so it holds no reference on itself. a
    // and b come later and each take one, which makes 2.
    list->mainObject = head;
    auto* a = new TKivrObj(list);
    auto* b = new TKivrObj(list);
    EXPECT_EQ(head->RefCount(), 2);
    EXPECT_EQ(a->MainObject(), head);
    TKivrList other;
    b->AddTo(&other); // moving gives the reference back
    EXPECT_EQ(head->RefCount(), 1);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(other.Count(), 1);
    a->Discard();
    EXPECT_EQ(head->RefCount(), 0);
    auto* c = new TKivrObj(list);
    (void)c;
    EXPECT_EQ(head->RefCount(), 1);
    const int live = TKivrObj::LiveCount();
    delete list; // the main object first, then the rest: no dangling release
    // The list still held head and c, hence 2 fewer; b had moved to the other list and lives on.
    EXPECT_EQ(TKivrObj::LiveCount(), live - 2);
}

TEST_F(ListsTest, UndefinedMemberResolvesByNameInItsList)
{
    TKivrList list;
    auto* o = new TKivrObj(&list);
    o->SetName("m");
    // This reference keeps o alive after Discard(), as an undefined object that can still look for
    // its replacement by name.
    o->AddRef();
    o->Discard();
    try {
        o->Resolve("src", 5);
        FAIL();
    } catch (const EKivrelError&) {
        EXPECT_EQ(Kv().Err.ErrorCode, 8);
        EXPECT_EQ(Kv().Err.ErrorName, "m");
    }
    auto* pm = new ProjectModule(&list);
    pm->SetName("m");
    EXPECT_THROW(o->Resolve("src", 5), EKivrelError); // another class
    EXPECT_EQ(Kv().Err.ErrorCode, 25);
    auto* again = new TKivrObj(&list);
    again->SetName("m");
    // The constructor had already appended the object behind pm. Moved to the front, it is found
    // before the module of the same name, whose class does not match.
    list.InsertAt(again, 1);
    EXPECT_EQ(o->Resolve("src", 5), again);
    o->ReleaseRef();
}

TEST_F(ListsTest, ProjectModuleNamesItsModuleAndClones)
{
    auto* pm = new ProjectModule(Kv().ModuleList);
    pm->SetName("geo");
    EXPECT_EQ(pm->Module()->Name(), "geo");
    EXPECT_EQ(pm->Module()->Owner(), pm);
    EXPECT_EQ(pm->Module()->RefCount(), 1);
    EXPECT_FALSE(pm->showAll);
    pm->showAll = true;
    pm->Page(0)->text1 = "first";
    pm->Page(1)->text2 = "second";
    // Gives the clone a member to copy; the copy must hold its own object with the same name and
    // value.
    auto* x = new Varr(pm->Module());
    x->SetName("x");
    x->value = 2.5L;
    TKivrObj* c = pm->Clone(Kv().ModuleList);
    auto* copy = dynamic_cast<ProjectModule*>(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "geo");
    EXPECT_TRUE(copy->showAll);
    EXPECT_EQ(copy->Page(0)->text1, "first");
    EXPECT_EQ(copy->Page(1)->text2, "second");
    ASSERT_EQ(copy->Module()->Count(), 1);
    EXPECT_NE(copy->Module()->GetItem(1), x);
    EXPECT_EQ(copy->Module()->GetItem(1)->Text(), "x= 2.5");
    EXPECT_EQ(Kv().ModuleList->Count(), 3);
    EXPECT_EQ(Kv().ModuleList->Last(), copy);
    // The list holds the main module, pm and the copy, and the last two each keep a reference on
    // the main module.
    EXPECT_EQ(Kv().MainModule->RefCount(), 2);
    // Both modules are now named geo, and the search gives the earlier one.
    EXPECT_EQ(FindProjectModule("geo"), pm);
}

TEST_F(ListsTest, PageCloneCopiesTextsButNotTheHistory)
{
    TPage p;
    EXPECT_EQ(p.history.position, -1);
    p.text1 = "a";
    p.text2 = "b";
    // The history is filled only to show that Clone() leaves it out: the new page has no entries
    // and position -1, like a fresh one.
    p.history.entries = {"1", "2"};
    p.history.position = 1;
    auto q = p.Clone();
    EXPECT_EQ(q->text1, "a");
    EXPECT_EQ(q->text2, "b");
    EXPECT_TRUE(q->history.entries.empty());
    EXPECT_EQ(q->history.position, -1);
    p.history.Clear();
    EXPECT_EQ(p.history.position, -1);
    TPage r;
    r.CopyFrom(p);
    EXPECT_EQ(r.text2, "b");
}

// Counts its living instances in a variable of the test, which must outlive them.
struct Counted : TObject {
    explicit Counted(int& n) : n(n) { ++n; }
    ~Counted() override { --n; }
    int& n;
};

TEST_F(ListsTest, PointerArrayGrowsAndShrinksInSteps)
{
    TPColl c;
    std::vector<TObject*> objs;
    for (int i = 0; i < 300; ++i) {
        // Made-up addresses that are never null and point to no object. The array may store and
        // compare them here, but must not free them.
        objs.push_back(reinterpret_cast<TObject*>(static_cast<intptr_t>(i + 1) * 16));
        c.Add(objs.back());
    }
    EXPECT_EQ(c.Capacity(), 300);
    EXPECT_EQ(c.Count(), 300);
    for (int i = 0; i < 200; ++i) c.Delete(c.Count());
    EXPECT_EQ(c.Count(), 100);
    EXPECT_EQ(c.Capacity(), 300); // 200 spare is not more than 200
    // Leaves 99 items in 300 slots. The 201 spare slots exceed the limit of 200, so one step of
    // 100 is given back.
    c.Delete(1);
    EXPECT_EQ(c.Capacity(), 200);
    EXPECT_EQ(c.Item(1), objs[1]);
    c.Delete(1); // 98 left, 102 spare
    EXPECT_EQ(c.Capacity(), 200);
    // Positions 0 and 99 lie outside 1 to 98, so nothing is removed.
    c.Delete(0);
    c.Delete(99);
    EXPECT_EQ(c.Count(), 98);
    // Insert positions are pulled into range: 0 puts the item first, and 1000 further down puts it
    // last.
    c.Insert(objs[0], 0);
    EXPECT_EQ(c.Item(1), objs[0]);
    EXPECT_EQ(c.Item(2), objs[2]);
    c.Insert(objs[5], 1000);
    EXPECT_EQ(c.Item(c.Count()), objs[5]);
    c.Insert(objs[7], 3);
    EXPECT_EQ(c.Item(3), objs[7]);
    EXPECT_EQ(c.Item(4), objs[3]);
    EXPECT_EQ(c.Item(0), nullptr);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Capacity(), 0);
    // Growing by count fills the new slots with null.
    c.SetCount(5);
    EXPECT_EQ(c.Capacity(), 5);
    EXPECT_EQ(c.Item(5), nullptr);
}

TEST_F(ListsTest, PointerArrayFreesItsObjectsOnlyWhenTold)
{
    int alive = 0;
    TObject* kept = nullptr;
    {
        TPColl c;
        for (int i = 0; i < 4; ++i) c.Add(new Counted(alive));
        c.FreeItem(2);
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(c.Count(), 3);
        // Destroys the objects but keeps their slots, so the count stays at 3 and Clear() must
        // follow before the array is used again.
        c.FreeItems();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(c.Count(), 3);
        c.Clear();
        kept = new Counted(alive);
        c.Add(kept);
    }
    EXPECT_EQ(alive, 1); // the array does not own its objects
    delete kept;
}

} // namespace
