// Tables in whole programs through the real Kivrel.syn and kvrun: a function
// that tabulates, a procedure that transforms, table files with each kind of
// line end turned into a fitted line, and the errors as kvrun reports them.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"

namespace {

using kvtest::Check;

// The path is joined by literal concatenation, so KV_TEST_DATA has to be a macro that expands to a
// string literal.
const std::string kProgram = KV_TEST_DATA "/tables.kv";

TEST(KvrunTables, TabulatingTransformingAndBack)
{
    Check({
        {{"-d", kProgram, "-e", "a = samples(33); spectrum(c, s); fft(back from c, s)", "-x", "a", "-x", "c[1]",
          "-x", "s[2]", "-x", "tableEnd(back)", "-x", "back(0.25)", "-x", "tableRootCount(t - 0.25)"},
         " 33\n 0.5\n 1\n 1\n 1.25\n 3\n", "", 0},
        {{"-d", kProgram, "-e", "a = samples(33); m = spline(t)", "-x", "splineValue(t, m, 0.1) - sin(0.2*pi) - 0.25"},
         "-1.1270914320076E-6\n", "", 0},
        {{"-d", kProgram, "-e", "a = samples(32); spectrum(c, s)"}, "",
         "error 101 at 379: Invalid size or dimension of tabled function\n", 1},
    });
}

TEST(KvrunTables, FilesWithEachLineEnd)
{
    // All three files must give the same numbers. With rows = 2..3 the table keeps the file's row
    // numbers: it starts at 2, and its last row is m[3, 2], not m[2, 2].
    for (const char* name : {"table_crlf.txt", "table_lf.txt", "table_cr.txt"}) {
        const std::string file = std::string(KV_TEST_DATA "/") + name;
        Check({
            {{"-d", kProgram, "-e",
              "readTable(c, '" + file + "', text, columns = 1..1); readTable(s, '" + file +
                  "', text, columns = 2..2); fitLine(s = a*c + b)",
              "-x", "a", "-x", "b", "-x", "tablePoints(s)"},
             " 1.5\n 0.5\n 4\n", "", 0},
            {{"-d", kProgram, "-e", "readTable(m, '" + file + "', text, rows = 2..3)", "-x", "m[3, 2]",
              "-x", "tableStart(m, 1)"},
             " 2.75\n 2\n", "", 0},
        });
    }
    // Positions count from 1 in the -e text: 14 is the quote that opens the file name, 20 the
    // upper bound of 3..2.
    Check({
        {{"-d", kProgram, "-e", "readTable(m, 'no such file.txt', text)"}, "",
         "error 155 at 14: Can't open file: no such file.txt\n", 1},
        {{"-d", kProgram, "-e", "readTable(m, '" KV_TEST_DATA "/table_lf.txt', text, rowLength = 3)"}, "",
         "error 59 at 14: Invalid bounds of the table in the file\n", 1},
        {{"-d", kProgram, "-e", "r = Array[1..2, 3..2] of Number"}, "",
         "error 122 at 20: Low bound exceeds high bound\n", 1},
    });
}

} // namespace
