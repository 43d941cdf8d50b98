#!/usr/bin/python3
"""Reference tables for the table processing tests (table_math_test.cpp).

Run once with Debian's interpreter (mpmath, numpy, scipy):
    /usr/bin/python3 tests/numerics/gen_table_math_ref.py > tests/numerics/table_math_ref.inc

FFT: the inputs are dyadic numbers from a 64-bit linear congruential
generator that the test repeats, so they are exact in both places. The exact
transforms come from a fixed-point FFT in Python integers (twiddles scaled by
2^160, correct far beyond 80 bits) and are checked against numpy.fft, which
works in double precision. Sizes up to 64 are written in full; larger ones as
chosen bins, the rms of all coefficients and a signed checksum over all bins.

Splines: the natural cubic spline's second derivatives solved exactly in
rationals, its values at chosen points from the cell cubics, checked against
scipy.interpolate.CubicSpline(bc_type='natural'); scipy's own values are
written too. The prefiltered B-spline is checked by the exact values of the
cubic whose samples it is given.

Least squares and averages: the line fit's a, b and the two sigmas after the
formulas of the table nodes (means, Sxy, Sxx, Syy; r = Sxy / sqrt(Sxx Syy),
c = sqrt(|Syy (1 - r^2)|), sigma_a = c / sqrt(Sxx), sigma_b = c / sqrt(n)) in
50-digit arithmetic; a and b are checked against numpy.polyfit.
"""
from fractions import Fraction

import mpmath as mp
import numpy as np
from scipy.interpolate import CubicSpline

mp.mp.dps = 50
DIGITS = 25
MASK64 = (1 << 64) - 1


def mpf(x):
    if isinstance(x, Fraction):
        return mp.mpf(x.numerator) / x.denominator
    return mp.mpf(x)


def fmt(x):
    x = mpf(x)
    if x == 0:
        return "0.0L"
    return mp.nstr(x, DIGITS, min_fixed=1, max_fixed=0) + "L"


def arr(name, values, kind="long double", per_line=3):
    vals = [fmt(v) for v in values] if kind == "long double" else [str(v) for v in values]
    lines = []
    for i in range(0, len(vals), per_line):
        lines.append("    " + ", ".join(vals[i:i + per_line]) + ",")
    return "static const %s %s[] = {\n%s\n};\n" % (kind, name, "\n".join(lines))


# ---------------------------------------------------------------- FFT

class Lcg:
    """The generator of the test: 24-bit dyadic values in [-1, 1)."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def bits(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & MASK64
        return self.state >> 40

    def value(self):
        """An integer m with the value m / 2^23."""
        return self.bits() - (1 << 23)


SHIFT = 160


def twiddles(n, sign):
    """exp(sign 2 pi i j / n) for j < n/2, scaled by 2^SHIFT."""
    with mp.workdps(80):
        out = []
        for j in range(n // 2):
            a = 2 * mp.pi * j / n
            out.append((int(mp.nint(mp.cos(a) * 2 ** SHIFT)), int(mp.nint(sign * mp.sin(a) * 2 ** SHIFT))))
        return out


def int_fft(re, im, sign):
    """Radix-2 FFT in integers: values scaled by 2^SHIFT throughout."""
    n = len(re)
    re = [r << SHIFT for r in re]
    im = [i << SHIFT for i in im]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j ^= bit
        if i < j:
            re[i], re[j] = re[j], re[i]
            im[i], im[j] = im[j], im[i]
    w = twiddles(n, sign)
    half_unit = 1 << (SHIFT - 1)
    length = 2
    while length <= n:
        half = length // 2
        stride = n // length
        for start in range(0, n, length):
            for k in range(half):
                c, s = w[k * stride]
                a, b = start + k, start + k + half
                tr = (re[b] * c - im[b] * s + half_unit) >> SHIFT
                ti = (re[b] * s + im[b] * c + half_unit) >> SHIFT
                re[b], im[b] = re[a] - tr, im[a] - ti
                re[a], im[a] = re[a] + tr, im[a] + ti
        length *= 2
    return re, im


def to_mpf(v, extra_shift):
    """An integer scaled by 2^(SHIFT + extra_shift) as a number."""
    return mp.mpf(v) / mp.mpf(2) ** (SHIFT + extra_shift)


def chosen_bins(n):
    if n <= 64:
        return list(range(n))
    g = Lcg(n * 7919)
    picks = {0, 1, 2, 3, n // 4, n // 2 - 1, n // 2, n // 2 + 1, n - 2, n - 1}
    while len(picks) < 16:
        picks.add(g.bits() % n)
    return sorted(picks)


def checksum_signs(n):
    g = Lcg(n * 104729)
    return [1 if g.bits() & 1 else -1 for _ in range(n)]


def fft_case(n):
    """Forward: T[0..n] from seed n (T[n] unused); Re, Im = (2/n) sum T cos, sin.
    Inverse: Re, Im from seed n + 1000003; T[m] = (1/2) Re sum (Re - i Im) e^(+)."""
    g = Lcg(n)
    t = [g.value() for _ in range(n + 1)]
    fr, fi = int_fft(t[:n], [0] * n, -1)
    # Re = 2 X.re / n, Im = -2 X.im / n; inputs carry 2^-23.
    scale = mp.mpf(2) / n
    fre = [to_mpf(v, 23) * scale for v in fr]
    fim = [-to_mpf(v, 23) * scale for v in fi]
    x = np.array([v / 2.0 ** 23 for v in t[:n]])
    npf = np.fft.fft(x) * (2.0 / n)
    rms = mp.sqrt(sum(a * a + b * b for a, b in zip(fre, fim)) / n)
    err = max(max(abs(float(fre[k]) - npf[k].real), abs(float(fim[k]) + npf[k].imag)) for k in range(n))
    assert err <= 1e-13 * max(float(rms), 1e-300) * max(1, np.log2(n)), (n, err)

    g = Lcg(n + 1000003)
    ire = [g.value() for _ in range(n)]
    iim = [g.value() for _ in range(n)]
    yr, _ = int_fft(ire, [-v for v in iim], +1)
    back = [to_mpf(v, 23) / 2 for v in yr]
    z = np.array([a / 2.0 ** 23 - 1j * b / 2.0 ** 23 for a, b in zip(ire, iim)])
    npb = np.fft.ifft(z).real * n / 2.0
    brms = mp.sqrt(sum(v * v for v in back) / n)
    err = max(abs(float(back[k]) - npb[k]) for k in range(n))
    assert err <= 1e-13 * float(brms) * max(1, np.log2(n)), (n, err)

    signs = checksum_signs(n)
    return {
        "bins": chosen_bins(n),
        "re": fre, "im": fim, "rms": rms,
        "sum_re": sum(s * v for s, v in zip(signs, fre)),
        "sum_im": sum(s * v for s, v in zip(signs, fim)),
        "back": back, "brms": brms,
        "sum_back": sum(s * v for s, v in zip(signs, back)),
    }


def emit_fft(out):
    out.append("struct TFftRef { int log2n; const int* bins; int nbins; const long double* re; const long double* im;\n"
               "    long double rms, sumRe, sumIm; const long double* back; long double backRms, sumBack; };\n")
    entries = []
    for k in range(1, 17):
        n = 1 << k
        c = fft_case(n)
        bins = c["bins"]
        out.append(arr("kFftBins%d" % k, bins, "int", 12))
        out.append(arr("kFftRe%d" % k, [c["re"][b] for b in bins]))
        out.append(arr("kFftIm%d" % k, [c["im"][b] for b in bins]))
        out.append(arr("kFftBack%d" % k, [c["back"][b] for b in bins]))
        entries.append("    {%d, kFftBins%d, %d, kFftRe%d, kFftIm%d, %s, %s, %s, kFftBack%d, %s, %s},"
                       % (k, k, len(bins), k, k, fmt(c["rms"]), fmt(c["sum_re"]), fmt(c["sum_im"]), k,
                          fmt(c["brms"]), fmt(c["sum_back"])))
    out.append("static const TFftRef kFftRef[] = {\n%s\n};\n" % "\n".join(entries))


# ---------------------------------------------------------------- splines

def natural_m(xs, ys):
    """Exact second derivatives of the natural cubic spline."""
    n = len(xs) - 1
    h = [xs[i + 1] - xs[i] for i in range(n)]
    # Rows 1..n-1 of the tridiagonal system, solved by Gaussian elimination.
    a = [Fraction(0)] * (n + 1)
    b = [Fraction(0)] * (n + 1)
    c = [Fraction(0)] * (n + 1)
    d = [Fraction(0)] * (n + 1)
    for i in range(1, n):
        a[i] = h[i - 1] / 6
        b[i] = (h[i - 1] + h[i]) / 3
        c[i] = h[i] / 6
        d[i] = (ys[i + 1] - ys[i]) / h[i] - (ys[i] - ys[i - 1]) / h[i - 1]
    for i in range(2, n):
        f = a[i] / b[i - 1]
        b[i] -= f * c[i - 1]
        d[i] -= f * d[i - 1]
    m = [Fraction(0)] * (n + 1)
    for i in range(n - 1, 0, -1):
        m[i] = (d[i] - c[i] * m[i + 1]) / b[i]
    return m


def spline_value(xs, ys, m, x):
    n = len(xs) - 1
    k = 0
    while k < n - 1 and x > xs[k + 1]:
        k += 1
    h = xs[k + 1] - xs[k]
    A, B = xs[k + 1] - x, x - xs[k]
    return (m[k] * A ** 3 + m[k + 1] * B ** 3 + A * (6 * ys[k] - h * h * m[k]) + B * (6 * ys[k + 1] - h * h * m[k + 1])) / (6 * h)


def emit_spline(out, name, xs, ys, queries):
    m = natural_m(xs, ys)
    exact = [spline_value(xs, ys, m, q) for q in queries]
    cs = CubicSpline([float(v) for v in xs], [float(v) for v in ys], bc_type="natural", extrapolate=True)
    sc = [float(v) for v in cs(np.array([float(q) for q in queries]))]
    scale = max(abs(float(v)) for v in ys)
    for e, s in zip(exact, sc):
        assert abs(float(e) - s) <= 1e-13 * scale, (name, float(e), s)
    # scipy's c[1] is the coefficient of (x - x_k)^2, half the second derivative.
    for k in range(len(xs) - 1):
        assert abs(2 * cs.c[1][k] - float(m[k])) <= 1e-12 * scale, (name, k)
    out.append(arr("k%sX" % name, xs))
    out.append(arr("k%sY" % name, ys))
    out.append(arr("k%sM" % name, m))
    out.append(arr("k%sQ" % name, queries))
    out.append(arr("k%sExact" % name, exact))
    out.append(arr("k%sScipy" % name, sc))


def emit_splines(out):
    xs = [Fraction(v) for v in ["0", "1/2", "5/4", "2", "11/4", "4", "9/2", "21/4", "13/2", "7", "33/4", "9"]]
    ys = [Fraction(v, 1024) for v in [0, 491, 972, 931, 389, -776, -1000, -879, 221, 671, 944, 422]]
    queries = [Fraction(v) for v in ["-1/2", "0", "1/8", "3/4", "1", "7/4", "5/2", "3", "31/8", "17/4",
                                     "5", "6", "27/4", "15/2", "8", "35/4", "9", "19/2"]]
    emit_spline(out, "Spline", xs, ys, queries)
    # A uniform grid on [-1, 2] with 9 points.
    ux = [Fraction(-1) + Fraction(3 * k, 8) for k in range(9)]
    uy = [Fraction(v, 256) for v in [300, -112, 45, 210, 256, 17, -90, -33, 128]]
    uq = [Fraction(v) for v in ["-5/4", "-1", "-3/4", "-1/3", "1/10", "1/2", "7/8", "5/4", "13/8", "2", "9/4"]]
    emit_spline(out, "Uniform", ux, uy, uq)


def emit_bspline(out):
    # p(x) = x^3/2 - x^2 + x/4 - 2 sampled on [-1, 3] with 9 points.
    def p(x):
        return x ** 3 / 2 - x ** 2 + x / 4 - 2
    xs = [Fraction(-1) + Fraction(k, 2) for k in range(9)]
    q = [Fraction(v) for v in ["-1", "-7/8", "-1/3", "0", "1/10", "1", "3/2", "7/4", "2", "5/2", "29/10", "3"]]
    out.append(arr("kCubicSamples", [p(x) for x in xs]))
    out.append(arr("kCubicQ", q))
    out.append(arr("kCubicExact", [p(x) for x in q]))


# ---------------------------------------------------------------- line fits

def line_fit(xs, ys):
    xs = [mpf(v) for v in xs]
    ys = [mpf(v) for v in ys]
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    a = sxy / sxx
    b = my - a * mx
    r = sxy / mp.sqrt(sxx * syy)
    c = mp.sqrt(abs(syy * (1 - r * r)))
    fa, fb = np.polyfit([float(x) for x in xs], [float(y) for y in ys], 1)
    assert abs(fa - float(a)) <= 1e-10 * (1 + abs(fa)) and abs(fb - float(b)) <= 1e-10 * (1 + abs(fb))
    return mx, my, a, b, c / mp.sqrt(sxx), c / mp.sqrt(n)


LSM_X = [Fraction(v, 16) for v in [0, 3, 5, 9, 12, 16, 17, 22, 26, 31]]
LSM_Y = [Fraction(v, 64) for v in [65, 71, 90, 97, 130, 138, 151, 177, 180, 214]]


def emit_lsm(out):
    out.append(arr("kLsmX", LSM_X))
    out.append(arr("kLsmY", LSM_Y))
    out.append("struct TLsmRef { const char* range; long double a, b, sa, sb; };\n")
    # The grid of both tables is 1..10 (indices and arguments alike).
    cases = [
        ("", range(10)),
        (", index = 3..8", range(2, 8)),
        (", 2.5..6", range(1, 6)),          # the points enclosing [2.5, 6]
        (", 6..2.5", range(1, 6)),          # the same in reverse
        (", window = 0.5..1.5, 1..3", [k for k in range(10) if Fraction(1, 2) <= LSM_X[k] <= Fraction(3, 2)
                                       and 1 <= LSM_Y[k] <= 3]),
    ]
    rows = []
    for text, sel in cases:
        sel = list(sel)
        _, _, a, b, sa, sb = line_fit([LSM_X[k] for k in sel], [LSM_Y[k] for k in sel])
        rows.append('    {"%s", %s, %s, %s, %s},' % (text, fmt(a), fmt(b), fmt(sa), fmt(sb)))
    out.append("static const TLsmRef kLsmRef[] = {\n%s\n};\n" % "\n".join(rows))


AVR_A = [Fraction(v, 8) for v in [0, 1, 3, 4, 6, 9, 10, 12, 15, 16, 18, 21]]
AVR_B = [Fraction(v, 32) for v in [5, 9, 4, 17, 21, 19, 30, 41, 37, 52, 50, 61]]


def emit_avr(out):
    out.append(arr("kAvrA", AVR_A))
    out.append(arr("kAvrB", AVR_B))
    # The grid of A and B: 12 points on [0, 11/4].
    out.append("struct TAvrRef { const char* range; int width, s, e; const long double* ma; const long double* mb;\n"
               "    const long double* slope; int windows; };\n")
    cases = [("", 3, 0, 11), ("", 11, 0, 11), (", index = 3..9", 4, 2, 8), (", 0.3..1.9", 3, 1, 8)]
    rows = []
    for i, (text, m, s, e) in enumerate(cases):
        ma, mb, sl = [], [], []
        for w in range(s, e - m + 2):
            mx, my, a, _, _, _ = line_fit(AVR_A[w:w + m], AVR_B[w:w + m])
            ma.append(mx)
            mb.append(my)
            sl.append(a)
        out.append(arr("kAvrMa%d" % i, ma))
        out.append(arr("kAvrMb%d" % i, mb))
        out.append(arr("kAvrSlope%d" % i, sl))
        rows.append('    {"%s", %d, %d, %d, kAvrMa%d, kAvrMb%d, kAvrSlope%d, %d},'
                    % (text, m, s, e, i, i, i, len(ma)))
    out.append("static const TAvrRef kAvrRef[] = {\n%s\n};\n" % "\n".join(rows))


def main():
    out = ["// Generated by tests/numerics/gen_table_math_ref.py; do not edit.\n"]
    emit_fft(out)
    emit_splines(out)
    emit_bspline(out)
    emit_lsm(out)
    emit_avr(out)
    print("".join(out), end="")


if __name__ == "__main__":
    main()
