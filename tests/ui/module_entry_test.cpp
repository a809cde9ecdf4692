// The interface module's entry: its copy of the common library creates its locks on
// first use, so attach creates none.
#include "tests/support/module_entry.h"

namespace {

using ModuleEntryTest = testkit::ModuleEntryTest;

TEST_F(ModuleEntryTest, TheInterfaceModuleCreatesNoLockAtAttach) { AttachAndDetachTwice("vdlxui.dll", 0); }

}  // namespace
