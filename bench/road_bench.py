#!/usr/bin/env python3
"""Road benchmark: generates test pictures, runs road-bench and potrace on
the same bitmaps, and prints the time ratio and both peak memories.

    bench/road_bench.py --build build/release [--sizes 2000 8000 20000]
                        [--artwork dense sparse] [--work /tmp/road-bench] [--keep]

For each size it writes, with road-picture, an 8-bit grey BMP, a 24-bit
colour BMP, a 1-bit BMP and a PBM of the same dense artwork (text-like
strokes, many dots, rings, nested holes, large fills) into the work folder,
and an 8-bit grey BMP and a PBM of the sparse artwork (pads, ring pads,
tracks and text on mostly white paper).
road-bench converts the three BMPs (threshold 125; the grey and colour
levels threshold back to the 1-bit artwork, so all three give the same
outlines);
potrace traces the PBM to SVG (`potrace -b svg`). Two ratios over
potrace's whole run: the road's stages with the picture already decoded,
and the whole road-bench process (start-up, file load and exit included),
as a user meets it. The start-up is the whole process on a 10 x 10 picture
(fastest and median of ten runs). Peak memory
is road-bench's own VmHWM and potrace's maximum resident set size from one
more run under GNU time (`/usr/bin/time`, Debian package "time"); the timed
potrace runs are bare, as road-bench's are. The pictures are deleted
after each size unless --keep is given; the Gerber files stay with --keep
for golden-file comparisons.
"""
import argparse
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def run_road(road_bench, picture, gerber, env):
    start = time.monotonic()
    out = subprocess.run([road_bench, picture, gerber], env=env, check=True, capture_output=True, text=True).stdout
    whole = time.monotonic() - start
    stages = [(m.group(1), float(m.group(2))) for m in re.finditer(r"^stage (\S+(?: \S+)?)\s+([\d.]+) s", out, re.M)]
    road = float(re.search(r"^road ([\d.]+) s", out, re.M).group(1))
    peak = float(re.search(r"^peak ([\d.]+) MiB", out, re.M).group(1))
    return stages, road, whole, peak


def write_tiny_bmp(path):
    """A 10 x 10 8-bit grey BMP with a black 4 x 4 square: the smallest
    picture that still gives a Gerber file, for the start-up time."""
    n, row = 10, 12
    head = bytearray(b"BM") + (14 + 40 + 1024 + row * n).to_bytes(4, "little") + bytes(4) + \
        (14 + 40 + 1024).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + n.to_bytes(4, "little") + n.to_bytes(4, "little") + \
        (1).to_bytes(2, "little") + (8).to_bytes(2, "little") + bytes(24)
    table = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = b"".join(bytes(0 if 3 <= x < 7 and 3 <= y < 7 else 255 for x in range(n)) + bytes(row - n)
                      for y in range(n))
    with open(path, "wb") as f:
        f.write(bytes(head) + info + table + pixels)


def turn_orders(names, turns):
    """The order of the programs in each of `turns` turns: every ordering
    of them in turn, again from the first after the last. A program runs
    measurably slower right after another one (right after potrace, whose
    code and libraries differ, a road-bench start ran up to 3 ms slower), so
    turning one fixed order round is not enough: it keeps every program
    after the same one. With a multiple of n! turns every program runs
    equally often in every place and after every other program."""
    orders = list(itertools.permutations(names))
    return [list(orders[i % len(orders)]) for i in range(turns)]


def potrace_peak_mib(pbm, svg):
    """potrace's peak resident set on pbm, from one run under GNU time (the
    maximum resident set that wait4 gives for a child started by this
    script counts this script's memory too). Never time a run this way:
    starting GNU time first added 6 ms to each potrace run at 2000²."""
    res = subprocess.run(["/usr/bin/time", "-f", "maxrss %M", "potrace", "-b", "svg", pbm, "-o", svg], check=True,
                         capture_output=True, text=True)
    return int(re.search(r"^maxrss (\d+)", res.stderr, re.M).group(1)) / 1024.0


def run_potrace(pbm, svg):
    """Wall seconds of one plain potrace run."""
    start = time.monotonic()
    subprocess.run(["potrace", "-b", "svg", pbm, "-o", svg], check=True, capture_output=True)
    return time.monotonic() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build folder holding bench/road-bench and bench/road-picture")
    ap.add_argument("--sizes", type=int, nargs="+", default=[2000, 8000, 20000])
    ap.add_argument("--artwork", nargs="+", choices=["dense", "sparse"], default=["dense", "sparse"])
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "road-bench"))
    ap.add_argument("--keep", action="store_true", help="keep pictures and outputs")
    ap.add_argument("--repeat", type=int, default=1,
                    help="runs of each program per picture; the fastest counts (a busy machine makes single runs noisy)")
    args = ap.parse_args()

    road_bench = os.path.join(args.build, "bench", "road-bench")
    road_picture = os.path.join(args.build, "bench", "road-picture")
    for exe in (road_bench, road_picture):
        if not os.access(exe, os.X_OK):
            sys.exit(f"missing {exe}: build with -DLUMITRA_BUILD_APP=ON -DLUMITRA_BUILD_BENCH=ON")
    if not os.access("/usr/bin/time", os.X_OK) or shutil.which("potrace") is None:
        sys.exit("needs /usr/bin/time (package time) and potrace")

    os.makedirs(args.work, exist_ok=True)
    # road-bench starts the program's units, which keep settings in the
    # user's folders: those go to the work folder, not the home folder.
    env = dict(os.environ)
    for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        env[var] = os.path.join(args.work, var.lower())
        os.makedirs(env[var], exist_ok=True)

    # Start-up: the whole process on a 10 x 10 picture, fastest of 10 runs.
    tiny = os.path.join(args.work, "tiny.bmp")
    write_tiny_bmp(tiny)
    starts = sorted(run_road(road_bench, tiny, os.path.join(args.work, "tiny.gbx"), env)[2] for _ in range(10))
    startup, startup_median = starts[0], (starts[4] + starts[5]) / 2
    print(f"start-up (whole road-bench process on a 10x10 picture): {startup * 1000:.1f} ms fastest, "
          f"{startup_median * 1000:.1f} ms median", flush=True)

    rows = []
    for n, art in [(n, a) for n in args.sizes for a in args.artwork]:
        tag = "" if art == "dense" else "s"
        kinds = ("bmp8", "bmp24", "bmp1") if art == "dense" else ("bmp8",)
        files = {kind: os.path.join(args.work, name) for kind, name in
                 (("bmp8", f"pic{n}{tag}_8.bmp"), ("bmp24", f"pic{n}{tag}_24.bmp"), ("bmp1", f"pic{n}{tag}_1.bmp"),
                  ("pbm", f"pic{n}{tag}.pbm")) if kind in kinds or kind == "pbm"}
        for kind, path in files.items():
            subprocess.run([road_picture, str(n), kind, path, art], check=True)
        svg = os.path.join(args.work, f"pic{n}{tag}.svg")
        pt_time = min(run_potrace(files["pbm"], svg) for _ in range(max(1, args.repeat)))
        pt_peak = potrace_peak_mib(files["pbm"], svg)
        for kind in kinds:
            gerber = os.path.join(args.work, f"pic{n}{tag}_{kind}.gbx")
            runs = [run_road(road_bench, files[kind], gerber, env) for _ in range(max(1, args.repeat))]
            stages, road, _, peak = min(runs, key=lambda r: r[1])
            whole = min(r[2] for r in runs)
            label = kind if art == "dense" else f"{kind} sparse"
            rows.append((n, label, stages, road, whole, peak, pt_time, pt_peak))
            print(f"{n}x{n} {label}: " + ", ".join(f"{s} {t:.3f}" for s, t in stages), flush=True)
            print(f"  road {road:.3f} s (decoded), whole process {whole:.3f} s, potrace {pt_time:.3f} s, "
                  f"ratio {road / pt_time:.2f} stages, {whole / pt_time:.2f} whole; "
                  f"peak road {peak:.1f} MiB ({peak * 1048576 / (n * n):.2f} B/px), "
                  f"potrace {pt_peak:.1f} MiB ({pt_peak * 1048576 / (n * n):.2f} B/px)", flush=True)
            if not args.keep:
                os.remove(gerber)
        if not args.keep:
            for path in files.values():
                os.remove(path)
            os.remove(svg)

    print()
    print(f"Start-up: {startup * 1000:.1f} ms fastest, {startup_median * 1000:.1f} ms median")
    print()
    print("| picture | road s (decoded) | road s (whole process) | potrace s | ratio stages | ratio whole | "
          "road peak MiB (B/px) | potrace peak MiB (B/px) |")
    print("|---|---|---|---|---|---|---|---|")
    for n, kind, stages, road, whole, peak, pt_time, pt_peak in rows:
        print(f"| {n}² {kind} | {road:.3f} | {whole:.3f} | {pt_time:.3f} | {road / pt_time:.2f} | "
              f"{whole / pt_time:.2f} | {peak:.0f} ({peak * 1048576 / (n * n):.2f}) | "
              f"{pt_peak:.0f} ({pt_peak * 1048576 / (n * n):.2f}) |")


if __name__ == "__main__":
    main()
