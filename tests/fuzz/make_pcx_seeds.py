#!/usr/bin/python3
"""Writes the seed corpus of pcx_fuzz into tests/fuzz/pcx_corpus/.

Run: /usr/bin/python3 tests/fuzz/make_pcx_seeds.py. The seeds are small PCX
files of the two kinds the reader converts (256 colours in one plane, 16
colours in four planes), files of other kinds, and a BMP.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pcx_corpus")


def rle(row):
    out = bytearray()
    i = 0
    while i < len(row):
        n = 1
        while i + n < len(row) and row[i + n] == row[i] and n < 63:
            n += 1
        if n == 1 and row[i] < 0xC0:
            out.append(row[i])
        else:
            out += bytes([0xC0 + n, row[i]])
        i += n
    return bytes(out)


def pcx(bits, planes, width, height, bpl, rows, palette=True):
    h = bytearray(128)
    h[0], h[1], h[2], h[3] = 10, 5, 1, bits
    struct.pack_into("<hhhh", h, 4, 0, 0, width - 1, height - 1)
    for i in range(16):
        h[16 + 3 * i:19 + 3 * i] = bytes([i * 16, 255 - i * 16, i * 8])
    h[65] = planes
    struct.pack_into("<h", h, 66, bpl)
    data = b"".join(rle(r) for r in rows)
    tail = b""
    if palette:
        tail = bytes([12]) + bytes((i * 7) & 0xFF for i in range(768))
    return bytes(h) + data + tail


def bmp24(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = bytes(row * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "256-small": pcx(8, 1, 5, 3, 6, [bytes([1, 2, 3, 4, 5, 0]), bytes([200] * 6), bytes([0xC5, 7, 7, 9, 9, 0])]),
        "256-runs": pcx(8, 1, 64, 4, 64, [bytes([i // 8 for i in range(64)])] * 4),
        "16-planes": pcx(1, 4, 16, 2, 2, [bytes([0x80, 0, 0xC0, 1, 0x40, 0, 0, 1]), bytes([0xFF] * 8)], False),
        "16-odd-width": pcx(1, 4, 13, 3, 2, [bytes([0xAA, 0x55] * 4)] * 3, False),
        "2-colours": pcx(1, 1, 8, 2, 2, [bytes([0xF0, 0]), bytes([0x0F, 0])], False),
        "24-bits": pcx(8, 3, 2, 1, 2, [bytes([1, 2, 3, 4, 5, 6])]),
        "truncated": pcx(8, 1, 40, 40, 40, [bytes(range(40))], True),
        "bmp": bmp24(3, 2),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
