// vdlx demo: the main job on the default system root.
#include <dirent.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"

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

int RunDemo(const host::Args&) {
    std::string root = host::EnsureRoot();
    if (root.empty() || !host::InitRoot(root)) return host::Fail("cannot set up the system root");
    printf("system root: %s\n\ninstalled:\n", root.c_str());
    ListTree(root + "/drive_c", "C:", 1);
    return 0;
}

}  // namespace

HOST_VERB(demo, "demo", "set up the default system root and show what is installed there",
          "usage: vdlx demo\n"
          "\n"
          "Sets up the system root (VDLX_ROOT, else ~/.local/share/vdlx/root) and shows\n"
          "what is installed there.\n",
          RunDemo);
