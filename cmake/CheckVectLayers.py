#!/usr/bin/env python3
"""The direction of VectLib's folders: no folder may use a higher one.

    CheckVectLayers.py --source Libraries/VectLib --build build/release/Libraries/VectLib
                       [--also Libraries/RastLib ...]

Two checks, each naming the folder pair and what was used:
  includes  every #include "X.h" of a source or header file names a header of
            a folder its own folder may use (the --also folders may use the
            core: Model, Symbols, Edit, View);
  symbols   no object file of the build needs a symbol that only an object of
            a folder it may not use defines. The compiler cannot see this
            inside the core, which is one library over four folders. Inline
            functions and templates (weak symbols) are not seen here; the
            include check covers their headers.
Exits 1 when either check finds a use against the direction."""
import argparse
import collections
import os
import re
import subprocess
import sys

CORE = ["Model", "Symbols", "Edit", "View"]
FORMATS = ["Gerber", "Drill", "Odb", "Dxf", "Dpf", "Netlist"]
MAY_USE = {
    "Model": {"Model"},
    "Symbols": {"Model", "Symbols"},
    "View": {"Model", "View"},
    "Edit": {"Model", "Symbols", "Edit"},
    "Exchange": set(CORE) | {"Exchange"},
    "Files": set(CORE) | {"Exchange", "Files"} | set(FORMATS),
}
MAY_USE.update({f: set(CORE) | {"Exchange", f} for f in FORMATS})
OUTSIDE = "(outside)"
MAY_USE[OUTSIDE] = set(CORE)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
OBJECT = re.compile(r"\.dir/(\w+)/[^/]+\.o$")


def source_files(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith((".h", ".cpp")):
            yield os.path.join(folder, name)


def check_includes(source, also):
    owner = {}
    for folder in MAY_USE:
        path = os.path.join(source, folder)
        if os.path.isdir(path):
            for f in source_files(path):
                owner[os.path.basename(f)] = folder
    stray = [f for f in source_files(source)]
    bad = [f"(top) {os.path.basename(f)}: VectLib sources belong in a folder" for f in stray]
    checked = [(folder, f) for folder in MAY_USE if os.path.isdir(os.path.join(source, folder))
               for f in source_files(os.path.join(source, folder))]
    for extra in also:
        checked += [(OUTSIDE, f) for f in source_files(extra)]
    for folder, f in checked:
        with open(f, encoding="utf-8", errors="replace") as fh:
            for header in INCLUDE.findall(fh.read()):
                used = owner.get(os.path.basename(header))
                if used and used not in MAY_USE[folder]:
                    bad.append(f"{folder} -> {used}: {os.path.relpath(f, source)} includes {header}")
    return bad


def nm(paths):
    """Per object file: the symbols it defines and the symbols it needs (one
    nm run for all of them)."""
    out = subprocess.run(["nm", "-A", *paths], capture_output=True, text=True, check=True).stdout
    defined, needed = collections.defaultdict(set), collections.defaultdict(set)
    for line in out.splitlines():
        path, _, rest = line.partition(":")
        parts = rest.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            defined[path].add(parts[2])
        elif len(parts) == 2 and parts[0] == "U":
            needed[path].add(parts[1])
    return defined, needed


def check_symbols(build):
    objects = {}
    for d, _, files in os.walk(build):
        if "_tests.dir" in d:
            continue
        for name in files:
            path = os.path.join(d, name)
            m = OBJECT.search(path)
            if m and m.group(1) in MAY_USE:
                objects[path] = m.group(1)
    if not objects:
        return [f"no object files of VectLib's folders under {build}: build first"], 0
    defined, needs = nm(sorted(objects))
    defined_by = collections.defaultdict(set)
    for path, symbols in defined.items():
        for s in symbols:
            defined_by[s].add(path)
    bad = []
    for path in sorted(needs):
        folder = objects[path]
        for symbol in sorted(needs[path]):
            owners = defined_by.get(symbol, ())
            if len(owners) != 1:
                continue
            used = objects[next(iter(owners))]
            if used not in MAY_USE[folder]:
                name = subprocess.run(["c++filt", symbol], capture_output=True, text=True).stdout.strip()
                bad.append(f"{folder} -> {used}: {os.path.basename(path)[:-2]} needs {name}")
    return bad, len(objects)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--also", action="append", default=[])
    args = parser.parse_args()
    bad = check_includes(args.source, args.also)
    symbol_bad, count = check_symbols(args.build)
    bad += symbol_bad
    for line in bad:
        print(line)
    print(f"{len(bad)} uses against the direction ({count} objects)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
