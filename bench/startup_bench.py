#!/usr/bin/env python3
"""Start-up of the conversion road: the whole road-bench process on a 10 x 10
picture (start, load, road, Gerber write, exit) and potrace's whole process on
the same artwork, each run --runs times in turn; prints the medians of the
wall time and of the CPU time (user + system, from wait4) and the load
average before and after.

  startup_bench.py --build DIR [--runs 100] [--road-bench PATH ...]
                   [--floor PATH] [--phases] [--picture BMP PBM]

Several --road-bench programs (a build before and after a change) run in
turn with potrace, so that all meet the same load; the turns take every
order of the programs in turn (road_bench.turn_orders), so that with a
multiple of n! runs every program runs equally often in every place and
after every other program.

The floor, bench/startup-floor of the build (or --floor PATH), is an empty
main linked with road-bench's shared libraries; it runs in the same turns:
what any C++ program with those libraries costs on this machine.

With --phases each road-bench run reports its clock at main, after the
units' start, after the road and after the units' stop (ROAD_BENCH_PHASES),
and the medians of five parts of its whole process are printed: before
main (exec, dynamic loader, static set-up), the units' start, the road
(picture load, road, Gerber write), the units' stop (the settings and the
program's record written), and the exit after main.

--picture BMP PBM converts that picture (road-bench the BMP, potrace the
PBM of the same artwork) instead of the 10 x 10 one: the same split on a
real size, where the fixed parts meet the road's own time.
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


PHASE_NAMES = ("before main", "units' start", "road", "units' stop", "exit")


def run_once(argv, env, phases_file=None):
    """Wall and CPU seconds of one run, its output thrown away, and with
    phases_file (where the run's standard error goes) the five parts of
    PHASE_NAMES in seconds."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, phases_file or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)]
    start_ns = time.monotonic_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    end_ns = time.monotonic_ns()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    parts = None
    if phases_file:
        with open(phases_file) as f:
            words = next((line.split() for line in f if line.startswith("phases ")), None)
        if words is None:
            sys.exit(f"{argv[0]} printed no phases")
        clock = dict(zip(words[1::2], map(int, words[2::2])))
        marks = [start_ns, clock["main"], clock["started"], clock["road-done"], clock["stopped"], end_ns]
        parts = [(b - a) / 1e9 for a, b in zip(marks, marks[1:])]
    return (end_ns - start_ns) / 1e9, usage.ru_utime + usage.ru_stime, parts


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", help="build folder holding bench/road-bench")
    ap.add_argument("--road-bench", nargs="+", default=[], help="road-bench programs (instead of --build)")
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--floor", help="the empty program (default: bench/startup-floor of --build, when built)")
    ap.add_argument("--phases", action="store_true", help="split road-bench's process into its five parts")
    ap.add_argument("--picture", nargs=2, metavar=("BMP", "PBM"), help="a picture instead of the 10 x 10 one")
    args = ap.parse_args()
    roads = args.road_bench or [os.path.join(args.build or "", "bench", "road-bench")]
    potrace = shutil.which("potrace")
    if not all(os.access(road, os.X_OK) for road in roads) or potrace is None:
        sys.exit("needs road-bench (--build or --road-bench) and potrace")
    floor = args.floor
    if floor is None and args.build:
        floor = os.path.join(args.build, "bench", "startup-floor")
        floor = floor if os.access(floor, os.X_OK) else None
    if floor is not None and not os.access(floor, os.X_OK):
        sys.exit(f"{floor}: not a program")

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
        if args.phases:
            env["ROAD_BENCH_PHASES"] = "1"
    envs["potrace"] = dict(os.environ)
    if args.picture:
        bmp, pbm = (os.path.abspath(p) for p in args.picture)
    else:
        bmp, pbm = os.path.join(work, "tiny.bmp"), os.path.join(work, "tiny.pbm")
        write_tiny_bmp(bmp)
        write_tiny_pbm(pbm)
    commands = {road: [road, bmp, os.path.join(work, f"tiny{k + 1}.gbx")] for k, road in enumerate(roads)}
    commands["potrace"] = [potrace, "-b", "svg", pbm, "-o", os.path.join(work, "tiny.svg")]
    if floor is not None:
        commands[floor] = [floor]
        envs[floor] = dict(os.environ)
    phases_file = {road: os.path.join(work, f"phases{k + 1}.txt") if args.phases else None
                   for k, road in enumerate(roads)}
    for road in roads:
        run_once(commands[road], envs[road])  # the first run writes the settings files
    times = {name: [] for name in commands}
    load_before = os.getloadavg()
    for order in turn_orders(list(commands), args.runs):
        for name in order:
            times[name].append(run_once(commands[name], envs[name], phases_file.get(name)))
    load_after = os.getloadavg()
    shutil.rmtree(work, ignore_errors=True)

    print(f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after; {args.runs} runs each")
    for name, runs in times.items():
        wall = statistics.median(w for w, _, _ in runs) * 1000
        cpu = statistics.median(c for _, c, _ in runs) * 1000
        fastest = min(w for w, _, _ in runs) * 1000
        print(f"{name}\n    median {wall:7.2f} ms wall, {cpu:7.2f} ms CPU; fastest {fastest:7.2f} ms wall")
        if runs[0][2] is not None:
            medians = [statistics.median(p[2][i] for p in runs) * 1000 for i in range(len(PHASE_NAMES))]
            print("    " + ", ".join(f"{label} {ms:.2f}" for label, ms in zip(PHASE_NAMES, medians)) + " ms (medians)")


if __name__ == "__main__":
    main()
