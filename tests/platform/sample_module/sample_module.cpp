// A small real module for the loader tests: an entry point that notes every
// reason it is called with, and two exports.
#include <cstdlib>
#include <string>

#include "platform/win32.h"

namespace {

HINSTANCE g_self = nullptr;

// The notes go into the process environment so that they outlive the image.
BOOL SampleEntry(HINSTANCE hinst, DWORD reason, LPVOID) {
    const char* old = getenv("VDLX_SAMPLE_EVENTS");
    std::string events = old ? old : "";
    events += reason == DLL_PROCESS_ATTACH ? "attach;" : reason == DLL_PROCESS_DETACH ? "detach;" : "other;";
    setenv("VDLX_SAMPLE_EVENTS", events.c_str(), 1);
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = hinst;
        return getenv("VDLX_SAMPLE_REFUSE_ATTACH") ? FALSE : TRUE;
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(SampleEntry)

extern "C" __attribute__((visibility("default"))) int SampleAdd(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) HINSTANCE SampleInstance(void) { return g_self; }
