// Matrix expressions, the matrix statements and the constrained least
// squares through the real Kivrel.syn and kvrun: the values and errors of
// the nodes, and results against mpmath, numpy and scipy
// (gen_matrices_ref.py -> matrices_ref.inc, data/matrices_ref.kv).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

namespace {

using kvtest::Case;
using kvtest::RunProgram;

const std::string kDecl = std::string(KV_TEST_DATA) + "/matrices.kv";

// Every run declares the data file first.
void Check(std::vector<Case> cases)
{
    for (auto& c : cases) c.args.insert(c.args.begin(), {"-d", kDecl});
    kvtest::Check(cases);
}

struct RefCase {
    const char* what;
    const char* statements;
    const char* error;  // an expression whose value is the relative error
    long double tol;
};

const RefCase kRef[] = {
#include "matrices_ref.inc"
};

TEST(KvrunMatrices, AgainstMpmathNumpyAndScipy)
{
    const std::string decl = std::string(KV_TEST_DATA) + "/matrices_ref.kv";
    for (const auto& c : kRef) {
        std::vector<std::string> args = {"-d", decl, "-e", "setup"};
        if (*c.statements) args.insert(args.end(), {"-e", c.statements});
        args.insert(args.end(), {"-x", c.error});
        const auto r = RunProgram(KV_KVRUN, args);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const long double err = std::stold(r.out);
        EXPECT_LE(err, c.tol) << c.what;
        std::printf("[ info ] %-58s relative error %.2Le (limit %.1Le)\n", c.what, err, c.tol);
    }
}

TEST(KvrunMatrices, BuildingAndTakingApart)
{
    Check({
        // 1-D arrays are columns; a product gives a 2-D result
        {{"-e", "fill; c = v1 * 1", "-x", "rowCount(c)", "-x", "columnCount(c)", "-x", "c[3, 1]"}, " 3\n 1\n 3\n", "", 0},
        // an array alone is a copy that keeps its bounds
        {{"-e", "fill; c = v1", "-x", "c[2]"}, " 2\n", "", 0},
        {{"-e", "c = rowOf(m, 2.7)", "-x", "c[1, 3]", "-x", "rowCount(rowOf(m, 1))"}, " 6\n 1\n", "", 0},
        {{"-e", "c = columnOf(m, 3)", "-x", "c[2, 1]", "-x", "columnCount(c)"}, " 6\n 1\n", "", 0},
        {{"-e", "c = diagonal(m)", "-x", "c[2, 1]", "-e", "c = diagonal(m, 2)", "-x", "rowCount(c)", "-x", "c[1, 1]",
          "-e", "c = diagonal(m, -1)", "-x", "c[1, 1]"},
         " 5\n 1\n 3\n 4\n", "", 0},
        {{"-e", "c = diagonal([1, 2, 3, 4; 5, 6, 7, 8], 3)", "-x", "c[1, 1]"}, " 4\n", "", 0},
        {{"-e", "c = diagonalMatrix([7; 8])", "-x", "c[2, 2] + c[1, 2] + c[2, 1]", "-x", "columnCount(c)"}, " 8\n 2\n", "", 0},
        {{"-e", "c = identity(2, 3)", "-x", "c[1, 1] + c[2, 2]", "-x", "c[1, 3] + c[2, 3] + c[1, 2]"}, " 2\n 0\n", "", 0},
        {{"-e", "c = ones(2) + zeros(2, 2) + identity(2)", "-x", "c[1, 1]", "-x", "c[1, 2]"}, " 2\n 1\n", "", 0},
        {{"-e", "c = randomMatrix(2, 3, 5..5)", "-x", "frobeniusNorm(c - 5 * ones(2, 3))"}, " 0\n", "", 0},
        {{"-e", "c = lowerTriangle(m)", "-x", "c[1, 2] + c[1, 3] + c[2, 3]", "-x", "c[2, 2]"}, " 0\n 5\n", "", 0},
        {{"-e", "c = upperTriangle(m)", "-x", "c[2, 1]", "-x", "c[2, 3]"}, " 0\n 6\n", "", 0},
        {{"-e", "c = lowerTriangle(m, -1)", "-x", "frobeniusNorm(c)"}, " 4\n", "", 0},
        {{"-e", "c = upperTriangle(m, -1)", "-x", "frobeniusNorm(c - m)"}, " 0\n", "", 0},
        {{"-e", "c = appendRow(m, [7; 8; 9])", "-x", "rowCount(c)", "-x", "c[3, 2]"}, " 3\n 8\n", "", 0},
        {{"-e", "c = appendColumn(m, [0, 0])", "-x", "columnCount(c)", "-x", "c[2, 3]"}, " 4\n 6\n", "", 0},
        {{"-e", "c = replaceColumn(m, 2, [9; 9])", "-x", "c[1, 2] + c[2, 2]", "-x", "c[1, 3]"}, " 18\n 3\n", "", 0},
        {{"-e", "c = deleteRow(m, 1)", "-x", "rowCount(c)", "-x", "c[1, 1]"}, " 1\n 4\n", "", 0},
        {{"-e", "c = deleteColumn(m, 2.9)", "-x", "columnCount(c)", "-x", "c[2, 2]"}, " 2\n 6\n", "", 0},
        // a number spreads over every element of an array that has bounds
        {{"-e", "a3 = 7", "-x", "a3[2, 1, 2]", "-e", "c = x", "-x", "c[1]"}, " 7\n 2\n", "", 0},
        // a table value is a number, the table alone an array of its values
        {{"-e", "tabulate(tt, tx + 2*ty^2, tx = 1..2, 2, ty = 1..2, 2); c = tt[2, 1] * sq", "-x", "c[1, 1]",
          "-e", "c = tt(1.5, 1) + sq", "-x", "c[1, 1]", "-e", "c = tt", "-x", "det(c)", "-x", "det(tt)"},
         " 8\n 5.5\n 6\n 6\n", "", 0},
        // a matrix written in a declaration
        {{"-x", "sq[2, 1]", "-x", "columnCount(m)"}, " 1\n 3\n", "", 0},
    });
}

TEST(KvrunMatrices, Algebra)
{
    Check({
        {{"-e", "c = 5 - [1, 2, 3]", "-x", "c[1, 1]", "-x", "c[1, 3]"}, " 4\n 2\n", "", 0},
        {{"-e", "c = elementQuotient(6, [1, 2, 3])", "-x", "c[1, 2]", "-x", "c[1, 3]"}, " 3\n 2\n", "", 0},
        {{"-e", "c = elementProduct(m, m)", "-x", "c[2, 3]"}, " 36\n", "", 0},
        {{"-e", "c = [1, 2, 3] * [4; 5; 6]", "-x", "rowCount(c) + columnCount(c)", "-x", "c[1, 1]"}, " 2\n 32\n", "", 0},
        {{"-e", "c = [4; 5; 6] * [1, 2, 3]", "-x", "rowCount(c)", "-x", "c[3, 2]"}, " 3\n 12\n", "", 0},
        {{"-e", "c = m * 2 - m / 2 + x * m", "-x", "c[2, 1]"}, " 14\n", "", 0},
        {{"-e", "c = 1 / [2, 4]", "-x", "c[1, 2]", "-e", "c = -m", "-x", "c[1, 3]"}, " 0.25\n-3\n", "", 0},
        {{"-e", "c = transpose(m)", "-x", "rowCount(c)", "-x", "c[3, 2]"}, " 3\n 6\n", "", 0},
        {{"-e", "c = (sq + sq) * (sq - identity(2))", "-x", "c[1, 1]"}, " 6\n", "", 0},
        // the element functions; the cosine, tangent and cotangent are their own
        {{"-e", "c = cos([0])", "-x", "c[1, 1]", "-e", "c = sin([0])", "-x", "c[1, 1]"}, " 1\n 0\n", "", 0},
        {{"-e", "c = tg([1]) - tan([1])", "-x", "c[1, 1]", "-e", "c = ctg([1]) * tg([1])", "-x", "c[1, 1]"}, " 0\n 1\n", "", 0},
        {{"-e", "c = round([2.5, 3.5]) + floor([-1.5, 0]) * 10", "-x", "c[1, 1]", "-x", "c[1, 2]"}, "-18\n 4\n", "", 0},
        {{"-e", "c = frac([-1.25]) + ceil([-0.5]) + trunc([-2.7]) + abs([-3])", "-x", "c[1, 1]"}, " 0.75\n", "", 0},
        // numbers inside a matrix expression stay numbers
        {{"-e", "c = sin(pi / 2) * m + abs(-1)", "-x", "c[1, 1]"}, " 2\n", "", 0},
        // powers: 1 unchanged, 6 (digits 110), 0 the identity, -1 the inverse
        {{"-e", "c = sq ^ 1", "-x", "c[2, 1]", "-e", "c = sq ^ 6", "-x", "c[1, 1]", "-e", "c = sq ^ 0", "-x", "c[1, 1] + c[1, 2]",
          "-e", "c = sq ^ -1 * 5", "-x", "c[1, 1]"},
         " 1\n 625\n 1\n 3\n", "", 0},
        // exp of diag(1, 2) and of a zero matrix
        {{"-e", "c = exp([1, 0; 0, 2])", "-x", "c[1, 2]",
          "-e", "c = exp(zeros(3))", "-x", "frobeniusNorm(c - identity(3))"},
         " 0\n 0\n", "", 0},
        // the determinant of an array is its absolute value, as of a table
        {{"-x", "det(flip)", "-x", "det(sq)", "-x", "trace(m)", "-x", "trace(sq * sq)"}, " 1\n 5\n 6\n 15\n", "", 0},
        // matrixNorm(X, p): 1 and infinity the column and row sums, any other p the largest singular value
        {{"-x", "matrixNorm([1, 0; 0, 2], 2)", "-x", "matrixNorm(m, 1)", "-x", "matrixNorm(m, infinity)",
          "-x", "frobeniusNorm([3, 4])", "-x", "matrixNorm([1, 0; 0, -2], 3)", "-x", "matrixNorm([3, 4], 0.5)"},
         " 2\n 9\n 15\n 5\n 2\n 5\n", "", 0},
        // svd of a 2 x 3 array: s is 2 x 3 with the singular values on its diagonal
        {{"-e", "svd(m) to c, d, v1", "-x", "rowCount(d) * 10 + columnCount(d)", "-x", "d[1, 2] + d[2, 1] + d[1, 3] + d[2, 3]",
          "-x", "rowCount(c) * 10 + rowCount(v1)"},
         " 23\n 0\n 23\n", "", 0},
        // an overdetermined system has its least-squares solution, a tall
        // matrix its pseudo-inverse
        {{"-e", "d = [1; 1]; solve(d * c = two)", "-x", "c[1, 1]", "-x", "rowCount(c) * 10 + columnCount(c)"},
         " 2\n 11\n", "", 0},
        {{"-e", "d = [1; 2]; c = inverse(d)", "-x", "rowCount(c) * 10 + columnCount(c)", "-x", "c[1, 2] * 5"},
         " 12\n 2\n", "", 0},
    });
}

// A comparison is a condition, not a number: the runs above that end in one
// print nothing and end with an error; these check the conditions directly.
TEST(KvrunMatrices, ConditionsOnResults)
{
    Check({
        {{"-e", "c = sq / sq; if frobeniusNorm(c - identity(2)) < 1e-18 then raise('identity') _if"}, "",
         "error 152 at 78: identity\n", 1},
        {{"-e", "c = exp([1, 0; 0, 2]); if abs(c[2, 2] - exp(2)) / exp(2) < 1e-16 then raise('e^2') _if"}, "",
         "error 152 at 83: e^2\n", 1},
        {{"-e", "svd(m) to c, d, v1; if frobeniusNorm(c * d * transpose(v1) - m) < 1e-17 then raise('usv') _if"}, "",
         "error 152 at 90: usv\n", 1},
    });
}

TEST(KvrunMatrices, EachOperandIsEvaluatedOnce)
{
    Check({
        {{"-e", "c = [bump(1), 0; 5, 6]", "-x", "count", "-x", "c[1, 1]"}, " 1\n 1\n", "", 0},
        {{"-e", "c = [bump(1), bump(1)] * bump(10)", "-x", "count", "-x", "c[1, 2]"}, " 12\n 24\n", "", 0},
    });
}

TEST(KvrunMatrices, ErrorsWithTheirPositions)
{
    Check({
        {{"-e", "c = rowOf(m, 0)"}, "", "error 119 at 14: Invalid matrix size\n", 1},
        {{"-e", "c = rowOf(m, 3)"}, "", "error 119 at 14: Invalid matrix size\n", 1},
        {{"-e", "c = diagonal([1, 2, 3, 4; 5, 6, 7, 8], 4)"}, "", "error 119 at 40: Invalid matrix size\n", 1},
        {{"-e", "c = replaceRow(m, 1.5, [9, 9, 9])"}, "", "error 39 at 19: Invalid type of parameter\n", 1},
        {{"-e", "c = replaceRow([1; 2; 3], 5, [9])"}, "", "error 119 at 27: Invalid matrix size\n", 1},
        {{"-e", "c = deleteRow([1, 2], 1)"}, "", "error 119 at 23: Invalid matrix size\n", 1},
        {{"-e", "c = appendRow(m, [1, 2])"}, "", "error 119 at 19: Invalid matrix size\n", 1},
        {{"-e", "c = diagonalMatrix(m)"}, "", "error 96 at 20: Expected 1-dimensional array\n", 1},
        {{"-e", "c = elementProduct(m, transpose(m))"}, "", "error 119 at 33: Invalid matrix size\n", 1},
        {{"-e", "c = m * m"}, "", "error 119 at 9: Invalid matrix size\n", 1},
        {{"-e", "c = m + sq"}, "", "error 119 at 9: Invalid matrix size\n", 1},
        {{"-e", "c = exp(m)"}, "", "error 119 at 9: Invalid matrix size\n", 1},
        {{"-e", "c = m ^ 2"}, "", "error 95 at 5: Expected square matrix\n", 1},
        {{"-e", "c = sq ^ 1e30"}, "", "error 18 at 10: Parameter must be in [ -4.61168601842739E+18 .. 4.61168601842739E+18 ], but is equal to 1E+30\n", 1},
        {{"-e", "c = [1, 2; 3]"}, "", "error 1 at 14: Invalid symbol; expected rows of equal length\n", 1},
        {{"-e", "c = transpose(x)"}, "", "error 1 at 17: Invalid symbol; expected matrix\n", 1},
        {{"-e", "c = identity(0)"}, "", "error 18 at 14: Parameter must be in [ 1 .. 2.147483647E+9 ], but is equal to 0\n", 1},
        {{"-e", "c = zeros(20000, 20000)"}, "", "error 18 at 11: Parameter must be in [ 1 .. 2.68435456E+8 ], but is equal to 4E+8\n", 1},
        {{"-e", "c = holes * 2"}, "", "error 76 at 5: Undefined value\n", 1},
        {{"-e", "c = elementQuotient(m, zeros(2, 3))"}, "", "error 16 at 21: Dividing by zero\n", 1},
        {{"-e", "c = [1e4000] * [1e4000]"}, "", "error 89 at 6: Floating point overflow\n", 1},
        {{"-e", "c = [infinity] - [infinity]"}, "", "error 88 at 13: Invalid floating point operation\n", 1},
        {{"-x", "det(v1)"}, "", "error 108 at 5: Expected 2-dimensional array\n", 1},
        {{"-x", "det(m)"}, "", "error 95 at 5: Expected square matrix\n", 1},
        {{"-e", "svd(v1) to c, d, x"}, "", "error 1 at 19: Invalid symbol; expected \"::\", \".\", number array\n", 1},
        {{"-e", "fill; svd(v1) to c, d, c"}, "", "error 108 at 11: Expected 2-dimensional array\n", 1},
        {{"-e", "solve(a3 * c = sq)"}, "", "error 120 at 7: Expected 1- or 2-dimensional array\n", 1},
        {{"-e", "solve(sq * c = a3)"}, "", "error 120 at 16: Expected 1- or 2-dimensional array\n", 1},
        {{"-e", "solve(sq * c = ga)"}, "", "error 119 at 16: Invalid matrix size\n", 1},
        {{"-e", "d = [infinity, 1; 1, 1]; solve(d * c = sq)"}, "", "error 99 at 42: System of equations is not compatible\n", 1},
        // a singular value of exactly 0 (always one for fewer rows than
        // columns): no solution, and no inverse
        {{"-e", "d = [1, 1; 1, 1]; solve(d * c = two)"}, "", "error 99 at 36: System of equations is not compatible\n", 1},
        {{"-e", "d = [1, 0; 0, 0]; solve(d * c = sq)"}, "", "error 99 at 35: System of equations is not compatible\n", 1},
        {{"-e", "d = [5]; solve(minus11 * c = d)"}, "", "error 99 at 31: System of equations is not compatible\n", 1},
        {{"-e", "d = [1, 2]; c = inverse(d)"}, "", "error 16 at 25: Dividing by zero\n", 1},
        {{"-e", "d = [1, 2; 2, 4]; c = inverse(d)"}, "", "error 16 at 31: Dividing by zero\n", 1},
        {{"-e", "d = [1, 2; 2, 4]; c = sq / d"}, "", "error 16 at 23: Dividing by zero\n", 1},
        {{"-e", "d = [1, 2; 2, 4]; c = d ^ -2"}, "", "error 16 at 23: Dividing by zero\n", 1},
        // a decomposition that cannot be made is an error, not silence
        {{"-e", "d = [infinity, 1; 1, 1]; svd(d) to c, d, c"}, "", "error 88 at 30: Invalid floating point operation\n", 1},
    });
}

TEST(KvrunMatrices, LeastSquaresStatements)
{
    // hv = (1, 2, -1): x >= 0 keeps both columns of ga, drops the second of gneg.
    const std::string fill = "hv[1] = 1; hv[2] = 2; hv[3] = -1; h2[1] = 1; h2[2] = 0";
    Check({
                // the unconstrained solution (-1/3, 2/3) has a negative part
        {{"-e", fill + "; nnls(ga, hv) to v1", "-x", "v1[1]", "-x", "v1[2]"}, " 0\n 0.5\n", "", 0},
        // only the extents count, not the bounds
        {{"-e", "h0[0] = 1; h0[1] = 2; h0[2] = -1; nnls(ga, h0) to v1", "-x", "v1[2]"}, " 0.5\n", "", 0},
        {{"-e", fill + "; nnls(gneg, hv) to v1", "-x", "v1[1]", "-x", "v1[2]"}, " 0\n 0\n", "", 0},
        {{"-e", fill + "; nnls(identity2, p34) to v1", "-x", "v1[1]", "-x", "v1[2]"}, "", "error 76 at 73: Undefined value\n", 1},
        {{"-e", fill + "; fill; nnls(identity2, p34) to v1", "-x", "v1[1]", "-x", "v1[2]"}, " 3\n 4\n", "", 0},
        // h <= 0 everywhere: x = 0
        {{"-e", fill + "; hv[1] = -1; hv[2] = -2; ldp(ga, hv) to v1", "-x", "v1[1]", "-x", "v1[2]"}, " 0\n 0\n", "", 0},
        // min |x - (3, 4)| with x1 + x2 <= 1 written as -x1 - x2 >= -1
        {{"-e", fill + "; fill; h2 = Array[1..1] of Number; h2[1] = -1; lsi(identity2, p34, minus11, h2) to v1", "-x", "abs(round(v1[1] * 1e15))",
          "-x", "v1[2]"},
         " 0\n 1\n", "", 0},
        // contradictory constraints x >= 1 and -x >= 0: 162, with the zero solution stored
        {{"-e", fill + "; ldp(col, h2) to v1"}, "", "error 162 at 61: The set of inequalities is inconsistent\n", 1},
        {{"-e", fill + "; try ldp(col, h2) to v1 _try", "-x", "v1[1]"}, " 0\n", "", 0},
        {{"-e", fill + "; nnls(m, hv) to v1"}, "", "error 161 at 62: Dimension of arrays is not matched\n", 1},
        {{"-e", fill + "; fill; nnls(v1, hv) to v1"}, "", "error 108 at 68: Expected 2-dimensional array\n", 1},
        {{"-e", fill + "; nnls(ga, sq) to v1"}, "", "error 96 at 66: Expected 1-dimensional array\n", 1},
        {{"-e", fill + "; nnls(ga, hv) to sq"}, "", "error 96 at 73: Expected 1-dimensional array\n", 1},
        {{"-e", fill + "; lsi(ga, hv, m, hv) to v1"}, "", "error 161 at 69: Dimension of arrays is not matched\n", 1},
        {{"-e", fill + "; nnls(holes, h2) to v1"}, "", "error 76 at 62: Undefined value\n", 1},
    });
}

// The statements on named arrays check every shape before they read the
// values: arrays declared but never filled (holes, wide) still give the
// shape errors, and only operands of the right shapes give 76.
TEST(KvrunMatrices, ShapesAreCheckedBeforeMissingValues)
{
    Check({
        {{"-x", "det(wide)"}, "", "error 95 at 5: Expected square matrix\n", 1},
        {{"-x", "det(holes)"}, "", "error 76 at 5: Undefined value\n", 1},
        {{"-e", "solve(holes * c = v1)"}, "", "error 119 at 19: Invalid matrix size\n", 1},
        {{"-e", "solve(holes * c = h2)"}, "", "error 76 at 7: Undefined value\n", 1},
        {{"-e", "nnls(holes, hv) to v1"}, "", "error 161 at 6: Dimension of arrays is not matched\n", 1},
        {{"-e", "ldp(wide, hv) to v1"}, "", "error 161 at 5: Dimension of arrays is not matched\n", 1},
        {{"-e", "lsi(holes, h2, wide, h2) to v1"}, "", "error 161 at 5: Dimension of arrays is not matched\n", 1},
        {{"-e", "nnls(holes, h2) to sq"}, "", "error 96 at 20: Expected 1-dimensional array\n", 1},
    });
}

} // namespace
