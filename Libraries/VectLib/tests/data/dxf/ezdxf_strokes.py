"""What ezdxf draws of a DXF file's model space as centre lines, every INSERT
expanded (nested references too), in world coordinates.

Usage: ezdxf_strokes.py DRAWING.dxf REPORT.txt

For each entity drawn, in file order, REPORT.txt gets
    entity KIND WIDTH INSERT
(KIND its DXF type, WIDTH its stroke width, 0 for none, INSERT the name of
the model-space INSERT it is drawn by, "-" for an entity of the model space
itself) followed by one line per point of its centre line, flattened to
within 0.0001 drawing units (circles, arcs and ellipses through points on
the curve itself; the outline of a SOLID, the insertion point of a TEXT):
    point X Y
A file ezdxf cannot read writes "error" and the reason.
"""
from ezdxf import path

from ezdxf_report import expanded, write_report


def width(e):
    kind = e.dxftype()
    if kind == "LWPOLYLINE":
        widths = [e.dxf.const_width] + [w for s, t in e.get_points("se") for w in (s, t)]
        return max(widths)
    if kind == "POLYLINE":
        widths = [e.dxf.default_start_width, e.dxf.default_end_width]
        widths += [v.dxf.get(k, 0.0) for v in e.vertices for k in ("start_width", "end_width")]
        return max(widths)
    return 0.0


FLATTENING = 0.0001


def centre_line(e):
    kind = e.dxftype()
    if kind == "TEXT":
        return [e.ocs().to_wcs(e.dxf.insert)]
    if kind in ("CIRCLE", "ARC", "ELLIPSE"):
        return list(e.flattening(FLATTENING))
    return list(path.make_path(e).flattening(FLATTENING))


def describe_drawing(doc):
    lines = []

    def add(e, insert):
        lines.append("entity %s %.9f %s" % (e.dxftype(), width(e), insert))
        lines.extend("point %.9f %.9f" % (p.x, p.y) for p in centre_line(e))

    for e in doc.modelspace():
        if e.dxftype() == "INSERT":
            for member in expanded(e):
                add(member, e.dxf.name)
        else:
            add(e, "-")
    return lines


write_report(describe_drawing)
