// vdlx root: shows or sets up the system root and its machine profile.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "platform/internal.h"

namespace {

bool MakeDir(const std::string& p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

// Creates the folders Windows has on a fresh machine and the machine profile.
bool host::InitRoot(const std::string& root) {
    plat::MachineProfile p = plat::Profile();
    struct stat st;
    if (stat((root + "/machine.ini").c_str(), &st) != 0 && !plat::SaveProfile(p)) return false;
    for (const char16_t* dir : {u"C:\\Windows", u"C:\\Windows\\system32", u"C:\\Windows\\system32\\spool",
                                u"C:\\Windows\\system32\\spool\\drivers", u"C:\\Windows\\system32\\spool\\drivers\\x64",
                                u"C:\\Windows\\system32\\spool\\drivers\\x64\\3", u"C:\\Windows\\temp",
                                u"C:\\Users", u"C:\\ProgramData"}) {
        std::u16string w = dir;
        if (w.rfind(u"C:\\Windows", 0) == 0) w = p.windowsDir + w.substr(10);
        std::string host;
        DWORD err = 0;
        if (!plat::MapPath(w, &host, &err) || !MakeDir(host)) return false;
    }
    std::string user;
    DWORD err = 0;
    return plat::MapPath(u"C:\\Users\\" + p.user, &user, &err) && MakeDir(user);
}

namespace {

int RunRoot(const host::Args& args) {
    std::string root = host::EnsureRoot();
    if (root.empty()) return host::Fail("cannot create the system root");
    bool init = !args.empty() && args[0] == "init";
    if (!args.empty() && args[0] != "init" && args[0] != "show")
        return host::Fail("unknown root command '" + args[0] + "' (init or show)");
    if (init && !host::InitRoot(root)) return host::Fail("cannot set up the system root at " + root);
    printf("system root: %s\n", root.c_str());
    printf("%s", plat::ProfileText(plat::Profile()).c_str());
    return 0;
}

}  // namespace

HOST_VERB(root, "root", "show or set up the system root and its machine profile",
          "usage: vdlx root [show | init]\n"
          "\n"
          "  show   print the system root and its machine profile (default)\n"
          "  init   create the folders of a fresh machine and its profile (machine.ini)\n"
          "\n"
          "The root is VDLX_ROOT, else ~/.local/share/vdlx/root. VDLX_OS_VERSION, VDLX_ACP,\n"
          "VDLX_LCID, VDLX_USER, VDLX_ADMIN and VDLX_TERMINAL_SERVER override the profile.\n",
          RunRoot);
