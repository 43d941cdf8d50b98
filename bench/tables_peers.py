#!/usr/bin/python3
"""The peers of bench/tables.sh: numpy.fft.fft of 2^10, 2^14 and 2^18 real
points and scipy.interpolate.CubicSpline(bc_type='natural') of 100001 points,
built and evaluated at 100000 points. Prints the best of five timings."""
import timeit

import numpy as np
import scipy
from scipy.interpolate import CubicSpline


def best(f, number):
    return min(timeit.repeat(f, number=number, repeat=5)) / number


print("numpy %s scipy %s" % (np.__version__, scipy.__version__))
for k, reps in ((10, 2000), (14, 200), (18, 10)):
    n = 1 << k
    x = np.linspace(0.0, 1.0, n + 1)[:n]
    t = np.sin(7 * x) + 0.5 * np.cos(3 * x)
    print("numpy fft 2^%d  %.3g ms" % (k, 1e3 * best(lambda: np.fft.fft(t), reps)))
x = np.linspace(0.0, 100.0, 100001)
y = np.sin(x) + x ** 2 / 100
q = np.arange(1, 100001) * 0.000999
print("scipy spline build  %.3g ms" % (1e3 * best(lambda: CubicSpline(x, y, bc_type="natural"), 20)))
cs = CubicSpline(x, y, bc_type="natural")
print("scipy spline 1e5 values  %.3g ms" % (1e3 * best(lambda: cs(q), 20)))
