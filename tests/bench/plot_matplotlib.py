#!/usr/bin/python3
"""Times matplotlib (Agg) on what tests/bench/plot_bench.cpp does: sin(x) at
10^5 points from 0 to 2 pi, computed with numpy and drawn as one line on a
new 1024 x 768 figure with its axes (antialiasing on, the default, and off).
Run: /usr/bin/python3 tests/bench/plot_matplotlib.py"""
import statistics
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

print("matplotlib", matplotlib.__version__, "numpy", np.__version__)
n = 100_000


def once(antialiased):
    start = time.perf_counter()
    x = np.linspace(0.0, 2.0 * np.pi, n)
    y = np.sin(x)
    fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
    ax = fig.add_subplot()
    ax.plot(x, y, linewidth=1, antialiased=antialiased)
    fig.canvas.draw()
    elapsed = time.perf_counter() - start
    plt.close(fig)
    return elapsed


for aa in (True, False):
    once(aa)
    times = [once(aa) for _ in range(10)]
    print("sin(x), 10^5 points, new 1024x768 figure drawn, antialiased=%s: median %.1f ms, best %.1f ms"
          % (aa, statistics.median(times) * 1e3, min(times) * 1e3))
