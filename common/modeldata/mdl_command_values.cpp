// The values of the PJL command table that the current settings allow, and the
// consistency pass after a command value was applied.
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "data/tables.h"
#include "data/item_ids.h"

namespace {

// Capacity of the noted array in TryValue. Pairs past the twentieth are still stored in the
// settings, but only noted pairs are compared after the consistency pass.
constexpr int kMaxTrialPairs = 20;

// Each row holds the command's item, the item whose nonzero value means locked, and the item
// holding the locked value. LockedEntry walks the rows in order, so an earlier row wins. Item 0
// names no command, because MdlFindCommandRecord rejects it.
constexpr MdlLockedValueRow kLockedValues[] = {
    {13, 10419, 1202},  // dmDefaultSource: tray lock
    {54, 10420, 1203},  // qdmMediaType: media lock
    {91, 10421, 1204},  // qdmNUPPOSTKind: N-up kind lock
    {0, 10422, 1205},   // every N-up kind
    {58, 10423, 1206},  // qdmFuncSelectDuplex: duplex lock
    {689, 10424, 1207}, // qdmLockPrnMethod: print type lock
    {10434, 10425, 1208},  // resolution lock
    {15, 10426, 1209},  // dmColor: colour lock
};
// Row positions matter: moving the media row away from index 1 stops the build here.
static_assert(kLockedValues[1].lockBitItem == QDV_qdmLock000InfoBitMedia);

// Condition chains carry 32-bit item numbers, and only the low 16 bits select the item: 0x1000D
// reads item 13.
DWORD Stored(SettingsContext* ctx, int32_t item) { return DWORD(StgGetItemValue(ctx, WORD(item & 0xffff), nullptr)); }

bool IsOffValue(const PjlValueEntry* entry) { return (entry->flags & PJLV_NEUTRAL) != 0; }

// What a value trial changes and puts back: the whole settings buffer, the items'
// change marks, the change word and the dirty mark, so that a query never changes
// the settings.
class SettingsSnapshot {
public:
    // taken_ becomes true only after everything has been copied. A missing buffer or state, or a
    // failed allocation, leaves it false, and callers must check Taken() before changing any
    // setting.
    explicit SettingsSnapshot(SettingsContext* ctx) : ctx_(ctx) {
        if (!ctx->buffer || !ctx->state) return;
        buffer_ = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
        items_ = StgSnapshotItemTable(ctx);
        if (!buffer_ || !items_ || !items_->items) return;
        std::memcpy(buffer_, ctx->buffer, sizeof(SettingsBuffer));
        changeWord_ = ctx->state->changeWord;
        dirty_ = ctx->state->dirty;
        taken_ = true;
    }
    // Without a complete snapshot nothing is written back to the settings. The two copies are
    // still handed over for release, since one allocation may have succeeded when the other
    // failed.
    ~SettingsSnapshot() {
        if (taken_) {
            std::memcpy(ctx_->buffer, buffer_, sizeof(SettingsBuffer));
            ctx_->state->changeWord = changeWord_;
            ctx_->state->dirty = dirty_;
        }
        StgRestoreItemTable(taken_ ? ctx_ : nullptr, items_);
        StgFree(buffer_);
    }
    // A copy would restore the settings and release the same two blocks a second time.
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;
    bool Taken() const { return taken_; }

private:
    SettingsContext* ctx_;
    SettingsBuffer* buffer_ = nullptr;
    ItemTable* items_ = nullptr;
    DWORD changeWord_ = 0;
    DWORD dirty_ = 0;
    bool taken_ = false;
};

// Applies the value with the record's pairs and the entry's set list, runs the
// consistency pass and answers whether every item set still holds its value.
BOOL TryValue(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry) {
    // Being a local, the snapshot is restored on every return path, after the result has been
    // worked out from the trial settings.
    SettingsSnapshot snapshot(ctx);
    // With no way to put the settings back, the value is reported as not allowed and the trial is
    // not run.
    if (!snapshot.Taken()) return FALSE;
    struct Pair {
        int32_t item;
        DWORD value;
    } noted[kMaxTrialPairs];
    int count = 0;
    auto set = [&](int32_t item, DWORD value) {
        StgSetItemValue(ctx, WORD(item & 0xffff), value);
        if (count < kMaxTrialPairs) noted[count++] = {item, value};
    };
    // Neutral entries and items above QDV_qdmBidiFunc are not stored directly; for them only the
    // two pair lists below take effect.
    if (!IsOffValue(entry) && record->item <= QDV_qdmBidiFunc) set(int32_t(record->item), DWORD(entry->value));
    // Later pairs overwrite earlier ones, yet all noted pairs are compared. If a preset pair sets
    // item 58 to 1 and the set list sets it to 2, the first note no longer matches and the value
    // is refused.
    for (const ConditionChain* p = record->presetPairs; p; p = p->next) set(p->item, p->value);
    for (const ConditionChain* p = entry->setList; p; p = p->next) set(p->item, p->value);
    // This pass may change items that were just set, which is exactly what the comparison below
    // detects.
    MdlRefreshPaperItems(ctx);
    for (int i = count - 1; i >= 0; --i)
        if (Stored(ctx, noted[i].item) != noted[i].value) return FALSE;
    return TRUE;
}

}  // namespace

const MdlLockedValueRow* MdlGetLockedValueTable(void) { return kLockedValues; }

int MdlGetLockedValueCount(void) { return int(sizeof kLockedValues / sizeof kLockedValues[0]); }

// The first record with the item decides: if it fails the usage or condition test, later records
// are not tried. One shared usage bit is enough, and option conditions are evaluated whenever the
// record has them, even if the caller did not ask for that bit.
const PjlCommandRecord* MdlFindCommandRecord(SettingsContext* ctx, WORD itemId, uint64_t usage) {
    if (itemId == 0) return nullptr;
    const PjlCommandTable* table = PjlGetCommandTable(ctx);
    for (int i = 0; table && i < table->count; ++i) {
        const PjlCommandRecord* record = &table->records[i];
        if (record->item != itemId) continue;
        uint64_t has = PjlQueryUsage(record);
        if (!(has & usage)) return nullptr;
        if ((has & kPjlQueryOptionConditions) && !MdlEvalMappedConditionChain(ctx, record->optionConditions))
            return nullptr;
        return record;
    }
    return nullptr;
}

// Restricts values only for the N-up command while administrator locks are on and the N-up kind is
// locked; in other cases it answers TRUE.
BOOL MdlIsNupValueAllowedByLock(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry) {
    if (!record || !entry) return FALSE;
    if (!StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) || !CndIsAnyLockSet(ctx) || record->item != QDV_qdmNUPType ||
        !CndIsNupKindLocked(ctx))
        return TRUE;
    // Value 0 is refused under a kind lock, even when all kinds are locked.
    if (DWORD(entry->value) == 0) return FALSE;
    if (CndIsNupKindAllLocked(ctx)) return TRUE;
    // Only the first pair of the set list is compared with the locked kind; an entry without a set
    // list passes.
    return !entry->setList || entry->setList->value == Stored(ctx, QDV_wdmLock003Info);
}

// The N-up check runs after TryValue has restored its snapshot, so it reads the caller's settings
// and not the trial's.
BOOL MdlIsCommandValueAllowed(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry) {
    if (!ctx || !record || !entry) return FALSE;
    BOOL allowed = PjlIsValueTrialCommand(record) ? TryValue(ctx, record, entry)
                                                  : MdlEvalConditionChain(ctx, entry->condition);
    return allowed && MdlIsNupValueAllowedByLock(ctx, record, entry);
}

namespace {

// The command of the item for the usage with its value list; false when it has none.
bool CommandOf(SettingsContext* ctx, WORD itemId, uint64_t usage, const PjlCommandRecord** record,
               const PjlValueList** list) {
    *record = MdlFindCommandRecord(ctx, itemId, usage);
    *list = PjlCommandValueList(*record);
    return *list && (*list)->count > 0 && (*list)->entries;
}

// Under an administrator lock the locked value is the command's only value: its
// position in the list, or -1 when no lock fixes the command.
int LockedEntry(SettingsContext* ctx, WORD itemId, const PjlValueList* list) {
    if (!StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0)) return -1;
    for (const MdlLockedValueRow& row : kLockedValues) {
        // A set lock whose value is missing from the list does not end the search. If no later row
        // matches either, the result is -1 and the caller filters the values normally.
        if (row.commandItem != itemId || Stored(ctx, row.lockBitItem) == 0) continue;
        DWORD locked = Stored(ctx, row.lockedValueItem);
        for (int i = 0; i < list->count; ++i)
            if (DWORD(list->entries[i].value) == locked) return i;
    }
    return -1;
}

}  // namespace

// Returns 0 when the values were copied or there are none, 1 when the buffer is null or too small,
// and -1 when allocation fails. With three allowed values and capacity 2, count becomes 3, nothing
// is copied and the result is 1, so a caller can ask for the count first.
int MdlGetCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count,
                        int skipOff) {
    if (count) *count = 0;
    const PjlCommandRecord* record;
    const PjlValueList* list;
    if (!CommandOf(ctx, itemId, kPjlQueryValues, &record, &list)) return 0;
    auto* found = static_cast<int32_t*>(StgAllocZero(uint32_t(list->count) * sizeof(int32_t)));
    if (!found) return -1;
    int32_t n = 0;
    int locked = LockedEntry(ctx, itemId, list);
    // A locked value is reported alone, without the neutral, never-offered or condition checks.
    if (locked >= 0) {
        found[n++] = int32_t(list->entries[locked].value);
    } else {
        for (int i = 0; i < list->count; ++i) {
            const PjlValueEntry* entry = &list->entries[i];
            if ((skipOff && IsOffValue(entry)) || PjlIsNeverOffered(entry)) continue;
            if (MdlIsCommandValueAllowed(ctx, record, entry)) found[n++] = int32_t(entry->value);
        }
    }
    if (count) *count = n;
    int result = 0;
    if (n > 0 && values && capacity >= n) std::memcpy(values, found, size_t(n) * sizeof(int32_t));
    else if (n > 0) result = 1;
    StgFree(found);
    return result;
}

int MdlListCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count) {
    return MdlGetCommandValues(ctx, itemId, capacity, values, count, 0);
}

// Writes the names as consecutive null-terminated strings closed by one more null. For "ON" and
// "OFF" the size is 3 + 4 + 1 = 8. Return codes are those of MdlGetCommandValues.
int MdlGetCommandValueNames(SettingsContext* ctx, WORD itemId, int32_t capacity, LPSTR buffer, int32_t* size) {
    if (size) *size = 0;
    const PjlCommandRecord* record;
    const PjlValueList* list;
    if (!CommandOf(ctx, itemId, kPjlQueryValues | kPjlQueryOptionConditions, &record, &list)) return 0;
    // Remembers each verdict, so the copying pass picks the same entries that were measured,
    // without running the value trials again.
    auto* allowed = static_cast<BYTE*>(StgAllocZero(uint32_t(list->count)));
    if (!allowed) return -1;
    size_t total = 0;
    for (int i = 0; i < list->count; ++i) {
        const PjlValueEntry* entry = &list->entries[i];
        allowed[i] = entry->text && !PjlIsNeverOffered(entry) && MdlIsCommandValueAllowed(ctx, record, entry);
        if (allowed[i]) total += std::strlen(entry->text) + 1;
    }
    int result = 0;
    if (total > 0) {
        if (size) *size = int32_t(total + 1);
        if (buffer && capacity >= 0 && size_t(capacity) >= total + 1) {
            char* at = buffer;
            for (int i = 0; i < list->count; ++i) {
                if (!allowed[i]) continue;
                size_t length = std::strlen(list->entries[i].text) + 1;
                std::memcpy(at, list->entries[i].text, length);
                at += length;
            }
            *at = 0;
        } else {
            result = 1;
        }
    }
    StgFree(allowed);
    return result;
}

// After a command value was applied: the resolution fallback, the print quality and
// the paper items from the DEVMODE, then the rules of every item.
int MdlRefreshPaperItems(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return 0;
    // A fallback of 0 leaves the print quality item as it is.
    int fallback = CndGetResolutionFallbackExact(ctx, 0);
    if (fallback != 0) StgSetItemValue(ctx, QDV_dmPrintQuality, uint64_t(fallback));
    BYTE* devmode = DmGetContextDevmode(ctx);
    DWORD fields;
    // The DEVMODE is handled as raw bytes, so the field mask is copied out and back instead of
    // being accessed through a cast pointer.
    std::memcpy(&fields, devmode + offsetof(DEVMODEW, dmFields), sizeof fields);
    fields |= DM_PRINTQUALITY;
    std::memcpy(devmode + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
    DmApplyPrintQuality(devmode, ctx);
    DmSetSourcePaperFromId(DWORD(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr)), 8, ctx, devmode);
    DmSetOutPaperFromId(DWORD(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr)), 46, ctx, devmode);
    // Runs last so that the item rules work on the resolution and paper values settled above.
    StgApplyAllItemRules(ctx);
    return 0;
}
