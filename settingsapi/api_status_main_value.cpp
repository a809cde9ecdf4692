// The handlers of the statuses whose record is one value of their main item, the item
// the status table names for the id.
#include "settingsapi/api_status_internal.h"

namespace apistatus {

namespace {

WORD MainItem(DWORD id) {
    const StatusRecord* status = ApiFindStatusRecord(long(id));
    return status ? WORD(status->mainItem) : 0;
}

}  // namespace

LONG SetMainValue(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = MainItem(id);
    const DWORD value = U32(record, 4);
    if (!item || !Allowed(ctx, item, value)) return -1;
    Put(ctx, item, value);
    return 1;
}

LONG VerifyMainValue(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = MainItem(id);
    return item && U32(record, 4) == DWORD(Item(ctx, item)) ? 1 : -1;
}

LONG GetMainValue(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const WORD item = MainItem(id);
    if (!item) return -1;
    if (record) PutU32(record, 4, DWORD(Item(ctx, item)));
    return kRecordSize;
}

}  // namespace apistatus
