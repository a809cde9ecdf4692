// The settings summary text and feature module 7's status dialog: the rows of a
// control's summary list that the current settings show, each its label followed by the
// value of its setting, cut with a continuation mark where the room ends.
#include "ui/dialogs/dlg_summary.h"

#include "common/modeldata/modeldata.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "data/summary_rows.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_settings.h"

namespace {
constexpr WORD kSummaryData = 4;
// A row is begun only while this much room is left; the rest takes the mark.
constexpr int kRowRoom = 256;
constexpr char16_t kContinuation[] = u"\u30fb\u30fb\u30fb\u30fb\u30fbetc";

// A setting's value is one of two (the same twice for one value).
struct Condition {
    WORD item;
    uint64_t first, second;
};

// When a row with the label is shown: every condition holds. occurrence 0 applies to
// every row of the label; k applies to the k-th row of the label only. A filter of the
// emulation row asks the model instead (emulationNode).
struct Filter {
    WORD label;
    int occurrence;
    Condition conditions[3];
    bool emulationNode;
};

constexpr Condition On(WORD item) { return {item, 1, 1}; }
constexpr Condition Is(WORD item, uint64_t value) { return {item, value, value}; }
constexpr Condition Either(WORD item, uint64_t a, uint64_t b) { return {item, a, b}; }

constexpr WORD kScaleType = QDV_qdmScaleType;
constexpr WORD kCover = QDV_qdmFuncSelectCover;
constexpr WORD kMark = QDV_qdmFuncSelectMark;
constexpr WORD kNup = QDV_qdmFuncSelectNup;
constexpr WORD kMargin = QDV_qdmFuncSelectMargin;
constexpr WORD kStamp = QDV_qdmFuncSelectWaterMark;
constexpr WORD kStampKind = QDV_qdmWmKind;
constexpr WORD kMatching = QDV_qdmColorMatching;
constexpr WORD kIcmType = QDV_qdmICMType;
constexpr WORD kOsKind = QDV_qdmOSKind;
constexpr WORD kShiftDir = QDV_qdmShiftDir;

constexpr Condition kNewerOs = Either(kOsKind, 2, 3);

// In the order the filters are tried: single-value conditions, two-value conditions,
// the per-occurrence groups, the alternatives of the shift rows, the operating-system
// conditions and the model's emulation node.
constexpr Filter kFilters[] = {
    {1006, 0, {Is(kScaleType, 3)}, false},
    {1007, 0, {Is(kScaleType, 3)}, false},
    {1008, 0, {Is(kScaleType, 1)}, false},
    {1010, 0, {On(kCover)}, false},
    {1011, 0, {On(kCover)}, false},
    {1016, 0, {On(kMark)}, false},
    {1020, 0, {On(kNup)}, false},
    {1037, 0, {On(kMargin)}, false},
    {1038, 0, {On(kMargin)}, false},
    {1039, 0, {On(kMargin)}, false},
    {1040, 0, {On(kMargin)}, false},
    {1041, 0, {On(kMargin)}, false},
    {1042, 0, {On(kMargin)}, false},
    {1045, 0, {On(kMargin)}, false},
    {1046, 0, {On(kMargin)}, false},
    {1051, 0, {On(kMargin)}, false},
    {1052, 0, {On(kMargin)}, false},
    {1053, 0, {On(kMargin)}, false},
    {13077, 0, {On(kMargin)}, false},
    {1022, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1023, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1024, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1025, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1026, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1027, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1028, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1029, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {13075, 0, {On(kStamp), Is(kStampKind, 1)}, false},
    {1034, 0, {On(kStamp), Is(kStampKind, 2)}, false},
    {13076, 0, {On(kStamp), Is(kStampKind, 2)}, false},
    {1035, 0, {On(kStamp), Is(kStampKind, 3)}, false},
    {1036, 0, {On(kStamp), Is(kStampKind, 3)}, false},
    {1104, 0, {On(kMatching), Is(kIcmType, 0), kNewerOs}, false},
    // The stamp rows shared by the text and the image stamp: the first row of a label
    // belongs to the text stamp, the second to the image stamp (1033 also to the overlay).
    {1021, 1, {On(kStamp), Is(kStampKind, 1)}, false},
    {1021, 2, {On(kStamp), Is(kStampKind, 2)}, false},
    {1030, 1, {On(kStamp), Is(kStampKind, 1)}, false},
    {1030, 2, {On(kStamp), Is(kStampKind, 2)}, false},
    {1031, 1, {On(kStamp), Is(kStampKind, 1)}, false},
    {1031, 2, {On(kStamp), Is(kStampKind, 2)}, false},
    {1032, 1, {On(kStamp), Is(kStampKind, 1)}, false},
    {1032, 2, {On(kStamp), Is(kStampKind, 2)}, false},
    {1033, 1, {On(kStamp), Is(kStampKind, 1)}, false},
    {1033, 2, {On(kStamp), Is(kStampKind, 2)}, false},
    {1033, 3, {On(kStamp), Is(kStampKind, 3)}, false},
    // The colour blocks repeat their labels once per block, each under the same condition.
    {1125, 0, {On(kMatching), Is(kIcmType, 1), kNewerOs}, false},
    {243, 0, {Is(kMatching, 0)}, false},
    {1113, 0, {On(kMatching), kNewerOs}, false},
    // Position and format rows of the date, the page number and the text of the margins.
    {1043, 1, {On(kMargin), On(QDV_qdmHFFuncSelectDate)}, false},
    {1043, 2, {On(kMargin), On(QDV_qdmHFFuncSelectPage)}, false},
    {1043, 3, {On(kMargin), On(QDV_qdmHFFuncSelectString)}, false},
    {1044, 1, {On(kMargin), On(QDV_qdmHFFuncSelectDate)}, false},
    {1044, 2, {On(kMargin), On(QDV_qdmHFFuncSelectPage)}, false},
    {1044, 3, {On(kMargin), On(QDV_qdmHFFuncSelectString)}, false},
    {1201, 0, {On(kNup)}, false},
    {1047, 0, {On(kMargin), Either(kShiftDir, 1, 3)}, false},
    {1048, 0, {On(kMargin), Either(kShiftDir, 2, 4)}, false},
    {1049, 0, {On(kMargin), Either(kShiftDir, 1, 2)}, false},
    {1050, 0, {On(kMargin), Either(kShiftDir, 3, 4)}, false},
    {1057, 0, {Is(kOsKind, 1)}, false},
    {1103, 0, {kNewerOs}, false},
    {1058, 0, {}, true},
};

// The labels that count their rows, and how many rows of each have been reached.
struct Occurrences {
    WORD labels[8] = {1021, 1030, 1031, 1032, 1033, 1043, 1044, 0};
    int reached[8] = {};

    // The number of this row among the rows of its label (1 the first); 0 for a label
    // that does not count.
    int Next(WORD label) {
        for (int i = 0; labels[i]; ++i)
            if (labels[i] == label) return ++reached[i];
        return 0;
    }
};

bool Holds(SettingsContext* ctx, const Condition& c) {
    if (c.item == 0) return true;
    const uint64_t value = StgGetItemValue(ctx, c.item, nullptr);
    return value == c.first || value == c.second;
}

bool Passes(SettingsContext* ctx, const Filter& f) {
    if (f.emulationNode) return !MdlIsOptionDisabled(MdlGetItemNode(QDV_qdmEmulation, ctx), 0, ctx);
    for (const Condition& c : f.conditions)
        if (!Holds(ctx, c)) return false;
    return true;
}

// Whether the row with the label is shown; its occurrence advances once per row.
bool RowShown(SettingsContext* ctx, WORD label, Occurrences* counts) {
    const int occurrence = counts->Next(label);
    for (const Filter& f : kFilters) {
        if (f.label != label) continue;
        if (f.occurrence != 0 && f.occurrence != occurrence) continue;
        return Passes(ctx, f);
    }
    return true;
}

// The text being built, never longer than its room less the terminator.
struct Text {
    LPWSTR buffer;
    int cch;
    int length = 0;

    int Room() const { return cch - length; }
    void Append(LPCWSTR s) {
        while (*s && length + 1 < cch) buffer[length++] = *s++;
        buffer[length] = 0;
    }
    // A writer puts at most the room left, terminator included, at the end.
    template <class Write>
    void AppendWith(Write write) {
        if (Room() < 2) return;
        write(buffer + length, Room());
        buffer[cch - 1] = 0;
        length += lstrlenW(buffer + length);
    }
};

// The item a row's key stands for. The resolution row names item 152, which carries the
// resolution on a model whose resolution setting (item 38) is a number; where item 38 is
// a list, it carries the resolution itself, as the capabilities and the DEVMODE read it.
WORD ItemOfKey(SettingsContext* ctx, WORD key) {
    const ItemDescriptor* item = key ? StgFindItemByKey(ctx, key) : nullptr;
    if (!item) return 0;
    if (item->id == QDV_qdmDstResolutionBoth && MdlGetNodeKind(QDV_qdmDstResolutionW, ctx) == MDL_KIND_PICK_ONE)
        return QDV_qdmDstResolutionW;
    return WORD(item->id);
}

// A shown row: its label, then without a separator the value of its setting, or the
// switch's own text while the switch is not on.
void WriteRow(SettingsContext* ctx, const SummaryRow& row, Text* text) {
    text->AppendWith([&](LPWSTR at, int room) { StgLoadUiString(ctx, row.label, at, room, 1); });
    const WORD switchItem = ItemOfKey(ctx, row.switchKey);
    const WORD valueItem = ItemOfKey(ctx, row.valueKey);
    const uint64_t on = row.switchKey ? StgGetItemPointerValue(ctx, switchItem, nullptr) : 1;
    WORD shown = 0;
    if (on == 1 && row.valueKey)
        shown = valueItem;
    else if (row.switchKey)
        shown = switchItem;
    if (shown) text->AppendWith([&](LPWSTR at, int room) { UiFormatItemValueText(ctx, shown, at, room); });
}

void BuildRows(SettingsContext* ctx, const KindDataSummary* list, Text* text) {
    Occurrences counts;
    for (int r = 0; list->rows && r < list->rowCount; ++r) {
        const SummaryRow& row = list->rows[r];
        if (!RowShown(ctx, row.label, &counts)) continue;
        WriteRow(ctx, row, text);
        if (r + 1 == list->rowCount) break;
        text->Append(u"\r\n");
        if (text->Room() < kRowRoom) {
            text->Append(kContinuation);
            break;
        }
    }
}

// The summary list of a summary text: sub-kind 4 on a static text (the lists and edits
// that carry sub-kind 4 for their options have no rows).
const KindDataSummary* SummaryList(const ControlRecord* control) {
    if (control->kind != UI_KIND_LABEL) return nullptr;
    return static_cast<const KindDataSummary*>(UiGetControlKindData(control, kSummaryData));
}

// The text of the control's setting when a settings block holds it and it fits.
bool ReadBoundText(SettingsContext* ctx, const ControlRecord* control, LPWSTR buffer, int cch) {
    const ItemDescriptor* item = UiControlItem(control);
    if (!item || STG_TYPE_BLOCK(item->typeWord) == IB_NONE || !StgIsTextValueType(STG_TYPE_VALUE(item->typeWord)))
        return false;
    if (STG_TYPE_LENGTH(item->typeWord) + 1 > uint32_t(cch)) return false;
    return StgReadItemText(ctx, item, buffer) != nullptr;
}

// Each backslash followed by "n" becomes a carriage return and a line feed, in place.
void ResolveLineBreaks(LPWSTR text) {
    for (; text[0]; ++text) {
        if (text[0] == u'\\' && text[1] == u'n') {
            text[0] = u'\r';
            text[1] = u'\n';
            ++text;
        }
    }
}

struct Buffers {
    LPWSTR fresh, present;
    explicit Buffers(int cch)
        : fresh(static_cast<LPWSTR>(StgAllocZero(uint32_t(cch) * sizeof(WCHAR)))),
          present(static_cast<LPWSTR>(StgAllocZero(uint32_t(cch) * sizeof(WCHAR)))) {}
    ~Buffers() {
        StgFree(fresh);
        StgFree(present);
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
};

}  // namespace

void DlgBuildSummaryText(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    if (!ctx || !control || !control->window) return;
    HWND window = static_cast<HWND>(control->window);
    const KindDataSummary* list = SummaryList(control);
    const int cch = list ? DLG_SUMMARY_CCH : DLG_PLAIN_TEXT_CCH;
    Buffers buffers(cch);
    if (!buffers.fresh || !buffers.present) return;

    if (list) {
        Text text{buffers.fresh, cch};
        BuildRows(ctx, list, &text);
    } else if (!ReadBoundText(ctx, control, buffers.fresh, cch)) {
        buffers.fresh[0] = 0;
        GetWindowTextW(window, buffers.fresh, cch);
    }
    if (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) ResolveLineBreaks(buffers.fresh);
    // Setting the text repaints the control: only a changed text is set, so that
    // painting comes to rest.
    GetWindowTextW(window, buffers.present, cch);
    if (lstrcmpW(buffers.fresh, buffers.present) != 0) SetWindowTextW(window, buffers.fresh);
}

int DlgStatusPaintHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM) {
    if (message == WM_PAINT && control && control->controlId == CTLID_STATUS_LIST)
        DlgBuildSummaryText(ctx, dialog, control);
    return 0;
}

int DlgStatusDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM, void*) {
    if (!dialog || dialog->id != DLGID_DIALOG_STATUS) return 0;
    return DlgStatusPaintHook(ctx, dialog, control, message, wParam);
}
