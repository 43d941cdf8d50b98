#pragma once
// Reading a table from a number file: a text file of decimal numbers, or a
// file of 16-bit integers or 80-bit reals.
//
// Text files: numbers are separated by any bytes that cannot start one. A
// number starts with a digit, "+", "-", or a "." followed by a digit, and
// runs on over digits and "."; an "E" or "e" with an optional sign and
// digits may follow. "//" starts a comment that runs to the line end. A
// line end (CR, LF, or CR LF) between two numbers ends a row. The text of a
// number must convert (two points or a lone sign are read errors).
// Binary files hold one row: little-endian 16-bit signed integers, or
// 10-byte extended reals (an encoding that is no number, a NaN, an
// infinity or a magnitude beyond 1e4600 is a read error); an incomplete
// last value is ignored.
#include <cstdint>
#include <string>

#include "core/objects/KMdObjs.h"

namespace kv {

// An option not given.
constexpr int64_t kUnsetBound = 2147483647;

// Which part of the file becomes the table: the values per row, and the
// columns and rows (1-based, inclusive) taken.
struct TNumberFileSelection {
    int64_t rowLength = kUnsetBound;
    int64_t columnLow = 1, columnHigh = kUnsetBound;
    int64_t rowLow = 1, rowHigh = kUnsetBound;
};

// Reads the file at path (format 't' text, 'i' integers, 'e' extended) into
// the table. The rows of the file become the table's first index and the
// values within a row its second; a file or selection of one row, or of one
// column, gives a one-dimensional table. The grid indices and arguments are
// the row and column numbers. Errors (at position in source): 155 the file cannot be
// opened, 158 it cannot be read or holds a number that does not convert
// (both with the file name as the error name), 59 no values, or a count,
// row length or selection that does not fit. The table changes only when
// the whole file was read and checked.
void LoadNumberFile(Tabl& table, const std::string& path, char format, const std::string& source,
                    int position, TNumberFileSelection selection);

} // namespace kv
