// The set-up services of the interface module.
#include "ui/setup/inst_services.h"

#include "common/persist/jc_module.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/engine/ui_build.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_devmode.h"

namespace {

// The job-control information types, in the order they are handled.
constexpr DWORD kInfoTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
constexpr DWORD kTelLineType = 7;

}  // namespace

int InstCheckInstallState(HANDLE) { return 1; }

int InstHandlePrinterRename(SettingsContext*) { return 0; }

int RcfSyncServerFiles(SettingsContext*) { return 0; }

void JcClearInfoItems(SettingsContext* ctx, DWORD mask) {
    if (!ctx || !StgConstTrue()) return;
    if (!StgIsFeatureOn(ctx, 0, 0)) mask &= ~DWORD(JC_MASK_AUTHENTICATION);
    for (DWORD type : kInfoTypes) {
        const jc::TypeRow* row = jc::FindRow(type);
        if (!row || !(row->bit & mask) || row->item == 0 || type >= 256) continue;
        ItemDescriptor* item = StgFindItem(ctx, row->item);
        if (!item) continue;
        if (type == kTelLineType)
            StgWriteItem(ctx, item, 0);
        else
            StgWriteItemText(ctx, item, u"");
    }
}

int InstUpdateInstallState(HANDLE, DWORD, const PRINTER_INFO_2W*) { return 1; }

int InstWriteInstallStamp(HANDLE, DWORD, DWORD) { return 1; }
