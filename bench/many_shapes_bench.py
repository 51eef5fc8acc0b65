#!/usr/bin/python3
"""Pictures of many small shapes: the road against potrace.

    /usr/bin/python3 bench/many_shapes_bench.py --build build/release
        [--work /tmp/many-shapes] [--repeat 3] [--only checker-1000 ...]
        [--keep] [--pictures-only]

Writes, with PIL (Debian package python3-pil, hence /usr/bin/python3), each
picture as a 1-bit PNG for road-bench and as a PBM for potrace:
- checker-1000, checker-2000: checkerboards of one-pixel squares (the ink
  joins through pixel corners into one region, the paper squares are as
  many one-pixel holes in it);
- dither-4000x4688: a smooth made-up grey picture (gradients, soft blobs,
  low-frequency noise), Floyd-Steinberg dithered to black and white;
- dots-1m: one million lone one-pixel dots on a grid of pitch 3, with one
  row and one column of the grid left out in every 25 (3123 x 3123 pixels).
Each program runs --repeat times, road-bench and potrace in turn; the table
gives the medians of the wall times, the peak resident memory (road-bench's
VmHWM, potrace's maximum resident set from /usr/bin/time -v), the flashes
of the Gerber file (D03 lines) and the road's peak per flash, with the
load average before and after the runs. The Gerber files stay in the work
folder (OUT.gbr) for golden-file comparisons.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

from PIL import Image, ImageChops, ImageFilter

PICTURES = ["checker-1000", "checker-2000", "dither-4000x4688", "dots-1m"]


def checker(n):
    # One byte a pixel, alternating on each row and between rows.
    row0 = bytes((x & 1) * 255 for x in range(n))
    row1 = bytes(((x + 1) & 1) * 255 for x in range(n))
    return Image.frombytes("L", (n, n), b"".join(row0 if y % 2 == 0 else row1 for y in range(n))).convert(
        "1", dither=Image.Dither.NONE)


def dither(w, h):
    grad = Image.linear_gradient("L").resize((w, h)).rotate(30, resample=Image.Resampling.BICUBIC, expand=False,
                                                              fillcolor=128)
    radial = ImageChops.invert(Image.radial_gradient("L")).resize((w, h))
    noise = Image.effect_noise((w // 64, h // 64), 60).resize((w, h), Image.Resampling.BICUBIC)
    blobs = Image.effect_noise((w // 400, h // 400), 90).resize((w, h), Image.Resampling.BICUBIC)
    grey = Image.blend(Image.blend(grad, radial, 0.4), Image.blend(noise, blobs, 0.5), 0.45)
    grey = grey.filter(ImageFilter.GaussianBlur(2))
    return grey.convert("1", dither=Image.Dither.FLOYDSTEINBERG)


def dots(pitch=3, cells=1000, skip=25):
    # Grid cells kept: every cell but each skip-th row and column; the
    # extra cells make up the gaps so that one million dots remain.
    keep = [i for i in range(cells + cells // (skip - 1) + 2) if i % skip != skip - 1][:cells]
    n = (keep[-1] + 1) * pitch
    row_dots = bytearray(b"\xff" * n)
    for i in keep:
        row_dots[i * pitch + 1] = 0
    white = b"\xff" * n
    rows = []
    kept_rows = set(i * pitch + 1 for i in keep)
    for y in range(n):
        rows.append(bytes(row_dots) if y in kept_rows else white)
    return Image.frombytes("L", (n, n), b"".join(rows)).convert("1", dither=Image.Dither.NONE)


def make(name):
    if name == "checker-1000":
        return checker(1000)
    if name == "checker-2000":
        return checker(2000)
    if name == "dither-4000x4688":
        return dither(4000, 4688)
    if name == "dots-1m":
        return dots()
    raise ValueError(name)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_road(exe, png, gbr):
    out = subprocess.run([exe, png, gbr], check=True, capture_output=True, text=True).stdout
    stages = {m.group(1): float(m.group(2)) for m in re.finditer(r"^stage (\S+(?: \S+)?)\s+([\d.]+) s", out, re.M)}
    road = float(re.search(r"^road ([\d.]+) s", out, re.M).group(1))
    peak = float(re.search(r"^peak ([\d.]+) MiB", out, re.M).group(1))
    return road, stages.get("nesting", 0.0), peak


def run_potrace(pbm, svg):
    res = subprocess.run(["/usr/bin/time", "-f", "%e %M", "potrace", "-b", "svg", pbm, "-o", svg], check=True,
                         capture_output=True, text=True)
    wall, kib = res.stderr.strip().splitlines()[-1].split()
    return float(wall), int(kib) / 1024.0


def flashes(gbr):
    with open(gbr, "rb") as f:
        return sum(1 for line in f if line.rstrip().endswith(b"D03*"))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--work", default="/tmp/many-shapes")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--only", nargs="+", choices=PICTURES, default=PICTURES)
    ap.add_argument("--pictures-only", action="store_true", help="write the pictures and stop")
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    exe = os.path.join(args.build, "bench", "road-bench")
    for name in args.only:
        png = os.path.join(args.work, name + ".png")
        pbm = os.path.join(args.work, name + ".pbm")
        if not (os.path.exists(png) and os.path.exists(pbm)):
            img = make(name)
            img.save(png)
            img.save(pbm)
    if args.pictures_only:
        return 0

    print(f"load average before: {loadavg()}")
    print("| picture | road s | nesting s | potrace s | road / potrace | road peak MiB | potrace peak MiB "
          "| flashes | road bytes a flash |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name in args.only:
        png = os.path.join(args.work, name + ".png")
        pbm = os.path.join(args.work, name + ".pbm")
        gbr = os.path.join(args.work, name + ".gbr")
        svg = os.path.join(args.work, name + ".svg")
        road, nest, peak, ptime, ppeak = [], [], [], [], []
        for _ in range(args.repeat):
            r, n, p = run_road(exe, png, gbr)
            road.append(r)
            nest.append(n)
            peak.append(p)
            t, m = run_potrace(pbm, svg)
            ptime.append(t)
            ppeak.append(m)
        med = statistics.median
        nflash = flashes(gbr)
        per_flash = f"{med(peak) * 1048576 / nflash:.0f}" if nflash else "-"
        print(f"| {name} | {med(road):.3f} | {med(nest):.3f} | {med(ptime):.3f} | {med(road) / med(ptime):.2f} "
              f"| {med(peak):.0f} | {med(ppeak):.0f} | {nflash} | {per_flash} |", flush=True)
    print(f"load average after: {loadavg()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
