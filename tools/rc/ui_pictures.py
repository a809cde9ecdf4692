"""The pictures, icons and cursors of the UI resource modules, each drawn for its
meaning, which comes from the symbol name of the option it shows (paper, trays,
orientation, staples, punch holes, N-up layouts, duplex) or, for the fixed
pictures, from FIXED below.

Every picture has palette index 0, the colour 0x3300CC (red 0xCC, green 0, blue
0x33), at its edges and so at its bottom-left pixel: the interface module takes
that colour as transparent, whether the picture is stored with 4 bits a pixel
(key: the bottom-left pixel) or 8 (key: 0x3300CC). Icons and cursors are stored
with that index fully transparent."""

import re

import pngdraw

PALETTE = [
    (0xCC, 0x00, 0x33),  # 0 transparent key
    (40, 40, 44),        # 1 outline
    (255, 255, 255),     # 2 paper
    (190, 190, 190),     # 3 grey (greyed pictures, shadows)
    (30, 90, 200),       # 4 blue (marks, page contents)
    (200, 40, 30),       # 5 red (crossed out)
    (40, 150, 60),       # 6 green (installed)
    (160, 160, 160),     # 7 metal (trays, staples)
    (230, 200, 80),      # 8 yellow (lock)
    (120, 170, 230),     # 9 light blue (second page)
]
KEY, LINE, PAPER, GREY, BLUE, RED, GREEN, METAL, YELLOW, LIGHT = range(len(PALETTE))

# Stamp previews: the sheet the stamp lies on, portrait or landscape.
_PORTRAIT = [6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
             6033, 6037, 6040, 6043, 6046, 7414]
_LANDSCAPE = [6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024, 6026, 6028, 6030,
              6032, 6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415]

# The pictures that the interface module names by fixed id: {id: meaning}.
FIXED = {}
FIXED.update({p: "SHEET_P" for p in _PORTRAIT})
FIXED.update({p: "SHEET_L" for p in _LANDSCAPE})
FIXED.update({6137 + i: f"USER_SETTING_{i}" for i in range(8)})           # user quality settings
FIXED.update({6152 + i: f"USER_SETTING_{i}_GREY" for i in range(8)})      # the same, greyed
FIXED.update({6193: "FEED_SHORT_EDGE", 6194: "FEED_LONG_EDGE"})
FIXED.update({7001: "OPTION_NOT_INSTALLED", 7002: "OPTION_NOT_INSTALLED_GREY",
              7003: "OPTION_INSTALLED", 7004: "OPTION_INSTALLED_GREY", 7006: "INFORMATION"})
# The pictures of the control-key table: four entries, each with a locked form.
FIXED.update({7445 + i: f"KEY_ENTRY_{i}" for i in range(4)})
FIXED.update({7449 + i: f"KEY_ENTRY_{i}_GREY" for i in range(4)})

# The preview of the preset page: a sheet of each paper size in each orientation, drawn
# to one scale so that larger papers show larger, and the marks layered over it (the
# pages of an N-up layout, the second side of a duplex sheet). {id: meaning}; a sheet's
# meaning carries the paper's width and length in 0.1 mm.
_PREVIEW_PAPERS = [(2970, 4200), (2100, 2970), (1480, 2100), (2570, 3640), (1820, 2570), (2159, 2794),
                   (2159, 3556), (2794, 4318), (1397, 2159)]
_PREVIEW_SHEET_IDS = list(range(6047, 6061)) + list(range(6063, 6067))
for _i, (_w, _h) in enumerate(_PREVIEW_PAPERS):
    FIXED[_PREVIEW_SHEET_IDS[2 * _i]] = f"PREVIEW_SHEET_{_w}_{_h}_P"
    FIXED[_PREVIEW_SHEET_IDS[2 * _i + 1]] = f"PREVIEW_SHEET_{_w}_{_h}_L"
FIXED.update({6067: "PREVIEW_NUP_2", 6068: "PREVIEW_NUP_4", 6069: "PREVIEW_DUPLEX"})
# The longest paper side of the preview sheets, in 0.1 mm, fills this share of the picture height.
_PREVIEW_LONGEST = 4318

# Sizes of pictures that the preview table does not list.
DEFAULT_SIZES = {6007: (108, 91), 6008: (108, 91), 7006: (16, 16), 7010: (128, 12)}

# The track of the density sliders runs from light to dark in these greys.
TRACK_GREYS = [(250 - 16 * i,) * 3 for i in range(15)]

# Cursors of the lock icon: {id: hot spot}; 8000 while hovering, 8001 while pressed.
CURSORS = {8000: (6, 1), 8001: (6, 1)}


def _sheet(p, x0, y0, x1, y1, fill=PAPER, fold=True):
    """A sheet of paper with a folded top-right corner."""
    f = max(2, min(x1 - x0, y1 - y0) // 6) if fold else 0
    pts = [(x0, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1), (x0, y1)]
    p.poly(pts, fill)
    if f:
        p.line(x1 - f, y0, x1 - f, y0 + f, LINE)
        p.line(x1 - f, y0 + f, x1, y0 + f, LINE)


def _sheet_box(w, h, landscape, margin=None):
    """The rectangle of a sheet of A-series proportions centred in w x h."""
    m = margin if margin is not None else max(1, min(w, h) // 10)
    aw, ah = w - 2 * m, h - 2 * m
    ratio = 1.414 if not landscape else 1 / 1.414
    if aw * ratio <= ah:
        sw, sh = aw, int(aw * ratio)
    else:
        sw, sh = int(ah / ratio), ah
    sw, sh = max(sw, 3), max(sh, 3)
    x0, y0 = (w - sw) // 2, (h - sh) // 2
    return x0, y0, x0 + sw, y0 + sh


def _text_lines(p, x0, y0, x1, y1, colour=GREY):
    """Lines of text on a sheet."""
    step = max(3, (y1 - y0) // 8)
    for y in range(y0 + step, y1 - step // 2, step):
        p.hline(x0 + max(2, (x1 - x0) // 8), x1 - max(2, (x1 - x0) // 8), y, colour)


def _letter_a(p, x0, y0, x1, y1, rotate=False):
    """A large letter A showing which way up the page is."""
    if not rotate:
        p.line(x0, y1, (x0 + x1) // 2, y0, BLUE)
        p.line((x0 + x1) // 2, y0, x1, y1, BLUE)
        p.line((3 * x0 + x1) // 4, (y0 + y1) // 2 + 1, (x0 + 3 * x1) // 4, (y0 + y1) // 2 + 1, BLUE)
    else:
        p.line(x0, y0, x1, (y0 + y1) // 2, BLUE)
        p.line(x1, (y0 + y1) // 2, x0, y1, BLUE)
        p.line((x0 + x1) // 2 + 1, (3 * y0 + y1) // 4, (x0 + x1) // 2 + 1, (y0 + 3 * y1) // 4, BLUE)


def _nup(p, box, across, down, order):
    """A sheet divided into pages; the first page is marked, order tells which way
    the pages run (1 across then down, 2 down then across, 3 and 4 from the right)."""
    x0, y0, x1, y1 = box
    _sheet(p, x0, y0, x1, y1, fold=False)
    cw, ch = (x1 - x0) / across, (y1 - y0) / down
    for i in range(across):
        for j in range(down):
            cx0, cy0 = int(x0 + i * cw) + 1, int(y0 + j * ch) + 1
            cx1, cy1 = int(x0 + (i + 1) * cw) - 1, int(y0 + (j + 1) * ch) - 1
            if cx1 - cx0 >= 2 and cy1 - cy0 >= 2:
                p.rect(cx0, cy0, cx1, cy1, LIGHT, GREY)
    first_col = 0 if order in (1, 2) else across - 1
    fx0, fy0 = int(x0 + first_col * cw) + 1, y0 + 1
    p.rect(fx0, fy0, max(fx0 + 2, int(fx0 + cw) - 2), max(fy0 + 2, int(fy0 + ch) - 2), BLUE, GREY)


def draw(pid, meaning, w, h):
    """The picture of one id at its size, for its meaning: (picture, palette)."""
    p = pngdraw.Picture(w, h, KEY, LINE)
    m = meaning.upper()
    if m == "SLIDER_TRACK":
        return _slider_track(w, h)
    if m.startswith("PREVIEW_"):
        _preview(p, m, w, h)
        p.set(0, h - 1, KEY)
        return p, PALETTE
    grey = m.endswith("_GREY")
    landscape = m.endswith("_L") or "LANDSCAPE" in m
    small = min(w, h) < 20
    if m.startswith("USER_SETTING"):
        n = int(re.search(r"\d", m).group(0))
        _sheet(p, 6, 4, w - 6, h - 4, GREY if grey else PAPER)
        colours = [BLUE, GREEN, RED, YELLOW, LIGHT, METAL, BLUE, GREEN]
        p.disc(w // 2, h // 2, min(w, h) // 5, GREY if grey else colours[n])
        for k in range(n % 4 + 1):
            p.rect(10 + 5 * k, h - 12, 13 + 5 * k, h - 9, LINE, None)
    elif m.startswith("FEED_"):
        # A tinted sheet, upright when it is fed by its short edge and lying when by its
        # long edge, with an arrow up its middle the way it goes in: a picture, where an
        # empty white box beside the text read as a missing glyph.
        long_edge = "LONG" in m
        x0, y0, x1, y1 = (1, 2, w - 1, h - 2) if long_edge else (2, 0, w - 2, h)
        p.rect(x0, y0, x1, y1, LIGHT)
        cx = w // 2
        p.poly([(cx, y0 + 1.5), (cx - 2.5, y0 + 4.5), (cx + 2.5, y0 + 4.5)], BLUE, BLUE)
        p.rect(cx - 1, y0 + 4, cx + 1, y1 - 1, BLUE, BLUE)
        p.set(0, h - 1, KEY)
    elif m.startswith("OPTION_"):
        # A check box as Windows draws one: an empty box for an option that is not
        # installed, a tick in it for one that is; greyed, a grey box and tick.
        p.rect(1, 1, w - 1, h - 1, GREY if grey else PAPER, GREY if grey else LINE)
        if "NOT" not in m:
            tick = LINE if not grey else METAL
            for dy in (0, 1):
                p.line(3, h // 2 - 1 + dy, w // 2 - 2, h - 5 + dy, tick)
                p.line(w // 2 - 2, h - 5 + dy, w - 4, 3 + dy, tick)
    elif m == "INFORMATION":
        p.disc(w / 2 - 0.5, h / 2 - 0.5, min(w, h) / 2 - 1, BLUE)
        p.vline(w // 2, h // 2 - 1, h - 4, PAPER)
        p.set(w // 2, 3, PAPER)
        p.set(w // 2, 4, PAPER)
    elif m.startswith("KEY_ENTRY"):
        n = int(re.search(r"\d", m).group(0))
        _sheet(p, 2, 1, w - 2, h - 2, GREY if grey else PAPER, fold=not small)
        for k in range(n + 1):
            p.hline(4, w - 4, 3 + 2 * k, GREY if grey else BLUE)
    elif "SHIFTDIR" in m:
        # A sheet with its binding margin, the band along the edge the pages move from.
        x0, y0, x1, y1 = _sheet_box(w, h, False)
        _sheet(p, x0, y0, x1, y1, fold=False)
        _text_lines(p, x0, y0, x1, y1)
        band = max(3, (x1 - x0) // 6)
        if m.endswith("_LEFT"):
            p.rect(x0, y0, x0 + band, y1, BLUE, None)
        elif m.endswith("_RIGHT"):
            p.rect(x1 - band, y0, x1, y1, BLUE, None)
        elif m.endswith("_TOP"):
            p.rect(x0, y0, x1, y0 + band, BLUE, None)
        else:
            p.rect(x0, y1 - band, x1, y1, BLUE, None)
    elif "FOLDTYPE" in m:
        # A sheet seen from its edge: flat, folded once, folded in three (rolled in) or in
        # a zigzag.
        x0, x1, y0, y1 = 2, w - 3, 2, h - 3
        ym = (y0 + y1) // 2
        if m.endswith("_HALF"):
            p.line(x1, y0, x0, ym, LINE)
            p.line(x0, ym, x1, y1, LINE)
        elif m.endswith("_LETTER"):
            p.hline(x0, x1, y0, LINE)
            p.vline(x0, y0, y1, LINE)
            p.hline(x0, x1, y1, LINE)
            p.hline(x0 + 2, x1 - 2, ym, BLUE)
            p.vline(x1 - 2, ym, y1 - 1, BLUE)
        elif m.endswith("_Z"):
            p.hline(x0, x1, y0, LINE)
            p.line(x1, y0, x0, y1, LINE)
            p.hline(x0, x1, y1, LINE)
        else:
            p.rect(x0, ym - 1, x1, ym + 1, PAPER, LINE)
        p.set(0, h - 1, KEY)
    elif "NUPTYPE" in m:
        box = _sheet_box(w, h, landscape)
        mt = re.search(r"(\d+)IN1P(\d)", m)
        if mt:
            n, order = int(mt.group(1)), int(mt.group(2))
            across = {2: 2, 4: 2, 9: 3, 16: 4}.get(n, 2)
            down = n // across
            if landscape:
                across, down = down, across
            if n == 2 and not landscape:
                across, down = 1, 2
            _nup(p, box, across, down, order)
        elif "BOOK" in m:
            x0, y0, x1, y1 = box
            mid = (x0 + x1) // 2
            _sheet(p, x0, y0 + 2, mid, y1, fold=False)
            _sheet(p, mid, y0 + 2, x1, y1, fold=False)
            p.vline(mid, y0, y1 + 1, BLUE)
            _text_lines(p, x0, y0 + 2, mid, y1)
            _text_lines(p, mid, y0 + 2, x1, y1)
        elif "POSTER" in m:
            k = int(re.search(r"POSTER(\d)", m).group(1))
            _nup(p, box, k, k, 1)
        else:
            x0, y0, x1, y1 = box
            _nup(p, box, 1 if not landscape else 2, 2 if not landscape else 1, 1)
    elif "DUPLEX" in m:
        x0, y0, x1, y1 = _sheet_box(w, h, landscape)
        d = max(2, (x1 - x0) // 8)
        if "OFF" not in m and "SIMPLEX" not in m:
            _sheet(p, x0 + d, y0 - d // 2 + 1, x1, y1 - d // 2, LIGHT, fold=False)
        _sheet(p, x0, y0 + d // 2, x1 - d, y1, fold=False)
        bx0, by0, bx1, by1 = x0, y0 + d // 2, x1 - d, y1
        _text_lines(p, bx0, by0, bx1, by1)
        if "TOP" in m or "HORIZONTAL" in m:
            p.rect(bx0, by0, bx1, by0 + 3, BLUE, None)
        elif "LEFT" in m or "VERTICAL" in m:
            p.rect(bx0, by0, bx0 + 3, by1, BLUE, None)
        elif "RIGHT" in m:
            p.rect(bx1 - 3, by0, bx1, by1, BLUE, None)
    elif "_STP_" in m or m.startswith("STP") or "STAPLE" in m:
        x0, y0, x1, y1 = _sheet_box(w, h, landscape)
        _sheet(p, x0, y0, x1, y1, fold=False)
        _text_lines(p, x0, y0, x1, y1)
        s = max(4, (x1 - x0) // 6)
        marks = []
        if "1SL" in m:
            marks = [("diag", x0 + 3, y0 + 3)]
        elif "1SR" in m:
            marks = [("anti", x1 - 3 - s, y0 + 3)]
        elif "2L" in m:
            marks = [("v", x0 + 3, y0 + (y1 - y0) // 4), ("v", x0 + 3, y0 + 3 * (y1 - y0) // 4 - s)]
        elif "2T" in m:
            marks = [("h", x0 + (x1 - x0) // 4, y0 + 3), ("h", x0 + 3 * (x1 - x0) // 4 - s, y0 + 3)]
        elif "2M" in m:
            mx = (x0 + x1) // 2 - 1
            marks = [("v", mx, y0 + (y1 - y0) // 4), ("v", mx, y0 + 3 * (y1 - y0) // 4 - s)]
        elif "1L" in m:
            marks = [("v", x0 + 3, (y0 + y1 - s) // 2)]
        elif "1R" in m:
            marks = [("v", x1 - 5, (y0 + y1 - s) // 2)]
        elif "2R" in m:
            marks = [("v", x1 - 5, y0 + (y1 - y0) // 4), ("v", x1 - 5, y0 + 3 * (y1 - y0) // 4 - s)]
        for kind, x, y in marks:
            if kind == "diag":
                p.line(x, y + s, x + s, y, LINE)
                p.line(x + 1, y + s, x + s, y + 1, LINE)
            elif kind == "anti":
                p.line(x, y, x + s, y + s, LINE)
                p.line(x, y + 1, x + s - 1, y + s, LINE)
            elif kind == "v":
                p.rect(x, y, x + 2, y + s, METAL, LINE)
            else:
                p.rect(x, y, x + s, y + 2, METAL, LINE)
    elif "_PUN_" in m or "PUNCH" in m:
        x0, y0, x1, y1 = _sheet_box(w, h, landscape)
        _sheet(p, x0, y0, x1, y1, fold=False)
        _text_lines(p, x0 + 6, y0 + 6, x1, y1)
        r = max(1.5, (x1 - x0) / 14)
        if "_T_" in m:
            for k in (1, 3):
                p.disc(x0 + k * (x1 - x0) / 4, y0 + r + 2, r, GREY)
        elif "_L_" in m:
            for k in (1, 3):
                p.disc(x0 + r + 2, y0 + k * (y1 - y0) / 4, r, GREY)
        elif "_R_" in m:
            for k in (1, 3):
                p.disc(x1 - r - 3, y0 + k * (y1 - y0) / 4, r, GREY)
    elif "ORIENTATION" in m or m.startswith("SHEET_"):
        x0, y0, x1, y1 = _sheet_box(w, h, landscape)
        _sheet(p, x0, y0, x1, y1)
        mx, my = (x1 - x0) // 4, (y1 - y0) // 4
        _letter_a(p, x0 + mx, y0 + my, x1 - mx, y1 - my, rotate=landscape and m.startswith("IDS"))
    elif "SOURCE" in m or "TRAY" in m:
        top = h // 3
        p.rect(2, top, w - 2, h - 3, METAL)
        p.rect(5, top - max(2, h // 8), w - 5, top + 2, PAPER)
        p.rect(w // 2 - w // 8, h - 3 - max(3, h // 6), w // 2 + w // 8, h - 5, GREY)
    else:
        x0, y0, x1, y1 = _sheet_box(w, h, landscape)
        _sheet(p, x0, y0, x1, y1, GREY if grey else PAPER)
        _text_lines(p, x0, y0, x1, y1)
    # The corners stay the key colour: the bottom-left pixel names the transparent colour.
    p.set(0, h - 1, KEY)
    return p, PALETTE


def _preview(p, m, w, h):
    """A preview sheet or one of the marks layered over it. A sheet is centred and scaled
    with the paper; the marks lie in the bottom corners, outside every sheet, and leave
    the rest of the picture transparent."""
    if m.startswith("PREVIEW_SHEET_"):
        pw, ph, orient = m[len("PREVIEW_SHEET_"):].split("_")
        sw, sh = int(pw), int(ph)
        if orient == "L":
            sw, sh = sh, sw
        scale = (h - 4) / _PREVIEW_LONGEST
        bw, bh = max(6, round(sw * scale)), max(6, round(sh * scale))
        x0, y0 = (w - bw) // 2, (h - bh) // 2
        _sheet(p, x0, y0, x0 + bw - 1, y0 + bh - 1)
        mx, my = bw // 4, bh // 4
        _letter_a(p, x0 + mx, y0 + my, x0 + bw - 1 - mx, y0 + bh - 1 - my, rotate=orient == "L")
    elif m.startswith("PREVIEW_NUP_"):
        n = int(m[len("PREVIEW_NUP_"):])
        x0, y0, x1, y1 = 2, h - 24, 17, h - 3
        p.rect(x0, y0, x1, y1, PAPER, LINE)
        across, down = (1, 2) if n == 2 else (2, 2)
        cw, ch = (x1 - x0 - 1) / across, (y1 - y0 - 1) / down
        for i in range(across):
            for j in range(down):
                cx0, cy0 = int(x0 + 1 + i * cw) + 1, int(y0 + 1 + j * ch) + 1
                p.rect(cx0, cy0, int(x0 + 1 + (i + 1) * cw) - 2, int(y0 + 1 + (j + 1) * ch) - 2, BLUE, None)
    elif m == "PREVIEW_DUPLEX":
        x0, y0 = w - 22, h - 24
        p.rect(x0 + 5, y0, x0 + 19, y0 + 17, LIGHT, LINE)
        p.rect(x0, y0 + 4, x0 + 14, y0 + 21, PAPER, LINE)
        p.line(x0 + 16, y0 + 19, x0 + 19, y0 + 22, BLUE)
        p.line(x0 + 19, y0 + 22, x0 + 21, y0 + 19, BLUE)


def _slider_track(w, h):
    """A density slider's track: a framed band from light (left) to dark (right)."""
    palette = PALETTE[:2] + TRACK_GREYS
    p = pngdraw.Picture(w, h, KEY, LINE)
    p.rect(0, 1, w, h - 1, 2, LINE)
    for x in range(1, w - 1):
        p.vline(x, 2, h - 2, 2 + (x - 1) * len(TRACK_GREYS) // (w - 2))
    p.set(0, h - 1, KEY)
    return p, palette


def draw_paper_path(w, h, areas):
    """A paper-path picture: the printer's body, each paper source of the areas drawn as
    a tray and each output tray as a bin filling its area (so a hit on the area is a hit
    on the drawn tray), and the path the paper takes from the sources to the bins.
    areas: (table, left, top, right, bottom), table "source" or "output"."""
    p = pngdraw.Picture(w, h, KEY, LINE)
    x0, y0, x1, y1 = w * 11 // 60, h * 7 // 45, w * 19 // 24, h - 1
    p.rect(x0, y0, x1, y1, GREY)                          # the printer's body
    p.rect(x0 + 4, y0 + 3, x1 - 4, y0 + 8, METAL)         # scanner glass and lid line
    outside = [a for a in areas if a[0] == "output" and a[3] <= x0]
    if outside:                                           # an attached finisher holds the bins left of the body
        p.rect(max(0, min(a[1] for a in outside) + 2), min(a[2] for a in outside) - 4, x0 + 1,
               min(y1, max(a[4] for a in outside) + 6), LIGHT)
    path = x1 - 8
    p.vline(path, y0 + 10, y1 - 4, BLUE)                 # the paper path up the body
    for table, left, top, right, bottom in areas:
        cy = (top + bottom) // 2
        if table == "source":
            p.rect(left, top, right, bottom, METAL)
            p.rect(left + 3, top + 2, right - 3, top + max(3, (bottom - top) // 3), PAPER, None)
            p.rect((left + right) // 2 - 6, bottom - 5, (left + right) // 2 + 6, bottom - 2, LINE, None)
            if right <= path:
                p.hline(right, path, cy, BLUE)
            else:
                p.hline(path, left, cy, BLUE)
        else:
            p.rect(left, top, right, bottom, METAL)
            p.rect(left + 2, top + 2, right - 2, bottom - max(3, (bottom - top) // 3), PAPER, LINE)
            p.hline(right if right <= path else path, path if right <= path else left, cy, BLUE)
    p.set(0, h - 1, KEY)
    return p, PALETTE


def draw_cursor(cid):
    """The lock icon's cursors: a pointing hand, pressed (8001) with a darker fill."""
    p = pngdraw.Picture(32, 32, KEY, LINE)
    fill = PAPER if cid == 8000 else GREY
    p.rect(5, 0, 9, 14, fill)                 # finger
    p.rect(2, 12, 19, 26, fill)               # hand
    for x in (9, 12, 15):
        p.vline(x, 13, 17, LINE)
    p.disc(25, 18, 4, METAL, LINE, hole=2.0)  # lock: its shackle, then its body
    p.rect(20, 19, 31, 31, YELLOW)
    return p, PALETTE
