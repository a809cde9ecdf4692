"""Palette pictures drawn pixel by pixel and written as PNG files, without outside
packages: the drawing and PNG code that the build's picture generators share
(tools/statuspics for the device-status library, tools/rc/gen_ui_resources.py for
the UI resource modules)."""

import os
import struct
import zlib


class Picture:
    """A palette picture: one palette index a pixel. The shapes paint a fill index
    and, on their edge, an outline index (none: no outline)."""

    def __init__(self, width, height, background=0, outline=1):
        self.width, self.height = width, height
        self.outline = outline
        self.px = bytearray([background]) * (width * height)

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y * self.width + x] = c

    def get(self, x, y):
        return self.px[y * self.width + x]

    def shape(self, inside, box, fill, outline=-1):
        """Fills the pixels for which inside(x, y) holds; those on its edge get the outline."""
        if outline == -1:
            outline = self.outline
        x0, y0, x1, y1 = box
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x1, self.width), min(y1, self.height)
        for y in range(y0, y1):
            for x in range(x0, x1):
                if not inside(x, y):
                    continue
                edge = not (inside(x - 1, y) and inside(x + 1, y) and inside(x, y - 1) and inside(x, y + 1))
                self.set(x, y, outline if edge and outline is not None else fill)

    def rect(self, x0, y0, x1, y1, fill, outline=-1):
        """A rectangle covering x0..x1-1, y0..y1-1."""
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), fill, outline)

    def poly(self, pts, fill, outline=-1):
        """A polygon; a pixel belongs to it when its centre does."""
        def inside(x, y):
            px, py, odd = x + 0.5, y + 0.5, False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                    odd = not odd
            return odd
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(inside, (int(min(xs)) - 1, int(min(ys)) - 1, int(max(xs)) + 2, int(max(ys)) + 2), fill, outline)

    def disc(self, cx, cy, r, fill, outline=-1, hole=0.0):
        """A disc (a ring when hole > 0) around the pixel centre (cx, cy)."""
        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            return hole * hole <= d <= r * r
        self.shape(inside, (int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2), fill, outline)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1):
            self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        """A one-pixel line between two pixel centres."""
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def mask(self):
        """The AND mask of index 0 as the outside: 0 inside the silhouette, 1 outside."""
        m = Picture(self.width, self.height)
        m.px = bytearray(0 if p else 1 for p in self.px)
        return m


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_bytes(pic, palette, transparent=None):
    """A non-interlaced PNG (the form the resource compiler reads): 8-bit palette
    indexes, or, when a transparent index is given, 8-bit RGBA with that index
    fully transparent."""
    raw = bytearray()
    for y in range(pic.height):
        raw.append(0)
        row = pic.px[y * pic.width:(y + 1) * pic.width]
        if transparent is None:
            raw += row
        else:
            for p in row:
                raw += bytes(palette[p]) + (b"\0" if p == transparent else b"\xff")
    if transparent is None:
        ihdr = struct.pack(">IIBBBBB", pic.width, pic.height, 8, 3, 0, 0, 0)
        head = _chunk(b"IHDR", ihdr) + _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    else:
        head = _chunk(b"IHDR", struct.pack(">IIBBBBB", pic.width, pic.height, 8, 6, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + head + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b"")


def used_palette(pic, palette):
    """Shrinks a palette to the colours a picture uses (index 0 stays first)."""
    used = sorted(set(pic.px) | {0})
    remap = {old: new for new, old in enumerate(used)}
    out = Picture(pic.width, pic.height)
    out.px = bytearray(remap[p] for p in pic.px)
    return out, [palette[i] for i in used]


def write_file(path, data):
    """Writes a file whole or not at all."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def write_png(path, pic, palette, transparent=None):
    write_file(path, png_bytes(pic, palette, transparent))
