// The font lists and substitution tables that set-up keeps in the printer data,
// and the default substitution table that the font-substitution dialog restores.
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/inst_printer_data.h"

namespace {

// The three font lists written with the same writer flags. Always 1: a list that
// could not be written is read from the model again.
int WriteFontLists(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    PrsSaveDeviceFonts(printer, ctx, flags);
    PrsSaveOptionFonts(printer, ctx, flags);
    PrsSaveFontSubstitution(printer, ctx, flags);
    return 1;
}

// The settings items first (class 2), then the lists.
int SaveItemsThenLists(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    int items = PrsSaveItems(printer, ctx, 2, 0) ? 1 : 0;
    return WriteFontLists(printer, ctx, flags) & items;
}

}  // namespace

int InstWriteModelFontLists(HANDLE printer, SettingsContext* ctx) {
    return WriteFontLists(printer, ctx, PRS_FONTS_FROM_MODEL);
}

int InstWriteChangedFontLists(HANDLE printer, SettingsContext* ctx) {
    return WriteFontLists(printer, ctx, PRS_FONTS_IF_CHANGED);
}

int InstSaveItemsAndFontLists(HANDLE printer, SettingsContext* ctx) {
    return SaveItemsThenLists(printer, ctx, PRS_FONTS_FROM_MODEL);
}

int InstSaveItemsAndChangedFontLists(HANDLE printer, SettingsContext* ctx) {
    return SaveItemsThenLists(printer, ctx, PRS_FONTS_IF_CHANGED);
}

int InstWriteDefaultFontTable(HANDLE printer, SettingsContext* ctx) {
    BYTE count[2];
    if (CmnGetPrinterData(printer, count, sizeof count, u"DefFontTableNum")) return 1;
    return PrsSaveFontSubstitution(printer, ctx, PRS_FONTS_FROM_MODEL | PRS_FONTS_DEFAULT_TABLE) ? 1 : 0;
}

int InstLoadDefaultFontTable(HANDLE printer, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    StgFontListFree(DWORD(StgGetItemValue(ctx, QDV_qdmFontTable, nullptr)));
    StgSetItemValue(ctx, QDV_qdmFontTableNum, 0);
    StgSetItemValue(ctx, QDV_qdmFontTable, 0);
    BYTE bytes[2] = {};
    if (!CmnGetPrinterData(printer, bytes, sizeof bytes, u"DefFontTableNum")) return 1;
    DWORD count = DWORD(bytes[0] | bytes[1] << 8);
    if (count == 0) return 1;
    void* table = StgAllocZero(count * DWORD(sizeof(FontSubstEntry)));
    if (!table) return 0;
    if (PrsReadFontTable(printer, static_cast<FontSubstEntry*>(table), count, PRS_FONTS_DEFAULT_TABLE) != 0) {
        StgFree(table);
        return 0;
    }
    DWORD handle = StgFontListAdd(table);
    if (!handle) {
        StgFree(table);
        return 0;
    }
    StgSetItemValue(ctx, QDV_qdmFontTableNum, LONG(count));
    StgSetItemValue(ctx, QDV_qdmFontTable, LONG(handle));
    return 1;
}
