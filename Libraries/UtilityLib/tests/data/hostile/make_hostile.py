#!/usr/bin/env python3
"""Writes the hostile archives of this folder (run it here to remake them).

Every archive also holds one harmless file "ok.txt", so a refusal is the
archive's doing and not an empty archive's.
"""
import gzip
import io
import struct
import tarfile
import zipfile
import zlib

OK = b"ok\n"


def tgz(name, members):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as t:
        info = tarfile.TarInfo("ok.txt")
        info.size = len(OK)
        t.addfile(info, io.BytesIO(OK))
        for info, data in members:
            t.addfile(info, io.BytesIO(data) if data else None)
    with open(name, "wb") as f:
        f.write(gzip.compress(raw.getvalue(), mtime=0))


def member(name, kind=tarfile.REGTYPE, data=b"", mode=0o644, link=""):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mode = mode
    info.linkname = link
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    return info, data


def pax_tgz(name, path):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as t:
        info = tarfile.TarInfo("ok.txt")
        info.size = len(OK)
        t.addfile(info, io.BytesIO(OK))
        info = tarfile.TarInfo("harmless.txt")
        info.size = 4
        info.pax_headers = {"path": path}
        t.addfile(info, io.BytesIO(b"evil"))
    with open(name, "wb") as f:
        f.write(gzip.compress(raw.getvalue(), mtime=0))


tgz("dotdot.tgz", [member("../escape.txt", data=b"evil")])
tgz("absolute.tgz", [member("/tmp/lumitra-escape.txt", data=b"evil")])
tgz("symlink-out.tgz", [member("up", tarfile.SYMTYPE, link="../..")])
tgz("symlink-absolute.tgz", [member("etc", tarfile.SYMTYPE, link="/etc")])
tgz("hardlink-out.tgz", [member("passwd", tarfile.LNKTYPE, link="/etc/passwd")])
tgz("device.tgz", [member("null", tarfile.CHRTYPE)])
tgz("fifo.tgz", [member("pipe", tarfile.FIFOTYPE)])
tgz("setuid.tgz", [member("tool", data=b"#!/bin/sh\n", mode=0o4755)])
tgz("longname-dotdot.tgz", [member("deep/" + "x" * 120 + "/../../../escape.txt", data=b"evil")])
pax_tgz("pax-path-dotdot.tgz", "../escape.txt")
tgz("inside.tgz", [member("sub/a.txt", data=b"a"), member("link", tarfile.SYMTYPE, link="sub/a.txt"),
                   member("same", tarfile.LNKTYPE, link="sub/a.txt")])


def zip_with(name, entries):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_STORED) as z:
        z.writestr("ok.txt", OK)
        for entry, data, mode in entries:
            info = zipfile.ZipInfo(entry, (2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = mode << 16
            z.writestr(info, data)


zip_with("dotdot.zip", [("../escape.txt", b"evil", 0o100644)])
zip_with("absolute.zip", [("/tmp/lumitra-escape.txt", b"evil", 0o100644)])
zip_with("symlink.zip", [("up", b"../..", 0o120777)])
zip_with("device.zip", [("null", b"", 0o020666)])
zip_with("fifo.zip", [("pipe", b"", 0o010644)])
zip_with("setuid.zip", [("tool", b"#!/bin/sh\n", 0o104755)])


def zip64_clean_dir_end_record_link(name):
    """A ZIP64 archive with two directories: the ZIP64 end record names one
    holding only ok.txt, the classic end record (with real, unsaturated
    numbers) names another that adds a symbolic link to ".."."""
    out = io.BytesIO()
    entries = []
    for fname, data, mode in (("ok.txt", OK, 0o100644), ("up", b"../..", 0o120777)):
        offset = out.tell()
        crc = zlib.crc32(data)
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0, crc, len(data), len(data),
                              len(fname), 0))
        out.write(fname.encode() + data)
        entries.append((fname, data, mode, offset, crc))

    def central(sel):
        d = io.BytesIO()
        for fname, data, mode, offset, crc in sel:
            d.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, (3 << 8) | 30, 10, 0, 0, 0, 0, crc, len(data),
                                len(data), len(fname), 0, 0, 0, 0, mode << 16, offset))
            d.write(fname.encode())
        return d.getvalue()

    with_link = central(entries)
    clean = central(entries[:1])
    link_start = out.tell()
    out.write(with_link)
    clean_start = out.tell()
    out.write(clean)
    z64_pos = out.tell()
    out.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, len(clean), clean_start))
    out.write(struct.pack("<IIQI", 0x07064B50, 0, z64_pos, 1))
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(with_link), link_start, 0))
    with open(name, "wb") as f:
        f.write(out.getvalue())


zip64_clean_dir_end_record_link("zip64-end-record-link.zip")
