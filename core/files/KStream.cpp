/*
 * Turns numbers, strings and raw blocks into a little-endian byte stream, reads them back, and
 * rebuilds a module's objects from such a stream. The writers go through WriteBlock, which raises
 * EInOutError on a short write; WriteByte alone bypasses it. For reading, TLoadBuffer keeps one
 * 1-based position that moves only after a bounds check, so fields must be read in the order they
 * were written. Modl::LoadFromBuffer takes a tag byte, finds its factory in a shared table and
 * lets the new object read its own fields from the same buffer. A factory therefore has to be
 * registered before a stream with its tag is loaded.
 */
#include "core/files/KStream.h"

#include <array>
#include <cstring>
#include <memory>

#include "core/objects/KMdObjs.h"
#include "core/objects/KModule.h"

namespace kv {

static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= kExtendedSize,
              "the 10-byte form is the x86 extended layout");

// ---------------------------------------------------------------- writers

size_t TStringWriter::Write(const void* p, size_t n)
{
    // The size is compared first because the unsigned subtraction would wrap if the limit were
    // already exceeded. With limit 10 and 8 bytes stored, a 5-byte write appends 2 and returns 2,
    // which WriteBlock reports as a failure.
    size_t room = data.size() < limit ? limit - data.size() : 0;
    size_t k = n < room ? n : room;
    data.append(static_cast<const char*>(p), k);
    return k;
}

size_t TFileWriter::Write(const void* p, size_t n)
{
    return file_ ? std::fwrite(p, 1, n, file_) : 0;
}

void PackExtended(long double x, unsigned char out[kExtendedSize])
{
    std::memcpy(out, &x, kExtendedSize);
}

long double UnpackExtended(const unsigned char in[kExtendedSize])
{
    long double x = 0.0L; // the padding bytes stay zero
    std::memcpy(&x, in, kExtendedSize);
    return x;
}

void WriteByte(TStreamWriter& w, uint8_t b) { (void)w.Write(&b, 1); }

void WriteFlag(TStreamWriter& w, uint8_t b) { WriteBlock(w, &b, 1); }

void WriteInt(TStreamWriter& w, int32_t v)
{
    unsigned char b[4];
    uint32_t u = static_cast<uint32_t>(v);
    // Shifting fixes the byte order on every machine: 1123 (0x463) is written as 63 04 00 00, and
    // -1 as four FF bytes.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    WriteBlock(w, b, 4);
}

void WriteExtended(TStreamWriter& w, long double x)
{
    unsigned char b[kExtendedSize];
    PackExtended(x, b);
    WriteBlock(w, b, kExtendedSize);
}

void WriteString(TStreamWriter& w, const std::string& s)
{
    // A longer string would not fit the signed length field; a negative length reads back as an
    // empty string, and the text's bytes would then be taken for the next field.
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EInOutError();
    WriteInt(w, static_cast<int32_t>(s.size()));
    if (!s.empty()) WriteBlock(w, s.data(), s.size());
}

void WriteStrings(TStreamWriter& w, const std::vector<std::string>& list)
{
    if (list.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EInOutError();
    WriteInt(w, static_cast<int32_t>(list.size()));
    for (const std::string& s : list) WriteString(w, s);
}

void WriteBlock(TStreamWriter& w, const void* data, size_t n)
{
    if (n && w.Write(data, n) < n) throw EInOutError();
}

// ------------------------------------------------------------ load buffer

void TLoadBuffer::Start(std::string data)
{
    buffer = std::move(data);
    position = 1;
}

void TLoadBuffer::Clear()
{
    buffer.clear();
    buffer.shrink_to_fit();
    position = 1;
}

size_t TLoadBuffer::Remaining() const
{
    if (position < 1) return 0;
    int64_t rest = static_cast<int64_t>(buffer.size()) - (position - 1);
    return rest > 0 ? static_cast<size_t>(rest) : 0;
}

uint8_t TLoadBuffer::ReadByte()
{
    if (position == static_cast<int64_t>(buffer.size()) + 1) return 0;
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

void TLoadBuffer::ReadBytes(void* dest, size_t n)
{
    if (n == 0) return;
    if (n > Remaining()) throw EInOutError();
    std::memcpy(dest, buffer.data() + (position - 1), n);
    position += static_cast<int64_t>(n);
}

int32_t TLoadBuffer::ReadInt()
{
    unsigned char b[4];
    ReadBytes(b, 4);
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | b[i];
    return static_cast<int32_t>(u);
}

long double TLoadBuffer::ReadExtended()
{
    unsigned char b[kExtendedSize];
    ReadBytes(b, kExtendedSize);
    return UnpackExtended(b);
}

std::string TLoadBuffer::ReadString()
{
    int32_t n = ReadInt();
    if (n <= 0) return std::string();
    // The string constructor would silently shorten an overlong count to what is left, while
    // position still moved by n, so the length is checked first.
    if (static_cast<size_t>(n) > Remaining()) throw EInOutError();
    std::string s(buffer, static_cast<size_t>(position - 1), static_cast<size_t>(n));
    position += n;
    return s;
}

std::vector<std::string> TLoadBuffer::ReadStrings()
{
    int32_t n = ReadInt();
    CheckCount(n, 4);
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) list.push_back(ReadString());
    return list;
}

void TLoadBuffer::CheckCount(int64_t count, size_t minBytes) const
{
    if (count < 0) throw EInOutError();
    // Dividing avoids the overflow that count * minBytes could have. With 10 bytes left and
    // minBytes 4, two items pass and three raise.
    if (minBytes && static_cast<uint64_t>(count) > Remaining() / minBytes) throw EInOutError();
}

// ------------------------------------------------------- record dispatch

namespace {

template <class T> TModlObj* Make() { return new T(nullptr); }

std::array<TObjectFactory, 256>& Factories()
{
    // Built on the first call, so RegisterObjectTag also works from static initializers of other
    // source files. Tags not set here stay null, which marks them as unknown.
    static std::array<TObjectFactory, 256> table = [] {
        std::array<TObjectFactory, 256> t{};
        t['v'] = &Make<Varr>;
        t['s'] = &Make<Strn>;
        t['a'] = &Make<Arrr>;
        t['t'] = &Make<Tabl>;
        return t;
    }();
    return table;
}

TExportListHook gExportHook = nullptr;

} // namespace

TObjectFactory ObjectFactory(uint8_t tag) { return Factories()[tag]; }

void RegisterObjectTag(uint8_t tag, TObjectFactory f)
{
    if (tag == '/' || tag == 0) return; // the end byte and the end of the buffer are no records
    Factories()[tag] = f;
}

void SetExportListHook(TExportListHook hook) { gExportHook = hook; }
TExportListHook ExportListHook() { return gExportHook; }

void Modl::LoadFromBuffer(TLoadBuffer& b)
{
    for (;;) {
        uint8_t tag = b.ReadByte();
        if (tag == '/') {
            if (gExportHook) gExportHook(*this, FindByName("?"));
            return;
        }
        TObjectFactory make = ObjectFactory(tag);
        // ReadByte gives 0 at the end of the buffer and 0 can't be registered, so a stream that
        // stops before its "/" raises here. Objects declared until then stay in the module.
        if (!make) throw EInOutError();
        // The pointer owns the object while its record is read, so an exception frees it; only a
        // completely read object is released to Declare.
        std::unique_ptr<TModlObj> o(make());
        o->LoadFromBuffer(b);
        Declare(o.release());
    }
}

} // namespace kv
