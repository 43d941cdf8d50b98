#pragma once
#include "core/errors/KExceptions.h"
// The module stream: the record stream of modules and their objects inside
// application files. Little-endian 32-bit integers, strings as a 32-bit
// length and the bytes, reals in the 10-byte extended form, objects as a
// one-letter tag, a name and the class's fields.
//
// Writing goes to a TStreamWriter (a file or a string); reading comes from
// a TLoadBuffer that holds the whole decoded stream. Every read is checked
// against the end of the buffer, so a damaged stream raises EInOutError and
// never reads outside the buffer or allocates more than the buffer can hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

class TModlObj;
class Modl;

// The platform's input-output exception (core/KExceptions.h): a failed write
// or a damaged stream; the language-level callers turn it into their codes.

// Where a stream is written.
class TStreamWriter {
public:
    virtual ~TStreamWriter() = default;
    // Writes up to n bytes, returns how many were written.
    virtual size_t Write(const void* data, size_t n) = 0;
};

// Writes into a string. limit caps the total size, so that short writes can
// be produced on purpose.
class TStringWriter : public TStreamWriter {
public:
    explicit TStringWriter(size_t limit = std::numeric_limits<size_t>::max()) : limit(limit) {}
    size_t Write(const void* data, size_t n) override;
    std::string data;
    size_t limit;
};

// Writes to an open C file (not owned).
class TFileWriter : public TStreamWriter {
public:
    explicit TFileWriter(std::FILE* f) : file_(f) {}
    size_t Write(const void* data, size_t n) override;

private:
    std::FILE* file_;
};

// The 10-byte extended form of a real (x86 layout: 64-bit mantissa with its
// explicit leading bit, then the sign-and-exponent word).
constexpr size_t kExtendedSize = 10;
void PackExtended(long double x, unsigned char out[kExtendedSize]);
long double UnpackExtended(const unsigned char in[kExtendedSize]);

// Writing. WriteByte does not check its write; the others raise EInOutError
// on a short write.
void WriteByte(TStreamWriter& w, uint8_t b);
void WriteFlag(TStreamWriter& w, uint8_t b);
void WriteInt(TStreamWriter& w, int32_t v);
void WriteExtended(TStreamWriter& w, long double x);
void WriteString(TStreamWriter& w, const std::string& s);
void WriteStrings(TStreamWriter& w, const std::vector<std::string>& list);
// A raw block of n bytes, checked.
void WriteBlock(TStreamWriter& w, const void* data, size_t n);

// The load buffer: the decoded stream and the 1-based position of the next
// byte. Reads advance the position; a read past the end raises EInOutError.
struct TLoadBuffer {
    std::string buffer;
    int64_t position = 1;

    void Start(std::string data);
    void Clear();
    // Bytes not yet read.
    size_t Remaining() const;
    bool AtEnd() const { return Remaining() == 0; }

    // One byte; a byte read exactly at the end of the buffer reads as 0 (the
    // position stays), which ends a sequence of records.
    uint8_t ReadByte();
    uint8_t ReadFlag() { return ReadByte(); }
    int32_t ReadInt();
    long double ReadExtended();
    void ReadBytes(void* dest, size_t n);
    // A length n, then n bytes; nothing more for n <= 0 (empty result).
    std::string ReadString();
    // A count, then that many strings. A negative count, or one that the rest
    // of the buffer cannot hold, raises EInOutError.
    std::vector<std::string> ReadStrings();
    // Raises EInOutError unless count items of at least minBytes bytes each
    // can still follow (bounds allocations by the buffer size).
    void CheckCount(int64_t count, size_t minBytes) const;
};

// Object records by tag letter. The value classes are built in; the classes
// of records, enumerations, subprograms, forms and so on add theirs with
// RegisterObjectTag when they are linked in. An unknown tag is an input
// error when read.
using TObjectFactory = TModlObj* (*)();
TObjectFactory ObjectFactory(uint8_t tag);
void RegisterObjectTag(uint8_t tag, TObjectFactory f);

// Applied to a module after its records were read, with its export list "?"
// (nullptr when it has none). Installed by the module commands; the default
// does nothing.
using TExportListHook = void (*)(Modl& m, TModlObj* exportList);
void SetExportListHook(TExportListHook hook);
TExportListHook ExportListHook();

} // namespace kv
