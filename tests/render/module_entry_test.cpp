// The graphics module's entry starts and stops its copy of the common library.
#include "tests/support/module_entry.h"

namespace {

using ModuleEntryTest = testkit::ModuleEntryTest;

// Attach creates both process locks; after the last FreeLibrary the module is gone,
// and loading it again attaches it afresh.
TEST_F(ModuleEntryTest, TheGraphicsModuleCreatesBothLocksAtAttach) { AttachAndDetachTwice("vdlxgr.dll", 2); }

}  // namespace
