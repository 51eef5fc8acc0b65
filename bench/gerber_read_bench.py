#!/usr/bin/env python3
"""Runs gerber_read_bench and prints, per generator style, the median time of
the project's RS-274X reader and of libgerbv on the same file and their
ratio (ours / gerbv), in wall-clock and in CPU time (on a loaded machine
the CPU time is the steadier of the two), with the load average before and
after the run.

    gerber_read_bench.py --build DIR [--repeat N] [--filter REGEX]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build folder holding bench/gerber_read_bench")
    ap.add_argument("--repeat", type=int, default=9, help="repetitions of each benchmark (median taken)")
    ap.add_argument("--filter", default="gerber/", help="benchmark filter (a regular expression)")
    args = ap.parse_args()

    exe = os.path.join(args.build, "bench", "gerber_read_bench")
    if not os.access(exe, os.X_OK):
        sys.exit(f"{exe} is not built (cmake --build --preset release --target gerber_read_bench)")
    load_before = os.getloadavg()
    run = subprocess.run(
        [exe, f"--benchmark_filter={args.filter}", f"--benchmark_repetitions={args.repeat}",
         "--benchmark_format=json", "--benchmark_min_time=0.2"],
        check=True, capture_output=True, text=True)
    load_after = os.getloadavg()
    report = json.loads(run.stdout)

    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        _, style, side = b["run_name"].split("/")
        times.setdefault(style, {}).setdefault(side, []).append((b["real_time"], b["cpu_time"]))

    print(f"load average before {load_before[0]:.1f}, after {load_after[0]:.1f}; "
          f"{args.repeat} runs each, median ms")
    print(f"{'style':8} {'ours':>9} {'gerbv':>9} {'ratio':>6} {'ours cpu':>9} {'gerbv cpu':>9} {'ratio':>6}")
    nan = [(float("nan"), float("nan"))]
    for style, sides in times.items():
        row = []
        for k in (0, 1):
            ours = statistics.median(t[k] for t in sides.get("ours", nan))
            gerbv = statistics.median(t[k] for t in sides.get("gerbv", nan))
            row += [ours, gerbv, ours / gerbv]
        print(f"{style:8} {row[0]:9.2f} {row[1]:9.2f} {row[2]:6.2f} {row[3]:9.2f} {row[4]:9.2f} {row[5]:6.2f}")


if __name__ == "__main__":
    main()
