// A preset file applied to the printer's settings and its name and comment read
// (status 1), the watermark that the driver API keeps in stamp slot 256 (16), and the
// watermark selected and switched on or off (17).
#include <initializer_list>

#include "settingsapi/api_status_internal.h"

#include "common/persist/prs_user_lists.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// First of three consecutive item ids: PutColour writes red to 1026, green to 1027 and blue to
// 1028.
enum : WORD {
    kWmTileRed = 1026,
};

constexpr int kWatermarkSlot = 256;
constexpr DWORD kSlotId = 256;
constexpr long kCapsWatermarkIds = 32;
constexpr long kCapsTwoPlaneKinds = 77;
constexpr long kCapsWatermarkOrder = 78;

// ---- Preset file (1) ----

constexpr LONG kPresetRecordSize = 824;
// Byte offsets into the caller's 824-byte record. The texts lie back to back: the 37-byte name at
// 264 ends where the comment starts (264 + 37 = 301), and the comment ends at 814.
constexpr DWORD kPresetPathOffset = 4;
constexpr DWORD kPresetNameOffset = 264;
constexpr DWORD kPresetNameSize = 37;
constexpr DWORD kPresetCommentOffset = 301;
constexpr DWORD kPresetCommentSize = 513;
// The printer name's copy for the lock check: a 260-character buffer.
constexpr DWORD kPrinterNameBytes = 520;

// The record's preset path in wide text; false (error 10) unless it is an absolute
// path of a file that exists.
bool PresetPath(SettingsContext* ctx, const void* record, WCHAR (&path)[CMN_PATH_CCH]) {
    const AnsiText ansi = RecordText(record, kPresetPathOffset, CMN_PATH_CCH);
    CmnAnsiToWideN(path, CMN_PATH_CCH, ansi.get(), int(ansi.length()));
    // A relative path would depend on the calling process's current directory, so it is refused
    // just like a file that is missing.
    if (CmnIsAbsolutePath(path) && CmnFileExists(path)) return true;
    ApiSetLastError(ctx, API_ERROR_FILE);
    return false;
}

// With administrator locks the file must hold the locked settings as they are.
LONG LockedItemsRefuse(SettingsContext* ctx, LPCWSTR path) {
    // Zero lets the load go on and any other value stops it. Without the lock feature, or with no
    // lock set, the file is not looked at here.
    if (!StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) || !CndIsAnyLockSet(ctx)) return 0;
    auto* name = static_cast<LPWSTR>(StgAllocZero(kPrinterNameBytes));
    if (!name) return Refuse(ctx, API_ERROR_GENERAL);
    // The length counts characters, not bytes: 520 / 2 = 260 with the terminator. The buffer
    // starts zeroed, so a printer without a name is passed as an empty text.
    if (LPCWSTR printer = CmnGetPrinterName(ctx)) lstrcpynW(name, printer, kPrinterNameBytes / sizeof(WCHAR));
    const BOOL same = PrsCheckLockedItems(ctx, path, name, 0);
    StgFree(name);
    return same ? 0 : -1;
}

LONG SetPresetFile(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const uint64_t method = Item(ctx, QDV_qdmPrnMethod);
    // These methods refuse before the path is read, so the file is not touched and no file error
    // is set.
    if (method == 3 || method == 5 || method == 7) return -1;
    WCHAR path[CMN_PATH_CCH];
    if (!PresetPath(ctx, record, path)) return -1;
    // Must come before the load, which writes the file's values into the settings that the locks
    // protect.
    if (LockedItemsRefuse(ctx, path)) return -1;
    // The stored class-3 items are not to be loaded over the file's later.
    const BYTE loadedBefore = ctx->state->chaptersLoaded;
    // Set before the load so that it already holds while the file is read. Only the header refusal
    // below puts the earlier value back; after a successful load the 1 stays.
    ctx->state->chaptersLoaded = 1;
    PrsLoadSettingsIni(ctx->printer, path, 0, ctx);
    // A file of another printer's version, model or language changes nothing: job
    // control is told nothing and the stored items may still be loaded.
    if (StgGetLastStatus(ctx) == PRS_STATUS_HEADER) {
        ctx->state->chaptersLoaded = loadedBefore;
        return Refuse(ctx, API_ERROR_PRESET_HEADER);
    }
    // Looks at the switch as the file has just set it: with margins off, the margin values that
    // came with the file are dropped.
    if (Item(ctx, QDV_qdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
    // Bit 0x1 is the one the user-code sub-item reads and writes. It is read here and missing from
    // the bits written below, so the user code comes from job control and is not replaced by the
    // file's.
    ApiReadJobControlValues(ctx, 0x1);
    for (DWORD bit : {0x2u, 0x4u, 0x8u, 0x10u, 0x80u, 0x800u}) ApiWriteJobControlValue(ctx, bit);
    // Saved last, so that what is stored includes the cleared margins and the values read back
    // from job control.
    PrsSaveAllItems(ctx->printer, ctx);
    return 1;
}

LONG GetPresetFile(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kPresetRecordSize;
    WCHAR path[CMN_PATH_CCH];
    if (!PresetPath(ctx, record, path)) return -1;
    // The header is judged by a load that leaves the settings as they were.
    StgPushHistory(ctx);
    PrsLoadSettingsIni(ctx->printer, path, PRS_QUIET, ctx);
    // Taken straight after the load and before the settings are restored, so that it is the status
    // of this load.
    const LONG status = StgGetLastStatus(ctx);
    StgPopHistory(ctx, 1);
    if (status == PRS_STATUS_HEADER) return Refuse(ctx, API_ERROR_PRESET_HEADER);
    LPCWSTR section = CmnGetPrinterName(ctx);
    WCHAR name[kPresetNameSize] = {}, comment[kPresetCommentSize] = {};
    // The name and comment are read from the file directly, from the section named after the
    // printer. A missing key leaves an empty text, which is still written to the record.
    CmnIniGetString(section ? section : u"", u"wdmPresetName", u"", name, kPresetNameSize, path);
    CmnIniGetString(section ? section : u"", u"wdmPresetComment", u"", comment, kPresetCommentSize, path);
    char* bytes = static_cast<char*>(record);
    CmnWideToAnsi(bytes + kPresetNameOffset, name, kPresetNameSize);
    CmnWideToAnsi(bytes + kPresetCommentOffset, comment, kPresetCommentSize);
    // Works in place on the ANSI text in the record, so it has to follow the conversion.
    ExpandLineBreaks(bytes + kPresetCommentOffset);
    return kPresetRecordSize;
}

// ---- Watermark definition (16) ----

// WatermarkValue fields.
enum : DWORD {
    // The three record versions are prefixes of one layout. Version 1 ends at 372, after the path
    // (109 + 260 = 369, rounded up to a multiple of 4); version 2 adds the pattern fields up to
    // 412; version 3 adds two fields, 412 + 8 = 420. A field from 372 on may be touched only once
    // the version is known to reach it.
    kKindOff = 4,
    kPositionOff = 8,
    kOpacityOff = 12,
    kPageOff = 16,
    kStyleOff = 20,
    kEffectOff = 24,
    kColorOff = 28,
    kDensityOff = 32,
    kSizeOff = 36,
    kAngleOff = 40,
    kTextOff = 44,
    kTextSize = 33,
    kFontOff = 77,
    kFontSize = 32,
    kPathOff = 109,
    kPathSize = 260,
    kPitchOff = 372,
    kTextPatternOff = 376,
    kTilePatternOff = 380,
    kTileColorOff = 384,
    kTileDensityOff = 388,
    kTileMaskOff = 392,
    kFlagsOff = 396,
    kPatternOff = 400,
    kReservedOff = 404,
    kTwoPlaneOff = 412,
    kOrderOff = 416,
};

// Kind 128 covers two cases, told apart by whether the record carries a text; see Shape.
enum : DWORD { kNone = 0, kText = 1, kBitmap = 2, kPresetStyle = 3, kPattern = 128 };

// This table and the sizes below are indexed by version - 1: version 2 needs level 3 and has 412
// bytes.
constexpr LONG kWatermarkLevels[] = {1, 3, 10};
constexpr LONG kWatermarkSizes[] = {372, 412, 420};
constexpr size_t kPatternPathMax = 32;

// Asks by item and value alone, without the settings context that Allowed takes.
bool InList(WORD item, DWORD value) { return StgIsValueAllowed(int16_t(item), LONG(value)) != 0; }

// What a record of kind 128 is: a patterned text when it carries a text.
struct Shape {
    DWORD kind;
    bool patternedText;
    // Both kinds of text share the checks and fields for font, style, effect, density, size and
    // angle.
    bool textual() const { return kind == kText || patternedText; }
};

// Kind 128 with a text gives a patterned text; kind 128 without one is neither patterned text nor
// textual. Kind 1 is textual through its kind, even when its text is empty, which CheckDefinition
// then refuses.
Shape ShapeOf(DWORD kind, bool hasText) { return Shape{kind, kind == kPattern && hasText}; }

// The kinds that capability 77 offers on two planes, and whether capability 78 offers
// the function order.
struct TwoPlane {
    // All false by default, so a definition for which the capabilities are not asked has its plane
    // and order fields neither checked nor stored.
    bool listsText = false, listsBitmap = false, order = false;
    bool Lists(DWORD kind) const { return (kind == kText && listsText) || (kind == kBitmap && listsBitmap); }
};

// False when the list of capability 77 could not be held.
bool AskTwoPlane(SettingsContext* ctx, TwoPlane* out) {
    CapsList kinds(ctx, kCapsTwoPlaneKinds);
    // A capability that answers nothing is not a failure: the list is then empty and no kind
    // counts as offered. Failure means that the memory for the values could not be had.
    if (kinds.failed()) return false;
    out->listsText = kinds.Holds(kText);
    out->listsBitmap = kinds.Holds(kBitmap);
    out->order = CapsAnswers(ctx, kCapsWatermarkOrder);
    return true;
}

// Relies on the green and blue items having the two ids after the red one. A code without a row
// leaves the three items as they were.
void PutColour(SettingsContext* ctx, WORD redItem, DWORD code) {
    const ApiColorRow* row = ApiFindColorRow(code);
    if (!row) return;
    Put(ctx, redItem, row->red);
    Put(ctx, WORD(redItem + 1), row->green);
    Put(ctx, WORD(redItem + 2), row->blue);
}

// The checks of a definition record; 1 or -1 (with errors 8 and 10 where they apply).
LONG CheckDefinition(SettingsContext* ctx, void* record, DWORD version, const Shape& s, const TwoPlane& planes) {
    // Runs in full before anything is stored, so a refused record changes neither the items nor
    // the slot. The record is not const because one case below clears its colour field.
    const DWORD kind = s.kind;
    if (!InList(QDV_qdmWmKind, kind)) return -1;
    // A version 1 record ends before the pattern fields, so kind 128 cannot be described by it.
    if (kind == kPattern && (ApiGetActiveLevel() < 3 || version == 1 || !ApiIsFuncBit0On(ctx))) return -1;
    const DWORD position = U32(record, kPositionOff), angle = U32(record, kAngleOff), size = U32(record, kSizeOff);
    if ((s.textual() || kind == kBitmap) && !InList(QDV_wdmWmPosi, position)) return -1;
    if ((s.textual() || kind == kBitmap || kind == kPresetStyle) && !ZeroOrOne(U32(record, kOpacityOff))) return -1;
    if (!ZeroOrOne(U32(record, kPageOff))) return -1;
    if (s.textual()) {
        if (!InList(QDV_wdmWmFontStyle, U32(record, kStyleOff)) || !InList(QDV_wdmWmEffect, U32(record, kEffectOff))) return -1;
        const DWORD colour = U32(record, kColorOff);
        if (kind == kText) {
            // A text printed on two planes takes no colour of its own.
            if (version == 3 && planes.listsText)
                PutU32(record, kColorOff, 0);
            else if (!InList(QDV_wdmWmColor, colour))
                return -1;
        } else if (colour != 0 && colour != 4 && colour != 5) {
            return -1;
        }
        if (U32(record, kDensityOff) > 100) return -1;
        // The size field has two meanings: a text's is stored as a font size and may be 6 to 999,
        // a bitmap's is stored as a scale and may be 30 to 999. A size of 20 therefore passes for
        // a text and fails for a bitmap.
        if (size < 6 || size > 999) return -1;
    }
    if (kind == kBitmap && (size < 30 || size > 999)) return -1;
    const AnsiText text = RecordText(record, kTextOff, kTextSize), font = RecordText(record, kFontOff, kFontSize);
    const AnsiText path = RecordText(record, kPathOff, kPathSize);
    if (s.textual()) {
        if (angle >= 360) return -1;
        // Only the plain text needs this test, since a patterned text is one only because its text
        // is not empty.
        if (kind == kText && text.empty()) return -1;
        if (font.empty()) return -1;
        if (!ApiIsFontInstalled(ctx, font.get())) return Refuse(ctx, API_ERROR_FONT);
    }
    if (kind == kBitmap || kind == kPresetStyle) {
        if (path.empty()) return -1;
        if (!ApiCheckUserFile(ctx, int(kind), path.get())) return Refuse(ctx, API_ERROR_FILE);
    }
    // For kind 128 the path may be empty; only its length is limited, so 32 bytes pass and 33 are
    // refused.
    if (kind == kPattern && path.length() > kPatternPathMax) return -1;
    // Only the centre and the free position turn the text.
    if (s.textual() && position != 0 && position != 64 && angle != 0) return -1;
    if (s.patternedText) {
        // Reading beyond 372 is in order here: kind 128 with version 1 was refused above.
        if (U32(record, kPitchOff) >= 1000 || !InList(QDV_wdmWmTextPattern, U32(record, kTextPatternOff)) ||
            !InList(QDV_wdmWmTilePattern, U32(record, kTilePatternOff)) || !InList(QDV_wdmWmTileColor, U32(record, kTileColorOff)) ||
            U32(record, kTileDensityOff) > 100 || !InList(QDV_wdmWmTileMask, U32(record, kTileMaskOff)))
            return -1;
    }
    if (kind == kPattern && !InList(QDV_wdmWmSecretPattern, U32(record, kPatternOff))) return -1;
    if (version == 3 && (kind == kText || kind == kBitmap)) {
        // A field the model does not offer is ignored rather than refused, and StoreDefinition
        // skips it under the same condition.
        if (planes.Lists(kind) && !ZeroOrOne(U32(record, kTwoPlaneOff))) return -1;
        if (planes.order && !ZeroOrOne(U32(record, kOrderOff))) return -1;
    }
    return 1;
}

// The record's values into the watermark items, in the order the items depend on.
void StoreDefinition(SettingsContext* ctx, const void* record, DWORD version, const Shape& s, const TwoPlane& planes) {
    // Expects a record that CheckDefinition accepted, and writes to the live items. The caller has
    // to bracket it with the history push and pop.
    const DWORD kind = s.kind;
    const AnsiText text = RecordText(record, kTextOff, kTextSize), font = RecordText(record, kFontOff, kFontSize);
    const AnsiText path = RecordText(record, kPathOff, kPathSize);
    Put(ctx, QDV_qdmWmKind, kind);
    if (s.textual()) Put(ctx, QDV_wdmWmUnit, 0);
    if (s.textual() || kind == kBitmap) Put(ctx, QDV_wdmWmPosi, U32(record, kPositionOff));
    Put(ctx, QDV_wdmWmOpaque, U32(record, kOpacityOff));
    Put(ctx, QDV_wdmWmPage, U32(record, kPageOff));
    // The record has no field for a page range, so both ends are fixed at 1 instead of keeping
    // what the settings held.
    Put(ctx, QDV_wdmWmStartPage, 1);
    Put(ctx, QDV_wdmWmEndPage, 1);
    if (s.textual()) {
        Put(ctx, QDV_wdmWmFontStyle, U32(record, kStyleOff));
        Put(ctx, QDV_wdmWmEffect, U32(record, kEffectOff));
        Put(ctx, QDV_wdmWmColor, U32(record, kColorOff));
        // The code and its red, green and blue parts are separate items, so both are stored to
        // agree.
        PutColour(ctx, QDV_wdmWmColorR, U32(record, kColorOff));
        Put(ctx, QDV_wdmWmDensity, U32(record, kDensityOff));
        Put(ctx, QDV_wdmWmFontPoint, U32(record, kSizeOff));
    }
    if (kind == kBitmap) Put(ctx, QDV_wdmWmFontScale, U32(record, kSizeOff));
    if (s.textual()) {
        Put(ctx, QDV_wdmWmAngle, U32(record, kAngleOff));
        PutText(ctx, QDV_wdmWmChar, text.get());
        PutText(ctx, QDV_wdmWmFontName, font.get());
    }
    if (kind == kBitmap || kind == kPresetStyle || kind == kPattern) PutText(ctx, QDV_wdmWmImage, path.get());
    if (s.patternedText) {
        // Needs item ids that run in the order of the record's fields, four bytes apart: the first
        // goes with offset 372, the next with 376, then 380 and 384.
        for (WORD item = QDV_wdmWmLinePitch; item <= QDV_wdmWmTileColor; ++item)
            Put(ctx, item, U32(record, kPitchOff + 4 * DWORD(item - QDV_wdmWmLinePitch)));
        PutColour(ctx, kWmTileRed, U32(record, kTileColorOff));
        Put(ctx, QDV_wdmWmTileDensity, U32(record, kTileDensityOff));
        Put(ctx, QDV_wdmWmTileMask, U32(record, kTileMaskOff));
        // Only bit 0 of the flags counts. Set, it is stored as 2, and FillWatermark turns 2 back
        // into 1.
        Put(ctx, QDV_wdmWmTileRotate, (U32(record, kFlagsOff) & 1) ? 2 : 0);
    }
    if (kind == kPattern) {
        PutText(ctx, QDV_wdmWmChar, text.get());
        Put(ctx, QDV_wdmWmSecretPattern, U32(record, kPatternOff));
    }
    if (version == 3 && (kind == kText || kind == kBitmap)) {
        if (planes.Lists(kind)) Put(ctx, QDV_wdmWMPrinterStamp2PlanePrint, U32(record, kTwoPlaneOff));
        if (planes.order) Put(ctx, QDV_wdmWMFuncSelectOrder, U32(record, kOrderOff));
    }
}

LONG SetWatermarkDefinition(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    // Version 0 is handled as 1 and anything above 3 as 3, so the version indexes the tables
    // safely within their three entries.
    const DWORD version = RecordVersion(U32(record, 0), 3);
    if (!LevelOffers(kWatermarkLevels, version)) return -1;
    const DWORD kind = U32(record, kKindOff);
    TwoPlane planes;
    if (version == 3 && (kind == kText || kind == kBitmap) && !AskTwoPlane(ctx, &planes))
        return Refuse(ctx, API_ERROR_GENERAL);
    const Shape shape = ShapeOf(kind, !RecordText(record, kTextOff, kTextSize).empty());
    if (CheckDefinition(ctx, record, version, shape, planes) != 1) return -1;
    // The definition goes to the slot only: the items keep their values. The text and
    // the path start empty for the kinds that do not carry them.
    StgPushHistory(ctx);
    PutText(ctx, QDV_wdmWmChar, "");
    PutText(ctx, QDV_wdmWmImage, "");
    StoreDefinition(ctx, record, version, shape, planes);
    // Has to stand between the store and the pop: it saves the items as they are now, and the pop
    // then brings the old ones back.
    PrsSaveStamp(ctx, kWatermarkSlot);
    StgPopHistory(ctx, 1);
    return 1;
}

// The watermark of slot 256 into a record of the version; -1 (with its error) when it
// cannot be read. The settings hold the slot only while the record is filled.
LONG FillWatermark(SettingsContext* ctx, void* record, DWORD version) {
    // Reads the live items, so slot 256 must already have been applied to them. Fields that the
    // kind does not use are written as zero or empty, so the caller's old bytes are not taken for
    // values.
    const DWORD kind = DWORD(Item(ctx, QDV_qdmWmKind));
    PutU32(record, kKindOff, kind);
    if (kind == kPattern && version == 1) return Refuse(ctx, API_ERROR_VERSION);
    const Shape s = ShapeOf(kind, !ItemText(ctx, QDV_wdmWmChar).empty());
    auto item = [ctx](WORD id) { return DWORD(Item(ctx, id)); };
    PutU32(record, kPositionOff, s.textual() || kind == kBitmap ? item(QDV_wdmWmPosi) : 0);
    PutU32(record, kOpacityOff, s.textual() || kind == kBitmap || kind == kPresetStyle ? item(QDV_wdmWmOpaque) : 0);
    PutU32(record, kPageOff, item(QDV_wdmWmPage));
    PutU32(record, kStyleOff, s.textual() ? item(QDV_wdmWmFontStyle) : 0);
    PutU32(record, kEffectOff, s.textual() ? item(QDV_wdmWmEffect) : 0);
    PutU32(record, kColorOff, s.textual() ? item(QDV_wdmWmColor) : 0);
    PutU32(record, kDensityOff, s.textual() ? item(QDV_wdmWmDensity) : 0);
    PutU32(record, kSizeOff, s.textual() ? item(QDV_wdmWmFontPoint) : kind == kBitmap ? item(QDV_wdmWmFontScale) : 0);
    PutU32(record, kAngleOff, s.textual() ? item(QDV_wdmWmAngle) : 0);
    PutRecordText(record, kTextOff, kTextSize, s.textual() ? ItemText(ctx, QDV_wdmWmChar).get() : "");
    PutRecordText(record, kFontOff, kFontSize, s.textual() ? ItemText(ctx, QDV_wdmWmFontName).get() : "");
    const bool pathKind = kind == kBitmap || kind == kPresetStyle;
    PutRecordText(record, kPathOff, kPathSize, pathKind ? ItemText(ctx, QDV_wdmWmImage).get() : "");
    if (version >= 2) {
        // Clears the ten fields from 372 to 408, the reserved ones included, before those of the
        // kind are filled. Version 1 has to skip this, as its record ends at 372.
        for (DWORD offset = kPitchOff; offset < kTwoPlaneOff; offset += 4) PutU32(record, offset, 0);
        if (s.patternedText) {
            for (WORD id = QDV_wdmWmLinePitch; id <= QDV_wdmWmTileColor; ++id)
                PutU32(record, kPitchOff + 4 * DWORD(id - QDV_wdmWmLinePitch), item(id));
            PutU32(record, kTileDensityOff, item(QDV_wdmWmTileDensity));
            PutU32(record, kTileMaskOff, item(QDV_wdmWmTileMask));
            PutU32(record, kFlagsOff, item(QDV_wdmWmTileRotate) == 2 ? 1 : 0);
        }
        if (kind == kPattern) {
            // Replaces the empty path written above, which version 1 and the kinds without an
            // image keep.
            PutRecordText(record, kPathOff, kPathSize, ItemText(ctx, QDV_wdmWmImage).get());
            PutU32(record, kPatternOff, item(QDV_wdmWmSecretPattern));
        }
    }
    if (version == 3) {
        PutU32(record, kTwoPlaneOff, 0);
        PutU32(record, kOrderOff, 0);
        if (kind == kText || kind == kBitmap) {
            TwoPlane planes;
            if (!AskTwoPlane(ctx, &planes)) return -1;
            if (planes.Lists(kind)) PutU32(record, kTwoPlaneOff, item(QDV_wdmWMPrinterStamp2PlanePrint));
            if (planes.order) PutU32(record, kOrderOff, item(QDV_wdmWMFuncSelectOrder));
        }
    }
    return kWatermarkSizes[version - 1];
}

LONG GetWatermarkDefinition(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kWatermarkLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
    version = RecordVersion(version, 3);
    // A null record asks for the size only, and is answered even when no watermark has been
    // stored.
    if (!record) return kWatermarkSizes[version - 1];
    if (!ApiHasStampSection(ctx)) return Refuse(ctx, API_ERROR_NO_WATERMARK);
    StgPushHistory(ctx);
    // A slot without a text must not show the text of the current settings: FillWatermark would
    // then take a plain pattern for a patterned text.
    PutText(ctx, QDV_wdmWmChar, "");
    PutText(ctx, QDV_wdmWmImage, "");
    PrsApplyStamp(ctx, kWatermarkSlot);
    // The result is held until after the pop, so a refusal in the middle of filling also restores
    // the settings.
    const LONG result = FillWatermark(ctx, record, version);
    StgPopHistory(ctx, 1);
    return result;
}

// ---- Watermark selection (17) ----

LONG SetWatermark(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = U32(record, kSwitchOffset);
    // Switching off ignores the record's id, so the selected watermark is kept for the next time.
    if (on == 0) {
        Put(ctx, QDV_qdmFuncSelectWaterMark, 0);
        return 1;
    }
    const DWORD id = U32(record, 4);
    if (id == kSlotId) {
        // Slot 256 is accepted when its definition exists; the list of capability 32 is asked only
        // for the other ids.
        if (!ApiHasStampSection(ctx)) return -1;
    } else {
        CapsList ids(ctx, kCapsWatermarkIds);
        if (ids.failed()) return Refuse(ctx, API_ERROR_GENERAL);
        if (!ids.Holds(LONG(id))) return -1;
    }
    // Stamp n of the user's list is watermark n + 1.
    Put(ctx, QDV_qdmWmID, id == kSlotId ? kSlotId : id - 1);
    Put(ctx, QDV_qdmFuncSelectWaterMark, on);
    return 1;
}

LONG GetWatermark(SettingsContext* ctx, DWORD, void* record, DWORD) {
    const DWORD stamp = DWORD(Item(ctx, QDV_qdmWmID));
    // Undoes the shift made by SetWatermark: item value 0 reads as watermark 1, while 256 stays
    // 256 in both directions.
    return PutSwitched(record, stamp == kSlotId ? kSlotId : stamp + 1, Item(ctx, QDV_qdmFuncSelectWaterMark));
}

// Each row gives the status number, then its set, verify and get. A definition set by 16 goes to
// the slot and leaves the items unchanged, so a verify against the items would have nothing to
// compare.
constexpr StatusHandlerRow kHandlers[] = {
    {1, SetPresetFile, ApiAcceptAnyRecord, GetPresetFile},
    {16, SetWatermarkDefinition, ApiAcceptAnyRecord, GetWatermarkDefinition},
    {17, SetWatermark, ApiAcceptAnyRecord, GetWatermark},
};

}  // namespace

const StatusHandlerRows kApiWatermarkStatusHandlers = kHandlers;

// Outside the unnamed namespace because the handler tables of other files name it too, such as the
// resolution's row.
LONG ApiAcceptAnyRecord(SettingsContext*, DWORD, void*, BYTE*, DWORD) { return 1; }
