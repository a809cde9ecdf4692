// What a module's entry does for the common library at process attach and detach.
#include <atomic>

#include "common/settings/settings.h"
#include "common/system/system_internal.h"

namespace {

// Set between the first CmnInitProcessLocks and the detach: a second call (the
// rendering module's driver enable) keeps the locks, which another thread may hold,
// and the contexts cached so far.
std::atomic<bool> g_started{false};

}  // namespace

BOOL CmnInitProcessLocks(void) {
    if (!g_started.exchange(true)) StgInitContextCache();
    return cmn::CreateProcessLocks();
}

void CmnFreeProcessLocks(void) {
    cmn::DeleteProcessLocks();
    g_started.store(false);
}

void CmnProcessAttach(void) { CmnInitProcessLocks(); }

void CmnProcessDetach(void) {
    MdlFreeModelCache();
    StgFlushContextCache(1);
    CmnFreeProcessLocks();
}
