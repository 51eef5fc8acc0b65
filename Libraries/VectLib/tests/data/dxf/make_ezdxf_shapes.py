#!/usr/bin/python3
"""Writes ezdxf_shapes.dxf with ezdxf (Debian package python3-ezdxf) and
ezdxf_shapes.txt, the geometry ezdxf itself reports for the file: every
drawn entity of model space (block references exploded by ezdxf) flattened
to a run of world points, one "run" line followed by "x y" lines.

Run from this folder:  /usr/bin/python3 make_ezdxf_shapes.py
"""
import math

import ezdxf
from ezdxf import path

doc = ezdxf.new("R2010")
msp = doc.modelspace()

# A closed outline with a bulged side and a width, as CAD programs write it.
msp.add_lwpolyline([(0, 0, 0, 0, 0), (4, 0, 0, 0, 0.5), (4, 3, 0, 0, 0), (0, 3, 0, 0, 0)],
                   format="xyseb", close=True, dxfattribs={"const_width": 0.1})
# An open run with a bulge to the right (clockwise).
msp.add_lwpolyline([(6, 0, 0, 0, -1.0), (8, 0, 0, 0, 0), (8, 2, 0, 0, 0)], format="xyseb")

# A block of a line and an arc, placed turned and placed mirrored.
pad = doc.blocks.new(name="PAD")
pad.add_line((0, 0), (2, 0))
pad.add_arc((2, 0.5), 0.5, -90, 90)
pad.add_lwpolyline([(0, 0), (0, 1), (1.5, 1)])
msp.add_blockref("PAD", (10, 0), dxfattribs={"rotation": 30})
msp.add_blockref("PAD", (14, 0), dxfattribs={"rotation": 45, "xscale": -1, "yscale": 1})
msp.add_blockref("PAD", (18, 0), dxfattribs={"rotation": 10, "xscale": 1, "yscale": -1})

# Ellipses: a whole one along a turned axis, a quarter counter-clockwise,
# and a quarter of a plane seen from below (clockwise in the world).
msp.add_ellipse((0, 8), major_axis=(2, 1), ratio=0.5)
msp.add_ellipse((6, 8), major_axis=(0, 2), ratio=0.4, start_param=0, end_param=math.pi / 2)
msp.add_ellipse((10, 8), major_axis=(2, 0), ratio=0.5, start_param=0.3, end_param=2.0,
                dxfattribs={"extrusion": (0, 0, -1)})

# Entities the reader does not take.
msp.add_mtext("note", dxfattribs={"insert": (0, 12)})
hatch = msp.add_hatch()
hatch.paths.add_polyline_path([(0, 14), (1, 14), (1, 15)])
msp.add_spline([(0, 16), (1, 17), (2, 16), (3, 17)])

doc.saveas("ezdxf_shapes.dxf")

with open("ezdxf_shapes.txt", "w") as out:
    out.write("# ezdxf %s: drawn entities of ezdxf_shapes.dxf as world point runs\n" % ezdxf.__version__)

    def put(entity):
        if entity.dxftype() in ("MTEXT", "HATCH", "SPLINE"):
            return
        if entity.dxftype() == "INSERT":
            for e in entity.virtual_entities():
                put(e)
            return
        out.write("run %s\n" % entity.dxftype())
        for v in path.make_path(entity).flattening(0.0005):
            out.write("%.6f %.6f\n" % (v.x, v.y))

    for e in msp:
        put(e)
