// vdlx root: shows or sets up the system root and its machine profile.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "platform/vdlxplat.h"

namespace {

// Takes at most one command word, show by default, and either looks up the root or prepares it
// under a lock. Only when that succeeds does it print the root's path, followed by the profile
// text.
std::string ProfileText() {
    // Called without a buffer for the length to allocate, then again to fill it; the second result
    // sets the final length.
    DWORD n = PlatGetMachineProfileText(nullptr, 0);
    std::string text(n, '\0');
    text.resize(PlatGetMachineProfileText(text.data(), n));
    return text;
}

int RunRoot(const host::Args& args) {
    std::string cmd = args.empty() ? "show" : args[0];
    if (cmd != "show" && cmd != "init") {
        // A word like "-x" is refused as an argument, while a lone "-" or an empty word counts as
        // an unknown command.
        if (cmd.size() > 1 && cmd[0] == '-') return host::RefuseArgument("root", cmd);
        return host::UsageError("unknown root command '" + cmd + "' (show or init)");
    }
    if (args.size() > 1) return host::RefuseArgument("root", args[1]);
    std::string failure, root;
    if (cmd == "show") {
        // Showing changes nothing: a missing root is reported, not made.
        if (root = host::ExistingRoot(&failure); root.empty()) return host::Fail(failure);
    } else {
        host::RootLock lock;
        // Here a non-empty failure text decides, where show goes by an empty root.
        if (failure = host::PrepareRoot(&root, &lock); !failure.empty()) return host::Fail(failure);
    }
    printf("system root: %s\n%s", root.c_str(), ProfileText().c_str());
    return 0;
}

}  // namespace

HOST_VERB(root, "root", "show or set up the system root and its machine profile",
          "usage: vdlx root [show | init]\n"
          "\n"
          "  show   print the system root and its machine profile (default); a missing\n"
          "         root is reported and not created\n"
          "  init   create the folders of a fresh machine and its profile (machine.ini)\n"
          "\n"
          "The root is VDLX_ROOT, else ~/.local/share/vdlx/root. VDLX_OS_VERSION, VDLX_ACP,\n"
          "VDLX_LCID, VDLX_USER, VDLX_ADMIN and VDLX_TERMINAL_SERVER override the profile.\n",
          RunRoot);
