#!/usr/bin/env python3
"""The layer check refuses each way of reaching past a layer, and lets the tree's own ways pass.

Each case writes one file into a small tree that passes the check by itself and runs
scripts/check_layers.py on it.
"""
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# A tree that passes: the headers the cases reach for, and a CMake file per layer.
BASE = {
    "common/settings/settings.h": "#pragma once\n",
    "common/settings/settings_internal.h": "#pragma once\n",
    "common/CMakeLists.txt": """
        add_library(vdlxcmn STATIC x.cpp)
        vdlx_headers(vdlxcmn PUBLIC common/settings)
        vdlx_headers(vdlxcmn PRIVATE INSIDE common/settings)
        add_library(vdlxcmn_inside INTERFACE)
        vdlx_headers(vdlxcmn_inside INTERFACE INSIDE common/settings)
        """,
    "render/gr_ddi.h": "#pragma once\n",
    "render/CMakeLists.txt": """
        add_library(grcore STATIC x.cpp)
        target_link_libraries(grcore PUBLIC vdlxplat vdlxcmn)
        vdlx_headers(grcore PUBLIC INSIDE render)
        vdlx_module(vdlxgr DRIVER FLAVOUR gr SOURCES gr_main.cpp LIBS grcore)
        """,
    "ui/engine/ui_devmode.h": "#pragma once\n",
    "ui/dialogs/dlg_presets.h": "#pragma once\n",
    "ui/setup/inst_install.h": "#pragma once\n",
    "ui/CMakeLists.txt": """
        add_library(uisetup STATIC y.cpp)
        vdlx_headers(uisetup PUBLIC INSIDE ui/setup)
        add_library(uicore STATIC x.cpp)
        target_link_libraries(uicore PUBLIC uisetup)
        vdlx_headers(uicore PUBLIC INSIDE ui/engine ui/dialogs)
        """,
    "settingsapi/api_internal.h": "#pragma once\n",
    "statusdata/statusdata.h": "#pragma once\n",
    "platform/windows.h": "#pragma once\n",
    "platform/CMakeLists.txt": "add_library(vdlxplat SHARED x.cpp)\nvdlx_headers(vdlxplat PUBLIC platform)\n",
    # The dialog table: control 2001 is one control, 2039 another in each of its dialogs.
    "data/dialogs.tsv": "id\tsymbol\n1001\tQDV_IDD_PRESET\n1002\tQDV_IDD_BASIC\n",
    "data/controls.tsv": "dialog\tid\tsymbol\tlabel\n1001\t2001\tQDV_qdmPresetNo\tPresets\n1001\t2039\t-\tStamp\n"
                         "1002\t2039\tQDV_IDC_BASIC_03\t-\n1001\t1\t-\tOK\n",
    # An id that means one control in any dialog, though no dialog of the table has it.
    "data/shared_controls.tsv": "id\tname\tmeaning\torigin\n2421\tNUMBER_2421\ta number field\tchosen\n",
    "host/CMakeLists.txt": """
        add_executable(vdlx main.cpp)
        vdlx_headers(vdlx PRIVATE INSIDE host)
        target_link_libraries(vdlx PRIVATE vdlxplat)
        """,
}

# (what the case shows, file written, its text, the reason given); each is refused, naming the file.
REFUSED = [
    ("a module includes another module's header", "render/gr_page.cpp", '#include "ui/engine/ui_devmode.h"', "may not reach"),
    ("a module includes the common library's inside", "render/gr_page.cpp",
     '#include "common/settings/settings_internal.h"', "keeps to itself"),
    ("the host includes the common library", "host/main.cpp", '#include "common/settings/settings.h"', "may not reach"),
    ("the common library includes a module", "common/settings/stg_read.cpp", '#include "render/gr_ddi.h"', "may not reach"),
    ("the platform includes the common library", "platform/user/edit.cpp", '#include "common/settings/settings.h"', "may not reach"),
    ("ui/ includes settingsapi's inside", "ui/engine/ui_apply.cpp", '#include "settingsapi/api_internal.h"', "may not reach"),
    ("the inside named in angle brackets", "ui/engine/ui_apply.cpp", "#include <common/settings/settings_internal.h>", "keeps to itself"),
    ("another module's header in angle brackets", "render/gr_page.cpp", "#  include <ui/engine/ui_devmode.h>", "may not reach"),
    ("an include through a macro", "render/gr_page.cpp",
     '#define SETTINGS "common/settings/settings.h"\n#include SETTINGS', "through a macro"),
    ("another module's header through ..", "render/gr_page.cpp", '#include "../ui/engine/ui_devmode.h"', 'through ".."'),
    ("the common library's inside through ..", "ui/engine/ui_apply.cpp",
     '#include "../../common/settings/settings_internal.h"', 'through ".."'),
    (".. in angle brackets", "render/gr_page.cpp", "#include <render/../common/settings/settings.h>", 'through ".."'),
    ("the dialog engine includes a feature dialog", "ui/engine/ui_apply.cpp", '#include "ui/dialogs/dlg_presets.h"',
     "may not call"),
    ("the set-up includes a feature dialog", "ui/setup/inst_expand.cpp", "#include <ui/dialogs/dlg_presets.h>",
     "may not call"),
    ("the set-up includes the dialog engine", "ui/setup/inst_apply.cpp", '#include "ui/engine/ui_devmode.h"',
     "may not call"),
    ("the set-up's view of the dialog engine", "ui/CMakeLists.txt", "vdlx_headers(uisetup PRIVATE ui/engine)",
     "may not call"),
    ("one view of the set-up and the feature dialogs", "ui/CMakeLists.txt",
     "vdlx_headers(uiparts PUBLIC INSIDE ui/dialogs ui/setup)", "may not call"),
    ("a dialog id spelled as a local constant", "ui/dialogs/dlg_presets.cpp", "constexpr WORD kPresetPage = 1001;",
     "repeats a dialog id"),
    ("a control id spelled as a local constant of a benchmark", "bench/page_refresh.cpp",
     "constexpr WORD kPresetList = 2001;", "repeats a control id"),
    ("a dialog id behind another constant of its line", "ui/engine/ui_dialog_proc.cpp",
     "constexpr int kCount = 3, kOptionPage = 1001;", "kOptionPage = 1001 repeats a dialog id"),
    ("a control id behind a dialog id on one line", "ui/engine/ui_page_refresh.cpp",
     "static constexpr WORD kBasicDialog = 1002, kPresetList = 2001;", "kPresetList = 2001 repeats a control id"),
    ("a control id as an enum member", "settingsapi/api_caps.cpp", "enum : WORD { kFirst = 7, kPresetList = 2001 };",
     "kPresetList = 2001 repeats a control id"),
    ("a dialog id as an enum member by its place", "ui/dialogs/dlg_options.cpp", "enum Pages {\n    kBefore = 1000,\n    kPresetPage,\n};",
     "kPresetPage = 1001 repeats a dialog id"),
    ("a control id in hexadecimal", "common/persist/ext_small_modules.cpp", "constexpr WORD kPresetList = 0x7D1u;",
     "repeats a control id"),
    ("a control id as a macro", "ui/engine/ui_binding.cpp", "#define PRESET_LIST_CONTROL 2001", "repeats a control id"),
    ("a control id whose use says so", "ui/engine/ui_binding.cpp",
     "constexpr WORD kPresets = 2001;\nbool Is(const ControlRecord* c) { return c->controlId == kPresets; }",
     "kPresets = 2001 repeats a control id"),
    ("a dialog id whose use says so", "ui/dialogs/dlg_options.cpp",
     "constexpr WORD kFirst = 1002;\nvoid F(SettingsContext* ctx) { StgFindDialog(ctx, kFirst); }",
     "kFirst = 1002 repeats a dialog id"),
    ("a control id as a case over a control's id", "ui/dialogs/dlg_options.cpp",
     "constexpr WORD kPresetArea = 2001;\nint F(const ControlRecord* c) {\n    switch (c->controlId) {\n"
     "    case kPresetArea:\n        return 1;\n    }\n    return 0;\n}", "kPresetArea = 2001 repeats a control id"),
    ("a dialog id compared with a page's id", "ui/dialogs/dlg_options.cpp",
     "constexpr WORD kBasicCode = 1002;\nbool F(const DialogRecord* page) { return page->id == kBasicCode; }",
     "kBasicCode = 1002 repeats a dialog id"),
    ("an array of control ids", "ui/dialogs/dlg_presets.cpp", "constexpr WORD kSelectors[] = {2001, 2421};",
     "kSelectors = [2001, 2421] repeats a control id"),
    ("an id that means one control in any dialog", "ui/engine/ui_binding.cpp", "constexpr WORD kNumberField = 2421;",
     "repeats a control id"),
    ("a module's view of another module", "render/CMakeLists.txt", "vdlx_headers(grcore PUBLIC INSIDE render ui/engine)", "may not reach"),
    ("a module's view of the common library's inside", "render/CMakeLists.txt",
     "vdlx_headers(grcore PRIVATE INSIDE common/settings)", "sees the inside"),
    ("a module's view of one header of the common library's inside", "render/CMakeLists.txt",
     "vdlx_headers(grcore PRIVATE common/settings/settings_internal.h)", "keeps to itself"),
    ("the common library's view of a module", "common/CMakeLists.txt", "vdlx_headers(vdlxcmn PRIVATE render)", "may not reach"),
    ("the host's view of the common library", "host/CMakeLists.txt", "vdlx_headers(vdlx PRIVATE host common/settings)", "may not reach"),
    ("a view through ..", "ui/CMakeLists.txt", "vdlx_headers(uicore PRIVATE ui/../render)", 'through ".."'),
    ("a module links another module's code", "render/CMakeLists.txt", "target_link_libraries(grcore PRIVATE uicore)", "may not reach"),
    ("a module links the common library's inside", "render/CMakeLists.txt",
     "target_link_libraries(grcore PRIVATE vdlxcmn_inside)", "the inside of"),
    ("a module's library list names another module", "render/CMakeLists.txt",
     "vdlx_module(vdlxgr DRIVER SOURCES gr_main.cpp LIBS grcore uicore RESOURCES gr.rc.txt)", "may not reach"),
    ("the host links the common library", "host/CMakeLists.txt", "target_link_libraries(vdlx PRIVATE vdlxcmn)", "the driver's inside"),
    ("a module copies the settings INI with the profile calls", "settingsapi/api_ini_copy.cpp",
     "DWORD F(LPWSTR t, LPCWSTR p) {\n    return GetPrivateProfileSectionNamesW(t, 64, p);\n}",
     "calls GetPrivateProfileSectionNamesW (line 3)"),
    ("the common library outside its system utilities opens a file", "common/persist/prs_user_lists.cpp",
     "HANDLE h = CreateFileW(p, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);", "calls CreateFileW"),
    ("a call taken by its name", "render/gr_page.cpp", 'auto f = GetProcAddress(kernel, "DeleteFileW");',
     "calls DeleteFileW"),
    ("a call through its address", "ui/setup/inst_state.cpp", "auto move = &MoveFileExW;", "calls MoveFileExW"),
    ("a file the allow list names making another call", "ui/engine/ui_launcher.cpp",
     "BOOL F(LPCWSTR a, LPCWSTR b) { return DeleteFileW(a) && CopyFileW(a, b, TRUE); }", "calls CopyFileW"),
    ("a file the allow list names no longer making its call", "ui/engine/ui_launcher.cpp", "int x;",
     "names DeleteFileW, which the file does not call"),
    ("a feature dialog shows a box of its own", "ui/dialogs/dlg_presets.cpp",
     "int F(HWND w) { return MessageBoxW(w, u\"\", nullptr, MB_OK); }", "calls the system's message box"),
    ("the common library shows a box", "common/settings/stg_read.cpp", "void F() { ::MessageBoxExW (0, 0, 0, 0, 0); }",
     "calls the system's message box"),
]

# (what the case shows, file written, its text); each passes.
ALLOWED = [
    ("a module includes the common library's interface", "render/gr_page.cpp", '#include "common/settings/settings.h"'),
    ("the same in angle brackets", "render/gr_page.cpp", "#include <common/settings/settings.h>"),
    ("a header of the system", "platform/faces/fonts.cpp", "#include <freetype/freetype.h>\n#include <vector>"),
    ("a file beside it", "render/gr_page.cpp", '#include "gr_page_internal.h"'),
    ("a module's own folder", "ui/dialogs/dlg_paper.cpp", '#include "ui/engine/ui_devmode.h"'),
    ("a feature dialog calls the set-up", "ui/dialogs/dlg_paper.cpp", '#include "ui/setup/inst_install.h"'),
    ("the dialog engine calls the set-up", "ui/engine/ui_apply.cpp", '#include "ui/setup/inst_install.h"'),
    ("the module's entry calls the feature dialogs", "ui/ui_main.cpp", '#include "ui/dialogs/dlg_presets.h"'),
    ("the host includes a module's outside interface", "host/monitor.cpp", '#include "statusdata/statusdata.h"'),
    ("the host includes a module's export header", "host/verb_pjl.cpp", '#include "settingsapi/vdlxexc_conflict.h"'),
    ("the host links the views of the modules' export headers", "host/CMakeLists.txt",
     "target_link_libraries(vdlx PRIVATE excapi uiapi grapi)"),
    ("a module's view of one header of the common library's interface", "render/CMakeLists.txt",
     "vdlx_headers(grcore PRIVATE common/settings/settings.h)"),
    ("a length that equals a control id", "ui/dialogs/dlg_presets.cpp", "constexpr int kTextCch = 2001;"),
    ("an id of different controls in different dialogs", "ui/engine/ui_binding.cpp", "constexpr WORD kPreview = 2039;"),
    ("a system button", "ui/engine/ui_binding.cpp", "constexpr WORD kOkButton = 1;"),
    ("a number that equals a control id and says nothing of one", "ui/engine/ui_binding.cpp",
     "constexpr DWORD kRetries = 2001, kTimeout = 1002;"),
    ("an item whose id equals a dialog id", "common/settings/stg_read.cpp", "enum : WORD { kNameItem = 1001 };"),
    ("a length that equals a control id, passed to a dialog item call", "ui/dialogs/dlg_presets.cpp",
     "constexpr int kNameCch = 2001;\nvoid F(HWND w, LPWSTR t) { GetDlgItemTextW(w, CTLID_PRESET_qdmPresetNo, t, kNameCch); }"),
    ("a number that equals a control id as a case of another switch", "ui/dialogs/dlg_options.cpp",
     "constexpr UINT kRetry = 2001;\nint F(UINT m) {\n    switch (m) {\n    case kRetry:\n        return 1;\n    }\n"
     "    return 0;\n}"),
    ("an array of control ids and other numbers", "ui/dialogs/dlg_presets.cpp", "constexpr WORD kSteps[] = {2001, 7};"),
    ("a dialog id's number in a comment", "ui/dialogs/dlg_presets.cpp", "// constexpr WORD kPresetPage = 1001;"),
    ("the judged wrappers make the calls", "common/system/cmn_files.cpp",
     "HANDLE F(LPCWSTR p) { return CreateFileW(p, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr); }"),
    ("a file the allow list names making its calls", "settingsapi/api_names.cpp",
     "void F(LPCWSTR p, LPCWSTR d) {\n    CloseHandle(CreateFileW(p, 0, 0, nullptr, CREATE_NEW, 0, nullptr));\n"
     "    DeleteFileW(p);\n    CreateDirectoryW(d, nullptr);\n    RemoveDirectoryW(d);\n}"),
    ("a call named in a comment", "render/gr_page.cpp", "/* not CreateFileW( p ... ) */ // nor DeleteFileW(p)"),
    ("the judged wrappers by their names", "ui/setup/inst_packages.cpp",
     "void F(LPCWSTR p) { CmnOpenFile(p, 0, 0, OPEN_EXISTING); CmnCreateFolder(p); CmnIniGetSection(p, 0, 0, p); }"),

    ("a commented include", "render/gr_page.cpp", '// #include "ui/engine/ui_devmode.h"'),
    ("the message-box helper", "ui/setup/ui_messages.cpp", "int F(HWND w) { return MessageBoxW(w, u\"x\", nullptr, MB_OK); }"),
    ("a message box named in a comment", "ui/engine/ui_apply.cpp", "// the MessageBoxW(...) result\n/* MessageBoxW( */"),
]


# The folders of the driver's code the file check reads, and the system's calls the
# platform declares that it refuses there (read from the platform's own headers).
FILE_CHECKED_FILES = ["ui/engine/ui_sheets.cpp", "ui/dialogs/dlg_stamps.cpp", "ui/setup/inst_folders.cpp",
                      "render/gr_stamp.cpp", "settingsapi/api_ini_copy.cpp", "statusdata/module_exports.cpp",
                      "common/persist/prs_ini_edit.cpp", "common/settings/stg_defaults.cpp",
                      "common/modeldata/mdl_nodes.cpp"]


def declared_file_calls():
    """The functions the platform's file, profile and old-file headers declare that the check refuses."""
    sys.path.insert(0, os.path.dirname(CHECK))
    import check_layers
    platform = os.path.join(os.path.dirname(CHECK), "..", "platform")
    names = set()
    for header in ("win32_file.h", "win32_profile.h", "win32_lfile.h"):
        with open(os.path.join(platform, header), encoding="utf-8") as f:
            names |= set(re.findall(r"WINAPI\s+(\w+)\s*\(", f.read()))
    return sorted(n for n in names if check_layers.FILE_CALLS.fullmatch(n))


def run_check(*extra):
    """The check's exit status and output on the base tree with files written over it."""
    with tempfile.TemporaryDirectory() as root:
        tree = dict(BASE)
        for path, text in extra:
            tree[path] = tree.get(path, "") + "\n" + text + "\n"
        for rel, body in tree.items():
            full = os.path.join(root, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(body))
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_base_tree_passes(self):
        self.assertEqual(run_check(("render/gr_page.cpp", "")), (0, ""))

    def test_each_reaching_include_or_view_is_refused(self):
        for what, path, text, why in REFUSED:
            with self.subTest(what):
                status, out = run_check((path, text))
                self.assertEqual(status, 1, out)
                self.assertTrue(out.startswith(path + ": "), out)
                self.assertIn(why, out)

    def test_each_file_call_is_refused_in_each_folder_of_the_driver(self):
        calls = declared_file_calls()
        # The profile calls, the opens and the changes of files and folders the platform has.
        for expected in ("CreateFileW", "GetPrivateProfileSectionW", "WritePrivateProfileStringA", "CopyFileW",
                         "MoveFileExW", "DeleteFileW", "RemoveDirectoryW", "FindFirstFileW", "SetFileAttributesW",
                         "_lopen", "_lcreat"):
            self.assertIn(expected, calls)
        # One tree: every call in every folder checked, and in the judged wrappers' own.
        body = "void F(LPCWSTR p) {\n" + "".join(f"    {call}(p);\n" for call in calls) + "}"
        status, out = run_check(*[(path, body) for path in FILE_CHECKED_FILES + ["common/system/cmn_files.cpp"]])
        self.assertEqual(status, 1, out)
        refused = set(re.findall(r"^(\S+): calls (\w+) \(line", out, re.M))
        self.assertEqual(refused, {(path, call) for path in FILE_CHECKED_FILES for call in calls})

    def test_what_the_layers_allow_passes(self):
        for what, path, text in ALLOWED:
            with self.subTest(what):
                self.assertEqual(run_check((path, text)), (0, ""))


if __name__ == "__main__":
    unittest.main()
