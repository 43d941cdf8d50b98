#!/usr/bin/python3
"""Reference values for the string built-ins (strings_test.cpp).

Run once; the output is committed as strings_ref.inc:

    tests/library/gen_strings_ref.py > tests/library/strings_ref.inc

Memory images of integers, doubles and singles come from Python's struct,
the 80-bit extended image from numpy's long double (x86 extended on Linux),
the 6-byte real rounding from mpmath at 40 bits, the classic fixed and
scientific number texts from exact decimal arithmetic (decimal module) on
the exact value of each 80-bit number, and the OEM code pages from Python's
codecs (cp1252 <-> cp850, cp1251 <-> cp866), as the generator of the text
utilities (tests/core/gen_utils_str_ref.py) makes them.
"""
import decimal
import os
import struct
import sys

import mpmath
import numpy as np

D = decimal.Decimal
decimal.getcontext().prec = 20000

# Numbers as the program reads them: decimal texts rounded to 80 bits.
VALUES = ["0", "1", "-1", "1.5", "0.1", "-0.1", "255", "-128", "127", "65535", "-32768", "32767",
          "4294967295", "-2147483648", "2147483647", "3.14159", "1e-5", "123456.789", "1e300", "-2.5e-300",
          "3.4028235677973366e38", "3.5e38", "1.7e38", "2.9e-39", "2.8e-39", "1e-45", "0.3333333333333333333",
          "16777217", "9007199254740993", "1.00000000000001", "6.02214076e23"]


def ld(text):
    return np.longdouble(text)


def exact(x):
    """The exact value of a numpy long double as a (sign, mantissa, exponent) triple."""
    b = x.tobytes()[:10]
    mant = int.from_bytes(b[:8], "little")
    se = int.from_bytes(b[8:10], "little")
    sign = -1 if se >> 15 else 1
    e = se & 0x7FFF
    if e == 0:
        return sign, mant, -16382 - 63
    return sign, mant, e - 16383 - 63


def exact_decimal(x):
    s, m, e = exact(x)
    v = D(m) * (D(2) ** e)
    return -v if s < 0 else v


def hexfloat(v):
    """A C++ hexadecimal long double literal of a Python float (exact)."""
    if v == 0:
        return "0.0L" if str(v)[0] != "-" else "-0.0L"
    return float.hex(v) + "L"


def cstr(b):
    return '"' + "".join("\\x%02X" % c for c in b) + '"'


def byte_images():
    rows = []
    fmts = {1: "<B", 2: "<b", 3: "<H", 4: "<h", 5: "<I", 6: "<i"}
    ranges = {1: (0, 255), 2: (-128, 127), 3: (0, 65535), 4: (-32768, 32767), 5: (0, 4294967295),
              6: (-2147483647, 2147483647)}
    for text in VALUES:
        x = ld(text)
        for layout, fmt in fmts.items():
            lo, hi = ranges[layout]
            if not (lo <= x <= hi):
                continue
            r = int(np.rint(x))
            rows.append((text, layout, struct.pack(fmt, r)))
        rows.append((text, 7, x.tobytes()[:10]))
        rows.append((text, 8, struct.pack("<d", float(np.float64(x)))))
        with np.errstate(over="ignore"):
            rows.append((text, 9, struct.pack("<f", float(np.float32(x)))))
    return rows


def real48(x):
    """x through the 6-byte real: 40 significant bits, 2^-128 <= |v| < 2^127, else 0 or out of range."""
    s, m, e = exact(x)
    if m == 0:
        return 0.0
    with mpmath.workprec(40):
        v = +(mpmath.mpf(m) * mpmath.mpf(2) ** e)  # rounded to nearest, ties to even
    a = abs(v)
    if a >= mpmath.mpf(2) ** 127:
        return None
    if a < mpmath.mpf(2) ** -128:
        return 0.0
    return float(v) * s


def roundings():
    rows = []
    for text in VALUES:
        x = ld(text)
        with np.errstate(over="ignore"):
            single = float(np.float32(x))
            double = float(np.float64(x))
        rows.append((text, single, double, real48(x)))
    return rows


FIXED = [("3.14159", 8, 2), ("-1", 1, 0), ("0", 5, 3), ("2.5", 0, 0), ("3.5", 0, 0), ("0.5", 0, 0),
         ("0.05", 0, 1), ("0.051", 0, 1), ("0.049", 0, 1), ("-0.001", 0, 2), ("123456.789", 12, 2),
         ("0.1", 0, 25), ("1e17", 0, 3), ("9.9999999999999999999e17", 0, 0), ("1e35", 0, 2),
         ("6.02214076e23", 30, 4), ("0.3333333333333333333", 0, 20), ("1.005", 0, 2), ("-1.005", 8, 2),
         ("999.9995", 0, 3), ("1e-30", 0, 216)]

SCIENTIFIC = [("1.5", 23), ("1.5", 10), ("-1.5", 9), ("0", 12), ("123456.789", 14), ("1e300", 26), ("-2.5e-300", 30),
              ("0.1", 40), ("9.99999999999999999e-5", 15)]


def fixed_text(x, width, decimals):
    v = exact_decimal(x)
    q = v.quantize(D(1).scaleb(-decimals), rounding=decimal.ROUND_HALF_EVEN)
    digits = format(abs(q).scaleb(decimals).to_integral_value(), "f")
    if len(digits.lstrip("0")) > 18:
        # more than 18 significant digits: 18 rounded digits, then zeros
        a = abs(v)
        e10 = a.adjusted()
        r = a.quantize(D(1).scaleb(e10 - 17), rounding=decimal.ROUND_HALF_EVEN)
        digits = format(r.scaleb(decimals).to_integral_value(), "f")
    digits = digits.rjust(decimals + 1, "0")
    if decimals > 0:
        digits = digits[:-decimals] + "." + digits[-decimals:]
    if v < 0:
        digits = "-" + digits
    return digits.rjust(width)


def scientific_text(x, width):
    n = min(max(width - 8, 2), 18)
    v = exact_decimal(x)
    sign = "-" if v < 0 else " "
    a = abs(v)
    if a == 0:
        mant, e10 = "0" * n, 0
    else:
        e10 = a.adjusted()
        r = a.quantize(D(1).scaleb(e10 - n + 1), rounding=decimal.ROUND_HALF_EVEN)
        if r.adjusted() > e10:
            e10 += 1
            r = a.quantize(D(1).scaleb(e10 - n + 1), rounding=decimal.ROUND_HALF_EVEN)
        mant = format(r.scaleb(n - 1 - e10).to_integral_value(), "f")
    text = sign + mant[0] + "." + mant[1:] + "E" + ("-" if e10 < 0 else "+") + "%04d" % abs(e10)
    return text.rjust(width)


def oem_tables():
    """The code-page tables of the text utilities' generator, under this test's names."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core"))
    import gen_utils_str_ref
    tables = gen_utils_str_ref.codepage_cases()
    return [("kOemFrom1252", tables["kRefAnsiToOem1252"]), ("kAnsiFrom850", tables["kRefOemToAnsi1252"]),
            ("kOemFrom1251", tables["kRefAnsiToOem1251"]), ("kAnsiFrom866", tables["kRefOemToAnsi1251"])]


def main():
    out = sys.stdout
    out.write("// Generated by tests/library/gen_strings_ref.py; do not edit.\n")
    out.write("// value, layout, memory image\n")
    out.write("static const ByteImageRef kByteImages[] = {\n")
    for text, layout, b in byte_images():
        out.write("    {%sL, %d, std::string(%s, %d)},\n" % (text, layout, cstr(b), len(b)))
    out.write("};\n")
    out.write("// value, through single, through double, through the 6-byte real (in range)\n")
    out.write("static const RoundingRef kRoundings[] = {\n")
    for text, s, d, r in roundings():
        out.write("    {%sL, %s, %s, %s, %s},\n" % (text, hexfloat(s) if s != float("inf") else "kInf",
                                                  hexfloat(d) if d != float("inf") else "kInf",
                                                  "0.0L" if r is None else hexfloat(r),
                                                  "false" if r is None else "true"))
    out.write("};\n")
    out.write("// value, width, decimals, fixed text\n")
    out.write("static const FixedRef kFixedTexts[] = {\n")
    for text, w, d in FIXED:
        out.write('    {%sL, %d, %d, "%s"},\n' % (text, w, d, fixed_text(ld(text), w, d)))
    out.write("};\n")
    out.write("// value, width, scientific text\n")
    out.write("static const ScientificRef kScientificTexts[] = {\n")
    for text, w in SCIENTIFIC:
        out.write('    {%sL, %d, "%s"},\n' % (text, w, scientific_text(ld(text), w)))
    out.write("};\n")
    out.write("// code-page conversions of every byte (-1: undefined in the source code page)\n")
    for name, table in oem_tables():
        out.write("static const int %s[256] = {\n" % name)
        for i in range(0, 256, 16):
            out.write("    " + ", ".join(str(v) for v in table[i:i + 16]) + ",\n")
        out.write("};\n")


if __name__ == "__main__":
    main()
