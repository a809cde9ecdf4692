// Fixture module of the resource tests: two listed exports and one that the
// export list leaves out.
#include "platform/win32.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT int FixtureAnswer() { return 42; }
FIXTURE_EXPORT int FixtureOther() { return 3; }
FIXTURE_EXPORT int FixtureUnlisted() { return 0; }
