#!/usr/bin/env python3
"""Road before and after: runs potrace and the road-bench of several builds
in turn on the same pictures and prints medians and ratios to potrace.

    bench/road_compare.py --builds OLD_BUILD NEW_BUILD [--sizes 2000 8000 20000]
                          [--artwork dense sparse] [--repeat N] [--work DIR]

For each size and artwork it writes, with the first build's road-picture,
the 8-bit grey BMP and the PBM of the artwork into the work folder. Each
repeat runs `potrace -b svg` on the PBM and every build's road-bench on the
BMP, one after the other, so that all programs of a repeat meet the same
load on a shared machine; the repeats take every order of the programs in
turn (road_bench.turn_orders: a program right after potrace ran up to 3 ms
slower at 2000²), so that with a multiple of n! repeats every program runs
equally often in every place and after every other program. It prints, per program, the median wall time
of the whole process and its median CPU time (user + system of all its
threads, from wait4), each with its ratio to potrace's, and the largest
peak resident set; the load average before and after; and whether the
builds wrote the same Gerber file apart from its G04 comment lines (the
golden-file check of a change that must not change the output).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road_bench import potrace_peak_mib, turn_orders  # noqa: E402


def run(cmd, env):
    """Wall seconds, CPU seconds and peak MiB of one run of cmd. The peak is
    road-bench's own VmHWM, which it prints; for potrace it is None here
    (see road_bench.potrace_peak_mib): potrace runs bare, as road-bench does,
    so that neither time holds the start of another program."""
    potrace = cmd[0] == "potrace"
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = proc.stdout.read()
    proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    peak = None if potrace else float(re.search(r"^peak ([\d.]+) MiB", out, re.M).group(1))
    return wall, usage.ru_utime + usage.ru_stime, peak


def without_comments(path):
    with open(path, "rb") as f:
        return [line for line in f if not line.startswith(b"G04")]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--builds", nargs="+", required=True, help="build folders holding bench/road-bench")
    ap.add_argument("--sizes", type=int, nargs="+", default=[2000, 8000, 20000])
    ap.add_argument("--artwork", nargs="+", choices=["dense", "sparse"], default=["dense", "sparse"])
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "road-compare"))
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    # road-bench starts the program's units, which keep settings in the
    # user's folders: those go to the work folder, not the home folder, a
    # folder for each build (builds that store different settings would
    # otherwise read each other's files at every start).
    envs = {"potrace": dict(os.environ)}
    for i in range(len(args.builds)):
        env = dict(os.environ)
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            env[var] = os.path.join(args.work, f"road{i + 1}", var.lower())
            os.makedirs(env[var], exist_ok=True)
        envs[f"road {i + 1}"] = env
    road_picture = os.path.join(args.builds[0], "bench", "road-picture")
    names = [f"road {i + 1}" for i in range(len(args.builds))]
    for name, build in zip(names, args.builds):
        print(f"{name}: {build}")

    for n in args.sizes:
        for art in args.artwork:
            bmp = os.path.join(args.work, f"pic{n}{art}_8.bmp")
            pbm = os.path.join(args.work, f"pic{n}{art}.pbm")
            subprocess.run([road_picture, str(n), "bmp8", bmp, art], check=True)
            subprocess.run([road_picture, str(n), "pbm", pbm, art], check=True)
            load_before = os.getloadavg()[0]
            runs = {"potrace": []}
            runs.update({name: [] for name in names})
            commands = {"potrace": ["potrace", "-b", "svg", pbm, "-o", os.path.join(args.work, "out.svg")]}
            for name, build in zip(names, args.builds):
                gerber = os.path.join(args.work, f"{name.replace(' ', '')}.gbx")
                commands[name] = [os.path.join(build, "bench", "road-bench"), bmp, gerber]
            for order in turn_orders(list(commands), args.repeat):
                for name in order:
                    runs[name].append(run(commands[name], envs[name]))
            load_after = os.getloadavg()[0]
            potrace_peak = potrace_peak_mib(pbm, os.path.join(args.work, "out.svg"))
            pt_wall = statistics.median(r[0] for r in runs["potrace"])
            pt_cpu = statistics.median(r[1] for r in runs["potrace"])
            print(f"{n}² {art} (load average {load_before:.1f} -> {load_after:.1f}, {args.repeat} runs):")
            for name, rs in runs.items():
                wall = statistics.median(r[0] for r in rs)
                cpu = statistics.median(r[1] for r in rs)
                peak = potrace_peak if name == "potrace" else max(r[2] for r in rs)
                print(f"  {name:>8}: wall {wall:7.3f} s ({wall / pt_wall:5.2f}), cpu {cpu:7.3f} s "
                      f"({cpu / pt_cpu:5.2f}), peak {peak:6.0f} MiB ({peak * 1048576 / (n * n):.2f} B/px)")
            outputs = [without_comments(os.path.join(args.work, f"{name.replace(' ', '')}.gbx")) for name in names]
            same = all(o == outputs[0] for o in outputs[1:])
            print(f"  Gerber files without G04 lines: {'the same' if same else 'DIFFERENT'}", flush=True)
            for path in (bmp, pbm):
                os.remove(path)


if __name__ == "__main__":
    main()
