// The texts printed on every page: the header and footer with a date, a page number
// and a free text (status 47), and the copy-protection pattern that shows when a print
// is copied (55). Both print in a TrueType face that must be installed.
#include "settingsapi/api_status_internal.h"

namespace {

using namespace apistatus;

enum : WORD {
    kSelectCopyProtect = 79,
    kHfSelectDate = 100,
    kHfSelectPage = 101,
    kHfSelectString = 102,
    kHfSelectOrder = 103,
    kHfDatePosition = 108,
    kHfDateForm = 109,
    kHfPagePosition = 110,
    kHfPageForm = 111,
    kHfStringPosition = 112,
    kHfStringForm = 113,
    kHfString = 114,
    kHfFontName = 115,
    kHfFontPoint = 116,
    kCpColor = 512,
    kCpDensity = 513,
    kCpSwitchPattern = 514,
    kCpCopyGuard = 515,
    kCpMaskPattern = 516,
    kCpOutline = 517,
    kCpWhiteBackground = 518,
    kCpRepeat = 519,
    kCpReverse = 520,
    kCpTileMask = 522,
    kCpPosition = 523,
    kCpChar = 524,
    kCpFontName = 525,
    kCpFontStyle = 526,
    kCpFontPoint = 527,
    kCpAngle = 528,
    kCpLinePitch = 529,
};

constexpr long kMarginStatus = 18;
constexpr long kCapsHeaderFooterOrder = 79;
constexpr long kCapsCopyProtect = 84;

LONG Refuse(SettingsContext* ctx, DWORD code) {
    ApiSetLastError(ctx, code);
    return -1;
}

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
    kFlagsOff = 4,
    kFontOff = 8,
    kFontSize = 32,
    kPointOff = 40,
    kDatePositionOff = 44,
    kTextFormOff = 64,
    kTextOff = 68,
    kTextSize = 36,
    kOrderOff = 104,
};
enum : DWORD { kDateBit = 0x1, kPageBit = 0x2, kTextBit = 0x4, kKnownBits = 0x7 };
constexpr DWORD kPrintedTextForm = 2;

constexpr LONG kHeaderFooterLevels[] = {8, 10};
constexpr LONG kHeaderFooterSizes[] = {104, 108};

// One part of the header or footer: its flag bit and switch item, and the items of its
// position and form, whose values stand in the record at offset and offset + 4.
struct Part {
    DWORD bit;
    WORD select, position, form;
    DWORD offset;
};
constexpr Part kParts[] = {
    {kDateBit, kHfSelectDate, kHfDatePosition, kHfDateForm, 44},
    {kPageBit, kHfSelectPage, kHfPagePosition, kHfPageForm, 52},
    {kTextBit, kHfSelectString, kHfStringPosition, kHfStringForm, 60},
};

// Whether the order of the parts is offered: a record of version 2 and capability 79.
bool OrderOffered(SettingsContext* ctx, DWORD version) {
    return version >= 2 && CapsAnswers(ctx, kCapsHeaderFooterOrder);
}

bool PrintsText(const void* record, DWORD flags) {
    return (flags & kTextBit) && U32(record, kTextFormOff) == kPrintedTextForm;
}

LONG SetHeaderFooter(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    if (!LevelOffers(kHeaderFooterLevels, version)) return -1;
    // The header and footer take their room from the image shift margin, which must show.
    const BYTE* margin = ApiFindItemNode(ApiFindSwitchItem(kMarginStatus, nullptr), ctx);
    if (margin && MdlIsOptionHidden(margin, 0, ctx) == 1) return -1;
    const DWORD flags = U32(record, kFlagsOff) & kKnownBits;
    PutU32(record, kFlagsOff, flags);
    for (const Part& p : kParts) {
        if (!(flags & p.bit)) continue;
        if (!Allowed(ctx, p.position, U32(record, p.offset)) || !Allowed(ctx, p.form, U32(record, p.offset + 4)))
            return -1;
    }
    const AnsiText text = RecordText(record, kTextOff, kTextSize);
    if (PrintsText(record, flags) && text.empty()) return -1;
    const bool order = OrderOffered(ctx, version);
    if (flags) {
        if (CheckFont(ctx, RecordText(record, kFontOff, kFontSize)) != 1) return -1;
        if (!Allowed(ctx, kHfFontPoint, U32(record, kPointOff))) return -1;
        if (order && !Allowed(ctx, kHfSelectOrder, U32(record, kOrderOff))) return -1;
    }
    for (const Part& p : kParts) {
        const bool on = (flags & p.bit) != 0;
        Put(ctx, p.select, on ? 1 : 0);
        if (!on) continue;
        Put(ctx, p.position, U32(record, p.offset));
        Put(ctx, p.form, U32(record, p.offset + 4));
    }
    if (PrintsText(record, flags)) PutText(ctx, kHfString, text.get());
    if (!flags) return 1;
    Put(ctx, ApiFindSwitchItem(kMarginStatus, nullptr), 1);
    PutText(ctx, kHfFontName, RecordText(record, kFontOff, kFontSize).get());
    Put(ctx, kHfFontPoint, U32(record, kPointOff));
    if (order) Put(ctx, kHfSelectOrder, U32(record, kOrderOff));
    return 1;
}

LONG VerifyHeaderFooter(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    const DWORD flags = U32(record, kFlagsOff);
    for (const Part& p : kParts) {
        const bool on = (flags & p.bit) != 0;
        if (on != On(ctx, p.select)) return -1;
        if (on && (U32(record, p.offset) != Item(ctx, p.position) || U32(record, p.offset + 4) != Item(ctx, p.form)))
            return -1;
    }
    if (PrintsText(record, flags) && strcmp(RecordText(record, kTextOff, kTextSize).get(), ItemText(ctx, kHfString).get()))
        return -1;
    if (!(flags & kKnownBits)) return 1;
    if (strcmp(RecordText(record, kFontOff, kFontSize).get(), ItemText(ctx, kHfFontName).get()) != 0 ||
        U32(record, kPointOff) != Item(ctx, kHfFontPoint))
        return -1;
    return !OrderOffered(ctx, version) || U32(record, kOrderOff) == Item(ctx, kHfSelectOrder) ? 1 : -1;
}

LONG GetHeaderFooter(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kHeaderFooterLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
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
    PutRecordText(record, kTextOff, kTextSize, ItemText(ctx, kHfString).get());
    PutRecordText(record, kFontOff, kFontSize, ItemText(ctx, kHfFontName).get());
    PutU32(record, kPointOff, DWORD(Item(ctx, kHfFontPoint)));
    if (version == 2) PutU32(record, kOrderOff, OrderOffered(ctx, version) ? DWORD(Item(ctx, kHfSelectOrder)) : 0);
    return size;
}

// ---- Copy protection (55) ----

// CopyProtectValue fields.
enum : DWORD {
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
    return data && LONG(value) >= MdlNumericMinimum(data) && LONG(value) <= MdlNumericMaximum(data);
}

bool ZeroOrOne(DWORD value) { return value <= 1; }

LONG CheckCopyProtect(SettingsContext* ctx, const void* record, DWORD mode) {
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        if (!Allowed(ctx, kCpColor, U32(record, kColorOff)) || !Allowed(ctx, kCpDensity, U32(record, kDensityOff)) ||
            (mask != 0 && !Allowed(ctx, kCpTileMask, mask)) || !ZeroOrOne(U32(record, kSwitchPatternOff)))
            return -1;
    }
    // A text of 64 characters fills its field; one without a terminator there is longer.
    if (strnlen(static_cast<const char*>(record) + kCharOff, kCharSize) > kCharMax) return -1;
    if (CheckFont(ctx, RecordText(record, kCpFontOff, kCpFontSize)) != 1) return -1;
    if (!InRange(ctx, kCpFontPoint, U32(record, kCpPointOff)) || !Allowed(ctx, kCpFontStyle, U32(record, kStyleOff)))
        return -1;
    const DWORD position = U32(record, kPositionOff);
    const bool repeated = !Allowed(ctx, kCpPosition, position);
    if (repeated && position != kRepeated) return -1;
    if (repeated && (!InRange(ctx, kCpLinePitch, U32(record, kPitchOff)) || !ZeroOrOne(U32(record, kReverseOff))))
        return -1;
    if ((repeated || position == 0) && !InRange(ctx, kCpAngle, U32(record, kAngleOff))) return -1;
    const DWORD frame = U32(record, kFrameOff);
    return frame == kFrameNone || frame == kFrameOutline || frame == kFrameWhite ? 1 : -1;
}

LONG SetCopyProtect(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    const DWORD mode = U32(record, kModeOff);
    if (mode == kModeOff0) {
        Put(ctx, switchItem, 0);
        return 1;
    }
    Put(ctx, switchItem, 1);
    if (mode == kGuardOnly) {
        Put(ctx, kCpCopyGuard, 1);
        PutText(ctx, kCpChar, "");
        return 1;
    }
    if (mode != kPattern && mode != kPatternGuard) return -1;
    if (CheckCopyProtect(ctx, record, mode) != 1) return -1;
    const AnsiText text = RecordText(record, kCharOff, kCharSize);
    const DWORD position = U32(record, kPositionOff), frame = U32(record, kFrameOff);
    const bool repeated = !Allowed(ctx, kCpPosition, position);
    Put(ctx, kCpCopyGuard, mode == kPatternGuard ? 1 : 0);
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        Put(ctx, kCpColor, U32(record, kColorOff));
        Put(ctx, kCpDensity, U32(record, kDensityOff));
        Put(ctx, kCpMaskPattern, mask != 0 ? 1 : 0);
        if (mask != 0) Put(ctx, kCpTileMask, mask);
        Put(ctx, kCpSwitchPattern, U32(record, kSwitchPatternOff));
        if (frame == kFrameWhite) {
            Put(ctx, kCpWhiteBackground, 1);
            Put(ctx, kCpOutline, 0);
        }
    }
    if (repeated) {
        Put(ctx, kCpRepeat, 1);
        Put(ctx, kCpReverse, U32(record, kReverseOff));
        Put(ctx, kCpLinePitch, U32(record, kPitchOff));
    } else {
        Put(ctx, kCpPosition, position);
        Put(ctx, kCpRepeat, 0);
    }
    Put(ctx, kCpAngle, repeated || position == 0 ? U32(record, kAngleOff) : 0);
    if (frame == kFrameOutline || frame == kFrameNone) {
        Put(ctx, kCpOutline, frame == kFrameOutline ? 1 : 0);
        Put(ctx, kCpWhiteBackground, 0);
    }
    PutText(ctx, kCpChar, text.get());
    PutText(ctx, kCpFontName, RecordText(record, kCpFontOff, kCpFontSize).get());
    Put(ctx, kCpFontPoint, U32(record, kCpPointOff));
    Put(ctx, kCpFontStyle, U32(record, kStyleOff));
    return 1;
}

// Also refuses what the set lets through: a pattern mode without a text.
LONG VerifyCopyProtect(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    const DWORD mode = U32(record, kModeOff);
    if (mode == kModeOff0) return 1;
    if (!On(ctx, switchItem)) return -1;
    const AnsiText stored = ItemText(ctx, kCpChar);
    if (mode == kGuardOnly) return On(ctx, kCpCopyGuard) && stored.empty() ? 1 : -1;
    if (mode == kPatternGuard && !On(ctx, kCpCopyGuard)) return -1;
    if (stored.empty()) return -1;
    const DWORD frame = U32(record, kFrameOff);
    if (mode == kPattern) {
        const DWORD mask = U32(record, kMaskOff);
        if (U32(record, kColorOff) != Item(ctx, kCpColor) || U32(record, kDensityOff) != Item(ctx, kCpDensity))
            return -1;
        if (mask != 0 ? mask != Item(ctx, kCpTileMask) : On(ctx, kCpMaskPattern)) return -1;
        if (U32(record, kSwitchPatternOff) != Item(ctx, kCpSwitchPattern)) return -1;
        if (frame == kFrameWhite && !On(ctx, kCpWhiteBackground)) return -1;
    }
    const DWORD position = U32(record, kPositionOff);
    if (position == kRepeated) {
        if (!On(ctx, kCpRepeat) || On(ctx, kCpReverse) != (U32(record, kReverseOff) != 0) ||
            U32(record, kPitchOff) != Item(ctx, kCpLinePitch))
            return -1;
    } else if (position != Item(ctx, kCpPosition)) {
        return -1;
    }
    if ((position == kRepeated || position == 0) && U32(record, kAngleOff) != Item(ctx, kCpAngle)) return -1;
    if (frame == kFrameOutline && (On(ctx, kCpWhiteBackground) || !On(ctx, kCpOutline))) return -1;
    if (frame == kFrameNone && (On(ctx, kCpWhiteBackground) || On(ctx, kCpOutline))) return -1;
    if (strcmp(RecordText(record, kCharOff, kCharSize).get(), stored.get()) != 0 ||
        strcmp(RecordText(record, kCpFontOff, kCpFontSize).get(), ItemText(ctx, kCpFontName).get()) != 0)
        return -1;
    return U32(record, kCpPointOff) == Item(ctx, kCpFontPoint) && U32(record, kStyleOff) == Item(ctx, kCpFontStyle)
               ? 1
               : -1;
}

LONG GetCopyProtect(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!CapsAnswers(ctx, kCapsCopyProtect)) return -1;
    if (!record) return kCopyProtectSize;
    const AnsiText text = ItemText(ctx, kCpChar);
    const bool guard = On(ctx, kCpCopyGuard);
    DWORD mode = kModeOff0;
    if (On(ctx, kSelectCopyProtect)) {
        if (!text.empty())
            mode = guard ? kPatternGuard : kPattern;
        else if (guard)
            mode = kGuardOnly;
    }
    PutU32(record, kModeOff, mode);
    PutU32(record, kColorOff, DWORD(Item(ctx, kCpColor)));
    PutU32(record, kDensityOff, DWORD(Item(ctx, kCpDensity)));
    PutU32(record, kSwitchPatternOff, DWORD(Item(ctx, kCpSwitchPattern)));
    PutU32(record, kMaskOff, On(ctx, kCpMaskPattern) ? DWORD(Item(ctx, kCpTileMask)) : 0);
    PutU32(record, kPositionOff, On(ctx, kCpRepeat) ? kRepeated : DWORD(Item(ctx, kCpPosition)));
    PutU32(record, kReverseOff, DWORD(Item(ctx, kCpReverse)));
    PutU32(record, kPitchOff, DWORD(Item(ctx, kCpLinePitch)));
    PutU32(record, kFrameOff,
           On(ctx, kCpOutline) ? kFrameOutline : On(ctx, kCpWhiteBackground) ? kFrameWhite : kFrameNone);
    PutRecordText(record, kCharOff, kCharSize, text.get());
    PutRecordText(record, kCpFontOff, kCpFontSize, ItemText(ctx, kCpFontName).get());
    PutU32(record, kCpPointOff, DWORD(Item(ctx, kCpFontPoint)));
    PutU32(record, kStyleOff, DWORD(Item(ctx, kCpFontStyle)));
    PutU32(record, kAngleOff, DWORD(Item(ctx, kCpAngle)));
    return kCopyProtectSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {47, SetHeaderFooter, VerifyHeaderFooter, GetHeaderFooter},
    {55, SetCopyProtect, VerifyCopyProtect, GetCopyProtect},
};

}  // namespace

const StatusHandlerRow* ApiPageTextStatusHandlers(int* count) {
    if (count) *count = int(sizeof kHandlers / sizeof kHandlers[0]);
    return kHandlers;
}
