#!/usr/bin/python3
"""Times numpy.linalg.svd (double precision, LAPACK, U and V formed) on the
square sizes of svd_bench.cpp, for comparison with the 80-bit decomposition.
Run: /usr/bin/python3 tests/bench/svd_numpy.py"""
import timeit

import numpy as np

rng = np.random.default_rng(12345)
print("numpy", np.__version__)
for n in (50, 100, 200, 400):
    a = rng.uniform(-1, 1, (n, n))
    reps = max(5, int(2000 / n))
    best = min(timeit.repeat(lambda: np.linalg.svd(a, full_matrices=True), number=reps, repeat=5)) / reps
    print("n = %3d: %.3f ms" % (n, best * 1e3))
