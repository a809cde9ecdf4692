#!/usr/bin/env python3
"""Resource compiler of the build: turns a module's resource script into the
resource image that the platform reads (string tables, bitmaps, version
information and the module's export ordinals), and a C++ source that places the
image in the module's ".vdlx_rsrc" section and registers it when the module is
mapped.

    vdlx_rc.py SCRIPT --module NAME --image OUT.bin --source OUT.cpp
               [--exports OUT.map] [--depfile OUT.d]

Script (UTF-8; '#' starts a comment; paths are relative to the script):

    strings LANGUAGE FILE          string table of one language (see below)
    bitmap LANGUAGE NAME FILE      a PNG picture, stored as a device-independent
                                   bitmap: 1, 4 or 8 bits per pixel with a colour
                                   table when it is opaque and has at most 256
                                   colours, else 24 bits per pixel (32 with alpha);
                                   a ".bmp" file is stored as its bitmap stands
    version LANGUAGE               version information, up to "end":
      file_version A.B.C.D         product_version A.B.C.D
      file_flags N                 file_os N       file_type N     file_subtype N
      string BLOCK KEY "TEXT"      a value of StringFileInfo\\BLOCK (e.g. 040904B0)
      translation LANGUAGE CODEPAGE
    end
    icon LANGUAGE NAME FILE...     an icon group of one image for each PNG file
                                   (stored as the bitmap statement stores a
                                   picture, with a mask that is set where the
                                   picture is fully transparent), or of the
                                   images of one ".ico" file
    cursor LANGUAGE NAME X Y FILE  a cursor of one PNG picture with its hot spot
                                   at (X, Y), or the images of one ".cur" file
                                   (X and Y are then ignored)
    rcdata LANGUAGE NAME FILE      the bytes of FILE as they stand (RT_RCDATA)
    export NAME ORDINAL            an export of the module and its ordinal
    dialog LANGUAGE ID             a dialog template, up to "end" (stored in the
                                   extended binary form that DialogBoxParamW reads):
      size X Y CX CY               the rectangle in dialog units
      style FLAGS                  window and dialog styles: names or numbers joined
      exstyle FLAGS                  by "|" (WS_POPUP|WS_CAPTION|DS_SETFONT ...)
      caption "TEXT"
      font POINTS "FACE" [WEIGHT [ITALIC]]
      help ID
      control ID CLASS "TEXT" X Y CX CY [style FLAGS] [exstyle FLAGS] [help ID] [hidden]
                                   a control: CLASS is BUTTON, EDIT, STATIC, LISTBOX,
                                   SCROLLBAR, COMBOBOX or a class name; TEXT may be
                                   #N for a resource id; controls are children and
                                   visible unless "hidden" is given
    end
    menu LANGUAGE NAME             a menu template in the standard binary form that
                                   LoadMenuW reads, up to "end":
      item ID "TEXT" [FLAGS]       a command; FLAGS: MF_GRAYED, MF_DISABLED,
                                   MF_CHECKED, MF_MENUBREAK ... joined by "|"
      separator
      popup "TEXT" [FLAGS]         a submenu, its items up to its own "end"
    end

String table file: lines of a decimal id and a quoted text ("\\n", "\\t", "\\r",
"\\\\", "\\"" and "\\uXXXX" escapes); ids are unique within the file.
"""

import argparse
import hashlib
import os
import re
import struct
import sys
import zlib

RT_CURSOR = 1
RT_BITMAP = 2
RT_ICON = 3
RT_MENU = 4
RT_DIALOG = 5
RT_STRING = 6
RT_RCDATA = 10
RT_GROUP_CURSOR = 12
RT_GROUP_ICON = 14
RT_VERSION = 16


class RcError(Exception):
    pass


def fail(where, msg):
    raise RcError(f"{where}: {msg}")


# ---------------------------------------------------------------- text input

TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|([^\s"#]+))')


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(text):
            fail(where, "text ends with a backslash")
        e = text[i + 1]
        if e in "nrt\\\"":
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}[e])
            i += 2
        elif e == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2:i + 6] or ""):
            out.append(chr(int(text[i + 2:i + 6], 16)))
            i += 6
        else:
            fail(where, f"unknown escape \\{e}")
    return "".join(out)


def tokens(line, where):
    """Splits a line into words and quoted texts; a '#' outside quotes ends it."""
    out = []
    pos = 0
    while pos < len(line):
        rest = line[pos:].lstrip()
        if not rest or rest.startswith("#"):
            break
        m = TOKEN.match(line, pos)
        if not m or m.end() == pos:
            fail(where, "unreadable text (an unclosed quote?)")
        if m.group(1) is not None:
            out.append(("text", unescape(m.group(1), where)))
        else:
            out.append(("word", m.group(2)))
        pos = m.end()
    return out


def number(tok, where, limit):
    kind, value = tok
    try:
        if kind != "word":
            raise ValueError
        n = int(value, 0)
    except ValueError:
        fail(where, f"not a number: {value!r}")
    if not 0 <= n <= limit:
        fail(where, f"{value} is out of range (0 to {limit})")
    return n


def version_quad(tok, where):
    parts = tok[1].split(".")
    if tok[0] != "word" or len(parts) != 4 or not all(p.isdigit() for p in parts):
        fail(where, f"a version is four numbers A.B.C.D, not {tok[1]!r}")
    v = [int(p) for p in parts]
    if any(p > 0xFFFF for p in v):
        fail(where, "each part of a version is at most 65535")
    return ((v[0] << 16) | v[1], (v[2] << 16) | v[3])


def read_bytes(path, where, deps):
    """The whole of an input file, recorded as a dependency of the image."""
    deps.append(path)
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        fail(where, f"cannot read {path}: {e.strerror}")


def read_text(path, where, deps):
    data = read_bytes(path, where, deps)
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        fail(path, "not UTF-8 text")


def read_strings(path, where, deps):
    strings = {}
    for n, line in enumerate(read_text(path, where, deps).splitlines(), 1):
        at = f"{path}:{n}"
        toks = tokens(line, at)
        if not toks:
            continue
        if len(toks) != 2 or toks[1][0] != "text":
            fail(at, 'expected: ID "TEXT"')
        sid = number(toks[0], at, 0xFFFF)
        if sid in strings:
            fail(at, f"string {sid} is defined twice")
        if len(toks[1][1].encode("utf-16-le")) // 2 > 0xFFFF:
            fail(at, "string too long")
        strings[sid] = toks[1][1]
    return strings


# ---------------------------------------------------------------- pictures

def read_png(path, where, deps):
    """Decodes a non-interlaced PNG of 8 bits per sample: rows of (r, g, b, a)."""
    data = read_bytes(path, where, deps)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path, "not a PNG file")
    pos, idat, palette, ihdr = 8, [], None, None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            fail(path, "truncated chunk")
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not ihdr:
        fail(path, "no IHDR chunk")
    width, height, depth, ctype, _, _, interlace = ihdr
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace != 0:
        fail(path, "only non-interlaced PNG with 8 bits per sample is read")
    if ctype == 3 and not palette:
        fail(path, "palette image without PLTE")
    if not (0 < width <= 4096 and 0 < height <= 4096):
        fail(path, "picture size out of range")
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error:
        fail(path, "corrupt image data")
    stride = width * channels
    if len(raw) < height * (stride + 1):
        fail(path, "image data too short")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + (a + prev[i]) // 2) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif f != 0:
            fail(path, f"unknown row filter {f}")
        prev = line
        px = []
        for x in range(width):
            s = line[x * channels:(x + 1) * channels]
            if ctype == 0:
                px.append((s[0], s[0], s[0], 255))
            elif ctype == 2:
                px.append((s[0], s[1], s[2], 255))
            elif ctype == 3:
                if s[0] >= len(palette):
                    fail(path, "palette index out of range")
                px.append(palette[s[0]] + (255,))
            elif ctype == 4:
                px.append((s[0], s[0], s[0], s[1]))
            else:
                px.append(tuple(s))
        rows.append(px)
    return width, height, ctype in (4, 6), rows


def dib(width, height, alpha, rows, with_mask=False):
    """A packed device-independent bitmap: header, colour table and bottom-up rows.
    An opaque picture of at most 256 colours is stored with a colour table at the
    least depth that holds its colours (1, 4 or 8 bits per pixel); others keep 24
    bits per pixel, 32 with alpha. An icon's or cursor's image (with_mask) is
    followed by its 1-bit mask, set where the picture is fully transparent, and
    its header gives twice the height."""
    colours = {}
    if not alpha:
        for px in rows:
            for r, g, b, _ in px:
                if (r, g, b) not in colours:
                    colours[(r, g, b)] = len(colours)
                    if len(colours) > 256:
                        break
            if len(colours) > 256:
                break
    if not alpha and len(colours) <= 256:
        bits = 1 if len(colours) <= 2 else 4 if len(colours) <= 16 else 8
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    else:
        bits, table, colours = 32 if alpha else 24, b"", {}
    stride = ((width * bits + 31) // 32) * 4
    body = bytearray()
    for px in reversed(rows):
        line = bytearray(stride)
        if colours:
            per_byte = 8 // bits
            for x, (r, g, b, _) in enumerate(px):
                # The leftmost pixel sits in the highest bits of its byte.
                shift = (per_byte - 1 - x % per_byte) * bits
                line[x // per_byte] |= colours[(r, g, b)] << shift
        else:
            size = bits // 8
            for x, (r, g, b, a) in enumerate(px):
                line[x * size:(x + 1) * size] = bytes((b, g, r, a))[:size]
        body += line
    if with_mask:
        mask_stride = ((width + 31) // 32) * 4
        for px in reversed(rows):
            line = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(px):
                if a == 0:
                    line[x // 8] |= 0x80 >> (x % 8)
            body += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2 if with_mask else height, 1, bits, 0, len(body), 0, 0,
                         len(colours), 0)
    return header + table + bytes(body)


def read_bmp(path, where, deps):
    """The packed bitmap of a BMP file, stored as it stands (what follows the
    14-byte file header)."""
    data = read_bytes(path, where, deps)
    if len(data) < 14 or data[:2] != b"BM":
        fail(path, "not a BMP file")
    return data[14:]


# ---------------------------------------------------------------- icons and cursors

def image_depth(data):
    """The bit count of an image's DIB header."""
    return struct.unpack_from("<H", data, 14)[0]


def read_icon_file(path, where, deps, cursor):
    """The images of an .ico or .cur file: (width, height, hot spot, DIB data)."""
    data = read_bytes(path, where, deps)
    if len(data) < 6:
        fail(path, "not an icon file")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != (2 if cursor else 1) or count == 0 or len(data) < 6 + 16 * count:
        fail(path, f"not a{' cursor' if cursor else 'n icon'} file")
    images = []
    for i in range(count):
        w, h, _, _, a, b, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        body = data[offset:offset + size]
        if len(body) != size or size < 40:
            fail(path, f"image {i + 1} lies outside the file")
        if body[:8] == b"\x89PNG\r\n\x1a\n" or struct.unpack_from("<I", body, 0)[0] != 40:
            fail(path, f"image {i + 1} is not a bitmap with a 40-byte header")
        images.append((w or 256, h or 256, (a, b) if cursor else (0, 0), body))
    return images


def png_image(path, where, deps):
    width, height, alpha, rows = read_png(path, where, deps)
    if width > 256 or height > 256:
        fail(where, "icons and cursors are at most 256 pixels each way")
    return (width, height, (0, 0), dib(width, height, alpha, rows, with_mask=True))


def group_resources(lang, name, images, cursor, next_id):
    """The image resources and the group directory of an icon or cursor."""
    out = []
    entries = b""
    for width, height, hot, body in images:
        image_id = next_id()
        bits = image_depth(body)
        if cursor:
            out.append((RT_CURSOR, image_id, lang, struct.pack("<HH", *hot) + body))
            entries += struct.pack("<HHHHIH", width, height * 2, 1, bits, len(body) + 4, image_id)
        else:
            out.append((RT_ICON, image_id, lang, body))
            colours = 1 << bits if bits < 8 else 0
            entries += struct.pack("<BBBBHHIH", width % 256, height % 256, colours, 0, 1, bits, len(body), image_id)
    directory = struct.pack("<HHH", 0, 2 if cursor else 1, len(images)) + entries
    out.append((RT_GROUP_CURSOR if cursor else RT_GROUP_ICON, name, lang, directory))
    return out


# ---------------------------------------------------------------- version

def align4(b):
    return b + bytes(-len(b) % 4)


def vs_node(key, value=b"", vtype=0, value_length=None, children=b""):
    """One version node: length, value length, type, key, value, children."""
    body = align4(struct.pack("<HHH", 0, 0, 0) + (key + "\0").encode("utf-16-le"))
    body = align4(body + value) + children
    if value_length is None:
        value_length = len(value) // 2 if vtype == 1 else len(value)
    if len(body) > 0xFFFF:
        raise RcError("version information too large")
    return struct.pack("<HHH", len(body), value_length, vtype) + body[6:]


def version_resource(v):
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, v["file"][0], v["file"][1], v["product"][0],
                        v["product"][1], 0x3F, v["flags"], v["os"], v["type"], v["subtype"], 0, 0)
    children = b""
    if v["strings"]:
        tables = b""
        for block, values in v["strings"].items():
            entries = b""
            for key, text in values:
                entries = align4(entries) + vs_node(key, (text + "\0").encode("utf-16-le"), 1)
            tables = align4(tables) + vs_node(block, b"", 1, 0, align4(entries))
        children += align4(vs_node("StringFileInfo", b"", 1, 0, align4(tables)))
    if v["translations"]:
        value = b"".join(struct.pack("<HH", lang, cp) for lang, cp in v["translations"])
        var = vs_node("Translation", value, 0)
        children += align4(vs_node("VarFileInfo", b"", 1, 0, align4(var)))
    return vs_node("VS_VERSION_INFO", fixed, 0, len(fixed), children)



# ---------------------------------------------------------------- dialogs

STYLE_NAMES = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_MINIMIZE": 0x20000000,
    "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000, "WS_CLIPSIBLINGS": 0x04000000,
    "WS_CLIPCHILDREN": 0x02000000, "WS_MAXIMIZE": 0x01000000, "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000,
    "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000,
    "WS_THICKFRAME": 0x00040000, "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "WS_EX_DLGMODALFRAME": 0x1, "WS_EX_NOPARENTNOTIFY": 0x4, "WS_EX_TRANSPARENT": 0x20, "WS_EX_WINDOWEDGE": 0x100,
    "WS_EX_CLIENTEDGE": 0x200, "WS_EX_CONTEXTHELP": 0x400, "WS_EX_STATICEDGE": 0x20000,
    "WS_EX_CONTROLPARENT": 0x10000,
    "DS_ABSALIGN": 0x1, "DS_SYSMODAL": 0x2, "DS_3DLOOK": 0x4, "DS_FIXEDSYS": 0x8, "DS_NOFAILCREATE": 0x10,
    "DS_LOCALEDIT": 0x20, "DS_SETFONT": 0x40, "DS_MODALFRAME": 0x80, "DS_NOIDLEMSG": 0x100,
    "DS_SETFOREGROUND": 0x200, "DS_CONTROL": 0x400, "DS_CENTER": 0x800, "DS_CENTERMOUSE": 0x1000,
    "DS_CONTEXTHELP": 0x2000, "DS_SHELLFONT": 0x48,
    "SS_LEFT": 0x0, "SS_CENTER": 0x1, "SS_RIGHT": 0x2, "SS_ICON": 0x3, "SS_BLACKRECT": 0x4, "SS_GRAYRECT": 0x5,
    "SS_WHITERECT": 0x6, "SS_BLACKFRAME": 0x7, "SS_GRAYFRAME": 0x8, "SS_WHITEFRAME": 0x9, "SS_SIMPLE": 0xB,
    "SS_LEFTNOWORDWRAP": 0xC, "SS_OWNERDRAW": 0xD, "SS_BITMAP": 0xE, "SS_ETCHEDHORZ": 0x10,
    "SS_ETCHEDVERT": 0x11, "SS_ETCHEDFRAME": 0x12, "SS_NOPREFIX": 0x80, "SS_NOTIFY": 0x100,
    "SS_CENTERIMAGE": 0x200, "SS_SUNKEN": 0x1000,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_CHECKBOX": 0x2, "BS_AUTOCHECKBOX": 0x3,
    "BS_RADIOBUTTON": 0x4, "BS_3STATE": 0x5, "BS_AUTO3STATE": 0x6, "BS_GROUPBOX": 0x7,
    "BS_AUTORADIOBUTTON": 0x9, "BS_OWNERDRAW": 0xB, "BS_LEFTTEXT": 0x20, "BS_BITMAP": 0x80,
    "BS_MULTILINE": 0x2000, "BS_NOTIFY": 0x4000,
    "ES_LEFT": 0x0, "ES_CENTER": 0x1, "ES_RIGHT": 0x2, "ES_MULTILINE": 0x4, "ES_UPPERCASE": 0x8,
    "ES_LOWERCASE": 0x10, "ES_PASSWORD": 0x20, "ES_AUTOVSCROLL": 0x40, "ES_AUTOHSCROLL": 0x80,
    "ES_NOHIDESEL": 0x100, "ES_READONLY": 0x800, "ES_WANTRETURN": 0x1000, "ES_NUMBER": 0x2000,
    "CBS_SIMPLE": 0x1, "CBS_DROPDOWN": 0x2, "CBS_DROPDOWNLIST": 0x3, "CBS_OWNERDRAWFIXED": 0x10,
    "CBS_OWNERDRAWVARIABLE": 0x20, "CBS_AUTOHSCROLL": 0x40, "CBS_SORT": 0x100, "CBS_HASSTRINGS": 0x200,
    "CBS_NOINTEGRALHEIGHT": 0x400, "CBS_DISABLENOSCROLL": 0x800,
    "LBS_NOTIFY": 0x1, "LBS_SORT": 0x2, "LBS_NOREDRAW": 0x4, "LBS_MULTIPLESEL": 0x8,
    "LBS_OWNERDRAWFIXED": 0x10, "LBS_OWNERDRAWVARIABLE": 0x20, "LBS_HASSTRINGS": 0x40,
    "LBS_USETABSTOPS": 0x80, "LBS_NOINTEGRALHEIGHT": 0x100, "LBS_MULTICOLUMN": 0x200,
    "LBS_WANTKEYBOARDINPUT": 0x400, "LBS_EXTENDEDSEL": 0x800, "LBS_DISABLENOSCROLL": 0x1000,
    "LBS_NOSEL": 0x4000,
    "SBS_HORZ": 0x0, "SBS_VERT": 0x1,
    "TBS_AUTOTICKS": 0x1, "TBS_VERT": 0x2, "TBS_HORZ": 0x0, "TBS_NOTICKS": 0x10,
    "TCS_TABS": 0x0, "TCS_MULTILINE": 0x200,
    "TVS_HASBUTTONS": 0x1, "TVS_HASLINES": 0x2, "TVS_LINESATROOT": 0x4, "TVS_SHOWSELALWAYS": 0x20,
    "LVS_REPORT": 0x1, "LVS_SINGLESEL": 0x4, "LVS_SHOWSELALWAYS": 0x8, "LVS_OWNERDRAWFIXED": 0x400,
    "LVS_NOSORTHEADER": 0x8000,
}
CLASS_ATOMS = {"BUTTON": 0x80, "EDIT": 0x81, "STATIC": 0x82, "LISTBOX": 0x83, "SCROLLBAR": 0x84, "COMBOBOX": 0x85}


def flags(tok, where, names=None, kind="style"):
    """A style (or the flags of a table of names): names and numbers joined by '|'."""
    names = STYLE_NAMES if names is None else names
    value = 0
    for part in tok[1].split("|"):
        part = part.strip()
        if part in names:
            value |= names[part]
            continue
        try:
            value |= int(part, 0)
        except ValueError:
            fail(where, f"unknown {kind} {part!r}")
    if value > 0xFFFFFFFF:
        fail(where, f"{kind} out of range")
    return value


def sz_or_ord(value):
    """A name field of a template: an ordinal (0xFFFF, id), none, or a zero-terminated text."""
    if value is None:
        return struct.pack("<H", 0)
    if isinstance(value, int):
        return struct.pack("<HH", 0xFFFF, value)
    return (value + "\0").encode("utf-16-le")


def coord(tok, where):
    try:
        n = int(tok[1], 0)
    except ValueError:
        fail(where, f"not a number: {tok[1]!r}")
    if not -32768 <= n <= 32767:
        fail(where, f"{n} does not fit a dialog coordinate")
    return n


def dialog_line(d, toks, word, at):
    """One line inside a dialog block."""
    if word == "size" and len(toks) == 5:
        d["rect"] = [coord(t, at) for t in toks[1:]]
    elif word in ("style", "exstyle") and len(toks) == 2:
        d[word] = flags(toks[1], at)
    elif word == "caption" and len(toks) == 2 and toks[1][0] == "text":
        d["caption"] = toks[1][1]
    elif word == "font" and 3 <= len(toks) <= 5 and toks[2][0] == "text":
        d["font"] = (number(toks[1], at, 0xFFFF), toks[2][1], number(toks[3], at, 1000) if len(toks) > 3 else 400,
                     number(toks[4], at, 1) if len(toks) > 4 else 0)
    elif word == "help" and len(toks) == 2:
        d["help"] = number(toks[1], at, 0xFFFFFFFF)
    elif word == "control" and len(toks) >= 8 and toks[3][0] == "text":
        ctl = {"id": number(toks[1], at, 0xFFFF), "class": toks[2][1], "rect": [coord(t, at) for t in toks[4:8]],
               "style": 0, "exstyle": 0, "help": 0, "visible": True}
        text = toks[3][1]
        ctl["text"] = int(text[1:]) if re.fullmatch(r"#\d+", text) and int(text[1:]) <= 0xFFFF else text
        rest = toks[8:]
        while rest:
            key = rest[0][1].lower()
            if key == "hidden":
                ctl["visible"] = False
                rest = rest[1:]
            elif key in ("style", "exstyle") and len(rest) >= 2:
                ctl[key] = flags(rest[1], at)
                rest = rest[2:]
            elif key == "help" and len(rest) >= 2:
                ctl["help"] = number(rest[1], at, 0xFFFFFFFF)
                rest = rest[2:]
            else:
                fail(at, f"unknown control option {rest[0][1]!r}")
        d["controls"].append(ctl)
    else:
        fail(at, "unknown line in a dialog block")


def align_to(b, n):
    return b + bytes(-len(b) % n)


def dialog_resource(d, where):
    """The extended dialog template (DLGTEMPLATEEX with DLGITEMTEMPLATEEX items)."""
    if "rect" not in d:
        fail(where, "a dialog needs a size line")
    style = d.get("style", 0x80000000 | 0x00C00000 | 0x80 | 0x40)
    if "font" in d:
        style |= 0x40
    if len(d["controls"]) > 0xFFFF:
        fail(where, "too many controls")
    x, y, cx, cy = d["rect"]
    out = struct.pack("<HHIIIHhhhh", 1, 0xFFFF, d.get("help", 0), d.get("exstyle", 0), style, len(d["controls"]),
                      x, y, cx, cy)
    out += sz_or_ord(None) + sz_or_ord(None) + (d.get("caption", "") + "\0").encode("utf-16-le")
    if style & 0x40:
        points, face, weight, italic = d.get("font", (8, "MS Shell Dlg", 400, 0))
        out += struct.pack("<HHBB", points, weight, italic, 1) + (face + "\0").encode("utf-16-le")
    for c in d["controls"]:
        out = align_to(out, 4)
        style = c["style"] | 0x40000000 | (0x10000000 if c["visible"] else 0)
        out += struct.pack("<IIIhhhhI", c["help"], c["exstyle"], style, *c["rect"], c["id"])
        atom = CLASS_ATOMS.get(c["class"].upper())
        out += sz_or_ord(atom) if atom else sz_or_ord(c["class"])
        out += sz_or_ord(c["text"]) if isinstance(c["text"], int) else sz_or_ord(c["text"])
        out += struct.pack("<H", 0)
    return out

MENU_FLAGS = {"MF_GRAYED": 0x01, "MF_DISABLED": 0x02, "MF_CHECKED": 0x08, "MF_MENUBARBREAK": 0x20,
              "MF_MENUBREAK": 0x40, "MF_HELP": 0x4000, "MF_RIGHTJUSTIFY": 0x4000}
MF_POPUP, MF_END = 0x10, 0x80


def menu_flags(tok, where):
    """Item flags: names of MENU_FLAGS and numbers joined by '|'."""
    value = flags(tok, where, MENU_FLAGS, "menu flag")
    if value & ~0x506B:
        fail(where, "menu flag out of range (the compiler sets MF_POPUP and MF_END)")
    return value


def menu_line(stack, toks, word, at):
    """One line inside a menu block; answers False at the menu's own end."""
    level = stack[-1][1]
    if word == "item" and len(toks) in (3, 4) and toks[2][0] == "text":
        level.append(("item", menu_flags(toks[3], at) if len(toks) == 4 else 0, number(toks[1], at, 0xFFFF),
                      toks[2][1]))
    elif word == "separator" and len(toks) == 1:
        level.append(("item", 0, 0, ""))
    elif word == "popup" and len(toks) in (2, 3) and toks[1][0] == "text":
        children = []
        level.append(("popup", menu_flags(toks[2], at) if len(toks) == 3 else 0, toks[1][1], children))
        stack.append((at, children))
    elif word == "end" and len(toks) == 1:
        where, items = stack.pop()
        if not items:
            fail(where, "a menu or popup needs at least one item")
        return bool(stack)
    else:
        fail(at, "unknown line in a menu block")
    return True


def menu_items(items):
    out = b""
    for i, entry in enumerate(items):
        last = MF_END if i == len(items) - 1 else 0
        if entry[0] == "popup":
            _, flags, text, children = entry
            out += struct.pack("<H", flags | MF_POPUP | last) + (text + "\0").encode("utf-16-le")
            out += menu_items(children)
        else:
            _, flags, mid, text = entry
            out += struct.pack("<HH", flags | last, mid) + (text + "\0").encode("utf-16-le")
    return out


def menu_resource(items):
    """The standard menu template: a header of version 0 and offset 0, then the items."""
    return struct.pack("<HH", 0, 0) + menu_items(items)

# ---------------------------------------------------------------- script

def parse_script(path, deps):
    base = os.path.dirname(os.path.abspath(path))
    resources = []  # (type, name, language, data)
    exports = {}
    lines = read_text(path, path, deps).splitlines()
    version = None
    dialog = None
    menu = None  # (language, name, stack of (where, items))
    # Icon and cursor images are numbered in the order they appear.
    image_ids = {RT_ICON: 0, RT_CURSOR: 0}

    def next_id(kind):
        image_ids[kind] += 1
        if image_ids[kind] > 0xFFFF:
            raise RcError(f"{path}: too many icon or cursor images")
        return image_ids[kind]

    for n, line in enumerate(lines, 1):
        at = f"{path}:{n}"
        toks = tokens(line, at)
        if not toks:
            continue
        word = toks[0][1].lower() if toks[0][0] == "word" else None
        if menu is not None:
            mlang, mname, stack, _ = menu
            if not menu_line(stack, toks, word, at):
                resources.append((RT_MENU, mname, mlang, menu_resource(menu[3])))
                menu = None
            continue
        if dialog is not None:
            d, dlang, dname, dat = dialog
            if word == "end":
                resources.append((RT_DIALOG, dname, dlang, dialog_resource(d, dat)))
                dialog = None
            else:
                dialog_line(d, toks, word, at)
            continue
        if version is not None:
            v, vlang = version
            if word == "end":
                resources.append((RT_VERSION, 1, vlang, version_resource(v)))
                version = None
            elif word in ("file_version", "product_version") and len(toks) == 2:
                v["file" if word == "file_version" else "product"] = version_quad(toks[1], at)
            elif word in ("file_flags", "file_os", "file_type", "file_subtype") and len(toks) == 2:
                v[word[5:]] = number(toks[1], at, 0xFFFFFFFF)
            elif word == "string" and len(toks) == 4 and toks[3][0] == "text":
                v["strings"].setdefault(toks[1][1], []).append((toks[2][1], toks[3][1]))
            elif word == "translation" and len(toks) == 3:
                v["translations"].append((number(toks[1], at, 0xFFFF), number(toks[2], at, 0xFFFF)))
            else:
                fail(at, "unknown line in a version block")
            continue
        if word == "strings" and len(toks) == 3:
            lang = number(toks[1], at, 0xFFFF)
            table = read_strings(os.path.join(base, toks[2][1]), at, deps)
            blocks = {}
            for sid, text in table.items():
                blocks.setdefault(sid // 16 + 1, [""] * 16)[sid % 16] = text
            for block in sorted(blocks):
                data = b"".join(struct.pack("<H", len(s.encode("utf-16-le")) // 2) + s.encode("utf-16-le")
                                for s in blocks[block])
                resources.append((RT_STRING, block, lang, data))
        elif word == "bitmap" and len(toks) == 4:
            lang = number(toks[1], at, 0xFFFF)
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            file = os.path.join(base, toks[3][1])
            data = (read_bmp(file, at, deps) if file.lower().endswith(".bmp")
                    else dib(*read_png(file, at, deps)))
            resources.append((RT_BITMAP, name, lang, data))
        elif word == "rcdata" and len(toks) == 4:
            lang = number(toks[1], at, 0xFFFF)
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            resources.append((RT_RCDATA, name, lang, read_bytes(os.path.join(base, toks[3][1]), at, deps)))
        elif word == "icon" and len(toks) >= 4:
            lang = number(toks[1], at, 0xFFFF)
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            files = [os.path.join(base, t[1]) for t in toks[3:]]
            if any(f.lower().endswith(".ico") for f in files):
                if len(files) != 1:
                    fail(at, "an .ico file makes an icon on its own")
                images = read_icon_file(files[0], at, deps, False)
            else:
                images = [png_image(f, at, deps) for f in files]
            resources.extend(group_resources(lang, name, images, False, lambda: next_id(RT_ICON)))
        elif word == "cursor" and len(toks) == 6:
            lang = number(toks[1], at, 0xFFFF)
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            hot = (number(toks[3], at, 0xFFFF), number(toks[4], at, 0xFFFF))
            file = os.path.join(base, toks[5][1])
            if file.lower().endswith(".cur"):
                images = read_icon_file(file, at, deps, True)
            else:
                image = png_image(file, at, deps)
                if hot[0] >= image[0] or hot[1] >= image[1]:
                    fail(at, "the hot spot lies outside the picture")
                images = [(image[0], image[1], hot, image[3])]
            resources.extend(group_resources(lang, name, images, True, lambda: next_id(RT_CURSOR)))
        elif word == "version" and len(toks) == 2:
            version = ({"file": (0, 0), "product": (0, 0), "flags": 0, "os": 0x40004, "type": 2, "subtype": 0,
                        "strings": {}, "translations": []}, number(toks[1], at, 0xFFFF))
        elif word == "dialog" and len(toks) == 3:
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            dialog = ({"controls": []}, number(toks[1], at, 0xFFFF), name, at)
        elif word == "menu" and len(toks) == 3:
            name = toks[2][1]
            name = int(name) if name.isdigit() else name.upper()
            items = []
            menu = (number(toks[1], at, 0xFFFF), name, [(at, items)], items)
        elif word == "export" and len(toks) == 3:
            name, ordinal = toks[1][1], number(toks[2], at, 0xFFFF)
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                fail(at, f"not an export name: {name!r}")
            if name in exports or ordinal in exports.values():
                fail(at, f"export {name} or ordinal {ordinal} listed twice")
            exports[name] = ordinal
        else:
            fail(at, f"unknown statement: {line.strip()}")
    if version is not None:
        fail(path, "version block without end")
    if dialog is not None:
        fail(path, "dialog block without end")
    if menu is not None:
        fail(path, "menu block without end")
    seen = set()
    for rtype, name, lang, _ in resources:
        if (rtype, name, lang) in seen:
            fail(path, f"resource {name} of type {rtype} and language {lang:#x} defined twice")
        seen.add((rtype, name, lang))
    return resources, exports


# ---------------------------------------------------------------- image

def build_image(resources, exports):
    """The image layout read by platform/kernel/resource_image.cpp."""
    header_size, entry_size, export_size = 32, 24, 8
    table = header_size
    export_table = table + entry_size * len(resources)
    pool = bytearray()
    pool_base = export_table + export_size * len(exports)

    def name_ref(name):
        if isinstance(name, int):
            return name
        off = pool_base + len(pool)
        units = name.encode("utf-16-le")
        pool.extend(struct.pack("<H", len(units) // 2) + units)
        if len(pool) % 2:
            pool.append(0)
        return 0x80000000 | off

    refs = [(name_ref(t), name_ref(n)) for t, n, _, _ in resources]
    export_refs = []
    for name, ordinal in sorted(exports.items(), key=lambda e: e[1]):
        export_refs.append((ordinal, pool_base + len(pool)))
        pool.extend(name.encode("ascii") + b"\0")
    while (pool_base + len(pool)) % 8:
        pool.append(0)
    data = bytearray()
    data_base = pool_base + len(pool)
    places = []
    for _, _, _, blob in resources:
        places.append((data_base + len(data), len(blob)))
        data.extend(blob)
        while len(data) % 8:
            data.append(0)
    total = data_base + len(data)
    if total >= 1 << 31:
        raise RcError("resource image too large")
    out = bytearray(b"VRS1" + struct.pack("<IIIII8x", total, len(resources), table, len(exports), export_table))
    for (tref, nref), (_, _, lang, _), (off, size) in zip(refs, resources, places):
        out += struct.pack("<IIHHIII", tref, nref, lang, 0, off, size, 0)
    for ordinal, off in export_refs:
        out += struct.pack("<HHI", ordinal, 0, off)
    return bytes(out + pool + data)


def write(path, data):
    """Writes through a temporary file, so that a failed run leaves no half file."""
    tmp = path + ".tmp"
    with open(tmp, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("script")
    ap.add_argument("--module", required=True)
    ap.add_argument("--image", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--exports")
    ap.add_argument("--depfile")
    args = ap.parse_args()
    deps = []
    try:
        resources, exports = parse_script(args.script, deps)
        image = build_image(resources, exports)
    except RcError as e:
        print(f"vdlx_rc: {e}", file=sys.stderr)
        return 1
    symbol = "vdlx_rsrc_image_" + re.sub(r"[^A-Za-z0-9_]", "_", args.module)
    image_path = os.path.abspath(args.image)
    # The digest makes the source change whenever the image does, so that no
    # compiler cache hands back an object with an old image.
    digest = hashlib.sha256(image).hexdigest()
    source = f"""// Generated by tools/rc/vdlx_rc.py from {os.path.basename(args.script)}; do not edit.
// Image: {len(image)} bytes, sha256 {digest}.
#include "platform/win32_resource.h"

__asm__(".pushsection .vdlx_rsrc,\\"a\\",@progbits\\n"
        ".balign 8\\n"
        ".globl {symbol}\\n"
        ".hidden {symbol}\\n"
        "{symbol}:\\n"
        ".incbin \\"{image_path}\\"\\n"
        ".popsection\\n");

extern "C" __attribute__((visibility("hidden"))) const unsigned char {symbol}[];

namespace {{

void __attribute__((constructor)) RegisterResourceImage() {{ PlatRegisterResources({symbol}, {len(image)}); }}
void __attribute__((destructor)) UnregisterResourceImage() {{ PlatUnregisterResources({symbol}); }}

}}  // namespace
"""
    os.makedirs(os.path.dirname(image_path), exist_ok=True)
    write(image_path, image)
    write(args.source, source)
    if args.exports is not None:
        names = "".join(f"    {name};\n" for name in sorted(exports, key=exports.get))
        write(args.exports, "{\n  global:\n" + names + "  local:\n    *;\n};\n")
    if args.depfile:
        esc = lambda p: os.path.abspath(p).replace(" ", "\\ ")
        write(args.depfile, f"{esc(args.source)}: " + " ".join(esc(d) for d in deps) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
