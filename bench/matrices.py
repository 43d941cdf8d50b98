#!/usr/bin/python3
"""The peers of bench/matrices.kv: numpy's SVD of a 200 x 200 matrix (LAPACK,
U and V formed) and the product of two 400 x 400 matrices, in double
precision (BLAS) and in numpy's longdouble (the same 80-bit numbers as
Kivrel, without BLAS). Prints the median of five runs of each, in seconds."""
import statistics
import time

import numpy as np

rng = np.random.default_rng(1)


def median(f, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


a200 = rng.uniform(-1, 1, (200, 200))
a400, b400 = rng.uniform(-1, 1, (400, 400)), rng.uniform(-1, 1, (400, 400))
l400, m400 = a400.astype(np.longdouble), b400.astype(np.longdouble)
print("numpy %s" % np.__version__)
print("numpy svd 200x200 (float64)  %.4f s" % median(lambda: np.linalg.svd(a200, full_matrices=True)))
print("numpy product 400x400 (float64)  %.4f s" % median(lambda: a400 @ b400))
print("numpy product 400x400 (longdouble)  %.4f s" % median(lambda: l400 @ m400))
