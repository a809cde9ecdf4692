// The printer's font lists in printer data: device fonts, option (cartridge) fonts
// and the font-substitution table, held in the settings buffer as heap lists behind
// items 10005, 10007 and 10009.
#include <cstring>
#include <initializer_list>

#include "common/persist/prs_internal.h"
#include "data/item_ids.h"

namespace {

// Moves three font lists between printer data and the settings context. A load drops the context's
// list, reads the count and the records, and stores a list handle and a count in the items; when
// printer data has no count yet, it first saves the model's list there and reads again. A save
// takes its records from the model or from the items and may skip the write when nothing differs
// from the baseline. Device and option fonts are one block each and share SaveFontList and
// LoadFontList, while the substitution table is stored as numbered pairs of names.
constexpr DWORD kNameBytes = 64;

// One kind of font list: its printer-data values, its items and where the model
// keeps it.
struct FontList {
    // The two values belong together: the count sizes the buffer for the list when it is read
    // back.
    LPCWSTR countValue;
    LPCWSTR listValue;
    WORD countItem;
    WORD listItem;
    // Hands over a heap block that the caller must free, and its record count through the pointer.
    FontListEntry* (*fromModel)(SettingsContext*, LONG*);
};
constexpr FontList kDeviceFonts = {u"DeviceFontNum", u"DeviceFont", 10006, 10007, MdlGetDeviceFontList};
constexpr FontList kOptionFonts = {u"OptionFontNum", u"OptionFont", 10008, 10009, MdlGetCartridgeFontList};

// Frees its block on every return path. Release passes the block on and leaves null behind, as
// when a loaded list goes to StgFontListAdd. It must not be copied, because both copies would free
// the same block.
struct HeapBlock {
    void* bytes = nullptr;
    ~HeapBlock() { StgFree(bytes); }
    void* Release() {
        void* b = bytes;
        bytes = nullptr;
        return b;
    }
};

// The count is stored as two bytes. A missing or larger value makes the call fail, and *count then
// keeps its old value.
bool ReadCount(HANDLE printer, LPCWSTR value, DWORD* count) {
    BYTE bytes[2] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) {
        return false;
    }
    *count = prs::Get16(bytes);
    return true;
}

bool WriteCount(HANDLE printer, LPCWSTR value, DWORD count) {
    BYTE bytes[2];
    prs::Put16(bytes, count);
    return CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, value) != FALSE;
}

// Drops the context's list of a pair of items (a second load replaces it).
void ClearList(SettingsContext* ctx, WORD countItem, WORD listItem) {
    // The handle is known here only through the item, so the list is freed before the item is set
    // to 0.
    StgFontListFree(DWORD(StgGetItemValue(ctx, listItem, nullptr)));
    StgSetItemValue(ctx, countItem, 0);
    StgSetItemValue(ctx, listItem, 0);
}

// The live list of a pair and its count, cut to what its block holds.
const BYTE* ItemList(SettingsContext* ctx, WORD countItem, WORD listItem, DWORD recordSize, DWORD* count) {
    *count = DWORD(StgGetItemValue(ctx, countItem, nullptr));
    void* list = StgFontListGet(DWORD(StgGetItemValue(ctx, listItem, nullptr)));
    // *count keeps the item's value although there is no list. PrsWriteFontTable relies on this to
    // refuse a null table whose count is not 0.
    if (!list) return nullptr;
    // The block's size limits the count: 640 bytes of 64-byte records hold 10, so an item that
    // says 12 is cut to 10.
    SIZE_T held = GlobalSize(list) / recordSize;
    if (*count > held) *count = DWORD(held);
    return static_cast<const BYTE*>(list);
}

// Whether a list must be written: always outside an open kind 0 or without flag 2,
// else only when it differs from the baseline's.
bool ListChanged(SettingsContext* ctx, DWORD flags, const BYTE* list, DWORD count, DWORD recordSize, WORD countItem,
                 WORD listItem) {
    if (ctx->state->kind != 0 || !(flags & PRS_FONTS_IF_CHANGED)) return true;
    // The counts are compared first, so the byte comparison below covers the same number of
    // records on both sides.
    if (count != DWORD(StgGetBaselineItemValue(ctx, countItem, nullptr))) return true;
    const void* baseline = StgFontListGet(DWORD(StgGetBaselineItemValue(ctx, listItem, nullptr)));
    // A baseline block too short for the records counts as different, which keeps memcmp inside
    // it.
    if (!baseline || GlobalSize(const_cast<void*>(baseline)) < SIZE_T(count) * recordSize) return true;
    return std::memcmp(list, baseline, SIZE_T(count) * recordSize) != 0;
}

// An empty or missing list returns FALSE and writes nothing. LoadFontList uses that to recognise a
// model without such fonts.
BOOL SaveFontList(HANDLE printer, SettingsContext* ctx, DWORD flags, const FontList& kind) {
    if (!ctx || !ctx->state) return FALSE;
    HeapBlock model;
    const BYTE* list = nullptr;
    DWORD count = 0;
    if (flags & PRS_FONTS_FROM_MODEL) {
        LONG n = 0;
        // The model's block is freed by the guard on return, so list may be used only within this
        // function.
        model.bytes = kind.fromModel(ctx, &n);
        list = static_cast<const BYTE*>(model.bytes);
        count = n > 0 ? DWORD(n) : 0;
    } else {
        list = ItemList(ctx, kind.countItem, kind.listItem, sizeof(FontListEntry), &count);
    }
    if (!list || count == 0) return FALSE;
    if (!ListChanged(ctx, flags, list, count, sizeof(FontListEntry), kind.countItem, kind.listItem)) return TRUE;
    bool countWritten = WriteCount(printer, kind.countValue, count);
    // The list is written even when the count was not; TRUE needs both.
    bool listWritten =
        CmnSetPrinterDataBinary(printer, list, count * DWORD(sizeof(FontListEntry)), kind.listValue) != FALSE;
    return countWritten && listWritten;
}

// Both items are 0 from the start and are set only at the very end, so a load that fails on the
// way leaves no list behind. A stored count of 0 is a failure here, unlike in
// PrsLoadFontSubstitution.
BOOL LoadFontList(HANDLE printer, SettingsContext* ctx, const FontList& kind) {
    if (!ctx || !ctx->state) return FALSE;
    ClearList(ctx, kind.countItem, kind.listItem);
    DWORD count = 0;
    if (!ReadCount(printer, kind.countValue, &count)) {
        // The first load of a printer stores the model's list.
        if (!SaveFontList(printer, ctx, PRS_FONTS_FROM_MODEL, kind)) return TRUE;
        if (!ReadCount(printer, kind.countValue, &count)) return FALSE;
    }
    if (count == 0) return FALSE;
    DWORD bytes = count * DWORD(sizeof(FontListEntry));
    HeapBlock block;
    block.bytes = StgAllocZero(bytes);
    if (!block.bytes) return FALSE;
    DWORD type = 0, needed = 0;
    // Stored data longer than the count allows fails the call. Shorter data is accepted, and the
    // remaining records stay zero.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kind.listValue), &type, static_cast<BYTE*>(block.bytes), bytes,
                        &needed) != ERROR_SUCCESS) {
        return FALSE;
    }
    // Every name ends inside its record.
    auto* entries = static_cast<FontListEntry*>(block.bytes);
    for (DWORD i = 0; i < count; ++i) entries[i].name[31] = 0;
    // The block leaves the guard here; from now on the list is known by its handle.
    DWORD handle = StgFontListAdd(block.Release());
    if (!handle) return FALSE;
    StgSetItemValue(ctx, kind.countItem, count);
    StgSetItemValue(ctx, kind.listItem, handle);
    return TRUE;
}

// The numbers start at 1. Pair 3 is "TTFontTable3" with "DevFontTable3", or "TTFontDefTable3" with
// "DevFontDefTable3" for the default table.
LPCWSTR FacePattern(DWORD flags) { return (flags & PRS_FONTS_DEFAULT_TABLE) ? u"TTFontDefTable%d" : u"TTFontTable%d"; }
LPCWSTR DevicePattern(DWORD flags) {
    return (flags & PRS_FONTS_DEFAULT_TABLE) ? u"DevFontDefTable%d" : u"DevFontTable%d";
}

}  // namespace

BOOL PrsLoadDeviceFonts(HANDLE printer, SettingsContext* ctx) { return LoadFontList(printer, ctx, kDeviceFonts); }

BOOL PrsLoadOptionFonts(HANDLE printer, SettingsContext* ctx) { return LoadFontList(printer, ctx, kOptionFonts); }

BOOL PrsSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    return SaveFontList(printer, ctx, flags, kDeviceFonts);
}

BOOL PrsSaveOptionFonts(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    return SaveFontList(printer, ctx, flags, kOptionFonts);
}

BOOL PrsLoadFontSubstitution(HANDLE printer, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return FALSE;
    ClearList(ctx, QDV_qdmFontTableNum, QDV_qdmFontTable);
    DWORD count = 0;
    if (!ReadCount(printer, u"FontTableNum", &count)) {
        // A model without a table stores nothing: there is nothing to load.
        PrsSaveFontSubstitution(printer, ctx, PRS_FONTS_FROM_MODEL);
        if (!ReadCount(printer, u"FontTableNum", &count)) return TRUE;
    }
    if (count == 0) return TRUE;
    HeapBlock block;
    block.bytes = StgAllocZero(count * DWORD(sizeof(FontSubstEntry)));
    if (!block.bytes) return FALSE;
    // One unreadable pair is enough to fail the load, although PrsReadFontTable still fills in the
    // others.
    if (PrsReadFontTable(printer, static_cast<FontSubstEntry*>(block.bytes), count, 0) != 0) return FALSE;
    DWORD handle = StgFontListAdd(block.Release());
    if (!handle) return FALSE;
    StgSetItemValue(ctx, QDV_qdmFontTableNum, count);
    StgSetItemValue(ctx, QDV_qdmFontTable, handle);
    return TRUE;
}

// The three results are combined only afterwards, so a failure in one list does not keep the
// others from loading.
BOOL PrsLoadFontLists(HANDLE printer, SettingsContext* ctx) {
    BOOL devices = PrsLoadDeviceFonts(printer, ctx);
    BOOL options = PrsLoadOptionFonts(printer, ctx);
    BOOL substitution = PrsLoadFontSubstitution(printer, ctx);
    return devices && options && substitution;
}

BOOL PrsSaveFontSubstitution(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    if (!ctx || !ctx->state) return FALSE;
    HeapBlock model;
    const FontSubstEntry* table = nullptr;
    DWORD count = 0;
    if (flags & PRS_FONTS_FROM_MODEL) {
        LONG n = 0;
        model.bytes = MdlGetFontSubstTable(ctx, &n);
        // A model without a table is a success that writes nothing, not even a count of 0.
        if (!model.bytes || n <= 0) return TRUE;
        table = static_cast<const FontSubstEntry*>(model.bytes);
        count = DWORD(n);
    } else {
        table = reinterpret_cast<const FontSubstEntry*>(
            ItemList(ctx, QDV_qdmFontTableNum, QDV_qdmFontTable, sizeof(FontSubstEntry), &count));
    }
    // The default table's count goes in only behind its pairs: set-up leaves a table
    // whose count is there, so a write ended half way must leave none.
    if (flags & PRS_FONTS_DEFAULT_TABLE) return PrsWriteFontTable(printer, table, count, PRS_FONTS_DEFAULT_TABLE);
    if (!ListChanged(ctx, flags, reinterpret_cast<const BYTE*>(table), count, sizeof(FontSubstEntry), QDV_qdmFontTableNum,
                     QDV_qdmFontTable)) {
        return TRUE;
    }
    // The current table has two counts: "FontTableNum", written here ahead of the pairs and read
    // by the load, and "LastFontTableNum", which PrsWriteFontTable writes after them.
    WriteCount(printer, u"FontTableNum", count);
    return PrsWriteFontTable(printer, table, count, 0);
}

BOOL PrsWriteFontTable(HANDLE printer, const FontSubstEntry* records, DWORD count, DWORD flags) {
    // An empty table needs no records: only its count is written.
    if (!records && count > 0) return FALSE;
    bool defaults = (flags & PRS_FONTS_DEFAULT_TABLE) != 0;
    // The interface module drops the pairs of a longer earlier table first.
    if (!defaults && CmnGetFlavour() == CMN_FLAVOUR_UI) InstDeleteLastFontTables(printer);
    bool ok = true;
    if (count > 0) {
        HeapBlock faces, devices;
        faces.bytes = StgAllocZero(count * kNameBytes);
        devices.bytes = StgAllocZero(count * kNameBytes);
        if (!faces.bytes || !devices.bytes) return FALSE;
        PrsSplitFontTable(records, static_cast<BYTE*>(faces.bytes), static_cast<BYTE*>(devices.bytes), count);
        WCHAR name[32];
        // Value names count from 1 and the buffers from 0: pair 3 lies at byte 128.
        for (DWORD n = 1; n <= count; ++n) {
            const BYTE* face = static_cast<BYTE*>(faces.bytes) + (n - 1) * kNameBytes;
            const BYTE* device = static_cast<BYTE*>(devices.bytes) + (n - 1) * kNameBytes;
            wsprintfW(name, FacePattern(flags), int(n));
            // A failed write is remembered in ok but does not stop the remaining pairs or the
            // count.
            if (!CmnSetPrinterDataBinary(printer, face, kNameBytes, name)) ok = false;
            wsprintfW(name, DevicePattern(flags), int(n));
            if (!CmnSetPrinterDataBinary(printer, device, kNameBytes, name)) ok = false;
        }
    }
    if (!WriteCount(printer, defaults ? u"DefFontTableNum" : u"LastFontTableNum", count)) ok = false;
    return ok ? TRUE : FALSE;
}

// Returns 0 when each pair was read, otherwise an error code. The records are filled in either
// case, with empty names for a pair that failed, so a caller may still use the rest.
DWORD PrsReadFontTable(HANDLE printer, FontSubstEntry* records, DWORD count, DWORD flags) {
    if (!records) return ERROR_NOT_ENOUGH_MEMORY;
    HeapBlock faces, devices;
    // With a count of 0 both buffers stay null; the loop does not run and PrsJoinFontTable returns
    // at once.
    if (count > 0) {
        faces.bytes = StgAllocZero(count * kNameBytes);
        devices.bytes = StgAllocZero(count * kNameBytes);
        if (!faces.bytes || !devices.bytes) return ERROR_NOT_ENOUGH_MEMORY;
    }
    DWORD error = 0;
    WCHAR name[32];
    for (DWORD n = 1; n <= count; ++n) {
        BYTE* face = static_cast<BYTE*>(faces.bytes) + (n - 1) * kNameBytes;
        BYTE* device = static_cast<BYTE*>(devices.bytes) + (n - 1) * kNameBytes;
        DWORD type = 0, needed = 0;
        wsprintfW(name, FacePattern(flags), int(n));
        DWORD faceError = GetPrinterDataW(printer, name, &type, face, kNameBytes, &needed);
        wsprintfW(name, DevicePattern(flags), int(n));
        DWORD deviceError = GetPrinterDataW(printer, name, &type, device, kNameBytes, &needed);
        if (faceError != ERROR_SUCCESS || deviceError != ERROR_SUCCESS) {
            // Both halves are emptied even if just one could not be read, so no face is left
            // without its device font.
            std::memset(face, 0, kNameBytes);
            std::memset(device, 0, kNameBytes);
            // The device font's error goes before the face's, and a later bad pair replaces the
            // error of an earlier one.
            error = deviceError != ERROR_SUCCESS ? deviceError : faceError;
            continue;
        }
        // Every name ends inside its 32 characters.
        face[kNameBytes - 2] = face[kNameBytes - 1] = 0;
        // Bytes 62 and 63 are character 31, the last of the 32, so up to 31 characters of a name
        // remain.
        device[kNameBytes - 2] = device[kNameBytes - 1] = 0;
    }
    PrsJoinFontTable(records, static_cast<BYTE*>(faces.bytes), static_cast<BYTE*>(devices.bytes), count);
    return error;
}

// Copies the whole 64 bytes of each name, not just up to its zero, so both fields of a record must
// be at least that long. Any null pointer makes it do nothing.
void PrsSplitFontTable(const FontSubstEntry* records, BYTE* faces, BYTE* deviceFonts, DWORD count) {
    if (!records || !faces || !deviceFonts) return;
    for (DWORD i = 0; i < count; ++i) {
        std::memcpy(faces + i * kNameBytes, records[i].face, kNameBytes);
        std::memcpy(deviceFonts + i * kNameBytes, records[i].deviceFont, kNameBytes);
    }
}

// The inverse of PrsSplitFontTable: name i of both buffers goes back into record i.
void PrsJoinFontTable(FontSubstEntry* records, const BYTE* faces, const BYTE* deviceFonts, DWORD count) {
    if (!records || !faces || !deviceFonts) return;
    for (DWORD i = 0; i < count; ++i) {
        std::memcpy(records[i].face, faces + i * kNameBytes, kNameBytes);
        std::memcpy(records[i].deviceFont, deviceFonts + i * kNameBytes, kNameBytes);
    }
}

BOOL PrsFreeFontLists(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return TRUE;
    // Only the list items are reset; the count items keep their values, unlike in ClearList. A
    // handle of 0 is passed over, so a second call frees nothing again.
    for (WORD item : {WORD(10007), WORD(10009), WORD(10005)}) {
        DWORD handle = DWORD(StgGetItemValue(ctx, item, nullptr));
        if (handle) {
            StgFontListFree(handle);
            StgSetItemValue(ctx, item, 0);
        }
    }
    return TRUE;
}
