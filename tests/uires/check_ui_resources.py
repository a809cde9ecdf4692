#!/usr/bin/env python3
"""Checks of the resource scripts that tools/rc/gen_ui_resources.py writes for the UI
resource modules and the language-neutral module, on the control records of a
fixture (fixture_controls.tsv: every kind, labels, tips, help and lock notes, dialogs
as full as the dialog table has them).

    check_ui_resources.py SOURCE_DIR
"""

import os
import re
import struct
import sys
import tempfile
import unittest
import zlib

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path[:0] = [os.path.join(SOURCE, "tools"), os.path.join(SOURCE, "tools", "pictures"),
                os.path.join(SOURCE, "tools", "rc")]
import gen_ui_resources as gen  # noqa: E402
import tsv_table  # noqa: E402
import vdlx_rc  # noqa: E402

DATA = os.path.join(SOURCE, "data")
UIRES = os.path.join(SOURCE, "models", "uires")
MODEL = os.path.join(SOURCE, "models", "VDLXDEMO.VDM")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture_controls.tsv")

# The strings the interface module names by id.
NAMED_STRINGS = ("29-37 92 96 109-118 153 154 235 239 261-263 370-373 491 563 565-580 752 753 813-821 854 1012-1014 "
                 "1018 1019 1130-1132 1143 1144 5001 7001 7002 7004 10011 10012 10017 10024 10031 10032 10043 "
                 "12061 13014 13187-13196 13273-13276 13376 13379 13383 13463-13480 13493-13495 13537 "
                 "13644-13652 13708-13725 50017-50025 60401-60407")


def ids_of(spec):
    out = []
    for part in spec.split():
        a, _, b = part.partition("-")
        out += range(int(a), int(b or a) + 1)
    return out


def parse_dialogs(script):
    """{dialog id: {"size": (x, y, cx, cy), "style": str, "controls": [(id, class, text, x, y, cx, cy, style)]}}."""
    dialogs, cur = {}, None
    with open(script, encoding="utf-8") as f:
        for line in f:
            toks = line.split()
            if not toks:
                continue
            if toks[0] == "dialog":
                cur = dialogs.setdefault(int(toks[2]), {"controls": []})
            elif cur is not None and toks[0] == "end":
                cur = None
            elif cur is not None and toks[0] == "size":
                cur["size"] = tuple(map(int, toks[1:5]))
            elif cur is not None and toks[0] == "style":
                cur["style"] = toks[1]
            elif cur is not None and toks[0] == "control":
                m = re.match(r'\s*control (\d+) (\S+) "((?:[^"\\]|\\.)*)" (-?\d+) (-?\d+) (\d+) (\d+) style (\S+)', line)
                cid, cls, text, x, y, cx, cy, style = m.groups()
                cur["controls"].append((int(cid), cls, text, int(x), int(y), int(cx), int(cy), style))
    return dialogs


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def data_with(tmp, table, rows):
    """A copy of the data tables in tmp/data with rows added to one of them."""
    data = os.path.join(tmp, "data")
    os.mkdir(data)
    for name in os.listdir(DATA):
        if name.endswith(".tsv"):
            text = read(os.path.join(DATA, name))
            with open(os.path.join(data, name), "w", encoding="ascii") as f:
                f.write(text + (rows if name == table else ""))
    return data


def png_info(path):
    """Width, height and the colour of the bottom-left pixel of a PNG the generator wrote."""
    width, height, alpha, rows = vdlx_rc.read_png(path, path, [])
    return width, height, rows[height - 1][0][:3]


class Generated(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = cls.tmp.name
        gen.generate(DATA, UIRES, MODEL, cls.out, FIXTURE)
        cls.rows = gen.read_controls(DATA, FIXTURE)
        cls.table = [d for d in tsv_table.read_table(DATA, "dialogs.tsv", gen.DIALOG_COLUMNS)]
        cls.us = parse_dialogs(os.path.join(cls.out, "VDLXUIUS.rc.txt"))
        cls.gm = parse_dialogs(os.path.join(cls.out, "VDLXUIGM.rc.txt"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def strings(self, code):
        return gen.read_strings(os.path.join(self.out, f"strings_{code}.txt"))

    def test_every_dialog_has_a_template_with_the_controls_of_its_records(self):
        self.assertEqual(sorted(self.us), sorted(int(d["id"]) for d in self.table))
        self.assertEqual(len(self.us), 79)
        for r in self.rows:
            ids = [c[0] for c in self.us[r["dialog"]]["controls"]]
            self.assertIn(r["id"], ids, f"dialog {r['dialog']} lacks control {r['id']}")
        self.assertEqual(self.us, self.gm, "the German module has the same templates")

    def test_controls_get_the_class_and_styles_of_their_kind(self):
        # kind: class and the styles it must carry
        want = {1: ("STATIC", []), 2: ("STATIC", []), 3: ("STATIC", []), 4: ("STATIC", []),
                21: ("BUTTON", ["BS_OWNERDRAW"]), 24: ("BUTTON", ["BS_OWNERDRAW"]),
                22: ("BUTTON", ["BS_AUTOCHECKBOX"]), 41: ("BUTTON", ["BS_AUTORADIOBUTTON"]),
                42: ("LISTBOX", ["LBS_NOTIFY"]), 43: ("COMBOBOX", ["CBS_DROPDOWNLIST"]),
                47: ("LISTBOX", ["LBS_OWNERDRAWFIXED"]), 48: ("COMBOBOX", ["CBS_OWNERDRAWFIXED"]),
                49: ("LISTBOX", ["LBS_OWNERDRAWFIXED"]), 50: ("LISTBOX", ["LBS_OWNERDRAWFIXED"]),
                61: ("EDIT", []), 62: ("EDIT", []), 63: ("EDIT", []),
                23: ("SCROLLBAR", ["SBS_VERT"]), 81: ("SCROLLBAR", ["SBS_VERT"]),
                82: ("SCROLLBAR", ["SBS_HORZ"]), 84: ("SCROLLBAR", ["SBS_HORZ"]),
                85: ("msctls_trackbar32", []), 104: ("SysTabControl32", []), 105: ("SysTreeView32", [])}
        seen = set()
        for r in self.rows:
            control = next(c for c in self.us[r["dialog"]]["controls"] if c[0] == r["id"])
            cls, styles = want[r["kind"]]
            style = control[7].split("|")
            self.assertEqual(control[1], cls, f"control {r['id']} of kind {r['kind']}")
            for s in styles:
                self.assertIn(s, style, f"control {r['id']} of kind {r['kind']}")
            self.assertEqual("ES_MULTILINE" in style, "multiline" in r["style"], f"control {r['id']}")
            self.assertEqual("ES_PASSWORD" in style, "password" in r["style"], f"control {r['id']}")
            self.assertEqual("LBS_MULTICOLUMN" in style, "multicolumn" in r["style"], f"control {r['id']}")
            seen.add(r["kind"])
        self.assertEqual(seen, set(want), "the fixture has a control of every kind")

    def test_labels_stand_beside_their_controls_and_radio_groups_start_a_group(self):
        basic = self.us[1002]["controls"]
        labels = [c[2] for c in basic if c[0] == 0xFFFF]
        self.assertIn("Orientation:", labels)
        self.assertIn("Scale (%):", labels)
        self.assertNotIn("Portrait", labels, "a radio button carries its own text")
        radios = [c for c in basic if "BS_AUTORADIOBUTTON" in c[7]]
        self.assertIn("WS_GROUP", radios[0][7].split("|"))
        self.assertNotIn("WS_GROUP", radios[1][7].split("|"))

    def test_buttons_of_sub_dialogs_and_the_special_templates(self):
        for d in self.table:
            did, flags = int(d["id"]), int(d["flags"], 0)
            ids = [c[0] for c in self.us[did]["controls"]]
            style = self.us[did]["style"].split("|")
            if flags & 0xBF00:
                # An old-style file dialog's template is the whole dialog, with the
                # file-name edit, the file and folder lists and the file-type list.
                self.assertTrue({"WS_POPUP", "WS_CAPTION"} <= set(style), did)
                self.assertTrue({1152, 1120, 1121, 1136} <= set(ids), did)
            elif did == 1007:
                self.assertIn(8, ids)
            elif did == 4006:
                self.assertIn(5005, ids)
            elif flags & 0x0024 or did == 1011:
                self.assertIn(1, ids, did)
                self.assertIn(2, ids, did)
            self.assertEqual(len(ids), len(set(ids) - {0xFFFF}) + ids.count(0xFFFF), f"ids repeat in {did}")

    def test_layout_keeps_controls_inside_and_apart_and_pages_at_least_page_size(self):
        for did, d in self.us.items():
            _, _, cx, cy = d["size"]
            boxes = []
            for (cid, _, _, x, y, w, h, _) in d["controls"]:
                self.assertTrue(x >= 0 and y >= 0 and x + w <= cx and y + h <= cy, f"{did}: {cid} outside")
                for (oid, ox, oy, ow, oh) in boxes:
                    self.assertFalse(x < ox + ow and ox < x + w and y < oy + oh and oy < y + h,
                                     f"{did}: {oid} and {cid} overlap")
                boxes.append((cid, x, y, w, h))
        for did in (1001, 1002, 1003, 1004, 1005, 1006, 1011, 1009, 1008, 1015):
            self.assertGreaterEqual(self.us[did]["size"][2:], (gen.PAGE_CX, gen.PAGE_CY))
        self.assertEqual(self.us[1008]["size"][2:], (gen.PAGE_CX, gen.PAGE_CY), "a small page keeps the page size")

    def test_a_static_text_stays_above_the_field_it_names(self):
        # Nine names, each a static text and a field without a label of its own, as the
        # output-tray names page has them: more than one column holds, and a column used to
        # end between a text and its field.
        rows = []
        for n in range(9):
            rows.append({"id": 2192 + 2 * n, "kind": 1, "style": set(), "label": f"Tray {n + 1}:", "symbol": "-"})
            rows.append({"id": 2193 + 2 * n, "kind": 61, "style": set(), "label": "", "symbol": "-"})
        page = {"id": 1015, "flags": 0x0006, "help": 0}
        _, _, rect, placed = gen.layout(page, rows)
        gen.check_layout(page, placed, rect)
        at = {cid: (x, y, cx, cy) for (cid, x, y, cx, cy, *_) in placed}
        self.assertGreater(len({x for (x, _, _, _) in at.values()}), 1, "the names take more than one column")
        for n in range(9):
            lx, ly, _, lcy = at[2192 + 2 * n]
            fx, fy, _, _ = at[2193 + 2 * n]
            self.assertEqual((fx, fy), (lx, ly + lcy), f"tray {n + 1}: its field right below its text")

    def test_a_spin_sits_beside_the_field_it_is_linked_to(self):
        # Three fields, then their three spins, as the custom-size dialog has them: each
        # spin at the right end of its own field, not of the field before it.
        rows = []
        for n in range(3):
            rows.append({"id": 2682 + n, "kind": 63, "style": set(), "label": "Length:", "symbol": "-", "link": "0"})
        for n in range(3):
            rows.append({"id": 2685 + n, "kind": 23, "style": set(), "label": "", "symbol": "-",
                         "link": str(2682 + n)})
        dialog = {"id": 1041, "flags": 0x0004, "help": 0}
        _, _, rect, placed = gen.layout(dialog, rows)
        gen.check_layout(dialog, placed, rect)
        at = {cid: (x, y, cx, cy) for (cid, x, y, cx, cy, *_) in placed}
        for n in range(3):
            fx, fy, fcx, _ = at[2682 + n]
            sx, sy, _, _ = at[2685 + n]
            self.assertEqual((sx, sy), (fx + fcx, fy), f"spin {2685 + n} right of field {2682 + n}")

    def test_a_list_whose_entries_are_cut_beside_its_label_has_the_label_above(self):
        # The layout list of page 1002 drew "16 in 1, right then down" into 59 units; here one
        # column of a page leaves the list 167 units beside its label.
        page = {"id": 1002, "flags": 0x0011, "help": 0}
        for entries, above in ((50, False), (300, True)):
            rows = [{"id": 2048, "kind": 48, "style": set(), "label": "Layout:", "symbol": "-", "entries": entries},
                    {"id": 2017, "kind": 48, "style": set(), "label": "Paper size:", "symbol": "-", "entries": 40}]
            _, _, rect, placed = gen.layout(page, rows)
            gen.check_layout(page, placed, rect)
            label = next(c for c in placed if c[6] == "Layout:")
            combo = next(c for c in placed if c[0] == 2048)
            self.assertEqual(label[2] + label[4] <= combo[2], above, f"{entries} pixels")
            self.assertGreaterEqual(combo[3] * gen.DLU_PX, entries + gen.LIST_CHROME_PX, f"{entries} pixels")

    def test_a_list_is_measured_by_every_option_the_model_gives_its_setting(self):
        # The media types are given in a block of their own; the separator sheets' sides
        # share their value codes with the covers'; a custom size is shown with its size.
        offered, symbols = gen.demo_option_codes(DATA, MODEL)
        rows = [{"dialog": 1001, "id": 2009, "kind": 48, "symbol": "QDV_qdmMediaType"},
                {"dialog": 1031, "id": 2442, "kind": 43, "symbol": "QDV_qdmMarkPaperType"},
                {"dialog": 1001, "id": 2017, "kind": 48, "symbol": "QDV_dmPaperSize"}]
        widths = gen.read_font_widths(os.path.join(SOURCE, "tools", "rc"))
        gen.entry_lengths(rows, DATA, gen.model_item_options(DATA, MODEL, symbols), symbols,
                          gen.read_strings(os.path.join(UIRES, "strings_us.txt")), widths)
        for row, widest in zip(rows, ("Recycled paper", "Printed on both sides", "Custom size(000.00 x 000.00 mm)")):
            self.assertEqual(row["entries"], gen.text_width(widest, widths), row["symbol"])

    def test_the_feed_pictures_show_a_sheet_with_an_arrow_not_an_empty_box(self):
        # The tray labels draw one beside the paper size: an empty white box there read as
        # a missing glyph. Upright for the short edge fed first, lying for the long edge.
        for pid, meaning, upright in ((6193, "FEED_SHORT_EDGE", True), (6194, "FEED_LONG_EDGE", False)):
            pic, _ = gen.ui_pictures.draw(pid, meaning, 12, 12)
            drawn = [(x, y) for y in range(12) for x in range(12) if pic.get(x, y) != gen.ui_pictures.KEY]
            width = max(x for x, _ in drawn) - min(x for x, _ in drawn) + 1
            height = max(y for _, y in drawn) - min(y for _, y in drawn) + 1
            self.assertEqual(height > width, upright, meaning)
            colours = {pic.get(x, y) for x, y in drawn}
            self.assertIn(gen.ui_pictures.BLUE, colours, f"{meaning}: no arrow")
            self.assertNotIn(gen.ui_pictures.PAPER, colours, f"{meaning}: a white box")
            # The arrow points up: its head, wider than its stem, above the stem.
            rows = {}
            for x, y in drawn:
                if pic.get(x, y) == gen.ui_pictures.BLUE:
                    rows[y] = rows.get(y, 0) + 1
            head = max(rows, key=lambda y: (rows[y], -y))
            self.assertGreater(rows[head], rows[max(rows)], meaning)
            self.assertLess(head, max(rows), meaning)

    def test_scripts_compile(self):
        for name in ("VDLXUIUS", "VDLXUIGM", "VDLXCIXX"):
            resources, exports = vdlx_rc.parse_script(os.path.join(self.out, name + ".rc.txt"), [])
            self.assertEqual(exports, {})
            self.assertEqual(vdlx_rc.build_image(resources, exports)[:4], b"VRS1")

    def test_the_preset_list_menu_is_a_standard_template_in_each_language(self):
        def item(flags, mid, text):
            return struct.pack("<HH", flags, mid) + (text + "\0").encode("utf-16-le")
        for name, lang, maintenance, change in (("VDLXUIUS", 0x0409, "&Maintenance...", "&Change..."),
                                                ("VDLXUIGM", 0x0407, "&Wartung...", "\u00c4&ndern...")):
            resources, _ = vdlx_rc.parse_script(os.path.join(self.out, name + ".rc.txt"), [])
            menus = {(n, l): data for t, n, l, data in resources if t == vdlx_rc.RT_MENU}
            # Header, the popup (MF_POPUP | MF_END), its two items, the last with MF_END.
            expected = (struct.pack("<HHH", 0, 0, 0x90) + "Presets\0".encode("utf-16-le") +
                        item(0, 20003, maintenance) + item(0x80, 20002, change))
            self.assertEqual(menus, {(20001, lang): expected}, name)

    def test_strings_named_by_id_options_messages_and_the_records_texts(self):
        us, gm = self.strings("us"), self.strings("gm")
        messages = [int(r["message"]) for r in tsv_table.read_table(DATA, "message_symbols.tsv",
                                                                    ["key", "message", "caption", "name", "origin"])]
        offered, _ = gen.demo_option_codes(DATA, MODEL)
        for sid in ids_of(NAMED_STRINGS) + messages + sorted(c for c in offered if 0 < c <= 0xFFFF):
            self.assertIn(sid, us, f"string {sid}")
            self.assertTrue(us[sid], f"string {sid} is empty")
        self.assertEqual(sorted(gm), sorted(us), "the German module has every string")
        self.assertEqual(us[2026], "Portrait")
        self.assertEqual(gm[2026], "Hochformat", "the German texts stay")
        for sid in (13273, 13274, 13275, 13276):
            self.assertEqual(us[sid].count("%s"), 2, sid)
        # The fixture's tips, help and lock note, from the labels of their controls.
        self.assertEqual(us[60001], "Paper source")
        self.assertIn("Paper source", us[20103])
        self.assertIn("locked", us[60002])
        self.assertEqual(us[60100], "Document settings")
        self.assertIn("staple", us[6463].lower())

    def test_kind_data_captions_and_the_options_of_labels_are_strings(self):
        us, gm = self.strings("us"), self.strings("gm")
        # The two-caption buttons' captions are the hand-written texts.
        self.assertEqual((us[13800], us[13801]), ("Utility", "Tools and maintenance"))
        self.assertEqual(gm[13802], "Optionen abrufen")
        for sid in range(13800, 13804):
            self.assertTrue(us[sid] and gm[sid], sid)
        # A label of the sort setting loads each of its options as a format with one %d.
        for code in (2331, 2332, 2333, 2334):
            self.assertEqual(re.findall(r"%.", us[code]), ["%d"], code)
            self.assertEqual(re.findall(r"%.", gm[code]), ["%d"], code)

    def test_kind_data_of_new_records_names_strings_and_pictures_the_modules_get(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = data_with(tmp, "kind_data.tsv", "KD_NEW_CAPTIONS\t9\t13804,13805,0\tchosen\n"
                             "KD_NEW_TABS\t6\t13806:2001 2002;13807:2003\tchosen\n"
                             "KD_NEW_TRACK\t3\t1,10,7011\tchosen\n")
            out = os.path.join(tmp, "out")
            gen.generate(data, UIRES, MODEL, out, FIXTURE)
            us = gen.read_strings(os.path.join(out, "strings_us.txt"))
            for sid in (13804, 13805, 13806, 13807):
                self.assertTrue(us.get(sid), sid)
            self.assertRegex(read(os.path.join(out, "VDLXCIXX.rc.txt")), r"(?m)^bitmap \S+ 7011 ")

    def test_an_area_that_leaves_its_picture_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = data_with(tmp, "picture_areas.tsv",
                             "source\t6225\t240\t180\t200\t150\t241\t170\t0\t2102\t0\t0\t-\tchosen\n")
            with self.assertRaisesRegex(gen.GenError, "leaves picture 6225"):
                gen.generate(data, UIRES, MODEL, os.path.join(tmp, "out"), FIXTURE)

    def test_pictures_have_the_table_sizes_and_the_transparent_key_at_the_bottom_left(self):
        sizes = gen.picture_sizes(UIRES)
        scripts = {name: read(os.path.join(self.out, name + ".rc.txt")) for name in ("VDLXUIUS", "VDLXCIXX")}
        checked = 0
        for name, text in scripts.items():
            for pid, file in re.findall(r"^bitmap \S+ (\d+) (\S+)$", text, re.M):
                pid = int(pid)
                self.assertEqual(gen.is_neutral(pid), name == "VDLXCIXX", f"picture {pid} in {name}")
                width, height, corner = png_info(os.path.join(self.out, file))
                if pid in sizes:
                    self.assertEqual((width, height), sizes[pid], f"picture {pid}")
                self.assertEqual(corner, (0xCC, 0x00, 0x33), f"picture {pid}")
                checked += 1
        self.assertGreater(checked, 100)
        for pid in (6193, 6194, 6137, 6152, 6201, 6204, 6328, 6463):
            self.assertRegex(scripts["VDLXUIUS"] + scripts["VDLXCIXX"], rf"(?m)^bitmap \S+ {pid} ")
        for pid in (7001, 7002, 7003, 7004, 7006, 7010):
            self.assertRegex(scripts["VDLXCIXX"], rf"(?m)^bitmap \S+ {pid} ")
        # The paper-path picture of the picture areas, at the areas' size.
        self.assertRegex(scripts["VDLXUIUS"], r"(?m)^bitmap \S+ 6225 pictures/6225.png$")
        self.assertEqual(png_info(os.path.join(self.out, "pictures", "6225.png"))[:2], (240, 180))

    def test_every_option_of_a_list_of_pictures_has_its_picture(self):
        # The lists that draw each entry as its option's picture (the fold-type list drew
        # empty rows: its options had no pictures).
        picture_lists = {2085, 2087, 2100, 2102, 2895, 2941, 2457}
        items = {r["name"]: int(r["item"]) for r in tsv_table.read_table(
            DATA, "item_symbols.tsv", ["key", "item", "name", "origin"])}
        shown = {items[r["symbol"]] for r in gen.read_controls(DATA)
                 if r["id"] in picture_lists and r["kind"] == 47 and r["symbol"] in items}
        self.assertIn(511, shown, "the fold type")
        offered, _ = gen.demo_option_codes(DATA, MODEL)
        scripts = read(os.path.join(self.out, "VDLXUIUS.rc.txt")) + read(os.path.join(self.out, "VDLXCIXX.rc.txt"))
        codes = sorted(code for code, (item, _) in offered.items() if item in shown)
        self.assertGreater(len(codes), 8)
        for code in codes:
            self.assertTrue(gen.is_picture_id(code), f"option {code} is no picture id")
            self.assertRegex(scripts, rf"(?m)^bitmap \S+ {code} ", f"option {code}")

    def test_check_list_pictures_are_check_boxes_empty_or_ticked(self):
        script = read(os.path.join(self.out, "VDLXCIXX.rc.txt"))
        files = {int(pid): f for pid, f in re.findall(r"(?m)^bitmap \S+ (\d+) (\S+)$", script)}
        # (picture, ticked, greyed): an unticked box is empty, a ticked one holds a
        # dark tick; none is red or green, which read as a mark of their own.
        for pid, ticked, greyed in ((7001, False, False), (7002, False, True), (7003, True, False), (7004, True, True)):
            width, height, _, rows = vdlx_rc.read_png(os.path.join(self.out, files[pid]), files[pid], [])
            inside = {tuple(rows[y][x][:3]) for y in range(3, height - 3) for x in range(3, width - 3)}
            fill = (190, 190, 190) if greyed else (255, 255, 255)
            self.assertNotIn((200, 40, 30), inside, f"picture {pid}")
            self.assertNotIn((40, 150, 60), inside, f"picture {pid}")
            self.assertEqual(inside - {fill} != set(), ticked, f"picture {pid}: {inside}")

    def test_icons_of_picture_options_and_the_lock_cursors(self):
        script = read(os.path.join(self.out, "VDLXUIUS.rc.txt"))
        # The fixture's kind-3 control shows the orientation: its two options get icons.
        self.assertEqual(re.findall(r"(?m)^icon \S+ (\d+) ", script), ["2026", "2027"])
        self.assertEqual(re.findall(r"(?m)^cursor \S+ (\d+) ", script), ["8000", "8001"])
        self.assertEqual(re.findall(r"(?m)^cursor \S+ (\d+) ", read(os.path.join(self.out, "VDLXUIGM.rc.txt"))),
                         ["8000", "8001"])

    def test_a_record_of_an_unknown_dialog_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "controls.tsv")
            with open(FIXTURE, encoding="ascii") as f:
                text = f.read()
            with open(bad, "w", encoding="ascii") as f:
                f.write(text + "9999\t2001\t1\t-\t0\t0\t0\t0\t0\t0\t-\t-\t-\tchosen\n")
            with self.assertRaisesRegex(gen.GenError, "dialog 9999"):
                gen.generate(DATA, UIRES, MODEL, os.path.join(tmp, "out"), bad)


if __name__ == "__main__":
    unittest.main()
