// The frame of the feature modules: each context's list of the ten modules with their
// storage, and the broadcasts of commands and events through it.
#include <cstring>

#include "common/persist/persist.h"

namespace {

// A table that a test put in place of the static one.
const FeatureModule* g_testTable = nullptr;
int g_testCount = 0;
// The handlers a module of the static table gets from the module that links this copy.
FeatureModule g_own[EXT_MODULE_COUNT] = {};

FeatureModuleList* ListOf(SettingsContext* ctx) { return (ctx && ctx->state) ? ctx->state->featureModules : nullptr; }

void FreeList(FeatureModuleList* list) {
    if (!list) return;
    for (int i = 0; list->records && i < list->count; ++i) StgFree(list->records[i].storage);
    StgFree(list->records);
    StgFree(list);
}

}  // namespace

void ExtSetModuleTableForTest(const FeatureModule* table, int count) {
    g_testTable = table;
    g_testCount = table ? count : 0;
}

void ExtSetModuleHandlers(int module, int64_t storageSize, FeatureDialogHook hook, FeatureEventHandler event,
                          FeatureCommandHandler command) {
    if (module < 0 || module >= EXT_MODULE_COUNT) return;
    g_own[module].storageSize = storageSize;
    g_own[module].dialogHook = hook;
    g_own[module].event = event;
    g_own[module].command = command;
}

void StgCreateFeatureModules(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    SettingsState* state = ctx->state;
    // Modules may take both as empty when they hear of the new list.
    state->chapters = nullptr;
    state->chapterCount = 0;
    state->chaptersLoaded = 0;
    PrsManagePresetImages(ctx, nullptr, 0);

    auto* list = static_cast<FeatureModuleList*>(StgAllocZero(sizeof(FeatureModuleList)));
    if (!list) return;
    state->featureModules = list;
    int count = 0;
    const FeatureModule* table = g_testTable ? g_testTable : ExtGetModuleTable(&count);
    if (g_testTable) count = g_testCount;
    if (table && count > 0) {
        auto* records = static_cast<FeatureModule*>(StgAllocZero(uint32_t(count) * sizeof(FeatureModule)));
        if (records) {
            std::memcpy(records, table, size_t(count) * sizeof(FeatureModule));
            for (int i = 0; !g_testTable && i < count && i < EXT_MODULE_COUNT; ++i) {
                if (g_own[i].dialogHook) records[i].dialogHook = g_own[i].dialogHook;
                if (g_own[i].event) records[i].event = g_own[i].event;
                if (g_own[i].command) records[i].command = g_own[i].command;
                if (g_own[i].storageSize > 0) records[i].storageSize = g_own[i].storageSize;
            }
            list->records = records;
            list->count = count;
            for (int i = 0; i < count; ++i) {
                int64_t size = records[i].storageSize;
                records[i].storage = size > 0 && size <= int64_t(UINT32_MAX) ? StgAllocZero(uint32_t(size)) : nullptr;
            }
        }
    }
    StgBroadcastEvent(ctx, EXT_EVENT_MODULES_CREATED, nullptr);
}

void StgDestroyFeatureModules(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    SettingsState* state = ctx->state;
    StgFree(state->chapters);
    state->chapters = nullptr;
    state->chapterCount = 0;
    PrsManagePresetImages(ctx, nullptr, 3);
    FeatureModuleList* list = state->featureModules;
    if (!list) return;
    // The modules still have their storage when they hear that the list goes.
    StgBroadcastEvent(ctx, EXT_EVENT_MODULES_DESTROYING, nullptr);
    state->featureModules = nullptr;
    FreeList(list);
}

void StgBroadcastCommand(SettingsContext* ctx, WORD command) {
    FeatureModuleList* list = ListOf(ctx);
    if (!list) return;
    for (int i = 0; list->records && i < list->count; ++i) {
        const FeatureModule& module = list->records[i];
        if (module.command && module.command(ctx, command, module.storage)) return;
    }
}

void StgBroadcastEvent(SettingsContext* ctx, int32_t event, void* param) {
    FeatureModuleList* list = ListOf(ctx);
    if (!list) return;
    for (int i = 0; list->records && i < list->count; ++i) {
        const FeatureModule& module = list->records[i];
        if (module.event && module.event != ExtNoEvent && module.event(ctx, event, param, module.storage)) return;
    }
}
