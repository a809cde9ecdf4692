// Fuzz target: a bidirectional provider that answers every query code with arbitrary
// bytes. The first byte chooses the query (bit 0: versions only; bit 1: the custom
// media are asked for; bits 2-4: open, model name, begin and re-target fail) and the
// rest is a list of answers: code (2 bytes; 0x8000 marks a kind-15 value), a mode
// byte (bit 0: a size claim of 4 bytes follows; bit 1: an entry count of 4 bytes
// follows; bit 2: the answer fills whatever buffer it is given), then the length (2
// bytes) and the bytes. The query runs through a printer's context; the printer
// block and the items must stay sane whatever the device says.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/persist/bid_query.h"
#include "common/settings/settings.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr int kMaxAnswers = 64;
constexpr char16_t kModel[] = u"VDLX 5000";

struct Reply {
    DWORD code;
    bool claims, counts, fill;
    int32_t claimed, count;
    const uint8_t* bytes;
    DWORD length;
};

struct Script {
    BYTE flags = 0;
    Reply replies[kMaxAnswers];
    int count = 0;
} g_script;

ApiHandleRecord g_handle{};

uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void Parse(const uint8_t* data, size_t size) {
    g_script.count = 0;
    size_t at = 0;
    while (at + 5 <= size && g_script.count < kMaxAnswers) {
        Reply r{};
        r.code = Le(data + at, 2);
        BYTE mode = data[at + 2];
        at += 3;
        r.claims = mode & 1;
        r.counts = mode & 2;
        r.fill = mode & 4;
        if (r.claims) {
            if (at + 4 > size) return;
            r.claimed = int32_t(Le(data + at, 4)) % (2 << 20);
            at += 4;
        }
        if (r.counts) {
            if (at + 4 > size) return;
            r.count = int32_t(Le(data + at, 4));
            at += 4;
        }
        if (at + 2 > size) return;
        r.length = Le(data + at, 2);
        at += 2;
        if (r.length > size - at) r.length = DWORD(size - at);
        r.bytes = data + at;
        at += r.length;
        g_script.replies[g_script.count++] = r;
    }
}

const Reply* Find(DWORD code) {
    for (int i = g_script.count - 1; i >= 0; --i)
        if (g_script.replies[i].code == code) return &g_script.replies[i];
    return nullptr;
}

bool Fails(int bit) {
    if (!(g_script.flags & (1 << bit))) return false;
    SetLastError(g_script.flags & 0x80 ? 102 : 5);
    return true;
}

BOOL WINAPI Open(LPCWSTR, HANDLE* session, DWORD* opened) {
    *session = reinterpret_cast<HANDLE>(1);
    *opened = 1;
    return !Fails(2);
}
BOOL WINAPI Close(HANDLE) { return TRUE; }
BOOL WINAPI Begin(HANDLE, HANDLE* query, DWORD, uint64_t*) {
    *query = reinterpret_cast<HANDLE>(2);
    return !Fails(4);
}
BOOL WINAPI Retarget(HANDLE, HANDLE*, WORD, DWORD) { return !Fails(4); }
BOOL WINAPI Model(HANDLE, DWORD, LPWSTR buffer, DWORD chars) {
    if (Fails(3)) return FALSE;
    const Reply* r = Find(0x7fff);
    DWORD n = 0;
    if (r) {
        for (; n + 1 < chars && 2 * n + 1 < r->length; ++n) buffer[n] = WCHAR(Le(r->bytes + 2 * n, 2));
    } else {
        for (; n + 1 < chars && kModel[n]; ++n) buffer[n] = kModel[n];
    }
    if (!(r && r->fill)) buffer[n] = 0;
    return TRUE;
}
void Write(const Reply* r, void* buffer, DWORD size) {
    if (r->fill) {
        for (DWORD i = 0; i < size; ++i) static_cast<BYTE*>(buffer)[i] = r->length ? r->bytes[i % r->length] : 0xff;
    } else {
        std::memcpy(buffer, r->bytes, r->length < size ? r->length : size);
    }
}
LONG WINAPI Answer(HANDLE, DWORD code, void* buffer, DWORD size, DWORD* needed) {
    const Reply* r = Find(code);
    if (!r) return 0;
    *needed = r->length;
    if (!buffer) return r->claims ? r->claimed : LONG(r->length);
    Write(r, buffer, size);
    return r->counts ? r->count : LONG((r->length + 3) / 4);
}
BOOL WINAPI Value(HANDLE, WORD, DWORD code, void* buffer, DWORD size, DWORD* needed) {
    const Reply* r = Find(code | 0x8000);
    *needed = r ? (r->claims ? DWORD(r->claimed) : r->length) : 0;
    if (!r) return FALSE;
    if (buffer) Write(r, buffer, size);
    return !Fails(4);
}
BOOL WINAPI Init(BidiApiTable* t) {
    t->open = Open;
    t->close = Close;
    t->beginQuery = Begin;
    t->retargetQuery = Retarget;
    t->modelName = Model;
    t->answerByCode = Answer;
    t->value = Value;
    return TRUE;
}

SettingsContext* Context() {
    static SettingsContext* ctx = [] {
        HANDLE printer = fuzzroot::AddDemoPrinter();
        SettingsContext* made = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        if (!made || !made->state) abort();
        made->state->apiHandle = &g_handle;
        WritePrivateProfileStringW(u"Models", CmnGetDriverName(made), kModel, CmnGetModelIniPath(made));
        plattest::RegisterModule(CmnGetDriverFilePath(made, u"Solva64.dll"), {{"QuarnInitializeBidiApiV2W", Init}});
        return made;
    }();
    return ctx;
}

// Text items end inside their bytes and the query's status is one of its four.
void Check(SettingsContext* ctx) {
    if (g_handle.lastError != 0 && g_handle.lastError != 200 && g_handle.lastError != 201 &&
        g_handle.lastError != 202)
        __builtin_trap();
    if (StgGetItemValue(ctx, 10012, nullptr) > 0x3fffff) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    SettingsContext* ctx = Context();
    g_script.flags = data[0];
    Parse(data + 1, size - 1);
    DWORD bits[4] = {0x80 | ((data[0] & 2) ? (1u << 11 | 1u << 12) : 0u), 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    g_handle.lastError = 0;
    BidRunDeviceQuery(0, (data[0] & 1) ? BID_FLAG_VERSIONS_ONLY : BID_FLAG_OLD_PROVIDER, ctx);
    Check(ctx);
    return 0;
}
