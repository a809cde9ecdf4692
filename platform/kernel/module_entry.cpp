// Entry points that modules hand to the loader when their image is mapped.
#include <dlfcn.h>

#include <map>

#include "platform/internal.h"
#include "platform/kernel/module_internal.h"

namespace {

// One mutex guards a map from image load address to entry point: registration fills it, lookups
// read it, and forgetting an image erases its key.
std::mutex g_entryMutex;
std::map<const void*, PDLL_ENTRY>& Entries() {
    // Allocated once and never deleted, so calls during process exit still find a live map.
    static auto* m = new std::map<const void*, PDLL_ENTRY>;
    return *m;
}

}  // namespace

namespace plat {

PDLL_ENTRY DllEntryForBase(const void* base) {
    std::lock_guard<std::mutex> lock(g_entryMutex);
    auto it = Entries().find(base);
    return it == Entries().end() ? nullptr : it->second;
}

void ForgetDllEntry(const void* base) {
    std::lock_guard<std::mutex> lock(g_entryMutex);
    Entries().erase(base);
}

}  // namespace plat

PLATAPI void PlatRegisterDllEntry(PDLL_ENTRY entry, const void* addressInModule) try {
    Dl_info info{};
    // Any address inside the image will do: dladdr reduces it to the load address used as key.
    if (!entry || !dladdr(addressInModule, &info) || !info.dli_fbase) return;
    std::lock_guard<std::mutex> lock(g_entryMutex);
    // Registering again for the same image replaces the earlier entry.
    Entries()[info.dli_fbase] = entry;
} PLAT_GUARD()
