// vdlx: plays the roles Windows would play around the driver (spooler, graphics
// engine, applications, status monitor) and calls only the modules' entry points.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/host.h"

namespace host {

namespace {

std::map<std::string, Verb>& Verbs() {
    static std::map<std::string, Verb> verbs;
    return verbs;
}

void Usage(FILE* out) {
    fprintf(out,
            "usage: vdlx <verb> [arguments]\n"
            "\n"
            "The VDLX printer driver on a simulated Windows machine (the system root:\n"
            "VDLX_ROOT, default ~/.local/share/vdlx/root).\n"
            "\n"
            "verbs:\n");
    for (auto& [name, v] : Verbs()) fprintf(out, "  %-10s %s\n", name.c_str(), v.summary);
    fprintf(out, "\nvdlx <verb> --help shows a verb's own help.\n");
}

bool MakeDirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) cur += path[i];
    }
    return true;
}

}  // namespace

bool RegisterVerb(const Verb& verb) {
    Verbs()[verb.name] = verb;
    return true;
}

int Fail(const std::string& message) {
    fprintf(stderr, "vdlx: %s\n", message.c_str());
    return 1;
}

bool WantsHelp(const Args& args) {
    for (auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

std::string EnsureRoot() {
    std::string root;
    if (const char* v = getenv("VDLX_ROOT"); v && *v) {
        root = v;
    } else if (const char* x = getenv("XDG_DATA_HOME"); x && *x) {
        root = std::string(x) + "/vdlx/root";
    } else {
        const char* home = getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/share/vdlx/root";
    }
    if (!MakeDirs(root) || !MakeDirs(root + "/drive_c")) return "";
    setenv("VDLX_ROOT", root.c_str(), 1);
    return root;
}

}  // namespace host

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help")) {
        host::Usage(stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = host::Verbs().find(argv[1]);
    if (it == host::Verbs().end()) {
        host::Fail(std::string("unknown verb '") + argv[1] + "' (vdlx --help lists the verbs)");
        return 2;
    }
    host::Args args(argv + 2, argv + argc);
    if (host::WantsHelp(args)) {
        fputs(it->second.help, stdout);
        return 0;
    }
    return it->second.run(args);
}
