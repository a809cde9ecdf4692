// The page of the background-pattern plug-in on the device sheet: the plug-in is loaded,
// asked for its page through its function table, and let go when the sheet ends. Every
// failure is silent: the sheet has no plug-in page and whatever was acquired goes back.
#include <cstring>

#include "common/persist/plg_registry.h"
#include "common/settings/dm_public_fields.h"
#include "data/item_ids.h"
#include "interfaces/tarvo_api.h"
#include "ui/setup/plg_background.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr DWORD kColourMachine = 1;

// What one device sheet holds of the plug-in: the two facts found, the module, its
// entries, its function table and its instance.
struct PluginPageLink {
    DWORD listed;
    DWORD pathFound;
    HMODULE module;
    PFN_TBUIGetInterface getInterface;
    PFN_TBUIDisposeInterface disposeInterface;
    TbuiInterface* tbuiInterface;
    HANDLE instance;
};

// The links of the open device sheets, by their settings context: the common
// library's state record stays as every module shares it. A link lives while its
// sheet holds the plug-in; the unload ends it, so a second unload finds nothing.
struct LinkNode {
    SettingsContext* ctx;
    PluginPageLink link;
    LinkNode* next;
};
LinkNode* g_links = nullptr;

PluginPageLink* FindLink(SettingsContext* ctx) {
    for (LinkNode* node = g_links; node; node = node->next)
        if (node->ctx == ctx) return &node->link;
    return nullptr;
}

PluginPageLink* MakeLink(SettingsContext* ctx) {
    if (PluginPageLink* link = FindLink(ctx)) return link;
    auto* node = static_cast<LinkNode*>(StgAllocZero(sizeof(LinkNode)));
    if (!node) return nullptr;
    node->ctx = ctx;
    node->next = g_links;
    g_links = node;
    return &node->link;
}

void DropLink(SettingsContext* ctx) {
    for (LinkNode** at = &g_links; *at; at = &(*at)->next) {
        if ((*at)->ctx != ctx) continue;
        LinkNode* gone = *at;
        *at = gone->next;
        StgFree(gone);
        return;
    }
}

template <class Function>
Function Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The three 16-bit model codes that follow the model name in the printer's entry of
// the model list.
void ReadModelCodes(const ModelListEntry* entry, WORD codes[3]) {
    const BYTE* after = reinterpret_cast<const BYTE*>(entry) + sizeof entry->driverName;
    std::memcpy(codes, after, 3 * sizeof(WORD));
}

void FillRequest(SettingsContext* ctx, const ModelListEntry* entry, PluginPageRequest* request) {
    std::memset(request, 0, sizeof *request);
    request->size = sizeof *request;
    request->printerName = CmnGetPrinterName(ctx);
    request->defaults = DmGetFlag1224(ctx) ? 0 : 1;
    request->colour = DmGetColorFlags(DmGetContextDevmode(ctx)) & kColourMachine;
    request->authenticationMode = DWORD(StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr));
    ReadModelCodes(entry, request->modelCodes);
    request->kind = TBUI_REQUEST_KIND;
    request->version = TBUI_REQUEST_VERSION;
}

// The module, its entries, its table and an instance; false at the first that fails.
bool Acquire(SettingsContext* ctx, PluginPageLink* link, const char* path, const ModelListEntry** entry) {
    WCHAR widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, widePath, MAX_PATH) <= 0) return false;
    link->module = LoadLibraryW(widePath);
    if (!link->module) return false;
    *entry = StgFindModelListEntry(ctx, CmnGetDriverName(ctx));
    if (!*entry) return false;
    link->getInterface = Entry<PFN_TBUIGetInterface>(link->module, "TBUIGetInterface");
    link->disposeInterface = Entry<PFN_TBUIDisposeInterface>(link->module, "TBUIDisposeInterface");
    if (!link->getInterface || !link->disposeInterface) return false;
    TbuiInterface* table = nullptr;
    if (link->getInterface(TBUI_VERSION, &table) != 0 || !table) return false;
    link->tbuiInterface = table;
    if (!table->createInstance) return false;
    HANDLE instance = nullptr;
    table->createInstance(&instance);
    link->instance = instance;
    return instance != nullptr;
}

}  // namespace

int PlgAddBackgroundPage(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    SettingsState* state = ctx->state;
    // A second add on the same sheet lets the first plug-in go.
    PlgUnloadBackgroundPage(ctx);
    PluginPageLink* link = MakeLink(ctx);
    if (!link) return 0;
    char path[MAX_PATH] = {};
    link->listed = PlgHasBackgroundPlugin(ctx) ? 1 : 0;
    link->pathFound = PlgGetBackgroundPluginPath(ctx, path) ? 1 : 0;
    if (!link->listed || !link->pathFound) {
        DropLink(ctx);
        return 0;
    }
    link->module = nullptr;
    link->getInterface = nullptr;
    link->disposeInterface = nullptr;
    link->tbuiInterface = nullptr;
    link->instance = nullptr;

    const ModelListEntry* entry = nullptr;
    bool added = false;
    if (Acquire(ctx, link, path, &entry)) {
        TbuiInterface* table = link->tbuiInterface;
        PluginPageRequest request;
        FillRequest(ctx, entry, &request);
        HPROPSHEETPAGE page = nullptr;
        if (table->createPage && table->createPage(&request, &page, link->instance) == 0 && page) {
            // A page handed to the sheet is the sheet's, taken or not, as the module's own
            // pages are; without a sheet it is destroyed here.
            if (state->comPropSheet && state->comPropSheetHandle)
                added = state->comPropSheet(state->comPropSheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(page), 0) !=
                        0;
            else
                DestroyPropertySheetPage(page);
        }
    }
    if (!added) PlgUnloadBackgroundPage(ctx);
    return added ? 1 : 0;
}

void PlgUnloadBackgroundPage(SettingsContext* ctx) {
    if (!ctx) return;
    PluginPageLink* link = FindLink(ctx);
    if (!link) return;
    if (!link->listed || !link->pathFound || !link->module) {
        DropLink(ctx);
        return;
    }
    if (TbuiInterface* table = link->tbuiInterface) {
        if (link->instance && table->destroyInstance) table->destroyInstance(link->instance);
        link->instance = nullptr;
        if (link->disposeInterface) link->disposeInterface(table);
        link->tbuiInterface = nullptr;
    }
    FreeLibrary(link->module);
    link->module = nullptr;
    DropLink(ctx);
}
