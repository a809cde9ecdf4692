// The system root and the machine profile: what Windows would report about the
// machine, read from the root's "machine.ini", the VDLX_* environment and tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/internal.h"
#include "platform/testing.h"
#include "platform/kernel/whole_file.h"

namespace {

// Decides which host folder is the system root and what machine profile goes with it. A profile
// starts from its built-in values, then takes the root's machine.ini and last the environment; the
// result is kept until the root changes, a profile is saved or a test resets it. Tests can replace
// the root and the profile independently of each other. This one mutex guards the flags, the root,
// the kept profile and the hook list. It is not recursive, so code that needs RootDir or
// NotifyRootChange calls them while not holding it.
std::mutex g_rootMutex;
bool g_rootOverridden = false;
std::string g_root;
bool g_profileOverridden = false;
// Shared with every reader, so that a read takes no copy; a test's override is
// edited in place.
const std::shared_ptr<plat::MachineProfile> g_override = std::make_shared<plat::MachineProfile>();
bool g_profileLoaded = false;
std::shared_ptr<const plat::MachineProfile> g_cached;
// Built on first use, so that a static initializer in another file, such as the change queue's,
// can register a hook whatever the order of initialization. The vector is never destroyed, so it
// also outlasts static destructors.
std::vector<std::function<void()>>& RootHooks() {
    static auto* v = new std::vector<std::function<void()>>;
    return *v;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Nothing but blanks: substr from npos would throw.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Base 0 lets the text choose its notation: 0x409 is 1033 and 010 is 8. Text with anything after
// the number, such as "12a", gives def.
unsigned long ParseNumber(const std::string& v, unsigned long def) {
    if (v.empty()) return def;
    char* end = nullptr;
    unsigned long n = strtoul(v.c_str(), &end, 0);
    return (end && *end == 0) ? n : def;
}

bool ParseBool(const std::string& v, bool def) {
    if (v == "1" || v == "yes" || v == "true") return true;
    if (v == "0" || v == "no" || v == "false") return false;
    return def;
}

// "10.0.19045" -> major, minor, build.
void ParseVersion(const std::string& v, plat::MachineProfile& p) {
    unsigned a = 0, b = 0, c = 0;
    int n = sscanf(v.c_str(), "%u.%u.%u", &a, &b, &c);
    // Two numbers are enough: "6.1" sets major and minor and leaves the build as it was. With
    // fewer, nothing changes.
    if (n >= 2) {
        p.major = a;
        p.minor = b;
        if (n == 3) p.build = c;
    }
}

// The number and switch parsers get the field's present value as their default, so unreadable text
// leaves that field alone. Unknown keys are ignored.
void Apply(plat::MachineProfile& p, const std::string& key, const std::string& v) {
    if (key == "version")
        ParseVersion(v, p);
    else if (key == "platform")
        p.platformId = DWORD(ParseNumber(v, p.platformId));
    else if (key == "product_type")
        p.productType = BYTE(ParseNumber(v, p.productType));
    else if (key == "suite_mask")
        p.suiteMask = WORD(ParseNumber(v, p.suiteMask));
    else if (key == "service_pack")
        p.spMajor = WORD(ParseNumber(v, p.spMajor));
    else if (key == "acp")
        p.acp = UINT(ParseNumber(v, p.acp));
    else if (key == "oemcp")
        p.oemcp = UINT(ParseNumber(v, p.oemcp));
    else if (key == "lcid")
        p.lcid = LCID(ParseNumber(v, p.lcid));
    else if (key == "user")
        p.user = plat::FromUtf8(v);
    else if (key == "computer")
        p.computer = plat::FromUtf8(v);
    else if (key == "admin")
        p.admin = ParseBool(v, p.admin);
    else if (key == "terminal_server")
        p.terminalServer = ParseBool(v, p.terminalServer);
    else if (key == "windows_dir")
        p.windowsDir = plat::FromUtf8(v);
    else if (key == "system_dir")
        p.systemDir = plat::FromUtf8(v);
}

plat::MachineProfile LoadProfile(const std::string& root) {
    plat::MachineProfile p;
    if (!root.empty()) {
        std::ifstream in(root + "/machine.ini");
        std::string line;
        // A missing file ends the loop at once and leaves the built-in values. When a key is
        // repeated, the later line wins.
        while (std::getline(in, line)) {
            line = Trim(line);
            // Section headings are skipped like comments, so a key means the same under any of
            // them.
            if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
            // Only the first = divides the line: "user=a=b" gives the user a=b.
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            Apply(p, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
        }
    }
    static const char* const kEnv[][2] = {
        {"VDLX_OS_VERSION", "version"},  {"VDLX_ACP", "acp"},           {"VDLX_LCID", "lcid"},
        {"VDLX_USER", "user"},           {"VDLX_ADMIN", "admin"},       {"VDLX_TERMINAL_SERVER", "terminal_server"},
        {"VDLX_PRODUCT_TYPE", "product_type"}, {"VDLX_SUITE_MASK", "suite_mask"},
    };
    // Applied after the file, so a variable that is set wins over the same key in machine.ini.
    for (auto& e : kEnv)
        if (const char* v = getenv(e[0])) Apply(p, e[1], v);
    return p;
}

std::string DefaultRoot() {
    if (const char* v = getenv("VDLX_ROOT"); v && *v) return v;
    return "";
}

}  // namespace

namespace plat {

std::string RootDir() {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    return g_rootOverridden ? g_root : DefaultRoot();
}

// The same answer as comparing with RootDir(), but without building a string; the change queue
// asks this on each poll.
bool RootIs(std::string_view dir) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_rootOverridden) return dir == g_root;
    const char* v = getenv("VDLX_ROOT");
    return dir == std::string_view(v ? v : "");
}

void OnRootChange(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    RootHooks().push_back(std::move(fn));
}

void NotifyRootChange() {
    std::vector<std::function<void()>> hooks;
    {
        // The hooks are copied here and run after the lock is released. The change queue's hook
        // takes the queue's own mutex, while the queue calls RootIs with that mutex held: running
        // hooks under this lock could leave two threads waiting for each other.
        std::lock_guard<std::mutex> lock(g_rootMutex);
        hooks = RootHooks();
        g_profileLoaded = false;
    }
    for (auto& h : hooks) h();
}

// The returned pointer keeps its profile alive for the reader even after g_cached is replaced by a
// newer one.
std::shared_ptr<const MachineProfile> SharedProfile() {
    {
        std::lock_guard<std::mutex> lock(g_rootMutex);
        if (g_profileOverridden) return g_override;
        if (g_profileLoaded) return g_cached;
    }
    // Loaded without the lock, because RootDir takes it and the file is read meanwhile.
    auto loaded = std::make_shared<const MachineProfile>(LoadProfile(RootDir()));
    std::lock_guard<std::mutex> lock(g_rootMutex);
    // Both flags are checked again, since another thread may have set them during the load. The
    // first profile stored is kept, and later loaders drop theirs and share it.
    if (g_profileOverridden) return g_override;
    if (!g_profileLoaded) {
        g_cached = std::move(loaded);
        g_profileLoaded = true;
    }
    return g_cached;
}

MachineProfile Profile() { return *SharedProfile(); }

std::string ProfileText(const MachineProfile& p) {
    std::ostringstream o;
    // The keys match those Apply reads, and ParseNumber accepts the 0x forms. std::hex stays in
    // force until std::dec undoes it, and without the cast productType would print as a character.
    o << "# Machine profile of this system root: what Windows reports about the machine.\n"
      << "version=" << p.major << "." << p.minor << "." << p.build << "\n"
      << "platform=" << p.platformId << "\n"
      << "product_type=" << unsigned(p.productType) << "\n"
      << "suite_mask=0x" << std::hex << p.suiteMask << std::dec << "\n"
      << "service_pack=" << p.spMajor << "\n"
      << "acp=" << p.acp << "\n"
      << "oemcp=" << p.oemcp << "\n"
      << "lcid=0x" << std::hex << p.lcid << std::dec << "\n"
      << "user=" << ToUtf8(p.user) << "\n"
      << "computer=" << ToUtf8(p.computer) << "\n"
      << "admin=" << (p.admin ? 1 : 0) << "\n"
      << "terminal_server=" << (p.terminalServer ? 1 : 0) << "\n"
      << "windows_dir=" << ToUtf8(p.windowsDir) << "\n"
      << "system_dir=" << ToUtf8(p.systemDir) << "\n";
    return o.str();
}

int SaveProfile(const MachineProfile& p) {
    std::string root = RootDir();
    if (root.empty()) return ENOENT;
    std::string text = ProfileText(p);
    if (int err = WriteWholeFile(root + "/machine.ini", text.data(), text.size(), 0644)) return err;
    // Only a successful write drops the kept profile. The next read goes through LoadProfile
    // again, so environment variables still win over what was just saved, and a test's override
    // still hides both.
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_profileLoaded = false;
    return 0;
}

}  // namespace plat

namespace plattest {

PLATTEST void SetRoot(const std::string& dir) {
    if (!dir.empty()) {
        // Results are ignored, so existing folders will do. Only the last part of dir is created;
        // its parent must exist. Both folders are made before the root changes, so hooks already
        // find them.
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/drive_c").c_str(), 0755);
    }
    {
        std::lock_guard<std::mutex> lock(g_rootMutex);
        // An empty dir ends the override and returns the choice to the environment.
        g_rootOverridden = !dir.empty();
        g_root = dir;
    }
    plat::NotifyRootChange();
}

PLATTEST plat::MachineProfile& Profile() {
    std::string root = plat::RootDir();
    std::lock_guard<std::mutex> lock(g_rootMutex);
    // The first call fills the override from the current root and environment; later calls return
    // the same object with its edits, even after SetRoot, until ResetProfile.
    if (!g_profileOverridden) {
        *g_override = LoadProfile(root);
        g_profileOverridden = true;
    }
    return *g_override;
}

PLATTEST void ResetProfile() {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_profileOverridden = false;
    // Dropped as well, so that the next read picks up changes to the file or the environment.
    g_profileLoaded = false;
}

}  // namespace plattest
