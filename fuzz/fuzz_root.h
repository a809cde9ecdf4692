// A system root of its own for a fuzz target that reads files through the
// platform: a fresh folder, on a memory file system where the machine has one (the
// platform's writes sync to disk), removed when the program ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing.h"

namespace fuzzroot {

inline void Remove();

inline std::string& Path() {
    static std::string path;
    return path;
}

inline void Make() {
    if (!Path().empty()) return;
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vdlx-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    Path() = pattern;
    plattest::SetRoot(Path());
    atexit(Remove);
}

inline void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(Path(), ec);
}

}  // namespace fuzzroot
