#!/usr/bin/python3
"""Times matplotlib (Agg, antialiasing off) on the graph of grapharea_bench:
10 curves of 10^5 points each on a 1024 x 768 picture with axes and a grid,
redrawn after the view limits change between two zoom windows, and the whole
graph drawn again with its limits taken from the data (only the
drawing is timed; the figure is built once).
Run: /usr/bin/python3 tests/bench/grapharea_matplotlib.py"""
import statistics
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

print("matplotlib", matplotlib.__version__)
n = 100_000
t = np.arange(n) / n
fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
ax = fig.add_axes([0.06, 0.05, 0.92, 0.92])
ax.grid(True, linestyle=":")
for k in range(10):
    ax.plot(t, np.sin(60 * t + k) * np.cos(7 * t) * (1 - 0.05 * k), linewidth=1, antialiased=False)
fig.canvas.draw()
times = []
for r in range(20):
    if r % 2:
        ax.set_xlim(0.30, 0.60)
        ax.set_ylim(-0.50, 0.50)
    else:
        ax.set_xlim(0.25, 0.65)
        ax.set_ylim(-0.55, 0.55)
    start = time.perf_counter()
    fig.canvas.draw()
    times.append(time.perf_counter() - start)
print("redraw after a zoom, 10 x 10^5 points: median %.1f ms, best %.1f ms"
      % (statistics.median(times) * 1e3, min(times) * 1e3))

# The whole graph again (as going back in the zoom history does), with the
# view limits recomputed from the data.
times = []
for r in range(10):
    ax.set_xlim(0.3, 0.6)
    fig.canvas.draw()
    start = time.perf_counter()
    ax.relim()
    ax.autoscale_view()
    fig.canvas.draw()
    times.append(time.perf_counter() - start)
print("redraw of the whole graph, 10 x 10^5 points: median %.1f ms, best %.1f ms"
      % (statistics.median(times) * 1e3, min(times) * 1e3))
