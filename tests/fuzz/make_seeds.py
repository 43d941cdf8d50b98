#!/usr/bin/python3
"""Writes the seed corpus of appfile_fuzz into tests/fuzz/corpus/.

Run: /usr/bin/python3 tests/fuzz/make_seeds.py. The first byte of an input
chooses the fuzzer's mode (see appfile_fuzz.cpp): 0 takes the rest as the
file, 0x40 as a raw application stream.

The seeds "subprograms" and "subprograms-password" are not written here: they
are files that kvrun saved from programs with procedures, functions,
expression functions, procedural types and parameters of every kind.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "core"))
import gen_appfile_ref as ref  # noqa: E402


def i32(v):
    return struct.pack("<i", v)


def st(b):
    return i32(len(b)) + b


def main():
    out = os.path.join(HERE, "corpus")
    os.makedirs(out, exist_ok=True)
    main_mod = b"m" + st(b"main") + b"v" + st(b"x") + ref.ext80(2.5) + b"/"
    arr = b"a" + st(b"a") + i32(2) + i32(1) + i32(0) + i32(2) + i32(1) + i32(2) + b"".join(
        st(b"e%d" % i) for i in range(4))
    tab = (b"t" + st(b"t") + i32(2) + i32(0) + i32(0) + i32(0) + bytes(4)
           + b"".join(ref.ext80(v) for v in (0, 1, 0, 0, 1)) + bytes(6) + ref.ext80(3) + ref.ext80(4))
    lib = b"m" + st(b":lib") + b"s" + st(b"s") + st(b"hello") + arr + tab + b"/"
    stream = i32(1123) + main_mod + lib + b"/"
    pw = i32(1123) + b"p" + st(ref.digest(b"secret")) + lib + b"/"
    banner = ref.BANNER
    seeds = {
        "plain": b"\x00" + zlib.compress(stream, 9),
        "plain-old-version": b"\x00" + zlib.compress(i32(859) + lib + b"/", 9),
        "container": b"\x00" + banner + b"1123" + ref.scramble(zlib.compress(stream, 9), b"\x01\x02\x03\x04"),
        "two-chunks": b"\x00" + banner + zlib.compress(stream[:9], 9) + banner + ref.scramble(
            zlib.compress(stream[9:], 9), b"\x05\x06\x07\x08"),
        "password-import": b"\x03" + zlib.compress(pw, 9),
        "import-list": b"\x80" + zlib.compress(stream, 9),
        "raw-stream": b"\x40" + stream,
        "raw-password": b"\x43" + pw,
        "raw-in-container": b"\x60" + stream,
    }
    with open(os.path.join(HERE, "..", "core", "data", "sample.kvx"), "rb") as f:
        seeds["sample"] = b"\x00" + f.read()
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
