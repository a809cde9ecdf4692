// The stamp and copy-guard painters. Both draw into a memory DC of the paper's size,
// compatible with the preview's composition DC, and copy the result into the
// composition at the paper's place; the preview control then shows the composition.
#include "ui/dialogs/dlg_stamp_preview.h"

#include <cmath>
#include <cstdint>

#include "common/modeldata/modeldata.h"
#include "common/persist/prs_user_lists.h"
#include "data/dialog_ids.h"
#include "ui/engine/ui_bitmap_file.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_preview.h"

namespace {

constexpr WORD kStampRecord = 8;
constexpr int kTextCch = 1025;

// Roles of the stamp record's fourteen items.
enum StampRole {
    // Each role is an index into the control's keys array, so the order here must follow that
    // array. A key of 0 reads as value 0 or empty text through Code, Stored and ReadText.
    kRoleText = 0,
    kRoleFace,
    kRoleStyle,
    kRoleEffect,
    kRoleColour,
    kRoleDensity,
    kRoleAngle,
    kRolePoints,
    kRolePicture,
    kRoleScale,
    kRolePosition,
    kRoleTiling,
    kRoleOpaque,
};

// Items of the paper and of the switches.
constexpr WORD kStampSwitch = 60;
constexpr WORD kStampKind = 117;
constexpr WORD kPaperLength = 47;
constexpr WORD kPaperWidth = 48;
constexpr WORD kResolution = 38;

// Items of the copy guard.
constexpr WORD kGuardSwitch = 79;
constexpr WORD kGuardColour = 512;
constexpr WORD kGuardDensity = 513;
constexpr WORD kGuardCopyGuard = 515;
constexpr WORD kGuardOutline = 517;
constexpr WORD kGuardRepeat = 519;
constexpr WORD kGuardReverse = 520;
constexpr WORD kGuardPosition = 523;
constexpr WORD kGuardText = 524;
constexpr WORD kGuardFace = 525;
constexpr WORD kGuardStyle = 526;
constexpr WORD kGuardPoints = 527;
constexpr WORD kGuardAngle = 528;
constexpr WORD kGuardLinePitch = 529;

constexpr int kEffectFrame = 1;
constexpr int kEffectCircle = 2;
constexpr int kEffectOutline = 3;
constexpr int kKindText = 1;
constexpr int kKindPicture = 2;

// Raster operations for PatBlt: the brush combined with the destination by OR and by AND.
// BlendThroughBrush colours black or white text with them.
constexpr DWORD kPatternOrDest = 0xFA0089;
constexpr DWORD kPatternAndDest = 0xA000C9;

// The two tables of whole degrees, made once.
struct TrigTables {
    // Sine and cosine times 100, rounded to whole numbers: 30 degrees has sine 50, 45 degrees has
    // cosine 71. Turn divides by 100 again.
    int16_t sine[360];
    int16_t cosine[360];
    TrigTables() {
        for (int a = 0; a < 360; ++a) {
            const double r = a * M_PI / 180.0;
            sine[a] = int16_t(std::lround(100.0 * std::sin(r)));
            cosine[a] = int16_t(std::lround(100.0 * std::cos(r)));
        }
    }
};
const TrigTables& Trig() {
    static const TrigTables tables;
    return tables;
}

// The second remainder brings negative angles into 0-359, the range of the tables: -90 gives -90 +
// 360 = 270.
int WholeDegrees(int degrees) { return ((degrees % 360) + 360) % 360; }

// The rotation's table angle for an escapement: the turn is clockwise in the table's
// terms because the screen's y axis points down.
int TableAngle(int escapement) { return WholeDegrees(360 - WholeDegrees(escapement / 10)); }

// Turns a point about (0, 0) by a table angle, with 64-bit products so that large coordinates do
// not overflow. With escapement 900 the table angle is 270, cosine 0 and sine -100, so (40, 0)
// becomes (0, -40): the text runs upwards.
POINT Turn(POINT p, int a) {
    const int c = DlgStampCos(a), s = DlgStampSin(a);
    return POINT{LONG((int64_t(p.x) * c - int64_t(p.y) * s) / 100), LONG((int64_t(p.x) * s + int64_t(p.y) * c) / 100)};
}

using Canvas = UiScratchDc;

// White is the neutral ground for SRCAND: where nothing is drawn on it, the later AND leaves the
// target as it was.
void FillWhite(HDC dc, int w, int h) { PatBlt(dc, 0, 0, w, h, WHITENESS); }

// Code gives an item's value code and Stored its stored value; the two can differ for the same
// item, so a caller must keep to the one its comparison or formula is made for.
uint64_t Code(SettingsContext* ctx, WORD id) { return id ? StgGetValueCode(ctx, id, nullptr) : 0; }
uint64_t Stored(SettingsContext* ctx, WORD id) { return id ? StgGetItemValue(ctx, id, nullptr) : 0; }

void ReadText(SettingsContext* ctx, WORD id, WCHAR (&text)[kTextCch]) {
    text[0] = 0;
    if (ItemDescriptor* item = id ? StgFindItem(ctx, id) : nullptr) {
        // The low word of the type is the text's length; a text that would not fit the buffer is
        // left empty, not cut.
        if ((item->typeWord & 0xFFFF) >= kTextCch) return;
        StgReadItemText(ctx, item, text);
    }
    text[kTextCch - 1] = 0;
}

// The paper's short side in dots and the resolution.
struct Paper {
    int side;
    int dpi;
};
// Values that are negative or too large for an int become 0. With a side of 0, DlgStampFontHeight
// and PictureSide both return 0, so nothing is drawn.
Paper PaperOf(SettingsContext* ctx) {
    const int64_t a = int64_t(Code(ctx, kPaperWidth)), b = int64_t(Code(ctx, kPaperLength));
    int64_t side = a < b ? a : b;
    if (side < 0 || side > INT32_MAX) side = 0;
    int64_t dpi = int64_t(Stored(ctx, kResolution));
    if (dpi < 0 || dpi > INT32_MAX) dpi = 0;
    return Paper{int(side), int(dpi)};
}

// What a text is drawn with: the font, the colour and where it is drawn.
struct TextLook {
    WCHAR face[LF_FACESIZE];
    // Style 1 is bold, 2 italic and 3 both; the escapement below is in tenths of a degree, as GDI
    // takes it.
    int style;
    int points;
    int escapement;
    COLORREF colour;
};

// The font of step 6: the dialog's font with the face, height, escapement and style.
LOGFONTW MakeFont(const ControlRecord* control, const TextLook& look, int height) {
    // The parent window's font supplies the fields not set here. Without a parent or a font the
    // structure stays zero apart from the normal weight.
    LOGFONTW lf{};
    lf.lfWeight = FW_NORMAL;
    if (HWND window = UiControlWindow(control)) {
        HWND parent = GetParent(window);
        HFONT font = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
        if (font) GetObjectW(font, sizeof lf, &lf);
    }
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = 0;
    lstrcpynW(lf.lfFaceName, look.face, LF_FACESIZE);
    // A positive height asks GDI for the cell height, not the character height, so the sign must
    // be kept.
    lf.lfHeight = height;
    lf.lfEscapement = look.escapement;
    if (look.style == 1 || look.style == 3) lf.lfWeight = FW_BOLD;
    if (look.style == 2 || look.style == 3) lf.lfItalic = 1;
    return lf;
}

// The text's box of step 7: its extent, widened to the characters' ABC widths.
SIZE MeasureText(HDC dc, LPCWSTR text, int length) {
    SIZE size{};
    // GDI measures as if the text were horizontal, whatever the font's escapement; the callers
    // turn the box afterwards.
    if (length <= 0 || !GetTextExtentPoint32W(dc, text, length, &size)) return SIZE{0, 0};
    if (size.cx <= 0 || size.cy <= 0) return size;
    int64_t sum = 0;
    for (int i = 0; i < length; ++i) {
        ABC abc{};
        // The call fails for fonts that are not TrueType; such characters add nothing and the
        // plain extent stands.
        if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) continue;
        sum += int64_t(abc.abcA) + abc.abcB + abc.abcC;
        // A negative A width of the first character or C width of the last is ink outside the
        // advance, so it is added back. Widths (-3, 20, 1) and (1, 18, -4) sum to 33, and with 3
        // and 4 added the box is 40 wide.
        if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
        if (i == length - 1 && length >= 2 && abc.abcC < 0) sum -= abc.abcC;
    }
    // The sum can only widen the box, never narrow it.
    if (sum > size.cx && sum <= INT32_MAX) size.cx = LONG(sum);
    return size;
}

// The DC set up for text (step 6), put back as it was when the text is done.
struct TextPen {
    HDC dc;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    HPEN pen = nullptr;
    HGDIOBJ oldPen = nullptr;
    COLORREF oldColour;
    int oldMode;
    TextPen(HDC target, const LOGFONTW& lf, COLORREF colour) : dc(target) {
        oldColour = SetTextColor(dc, colour);
        // Transparent mode also matters for outlines: in opaque mode the path would take in the
        // characters' background boxes.
        oldMode = SetBkMode(dc, TRANSPARENT);
        // The pen draws the frame, the circle and the stroked outlines, so these have the same
        // colour as the text.
        pen = CreatePen(PS_SOLID, 1, colour);
        if (pen) oldPen = SelectObject(dc, pen);
        font = CreateFontIndirectW(&lf);
        if (font) oldFont = SelectObject(dc, font);
    }
    // Changes the font in the middle of a drawing. The new font is selected before the old one is
    // deleted, because a font must not be deleted while a DC holds it; if none can be made, the
    // present one stays.
    void Use(const LOGFONTW& lf) {
        HFONT other = CreateFontIndirectW(&lf);
        if (!other) return;
        SelectObject(dc, other);
        if (font) DeleteObject(font);
        font = other;
    }
    ~TextPen() {
        // The old objects go back into the DC first, since GDI objects must be deselected before
        // they are deleted.
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        if (oldPen) SelectObject(dc, oldPen);
        if (pen) DeleteObject(pen);
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColour);
    }
    TextPen(const TextPen&) = delete;
    TextPen& operator=(const TextPen&) = delete;
};

// The blend of step 8: the black text of the second DC becomes the colour in the
// drawing DC.
void BlendThroughBrush(HDC draw, HDC second, int w, int h, COLORREF colour, bool opaque) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    HGDIOBJ old = SelectObject(second, brush);
    // Black OR brush gives the colour and white stays white, so the AND changes the drawing only
    // under the text. This gives the true colour only on a white ground.
    if (!opaque) {
        PatBlt(second, 0, 0, w, h, kPatternOrDest);
        BitBlt(draw, 0, 0, w, h, second, 0, 0, SRCAND);
    } else {
        // For a ground with a picture on it: the AND cuts the text out in black, the inversion and
        // the brush make coloured text on black, and the OR fills the cut. The order matters, as
        // the mask is used up by the inversion.
        BitBlt(draw, 0, 0, w, h, second, 0, 0, SRCAND);
        PatBlt(second, 0, 0, w, h, DSTINVERT);
        PatBlt(second, 0, 0, w, h, kPatternAndDest);
        BitBlt(draw, 0, 0, w, h, second, 0, 0, SRCPAINT);
    }
    SelectObject(second, old);
    DeleteObject(brush);
}

// The box of a text turned by its escapement: the corners, the origin and the size.
struct TurnedBox {
    // Points 0-3 are the corners in order round the box; point 4 is where TextOutW starts the
    // text.
    POINT points[5];
    SIZE size;
};
TurnedBox TurnTextBox(SIZE text, POINT origin, int escapement) {
    TurnedBox box{{{0, 0}, {0, text.cy}, {text.cx, text.cy}, {text.cx, 0}, origin}, {}};
    DlgTurnStampBox(box.points, escapement, &box.size);
    return box;
}

// The text and its frame or circle drawn with the box's corner at (x, y).
void DrawStampText(HDC dc, int x, int y, const TurnedBox& box, int effect, LPCWSTR text, int length) {
    // GDI turns the text about its start point, so that point must already be the turned one.
    TextOutW(dc, x + box.points[4].x, y + box.points[4].y, text, length);
    if (effect == kEffectFrame) {
        POINT frame[5];
        for (int i = 0; i < 4; ++i) frame[i] = POINT{box.points[i].x + x, box.points[i].y + y};
        frame[4] = frame[0];
        Polyline(dc, frame, 5);
    } else if (effect == kEffectCircle) {
        // The box is a square here, so its width is the diameter. An arc whose start and end are
        // the same point is a full circle, and unlike Ellipse it does not fill the inside over the
        // text.
        const int d = box.size.cx;
        Arc(dc, x, y, x + d, y + d, x + d, y + d / 2, x + d, y + d / 2);
    }
}

// Where the painter stands: the composition, the drawing box and its place.
struct Stage {
    HDC compose;
    int w;
    int h;
    POINT at;
};
// Checks all that both painters need and finds the drawing's place. The drawing is 2 pixels
// smaller than the box each way; false when no composition DC exists or nothing is left of the
// box.
bool MakeStage(SettingsContext* ctx, int boxWidth, int boxHeight, const RECT* rect, BOOL copyGuard, Stage* stage) {
    if (!ctx || !ctx->state || !rect || !ctx->state->previewDc) return false;
    stage->compose = ctx->state->previewDc;
    stage->w = boxWidth - 2;
    stage->h = boxHeight - 2;
    if (stage->w <= 0 || stage->h <= 0) return false;
    stage->at = DlgStampDrawingOrigin(*rect, stage->w, stage->h, copyGuard);
    return true;
}

// ---- The text stamp ----

void PaintTextStamp(SettingsContext* ctx, ControlRecord* control, const KindDataStampPreview& roles, HDC draw,
                    const Stage& stage, const Paper& paper, bool opaque) {
    const WORD* id = roles.keys;
    const int channel = DlgStampChannel(int(Code(ctx, id[kRoleDensity])));
    TextLook look{};
    WCHAR face[kTextCch];
    ReadText(ctx, id[kRoleFace], face);
    lstrcpynW(look.face, face, LF_FACESIZE);
    look.style = int(Stored(ctx, id[kRoleStyle]));
    look.points = int(Code(ctx, id[kRolePoints]));
    // Whole degrees to tenths: 45 becomes 450, and 360 becomes 0.
    look.escapement = int(Code(ctx, id[kRoleAngle]) % 360) * 10;
    look.colour = DlgStampColour(int(Stored(ctx, id[kRoleColour])), channel);
    const int height = DlgStampFontHeight(look.points, paper.side, paper.dpi, look.escapement);
    if (height <= 0) return;

    // On a palette display the text goes in black on a white DC and is blended in.
    const bool palette = GetNearestColor(draw, look.colour) != look.colour;
    // Made in either case but needed only on a palette display, so its failure ends the painting
    // only there.
    Canvas second(draw, stage.w, stage.h);
    if (palette && !second.Ready()) return;
    HDC dc = palette ? second.dc : draw;
    if (palette) FillWhite(dc, stage.w, stage.h);
    const int effect = int(Stored(ctx, id[kRoleEffect]));
    {
        TextPen pen(dc, MakeFont(control, look, height), palette ? RGB(0, 0, 0) : look.colour);
        // From here text, frame and circle are recorded, not drawn; StrokePath then draws their
        // outlines with the pen. The font and pen must be in the DC before that.
        if (effect == kEffectOutline) BeginPath(dc);
        WCHAR text[kTextCch];
        ReadText(ctx, id[kRoleText], text);
        const int length = lstrlenW(text);
        SIZE size = MeasureText(dc, text, length);
        if (size.cx > 0 && size.cy > 0) {
            // A margin of 1 pixel left and right and 5 above and below; the text starts at (1, 5)
            // inside it to match.
            size.cx += 2;
            size.cy += 10;
            TurnedBox box{};
            if (effect == kEffectCircle) {
                // A square about the text, turned about its centre.
                const int d = (size.cx > size.cy ? size.cx : size.cy) + 12;
                // A text box of 42 x 30 gives d = 54 and its corner at (27 - 21, 27 - 15) = (6,
                // 12), so the text starts at (7, 17).
                const int x0 = d / 2 - size.cx / 2, y0 = d / 2 - size.cy / 2;
                const POINT corners[5] = {
                    {x0, y0}, {x0, y0 + size.cy}, {x0 + size.cx, y0 + size.cy}, {x0 + size.cx, y0}, {x0 + 1, y0 + 5}};
                for (int i = 0; i < 5; ++i) {
                    // The turn is about (0, 0), so the centre is taken off and added again. With d
                    // = 54 and escapement 900, (7, 17) becomes (-20, -10), then (-10, 20), then
                    // (17, 47).
                    const POINT p = DlgTurnStampPoint(POINT{corners[i].x - d / 2, corners[i].y - d / 2}, look.escapement);
                    box.points[i] = POINT{p.x + d / 2, p.y + d / 2};
                }
                box.size = SIZE{d, d};
            } else {
                box = TurnTextBox(size, POINT{1, 5}, look.escapement);
            }
            if (Stored(ctx, id[kRoleTiling]) == 1) {
                // The extra pixel separates the copies and keeps both steps above 0, so the loops
                // end.
                for (int y = 0; y < stage.h; y += box.size.cy + 1)
                    for (int x = 0; x < stage.w; x += box.size.cx + 1) DrawStampText(dc, x, y, box, effect, text, length);
            } else {
                const POINT at = DlgPlaceStampBox(int(Stored(ctx, id[kRolePosition])), stage.w, stage.h, box.size.cx,
                                                  box.size.cy);
                DrawStampText(dc, at.x, at.y, box, effect, text, length);
            }
        }
        if (effect == kEffectOutline) {
            EndPath(dc);
            StrokePath(dc);
        }
    }
    if (palette) BlendThroughBrush(draw, second.dc, stage.w, stage.h, look.colour, opaque);
}

// ---- The picture stamp ----

// A side of the picture in preview pixels: side x scale / 100 x (dpi / 100) x 50 / the
// paper's short side, at least 1 for a picture that has the side.
int PictureSide(int64_t side, int64_t scale, const Paper& paper) {
    // The order of the whole-number divisions matters to the result. Side 600, scale 100, 600 dpi
    // and a paper side of 4,960 give 600 x 6 x 50 / 4,960 = 36. The resolution counts in full
    // hundreds only.
    if (side <= 0 || paper.side <= 0) return 0;
    int64_t v = side * scale / 100 * (paper.dpi / 100) * 50 / paper.side;
    if (v > INT32_MAX / 4) v = INT32_MAX / 4;
    return v < 1 ? 1 : int(v);
}

void PaintPictureStamp(SettingsContext* ctx, const KindDataStampPreview& roles, HDC draw, const Stage& stage,
                       const Paper& paper) {
    const WORD* id = roles.keys;
    if (!id[kRolePicture]) return;
    int64_t scale = int64_t(Code(ctx, id[kRoleScale]));
    // A scale out of range becomes 0, which PictureSide turns into a side of 1 pixel.
    if (scale < 0 || scale > 100000) scale = 0;
    WCHAR path[kTextCch];
    ReadText(ctx, id[kRolePicture], path);
    LONG w0 = 0, h0 = 0;
    HBITMAP picture = path[0] ? UiLoadBitmapFile(path, &w0, &h0) : nullptr;
    if (!picture) return;
    const int bw = PictureSide(w0, scale, paper), bh = PictureSide(h0, scale, paper);
    HDC source = CreateCompatibleDC(draw);
    // Null when the DC or the selection failed; it then guards both the drawing and the putting
    // back.
    HGDIOBJ saved = source ? SelectObject(source, picture) : nullptr;
    if (saved && bw > 0 && bh > 0) {
        if (Stored(ctx, id[kRoleTiling]) == 1) {
            // The picture is scaled once into a tile and the tile is copied, so the scaling is not
            // repeated for each place.
            Canvas tile(draw, bw, bh);
            if (tile.Ready()) {
                StretchBlt(tile.dc, 0, 0, bw, bh, source, 0, 0, w0, h0, SRCCOPY);
                for (int y = 0; y < stage.h; y += bh)
                    for (int x = 0; x < stage.w; x += bw) BitBlt(draw, x, y, bw, bh, tile.dc, 0, 0, SRCCOPY);
            }
        } else {
            const POINT at = DlgPlaceStampBox(int(Stored(ctx, id[kRolePosition])), stage.w, stage.h, bw, bh);
            StretchBlt(draw, at.x, at.y, bw, bh, source, 0, 0, w0, h0, SRCCOPY);
        }
    }
    // The bitmap leaves the DC before it is deleted; this function owns it from the load on, also
    // when nothing was drawn.
    if (saved) SelectObject(source, saved);
    if (source) DeleteDC(source);
    DeleteObject(picture);
}

// ---- The copy guard ----

void PaintGuardText(SettingsContext* ctx, ControlRecord* control, HDC dc, const Stage& stage, const Paper& paper,
                    const TextLook& look) {
    const int height = DlgStampFontHeight(look.points, paper.side, paper.dpi, look.escapement);
    if (height <= 0) return;
    const LOGFONTW first = MakeFont(control, look, height);
    TextPen pen(dc, first, look.colour);
    const bool outline = Stored(ctx, kGuardOutline) != 0;
    if (outline) BeginPath(dc);
    WCHAR text[kTextCch];
    ReadText(ctx, kGuardText, text);
    const int length = lstrlenW(text);
    const SIZE size = MeasureText(dc, text, length);
    if (size.cx > 0 && size.cy > 0) {
        // Unlike the stamp's text, this one has no margin: the start point is the box's own
        // corner.
        const TurnedBox box = TurnTextBox(size, POINT{0, 0}, look.escapement);
        if (Stored(ctx, kGuardRepeat) == 1) {
            const bool reverse = Stored(ctx, kGuardReverse) == 1;
            LOGFONTW second = first;
            // The opposite direction, kept within 0-3599: 450 becomes 2250 and 2700 becomes 900.
            second.lfEscapement = first.lfEscapement < 1800 ? first.lfEscapement + 1800 : first.lfEscapement - 1800;
            const TurnedBox back = TurnTextBox(size, POINT{0, 0}, second.lfEscapement);
            const int gap = int(Stored(ctx, kGuardLinePitch) / 70);
            int row = 1;
            for (int y = 0; y < stage.h; ++row, y += gap + box.size.cy) {
                // Every second row is turned by half a circle and filled from the right edge to
                // the left. At angle 0 a text of 40 x 12 has its turned start at (40, 12) of the
                // box, so it begins at the row's lower edge and runs left.
                if (reverse && row % 2 == 0) {
                    pen.Use(second);
                    for (int x = stage.w; x > 0; x -= back.size.cx + 1)
                        TextOutW(dc, x - box.points[4].x, y + back.points[4].y, text, length);
                    // The next row is drawn forwards and needs the first font again.
                    pen.Use(first);
                } else {
                    for (int x = 0; x < stage.w; x += box.size.cx + 1)
                        TextOutW(dc, x + box.points[4].x, y + box.points[4].y, text, length);
                }
                // A pitch that makes the step 0 or negative would keep y below the height for
                // ever; one row is drawn and the loop ends.
                if (gap + box.size.cy <= 0) break;
            }
        } else {
            const POINT at =
                DlgPlaceStampBox(int(Stored(ctx, kGuardPosition)), stage.w, stage.h, box.size.cx, box.size.cy);
            TextOutW(dc, at.x + box.points[4].x, at.y + box.points[4].y, text, length);
        }
    }
    if (outline) {
        EndPath(dc);
        StrokePath(dc);
    }
}

}  // namespace

// ---- Geometry and colour ----

int DlgStampSin(int degrees) { return Trig().sine[WholeDegrees(degrees)]; }
int DlgStampCos(int degrees) { return Trig().cosine[WholeDegrees(degrees)]; }

// More density means a darker channel: 0 gives 255, 20 gives 204 and 100 gives 0.
int DlgStampChannel(int density) { return MulDiv(255, 100 - density, 100); }
// The same on a scale of 0 to 5: density 2 gives 255 x 3 / 5 = 153.
int DlgCopyGuardChannel(int density) { return MulDiv(255, 5 - density, 5); }

COLORREF DlgStampColour(int colourCode, int channel) { return PrsStampColour(colourCode, channel); }

int DlgStampFontHeight(int points, int paperDots, int dpi, int escapement) {
    if (paperDots <= 0 || points <= 0) return 0;
    // The short side in full inches, at least 1. 4,960 dots at 600 dpi give 8, so 72 points become
    // 50 / 8 = 6 pixels.
    int quotient = dpi > 0 ? paperDots / dpi : 1;
    if (quotient < 1) quotient = 1;
    int height = MulDiv(points, 50, 72) / quotient;
    // Small texts keep a least height of 2 pixels, or 3 when turned: 12 points on that paper give
    // 8 / 8 = 1, raised to 2 or 3.
    if (height <= 2 && escapement != 0)
        height = 3;
    else if (height <= 1)
        height = 2;
    return height;
}

// The centre is (0, 0); a caller that turns about another point must shift before and after, as
// the circle does.
POINT DlgTurnStampPoint(POINT point, int escapement) { return Turn(point, TableAngle(escapement)); }

// Point 0 is the pivot and is not turned, so it must be (0, 0). All points are then shifted until
// the smallest x and y are 0. A box of 40 x 20 with escapement 900 becomes 20 x 40, its pivot at
// (0, 40).
void DlgTurnStampBox(POINT points[5], int escapement, SIZE* box) {
    const int a = TableAngle(escapement);
    for (int i = 1; i < 5; ++i) points[i] = Turn(points[i], a);
    LONG minX = 0xFFFF, minY = 0xFFFF;
    for (int i = 0; i < 5; ++i) {
        if (points[i].x < minX) minX = points[i].x;
        if (points[i].y < minY) minY = points[i].y;
    }
    LONG maxX = 0, maxY = 0;
    for (int i = 0; i < 5; ++i) {
        points[i].x -= minX;
        points[i].y -= minY;
        if (points[i].x > maxX) maxX = points[i].x;
        if (points[i].y > maxY) maxY = points[i].y;
    }
    if (box) *box = SIZE{maxX, maxY};
}

// Position 0 is the centre, and codes not listed fall to the top left corner. A box larger than
// the area gets negative coordinates when centred or set to the right or bottom, and the DC clips
// it.
POINT DlgPlaceStampBox(int position, int areaWidth, int areaHeight, int w, int h) {
    switch (position) {
    case 0: return POINT{areaWidth / 2 - w / 2, areaHeight / 2 - h / 2};
    case 2: return POINT{areaWidth / 2 - w / 2, 0};
    case 4: return POINT{areaWidth - w, 0};
    case 8: return POINT{0, areaHeight - h};
    case 16: return POINT{areaWidth / 2 - w / 2, areaHeight - h};
    case 32: return POINT{areaWidth - w, areaHeight - h};
    default: return POINT{0, 0};
    }
}

// Centres the drawing in the preview, less a small offset that depends on the painter and on
// whether it is upright. A preview of (10, 10)-(110, 150) and a drawing of 80 x 100 give (19, 28)
// for a stamp and (18, 28) for the copy guard.
POINT DlgStampDrawingOrigin(const RECT& preview, int w, int h, BOOL copyGuard) {
    const int cx = (preview.left + preview.right) / 2, cy = (preview.top + preview.bottom) / 2;
    if (copyGuard) return POINT{cx - w / 2 - 2, cy - h / 2 - (w < h ? 2 : 1)};
    return POINT{cx - w / 2 - 1, cy - h / 2 - (w < h ? 2 : 3)};
}

// ---- The painters ----

int DlgPaintStampPreview(SettingsContext* ctx, ControlRecord* control, int boxWidth, int boxHeight, HDC,
                         const RECT* rect) {
    // No record means the control is not a stamp preview. The result 0 says that the composition
    // was left untouched.
    auto* roles = static_cast<const KindDataStampPreview*>(control ? UiGetControlKindData(control, kStampRecord) : nullptr);
    if (!ctx || !roles || Code(ctx, kStampSwitch) == 0) return 0;
    Stage stage{};
    if (!MakeStage(ctx, boxWidth, boxHeight, rect, FALSE, &stage)) return 0;
    Canvas draw(stage.compose, stage.w, stage.h);
    if (!draw.Ready()) return 0;
    const bool opaque = Code(ctx, roles->keys[kRoleOpaque]) != 0;
    // This choice must match the copy at the end: a drawing begun with the composition's pixels
    // replaces them, one begun in white is combined by AND and only darkens them.
    if (opaque)
        BitBlt(draw.dc, 0, 0, stage.w, stage.h, stage.compose, stage.at.x, stage.at.y, SRCCOPY);
    else
        FillWhite(draw.dc, stage.w, stage.h);
    const Paper paper = PaperOf(ctx);
    // The kind is read as stored (1 text, 2 picture, 3 overlay): its value codes are
    // the texts' string ids.
    const uint64_t kind = Stored(ctx, kStampKind);
    // Another kind draws nothing here, yet the result is still 1.
    if (kind == kKindText)
        PaintTextStamp(ctx, control, *roles, draw.dc, stage, paper, opaque);
    else if (kind == kKindPicture)
        PaintPictureStamp(ctx, *roles, draw.dc, stage, paper);
    BitBlt(stage.compose, stage.at.x, stage.at.y, stage.w, stage.h, draw.dc, 0, 0, opaque ? SRCCOPY : SRCAND);
    return 1;
}

void DlgPaintCopyGuardPreview(SettingsContext* ctx, ControlRecord* control, int boxWidth, int boxHeight, HDC,
                              const RECT* rect) {
    if (!ctx || !control) return;
    // Only the two preview controls are painted, and which one it is decides between a plain area
    // and the text.
    const WORD which = control->controlId;
    if ((which != CTLID_ILLEGALCOPY_PROTECT_STATIC_PRINDED_PREVIEW &&
         which != CTLID_ILLEGALCOPY_PROTECT_STATIC_COPIED_PREVIEW) ||
        Code(ctx, kGuardSwitch) == 0)
        return;
    Stage stage{};
    if (!MakeStage(ctx, boxWidth, boxHeight, rect, TRUE, &stage)) return;
    Canvas draw(stage.compose, stage.w, stage.h);
    if (!draw.Ready()) return;
    BitBlt(draw.dc, 0, 0, stage.w, stage.h, stage.compose, stage.at.x, stage.at.y, SRCCOPY);

    // The copied preview with the copy guard on takes the density from the model data's default,
    // not from the user's setting.
    const bool copyGuard = Stored(ctx, kGuardCopyGuard) != 0;
    const int density = which == CTLID_ILLEGALCOPY_PROTECT_STATIC_COPIED_PREVIEW && copyGuard
                            ? int(MdlGetNodeDefault(kGuardDensity, ctx))
                            : int(Code(ctx, kGuardDensity));
    TextLook look{};
    look.colour = DlgStampColour(int(Stored(ctx, kGuardColour)), DlgCopyGuardChannel(density));
    const bool palette = GetNearestColor(draw.dc, look.colour) != look.colour;
    Canvas second(draw.dc, stage.w, stage.h);
    if (palette && !second.Ready()) return;
    HDC dc = draw.dc;
    if (palette) {
        dc = second.dc;
        FillWhite(dc, stage.w, stage.h);
    }
    // The mask needs pure black; the real colour stays in look for the blend.
    const COLORREF ink = palette ? RGB(0, 0, 0) : look.colour;
    auto fill = [&] {
        HBRUSH brush = CreateSolidBrush(ink);
        if (!brush) return;
        RECT all{0, 0, stage.w, stage.h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    };
    if (which == CTLID_ILLEGALCOPY_PROTECT_STATIC_PRINDED_PREVIEW) {
        fill();
    } else {
        if (copyGuard) fill();
        WCHAR face[kTextCch];
        ReadText(ctx, kGuardFace, face);
        lstrcpynW(look.face, face, LF_FACESIZE);
        look.style = int(Stored(ctx, kGuardStyle));
        look.points = int(Code(ctx, kGuardPoints));
        look.escapement = int(Code(ctx, kGuardAngle) % 360) * 10;
        // A copy carries the ink, so that look.colour is still the real colour when the blend
        // reads it.
        TextLook drawn = look;
        drawn.colour = ink;
        PaintGuardText(ctx, control, dc, stage, PaperOf(ctx), drawn);
    }
    // Always the opaque blend, because the drawing already holds the composition and a plain AND
    // would mix the colour with what is there.
    if (palette) BlendThroughBrush(draw.dc, second.dc, stage.w, stage.h, look.colour, true);
    BitBlt(stage.compose, stage.at.x, stage.at.y, stage.w, stage.h, draw.dc, 0, 0, SRCCOPY);
}
