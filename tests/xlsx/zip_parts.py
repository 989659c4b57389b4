"""Writes every part of a zip archive as Python's zipfile reads it (which checks each
part's CRC): its name and length on a line each, then its bytes.

Usage: zip_parts.py ARCHIVE
"""
import sys
import zipfile

out = sys.stdout.buffer
with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        data = archive.read(info)
        out.write(f"{info.filename}\n{len(data)}\n".encode())
        out.write(data)
