#!/usr/bin/env python3
"""Writes the pictures of the fixture module that the bitmap tests load: PNG files
of each colour count (the resource compiler picks the bit depth) and small
hand-built bitmaps of 1, 4 and 8 bits per pixel, sound and broken.

    make_pictures.py [FOLDER]     (default: the folder of this script)
"""

import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    """An RGB PNG of 8 bits per sample; pixel(x, y) answers (r, g, b)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def bmp(path, width, height, bits, table, rows, clr_used, cut=0):
    """A BMP file: header with biClrUsed as given, the colour table (RGB triples),
    then the rows of indices (of colours at 24 bits) as given (bottom-up for a positive height), each
    packed high bits first and padded to 4 bytes; cut bytes dropped from the end."""
    stride = ((width * bits + 31) // 32) * 4
    body = bytearray()
    for row in rows:
        line = bytearray(stride)
        for x, index in enumerate(row):
            if bits == 24:  # a pixel is (r, g, b)
                line[x * 3:x * 3 + 3] = bytes(reversed(index))
            else:
                per_byte = 8 // bits
                line[x // per_byte] |= index << ((per_byte - 1 - x % per_byte) * bits)
        body += line
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(body), 0, 0, clr_used, 0)
    dib = (info + colours + bytes(body))[:len(info) + len(colours) + len(body) - cut]
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 14 + len(info) + len(colours)) + dib)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    # PNG pictures of 2, 40 and 272 colours: 1, 8 and 24 bits per pixel once compiled.
    png(os.path.join(out, "two_colours.png"), 9, 2, lambda x, y: (200, 10, 30) if (x + y) % 2 else (5, 6, 7))
    png(os.path.join(out, "forty_colours.png"), 20, 2, lambda x, y: (x * 10, y * 100, 7))
    png(os.path.join(out, "full_colour.png"), 17, 16, lambda x, y: (x * 15, y * 16, x ^ y))

    mono = [(0, 0, 0), (255, 255, 255)]
    ramp = [(i, 255 - i, i // 2) for i in range(256)]
    # 1 bit, 10 by 3, biClrUsed 0 (two entries), bottom-up: the top row comes last.
    mono_rows = [[x % 2 for x in range(10)], [1] * 10, [(x // 3) % 2 for x in range(10)]]
    bmp(os.path.join(out, "mono.bmp"), 10, 3, 1, mono, mono_rows, 0)
    # 4 bits, 5 by 3, three colours, top-down.
    bmp(os.path.join(out, "nibble.bmp"), 5, -3, 4, [(10, 20, 30), (40, 50, 60), (70, 80, 90)],
        [[0, 1, 2, 1, 0], [2, 2, 2, 2, 2], [1, 0, 1, 0, 1]], 3)
    # 8 bits, 3 by 2, biClrUsed 0 (256 entries), bottom-up.
    bmp(os.path.join(out, "byte.bmp"), 3, 2, 8, ramp, [[255, 128, 0], [1, 2, 3]], 0)
    # 1 bit with biClrUsed 9: the table holds the two entries one bit can index.
    bmp(os.path.join(out, "wide_count.bmp"), 4, 1, 1, [(1, 2, 3), (4, 5, 6)], [[0, 1, 1, 0]], 9)
    # 24 bits with biClrUsed 2: the pixels follow a table that no pixel uses.
    bmp(os.path.join(out, "true_colour_table.bmp"), 2, 1, 24, [(9, 9, 9), (8, 8, 8)], [[(1, 2, 3), (250, 251, 252)]], 2)
    # Broken: an index past a two-entry table; a table that the resource cuts
    # short; rows that it cuts short.
    bmp(os.path.join(out, "bad_index.bmp"), 4, 1, 4, [(1, 1, 1), (2, 2, 2)], [[0, 1, 2, 1]], 2)
    bmp(os.path.join(out, "short_table.bmp"), 2, 1, 8, ramp[:16], [], 0)
    bmp(os.path.join(out, "short_rows.bmp"), 10, 3, 1, mono, mono_rows, 0, cut=1)


if __name__ == "__main__":
    main()
