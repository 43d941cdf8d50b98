/*
 * Turns application files into the modules of the project and back. Loading splits a bannered
 * container into chunks, unscrambles and inflates them into one stream, and reads module records
 * from it through Kv().LoadBuf. Saving runs the other way: selected modules and objects become a
 * stream that is cut, compressed, scrambled and put in place of the old file. Kv().FilePassword,
 * FileVersion and LoadBuf hold values for one operation only.
 */
#include "core/files/KAppFile.h"

#include <array>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/objects/KModule.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "platform/KFileSystem.h"
#include "platform/KProcess.h"

namespace kv {

namespace {

// The substitution table of MD2 (RFC 1319), built from the digits of pi.
constexpr std::array<uint8_t, 256> kPiSubst = {
    41, 46, 67, 201, 162, 216, 124, 1, 61, 54, 84, 161, 236, 240, 6, 19,
    98, 167, 5, 243, 192, 199, 115, 140, 152, 147, 43, 217, 188, 76, 130, 202,
    30, 155, 87, 60, 253, 212, 224, 22, 103, 66, 111, 24, 138, 23, 229, 18,
    190, 78, 196, 214, 218, 158, 222, 73, 160, 251, 245, 142, 187, 47, 238, 122,
    169, 104, 121, 145, 21, 178, 7, 63, 148, 194, 16, 137, 11, 34, 95, 33,
    128, 127, 93, 154, 90, 144, 50, 39, 53, 62, 204, 231, 191, 247, 151, 3,
    255, 25, 48, 179, 72, 165, 181, 209, 215, 94, 146, 42, 172, 86, 170, 198,
    79, 184, 56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4, 241,
    69, 157, 112, 89, 100, 113, 135, 32, 134, 91, 207, 101, 230, 45, 168, 2,
    27, 96, 37, 173, 174, 176, 185, 246, 28, 70, 97, 105, 52, 64, 126, 15,
    85, 71, 163, 35, 221, 81, 175, 58, 195, 92, 249, 206, 186, 197, 234, 38,
    44, 83, 13, 110, 133, 40, 132, 9, 211, 223, 205, 244, 65, 129, 77, 82,
    106, 220, 55, 200, 108, 193, 171, 250, 36, 225, 123, 8, 12, 189, 177, 74,
    120, 136, 149, 139, 227, 99, 232, 109, 233, 203, 213, 254, 59, 0, 29, 57,
    242, 239, 183, 14, 102, 88, 208, 228, 166, 119, 114, 248, 235, 117, 75, 10,
    49, 68, 80, 180, 143, 237, 31, 26, 219, 153, 141, 51, 159, 17, 131, 20,
};

// Null means no hook. Scopes nest: one OpenApplication call reaches three of them, so the hook
// gets true three times, then false three times. Kv().AppFileBusy changes before each call and
// tells the outermost one apart.
TBusyHook gBusyHook = nullptr;

// The busy state for the lifetime of a load.
class TBusyScope {
public:
    TBusyScope()
    {
        ++Kv().AppFileBusy;
        if (gBusyHook) gBusyHook(true);
    }
    ~TBusyScope()
    {
        --Kv().AppFileBusy;
        if (gBusyHook) gBusyHook(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
};

// The password of one load or save: set for the command, empty afterwards,
// so that no command inherits the password of an earlier one.
class TPasswordScope {
public:
    explicit TPasswordScope(std::string value) { Kv().FilePassword = std::move(value); }
    ~TPasswordScope() { Kv().FilePassword.clear(); }
    TPasswordScope(const TPasswordScope&) = delete;
    TPasswordScope& operator=(const TPasswordScope&) = delete;
};

void PutWord(std::string& s, uint32_t v)
{
    // Lowest byte first, whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetWord(std::string_view s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// XORs every whole 4-byte word of data (from its first byte) with key.
void XorWords(std::string& data, size_t from, uint32_t key)
{
    // Up to three bytes at the end stay unchanged: 12 bytes with from 5 leave 7, of which 4 are
    // XORed. A from beyond the size would wrap the unsigned subtraction.
    size_t whole = (data.size() - from) / 4 * 4;
    for (size_t i = 0; i < whole; ++i)
        data[from + i] = static_cast<char>(static_cast<uint8_t>(data[from + i]) ^ ((key >> (8 * (i % 4))) & 0xFF));
}

bool StartsWithBanner(std::string_view bytes) { return bytes.substr(0, kAppBanner.size()) == kAppBanner; }

[[noreturn]] void EmptyChunk() { throw EDecompressionError("Empty compressed text"); }

// Inflates one chunk (unscrambled first when it begins with " ") and
// appends it to out; at most kChunkStreamBytes and maxStream in all.
void AppendChunk(std::string_view chunk, std::string& out, size_t maxStream)
{
    std::string data = UnscrambleChunk(chunk);
    size_t room = maxStream > out.size() ? maxStream - out.size() : 0;
    if (room == 0) throw EInOutError();
    std::string piece;
    DecompressText(data, EmptyChunk, piece, std::min(kChunkStreamBytes, room));
    out += piece;
}

// ------------------------------------------------------------- saving

// Writes path atomically: a temporary file beside it, then a rename over it.
void ReplaceFile(const std::string& path, std::string_view bytes)
{
    if (!ReplaceFileAtomically(OsFileName(path), bytes)) throw EInOutError("Output error");
}

} // namespace

// ---------------------------------------------------------------- Digest

std::string Digest(std::string_view text)
{
    // Pads with '$' to a multiple of 16, then adds a block of the byte sum, low byte first, and
    // eight zeros. For "abc" that is 13 '$' and a sum of 294 + 468 = 762, stored as FA 02. MD2
    // pads and sums differently, so a library MD2 cannot replace this.
    std::string m(text);
    while (m.size() % 16 != 0) m.push_back('$');
    uint64_t sum = 0;
    for (unsigned char c : m) sum += c;
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    m.append(8, '\0');

    std::array<uint8_t, 48> x{};
    for (size_t block = 0; block < m.size(); block += 16) {
        for (size_t j = 0; j < 16; ++j) {
            x[16 + j] = static_cast<uint8_t>(m[block + j]);
            x[32 + j] = static_cast<uint8_t>(x[16 + j] ^ x[j]);
        }
        unsigned t = 0;
        for (unsigned r = 0; r < 18; ++r)
            for (size_t k = 0; k < 48; ++k) {
                x[k] = static_cast<uint8_t>(x[k] ^ kPiSubst[t]);
                // The round number is added after every byte, where MD2 adds it once per round;
                // stored password digests and chunk keys depend on this.
                t = (x[k] + r) & 0xFF;
            }
    }
    return std::string(reinterpret_cast<const char*>(x.data()), 16);
}

// ------------------------------------------------------------ scrambling

uint32_t ScrambleKeyWord(std::string_view salt)
{
    std::string d = Digest(std::string(salt) + Kv().ScrambleKey);
    return GetWord(d, 0);
}

uint32_t NextSalt()
{
    uint64_t& s = Kv().SaltState;
    if (s == 0) {
        const uint64_t seed = EntropySeed();
        s = seed ? seed : 0x9E3779B97F4A7C15ULL;
    }
    // splitmix64
    s += 0x9E3779B97F4A7C15ULL;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    if (s == 0) s = 1; // 0 means "not seeded"
    return static_cast<uint32_t>(z % 2147483647ULL);
}

std::string ScrambleChunk(std::string_view compressed) { return ScrambleChunk(compressed, NextSalt()); }

std::string ScrambleChunk(std::string_view compressed, uint32_t salt)
{
    std::string out(" ");
    PutWord(out, salt);
    // The key comes from the salt bytes as written, the same four that UnscrambleChunk reads back.
    // The XOR starts at 5 to leave the blank and the salt readable.
    uint32_t key = ScrambleKeyWord(std::string_view(out).substr(1, 4));
    out.append(compressed);
    XorWords(out, 5, key);
    return out;
}

std::string UnscrambleChunk(std::string_view chunk)
{
    if (chunk.empty() || chunk[0] != ' ') return std::string(chunk);
    if (chunk.size() < 5) throw EInOutError();
    uint32_t key = ScrambleKeyWord(chunk.substr(1, 4));
    std::string data(chunk.substr(5));
    XorWords(data, 0, key);
    return data;
}

// ------------------------------------------------------------- container

std::string PackContainer(std::string_view stream)
{
    std::vector<std::string> later; // from the last chunk backwards
    size_t rest = stream.size();
    // Full pieces are cut from the end, so the first chunk takes the remainder. If a piece were
    // 100 bytes, a stream of 250 would give 50, 100 and 100, and one of 200 two full chunks.
    while (rest > kChunkStreamBytes) {
        rest -= kChunkStreamBytes;
        later.push_back(std::string(kAppBanner) + ScrambleChunk(CompressText(stream.substr(rest, kChunkStreamBytes))));
    }
    std::string out(kAppBanner);
    // Only the first banner is followed by these four bytes; UnpackContainer steps over them
    // without comparing them.
    out += "1123";
    out += ScrambleChunk(CompressText(stream.substr(0, rest)));
    for (auto it = later.rbegin(); it != later.rend(); ++it) out += *it;
    return out;
}

std::string UnpackContainer(std::string_view file, size_t maxStream)
{
    const size_t b = kAppBanner.size();
    // An 'x' right after the banner means that the chunk starts there, without the four extra
    // bytes. A file too short for either form fails the next test.
    size_t start = file.size() > b && file[b] == 'x' ? b : b + 4;
    if (start > file.size()) throw EInOutError();
    std::string out;
    for (;;) {
        size_t p = file.find(kAppBanner, start);
        if (p == std::string_view::npos) {
            AppendChunk(file.substr(start), out, maxStream);
            return out;
        }
        AppendChunk(file.substr(start, p - start), out, maxStream);
        start = p + b;
    }
}

// --------------------------------------------------------------- loading

void ClearProject()
{
    TInterpreter& k = Kv();
    if (!k.ModuleList) CreateProject();
    ProjectModule* mainPm = k.MainModule;
    if (Modl* m = MainModl()) m->Clear();
    if (mainPm) {
        for (int i = 0; i < 2; ++i)
            if (TPage* p = mainPm->Page(i)) p->text2.clear();
    }
    TKivrList* list = k.ModuleList;
    // From the last member back to the main one, then from the first forward.
    for (TMember* m = list->Last(); m && m != mainPm;) {
        // The neighbour is read first because Discard may take the member out of the list. Neither
        // walk discards the main module: this one covers the members after it, the next one those
        // before it.
        TMember* prev = m->Prev();
        if (auto* pm = dynamic_cast<ProjectModule*>(m)) pm->Discard();
        m = prev;
    }
    for (TMember* m = list->First(); m && m != mainPm;) {
        TMember* next = m->Next();
        if (auto* pm = dynamic_cast<ProjectModule*>(m)) pm->Discard();
        m = next;
    }
    k.CurrentModule = MainModl();
    k.OuterModule = nullptr;
}

void OpenApplication(const std::string& path)
{
    TBusyScope busy;
    // The project is emptied before the file is read, so a failed load does not bring the old one
    // back.
    ClearProject();
    LoadApplicationFile(path, false);
}

void SetApplicationLoadError(const std::string& path)
{
    const TFileStatus st = FileStatus(OsFileName(path));
    if (!st.exists || st.directory) {
        SetError(std::string(), 1, 92);
    } else {
        // The position after the name: nothing of it is marked as faulty.
        SetError(path, static_cast<int>(path.size()) + 1, 73);
    }
    Kv().Err.ErrorName = path;
}

void LoadModuleRecord(TLoadBuffer& b)
{
    std::string name;
    try {
        name = b.ReadString();
    } catch (const EInOutError&) {
        return;
    }
    size_t colon = name.find(':');
    if (colon != std::string::npos) name.erase(colon, 1);

    TInterpreter& k = Kv();
    bool skip = false;
    // An empty list loads every module; otherwise only names that match an entry exactly are
    // taken.
    if (!k.ImportNames.empty()) {
        skip = true;
        for (const std::string& n : k.ImportNames)
            if (n == name) skip = false;
    }
    if (skip) {
        // An unwanted module is still read, into a temporary one, because that is what moves the
        // buffer on to the next record. The unique_ptr frees it also when reading throws.
        std::unique_ptr<Modl> dropped(new Modl(nullptr));
        dropped->SetName(name);
        dropped->LoadFromBuffer(b);
        return;
    }
    if (!k.ModuleList) CreateProject();
    ProjectModule* pm = FindProjectModule(name);
    if (!pm || !pm->Module()) {
        pm = new ProjectModule(k.ModuleList);
        pm->SetName(name);
    }
    pm->Module()->LoadFromBuffer(b);
}

namespace {

void ReadApplicationStream(TLoadBuffer& b, bool checkPassword)
{
    TInterpreter& k = Kv();
    k.FileVersion = b.ReadInt();
    if (k.FileVersion < kMinFileVersion) throw EInOutError();
    uint8_t c = b.ReadByte();
    if (c == 'p') {
        // The digest must be read even when it is not checked, or the records after it would be
        // misread. During a load FilePassword holds the password as given, during a save its
        // digest.
        std::string stored = b.ReadString();
        if (checkPassword && stored != Digest(k.FilePassword)) throw EInOutError();
    } else if (c == 'm') {
        LoadModuleRecord(b);
    }
    while (b.ReadByte() == 'm') LoadModuleRecord(b);
}

} // namespace

void LoadApplicationBytes(std::string fileBytes, bool checkPassword, const std::string& password)
{
    TBusyScope busy;
    TInterpreter& k = Kv();
    TPasswordScope pw(password);
    TErrorState saved = k.Err;
    try {
        std::string stream;
        if (fileBytes.size() > kMaxApplicationFile) throw EInOutError();
        // A file without the banner is treated as one compressed text: it is not unscrambled and
        // may fill the whole stream limit by itself.
        if (StartsWithBanner(fileBytes)) stream = UnpackContainer(fileBytes, kMaxApplicationStream);
        else DecompressText(fileBytes, EmptyChunk, stream, kMaxApplicationStream);
        // Frees the file bytes before the modules are built; clear() would usually keep the
        // memory.
        std::string().swap(fileBytes);
        k.LoadBuf.Start(std::move(stream));
        ReadApplicationStream(k.LoadBuf, checkPassword);
    } catch (...) {
        // A class loader or the decompressor may have set an error; the
        // caller reports the load with its own code.
        k.Err = std::move(saved);
        k.LoadBuf.Clear();
        k.FileVersion = 0;
        // ErrorMessage builds its text from the pending error state, so the restore has to come
        // first.
        throw EInOutError(ErrorMessage(kErrInput));
    }
    k.LoadBuf.Clear();
    k.FileVersion = 0;
}

void LoadApplicationFile(const std::string& path, bool checkPassword, const std::string& password)
{
    TBusyScope busy;
    std::string bytes;
    try {
        const TFileStatus st = FileStatus(OsFileName(path));
        if (!st.regular) throw EInOutError();
        // Checked before reading, so an oversized file is not pulled into memory.
        // LoadApplicationBytes tests again because it can also be called directly.
        if (st.size > kMaxApplicationFile) throw EInOutError();
        bytes = ReadWholeFile(path);
    } catch (...) {
        throw EInOutError(ErrorMessage(kErrInput));
    }
    LoadApplicationBytes(std::move(bytes), checkPassword, password);
}

// ---------------------------------------------------------------- saving

std::string BuildApplicationStream(const std::vector<TObject*>& selection, const std::optional<std::string>& password)
{
    TInterpreter& k = Kv();
    TPasswordScope pw(password ? Digest(*password) : std::string());
    // Two objects picked from a module "A" give the version, 'm', "A", both objects, '/' for the
    // module and '/' for the stream. ReadApplicationStream stops at the last one because it is not
    // 'm'.
    TStringWriter w;
    WriteInt(w, kSaveVersion);
    if (password) {
        WriteByte(w, 'p');
        WriteString(w, k.FilePassword);
    }
    TKivrList* list = k.ModuleList;
    for (TMember* mem = list ? list->First() : nullptr; mem; mem = mem->Next()) {
        auto* pm = dynamic_cast<ProjectModule*>(mem);
        Modl* m = pm ? pm->Module() : nullptr;
        if (!m) continue;
        // A selected module is written whole; objects of it that the
        // selection also lists are in it already.
        bool whole = false;
        // m is not null and the pointers are compared first, so typeid never dereferences a null
        // entry.
        for (TObject* e : selection)
            if (e == m && typeid(*e) == typeid(Modl)) whole = true;
        if (whole) {
            WriteByte(w, 'm');
            m->SaveToFile(w);
            continue;
        }
        bool started = false;
        for (TObject* e : selection) {
            auto* o = dynamic_cast<TModlObj*>(e);
            if (!o || o->Owner() != m || !o->IsDefined()) continue;
            // The header waits for the first matching object, so a module without one leaves
            // nothing in the stream.
            if (!started) {
                WriteByte(w, 'm');
                WriteString(w, pm->Name());
                started = true;
            }
            o->SaveToFile(w);
        }
        if (started) WriteByte(w, '/');
    }
    WriteByte(w, '/');
    return std::move(w.data);
}

void SaveApplicationFile(const std::string& path, const std::vector<TObject*>& selection,
                         const std::optional<std::string>& password)
{
    std::string file;
    try {
        // The whole file is built in memory before the path is touched, so an error up to here
        // leaves the old file as it was.
        file = PackContainer(BuildApplicationStream(selection, password));
    } catch (const EInOutError&) {
        // EInOutError is itself a std::exception, so it needs a handler ahead of the general one
        // to keep its message.
        throw;
    } catch (const std::exception&) {
        throw EInOutError("Output error");
    }
    ReplaceFile(path, file);
}

// Null switches the calls off. Only loads report through the hook; saves open no busy scope.
void SetAppFileBusyHook(TBusyHook hook) { gBusyHook = hook; }

} // namespace kv
