// The public DEVMODE fields: their rules (judge against the model, default from the
// ModelRecord), the merge of a caller's fields, the fields carried into the items and
// back, the private header texts and the state-byte setters.
#include <algorithm>
#include <utility>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// A caller whose dmPaperSize holds this id is treated as giving its size in dmPaperLength and
// dmPaperWidth: the merge marks both dimensions for it and drops DM_PAPERSIZE.
constexpr DWORD kCustomPaper = 256;
constexpr DWORD kSameAsSource = 1024;
// Paper sizes pass between 0.1 mm in the DEVMODE and dots at this resolution in the items and
// slots. A width of 2100 (210 mm) is 210 / 25.4 * 1200, about 9921 dots.
constexpr DWORD kDeviceDpi = 1200;
constexpr DWORD kAutoOutPaperFeature = 4;
constexpr WORD kDuplexGroupA = 0;  // indexed allowed-values records
constexpr WORD kDuplexGroupB = 1;

// Refresh flags (SettingsState.refreshFlags) read here.
constexpr DWORD kRefreshAutoOutPaper = 0x20000;
// DmMergePrintQuality tries the user quality list only when this flag and kRefreshQualityList2 are
// both set.
constexpr DWORD kRefreshQualityList = 0x2000000;
constexpr DWORD kRefreshQualityList2 = 0x4;
// While this flag is set, the resolution fallback in DmMergePrintQuality and the
// DmApplyPrintQuality step in DmPublicFieldsToItems are both skipped.
constexpr DWORD kRefreshNoQuality = 0x10000000;

// The table must hold items 1 to 34 in order and without gaps, because RuleOf indexes it by item
// id. The order also matters to the passes over it: item 6 (dmFields) is written before the fields
// that own a bit in it, and item 14 (dmPrintQuality) is settled before item 17 copies it.
constexpr int kFieldCount = 34;
// Both the mark of a text field and its size in bytes: 32 WCHARs of 2 bytes. FieldBytes therefore
// needs no special case for text, while FieldKept compares the width with it to avoid reading a
// text as a number.
constexpr int kText = 64;

// clang-format off
constexpr PublicFieldRule kRules[kFieldCount] = {
    {1,  0,   kText, 0,              PFC_KEEP,            PFB_KEEP, PFD_NONE,         PFB_KEEP,  nullptr},
    {2,  64,  2,  0,                 PFC_HAS_NODE,        PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::specVersion},
    {3,  66,  2,  0,                 PFC_HAS_NODE,        PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::driverVersion},
    {4,  68,  2,  0,                 PFC_HAS_NODE,        PFB_KEEP, PFD_PUBLIC_SIZE,  PFB_KEEP,  nullptr},
    {5,  70,  2,  0,                 PFC_HAS_NODE,        PFB_KEEP, PFD_PRIVATE_SIZE, PFB_KEEP,  nullptr},
    {6,  72,  4,  0,                 PFC_HAS_NODE,        PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::fields},
    {7,  76,  -2, DM_ORIENTATION,    PFC_ORIENTATION,     PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::orientation},
    {8,  78,  -2, DM_PAPERSIZE,      PFC_PAPER_SIZE,      PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::paperSize},
    {9,  80,  -2, DM_PAPERLENGTH,    PFC_PAPER_DIMENSION, PFB_KEEP, PFD_MODEL,        PFB_CLEAR, &ModelRecord::paperLength},
    {10, 82,  -2, DM_PAPERWIDTH,     PFC_PAPER_DIMENSION, PFB_KEEP, PFD_MODEL,        PFB_CLEAR, &ModelRecord::paperWidth},
    {11, 84,  -2, DM_SCALE,          PFC_SCALE,           PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::scale},
    {12, 86,  -2, DM_COPIES,         PFC_COPIES,          PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::copies},
    {13, 88,  -2, DM_DEFAULTSOURCE,  PFC_SOURCE,          PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::defaultSource},
    {14, 90,  -2, DM_PRINTQUALITY,   PFC_QUALITY,         PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::printQuality},
    {15, 92,  -2, DM_COLOR,          PFC_POSITIVE,        PFB_SET,  PFD_MODEL,        PFB_KEEP,  &ModelRecord::color},
    {16, 94,  -2, DM_DUPLEX,         PFC_DUPLEX,          PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::duplex},
    {17, 96,  -2, DM_YRESOLUTION,    PFC_Y_RESOLUTION,    PFB_SET,  PFD_MODEL,        PFB_KEEP,  &ModelRecord::yResolution},
    {18, 98,  -2, DM_TTOPTION,       PFC_POSITIVE,        PFB_SET,  PFD_MODEL,        PFB_SET,   &ModelRecord::ttOption},
    {19, 100, -2, DM_COLLATE,        PFC_COLLATE,         PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::collate},
    {20, 102, kText, DM_FORMNAME,    PFC_FORM_NAME,       PFB_SET,  PFD_FORM_NAME,    PFB_CLEAR, nullptr},
    {21, 166, 2,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {22, 168, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {23, 172, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {24, 176, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {25, 180, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {26, 184, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {27, 188, -4, DM_ICMMETHOD,      PFC_NONZERO,         PFB_SET,  PFD_MODEL,        PFB_KEEP,  &ModelRecord::icmMethod},
    {28, 192, -4, DM_ICMINTENT,      PFC_NONZERO,         PFB_SET,  PFD_MODEL,        PFB_KEEP,  &ModelRecord::icmIntent},
    {29, 196, -4, DM_MEDIATYPE,      PFC_NONZERO,         PFB_KEEP, PFD_MODEL,        PFB_KEEP,  &ModelRecord::mediaType},
    {30, 200, -4, DM_DITHERTYPE,     PFC_NONZERO,         PFB_SET,  PFD_MODEL,        PFB_KEEP,  &ModelRecord::ditherType},
    {31, 204, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_NONE,         PFB_KEEP,  nullptr},
    {32, 208, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_NONE,         PFB_KEEP,  nullptr},
    {33, 212, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
    {34, 216, 4,  0,                 PFC_NONE,            PFB_KEEP, PFD_ZERO,         PFB_KEEP,  nullptr},
};
// clang-format on

static_assert(offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166 &&
              offsetof(DEVMODEW, dmICMMethod) == 188 && offsetof(DEVMODEW, dmPanningHeight) == 216);

// The item id must be 1 to 34; nothing here checks it. Item 16, for example, gives kRules[15], the
// rule of dmDuplex at offset 94.
const PublicFieldRule& RuleOf(WORD itemId) { return kRules[itemId - 1]; }

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }
void Put(SettingsContext* ctx, WORD id, uint64_t value) { StgSetItemValue(ctx, id, value); }

DEVMODEW* Public(void* devmode) { return static_cast<DEVMODEW*>(devmode); }
BYTE* Bytes(DEVMODEW* dm) { return reinterpret_cast<BYTE*>(dm); }

// Falls back to the global model record when there is no context or the context has no record of
// its own. Callers use the result without testing it.
const ModelRecord* RecordOf(SettingsContext* ctx) {
    return ctx && ctx->modelRecord ? ctx->modelRecord : TblModelRecord();
}

// The sign of the width is only a mark; the size is its absolute value, so -2 and 2 both mean two
// bytes.
int FieldBytes(const PublicFieldRule& rule) { return rule.width < 0 ? -rule.width : rule.width; }

// A numeric field as a signed number of its width.
LONG ReadField(const DEVMODEW* dm, const PublicFieldRule& rule) {
    const BYTE* at = reinterpret_cast<const BYTE*>(dm) + rule.offset;
    // The 16-bit value is sign-extended, so 0xFFFC reads as -4. A paper id of 0x8000 or more would
    // also read as negative, which is why code that needs an id casts it through WORD first.
    if (FieldBytes(rule) == 2) return LONG(int16_t(stg::Get16(at)));
    return LONG(stg::Get32(at));
}

// Only the low two or four bytes are stored. A negative LONG widened to 64 bits therefore keeps
// its meaning: -4 is stored in a two-byte field as 0xFFFC.
void WriteField(DEVMODEW* dm, const PublicFieldRule& rule, uint64_t value) {
    BYTE* at = Bytes(dm) + rule.offset;
    if (FieldBytes(rule) == 2)
        stg::Put16(at, uint32_t(value));
    else
        stg::Put32(at, uint32_t(value));
}

// PFB_KEEP matches neither test and leaves dmFields alone. Rules without a dmFields bit carry 0,
// for which both actions change nothing.
void ChangeBit(DEVMODEW* dm, DWORD bit, PublicFieldBit action) {
    if (action == PFB_SET) dm->dmFields |= bit;
    if (action == PFB_CLEAR) dm->dmFields &= ~bit;
}

// A form name of at most 31 characters, terminated and padded with zeros.
void CopyFormName(WCHAR* dst, const WCHAR* src) {
    stg::CopyText(dst, CCHFORMNAME, src);
    // Finds the end of the new name and clears everything behind it, so no tail of a longer
    // earlier name stays in the DEVMODE. "A4" gives n = 2, and the other 30 characters become
    // zero.
    size_t n = 0;
    while (n < CCHFORMNAME && dst[n]) ++n;
    std::fill(dst + n, dst + CCHFORMNAME, WCHAR(0));
}

// ---- The model's view of a field ----

const BYTE* NodeOf(SettingsContext* ctx, WORD itemId) { return MdlGetItemNode(itemId, ctx); }

// A missing node reads as kind 0, so callers can compare kinds without testing the node first.
WORD KindOf(const BYTE* node) { return node ? MdlKindOf(MdlNodeKindWord(node)) : 0; }

// Kind 8 with a value record whose range holds the value.
bool InNodeRange(const BYTE* node, LONG value) {
    // A node of another kind, or a numeric node without a value record, holds no value at all.
    // Both ends of the range are included.
    const BYTE* record = KindOf(node) == MDL_KIND_NUMERIC ? MdlNodeData(node) : nullptr;
    return record && MdlNumericMinimum(record) <= value && value <= MdlNumericMaximum(record);
}

// The limits of dmScale or dmCopies: the ModelRecord's, or the range of a Numeric node.
void FieldLimits(SettingsContext* ctx, WORD itemId, LONG* min, LONG* max) {
    const ModelRecord* record = RecordOf(ctx);
    *min = LONG(itemId == QDV_dmScale ? record->scaleMin : record->copiesMin);
    *max = LONG(itemId == QDV_dmScale ? record->scaleMax : record->copiesMax);
    // A numeric node with a value record replaces both limits from the ModelRecord together, never
    // just one. FieldKept and MergeLimited both take their limits from here, so a value the merge
    // accepts is not thrown out by a later validation.
    const BYTE* node = NodeOf(ctx, itemId);
    const BYTE* values = KindOf(node) == MDL_KIND_NUMERIC ? MdlNodeData(node) : nullptr;
    if (values) {
        *min = MdlNumericMinimum(values);
        *max = MdlNumericMaximum(values);
    }
}

// ---- Defaulter and validator of one field ----

void DefaultField(DEVMODEW* dm, const PublicFieldRule& rule, SettingsContext* ctx) {
    const ModelRecord* record = RecordOf(ctx);
    switch (rule.defaulter) {
        case PFD_NONE:
            // Leaves the dmFields bit as it is too, since this returns before ChangeBit.
            return;
        case PFD_MODEL:
            // The rule names the ModelRecord member to copy, so a PFD_MODEL rule must have a
            // modelDefault. For item 6 this replaces the whole of dmFields; the bits of the fields
            // judged later are then adjusted on top of the model's value.
            WriteField(dm, rule, record->*rule.modelDefault);
            break;
        case PFD_PUBLIC_SIZE:
            WriteField(dm, rule, DmGetPublicSize());
            break;
        case PFD_PRIVATE_SIZE:
            // The driver's private part is what remains of the whole DEVMODE after the public
            // part.
            WriteField(dm, rule, DmGetDevmodeSize() - DmGetPublicSize());
            break;
        case PFD_ZERO:
            WriteField(dm, rule, 0);
            break;
        case PFD_FORM_NAME:
            // Without a form name in the record, both the present name and its mark stay
            // untouched.
            if (!record->formName || !record->formName[0]) return;
            CopyFormName(dm->dmFormName, record->formName);
            break;
    }
    ChangeBit(dm, rule.bit, rule.defaultBit);
}

// Declared ahead because DefaultYResolution must judge dmPrintQuality before it can copy it.
bool FieldKept(DEVMODEW* dm, const PublicFieldRule& rule, SettingsContext* ctx, bool stored);

// The merge's own test of a caller's value, for the fields it judges by a test of their
// own (the model's list, else the driver's): 1 taken, 0 refused, -1 no such test. A
// DEVMODE's value the merge would refuse is no value of the printer's either, so the
// DEVMODE handed out and the job it prints agree.
int MergeTest(WORD itemId, LONG v, SettingsContext* ctx) {
    switch (itemId) {
        case QDV_dmPaperSize:
            // A custom size and a user size are taken with their dimensions.
            return DWORD(v) == kCustomPaper || CndIsUserSizePaper(DWORD(WORD(v)), ctx) || DmIsValidPaperSize(v, ctx);
        case QDV_dmDefaultSource:
            return DmIsValidDefaultSource(v, ctx) != 0;
        case QDV_dmColor:
            return DmIsValidColor(v, ctx) != 0;
        case QDV_dmDuplex:
            return DmIsValidDuplex(v, ctx) != 0;
        case QDV_dmTTOption:
            return DmIsValidTTOption(v, ctx) != 0;
        case QDV_dmICMMethod:
            return DmIsValidICMMethod(v, ctx) != 0;
        case QDV_dmICMIntent:
            return DmIsValidICMIntent(v, ctx) != 0;
        case QDV_dmMediaType:
            return DmIsValidMediaType(v, ctx) != 0;
        case QDV_dmDitherType:
            return DmIsValidDitherType(v, ctx) != 0;
        default:
            // FieldKept reads this result in two ways: for a stored DEVMODE a negative result
            // sends the field on to its own check, and at the end of that check only 0 refuses, so
            // -1 lets the value pass.
            return -1;
    }
}

// The test a stored DEVMODE's field is judged by: the merge's, dmPrintQuality's included
// (a device resolution code is never kept: the merge puts the default in its place).
int StoredTest(WORD itemId, LONG v, SettingsContext* ctx) {
    // Gives 0 or 1 and never -1, so a stored dmPrintQuality is decided here and does not reach the
    // looser PFC_QUALITY check, which would accept a device resolution code.
    if (itemId == QDV_dmPrintQuality) return !DmIsDeviceResolutionCode(v) && DmIsValidPrintQuality(v, ctx);
    return MergeTest(itemId, v, ctx);
}

// dmYResolution the model rejects: dmPrintQuality judged first and taken, else the default.
void DefaultYResolution(DEVMODEW* dm, SettingsContext* ctx) {
    if (NodeOf(ctx, QDV_dmPrintQuality)) {
        const PublicFieldRule& quality = RuleOf(QDV_dmPrintQuality);
        if (!FieldKept(dm, quality, ctx, false)) DefaultField(dm, quality, ctx);
        // The dmYResolution mark stays as it was on this path; only the path through DefaultField
        // below applies the rule's default action to it.
        dm->dmYResolution = dm->dmPrintQuality;
        return;
    }
    DefaultField(dm, RuleOf(17), ctx);
}

// Collation has no model default of its own. Without sorting support it is off and unmarked; a
// marked value is kept as it stands; an unmarked one is taken from the sort item, where any
// nonzero value means DMCOLLATE_TRUE, and is then marked.
void JudgeCollate(DEVMODEW* dm, SettingsContext* ctx) {
    if (!CndIsCollateSupported(ctx)) {
        dm->dmCollate = DMCOLLATE_FALSE;
        dm->dmFields &= ~DWORD(DM_COLLATE);
        return;
    }
    if (dm->dmFields & DM_COLLATE) return;
    dm->dmCollate = Get(ctx, QDV_qdmFuncSelectSort) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmFields |= DM_COLLATE;
}

// Whether the model accepts the field's value; a kept value's bit is set as its rule says.
// A stored DEVMODE's field the merge has a test for is judged by that test alone: where
// the model has no node the driver's own list decides, as it does for a caller's, so
// that what the user chose and saved is read back as it was saved.
bool FieldKept(DEVMODEW* dm, const PublicFieldRule& rule, SettingsContext* ctx, bool stored) {
    const BYTE* node = NodeOf(ctx, rule.itemId);
    WORD kind = KindOf(node);
    // A text field has no numeric value, so it counts as 0 here and its check looks at the text
    // itself.
    LONG v = rule.width == kText ? 0 : ReadField(dm, rule);
    if (stored) {
        // For a stored DEVMODE this test alone decides whether the value stays. The nested call
        // below passes stored as false, so it goes no deeper, and its result only chooses the
        // mark: a value can be kept here although the field's own check would refuse it.
        if (const int merged = StoredTest(rule.itemId, v, ctx); merged >= 0) {
            if (!merged) return false;
            // The mark is the one the field's own check gives it, kept or defaulted, so that
            // a stored copy of the driver's defaults reads back byte for byte.
            if (!FieldKept(dm, rule, ctx, false)) ChangeBit(dm, rule.bit, rule.defaultBit);
            return true;
        }
    }
    bool kept = false;
    // A check that returns directly leaves the dmFields bit alone or has already set it. One that
    // only fills in kept goes on to the merge's test below and then to the rule's keptBit.
    switch (rule.check) {
        case PFC_NONE:
        case PFC_KEEP:
        case PFC_COLLATE:
            return true;
        case PFC_HAS_NODE:
            kept = node != nullptr;
            break;
        case PFC_ORIENTATION:
            kept = kind == MDL_KIND_PICK_ONE && (v == 1 || v == 2);
            break;
        case PFC_PAPER_SIZE:
            // The standard ids run to 118 and the driver-defined ones start at 256, so 119 to 255
            // are refused. The value is signed here, which also refuses ids of 0x8000 and above.
            kept = kind == MDL_KIND_PICK_PAGE && ((v >= 1 && v <= 118) || v >= 256);
            break;
        case PFC_PAPER_DIMENSION: {
            // Zero means that no dimension is given; it is kept, and its mark is not touched. A
            // negative dimension goes to the defaulter, which writes the model's value and clears
            // the mark.
            if (v == 0) return true;
            if (v < 0) return false;
            // A size the model has no range for is kept as it stands, as the merge keeps
            // a caller's custom size: a stored custom size keeps its dimensions.
            if (kind != MDL_KIND_NUMERIC) return true;
            const DEVMODEW* d = dm;
            // One dimension is of no use without the other, so its mark depends on the other being
            // positive. With length 2970 and width 0, judging the length clears DM_PAPERLENGTH but
            // keeps the 2970.
            SHORT other = rule.itemId == 9 ? d->dmPaperWidth : d->dmPaperLength;
            ChangeBit(dm, rule.bit, other > 0 ? PFB_SET : PFB_CLEAR);
            return true;
        }
        case PFC_SCALE:
        case PFC_COPIES: {
            // Within the limits the merge holds a caller's value to: the node's range,
            // else the ModelRecord's.
            LONG min = 0, max = 0;
            FieldLimits(ctx, rule.itemId, &min, &max);
            // The test for a positive value is separate from the limits, so 0 is refused even
            // where the minimum is 0.
            kept = v > 0 && min <= v && v <= max;
            break;
        }
        case PFC_SOURCE:
            // Standard bins are 1 to 15 and driver-defined ones start at 256; the values between
            // are refused whatever the model lists.
            kept = kind == MDL_KIND_PICK_SLOT && ((v >= 1 && v <= 15) || v >= 256);
            break;
        case PFC_QUALITY:
            // Three ways to pass: a positive value for a pick-one node, a value inside a numeric
            // node's range, or a device resolution code with either kind of node. The last applies
            // only to a DEVMODE that is not judged as stored.
            kept = (kind == MDL_KIND_PICK_ONE && v > 0) || InNodeRange(node, v) ||
                   (DmIsDeviceResolutionCode(v) && (kind == MDL_KIND_PICK_ONE || kind == MDL_KIND_NUMERIC));
            break;
        case PFC_POSITIVE:
            kept = kind == MDL_KIND_PICK_ONE && v > 0;
            break;
        case PFC_DUPLEX:
            kept = (kind == MDL_KIND_PICK_ONE || kind == MDL_KIND_BOOLEAN) && v > 0;
            break;
        case PFC_Y_RESOLUTION:
            kept = (kind == MDL_KIND_PICK_ONE && v > 0) || InNodeRange(node, v);
            break;
        case PFC_FORM_NAME:
            kept = node && dm->dmFormName[0] != 0;
            break;
        case PFC_NONZERO:
            // These fields are 32 bits wide and read as signed, so an id with its top bit set is
            // negative here. Testing for nonzero instead of positive lets such an id through.
            kept = kind == MDL_KIND_PICK_ONE && v != 0;
            break;
    }
    // A value that passes the model check must also pass the merge's test where there is one. A
    // refused value leaves its bit unchanged, because the defaulter sets the bit together with the
    // value.
    kept = kept && MergeTest(rule.itemId, v, ctx) != 0;
    if (kept) ChangeBit(dm, rule.bit, rule.keptBit);
    return kept;
}

void JudgeField(DEVMODEW* dm, const PublicFieldRule& rule, SettingsContext* ctx, bool stored) {
    // Taken out first, because JudgeCollate does its own defaulting from the sort item;
    // DefaultField would use the ModelRecord's value.
    if (rule.check == PFC_COLLATE) return JudgeCollate(dm, ctx);
    if (stored && rule.check == PFC_Y_RESOLUTION) {
        // The merge never takes a caller's dmYResolution: it follows dmPrintQuality. The
        // mark is the one the field's own check gives it.
        if (!FieldKept(dm, rule, ctx, false)) ChangeBit(dm, rule.bit, rule.defaultBit);
        // Relies on the table order: item 14 comes before item 17, so dmPrintQuality has already
        // been kept or replaced when it is copied here.
        dm->dmYResolution = dm->dmPrintQuality;
        return;
    }
    if (FieldKept(dm, rule, ctx, stored)) return;
    // The default for this field is the judged dmPrintQuality where the model has a node for it,
    // so the two resolutions stay equal.
    if (rule.check == PFC_Y_RESOLUTION) return DefaultYResolution(dm, ctx);
    DefaultField(dm, rule, ctx);
}

bool CarriesCustomSize(DWORD fields, const DEVMODEW& dm);

// Every public field of the context's DEVMODE kept or defaulted, in field order.
void JudgePublicFields(SettingsContext* ctx, bool stored) {
    auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx));
    if (!dm) return;
    // Taken before the loop, because judging item 6 may overwrite dmFields and the caller's marks
    // would then be lost for the test below.
    const DWORD fields = dm->dmFields;
    for (const PublicFieldRule& rule : kRules) JudgeField(dm, rule, ctx, stored);
    // dmFields starts again from the model's default where the model has no node for
    // it: a custom size the DEVMODE carried (as the merge tells one: both sizes marked and
    // kept, and no paper id but the custom one) keeps its marks.
    const bool paperId = (fields & DM_PAPERSIZE) && DWORD(WORD(dm->dmPaperSize)) != kCustomPaper;
    // With both sizes marked and id 256, or with no paper id marked, the two size bits come back.
    // With DM_PAPERSIZE marked and id 9 they do not, since the id then decides the size.
    if (CarriesCustomSize(fields, *dm) && !paperId) dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
}

// ---- A caller's DEVMODE ----

// The public part of a caller's DEVMODE read only as far as its dmSize says (never
// beyond 220 bytes): a field beyond it reads as 0 and its dmFields bit as clear.
struct CallerFields {
    DEVMODEW dm;
    // The source must be readable up to the end of dmSize (70 bytes) and for as many bytes as
    // dmSize states, up to the size of DEVMODEW. The structure starts as zeros, so whatever is not
    // copied reads as 0.
    explicit CallerFields(const void* source) : dm{} {
        const BYTE* src = static_cast<const BYTE*>(source);
        DWORD size = std::min<DWORD>(stg::Get16(src + offsetof(DEVMODEW, dmSize)), sizeof(DEVMODEW));
        std::memcpy(&dm, src, size);
        for (const PublicFieldRule& rule : kRules) {
            // A field counts only when it lies wholly inside the stated size. With dmSize 188,
            // dmFormName ends at 166 and keeps its bit, while dmICMMethod would end at 192 and
            // loses it. With 190 half of that field is copied, but its bit is still cleared.
            if (rule.bit && DWORD(rule.offset + FieldBytes(rule)) > size) dm.dmFields &= ~rule.bit;
        }
    }
};

// The marks are passed apart from the DEVMODE because callers test adjusted sets, such as the
// merge's working copy or the bits shared by two DEVMODEs. The sizes are signed, so each must be 1
// to 32767 tenths of a millimetre.
bool CarriesCustomSize(DWORD fields, const DEVMODEW& dm) {
    return (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
           dm.dmPaperWidth >= 1 && dm.dmPaperLength >= 1;
}

// Paper dimensions in 0.1 mm of the paper that item 8 holds, when it holds this id.
bool PaperDims(SettingsContext* ctx, DWORD paperId, LONG out[2]) {
    // MdlGetPaperDims looks up the paper through item 8 and is not given the id. When the item
    // holds another paper, the lookup would return that paper's size, so it is not made.
    if (DWORD(WORD(Get(ctx, QDV_dmPaperSize))) != paperId) return false;
    return MdlGetPaperDims(ctx, out, QDV_dmPaperSize) != FALSE;
}

void TakePaperDims(DEVMODEW* t, SettingsContext* ctx) {
    LONG dims[2] = {};
    // When no size is found, the old dimensions stay. The marks are not touched here in either
    // case; dims[0] is the width and dims[1] the length.
    if (!PaperDims(ctx, DWORD(WORD(t->dmPaperSize)), dims)) return;
    t->dmPaperWidth = SHORT(dims[0]);
    t->dmPaperLength = SHORT(dims[1]);
}

void ResetOrDefault(DEVMODEW* t, WORD itemId, SettingsContext* ctx) {
    // The item is reset where the model has a node and the context has the item; otherwise the
    // rule's default goes straight into the DEVMODE, together with its default mark.
    ItemDescriptor* item = NodeOf(ctx, itemId) ? StgFindItem(ctx, itemId) : nullptr;
    if (item)
        StgResetItemToDefault(ctx, item);
    else
        DefaultField(t, RuleOf(itemId), ctx);
}

// Items 340 and 341 from the DEVMODE's custom size.
void PutCustomSizeItems(const DEVMODEW* t, SettingsContext* ctx) {
    Put(ctx, QDV_qdmPaperFreeSizeLength, StgUserUnitsToDots(STG_UNIT_TENTH_MM, DWORD(WORD(t->dmPaperLength)), kDeviceDpi));
    Put(ctx, QDV_qdmPaperFreeSizeWidth, StgUserUnitsToDots(STG_UNIT_TENTH_MM, DWORD(WORD(t->dmPaperWidth)), kDeviceDpi));
}

// Swapping twice restores the portrait size, so each path of the merge may call this only once,
// and only on dimensions that have not been turned yet.
void TurnForLandscape(DEVMODEW* t) {
    if (t->dmOrientation == DMORIENT_LANDSCAPE) std::swap(t->dmPaperLength, t->dmPaperWidth);
}

// A caller's custom size, brought inside the model's custom-size limits.
void TakeCustomSize(DEVMODEW* t, const DEVMODEW& s, SettingsContext* ctx, bool render) {
    LONG min[2] = {}, max[2] = {};
    MdlGetCustomSizeLimit(ctx, min, 0);
    MdlGetCustomSizeLimit(ctx, max, 1);
    // std::clamp needs a lower bound that is not above the upper one, so the upper bound is raised
    // to the lower when the limits are missing or crossed. With limits 900 and 3000, 500 becomes
    // 900; with 900 and 0, every value becomes 900.
    auto inside = [](LONG v, LONG lo, LONG hi) { return SHORT(std::clamp(v, lo, std::max(lo, hi))); };
    // When rendering, an id that is not a custom one is replaced by 256, so that the id agrees
    // with the free dimensions; otherwise the caller's id is kept as given.
    t->dmPaperSize = render && !CndIsCustomPaperId(DWORD(WORD(s.dmPaperSize)), ctx) ? SHORT(kCustomPaper)
                                                                                    : s.dmPaperSize;
    t->dmPaperWidth = inside(s.dmPaperWidth, min[0], max[0]);
    t->dmPaperLength = inside(s.dmPaperLength, min[1], max[1]);
    t->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    ChangeBit(t, DM_PAPERSIZE, Get(ctx, QDV_qdmHidden2Func24) ? PFB_SET : PFB_CLEAR);
    // The turn comes after clamping, because the limits are given for width and length as the
    // caller names them. It comes before the event and the items, so both see the turned size.
    if (render) TurnForLandscape(t);
    // Sent before items 340 and 341 are written, so a change a module makes to the DEVMODE's
    // dimensions reaches the items too.
    StgBroadcastEvent(ctx, EXT_EVENT_CUSTOM_SIZE_TAKEN, t);
    PutCustomSizeItems(t, ctx);
}

// A user or custom paper id: its size from its slot, or the id alone when the size
// does not fit the DEVMODE (or the size is known to be too large already).
void TakeUserSizeId(DEVMODEW* t, const DEVMODEW& s, SettingsContext* ctx, bool tooLargeKnown, bool render) {
    t->dmPaperSize = s.dmPaperSize;
    const FreeSizeSlot* slot = nullptr;
    // When the size is already known to be too large, the slots are not consulted at all. The
    // pointer then stays null and the branch below only removes the size marks.
    if (!tooLargeKnown) {
        if (ctx->state && !ctx->state->freeSizesLoaded) PrsLoadAllFreeSizes(ctx);
        int slotIndex = PrsPaperToFreeSizeSlot(WORD(s.dmPaperSize), ctx);
        PrsCustomSizeToSlot(ctx, WORD(s.dmPaperSize), slotIndex);
        slot = PrsGetFreeSizeSlot(ctx, slotIndex);
    }
    // 154771 dots at 1200 dpi are about 32760 tenths of a millimetre, just below 32767, the
    // largest value a SHORT can hold. A longer or wider slot would overflow the dimension fields,
    // so the DEVMODE then carries the paper id alone.
    if (!slot || slot->length > DM_FREE_SIZE_DEVMODE_MAX || slot->width > DM_FREE_SIZE_DEVMODE_MAX) {
        // The dimensions are zeroed only when the size was found here to be missing or too large;
        // a caller that already knew it was too large keeps whatever the fields hold.
        if (!tooLargeKnown) t->dmPaperLength = t->dmPaperWidth = 0;
        t->dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
        return;
    }
    t->dmPaperLength = SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, slot->length, kDeviceDpi));
    t->dmPaperWidth = SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, slot->width, kDeviceDpi));
    t->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (render) TurnForLandscape(t);
}

// Tries the id as a user size first, then as a paper the model accepts, and otherwise falls back
// to the default paper. DM_PAPERSIZE ends up marked in each case; the dimension marks survive only
// for a user size that fits.
void TakePaperId(DEVMODEW* t, const DEVMODEW& s, SettingsContext* ctx, bool tooLarge, bool render) {
    DWORD id = DWORD(WORD(s.dmPaperSize));
    if (CndIsUserSizePaper(id, ctx)) {
        TakeUserSizeId(t, s, ctx, tooLarge, render);
    } else if (DmIsValidPaperSize(LONG(s.dmPaperSize), ctx)) {
        t->dmPaperSize = s.dmPaperSize;
        t->dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
        // TakePaperDims reads the id from the target, so dmPaperSize has to be written first. The
        // dimensions are filled in for information only, as their marks were just cleared.
        if (!tooLarge) TakePaperDims(t, ctx);
    } else {
        ResetOrDefault(t, QDV_dmPaperSize, ctx);
        t->dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    t->dmFields |= DM_PAPERSIZE;
}

// The orientation alone changed: the paper's dimensions follow it.
void FollowOrientation(DEVMODEW* t, SettingsContext* ctx, bool render) {
    DWORD id = DWORD(WORD(t->dmPaperSize));
    bool custom = CarriesCustomSize(t->dmFields, *t) &&
                  (!(t->dmFields & DM_PAPERSIZE) || (render && CndIsCustomPaperId(id, ctx)));
    // When rendering, the dimensions are kept as turned. A custom size is swapped and its items
    // rewritten, a user size is swapped without touching the items, and a standard paper's size is
    // read again from the model.
    if (render) {
        if (custom) {
            TurnForLandscape(t);
            PutCustomSizeItems(t, ctx);
        } else if (CndIsUserSizePaper(id, ctx)) {
            TurnForLandscape(t);
        } else {
            TakePaperDims(t, ctx);
        }
        return;
    }
    // Outside rendering, custom and user sizes keep their dimensions whatever the orientation;
    // only a marked standard paper is read again.
    if (custom || !(t->dmFields & DM_PAPERSIZE) || CndIsUserSizePaper(id, ctx)) return;
    TakePaperDims(t, ctx);
}

void MergeFormName(DEVMODEW* t, const DEVMODEW& s) {
    // A new name is taken only where the target already has one. An empty name from the caller
    // erases the target's; a name offered to a target without one is not stored. In both of those
    // cases the mark is cleared.
    if (s.dmFormName[0] && t->dmFormName[0]) {
        CopyFormName(t->dmFormName, s.dmFormName);
        t->dmFields |= DM_FORMNAME;
        return;
    }
    if (!s.dmFormName[0]) CopyFormName(t->dmFormName, u"");
    t->dmFields &= ~DWORD(DM_FORMNAME);
}

// dmScale and dmCopies: inside the limits or the default.
void MergeLimited(DEVMODEW* t, const DEVMODEW& s, WORD itemId, SettingsContext* ctx) {
    const PublicFieldRule& rule = RuleOf(itemId);
    LONG min = 0, max = 0;
    FieldLimits(ctx, itemId, &min, &max);
    LONG v = ReadField(&s, rule);
    // A value outside the limits is replaced by the model's default, not moved to the nearest
    // limit: with limits 25 to 400, 500 becomes the default and not 400. The dmFields bit is left
    // to the caller.
    WriteField(t, rule, v < min || v > max ? RecordOf(ctx)->*rule.modelDefault : uint64_t(v));
}

// A field the fixed or model test accepts, else its default; the bit as the step says.
void MergeTested(DEVMODEW* t, const DEVMODEW& s, WORD itemId, int (*valid)(LONG, SettingsContext*),
                 SettingsContext* ctx, PublicFieldBit keptBit, PublicFieldBit defaultBit) {
    const PublicFieldRule& rule = RuleOf(itemId);
    LONG v = ReadField(&s, rule);
    bool ok = valid(v, ctx) != 0;
    // Only fields whose rule has a modelDefault may come through here, because a refused value is
    // replaced through that member pointer.
    WriteField(t, rule, ok ? uint64_t(v) : RecordOf(ctx)->*rule.modelDefault);
    ChangeBit(t, rule.bit, ok ? keptBit : defaultBit);
}

bool IsDuplexGroup(WORD group, LONG type) { return StgIsValueAllowedAt(group, type) != FALSE; }

// dmDuplex into qdmFuncSelectDuplex (58) and qdmDuplexType (94).
void DuplexToItems(const DEVMODEW* t, SettingsContext* ctx) {
    SHORT d = t->dmDuplex;
    bool twoSided = d == DMDUP_VERTICAL || d == DMDUP_HORIZONTAL;
    // Any value other than the two two-sided ones, 0 included, counts as one-sided. The duplex
    // item is then cleared unless custom function 0 is on, and the duplex type is left for the
    // next time duplex is switched on.
    if (!twoSided) {
        if (!StgGetCustomFuncValue(ctx, QDV_wdmCustomFunc0)) Put(ctx, QDV_qdmFuncSelectDuplex, 0);
        return;
    }
    bool landscape = t->dmOrientation == DMORIENT_LANDSCAPE;
    // The binding edge depends on both the flip and the orientation, so turning the page swaps the
    // groups. Portrait with DMDUP_VERTICAL falls in group B (type 3), landscape with
    // DMDUP_VERTICAL in group A (type 1).
    bool groupA = (d == DMDUP_VERTICAL && landscape) || (d == DMDUP_HORIZONTAL && !landscape);
    if (!Get(ctx, QDV_qdmFuncSelectDuplex)) {
        Put(ctx, QDV_qdmFuncSelectDuplex, 1);
        Put(ctx, QDV_qdmDuplexType, groupA ? 1 : 3);
        return;
    }
    // Duplex was already on, so a type that belongs to the wanted group is kept with its finer
    // choice. A type of the other group moves to its counterpart: 18 or 19 becomes 17 and 21 or 22
    // becomes 20 for group A, while 17 becomes 19 and 20 becomes 22 for group B. The rest fall
    // back to 1 or 3.
    LONG type = LONG(Get(ctx, QDV_qdmDuplexType));
    if (groupA) {
        if (!IsDuplexGroup(kDuplexGroupA, type)) type = (type == 18 || type == 19) ? 17 : (type == 21 || type == 22) ? 20 : 1;
    } else if (!IsDuplexGroup(kDuplexGroupB, type)) {
        type = type == 17 ? 19 : type == 20 ? 22 : 3;
    }
    Put(ctx, QDV_qdmDuplexType, uint64_t(type));
}

// A custom size of 256 or a user paper size from the caller picks a standard output paper
// of that size, printed at 100 per cent, when the output paper follows the source.
void PickAutoOutputPaper(const DEVMODEW& s, DWORD both, SettingsContext* ctx) {
    DWORD flags = ctx->state ? ctx->state->refreshFlags : 0;
    if (!StgIsGlobalFeatureOn(kAutoOutPaperFeature) || !(flags & kRefreshAutoOutPaper) ||
        Get(ctx, QDV_qdmHidden2Func15) != 1)
        return;
    bool custom = CarriesCustomSize(both, s) && DWORD(WORD(s.dmPaperSize)) == kCustomPaper;
    bool user = (s.dmFields & DM_PAPERSIZE) && PrsIsFreeSizePaper(WORD(s.dmPaperSize));
    if (!custom && !user) return;
    // An output paper already chosen, or an N-up layout, takes precedence over the automatic
    // choice.
    if (Get(ctx, QDV_qdmOutPaperSize) != kSameAsSource || Get(ctx, QDV_qdmFuncSelectNup)) return;
    uint64_t duplex = Get(ctx, QDV_qdmFuncSelectDuplex), type = Get(ctx, QDV_qdmDuplexType);
    // Duplex must be off, or be mode 1 with a type of 1 to 3; for other two-sided settings the
    // output paper is left alone.
    if (duplex && !(duplex == 1 && type >= 1 && type <= 3)) return;

    LONG width = s.dmPaperWidth, length = s.dmPaperLength;
    if (user) {
        // Loading the slot fills the free-size items that the next lines read, so it has to come
        // first. The caller's own dimensions are then replaced by the slot's, converted from dots
        // to 0.1 mm.
        PrsLoadFreeSize(ctx, PrsPaperToFreeSizeSlot(WORD(s.dmPaperSize), ctx));
        width = LONG(StgDotsToUserUnits(STG_UNIT_TENTH_MM, LONG(StgGetValueCode(ctx, QDV_wdmFreeSizeWidth, nullptr)),
                                        kDeviceDpi));
        length = LONG(StgDotsToUserUnits(STG_UNIT_TENTH_MM, LONG(StgGetValueCode(ctx, QDV_wdmFreeSizeLength, nullptr)),
                                         kDeviceDpi));
    }
    WORD paper = MdlFindPaperIdBySize(ctx, SHORT(width), SHORT(length), 1);
    // No paper of that size: nothing has been written yet, so the output paper goes on following
    // the source.
    if (!paper) return;
    Put(ctx, QDV_qdmOutPaperSize, paper);
    Put(ctx, QDV_qdmExtPrintArea, 2);
    Put(ctx, QDV_qdmFuncSelectScale, 1);
    Put(ctx, QDV_qdmScaleType, 1);
    Put(ctx, QDV_qdmScaleH, 100);
    Put(ctx, QDV_qdmScaleV, 100);
}

// Source paper items from the custom size when it carries one, else from the paper id.
bool SourcePaperByFields(DEVMODEW* t, DWORD fields, SettingsContext* ctx) {
    // The free dimensions win only when no paper id is marked. False means that neither was marked
    // and no item was written, which lets the caller try again with another set of marks.
    if (CarriesCustomSize(fields, *t) && !(fields & DM_PAPERSIZE)) {
        DmSetSourcePaperItems(t, ctx);
        return true;
    }
    if (fields & DM_PAPERSIZE) {
        DmSetSourcePaperFromId(DWORD(WORD(t->dmPaperSize)), QDV_dmPaperSize, ctx, t);
        return true;
    }
    return false;
}

void PutStateBytesFromItems(SettingsContext* ctx) {
    DmPutUiModeChange(ctx, LONG(Get(ctx, QDV_qdmUIModeChange)));
    DmPutBidiEnabled(ctx, StgIsBidiEnabledPrinter(ctx) ? 1 : 0);
    DmPutServedPrinter(ctx, StgIsServedPrinter(ctx) ? 1 : 0);
}

bool OtherTextEmpty(SettingsContext* ctx) {
    ItemDescriptor* item = StgFindItem(ctx, QDV_qdmOther);
    // Each failure here (no such item, no memory, unreadable text) answers false, so the caller
    // writes the default text only when the text is known to be empty.
    if (!item) return false;
    // One character more than the item's length, for the terminator.
    DWORD cch = STG_TYPE_LENGTH(item->typeWord) + 1;
    auto* text = static_cast<LPWSTR>(StgAllocZero(cch * sizeof(WCHAR)));
    if (!text) return false;
    bool empty = StgReadItemText(ctx, item, text) && text[0] == 0;
    StgFree(text);
    return empty;
}

// Event 32 for a resolution the model rejects: the value a feature module leaves.
int32_t AskResolution(DEVMODEW* t, WORD itemId, LONG value, SettingsContext* ctx) {
    // The event starts out with the rejected value, so that same value comes back when no module
    // changes it.
    DmResolutionEvent event = {t, StgFindItem(ctx, itemId), int32_t(value)};
    StgBroadcastEvent(ctx, EXT_EVENT_RESOLUTION_REJECTED, &event);
    return event.value;
}

bool SimpleRejects(WORD itemId, LONG value, SettingsContext* ctx) {
    int validity = DmGetValueValiditySimple(StgFindItem(ctx, itemId), itemId, value, ctx);
    // A hidden value counts as accepted: it is not offered to the user, but a DEVMODE may still
    // hold it.
    return validity != IV_VALID && validity != IV_HIDDEN;
}

}  // namespace

// The count may be null. The table is static and indexed by item id minus one, and callers must
// not free it.
const PublicFieldRule* DmGetPublicFieldRules(int* count) {
    if (count) *count = kFieldCount;
    return kRules;
}

// ---- Defaults and validation ----

void DmSetPublicDefaults(void* devmode, SettingsContext* ctx) {
    if (!devmode) return;
    // Writes every rule's default whatever the DEVMODE holds, except fields without a defaulter,
    // such as the device name. The context may be null here, as RecordOf then supplies the global
    // record.
    for (const PublicFieldRule& rule : kRules) DefaultField(Public(devmode), rule, ctx);
}

// Works on the context's own DEVMODE; the first argument is not used.
void DmValidatePublicFields(int, SettingsContext* ctx) { JudgePublicFields(ctx, false); }

void DmJudgeStoredPublicFields(SettingsContext* ctx) { JudgePublicFields(ctx, true); }

// Kinds 1 and 2 judge the context's DEVMODE and do not use the one passed in; any other kind
// writes the plain defaults into the passed one.
void DmInitPublicFields(void* devmode, int kind, SettingsContext* ctx) {
    if (kind == 1) return DmValidatePublicFields(0, ctx);
    if (kind == 2) {
        // The item defaults come first so that the printer's DEVMODE is loaded over them; the
        // public fields are judged only once both are in place.
        StgApplyItemDefaults(ctx);
        DmLoadPrinterDevmode(ctx);
        return DmValidatePublicFields(0, ctx);
    }
    DmSetPublicDefaults(devmode, ctx);
}

void DmFinishDefaultSettings(void* devmode, SettingsContext* ctx) {
    DmValidateItems(devmode, ctx, DM_MODE_WRITE_DEFAULTS);
    DmRefreshItemsFromDevmode(devmode, ctx, 1);
    DmWriteHeaderTexts(ctx);
}

void StgCopyAnsi(LPSTR destination, LPCSTR source, size_t count) {
    if (!destination) return;
    size_t n = 0;
    if (source) {
        while (n < count && source[n]) {
            destination[n] = source[n];
            ++n;
        }
    }
    // Fills the rest of the field with zeros. Copying "ab" with a count of 4 gives 'a', 'b', 0, 0,
    // but a source of 4 or more characters fills the field and leaves no terminator, so readers
    // must go by the field's length.
    std::memset(destination + n, 0, count - n);
}

void DmWriteHeaderTexts(SettingsContext* ctx) {
    BYTE* dm = DmGetContextDevmode(ctx);
    if (!dm) return;
    const ModelRecord* record = RecordOf(ctx);
    bool ui = CmnGetFlavour() == CMN_FLAVOUR_UI;
    // One field size, the distance from the first text to the second, serves all three texts, so
    // the layout must keep them equally long. A missing text is written as an empty one.
    auto ansi = [dm](DWORD offset, LPCWSTR text) {
        CmnWideToAnsi(reinterpret_cast<LPSTR>(dm + offset), text ? text : u"", int(DM_OFF_CDC_VERSION - DM_OFF_INI_FILE_NAME));
    };
    ansi(DM_OFF_INI_FILE_NAME, record->driverIni);
    ansi(DM_OFF_CDC_VERSION, record->versionText1);
    ansi(DM_OFF_QPJL_VERSION, record->versionText2);
    // The mark and the version byte are set only in the UI flavour; other flavours write zeros
    // over them, so a mark from an earlier DEVMODE does not survive.
    StgCopyAnsi(reinterpret_cast<LPSTR>(dm + DM_OFF_QCOM_MARK), ui ? "QCOMMON" : "",
                DM_OFF_QCOM_VERSION - DM_OFF_QCOM_MARK);
    dm[DM_OFF_QCOM_VERSION] = ui ? 5 : 0;
    std::memset(dm + DM_OFF_QCOM_MEMBER, 0, DM_OFF_MODEL_TAG - DM_OFF_QCOM_MEMBER);
}

// ---- The merge of a caller's fields ----

void DmMergePublicFields(void* target, const void* source, SettingsContext* ctx) {
    if (!target || !source || !ctx) return;
    DEVMODEW* t = Public(target);
    const CallerFields caller(source);
    const DEVMODEW& s = caller.dm;
    // A working copy of the marks that the paper steps below rewrite. The caller's original set
    // stays readable in s.dmFields.
    DWORD lf = s.dmFields;
    bool render = CmnGetFlavour() == CMN_FLAVOUR_RENDER;

    // Every field the caller names, as given; the steps below judge them.
    for (const PublicFieldRule& rule : kRules) {
        // The form name is left out because MergeFormName needs to see whether the target had a
        // name before the merge.
        if (rule.bit && rule.itemId != QDV_dmFormName && (lf & rule.bit))
            std::memcpy(Bytes(t) + rule.offset, reinterpret_cast<const BYTE*>(&s) + rule.offset, FieldBytes(rule));
    }
    if (lf & DM_DEFAULTSOURCE) {
        if (DmIsValidDefaultSource(s.dmDefaultSource, ctx))
            t->dmDefaultSource = s.dmDefaultSource;
        else
            ResetOrDefault(t, QDV_dmDefaultSource, ctx);
        t->dmFields |= DM_DEFAULTSOURCE;
    }
    // The orientation must be settled before the paper, because the paper steps turn the
    // dimensions by the target's dmOrientation.
    if (lf & DM_ORIENTATION) {
        if (DmIsValidOrientation(s.dmOrientation, ctx))
            t->dmOrientation = s.dmOrientation;
        else
            ResetOrDefault(t, QDV_dmOrientation, ctx);
        t->dmFields |= DM_ORIENTATION;
    }

    // The paper: a custom size, a paper id, the orientation alone, or a form name.
    if (WORD(s.dmPaperSize) == kCustomPaper) lf = (lf | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DWORD(DM_PAPERSIZE);
    // With item 85 at 1 the dimensions cannot be relied on, so their marks are dropped and the
    // paper id is made to decide, even for a caller who gave only a size.
    bool tooLarge = Get(ctx, QDV_qdmFuncSelectFreeShortOver) == 1;
    if (tooLarge) lf = (lf & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    bool customId = render && CndIsCustomPaperId(DWORD(WORD(s.dmPaperSize)), ctx);
    // Only the first matching branch runs. Id 256 with 1000 by 1500 takes the custom size; id 9
    // marked together with both sizes takes the id. Id 256 with zero dimensions has lost its
    // DM_PAPERSIZE mark by now, so it falls through to the orientation or the form name.
    if (CarriesCustomSize(lf, s) && (!(lf & DM_PAPERSIZE) || customId))
        TakeCustomSize(t, s, ctx, render);
    else if (lf & DM_PAPERSIZE)
        TakePaperId(t, s, ctx, tooLarge, render);
    else if (lf & DM_ORIENTATION)
        FollowOrientation(t, ctx, render);
    else if (lf & DM_FORMNAME)
        MergeFormName(t, s);

    if (lf & DM_SCALE) MergeLimited(t, s, QDV_dmScale, ctx);
    // The scale value may be taken over, but it is never marked as a field of the merged DEVMODE.
    t->dmFields &= ~DWORD(DM_SCALE);
    if (lf & DM_COPIES) {
        MergeLimited(t, s, QDV_dmCopies, ctx);
        t->dmFields |= DM_COPIES;
    }
    if (lf & DM_MEDIATYPE) MergeTested(t, s, 29, DmIsValidMediaType, ctx, PFB_KEEP, PFB_KEEP);
    if (lf & DM_PRINTQUALITY) DmMergePrintQuality(t, &s, ctx);
    // Done even when the caller did not name a quality, so the vertical resolution always equals
    // dmPrintQuality after the merge. It must follow DmMergePrintQuality, which may change the
    // quality several times.
    t->dmYResolution = t->dmPrintQuality;
    t->dmFields |= DM_YRESOLUTION;
    if (lf & DM_DUPLEX) MergeTested(t, s, 16, DmIsValidDuplex, ctx, PFB_SET, PFB_SET);
    if (lf & DM_COLOR) MergeTested(t, s, 15, DmIsValidColor, ctx, PFB_SET, PFB_SET);
    if (lf & DM_TTOPTION) MergeTested(t, s, 18, DmIsValidTTOption, ctx, PFB_SET, PFB_KEEP);

    t->dmFields &= ~DWORD(DM_COLLATE);
    t->dmCollate = DMCOLLATE_FALSE;
    if (CndIsCollateSupported(ctx)) {
        t->dmFields |= DM_COLLATE;
        // A caller who names dmCollate decides it; one who does not gets the state of the sort
        // item.
        bool named = (s.dmFields & DM_COLLATE) != 0;
        bool on = named ? s.dmCollate == DMCOLLATE_TRUE : Get(ctx, QDV_qdmFuncSelectSort) != 0;
        t->dmCollate = on ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    }
    if (lf & DM_ICMMETHOD) MergeTested(t, s, 27, DmIsValidICMMethod, ctx, PFB_SET, PFB_KEEP);
    if (lf & DM_ICMINTENT) MergeTested(t, s, 28, DmIsValidICMIntent, ctx, PFB_SET, PFB_KEEP);
    if (lf & DM_DITHERTYPE) MergeTested(t, s, 30, DmIsValidDitherType, ctx, PFB_SET, PFB_KEEP);
}

// The target must be the DEVMODE behind the context's items: several steps write the quality
// through its item and later ones read it from the target's field. Each step may replace the value
// of the step before, so their order decides the result.
void DmMergePrintQuality(void* target, const void* source, SettingsContext* ctx) {
    if (!target || !source || !ctx) return;
    DEVMODEW* t = Public(target);
    const CallerFields caller(source);
    LONG q = caller.dm.dmPrintQuality;

    // The caller's value, or what the model or a feature module makes of it.
    if (DmIsDeviceResolutionCode(q)) {
        ResetOrDefault(t, QDV_dmPrintQuality, ctx);
    } else if (DmIsValidPrintQuality(q, ctx)) {
        t->dmPrintQuality = SHORT(q);
    } else if (StgFindItem(ctx, QDV_qdmDstResolutionW)) {
        Put(ctx, QDV_dmPrintQuality, uint64_t(AskResolution(t, QDV_qdmDstResolutionW, q, ctx)));
    } else {
        DefaultField(t, RuleOf(QDV_dmPrintQuality), ctx);
    }

    // The resolution item that must accept it: qdmDstResolutionBoth (ids of the
    // resolution table) where the horizontal resolution is a range, else item 38.
    LONG dpi = t->dmPrintQuality;
    WORD itemId = QDV_qdmDstResolutionW;
    LONG v = dpi;
    if (KindOf(NodeOf(ctx, QDV_qdmDstResolutionW)) == MDL_KIND_NUMERIC) {
        itemId = QDV_qdmDstResolutionBoth;
        LONG current = LONG(Get(ctx, QDV_qdmDstResolutionBoth));
        const ResolutionEntry* row = MdlFindResolution(WORD(current));
        // While the user macro is in use, the current table id is kept if its horizontal
        // resolution already matches, so that another row with the same dpi is not picked in its
        // place.
        if (Get(ctx, QDV_qdmUseUserMacro) == 1 && row && row->xDpi == dpi) {
            v = current;
        } else {
            // Several table rows can share one horizontal resolution. The loop moves through them
            // until the item accepts one; id 0 means none is left, and the plain dpi value is then
            // used, to be tested below.
            WORD id = MdlResolutionIdFromXDpi(WORD(dpi));
            while (id && SimpleRejects(QDV_qdmDstResolutionBoth, id, ctx)) id = MdlNextResolutionIdWithXDpi(WORD(dpi), id);
            v = id ? LONG(id) : dpi;
        }
    }
    if (StgFindItem(ctx, itemId) && SimpleRejects(itemId, v, ctx)) {
        v = AskResolution(t, itemId, v, ctx);
        if (itemId == QDV_qdmDstResolutionBoth) {
            // The answer is a table id here, so it has to be turned back into dpi before it can be
            // stored as the quality; an id without a row changes nothing.
            if (const ResolutionEntry* row = MdlFindResolution(WORD(v))) Put(ctx, QDV_dmPrintQuality, row->xDpi);
        } else {
            Put(ctx, QDV_dmPrintQuality, uint64_t(v));
        }
    }

    // A user quality list may set another resolution.
    DWORD flags = ctx->state ? ctx->state->refreshFlags : 0;
    LONG macro = LONG(Get(ctx, QDV_qdmUserPrintMacro));
    if (Get(ctx, QDV_qdmUseUserMacro) == 1 && (flags & kRefreshQualityList) && (flags & kRefreshQualityList2) &&
        ((macro >= 32 && macro <= 39) || macro == 160)) {
        LONG kept = t->dmPrintQuality;
        // The list is applied only to learn which resolution it would set. The result must be read
        // before the history is popped, since the pop takes the trial changes back.
        StgPushHistory(ctx);
        // The macro number becomes a list index by subtracting 32: 32 gives 0, 39 gives 7 and 160
        // gives 128.
        PrsApplyQualityListByIndex(ctx, macro - 32);
        LONG listed = LONG(Get(ctx, QDV_qdmDstResolutionW));
        StgPopHistory(ctx, 1);
        if (listed != kept) Put(ctx, QDV_dmPrintQuality, uint64_t(listed));
    }
    if (!(flags & kRefreshNoQuality)) {
        // A nonzero fallback replaces whatever the steps above arrived at, so this has to stay the
        // last change of the value.
        if (int fallback = CndGetResolutionFallbackExact(ctx, 0)) Put(ctx, QDV_dmPrintQuality, uint64_t(fallback));
    }
    t->dmFields |= DM_PRINTQUALITY;
}

// ---- Fields to items and back ----

void DmPublicFieldsToItems(void* target, const void* source, SettingsContext* ctx) {
    if (!target || !source || !ctx) return;
    DEVMODEW* t = Public(target);
    const CallerFields caller(source);
    const DEVMODEW& s = caller.dm;
    // Only fields that the caller named and that are still marked in the target go into the items,
    // so this must run after the merge. The values come from the target, where they have already
    // been judged.
    DWORD both = s.dmFields & t->dmFields;

    if (both & DM_DUPLEX) DuplexToItems(t, ctx);
    if (both & DM_MEDIATYPE) Put(ctx, QDV_qdmMediaType, t->dmMediaType);
    PrsReapplySelectedStamp(ctx);
    PrsApplyUserQualityList(ctx);
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    StgNotifyCode13(ctx);
    StgBroadcastCommand(ctx, DM_COMMAND_FIELDS_TO_ITEMS);
    // Looks at the caller's dimensions and not the target's, which the merge may have clamped or
    // turned. It must run before the output paper items are set below, as it may change the output
    // paper they are derived from.
    PickAutoOutputPaper(s, both, ctx);
    DWORD flags = ctx->state ? ctx->state->refreshFlags : 0;
    if (!(flags & kRefreshNoQuality)) DmApplyPrintQuality(t, ctx);

    // When the caller changed only the orientation, the first call finds no paper mark. The
    // target's own marks are then used, so that the paper items are still worked out again for the
    // new orientation.
    if (!SourcePaperByFields(t, both, ctx) && (both & DM_ORIENTATION)) SourcePaperByFields(t, t->dmFields, ctx);
    DmSetOutPaperFromId(DWORD(Get(ctx, QDV_qdmOutPaperSize)), QDV_qdmOutPaperSize, ctx, t);
    PutStateBytesFromItems(ctx);
    if (OtherTextEmpty(ctx)) StgSetDefaultOptionText(ctx);
    Put(ctx, QDV_wdmUIStart, 0);
    // Comes last, so that it validates the items as all the steps above have left them.
    DmValidateItems(t, ctx, DM_MODE_VALIDATE);
}

void DmRefreshItemsFromDevmode(void* devmode, SettingsContext* ctx, int mode) {
    if (!ctx) return;
    // The resolution items come first, because the paper items are computed in dots at item 14.
    DmApplyResolutionItems(devmode, ctx);
    if (devmode) DmSetSourcePaperFromId(DWORD(WORD(Public(devmode)->dmPaperSize)), QDV_dmPaperSize, ctx, devmode);
    // Follows the source paper, because an output paper of 1024 takes its values from it.
    DmSetOutPaperFromId(DWORD(Get(ctx, QDV_qdmOutPaperSize)), QDV_qdmOutPaperSize, ctx, devmode);
    PutStateBytesFromItems(ctx);
    if (mode == 1 || mode == 3 || mode == 4) StgSetDefaultOptionText(ctx);
    Put(ctx, QDV_wdmUIStart, 0);
    StgBroadcastEvent(ctx, EXT_EVENT_ITEMS_FROM_DEVMODE, nullptr);
    Put(ctx, QDV_qdmExtOutputEMFSpool, 1);
}

void DmSyncDevmodeAndItems(void* devmode, SettingsContext* ctx, int mode) {
    DmRefreshItemsFromDevmode(devmode, ctx, mode);
    // The duplex and media items are written back only after the refresh, so dmDuplex and
    // dmMediaType reflect the items as the refresh and its event have left them.
    DmSetDuplexFromItems(devmode, ctx);
    DmSetMediaTypeFromItem(devmode, ctx);
}

// ---- Private state bytes ----

void DmSetPreviewInstalled(SettingsContext* ctx) { DmPutPreviewInstalled(ctx, 1); }
void DmClearPreviewInstalled(SettingsContext* ctx) { DmPutPreviewInstalled(ctx, 0); }
// The initial flag is the user-default-mode value of the DEVMODE; DmSetInitialFlagOff writes 0 to
// the same place.
void DmSetInitialFlagOn(SettingsContext* ctx) { DmPutUserDefaultMode(ctx, 1); }
void DmSetOsKindWin95(SettingsContext* ctx) { DmPutOsKind(ctx, 0); }
void DmSetOsKindNt4(SettingsContext* ctx) { DmPutOsKind(ctx, 1); }
void DmSetOsKindNt5(SettingsContext* ctx) { DmPutOsKind(ctx, 2); }
void DmSetOsKindWin98(SettingsContext* ctx) { DmPutOsKind(ctx, 3); }
void DmSetFlag1221On(SettingsContext* ctx) { DmPutFlag1221(ctx, 1); }
void DmSetFlag1222Off(SettingsContext* ctx) { DmPutFlag1222(ctx, 0); }
void DmSetBidiActive(SettingsContext* ctx) { DmPutBidiActive(ctx, 1); }
void DmClearBidiActive(SettingsContext* ctx) { DmPutBidiActive(ctx, 0); }
// Flag 1224 shares its storage with the no-permission value: this setter, DmSetFlag1224 and
// DmGetFlag1224 all use it.
void DmClearFlag1224(SettingsContext* ctx) { DmPutNoPermission(ctx, 0); }
void DmSetUiModeChange(SettingsContext* ctx) { DmPutUiModeChange(ctx, 1); }
void DmClearUiModeChange(SettingsContext* ctx) { DmPutUiModeChange(ctx, 0); }
void DmSetBidiEnabled(SettingsContext* ctx) { DmPutBidiEnabled(ctx, 1); }
void DmClearBidiEnabled(SettingsContext* ctx) { DmPutBidiEnabled(ctx, 0); }
void DmSetServedPrinter(SettingsContext* ctx) { DmPutServedPrinter(ctx, 1); }
void DmClearServedPrinter(SettingsContext* ctx) { DmPutServedPrinter(ctx, 0); }
void DmSetLogCodeUse(SettingsContext* ctx) { DmPutLogCodeUse(ctx, 1); }
void DmClearLogCodeUse(SettingsContext* ctx) { DmPutLogCodeUse(ctx, 0); }
void DmClearDllUserCode(SettingsContext* ctx) { DmPutDllUserCode(ctx, 0); }
void DmSetJobBinderInstalled(SettingsContext* ctx) { DmPutJobBinderInstalled(ctx, 1); }
void DmClearJobBinderInstalled(SettingsContext* ctx) { DmPutJobBinderInstalled(ctx, 0); }
void DmClearFlag1231(SettingsContext* ctx) { DmPutFlag1231(ctx, 0); }
void DmClearDllUserCode2(SettingsContext* ctx) { DmPutDllUserCode2(ctx, 0); }
void DmSetInitialFlagOff(SettingsContext* ctx) { DmPutUserDefaultMode(ctx, 0); }
void DmClearFlag1221(SettingsContext* ctx) { DmPutFlag1221(ctx, 0); }
void DmSetFlag1222On(SettingsContext* ctx) { DmPutFlag1222(ctx, 1); }
void DmSetFlag1224(SettingsContext* ctx) { DmPutNoPermission(ctx, 1); }
void DmSetDllUserCode(SettingsContext* ctx) { DmPutDllUserCode(ctx, 1); }
void DmSetFlag1231(SettingsContext* ctx) { DmPutFlag1231(ctx, 1); }
void DmSetDllUserCode2(SettingsContext* ctx) { DmPutDllUserCode2(ctx, 1); }
// These getters read the context's DEVMODE directly and do not go through the items, so a change
// made only to an item does not show here until it is written back.
LONG DmGetFlag1222(SettingsContext* ctx) { return DmReadFlag1222(DmGetContextDevmode(ctx)); }
LONG DmGetBidiActive(SettingsContext* ctx) { return DmReadBidiActive(DmGetContextDevmode(ctx)); }
LONG DmGetFlag1224(SettingsContext* ctx) { return DmReadNoPermission(DmGetContextDevmode(ctx)); }
LONG DmGetUiModeChange(SettingsContext* ctx) { return DmReadUiModeChange(DmGetContextDevmode(ctx)); }
LONG DmGetDllUserCode(SettingsContext* ctx) { return DmReadDllUserCode(DmGetContextDevmode(ctx)); }
