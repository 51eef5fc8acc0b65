"""What ezdxf reads of every INSERT in a DXF file's model space.

Usage: ezdxf_inserts.py DRAWING.dxf REPORT.txt

For each INSERT, in file order, REPORT.txt gets
    insert X Y XSCALE YSCALE MINX MINY MAXX MAXY
(the insertion point, the scale and the extents ezdxf gives the reference)
followed by one line per entity of its block, nested blocks walked through,
sorted:
    entity KIND CLOSED WIDTH
KIND is the DXF type; a 2-D POLYLINE and an LWPOLYLINE are both POLYLINE
(the same path, in the R12 form and the later one). CLOSED is 1 or 0 for
poly-lines and - for the rest. WIDTH is a poly-line's widest segment width,
the thickness (group 39) of a LINE or ARC, and 0 for the rest.
A file ezdxf cannot read writes "error" and the reason.
"""
from ezdxf import bbox

from ezdxf_report import write_report


def polyline_width(e):
    if e.dxftype() == "LWPOLYLINE":
        widths = [e.dxf.get("const_width", 0.0)]
        widths += [max(abs(p[2]), abs(p[3])) for p in e.get_points("xyseb")]
        return max(widths)
    widths = [e.dxf.get("default_start_width", 0.0), e.dxf.get("default_end_width", 0.0)]
    for v in e.vertices:
        widths += [v.dxf.get("start_width", 0.0), v.dxf.get("end_width", 0.0)]
    return max(abs(w) for w in widths)


def describe(e):
    kind = e.dxftype()
    if kind in ("LWPOLYLINE", "POLYLINE"):
        return "POLYLINE %d %.6f" % (1 if e.is_closed else 0, polyline_width(e))
    if kind in ("LINE", "ARC"):
        return "%s - %.6f" % (kind, abs(e.dxf.get("thickness", 0.0)))
    return "%s - %.6f" % (kind, 0.0)


def block_entities(doc, name, seen):
    if name in seen:
        return ["cycle %s" % name]
    out = []
    for e in doc.blocks.get(name):
        if e.dxftype() == "INSERT":
            out += block_entities(doc, e.dxf.name, seen | {name})
        else:
            out.append(describe(e))
    return out


def describe_drawing(doc):
    lines = []
    for ins in doc.modelspace().query("INSERT"):
        box = bbox.extents([ins])
        lines.append(
            "insert %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f"
            % (ins.dxf.insert.x, ins.dxf.insert.y, ins.dxf.xscale, ins.dxf.yscale,
               box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
        lines += ["entity " + d for d in sorted(block_entities(doc, ins.dxf.name, frozenset()))]
    return lines


write_report(describe_drawing)
