#!/usr/bin/env python3
"""Checks the resource data of the device-status library (statusdata/res): the string
tables of the fifteen languages and the status pictures with their masks.

    check_status_assets.py SOURCE_DIR
"""

import os
import sys
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(SOURCE, "statusdata", "res")
SCRIPT = os.path.join(RES, "NOLWAd64.rc.txt")
sys.path.insert(0, os.path.join(SOURCE, "tools", "rc"))
import vdlx_rc  # noqa: E402

# LANGID and ANSI code page of each language the library offers.
LANGUAGES = {
    0x405: "cp1250", 0x406: "cp1252", 0x407: "cp1252", 0x409: "cp1252", 0x40A: "cp1252",
    0x40B: "cp1252", 0x40C: "cp1252", 0x40E: "cp1250", 0x410: "cp1252", 0x411: "cp932",
    0x413: "cp1252", 0x414: "cp1252", 0x415: "cp1250", 0x416: "cp1252", 0x41D: "cp1252",
}
JAPANESE = 0x411



def item_map():
    """Rows of status_item_map.tsv: (sub-value, string id)."""
    rows = []
    with open(os.path.join(RES, "status_item_map.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("subvalue\t") or not line.strip():
                continue
            sub, sid = line.rstrip("\n").split("\t")
            rows.append((int(sub), int(sid)))
    return rows


# Item names by sub-value (ids of the item map), the list separator, and the names of trays and options.
ITEM_IDS = {sid for _, sid in item_map()}
SEPARATOR = 411
NAME_IDS = set(range(1500, 1506)) | set(range(1600, 1606)) | set(range(1607, 1611)) | {
    1700, 1702, 1703, 1706, 1707, 1708, 1709, 1710, 1711, 1712, 1713, 1714, 1716, 1717, 1718, 1719, 1720, 1721,
    1722, 1723}
# Texts that are empty in English: item names without a name and the ready and in-use states.
EMPTY_IN_ENGLISH = {111, 223, 230, 231, 2000, 1714, 401, 601, 1001}
# Of those, the ready and in-use states have a text in Japanese.
JAPANESE_ONLY = {401, 601, 1001}

# Status codes whose long text is followed by the item names of the ranked entries, and the
# service-call codes followed by the service-call text (at most 255 characters).
LIST_CODES = {10070, 30010, 1030130, 1040010, 1040130, 40140, 40150, 30400, 30990, 40720, 30330, 13000, 12001,
              30720}
SERVICE_CODES = {40800, 40801, 40802, 50199}
WORK_BUFFER = 1024
ITEM_LIMIT = 29
MAX_RANKED = 10

# English texts as the library's definition gives them.
QUOTED = {
    100: "Tray 3 (LCT)", 101: "Bypass Tray", 102: "Tray 1", 103: "Tray 2", 104: "Tray 3", 105: "Tray 4",
    110: "Standard Tray", 201: "Mailbox Tray 1", 202: "Mailbox Tray 2", 203: "Mailbox Tray 3",
    204: "Mailbox Tray 4", 220: "Finisher Shift Tray 1", 221: "Finisher Shift Tray 2", 302: "Black",
    303: "Cyan", 304: "Magenta", 305: "Yellow", 411: ",",
    400: "Check the cable, power cord, and main switch.", 402: "Printing...", 412: "Please wait.",
    404: "The indicated Mailbox is full. \nRemove prints.",
    461: "The following paper output tray(s) is full: \n",
    462: "The following paper source tray(s) is empty: \n",
    463: "The following paper source tray(s) is not installed, or is not installed properly: \n",
    474: "The following toner is almost empty: \n",
    509: "A malfunction has occurred. \nPlease call your service center.\n",
    410: "Turn the main switch off, then on. \nIf this error occurs again, please call your service center.",
    1002: "The Stapler is almost empty. \nOpen the indicated cover and add staples.",
    1004: "The following toner is almost empty: \nKeep a spare toner cartridge handy.\n",
    800: "No Response from Machine", 801: "Operational: Ready", 802: "Unit Not Detected", 803: "Output Tray Full",
    804: "Cover Open", 805: "Paper Misfeed", 806: "Call Service Center", 807: "Command Transmission Error",
    808: "Warming Up/Adjusting...", 850: "Offline", 851: "Operational: Energy Saver Mode Standby",
    853: "Operational", 854: "Hex Dump Mode", 856: "Operational: Limited Functions", 857: "Paper in Finisher",
    858: "Paper Type Mismatch", 859: "Paper Size Mismatch", 860: "Paper Size and Type Mismatch", 861: "No Paper",
    862: "Tray Not Detected", 863: "Paper Source Tray Error", 864: "No Toner", 865: "Unit Not Detected",
    866: "Waste Toner Bottle Full", 867: "Operational: Black and White Only", 868: "Toner Cartridge Not Detected",
    869: "Replace Fusing Unit", 871: "Replace Fuser Oil Unit", 900: "Not Operational: Energy Saver Mode Activated",
    901: "In Use", 902: "Memory Full", 903: "No Staples", 904: "Punch Hole Receptacle Full",
    905: "Too Many Sheets to Staple", 906: "User Code Not Entered", 907: "Key Card Not Inserted",
    908: "Key Counter Not Set", 909: "Not Paid At Coin Rack", 910: "Cover Open", 911: "Original Paper Misfeed",
    912: "Communication Not Available", 913: "Communication Error", 914: "Transmission Aborted",
    915: "Transmission Aborted", 916: "Updating Data...", 918: "Waste Oil Full",
    919: "Waste Oil Bottle Not Detected", 920: "Operational", 921: "External Charge Unit Error",
    1500: "Tray 1", 1501: "Tray 2", 1502: "Tray 3", 1503: "Tray 4", 1504: "Tray 3 (LCT)", 1505: "Bypass Tray",
    1600: "Standard Tray", 1601: "External Tray", 1602: "Mailbox Tray 1", 1605: "Mailbox Tray 4",
    1607: "Finisher Shift Tray 1", 1608: "Finisher Shift Tray 2", 1609: "Left Tray 1", 1610: "Left Tray 2",
    1700: "Tray 3", 1702: "Tray 3 and 4", 1703: "Tray 3 (LCT)", 1706: "Mailbox", 1707: "2 Tray Finisher",
    1708: "Hard Disk Unit", 1711: "Punch Unit: 2 and 3 holes", 1712: "Punch Unit: 2 and 4 holes",
    1713: "Punch Unit: 4 holes", 1709: "Duplex Feed Unit", 1710: "Duplex Unit", 1716: "IEEE1394 Board",
    1717: "Copier Feature Expander", 1718: "Fax Option", 1719: "Auto Document Feeder", 1720: "Left Tray 1 and 2",
    1721: "Wireless Comm. Card", 1722: "USB Interface", 1723: "BT Interface",
}

# Pictures by name and size; each has a mask named with "_B".
POINTS = [f"BM_POINT_{n}" for n in range(1, 13)]
PICTURES = {name: (320, 200) for name in [
    "BM_BASE", "BM_EXTER", "BM_POWEROFF", "BM_SERVICE", "BM_CAUTION", "BM_BANK_1", "BM_BANK_2", "BM_LCT",
    "BM_TABLE", "BM_DUPLEX", "BM_FIN", "BM_MAIL", "BM_C_ADF", "BM_C_BANK1", "BM_C_BANK2", "BM_C_LCT",
    "BM_C_LEFT12", "BM_C_SCAN1", "BM_C_SCAN2", "BM_C_SCAN3", "BM_C_TABLE"]}
PICTURES.update({name: (32, 29) for name in POINTS})


def script_statements():
    """The string tables (language -> file) and bitmaps (name -> (language, file)) of the script."""
    strings, bitmaps = {}, {}
    with open(SCRIPT, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            toks = vdlx_rc.tokens(line, f"{SCRIPT}:{n}")
            if toks and toks[0][1] == "strings":
                strings[int(toks[1][1], 0)] = os.path.join(RES, toks[2][1])
            elif toks and toks[0][1] == "bitmap":
                bitmaps[toks[2][1].upper()] = (int(toks[1][1], 0), os.path.join(RES, toks[3][1]))
    return strings, bitmaps


def text_map():
    """Rows of status_text_map.tsv: (code, short id, long id, detail id or None)."""
    rows = []
    with open(os.path.join(RES, "status_text_map.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("code\t") or not line.strip():
                continue
            code, short, long_, detail, origin = line.rstrip("\n").split("\t")
            assert origin in ("fixed", "chosen"), line
            rows.append((int(code), int(short), int(long_), None if detail == "-" else int(detail)))
    return rows


STRINGS, BITMAPS = script_statements()
TABLES = {lang: vdlx_rc.read_strings(path, path, []) for lang, path in STRINGS.items()}
ENGLISH = TABLES.get(0x409, {})


class StringTables(unittest.TestCase):
    def test_every_language_has_its_table(self):
        self.assertEqual(set(STRINGS), set(LANGUAGES))

    def test_every_language_holds_the_same_ids(self):
        for lang, table in TABLES.items():
            with self.subTest(lang=hex(lang)):
                self.assertEqual(sorted(set(ENGLISH) - set(table)), [], "missing")
                self.assertEqual(sorted(set(table) - set(ENGLISH)), [], "not in English")

    def test_every_id_the_library_looks_up_is_there(self):
        rows = text_map()
        self.assertEqual(len(rows), 135)
        self.assertEqual(len({r[0] for r in rows}), 135, "a code is listed twice")
        items = item_map()
        self.assertEqual(len(items), 23)
        self.assertEqual(len({sub for sub, _ in items}), 23, "a sub-value is listed twice")
        wanted = ITEM_IDS | NAME_IDS | {SEPARATOR}
        for code, short, long_, detail in rows:
            wanted |= {short, long_} | ({detail} if detail else set())
            self.assertTrue(800 <= short <= 921, code)
            self.assertTrue(400 <= long_ <= 631, code)
        self.assertEqual(sorted(wanted - set(ENGLISH)), [])

    def test_english_texts_are_those_of_the_definition(self):
        for sid, text in QUOTED.items():
            with self.subTest(id=sid):
                self.assertEqual(ENGLISH.get(sid), text)

    def test_texts_are_empty_only_where_english_is(self):
        self.assertEqual({sid for sid, text in ENGLISH.items() if not text}, EMPTY_IN_ENGLISH)
        for lang, table in TABLES.items():
            for sid, text in table.items():
                with self.subTest(lang=hex(lang), id=sid):
                    expect_empty = sid in EMPTY_IN_ENGLISH and not (lang == JAPANESE and sid in JAPANESE_ONLY)
                    self.assertEqual(text == "", expect_empty)

    def test_texts_convert_to_the_code_page_and_fit(self):
        rows = text_map()
        for lang, table in TABLES.items():
            cp = LANGUAGES[lang]
            ansi = {}
            for sid, text in table.items():
                with self.subTest(lang=hex(lang), id=sid):
                    try:
                        ansi[sid] = text.encode(cp)
                    except UnicodeEncodeError as e:
                        self.fail(f"{text!r} is not representable in {cp}: {e}")
            size = lambda sid: len(ansi.get(sid, b""))  # a missing id is reported by the id tests
            with self.subTest(lang=hex(lang)):
                for sid in ITEM_IDS:
                    self.assertLessEqual(size(sid), ITEM_LIMIT, f"item name {sid}")
                self.assertLessEqual(size(SEPARATOR), 2, "separator")
                for sid in NAME_IDS:
                    self.assertLessEqual(size(sid), 255, f"name {sid}")
                # The composed text: the long text, then at most ten item names, or a service-call text.
                longest_list = MAX_RANKED * ITEM_LIMIT + (MAX_RANKED - 1) * size(SEPARATOR)
                for code, short, long_, detail in rows:
                    tail = longest_list if code in LIST_CODES else 255 if code in SERVICE_CODES else 0
                    for sid in (short, long_, detail):
                        if sid is not None:
                            self.assertLess(size(sid) + tail, WORK_BUFFER, f"code {code}, text {sid}")


class Pictures(unittest.TestCase):
    def test_every_picture_and_mask_is_listed_in_japanese(self):
        wanted = set(PICTURES) | {name + "_B" for name in PICTURES}
        self.assertEqual(set(BITMAPS), wanted)
        for name, (lang, _) in BITMAPS.items():
            self.assertEqual(lang, JAPANESE, name)

    def test_masks_are_the_silhouettes_of_their_pictures(self):
        for name, size in PICTURES.items():
            with self.subTest(picture=name):
                w, h, alpha, rows = vdlx_rc.read_png(BITMAPS[name][1], name, [])
                mw, mh, malpha, mrows = vdlx_rc.read_png(BITMAPS[name + "_B"][1], name, [])
                self.assertEqual((w, h), size)
                self.assertEqual((mw, mh), size)
                self.assertFalse(alpha or malpha, "raster operations need opaque pictures")
                inside, grey, stray = 0, [], []
                for y in range(h):
                    for x in range(w):
                        m = mrows[y][x][:3]
                        if m not in ((0, 0, 0), (255, 255, 255)):
                            grey.append((x, y))
                        # AND with the mask clears the silhouette; OR with the picture paints it and
                        # leaves the rest alone only where the picture is black.
                        painted = rows[y][x][:3] != (0, 0, 0)
                        if (m == (0, 0, 0)) != painted:
                            stray.append((x, y))
                        inside += painted
                self.assertEqual(grey[:5], [], "mask pixels neither black nor white")
                self.assertEqual(stray[:5], [], "mask and picture disagree")
                self.assertGreater(inside, 0)

    def test_pictures_are_those_the_generator_draws(self):
        import tempfile
        sys.path.insert(0, os.path.join(SOURCE, "tools", "statuspics"))
        import draw_status_pictures
        with tempfile.TemporaryDirectory() as tmp:
            draw_status_pictures.write_all(tmp)
            drawn = sorted(os.listdir(tmp))
            self.assertEqual(drawn, sorted(os.path.basename(f) for _, f in BITMAPS.values()))
            for name in drawn:
                with open(os.path.join(tmp, name), "rb") as a, open(os.path.join(RES, "bitmaps", name), "rb") as b:
                    self.assertTrue(a.read() == b.read(), f"{name} differs from what the generator draws")

    def test_resource_script_compiles(self):
        resources, exports = vdlx_rc.parse_script(SCRIPT, [])
        image = vdlx_rc.build_image(resources, exports)
        self.assertEqual(image[:4], b"VRS1")
        self.assertEqual(sum(1 for r in resources if r[0] == vdlx_rc.RT_BITMAP), 66)
        self.assertEqual(sorted(exports.values()), list(range(2, 15)))


if __name__ == "__main__":
    unittest.main(verbosity=1)
