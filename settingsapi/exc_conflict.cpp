// The conflict API's handle and the bodies of its exports: a job's "@PJL SET" lines
// set as a base, one line at a time applied with the driver's rules, the lines that
// changed read back; option lists, printer values, the default DEVMODE in the ANSI
// layout and the settings INI name. Every reader writes the needed length first and
// copies only into a buffer of that size or more.
#include <cstring>
#include <utility>

#include "common/modeldata/modeldata.h"
#include "common/persist/bid_query.h"
#include "common/persist/jc_bridge.h"
#include "settingsapi/api.h"
#include "settingsapi/exc.h"
#include "data/item_ids.h"

namespace {

constexpr int kPrinterNameCch = 260;
// Size of both user code buffers, the terminator included: eight characters and a NUL.
constexpr int kUserCodeBytes = 9;
constexpr DWORD kUserCodeInfo = 1;

// The length pointer is optional in the exports, so their direct writes to it go through this null
// check.
void SetLength(LONG* length, LONG value) {
    if (length) *length = value;
}

// Copies size bytes into the caller's buffer when it holds them: 0, else 1.
LONG CopyOut(const void* text, LONG needed, LONG size, LPSTR buffer) {
    if (!buffer || size < needed) return 1;
    std::memcpy(buffer, text, size_t(needed));
    return 0;
}

// An ANSI printer name as UTF-16 of at most 260 characters.
bool WideName(LPCSTR name, WCHAR (&wide)[kPrinterNameCch + 1]) {
    if (!name || !name[0]) return false;
    CmnAnsiToWide(wide, name, kPrinterNameCch + 1);
    return true;
}

// A printer opened by ANSI name and closed on every path.
class Printer {
public:
    explicit Printer(LPCSTR name) {
        WCHAR wide[kPrinterNameCch + 1];
        // A missing name and a failed open both leave the handle null, which is what callers test
        // through get().
        if (WideName(name, wide) && !OpenPrinterW(wide, &handle_, nullptr)) handle_ = nullptr;
    }
    ~Printer() {
        if (handle_) ClosePrinter(handle_);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    HANDLE get() const { return handle_; }
    // Hands ownership to the caller; the destructor then finds null and leaves the printer open.
    HANDLE release() { return std::exchange(handle_, nullptr); }

private:
    HANDLE handle_ = nullptr;
};

// Closing is followed by a flush of the context cache, so code here that ends a context should
// come through this function to keep the two together.
void CloseContext(SettingsContext* ctx) {
    if (!ctx) return;
    StgCloseSettingsContext(ctx);
    StgFlushContextCache(1);
}

// A context of the handle's printer in conflict-API mode, the installed options
// refreshed and the user code of the job-control module taken; -1 when it fails.
int ExcOpenContext(ExcHandle* handle, BOOL query) {
    // The field is cleared before the old context is closed, so a failed open below leaves null
    // there and not a pointer to a closed context.
    CloseContext(std::exchange(handle->context, nullptr));
    handle->context = StgOpenSettingsContext(handle->printer, handle->printer, nullptr, STG_MODE_CONFLICT_API);
    if (!handle->context) return -1;
    BidRefreshDeviceOptions(handle->context, query);
    WCHAR code[kUserCodeBytes] = {};
    // The user code is optional: when the query yields nothing or the context lacks the item, the
    // open still counts as a success.
    if (JcQueryPrinterValue(handle->printer, kUserCodeInfo, 1, code)) {
        char ansi[kUserCodeBytes] = {};
        CmnWideToAnsi(ansi, code, kUserCodeBytes);
        // Forces a terminator in the last byte, whatever the conversion wrote, because the item is
        // given the address of this text.
        ansi[kUserCodeBytes - 1] = 0;
        if (ItemDescriptor* item = StgFindItem(handle->context, QDV_qdmUserCode))
            StgWriteItem(handle->context, item, uint64_t(uintptr_t(ansi)));
    }
    return 0;
}

void FreeText(char** text, int32_t* length) {
    StgFree(*text);
    *text = nullptr;
    *length = 0;
}

// Forgets the recorded items and both texts. Reopening also replaces the context, which drops item
// values applied by earlier lines; without it the old context stays for FreeHandle to close. The
// device options are refreshed with query FALSE here, while the first open passes TRUE.
int ExcResetHandle(ExcHandle* handle, bool reopen) {
    std::memset(handle->recorded, 0, size_t(handle->recordedCount));
    std::memset(handle->values, 0, size_t(handle->recordedCount) * sizeof(int32_t));
    FreeText(&handle->change, &handle->changeLength);
    FreeText(&handle->base, &handle->baseLength);
    return reopen ? ExcOpenContext(handle, FALSE) : 0;
}

// Also called on a partly built handle, where the zeroed allocation leaves null in what was not
// obtained. The context is closed before the printer handle it was opened on.
void FreeHandle(ExcHandle* handle) {
    StgFree(handle->recorded);
    StgFree(handle->values);
    CloseContext(handle->context);
    if (handle->printer) ClosePrinter(handle->printer);
    StgFree(handle);
}

// The result of a change computation as the exports give it.
LONG ChangeResult(ExcHandle* handle, int computed, LONG* length) {
    SetLength(length, handle->changeLength);
    return computed;
}

}  // namespace

ExcHandle* ExcApiGetExclusive(LPCSTR printerName) {
    Printer printer(printerName);
    if (!printer.get()) return nullptr;
    auto* handle = static_cast<ExcHandle*>(StgAllocZero(sizeof(ExcHandle)));
    if (!handle) return nullptr;
    // Ownership moves once the handle exists: before this point the local Printer closes the
    // printer on return, afterwards FreeHandle does.
    handle->printer = printer.release();
    handle->recordedCount = kExcRecordedItems;
    handle->recorded = static_cast<BYTE*>(StgAllocZero(uint32_t(kExcRecordedItems)));
    handle->values = static_cast<int32_t*>(StgAllocZero(uint32_t(kExcRecordedItems) * sizeof(int32_t)));
    if (!handle->recorded || !handle->values || ExcOpenContext(handle, TRUE) != 0) {
        FreeHandle(handle);
        return nullptr;
    }
    return handle;
}

void ExcApiFreeExclusive(ExcHandle* handle) {
    if (!handle) return;
    ExcResetHandle(handle, false);
    FreeHandle(handle);
}

// Starts from a fresh context, applies the recognised lines in order, checks that the required
// items were recorded, then stores the text and computes the first changes. Returns -2 for a null
// or incomplete text, -1 for a failure, else the result of PjlComputeChanges. The old base is gone
// even when the new one is refused.
LONG ExcApiSetCommandBase(ExcHandle* handle, LPCSTR text, LONG* length) {
    if (!handle) return -1;
    SetLength(length, 0);
    if (ExcResetHandle(handle, true) != 0) return -1;
    if (!text) return -2;
    char name[kPjlTokenSize], value[kPjlTokenSize];
    for (const char* p = text;;) {
        const int n = PjlParseLine(p, name, value);
        // The parser's result drives the loop: negative is an error, zero the end of the text, and
        // a positive count the characters to step over.
        if (n < 0) return -1;
        if (n == 0) break;
        p += n;
        // Lines with an unknown name are skipped without an error. Printer options are accepted
        // here beside job commands, whereas ExcApiUpdateCommand looks up job commands alone.
        // Values are applied with resolve false.
        if (const PjlCommandRecord* record = PjlFindCommand(handle, name, PJLU_JOB | PJLU_PRINTER_OPTION))
            if (PjlApplyLine(handle, record, value, false) != 0) return -1;
    }
    const PjlItemList* required = PjlGetBaseCommandList();
    // An empty text counts as incomplete even if the required list has no entries. One unrecorded
    // item is enough to refuse the base.
    bool complete = text[0] != 0;
    for (int i = 0; i < required->count; ++i) complete = complete && PjlIsRecorded(handle, uint32_t(required->items[i]));
    if (!complete) {
        // The lines were already applied to the context, so clearing the records alone would leave
        // their values behind; reopening removes those too.
        ExcResetHandle(handle, true);
        return -2;
    }
    const size_t bytes = std::strlen(text) + 1;
    // The length is kept as a signed 32-bit number, so a text that would not fit is refused before
    // the narrowing casts.
    if (bytes > size_t(INT32_MAX)) return -1;
    handle->base = static_cast<char*>(StgAllocZero(uint32_t(bytes)));
    if (!handle->base) return -1;
    std::memcpy(handle->base, text, bytes);
    handle->baseLength = int32_t(bytes);
    // The base must be stored by now, because the computation compares against it and rewrites it.
    // The null candidate means that no single line was proposed.
    return ChangeResult(handle, PjlComputeChanges(handle, nullptr), length);
}

LONG ExcApiGetCommandBase(ExcHandle* handle, LONG size, LPSTR buffer, LONG* length) {
    if (!handle) return -1;
    SetLength(length, handle->baseLength);
    if (handle->baseLength == 0) return 0;
    return CopyOut(handle->base, handle->baseLength, size, buffer);
}

// Applies one line on top of the base with resolve true and stores the resulting changes for
// ExcApiGetCommandChange. A null line returns at once and keeps an earlier change text; any other
// call discards that text first, even when the line turns out to be ignored.
LONG ExcApiUpdateCommand(ExcHandle* handle, LPCSTR line, LONG* length) {
    if (!handle) return -1;
    if (!line) return 0;
    SetLength(length, 0);
    FreeText(&handle->change, &handle->changeLength);
    char name[kPjlTokenSize], value[kPjlTokenSize];
    const int n = PjlParseLine(line, name, value);
    if (n < 0) return -1;
    const PjlCommandRecord* record = n > 0 ? PjlFindCommand(handle, name, PJLU_JOB) : nullptr;
    // An unknown command, a missing base or a command that is not present is not an error: the
    // result is 0 with length 0.
    if (!record || !handle->base || !PjlCommandPresent(handle, record)) return 0;
    if (PjlApplyLine(handle, record, value, true) != 0) return -1;
    return ChangeResult(handle, PjlComputeChanges(handle, line), length);
}

LONG ExcApiGetCommandChange(ExcHandle* handle, LONG size, LPSTR buffer, LONG* length) {
    if (!handle) return -1;
    SetLength(length, handle->changeLength);
    if (handle->changeLength == 0) return 0;
    if (CopyOut(handle->change, handle->changeLength, size, buffer) != 0) return 1;
    // The change text is handed out once. A call that returns 1 for lack of room keeps it for the
    // retry; after a successful copy the next call reports length 0.
    FreeText(&handle->change, &handle->changeLength);
    return 0;
}

namespace {

// A list built in a text handed to the caller: 1 when the buffer is short, else 0.
LONG ListOut(const PjlText& list, LONG size, LPSTR buffer, LONG* length) {
    SetLength(length, list.length);
    if (list.length == 0) return 0;
    return CopyOut(list.data, list.length, size, buffer);
}

}  // namespace

LONG ExcApiGetCommandValue(ExcHandle* handle, LPCSTR name, LONG possibleNow, LONG size, LPSTR buffer, LONG* length) {
    if (!handle) return -1;
    SetLength(length, 0);
    const PjlCommandRecord* record = PjlFindCommand(handle, name, PJLU_JOB);
    // Asking for the values possible now needs the command to be present; asking for the general
    // list does not.
    if (!record || (possibleNow && !PjlCommandPresent(handle, record))) return 0;
    PjlText list{};
    if (PjlTextStart(&list) != 0) return -1;
    LONG result = PjlListCommandValues(handle, record, possibleNow != 0, &list) != 0
                      ? -1 : ListOut(list, size, buffer, length);
    PjlTextFree(&list);
    return result;
}

// Lists the texts of the option's values that the model offers, each ended by a NUL, with one more
// NUL closing the list. Two values "OFF" and "ON" need 4 + 3 + 1 = 8 bytes. An empty list gets no
// closing NUL, so its length is 0.
LONG ExcApiGetPrinterOption(ExcHandle* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) {
    if (!handle) return -1;
    SetLength(length, 0);
    const PjlCommandRecord* record = PjlFindCommand(handle, name, PJLU_PRINTER_OPTION);
    if (!record || PjlValueCount(record) == 0) return 0;
    PjlText list{};
    if (PjlTextStart(&list) != 0) return -1;
    bool ok = true;
    for (int i = 0; ok && i < PjlValueCount(record); ++i) {
        const PjlValueEntry* entry = PjlValueAt(record, i);
        if (entry->text && PjlIsValueAvailable(handle->context, record, entry))
            ok = PjlTextAppend(&list, entry->text) == 0 && PjlTextPut(&list, 0) == 0;
    }
    if (ok && list.length > 0) ok = PjlTextPut(&list, 0) == 0;
    LONG result = ok ? ListOut(list, size, buffer, length) : -1;
    PjlTextFree(&list);
    return result;
}

LONG ExcApiGetPrinterValue(ExcHandle* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) {
    if (!handle) return -1;
    SetLength(length, 0);
    const PjlCommandRecord* record = PjlFindCommand(handle, name, PJLU_PRINTER_VALUE);
    if (!record) return 0;
    int needed = 0;
    // Without a buffer the room is passed as 0 whatever size says, so the call just measures the
    // text.
    const int result = PjlFormatPrinterValue(handle->context, record, buffer ? int(size) : 0, buffer, &needed);
    SetLength(length, needed);
    return result;
}

namespace {

// Byte offsets of the two DEVMODE layouts.
constexpr DWORD kWideNameBytes = 64;   // dmDeviceName of 32 UTF-16 characters
constexpr DWORD kAnsiNameBytes = 32;
// These fields have the same layout in both forms; only the two names differ in width. The form
// name therefore starts at 64 + 38 = 102 in the wide layout and at 32 + 38 = 70 in the ANSI one.
constexpr DWORD kCopiedFieldBytes = 38;  // dmSpecVersion through dmCollate
constexpr DWORD kWideFormName = 102;
constexpr DWORD kAnsiFormName = 70;
constexpr DWORD kFormNameCch = 32;
constexpr DWORD kWideAfterForm = 166;  // dmLogPixels
constexpr DWORD kAnsiAfterForm = 102;
// Each of the two names shrinks from 64 to 32 bytes, which makes 64 in all.
constexpr DWORD kLayoutDifference = 64;

// Reads the low byte first, one byte at a time, so the position needs no alignment.
WORD Word(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
void PutWord(BYTE* p, WORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// The UTF-16 DEVMODE in the ANSI layout; false when its sizes do not fit the room.
bool ToAnsi(const BYTE* wide, DWORD wideSize, BYTE* ansi, DWORD room, LPCSTR printerName) {
    // dmSize and dmDriverExtra lie 4 and 6 bytes after dmSpecVersion.
    const DWORD size = Word(wide + kWideNameBytes + 4);
    const DWORD extra = Word(wide + kWideNameBytes + 6);
    // The lower bound also protects the subtractions below: at the smallest size, 166, the ANSI
    // size is 102 and the tail after the form name is empty.
    if (size < kWideAfterForm || size + extra > wideSize || size - kLayoutDifference + extra > room) return false;
    const DWORD ansiSize = size - kLayoutDifference;
    std::memset(ansi, 0, kAnsiNameBytes);
    std::memcpy(ansi + kAnsiNameBytes, wide + kWideNameBytes, kCopiedFieldBytes);
    // The block copied above carries the wide dmSize, so it is replaced; dmDriverExtra stays as
    // copied.
    PutWord(ansi + kAnsiNameBytes + 4, WORD(ansiSize));
    // Moves the remaining public fields and the private driver data in one piece. With size 220
    // and extra 1000, the ANSI size is 156 and 156 + 1000 - 102 = 1054 bytes are copied, which
    // ends exactly at wide offset 1220.
    std::memcpy(ansi + kAnsiAfterForm, wide + kWideAfterForm, ansiSize + extra - kAnsiAfterForm);
    WCHAR form[kFormNameCch + 1] = {};
    // The copy has one more character than the field, so a form name that fills all 32 is still
    // terminated for the conversion.
    std::memcpy(form, wide + kWideFormName, kFormNameCch * sizeof(WCHAR));
    char formAnsi[kFormNameCch + 1] = {};
    CmnWideToAnsi(formAnsi, form, int(sizeof formAnsi));
    std::memcpy(ansi + kAnsiFormName, formAnsi, kFormNameCch);
    // The device name comes from the caller's ANSI name, not from the wide structure. At most 31
    // characters are copied over the zeroed field, which keeps its last byte as the terminator.
    strncpy(reinterpret_cast<char*>(ansi), printerName, kAnsiNameBytes - 1);
    return true;
}

}  // namespace

// The needed length depends on neither printer nor flags, so it is reported before both are looked
// at, and a size query works with any flags. The defaults are built in a temporary wide structure
// and then converted.
LONG ExcApiGetDriverDevmode(LPCSTR printerName, DWORD flags, LONG size, void* devmode, LONG* length) {
    const DWORD wideSize = DmGetDevmodeSize();
    const LONG needed = LONG(wideSize - kLayoutDifference);
    SetLength(length, needed);
    if (!devmode || size < needed) return 1;
    if (flags != 1) return -1;
    Printer printer(printerName);
    if (!printer.get()) return -1;
    SettingsContext* ctx = StgOpenSettingsContext(printer.get(), printer.get(), nullptr, STG_MODE_CONFLICT_API);
    if (!ctx) return -1;
    auto* wide = static_cast<BYTE*>(StgAllocZero(wideSize));
    LONG result = -1;
    if (wide && ApiGetDevmode(ctx, API_DM_DEFAULTS, wide) != -1 &&
        ToAnsi(wide, wideSize, static_cast<BYTE*>(devmode), DWORD(size), printerName))
        result = 0;
    StgFree(wide);
    // The context is closed here, ahead of the printer handle, which the local Printer closes on
    // return.
    CloseContext(ctx);
    return result;
}

LONG ExcApiGetIniFileName(LPCSTR printerName, LONG size, LPSTR buffer, LONG* length) {
    Printer printer(printerName);
    if (!printer.get()) return -1;
    WCHAR path[MAX_PATH] = {};
    const int mode = CmnIsTerminalServerCached(printer.get()) ? 1 : 0;
    if (!CmnGetIniFileNameForApi(path, MAX_PATH, mode, printer.get())) return -1;
    // Two bytes per UTF-16 unit leave room for double-byte code pages.
    char ansi[MAX_PATH * 2] = {};
    CmnWideToAnsi(ansi, path, int(sizeof ansi));
    // An empty path gives length 0 and result 0 with the buffer untouched. The earlier -1 returns
    // leave the caller's length as it was.
    const LONG needed = ansi[0] ? LONG(std::strlen(ansi) + 1) : 0;
    SetLength(length, needed);
    if (needed == 0) return 0;
    return CopyOut(ansi, needed, size, buffer);
}
