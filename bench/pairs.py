#!/usr/bin/python3
"""Whole-process wall times of Kivrel and its peers, side by side in one run.

Each case is a list of commands (Kivrel first, then its peers). The commands
of a case run one after the other, in an order that turns every round, so
that the load of a shared machine falls on all of them alike; the table
gives each command's median over the rounds and its ratio to Kivrel's.

    bench/pairs.py [--rounds N] [--only NAME ...]

KVRUN names the kvrun to time (default: build/bin/kvrun of this checkout);
KVRUN_BEFORE, if set, an earlier kvrun timed beside it ("before").
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KVRUN = os.environ.get("KVRUN", os.path.join(HERE, "..", "build", "bin", "kvrun"))
# KVRUN_BEFORE: another kvrun (an earlier build) timed beside it, if given.
BEFORE = os.environ.get("KVRUN_BEFORE")


def spawn_time(argv):
    """Wall time of one run of argv (its output discarded), in seconds."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                            (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return elapsed


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def cases(tmp):
    """(name, [(label, argv), ...]) with Kivrel's command first."""
    b = lambda f: os.path.join(HERE, f)
    lua = shutil.which("lua5.4")
    octave = shutil.which("octave-cli")
    py = "/usr/bin/python3"
    out = []

    def case(name, kivrel, peers):
        out.append((name, [("kivrel", kivrel)] + [p for p in peers if p[1]]))

    before = lambda *args: [("before", BEFORE and [BEFORE] + list(args))]
    case("loop", [KVRUN, "-d", b("loop.kv"), "-e", "loop"],
         before("-d", b("loop.kv"), "-e", "loop") +
         [("lua5.4", lua and [lua, b("loop.lua")]), ("python3", [py, b("loop.py")])])
    case("fib(25)", [KVRUN, "-d", b("fib.kv"), "-x", "fib(25)"],
         before("-d", b("fib.kv"), "-x", "fib(25)") +
         [("lua5.4", lua and [lua, b("fib.lua")]), ("python3", [py, b("fib.py")])])
    case("calls", [KVRUN, "-d", b("calls.kv"), "-e", "loop"],
         before("-d", b("calls.kv"), "-e", "loop") +
         [("lua5.4", lua and [lua, b("calls.lua")]), ("python3", [py, b("calls.py")])])
    case("start-up", [KVRUN, "-e", ""],
         before("-e", "") +
         [("lua5.4", lua and [lua, "-e", ""]), ("python3", [py, "-S", "-c", ""])])
    case("append", [KVRUN, "-d", b("append.kv"), "-e", "run"],
         [("python3", [py, b("append.py")])])
    # Declarations: n number variables declared in one text, and a text of
    # one enumeration type with n items.
    for n in (20000, 40000, 80000):
        decl = write(tmp, "decl%d.kv" % n, "".join("v%d = %d;\n" % (i, i) for i in range(n)))
        case("%d declarations" % n, [KVRUN, "-d", decl], [])
    for n in (20000, 40000):
        items = ", ".join("e%d" % i for i in range(n))
        enum = write(tmp, "enum%d.kv" % n, "Big = Enum(%s);\n" % items)
        case("%d enumeration items" % n, [KVRUN, "-d", enum], [])
    if octave:
        for name, script in (("loop", "loop.m"), ("fib(25)", "fib.m"), ("calls", "calls.m")):
            out.append((name + " (octave)", [("octave", [octave, "--no-gui", "-q", b(script)])]))
        out.append(("start-up (octave)", [("octave", [octave, "--no-gui", "-q", "--eval", "1"])]))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=11)
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        for name, cmds in cases(tmp):
            if args.only and name not in args.only:
                continue
            rounds = 3 if name.endswith("(octave)") else args.rounds
            times = [[] for _ in cmds]
            for r in range(rounds):
                order = list(range(len(cmds)))
                k = r % len(order)
                order = order[k:] + order[:k]
                for i in order:
                    times[i].append(spawn_time(cmds[i][1]))
            medians = [statistics.median(t) for t in times]
            cells = []
            for (label, _), m in zip(cmds, medians):
                cell = "%s %.4f s" % (label, m)
                if label != "kivrel" and cmds[0][0] == "kivrel" and label != "before":
                    cell += " (kivrel %.2fx)" % (medians[0] / m)
                cells.append(cell)
            print("%-24s %s" % (name, "   ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
