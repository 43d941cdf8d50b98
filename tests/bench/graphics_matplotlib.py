#!/usr/bin/python3
"""Times matplotlib (Agg, antialiasing off) on the drawings of graphics_bench:
a curve of 10^4 .. 10^6 points as a line and as square markers, and a
200 x 200 surface, on a 1024 x 768 picture. Only the drawing is timed (the
figure is built once, then drawn again and again).
Run: /usr/bin/python3 tests/bench/graphics_matplotlib.py"""
import timeit

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

print("matplotlib", matplotlib.__version__)


def best(fig, reps=3):
    return min(timeit.repeat(lambda: fig.canvas.draw(), number=1, repeat=reps))


for n in (10_000, 100_000, 1_000_000):
    i = np.arange(n)
    x = i / n
    y = np.sin(60 * i / n) * np.cos(7 * i / n)
    for marker in ("", "s"):
        fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
        ax = fig.add_axes([0.04, 0.04, 0.94, 0.94])
        ax.set_axis_off()
        if marker:
            ax.plot(x, y, linestyle="none", marker="s", markersize=4, antialiased=False)
        else:
            ax.plot(x, y, linewidth=1, antialiased=False)
        print("curve %-7s n = %7d: %.1f ms" % ("markers" if marker else "line", n, best(fig) * 1e3))
        plt.close(fig)

for n in (50, 100, 200):
    g = np.linspace(-3, 3, n, endpoint=False)
    X, Y = np.meshgrid(g, g)
    Z = np.exp(-(X * X + Y * Y) / 3) * np.cos(2 * X)
    fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
    ax = fig.add_subplot(projection="3d")
    ax.set_axis_off()
    ax.plot_surface(X, Y, Z, rstride=1, cstride=1, color="green", edgecolor="black", linewidth=0.5,
                    antialiased=False)
    print("surface n = %3d: %.1f ms" % (n, best(fig) * 1e3))
    plt.close(fig)
