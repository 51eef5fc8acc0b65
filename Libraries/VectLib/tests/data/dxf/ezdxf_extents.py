"""The extents ezdxf gives a DXF file's model space, and the extents its
header states.

Usage: ezdxf_extents.py DRAWING.dxf REPORT.txt

REPORT.txt gets
    extents MINX MINY MAXX MAXY
(ezdxf's box of everything the model space draws, block references expanded)
and, when the header has both, the header's $EXTMIN and $EXTMAX:
    header MINX MINY MAXX MAXY
A file ezdxf cannot read writes "error" and the reason.
"""
from ezdxf import bbox

from ezdxf_report import write_report


def describe_drawing(doc):
    box = bbox.extents(doc.modelspace())
    lines = ["extents %.17g %.17g %.17g %.17g" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y)]
    if "$EXTMIN" in doc.header and "$EXTMAX" in doc.header:
        lo, hi = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
        lines.append("header %.17g %.17g %.17g %.17g" % (lo[0], lo[1], hi[0], hi[1]))
    return lines


write_report(describe_drawing)
