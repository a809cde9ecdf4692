// Binding the dialog table of a context: items and nodes of the controls, the table
// adjustments of the user interface, and the sheet state set up once per context.
#include "ui/engine/ui_binding.h"

#include <cstring>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"

namespace {

// ---- Item notification words ----

// The change-word classes 0x10000, 0x20000 and 0x1000000: a write of these items makes
// the next refresh refill the finishing-type lists.
constexpr uint64_t kFinishingClasses = 0x1030000;
// Class 0x100000 also refills the print-type lists.
constexpr uint64_t kPrintTypeClass = 0x100000;
// A length in 1200-dpi units shown in the display unit; never reaches the change word.
constexpr uint64_t kLengthMark = 0x80000000u;

// Both ends belong to the range: {54, 56} stands for items 54, 55 and 56, and a single item is
// written with the same number twice.
struct IdRange {
    WORD first;
    WORD last;
};
// Items 10062 and 10070 fall in these ranges and are also in kPrintTypeItems, so they end up with
// both classes.
constexpr IdRange kFinishingItems[] = {
    {7, 7},         {8, 8},         {13, 13},       {46, 46},       {54, 56},       {58, 58},
    {78, 78},       {91, 91},       {94, 94},       {209, 209},     {511, 511},     {10013, 10014},
    {10018, 10018}, {10020, 10021}, {10023, 10023}, {10047, 10049}, {10056, 10059}, {10062, 10062},
    {10066, 10070}, {10143, 10206}, {10290, 10290},
};
constexpr WORD kPrintTypeItems[] = {10062, 10070};
// None of these ids lies in a finishing range or in the print-type list, so the length mark is the
// only bit their word holds.
constexpr WORD kLengthItems[] = {96, 97, 98, 99, 691, 692};

// ---- Control flags ----

struct FlagRow {
    // Matched against the control's id in whichever dialog it appears, unless the next field
    // narrows it.
    WORD control;
    WORD dialog;     // 0: every dialog
    WORD kindFirst;  // 0: any kind
    // The last kind that still matches; it is read only when kindFirst is not 0.
    WORD kindLast;
    uint32_t flags;
    // True: the control's flags become exactly this value and the table's own are dropped. False:
    // the bits are added to what is there.
    bool replace;
};
// Single bits, so that several rows can add theirs to the same control without disturbing each
// other.
constexpr uint32_t kSaveAsPreset = 0x2000000;
constexpr uint32_t kNoArrowSteps = 0x200000;
constexpr uint32_t kTextLimit260 = 0x400000;
constexpr uint32_t kKeepBlanks = 0x800000;
constexpr uint32_t kPictureList = 0x8000000;
constexpr uint32_t kNoListReinit = 0x4000000;
constexpr uint32_t kNoContextHelp = 0x20000000;

// Rows are applied from top to bottom, and a control may match more than one. The replacing rows
// have to stay first: the staple list is set to 0x10000 and, when it is a picture list, a later
// row makes that 0x8010000. With the order turned round, the replacement would wipe the picture
// bit out. The replacing values 0x10000, 0x20000 and 0x1000000 together equal kFinishingClasses,
// and 0x100000 equals kPrintTypeClass.
constexpr FlagRow kFlagRows[] = {
    {CTLID_PRESET_qdmPrnMethod, 0, 0, 0, 0x100000, true},
    {CTLID_BASIC_qdmPrnMethod, 0, 0, 0, 0x100000, true},
    {CTLID_FINISH_qdmStapleType, 0, 0, 0, 0x10000, true},
    {CTLID_FINISH_qdmPunchType, 0, 0, 0, 0x20000, true},
    {CTLID_qdmFoldType, 0, 0, 0, 0x1000000, true},
    {CTLID_BASIC_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_EDIT_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_FINISH_03, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_OTHERS_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_CVRMARK_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_MASTERPRINT_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_MASTERPRINT2_02, 0, 0, 0, kSaveAsPreset, false},
    {CTLID_DIALOG_USER_BALANCE_qdmBrightness_2263, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_USER_BALANCE_qdmContrast_2266, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_USER_BALANCE_qdmSaturation_2269, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_USER_BALANCE_qdmColorBalanceR_2272, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_USER_BALANCE_qdmColorBalanceG_2274, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_USER_BALANCE_qdmColorBalanceB_2276, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_wdmWmAngle, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_STAMP_CHAR_06, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_STAMP_CHAR_08, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_wdmWmFontScale, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_qdmTime, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_NUMBER_2421, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_qdmAddressType, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_NUMBER_2602, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_qdmHFFontPoint, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_ILLEGALCOPY_PROTECT_08, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_ILLEGALCOPY_PROTECT_04, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_ILLEGALCOPY_PROTECT_06, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_ILLEGALCOPY_PROTECT_10, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_DENSITY_qdmPlaneUseCMYKCyan_3031, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_DENSITY_qdmPlaneUseCMYKMagenta_3034, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_DENSITY_qdmPlaneUseCMYKYellow_3037, 0, 0, 0, kNoArrowSteps, false},
    {CTLID_DIALOG_STAMP_IMAGE_wdmWmImage, 0, 0, 0, kTextLimit260, false},
    {CTLID_DIALOG_OVERLAY_wdmWmImage, 0, 0, 0, kTextLimit260, false},
    {CTLID_qdmMergeFileName, 0, 0, 0, kKeepBlanks, false},
    {CTLID_qdmOwnerName, 0, 0, 0, kKeepBlanks, false},
    {CTLID_qdmDocumentName, 0, 0, 0, kKeepBlanks, false},
    {CTLID_wdmAuthenticationNetworkKey, 0, 0, 0, kKeepBlanks, false},
    {CTLID_wdmChkAuthenticationPassword, 0, 0, 0, kKeepBlanks, false},
    {CTLID_wdmChkAuthenticationNetworkKey, 0, 0, 0, kKeepBlanks, false},
    {CTLID_wdmAuthenticationUserName, 0, 0, 0, kKeepBlanks, false},
    {CTLID_wdmAuthenticationPassword, 0, 0, 0, kKeepBlanks, false},
    {CTLID_PRINTTYPE_EDIT_NAME_HOLD, 0, 0, 0, kKeepBlanks, false},
    {CTLID_PRINTTYPE_EDIT_NAME_SAVE, 0, 0, 0, kKeepBlanks, false},
    {CTLID_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE, 0, 0, 0, kKeepBlanks, false},
    {CTLID_qdmHFString, DLGID_DIALOG_INPUT_HFSTRING, 0, 0, kKeepBlanks, false},
    {CTLID_EDIT_qdmNUPType, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_EDIT_qdmShiftDir, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_FINISH_qdmStapleType, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_FINISH_qdmPunchType, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_qdmFoldType, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_ILLEGALCOPY_PROTECT_02, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_wdmUserSetType, 0, UI_KIND_PICTURE_LIST, UI_KIND_PICTURE_LIST, kPictureList, false},
    {CTLID_wdmOptionList, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_BASIC_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_EDIT_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_FINISH_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_MASTERPRINT_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_MASTERPRINT2_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_OTHERS_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_CVRMARK_qdmPresetNo, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_qdmUserPrintMacro, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
    {CTLID_TTF_CHOICE_DEVICEFONT, 0, UI_KIND_LIST, UI_KIND_CHECK_LIST, kNoListReinit, false},
};
// The version texts whose context help is suppressed while the property type is 0.
constexpr FlagRow kVersionRows[] = {
    {CTLID_VERSION_01, DLGID_DIALOG_VERSION, 0, 0, kNoContextHelp, false},
    {CTLID_VERSION2_01, DLGID_DIALOG_VERSION2, 0, 0, kNoContextHelp, false},
};
// ---- Shared settings and storage ----

struct ControlRef {
    // The control is looked up inside this dialog, so both numbers are needed to name it.
    WORD dialog;
    WORD control;
};
// The "to" control takes over the symbol key of the "from" control, so both are bound to one and
// the same item.
struct SharedKey {
    ControlRef to;
    ControlRef from;
};
constexpr SharedKey kSharedKeys[] = {
    {{DLGID_EDIT, CTLID_EDIT_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_FINISH, CTLID_FINISH_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_MASTERPRINT, CTLID_MASTERPRINT_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_MASTERPRINT2, CTLID_MASTERPRINT2_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_OTHERS, CTLID_OTHERS_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_CVRMARK, CTLID_CVRMARK_qdmPresetNo}, {DLGID_BASIC, CTLID_BASIC_qdmPresetNo}},
    {{DLGID_PRESET, CTLID_PRESET_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}},
    {{DLGID_DIALOG_SAVE_PRESET, CTLID_DIALOG_SAVE_PRESET_wdmPresetName},
     {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}},
    {{DLGID_DIALOG_SAVE_PRESET, CTLID_DIALOG_SAVE_PRESET_wdmPresetComment},
     {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetComment}},
    {{DLGID_DIALOG_SAVE_USER, CTLID_DIALOG_SAVE_USER_wdmUserSetName},
     {DLGID_DIALOG_USER_PQC, CTLID_DIALOG_USER_PQC_wdmUserSetName}},
    {{DLGID_DIALOG_USER_TTF, CTLID_TTF_CHOICE_TTF}, {DLGID_DIALOG_USER_TTF, CTLID_qdmResBorder}},
    {{DLGID_TTF, CTLID_TTF_CHOICE_TTF}, {DLGID_TTF, CTLID_TTF_qdmTTFont_2380}},
    {{DLGID_DIALOG_USER_TTF, CTLID_TTF_CHOICE_DEVICEFONT}, {DLGID_DIALOG_USER_TTF, CTLID_USER_TTF_01}},
    {{DLGID_TTF, CTLID_TTF_CHOICE_DEVICEFONT}, {DLGID_TTF, CTLID_TTF_qdmTTFont_2382}},
};
// Here the two controls keep items of their own, and it is the items that are pointed at one
// storage place. What is written through one item is then read through the other.
struct SharedStorage {
    ControlRef to;
    ControlRef from;
    // Set for the free-size rows, where an inch control shares the value of its millimetre
    // counterpart.
    bool type;  // the type word goes with the offset
};
constexpr SharedStorage kSharedControls[] = {
    {{DLGID_BASIC, CTLID_BASIC_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_EDIT, CTLID_EDIT_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_FINISH, CTLID_FINISH_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_OTHERS, CTLID_OTHERS_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_MASTERPRINT, CTLID_MASTERPRINT_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_MASTERPRINT2, CTLID_MASTERPRINT2_wdmPresetName},
     {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName},
     false},
    {{DLGID_CVRMARK, CTLID_CVRMARK_wdmPresetName}, {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName}, false},
    {{DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_EDIT_LENGTH_INCH}, {DLGID_DIALOG_FREESIZE, CTLID_wdmFreeSizeLength}, true},
    {{DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_SPIN_LENGTH_INCH},
     {DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_SPIN_LENGTH_MM},
     true},
    {{DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_EDIT_WIDTH_INCH}, {DLGID_DIALOG_FREESIZE, CTLID_wdmFreeSizeWidth}, true},
    {{DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_SPIN_WIDTH_INCH},
     {DLGID_DIALOG_FREESIZE, CTLID_FREESIZE_SPIN_WIDTH_MM},
     true},
};
// The same sharing for items named directly by id; the type word goes along in every row. One
// source may serve two items, as 343 does for 1163 and 1164.
struct SharedItem {
    WORD to;
    WORD from;
};
constexpr SharedItem kSharedItems[] = {
    {954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511}, {1110, 522},
    {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347}, {1167, 919}, {1168, 919},
};

// The preset lists: item 37 and the setting of list 2139 of the maintenance dialog.
constexpr ControlRef kMaintenancePresetList = {DLGID_MAINTENANCE, CTLID_wdmMaintenanceSlot};
constexpr ControlRef kPresetClassControls[] = {{DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetName},
                                               {DLGID_MAINTENANCE, CTLID_MAINTENANCE_wdmPresetComment}};
// The class is a two-bit field in stateBits; clearing both bits before setting one makes it
// exactly 1, whatever it held before: 0x0e becomes 0x06.
constexpr uint64_t kPresetClassBits = 0x000c;
constexpr uint64_t kPresetClassOne = 0x0004;

// Stored -1: no preset (118); stored 0-15: presets 119-134.
constexpr ValueMapEntry kPresetMap[] = {
    {0xffffffffu, 118, 0}, {0, 119, 0},  {1, 120, 0},  {2, 121, 0},  {3, 122, 0},  {4, 123, 0},
    {5, 124, 0},           {6, 125, 0},  {7, 126, 0},  {8, 127, 0},  {9, 128, 0},  {10, 129, 0},
    {11, 130, 0},          {12, 131, 0}, {13, 132, 0}, {14, 133, 0}, {15, 134, 0}, {0, 0, 0},
};

// ---- Kind data made per module ----

constexpr ControlRef kColourSample = {DLGID_DIALOG_USER_BALANCE, CTLID_USER_QUALITY_SAMPLE};
constexpr ControlRef kStampPreview = {DLGID_BASIC, CTLID_STAMP_PREVIEW};
// These preset lists carry the stamp preview's kind data as well, though they are not preview
// controls themselves.
constexpr ControlRef kStampPreviewUsers[] = {{DLGID_PRESET, CTLID_PRESET_qdmPresetNo},
                                             {DLGID_MAINTENANCE, CTLID_wdmMaintenanceSlot}};
// Word 2 of the stamp preview's bindings.
constexpr WORD kStampPreviewWord2 = 945;

// The module-wide copies, rewritten from the static table by every binding.
KindDataColourSample g_colourSample;
KindDataStampPreview g_stampPreview;

// ---- Sheet state ----

constexpr WORD kLockHoverCursor = 8000;
constexpr WORD kLockPressedCursor = 8001;
constexpr DWORD kPresetTextCch = 1025;
// The stored user setting less this base is its index in the quality lists: 34 gives index 2.
constexpr int kQualityListBase = 32;

// Null when the dialog or the control is not in the context's table. The callers skip such a row,
// so the tables above may name controls that a given context does not have.
ControlRecord* FindControl(SettingsContext* ctx, const ControlRef& ref) {
    DialogRecord* dialog = StgFindDialog(ctx, ref.dialog);
    return dialog ? StgFindControlById(ctx, dialog, ref.control) : nullptr;
}

// Goes by the control's present symbol key and not by control->item, because BindControls fills
// that pointer only after the adjustments that call this. Keys above 32767 are held as negative
// shorts, and the cast turns them back: -5536 is key 60000.
ItemDescriptor* ItemOf(SettingsContext* ctx, const ControlRecord* control) {
    return control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
}

// The control's kind data in the static table, which binding never changes.
const void* StaticKindData(const ControlRef& ref) {
    // The context's own control cannot serve as the source: after one binding its kindData points
    // at a module copy whose ids are already translated, and translating them again would look
    // item ids up as control ids or symbol keys.
    const DialogRecord* dialogs = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        if (dialogs[i].id != ref.dialog) continue;
        for (int k = 0; dialogs[i].controls && k < dialogs[i].controlCount; ++k)
            if (dialogs[i].controls[k].controlId == ref.control) return dialogs[i].controls[k].kindData;
    }
    return nullptr;
}

// Visits the controls in table order and hands them over by reference, so the visitor changes the
// context's table in place. A missing table or a dialog without controls is passed over.
template <typename Visit>
void ForEachControl(SettingsContext* ctx, Visit visit) {
    DialogTable* table = ctx->dialogTable;
    for (int i = 0; table && table->dialogs && i < table->count; ++i) {
        DialogRecord& dialog = table->dialogs[i];
        for (int k = 0; dialog.controls && k < dialog.controlCount; ++k) visit(dialog, dialog.controls[k]);
    }
}

// One control with a model node is enough to count as bound. Without a record the first dialog of
// the table answers for the whole table. BindControls gives out no nodes while the context has no
// model, so the setup then runs again on the next call.
bool IsBound(SettingsContext* ctx, DialogRecord* record) {
    if (!record) record = ctx->dialogTable && ctx->dialogTable->count > 0 ? ctx->dialogTable->dialogs : nullptr;
    for (int k = 0; record && record->controls && k < record->controlCount; ++k)
        if (record->controls[k].node) return true;
    return false;
}

// Rebuilds the words from zero, so the result does not depend on an earlier binding. The finishing
// pass assigns and the two later passes add, which fixes their order: item 10070 gets 0x1030000
// and then 0x100000, together 0x1130000. Were the print-type pass first, the assignment would drop
// its bit.
void SetNotificationWords(SettingsContext* ctx) {
    ItemTable* table = ctx->itemTable;
    for (int i = 0; table && table->items && i < table->count; ++i) table->items[i].notifyClasses = 0;
    for (const IdRange& range : kFinishingItems)
        for (DWORD id = range.first; id <= range.last; ++id)
            if (ItemDescriptor* item = StgFindItem(ctx, WORD(id))) item->notifyClasses = kFinishingClasses;
    for (WORD id : kPrintTypeItems)
        if (ItemDescriptor* item = StgFindItem(ctx, id)) item->notifyClasses |= kPrintTypeClass;
    for (WORD id : kLengthItems)
        if (ItemDescriptor* item = StgFindItem(ctx, id)) item->notifyClasses |= kLengthMark;
}

// A row applies when the control id matches, the dialog matches or is left open, and the kind lies
// within the row's range, both ends included.
void ApplyFlagRow(ControlRecord& control, const DialogRecord& dialog, const FlagRow& row) {
    if (control.controlId != row.control || (row.dialog && dialog.id != row.dialog)) return;
    // A kindFirst of 0 skips the test altogether, so kindLast has no effect in such rows.
    if (row.kindFirst && (control.kind < row.kindFirst || control.kind > row.kindLast)) return;
    control.flags = row.replace ? row.flags : control.flags | row.flags;
}

void SetControlFlags(SettingsContext* ctx) {
    // Both conditions hold for the whole context, so they are read once ahead of the walk over the
    // controls.
    bool versionRows = StgGetItemValue(ctx, QDV_qdmPropertyType, nullptr) == 0;
    bool adminLocks = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) != 0;
    ForEachControl(ctx, [&](DialogRecord& dialog, ControlRecord& control) {
        for (const FlagRow& row : kFlagRows) ApplyFlagRow(control, dialog, row);
        if (versionRows)
            for (const FlagRow& row : kVersionRows) ApplyFlagRow(control, dialog, row);
        // In the limitation dialog only controls that name a lock note get the bit, and only while
        // the administrator lock feature is on.
        if (adminLocks && dialog.id == DLGID_DIALOG_LIMITATION && control.adminLockNoteId != 0) control.extraFlags |= 1;
    });
}

void SetPresetMaps(SettingsContext* ctx) {
    // The maintenance list's item is reached through its control, since only the control is known
    // here; the other is known by its id.
    ItemDescriptor* items[] = {StgFindItem(ctx, QDV_qdmPresetNo), ItemOf(ctx, FindControl(ctx, kMaintenancePresetList))};
    // The map is a constant of the module, so the pointer stays valid for as long as the module is
    // loaded, and all contexts can point at the same one.
    for (ItemDescriptor* item : items)
        if (item && item->nameRef) item->nameRef->valueMap = kPresetMap;
}

// Has to run before BindControls, which turns each key into the item and node pointers. A key
// changed afterwards would leave the control on its old item. A row with either end absent leaves
// the other control as it is.
void ShareKeys(SettingsContext* ctx) {
    for (const SharedKey& row : kSharedKeys) {
        ControlRecord* to = FindControl(ctx, row.to);
        ControlRecord* from = FindControl(ctx, row.from);
        if (to && from) to->symbolKey = from->symbolKey;
    }
}

void SetPresetClasses(SettingsContext* ctx) {
    for (const ControlRef& ref : kPresetClassControls)
        if (ItemDescriptor* item = ItemOf(ctx, FindControl(ctx, ref)))
            item->stateBits = (item->stateBits & ~kPresetClassBits) | kPresetClassOne;
}

// Only the offset, and on request the type word, is copied; the "to" item keeps its id, key and
// state. A missing item on either side changes nothing.
void ShareStorage(ItemDescriptor* to, const ItemDescriptor* from, bool type) {
    if (!to || !from) return;
    to->offset = from->offset;
    if (type) to->typeWord = from->typeWord;
}

// Runs ahead of the loading steps of UiBindDialogTable, so that the values they write go to the
// shared places.
void ShareStorage(SettingsContext* ctx) {
    for (const SharedStorage& row : kSharedControls)
        ShareStorage(ItemOf(ctx, FindControl(ctx, row.to)), ItemOf(ctx, FindControl(ctx, row.from)), row.type);
    for (const SharedItem& row : kSharedItems) ShareStorage(StgFindItem(ctx, row.to), StgFindItem(ctx, row.from), true);
}

// Translates the static kind data into item ids inside the module-wide copies and points the
// context's controls at them. The copies are shared by all contexts of the process, so a control's
// kindData is not owned by its context and must not be freed with it.
void MakeModuleKindData(SettingsContext* ctx) {
    // The colour sample names the six controls whose settings it shows.
    if (auto* source = static_cast<const KindDataColourSample*>(StaticKindData(kColourSample))) {
        // The copy brings over the fields that are not translated; the loop then replaces the six
        // ids, reading each from the static source.
        std::memcpy(&g_colourSample, source, sizeof g_colourSample);
        for (int i = 0; i < 6; ++i) {
            WORD id = source->ids[i];
            // Slot i stands for the i-th colour value, so slot 2 becomes QDV_qdmBrightness + 2.
            // This needs the six item ids to follow one another, as 138 to 143 do in the colour
            // page bindings of dlg_user_quality.cpp.
            if (id == 0) {  // no control named: the colour values from brightness on
                g_colourSample.ids[i] = WORD(QDV_qdmBrightness + i);
                continue;
            }
            const ItemDescriptor* item = ItemOf(ctx, StgFindControlById(ctx, nullptr, id));
            // A control that is missing or has no item leaves 0 in its slot.
            g_colourSample.ids[i] = item ? WORD(item->id) : 0;
        }
        // BindSample in dlg_user_quality.cpp later takes this data as the source of its per-column
        // copies and moves the control on to one of them.
        if (ControlRecord* control = FindControl(ctx, kColourSample)) control->kindData = &g_colourSample;
    }
    // The stamp preview's bindings name settings by symbol key.
    if (auto* source = static_cast<const KindDataStampPreview*>(StaticKindData(kStampPreview))) {
        // The keys are translated in place, so the fresh copy is what makes a second binding start
        // from symbol keys again.
        std::memcpy(&g_stampPreview, source, sizeof g_stampPreview);
        for (WORD& key : g_stampPreview.keys) {
            // 0 marks an unused binding and is kept; a key without an item also becomes 0 below.
            if (key == 0) continue;
            const ItemDescriptor* item = StgFindItemByKey(ctx, key);
            key = item ? WORD(item->id) : 0;
        }
        // Set after the loop, because the loop would take 945 for a symbol key and look it up.
        g_stampPreview.keys[1] = kStampPreviewWord2;
        for (const ControlRef& ref : kStampPreviewUsers)
            if (ControlRecord* control = FindControl(ctx, ref)) control->kindData = &g_stampPreview;
        // Preview controls appear under this id in whichever dialog has one, so the whole table is
        // searched and not just the basic page.
        ForEachControl(ctx, [](DialogRecord&, ControlRecord& control) {
            if (control.controlId == CTLID_STAMP_PREVIEW) control.kindData = &g_stampPreview;
        });
    }
}

// Resolves each control's symbol key into the pointers that the rest of the interface works with.
// The item always comes from the control's own key, while the node may come from another control.
void BindControls(SettingsContext* ctx) {
    ForEachControl(ctx, [&](DialogRecord& dialog, ControlRecord& control) {
        control.item = StgFindItemByKey(ctx, WORD(control.symbolKey));
        SHORT key = control.symbolKey;
        // A spin control works on the number field it is linked to, so it takes that field's node.
        // The field is sought in the same dialog; when it is not there the key becomes 0 and the
        // spin has no node.
        if (control.kind == UI_KIND_SPIN && control.linkedId != 0) {
            ControlRecord* field = StgFindControlById(ctx, &dialog, WORD(control.linkedId));
            key = field ? field->symbolKey : 0;
        }
        // Key 0 means no setting, and without a model there are no nodes to look up; both leave
        // the pointer null.
        control.node = ctx->model && key ? const_cast<BYTE*>(StgGetItemNode(ctx, key)) : nullptr;
        // A control without a partner becomes its own: id 2133 with partner 0 gets partner 2133.
        if (control.partnerId == 0) control.partnerId = control.controlId;
    });
}

// Cursors loaded with LoadCursorW are shared and need no release, while the two brushes belong to
// the state and are deleted before new ones are made. The brush fields must therefore be null or
// hold live brushes when this runs.
void LoadSheetObjects(SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    HMODULE resources = StgLoadUiResourceDll(ctx);
    // Without the resource DLL both cursors are null.
    state->lockHoverCursor = resources ? LoadCursorW(resources, MAKEINTRESOURCEW(kLockHoverCursor)) : nullptr;
    state->lockPressedCursor = resources ? LoadCursorW(resources, MAKEINTRESOURCEW(kLockPressedCursor)) : nullptr;
    state->savedCursor = nullptr;
    // Read anew with each binding, so the face brush follows a system colour changed since the
    // last one.
    state->buttonFaceColour = int32_t(GetSysColor(COLOR_BTNFACE));
    // A context bound anew lets the brushes of the last binding go.
    if (state->buttonFaceBrush) DeleteObject(state->buttonFaceBrush);
    if (state->whiteBrush) DeleteObject(state->whiteBrush);
    state->buttonFaceBrush = CreateSolidBrush(COLORREF(state->buttonFaceColour));
    state->whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
}

// The selected preset's name and comment from the preset index.
void LoadPresetTexts(SettingsContext* ctx) {
    // Signed arithmetic keeps a code below the first preset negative instead of letting it wrap to
    // a huge number. The code for no preset, which kPresetMap puts just below that of preset 0, is
    // turned away by the range test.
    int64_t n = int64_t(StgGetValueCode(ctx, QDV_qdmPresetNo, nullptr)) - int64_t(UI_FIRST_PRESET);
    if (n < 0 || n >= UI_PRESET_SLOTS) return;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = PrsGetListSection(ctx);
    // Without a settings file or a list section the texts already in the items stay.
    if (!ini || !ini[0] || !section) return;
    WCHAR key[64];
    WCHAR text[kPresetTextCch];
    const struct {
        DWORD kind;
        WORD item;
    } texts[] = {{1, QDV_wdmPresetName}, {2, QDV_wdmPresetComment}};
    for (const auto& t : texts) {
        PrsFormatPresetKey(key, DWORD(n), t.kind);
        // Emptied on each pass, so the preset's name cannot be carried over into its comment. An
        // entry missing from the file gives an empty text, which is written to the item like any
        // other.
        text[0] = 0;
        CmnIniGetString(section, key, u"", text, kPresetTextCch, ini);
        if (ItemDescriptor* item = StgFindItem(ctx, t.item)) StgWriteItemText(ctx, item, text);
    }
}

// A selected stamp that no longer exists switches the watermark off. A stamp of
// the list picked while the watermark is off stays picked, as the user left it,
// for the time the watermark is switched on.
void CheckStamp(SettingsContext* ctx) {
    // The value is cut to 16 bits and read as signed, so a stored 0xffff becomes -1 and counts as
    // not listed.
    int64_t w = int64_t(int16_t(StgGetItemValue(ctx, QDV_qdmWmID, nullptr)));
    bool on = StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) != 0;
    // The index counts from 0: with three stamps 0 to 2 are listed and 3 is not.
    bool listed = w >= 0 && w < PrsGetStampCount(ctx);
    if (!on && listed) return;
    if (on && listed) {
        uint64_t kind = StgGetItemValue(ctx, QDV_qdmWmKind, nullptr);
        // A listed stamp of another kind is left as it is, with the watermark still on.
        if (kind >= 1 && kind <= 3) {
            PrsApplyStamp(ctx, int(w));
            // Written again once the stamp's settings are in, so the selection ends as w whatever
            // applying them did to it.
            StgSetItemValue(ctx, QDV_qdmWmID, uint64_t(w));
        }
        return;
    }
    // Reached for an unlisted stamp whether the watermark was on or off, so a bad index is reset
    // to 0 in both cases.
    StgSetItemValue(ctx, QDV_qdmFuncSelectWaterMark, 0);
    StgSetItemValue(ctx, QDV_qdmWmID, 0);
}

}  // namespace

// The record only picks the dialog that is tested for being bound; the setup itself covers the
// whole table. Its order matters: the adjustments change keys, storage and kind data first,
// BindControls then resolves them, the stored texts and lists are loaded after that, and the
// change marks are cleared last.
void UiBindDialogTable(SettingsContext* ctx, DialogRecord* record) {
    if (!ctx || !ctx->state || !ctx->dialogTable) return;
    SettingsState* state = ctx->state;
    ItemDescriptor* start = nullptr;
    // Happens before the bound test, so it also applies to a table that is bound already. Once the
    // code is 1 the condition no longer holds, and the two low state bits, which mark an item as
    // changed, are cleared so that this write does not count as one.
    if (StgGetValueCode(ctx, QDV_wdmUIStart, &start) == 0 && start) {
        StgWriteValueCode(ctx, start, 1);
        start->stateBits &= ~uint64_t(3);
    }
    // Tied to the state and not to the dialog: the modules are loaded on the first call, even if
    // the table turns out to be bound.
    if (!state->chapters) {
        ExtEnsureChapterArray(ctx);
        StgEnsureModulesLoaded(ctx);
    }
    if (IsBound(ctx, record)) return;

    SetNotificationWords(ctx);
    SetControlFlags(ctx);
    SetPresetMaps(ctx);
    ShareKeys(ctx);
    SetPresetClasses(ctx);
    ShareStorage(ctx);
    MakeModuleKindData(ctx);

    BindControls(ctx);
    StgRaiseChange(ctx, 0);
    PrsLoadAllFreeSizes(ctx);
    LoadSheetObjects(ctx);
    LoadPresetTexts(ctx);
    CheckStamp(ctx);
    // Only while user settings are in use is the stored one applied again; a stored 32 applies
    // list 0.
    if (StgGetItemValue(ctx, QDV_qdmUseUserMacro, nullptr) == 1)
        PrsApplyQualityListByIndex(ctx, int(StgGetItemValue(ctx, QDV_qdmUserPrintMacro, nullptr)) - kQualityListBase);
    // The steps above write settings themselves. Clearing the dirty flag and the marks after them
    // keeps these writes from passing for changes made by the user, so a new loading step belongs
    // above this line.
    state->dirty = 0;
    UiClearItemMarks(ctx);
    // Comes last so that the saved entry holds the settings as loaded, with their marks already
    // cleared.
    StgPushHistory(ctx);
}
