// The host's work folders in the machine's temp folder: files a verb writes on
// the machine on the way to their place, or copies it makes for the machine to
// load, kept in a folder of the process that goes with it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/host.h"

namespace host {

namespace {

constexpr char kPrefix[] = "vdlx-";

// The process a work folder "vdlx-<verb>-<process id>" belongs to; 0 for any
// other name.
pid_t OwnerOf(const std::string& name) {
    if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return 0;
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash + 1 >= name.size() || dash < sizeof kPrefix - 1) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + dash + 1, &end, 10);
    return *end == 0 && pid > 0 ? pid_t(pid) : 0;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Removes the work folders of processes that are gone: a verb killed before it
// could remove its own.
void SweepDead(const std::string& temp) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = OwnerOf(it->path().filename().string());
        if (owner == 0 || owner == getpid() || Alive(owner) || !it->is_directory(ec)) continue;
        fs::remove_all(it->path(), ec);
    }
}

}  // namespace

WorkFolder::~WorkFolder() {
    if (host_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
}

std::string WorkFolder::Make(const std::string& verb) {
    WCHAR temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    std::string tempHost;
    if (n == 0 || n >= MAX_PATH || !HostPath(std::u16string(temp, n), &tempHost))
        return "the machine has no temp folder";
    SweepDead(tempHost);
    const std::string name = kPrefix + verb + "-" + std::to_string(getpid());
    std::u16string win = std::u16string(temp, n) + Wide(name);
    std::string path;
    std::error_code ec;
    if (!HostPath(win, &path) || (std::filesystem::create_directories(path, ec), ec))
        return "cannot make a work folder in " + Utf8(std::u16string(temp, n)) + (ec ? ": " + ec.message() : "");
    win_ = win;
    host_ = path;
    return "";
}

}  // namespace host
