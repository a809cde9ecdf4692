// vdlx demo: the main job on the default system root: installs the driver,
// adds the demo printer and shows what is installed.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/spool_admin.h"

namespace {

// Prints the folders below dir, indented, to show what the machine holds.
void ListTree(const std::string& dir, const std::string& name, int depth) {
    printf("%*s%s\n", depth * 2, "", name.c_str());
    if (depth >= 8) return;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (auto& n : names) ListTree(dir + "/" + n, n, depth + 1);
}

int RunDemo(const host::Args& args) {
    if (!args.empty()) return host::RefuseArgument("demo", args[0]);
    // The whole run holds the root's lock: a demo started at the same time waits,
    // then finds the driver and the printer in place.
    std::string root;
    host::RootLock lock;
    if (std::string failure = host::PrepareRoot(&root, &lock); !failure.empty()) return host::Fail(failure);
    printf("system root: %s\n\n", root.c_str());
    if (std::string failure = host::InstallDriver(host::DriverInstall{}); !failure.empty()) return host::Fail(failure);
    if (!host::PrinterExists(host::kDemoPrinter)) {
        host::PrinterAdd printer;
        printer.name = host::kDemoPrinter;
        if (std::string failure = host::AddPrinter(printer); !failure.empty()) return host::Fail(failure);
        printf("printer \"%s\" added\n", host::kDemoPrinter);
    } else {
        printf("printer \"%s\" is there already\n", host::kDemoPrinter);
    }
    printf("\nprinters:\n");
    if (std::string failure = host::ListPrinters(); !failure.empty()) return host::Fail(failure);
    printf("\n");
    if (std::string failure = host::ShowPrinter(host::kDemoPrinter); !failure.empty()) return host::Fail(failure);
    if (std::string failure = host::ShowDriver(host::kDemoPrinter); !failure.empty()) return host::Fail(failure);
    printf("\ninstalled:\n");
    ListTree(root + "/drive_c", "C:", 1);
    return 0;
}

}  // namespace

HOST_VERB(demo, "demo", "install the driver and a demo printer on the system root and show them",
          "usage: vdlx demo\n"
          "\n"
          "Sets up the system root (VDLX_ROOT, else ~/.local/share/vdlx/root), installs the\n"
          "driver, adds the printer \"VDLX Demo Printer\" when it is missing, and shows the\n"
          "printers, the demo printer with its printer data, the driver and the files of\n"
          "drive C. Running it again changes nothing but the driver files.\n",
          RunDemo);
