// Helpers of the status and capability handlers over the settings context and the
// compiled model: item nodes and their availability, colour variants, load-share
// options, snapshots, terminal-server tests, favourites and the working stamp.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>

#include "settingsapi/api.h"

#include "common/modeldata/model_image.h"
#include "data/item_ids.h"

namespace {

constexpr int kWorkStamp = 256;

// Base item, then its text, line and image variants; the first matching row wins.
struct ObjectVariantRow {
    WORD base;
    WORD variant[3];
};
constexpr ObjectVariantRow kVariants[] = {
    {137, {967, 968, 969}},    {133, {961, 962, 963}},    {134, {964, 965, 966}},    {132, {958, 959, 960}},
    {163, {1043, 1059, 1075}}, {138, {970, 971, 972}},    {139, {973, 974, 975}},    {140, {976, 977, 978}},
    {141, {979, 980, 981}},    {142, {982, 983, 984}},    {143, {985, 986, 987}},    {138, {970, 971, 972}},
    {139, {973, 974, 975}},    {140, {976, 977, 978}},    {141, {979, 980, 981}},    {142, {982, 983, 984}},
    {143, {985, 986, 987}},
};
static_assert(sizeof kVariants / sizeof kVariants[0] == 17);

constexpr ApiColorRow kColors[] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

// The load-share rows: code, the stored value of item 227 (kind), usable.
constexpr LoadShareRow kLoadShareRows[API_LOAD_SHARE_ROWS] = {{0, 0, 0},  {0, 16, 0}, {1, 1, 0},
                                                              {1, 17, 0}, {2, 2, 0},  {3, 18, 0}};

// The usable marks of one compiled model (bit i: row i), named by the model cache's
// serial of its image. A mark, once set by a handle of the model, stays for the
// process; a printer of another model never sees it.
struct LoadShareMarks {
    ULONGLONG model;
    BYTE usable;
};
std::mutex g_loadShareLock;
// Freed with the module, so that an unloaded module leaves no block behind.
std::unique_ptr<LoadShareMarks[]> g_marks;
size_t g_markCount = 0, g_markCapacity = 0;

// The marks of a model, entered when new; null without memory. Under the lock.
LoadShareMarks* MarksOf(ULONGLONG model) {
    for (size_t i = 0; i < g_markCount; ++i) {
        if (g_marks[i].model == model) return &g_marks[i];
    }
    if (g_markCount == g_markCapacity) {
        const size_t capacity = g_markCapacity ? g_markCapacity * 2 : 4;
        std::unique_ptr<LoadShareMarks[]> grown(new (std::nothrow) LoadShareMarks[capacity]);
        if (!grown) return nullptr;
        if (g_markCount) memcpy(grown.get(), g_marks.get(), g_markCount * sizeof(LoadShareMarks));
        g_marks = std::move(grown);
        g_markCapacity = capacity;
    }
    g_marks[g_markCount] = LoadShareMarks{model, 0};
    return &g_marks[g_markCount++];
}

// The option of item 227 that stores a load-share kind: the value code of the item's
// option symbol with that stored value; -1 when the tables have none.
LONG LoadShareOption(SettingsContext* ctx, DWORD kind) {
    for (const ValueSymbolTable* table : {ctx->valueSymbols, ctx->stringSymbols}) {
        for (int i = 0; table && table->entries && i < table->count; ++i) {
            const ValueSymbol& s = table->entries[i];
            if (s.item == QDV_qdmLoadShare && s.flag && s.stored == int64_t(kind)) return LONG(s.code);
        }
    }
    return -1;
}

// The dialog and control of an item's group-link row, when both are non-zero.
ControlRecord* GroupControl(WORD item, SettingsContext* ctx, DialogRecord** dialogOut) {
    const ItemGroupLink* link = StgFindItemGroupLink(item);
    if (!link || !link->dialog || !link->control) return nullptr;
    DialogRecord* dialog = StgFindDialog(ctx, link->dialog);
    if (!dialog) return nullptr;
    if (dialogOut) *dialogOut = dialog;
    return StgFindControlById(ctx, dialog, link->control);
}

// Whether some control (of one dialog, or of any with dialogId 0) carries the key.
bool ControlCarriesKey(SettingsContext* ctx, SHORT key, WORD dialogId) {
    if (!ctx->dialogTable) return false;
    for (int i = 0; i < ctx->dialogTable->count; ++i) {
        DialogRecord* dialog = &ctx->dialogTable->dialogs[i];
        if (dialogId && dialog->id != dialogId) continue;
        if (StgFindControlByKey(ctx, dialog, key)) return true;
    }
    return false;
}

BOOL ItemAvailableIn(SettingsContext* ctx, WORD item, WORD dialogId) {
    if (!ctx) return FALSE;
    const BYTE* node = MdlGetItemNode(item, ctx);
    if (!node || !ControlCarriesKey(ctx, MdlNodeKey(node), dialogId)) return FALSE;
    return MdlIsOptionDisabled(node, 0, ctx) ? FALSE : TRUE;
}

void* CopyBlock(const BYTE* source, DWORD size) {
    if (!source) return nullptr;
    void* copy = StgAllocZero(size);
    if (copy) memcpy(copy, source, size);
    return copy;
}

void RestoreBlock(BYTE* target, void* copy, DWORD size, BOOL restore) {
    if (!copy) return;
    if (restore && target) memcpy(target, copy, size);
    StgFree(copy);
}

}  // namespace

const BYTE* ApiFindItemNode(WORD item, SettingsContext* ctx) {
    if (!ctx) return nullptr;
    DialogRecord* dialog = nullptr;
    if (ControlRecord* control = GroupControl(item, ctx, &dialog)) {
        if ((dialog->flags & 0x21) && !StgIsItemDisabled(ctx, dialog->symbolKey)) {
            if (const BYTE* node = MdlGetNodeByKey(control->symbolKey, ctx)) return node;
        }
    }
    return MdlGetItemNode(item, ctx);
}

const BYTE* ApiBindGroupNode(WORD item, SettingsContext* ctx) {
    if (!ctx) return nullptr;
    ControlRecord* control = GroupControl(item, ctx, nullptr);
    if (!control) return nullptr;
    const BYTE* node = MdlGetNodeByKey(control->symbolKey, ctx);
    control->node = const_cast<BYTE*>(node);
    return node;
}

BOOL ApiIsItemAvailable(SettingsContext* ctx, WORD item) { return ItemAvailableIn(ctx, item, 0); }

BOOL ApiIsItemInDialog(SettingsContext* ctx, WORD item, WORD dialogId) {
    return dialogId ? ItemAvailableIn(ctx, item, dialogId) : FALSE;
}

BOOL ApiIsOptionUsable(SettingsContext* ctx, WORD item, SHORT option, DWORD flags) {
    if (!ctx || !MdlIsItemSupported(ctx, 0, item)) return FALSE;
    const BYTE* node = ApiFindItemNode(item, ctx);
    if (!node) return FALSE;
    if ((flags & 1) && MdlIsOptionDisabled(node, option, ctx)) return FALSE;
    if ((flags & 2) && MdlIsOptionHidden(node, option, ctx)) return FALSE;
    return TRUE;
}

void ApiRunPaperOrCommand(SettingsContext* ctx, WORD code) {
    if (!ctx) return;
    if (code == 1)
        StgUpdatePaperDependents(ctx, 1);
    else
        StgBroadcastCommand(ctx, code);
}

WORD ApiMapVariantItem(SettingsContext*, WORD item, int kind) {
    if (kind < 0 || kind > 2) return item;
    for (const ObjectVariantRow& row : kVariants) {
        if (row.base == item) return row.variant[kind];
    }
    return item;
}

WORD ApiGetActiveVariantItem(SettingsContext* ctx, WORD item) {
    if (!ctx || StgGetItemValue(ctx, QDV_qdmAdjustMode, nullptr) != 1) return item;
    return ApiMapVariantItem(ctx, item, int(StgGetItemValue(ctx, QDV_qdmAdjustObject, nullptr)));
}

const ApiColorRow* ApiFindColorRow(DWORD code) {
    for (const ApiColorRow& row : kColors) {
        if (row.code == (code & 0xff)) return &row;
    }
    return nullptr;
}

int ApiGetLoadShareTable(SettingsContext* ctx, LoadShareRow* rows) {
    const ULONGLONG model = ctx ? MdlGetModelSerial(ctx->model) : 0;
    BYTE usable = 0;
    if (model) {
        std::lock_guard<std::mutex> hold(g_loadShareLock);
        for (size_t i = 0; i < g_markCount; ++i) {
            if (g_marks[i].model == model) usable = g_marks[i].usable;
        }
    }
    for (int i = 0; rows && i < API_LOAD_SHARE_ROWS; ++i) {
        rows[i] = kLoadShareRows[i];
        rows[i].usable = (usable >> i) & 1;
    }
    return API_LOAD_SHARE_ROWS;
}

void ApiMarkLoadShareOptions(SettingsContext* ctx) {
    const ULONGLONG model = ctx ? MdlGetModelSerial(ctx->model) : 0;
    if (!model) return;
    BYTE usable = 0;
    for (int i = 0; i < API_LOAD_SHARE_ROWS; ++i) {
        const LONG option = LoadShareOption(ctx, kLoadShareRows[i].kind);
        if (option >= 0 && MdlEvalItemCondition(QDV_qdmLoadShare, SHORT(option), ctx) == 0) usable |= BYTE(1u << i);
    }
    std::lock_guard<std::mutex> hold(g_loadShareLock);
    if (LoadShareMarks* marks = MarksOf(model)) marks->usable |= usable;
}

void* ApiSaveDevmodeCopy(SettingsContext* ctx) {
    return ctx && ctx->buffer ? CopyBlock(DmGetContextDevmode(ctx), DmGetDevmodeSize()) : nullptr;
}

void ApiRestoreDevmodeCopy(SettingsContext* ctx, void* copy, BOOL restore) {
    RestoreBlock(ctx && ctx->buffer ? DmGetContextDevmode(ctx) : nullptr, copy, DmGetDevmodeSize(), restore);
}

void* ApiSaveExtendedCopy(SettingsContext* ctx) {
    return ctx && ctx->buffer ? CopyBlock(StgGetExtendedBlock(ctx), StgGetExtendedBlockSize()) : nullptr;
}

void ApiRestoreExtendedCopy(SettingsContext* ctx, void* copy, BOOL restore) {
    RestoreBlock(ctx && ctx->buffer ? StgGetExtendedBlock(ctx) : nullptr, copy, StgGetExtendedBlockSize(), restore);
}

BOOL ApiIsTerminalServerSession(SettingsContext* ctx) {
    return ctx && ctx->buffer && !CmnIsWin9x() && DmGetTerminalServer(ctx) ? TRUE : FALSE;
}

BOOL ApiIsLimitedUser(SettingsContext* ctx) {
    return ApiIsTerminalServerSession(ctx) && !DmGetAdministrator(ctx) ? TRUE : FALSE;
}

int ApiGetFavouriteCount(SettingsContext* ctx) {
    DWORD record[4] = {};
    return ExtModuleOperation(ctx, 0, record) ? int(record[0]) : 0;
}

BOOL ApiSelectFavourite(SettingsContext* ctx, DWORD favourite, LPWSTR text) {
    DWORD record[4] = {favourite, 0, 0, 0};
    memcpy(&record[2], &text, sizeof text);
    return ExtModuleOperation(ctx, 1, record) ? TRUE : FALSE;
}

BOOL ApiHasStampSection(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return FALSE;
    LPCWSTR key = StgGetItemKeyName(ctx, QDV_qdmWmKind);
    if (!key) return FALSE;
    WCHAR section[64];
    PrsFormatStampSection(section, kWorkStamp, ctx);
    WCHAR value[32] = {};
    return CmnIniGetString(section, key, u"", value, 32, CmnGetSettingsIniPath(ctx)) > 0 ? TRUE : FALSE;
}
