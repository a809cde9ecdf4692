// Feature module 2 of the interface module: its dialog hook and command handler, the
// user quality settings of page 1006, and the user colour sheet whose controls follow
// the object (all, text, lines, images) that the colour adjustments are made for.
#include "ui/dialogs/dlg_user_quality.h"

#include <cstring>
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_color_profiles.h"
#include "ui/dialogs/dlg_quality_files.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_settings.h"

namespace {
constexpr WORD kPrintModeRadios[] = {CTLID_PRINTQUALITY_qdmPrintMacro_2126, CTLID_PRINTQUALITY_qdmPrintMacro_2127,
                                     CTLID_PRINTQUALITY_qdmPrintMacro_2128};

constexpr UINT kFocusNameMessage = WM_APP + 7;
constexpr WORD kPaperCommand = 1;

// The icons of the user settings: pictures 6137-6144 (6152-6159 greyed); an icon's
// option id less 6002 is the value of its setting in the list.
constexpr WORD kFirstIcon = 6137;
constexpr WORD kFirstGreyIcon = 6152;
constexpr int kUserSettings = 8;
constexpr WORD kIconToListValue = 6002;
// Item 179 stores the user settings 0-7 as 32-39.
constexpr uint64_t kFirstStoredSetting = 32;

// The columns of the binding table.
enum Column { kAll = 0, kText = 1, kLine = 2, kImage = 3 };

// A control of the colour pages and the item it shows for each column; the colour
// sample (items 0) takes the six quantities of the balance page instead.
struct BindingRow {
    WORD dialog;
    WORD control;
    WORD items[4];
};
constexpr BindingRow kBindings[] = {
    {1021, 2258, {137, 967, 968, 969}},     {1021, 2256, {133, 961, 962, 963}},
    {1021, 2260, {134, 964, 965, 966}},     {1021, 2574, {132, 958, 959, 960}},
    {1021, 2820, {163, 1043, 1059, 1075}},  {1038, 2264, {138, 970, 971, 972}},
    {1038, 2263, {138, 970, 971, 972}},     {1038, 2267, {139, 973, 974, 975}},
    {1038, 2266, {139, 973, 974, 975}},     {1038, 2270, {140, 976, 977, 978}},
    {1038, 2269, {140, 976, 977, 978}},     {1038, 2273, {141, 979, 980, 981}},
    {1038, 2272, {141, 979, 980, 981}},     {1038, 2275, {142, 982, 983, 984}},
    {1038, 2274, {142, 982, 983, 984}},     {1038, 2277, {143, 985, 986, 987}},
    {1038, 2276, {143, 985, 986, 987}},     {1038, 2249, {0, 0, 0, 0}},
    {4010, 2256, {133, 961, 962, 963}},     {4010, 2574, {132, 958, 959, 960}},
};
// The balance controls of the sample's six quantities: brightness, contrast,
// saturation, red, green and blue.
constexpr WORD kSampleQuantities[] = {
    CTLID_DIALOG_USER_BALANCE_qdmBrightness_2264,    CTLID_DIALOG_USER_BALANCE_qdmContrast_2267,
    CTLID_DIALOG_USER_BALANCE_qdmSaturation_2270,    CTLID_DIALOG_USER_BALANCE_qdmColorBalanceR_2273,
    CTLID_DIALOG_USER_BALANCE_qdmColorBalanceG_2275, CTLID_DIALOG_USER_BALANCE_qdmColorBalanceB_2277};
// The intent items of text, lines and images.
constexpr WORD kObjectIntents[] = {958, 959, 960};
constexpr WORD kAllIntent = 132;

// One copy of the sample's kind data per column, for the whole process: the sample
// control points at the copy of the column it shows.
KindDataColourSample g_sampleColumns[4];

ControlRecord* Control(SettingsContext* ctx, WORD dialogId, WORD controlId) {
    DialogRecord* dialog = StgFindDialog(ctx, dialogId);
    return dialog ? StgFindControlById(ctx, dialog, controlId) : nullptr;
}

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

void Mark(ItemDescriptor* item) {
    if (item) item->stateBits = (item->stateBits & ~uint64_t(3)) | 1;
}

bool IsCombo(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, u"ComboBox") == 0;
}

// ---- Binding the colour pages to an object ----

// The control shows the item from now on: its setting, its model node and its key.
void Rebind(SettingsContext* ctx, ControlRecord* control, WORD itemId) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    if (!control || !item) return;
    control->symbolKey = int16_t(item->symbolKey);
    control->item = item;
    control->node = ctx->model ? const_cast<BYTE*>(StgGetItemNode(ctx, SHORT(item->symbolKey))) : nullptr;
    Mark(item);
}

WORD ColumnItem(WORD dialog, WORD control, Column column) {
    for (const BindingRow& row : kBindings)
        if (row.dialog == dialog && row.control == control) return row.items[column];
    return 0;
}

// The sample shows the column's six quantities through the column's copy of its kind
// data.
void BindSample(SettingsContext* ctx, ControlRecord* control, Column column) {
    auto* source = static_cast<const KindDataColourSample*>(UiGetControlKindData(control, 1));
    if (!source) return;
    KindDataColourSample& copy = g_sampleColumns[column];
    if (source != &copy) std::memcpy(&copy, source, sizeof copy);
    for (int k = 0; k < 6; ++k) {
        copy.ids[k] = ColumnItem(DLGID_DIALOG_USER_BALANCE, kSampleQuantities[k], column);
        Mark(StgFindItem(ctx, copy.ids[k]));
    }
    control->kindData = &copy;
}

void BindColumn(SettingsContext* ctx, Column column) {
    for (const BindingRow& row : kBindings) {
        ControlRecord* control = Control(ctx, row.dialog, row.control);
        if (!control) continue;
        if (row.items[kAll] == 0)
            BindSample(ctx, control, column);
        else
            Rebind(ctx, control, row.items[column]);
    }
}

// A list without a value: value code -1 and no entry selected.
void ClearChoice(SettingsContext* ctx, WORD dialogId, WORD controlId) {
    ControlRecord* control = Control(ctx, dialogId, controlId);
    if (!control) return;
    UiSetControlValue(ctx, control, ~uint64_t(0));
    if (HWND window = UiControlWindow(control)) SendMessageW(window, IsCombo(window) ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(-1), 0);
}

// The intent lists show the intent of the adjusted object while the colour matching
// type keeps one intent per object.
void BindIntent(SettingsContext* ctx) {
    if (Get(ctx, QDV_qdmAdjustMode) == 0) return;
    uint64_t type = Get(ctx, QDV_qdmICMType);
    uint64_t object = Get(ctx, QDV_qdmAdjustObject);
    WORD item = 0;
    if (type == 0)
        item = kAllIntent;
    else if ((type == 1 || type == 2) && object <= 2)
        item = kObjectIntents[object];
    if (!item) return;
    for (WORD dialog : {DLGID_DIALOG_USER_PQC, DLGID_DIALOG_USER_ICMMODE})
        Rebind(ctx, Control(ctx, dialog, CTLID_qdmICMIntent), item);
}

// ---- The user settings of page 1006 ----

// The name of user setting n as its quality list holds it, read with the settings put
// back afterwards.
void ReadUserSettingName(SettingsContext* ctx, WORD listValue, LPWSTR name, int cch) {
    name[0] = 0;
    WCHAR key[64] = {};
    StgLoadUiString(ctx, listValue, key, 64, 1);
    StgPushHistory(ctx);
    PrsApplyQualityList(ctx, key);
    WCHAR text[STG_TEXT_CCH] = {};
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmUserSetName)) StgReadItemText(ctx, item, text);
    lstrcpynW(name, text, cch);
    StgPopHistory(ctx, 1);
}

// One entry of the owner-drawn list: the icon of the setting at the left, its name
// beside it, in the colours of the entry's state.
int DrawUserSetting(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    bool disabled = (item->itemState & ODS_DISABLED) || UiIsControlDisabled(control);
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemID != UINT(-1) && item->itemData) {
        int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        FillRect(item->hDC, &r, GetSysColorBrush(background));
        int height = r.bottom - r.top;
        RECT icon{r.left, r.top, r.left + height + 10, r.bottom};
        HDC kept = ctx->state->paintDc;
        ctx->state->paintDc = item->hDC;
        UiPaintPreview(ctx, page, control, nullptr, &icon, (disabled ? kFirstGreyIcon : kFirstIcon) + item->itemID, 1,
                       1);
        ctx->state->paintDc = kept;
        WCHAR name[STG_TEXT_CCH];
        ReadUserSettingName(ctx, WORD(item->itemData), name, STG_TEXT_CCH);
        COLORREF text = GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        COLORREF oldText = SetTextColor(item->hDC, text);
        COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(background));
        RECT textRect{icon.right, r.top, r.right, r.bottom};
        DrawTextW(item->hDC, name, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        SetTextColor(item->hDC, oldText);
        SetBkColor(item->hDC, oldBack);
    }
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(item->hDC, &r);
    return 1;
}

int SelectedUserSetting(ControlRecord* list) {
    HWND window = UiControlWindow(list);
    LRESULT n = window ? SendMessageW(window, LB_GETCURSEL, 0, 0) : LB_ERR;
    return n == LB_ERR ? -1 : int(n);
}

// The box changed from what the setting says: ticked applies the chosen user setting,
// cleared takes the print mode's settings again.
int UseUserSettingBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    HWND box = UiControlWindow(control);
    if (!box) return 0;
    bool ticked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (ticked == (UiGetControlValue(ctx, control) != 0)) return 0;
    if (ticked) {
        PrsApplyQualityListByIndex(ctx, SelectedUserSetting(StgFindControlById(ctx, page, CTLID_qdmUserPrintMacro)));
    } else {
        ControlRecord* group = StgFindControlById(ctx, page, CTLID_PRINTQUALITY_qdmPrintMacro_2126);
        uint64_t mode = group ? UiGetControlValue(ctx, group) : 0;
        WORD id = CTLID_qdmImagePrint;
        for (WORD radio : kPrintModeRadios)
            if (mode == radio) id = radio;
        if (ControlRecord* radio = StgFindControlById(ctx, page, id))
            UiNotifyNodeChange(ctx, page, radio->node, radio->command);
    }
    UiControlCommand(ctx, page, control, wParam, lParam);
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    return 1;
}

int ChooseUserSetting(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    int n = SelectedUserSetting(control);
    if (n < 0) return 1;
    PrsApplyQualityListByIndex(ctx, n);
    LRESULT value = SendMessageW(UiControlWindow(control), LB_GETITEMDATA, WPARAM(n), 0);
    // The change runs the model's conflict checks and then its node change.
    UiApplyControlValue(ctx, page, control, uint64_t(value));
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    return 1;
}

// The save button: the chosen user setting is taken as the start, the save dialog
// names it and picks its icon, and the settings are saved as the setting of the icon.
int SaveUserSetting(SettingsContext* ctx, DialogRecord* page) {
    ControlRecord* list = StgFindControlById(ctx, page, CTLID_qdmUserPrintMacro);
    int n = SelectedUserSetting(list);
    if (n < 0) return 1;
    PrsApplyQualityListByIndex(ctx, n);
    if (UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, DLGID_DIALOG_SAVE_USER, UiDialogWindow(page)) != IDOK) return 1;
    UiItemCommandService(ctx, kPaperCommand);
    uint64_t icon = UiGetControlValue(ctx, Control(ctx, DLGID_DIALOG_SAVE_USER, CTLID_wdmUserSetType));
    if (icon < kFirstIcon || icon >= uint64_t(kFirstIcon + kUserSettings)) return 1;
    UiSetControlValue(ctx, list, icon - kIconToListValue);
    DlgSaveQualityByIndex(ctx, int(icon - kFirstIcon));
    if (HWND window = UiControlWindow(list)) InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// Item 179 as the number of a user setting, or -1 when it names none.
int StoredUserSetting(SettingsContext* ctx) {
    uint64_t stored = Get(ctx, QDV_qdmUserPrintMacro);
    if (stored < kFirstStoredSetting || stored >= kFirstStoredSetting + kUserSettings) return -1;
    return int(stored - kFirstStoredSetting);
}

void SelectStoredUserSetting(SettingsContext* ctx) {
    int n = StoredUserSetting(ctx);
    if (n < 0) return;
    DialogRecord* page = StgFindDialog(ctx, DLGID_PRINTQUALITY);
    ControlRecord* list = page ? StgFindControlById(ctx, page, CTLID_qdmUserPrintMacro) : nullptr;
    if (HWND window = UiControlWindow(list)) SendMessageW(window, LB_SETCURSEL, WPARAM(n), 0);
    if (Get(ctx, QDV_qdmUseUserMacro) == 1) PrsApplyQualityListByIndex(ctx, n);
    UiRefreshPage(ctx, page, 0);
}

void InitColourPage(SettingsContext* ctx) {
    uint64_t mode = Get(ctx, QDV_qdmAdjustMode);
    if (mode == 0) {
        DlgColorModuleCommand(ctx, 108, nullptr);
    } else if (mode == 1) {
        uint64_t object = Get(ctx, QDV_qdmAdjustObject);
        if (object <= 2) DlgColorModuleCommand(ctx, WORD(104 + object), nullptr);
    }
}

void FocusNameEdit(DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    if (HWND edit =
            window ? GetDlgItem(window, dialog->id == DLGID_DIALOG_USER_PQC ? CTLID_DIALOG_USER_PQC_wdmUserSetName
                                                                            : CTLID_DIALOG_SAVE_USER_wdmUserSetName)
                   : nullptr)
        SetFocus(edit);
}

}  // namespace

int DlgPrintQualityPageHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
    if (!ctx || !ctx->state || !page || !control) return 0;
    bool command = message == WM_COMMAND && LOWORD(wParam) == control->controlId;
    switch (control->controlId) {
    case CTLID_qdmUseUserMacro:
        return command ? UseUserSettingBox(ctx, page, control, wParam, lParam) : 0;
    case CTLID_qdmUserPrintMacro:
        if (message == WM_DRAWITEM)
            return DrawUserSetting(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return command && HIWORD(wParam) == LBN_SELCHANGE ? ChooseUserSetting(ctx, page, control) : 0;
    case CTLID_PRINTQUALITY_BUTTON_USER:
        return command ? SaveUserSetting(ctx, page) : 0;
    default:
        return 0;
    }
}

int DlgColorModuleHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void*) {
    if (!dialog) {
        // The user settings' entries are measured while the list is made.
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (message != WM_MEASUREITEM || !measure || measure->CtlID != CTLID_qdmUserPrintMacro) return 0;
        measure->itemHeight *= 2;
        return 1;
    }
    if (!ctx || !ctx->state) return 0;
    if (message == kFocusNameMessage && (dialog->id == DLGID_DIALOG_USER_PQC || dialog->id == DLGID_DIALOG_SAVE_USER)) {
        FocusNameEdit(dialog);
        return 1;
    }
    if (dialog->id == DLGID_PRINTQUALITY) return DlgPrintQualityPageHook(ctx, dialog, control, message, wParam, lParam);
    if (!control && message == WM_INITDIALOG) {
        if (dialog->id == DLGID_DIALOG_USER_PQC) InitColourPage(ctx);
        if (dialog->id == DLGID_DIALOG_DENSITY) DlgColorModuleCommand(ctx, 308, nullptr);
        if (dialog->id == DLGID_DIALOG_USER_PQC || dialog->id == DLGID_DIALOG_DENSITY) return 0;
    }
    return DlgCmmDialogHook(ctx, dialog, control, message, wParam, lParam);
}

int DlgColorModuleCommand(SettingsContext* ctx, WORD command, void*) {
    if (!ctx || !ctx->state) return 0;
    if (command >= 111 && command <= 124) return DlgCmmCommand(ctx, command);
    switch (command) {
    case 100:
        ClearChoice(ctx, DLGID_DIALOG_USER_PQC, CTLID_wdmUserQualityMode);
        return 1;
    case 101:
    case 102:
    case 103:
        BindColumn(ctx, Column(command - 100));
        return 1;
    case 107:
        BindColumn(ctx, kAll);
        return 1;
    case 104:
    case 105:
    case 106:
        DlgColorModuleCommand(ctx, WORD(command - 3), nullptr);
        DlgColorModuleCommand(ctx, 100, nullptr);
        DlgColorModuleCommand(ctx, 110, nullptr);
        return 1;
    case 108:
        for (WORD step : {107, 100, 110}) DlgColorModuleCommand(ctx, step, nullptr);
        return 1;
    case 109: {
        uint64_t object = Get(ctx, QDV_qdmAdjustObject);
        if (object <= 2) DlgColorModuleCommand(ctx, WORD(104 + object), nullptr);
        DlgColorModuleCommand(ctx, 110, nullptr);
        return 1;
    }
    case 110:
        DlgColorModuleCommand(ctx, 100, nullptr);
        BindIntent(ctx);
        return 1;
    case 308:
        ClearChoice(ctx, DLGID_DIALOG_DENSITY, CTLID_DENSITY_CHOICE_TYPE_DENSITY);
        return 1;
    case 310:
        SelectStoredUserSetting(ctx);
        return 1;
    case 311: {
        LONG list = StgGetUserMacroIndex(ctx);
        if (list != -1) DlgLoadQualityCompanionName(ctx, int(list));
        return 1;
    }
    case 325: {
        int n = StoredUserSetting(ctx);
        if (Get(ctx, QDV_qdmUseUserMacro) == 1 && n >= 0) DlgSaveQualityByIndex(ctx, n);
        return 1;
    }
    default:
        return 0;
    }
}
