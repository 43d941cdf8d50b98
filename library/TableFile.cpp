#include "library/TableFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/KContext.h"
#include "core/errors/KExceptions.h"
#include "core/files/KStream.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

// The largest magnitude an extended file may hold.
constexpr long double kFileValueLimit = 1e4600L;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool IsDigitByte(int c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

// A read error of the file: 158 with its name.
struct TReadFailure {};

// The values of a file, read one at a time. Next gives false at the end of
// the file; rowEnd tells whether a line end stood between the value and the
// one before it.
class TValueReader {
public:
    TValueReader(std::FILE* f, char format) : f_(f), format_(format) {}

    bool Next(long double& v, bool& rowEnd)
    {
        rowEnd = false;
        if (format_ == 'i') {
            unsigned char b[2];
            if (!ReadBytes(b, 2)) return false;
            v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
            return true;
        }
        if (format_ == 'e') {
            unsigned char b[kExtendedSize];
            if (!ReadBytes(b, kExtendedSize)) return false;
            if (!IsNumberEncoding(b)) throw TReadFailure();
            v = UnpackExtended(b);
            if (!(v >= -kFileValueLimit && v <= kFileValueLimit)) throw TReadFailure();
            return true;
        }
        return NextText(v, rowEnd);
    }

private:
    int Get()
    {
        const int c = std::fgetc(f_);
        if (c == EOF && std::ferror(f_)) throw TReadFailure();
        return c;
    }
    void Unget(int c)
    {
        if (c != EOF) std::ungetc(c, f_);
    }
    bool ReadBytes(unsigned char* b, size_t n)
    {
        const size_t got = std::fread(b, 1, n, f_);
        if (got < n && std::ferror(f_)) throw TReadFailure();
        return got == n;
    }

    // The integer bit of an 80-bit real must be set exactly when its exponent
    // is not zero; the largest exponent is an infinity or a NaN.
    static bool IsNumberEncoding(const unsigned char* b)
    {
        const unsigned exponent = (b[8] | (b[9] << 8)) & 0x7FFFu;
        const bool integerBit = (b[7] & 0x80u) != 0;
        if (exponent == 0x7FFFu) return false;
        return integerBit == (exponent != 0);
    }

    // Skips a "//" comment whose first "/" was read: up to the line end.
    void SkipComment()
    {
        int c;
        do c = Get();
        while (c != EOF && !IsLineEnd(c));
        if (c != EOF) lineEnd_ = true;
    }

    bool NextText(long double& v, bool& rowEnd)
    {
        for (;;) {
            int c = Get();
            if (c == EOF) return false;
            if (c == '/') {
                const int d = Get();
                if (d == '/') {
                    SkipComment();
                    continue;
                }
                Unget(d);
                continue;
            }
            if (IsLineEnd(c)) {
                lineEnd_ = true;
                continue;
            }
            bool starts = IsDigitByte(c) || c == '+' || c == '-';
            if (c == '.') {
                const int d = Get();
                Unget(d);
                starts = IsDigitByte(d);
            }
            if (!starts) continue;
            std::string text(1, static_cast<char>(c));
            c = Get();
            while (IsDigitByte(c) || c == '.') {
                text += static_cast<char>(c);
                c = Get();
            }
            if (c == 'E' || c == 'e') {
                text += static_cast<char>(c);
                c = Get();
                if (c == '+' || c == '-') {
                    text += static_cast<char>(c);
                    c = Get();
                }
                while (IsDigitByte(c)) {
                    text += static_cast<char>(c);
                    c = Get();
                }
            }
            rowEnd = lineEnd_ && seenValue_;
            lineEnd_ = false;
            seenValue_ = true;
            // The byte that ends a number goes with it; a line end there
            // ends the row, and a "/" may open a comment.
            if (IsLineEnd(c)) {
                lineEnd_ = true;
            } else if (c == '/') {
                const int d = Get();
                if (d == '/') SkipComment();
                else Unget(d);
            }
            try {
                v = StrToExtended(text);
            } catch (const EMathError&) {
                throw TReadFailure();
            }
            return true;
        }
    }

    std::FILE* f_;
    char format_;
    bool lineEnd_ = false;   // a line end since the last value
    bool seenValue_ = false; // line ends before the first value do not count
};

[[noreturn]] void FileError(const std::string& source, int position, int code, const std::string& path)
{
    SetError(source, position, code);
    Kv().Err.ErrorName = path;
    throw EKivrelError();
}

} // namespace

void LoadNumberFile(Tabl& table, const std::string& path, char format, const std::string& source, int position,
                    TNumberFileSelection sel)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(OsFileName(path).c_str(), "rb"));
    if (!f) FileError(source, position, kErrOpenFile, path);

    std::vector<long double> values;
    values.reserve(1000);
    int64_t rowLength = sel.rowLength;
    try {
        TValueReader reader(f.get(), format);
        long double v;
        bool rowEnd;
        while (reader.Next(v, rowEnd)) {
            if (rowEnd && rowLength == kUnsetBound) rowLength = static_cast<int64_t>(values.size());
            if (static_cast<int64_t>(values.size()) >= kMaxElements) RaiseError(source, position, kErrTableBoundsInFile);
            if (values.size() == values.capacity()) values.reserve(values.size() + 1000);
            values.push_back(v);
        }
    } catch (const TReadFailure&) {
        FileError(source, position, kErrReadFile, path);
    }
    f.reset();

    const int64_t n = static_cast<int64_t>(values.size());
    if (n == 0) RaiseError(source, position, kErrTableBoundsInFile);
    if (rowLength == kUnsetBound) rowLength = n;
    // A file of one value per line is one row.
    if (rowLength == 1) {
        if (sel.rowHigh != kUnsetBound) {
            sel.columnLow = sel.rowLow;
            sel.columnHigh = sel.rowHigh;
            sel.rowLow = 1;
            sel.rowHigh = kUnsetBound;
        }
        rowLength = n;
    }
    const int64_t rows = n / rowLength;
    if (n % rowLength != 0 || (sel.columnHigh != kUnsetBound && rowLength < sel.columnHigh) ||
        (sel.rowHigh != kUnsetBound && rows < sel.rowHigh))
        RaiseError(source, position, kErrTableBoundsInFile);
    if (sel.columnHigh == kUnsetBound) sel.columnHigh = rowLength;
    if (sel.rowHigh == kUnsetBound) sel.rowHigh = rows;
    // The row range may start beyond the rows the file has.
    if (sel.rowLow > sel.rowHigh || sel.columnLow > sel.columnHigh) RaiseError(source, position, kErrTableBoundsInFile);

    const int64_t nx = sel.columnHigh - sel.columnLow + 1;
    const int64_t ny = sel.rowHigh == sel.rowLow ? 0 : sel.rowHigh - sel.rowLow + 1;
    std::vector<long double> block;
    block.reserve(static_cast<size_t>(nx * (ny > 0 ? ny : 1)));
    for (int64_t r = sel.rowLow; r <= sel.rowHigh; ++r) {
        const int64_t first = sel.columnLow - 1 + rowLength * (r - 1);
        block.insert(block.end(), values.begin() + first, values.begin() + first + nx);
    }
    std::vector<long double>().swap(values);

    const auto cl = static_cast<int32_t>(sel.columnLow), rl = static_cast<int32_t>(sel.rowLow);
    if (nx == 1 && ny > 0) {
        // One column of several lines is a table of one variable over the
        // lines, as one line is a table over its columns.
        table.SetGrid(static_cast<int32_t>(ny), rl, rl, static_cast<long double>(sel.rowHigh));
        table.Values().swap(block);
        return;
    }
    table.SetGrid(static_cast<int32_t>(nx), cl, cl, static_cast<long double>(cl + nx - 1), static_cast<int32_t>(ny),
                  rl, rl, static_cast<long double>(sel.rowHigh));
    table.Values().swap(block);
    if (ny > 0) table.Transpose();
}

} // namespace kv
