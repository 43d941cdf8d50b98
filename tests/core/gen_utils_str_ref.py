#!/usr/bin/python3
"""Reference tables for utils_str_test.cpp.

Number texts: each value is an exact 80-bit real (64-bit significand), given
to C++ as a hexadecimal literal. Its 15-significant-digit scientific text is
computed from the exact binary value with Python's decimal module (round half
to even), the number text from that by the rules of the fixed and exponent
forms. Code pages: Python's own codecs.

Run:  /usr/bin/python3 tests/core/gen_utils_str_ref.py > tests/core/utils_str_ref.inc
"""
import random
import sys
from decimal import Decimal, Context, ROUND_HALF_EVEN

import mpmath

EMIN = -16382        # exponent of the smallest normal, value = f * 2^e, f in [1, 2)
MANT = 64


def to_ext(x):
    """Round an mpmath number to the nearest 80-bit real -> (sign, man, exp)."""
    with mpmath.workprec(MANT):
        y = mpmath.mpf(x)
    sign, man, exp, bc = y._mpf_
    if man == 0:
        return (sign, 0, 0)
    # y = man * 2^exp with bc bits; subnormals keep fewer bits.
    top = exp + bc - 1  # exponent of the leading bit
    if top < EMIN:
        # re-round to a multiple of 2^(EMIN - 63)
        q = EMIN - 63
        with mpmath.workprec(400):
            v = mpmath.mpf(x) / mpmath.mpf(2) ** q
            n = int(mpmath.nint(v))  # nearest, ties to even
        return (1 if mpmath.mpf(x) < 0 else 0, abs(n), q)
    return (sign, int(man), int(exp))


def hex_literal(sign, man, exp):
    if man == 0:
        return "-0.0L" if sign else "0.0L"
    return "%s0x%Xp%dL" % ("-" if sign else "", man, exp)


def exact_decimal(man, exp):
    if exp >= 0:
        return Decimal(man << exp)
    digits = tuple(int(c) for c in str(man * 5 ** (-exp)))
    return Decimal((0, digits, exp))


CTX15 = Context(prec=15, rounding=ROUND_HALF_EVEN, Emin=-999999, Emax=999999)


def scientific(sign, man, exp):
    """The 23-character text: sign position, d.dddddddddddddd, E, sign, 4 digits."""
    if man == 0:
        d, e = "0" * 15, 0
    else:
        r = CTX15.plus(exact_decimal(man, exp))
        t = r.as_tuple()
        d = "".join(str(k) for k in t.digits)
        d = (d + "0" * 15)[:15]
        e = r.adjusted()
    s = ("-" if (sign and man) else " ") + d[0] + "." + d[1:] + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)
    assert len(s) == 23
    return s


def fixed_form(s, e):
    sign, digits = s[0], s[1] + s[3:17]
    if e < 0:
        digits = "0" * (-e) + digits
        e = 0
    intpart, frac = digits[:e + 1], digits[e + 1:]
    frac = frac.rstrip("0")
    return sign + intpart + ("." + frac if frac else "")


def exponent_form(s, L):
    mant, ex = s[:17], s[18:]
    esign, edigits = ex[0], ex[1:].lstrip("0")
    tail = ("E" + esign + edigits) if edigits else ""
    # truncate the mantissa digits from the right
    while mant[-1] != "." and (len(mant) + len(tail) > L or mant[-1] == "0"):
        mant = mant[:-1]
    if mant[-1] == ".":
        mant = mant[:-1]
    return mant + tail


def format_number(L, s):
    e = int(s[-5:])
    if e < -3 or e > 5:
        return exponent_form(s, L)
    f = fixed_form(s, e)
    if len(f) > L:
        g = exponent_form(s, L)
        if len(g) < len(f):
            return g
    return f


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def number_cases():
    mp = mpmath.mp
    mp.prec = 300
    vals = []
    named = [
        "0.1", "0.2", "0.3", "0.7", "1.1", "2.675", "1e23", "5e-324", "0.5", "1", "10", "1e5", "1e6",
        "123456.5", "1234567", "0.001", "0.0001", "1.5e12", "1e-5", "-2.5e-7", "1.23456789012345e12",
        "100", "0.0125", "-0.001", "3.14159", "999999.9999999999", "9.999999999999995e5",
        "99999.99999999995", "99999.999999999949", "0.000999999999999999999", "0.00099999999999999949",
        "999999.5", "-123.456", "1e15", "1e16", "12345678901234567890", "1234567890123455",
        "1234567890123465", "1234567890123445", "-9.87654321098765e-100", "1e300", "1e-300",
        "1e4000", "-1e4000", "1e-4000", "6.02214076e23", "1.602176634e-19", "299792458",
        "0.000123456789012345678", "-0.0009999999999999995", "4.9999999999999995e-4",
    ]
    for t in named:
        vals.append(mpmath.mpf(t))
    vals += [mpmath.mpf(1) / 3, mpmath.mpf(2) / 3, -mpmath.mpf(1) / 3, mpmath.pi, mpmath.e,
             mpmath.sqrt(2), mpmath.mpf(2) ** 63, mpmath.mpf(2) ** 64, mpmath.mpf(2) ** -1074,
             (2 - mpmath.mpf(2) ** -63) * mpmath.mpf(2) ** 16383,       # largest
             mpmath.mpf(2) ** EMIN,                                      # smallest normal
             mpmath.mpf(2) ** (EMIN - 63),                               # smallest subnormal
             mpmath.mpf(12345) * mpmath.mpf(2) ** (EMIN - 63)]           # a subnormal
    rnd = random.Random(20240611)
    for _ in range(150):
        man = rnd.getrandbits(64) | (1 << 63)
        exp = rnd.randint(-80, 60) if rnd.random() < 0.6 else rnd.randint(-16000, 16000)
        sign = rnd.random() < 0.3
        v = mpmath.mpf(man) * mpmath.mpf(2) ** (exp - 63)
        vals.append(-v if sign else v)
    out = []
    seen = set()
    for v in vals:
        sign, man, exp = to_ext(v)
        key = (sign, man, exp)
        if key in seen:
            continue
        seen.add(key)
        s = scientific(sign, man, exp)
        out.append((hex_literal(sign, man, exp), s, format_number(30, s), format_number(12, s),
                    format_number(7, s)))
    return out


def codepage_cases():
    def high(codec):
        r = []
        for b in range(0x80, 0x100):
            try:
                r.append(ord(bytes([b]).decode(codec)))
            except UnicodeDecodeError:
                r.append(-1)
        return r

    def case_map(codec, fn):
        r = []
        for b in range(256):
            try:
                ch = bytes([b]).decode(codec)
            except UnicodeDecodeError:
                r.append(b)
                continue
            m = fn(ch)
            try:
                e = m.encode(codec)
                r.append(e[0] if len(e) == 1 else b)
            except UnicodeEncodeError:
                r.append(b)
        return r

    def convert(src, dst):
        r = []
        for b in range(256):
            try:
                ch = bytes([b]).decode(src)
            except UnicodeDecodeError:
                r.append(-1)  # undefined in the source
                continue
            try:
                r.append(ch.encode(dst)[0])
            except UnicodeEncodeError:
                r.append(ord("?"))
        return r

    return {
        "kRefCp1252": high("cp1252"), "kRefCp1251": high("cp1251"),
        "kRefCp850": high("cp850"), "kRefCp866": high("cp866"),
        "kRefLower1252": case_map("cp1252", str.lower), "kRefUpper1252": case_map("cp1252", str.upper),
        "kRefLower1251": case_map("cp1251", str.lower), "kRefUpper1251": case_map("cp1251", str.upper),
        "kRefAnsiToOem1252": convert("cp1252", "cp850"), "kRefOemToAnsi1252": convert("cp850", "cp1252"),
        "kRefAnsiToOem1251": convert("cp1251", "cp866"), "kRefOemToAnsi1251": convert("cp866", "cp1251"),
    }


def main():
    sys.set_int_max_str_digits(0)
    print("// Generated by tests/core/gen_utils_str_ref.py; do not edit.")
    print("// value, 15-digit scientific text, FormatNumber with 30, 12 and 7 characters")
    print("struct RefNumber { long double x; const char* sci; const char* l30; const char* l12; const char* l7; };")
    print("static const RefNumber kRefNumbers[] = {")
    for lit, s, a, b, c in number_cases():
        print("    {%s, %s, %s, %s, %s}," % (lit, cstr(s), cstr(a), cstr(b), cstr(c)))
    print("};")
    for name, table in codepage_cases().items():
        print("static const int %s[%d] = {" % (name, len(table)))
        for i in range(0, len(table), 16):
            print("    " + ", ".join(str(v) for v in table[i:i + 16]) + ",")
        print("};")


if __name__ == "__main__":
    main()
