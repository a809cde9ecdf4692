#!/usr/bin/env python3
"""Checks the layers of the source tree without building it.

Reads every #include line of the driver, the platform, the outside stand-ins, the
stream reader and the host, and the link lines of the host's CMake files, and fails
when
  - a folder includes a header of a layer it may not reach (a module reaches the
    common library, the static tables, the outside interfaces and the platform; the
    common library never a module or the host; the platform nothing above it), or a
    header that another owner keeps to itself (internal.h, *_internal.h, a module's
    own headers);
  - the host (vdlx plays the spooler, the graphics engine and the applications)
    includes or links anything of the driver's inside: it reaches the modules through
    their exports and the headers outside programs write against (MODULE_INTERFACES),
    and the platform through its public Windows API.

scripts/check_layers.py [SOURCE_DIR]; exits with 1 and one line per fault.
Tests, benchmarks and fuzz targets are not checked: they see the inside of what they
test, as their CMake files name it.
"""
import os
import re
import sys

# The driver modules, by folder.
MODULES = {"render": "vdlxgr", "settingsapi": "vdlxexc", "statusdata": "NOLWAd64", "ui": "vdlxui"}
# Headers of a module that outside programs write against (the status module's records,
# the settings module's driver API).
# The settings module's public header is made by the build (data/gen_tables.py).
MODULE_INTERFACES = {"statusdata/statusdata.h", "settingsapi/vdlxexc_api.h"}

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

# What the host may link: the platform, its drawing front end, the stream reader and
# libpng, the status module's records header (nolapi) and its own status-monitor kit over it
# (statusdata.h: no code of the module comes with it, the monitor loads the module).
HOST_LINKS = {"vdlxplat", "vdlxprint", "vdlxstream", "PNG::PNG", "nolapi", "vdlxmonitorkit"}
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}

CHECKED = ["platform", "interfaces", "data", "streamreader", "common", "outside", "host"] + list(MODULES)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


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


def sources(root, folder):
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for f in sorted(files):
            if f.endswith((".h", ".cpp", ".c")):
                full = os.path.join(dirpath, f)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def check_includes(root, faults):
    for folder in CHECKED:
        for rel, full in sources(root, folder):
            mine, kind = owner(rel)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                if "/" not in header:
                    continue  # a file beside it
                theirs, their_kind = owner(header)
                if theirs == mine:
                    continue
                allowed = MAY_INCLUDE[kind]
                if kind == "host" and header in MODULE_INTERFACES:
                    continue  # what outside programs write against
                if their_kind not in allowed and theirs not in allowed:
                    faults.append(f"{rel}: includes {header}, of {theirs}, which {mine} may not reach")
                elif is_private(header):
                    faults.append(f"{rel}: includes {header}, which {theirs} keeps to itself")
                elif header in RESTRICTED and mine not in RESTRICTED[header]:
                    faults.append(f"{rel}: includes {header}, which {mine} may not use")


def cmake_calls(text, name):
    """The argument lists of every call of a CMake command."""
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        args = re.sub(r"#[^\n]*", "", m.group(1)).split()
        yield args


def check_host_links(root, faults):
    for rel in ("host/CMakeLists.txt", "host/print/CMakeLists.txt"):
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            text = f.read()
        for args in cmake_calls(text, "target_link_libraries"):
            for lib in args[1:]:
                if lib in CMAKE_KEYWORDS or lib in HOST_LINKS:
                    continue
                faults.append(f"{rel}: {args[0]} links {lib}, a part of the driver's inside")
        for args in cmake_calls(text, "vdlx_headers"):
            for folder in args[2:]:
                if folder not in ("INSIDE", "RECURSE") and not folder.startswith("host"):
                    faults.append(f"{rel}: {args[0]} sees the folder {folder}")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    check_includes(root, faults)
    check_host_links(root, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
