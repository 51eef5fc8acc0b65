"""What ezdxf draws of every INSERT in a DXF file's model space, expanded,
and which blocks insert which.

Usage: ezdxf_expand.py DRAWING.dxf REPORT.txt

First the extents ezdxf gives the whole model space (none when it is
empty):
    extents MINX MINY MAXX MAXY
Then, for each INSERT of the model space, in file order:
    insert NAME
followed by one line per corner point of the entities ezdxf expands the
reference into, nested references expanded too, and a reference with rows
and columns (MINSERT) into every copy of its grid, in world coordinates:
    point X Y KIND
(the vertices of poly-lines, the corners of solids, the ends of lines, the
centres of circles, arcs and ellipses, the insertion points of texts; KIND
is the DXF type of the entity the point belongs to). Then, for every
block of the drawing:
    block NAME
and one line per INSERT inside it:
    nests NAME
A file ezdxf cannot read writes "error" and the reason.
"""
from ezdxf import bbox

from ezdxf_report import expanded, write_report


def corners(e):
    kind = e.dxftype()
    if kind == "POLYLINE":
        ocs = e.ocs()
        return [ocs.to_wcs(v.dxf.location) for v in e.vertices]
    if kind == "LWPOLYLINE":
        return list(e.vertices_in_wcs())
    if kind in ("SOLID", "TRACE", "3DFACE"):
        return list(e.wcs_vertices())
    if kind == "LINE":
        return [e.dxf.start, e.dxf.end]
    if kind in ("CIRCLE", "ARC"):
        return [e.ocs().to_wcs(e.dxf.center)]
    if kind == "TEXT":
        return [e.ocs().to_wcs(e.dxf.insert)]
    if kind == "ELLIPSE":
        return [e.dxf.center]
    return []


def describe_drawing(doc):
    lines = []
    box = bbox.extents(doc.modelspace())
    if box.has_data:
        lines.append("extents %.9f %.9f %.9f %.9f" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
    for ins in doc.modelspace().query("INSERT"):
        lines.append("insert %s" % ins.dxf.name)
        for e in expanded(ins):
            lines += ["point %.9f %.9f %s" % (p.x, p.y, e.dxftype()) for p in corners(e)]
    for block in doc.blocks:
        if block.name.startswith("*"):
            continue
        lines.append("block %s" % block.name)
        lines += ["nests %s" % e.dxf.name for e in block if e.dxftype() == "INSERT"]
    return lines


write_report(describe_drawing)
