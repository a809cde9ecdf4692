// The texts printed on every page: the header and footer with a date, a page number
// and a free text (status 47), and the copy-protection pattern that shows when a print
// is copied (55). Both print in a TrueType face that must be installed.
#include "settingsapi/api_status_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// Moves two kinds of fixed-layout caller records in and out of the setting items, addressing the
// records by byte offset. Each status has three functions: the set checks record fields and puts
// them into items, the verify compares the record with what the items now hold, and the get builds
// a record from the items or returns its size when the record is null. The three must agree on
// which fields count in which mode, because a field that the set ignores must not fail the verify.
// The table at the end binds them to their ids.
constexpr long kMarginStatus = 18;
constexpr long kCapsHeaderFooterOrder = 79;
constexpr long kCapsCopyProtect = 84;

bool On(SettingsContext* ctx, WORD item) { return Item(ctx, item) != 0; }

// The font of a printed text: named, and a TrueType face of exactly that name installed
// (else error 8). 1 or -1.
LONG CheckFont(SettingsContext* ctx, const AnsiText& font) {
    if (font.empty()) return -1;
    return ApiIsFontInstalled(ctx, font.get()) ? 1 : Refuse(ctx, API_ERROR_FONT);
}

// ---- Header and footer (47) ----

// HeaderFooterValue fields.
enum : DWORD {
    // Byte offsets into the record, with the version word at 0. The fields follow each other
    // without gaps: the font at 8 takes 32 bytes and ends at the point size at 40, and the text at
    // 68 takes 36 and ends at the order at 104.
    kFlagsOff = 4,
    kFontOff = 8,
    kFontSize = 32,
    kPointOff = 40,
    kDatePositionOff = 44,
    // The form word of the text part: its row in kParts starts at 60, so the form stands at 60 + 4
    // = 64. The two must move together.
    kTextFormOff = 64,
    kTextOff = 68,
    kTextSize = 36,
    kOrderOff = 104,
};
// kKnownBits is the union of the part bits, 1 + 2 + 4 = 7. A further part needs its bit here as
// well as a row in kParts, or the set would mask it away.
enum : DWORD { kDateBit = 0x1, kPageBit = 0x2, kTextBit = 0x4, kKnownBits = 0x7 };
constexpr DWORD kPrintedTextForm = 2;

constexpr LONG kHeaderFooterLevels[] = {8, 10};
// Indexed by version - 1; version 2 appends the four-byte order at offset 104, hence 108.
constexpr LONG kHeaderFooterSizes[] = {104, 108};

// One part of the header or footer: its flag bit and switch item, and the items of its
// position and form, whose values stand in the record at offset and offset + 4.
struct Part {
    DWORD bit;
    WORD select, position, form;
    DWORD offset;
};
constexpr Part kParts[] = {
    {kDateBit, QDV_qdmHFFuncSelectDate, QDV_qdmHFDatePosi, QDV_qdmHFDateForm, 44},
    {kPageBit, QDV_qdmHFFuncSelectPage, QDV_qdmHFPagePosi, QDV_qdmHFPageForm, 52},
    {kTextBit, QDV_qdmHFFuncSelectString, QDV_qdmHFStrPosi, QDV_qdmHFStrForm, 60},
};

// Whether the order of the parts is offered: a record of version 2 and capability 79.
bool OrderOffered(SettingsContext* ctx, DWORD version) {
    return version >= 2 && CapsAnswers(ctx, kCapsHeaderFooterOrder);
}

bool PrintsText(const void* record, DWORD flags) {
    // With another text form the record's own string is not used, so set and verify ignore it.
    return (flags & kTextBit) && U32(record, kTextFormOff) == kPrintedTextForm;
}

LONG SetHeaderFooter(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    if (!LevelOffers(kHeaderFooterLevels, version)) return -1;
    // The header and footer take their room from the image shift margin, which must show.
    const BYTE* margin = ApiFindItemNode(ApiFindSwitchItem(kMarginStatus, nullptr), ctx);
    if (margin && MdlIsOptionHidden(margin, 0, ctx) == 1) return -1;
    const DWORD flags = U32(record, kFlagsOff) & kKnownBits;
    // Unknown bits are dropped in the caller's record too, not just in the local copy: flags of
    // 0x0F come back as 0x07.
    PutU32(record, kFlagsOff, flags);
    for (const Part& p : kParts) {
        if (!(flags & p.bit)) continue;
        if (!Allowed(ctx, p.position, U32(record, p.offset)) || !Allowed(ctx, p.form, U32(record, p.offset + 4)))
            return -1;
    }
    const AnsiText text = RecordText(record, kTextOff, kTextSize);
    if (PrintsText(record, flags) && text.empty()) return -1;
    const bool order = OrderOffered(ctx, version);
    // Font and point size are shared by the parts, so they matter once at least one part is on.
    if (flags) {
        if (CheckFont(ctx, RecordText(record, kFontOff, kFontSize)) != 1) return -1;
        if (!Allowed(ctx, QDV_qdmHFFontPoint, U32(record, kPointOff))) return -1;
        if (order && !Allowed(ctx, QDV_qdmHFFuncSelectOrder, U32(record, kOrderOff))) return -1;
    }
    // The checks end here and the puts begin, so a refused record leaves these items as they were.
    // Keep new checks above this loop.
    for (const Part& p : kParts) {
        const bool on = (flags & p.bit) != 0;
        Put(ctx, p.select, on ? 1 : 0);
        if (!on) continue;
        Put(ctx, p.position, U32(record, p.offset));
        Put(ctx, p.form, U32(record, p.offset + 4));
    }
    if (PrintsText(record, flags)) PutText(ctx, QDV_qdmHFString, text.get());
    if (!flags) return 1;
    Put(ctx, ApiFindSwitchItem(kMarginStatus, nullptr), 1);
    PutText(ctx, QDV_qdmHFFontName, RecordText(record, kFontOff, kFontSize).get());
    Put(ctx, QDV_qdmHFFontPoint, U32(record, kPointOff));
    if (order) Put(ctx, QDV_qdmHFFuncSelectOrder, U32(record, kOrderOff));
    return 1;
}

LONG VerifyHeaderFooter(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    const DWORD flags = U32(record, kFlagsOff);
    for (const Part& p : kParts) {
        const bool on = (flags & p.bit) != 0;
        // Compared in both directions: a part that is on in the items but not in the record fails
        // as well.
        if (on != On(ctx, p.select)) return -1;
        if (on && (U32(record, p.offset) != Item(ctx, p.position) || U32(record, p.offset + 4) != Item(ctx, p.form)))
            return -1;
    }
    if (PrintsText(record, flags) && strcmp(RecordText(record, kTextOff, kTextSize).get(), ItemText(ctx, QDV_qdmHFString).get()))
        return -1;
    if (!(flags & kKnownBits)) return 1;
    if (strcmp(RecordText(record, kFontOff, kFontSize).get(), ItemText(ctx, QDV_qdmHFFontName).get()) != 0 ||
        U32(record, kPointOff) != Item(ctx, QDV_qdmHFFontPoint))
        return -1;
    // Groups as (not offered or equal) ? 1 : -1, so a version 1 record passes without its order
    // being read; that word would lie past its 104 bytes.
    return !OrderOffered(ctx, version) || U32(record, kOrderOff) == Item(ctx, QDV_qdmHFFuncSelectOrder) ? 1 : -1;
}

LONG GetHeaderFooter(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kHeaderFooterLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
    // From here on version must be 1 or 2, because the size lookup indexes with version - 1.
    version = RecordVersion(version, 2);
    const LONG size = kHeaderFooterSizes[version - 1];
    if (!record) return size;
    DWORD flags = 0;
    for (const Part& p : kParts) {
        if (On(ctx, p.select)) flags |= p.bit;
        PutU32(record, p.offset, DWORD(Item(ctx, p.position)));
        PutU32(record, p.offset + 4, DWORD(Item(ctx, p.form)));
    }
    PutU32(record, kFlagsOff, flags);
    PutRecordText(record, kTextOff, kTextSize, ItemText(ctx, QDV_qdmHFString).get());
    PutRecordText(record, kFontOff, kFontSize, ItemText(ctx, QDV_qdmHFFontName).get());
    PutU32(record, kPointOff, DWORD(Item(ctx, QDV_qdmHFFontPoint)));
    // Only version 2 has room for the order. It gets 0 where the order is not offered, so the
    // caller does not read an unset word.
    if (version == 2) PutU32(record, kOrderOff, OrderOffered(ctx, version) ? DWORD(Item(ctx, QDV_qdmHFFuncSelectOrder)) : 0);
    return size;
}

// ---- Copy protection (55) ----

// CopyProtectValue fields.
enum : DWORD {
    // Names ending in Off are byte offsets, so kModeOff is where the mode stands, while kModeOff0
    // below is the mode value for switched off. The Cp names are separate because these unscoped
    // enums share one namespace with the header and footer offsets, where the font stands at 8
    // instead of 89.
    kModeOff = 4,
    kColorOff = 8,
    kDensityOff = 12,
    kMaskOff = 16,
    kSwitchPatternOff = 20,
    kCharOff = 24,
    kCharSize = 65,
    kCpFontOff = 89,
    kCpFontSize = 35,
    kCpPointOff = 124,
    kStyleOff = 128,
    kAngleOff = 132,
    kPositionOff = 136,
    kPitchOff = 140,
    kReverseOff = 144,
    kFrameOff = 148,
};
enum : DWORD { kModeOff0 = 0, kGuardOnly = 1, kPattern = 2, kPatternGuard = 3 };
enum : DWORD { kFrameNone = 0, kFrameOutline = 3, kFrameWhite = 255 };
constexpr DWORD kRepeated = 64;
constexpr LONG kCopyProtectSize = 172;
constexpr size_t kCharMax = 64;

// Whether a value lies in the range of a numeric setting; a setting without a numeric
// node has no range and refuses.
bool InRange(SettingsContext* ctx, WORD item, DWORD value) {
    const BYTE* node = MdlGetItemNode(item, ctx);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return false;
    const BYTE* data = MdlNodeData(node);
    // The comparison is signed, so 0xFFFFFFFF counts as -1 and passes where the range includes -1.
    return data && LONG(value) >= MdlNumericMinimum(data) && LONG(value) <= MdlNumericMaximum(data);
}

LONG CheckCopyProtect(SettingsContext* ctx, const void* record, DWORD mode) {
    // Colour, density, mask and switch pattern are checked in mode 2 alone; mode 3 skips them here
    // and in the set, so their contents do not matter there. A mask of 0 means none and needs no
    // check.
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        if (!Allowed(ctx, QDV_qdmCopyProtectColor, U32(record, kColorOff)) || !Allowed(ctx, QDV_qdmCopyProtectDensity, U32(record, kDensityOff)) ||
            (mask != 0 && !Allowed(ctx, QDV_qdmCopyProtectTileMask, mask)) || !ZeroOrOne(U32(record, kSwitchPatternOff)))
            return -1;
    }
    // A text of 64 characters fills its field; one without a terminator there is longer.
    if (strnlen(static_cast<const char*>(record) + kCharOff, kCharSize) > kCharMax) return -1;
    if (CheckFont(ctx, RecordText(record, kCpFontOff, kCpFontSize)) != 1) return -1;
    if (!InRange(ctx, QDV_qdmCopyProtectFontPoint, U32(record, kCpPointOff)) || !Allowed(ctx, QDV_qdmCopyProtectFontStyle, U32(record, kStyleOff)))
        return -1;
    const DWORD position = U32(record, kPositionOff);
    // A position the item does not allow is taken as a request to repeat, and the next line then
    // accepts just 64. If the item allows neither 64 nor 65, 64 passes as repeated and 65 is
    // refused.
    const bool repeated = !Allowed(ctx, QDV_qdmCopyProtectPosi, position);
    if (repeated && position != kRepeated) return -1;
    if (repeated && (!InRange(ctx, QDV_qdmCopyProtectLinePitch, U32(record, kPitchOff)) || !ZeroOrOne(U32(record, kReverseOff))))
        return -1;
    // The angle counts for the repeated pattern and for position 0. Other positions may carry any
    // value, because the set stores 0 for them.
    if ((repeated || position == 0) && !InRange(ctx, QDV_qdmCopyProtectAngle, U32(record, kAngleOff))) return -1;
    const DWORD frame = U32(record, kFrameOff);
    return frame == kFrameNone || frame == kFrameOutline || frame == kFrameWhite ? 1 : -1;
}

LONG SetCopyProtect(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    const DWORD mode = U32(record, kModeOff);
    // Switching off writes nothing but the switch, so the other pattern items keep their values.
    if (mode == kModeOff0) {
        Put(ctx, switchItem, 0);
        return 1;
    }
    Put(ctx, switchItem, 1);
    if (mode == kGuardOnly) {
        Put(ctx, QDV_qdmCopyProtectFuncSelectCopyGuard, 1);
        // The empty text is what marks guard only: the verify requires it, and the get reports
        // mode 1 only when the text is empty and the guard is on.
        PutText(ctx, QDV_qdmCopyProtectChar, "");
        return 1;
    }
    if (mode != kPattern && mode != kPatternGuard) return -1;
    if (CheckCopyProtect(ctx, record, mode) != 1) return -1;
    const AnsiText text = RecordText(record, kCharOff, kCharSize);
    const DWORD position = U32(record, kPositionOff), frame = U32(record, kFrameOff);
    const bool repeated = !Allowed(ctx, QDV_qdmCopyProtectPosi, position);
    // Written for both modes, so a guard left on by an earlier set does not turn mode 2 into 3 on
    // the next get.
    Put(ctx, QDV_qdmCopyProtectFuncSelectCopyGuard, mode == kPatternGuard ? 1 : 0);
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        Put(ctx, QDV_qdmCopyProtectColor, U32(record, kColorOff));
        Put(ctx, QDV_qdmCopyProtectDensity, U32(record, kDensityOff));
        // A mask of 0 turns the mask switch off and leaves the tile item alone; the get turns a
        // switched-off mask back into 0.
        Put(ctx, QDV_qdmCopyProtectFuncSelectMaskPattern, mask != 0 ? 1 : 0);
        if (mask != 0) Put(ctx, QDV_qdmCopyProtectTileMask, mask);
        Put(ctx, QDV_qdmCopyProtectFuncSelectSwitchPattern, U32(record, kSwitchPatternOff));
        if (frame == kFrameWhite) {
            // Outline is cleared along with it because the get tests outline first and would
            // otherwise report 3 instead of 255.
            Put(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground, 1);
            Put(ctx, QDV_qdmCopyProtectFuncSelectOutline, 0);
        }
    }
    // The position item is not written for a repeated pattern, since 64 is not among its allowed
    // values here. The repeat switch carries that choice and must be cleared again for a single
    // position.
    if (repeated) {
        Put(ctx, QDV_qdmCopyProtectFuncSelectRepeat, 1);
        Put(ctx, QDV_qdmCopyProtectFuncSelectReverse, U32(record, kReverseOff));
        Put(ctx, QDV_qdmCopyProtectLinePitch, U32(record, kPitchOff));
    } else {
        Put(ctx, QDV_qdmCopyProtectPosi, position);
        Put(ctx, QDV_qdmCopyProtectFuncSelectRepeat, 0);
    }
    // Groups as (repeated || position == 0) ? angle : 0. With an allowed position of 2 and an
    // angle of 30 in the record, 0 is stored.
    Put(ctx, QDV_qdmCopyProtectAngle, repeated || position == 0 ? U32(record, kAngleOff) : 0);
    if (frame == kFrameOutline || frame == kFrameNone) {
        Put(ctx, QDV_qdmCopyProtectFuncSelectOutline, frame == kFrameOutline ? 1 : 0);
        Put(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground, 0);
    }
    PutText(ctx, QDV_qdmCopyProtectChar, text.get());
    PutText(ctx, QDV_qdmCopyProtectFontName, RecordText(record, kCpFontOff, kCpFontSize).get());
    Put(ctx, QDV_qdmCopyProtectFontPoint, U32(record, kCpPointOff));
    Put(ctx, QDV_qdmCopyProtectFontStyle, U32(record, kStyleOff));
    return 1;
}

// Also refuses what the set lets through: a pattern mode without a text.
LONG VerifyCopyProtect(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    const DWORD mode = U32(record, kModeOff);
    if (mode == kModeOff0) return 1;
    if (!On(ctx, switchItem)) return -1;
    const AnsiText stored = ItemText(ctx, QDV_qdmCopyProtectChar);
    if (mode == kGuardOnly) return On(ctx, QDV_qdmCopyProtectFuncSelectCopyGuard) && stored.empty() ? 1 : -1;
    if (mode == kPatternGuard && !On(ctx, QDV_qdmCopyProtectFuncSelectCopyGuard)) return -1;
    if (stored.empty()) return -1;
    const DWORD frame = U32(record, kFrameOff);
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        if (U32(record, kColorOff) != Item(ctx, QDV_qdmCopyProtectColor) || U32(record, kDensityOff) != Item(ctx, QDV_qdmCopyProtectDensity))
            return -1;
        if (mask != 0 ? mask != Item(ctx, QDV_qdmCopyProtectTileMask) : On(ctx, QDV_qdmCopyProtectFuncSelectMaskPattern)) return -1;
        if (U32(record, kSwitchPatternOff) != Item(ctx, QDV_qdmCopyProtectFuncSelectSwitchPattern)) return -1;
        if (frame == kFrameWhite && !On(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground)) return -1;
    }
    const DWORD position = U32(record, kPositionOff);
    if (position == kRepeated) {
        if (!On(ctx, QDV_qdmCopyProtectFuncSelectRepeat) || On(ctx, QDV_qdmCopyProtectFuncSelectReverse) != (U32(record, kReverseOff) != 0) ||
            U32(record, kPitchOff) != Item(ctx, QDV_qdmCopyProtectLinePitch))
            return -1;
    } else if (position != Item(ctx, QDV_qdmCopyProtectPosi)) {
        return -1;
    }
    // Skipped for other positions: the set stored 0 there, so comparing would fail a record that
    // carried an ignored angle.
    if ((position == kRepeated || position == 0) && U32(record, kAngleOff) != Item(ctx, QDV_qdmCopyProtectAngle)) return -1;
    if (frame == kFrameOutline && (On(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground) || !On(ctx, QDV_qdmCopyProtectFuncSelectOutline))) return -1;
    if (frame == kFrameNone && (On(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground) || On(ctx, QDV_qdmCopyProtectFuncSelectOutline))) return -1;
    if (strcmp(RecordText(record, kCharOff, kCharSize).get(), stored.get()) != 0 ||
        strcmp(RecordText(record, kCpFontOff, kCpFontSize).get(), ItemText(ctx, QDV_qdmCopyProtectFontName).get()) != 0)
        return -1;
    return U32(record, kCpPointOff) == Item(ctx, QDV_qdmCopyProtectFontPoint) && U32(record, kStyleOff) == Item(ctx, QDV_qdmCopyProtectFontStyle)
               ? 1
               : -1;
}

LONG GetCopyProtect(SettingsContext* ctx, DWORD, void* record, DWORD) {
    // Without capability 84 even the size query fails, as this test comes before the null check.
    if (!CapsAnswers(ctx, kCapsCopyProtect)) return -1;
    if (!record) return kCopyProtectSize;
    const AnsiText text = ItemText(ctx, QDV_qdmCopyProtectChar);
    const bool guard = On(ctx, QDV_qdmCopyProtectFuncSelectCopyGuard);
    // The mode is rebuilt from switch, text and guard: text with guard gives 3, text alone 2,
    // guard alone 1. With the switch on but neither text nor guard, it stays 0.
    DWORD mode = kModeOff0;
    if (On(ctx, QDV_qdmFuncSelectCopyProtect)) {
        if (!text.empty())
            mode = guard ? kPatternGuard : kPattern;
        else if (guard)
            mode = kGuardOnly;
    }
    PutU32(record, kModeOff, mode);
    PutU32(record, kColorOff, DWORD(Item(ctx, QDV_qdmCopyProtectColor)));
    PutU32(record, kDensityOff, DWORD(Item(ctx, QDV_qdmCopyProtectDensity)));
    PutU32(record, kSwitchPatternOff, DWORD(Item(ctx, QDV_qdmCopyProtectFuncSelectSwitchPattern)));
    PutU32(record, kMaskOff, On(ctx, QDV_qdmCopyProtectFuncSelectMaskPattern) ? DWORD(Item(ctx, QDV_qdmCopyProtectTileMask)) : 0);
    PutU32(record, kPositionOff, On(ctx, QDV_qdmCopyProtectFuncSelectRepeat) ? kRepeated : DWORD(Item(ctx, QDV_qdmCopyProtectPosi)));
    PutU32(record, kReverseOff, DWORD(Item(ctx, QDV_qdmCopyProtectFuncSelectReverse)));
    PutU32(record, kPitchOff, DWORD(Item(ctx, QDV_qdmCopyProtectLinePitch)));
    PutU32(record, kFrameOff,
           On(ctx, QDV_qdmCopyProtectFuncSelectOutline) ? kFrameOutline : On(ctx, QDV_qdmCopyProtectFuncSelectWhiteBackground) ? kFrameWhite : kFrameNone);
    PutRecordText(record, kCharOff, kCharSize, text.get());
    PutRecordText(record, kCpFontOff, kCpFontSize, ItemText(ctx, QDV_qdmCopyProtectFontName).get());
    PutU32(record, kCpPointOff, DWORD(Item(ctx, QDV_qdmCopyProtectFontPoint)));
    PutU32(record, kStyleOff, DWORD(Item(ctx, QDV_qdmCopyProtectFontStyle)));
    PutU32(record, kAngleOff, DWORD(Item(ctx, QDV_qdmCopyProtectAngle)));
    return kCopyProtectSize;
}

// Each row gives the id, then set, verify and get. Set and verify have the same signature, so
// swapping them would still compile.
constexpr StatusHandlerRow kHandlers[] = {
    {47, SetHeaderFooter, VerifyHeaderFooter, GetHeaderFooter},
    {55, SetCopyProtect, VerifyCopyProtect, GetCopyProtect},
};

}  // namespace

const StatusHandlerRows kApiPageTextStatusHandlers = kHandlers;
