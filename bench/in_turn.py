#!/usr/bin/python3
"""Two builds read in turn: the running frame of the home screen and the CPU
of the running window.

    in_turn.py [--window-only] BEFORE_BUILD AFTER_BUILD [ROUNDS]

Each BUILD is a build folder holding bench/bench_screen and
src/vyn-speed-test (a build folder of an older tree may hold the app at its
top). This machine's speed drifts from hour to hour by far more than from one
run to the next: the same binary's frame has read 3.6 ms at one hour and
5.9 ms at another. A figure read now compares only with another build read
in the same minutes, so the builds take turns, ROUNDS times (3 by default),
and the table gives each build's medians and after / before. With the tree
before the frame work as BEFORE_BUILD (36802d1), the figures read on it when
that work began (START below) carry over to the after build as those figures
times the ratio; that column means nothing for another before build.
The window's CPU needs root (see window_cpu.py); without it those rows are
left out. With --window-only the screen's frames are not read, so each
round's two windows run back to back, a minute apart rather than several,
and each round's after / before is given too: the drift between the two
readings of a round is then the smallest this machine allows.
"""
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW_CPU = os.path.join(HERE, "window_cpu.py")
FRAME_MS = 1000 / 60
# The starting figures the ratios carry over to: the share of a 60 Hz frame
# at pixel ratio 2 (median, p95) and at ratio 1 (median), and the share of a
# core the running window took on a slow link.
START = {"ratio 2 median": 0.30, "ratio 2 p95": 0.40, "ratio 1 median": 0.08, "window cpu": 0.21}
GOALS = {"ratio 2 p95": ("< 25 %", lambda share: share < 0.25),
         "ratio 1 median": ("<= 8 % (no regression)", lambda share: share <= 0.08),
         "window cpu": ("<= 10.5 %", lambda share: share <= 0.105)}


def app_of(build):
    for path in (os.path.join(build, "src", "vyn-speed-test"), os.path.join(build, "vyn-speed-test")):
        if os.path.exists(path):
            return path
    raise SystemExit("no vyn-speed-test in %s" % build)


def screen(build, scale):
    out = subprocess.run([os.path.join(build, "bench", "bench_screen")], check=True, capture_output=True, text=True,
                         timeout=300, env=dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR=str(scale)))
    r = json.loads(out.stdout.strip().splitlines()[-1])
    return r["cpu_median_ms"], r["cpu_p95_ms"]


def window(build):
    out = subprocess.run([WINDOW_CPU, app_of(build), "20"], check=True, capture_output=True, text=True,
                         timeout=300).stdout
    r = json.loads(out.strip().splitlines()[-1])
    return r.get("app_cpu_share")


def main():
    args = sys.argv[1:]
    window_only = "--window-only" in args
    args = [a for a in args if a != "--window-only"]
    if len(args) < 2:
        sys.stderr.write(__doc__)
        return 2
    builds = {"before": args[0], "after": args[1]}
    rounds = int(args[2]) if len(args) > 2 else 3
    readings = {name: {key: [] for key in START} for name in builds}
    with_window = os.geteuid() == 0
    if window_only and not with_window:
        sys.stderr.write("--window-only needs root\n")
        return 2
    for round_ in range(rounds):
        # Alternate which build goes first, so neither always follows the
        # other's warm-up.
        order = list(builds.items()) if round_ % 2 == 0 else list(reversed(builds.items()))
        for name, build in order:
            r = readings[name]
            if not window_only:
                median, p95 = screen(build, 2)
                r["ratio 2 median"].append(median / FRAME_MS)
                r["ratio 2 p95"].append(p95 / FRAME_MS)
                median, _ = screen(build, 1)
                r["ratio 1 median"].append(median / FRAME_MS)
            if with_window:
                share = window(build)
                if share is not None:
                    r["window cpu"].append(share)
            sys.stderr.write("round %d %s: %s\n" % (round_ + 1, name, ", ".join(
                "%s %.1f %%" % (key, 100 * values[-1]) for key, values in r.items() if values)))
    before, after = readings["before"]["window cpu"], readings["after"]["window cpu"]
    if before and len(before) == len(after):
        paired = [a / b for a, b in zip(after, before)]
        print("window cpu after / before by round: %s; median %.3f" % (
            ", ".join("%.3f" % r for r in paired), statistics.median(paired)))
    print("| | before (readings) | after (readings) | after / before | starting figure x ratio | goal | met |")
    print("|---|---|---|---|---|---|---|")
    for key, start in START.items():
        before, after = readings["before"][key], readings["after"][key]
        if not before or not after:
            continue
        b, a = statistics.median(before), statistics.median(after)
        ratio = a / b
        carried = start * ratio
        goal, met = GOALS.get(key, ("", None))
        print("| %s | %.1f %% (%s) | %.1f %% (%s) | %.2f | %.0f %% x %.2f = %.1f %% | %s | %s |" % (
            key, 100 * b, ", ".join("%.1f" % (100 * v) for v in before), 100 * a,
            ", ".join("%.1f" % (100 * v) for v in after), ratio, 100 * start, ratio, 100 * carried, goal,
            "" if met is None else ("yes" if met(carried) else "no")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
