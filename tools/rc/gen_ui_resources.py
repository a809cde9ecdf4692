#!/usr/bin/env python3
"""Writes the resource scripts of the UI resource modules (one per display language)
and of the language-neutral resource module, with the strings, pictures, icons and
cursors they name, for tools/rc/vdlx_rc.py to compile.

    gen_ui_resources.py --data DIR --uires DIR --model FILE --out DIR [--controls FILE]

Inputs: the dialog table (DIR/dialogs.tsv) and its control records
(DIR/controls.tsv: dialog, id, kind, style, label, tip, help and lock-note ids);
the option names of the model description FILE, turned into value codes with the
symbol tables of DIR; the hand-written texts of --uires (strings_LL.txt,
captions_us.txt) and the picture sizes (preview_sizes.tsv).

Outputs in --out: VDLXUIUS.rc.txt, VDLXUIGM.rc.txt and VDLXCIXX.rc.txt, the string
tables they name (strings_LL.txt: hand-written texts first, then a text made for
every id that is still missing), the PNG pictures (pictures/) and the control-name
table (control_names.bin) that the UI modules carry as RCDATA "CONTROLNAMES".

Control-name table (little-endian): a DWORD count of records, then each record: WORD
dialog id, WORD control id, WORD length in bytes of the name, the name in ASCII (no
terminator). One record per control of the dialog table that has a symbol name.

Templates: every dialog of the table, its controls flowed in columns with a static
label (id -1) beside each control that has a label; pages get the size of a
property page, sub-dialogs the size their controls need with OK and Cancel, the
file-dialog templates are whole old-style common file dialogs (their own controls
first).
"""

import argparse
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "pictures"))
import tsv_table  # noqa: E402
import pngdraw  # noqa: E402
import ui_pictures  # noqa: E402

CONTROL_COLUMNS = ["dialog", "id", "kind", "symbol", "link", "help", "tip", "locknote", "command", "flags",
                   "kinddata", "style", "label", "origin"]
DIALOG_COLUMNS = ["id", "name", "flags", "help", "controls", "symbol", "origin"]
KIND_DATA_COLUMNS = ["name", "code", "values", "origin"]
AREA_COLUMNS = ["table", "picture", "width", "height", "left", "top", "right", "bottom", "condition", "tray",
                "valueitem", "value", "shifts", "origin"]

# The languages of the UI resource modules built here: module name, resource language.
LANGUAGES = [("US", 0x0409), ("GM", 0x0407)]
NEUTRAL_LANGUAGE = 0x0000

# Ranges of picture ids kept by the language-neutral module; every other picture id
# belongs to the UI resource module of the display language.
NEUTRAL_RANGES = [(8213, 10000), (6229, 6238), (6401, 7954), (7973, 7982), (8000, 8100), (8170, 8183)]
UI_RANGES = [(6001, 6228), (6239, 6400), (7955, 7972), (7983, 7999), (8101, 8169), (8184, 8212)]

# The context menu of the preset list on page 1001 (menu 20001): its first submenu
# is tracked; the items follow the buttons they stand for, Maintenance (command
# 20003, posted on as button 2002) before Change (20002, posted on as 2003).
PRESET_MENU = {"US": ("&Maintenance...", "&Change..."), "GM": ("&Wartung...", "\u00c4&ndern...")}


def preset_menu_script(lang, code):
    maintenance, change = PRESET_MENU[code]
    return [f"menu {lang:#06x} 20001", '  popup "Presets"', f'    item 20003 "{maintenance}"',
            f'    item 20002 "{change}"', "  end", "end"]


# A drop-down list shows its entry in what its arrow button and margins leave: its width
# less LIST_CHROME_PX pixels. A horizontal dialog unit of the dialogs' font is DLU_PX
# pixels (its average character, six pixels, is four units).
LIST_CHROME_PX, DLU_PX = 22, 1.5
# The decorated strings that show a size after their name (a user paper size, the custom
# sizes), and the widest such size.
SIZE_STRINGS = set(range(109, 119)) | {752, 13379, 753, 13383}
WIDEST_SIZE = "(000.00 x 000.00 mm)"
# The widest family name of the machine's standard fonts, which the font lists offer.
WIDEST_FONT = "Times New Roman"

# Property-page size in dialog units, margins and spacing.
PAGE_CX, PAGE_CY = 252, 218
MARGIN, GAP, ROW = 7, 4, 14
BUTTON_CX, BUTTON_CY = 50, 14
MIN_COLUMN, MAX_CY = 110, 330
# The file dialogs (the create-files dialog among them) open as common file dialogs.
FILE_DIALOG_FLAGS = 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000 | 0x2000 | 0x8000
PAGE_FLAGS = 0x0001 | 0x0002 | 0x0010 | 0x0020
# The old-style common file dialog runs its template as the whole dialog, so the
# template carries the dialog's own controls: the file-name edit (1152), the file list
# (1120), the folder list (1121) and the file-type list (1136); the template's own
# controls follow below them.
CLASSIC_FILE_CONTROLS = [
    (-1, 7, 7, 120, 9, "STATIC", "File name:", "SS_LEFT"),
    (1152, 7, 17, 120, 12, "EDIT", "", "ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP"),
    (1120, 7, 33, 120, 60, "LISTBOX", "", "LBS_SORT|LBS_NOTIFY|WS_VSCROLL|WS_BORDER|LBS_NOINTEGRALHEIGHT|WS_TABSTOP"),
    (-1, 134, 7, 120, 9, "STATIC", "Folders:", "SS_LEFT"),
    (1121, 134, 17, 120, 76, "LISTBOX", "", "LBS_NOTIFY|WS_VSCROLL|WS_BORDER|LBS_NOINTEGRALHEIGHT|WS_TABSTOP"),
    (-1, 7, 97, 120, 9, "STATIC", "File type:", "SS_LEFT"),
    (1136, 7, 107, 120, 14, "COMBOBOX", "", "CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP"),
]
CLASSIC_FILE_BOTTOM = 125
# The New, Read and Delete buttons of the settings-file dialog 4002, and Delete of the
# overlay save dialog 4007.
FILE_COMMAND_BUTTONS = {4002: [(5001, "New"), (5002, "Read"), (5003, "Delete")], 4007: [(5003, "Delete")]}


class GenError(Exception):
    pass


# ---------------------------------------------------------------- inputs

def read_strings(path):
    """A string table file of the resource compiler: {id: text} in file order."""
    out = {}
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            s = line.strip()
            if not s or s.startswith("#"):
                continue
            m = re.fullmatch(r'(\d+)\s+"((?:[^"\\]|\\.)*)"\s*(?:#.*)?', s)
            if not m:
                raise GenError(f"{path}:{n}: not a string line")
            out[int(m.group(1))] = m.group(2)
    return out


def escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def number(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise GenError(f"{where}: not a number: {text!r}")


def read_controls(data, path=None):
    """The control records: data/controls.tsv, or the file path (a fixture) in its place."""
    folder, name = (os.path.dirname(path), os.path.basename(path)) if path else (data, "controls.tsv")
    rows = tsv_table.read_table(folder, name, CONTROL_COLUMNS)
    for r in rows:
        for col in ("dialog", "id", "kind", "help", "tip", "locknote"):
            r[col] = number(r[col], r["_where"])
        r["style"] = set() if r["style"] == "-" else {s.strip() for s in r["style"].split(",")}
        r["label"] = "" if r["label"] == "-" else r["label"]
    return rows


def read_kind_data(data):
    """The kind-data records: {name: (code, [values])}."""
    out = {}
    for r in tsv_table.read_table(data, "kind_data.tsv", KIND_DATA_COLUMNS):
        out[r["name"]] = (number(r["code"], r["_where"]), r["values"], r["_where"])
    return out


def kind_data_ids(kind_data):
    """The string and picture ids that the kind-data records name: (caption string ids
    {id: (record, place)}, tab caption string ids {id: place}, pictures {id: meaning})."""
    captions, tabs, pictures = {}, {}, {}
    for name, (code, values, where) in kind_data.items():
        if code == 9:
            first, second, _ = (number(v, where) for v in values.split(","))
            captions[first] = (name, 0)
            captions[second] = (name, 1)
        elif code == 6:
            for n, group in enumerate(values.split(";")):
                tabs[number(group.split(":")[0], where)] = n + 1
        elif code == 3:
            track = number(values.split(",")[2], where)
            if track:
                pictures[track] = "SLIDER_TRACK"
        elif code == 4:
            picture = number(values.split(",")[1], where)
            if picture:
                pictures[picture] = "INFORMATION"
    return captions, tabs, pictures


def read_picture_areas(data):
    """The areas of the paper-path pictures: {picture: (width, height, [(table, left, top,
    right, bottom)])}; an area that leaves its picture is refused."""
    out = {}
    for r in tsv_table.read_table(data, "picture_areas.tsv", AREA_COLUMNS):
        where = r["_where"]
        pid, w, h = (number(r[c], where) for c in ("picture", "width", "height"))
        box = tuple(number(r[c], where) for c in ("left", "top", "right", "bottom"))
        size = out.setdefault(pid, (w, h, []))
        if size[:2] != (w, h):
            raise GenError(f"{where}: picture {pid} has two sizes")
        if not (0 <= box[0] < box[2] <= w and 0 <= box[1] < box[3] <= h):
            raise GenError(f"{where}: the area leaves picture {pid}")
        size[2].append((r["table"],) + box)
    return out


def label_option_codes(controls, data, symbols):
    """The value codes of the options of the settings that labels (the static kinds)
    show: the label loads the option's string as a format for the setting's value."""
    items = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
        data, "item_symbols.tsv", ["key", "item", "name", "origin"])}
    wanted = {items[r["symbol"]] for r in controls if r["kind"] in STATIC_KINDS and items.get(r["symbol"])}
    return {code: name for (item, name), code in symbols.items() if item in wanted and 0 < code <= 0xFFFF}


def demo_option_codes(data, model):
    """The value codes of the options that the model description offers, with the
    symbol name of each and the item it belongs to: {code: (item, name)}."""
    items = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
        data, "item_symbols.tsv", ["key", "item", "name", "origin"])}
    symbols = {}
    for name in ("string_symbols.tsv", "value_symbols.tsv"):
        for r in tsv_table.read_table(data, name, ["item", "code", "flag", "stored", "name", "origin"]):
            symbols.setdefault((int(r["item"]), r["name"]), int(r["code"]))
    offered = {}
    with open(model, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"\*(QDV_\w+)(?: \d+)? (\w+):", line)
            if not m or m.group(1) not in items:
                continue
            item = items[m.group(1)]
            code = symbols.get((item, m.group(2)))
            if code is not None:
                offered[code] = (item, m.group(2))
    return offered, symbols


def read_font_widths(folder):
    """The width in pixels of each character of the dialogs' font: {character: width}."""
    widths = {}
    for r in tsv_table.read_table(folder, "dialog_font_widths.tsv", ["first", "widths"]):
        first = number(r["first"], r["_where"])
        for k, w in enumerate(r["widths"].split(",")):
            widths[chr(first + k)] = number(w, r["_where"])
    return widths


def text_width(text, widths):
    """The width of a text in the dialogs' font, in pixels (an unknown character as wide
    as the widest known one)."""
    widest = max(widths.values())
    return sum(widths.get(c, widest) for c in text)


def model_item_options(data, model, symbols):
    """The value codes of the options the model description gives each setting, both as
    statements of their own and in an IDList block: {item: {codes}}."""
    items = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
        data, "item_symbols.tsv", ["key", "item", "name", "origin"])}
    options, block = {}, None
    with open(model, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"\*(QDV_\w+): IDList \{", line)
            if m and m.group(1) in items:
                block = items[m.group(1)]
                continue
            if block is not None:
                if line.strip().startswith("}") and not line.strip().startswith("{"):
                    block = None
                    continue
                m = re.match(r"\s*\{?\s*(\w+)", line)
                code = symbols.get((block, m.group(1))) if m else None
                if code is not None:
                    options.setdefault(block, set()).add(code)
                continue
            m = re.match(r"\*(QDV_\w+)(?: \d+)? (\w+):", line)
            if m and m.group(1) in items:
                item = items[m.group(1)]
                code = symbols.get((item, m.group(2)))
                if code is not None:
                    options.setdefault(item, set()).add(code)
    return options


def entry_lengths(controls, data, options, symbols, texts, widths):
    """Gives each drop-down list of a setting the model offers the width in pixels of its
    widest entry (the English text of an option, with the size it is shown with), as
    "entries"."""
    items = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
        data, "item_symbols.tsv", ["key", "item", "name", "origin"])}
    names = {code: name for (item, name), code in symbols.items()}
    for r in controls:
        if r["kind"] in (43, 48) and "fonts" in r.get("style", ()):
            r["entries"] = text_width(WIDEST_FONT, widths)
        elif r["kind"] in (43, 48) and r.get("symbol") in items:
            widest = 0
            for code in options.get(items[r["symbol"]], ()):
                text = texts.get(code) or symbol_text(names.get(code, str(code)))
                if code in SIZE_STRINGS:
                    text += WIDEST_SIZE
                widest = max(widest, text_width(text, widths))
            r["entries"] = widest


def kind3_icon_codes(controls, data):
    """The option value codes of the settings that kind-3 controls show: icon ids."""
    keys = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
        data, "item_symbols.tsv", ["key", "item", "name", "origin"])}
    wanted = {keys[r["symbol"]] for r in controls if r["kind"] == 3 and r["symbol"] in keys}
    codes = {}
    for name in ("string_symbols.tsv", "value_symbols.tsv"):
        for r in tsv_table.read_table(data, name, ["item", "code", "flag", "stored", "name", "origin"]):
            if int(r["item"]) in wanted and 0 < int(r["code"]) <= 0xFFFF:
                codes.setdefault(int(r["code"]), r["name"])
    return codes


# ---------------------------------------------------------------- texts

WORDS = {
    "P": "(portrait)", "L": "(landscape)", "STP": "staple", "PUN": "punch", "OFF": "off", "1SL": "one, top left",
    "1SR": "one, top right", "2L": "two, left", "2T": "two, top", "2R": "two, right", "T": "top", "R": "right",
    "IN1P1": "in 1", "LCT": "large capacity tray", "AUTO": "auto select", "TRAY1": "tray 1", "TRAY2": "tray 2",
    "MANUAL": "bypass tray", "DUPLEXTYPE": "duplex", "NUPTYPE": "", "BOOK1": "booklet",
}
PREFIXES = ("IDS_", "IDB_E_", "IDB_", "DMMEDIATYPE_", "QDM")


def symbol_text(name):
    """A readable English text for an option symbol name (IDS_NUPTYPE_4IN1P1_P: "4 in 1
    (portrait)")."""
    s = name
    for p in PREFIXES:
        if s.startswith(p):
            s = s[len(p):]
            break
    parts = s.split("_")
    if len(parts) > 1 and parts[0] in ("PAPERSIZE", "ORIENTATION", "SOURCE", "OUTPUTTRAYID", "SORTTYPE",
                                       "MEDIATYPE", "DSTRESOLUTIONW", "DUPLEX", "NUPTYPE", "EMULATION",
                                       "TTFONT"):
        head = {"DUPLEX": "Duplex", "EMULATION": "Emulation", "TTFONT": "Font"}.get(parts[0], "")
        parts = ([head] if head else []) + parts[1:]
    words = []
    for p in parts:
        m = re.fullmatch(r"(\d+)IN1P(\d+)", p)
        if m:
            words.append(f"{m.group(1)} in 1, order {m.group(2)}")
        elif p in WORDS:
            if WORDS[p]:
                words.append(WORDS[p])
        elif re.fullmatch(r"\d+", p) and words and words[-1].lower() in ("emulation", "font"):
            words.append(p)
        elif re.fullmatch(r"TYPE\d+", p):
            words.append("type " + p[4:])
        else:
            words.append(p.lower() if len(p) > 3 or not p.isalpha() else p.lower())
    text = " ".join(w for w in words if w).strip() or name
    return text[0].upper() + text[1:]


def label_text(label):
    return label.replace("&", "").rstrip(":").strip()


def build_strings(hand, offered, symbols, api_pairs, controls, dialogs, captions, named=None):
    """The string table of a module: the hand-written texts, then a text for every id the
    module must hold and that has none yet. named: the ids the kind data and the labels
    name: (caption ids {id: (record, place)}, tab caption ids {id: place}, label option
    codes {code: symbol name})."""
    button_captions, tab_captions, label_codes = named or ({}, {}, {})
    out = dict(hand)
    by_code = {}
    for (item, name), code in symbols.items():
        by_code.setdefault(code, name)
    for code, (_, name) in sorted(offered.items()):
        if 0 < code <= 0xFFFF:
            out.setdefault(code, escape(symbol_text(name)))
    # Strings that programs see in place of an option's own text: the option's text.
    for code, sid in api_pairs:
        if sid in out:
            continue
        out[sid] = out.get(code) or escape(symbol_text(by_code.get(code, str(code))))
    # Tips, help and lock notes of the controls: made from the control's label.
    names = {d["id"]: captions.get(d["id"]) or dialog_caption(d) for d in dialogs}
    for r in controls:
        label = label_text(r["label"]) or names.get(r["dialog"], "this setting")
        if r["tip"]:
            out.setdefault(r["tip"], escape(label))
        if r["help"]:
            out.setdefault(r["help"], escape(f"Help on {label}."))
        if r["locknote"]:
            out.setdefault(r["locknote"], escape(f"{label} is locked by the administrator and cannot be changed."))
    # Two-caption buttons: the first caption is the button's label, the second says what it does.
    labels = {r["kinddata"]: label_text(r["label"]) for r in controls if r["label"]}
    for sid, (record, place) in sorted(button_captions.items()):
        label = labels.get(record, "Settings")
        out.setdefault(sid, escape(label if place == 0 else f"Open {label.lower()}"))
    for sid, n in sorted(tab_captions.items()):
        out.setdefault(sid, f"Page {n}")
    label_formats(out, label_codes)
    for sid in list(out):
        if not 0 < sid <= 0xFFFF:
            del out[sid]
    return out


def label_formats(table, label_codes):
    """A label shows its option's string as a format with one %d for the setting's value:
    the options of the settings that labels show get one where their text has none."""
    for code, name in sorted(label_codes.items()):
        text = table.get(code) or escape(symbol_text(name))
        if re.findall(r"%.", text) != ["%d"]:
            text = text.replace("%", "%%") + ": %d"
        table[code] = text


def write_strings(path, table, title):
    lines = [f"# {title}: written by the build from the hand-written texts; do not edit."]
    lines += [f'{sid} "{text}"' for sid, text in sorted(table.items())]
    write_text(path, "\n".join(lines) + "\n")


def write_text(path, text):
    pngdraw.write_file(path, text.encode("utf-8"))


# ---------------------------------------------------------------- templates

STATIC_KINDS = {1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102}


def dialog_caption(d):
    name = d["name"]
    for p in ("QDV_IDD_DIALOG_", "QDV_IDD_", "QDV_"):
        if name.startswith(p):
            name = name[len(p):]
            break
    return name.replace("_", " ").title()


def control_shape(r, width):
    """Class, text, style, width and height of a control of the given kind; whether it
    takes its label as its own text."""
    kind, style = r["kind"], r["style"]
    label = r["label"]
    tab = "WS_TABSTOP"
    if kind in STATIC_KINDS and "multiline" in style and "readonly" in style:
        # A read-only text of several lines (the settings summaries) is an edit the
        # user scrolls but cannot change.
        return "EDIT", "", "ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL|WS_VSCROLL|WS_BORDER", width, 80, False
    if kind in STATIC_KINDS:
        return "STATIC", label, "SS_LEFT|SS_NOPREFIX", width, 10, True
    if kind == 2:
        return "STATIC", "", "SS_NOTIFY", min(width, 74), 62, False
    if kind == 3:
        return "STATIC", "", "SS_NOTIFY", 28, 24, False
    if kind in (21, 24):
        # A button of two captions holds both lines within its margins (kind data 9).
        return "BUTTON", label, "BS_OWNERDRAW|" + tab, min(width, 80 if kind == 21 else 100), 14 if kind == 21 else 32, True
    if kind == 22:
        return "BUTTON", label, "BS_AUTOCHECKBOX|" + tab, width, 12, True
    if kind == 41:
        return "BUTTON", label, "BS_AUTORADIOBUTTON", width, 12, True
    if "listview" in style:
        s = "LVS_REPORT|LVS_SINGLESEL|LVS_SHOWSELALWAYS|LVS_NOSORTHEADER|WS_BORDER|" + tab
        if "ownerdraw" in style:
            s += "|LVS_OWNERDRAWFIXED"
        return "SysListView32", "", s, width, 60, False
    if kind in (42, 47, 49, 50):
        s = "LBS_NOTIFY|WS_VSCROLL|WS_BORDER|LBS_NOINTEGRALHEIGHT|" + tab
        if kind != 42:
            s += "|LBS_OWNERDRAWFIXED"
        # Lists of a setting keep each option's text beside its value, so that the list
        # can be read (LB_GETTEXT) whatever it draws.
        # So do lists whose rows are texts of their own ("strings").
        if (kind in (47, 49) and r.get("symbol", "-") not in ("", "-") and not r["symbol"].startswith("QDV_IDC_")) \
                or "strings" in style:
            s += "|LBS_HASSTRINGS"
        if "multicolumn" in style:
            s += "|LBS_MULTICOLUMN|WS_HSCROLL"
        height = 74 if kind == 50 else 46 if kind == 47 else 40
        return "LISTBOX", "", s, width, height, False
    if kind in (43, 48):
        s = "CBS_DROPDOWNLIST|WS_VSCROLL|" + tab + ("|CBS_OWNERDRAWFIXED|CBS_HASSTRINGS" if kind == 48 else "")
        return "COMBOBOX", "", s, width, 14, False
    if kind in (61, 62, 63):
        s = "ES_AUTOHSCROLL|WS_BORDER|" + tab
        height = 14
        if "multiline" in style:
            s = "ES_MULTILINE|ES_AUTOVSCROLL|ES_WANTRETURN|WS_VSCROLL|WS_BORDER|" + tab
            height = 40
        if "password" in style:
            s += "|ES_PASSWORD"
        return "EDIT", "", s, width if kind != 63 else min(width, 60), height, False
    if kind in (23, 81):
        return "SCROLLBAR", "", "SBS_VERT", 10, 14, False
    if kind in (82, 84):
        return "SCROLLBAR", "", "SBS_HORZ|" + tab, width, 10, False
    if kind == 85:
        return "msctls_trackbar32", "", "TBS_AUTOTICKS|" + tab, width, 16, False
    if kind == 104:
        return "SysTabControl32", "", "TCS_TABS|" + tab, width, 16, False
    if kind == 105:
        return "SysTreeView32", "", "TVS_HASBUTTONS|TVS_HASLINES|TVS_LINESATROOT|TVS_SHOWSELALWAYS|WS_BORDER|" \
            + tab, width, 60, False
    return "BUTTON", label or "...", "BS_PUSHBUTTON|" + tab, min(width, 60), 14, True


def blocks_of(rows, width):
    """The dialog's controls as layout blocks: each a list of (row, x, y, cx, cy, class,
    text, style) relative to the block, with the block's size. A labelled control
    carries its label above it, as does a control without a label after a static text;
    a spin sits right of the number field before it."""
    blocks = []
    fields = {}  # the block of each control by its id
    previous_radio = None
    # One label width for the dialog: about four dialog units a character of its longest
    # label, at most half the column.
    longest = max((len(r["label"]) for r in rows if r["label"]), default=0)
    label_cx = min(max(4 * longest + 4, width * 3 // 10), width // 2)
    for r in rows:
        cls, text, style, cx, cy, own_text = control_shape(r, width)
        if r["kind"] == 41:
            if previous_radio != r["symbol"] or r["symbol"] == "-":
                style += "|WS_GROUP|WS_TABSTOP"
            previous_radio = r["symbol"]
        else:
            previous_radio = None
        # A spin sits beside the field it is linked to, else beside the field before it.
        link = str(r.get("link", ""))
        target = fields.get(int(link)) if link.isdigit() else None
        if target is None and blocks and blocks[-1]["spinnable"]:
            target = blocks[-1]
        if r["kind"] in (23, 81) and target is not None and target["spinnable"]:
            # The spin takes the right end of its field's room.
            b = target
            at = b["field"]
            fid, x, y, fcx, fcy, *rest = b["items"][at]
            fcx = min(fcx, width - x - cx)
            b["items"][at] = (fid, x, y, fcx, fcy, *rest)
            b["items"].append((r["id"], x + fcx, y, cx, fcy, cls, text, style))
            b["cx"] = max(b["cx"], x + fcx + cx)
            b["spinnable"] = False
            continue
        if not r["label"] and r["kind"] not in STATIC_KINDS and blocks and blocks[-1]["caption"]:
            # A field without a label of its own after a static text that stands for its
            # label: the two are one block, so that a column never ends between them.
            b = blocks[-1]
            items = b["items"] + [(r["id"], 0, b["cy"], cx, cy, cls, text, style)]
            blocks[-1] = {"items": items, "cx": max(b["cx"], cx), "cy": b["cy"] + cy,
                          "spinnable": r["kind"] in (61, 62, 63), "caption": False, "field": len(items) - 1}
            fields[r["id"]] = blocks[-1]
            continue
        items, x, y = [], 0, 0
        if r["label"] and not own_text:
            # A list whose widest entry would be cut beside the label has it above.
            fits = (r.get("entries", 0) + LIST_CHROME_PX) / DLU_PX <= width - label_cx
            if width >= 100 and cy <= ROW and 4 * len(r["label"]) + 4 <= label_cx and fits:
                # A label left of a one-line control, the control in the rest of the column.
                x = label_cx
                items.append((-1, 0, 2, x - 2, 9, "STATIC", r["label"], "SS_LEFTNOWORDWRAP"))
                cls, text, style, cx, cy, _ = control_shape(r, width - x)
            else:
                items.append((-1, 0, 0, width, 9, "STATIC", r["label"], "SS_LEFT"))
                y = 10
        items.append((r["id"], x, y, cx, cy, cls, text, style))
        caption = r["kind"] in STATIC_KINDS and cls == "STATIC" and bool(text) and "groupbox" not in r["style"]
        blocks.append({"items": items, "cx": x + cx, "cy": y + cy, "spinnable": r["kind"] in (61, 62, 63),
                       "caption": caption, "field": len(items) - 1})
        fields[r["id"]] = blocks[-1]
    return blocks


def flow(blocks, columns, col_cx, top, bottom):
    """Places the blocks in columns from the top; None when they do not fit."""
    placed, col, y = [], 0, top
    for b in blocks:
        if y + b["cy"] > bottom and y > top:
            col, y = col + 1, top
        if col >= columns or y + b["cy"] > bottom:
            return None
        x = MARGIN + col * (col_cx + GAP)
        for (cid, bx, by, cx, cy, cls, text, style) in b["items"]:
            placed.append((cid, x + bx, y + by, min(cx, col_cx), cy, cls, text, style))
        y += b["cy"] + GAP
    return placed


def layout(d, rows):
    """The template of one dialog: (style, exstyle, rect, caption, controls)."""
    flags = d["flags"]
    file_dialog = bool(flags & FILE_DIALOG_FLAGS)
    page = bool(flags & PAGE_FLAGS) and not file_dialog
    sub = bool(flags & (0x0004 | 0x0020)) or d["id"] == 1011
    ids = {r["id"] for r in rows}
    buttons = []
    if d["id"] == 1007:
        if 8 not in ids:
            buttons.append((8, "Close", "BS_DEFPUSHBUTTON|WS_TABSTOP"))
    elif (sub and not file_dialog and d["id"] != 4006) or d["id"] == 1011:
        if 1 not in ids:
            buttons.append((1, "OK", "BS_DEFPUSHBUTTON|WS_TABSTOP"))
        if 2 not in ids:
            buttons.append((2, "Cancel", "BS_PUSHBUTTON|WS_TABSTOP"))
    if d["id"] == 4006 and 5005 not in ids:
        rows = rows + [{"id": 5005, "kind": 1, "style": set(), "label": "", "symbol": "-"}]
    for bid, text in FILE_COMMAND_BUTTONS.get(d["id"], []):
        if bid not in ids:
            rows = rows + [{"id": bid, "kind": 21, "style": set(), "label": text, "symbol": "-"}]
    top = CLASSIC_FILE_BOTTOM if file_dialog else MARGIN
    reserve = (BUTTON_CY + GAP) if buttons else 0
    if page:
        cx, cy = PAGE_CX, PAGE_CY
    elif file_dialog:
        cx, cy = 280, CLASSIC_FILE_BOTTOM + 40
    elif d["id"] == 4006:
        cx, cy = 200, 40
    else:
        cx, cy = 260, 120
    # As few columns as hold the controls, none narrower than MIN_COLUMN; a dialog whose
    # controls do not fit grows, first down to MAX_CY, then across.
    placed = None
    while placed is None:
        columns = 1
        while placed is None:
            col_cx = (cx - 2 * MARGIN - (columns - 1) * GAP) // columns
            if columns > 1 and col_cx < MIN_COLUMN:
                break
            placed = flow(blocks_of(rows, col_cx), columns, col_cx, top, cy - MARGIN - reserve)
            columns += 1
        if placed is None:
            if cy < MAX_CY:
                cy += 20
            else:
                cx += 60
    x = cx - MARGIN - BUTTON_CX
    for bid, text, style in reversed(buttons):
        placed.append((bid, x, cy - MARGIN - BUTTON_CY, BUTTON_CX, BUTTON_CY, "BUTTON", text, style))
        x -= BUTTON_CX + GAP
    if file_dialog:
        placed = list(CLASSIC_FILE_CONTROLS) + placed
    if page:
        style = "WS_CHILD|WS_DISABLED|WS_CAPTION|DS_SETFONT|DS_3DLOOK"
        if flags & 0x0004:
            style = "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT|DS_3DLOOK|DS_CENTER"
    else:
        style = "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT|DS_3DLOOK|DS_CENTER"
    if d["id"] == 4006:
        # The waiting dialog is made modeless and shows as soon as it exists.
        style += "|WS_VISIBLE"
    exstyle = "WS_EX_CONTEXTHELP" if d["help"] else "0"
    return style, exstyle, (0, 0, cx, cy), placed


def dialog_script(lang, d, rows, caption):
    style, exstyle, rect, placed = layout(d, rows)
    out = [f"dialog {lang:#06x} {d['id']}", "  size %d %d %d %d" % rect, f"  style {style}",
           f"  exstyle {exstyle}", f'  caption "{escape(caption)}"', '  font 8 "MS Shell Dlg"']
    if d["help"]:
        out.append(f"  help {d['help']}")
    for (cid, x, y, cx, cy, cls, text, style) in placed:
        out.append(f'  control {cid & 0xFFFF} {cls} "{escape(text)}" {x} {y} {cx} {cy} style {style}')
    out.append("end")
    return out


def check_layout(d, placed, rect):
    """Every control lies inside the dialog and no two overlap."""
    _, _, cx, cy = rect
    boxes = []
    for (cid, x, y, w, h, *_) in placed:
        if x < 0 or y < 0 or x + w > cx or y + h > cy:
            raise GenError(f"dialog {d['id']}: control {cid} lies outside the dialog")
        for (oid, ox, oy, ow, oh) in boxes:
            if x < ox + ow and ox < x + w and y < oy + oh and oy < y + h:
                raise GenError(f"dialog {d['id']}: controls {oid} and {cid} overlap")
        boxes.append((cid, x, y, w, h))


# ---------------------------------------------------------------- pictures

def picture_sizes(uires):
    sizes = {}
    for r in tsv_table.read_table(uires, "preview_sizes.tsv", ["first", "last", "width", "height"]):
        for pid in range(int(r["first"]), int(r["last"]) + 1):
            sizes[pid] = (int(r["width"]), int(r["height"]))
    return sizes


def is_neutral(pid):
    return any(a <= pid <= b for a, b in NEUTRAL_RANGES)


def is_picture_id(pid):
    return any(a <= pid <= b for a, b in NEUTRAL_RANGES + UI_RANGES)


def pictures_wanted(offered, symbols, fixed, named=None):
    """{picture id: meaning name}: the fixed pictures, those the dialog data names and every
    picture-range option of the settings the model offers."""
    items = {item for item, _ in offered.values()}
    wanted = dict(fixed)
    for pid, meaning in (named or {}).items():
        wanted.setdefault(pid, meaning)
    for (item, name), code in symbols.items():
        if item in items and is_picture_id(code):
            wanted.setdefault(code, name)
    return wanted


# ---------------------------------------------------------------- control names

def control_names(controls):
    """The control-name table: which symbol names each dialog's controls."""
    records = [(r["dialog"], r["id"], r["symbol"]) for r in controls if r["symbol"] != "-"]
    out = bytearray(struct.pack("<I", len(records)))
    for dialog, cid, symbol in records:
        name = symbol.encode("ascii")
        if not 0 < cid <= 0xFFFF or len(name) > 0xFFFF:
            raise GenError(f"dialog {dialog}: control {cid} cannot be named in the control-name table")
        out += struct.pack("<HHH", dialog, cid, len(name)) + name
    return bytes(out)


# ---------------------------------------------------------------- main

def generate(data, uires, model, out, controls_file=None):
    dialogs = tsv_table.read_table(data, "dialogs.tsv", DIALOG_COLUMNS)
    for d in dialogs:
        d["id"] = number(d["id"], d["_where"])
        d["flags"] = number(d["flags"], d["_where"])
        d["help"] = 0 if d["help"] == "-" else number(d["help"], d["_where"])
    known = {d["id"] for d in dialogs}
    controls = read_controls(data, controls_file)
    for r in controls:
        if r["dialog"] not in known:
            raise GenError(f"{r['_where']}: dialog {r['dialog']} is not in the dialog table")
    offered, symbols = demo_option_codes(data, model)
    api_pairs = [(int(r["option"]), int(r["api"])) for r in tsv_table.read_table(
        data, "api_name_strings.tsv", ["option", "api", "origin"])]
    captions = {k: v for k, v in read_strings(os.path.join(uires, "captions_us.txt")).items()}
    sizes = picture_sizes(uires)
    button_captions, tab_captions, kind_pictures = kind_data_ids(read_kind_data(data))
    areas = read_picture_areas(data)
    named = dict(kind_pictures)
    named.update({pid: "PAPER_PATH" for pid in areas})
    pictures = pictures_wanted(offered, symbols, ui_pictures.FIXED, named)
    icons = kind3_icon_codes(controls, data)

    os.makedirs(os.path.join(out, "pictures"), exist_ok=True)
    for pid, meaning in sorted(pictures.items()):
        if pid in areas:
            w, h, boxes = areas[pid]
            pic, palette = ui_pictures.draw_paper_path(w, h, boxes)
            pngdraw.write_png(os.path.join(out, "pictures", f"{pid}.png"), pic, palette)
            continue
        w, h = sizes.get(pid, ui_pictures.DEFAULT_SIZES.get(pid, (49, 42)))
        pic, palette = ui_pictures.draw(pid, meaning, w, h)
        pngdraw.write_png(os.path.join(out, "pictures", f"{pid}.png"), pic, palette)
    for code, meaning in sorted(icons.items()):
        pic, palette = ui_pictures.draw(code, meaning, 32, 32)
        pngdraw.write_png(os.path.join(out, "pictures", f"icon{code}.png"), pic, palette, transparent=0)
    for cid, (hx, hy) in ui_pictures.CURSORS.items():
        pic, palette = ui_pictures.draw_cursor(cid)
        pngdraw.write_png(os.path.join(out, "pictures", f"cursor{cid}.png"), pic, palette, transparent=0)

    us_hand = read_strings(os.path.join(uires, "strings_us.txt"))
    entry_lengths(controls, data, model_item_options(data, model, symbols), symbols, us_hand,
                  read_font_widths(HERE))
    by_dialog = {}
    for r in controls:
        by_dialog.setdefault(r["dialog"], []).append(r)
    pngdraw.write_file(os.path.join(out, "control_names.bin"), control_names(controls))
    label_codes = label_option_codes(controls, data, symbols)
    us = build_strings(us_hand, offered, symbols, api_pairs, controls, dialogs, captions,
                       (button_captions, tab_captions, label_codes))
    for code, lang in LANGUAGES:
        table = dict(us)
        if code != "US":
            table.update(read_strings(os.path.join(uires, f"strings_{code.lower()}.txt")))
            label_formats(table, label_codes)
        strings_file = f"strings_{code.lower()}.txt"
        write_strings(os.path.join(out, strings_file), table, f"texts of VDLXUI{code}.DLL")
        script = [f"# The UI resource module VDLXUI{code}.DLL: written by tools/rc/gen_ui_resources.py.",
                  f"strings {lang:#06x} {strings_file}",
                  f"rcdata {lang:#06x} CONTROLNAMES control_names.bin"]
        for d in dialogs:
            rows = by_dialog.get(d["id"], [])
            caption = captions.get(d["id"]) or dialog_caption(d)
            style, exstyle, rect, placed = layout(d, rows)
            check_layout(d, placed, rect)
            script += dialog_script(lang, d, rows, caption)
        script += preset_menu_script(lang, code)
        for pid in sorted(p for p in pictures if not is_neutral(p)):
            script.append(f"bitmap {lang:#06x} {pid} pictures/{pid}.png")
        for icode in sorted(icons):
            script.append(f"icon {lang:#06x} {icode} pictures/icon{icode}.png")
        for cid, (hx, hy) in sorted(ui_pictures.CURSORS.items()):
            script.append(f"cursor {lang:#06x} {cid} {hx} {hy} pictures/cursor{cid}.png")
        write_text(os.path.join(out, f"VDLXUI{code}.rc.txt"), "\n".join(script) + "\n")
    neutral = ["# The language-neutral resource module VDLXCIXX.DLL: written by tools/rc/gen_ui_resources.py."]
    for pid in sorted(p for p in pictures if is_neutral(p)):
        neutral.append(f"bitmap {NEUTRAL_LANGUAGE:#06x} {pid} pictures/{pid}.png")
    write_text(os.path.join(out, "VDLXCIXX.rc.txt"), "\n".join(neutral) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--data", required=True)
    ap.add_argument("--uires", required=True)
    ap.add_argument("--model", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--controls", help="control records to use in place of DIR/controls.tsv")
    a = ap.parse_args()
    try:
        generate(a.data, a.uires, a.model, a.out, a.controls)
    except (GenError, tsv_table.TableError, OSError) as e:
        print(f"gen_ui_resources: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
