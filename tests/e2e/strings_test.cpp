// String built-ins, bit words and array shapes through the real Kivrel.syn
// and kvrun, with the errors and their positions.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"

namespace {

using kvtest::Check;

// a (5 x 3 numbers), v, names, parts, seps, grid, field; hex(s), joined(list)
const std::string kData = KV_TEST_DATA "/strings_arrays.kv";

// Positions count from 1, and 0 means no match, which is also the answer for an empty pattern.
// Counted occurrences do not overlap: 'aaaa' holds 'aa' twice, and the second starts at 3. With 2
// as third argument, find gives the match that starts at 2, findLast the one that ends there.
TEST(KvrunStrings, SearchesLengthsAndCodes)
{
    // A case holds the kvrun arguments, the expected output, the expected error text and the exit
    // status. Numbers print with a blank in the place of the sign, so " 2" is right and "2" would
    // fail. The error texts contain a position in the expression, so respacing an expression can
    // change the expected number.
    Check({
        {{"-x", "occurrences('aaaa', 'aa')", "-x", "occurrenceIndex('aaaa', 'aa', 2)", "-x", "find('aaaa', 'aa')",
          "-x", "findLast('aaaa', 'aa')", "-x", "find('aaaa', 'aa', 2)", "-x", "findLast('aaaa', 'aa', 2)"},
         " 2\n 3\n 1\n 3\n 2\n 1\n", "", 0},
        {{"-x", "find('abc', '')", "-x", "length('')", "-x", "ord(chr(200))", "-x", "find('a' + 'bc', 'c')"},
         " 0\n 0\n 200\n 3\n", "", 0},
        {{"-x", "occurrenceIndex('aaaa', 'aa', 0)"}, "",
         "error 18 at 32: Parameter must be in [ 1 .. 2.147483647E+9 ], but is equal to 0\n", 1},
        {{"-x", "ord('ab')"}, "", "error 23 at 5: Invalid string length\n", 1},
        {{"-x", "chr(256)"}, "", "error 18 at 6: Parameter must be in [ 0 .. 255 ], but is equal to 256\n", 1},
    });
}

// Lengths and widths are minimums: 255 in base 2 keeps its eight digits despite length=4, and -1
// in width 1 still prints two characters. The int32 range starts at -2147483647, so the lowest
// two's complement value is refused.
TEST(KvrunStrings, NumberTextsAndMemoryImages)
{
    // Memory images have the low byte first: 1.5 as float64 is 3FF8000000000000 and reads
    // 000000000000F83F here. The four FF bytes of 4294967295 read back as int32 give -1. The
    // difference for 1/3 is not zero because numbers carry more digits than a double. Too small a
    // value for roundReal48 becomes 0, while too large a value for roundSingle is an error.
    Check({
        {{"-x", "str(255, base=16)", "-x", "str(255, base=2, length=4)", "-x", "str(1e40)", "-x", "str(-0.25)"},
         "0000000FF\n11111111\n1E+40\n-0.25\n", "", 0},
        {{"-x", "format(1.5)", "-x", "format(3.14159, 8, 2)", "-x", "format(-1, 1, 0)", "-x", "format(-infinity, 6, 1)"},
         " 1.50000000000000E+0000\n    3.14\n-1\n  -Inf\n", "", 0},
        {{"-d", kData, "-x", "hex(toBytes(4294967295, uint32))", "-x", "hex(toBytes(1.5, float64))", "-x",
          "hex(toBytes(255, uint8))", "-x", "hex(toBytes(-2147483647, int32))", "-x", "fromBytes(toBytes(4294967295, uint32), int32)"},
         "FFFFFFFF\n000000000000F83F\nFF\n01000080\n-1\n", "", 0},
        {{"-x", "roundSingle(0.1)", "-x", "roundDouble(1/3) - 1/3", "-x", "roundReal48(1e-40)", "-x", "roundReal48(1e38)"},
         " 0.100000001490116\n-1.851275209519E-17\n 0\n 9.99999999999918E+37\n", "", 0},
        {{"-x", "toBytes(-2147483648, int32)"}, "",
         "error 18 at 11: Parameter must be in [ -2.147483647E+9 .. 2.147483647E+9 ], but is equal to -2.147483648E+9\n", 1},
        {{"-x", "fromBytes('abcd', float64)"}, "", "error 23 at 11: Invalid string length\n", 1},
        {{"-x", "str(5, base=37)"}, "", "error 18 at 14: Parameter must be in [ 2 .. 36 ], but is equal to 37\n", 1},
        {{"-x", "roundSingle(1e300)"}, "", "error 89 at 18: Floating point overflow\n", 1},
    });
}

// The encoding, compression and code page cases compare just the text after a round trip, so they
// do not fix what the intermediate form looks like. An empty text evaluates to 0 rather than
// failing.
TEST(KvrunStrings, TransformersAndEvaluation)
{
    // The nested eval yields 3 inside and 3 * 2 = 6 outside. The recursion case lowers the limit
    // to 50, and the message repeats that number, so the two must be changed together.
    Check({
        {{"-x", "upperCase('abc') + lowerCase('DEF')", "-x", "squeeze('  a   b  ')", "-x", "decodeQuotes(encodeQuotes('x&y'))",
          "-x", "decompress(compress('round trip'))", "-x", "oemToAnsi(ansiToOem('é'))"},
         "ABCdef\na b\nx&y\nround trip\né\n", "", 0},
        {{"-x", "eval('2^10 + 1')", "-x", "eval(\"eval('3') * 2\")", "-x", "eval('')"}, " 1025\n 6\n 0\n", "", 0},
        {{"-x", "eval('2 * (1/0)')"}, "", "error 16 at 7: Dividing by zero\n", 1},
        {{"-x", "decompress('abc')"}, "", "error 127 at 17: The string is not compressed\n", 1},
        // a text that evaluates itself stops at the recursion limit
        {{"-d", kData, "-e", "maxRecursionDepth = 50; x = eval(s)"}, "",
         "error 102 at 7: Function or command is called through itself more then  50 times\n", 1},
    });
}

// The second argument of bits is the word width. Results wrap to that width, but an operand
// outside the 32-bit range is an error: 0 - 1 gives 4294967295, while the literal 4294967296 is
// refused.
TEST(KvrunStrings, BitWords)
{
    // A shift binds tighter than a sum: 1 + 2 shl 3 is 1 + 16 = 17, not 24. Shifting by the full
    // width or more gives 0. In two bits, (1 + 1) * 3 = 6 keeps its low bits and gives 2.
    Check({
        {{"-x", "bits(12 and 10, 32)", "-x", "bits(12 or 3 xor 1, 32)", "-x", "bits(1 + 2 shl 3, 32)", "-x",
          "bits(not 0, 8)", "-x", "bits(0 - 1, 32)", "-x", "bits(1 shl 32, 32)", "-x", "bits(#f0 shr 40, 32)"},
         " 8\n 14\n 17\n 255\n 4.294967295E+9\n 0\n 0\n", "", 0},
        {{"-x", "bits(65535 * 65537, 32)", "-x", "bits(100 div 7, 32)", "-x", "bits((1 + 1) * 3, 2)", "-x", "bits(2.5, 32)"},
         " 4.294967295E+9\n 14\n 2\n 2\n", "", 0},
        {{"-x", "bits(7 div 0, 32)"}, "", "error 16 at 6: Dividing by zero\n", 1},
        {{"-x", "bits(4294967296, 32)"}, "",
         "error 18 at 7: Parameter must be in [ 0 .. 4.294967295E+9 ], but is equal to 4.294967296E+9\n", 1},
        {{"-x", "bits(1, 33)"}, "", "error 18 at 10: Parameter must be in [ 1 .. 32 ], but is equal to 33\n", 1},
        // every kind of function is an operand, those that matrices share too
        {{"-x", "bits(abs(3) shl round(1.4), 32)", "-x", "bits(not trunc(0.5), 8)", "-x", "bits(sqrt(16) or frac(1.5), 32)",
          "-x", "bits(length('ab') * bits(not 0, 4), 32)"},
         " 6\n 255\n 4\n 30\n", "", 0},
        // the range is tested before the rounding
        {{"-x", "bits(frac(-0.4), 32)"}, "",
         "error 18 at 16: Parameter must be in [ 0 .. 4.294967295E+9 ], but is equal to -0.4\n", 1},
    });
}

// Changing a bound renumbers the elements and keeps the extent, whereas changing an extent adds or
// drops elements at the high end. Leaving out the dimension is accepted for one-dimensional arrays
// and is error 96 for a.
TEST(KvrunStrings, ArrayExtentsAndBounds)
{
    // The expected values show that fill leaves 10 * row + column in a, so a[5, 3] + a[1, 1] is 53
    // + 11 = 64. With the low bound at 0, a[0, 2] + a[4, 1] reads old rows 1 and 5: 12 + 51 = 63.
    // A high bound of 2 over five rows puts the low bound at 2 - 5 + 1 = -2, so a[-1, 3] is the
    // old a[2, 3], 23.
    Check({
        {{"-d", kData, "-x", "extent(a, 2)", "-x", "lowBound(a, 1)", "-x", "highBound(a, 2)", "-x", "dimensions(a)",
          "-x", "extent(v)", "-x", "dimensions(names)"},
         " 3\n 1\n 3\n 2\n 5\n 1\n", "", 0},
        // 5 x 3 grows to 7 rows: the old values keep their indices
        {{"-d", kData, "-e", "fill; extent(a, 1) = 7", "-x", "extent(a, 1)", "-x", "a[5, 3] + a[1, 1]", "-x", "a[2, 2]"},
         " 7\n 64\n 22\n", "", 0},
        {{"-d", kData, "-e", "fill; extent(a, 1) = 7", "-x", "a[6, 1]"}, "", "error 76 at 1: Undefined value\n", 1},
        // two columns stay; the bounds move with the data
        {{"-d", kData, "-e", "fill; extent(a, 2) = 2; lowBound(a, 1) = 0", "-x", "a[0, 2] + a[4, 1]", "-x", "highBound(a, 1)"},
         " 63\n 4\n", "", 0},
        {{"-d", kData, "-e", "fill; extent(a, 2) = 2", "-x", "a[1, 3]"}, "",
         "error 18 at 7: Parameter must be in [ 1 .. 2 ], but is equal to 3\n", 1},
        // An element that growth adds has no value yet (also where a
        // shrinking removed one); the kept elements keep theirs.
        {{"-d", kData, "-e", "names[1] = 'a'; names[3] = 'c'; extent(names) = 2; extent(names) = 3", "-x", "'[' + names[1] + ']'", "-x", "'[' + names[3] + ']'"},
         "[a]\n", "error 76 at 7: Undefined value\n", 1},
        {{"-d", kData, "-e", "extent(a, 1) = 0"}, "",
         "error 149 at 13: Array length for each of dimensions cannot be less then 1\n", 1},
        {{"-d", kData, "-x", "extent(a, 3)"}, "", "error 18 at 12: Parameter must be in [ 1 .. 2 ], but is equal to 3\n", 1},
        {{"-d", kData, "-x", "lowBound(a)"}, "", "error 96 at 10: Expected 1-dimensional array\n", 1},
        // a new high bound moves the low bound along; the data stays
        {{"-d", kData, "-e", "fill; highBound(a, 1) = 2; lowBound(v) = 10", "-x", "lowBound(a, 1)", "-x", "a[-1, 3]",
          "-x", "highBound(v)"},
         "-2\n 23\n 14\n", "", 0},
    });
}

// Splitting keeps empty pieces, so n separators give n + 1 pieces and an empty text gives one
// empty piece. Each split replaces the former contents of the target. Without a separator the text
// is cut at line ends, with CR and LF together counting as one.
TEST(KvrunStrings, SplittingAndSmoothing)
{
    // In 'a;;b;c' the pair ';;' has to be taken as one separator; cutting at each ';' would leave
    // an empty piece after a. smooth changes its argument in place and shrinks it: a 3 by 2 window
    // fits into 4 by 4 at 4 - 3 + 1 = 2 rows and 4 - 2 + 1 = 3 columns. A window of 6 rows is
    // refused for the five rows of a.
    Check({
        {{"-d", kData, "-e", "split('a,b,,c') to parts at ','", "-x", "joined(parts)", "-e", "split('') to parts at ','",
          "-x", "joined(parts)", "-e", "split('x,') to parts at ','", "-x", "joined(parts)"},
         "[a][b][][c]\n[]\n[x][]\n", "", 0},
        {{"-d", kData, "-e", "seps[1] = ';;'; seps[2] = ';'; split('a;;b;c') to parts at seps", "-x", "joined(parts)",
          "-e", "split('one' + chr(13) + chr(10) + 'two') to parts", "-x", "joined(parts)"},
         "[a][b][c]\n[one][two]\n", "", 0},
        // the text and the separator may come from the target itself
        {{"-d", kData, "-e", "names[1] = 'p-q'; names[2] = '-'; split(names[1]) to names at names[2]", "-x", "joined(names)"},
         "[p][q]\n", "", 0},
        {{"-d", kData, "-e", "split('a') to parts at grid"}, "", "error 96 at 24: Expected 1-dimensional array\n", 1},
        // a two-dimensional target becomes the one-dimensional list of pieces
        {{"-d", kData, "-e", "grid[2, 2] = 'z'; split('a,b') to grid at ','", "-x", "dimensions(grid)", "-x", "joined(grid)"},
         " 1\n[a][b]\n", "", 0},
        {{"-d", kData, "-e", "for i = 1..4 do for j = 1..4 do field[i, j] = i * j _for _for; smooth(field, 3, 2)", "-x",
          "extent(field, 1)", "-x", "extent(field, 2)", "-x", "field[1, 1]", "-x", "field[2, 3]"},
         " 2\n 3\n 3\n 10\n", "", 0},
        {{"-d", kData, "-e", "smooth(a, 6, 1)"}, "", "error 18 at 12: Parameter must be in [ 1 .. 5 ], but is equal to 6\n", 1},
        {{"-d", kData, "-e", "smooth(v, 1, 1)"}, "", "error 108 at 8: Expected 2-dimensional array\n", 1},
    });
}

} // namespace
