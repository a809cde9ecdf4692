// The set-up's table of the dialog engine's calls.
#include "ui/setup/inst_engine_calls.h"

namespace {

// The entries in force before the engine's are handed in: nothing to do.
constexpr InstEngineCalls kNoEngineCalls = {
    [](SettingsContext*, WORD, HWND) { return 0; },
    [](SettingsContext*) { return 0; },
};

InstEngineCalls g_engineCalls = kNoEngineCalls;

}  // namespace

void InstSetEngineCalls(const InstEngineCalls* calls) { g_engineCalls = calls ? *calls : kNoEngineCalls; }

const InstEngineCalls& InstGetEngineCalls(void) { return g_engineCalls; }
