// Calls into the job-control module that the bridge's files share and the rendering
// module's own bridge reuses: one load of the module, text reads, the type table.
#pragma once

#include "common/persist/jc_bridge.h"

namespace jc {

// The longest answer the bridge takes from the module, in bytes: every text it keeps
// is far shorter, and a claim beyond this is not a text of job information.
constexpr DWORD kMaxAnswerBytes = 65536;

// A zero-filled work buffer released on every path.
struct WorkBuffer {
    explicit WorkBuffer(DWORD bytes) : data(static_cast<BYTE*>(StgAllocZero(bytes))) {}
    ~WorkBuffer() { StgFree(data); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    LPWSTR Text() const { return reinterpret_cast<LPWSTR>(data); }
    BYTE* data;
};

// A load of the printer's module of its own, for one call: printer information,
// module, entries, the table obtained (and a secure table when one was asked for)
// and a session, released in reverse on every path.
struct OneShot {
    OneShot() = default;
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;
    ~OneShot();
    void* printerInfo = nullptr;  // PRINTER_INFO_2W of the printer
    HMODULE module = nullptr;
    PFN_JCGetInterface getInterface = nullptr;
    PFN_JCDisposeInterface dispose = nullptr;
    JcInterface* table = nullptr;
    DWORD version = 0;  // of the table
    JcSecureInterface* secure = nullptr;
    HANDLE session = nullptr;
};
// Takes the printer's information, loads "Jarlo64.DLL" from its driver folder and
// obtains the table of the version (0: the first of the versions the bridge asks for);
// false on any failure.
bool LoadOneShot(OneShot* q, HANDLE printer, DWORD version = 0);

// One information type: its number, its mask bit and the item it is read into or
// written from (0: none).
struct TypeRow {
    DWORD type;
    DWORD bit;
    WORD item;
};

// The row of a type, or null.
const TypeRow* FindRow(DWORD type);
// Calls fn for every type of the mask that has an item of its own (types 1-11, in
// table order; 9-11 only with user authentication) whose item the context has.
void ForMaskedInfoItems(SettingsContext* ctx, DWORD mask, void (*fn)(SettingsContext*, const TypeRow&, ItemDescriptor*));
// The bytes of the buffer a type travels in (the item's length in UTF-16 characters,
// 32 for types 7, 256 and 257, 4 for 258) and its item (null for 256-258); 0 when the
// item is missing.
DWORD ItemBufferBytes(SettingsContext* ctx, const TypeRow& row, ItemDescriptor** item);
// Reads a value of needed bytes into dst of dstBytes: straight in when it fits, else
// through a buffer of its own of which the first dstBytes are kept. A text (and
// anything taken from a larger buffer) ends in dst's last character whatever the
// module wrote. Answers the module's result, or an error of its own for an answer
// beyond kMaxAnswerBytes or a shortage of memory.
DWORD ReadText(JcInterface* table, HANDLE session, DWORD type, DWORD kind, void* dst, DWORD dstBytes, DWORD needed);

}  // namespace jc
