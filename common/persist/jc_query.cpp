// Single reads from the job-control module without a context: the one-shot query of
// the settings module and the device word of an open table.
#include <cstdio>
#include <cstring>

#include "common/persist/jc_module.h"
#include "common/system/system_internal.h"

namespace {

// Reads or sets single values for a printer handle without a settings context, and reads a device
// word through a table the caller already has. A call for a printer builds a jc::OneShot:
// LoadOneShot fills in the printer information, the module and a table, the caller adds a session,
// and the destructor releases whatever was reached. Nothing is kept between calls. The device-word
// functions own nothing and leave table and session to their caller.
constexpr char16_t kModuleName[] = u"Jarlo64.DLL";
constexpr DWORD kVersions[] = {JC_VERSION, 0};

// The bytes of the caller's buffer for a type.
DWORD QueryBufferBytes(DWORD type) {
    switch (type) {
    case 1: case 3: case 4: case 7: case 8: return 18;
    case 2: case 5: return 34;
    case 6: return 130;
    default: return 2;
    }
}

}  // namespace

namespace jc {

OneShot::~OneShot() {
    // The tests let a half-filled object unwind. A session is stored only after the table opened
    // it, and a table only together with dispose, so both calls have what they need.
    if (session) table->close(session);
    if (table) dispose(table, 0, 0);
    if (secure) dispose(secure, 0, 0);
    if (module) FreeLibrary(module);
    if (printerInfo) GlobalFree(printerInfo);
}

bool LoadOneShot(OneShot* q, HANDLE printer, DWORD version) {
    q->printerInfo = CmnAllocPrinterInfo(printer, 2);
    if (!q->printerInfo) return false;
    WCHAR path[CMN_PATH_CCH];
    if (!CmnGetDriverDirForPrinter(printer, path, CMN_PATH_CCH) || !path[0]) return false;
    size_t at = 0;
    while (path[at]) ++at;
    // The name takes 12 characters with its terminator. It is appended directly, so the folder
    // text must already end in its separator.
    if (at + sizeof kModuleName / sizeof(WCHAR) > CMN_PATH_CCH) return false;  // never a cut path
    std::memcpy(path + at, kModuleName, sizeof kModuleName);
    q->module = LoadLibraryW(path);
    if (!q->module) return false;
    auto get = cmn::ProcAs<PFN_JCGetInterface>(q->module, "JCGetInterface");
    auto dispose = cmn::ProcAs<PFN_JCDisposeInterface>(q->module, "JCDisposeInterface");
    if (!get || !dispose) return false;
    const DWORD asked[] = {version, 0};
    for (const DWORD* v = version ? asked : kVersions; *v; ++v) {
        void* table = nullptr;
        // A refused version leads to the next one, while an acceptance without a table ends the
        // search.
        if (get(*v, &table, 0) != 0) continue;
        if (!table) return false;
        q->getInterface = get;
        q->dispose = dispose;
        q->table = static_cast<JcInterface*>(table);
        q->version = *v;
        return true;
    }
    return false;
}

}  // namespace jc

BOOL JcQueryPrinterValue(HANDLE printer, DWORD type, DWORD kind, void* dst) {
    if (!dst) return FALSE;
    jc::OneShot q;
    if (!jc::LoadOneShot(&q, printer)) return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(q.printerInfo);
    HANDLE session = nullptr;
    if (q.table->open(info->pPrinterName ? info->pPrinterName : u"", &session) != 0) return FALSE;
    q.session = session;

    DWORD bytes = QueryBufferBytes(type);
    DWORD needed = 0;
    DWORD rc = q.table->get(q.session, type, kind, nullptr, 0, &needed);
    // Other errors of the size query are passed over as long as a size came back; the read that
    // follows decides.
    if (rc == JC_E_NO_VALUE || needed == 0) return FALSE;
    rc = jc::ReadText(q.table, q.session, type, kind, dst, bytes, needed);
    // A value the module failed to give is not reported as one.
    if (rc != 0) {
        std::memset(dst, 0, bytes);
        return FALSE;
    }
    return TRUE;
}

BOOL JcSetPrinterValue(HANDLE printer, DWORD type, DWORD kind, const void* value, DWORD size) {
    if (!value) return FALSE;
    jc::OneShot q;
    // A version given explicitly is the only one asked for, with no fallback to the list.
    if (!jc::LoadOneShot(&q, printer, JC_VERSION_BASIC)) return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(q.printerInfo);
    HANDLE session = nullptr;
    if (q.table->open(info->pPrinterName ? info->pPrinterName : u"", &session) != 0) return FALSE;
    q.session = session;
    return q.table->set(q.session, type, kind, value, size) == 0 ? TRUE : FALSE;
}

DWORD JcCallSetMode(JcInterface* table, HANDLE session, DWORD a, DWORD b) {
    return table ? table->setMode(session, a, b) : DWORD(ERROR_INVALID_PARAMETER);
}

DWORD JcCallGetValue(JcInterface* table, HANDLE session, DWORD code, void* buffer) {
    if (!table) return ERROR_INVALID_PARAMETER;
    DWORD needed = 0;
    // buffer must hold at least 4 bytes; the size the module reports back is dropped.
    return table->getValue(session, code, 1, JC_KIND_NUMBER, buffer, 4, &needed);
}

DWORD JcQueryDeviceWord(JcInterface* table, HANDLE session) {
    JcCallSetMode(table, session, 2, 0);
    DWORD word = 0;
    // A failed get may have touched word, so it is reset. The second mode switch runs after a
    // failure too, so the first is not left without its counterpart.
    if (JcCallGetValue(table, session, JC_VALUE_DEVICE_WORD, &word) != 0) word = 0;
    JcCallSetMode(table, session, 0, 2);
    return word;
}
