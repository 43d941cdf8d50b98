#!/usr/bin/python3
"""Reference values of every special function of the language, for
tests/e2e/specfun_test.cpp (specfun_ref.inc): one line per call, with the
text of the call, its value from mpmath at 50 digits (25 written), and the
relative error allowed, which is the bound that the kernel's own test
states for that function and range (for J, Y, Ai and Bi past their turning
points that bound is relative to the envelope of the oscillation, as there).

The arguments are written in decimal; the value is computed for the 80-bit
number that the text reads as. Run once with Debian's /usr/bin/python3;
the output is committed.
"""
import os
import mpmath as mp

mp.mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))


def ld(v):
    with mp.workprec(64):
        return +mp.mpf(v)


rows = []


def add(text, value, tol):
    value = mp.mpf(value)
    rows.append('{"%s", "%s", %sL},' % (text, mp.nstr(value, 25, min_fixed=0, max_fixed=0),
                                          mp.nstr(mp.mpf(tol), 2, min_fixed=0, max_fixed=0)))


def args(*a):
    return ", ".join(a)


def scaled(tol, value, envelope, oscillating):
    """The kernel tests measure an oscillating function past its turning
    point against its envelope: the same bound relative to the value."""
    return tol * max(abs(value), envelope) / abs(value) if oscillating else tol


# Bessel J and Y (5e-18 for orders up to 50), I (5e-18)
for nu in ("0", "1", "2.5", "-1.5", "7", "20.5"):
    for x in ("0.5", "3.75", "10", "41", "42", "100.5"):
        n, xv = ld(nu), ld(x)
        j, y = mp.besselj(n, xv), mp.bessely(n, xv)
        env, osc = mp.sqrt(j * j + y * y), xv > abs(n) + mp.mpf("0.8")
        add("besselJ(%s)" % args(nu, x), j, scaled(5e-18, j, env, osc))
        add("besselY(%s)" % args(nu, x), y, scaled(5e-18, y, env, osc))
        add("besselI(%s)" % args(nu, x), mp.besseli(n, xv), 5e-18)
for nu, x in (("2", "-3"), ("3", "-3")):
    add("besselJ(%s)" % args(nu, x), mp.besselj(ld(nu), ld(x)), 5e-18)
# Airy (5e-17 on [-50, 50])
for x in ("-49.5", "-10", "-2.25", "-0.3", "0", "0.5", "1", "4", "20", "49.5"):
    xv = ld(x)
    ai, bi = mp.airyai(xv), mp.airybi(xv)
    env, osc = mp.sqrt(ai * ai + bi * bi), xv < -1
    add("airyAi(%s)" % x, ai, scaled(5e-17, ai, env, osc))
    add("airyBi(%s)" % x, bi, scaled(5e-17, bi, env, osc))
# error functions (erf 5e-19, erfc and erfcx 2e-18)
for x in ("-3.5", "-0.47", "0.1", "0.48", "1.25", "2", "4", "10", "26"):
    xv = ld(x)
    if x not in ("10", "26"):
        add("erf(%s)" % x, mp.erf(xv), 5e-19)
    add("erfc(%s)" % x, mp.erfc(xv), 2e-18)
    add("erfcx(%s)" % x, mp.exp(xv * xv) * mp.erfc(xv), 2e-18)
add("erfcx(100)", mp.exp(mp.mpf(100) ** 2) * mp.erfc(100), 2e-18)
# gamma and ln gamma (1e-18)
for x in ("0.001", "0.5", "1.5", "3.25", "10.5", "-0.5", "-2.75", "170.5", "1000.25"):
    add("gamma(%s)" % x, mp.gamma(ld(x)), 1e-18)
for x in ("0.001", "0.5", "1.5", "3.25", "10.5", "100", "1e6"):
    add("lnGamma(%s)" % x, mp.loggamma(ld(x)), 1e-18)
# incomplete gammas (2e-17)
for s, x in (("0.1", "25"), ("0.5", "20"), ("0.5", "0.3"), ("2.5", "1.5"), ("5", "3"), ("5", "12"),
             ("-0.5", "0.75"), ("-2.5", "3"), ("10", "10"), ("30", "29.5")):
    sv, xv = ld(s), ld(x)
    add("gammaUpper(%s)" % args(s, x), mp.gammainc(sv, xv, mp.inf), 2e-17)
    add("gammaLower(%s)" % args(s, x), mp.gammainc(sv, 0, xv), 2e-17)
# Jacobi functions (3e-18 for |u| <= 3, 3e-17 up to 40), complete integrals
# (K 5e-19, E 2e-18)
for u, m in (("0.3", "0.2"), ("1", "0.5"), ("-2.5", "0.9"), ("2", "0.99"), ("3", "0.1")):
    uv, mv = ld(u), ld(m)
    add("sn(%s)" % args(u, m), mp.ellipfun("sn", uv, m=mv), 3e-18)
    add("cn(%s)" % args(u, m), mp.ellipfun("cn", uv, m=mv), 3e-18)
    add("dn(%s)" % args(u, m), mp.ellipfun("dn", uv, m=mv), 3e-18)
add("sn(%s)" % args("25", "0.7"), mp.ellipfun("sn", ld("25"), m=ld("0.7")), 3e-17)
for m in ("0", "0.1", "0.5", "0.9", "0.999"):
    mv = ld(m)
    add("ellipticK(%s)" % m, mp.ellipk(mv), 5e-19)
    add("ellipticE(%s)" % m, mp.ellipe(mv), 2e-18)
for m in ("0.3", "0.6", "0.95"):
    mv = ld(m)
    p = ld(mp.sqrt(1 - mv * mv))  # the parameter as the node forms it in 80 bits
    add("ellipticKc(%s)" % m, mp.ellipk(p), 2e-18)
    add("ellipticEc(%s)" % m, mp.ellipe(p), 2e-18)
# hypergeometric series: 1e-18 (p + q + 3) times the cancellation
for a, b, x in (([], [], "0.5"), ([], [], "-5"), (["0.75"], [], "0.5"), (["1"], ["2"], "1"),
                (["0.5"], ["1.5"], "-2"), ([], ["3"], "-8"), (["1", "1"], ["2"], "0.5"),
                (["2", "3"], ["4"], "0.9"), (["1", "2", "3"], ["4", "5"], "0.5"), (["-3", "2"], ["1"], "0.7")):
    av, bv, xv = [ld(t) for t in a], [ld(t) for t in b], ld(x)
    v = mp.hyper(av, bv, xv)
    term, total = mp.mpf(1), mp.mpf(1)
    for n in range(4000):
        num, den = xv, mp.mpf(n + 1)
        for ai in av:
            num *= ai + n
        for bj in bv:
            den *= bj + n
        term = term * num / den
        total += abs(term)
        if term == 0 or abs(term) < mp.mpf("1e-40") * abs(v):
            break
    text = "hyper([%s], [%s], %s)" % (", ".join(a), ", ".join(b), x)
    add(text, v, 1e-18 * (len(a) + len(b) + 3) * max(1, total / abs(v)))

with open(os.path.join(HERE, "specfun_ref.inc"), "w") as fh:
    fh.write("// Generated by gen_specfun_ref.py (mpmath, 50 digits); do not edit.\n")
    fh.write("// {call, value, relative error allowed}\n")
    fh.write("\n".join(rows) + "\n")
