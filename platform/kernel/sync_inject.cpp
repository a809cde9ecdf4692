// Failure injection for the lock, loader, security and file-write calls: a test
// names a call and the error it reports, and from which call on it fails.
#include <atomic>
#include <map>
#include <string>

#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"

namespace {

struct Failure {
    DWORD error = 0;
    int countdown = 1;  // calls until it fails; 1 = the next one
    bool sticky = true;
};

std::mutex g_failMutex;
// Calls registered: the hot calls (WriteFile) test this before taking the lock.
std::atomic<size_t> g_registered{0};
std::map<std::string, Failure>& Failures() {
    static auto* m = new std::map<std::string, Failure>;
    return *m;
}

const bool g_hooked = [] {
    plat::OnRootChange([] { plattest::ClearFailedCalls(); });
    return true;
}();

}  // namespace

namespace plat {

bool CallShouldFail(const char* name, DWORD* error) {
    if (g_registered.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> lock(g_failMutex);
    auto& m = Failures();
    if (m.empty()) return false;
    auto it = m.find(name);
    if (it == m.end()) return false;
    Failure& f = it->second;
    if (f.countdown > 1) {
        --f.countdown;
        return false;
    }
    *error = f.error;
    if (!f.sticky) {
        m.erase(it);
        g_registered.store(m.size(), std::memory_order_release);
    }
    return true;
}

}  // namespace plat

namespace plattest {

PLATTEST void FailCall(const std::string& name, DWORD error, int nth, bool sticky) {
    std::lock_guard<std::mutex> lock(g_failMutex);
    Failures()[name] = Failure{error, nth < 1 ? 1 : nth, sticky};
    g_registered.store(Failures().size(), std::memory_order_release);
}

PLATTEST void ClearFailedCalls() {
    std::lock_guard<std::mutex> lock(g_failMutex);
    Failures().clear();
    g_registered.store(0, std::memory_order_release);
}

}  // namespace plattest
