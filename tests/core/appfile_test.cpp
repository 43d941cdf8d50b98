// Application files: digest, chunk scrambling, the container, loading into
// the project (imports, passwords, versions), saving, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/files/KAppFile.h"
#include "core/KContext.h"
#include "core/errors/KErrors.h"
#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"
#include "core/files/KStream.h"
#include "core/texts/Utils_str.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

#include "appfile_ref.inc"

// Loading and saving work on the global Kv() state, so each test starts from a recreated project
// and leaves one behind. TearDown repeats SetUp to undo changed settings, and also removes a busy
// hook that a test may have installed.
class AppFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static copy is taken once, at the first SetUp of the process, before a test body can
        // change the key. Later calls write it back, which undoes for example the "Other k8" of
        // the key word test.
        static const std::string defaultKey = Kv().ScrambleKey;
        Kv().ScrambleKey = defaultKey;
        RecreateProject();
        Kv().Reset();
        // A fixed seed makes the salts repeatable. It must not be zero, because a zero state makes
        // the generator seed itself.
        Kv().SaltState = 12345;
    }
    void TearDown() override
    {
        SetUp();
        SetAppFileBusyHook(nullptr);
        RecreateProject();
        Kv().Reset();
    }
    kvtest::TempDir dir;
};

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string h;
    // The bytes are read as unsigned, since a negative char would give a negative index into
    // digits. Byte 0xC3 gives 12 and 3, that is "c3".
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Int, Str and Ext use the stream's own primitive writers, so the tests depend on them for the
// bytes of a single value. The order of tags, names and values is spelled out in the record
// builders below.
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

// Records written by hand, so that the loader is not checked against the saver.
std::string VarRec(const std::string& name, long double v) { return "v" + Str(name) + Ext(v); }
std::string StrRec(const std::string& name, const std::string& v) { return "s" + Str(name) + Str(v); }
// A module record holds its object records between the name and a closing "/". AppStream adds
// another "/" for the stream itself, so a stream whose last record is a module ends in "//".
std::string ModRec(const std::string& name, const std::string& records) { return "m" + Str(name) + records + "/"; }
std::string AppStream(const std::string& body, int32_t version = 1123) { return Int(version) + body + "/"; }

// Returns the module already registered under the name, or registers a new one in ModuleList
// first, so repeated calls with one name do not add duplicates.
Modl* AddModule(const std::string& name)
{
    ProjectModule* pm = FindProjectModule(name);
    if (!pm) {
        pm = new ProjectModule(Kv().ModuleList);
        pm->SetName(name);
    }
    return pm->Module();
}

// Use the pointer returned by Declare, not the object created here, as the one that stands in the
// module. The result is null if that object is not a T.
template <class T> T* Put(Modl* m, const std::string& name)
{
    auto* o = new T(nullptr);
    o->SetName(name);
    return dynamic_cast<T*>(m->Declare(o));
}

// Null stands for several cases: no such module, no such object, an object that is deactivated, or
// one of another type. A plain truth check on the result therefore tests presence, definedness and
// type together.
template <class T> T* Get(const std::string& module, const std::string& name)
{
    ProjectModule* pm = FindProjectModule(module);
    if (!pm || !pm->Module()) return nullptr;
    TModlObj* o = pm->Module()->FindByName(name);
    return o && o->IsDefined() ? dynamic_cast<T*>(o) : nullptr;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a test loads the file. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The chunks of a container, found by the banner (first one after "1123").
std::vector<std::string> Chunks(const std::string& file)
{
    std::vector<std::string> out;
    const std::string banner(kAppBanner);
    // Skips the first banner and the four version digits. The search then cuts at each further
    // banner, and the last piece runs to the end of the file, so a file with one banner gives one
    // chunk. Input shorter than this start makes substr throw.
    size_t start = banner.size() + 4;
    for (;;) {
        size_t p = file.find(banner, start);
        out.push_back(file.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + banner.size();
    }
}

// Undoes the two steps of writing in reverse: a chunk is compressed first and scrambled
// afterwards.
std::string Inflate(const std::string& chunk)
{
    std::string out;
    DecompressText(UnscrambleChunk(chunk), nullptr, out);
    return out;
}

// ------------------------------------------------------------------ digest

TEST(Digest, MatchesIndependentReference)
{
    for (const auto& r : kDigestRefs) {
        std::string d = Digest(r.text);
        // An assertion, because the reference is compared as hex: 16 bytes make 32 digits.
        ASSERT_EQ(d.size(), 16u);
        EXPECT_EQ(Hex(d), r.hex) << "text of " << r.text.size() << " bytes";
        EXPECT_EQ(Digest(r.text), d); // the same on every call
    }
    // A 15-byte text gets one "$", a 16-byte one none.
    EXPECT_EQ(Digest("0123456789abcde"), Digest("0123456789abcde$"));
    EXPECT_NE(Digest("0123456789abcdef"), Digest("0123456789abcdef$"));
}

TEST_F(AppFileTest, ChunkKeyWordsMatchReference)
{
    for (const auto& r : kKeyWordRefs) EXPECT_EQ(ScrambleKeyWord(r.salt), r.word) << Hex(r.salt);
    // The key is a setting: another key gives other key words.
    Kv().ScrambleKey = "Other k8";
    EXPECT_NE(ScrambleKeyWord(kKeyWordRefs[0].salt), kKeyWordRefs[0].word);
}

TEST_F(AppFileTest, ScrambleXorsWholeWordsOnly)
{
    // The salt is stored low byte first, so 0x04030201 appears in the chunk as 01 02 03 04. The
    // value has to stay the salt of reference entry 1, whose key word is used below.
    const uint32_t salt = 0x04030201;
    const uint32_t key = kKeyWordRefs[1].word; // the key word of that salt
    for (size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
        std::string plain;
        for (size_t i = 0; i < n; ++i) plain += static_cast<char>('A' + i);
        std::string s = ScrambleChunk(plain, salt);
        // Scrambling adds five bytes in front of the data: a space as the mark and four bytes of
        // salt. The length is given explicitly where such a header is compared.
        ASSERT_EQ(s.size(), plain.size() + 5);
        EXPECT_EQ(s.substr(0, 5), std::string(" \x01\x02\x03\x04", 5));
        for (size_t i = 0; i < n; ++i) {
            uint8_t expect = static_cast<uint8_t>(plain[i]);
            // n / 4 * 4 rounds down to whole words. For n = 11 it is 8, so bytes 0 to 7 are
            // combined with the key, lowest key byte first, and bytes 8 to 10 stay plain; for n =
            // 3 nothing changes.
            if (i < n / 4 * 4) expect ^= static_cast<uint8_t>(key >> (8 * (i % 4)));
            EXPECT_EQ(static_cast<uint8_t>(s[5 + i]), expect) << n << " " << i;
        }
        EXPECT_EQ(UnscrambleChunk(s), plain);
    }
    // Without the leading space the data is returned as it is. With the space, four salt bytes
    // must follow, so three are an error.
    EXPECT_EQ(UnscrambleChunk("x\x01\x02"), "x\x01\x02");
    EXPECT_THROW(UnscrambleChunk(" \x01\x02\x03"), EInOutError);
}

TEST_F(AppFileTest, SaltsComeFromTheirOwnGenerator)
{
    Kv().SaltState = 99;
    uint32_t a = NextSalt(), b = NextSalt();
    EXPECT_NE(a, b);
    // The upper bound is 2^31 - 2. Setting the same state again must then give the same first
    // salt, which shows that the state alone determines it.
    EXPECT_LE(a, 2147483646u);
    Kv().SaltState = 99;
    EXPECT_EQ(NextSalt(), a);
    // A fresh generator seeds itself.
    Kv().SaltState = 0;
    NextSalt();
    EXPECT_NE(Kv().SaltState, 0u);
}

// --------------------------------------------------------------- container

TEST_F(AppFileTest, ChunkSizes)
{
    struct Case {
        size_t size;
        std::vector<size_t> chunks;
    };
    // The odd remainder goes into the first chunk, and the following ones are full: 130001 = 1 +
    // 65000 + 65000. An exact multiple such as 130000 gets no empty chunk in front.
    for (const Case& c : std::vector<Case>{{5, {5}}, {65000, {65000}}, {65001, {1, 65000}},
                                           {130001, {1, 65000, 65000}}, {130000, {65000, 65000}}}) {
        std::string stream;
        // The pattern repeats every 251 bytes, and 65000 is not a multiple of 251 (remainder 242).
        // Two full chunks therefore differ, and a swapped order would show in the joined text.
        for (size_t i = 0; i < c.size; ++i) stream += static_cast<char>((i * 7919) % 251);
        std::string file = PackContainer(stream);
        EXPECT_EQ(file.substr(0, 65), std::string(kAppBanner) + "1123");
        std::vector<std::string> chunks = Chunks(file);
        ASSERT_EQ(chunks.size(), c.chunks.size()) << c.size;
        std::string joined;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i][0], ' ') << "every chunk is scrambled";
            std::string part = Inflate(chunks[i]);
            EXPECT_EQ(part.size(), c.chunks[i]);
            joined += part;
        }
        EXPECT_EQ(joined, stream);
        EXPECT_EQ(UnpackContainer(file), stream);
    }
}

TEST_F(AppFileTest, ChunkBeyondItsSizeIsRefused)
{
    std::string big(65001, 'a');
    // Built by hand, because PackContainer would split 65001 bytes into two chunks. This single
    // chunk inflates to one byte more than a chunk may hold.
    std::string file = std::string(kAppBanner) + "1123" + ScrambleChunk(CompressText(big));
    EXPECT_ANY_THROW(UnpackContainer(file));
    // The total is bounded too.
    std::string two = PackContainer(std::string(100000, 'b'));
    // The 100000 bytes are split into 35000 and 65000, so each chunk is within its own limit and
    // it is the sum that exceeds 50000. The limit is inclusive: exactly 100000 passes.
    EXPECT_ANY_THROW(UnpackContainer(two, 50000));
    EXPECT_EQ(UnpackContainer(two, 100000).size(), 100000u);
}

// ----------------------------------------------------------------- loading

TEST_F(AppFileTest, IndependentlyBuiltSampleLoads)
{
    const std::string sample = std::string(KV_TEST_DATA) + "/sample.kvx";
    OpenApplication(sample); // a password-protected file opens without its password
    auto* x = Get<Varr>("main", "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->value, 2.5L);
    auto* s = Get<Strn>("lib", "s"); // stored as ":lib"
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value, "hello");
    // The leading colon is not part of the module's name after loading, so a search with it finds
    // nothing.
    EXPECT_EQ(FindProjectModule(":lib"), nullptr);
    auto* a = Get<Arrr>("lib", "a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->ElementCount(), 3);
    EXPECT_EQ(a->Numbers(), (std::vector<long double>{1.0L, 2.0L, 4.0L}));

    // Importing needs the password.
    ClearProject();
    // Both a wrong and an absent password are refused when the second argument asks for an import.
    // The stored password must be empty again even after a failed attempt, or a later import could
    // succeed with it.
    EXPECT_THROW(LoadApplicationFile(sample, true, "wrong"), EInOutError);
    EXPECT_THROW(LoadApplicationFile(sample, true), EInOutError);
    EXPECT_EQ(Kv().FilePassword, "");
    LoadApplicationFile(sample, true, "secret");
    EXPECT_TRUE(Get<Strn>("lib", "s"));
    // No password carries over into the next import.
    ClearProject();
    EXPECT_THROW(LoadApplicationFile(sample, true), EInOutError);
}

TEST_F(AppFileTest, PlainZlibFileAndUnscrambledChunks)
{
    std::string stream = AppStream(ModRec("main", VarRec("x", 1.5L)) + ModRec("m2", StrRec("s", "t")));
    std::string path = dir / "a.kvx";
    // Here the file is one compressed stream with no banner at all, which the loader accepts as
    // well.
    WriteFile(path, CompressText(stream));
    LoadApplicationFile(path, false);
    EXPECT_EQ(Get<Varr>("main", "x")->value, 1.5L);
    EXPECT_EQ(Get<Strn>("m2", "s")->value, "t");

    // Banner, then an unscrambled chunk without version digits, then a
    // scrambled one.
    ClearProject();
    std::string banner(kAppBanner);
    // The cut at byte 10 ignores the bounds of the records. The loader must join the inflated
    // chunks before it parses them, and decide for each chunk whether it is scrambled.
    WriteFile(path, banner + CompressText(stream.substr(0, 10)) + banner + ScrambleChunk(CompressText(stream.substr(10))));
    LoadApplicationFile(path, false);
    EXPECT_EQ(Get<Varr>("main", "x")->value, 1.5L);
    EXPECT_EQ(Get<Strn>("m2", "s")->value, "t");
}

TEST_F(AppFileTest, VersionLimit)
{
    struct Case {
        int32_t version;
        bool loads;
    };
    // 860 is the lowest version accepted here, with 859 just below it. Zero and negative versions
    // must be refused too.
    for (const Case& c : std::vector<Case>{{859, false}, {860, true}, {1123, true}, {-1, false}, {0, false}}) {
        ClearProject();
        // Each case ends in one of the two branches, and both compare with c.loads. An unexpected
        // load fails in the try part, an unexpected refusal in the handler.
        try {
            LoadApplicationBytes(PackContainer(AppStream(ModRec("main", VarRec("x", 3.0L)), c.version)), false);
            EXPECT_TRUE(c.loads) << c.version;
            EXPECT_TRUE(Get<Varr>("main", "x")) << c.version;
        } catch (const EInOutError& e) {
            EXPECT_FALSE(c.loads) << c.version;
            EXPECT_STREQ(e.what(), "Input error");
            EXPECT_FALSE(Get<Varr>("main", "x"));
        }
    }
}

TEST_F(AppFileTest, ImportNamesLimitTheModules)
{
    std::string file = PackContainer(AppStream(ModRec("main", VarRec("x", 1.0L)) + ModRec("a", VarRec("y", 2.0L)) +
                                               ModRec(":b", VarRec("z", 3.0L) + StrRec("w", "b"))));
    Put<Varr>(MainModl(), "x")->value = 7.0L;
    // The wanted name is given without the colon, though the file stores ":b". Modules outside the
    // list are still parsed, since the reader has to get past their records to reach b.
    Kv().ImportNames = {"b"};
    LoadApplicationBytes(file, true);
    EXPECT_EQ(Get<Varr>("main", "x")->value, 7.0L); // main was read and dropped
    EXPECT_EQ(FindProjectModule("a"), nullptr);
    EXPECT_EQ(Get<Varr>("b", "z")->value, 3.0L);
    EXPECT_EQ(Get<Strn>("b", "w")->value, "b");
    // The two modules are main and b; a was not created even as an empty module.
    EXPECT_EQ(Kv().ModuleList->Count(), 2);
}

TEST_F(AppFileTest, ImportWithoutPasswordRecordIgnoresThePassword)
{
    std::string file = PackContainer(AppStream(ModRec("m", VarRec("x", 1.0L))));
    // If the file holds no password record there is nothing to compare, so a given password must
    // not cause a refusal.
    for (const std::string pw : {"", "anything"}) {
        ClearProject();
        LoadApplicationBytes(file, true, pw);
        EXPECT_TRUE(Get<Varr>("m", "x"));
    }
}

TEST_F(AppFileTest, LoadingUpdatesModulesInPlace)
{
    Modl* m = AddModule("lib");
    Varr* x = Put<Varr>(m, "x");
    x->value = 1.0L;
    x->Deactivate(); // deleted: only undefined
    Strn* keep = Put<Strn>(m, "keep");
    keep->value = "kept";
    LoadApplicationBytes(PackContainer(AppStream(ModRec("lib", VarRec("x", 42.0L)))), false);
    // Pointers to a variable taken before the load must stay valid, so its value is replaced
    // inside the existing object. Objects the file does not mention, such as keep, are left alone.
    EXPECT_EQ(Get<Varr>("lib", "x"), x); // the same object, active again
    EXPECT_EQ(x->value, 42.0L);
    EXPECT_EQ(Get<Strn>("lib", "keep")->value, "kept");
    EXPECT_EQ(FindProjectModule("lib")->Module(), m);
}

TEST_F(AppFileTest, DamagedFilesGiveTheInputError)
{
    const std::string banner(kAppBanner);
    const std::string good = AppStream(ModRec("m", VarRec("x", 1.0L)));
    std::string packed = PackContainer(good);
    // The cases go from the container inwards to single records. A chunk's data begins at byte 70
    // (61 of banner, 4 digits, 5 of header), so the damaged chunk has its sixth compressed byte
    // replaced. The truncated one loses three bytes of the four-byte checksum that ends zlib data.
    // The huge sizes come with hardly any data behind them, so the loader must not trust a count
    // it has read.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"not zlib", "hello world"},
        {"banner only", banner},
        {"banner and digits", banner + "1123"},
        {"short salt", banner + "1123" + " \x01\x02"},
        {"salt without data", banner + "1123" + " \x01\x02\x03\x04"},
        {"truncated chunk", packed.substr(0, packed.size() - 3)},
        {"damaged chunk", packed.substr(0, 75) + "\x55" + packed.substr(76)},
        {"empty second chunk", packed + banner},
        {"short version", CompressText("\x63\x04")},
        {"unknown tag", CompressText(Int(1123) + "m" + Str("m") + "q" + Str("q") + "/")},
        {"truncated record", CompressText(Int(1123) + "m" + Str("m") + "v" + Str("x") + "\x01\x02")},
        {"end byte as name", CompressText(Int(1123) + "m" + Str("m") + "v" + Str("/") + Ext(1.0L) + "/")},
        {"huge string", CompressText(Int(1123) + "m" + Str("m") + "s" + Int(0x7fffffff))},
        {"huge array", CompressText(Int(1123) + "m" + Str("m") + "a" + Str("a") + Int(2) + Int(1) + Int(1) +
                                    Int(100000) + Int(100000) + Int(1))},
    };
    for (const auto& [what, bytes] : cases) {
        RecreateProject();
        Modl* lib = AddModule("lib");
        // This object belongs to no file. It must survive each failed load with its value.
        Put<Varr>(lib, "before")->value = 5.0L;
        SetAppFileBusyHook(nullptr);
        Kv().Err.ErrorPos = 0;
        try {
            LoadApplicationBytes(bytes, false);
            ADD_FAILURE() << what << " loaded";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Input error") << what;
        } catch (...) {
            // Failures of another kind, for example a memory error caused by a huge count, must
            // not get out of the loader in place of the input error.
            ADD_FAILURE() << what << ": another exception";
        }
        // A failed load must leave the shared state as it was: no error position, an empty load
        // buffer, a busy count of zero and no password. The next load would otherwise start from
        // remains of this one.
        EXPECT_EQ(Kv().Err.ErrorPos, 0) << what;
        EXPECT_TRUE(Kv().LoadBuf.buffer.empty()) << what;
        EXPECT_EQ(Kv().AppFileBusy, 0) << what;
        EXPECT_EQ(Kv().FilePassword, "") << what;
        EXPECT_EQ(Get<Varr>("lib", "before")->value, 5.0L) << what;
    }
    // A missing file is the same input error.
    EXPECT_THROW(LoadApplicationFile(dir / "none.kvx", false), EInOutError);
    // A folder given as the file is refused in the same way as a missing file.
    EXPECT_THROW(LoadApplicationFile(dir.Path(), false), EInOutError);
}

TEST_F(AppFileTest, ObjectsBeforeAFailureStay)
{
    // Module a is complete, while b is still open when the unknown tag "q" comes. Objects enter
    // the project as they are read and are not taken back, so y of the unfinished module stays as
    // well.
    std::string stream = Int(1123) + ModRec("a", VarRec("x", 1.0L)) + "m" + Str("b") + VarRec("y", 2.0L) + "q";
    EXPECT_THROW(LoadApplicationBytes(CompressText(stream), false), EInOutError);
    EXPECT_EQ(Get<Varr>("a", "x")->value, 1.0L);
    EXPECT_EQ(Get<Varr>("b", "y")->value, 2.0L);
}

TEST_F(AppFileTest, BusyStateAroundEveryLoad)
{
    // The vector is static so that the hook can reach it without a capture. It then outlives the
    // test, so it is cleared first in case the test runs again in the same process.
    static std::vector<bool> calls;
    calls.clear();
    SetAppFileBusyHook([](bool on) { calls.push_back(on); });
    EXPECT_THROW(OpenApplication(dir / "missing.kvx"), EInOutError);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front());
    EXPECT_FALSE(calls.back());
    // Equal counts mean that each switch to busy is matched by a switch back, also when the load
    // ends in an exception.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), true), std::count(calls.begin(), calls.end(), false));
    EXPECT_EQ(Kv().AppFileBusy, 0);
}

// ----------------------------------------------------------- the project

TEST_F(AppFileTest, ClearProject)
{
    Put<Varr>(MainModl(), "x");
    Kv().MainModule->Page(0)->text1 = "one";
    Kv().MainModule->Page(0)->text2 = "two";
    Kv().MainModule->Page(1)->text2 = "three";
    Put<Varr>(AddModule("free"), "y");
    Modl* held = AddModule("held");
    // The reference keeps the module object alive through ClearProject, so that held can still be
    // examined afterwards.
    TModuleRef ref(held); // a node still refers to it
    Kv().CurrentModule = held;
    ClearProject();
    EXPECT_EQ(MainModl()->Count(), 0);
    // The first text of page 0 survives the clearing, while the second text is emptied on both
    // pages.
    EXPECT_EQ(Kv().MainModule->Page(0)->text1, "one");
    EXPECT_EQ(Kv().MainModule->Page(0)->text2, "");
    EXPECT_EQ(Kv().MainModule->Page(1)->text2, "");
    EXPECT_EQ(Kv().ModuleList->Count(), 1);
    EXPECT_FALSE(held->IsDefined()); // a placeholder
    // The current module was one of those removed from the list, so it must fall back to the main
    // module.
    EXPECT_EQ(Kv().CurrentModule, MainModl());
}

// ------------------------------------------------------------------ saving

TEST_F(AppFileTest, RoundTripOfEveryRecordKind)
{
    Modl* main = MainModl();
    Put<Varr>(main, "n")->value = -1.25e-300L;
    // The explicit length 6 keeps the zero byte and what follows it; without it the string would
    // end after "a'b".
    Put<Strn>(main, "s")->value = std::string("a'b\0c\xff", 6);
    Modl* lib = AddModule("lib");
    Arrr* an = Put<Arrr>(lib, "an");
    // The arguments are the low and high bounds of each dimension. 0..2 and -2..1 give 3 x 4 = 12
    // numbers, and the negative bound is checked again after loading.
    ASSERT_TRUE(an->SetShape(kArrNumber, {0, -2}, {2, 1}));
    // Most of these thirds have no exact binary form, so they fill the whole mantissa and a loss
    // of precision in the file would show.
    for (size_t i = 0; i < an->Numbers().size(); ++i) an->Numbers()[i] = static_cast<long double>(i) / 3.0L;
    an->Numbers()[4] = MissingValue();
    Arrr* as = Put<Arrr>(lib, "as");
    ASSERT_TRUE(as->SetShape(kArrString, {1}, {3}));
    as->Strings() = {"", "two", std::string(70000, 'z')}; // the stream needs several chunks
    Arrr* ac = Put<Arrr>(lib, "ac");
    ASSERT_TRUE(ac->SetShape(kArrComplex, {1}, {2}));
    ac->Complexes()[0] = TComplexRec{1.5L, -2.5L};
    Arrr* empty = Put<Arrr>(lib, "empty");
    // A high bound below the low one gives an array without elements, which must keep its record
    // and its bounds.
    ASSERT_TRUE(empty->SetShape(kArrNumber, {1}, {0}));
    Tabl* t1 = Put<Tabl>(lib, "t1");
    ASSERT_TRUE(t1->SetGrid(5, 0, 0.0L, 1.0L));
    t1->Values()[3] = 9.75L;
    Tabl* t2 = Put<Tabl>(lib, "t2");
    // With a second dimension the table holds 3 x 2 = 6 values, so index 5, used below, is the
    // last one.
    ASSERT_TRUE(t2->SetGrid(3, 1, -1.0L, 1.0L, 2, 0, 5.0L, 6.0L));
    t2->Values()[5] = 0.125L;
    Put<Varr>(lib, "gone")->Deactivate(); // undefined objects are not written

    std::vector<TObject*> selection = {main, lib};
    std::string path = dir / "all.kvx";
    SaveApplicationFile(path, selection);
    std::string file = ReadFile(path);
    EXPECT_EQ(file.substr(0, 65), std::string(kAppBanner) + "1123");
    EXPECT_GE(Chunks(file).size(), 2u);

    // Snapshots of the text forms, then a cleared project loads them back.
    std::vector<std::pair<std::string, std::string>> before;
    // Positions start at 1, and NextDefined goes past Count when no defined object is left, which
    // ends the loop. Deactivated objects are skipped, so gone appears in neither list.
    for (Modl* m : {main, lib})
        for (int64_t i = m->NextDefined(0); i <= m->Count(); i = m->NextDefined(i))
            before.emplace_back(m->Name(), m->GetItem(i)->Text());
    // The old objects are freed with the project: keep what is compared.
    const std::vector<long double> anNumbers = an->Numbers();
    ClearProject();
    OpenApplication(path);
    std::vector<std::pair<std::string, std::string>> after;
    for (const char* name : {"main", "lib"}) {
        Modl* m = FindProjectModule(name)->Module();
        for (int64_t i = m->NextDefined(0); i <= m->Count(); i = m->NextDefined(i))
            after.emplace_back(m->Name(), m->GetItem(i)->Text());
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(Get<Varr>("main", "n")->value, -1.25e-300L);
    EXPECT_EQ(Get<Strn>("main", "s")->value, std::string("a'b\0c\xff", 6));
    Arrr* an2 = Get<Arrr>("lib", "an");
    ASSERT_EQ(an2->Numbers().size(), anNumbers.size());
    // An 80-bit number uses 10 bytes and the rest of a long double is padding with no fixed
    // content. Comparing bytes also works for the missing value, where a comparison with == might
    // not.
    for (size_t i = 0; i < anNumbers.size(); ++i)
        EXPECT_EQ(std::memcmp(&an2->Numbers()[i], &anNumbers[i], 10), 0) << i;
    EXPECT_EQ(an2->Low(2), -2);
    EXPECT_EQ(Get<Arrr>("lib", "as")->Strings()[2].size(), 70000u);
    EXPECT_EQ(Get<Arrr>("lib", "ac")->Complexes()[0].Im, -2.5L);
    EXPECT_EQ(Get<Arrr>("lib", "empty")->ElementCount(), 0);
    EXPECT_EQ(Get<Tabl>("lib", "t1")->Values()[3], 9.75L);
    Tabl* t2b = Get<Tabl>("lib", "t2");
    EXPECT_EQ(t2b->ny, 2);
    EXPECT_EQ(t2b->Values()[5], 0.125L);
    EXPECT_EQ(Get<Varr>("lib", "gone"), nullptr);
}

TEST_F(AppFileTest, SelectionsOfObjectsAndModules)
{
    // Entries: "a" is module a, "a.x" its object x.
    struct Case {
        const char* what;
        std::vector<std::string> selection;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"objects", {"b.s", "a.x"}, {"a.x", "b.s"}, {"a.y", "b.t"}},
        // An object and later its own module: the module is written once, whole.
        {"object then module", {"a.x", "a", "b.s"}, {"a.x", "a.y", "b.s"}, {"b.t"}},
        {"module then object", {"a", "a.x"}, {"a.x", "a.y"}, {"b.s"}},
        {"object twice", {"a.x", "a.x"}, {"a.x"}, {"a.y"}},
        {"nothing", {}, {}, {"a.x"}},
    };
    for (const Case& c : cases) {
        RecreateProject();
        Modl* a = AddModule("a");
        Put<Varr>(a, "x")->value = 1.0L;
        Put<Varr>(a, "y")->value = 2.0L;
        Modl* b = AddModule("b");
        Put<Strn>(b, "s")->value = "b";
        Put<Strn>(b, "t")->value = "not selected";
        std::vector<TObject*> selection;
        for (const std::string& e : c.selection) {
            Modl* m = FindProjectModule(e.substr(0, 1))->Module();
            // An entry of one letter selects the whole module. In "a.x" the object name starts at
            // position 2, after the dot.
            selection.push_back(e.size() == 1 ? static_cast<TObject*>(m) : m->FindByName(e.substr(2)));
        }
        // The stream is built while the selected pointers are still valid. The project is then
        // recreated, so whatever is found afterwards came from the stream.
        std::string stream = BuildApplicationStream(selection, std::nullopt);
        RecreateProject();
        LoadApplicationBytes(CompressText(stream), true);
        for (const std::string& p : c.present)
            EXPECT_TRUE(Get<TModlObj>(p.substr(0, 1), p.substr(2))) << c.what << " " << p;
        for (const std::string& p : c.absent)
            EXPECT_FALSE(Get<TModlObj>(p.substr(0, 1), p.substr(2))) << c.what << " " << p;
    }
}

TEST_F(AppFileTest, SavedPasswordProtectsImports)
{
    Put<Varr>(AddModule("m"), "x")->value = 3.0L;
    std::string path = dir / "pw.kvx";
    SaveApplicationFile(path, {FindProjectModule("m")->Module()}, std::string("pass"));
    EXPECT_EQ(Kv().FilePassword, "");
    RecreateProject();
    EXPECT_THROW(LoadApplicationFile(path, true), EInOutError);
    EXPECT_THROW(LoadApplicationFile(path, true, "Pass"), EInOutError);
    // A refused import must not leave a module behind, so the password has to be checked before
    // modules are created. The comparison is case sensitive: "Pass" does not open a file saved
    // with "pass".
    EXPECT_FALSE(FindProjectModule("m"));
    LoadApplicationFile(path, true, "pass");
    EXPECT_EQ(Get<Varr>("m", "x")->value, 3.0L);
    RecreateProject();
    OpenApplication(path);
    EXPECT_EQ(Get<Varr>("m", "x")->value, 3.0L);
}

// An object whose record cannot be written.
class TBrokenObj : public Varr {
public:
    TBrokenObj() : Varr(nullptr) {}
    // Throws in the middle of saving, after the module itself was accepted, which an ordinary
    // object would not do.
    void SaveToFile(TStreamWriter&) const override { throw EInOutError(); }
};

TEST_F(AppFileTest, FailedSaveLeavesTheOldFile)
{
    Modl* m = AddModule("m");
    Put<Varr>(m, "x")->value = 1.0L;
    std::string path = dir / "keep.kvx";
    SaveApplicationFile(path, {m});
    std::string old = ReadFile(path);
    auto* broken = new TBrokenObj();
    broken->SetName("broken");
    // Added after the first save, so that a good file exists when the second save fails. Its bytes
    // must be the same afterwards, which means the target may not be overwritten before the whole
    // stream is ready.
    m->Add(broken);
    EXPECT_THROW(SaveApplicationFile(path, {m}), EInOutError);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(Kv().FilePassword, "");
    // A folder that does not exist, and a folder in place of the file.
    EXPECT_THROW(SaveApplicationFile(dir / "no/such.kvx", {}), EInOutError);
    EXPECT_THROW(SaveApplicationFile(dir.Path(), {}), EInOutError);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    // The one file is keep.kvx; a leftover from one of the three failed saves would raise the
    // count.
    EXPECT_EQ(files, 1);
}

TEST_F(AppFileTest, SavesDifferInSaltsOnly)
{
    Put<Varr>(MainModl(), "x")->value = 1.0L;
    std::string one = PackContainer(BuildApplicationStream({MainModl()}, std::nullopt));
    std::string two = PackContainer(BuildApplicationStream({MainModl()}, std::nullopt));
    // The salt generator moves on between the two calls, so equal streams give different
    // containers. Tests should therefore compare unpacked streams, not files.
    EXPECT_NE(one, two);
    EXPECT_EQ(UnpackContainer(one), UnpackContainer(two));
    // The stream itself, byte by byte.
    EXPECT_EQ(UnpackContainer(one), AppStream(ModRec("main", VarRec("x", 1.0L))));
}

} // namespace
