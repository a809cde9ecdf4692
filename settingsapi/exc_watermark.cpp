// The stored watermarks (stamps) of one kind as blocks of "@PJL SET" lines, built
// from the model nodes of the watermark items along a fixed row table.
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/persist/prs_user_lists.h"
#include "settingsapi/exc.h"
#include "data/item_ids.h"

namespace {

// Writes each stored stamp of the wanted kind as a NUL-ended block of lines, with a further NUL
// after the last block. The list call applies the stamps one after another to the context's own
// settings, lets the row table turn those settings into lines, and puts the saved DEVMODE back
// before it answers. Apart from kFixedLine, the row kinds go straight to PjlNodeValueToText, so
// their numbers must stay the ones its switch knows.
enum RowKind : int32_t { kEnumerated = 1, kOnOff = 4, kNumeric = 8, kText = 16, kFixedLine = 256 };
// A key with a bit of this mask, such as 0x10, puts a row in the lists of both kinds; keys 0 and 1
// must equal the asked kind.
constexpr int32_t kBothKinds = 0xf0;

// Rows are written in this order, and skip counts the rows directly after its own. The 2 on the
// wdmWmPage row covers the start and end page rows, so a row put between them changes what is
// skipped.
constexpr WatermarkListRow kRows[] = {
    {0, 0, kText, 929},          // wdmWmChar
    {1, 0, kText, 930},          // wdmWmImage
    {0x10, 2, kOnOff, 941},      // wdmWmPage
    {0x10, 0, kNumeric, 942},    // wdmWmStartPage
    {0x10, 0, kNumeric, 943},    // wdmWmEndPage
    {0x10, 0, kFixedLine, 0},    // WMKORDER = PAPER
    {0x10, 0, kEnumerated, 939}, // wdmWmPosi
    {0x10, 0, kOnOff, 935},      // wdmWmOpaque
    {0, 0, kNumeric, 937},       // wdmWmDensity
    {1, 0, kNumeric, 952},       // wdmWmFontScale
    {0, 0, kEnumerated, 938},    // wdmWmEffect
    {0, 0, kNumeric, 944},       // wdmWmAngle
    {0, 0, kText, 945},          // wdmWmFontName
    {0, 0, kNumeric, 946},       // wdmWmFontPoint
    {0, 0, kEnumerated, 951},    // wdmWmFontStyle
    {0, 0, kNumeric, 948},       // wdmWmColorR
    {0, 0, kNumeric, 949},       // wdmWmColorG
    {0, 0, kNumeric, 950},       // wdmWmColorB
};
constexpr WatermarkListTable kTable = {int32_t(sizeof kRows / sizeof kRows[0]), kRows};
constexpr const char* kFixedNames[] = {"WMKORDER", "PAPER"};

// Appends the first n bytes of a text; -1 when no memory.
int AppendPart(PjlText* text, const char* part, size_t n) {
    if (n > size_t(INT32_MAX) || PjlTextReserve(text, int32_t(n)) != 0) return -1;
    std::memcpy(text->data + text->length, part, n);
    text->length += int32_t(n);
    // The closing NUL is not counted in length, so the next part overwrites it.
    text->data[text->length] = 0;
    return 0;
}

// One row's line from its node; 1 when written, 0 when not, -1 when no memory.
int WriteRow(PjlText* text, SettingsContext* ctx, const WatermarkListRow& row) {
    if (row.kind == kFixedLine)
        return PjlWriteSetLine(text, PjlGetWatermarkListName(row.item), PjlGetWatermarkListName(row.item + 1)) == 0
                   ? 1 : -1;
    const BYTE* node = PjlFindModelNode(ctx, uint32_t(row.item), 0);
    if (!node) return 0;
    const BYTE* commands = MdlNodeCommands(node);
    auto before = commands ? reinterpret_cast<LPCSTR>(MdlGetLink(commands, MDL_COMMANDS_BEFORE)) : nullptr;
    auto after = commands ? reinterpret_cast<LPCSTR>(MdlGetLink(commands, MDL_COMMANDS_AFTER)) : nullptr;
    char value[kPjlTokenSize];
    const int needed = PjlNodeValueToText(ctx, node, StgGetValueCode(ctx, WORD(row.item), nullptr), uint64_t(row.kind),
                                          int(sizeof value), value);
    // A longer value was not copied into the buffer at all, so the row is dropped before value is
    // read.
    if (needed == 0 || needed > int(sizeof value)) return 0;
    // The value carries its own quotes: quotes of the command texts around it go.
    size_t n = before ? std::strlen(before) : 0;
    // If before ends in NAME=" and after starts with a quote, the value "Arial" gives NAME="Arial"
    // and not NAME=""Arial"".
    if (n > 0 && before[n - 1] == '"') --n;
    if (before && AppendPart(text, before, n) != 0) return -1;
    if (PjlTextAppend(text, value) != 0) return -1;
    if (after && PjlTextAppend(text, after[0] == '"' ? after + 1 : after) != 0) return -1;
    return 1;
}

}  // namespace

const WatermarkListTable* PjlGetWatermarkListTable() { return &kTable; }

const char* PjlGetWatermarkListName(int n) { return n >= 0 && n < 2 ? kFixedNames[n] : ""; }

int PjlWriteWatermarkLines(PjlText* text, SettingsContext* ctx, int kind) {
    const int32_t start = text->length;
    for (int i = 0; i < kTable.count; ++i) {
        const WatermarkListRow& row = kRows[i];
        if (row.key != kind && !(row.key & kBothKinds)) continue;
        const int wrote = WriteRow(text, ctx, row);
        if (wrote < 0) return -1;
        // With the page limit off, i goes from 2 to 4 and the loop step makes it 5, past both page
        // rows. When the wdmWmPage row itself was not written, nothing is skipped.
        const bool pageLimitOn = row.item == QDV_wdmWmPage && StgGetValueCode(ctx, WORD(row.item), nullptr) != 0;
        if (wrote > 0 && row.skip > 0 && !pageLimitOn) i += row.skip;
    }
    if (text->length > start && PjlTextPut(text, 0) != 0) return -1;
    return 0;
}

LONG ExcApiGetWaterMarkList(ExcHandle* handle, LONG kind, LONG size, LPSTR buffer, LONG* length) {
    if (!handle || !handle->context) return -1;
    SettingsContext* ctx = handle->context;
    PjlText text{};
    if (PjlTextStart(&text) != 0) return -1;
    const DWORD devmodeSize = DmGetDevmodeSize();
    auto* saved = static_cast<BYTE*>(StgAllocZero(devmodeSize));
    BYTE* devmode = DmGetContextDevmode(ctx);
    if (!saved || !devmode) {
        StgFree(saved);
        PjlTextFree(&text);
        return -1;
    }
    // PrsApplyStamp changes the settings that the rows are read from, so the caller's DEVMODE is
    // kept here and copied back even when a block fails.
    std::memcpy(saved, devmode, devmodeSize);
    const uint64_t wanted = kind == 0 ? 1 : 2;
    bool ok = true;
    const int count = PrsGetStampCount(ctx);
    for (int i = 0; ok && i < count; ++i) {
        PrsApplyStamp(ctx, i);
        if (StgGetItemValue(ctx, QDV_qdmWmKind, nullptr) == wanted) ok = PjlWriteWatermarkLines(&text, ctx, int(kind)) == 0;
    }
    std::memcpy(devmode, saved, devmodeSize);
    StgFree(saved);
    if (ok && text.length > 0) ok = PjlTextPut(&text, 0) == 0;
    LONG result = -1;
    if (ok) {
        if (length) *length = text.length;
        // An empty list succeeds with length 0 and leaves the buffer alone, even a null one.
        result = text.length > 0 && (!buffer || size < text.length) ? 1 : 0;
        if (result == 0 && text.length > 0) std::memcpy(buffer, text.data, size_t(text.length));
    }
    PjlTextFree(&text);
    return result;
}
