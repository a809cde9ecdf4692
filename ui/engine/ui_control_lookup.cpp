// Lookups of pages and controls by window, and the hide test of a control's node.
#include "ui/engine/ui_control_lookup.h"

#include "data/dialog_ids.h"

namespace {


}  // namespace

DialogRecord* UiFindPageByWindow(SettingsContext* ctx, HWND window) {
    // A null window is turned away first, because the record of a closed dialog holds a null page
    // and would otherwise match.
    if (!ctx || !ctx->dialogTable || !ctx->dialogTable->dialogs || !window) return nullptr;
    DialogTable* table = ctx->dialogTable;
    for (int i = 0; i < table->count; ++i)
        if (table->dialogs[i].page == window) return &table->dialogs[i];
    return nullptr;
}

ControlRecord* UiFindControlByWindow(SettingsContext* ctx, DialogRecord* dialog, HWND window) {
    if (!window) return nullptr;
    auto search = [&](DialogRecord* d) -> ControlRecord* {
        for (int i = 0; d->controls && i < d->controlCount; ++i)
            if (d->controls[i].window == window) return &d->controls[i];
        return nullptr;
    };
    // A given dialog limits the search: a window not found there gives null, without trying the
    // other dialogs.
    if (dialog) return search(dialog);
    if (!ctx || !ctx->dialogTable || !ctx->dialogTable->dialogs) return nullptr;
    for (int i = 0; i < ctx->dialogTable->count; ++i)
        if (ControlRecord* found = search(&ctx->dialogTable->dialogs[i])) return found;
    return nullptr;
}

int UiIsNodeRestricted(SettingsContext* ctx, const void* node, WORD controlId) {
    if (!node) return 0;
    if (controlId == CTLID_DIALOG_ROTATION3_qdmExtOutputIndexRotation) return 1;
    auto* bytes = static_cast<const BYTE*>(node);
    // Option 0 asks the node's own program. Only a list node is asked a second time, with the
    // control id as option value, so a control can be hidden for its own option while the node as
    // a whole is shown.
    if (MdlIsOptionDisabled(bytes, 0, ctx)) return 1;
    if (!MdlIsListKind(MdlNodeKindWord(bytes))) return 0;
    return MdlIsOptionDisabled(bytes, SHORT(controlId), ctx) ? 1 : 0;
}
