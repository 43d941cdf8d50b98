// The module stream: primitives, records of every value class, module
// records, and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "core/KContext.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/files/KStream.h"

using namespace kv;

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
    }
    // The hook is global and would go on writing into one test's variables during later tests.
    // Recreating the project drops the objects a test put into the main module.
    void TearDown() override
    {
        SetExportListHook(nullptr);
        RecreateProject();
    }
};

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    // The cast keeps the low eight bits, so 0xFE becomes a single byte, and zero bytes are kept
    // because the string carries its own length.
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Int, Str and Ext build expected bytes with the real writers, so the layouts below are only as
// good as PrimitiveEncodings, which compares those writers with literal bytes.
std::string Int(int32_t v)
{
    TStringWriter w;
    WriteInt(w, v);
    return w.data;
}

std::string Str(const std::string& s)
{
    TStringWriter w;
    WriteString(w, s);
    return w.data;
}

std::string Ext(long double x)
{
    TStringWriter w;
    WriteExtended(w, x);
    return w.data;
}

// Reads a module record body (after its name) from bytes into a fresh module.
void LoadInto(Modl& m, const std::string& bytes)
{
    TLoadBuffer b;
    b.Start(bytes);
    m.LoadFromBuffer(b);
}

// The body of a module record: the bytes after its name.
std::string Body(const Modl& m)
{
    TStringWriter w;
    m.SaveToFile(w);
    // Cuts off the name, which is stored as four length bytes and its characters: for "lib" that
    // is 7 bytes. What remains is what LoadInto expects.
    return w.data.substr(4 + m.Name().size());
}

// ---- primitives

TEST_F(StreamTest, PrimitiveEncodings)
{
    // Integers take four bytes, lowest first: 1123 = 4 * 256 + 99.
    EXPECT_EQ(Int(1123), Bytes({99, 4, 0, 0}));
    EXPECT_EQ(Int(-2), Bytes({0xFE, 0xFF, 0xFF, 0xFF}));
    // A real takes ten bytes: eight of mantissa, whose top bit is stored and gives the 128, then
    // two for sign and exponent. 255, 63 is 0x3FFF, the exponent of 1.0; for -2.0 the sign bit
    // makes 0x4000 into 0xC000, written as 0, 192.
    EXPECT_EQ(Ext(1.0L), Bytes({0, 0, 0, 0, 0, 0, 0, 128, 255, 63}));
    EXPECT_EQ(Ext(-2.0L), Bytes({0, 0, 0, 0, 0, 0, 0, 128, 0, 192}));
    EXPECT_EQ(Str(""), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Str("ab"), Bytes({2, 0, 0, 0, 'a', 'b'}));
    TStringWriter w;
    WriteStrings(w, {"x", ""});
    EXPECT_EQ(w.data, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0}));
    WriteByte(w, 'm');
    WriteFlag(w, 1);
    // The list before it takes 4 + (4 + 1) + 4 = 13 bytes, so the byte and the flag start at
    // offset 13.
    EXPECT_EQ(w.data.substr(13), "m\x01");

    TLoadBuffer b;
    // The stream has no type marks between primitives, so the reads below must follow this order
    // exactly.
    b.Start(Int(1123) + Ext(1.0L) + Str("") + Str("hello") + w.data + "Z");
    // Positions count from 1, not from 0.
    EXPECT_EQ(b.position, 1);
    EXPECT_EQ(b.ReadInt(), 1123);
    EXPECT_EQ(b.ReadExtended(), 1.0L);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.ReadString(), "hello");
    EXPECT_EQ(b.ReadStrings(), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(b.ReadByte(), 'm');
    EXPECT_EQ(b.ReadFlag(), 1);
    EXPECT_EQ(b.ReadByte(), 'Z');
    // A byte read exactly at the end reads as 0; anything further fails.
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_THROW(b.ReadInt(), EInOutError);
    char c;
    EXPECT_THROW(b.ReadBytes(&c, 1), EInOutError);
}

TEST_F(StreamTest, RealsKeepAllTheirBits)
{
    const long double values[] = {0.0L, -0.0L, 1.0L / 3.0L, 1e-4940L, 1.18e4932L,
                                  std::numeric_limits<long double>::infinity(),
                                  std::numeric_limits<long double>::denorm_min(), MissingValue()};
    for (long double x : values) {
        TLoadBuffer b;
        b.Start(Ext(x));
        long double y = b.ReadExtended();
        // Compares bytes because == cannot tell -0.0 from 0.0. Only ten bytes count; the rest of a
        // long double is padding.
        EXPECT_EQ(std::memcmp(&x, &y, 10), 0);
    }
}

TEST_F(StreamTest, NegativeStringLengthReadsAsEmpty)
{
    TLoadBuffer b;
    b.Start(Int(-5) + "rest");
    EXPECT_EQ(b.ReadString(), "");
    // Only the four length bytes are consumed; the text after them stays for the next read.
    EXPECT_EQ(b.Remaining(), 4u);
}

TEST_F(StreamTest, ShortWritesRaise)
{
    // "ab" needs 4 + 2 = 6 bytes, so each limit from 0 to 5 cuts it short, in the length or in the
    // text.
    for (size_t limit = 0; limit < 6; ++limit) {
        TStringWriter w(limit);
        EXPECT_THROW(WriteString(w, "ab"), EInOutError) << limit;
    }
    TStringWriter w(3);
    EXPECT_THROW(WriteInt(w, 1), EInOutError);
    TStringWriter w2(9);
    EXPECT_THROW(WriteExtended(w2, 1.0L), EInOutError);
    TStringWriter w3(0);
    EXPECT_NO_THROW(WriteByte(w3, 'x')); // not checked
    // WriteFlag also writes one byte but does check the result, unlike WriteByte.
    EXPECT_THROW(WriteFlag(w3, 'x'), EInOutError);
    // Every record fails on a short write of any of its parts.
    Arrr a;
    a.SetName("a");
    a.SetShape(kArrNumber, {1}, {4});
    Tabl t;
    t.SetName("t");
    // The array takes 1 + 5 + 4 + 8 + 4 + 40 = 62 bytes and the table below 102, so every limit
    // tried falls inside the record. A larger loop bound must stay below these sizes.
    for (size_t limit = 1; limit < 40; ++limit) {
        TStringWriter wa(limit);
        EXPECT_THROW(a.SaveToFile(wa), EInOutError) << limit;
    }
    for (size_t limit = 1; limit < 100; ++limit) {
        TStringWriter wt(limit);
        EXPECT_THROW(t.SaveToFile(wt), EInOutError) << limit;
    }
}

// ---- records

TEST_F(StreamTest, RecordLayouts)
{
    Varr x;
    x.SetName("x");
    x.value = 1.0L;
    TStringWriter w;
    x.SaveToFile(w);
    // A record is a tag byte, the name and then the data of its class, without any total length. A
    // reader that takes one byte too many or too few therefore misreads everything after it.
    EXPECT_EQ(w.data, "v" + Str("x") + Ext(1.0L));

    Strn s;
    s.SetName("s");
    s.value = "it's";
    TStringWriter ws;
    s.SaveToFile(ws);
    // The quote is stored as it is; the length in front makes escaping unnecessary.
    EXPECT_EQ(ws.data, "s" + Str("s") + Str("it's"));

    Arrr a;
    a.SetName("a");
    a.SetShape(kArrString, {0, 1}, {1, 1});
    a.Strings() = {"p", "q"};
    TStringWriter wa;
    a.SaveToFile(wa);
    // After the name come the number of dimensions, a low and high bound for each, the element
    // kind and the elements. Bounds 0..1 and 1..1 give 2 * 1 = 2 strings.
    EXPECT_EQ(wa.data, "a" + Str("a") + Int(2) + Int(0) + Int(1) + Int(1) + Int(1) + Int(2) +
                           Str("p") + Str("q"));

    Tabl t;
    t.SetName("t");
    TStringWriter wt;
    t.SaveToFile(wt);
    // Tag, name of 4 + 1 bytes, a fixed block of 76 bytes and two values of ten bytes: 102 in all.
    ASSERT_EQ(wt.data.size(), 1 + 5 + 76 + 20u);
    const std::string block = wt.data.substr(6, 76);
    // The block is made of four integers (16 bytes), four zero bytes, five reals (50) and six zero
    // bytes. The first integer is the number of x points, the third the number of y points, which
    // is 0 for a table in x only.
    EXPECT_EQ(block.substr(0, 16), Int(2) + Int(0) + Int(0) + Int(0));
    EXPECT_EQ(block.substr(16, 4), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(block.substr(20, 50), Ext(0.0L) + Ext(1.0L) + Ext(0.0L) + Ext(0.0L) + Ext(1.0L));
    EXPECT_EQ(block.substr(70, 6), Ext(0.0L).substr(0, 6));
    EXPECT_EQ(wt.data.substr(82), Ext(0.0L) + Ext(0.0L));
}

TEST_F(StreamTest, RoundTripOfEveryValueRecord)
{
    Modl& m = *MainModl();
    auto* x = new Varr(&m);
    x->SetName("x");
    x->value = -1.0L / 7.0L;
    auto* s = new Strn(&m);
    s->SetName("s");
    // The explicit length keeps the zero byte and the text after it; built from the bare literal,
    // the string would end after "with".
    s->value = std::string("with\0zero and 'quote'", 21);
    auto* e = new Strn(&m);
    e->SetName("empty");
    auto* an = new Arrr(&m);
    an->SetName("an");
    // The lists hold the low and the high bounds: 1..3 by -1..0 gives 3 * 2 = 6 elements, of which
    // the loop fills five.
    an->SetShape(kArrNumber, {1, -1}, {3, 0});
    for (int i = 0; i < 5; ++i) an->Numbers()[i] = i * 0.5L; // the sixth stays missing
    auto* as = new Arrr(&m);
    as->SetName("as");
    as->SetShape(kArrString, {1}, {3});
    as->Strings() = {"a", "", "ccc"};
    auto* ac = new Arrr(&m);
    ac->SetName("ac");
    // Bounds 0..1 make two elements; the second is never set and must come back as missing.
    ac->SetShape(kArrComplex, {0}, {1});
    ac->Complexes()[0] = {1.5L, -2.5L};
    auto* a0 = new Arrr(&m);
    // Never given a shape, so it also covers an array with no dimensions.
    a0->SetName("a0");
    auto* t1 = new Tabl(&m);
    t1->SetName("t1");
    t1->SetGrid(4, 1, 0.0L, 3.0L);
    t1->Values() = {1, 4, 9, 16};
    auto* t2 = new Tabl(&m);
    t2->SetName("t2");
    // Three x points by two y points need the six values set below. The y start index 5 and the y
    // range -1..1 must survive the trip too.
    t2->SetGrid(3, 0, 0.0L, 1.0L, 2, 5, -1.0L, 1.0L);
    t2->Values() = {1, 2, 3, 4, 5, 6};
    auto* gone = new Varr(&m);
    gone->SetName("gone");
    gone->Deactivate(); // undefined objects are not written

    Modl copy(nullptr);
    LoadInto(copy, Body(m));
    // One fewer than in the source, because "gone" is skipped on writing.
    ASSERT_EQ(copy.Count(), m.Count() - 1);
    EXPECT_EQ(copy.FindByName("gone"), nullptr);
    for (int64_t i = 1; i <= copy.Count(); ++i) {
        TModlObj* o = copy.GetItem(i);
        TModlObj* orig = m.FindByName(o->Name());
        ASSERT_NE(orig, nullptr);
        // Comparing the dynamic classes here is what makes the static_casts further down valid.
        EXPECT_EQ(typeid(*o), typeid(*orig));
        EXPECT_EQ(o->Text(), orig->Text());
        // Loaded objects must belong to the module that read them, not to the one that wrote them.
        EXPECT_EQ(o->Owner(), &copy);
    }
    EXPECT_EQ(static_cast<Varr*>(copy.FindByName("x"))->value, x->value);
    EXPECT_EQ(static_cast<Strn*>(copy.FindByName("s"))->value, s->value);
    EXPECT_EQ(static_cast<Strn*>(copy.FindByName("empty"))->value, "");
    auto* an2 = static_cast<Arrr*>(copy.FindByName("an"));
    EXPECT_EQ(an2->Low(2), -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(an2->Numbers()[i], an->Numbers()[i]);
    EXPECT_TRUE(IsMissingValue(an2->Numbers()[5]));
    EXPECT_EQ(static_cast<Arrr*>(copy.FindByName("as"))->Strings(), as->Strings());
    auto* ac2 = static_cast<Arrr*>(copy.FindByName("ac"));
    EXPECT_EQ(ac2->Complexes()[0].Im, -2.5L);
    EXPECT_TRUE(IsMissingValue(ac2->Complexes()[1].Re));
    EXPECT_EQ(static_cast<Arrr*>(copy.FindByName("a0"))->DimCount(), 0);
    auto* t1b = static_cast<Tabl*>(copy.FindByName("t1"));
    EXPECT_EQ(t1b->Values(), t1->Values());
    EXPECT_EQ(t1b->ix0, 1);
    EXPECT_EQ(t1b->dy, 0.0L);
    auto* t2b = static_cast<Tabl*>(copy.FindByName("t2"));
    EXPECT_EQ(t2b->Values(), t2->Values());
    EXPECT_EQ(t2b->iy0, 5);
    EXPECT_EQ(t2b->dy, t2->dy);
    // A two-dimensional table interpolates in y exactly as before.
    for (long double y : {-1.0L, -0.3L, 0.0L, 0.7L, 1.0L, 2.0L})
        EXPECT_EQ(t2b->Interpolate2D(0.4L, y), t2->Interpolate2D(0.4L, y));
    // Writing the copy gives the same bytes.
    copy.SetName(m.Name());
    // Catches anything the field checks above do not look at, as a lost or changed stored value
    // would alter the bytes.
    EXPECT_EQ(Body(copy), Body(m));
}

TEST_F(StreamTest, ModuleRecords)
{
    Modl m(nullptr);
    m.SetName("lib");
    TStringWriter w;
    m.SaveToFile(w);
    // The end byte is written even when there is nothing before it, since the reader stops at it.
    EXPECT_EQ(w.data, Str("lib") + "/"); // no defined objects
    auto* x = new Varr(&m);
    x->SetName("x");
    x->Deactivate();
    TStringWriter w2;
    m.SaveToFile(w2);
    // A module with only undefined objects writes the same bytes as one without objects.
    EXPECT_EQ(w2.data, Str("lib") + "/");

    Modl empty(nullptr);
    LoadInto(empty, "/");
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(StreamTest, LoadingReactivatesAnUndefinedNamesake)
{
    Modl m(nullptr);
    auto* x = new Varr(&m);
    x->SetName("x");
    x->Deactivate();
    auto* s = new Strn(&m);
    s->SetName("s");
    // Both names exist in the module already: x is undefined and s is defined. The load fills
    // these same objects instead of adding new ones, so the count stays 2 and pointers held by
    // others remain valid.
    LoadInto(m, "v" + Str("x") + Ext(2.5L) + "s" + Str("s") + Str("new") + "/");
    EXPECT_EQ(m.Count(), 2);
    EXPECT_TRUE(x->IsDefined());
    EXPECT_EQ(x->value, 2.5L);
    EXPECT_EQ(s->value, "new");
    EXPECT_EQ(m.FindByName("x"), x);
}

TEST_F(StreamTest, ExportListIsHandedToTheHook)
{
    // Static variables can be used in the lambda without a capture. They keep their values between
    // runs of the test, so they are set again below.
    static Modl* seenModule;
    static TModlObj* seenList;
    static int calls;
    seenModule = nullptr;
    seenList = nullptr;
    calls = 0;
    SetExportListHook([](Modl& m, TModlObj* list) {
        seenModule = &m;
        seenList = list;
        ++calls;
    });
    Modl m(nullptr);
    LoadInto(m, "v" + Str("x") + Ext(1.0L) + "/");
    // The hook is called once for a load even without an export list, and then gets a null list.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenModule, &m);
    EXPECT_EQ(seenList, nullptr);
    Modl m2(nullptr);
    // The object named "?" is the export list; the hook receives the object itself from the loaded
    // module.
    LoadInto(m2, "s" + Str("?") + Str("x") + "/");
    EXPECT_EQ(seenList, m2.FindByName("?"));
}

// A class of a later unit, added to the dispatch by its tag.
class Later : public TModlObj {
public:
    explicit Later(Modl* owner = nullptr) : TModlObj(owner) {}
    TModlObj* Clone(Modl* owner) const override
    {
        auto* c = new Later(owner);
        // The base call does not know about n, so a clone has to copy it separately.
        CloneBaseInto(*c);
        c->n = n;
        return c;
    }
    void SaveToFile(TStreamWriter& w) const override
    {
        // The tag goes before the base part because the loader needs it to choose the class.
        // LoadFromBuffer does not read it again: it has been consumed by then.
        WriteByte(w, 'x');
        TModlObj::SaveToFile(w);
        WriteInt(w, n);
    }
    void LoadFromBuffer(TLoadBuffer& b) override
    {
        // Reads in the order SaveToFile wrote, the base part first; swapping the two would take
        // the name's length for n.
        TModlObj::LoadFromBuffer(b);
        n = b.ReadInt();
    }
    int32_t n = 0;
};

TEST_F(StreamTest, LaterClassesAddTheirTags)
{
    EXPECT_EQ(ObjectFactory('x'), nullptr);
    Modl m(nullptr);
    const std::string rec = "x" + Str("later") + Int(77) + "/";
    // Until the tag is registered the very same bytes are refused, so the success below is due to
    // the registration.
    EXPECT_THROW(LoadInto(m, rec), EInOutError);
    RegisterObjectTag('x', [] { return static_cast<TModlObj*>(new Later(nullptr)); });
    LoadInto(m, rec);
    auto* l = dynamic_cast<Later*>(m.FindByName("later"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->n, 77);
    // The registration outlasts this test, so it is taken back; otherwise the first check would
    // fail when the test is repeated.
    RegisterObjectTag('x', nullptr);
    RegisterObjectTag('/', [] { return static_cast<TModlObj*>(new Later(nullptr)); });
    EXPECT_EQ(ObjectFactory('/'), nullptr); // the end byte stays the end byte
}

// ---- damaged streams

TEST_F(StreamTest, UnknownTagsAndMisplacedEndBytes)
{
    // The tags of classes that are not built yet, an unknown letter, a zero.
    for (char tag : {'j', 'h', 'u', 'n', 'l', 'e', 'y', 'r', 'p', 'o', 'c', 'b', 'f', 'D', 'F',
                     'Q', '\0', '\xff'}) {
        // A new module for each tag keeps the cases independent of one another.
        Modl m(nullptr);
        EXPECT_THROW(LoadInto(m, std::string(1, tag) + Str("x") + "/"), EInOutError) << int(tag);
    }
    Modl m(nullptr);
    // The tag and the value are valid here, so the name alone causes the refusal.
    EXPECT_THROW(LoadInto(m, "v" + Str("/") + Ext(1.0L) + "/"), EInOutError); // the name "/"
    TKivrObj member;
    TLoadBuffer b;
    b.Start(Str("/"));
    // The check on the name sits in the base class, so each class that loads its name through it
    // is covered.
    EXPECT_THROW(member.LoadFromBuffer(b), EInOutError);
    b.Start(Str("lib"));
    member.LoadFromBuffer(b);
    EXPECT_EQ(member.Name(), "lib");
}

TEST_F(StreamTest, EveryTruncationIsAnInputError)
{
    Modl m(nullptr);
    auto* x = new Varr(&m);
    x->SetName("x");
    auto* a = new Arrr(&m);
    a->SetName("a");
    a->SetShape(kArrComplex, {1, 1}, {2, 2});
    auto* as = new Arrr(&m);
    as->SetName("as");
    as->SetShape(kArrString, {1}, {2});
    as->Strings() = {"one", "two"};
    auto* t = new Tabl(&m);
    t->SetName("t");
    t->SetGrid(3, 0, 0.0L, 1.0L, 2, 0, 0.0L, 1.0L);
    auto* s = new Strn(&m);
    s->SetName("s");
    s->value = "text";
    const std::string body = Body(m);
    // The last round lacks only the end byte. ReadByte gives 0 at the end of the data, and 0 is no
    // known tag, so even a body with all its records is refused.
    for (size_t n = 0; n < body.size(); ++n) {
        Modl target(nullptr);
        EXPECT_THROW(LoadInto(target, body.substr(0, n)), EInOutError) << n;
    }
    Modl whole(nullptr);
    LoadInto(whole, body);
    // Shows that the bytes were good as a whole, so the failures above came from the cuts.
    EXPECT_EQ(whole.Count(), 5);
}

TEST_F(StreamTest, HugeCountsAndBadBoundsAreInputErrors)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    const std::string tableHead = "t" + Str("t");
    // Builds the 76-byte block that RecordLayouts checks, with free point counts; no values
    // follow, so each case adds its own.
    auto tableBlock = [](int32_t nx, int32_t ny) {
        return Int(nx) + Int(0) + Int(ny) + Int(0) + Bytes({0, 0, 0, 0}) + Ext(0.0L) + Ext(1.0L) +
               Ext(0.0L) + Ext(1.0L) + Ext(0.5L) + Ext(0.0L).substr(0, 6);
    };
    // Several counts are chosen to wrap in 32 bits: bounds from small to big hold 2^32 elements,
    // and 65536 * 65536 is 2^32 as well, both of which would become 0. Three dimensions of 2000
    // give 8,000,000,000. Bounds 5..3 give -1. Other cases have believable counts but too little
    // data, such as a 2 by 2 table with three values.
    const std::string cases[] = {
        // strings and lists
        "s" + Str("s") + Int(big) + "abc" + "/",
        "s" + Int(big) + "/",
        // arrays: a huge dimension count, negative counts, bounds giving
        // huge or negative element counts, elements missing
        "a" + Str("a") + Int(big) + "/",
        "a" + Str("a") + Int(-1) + "/",
        "a" + Str("a") + Int(1) + Int(1) + Int(big) + Int(1) + "/",
        "a" + Str("a") + Int(1) + Int(small) + Int(big) + Int(1) + "/",
        "a" + Str("a") + Int(3) + Int(1) + Int(1) + Int(1) + Int(2000) + Int(2000) + Int(2000) +
            Int(1) + "/",
        "a" + Str("a") + Int(1) + Int(5) + Int(3) + Int(1) + "/",
        "a" + Str("a") + Int(1) + Int(1) + Int(1000) + Int(2) + "/",
        "a" + Str("a") + Int(1) + Int(1) + Int(2) + Int(1) + Ext(1.0L) + "/",
        // tables: huge, negative and zero point counts, values missing
        tableHead + tableBlock(big, 0) + "/",
        tableHead + tableBlock(big, big) + "/",
        tableHead + tableBlock(65536, 65536) + "/",
        tableHead + tableBlock(0, 0) + "/",
        tableHead + tableBlock(-3, 0) + "/",
        tableHead + tableBlock(2, -1) + "/",
        tableHead + tableBlock(2, 2) + Ext(1.0L) + Ext(1.0L) + Ext(1.0L) + "/",
    };
    for (const std::string& c : cases) {
        Modl m(nullptr);
        // The type matters: a count must be refused as an input error, not end in a failed
        // allocation.
        EXPECT_THROW(LoadInto(m, c), EInOutError) << c.size();
    }
    TLoadBuffer b;
    b.Start(Int(big));
    EXPECT_THROW(b.ReadStrings(), EInOutError);
    // A negative count is an error for a list, while a negative length of a single string reads as
    // empty.
    b.Start(Int(-1));
    EXPECT_THROW(b.ReadStrings(), EInOutError);
}

TEST_F(StreamTest, UnknownArrayKindLeavesAnEmptyArrayAndReadingGoesOn)
{
    Modl m(nullptr);
    // Kind 7 is unknown, so the reader cannot tell the size of an element and takes none. The
    // record of x follows the kind directly and would be lost if bytes were skipped for the three
    // elements.
    LoadInto(m, "a" + Str("a") + Int(1) + Int(1) + Int(3) + Int(7) + "v" + Str("x") + Ext(3.0L) +
                    "/");
    auto* a = dynamic_cast<Arrr*>(m.FindByName("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DimCount(), 0);
    EXPECT_EQ(a->ElementCount(), 0);
    EXPECT_EQ(a->ItemPtr(1), nullptr);
    EXPECT_EQ(static_cast<Varr*>(m.FindByName("x"))->value, 3.0L);
}

TEST_F(StreamTest, OnePointTableAxisReadsBackSafely)
{
    Modl m(nullptr);
    auto* t = new Tabl(&m);
    t->SetName("t");
    // Two x points and a single y point, whose range starts and ends at 4, so there is no distance
    // between y points to divide by.
    t->SetGrid(2, 0, 0.0L, 1.0L, 1, 0, 4.0L, 4.0L);
    t->Values() = {1.0L, 3.0L};
    Modl copy(nullptr);
    LoadInto(copy, Body(m));
    auto* u = static_cast<Tabl*>(copy.FindByName("t"));
    EXPECT_EQ(u->dy, 0.0L);
    // x = 0.5 lies midway between the values 1 and 3, which gives 2. With a single y point, y = 9
    // has no influence although it is outside the range.
    EXPECT_EQ(u->Interpolate2D(0.5L, 9.0L), 2.0L);
}

TEST_F(StreamTest, RandomDamageNeverCrashes)
{
    Modl m(nullptr);
    auto* x = new Varr(&m);
    x->SetName("x");
    auto* a = new Arrr(&m);
    a->SetName("a");
    a->SetShape(kArrString, {1, 1}, {2, 3});
    auto* n = new Arrr(&m);
    n->SetName("n");
    n->SetShape(kArrNumber, {0}, {4});
    auto* t = new Tabl(&m);
    t->SetName("t");
    t->SetGrid(4, 0, 0.0L, 1.0L, 3, 0, 0.0L, 1.0L);
    const std::string body = Body(m);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(12345);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string d = body;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % d.size();
            switch (rng() % 3) {
            case 0: d[at] = static_cast<char>(rng()); break;
            case 1: d[at] = static_cast<char>(0xFF); break;
            // Removing one to eight bytes shifts all that follows, so lengths and counts are then
            // read from the wrong places. Near the end, erase takes only what is there.
            default: d.erase(at, 1 + rng() % 8); break;
            }
            // The next edit takes a remainder by d.size(), which must not be 0.
            if (d.empty()) d = "/";
        }
        Modl target(nullptr);
        try {
            // Damage inside a value can still load, for instance a changed letter in a string, so
            // either outcome is accepted.
            LoadInto(target, d);
            ++loaded;
        } catch (const EInOutError&) {
            // Only EInOutError counts as a refusal; any other exception leaves the loop and fails
            // the test.
            ++refused;
        }
    }
    EXPECT_EQ(loaded + refused, 3000);
    EXPECT_GT(refused, 0);
}

} // namespace
