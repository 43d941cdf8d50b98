#!/usr/bin/python3
"""Reference results of the matrix statements and functions of the language,
for tests/e2e/matrices_test.cpp.

Writes data/matrices_ref.kv (the matrices and the reference results as
Kivrel declarations, the vectors filled by the command setup) and
matrices_ref.inc (one case per line: the statements to run after setup, an
expression whose value is the relative error against the reference, and the
largest error allowed).

The matrix exponential, inverse, solve, SVD, norms, determinant (its
absolute value) and powers
are computed with mpmath at 50 digits and checked against numpy and scipy
(double precision) here; the constrained least squares come from
scipy.optimize.nnls and scipy.optimize.lsq_linear. Run once with Debian's
/usr/bin/python3; the output is committed.
"""
import os
import mpmath as mp
import numpy as np
import scipy.linalg as sl
import scipy.optimize as so

mp.mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))
EPS = 2.0 ** -64
rng = np.random.default_rng(7071)


def ld(v):
    with mp.workprec(64):
        return +mp.mpf(v)


def num(v):
    v = mp.mpf(v)
    return "0" if v == 0 else mp.nstr(v, 25, min_fixed=-5, max_fixed=6)


def literal(m):
    return "[" + "; ".join(", ".join(num(m[i, j]) for j in range(m.cols)) for i in range(m.rows)) + "]"


def mpm(rows):
    return mp.matrix([[ld(v) for v in r] for r in rows])


def npm(m):
    return np.array([[float(m[i, j]) for j in range(m.cols)] for i in range(m.rows)])


def fro(m):
    return mp.sqrt(sum(m[i, j] ** 2 for i in range(m.rows) for j in range(m.cols)))


def cond(m):
    s = mp.svd_r(m, compute_uv=False)
    return s[0] / s[len(s) - 1]


decls = ["c = Array[1..1] of Number;", "u = Array[1..1] of Number;", "s = Array[1..1] of Number;",
         "v = Array[1..1] of Number;", "x = Array[1..1] of Number;"]
setup = []
cases = []


def declare(name, m):
    decls.append("%s = %s;" % (name, literal(m)))


def vector(name, values):
    decls.append("%s = Array[1..%d] of Number;" % (name, len(values)))
    setup.extend("%s[%d] = %s" % (name, i + 1, num(ld(v))) for i, v in enumerate(values))


def case(what, statements, expr, tol):
    cases.append('{"%s", "%s", "%s", %sL},' % (what, statements, expr, mp.nstr(mp.mpf(tol), 3, min_fixed=0, max_fixed=0)))


def matrix_case(what, statements, result, ref, tol):
    """statements leave their result in c; the error is ||c - ref|| / ||ref||."""
    name = "r%d" % len(cases)
    declare(name, ref)
    case(what, statements + "; c = c - " + name, "frobeniusNorm(c) / frobeniusNorm(%s)" % name, tol)


A = mpm([[4, -2, 1], [3, 6, -4], [2, 1, 8]])
B = mpm(rng.uniform(-1, 1, (4, 4)).tolist())
T = mpm([[1, 2, 0.5], [-1, 0.25, 3], [2, -2, 1], [0.5, 1.5, -1]])  # 4 x 3
W = mpm([[3, 1, -2], [1, 4, 0.5]])  # 2 x 3
R = mpm([[0, 1.25], [-1.25, 0]])
N = mpm([[0, 1, 2], [0, 0, 3], [0, 0, 0]])
declare("a", A)
declare("bb", B)
declare("t", T)
declare("w", W)
declare("rot", R)
declare("nil", N)

# exponential: the error bound of the kernel times its squarings
for name, m in (("a", A / 4), ("bb", B), ("rot", R), ("nil", N)):
    src = "a / 4" if name == "a" else name
    ref = mp.expm(m)
    assert np.allclose(sl.expm(npm(m)), npm(ref), rtol=1e-12, atol=1e-13)
    rs = max(sum(abs(m[i, j]) for j in range(m.cols)) for i in range(m.rows))
    squarings = max(1, int(mp.ceil(mp.log(rs, 2))) + 1)
    matrix_case("exp(%s)" % src, "c = exp(%s)" % src, "c", ref, 5e-17 * squarings)

# inverse and pseudo-inverse
for name, m in (("a", A), ("bb", B)):
    ref = m ** -1
    assert np.allclose(np.linalg.inv(npm(m)), npm(ref), rtol=1e-12)
    matrix_case("inverse(%s)" % name, "c = inverse(%s)" % name, "c", ref, 20 * cond(m) * EPS)
pinv = (T.T * T) ** -1 * T.T
assert np.allclose(np.linalg.pinv(npm(T)), npm(pinv), rtol=1e-12)
matrix_case("inverse(t) (pseudo-inverse)", "c = inverse(t)", "c", pinv, 20 * cond(T) * EPS)

# powers
matrix_case("a ^ 5", "c = a ^ 5", "c", A ** 5, 1e-17 * 7 * 3)
matrix_case("a ^ -2", "c = a ^ -2", "c", A ** -2, 40 * cond(A) * EPS)

# solve: square with one and two right-hand sides, overdetermined least squares
b1 = mpm([[1], [-2], [0.5]])
b2 = mpm([[1, 0], [-2, 1], [0.5, 3]])
bt = mpm([[1], [0], [-1], [2]])
declare("b1", b1)
declare("b2", b2)
declare("bt", bt)
for an, am, bn, bm in (("a", A, "b1", b1), ("a", A, "b2", b2), ("t", T, "bt", bt)):
    ref = am ** -1 * bm if am.rows == am.cols else (am.T * am) ** -1 * am.T * bm
    got = np.linalg.lstsq(npm(am), npm(bm), rcond=None)[0]
    assert np.allclose(got, npm(ref), rtol=1e-12)
    matrix_case("solve(%s * x = %s)" % (an, bn), "solve(%s * c = %s)" % (an, bn), "c", ref, 40 * cond(am) * EPS)

# SVD: the singular values, the reconstruction and the orthogonality of U and V
for name, m in (("a", A), ("t", T), ("w", W)):
    sv = mp.svd_r(m, compute_uv=False)
    assert np.allclose(np.linalg.svd(npm(m), compute_uv=False), [float(z) for z in sv], rtol=1e-13)
    k = min(m.rows, m.cols)
    ref = mp.matrix(k, 1)
    for i in range(k):
        ref[i, 0] = sv[i]
    matrix_case("singular values of %s" % name, "svd(%s) to u, s, v; c = diagonal(s)" % name, "c", ref, 50 * EPS)
    case("svd(%s): u s v^T = %s" % (name, name), "svd(%s) to u, s, v; c = u * s * transpose(v) - %s" % (name, name),
         "frobeniusNorm(c) / frobeniusNorm(%s)" % name, 100 * max(m.rows, m.cols) * EPS)
    case("svd(%s): u and v orthogonal" % name,
         "svd(%s) to u, s, v; c = transpose(u) * u - identity(%d); x = transpose(v) * v - identity(%d)" % (name, m.rows, m.cols),
         "frobeniusNorm(c) + frobeniusNorm(x)", 100 * max(m.rows, m.cols) * EPS)

# norms and determinants
for p, text in ((1, "matrixNorm(t, 1)"), (2, "matrixNorm(t, 2)"), ("inf", "matrixNorm(t, infinity)"), ("fro", "frobeniusNorm(t)")):
    if p == 1:
        ref = max(sum(abs(T[i, j]) for i in range(T.rows)) for j in range(T.cols))
    elif p == 2:
        ref = mp.svd_r(T, compute_uv=False)[0]
    elif p == "inf":
        ref = max(sum(abs(T[i, j]) for j in range(T.cols)) for i in range(T.rows))
    else:
        ref = fro(T)
    assert abs(np.linalg.norm(npm(T), {1: 1, 2: 2, "inf": np.inf, "fro": "fro"}[p]) - float(ref)) < 1e-13 * float(ref)
    case(text, "", "abs(%s - %s) / %s" % (text, num(ref), num(ref)), 50 * EPS)
for name, m in (("a", A), ("bb", B)):
    # det gives the absolute value of the determinant
    d = mp.det(m)
    assert abs(np.linalg.det(npm(m)) - float(d)) < 1e-12 * abs(float(d))
    d = abs(d)
    case("det(%s)" % name, "", "abs(det(%s) - %s) / %s" % (name, num(d), num(d)), 40 * cond(m) * EPS)

# constrained least squares against scipy
E = rng.uniform(-1, 1, (6, 3))
f = rng.uniform(-1, 1, 6)
Ep = E.copy()
Ep[:, 1] = -np.abs(Ep[:, 1])  # a column that the non-negative solution drops
fp = np.abs(f)
decls.append("e = %s;" % literal(mpm(Ep.tolist())))
vector("f", fp.tolist())
xn, _ = so.nnls(Ep, fp)
assert (xn >= 0).all() and (xn == 0).any()
declare("xnnls", mpm([[v] for v in xn]))
case("nnls(e, f) against scipy.optimize.nnls", "nnls(e, f) to x; c = x - xnnls", "frobeniusNorm(c) / frobeniusNorm(xnnls)", 1e-12)

# LSI with a general square G: G x >= h means y = G x >= h, so the problem is
# min |E G^-1 y - f| over y >= h, which lsq_linear solves; x = G^-1 y.
E2 = rng.uniform(-1, 1, (6, 3))
decls.append("e2 = %s;" % literal(mpm(E2.tolist())))
G = np.array([[1.0, 0.5, 0.0], [0.0, 1.0, -0.25], [0.5, 0.0, 1.0]])
h = np.array([0.2, -0.1, 0.3])
decls.append("g = %s;" % literal(mpm(G.tolist())))
vector("h", h.tolist())
Gi = np.linalg.inv(G)
res = so.lsq_linear(E2 @ Gi, fp, bounds=(h, np.inf), method="bvls", tol=1e-15, lsmr_tol=None)
xl = Gi @ res.x
assert (G @ xl >= h - 1e-12).all()
declare("xlsi", mpm([[v] for v in xl]))
case("lsi(e2, f, g, h) against scipy.optimize.lsq_linear", "lsi(e2, f, g, h) to x; c = x - xlsi",
     "frobeniusNorm(c) / frobeniusNorm(xlsi)", 1e-12)
# LDP: min |x| with G x >= h is min |G^-1 y| over y >= h.
res = so.lsq_linear(Gi, np.zeros(3), bounds=(h, np.inf), method="bvls", tol=1e-15, lsmr_tol=None)
xd = Gi @ res.x
declare("xldp", mpm([[v] for v in xd]))
case("ldp(g, h) against scipy.optimize.lsq_linear", "ldp(g, h) to x; c = x - xldp",
     "frobeniusNorm(c) / frobeniusNorm(xldp)", 1e-12)
# Bounds lb <= x <= ub as G = [I; -I], h = [lb; -ub].
lb, ub = np.array([-0.1, 0.0, -1.0]), np.array([0.1, 0.5, 1.0])
decls.append("gb = [1, 0, 0; 0, 1, 0; 0, 0, 1; -1, 0, 0; 0, -1, 0; 0, 0, -1];")
vector("hb", np.concatenate([lb, -ub]).tolist())
res = so.lsq_linear(E2, fp, bounds=(lb, ub), method="bvls", tol=1e-15, lsmr_tol=None)
declare("xbox", mpm([[v] for v in res.x]))
case("lsi(e2, f, gb, hb) as bounds against scipy.optimize.lsq_linear", "lsi(e2, f, gb, hb) to x; c = x - xbox",
     "frobeniusNorm(c) / frobeniusNorm(xbox)", 1e-12)

decls.append("setup: " + "; ".join(setup) + " _command")
with open(os.path.join(HERE, "data", "matrices_ref.kv"), "w") as fh:
    fh.write("// Generated by tests/e2e/gen_matrices_ref.py; do not edit.\n")
    fh.write("\n".join(decls) + "\n")
with open(os.path.join(HERE, "matrices_ref.inc"), "w") as fh:
    fh.write("// Generated by gen_matrices_ref.py; do not edit.\n")
    fh.write("// {what, statements after setup, relative error, largest error allowed}\n")
    fh.write("\n".join(cases) + "\n")
