// A small real module for the loader tests: an entry point that notes every
// reason it is called with, state of every kind a module keeps (a global, a
// thread-local, a static object and a function-local static, also ones its
// constructors make), and its exports. Built a second time with
// VDLX_SAMPLE_THREAD_TEXT, it also holds a thread-local object with a destructor.
#include <cstdlib>
#include <string>

#include "platform/win32.h"

namespace {

HINSTANCE g_self = nullptr;

// Notes of the static object's life, kept in the process environment.
void NoteStatic(const char* what) {
    const char* old = getenv("VDLX_SAMPLE_STATICS");
    std::string notes = old ? old : "";
    setenv("VDLX_SAMPLE_STATICS", (notes + what).c_str(), 1);
}

int g_counter = 10;
// Aligned to 64 bytes, so that a thread's block of the module's thread-local data,
// which the C library takes from the heap, never starts 16 bytes into a page: the
// address sanitizer's leak check then reads a size and a start for the block from the
// bytes before it (a guess it makes for an older C library) and scans a wild range.
alignas(64) thread_local int t_counter = 20;

struct Noted {
    Noted() { NoteStatic("construct;"); }
    ~Noted() { NoteStatic("destruct;"); }
    int calls = 30;
};
Noted g_noted;

__attribute__((noinline)) int LocalStart() { return getenv("VDLX_SAMPLE_EVENTS") ? 40 : 0; }

// State the constructors make: a global one of them counts up, and a text another
// makes through a function-local static (longer than a string holds in itself, so
// that it lives on the heap).
int g_constructions = 0;
__attribute__((constructor)) void CountConstruction() { ++g_constructions; }

const std::string& MadeText() {
    static const std::string text(64, 'm');
    return text;
}
struct MakesText {
    MakesText() { length = MadeText().size(); }
    size_t length = 0;
};
MakesText g_makesText;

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

// Counts one call in each kind of state and gives the counts: 11, 21, 31, 41 at
// the first call after a fresh load.
extern "C" __attribute__((visibility("default"))) void SampleCount(int counts[4]) {
    static int local = LocalStart();
    counts[0] = ++g_counter;
    counts[1] = ++t_counter;
    counts[2] = ++g_noted.calls;
    counts[3] = ++local;
}

// What the constructors made: how often the counting one ran since the image was
// mapped or started again, and the text made at construction.
extern "C" __attribute__((visibility("default"))) int SampleConstructions(void) { return g_constructions; }
extern "C" __attribute__((visibility("default"))) const char* SampleMadeText(void) {
    return g_makesText.length == MadeText().size() ? MadeText().c_str() : "";
}

#ifdef VDLX_SAMPLE_THREAD_TEXT
// A thread-local object with a destructor: the first use in each thread registers its
// destruction for the end of that thread, or of the process.
static thread_local std::string t_text;

// Adds 50 characters to the calling thread's text and gives its length: 50 at each
// thread's first call after a fresh load.
extern "C" __attribute__((visibility("default"))) int SampleThreadText(void) {
    t_text.append(50, 't');
    return int(t_text.size());
}
#endif

// Text kept in the image's data, which a test changes in a copy of the file.
extern "C" {
__attribute__((visibility("default"))) char kSampleMark[] = "sample mark A";
}
