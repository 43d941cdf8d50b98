#!/usr/bin/python3
"""Kivrel's singular value decomposition (80-bit, build/bench/svd_bench)
against numpy.linalg.svd (double precision, LAPACK) on random n x n
matrices with U and V formed, side by side in one run: in every round each
size is timed once by the Kivrel benchmark and once by numpy, one after the
other, and the table keeps the fastest round of each (the machine may be
shared). Prints the table of the README and the growth from 200 to 400.
Further benchmark programs (say, one built from an older version) get
columns of their own, timed in the same rounds.

Run from the repository root after building:
    /usr/bin/python3 tests/bench/svd_compare.py [rounds [svd_bench ...]]"""
import json
import subprocess
import sys
import time

import numpy as np

SIZES = (50, 100, 200, 400)
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
benches = sys.argv[2:] or ["build/bench/svd_bench"]


def kivrel_ms(bench, n):
    """Mean time of one decomposition over the benchmark's own iterations."""
    out = subprocess.run([bench, "--benchmark_filter=^BM_SvdFull/%d$" % n, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


def numpy_ms(a):
    """Mean time of one decomposition over at least half a second, as the
    benchmark library measures."""
    count, start = 0, time.perf_counter()
    while True:
        np.linalg.svd(a, full_matrices=True)
        count += 1
        elapsed = time.perf_counter() - start
        if elapsed >= 0.5 and count >= 1:
            return elapsed / count * 1e3


rng = np.random.default_rng(12345)
matrices = {n: rng.uniform(-1, 1, (n, n)) for n in SIZES}
best_k = [{n: float("inf") for n in SIZES} for _ in benches]
best_n = {n: float("inf") for n in SIZES}
for _ in range(rounds):
    for n in SIZES:
        for b, bench in enumerate(benches):
            best_k[b][n] = min(best_k[b][n], kivrel_ms(bench, n))
        best_n[n] = min(best_n[n], numpy_ms(matrices[n]))

print("numpy %s, %d rounds; Kivrel: %s" % (np.__version__, rounds, ", ".join(benches)))
print("| n × n | " + " | ".join("Kivrel (80-bit)" for _ in benches) + " | numpy (64-bit) | " +
      " | ".join("ratio" for _ in benches) + " |")
print("|---|" + "---|" * (2 * len(benches) + 1))
for n in SIZES:
    print("| %d | " % n + " | ".join("%.3g ms" % k[n] for k in best_k) + " | %.3g ms | " % best_n[n] +
          " | ".join("%.1f" % (k[n] / best_n[n]) for k in best_k) + " |")
print("growth from 200 to 400: " + ", ".join("Kivrel %.2f" % (k[400] / k[200]) for k in best_k) +
      ", numpy %.2f" % (best_n[400] / best_n[200]))
