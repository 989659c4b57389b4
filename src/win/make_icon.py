#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file (.ico), each image as it is.

    make_icon.py OUT.ico IMAGE.png...
"""
import struct
import sys


def main(out, images):
    pngs = [open(path, "rb").read() for path in images]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    entries = b""
    offset = 6 + 16 * len(pngs)
    for png in pngs:
        if png[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit("make_icon: not a PNG image")
        width, height = struct.unpack(">II", png[16:24])
        # 256 pixels is written as 0.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(pngs))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
