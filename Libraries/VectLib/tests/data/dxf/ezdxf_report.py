"""The frame of the ezdxf report scripts: reads the drawing named first on
the command line and writes the lines a script makes of it to the report
named second; a file ezdxf cannot read (or a script that gives up on it)
writes "error", the reason and where it arose. Also what ezdxf draws of an
INSERT, expanded.

ezdxf measures texts with Matplotlib's fonts when Matplotlib can be
imported, and with its own fixed metrics otherwise: the reports use the
fixed metrics always, so that they say the same on every machine."""
import sys
import traceback

import ezdxf

ezdxf.options.use_matplotlib = False


def expanded(entity, depth=0):
    """The entities an INSERT draws, nested INSERTs expanded in turn, and an
    INSERT with rows and columns (MINSERT) at every copy of its grid."""
    if depth > 64:
        raise RuntimeError("blocks nested deeper than 64")
    if entity.mcount > 1:
        # virtual_entities() gives the first copy of a grid only; each copy
        # multi_insert() gives holds no grid of its own.
        for copy in entity.multi_insert():
            yield from expanded(copy, depth)
        return
    for e in entity.virtual_entities():
        if e.dxftype() == "INSERT":
            yield from expanded(e, depth + 1)
        else:
            yield e


def write_report(describe):
    drawing, report = sys.argv[1], sys.argv[2]
    try:
        lines = describe(ezdxf.readfile(drawing))
    except Exception as error:  # the report says why ezdxf gave up
        where = " < ".join("%s:%d" % (f.name, f.lineno) for f in reversed(traceback.extract_tb(error.__traceback__)))
        lines = ["error %s (%s)" % (error, where)]
    with open(report, "w") as f:
        f.write("\n".join(lines) + "\n")
