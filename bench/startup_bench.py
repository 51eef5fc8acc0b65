#!/usr/bin/env python3
"""Start-up of the conversion road: the whole road-bench process on a 10 x 10
picture (start, load, road, Gerber write, exit) and potrace's whole process on
the same artwork, each run --runs times in turn; prints the medians of the
wall time and of the CPU time (user + system, from wait4) and the load
average before and after.

  startup_bench.py --build DIR [--runs 100] [--road-bench PATH ...]

Several --road-bench programs (a build before and after a change) run in
turn with potrace, so that all meet the same load; the turns take every
order of the programs in turn (road_bench.turn_orders), so that with a
multiple of n! runs every program runs equally often in every place and
after every other program.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road_bench import turn_orders, write_tiny_bmp  # noqa: E402


def write_tiny_pbm(path):
    """The artwork of write_tiny_bmp as a plain PBM (1 = black)."""
    with open(path, "w") as f:
        f.write("P1\n10 10\n")
        for y in range(10):
            f.write(" ".join("1" if 3 <= x < 7 and 3 <= y < 7 else "0" for x in range(10)) + "\n")


def run_once(argv, env):
    """Wall and CPU seconds of one run, its output thrown away."""
    devnull = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.monotonic()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=devnull)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", help="build folder holding bench/road-bench")
    ap.add_argument("--road-bench", nargs="+", default=[], help="road-bench programs (instead of --build)")
    ap.add_argument("--runs", type=int, default=100)
    args = ap.parse_args()
    roads = args.road_bench or [os.path.join(args.build or "", "bench", "road-bench")]
    potrace = shutil.which("potrace")
    if not all(os.access(road, os.X_OK) for road in roads) or potrace is None:
        sys.exit("needs road-bench (--build or --road-bench) and potrace")

    work = tempfile.mkdtemp(prefix="startup-bench-")
    # Each program's settings and registry go to a folder of its own in the
    # work folder: builds that store different settings would otherwise
    # read each other's files at every start.
    envs = {}
    for k, road in enumerate(roads):
        env = dict(os.environ)
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            env[var] = os.path.join(work, f"road{k + 1}", var.lower())
            os.makedirs(env[var], exist_ok=True)
        envs[road] = env
    envs["potrace"] = dict(os.environ)
    bmp, pbm = os.path.join(work, "tiny.bmp"), os.path.join(work, "tiny.pbm")
    write_tiny_bmp(bmp)
    write_tiny_pbm(pbm)
    commands = {road: [road, bmp, os.path.join(work, f"tiny{k + 1}.gbx")] for k, road in enumerate(roads)}
    commands["potrace"] = [potrace, "-b", "svg", pbm, "-o", os.path.join(work, "tiny.svg")]
    for road in roads:
        run_once(commands[road], envs[road])  # the first run writes the settings files
    times = {name: [] for name in commands}
    load_before = os.getloadavg()
    for order in turn_orders(list(commands), args.runs):
        for name in order:
            times[name].append(run_once(commands[name], envs[name]))
    load_after = os.getloadavg()
    shutil.rmtree(work, ignore_errors=True)

    print(f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after; {args.runs} runs each")
    for name, runs in times.items():
        wall = statistics.median(w for w, _ in runs) * 1000
        cpu = statistics.median(c for _, c in runs) * 1000
        fastest = min(w for w, _ in runs) * 1000
        print(f"{name}\n    median {wall:7.2f} ms wall, {cpu:7.2f} ms CPU; fastest {fastest:7.2f} ms wall")


if __name__ == "__main__":
    main()
