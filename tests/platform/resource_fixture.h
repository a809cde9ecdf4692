// The fixture module of the resource tests (tests/platform/resfixture), loaded
// once per test program.
#pragma once


#include <string>

#include "tests/support/testkit.h"

namespace resfixture {

inline std::string Path() { return testkit::BuildDir() + "/lib/resfixture.dll"; }

// The fixture's module handle (its load base).
inline HMODULE Module() {
    static HMODULE module = testkit::BuiltModule("resfixture.dll", "FixtureAnswer");
    return module;
}

}  // namespace resfixture
