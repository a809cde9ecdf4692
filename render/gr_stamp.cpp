// Printed stamps: the stamp entry is read once a document starts, from the
// printer's settings INI where the printing preferences keep the user's stamp
// list, and drawn at each page's end over what the application drew, as device
// text by font name.
#include "render/gr_stamp.h"

#include <algorithm>
#include <cstring>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/settings/settings.h"
#include "common/system/system.h"
#include "data/item_ids.h"
#include "platform/win32_gdi.h"
#include "render/gr_draw.h"
#include "render/gr_pdev.h"
#include "render/gr_text.h"

namespace {

constexpr uint64_t kTextStamp = 1;
// A stamp entry of no size of its own prints at this size; one of no density
// at full density (the model gives these items no default).
constexpr uint32_t kDefaultPoints = 72;
constexpr uint32_t kFullDensity = 100;
constexpr uint32_t kMaxPoints = 999;
// Font ids of the page's font-select cache come from the engine's fonts; the
// stamp's select is written every time and leaves the cache unknown.
constexpr uint8_t kByName = 2;

uint32_t Code(SettingsContext* ctx, WORD id) { return uint32_t(StgGetValueCode(ctx, id, nullptr)); }
uint32_t Stored(SettingsContext* ctx, WORD id) { return uint32_t(StgGetItemValue(ctx, id, nullptr)); }

void ReadText(SettingsContext* ctx, WORD id, WCHAR* out, size_t cch) {
    out[0] = 0;
    ItemDescriptor* item = StgFindItem(ctx, id);
    WCHAR buffer[260] = {};
    if (!item || STG_TYPE_LENGTH(item->typeWord) >= 260 || !StgReadItemText(ctx, item, buffer)) return;
    size_t n = 0;
    while (n + 1 < cch && buffer[n]) {
        out[n] = buffer[n];
        ++n;
    }
    out[n] = 0;
}

// The entry's section holds its kind: an entry without one was never saved whole.
bool EntryExists(SettingsContext* ctx, int n) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !ini[0]) return false;
    WCHAR section[64];
    PrsFormatStampSection(section, DWORD(n), ctx);
    WCHAR kind[16] = {};
    return CmnIniGetString(section, u"qdmWmKind", u"", kind, 16, ini) > 0;
}

void ReadEntry(SettingsContext* ctx, GrStamp* out) {
    ReadText(ctx, QDV_wdmWmChar, out->text, kGrStampTextCch);
    ReadText(ctx, QDV_wdmWmFontName, out->face, kGrStampFaceCch);
    out->points = Code(ctx, QDV_wdmWmFontPoint);
    out->angle = Code(ctx, QDV_wdmWmAngle) % 360;
    out->density = Code(ctx, QDV_wdmWmDensity);
    out->pageLimit = Code(ctx, QDV_wdmWmPage);
    out->firstPage = Code(ctx, QDV_wdmWmStartPage);
    out->lastPage = Code(ctx, QDV_wdmWmEndPage);
    out->colour = Stored(ctx, QDV_wdmWmColor);
    out->style = Stored(ctx, QDV_wdmWmFontStyle);
    out->effect = Stored(ctx, QDV_wdmWmEffect);
    out->tiled = Stored(ctx, QDV_wdmWmPosiTile);
    out->position = Stored(ctx, QDV_wdmWmPosi);
    if (out->points == 0 || out->points > kMaxPoints) out->points = kDefaultPoints;
    if (out->density == 0 || out->density > kFullDensity) out->density = kFullDensity;
    if (!out->face[0]) PrsGetDefaultFontName(ctx, out->face, int(kGrStampFaceCch));
}

// The text measured in the stamp's font: the advance of each character, the
// ascent and the height. False when the font cannot be made or measured.
struct Measure {
    int16_t advance[kGrStampTextCch];
    LONG width, ascent, height, averageWidth;
    BYTE pitchAndFamily, charset;
    WCHAR defaultChar;
};

LOGFONTW FontOf(const GrStamp& stamp, LONG em) {
    LOGFONTW lf{};
    lf.lfHeight = -em;
    lf.lfWeight = (stamp.style == 1 || stamp.style == 3) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (stamp.style == 2 || stamp.style == 3) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, stamp.face, sizeof(WCHAR) * std::min<size_t>(LF_FACESIZE - 1, kGrStampFaceCch - 1));
    return lf;
}

bool MeasureText(const GrStamp& stamp, LONG em, size_t count, Measure* m) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    const LOGFONTW lf = FontOf(stamp, em);
    HFONT font = CreateFontIndirectW(&lf);
    bool ok = false;
    if (font) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        ok = GetTextMetricsW(dc, &tm) != 0;
        m->width = 0;
        for (size_t i = 0; ok && i < count; ++i) {
            SIZE size{};
            ok = GetTextExtentPoint32W(dc, stamp.text + i, 1, &size) != 0 && size.cx >= 0 && size.cx < 0x8000;
            m->advance[i] = ok ? int16_t(size.cx) : 0;
            m->width += m->advance[i];
        }
        m->ascent = tm.tmAscent;
        m->height = tm.tmHeight;
        m->averageWidth = tm.tmAveCharWidth;
        m->pitchAndFamily = tm.tmPitchAndFamily;
        m->charset = tm.tmCharSet;
        m->defaultChar = tm.tmDefaultChar;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return ok && m->width > 0 && m->height > 0;
}

// A point of the unrotated text (x along the baseline, y down from the text's
// top) on the page, turned counter-clockwise by the angle.
struct Turn {
    int32_t sin, cos;  // 16384 x
    POINTL operator()(LONG x, LONG y) const {
        return POINTL{LONG((int64_t(x) * cos + int64_t(y) * sin) >> 14),
                      LONG((int64_t(y) * cos - int64_t(x) * sin) >> 14)};
    }
};

bool SetStampState(Pdev* pdev, uint32_t colour) {
    DrawColourState colours{};
    colours.foregroundMix = R2_COPYPEN;
    colours.backgroundMode = kGrTransparent;
    colours.firstColour = colour;
    colours.secondColour = 0xFFFFFF;
    colours.drawingKind = kGrDrawText;
    return GrSetClip(pdev, nullptr) != kGrClipFailed && GrSetDrawColours(pdev, &colours) &&
           GrSetBackgroundMode(pdev, kGrTransparent) && GrSetRop(pdev, GrMixToRop3(R2_COPYPEN));
}

bool SelectStampFont(Pdev* pdev, const GrStamp& stamp, LONG em, const Measure& m) {
    FontSelectState s{};
    s.kind = kByName;
    s.textKind = 2;
    s.charset = m.charset;
    s.pitchAndFamily = m.pitchAndFamily;
    s.weight = (stamp.style == 1 || stamp.style == 3) ? FW_BOLD : FW_NORMAL;
    s.italicSim = (stamp.style == 2 || stamp.style == 3) ? 1 : 0;
    s.escapement = uint16_t(stamp.angle);
    s.emHeight = s.emWidth = uint16_t(em);
    s.averageWidth = uint16_t(std::clamp<LONG>(m.averageWidth, 0, 0xFFFF));
    s.defaultChar = m.defaultChar;
    uint32_t bytes = 0;
    for (uint32_t n = 0; n < kGrStampFaceCch && stamp.face[n]; ++n) bytes += 2;
    const uint32_t written =
        GrUnicodeToCodePage(s.faceName, sizeof s.faceName - 1, stamp.face, bytes, kGrToDeviceText);
    s.faceName[written] = 0;
    std::memcpy(s.familyName, s.faceName, sizeof s.familyName);
    GrForgetFont(pdev);
    return GrRecFontSelect(&pdev->stream, &s) != nullptr;
}

// The characters at the box's place: one cell a character, each cell's corner
// the ascent above its pen on the turned baseline.
bool WriteCells(Pdev* pdev, const GrStamp& stamp, size_t count, LONG em, const Measure& m, const Turn& turn,
                POINTL origin) {
    LONG along = 0;
    for (size_t i = 0; i < count; ++i) {
        const POINTL corner = turn(along, 0);
        RECTL box{origin.x + corner.x, origin.y + corner.y, 0, 0};
        box.right = box.left + em;
        box.bottom = box.top + em;
        if (stamp.text[i] > u' ' && !GrRecCharCell(&pdev->stream, &box, box.left, box.top, stamp.text[i]))
            return false;
        along += m.advance[i];
    }
    return true;
}

}  // namespace

int GrLoadStamp(SettingsContext* ctx, GrStamp* out) {
    if (!ctx || !out) return 0;
    std::memset(out, 0, sizeof *out);
    if (StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) == 0) return 0;
    const uint64_t n = StgGetItemValue(ctx, QDV_qdmWmID, nullptr);
    const int count = PrsGetStampCount(ctx);
    if (count <= 0 || n >= uint64_t(count) || !EntryExists(ctx, int(n))) return 0;
    // The entry is read into the settings and the settings put back: the job
    // prints with the settings it came with.
    StgPushHistory(ctx);
    PrsApplyStamp(ctx, int(n));
    const bool text = StgGetItemValue(ctx, QDV_qdmWmKind, nullptr) == kTextStamp;
    if (text) ReadEntry(ctx, out);
    StgPopHistory(ctx, 1);
    bool printable = false;
    for (const WCHAR* c = out->text; *c && !printable; ++c) printable = *c > u' ';
    return text && printable ? 1 : 0;
}

int GrStampOnPage(const GrStamp& stamp, int32_t page) {
    if (stamp.pageLimit == 0) return 1;
    const int32_t first = std::max<int32_t>(1, int32_t(stamp.firstPage));
    const int32_t last = std::max<int32_t>(first, int32_t(stamp.lastPage));
    return page >= first && page <= last ? 1 : 0;
}

uint32_t GrStampColour(const GrStamp& stamp) {
    const int density = int(std::min<uint32_t>(stamp.density, kFullDensity));
    return PrsStampColour(int(stamp.colour), MulDiv(255, int(kFullDensity) - density, int(kFullDensity)));
}

POINTL GrStampPlace(uint32_t position, LONG pageWidth, LONG pageHeight, LONG boxWidth, LONG boxHeight) {
    const LONG centreX = pageWidth / 2 - boxWidth / 2, right = pageWidth - boxWidth;
    const LONG bottom = pageHeight - boxHeight;
    switch (position) {
    case kGrStampCentre: return {centreX, pageHeight / 2 - boxHeight / 2};
    case kGrStampTopCentre: return {centreX, 0};
    case kGrStampTopRight: return {right, 0};
    case kGrStampBottomLeft: return {0, bottom};
    case kGrStampBottomCentre: return {centreX, bottom};
    case kGrStampBottomRight: return {right, bottom};
    default: return {0, 0};
    }
}

int GrDrawStamp(Pdev* pdev, const GrStamp& stamp) {
    if (!pdev || !stamp.text[0]) return 1;
    const LONG em = LONG(int64_t(stamp.points) * std::max<uint16_t>(pdev->resolution, 1) / 72);
    if (em <= 0 || em > 0xFFFF) return 1;
    const size_t count = std::min<size_t>(kGrStampTextCch - 1, size_t(lstrlenW(stamp.text)));
    Measure m{};
    if (!MeasureText(stamp, em, count, &m)) return 1;

    // The text's box turned by the angle and the smallest box around it.
    const Turn turn{GrSin16384(stamp.angle), GrCos16384(stamp.angle)};
    const POINTL corners[4] = {turn(0, 0), turn(m.width, 0), turn(m.width, m.height), turn(0, m.height)};
    LONG minX = corners[0].x, minY = corners[0].y, maxX = minX, maxY = minY;
    for (const POINTL& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const LONG boxWidth = maxX - minX, boxHeight = maxY - minY;
    const LONG pageWidth = pdev->printableWidthPx, pageHeight = pdev->printableLengthPx;
    if (boxWidth <= 0 || boxHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return 1;

    if (!SetStampState(pdev, GrStampColour(stamp)) || !SelectStampFont(pdev, stamp, em, m)) return 0;
    auto at = [&](POINTL box) {
        return WriteCells(pdev, stamp, count, em, m, turn, POINTL{box.x - minX, box.y - minY});
    };
    bool ok = true;
    if (stamp.tiled == 1) {
        for (LONG y = 0; ok && y < pageHeight; y += boxHeight + 1)
            for (LONG x = 0; ok && x < pageWidth; x += boxWidth + 1) ok = at(POINTL{x, y});
    } else {
        ok = at(GrStampPlace(stamp.position, pageWidth, pageHeight, boxWidth, boxHeight));
    }
    // The page's next drawing call writes its own font select.
    GrForgetFont(pdev);
    return ok ? 1 : 0;
}
