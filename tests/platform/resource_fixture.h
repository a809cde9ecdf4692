// The fixture module of the resource tests (tests/platform/resfixture), loaded
// once per test program.
#pragma once

#include <dlfcn.h>

#include <string>

#include "tests/support/testkit.h"

namespace resfixture {

inline std::string Path() { return testkit::BuildDir() + "/lib/resfixture.dll"; }

// The fixture's module handle (its load base).
inline HMODULE Module() {
    static HMODULE module = [] {
        void* lib = dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return HMODULE(nullptr);
        Dl_info info{};
        void* sym = dlsym(lib, "FixtureAnswer");
        return sym && dladdr(sym, &info) ? HMODULE(info.dli_fbase) : HMODULE(nullptr);
    }();
    return module;
}

}  // namespace resfixture
