#!/usr/bin/env python3
"""Draws the status pictures of the device-status library (NOLWAd64) and their masks.

    draw_status_pictures.py OUTDIR                 the 33 pictures and 33 masks
    draw_status_pictures.py --examples DIR         composed example statuses, to look at

The library's pictures are statusdata/res/bitmaps (OUTDIR); the resource check of
tests/statusdata/assets compares them with what this script draws.

A status monitor builds a 320 x 200 picture by drawing layers in order: for each
picture first its mask with AND, then the picture itself with OR. So a mask is
white outside the picture's silhouette and black inside, and a picture is pure
black (0, 0, 0) outside its silhouette and never pure black inside it (outlines
are a dark grey). The mask of every picture is derived from the picture, so the
two always agree.

Every picture but the point marks is 320 x 200 and is drawn at (0, 0); its
parts sit where they belong in the composed machine. The point marks (32 x 29)
are drawn at the positions of the layer tables; the tip of each arrow lies at a
fixed place in its box, and the machine is laid out so that those tips touch
the parts concerned:

    part                      where (x, y)             pointed at by
    body                      136..236, 40..136        -
    left cover                136..149, 44..109        BM_POINT_11 (117, 56)
    internal output tray      149..205, 45..68         BM_POINT_7 (167, 42)
    upper front (toner) door  205..225, 44..69         BM_POINT_9 (212, 45)
    front cover               148..225, 68..109        BM_POINT_8 (147, 66)
    right cover               224..236, 44..136        BM_POINT_10 (229, 125)
    trays 1 and 2             138..225, 110 + 13 k     BM_POINT_3 (147, 110 + 13 k)
    bypass tray               235..274, 105..116       BM_POINT_5 (234, 86)
    bank trays 3 and 4        138..225, 136 + 13 k     BM_POINT_3, BM_POINT_4 (LCT)
    bank right cover          224..236, 136..          BM_POINT_10 (229, 139)
    duplex unit               124..149, 48..108        BM_POINT_1 (135, 50)
    external tray             104..124, 56..73         (moves 12 right alone)
    mailbox bins              176..206, 5 + 10 k       BM_POINT_6 (144, 10 k)
    mailbox left cover        136..149, 2..40          BM_POINT_11 (117, 10)
    finisher (bank 1 height)  30..139, 20..154         BM_POINT_2, _5, _12
    document feeder cover     134..152, 6..24          BM_POINT_4 (149, 1)

The floor is at y 139 without a bank, 154 with one tray (or the table) and 167
with two trays or the large-capacity tray; the finisher picture stands on the
154 floor and is moved 13 down for the taller banks, as the layer rules do.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures"))
import pngdraw  # noqa: E402

WIDTH, HEIGHT = 320, 200
MARK_W, MARK_H = 32, 29

# One palette for every picture. Index 0 is the outside of a picture: pure black.
PALETTE = [
    (0, 0, 0),         # 0 outside
    (44, 44, 48),      # 1 outline
    (234, 234, 228),   # 2 body
    (212, 212, 206),   # 3 panel
    (150, 150, 150),   # 4 recess
    (255, 255, 255),   # 5 paper
    (84, 96, 110),     # 6 slate
    (150, 210, 230),   # 7 display
    (60, 190, 80),     # 8 green lamp
    (222, 222, 216),   # 9 drawer front
    (118, 118, 118),   # 10 handle
    (226, 34, 30),     # 11 mark red
    (120, 0, 0),       # 12 mark outline
    (250, 206, 40),    # 13 caution yellow
    (232, 108, 30),    # 14 service orange
    (150, 150, 156),   # 15 power grey
    (180, 180, 174),   # 16 shadow
    (128, 156, 192),   # 17 copier trim
    (72, 76, 84),      # 18 scanner lid
    (166, 206, 226),   # 19 glass
    (62, 62, 62),      # 20 caster
    (250, 250, 250),   # 21 halo
]
(OUT, LINE, BODY, PANEL, RECESS, PAPER, SLATE, DISPLAY, LAMP, DRAWER, HANDLE, RED, DARKRED,
 YELLOW, ORANGE, GREY, SHADOW, TRIM, LID, GLASS, CASTER, HALO) = range(len(PALETTE))
assert all(c != (0, 0, 0) for c in PALETTE[1:]), "only the outside may be pure black"


class Picture(pngdraw.Picture):
    """A palette picture of the status size; index 0 marks pixels outside the silhouette."""

    def __init__(self, width=WIDTH, height=HEIGHT):
        super().__init__(width, height, OUT, LINE)


def write_png(path, pic, palette=None):
    if palette is None:
        pic, palette = pngdraw.used_palette(pic, PALETTE)
    pngdraw.write_png(path, pic, palette)


# ---------------------------------------------------------------- the machine

def drawer(p, y, x0=138, x1=225, trim=HANDLE):
    """A paper drawer 13 pixels high with its handle on the left and a paper gauge."""
    p.rect(x0, y, x1, y + 13, DRAWER)
    p.rect(x0 + 3, y + 3, x0 + 10, y + 10, trim)
    p.rect(x1 - 24, y + 4, x1 - 8, y + 9, SHADOW)


def out_tray(p, x0, x1, y, stop, thick=5):
    """A flat tray x0..x1 with its top at y and a paper stop at its outer end."""
    p.rect(x0, y, x1, y + thick, PANEL)
    sx = x0 if stop == "left" else x1 - 4
    p.rect(sx, y - 6, sx + 4, y + thick, PANEL)


def draw_base(p):
    p.rect(140, 135, 150, 139, CASTER)
    p.rect(222, 135, 232, 139, CASTER)
    p.rect(136, 40, 236, 137, BODY)
    p.rect(136, 40, 236, 45, PANEL)
    # Left cover, with the vents of the fusing unit behind it.
    p.rect(136, 44, 149, 109, PANEL)
    for y in range(58, 96, 5):
        p.hline(139, 146, y, SHADOW)
    # Internal output tray with a few prints in it.
    p.rect(149, 45, 205, 68, RECESS)
    p.rect(156, 57, 199, 65, PAPER)
    p.hline(157, 198, 60, SHADOW)
    # Upper front door (toner) and the right cover.
    p.rect(205, 44, 225, 69, PANEL)
    p.rect(208, 52, 211, 61, HANDLE, None)
    p.rect(224, 44, 236, 137, PANEL)
    p.vline(230, 60, 120, SHADOW)
    # Front cover with its handle and the operation display.
    p.rect(148, 68, 225, 109, BODY)
    p.rect(150, 80, 154, 92, HANDLE)
    p.rect(194, 72, 221, 82, SLATE)
    p.rect(196, 74, 211, 80, DISPLAY, None)
    p.rect(214, 75, 218, 79, LAMP, None)
    # Trays 1 and 2.
    drawer(p, 110)
    drawer(p, 123)
    # Bypass tray, folded out on the right.
    out_tray(p, 235, 274, 111, "right")
    p.rect(240, 108, 268, 112, PAPER)


def draw_exter(p):
    """External output tray on the left side, hanging from the unit beside the body."""
    out_tray(p, 104, 121, 62, "left")
    p.rect(119, 56, 124, 73, PANEL)


def draw_bank(p, trays, lct=False, trim=PANEL):
    """Paper bank under the body: one or two drawers, or one large drawer (LCT)."""
    bottom = 136 + 13 * trays
    p.rect(136, 136, 236, bottom + 3, BODY)
    if lct:
        p.rect(138, 136, 225, bottom, DRAWER)
        p.rect(141, 140, 148, 158, HANDLE)
        p.rect(160, 141, 215, 157, SHADOW)
        for y in range(143, 156, 3):
            p.hline(162, 213, y, PAPER)
    else:
        for k in range(trays):
            drawer(p, 136 + 13 * k)
    p.rect(224, 136, 236, bottom + 3, trim)
    p.rect(136, bottom, 236, bottom + 3, trim)
    p.rect(140, bottom + 3, 148, bottom + 5, CASTER)
    p.rect(224, bottom + 3, 232, bottom + 5, CASTER)


def draw_table(p, trim=PANEL):
    """Stand under the body when a finisher is fitted without a paper bank."""
    p.rect(136, 136, 236, 141, trim)
    p.rect(140, 141, 147, 154, PANEL)
    p.rect(225, 141, 232, 154, PANEL)
    p.rect(147, 146, 225, 149, SHADOW)


def draw_duplex(p):
    """Duplex unit on the left side, over the left cover."""
    p.rect(124, 48, 149, 108, PANEL)
    p.rect(127, 52, 146, 104, BODY)
    p.rect(129, 74, 133, 84, HANDLE)
    for y in range(58, 100, 6):
        p.hline(136, 144, y, SHADOW)


def draw_mailbox(p):
    """Four-bin mailbox on top of the body; the bins stick out to the right."""
    p.rect(136, 2, 177, 41, BODY)
    p.rect(136, 2, 149, 41, PANEL)
    for k in range(4):
        y = 6 + 10 * k
        p.rect(149, y - 2, 177, y + 3, RECESS)
        out_tray(p, 176, 206, y - 1, "right", thick=4)


def draw_finisher(p):
    """Two-tray finisher standing left of the body (drawn for the floor at 154)."""
    p.rect(62, 20, 106, 152, BODY)
    p.rect(62, 20, 106, 27, PANEL)
    p.rect(66, 152, 74, 154, CASTER)
    p.rect(94, 152, 102, 154, CASTER)
    # Front door (stapler and punch behind it).
    p.rect(66, 68, 102, 143, PANEL)
    p.rect(95, 96, 99, 112, HANDLE)
    # Shift trays on the left side.
    for y in (48, 76):
        out_tray(p, 30, 63, y, "left")
        p.rect(38, y - 3, 60, y + 1, PAPER)
    # Top unit with its cover, and the junction box that docks at the body's left side.
    p.rect(96, 24, 139, 45, PANEL)
    p.hline(99, 136, 30, SHADOW)
    p.rect(124, 44, 135, 77, PANEL)
    p.rect(127, 50, 132, 70, BODY)


def draw_scanner(p, floor, trim=PANEL):
    """Flatbed scanner over the body on a support at the back right down to the floor."""
    p.rect(236, 38, 245, floor, trim)
    p.rect(130, 24, 243, 41, BODY)
    p.rect(130, 22, 243, 28, LID)
    p.rect(206, 30, 238, 38, SLATE)
    p.rect(208, 32, 222, 36, DISPLAY, None)
    p.rect(226, 32, 230, 36, LAMP, None)
    p.hline(134, 200, 36, SHADOW)


def draw_adf(p):
    """Document feeder on the scanner, with its feed cover on the left."""
    p.rect(134, 12, 238, 25, BODY)
    p.rect(134, 6, 153, 25, PANEL)
    out_tray(p, 156, 228, 8, "right", thick=4)
    p.rect(162, 5, 220, 9, PAPER)
    p.rect(140, 16, 148, 21, HANDLE)


def draw_left_trays(p):
    """Two output trays on the left side (copier option)."""
    p.rect(118, 68, 124, 100, PANEL)
    for y in (76, 92):
        out_tray(p, 96, 119, y - 2, "left")


def draw_caution(p):
    p.poly([(288, 6), (314, 50), (262, 50)], YELLOW)
    p.rect(286, 20, 291, 38, LINE, None)
    p.rect(286, 41, 291, 46, LINE, None)


def draw_service(p):
    p.disc(288, 28, 24, ORANGE)
    # A spanner: handle from lower left, open jaw at upper right.
    p.poly([(272, 40), (276, 44), (293, 27), (289, 23)], PAPER)
    p.disc(295, 21, 8, PAPER)
    p.poly([(295, 21), (305, 11), (309, 15), (299, 25)], ORANGE, None)
    p.rect(294, 20, 297, 23, ORANGE, None)


def draw_poweroff(p):
    p.disc(288, 28, 24, GREY)
    p.disc(288, 30, 13, PAPER, None, hole=9.5)
    p.rect(283, 10, 294, 24, GREY, None)
    p.rect(286, 12, 291, 30, PAPER, None)
    p.poly([(270, 9), (274, 5), (307, 45), (303, 49)], RED, None)


# ---------------------------------------------------------------- point marks

def arrow(tip, direction, length, shaft, head, head_len):
    """The outline of an arrow whose point is at tip and which points along direction."""
    import math
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    nx, ny = -dy, dx
    tx, ty = tip
    bx, by = tx - dx * head_len, ty - dy * head_len
    ex, ey = tx - dx * length, ty - dy * length
    return [(tx, ty), (bx + nx * head / 2, by + ny * head / 2), (bx + nx * shaft / 2, by + ny * shaft / 2),
            (ex + nx * shaft / 2, ey + ny * shaft / 2), (ex - nx * shaft / 2, ey - ny * shaft / 2),
            (bx - nx * shaft / 2, by - ny * shaft / 2), (bx - nx * head / 2, by - ny * head / 2)]


# Tip (in the 32 x 29 box, pixel centres), direction, length, shaft, head width, head length.
MARKS = {
    1: ((0.5, 14.5), (-1, 0), 30, 7, 17, 12),     # duplex unit, from the right
    2: ((16.5, 28), (0, 1), 27, 7, 17, 11),       # finisher door, from above
    3: ((0.5, 6.5), (-1, 0), 30, 5, 11, 9),       # one drawer, flat, on the drawer
    4: ((0.5, 13.5), (-1, 0), 30, 9, 23, 12),     # large drawer or the document feeder
    5: ((2, 27), (-1, 0.9), 36, 6, 15, 11),       # a tray root, from the upper right
    6: ((31, 6.5), (1, 0), 28, 4, 9, 8),          # one mailbox bin, flat
    7: ((16.5, 22.5), (0, 1), 22, 7, 15, 9),      # prints in the internal tray
    8: ((8, 18.5), (-1, 0), 23, 7, 15, 10),       # the front cover handle
    9: ((1, 14.5), (-1, 0), 30, 7, 15, 11),       # the upper front door
    10: ((3, 9.5), (-1, 0), 28, 6, 15, 10),       # the right covers
    11: ((28.5, 14.5), (1, 0), 28, 7, 15, 11),    # the left cover, from outside
    12: ((1, 14.5), (-1, 0), 30, 6, 15, 11),      # the finisher's top and junction covers
}


def draw_mark(n):
    tip, direction, length, shaft, head, head_len = MARKS[n]
    p = Picture(MARK_W, MARK_H)
    pts = arrow(tip, direction, length, shaft, head, head_len)
    p.poly(pts, RED, DARKRED)
    # A light rim keeps the arrow readable on the grey machine.
    rim = [(x, y) for y in range(MARK_H) for x in range(MARK_W) if p.get(x, y) == OUT and any(
        0 <= x + dx < MARK_W and 0 <= y + dy < MARK_H and p.get(x + dx, y + dy) == DARKRED
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))]
    for x, y in rim:
        p.set(x, y, HALO)
    return p


# ---------------------------------------------------------------- the set

def full(draw, *args, **kw):
    p = Picture()
    draw(p, *args, **kw)
    return p


def pictures():
    """Every picture by its resource name, in the order of the resource script."""
    out = {
        "BM_BASE": full(draw_base),
        "BM_EXTER": full(draw_exter),
        "BM_POWEROFF": full(draw_poweroff),
        "BM_SERVICE": full(draw_service),
        "BM_CAUTION": full(draw_caution),
    }
    for n in range(1, 13):
        out[f"BM_POINT_{n}"] = draw_mark(n)
    out.update({
        "BM_BANK_1": full(draw_bank, 1),
        "BM_BANK_2": full(draw_bank, 2),
        "BM_LCT": full(draw_bank, 2, lct=True),
        "BM_TABLE": full(draw_table),
        "BM_DUPLEX": full(draw_duplex),
        "BM_FIN": full(draw_finisher),
        "BM_MAIL": full(draw_mailbox),
        "BM_C_ADF": full(draw_adf),
        "BM_C_BANK1": full(draw_bank, 1, trim=TRIM),
        "BM_C_BANK2": full(draw_bank, 2, trim=TRIM),
        "BM_C_LCT": full(draw_bank, 2, lct=True, trim=TRIM),
        "BM_C_LEFT12": full(draw_left_trays),
        "BM_C_SCAN1": full(draw_scanner, 167, trim=TRIM),
        "BM_C_SCAN2": full(draw_scanner, 154, trim=TRIM),
        "BM_C_SCAN3": full(draw_scanner, 139, trim=TRIM),
        "BM_C_TABLE": full(draw_table, trim=TRIM),
    })
    return out


MASK_PALETTE = [(0, 0, 0), (255, 255, 255)]


def write_all(outdir):
    os.makedirs(outdir, exist_ok=True)
    for name, pic in pictures().items():
        write_png(os.path.join(outdir, name.lower() + ".png"), pic)
        write_png(os.path.join(outdir, name.lower() + "_b.png"), pic.mask(), MASK_PALETTE)


# ---------------------------------------------------------------- examples

def compose(pics, layers):
    """Draws (name, x, y, layer) records in layer order, mask AND then picture OR, on white."""
    canvas = [[(255, 255, 255)] * WIDTH for _ in range(HEIGHT)]
    for name, x0, y0, _ in sorted(layers, key=lambda r: r[3]):
        pic = pics[name]
        for y in range(pic.height):
            for x in range(pic.width):
                cx, cy = x0 + x, y0 + y
                if not (0 <= cx < WIDTH and 0 <= cy < HEIGHT):
                    continue
                c = pic.get(x, y)
                if c:
                    canvas[cy][cx] = PALETTE[c]
    out = Picture(WIDTH, HEIGHT)
    colours = sorted({c for row in canvas for c in row})
    index = {c: i for i, c in enumerate(colours)}
    out.px = bytearray(index[c] for row in canvas for c in row)
    return out, colours


BASE = [("BM_BASE", 0, 0, 4), ("BM_EXTER", 0, 0, 24)]
# Without a finisher and a duplex unit the external tray sits 12 pixels further right.
ALONE = [("BM_BASE", 0, 0, 4), ("BM_EXTER", 12, 0, 24)]
EXAMPLES = {
    # Duplex unit fitted, its cover open (the example of the layer rules).
    "duplex_cover_open": BASE + [("BM_DUPLEX", 0, 0, 16), ("BM_POINT_1", 135, 50, 250)],
    # Plain printer, paper out in tray 1 (41203): the external tray moves next to the body.
    "tray1_empty": ALONE + [("BM_POINT_3", 147, 110, 200)],
    # One-tray bank, finisher, duplex: staples almost empty with the detail flag.
    "bank1_finisher_staples": BASE + [("BM_BANK_1", 0, 0, 12), ("BM_DUPLEX", 0, 0, 16), ("BM_FIN", 0, 0, 20),
                                      ("BM_POINT_2", 82, 40, 248)],
    # Two-tray bank and finisher: finisher shift trays full (40370 with the finisher).
    "bank2_finisher_full": BASE + [("BM_BANK_2", 0, 0, 14), ("BM_FIN", 0, 13, 20),
                                   ("BM_POINT_5", 57, 36, 210), ("BM_POINT_5", 56, 64, 210),
                                   ("BM_POINT_7", 167, 42, 200)],
    # Finisher without a bank: the table, the finisher's top cover open (40243).
    "table_finisher_cover": BASE + [("BM_TABLE", 0, 0, 28), ("BM_FIN", 0, 0, 20), ("BM_POINT_12", 112, 26, 210)],
    # Mailbox full on a printer with the large-capacity tray: all four bins.
    "lct_mailbox_full": ALONE + [("BM_LCT", 0, 0, 10), ("BM_MAIL", 0, 0, 18)]
    + [("BM_POINT_6", 144, 10 * k, 200) for k in range(4)] + [("BM_POINT_7", 167, 42, 200)],
    # Copier: scanner, document feeder, two-tray bank; an original jammed in the feeder.
    "copier_adf_jam": ALONE + [("BM_C_SCAN1", 0, 0, 2), ("BM_C_BANK2", 0, 0, 14), ("BM_C_ADF", 0, 0, 26),
                               ("BM_POINT_4", 149, 1, 220)],
    # Copier with left trays and a one-tray bank; tray 3 empty and, with the detail flag, a caution.
    "copier_left_trays": ALONE + [("BM_C_SCAN2", 0, 0, 2), ("BM_C_BANK1", 0, 0, 12), ("BM_C_LEFT12", 12, 0, 28),
                                  ("BM_POINT_3", 147, 136, 200), ("BM_CAUTION", 0, 0, 248)],
    # Right covers, bypass and a service call.
    "service_and_covers": BASE + [("BM_BANK_1", 0, 0, 12), ("BM_DUPLEX", 0, 0, 16), ("BM_SERVICE", 0, 0, 200),
                                  ("BM_POINT_10", 229, 125, 200), ("BM_POINT_10", 229, 139, 250),
                                  ("BM_POINT_5", 234, 86, 200)],
    # No response from the machine.
    "no_response": ALONE + [("BM_POWEROFF", 0, 0, 250)],
    # Front, toner and left marks at once.
    "front_toner_left": ALONE + [("BM_POINT_8", 147, 66, 200), ("BM_POINT_9", 212, 45, 200),
                                 ("BM_POINT_11", 117, 56, 200)],
}


def write_examples(outdir):
    os.makedirs(outdir, exist_ok=True)
    pics = pictures()
    for name, layers in EXAMPLES.items():
        pic, colours = compose(pics, layers)
        write_png(os.path.join(outdir, name + ".png"), pic, colours)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir", nargs="?", help="folder for the pictures and masks")
    ap.add_argument("--examples", metavar="DIR", help="write composed example statuses to DIR")
    args = ap.parse_args()
    if not args.outdir and not args.examples:
        ap.error("name an output folder or --examples DIR")
    if args.outdir:
        write_all(args.outdir)
    if args.examples:
        write_examples(args.examples)
    return 0


if __name__ == "__main__":
    sys.exit(main())
