// vdlx: plays the roles Windows would play around the driver (spooler, graphics
// engine, applications, status monitor) and calls only the modules' entry points.
#include <cstdio>
#include <map>

#include "host/host.h"

namespace host {

namespace {

// The map is built on the first call, so a verb registered while static objects initialize finds
// it ready whatever the order of the source files.
std::map<std::string, Verb>& Verbs() {
    static std::map<std::string, Verb> verbs;
    return verbs;
}

void Usage(FILE* out) {
    fprintf(out,
            "usage: vdlx <verb> [arguments]\n"
            "       vdlx --version\n"
            "\n"
            "The VDLX printer driver on a simulated Windows machine (the system root:\n"
            "VDLX_ROOT, default ~/.local/share/vdlx/root).\n"
            "\n"
            "verbs:\n");
    for (auto& [name, v] : Verbs()) fprintf(out, "  %-10s %s\n", name.c_str(), v.summary);
    fprintf(out,
            "\nvdlx <verb> --help shows a verb's own help. Exit status: 0 done, 1 failed,\n"
            "2 a mistake in the command line.\n");
}

}  // namespace

// A second registration under the same name replaces the first. The constant result lets a call
// initialize a variable, which runs it before main.
bool RegisterVerb(const Verb& verb) {
    Verbs()[verb.name] = verb;
    return true;
}

}  // namespace host

int main(int argc, char** argv) {
    if (argc < 2) {
        host::Usage(stderr);
        return host::kUsage;
    }
    std::string first = argv[1];
    // These words are tested before the lookup, so a verb registered under one of them could not
    // be reached.
    if (first == "--help" || first == "-h" || first == "help" || first == "--version") {
        if (argc > 2) return host::UsageError(std::string("unexpected argument '") + argv[2] + "' (vdlx --help)");
        if (first == "--version")
            printf("vdlx %s\n", VDLX_VERSION);
        else
            host::Usage(stdout);
        return 0;
    }
    auto it = host::Verbs().find(first);
    if (it == host::Verbs().end()) {
        // A lone "-" is reported as a verb, since an option needs at least one character after the
        // dash.
        bool option = first.size() > 1 && first[0] == '-';
        return host::UsageError((option ? "unknown option '" : "unknown verb '") + first + "' (vdlx --help lists the verbs)");
    }
    host::Args args(argv + 2, argv + argc);
    // Help is answered before the verb runs, so asking for it has none of the verb's effects.
    if (host::WantsHelp(args)) {
        fputs(it->second.help, stdout);
        return 0;
    }
    host::WatchRefusals();
    return host::EndCommand(it->second.run(args));
}
