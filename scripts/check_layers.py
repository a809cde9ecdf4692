#!/usr/bin/env python3
"""Checks the layers of the source tree; the build runs it, and ctest as a test.

Reads every #include line of the driver, the platform, the outside stand-ins, the
stream reader and the host, and the CMake files of those folders, and fails when
  - a folder includes a header of a layer it may not reach (a module reaches the
    common library, the static tables, the outside interfaces and the platform; the
    common library never a module or the host; the platform nothing above it), or a
    header that another owner keeps to itself (internal.h, *_internal.h, a module's
    own headers);
  - an include names a project header in a way this check could not follow: through
    a macro, or with ".." (a header is named by its path from the project root, in
    either form: "common/settings/settings.h" or <common/settings/settings.h>);
  - a target's header views (vdlx_headers) show it a header it may not include, or it
    links the inside of a layer it may not reach;
  - a part of the interface module includes a part it may not call: the feature
    dialogs call the dialog engine and the set-up, the engine calls the set-up and
    knows the feature dialogs only through its table of them, the set-up calls neither
    and knows the engine only through its table of the engine's calls; or a target
    sees the set-up's headers together with another part's, so that the compiler would
    not refuse such an include;
  - a local constant of the driver or the benchmarks repeats a dialog or control id that
    the build generates from data/dialogs.tsv, data/controls.tsv and
    data/shared_controls.tsv (data/dialog_ids.h): a constant, an enum member, a macro or
    an array of numbers whose value is a dialog's id, or the id of a control that means
    one control wherever it is, and whose name or use says it is a dialog's or a
    control's (kOptionPage, kPresetList, compared with a control's id ...); every
    declarator of a line counts, and an enum member without a value has its place's;
  - the host (vdlx plays the spooler, the graphics engine and the applications)
    includes or links anything of the driver's inside: it reaches the modules through
    their exports and the headers outside programs write against (MODULE_INTERFACES),
    and the platform through its public Windows API;
  - a driver module, or the common library outside its system utilities, opens, reads,
    writes, copies, moves or deletes a file or folder with the system's own calls
    (CreateFileW, the profile calls, CopyFileW, MoveFileExW, DeleteFileW and their kin,
    FILE_CALLS): the files of the driver's folders are reached only through the common
    library's judged wrappers (common/system), which hold the folder and judge the file
    through the handle they use. A file that is none of those (one the user chose, one
    of the read-only driver folder) names its calls, and why, in FILE_CALLS_ALLOWED;
  - the driver (the common library and the modules) calls MessageBoxW or a sibling of it
    anywhere but in the interface module's one message-box helper (BOX_HELPER), which
    shows no box without words.

scripts/check_layers.py [SOURCE_DIR]; exits with 1 and one line per fault.
scripts/check_layers.py --folders lists the folders it reads (a CMake list).
Tests, benchmarks and fuzz targets are not checked: they see the inside of what they
test, as their CMake files name it.
"""
import os
import re
import sys

# The driver modules, by folder.
MODULES = {"render": "vdlxgr", "settingsapi": "vdlxexc", "statusdata": "NOLWAd64", "ui": "vdlxui"}
# Headers of a module that outside programs write against (the status module's records,
# the settings module's driver API and conflict API, the exports of the interface and
# graphics modules); the module's exports are compiled against them.
# The settings module's driver API header is made by the build (data/gen_tables.py).
MODULE_INTERFACES = {"statusdata/statusdata.h", "settingsapi/vdlxexc_api.h", "settingsapi/vdlxexc_conflict.h",
                     "ui/vdlxui_api.h", "render/vdlxgr_api.h"}

# Public headers of the platform that only some may include: the test controls none
# of the checked folders, the graphics engine's side only the host's front end.
RESTRICTED = {"platform/testing.h": set(), "platform/testing_spool.h": set(), "platform/engine.h": {"host"}}

# Which owners each owner may include from (besides itself).
MAY_INCLUDE = {
    "platform": set(),
    "interfaces": {"platform"},
    "data": {"platform"},
    "streamreader": {"platform"},
    "common": {"platform", "interfaces", "data"},
    "module": {"platform", "interfaces", "data", "common"},
    "outside": {"platform", "interfaces"},
    "host": {"platform", "streamreader"},
}

# What the host may link: its own library (the code the verbs share), the platform, its
# drawing front end, the stream reader and libpng, the status module's records header
# (nolapi) and its own status-monitor kit over it (statusdata.h: no code of the module comes
# with it, the monitor loads the module), and the views of the other modules' public headers
# (excapi, uiapi, grapi: headers alone).
HOST_LINKS = {"vdlxhost", "vdlxplat", "vdlxprint", "vdlxstream", "PNG::PNG", "nolapi", "vdlxmonitorkit", "excapi",
              "uiapi", "grapi"}
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
# The arguments of vdlx_module (cmake/vdlx.cmake) that end its list of libraries.
MODULE_KEYWORDS = {"DRIVER", "FLAVOUR", "SOURCES", "RESOURCES"}

# The parts of the interface module and the parts each may include from; the module's
# entry (ui/ui_main.cpp) stands above them all.
UI_PARTS = {"ui/dialogs": {"ui/engine", "ui/setup"}, "ui/engine": {"ui/setup"}, "ui/setup": set()}
UI_PART_NAMES = {"ui/dialogs": "the feature dialogs", "ui/engine": "the dialog engine", "ui/setup": "the set-up"}

CHECKED = ["platform", "interfaces", "data", "streamreader", "common", "outside", "host"] + list(MODULES)
# The top folders of the project: <common/...> names a project header, <freetype/...> a system one.
PROJECT_TOPS = set(CHECKED) | {"tests", "bench", "fuzz", "tools", "models"}
INCLUDE = re.compile(r"^[ \t]*#[ \t]*include\b[ \t]*(.*)$", re.M)


def owner(path):
    """The layer a path of the tree belongs to, and its kind ('module' for a driver module)."""
    top = path.split("/", 1)[0]
    if top in MODULES:
        return top, "module"
    if top == "outside":
        parts = path.split("/")
        return "/".join(parts[:2]), "outside"
    return top, top


def is_private(header):
    """Whether a header is kept by its owner to itself."""
    name = os.path.basename(header)
    if name == "internal.h" or name.endswith("_internal.h"):
        return True
    top = header.split("/", 1)[0]
    if top in MODULES:
        return header not in MODULE_INTERFACES
    # The platform's public headers are those at its top.
    if top == "platform":
        return header.count("/") > 1
    return False


def reach_fault(mine, kind, header):
    """Why the owner `mine` may not include a project header, or None when it may."""
    theirs, their_kind = owner(header)
    if theirs == mine:
        return None
    allowed = MAY_INCLUDE[kind]
    if kind == "host" and header in MODULE_INTERFACES:
        return None  # what outside programs write against
    if their_kind not in allowed and theirs not in allowed:
        return f"{header}, of {theirs}, which {mine} may not reach"
    if is_private(header):
        return f"{header}, which {theirs} keeps to itself"
    if header in RESTRICTED and mine not in RESTRICTED[header]:
        return f"{header}, which {mine} may not use"
    return None


def part_fault(rel, header):
    """Why a file of the interface module may not include a header of another of its parts, or None."""
    mine, theirs = "/".join(rel.split("/")[:2]), "/".join(header.split("/")[:2])
    if mine not in UI_PARTS or theirs not in UI_PARTS or theirs == mine or theirs in UI_PARTS[mine]:
        return None
    return f"{header}, of {UI_PART_NAMES[theirs]}, which {UI_PART_NAMES[mine]} may not call"


# Where a local constant may not repeat a generated dialog or control id: the driver's
# folders and the benchmarks (tests spell the ids a person would see).
ID_CHECKED = ["common", "bench"] + list(MODULES)
# Control ids below this are the system's own buttons (IDOK, IDCANCEL ...).
FIRST_OWN_CONTROL_ID = 100
NUMBER = r"(0[xX][0-9a-fA-F]+|\d+)[uUlL]*"
# A declaration of constants: every declarator of it (several on one line too).
CONSTANTS = re.compile(r"^[ \t]*(?:(?:static|inline)\s+)*(?:constexpr|const)\s+(?:(?:unsigned|signed|const)\s+)*"
                       r"[\w:]+\s+([^;{}()\[\]]*=[^;{}()\[\]]*);", re.M)
DECLARATOR = re.compile(r"^\s*(\w+)\s*=\s*" + NUMBER + r"\s*$")
MACRO = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+\(?" + NUMBER + r"\)?[ \t]*$", re.M)
ARRAY = re.compile(r"(?:constexpr|const)\s+(?:(?:unsigned|signed)\s+)*[\w:]+\s+(\w+)\s*\[\w*\]\s*=\s*\{([^{}]*)\}")
ENUM = re.compile(r"\benum\b[^{};()]*\{([^{}]*)\}")
ENUM_MEMBER = re.compile(r"^\s*(\w+)\s*(?:=\s*(.+?))?\s*$")
# The words of a name that say it is a dialog's or a control's id, and words of other
# numbers that happen to equal one (lengths, commands, items, messages ...).
DIALOG_WORDS = {"dialog", "dlg", "page", "template"}
CONTROL_WORDS = {"control", "ctl", "ctrl", "button", "btn", "edit", "list", "box", "field", "check", "combo", "radio",
                 "selector", "selection", "slider", "spin", "preview", "picture", "label", "tab", "text", "group"}
OTHER_WORDS = {"cch", "bytes", "command", "max", "capacity", "marker", "size", "count", "message", "string", "timer",
               "item", "items", "code", "limit", "event", "bit", "bits", "flag", "flags", "offset", "mask", "kind",
               "style", "mode", "length", "width", "height", "index", "version", "menu", "help", "tip", "chars"}
# Where a name is used as a dialog's id or a control's id: compared with one, or passed
# where a call takes one (the dialog search's and the launcher's dialog, a dialog item's
# id, the control search's last argument).
DIALOG_USE = [r"(?:dialogId|\b(?:dialog|page)->id)\s*[!=]=\s*{n}\b", r"\b{n}\s*[!=]=\s*[\w.>-]*dialogId\b",
              r"\b\w*FindDialog\w*\(\s*[^,()]+,\s*{n}\s*\)", r"\bUiLaunchDialog\(\s*[^,()]+,\s*[^,()]+,\s*{n}\s*,"]
CONTROL_USE = [r"controlId\s*[!=]=\s*{n}\b", r"\b{n}\s*[!=]=\s*[\w.>-]*controlId\b", r"LOWORD\(\s*wParam\s*\)\s*[!=]=\s*{n}\b",
               r"\.control\s*=\s*{n}\b", r"\b(?:\w*DlgItem\w*|CheckDlgButton|IsDlgButtonChecked)\(\s*[^,()]+,\s*{n}\s*[,)]",
               r"\b\w*FindControl\w*\([^;]*,\s*{n}\s*\)"]
# A case label of a switch over a control's id or a dialog's id.
SWITCH = re.compile(r"\bswitch\s*\(([^()]*)\)")


def switch_use(name, text, words):
    """Whether the name labels a case of a switch over a control's (or a dialog's) id."""
    wanted = r"controlId$" if "control" in words else r"(?:dialog|page)->id$|dialogId$"
    for m in re.finditer(r"\bcase\s+" + re.escape(name) + r"\s*:", text):
        switches = list(SWITCH.finditer(text, 0, m.start()))
        if switches and re.search(wanted, switches[-1].group(1).strip()):
            return True
    return False


def name_words(name):
    """The words of a name, lower case: kPresetList, PRESET_LIST and preset_list give preset and list."""
    name = re.sub(r"^k(?=[A-Z])", "", name)
    words = [w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+", name)]
    return [re.sub(r"(?<=x)es$|(?<=[^s])s$", "", w) for w in words]  # boxes, lists: box, list


def says(name, text, words, uses):
    """Whether a constant's name or one of its uses in the file says it is of the kind: its
    last word (kDiskLimitDialog), a use (compared with a control's id, a case of a switch
    over one ...), else a word of it when none says it is another number (kPresetListTop,
    not kTextCch)."""
    found = [w for w in name_words(name) if not w.isdigit()]
    if found and found[-1] in words:
        return True
    if any(re.search(u.format(n=re.escape(name)), text) for u in uses) or switch_use(name, text, words):
        return True
    return not set(found) & OTHER_WORDS and bool(set(found) & words)


def local_constants(text):
    """(name, values) of every constant, macro, enum member and array of numbers the text declares."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)
    for m in CONSTANTS.finditer(text):
        for part in m.group(1).split(","):
            d = DECLARATOR.match(part)
            if d:
                yield d.group(1), [int(d.group(2), 0)]
    for m in MACRO.finditer(text):
        yield m.group(1), [int(m.group(2), 0)]
    for m in ARRAY.finditer(text):
        items = [i.strip() for i in m.group(2).split(",") if i.strip()]
        numbers = [re.fullmatch(NUMBER, i) for i in items]
        if items and all(numbers):
            yield m.group(1), [int(n.group(1), 0) for n in numbers]
    for m in ENUM.finditer(text):
        value = -1
        for part in m.group(1).split(","):
            e = ENUM_MEMBER.match(part)
            if not e or not part.strip():
                continue
            if e.group(2) is None:
                value = value + 1 if value is not None else None
            else:
                n = re.fullmatch(NUMBER, e.group(2))
                value = int(n.group(1), 0) if n else None
            if value is not None:
                yield e.group(1), [value]


def table_rows(root, name):
    """The rows of a table file of data/ as dicts (no rows when the file is missing)."""
    path = os.path.join(root, "data", name)
    if not os.path.exists(path):
        return []
    lines = [l.rstrip("\n").split("\t") for l in read(path).splitlines() if l.strip() and not l.startswith("#")]
    return [dict(zip(lines[0], l)) for l in lines[1:]]


def generated_ids(root):
    """The dialog ids, and the control ids that mean one control in every dialog they are in."""
    dialogs = {int(r["id"]) for r in table_rows(root, "dialogs.tsv")}
    meanings = {}
    for r in table_rows(root, "controls.tsv"):
        control = int(r["id"])
        if control >= FIRST_OWN_CONTROL_ID:
            meanings.setdefault(control, set()).add(r["symbol"] if r["symbol"] != "-" else (r["dialog"], r["label"]))
    shared = {int(r["id"]) for r in table_rows(root, "shared_controls.tsv")}
    return dialogs, {c for c, m in meanings.items() if len(m) == 1} | shared


# The system's calls that reach a file or folder by its name, and the folders of the
# driver's code that may not make them: the modules and the common library, but for its
# system utilities, which hold the driver's folders while they work in them.
FILE_CALLS = re.compile(r"\b(CreateFile[AW]?|OpenFile|_lopen|_lcreat|(?:Get|Write)PrivateProfile\w*|CopyFile\w*|"
                        r"MoveFile\w*|ReplaceFile\w*|DeleteFile[AW]?|CreateDirectory\w*|RemoveDirectory\w*|"
                        r"FindFirstFile\w*|SetFileAttributes\w*|SetFileSecurity\w*|SetNamedSecurityInfo\w*|"
                        r"CreateHardLink\w*|CreateSymbolicLink\w*)\b")
FILE_CHECKED = list(MODULES) + ["common"]
FILE_GATE = "common/system/"
# The files that make such calls on files outside the driver's folders: each names the
# calls it makes and why its files are none of the driver's folders'.
FILE_CALLS_ALLOWED = {
    "ui/engine/ui_launcher.cpp": ({"DeleteFileW"}, "deletes a settings file the user chose in the file dialog"),
    "ui/dialogs/dlg_file_hook.cpp": ({"DeleteFileW"}, "deletes a file the user chose in the file dialog"),
    "ui/dialogs/dlg_color_profiles.cpp": ({"_lopen"}, "reads the head of a colour profile the user chose"),
    "common/persist/ext_judges.cpp": ({"CreateFileW"}, "reads the head of the colour profile a user chose"),
    "common/settings/stg_ui_strings.cpp": ({"_lopen"}, "opens the picture file a user chose for a stamp"),
    "settingsapi/api_names.cpp": ({"CreateFileW", "DeleteFileW", "CreateDirectoryW", "RemoveDirectoryW"},
                                  "probes a name an outside program gives for a file of its own"),
    "common/modeldata/mdl_reader.cpp": ({"CreateFileW"}, "maps the model description of the driver folder, "
                                        "which only administrators change"),
    "common/modeldata/mdl_compile.cpp": ({"CreateFileW"}, "reads the model description of the driver folder"),
    "common/modeldata/mdl_cache.cpp": ({"CreateFileW", "DeleteFileW"},
                                       "reads and removes the model's cache beside it in the driver folder"),
    "common/persist/plg_registry.cpp": ({"GetPrivateProfileStringA", "GetPrivateProfileIntA"},
                                        "reads the plug-in list VDLXPLUG.ini of the driver folder"),
}


def code_of(text):
    """The text with its comments blanked (their line ends kept); string and character
    literals stay: a call named in one, as GetProcAddress takes it, is a call too."""
    literal = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    return re.sub(r"//[^\n]*|/\*.*?\*/|" + literal,
                  lambda m: m.group(0) if m.group(0)[0] in "\"'" else "\n" * m.group(0).count("\n"), text, flags=re.S)


def check_file_calls(root, faults):
    for folder in FILE_CHECKED:
        for rel, full in files(root, folder, lambda f: f.endswith((".h", ".cpp", ".c", ".inc"))):
            if rel.startswith(FILE_GATE):
                continue
            allowed, _ = FILE_CALLS_ALLOWED.get(rel, (set(), ""))
            code = code_of(read(full))
            made = set()
            for m in FILE_CALLS.finditer(code):
                made.add(m.group(1))
                if m.group(1) not in allowed:
                    line = code.count("\n", 0, m.start()) + 1
                    faults.append(f"{rel}: calls {m.group(1)} (line {line}), which reaches a file by its name: the "
                                  f"driver's files are reached through the common library's judged wrappers "
                                  f"(common/system)")
            for call in sorted(allowed - made):
                faults.append(f"{rel}: FILE_CALLS_ALLOWED names {call}, which the file does not call")


def check_generated_ids(root, faults):
    dialogs, controls = generated_ids(root)
    for folder in ID_CHECKED:
        for rel, full in files(root, folder, lambda f: f.endswith((".h", ".cpp"))):
            text = read(full)
            for name, values in local_constants(text):
                shown = values[0] if len(values) == 1 else values
                if all(v in dialogs for v in values) and says(name, text, DIALOG_WORDS, DIALOG_USE):
                    faults.append(f"{rel}: {name} = {shown} repeats a dialog id of data/dialog_ids.h")
                elif all(v in controls for v in values) and says(name, text, CONTROL_WORDS, CONTROL_USE):
                    faults.append(f"{rel}: {name} = {shown} repeats a control id of data/dialog_ids.h")


def files(root, folder, names):
    for dirpath, _, found in os.walk(os.path.join(root, folder)):
        for f in sorted(found):
            if names(f):
                full = os.path.join(dirpath, f)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def read(full):
    with open(full, encoding="utf-8", errors="replace") as f:
        return f.read()


def included(line):
    """The header an #include names and whether it is a project header; (None, why) when unreadable."""
    m = re.match(r'"([^"]*)"|<([^>]*)>', line)
    if not m:
        return None, f"includes through a macro ({line.strip()}), which hides the header it names"
    header = m.group(1) if m.group(1) is not None else m.group(2)
    if ".." in header.split("/"):
        return None, f'includes {header} through "..": a header is named by its path from the project root'
    if m.group(2) is not None and header.split("/", 1)[0] not in PROJECT_TOPS:
        return header, False  # a header of the system
    return header, "/" in header  # without a folder: a file beside it


# The one file of the driver that calls the system's message box.
BOX_HELPER = "ui/setup/ui_messages.cpp"
BOX_CALL = re.compile(r"\bMessageBox(?:W|A|ExW|ExA|IndirectW|IndirectA)?\s*\(")


def check_message_boxes(root, faults):
    for folder in ["common"] + list(MODULES):
        for rel, full in files(root, folder, lambda f: f.endswith((".h", ".cpp", ".c", ".inc"))):
            if rel == BOX_HELPER:
                continue
            code = re.sub(r"//[^\n]*|/\*.*?\*/", "", read(full), flags=re.S)
            if BOX_CALL.search(code):
                faults.append(f"{rel}: calls the system's message box; the module shows its boxes through "
                              f"UiMessageBox ({BOX_HELPER})")


def check_includes(root, faults):
    for folder in CHECKED:
        for rel, full in files(root, folder, lambda f: f.endswith((".h", ".cpp", ".c", ".inc"))):
            mine, kind = owner(rel)
            for line in INCLUDE.findall(read(full)):
                header, project = included(line)
                if header is None:
                    faults.append(f"{rel}: {project}")
                    continue
                why = project and (reach_fault(mine, kind, header) or part_fault(rel, header))
                if why:
                    faults.append(f"{rel}: includes {why}")


def cmake_calls(text, name):
    """The argument lists of every call of a CMake command."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def shown_headers(root, folder, inside, recurse):
    """The headers a view of a folder, or of one header, shows (vdlx_headers in cmake/vdlx.cmake)."""
    base = os.path.join(root, folder)
    if folder.endswith(".h") and os.path.isfile(base):
        return [folder]
    if not os.path.isdir(base):
        return []
    if recurse:
        found = [rel for rel, _ in files(root, folder, lambda f: f.endswith(".h"))]
    else:
        found = [f"{folder}/{f}" for f in sorted(os.listdir(base)) if f.endswith(".h")]
    if not inside:
        found = [h for h in found if not re.fullmatch(r"(.*_)?internal\.h", os.path.basename(h))]
    return found


def check_cmake(root, faults):
    """The header views and links of every target of the checked folders."""
    cmake_files = [c for folder in CHECKED for c in files(root, folder, lambda f: f == "CMakeLists.txt")]
    # Which owner each target belongs to, so that a link to another layer's inside is seen.
    targets = {}
    for rel, full in cmake_files:
        for command in ("add_library", "add_executable", "vdlx_module"):
            for args in cmake_calls(read(full), command):
                targets[args[0]] = owner(rel)
    for rel, full in cmake_files:
        mine, kind = owner(rel)
        text = read(full)
        for args in cmake_calls(text, "vdlx_headers"):
            flags = set(args[2:]) & {"INSIDE", "RECURSE"}
            for folder in args[2:]:
                if folder in flags:
                    continue
                if ".." in folder.split("/"):
                    faults.append(f'{rel}: {args[0]} sees the folder {folder} through ".."')
                    continue
                theirs, their_kind = owner(folder)
                if theirs == mine:
                    continue
                if their_kind not in MAY_INCLUDE[kind] and theirs not in MAY_INCLUDE[kind]:
                    faults.append(f"{rel}: {args[0]} sees the folder {folder}, of {theirs}, which {mine} may not reach")
                    continue
                if "INSIDE" in flags:
                    faults.append(f"{rel}: {args[0]} sees the inside of {folder}, which {theirs} keeps to itself")
                    continue
                for header in shown_headers(root, folder, False, "RECURSE" in flags):
                    why = reach_fault(mine, kind, header)
                    if why:
                        shown = f"the folder {folder}, with" if header != folder else "the header"
                        faults.append(f"{rel}: {args[0]} sees {shown} {why}")
                        break
        check_ui_views(rel, text, faults)
        links = [(args[0], args[1:]) for args in cmake_calls(text, "target_link_libraries")]
        for args in cmake_calls(text, "vdlx_module"):
            libs = []
            for arg in args[args.index("LIBS") + 1:] if "LIBS" in args else []:
                if arg in MODULE_KEYWORDS:
                    break
                libs.append(arg)
            links.append((args[0], libs))
        for target, libs in links:
            for lib in libs:
                if lib in CMAKE_KEYWORDS:
                    continue
                if kind == "host":
                    if lib not in HOST_LINKS:
                        faults.append(f"{rel}: {target} links {lib}, a part of the driver's inside")
                    continue
                theirs, their_kind = targets.get(lib, (mine, kind))
                if theirs == mine:
                    continue
                if (their_kind not in MAY_INCLUDE[kind] and theirs not in MAY_INCLUDE[kind]) or lib.endswith("_inside"):
                    faults.append(f"{rel}: {target} links {lib}, the inside of {theirs}, which {mine} may not reach")


def check_ui_views(rel, text, faults):
    """A target whose views show the set-up beside a part that calls it: the set-up's
    sources, compiled with such views, could include the engine or the feature dialogs."""
    seen = {}
    for args in cmake_calls(text, "vdlx_headers"):
        seen.setdefault(args[0], set()).update(f.rstrip("/") for f in args[2:])
    for target, folders in seen.items():
        others = sorted(f for f in folders & set(UI_PARTS) if f != "ui/setup")
        if "ui/setup" in folders and others:
            faults.append(f"{rel}: {target} sees ui/setup with {', '.join(others)}, which {UI_PART_NAMES['ui/setup']} "
                          f"may not call")


def main(argv):
    if argv[1:] == ["--folders"]:
        # For the build, which runs the check again when a file of them changes.
        print(";".join(CHECKED + [f for f in ID_CHECKED if f not in CHECKED]))
        return 0
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    check_includes(root, faults)
    check_cmake(root, faults)
    check_generated_ids(root, faults)
    check_file_calls(root, faults)
    check_message_boxes(root, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
