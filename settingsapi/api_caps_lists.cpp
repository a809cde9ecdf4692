// The shared list operations of the capability answers: command-table values and
// their names, option values and names, and the conversion of model code and name
// lists into capability answers. Working arrays come from the global heap and are
// freed on every path; a list whose working memory cannot be had answers -1.
#include <cstring>

#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

constexpr UINT kUnnamedValue = 204;    // the name of a command value without option
constexpr int kMaxSlotWidth = 260;

// A UI string, decorated with its current value, into one slot.
bool PutUiString(SettingsContext* ctx, UINT stringId, LPWSTR work, int capacity, LPSTR slot, int width) {
    StgLoadUiString(ctx, stringId, work, capacity, 1);
    return ApiCapsPutName(work, slot, width);
}

}  // namespace

WORD ApiMapNameString(WORD optionString) {
    int count = 0;
    const ApiNameStringRow* rows = TblApiNameStrings(&count);
    for (int i = 0; i < count; ++i) {
        if (rows[i].option == optionString) return rows[i].api;
    }
    return 0;
}

bool ApiCapsPutName(LPCWSTR name, LPSTR slot, int width) {
    if (!name || !slot || width < 1 || width > kMaxSlotWidth) return false;
    // Converted aside first, so that a name that does not fit leaves the slot as it was.
    char converted[kMaxSlotWidth];
    int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, converted, width, nullptr, nullptr);
    if (bytes <= 0) return false;
    memcpy(slot, converted, size_t(bytes));
    return true;
}

LONG ApiCapsAlwaysOne(SettingsContext*, DWORD, void*) { return 1; }

LONG ApiCapsCommandValues(SettingsContext* ctx, DWORD, LONG* values, WORD item) {
    int32_t n = 0;
    int found = MdlListCommandValues(ctx, item, 0, nullptr, &n);
    if (found != 1 || n <= 0) return found == -1 ? -1 : 0;
    if (item != QDV_qdmOutputTrayID) {
        if (!values) return n;
        int32_t filled = 0;
        if (MdlListCommandValues(ctx, item, n, reinterpret_cast<int32_t*>(values), &filled) != 0 || filled != n)
            return -1;
        return n;
    }
    // Output trays: a leading 0, then the non-zero values; a single tray is no choice.
    ApiCapsWork<int32_t> work(long(n) + 1);
    if (!work) return -1;
    int32_t filled = 0;
    if (MdlListCommandValues(ctx, item, n + 1, work.get(), &filled) != 0 || filled != n) return -1;
    return ApiCapsLeadTrayList(work.get(), n, values);
}

LONG ApiCapsLeadTrayList(const int32_t* found, int32_t n, LONG* values) {
    LONG count = n + 1;
    for (int32_t i = 0; i < n; ++i) {
        if (found[i] == 0) --count;
    }
    if (values) values[0] = 0;
    if (count <= 2) return 1;
    if (values) {
        LONG at = 1;
        for (int32_t i = 0; i < n; ++i) {
            if (found[i] != 0) values[at++] = found[i];
        }
    }
    return count;
}

LONG ApiCapsCommandNames(SettingsContext* ctx, DWORD id, LPSTR slots, WORD item, int width, ApiCapsCodeLister codes,
                         ApiCapsNameLister names) {
    const LONG n = ApiCapsCommandValues(ctx, id, nullptr, item);
    if (n == 0) return -1;
    if (!slots) return n;
    if (n < 0 || width < 1 || width > kMaxSlotWidth) return -1;
    ApiCapsWork<LONG> values(n);
    if (!values || ApiCapsCommandValues(ctx, id, values.get(), item) != n) return -1;
    const LONG d = ApiCapsWidenCodes(ctx, id, nullptr, item, codes);
    const LONG e = ApiCapsNarrowNames(ctx, id, nullptr, width, item, names);
    if (d <= 0 || e <= 0 || d != e) return -1;
    ApiCapsWork<LONG> optionCodes(d);
    ApiCapsWork<char> optionNames(e * width);
    ApiCapsWork<WCHAR> text(STG_TEXT_CCH);
    if (!optionCodes || !optionNames || !text) return -1;
    if (ApiCapsWidenCodes(ctx, id, optionCodes.get(), item, codes) != d ||
        ApiCapsNarrowNames(ctx, id, optionNames.get(), width, item, names) != e)
        return -1;
    LONG result = n;
    for (LONG i = 0; i < n; ++i) {
        LPSTR slot = slots + size_t(i) * size_t(width);
        LONG match = -1;
        for (LONG j = 0; j < d && match < 0; ++j) {
            if (optionCodes.get()[j] == values.get()[i]) match = j;
        }
        if (match >= 0) {
            const char* name = optionNames.get() + size_t(match) * size_t(width);
            memcpy(slot, name, strnlen(name, size_t(width) - 1) + 1);
        } else if (!PutUiString(ctx, kUnnamedValue, text.get(), STG_TEXT_CCH, slot, width)) {
            result = -1;
        }
    }
    return result;
}

LONG ApiCapsOptionValues(SettingsContext* ctx, DWORD, LONG* values, WORD item) {
    return MdlGetOptionValues(ctx, reinterpret_cast<DWORD*>(values), item);
}

LONG ApiCapsOptionNames(SettingsContext* ctx, DWORD, LPSTR slots, WORD item, int width, int mode) {
    const int n = MdlGetOptionValues(ctx, nullptr, item);
    if (n == 0) return -1;
    if (!slots) return n;
    if (n < 0 || width < 1 || width > kMaxSlotWidth) return -1;
    ApiCapsWork<DWORD> values(n);
    ApiCapsWork<WCHAR> text(width);
    if (!values || !text || MdlGetOptionValues(ctx, values.get(), item) != n) return -1;
    const ItemDescriptor* descriptor = StgFindItem(ctx, item);
    const ValueMapEntry* map = descriptor && descriptor->nameRef ? descriptor->nameRef->valueMap : nullptr;
    LONG result = n;
    for (int i = 0; i < n; ++i) {
        LPSTR slot = slots + size_t(i) * size_t(width);
        for (const ValueMapEntry* e = map; e && e->code != 0; ++e) {
            if (e->stored != values.get()[i]) continue;
            if (mode == 1) {
                if (!PutUiString(ctx, e->code, text.get(), width, slot, width)) result = -1;
                break;
            }
            // Mode 0 names only the options the map knows; a later entry of the same
            // value names the slot again.
            if (WORD api = ApiMapNameString(e->code)) {
                if (!PutUiString(ctx, api, text.get(), width, slot, width)) result = -1;
            }
        }
    }
    return result;
}

LONG ApiCapsWidenCodes(SettingsContext* ctx, DWORD, LONG* values, WORD item, ApiCapsCodeLister codes) {
    const int count = codes(ctx, nullptr, item);
    if (!values || count <= 0) return count;
    ApiCapsWork<WORD> work(count);
    if (!work) return -1;
    const int filled = codes(ctx, work.get(), item);
    if (filled < 0 || filled > count) return -1;
    for (int i = 0; i < filled; ++i) values[i] = LONG(work.get()[i]);
    return filled;
}

LONG ApiCapsNarrowNames(SettingsContext* ctx, DWORD, LPSTR slots, int width, WORD item, ApiCapsNameLister names) {
    const int count = names(ctx, nullptr, ULONGLONG(width), item);
    if (!slots || count <= 0) return count;
    if (width < 1 || width > kMaxSlotWidth) return -1;
    ApiCapsWork<WCHAR> work(long(count) * width);
    if (!work) return -1;
    const int filled = names(ctx, work.get(), ULONGLONG(width), item);
    if (filled < 0 || filled > count) return -1;
    for (int i = 0; i < filled; ++i) {
        LPWSTR name = work.get() + size_t(i) * size_t(width);
        name[width - 1] = 0;  // a lister that filled its slot to the end still ends there
        if (!ApiCapsPutName(name, slots + size_t(i) * size_t(width), width))
            return -1;
    }
    return filled;
}
