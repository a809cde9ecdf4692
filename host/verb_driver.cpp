// vdlx driver: installs the driver's files into the driver folder of the
// system root and registers the driver with the spooler.
#include <cstdio>

#include "host/host.h"
#include "host/spool_admin.h"

namespace {

// Parses the whole command line before touching the system root, so a usage error leaves it
// unchanged. After that each step reports through a string, where empty means success.
int RunDriver(const host::Args& args) {
    if (args.empty()) return host::UsageError("missing driver command (vdlx driver --help)");
    if (args[0] != "install") {
        // A lone "-" is too short to count as an option and gets the unknown-command message
        // instead.
        if (args[0].size() > 1 && args[0][0] == '-') return host::RefuseArgument("driver", args[0]);
        return host::UsageError("unknown driver command '" + args[0] + "' (install)");
    }
    // Options that are not given leave their fields as DriverInstall initialises them.
    host::DriverInstall how;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--remote-config") {
            how.remoteConfig = true;
            continue;
        }
        // Picks the field that takes the option's value, so one check and one assignment serve all
        // four options. A repeated option overwrites the earlier value.
        std::string* target = a == "--model" ? &how.model
                              : a == "--name" ? &how.name
                              : a == "--lib"  ? &how.libDir
                              : a == "--models" ? &how.modelsDir
                                                : nullptr;
        if (!target) return host::RefuseArgument("driver", a);
        // An empty value counts as missing. For "install --name X", i is 1 and the value sits at
        // 2; the assignment moves i onto it so the loop does not read X as an option.
        if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option " + a + " needs a value");
        *target = args[++i];
    }
    std::string root;
    // Declared at function scope so that it outlives the InstallDriver call and is destroyed only
    // on return.
    host::RootLock lock;
    std::string failure = host::PrepareRoot(&root, &lock);
    // Runs only when PrepareRoot reported no failure; otherwise its reason is kept and printed.
    if (failure.empty()) failure = host::InstallDriver(how);
    return failure.empty() ? 0 : host::Fail(failure);
}

}  // namespace

// RunDriver does not read this text, so a new option has to be added both here and in its chain of
// comparisons.
HOST_VERB(driver, "driver", "install the printer driver into the system root",
          "usage: vdlx driver install [--model FILE] [--name NAME] [--lib DIR] [--models DIR]\n"
          "                           [--remote-config]\n"
          "\n"
          "Copies the driver's modules (vdlxgr.dll, vdlxui.dll, vdlxexc.dll, NOLWAd64.dll,\n"
          "the UI resource modules VDLXUIUS.dll and VDLXUIGM.dll, the language-neutral\n"
          "resource module VDLXCIXX.dll, the help resource module VDLXHPUS.dll, the\n"
          "job-control module Jarlo64.dll, the stream-consumer module Kepla.dll) and\n"
          "data files into\n"
          "C:\\Windows\\system32\\spool\\drivers\\x64\\3 "
          "of the system root and registers the driver with the spooler. Installing again\n"
          "replaces it.\n"
          "\n"
          "  --model FILE   the model description (the driver's data file); default: the\n"
          "                 model description in the models folder\n"
          "  --name NAME    the driver's name (default \"VDLX Demo Printer\")\n"
          "  --lib DIR      where the built modules are (default: ../lib beside vdlx)\n"
          "  --models DIR   the driver's data files (default: the project's models folder)\n"
          "  --remote-config\n"
          "                 also installs the remote-configuration module VARIDAD.dll into\n"
          "                 C:\\Windows\\system32 and turns it on, as its installer does: on a\n"
          "                 terminal server (VDLX_SUITE_MASK=16) a printer then takes its\n"
          "                 configuration from the remote machine that Varidad.ini beside\n"
          "                 the module describes when it is added (see the README)\n",
          RunDriver);
