#!/usr/bin/python3
"""The first ten eigenvalues of the problems of bench/eigen.kv by a peer
method: second-order finite differences on a cell-centred grid of N points
(the self-adjoint form, p taken at the cell faces), infinite intervals cut
at |x| = L, and scipy.linalg.eigh_tridiagonal for the ten lowest
eigenvalues. Prints the best of five timings and the largest relative
difference from the references (absolute below 1)."""
import math
import time

import mpmath as mp
import numpy as np
from scipy.linalg import eigh_tridiagonal

N = 20000


def mathieu_dirichlet():
    a = np.zeros((80, 80))
    for i in range(80):
        a[i, i] = (i + 1) ** 2
        if i + 2 < 80:
            a[i, i + 2] = a[i + 2, i] = 1
    a[0, 0] = 0
    return np.sort(np.linalg.eigvalsh(a))[:10]


PROBLEMS = [
    # name, a, b, p, q, w, left (d: y = 0, n: p y' = 0), right, references
    ("dirichlet", 0, math.pi, lambda x: 1 + 0 * x, lambda x: 0 * x, lambda x: 1 + 0 * x, "d", "d",
     [(k + 1) ** 2 for k in range(10)]),
    ("neumann", 0, math.pi, lambda x: 1 + 0 * x, lambda x: 0 * x, lambda x: 1 + 0 * x, "n", "n",
     [k ** 2 for k in range(10)]),
    ("mixed", 0, math.pi, lambda x: 1 + 0 * x, lambda x: 0 * x, lambda x: 1 + 0 * x, "d", "n",
     [(k + 0.5) ** 2 for k in range(10)]),
    ("mathieu", 0, math.pi, lambda x: 1 + 0 * x, lambda x: 2 * np.cos(2 * x), lambda x: 1 + 0 * x, "d", "d",
     list(mathieu_dirichlet())),
    ("airy", 0, 30, lambda x: 1 + 0 * x, lambda x: x, lambda x: 1 + 0 * x, "d", "d",
     [float(-mp.airyaizero(k + 1)) for k in range(10)]),
    ("oscillator", -12, 12, lambda x: 1 + 0 * x, lambda x: x * x, lambda x: 1 + 0 * x, "d", "d",
     [2 * k + 1 for k in range(10)]),
    ("legendre", -1, 1, lambda x: 1 - x * x, lambda x: 0 * x, lambda x: 1 + 0 * x, "n", "n",
     [k * (k + 1) for k in range(10)]),
    ("bessel", 0, 1, lambda x: 1 + 0 * x, lambda x: -1 / (4 * x * x), lambda x: 1 + 0 * x, "n", "d",
     [float(mp.besseljzero(0, k + 1) ** 2) for k in range(10)]),
    ("weak", 0, 1, lambda x: np.sqrt(x), lambda x: 0 * x, lambda x: 1 / np.sqrt(x), "d", "d",
     [((k + 1) * math.pi / 2) ** 2 for k in range(10)]),
]


def solve(a, b, p, q, w, left, right):
    h = (b - a) / N
    x = a + (np.arange(N) + 0.5) * h
    faces = a + np.arange(N + 1) * h
    pf = p(faces)
    diag = (pf[:-1] + pf[1:]) / h ** 2 + q(x)
    off = -pf[1:-1] / h ** 2
    # The ghost cells: y_0 = -y_1 (y = 0 on the face) or y_0 = y_1 (p y' = 0).
    diag[0] += (pf[0] if left == "d" else -pf[0]) / h ** 2
    diag[-1] += (pf[-1] if right == "d" else -pf[-1]) / h ** 2
    s = 1 / np.sqrt(w(x))
    d = diag * s * s
    e = off * s[:-1] * s[1:]
    return eigh_tridiagonal(d, e, select="i", select_range=(0, 9), eigvals_only=True)


for name, a, b, p, q, w, left, right, ref in PROBLEMS:
    times = []
    for _ in range(5):
        start = time.perf_counter()
        ev = solve(a, b, p, q, w, left, right)
        times.append(time.perf_counter() - start)
    err = max(abs(ev[k] - ref[k]) / max(1, abs(ref[k])) for k in range(10))
    print("fd %-10s %8.1f ms  err %.1e" % (name, min(times) * 1000, err))
