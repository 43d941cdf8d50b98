#!/usr/bin/python3
"""Reference values of the table functions (tables_test.cpp).

Run once with Debian's interpreter:
    /usr/bin/python3 tests/library/gen_tables_ref.py > tests/library/tables_ref.inc

Roots, extrema and integrals of two tables with dyadic values, computed in
exact rational arithmetic after the rules of the table functions: linear
interpolation between grid points for roots and extrema (a root of T + c in
every cell whose ends enclose -c, a flat cell at its middle; local extrema as
runs entered by a strict fall or rise and left by the opposite, at the run's
middle), composite Simpson sums with trapezoids for a last odd cell and for
partial cells at the ends of a range. Cross-checks: the roots are checked
with numpy.interp, and the integrals of a table sampled from a cubic with
scipy.integrate.simpson.
"""
from fractions import Fraction as F

import mpmath as mp
import numpy as np
from scipy.integrate import simpson

mp.mp.dps = 40
DIGITS = 25


def fmt(x):
    x = mp.mpf(x.numerator) / x.denominator if isinstance(x, F) else mp.mpf(x)
    if x == 0:
        return "0.0L"
    return mp.nstr(x, DIGITS, min_fixed=1, max_fixed=0) + "L"


class Table:
    def __init__(self, x0, x1, ys, ix0=1):
        self.x0, self.x1, self.y, self.ix0 = F(x0), F(x1), [F(v) for v in ys], ix0
        self.n = len(ys)
        self.dx = (self.x1 - self.x0) / (self.n - 1)

    def index(self, x):
        return (x - self.x0) / (self.x1 - self.x0) * (self.n - 1) + self.ix0

    def arg(self, i):
        return self.x0 + (i - self.ix0) / F(self.n - 1) * (self.x1 - self.x0)

    def at(self, x):
        """Linear interpolation, the end cells extended."""
        u = (x - self.x0) / self.dx + 1
        k = min(max(int(u), 1), self.n - 1) if u >= 0 else 1
        return self.y[k - 1] + (u - k) * (self.y[k] - self.y[k - 1])

    def scan(self, lo=None, hi=None):
        lo = self.x0 if lo is None else F(lo)
        hi = self.x1 if hi is None else F(hi)
        fa, fb = self.index(lo), self.index(hi)
        rev = fb < fa
        if rev:
            fa, fb = fb, fa
        p1 = max(1, (fa.numerator // fa.denominator) - self.ix0 + 1)
        p2 = min(self.n, -((-fb.numerator) // fb.denominator) - self.ix0 + 1)
        return fa, fb, rev, p1, p2

    def roots(self, c=0, lo=None, hi=None):
        fa, fb, rev, p1, p2 = self.scan(lo, hi)
        level = -F(c)
        cells = range(p2 - 1, p1 - 1, -1) if rev else range(p1, p2)
        out = []
        for k in cells:
            a, b = self.y[k - 1], self.y[k]
            if (a <= level <= b) or (b <= level <= a):
                rho = self.ix0 + k - F(1, 2) if a == b else self.ix0 + k - (b - level) / (b - a)
                if fa <= rho <= fb:
                    out.append(self.arg(rho))
        return out

    def extrema(self, maxima, lo=None, hi=None):
        fa, fb, rev, p1, p2 = self.scan(lo, hi)
        y = self.y

        def beyond(a, b):
            return a < b if maxima else a > b
        found, entered, start = [], False, 0
        if not rev:
            for k in range(p1 + 1, p2 + 1):
                a, b = y[k - 2], y[k - 1]
                if entered:
                    if beyond(b, a):
                        found.append(F(start + k - 1, 2))
                        entered = False
                    elif beyond(a, b):
                        start = k
                else:
                    entered, start = beyond(a, b), k
        else:
            for k in range(p2 - 1, p1 - 1, -1):
                a, b = y[k], y[k - 1]
                if entered:
                    if beyond(b, a):
                        found.append(F(start + k + 1, 2))
                        entered = False
                    elif beyond(a, b):
                        start = k
                else:
                    entered, start = beyond(a, b), k
        return [self.arg(self.ix0 + p - 1) for p in found]

    def best(self, maxima, lo=None, hi=None):
        fa, fb, rev, p1, p2 = self.scan(lo, hi)

        def better(a, b):
            return a > b if maxima else a < b
        value, where = self.at(self.arg(fa)), fa
        for k in range(p1 + 1, p2):
            if better(self.y[k - 1], value):
                value, where = self.y[k - 1], F(self.ix0 + k - 1)
        end = self.at(self.arg(fb))
        if better(end, value):
            value, where = end, fb
        return value, self.arg(where)

    def simpson(self, i0, i1):
        if (i1 - i0) % 2:
            i1 -= 1
        if i1 <= i0:
            return F(0)
        y = self.y
        odd = sum(y[i - 1] for i in range(i0 + 1, i1, 2))
        even = sum(y[i - 1] for i in range(i0 + 2, i1, 2))
        return self.dx / 3 * (y[i0 - 1] + 4 * odd + 2 * even + y[i1 - 1])

    def integral(self, c=0):
        s = self.simpson(1, self.n)
        if self.n % 2 == 0:
            s += (self.y[-2] + self.y[-1]) / 2 * self.dx
        return s + F(c) * (self.x1 - self.x0)

    def integral_between(self, a, b, c=0):
        a, b, c = F(a), F(b), F(c)
        if b < a:
            return -self.integral_between(b, a, c)
        ia = int((a - self.x0) / self.dx) + 2
        ib = int((b - self.x0) / self.dx) + 1
        ya, yb = self.at(a), self.at(b)
        if ib < ia:
            return ((ya + yb) / 2 + c) * (b - a)
        y = self.y
        s = ((ya + y[ia - 1]) / 2 * (self.x0 + (ia - 1) * self.dx - a)
             + (yb + y[ib - 1]) / 2 * ((b - self.x0) - (ib - 1) * self.dx) + c * (b - a))
        if ib - ia > 1:
            s += self.simpson(ia, ib)
        if (ib - ia) % 2:
            s += (y[ib - 2] + y[ib - 1]) / 2 * self.dx
        return s


T = Table(-1, 2, [F(v, 4) for v in [3, 1, -2, -2, 1, 4, 2, 2, 5, 0, -3, 1, 2]])
# 12 points (an odd number of cells) from a cubic, on [0, 11/4].
U = Table(0, F(11, 4), [F(k, 4) ** 3 - 2 * F(k, 4) + 1 for k in range(12)])


def checks():
    # Roots: where the interpolant crosses the level, by numpy.interp.
    xs = [float(T.arg(T.ix0 + k)) for k in range(T.n)]
    for r in T.roots():
        assert abs(np.interp(float(r), xs, [float(v) for v in T.y])) < 1e-12
    # Simpson over the odd number of points of U less its last cell, and the
    # cubic's exact integral (Simpson is exact for cubics).
    ux = [k / 4 for k in range(12)]
    uy = [float(v) for v in U.y]
    s = simpson(uy[:11], x=ux[:11])
    assert abs(float(U.simpson(1, 11)) - s) < 1e-12
    exact = F(10, 4) ** 4 / 4 - F(10, 4) ** 2 + F(10, 4)
    assert U.simpson(1, 11) == exact


def main():
    checks()
    single = [
        ("tableRoot(t)", T.roots()[0]),
        ("tableRoot(t, number = 3)", T.roots()[2]),
        ("tableRoot(t, 2..-1)", T.roots(0, 2, -1)[0]),
        ("tableRoot(t - 0.5)", T.roots(F(-1, 2))[0]),
        ("tableRoot(t + 0.25, -0.9..1.6, number = 2)", T.roots(F(1, 4), F(-9, 10), F(8, 5))[1]),
        ("tableRoot(t + 0.25, 1.6..-0.9, number = 2)", T.roots(F(1, 4), F(8, 5), F(-9, 10))[1]),
        ("tableRootCount(t)", len(T.roots())),
        ("tableRootCount(t - 0.5)", len(T.roots(F(-1, 2)))),
        ("tableRootCount(t + 0.5, 0..2)", len(T.roots(F(1, 2), 0, 2))),
        ("tableMin(t)", T.best(False)[0]),
        ("tableMinAt(t)", T.best(False)[1]),
        ("tableMax(t)", T.best(True)[0]),
        ("tableMaxAt(t)", T.best(True)[1]),
        ("tableMax(t, -0.9..0.3)", T.best(True, F(-9, 10), F(3, 10))[0]),
        ("tableMaxAt(t, -0.9..0.3)", T.best(True, F(-9, 10), F(3, 10))[1]),
        ("tableMin(t, 1.1..-0.1)", T.best(False, F(11, 10), F(-1, 10))[0]),
        ("tableLocalMinCount(t)", len(T.extrema(False))),
        ("tableLocalMaxCount(t)", len(T.extrema(True))),
        ("tableLocalMinAt(t, number = 1)", T.extrema(False)[0]),
        ("tableLocalMinAt(t, number = 2)", T.extrema(False)[1]),
        ("tableLocalMin(t, number = 1)", T.at(T.extrema(False)[0])),
        ("tableLocalMaxAt(t, number = 2)", T.extrema(True)[1]),
        ("tableLocalMax(t, number = 2)", T.at(T.extrema(True)[1])),
        ("tableLocalMaxAt(t, 2..-1, number = 1)", T.extrema(True, 2, -1)[0]),
        ("tableLocalMinCount(t, 0.2..1.8)", len(T.extrema(False, F(1, 5), F(9, 5)))),
        ("tableIntegral(t)", T.integral()),
        ("tableIntegral(t + 1)", T.integral(1)),
        ("tableIntegral(t, -0.8..1.3)", T.integral_between(F(-4, 5), F(13, 10))),
        ("tableIntegral(t - 0.5, 1.3..-0.8)", T.integral_between(F(13, 10), F(-4, 5), F(-1, 2))),
        ("tableIntegral(t, 0.1..0.2)", T.integral_between(F(1, 10), F(1, 5))),
        ("tableIntegral(u)", U.integral()),
        ("tableIntegral(u - 2, 0.3..2.6)", U.integral_between(F(3, 10), F(13, 5), -2)),
    ]
    lists = [
        ("tableRoots(t)", T.roots()),
        ("tableRoots(t - 0.5, 2..-1)", T.roots(F(-1, 2), 2, -1)),
        ("tableLocalMins(t)", T.extrema(False)),
        ("tableLocalMinValues(t)", [T.at(x) for x in T.extrema(False)]),
        ("tableLocalMaxs(t, 2..-1)", T.extrema(True, 2, -1)),
        ("tableLocalMaxValues(t, -0.5..1.5)", [T.at(x) for x in T.extrema(True, F(-1, 2), F(3, 2))]),
    ]
    out = ["// Generated by tests/library/gen_tables_ref.py; do not edit.\n"]
    for name, tab in (("T", T), ("U", U)):
        out.append("static const long double kTable%s[] = {%s};\n" % (name, ", ".join(fmt(v) for v in tab.y)))
        out.append("static const long double kTable%sBounds[] = {%s, %s};\n" % (name, fmt(tab.x0), fmt(tab.x1)))
    out.append("struct TTableRef { const char* text; long double want; };\n")
    out.append("static const TTableRef kTableRef[] = {\n%s\n};\n"
               % "\n".join('    {"%s", %s},' % (t, fmt(F(v))) for t, v in single))
    out.append("struct TTableListRef { const char* text; int count; long double want[16]; };\n")
    out.append("static const TTableListRef kTableListRef[] = {\n%s\n};\n"
               % "\n".join('    {"%s", %d, {%s}},' % (t, len(v), ", ".join(fmt(x) for x in v)) for t, v in lists))
    print("".join(out), end="")


if __name__ == "__main__":
    main()
