#!/usr/bin/env python3
"""Writes the pictures of the GDI tests' fixture module: PNG pictures for its
icons and cursor, an .ico and a .cur file of hand-built images, and bitmaps
compressed with run lengths of 8 and 4 bits.

    make_images.py [FOLDER]     (default: the folder of this script)
"""

import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    """An RGBA PNG of 8 bits per sample; pixel(x, y) answers (r, g, b, a)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def icon_dib(width, height, table, index, transparent):
    """A 4-bit icon image: header of twice the height, 16 colours, the colour rows
    and the mask rows, both bottom-up. index(x, y) and transparent(x, y) describe
    the picture top-down."""
    stride, mstride = ((width * 4 + 31) // 32) * 4, ((width + 31) // 32) * 4
    body = bytearray()
    for y in reversed(range(height)):
        line = bytearray(stride)
        for x in range(width):
            line[x // 2] |= index(x, y) << (0 if x % 2 else 4)
        body += line
    for y in reversed(range(height)):
        line = bytearray(mstride)
        for x in range(width):
            if transparent(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        body += line
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in table) + bytes(4 * (16 - len(table)))
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(body), 0, 0, 16, 0) + colours + bytes(body)


def icon_file(path, cursor, images):
    """An .ico or .cur file of (width, height, hot x, hot y, dib) images."""
    head = struct.pack("<HHH", 0, 2 if cursor else 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for w, h, hx, hy, body in images:
        a, b = (hx, hy) if cursor else (1, 4)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 16, 0, a, b, len(body), offset + len(bodies))
        bodies += body
    with open(path, "wb") as f:
        f.write(head + entries + bodies)


def rle_bmp(path, width, height, bits, table, data):
    """A BMP file compressed with run lengths (BI_RLE8 or BI_RLE4)."""
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in table)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2, len(data), 0, 0,
                         len(table), 0)
    body = header + colours + data
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + 40 + len(colours)) + body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    # Icon pictures: a red square framed in blue (16 and 32 pixels), and one with
    # a transparent border and a half-transparent centre.
    for size in (16, 32):
        png(os.path.join(out, f"square{size}.png"), size, size,
            lambda x, y, s=size: (0, 0, 255, 255) if x in (0, s - 1) or y in (0, s - 1) else (255, 0, 0, 255))
    png(os.path.join(out, "ring32.png"), 32, 32,
        lambda x, y: (0, 0, 0, 0) if min(x, y, 31 - x, 31 - y) < 4 else
        (0, 128, 0, 128) if 12 <= x < 20 and 12 <= y < 20 else (0, 128, 0, 255))
    # The cursor: black with a white spot at its hot spot (2, 3).
    png(os.path.join(out, "pointer.png"), 16, 16,
        lambda x, y: (255, 255, 255, 255) if (x, y) == (2, 3) else (0, 0, 0, 255) if x <= y else (0, 0, 0, 0))
    # An .ico file with a 16-pixel image (yellow, transparent left half) and a
    # 32-pixel one (cyan); a .cur file with one 32-pixel image, hot spot (5, 6).
    table = [(0, 0, 0), (255, 255, 0), (0, 255, 255)]
    icon_file(os.path.join(out, "pair.ico"), False, [
        (16, 16, 0, 0, icon_dib(16, 16, table, lambda x, y: 0 if x < 8 else 1, lambda x, y: x < 8)),
        (32, 32, 0, 0, icon_dib(32, 32, table, lambda x, y: 2, lambda x, y: False)),
    ])
    icon_file(os.path.join(out, "cross.cur"), True, [
        (32, 32, 5, 6, icon_dib(32, 32, table, lambda x, y: 1 if x == 5 or y == 6 else 0,
                                 lambda x, y: not (x == 5 or y == 6))),
    ])
    # Run-length pictures of 6 x 4, bottom-up: a run of six pixels of colour 1;
    # end of line; a move two right and one up (skipping a row and two pixels,
    # which stay unset); a run of four of colour 2; end of line; three literal
    # pixels 2 3 2 on the top row; end of picture.
    table = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    rle_bmp(os.path.join(out, "runs8.bmp"), 6, 4, 8, table,
            bytes([6, 1, 0, 0, 0, 2, 2, 1, 4, 2, 0, 0, 0, 3, 2, 3, 2, 0, 0, 1]))
    rle_bmp(os.path.join(out, "runs4.bmp"), 6, 4, 4, table,
            bytes([6, 0x11, 0, 0, 0, 2, 2, 1, 4, 0x22, 0, 0, 0, 3, 0x23, 0x20, 0, 1]))


if __name__ == "__main__":
    main()
