#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the given PNG pictures as they are, one entry each
(Windows Vista and later read PNG entries of every size).

Usage: make_ico.py OUTPUT.ico PICTURE.png ...
"""

import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG picture")
    return struct.unpack(">II", data[16:24])


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    pictures = []
    for path in sys.argv[2:]:
        with open(path, "rb") as source:
            data = source.read()
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise SystemExit("%s: an icon's picture is at most 256 pixels wide" % path)
        pictures.append((width, height, data))
    pictures.sort(key=lambda picture: picture[0])
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for width, height, data in pictures:
        # 0 stands for 256; 32 bits per pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset + len(images))
        images += data
    with open(sys.argv[1], "wb") as out:
        out.write(header + entries + images)


if __name__ == "__main__":
    main()
