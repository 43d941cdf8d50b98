#pragma once
// String built-ins: substring search, evaluation of texts and the numeric
// conversions of "ValFnc", length and character codes, numbers as the bytes
// of their memory images and back, the number texts (the classic fixed and
// scientific forms, radix texts, the user-facing number form) and the
// string transformers (case, compression, code pages, blanks, comments,
// quote entities).
//
// Strings are single-byte texts with 1-based positions. Every node's
// position is the parse position less one; the grammar parameter selects the
// variant. Nothing here depends on the process locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/nodes/KNodes.h"

namespace kv {

// ---- memory images of numbers
//
// Layouts 1 to 9: unsigned and signed 8-, 16- and 32-bit integers (1 to 6,
// little-endian), the 80-bit extended real (7, ten bytes unchanged), the
// 64-bit double (8) and the 32-bit single (9).
int ByteImageSize(int layout); // 0 for an unknown layout
// The accepted range of ConvertStr for an integer layout; false for the
// real layouts (they take any value) and unknown ones.
bool ByteImageRange(int layout, long double& low, long double& high);
// The layout's bytes of x; x must lie in the layout's range (it is rounded
// for the integer layouts).
std::string NumberToBytes(long double x, int layout);
// The number that the bytes hold; bytes must have the layout's size.
long double BytesToNumber(std::string_view bytes, int layout);

// x rounded to the 6-byte real of the classic run-time library and back:
// 40 significant bits, magnitudes from 2^-128 to below 2^127; a smaller
// magnitude gives 0. False when x is beyond that range, an infinity or a NaN.
bool RoundToReal48(long double x, long double& out);

// ---- number texts

// The classic real-to-text conversion. Scientific form (decimals < 0):
// width w clipped to 0..255, significant digits n = w - 8 clipped to 2..18,
// blanks up to w, the sign position, one digit, ".", n - 1 digits, "E", the
// exponent's sign and four exponent digits. Fixed form: decimals clipped to
// 216, the value rounded to them (ties to even; digits after the 18th
// significant one are zeros), a minus sign for negatives, a point only for
// decimals > 0, right-aligned to w; a decimal exponent above 35 gives the
// scientific form. "Nan", "+Inf" and "-Inf" are right-aligned to w.
std::string PascalNumberText(long double x, int width, int decimals);

// ---- the folder that the folder dialog of the language chose last
//
// Empty until a folder has been chosen; the folder function stores it (with
// its separator at the end). The folder counts of "ValFnc" read it for the
// folder names ".", "./", ".\" and "..", "../", "..\".
std::string& LastChosenFolder();
// text with a leading "." or ".." folder name replaced as described above;
// the parent keeps its separator at the end.
std::string ExpandChosenFolder(const std::string& text);

// ---- nodes

// Text, pattern and (modes 2, 5, 6) a count n. Modes: 1 the number of
// non-overlapping occurrences; 2 the position of the n-th of them (n in
// [1, 2147483647]); 3 the first position; 4 the last (occurrences may
// overlap); 5 the n-th occurrence, each search one after the previous match;
// 6 the n-th from the end. 0 when there is none.
class TIndexNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// 1 the value of the text as an expression; 2, 3, 4 the number through the
// single, the 6-byte and the double format; 5 the language version; 6 to 9
// counts of the folder's files, subfolders, files at every depth, folders at
// every depth.
class TValNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

class TLengthNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The code of a one-character string (error 23 for another length).
class TOrdNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The number whose memory image the string is (error 23 for a string of
// another length than the layout's).
class TConvertNode : public TNumericNode {
public:
    using TNumericNode::TNumericNode;
    long double GetNumber() override;
};

// The memory image of a number in the parameter's layout (error 18 outside
// the layout's range).
class TConvertStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// Number, width, decimals: parameter 1 the scientific form of width 23, 2 of
// the given width, 3 the fixed form (decimals evaluated before the width).
class TPascalStr : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// Number, then option nodes (parameter 1 the base 2..36, 2 the length
// 1..100, each with its value as first child; a later one replaces an
// earlier one of its kind). With a base: the rounded number in
// [0, 4294967295] in that base, left-padded with "0" to the length (by
// default as many digits as 2^31 - 1 has, plus one). With a length only:
// the number text of at most that length, right-padded with blanks. With
// neither: the number text without its blanks.
class TStrStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// The one-character string of a code 0..255.
class TCharNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// 1 lower case, 2 upper case (Latin letters only), 3 compressed (zlib),
// 4 decompressed (error 127 for a text that is not such data), 5 ANSI to
// OEM, 6 OEM to ANSI (code pages 1252/850, or 1251/866 under the Russian
// UI). Another parameter gives an empty text.
class TLowUpNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// 1 program text on one line, 2 runs of blanks squeezed, 3 leading and
// 4 trailing blanks trimmed, 5 "//" comments removed, 6 blank lines removed.
class TSquStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// 1 quote entities decoded, 2 encoded.
class TScStrNode : public TStringNode {
public:
    using TStringNode::TStringNode;
    void GetString(std::string& out) override;
};

// The grammar actions of this unit.
TActionTable StringActions();

} // namespace kv
