// The engine's tables: object registries, surface, palette and device handles,
// the call log and failure injection.
#include <atomic>
#include <cstdio>
#include <deque>

#include "platform/ddi/ddi_internal.h"
#include "platform/kernel/sync_internal.h"

namespace plat::eng {

namespace {

// Guards the three handle tables and g_nextHandle; the object registries are reached outside it.
std::mutex g_tableMutex;
// Engine handles lie apart from kernel handles and GDI objects.
uintptr_t g_nextHandle = 0x60000000;

// Made on first use and never destroyed, so a destructor running at exit can still look up
// handles. The map does not own the SURFOBJ it points to.
std::map<uintptr_t, SURFOBJ*>& SurfaceHandles() {
    static auto* m = new std::map<uintptr_t, SURFOBJ*>;
    return *m;
}
std::map<uintptr_t, PaletteInfo>& PaletteHandles() {
    static auto* m = new std::map<uintptr_t, PaletteInfo>;
    return *m;
}
std::map<uintptr_t, Device>& DeviceHandles() {
    static auto* m = new std::map<uintptr_t, Device>;
    return *m;
}

std::mutex g_logMutex;
// A deque, because entries join at the back and the oldest leave from the front. Callers hold
// g_logMutex.
std::deque<Call>& Log() {
    static auto* v = new std::deque<Call>;
    return *v;
}
// The calls kept (0: recording is off); read without the lock by the services
// deciding whether to make their words.
std::atomic<size_t> g_logLimit{0};

// The caller holds g_tableMutex. Surfaces, palettes and devices draw on the one counter
// (0x60000000, 0x60000004, ...), so a handle of one kind is not found in the table of another.
uintptr_t NewHandle() {
    uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    return h;
}

}  // namespace

Surface::~Surface() { free(storage); }
// The brush owns its realization and both hatch objects. free accepts null; the other two are
// tested first.
Brush::~Brush() {
    free(realized);
    if (hatchSurface) DeleteBitmap(hatchSurface);
    if (hatchXlate) DeleteXlate(hatchXlate);
}

// Like the handle tables, the registries are allocated once and left alive through exit.
Registry<Surface>& Surfaces() {
    static auto* r = new Registry<Surface>;
    return *r;
}
Registry<Path>& Paths() {
    static auto* r = new Registry<Path>;
    return *r;
}
Registry<Clip>& Clips() {
    static auto* r = new Registry<Clip>;
    return *r;
}
Registry<Xlate>& Xlates() {
    static auto* r = new Registry<Xlate>;
    return *r;
}
Registry<Brush>& Brushes() {
    static auto* r = new Registry<Brush>;
    return *r;
}
Registry<Xform>& Xforms() {
    static auto* r = new Registry<Xform>;
    return *r;
}

// ---- Surface and palette handles ----

HSURF AddSurfaceHandle(SURFOBJ* so) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const uintptr_t h = NewHandle();
    SurfaceHandles()[h] = so;
    return reinterpret_cast<HSURF>(h);
}

// Drops only the handle and gives the pointer back, so the caller can go on to dispose of the
// surface. A second removal of the same handle gets null.
SURFOBJ* RemoveSurfaceHandle(HSURF h) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = SurfaceHandles().find(reinterpret_cast<uintptr_t>(h));
    if (it == SurfaceHandles().end()) return nullptr;
    SURFOBJ* so = it->second;
    SurfaceHandles().erase(it);
    return so;
}

// Goes from handle to SURFOBJ under the table lock, then from SURFOBJ to Surface after releasing
// it, so g_tableMutex is not held during the registry search.
Surface* SurfaceOf(HSURF h) {
    SURFOBJ* so = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = SurfaceHandles().find(reinterpret_cast<uintptr_t>(h));
        if (it == SurfaceHandles().end()) return nullptr;
        so = it->second;
    }
    return Surfaces().Find(so);
}

Surface* SurfaceOf(const SURFOBJ* so) { return so ? Surfaces().Find(so) : nullptr; }

HPALETTE AddPalette(PaletteInfo info) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const uintptr_t h = NewHandle();
    PaletteHandles()[h] = std::move(info);
    return reinterpret_cast<HPALETTE>(h);
}

bool RemovePalette(HPALETTE h) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return PaletteHandles().erase(reinterpret_cast<uintptr_t>(h)) != 0;
}

bool PaletteOf(HPALETTE h, PaletteInfo* out) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = PaletteHandles().find(reinterpret_cast<uintptr_t>(h));
    if (it == PaletteHandles().end()) return false;
    // Copied under the lock, so the caller keeps a snapshot that later removal cannot disturb. A
    // null out just tests whether the handle exists.
    if (out) *out = it->second;
    return true;
}

bool GetPalette(HPALETTE palette, PaletteInfo* out) { return PaletteOf(palette, out); }

// ---- Devices ----

HDEV CreateDevice() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const uintptr_t h = NewHandle();
    // Starts with default fields; SetDevice replaces them as a whole later.
    DeviceHandles()[h] = Device{};
    return reinterpret_cast<HDEV>(h);
}

bool SetDevice(HDEV hdev, const Device& device) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = DeviceHandles().find(reinterpret_cast<uintptr_t>(hdev));
    if (it == DeviceHandles().end()) return false;
    it->second = device;
    return true;
}

bool DeleteDevice(HDEV hdev) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return DeviceHandles().erase(reinterpret_cast<uintptr_t>(hdev)) != 0;
}

bool DeviceOf(HDEV hdev, Device* out) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = DeviceHandles().find(reinterpret_cast<uintptr_t>(hdev));
    if (it == DeviceHandles().end()) return false;
    if (out) *out = it->second;
    return true;
}

bool SurfaceInfo(HSURF surface, SurfaceState* out) {
    Surface* s = SurfaceOf(surface);
    if (!s) return false;
    // The last member points into the live surface, while the others are copies.
    if (out) *out = SurfaceState{s->hdev, s->hooks, s->banding, &s->pub};
    return true;
}

// ---- Log and failures ----

void RecordCalls(size_t limit) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The new limit applies to entries already kept: with five in the log, a limit of 2 drops the
    // oldest three, and 0 empties it.
    g_logLimit.store(limit, std::memory_order_relaxed);
    while (Log().size() > limit) Log().pop_front();
}

bool RecordingCalls() noexcept { return g_logLimit.load(std::memory_order_relaxed) != 0; }

std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::vector<Call>(Log().begin(), Log().end());
}

void ClearCalls() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    Log().clear();
}

void LogCall(const std::string& name, const std::string& args) noexcept {
    if (!RecordingCalls()) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Read again under the lock, since RecordCalls may have turned recording off after the first,
    // unlocked test. Without this, a limit of 0 would still let an entry in.
    const size_t limit = g_logLimit.load(std::memory_order_relaxed);
    if (limit == 0) return;
    try {
        // Makes room first, so a full log of three still holds three after the push.
        if (Log().size() >= limit) Log().pop_front();
        Log().push_back(Call{name, args});
    } catch (...) {
        // A log that cannot grow loses the entry, never the call.
    }
}

// Drops the error code, so callers set their own: CLIPOBJ_ppoGetPath reports
// ERROR_NOT_ENOUGH_MEMORY.
bool ShouldFail(const char* name) {
    DWORD error = 0;
    return CallShouldFail(name, &error);
}

Args& Args::Hex(const char* key, uint64_t value) {
    // Enough for "0x", 16 digits and the terminator, 19 characters in all.
    char buf[24];
    snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
    return Add(key, buf);
}

Args& Args::Rect(const char* key, const RECTL* r) {
    if (!r) return Add(key, "none");
    char buf[64];
    snprintf(buf, sizeof buf, "%d,%d,%d,%d", r->left, r->top, r->right, r->bottom);
    return Add(key, buf);
}

Args& Args::Point(const char* key, const POINTL* p) {
    if (!p) return Add(key, "none");
    char buf[32];
    snprintf(buf, sizeof buf, "%d,%d", p->x, p->y);
    return Add(key, buf);
}

namespace {
// A new root is a new machine: the log starts empty.
const bool g_hooked = [] {
    // Runs during static initialization. Clearing leaves the limit alone, so recording goes on if
    // it was on.
    OnRootChange([] { ClearCalls(); });
    return true;
}();
}  // namespace

}  // namespace plat::eng
