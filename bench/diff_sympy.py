#!/usr/bin/python3
"""The peer of bench/diff.kv: SymPy differentiates the same 30-term
expression, lambdify turns the derivative into a Python function, and the
function is evaluated 100,000 times in a loop at the same points, once with
mpmath numbers of 64-bit significand (the precision of Kivrel's 80-bit
numbers) and once with numpy's 64-bit floats. Prints the sum of the values
and the time of each loop, and the time that differentiating and
lambdifying took."""
import sys
import time

import mpmath
import numpy
import sympy as sp

N = 100000
x = sp.Symbol("x")
F = (sp.sin(x) * sp.exp(-x / 3) + sp.log(1 + x**2) + sp.sqrt(x + 2) * sp.cos(2 * x) + x**3 / (1 + x)
     + sp.atan(x) * x + sp.tanh(x / 2) + sp.exp(sp.sin(x)) + 3 * x**4 - 2 * x**2 + 5 * x - 7 + sp.cos(x)**2
     + sp.sin(x**2) + x * sp.log(x + 3) + sp.sqrt(1 + x**2) / (2 + x) + sp.sinh(x / 4) + sp.cosh(x / 5)
     + 1 / (1 + x**2) + x**5 / 120 - x**3 / 6 + sp.exp(-x**2) + sp.log(x + 1) * sp.sin(x) + 2**x + x**x
     + sp.asin(x / 2) + sp.tan(x / 3))

t0 = time.perf_counter()
dF = sp.diff(F, x)
d_mp = sp.lambdify(x, dF, modules="mpmath")
d_np = sp.lambdify(x, dF, modules="numpy")
t1 = time.perf_counter()
print("sympy diff and lambdify %.3f s" % (t1 - t0))

mpmath.mp.prec = 64
t0 = time.perf_counter()
s = mpmath.mpf(0)
for k in range(1, N + 1):
    s += d_mp(mpmath.mpf(0.1) + mpmath.mpf(k) / N)
t1 = time.perf_counter()
print("mpmath (64-bit significand) loop %.3f s  sum %s" % (t1 - t0, mpmath.nstr(s, 15)))

t0 = time.perf_counter()
s = numpy.float64(0)
for k in range(1, N + 1):
    s += d_np(numpy.float64(0.1) + numpy.float64(k) / N)
t1 = time.perf_counter()
print("numpy float64 loop %.3f s  sum %.14e" % (t1 - t0, s))
sys.exit(0)
