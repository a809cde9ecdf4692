// Text and simple shapes on device contexts. Text has fixed metrics taken from
// the font's height (the dialog font of 8 points measures 6 x 13 pixels a
// character, as Windows reports it), so that layout is the same on every
// machine; glyphs are drawn as plain marks in the text colour.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"

namespace plat::gdi {
// Measures text and draws text, lines, rectangles and focus frames, with FillDevice as the one
// primitive that puts pixels down. A handle becomes a Dc through DcOf, text calls derive Metrics
// from its selected font, and logical coordinates gain the context's origin before anything is
// filled. DrawTextW first shapes the string into lines, then either measures them or draws them
// through DrawLine. Measuring and drawing share Advance, so extents agree with where the marks
// fall. MoveToEx and LineTo work on the position kept in the Dc, which Rectangle borrows and puts
// back.
void FillDevice(Dc& dc, RECT r, COLORREF color);
}

namespace {

using plat::gdi::Dc;
using plat::gdi::Font;

// Sets the last error itself on a bad handle, so callers only return their failure value. The
// shared pointer keeps the context alive until the call ends, even if its handle is removed
// meanwhile.
std::shared_ptr<Dc> DcOf(HDC h) {
    auto obj = plat::gdi::LookupObject(h);
    if (!obj || (obj->type() != OBJ_DC && obj->type() != OBJ_MEMDC)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<Dc>(obj);
}

struct Metrics {
    LONG height;   // cell height
    LONG ascent;
    LONG charWidth;
};

// Derives all three measures from the cell height by integer ratios with rounding. A font of
// lfHeight -11 gives (143 + 5) / 11 = 13 for the cell, (130 + 6) / 13 = 10 for the ascent and (78
// + 6) / 13 = 6 for the width.
Metrics MetricsOf(const Dc& dc) {
    LONG h = 16;
    // These defaults hold when no font is found behind the handle: a cell 16 high, and bold, so
    // the width is 7 + 1 = 8.
    LONG weight = FW_BOLD;
    if (auto obj = plat::gdi::LookupObject(dc.font); obj && obj->type() == OBJ_FONT) {
        const LOGFONTW& lf = static_cast<Font*>(obj.get())->log;
        weight = lf.lfWeight;
        if (lf.lfHeight < 0)
            h = (-lf.lfHeight * 13 + 5) / 11;  // character height to cell height
        else if (lf.lfHeight > 0)
            h = lf.lfHeight;
        else
            h = 13;
    }
    if (h < 1) h = 1;
    Metrics m;
    m.height = h;
    m.ascent = (h * 10 + 6) / 13;
    // The lower bound keeps tiny fonts advancing: a height of 1 would otherwise give 12 / 13 = 0.
    m.charWidth = std::max<LONG>(1, (h * 6 + 6) / 13 + (weight >= FW_BOLD ? 1 : 0));
    return m;
}

LONG Advance(const Metrics& m, char16_t c) {
    // A tab is a fixed eight cells, not a move to the next tab stop, so the width of a string does
    // not depend on where it starts.
    if (c == u'\t') return m.charWidth * 8;
    return m.charWidth;
}

// Counts UTF-16 units, so a surrogate pair takes two cells.
LONG Width(const Metrics& m, std::u16string_view s) {
    LONG w = 0;
    for (char16_t c : s) w += Advance(m, c);
    return w;
}

// Draws one line of text with its top-left at device point (x, y), inside the
// clip (device coordinates) when one is given.
void DrawLine(Dc& dc, LONG x, LONG y, std::u16string_view s, const RECT* clip) {
    Metrics m = MetricsOf(dc);
    // FillDevice takes no clip argument, so the narrower clip is put into the context itself. Both
    // fields must be restored after the loop, or later drawing would stay confined to this text's
    // rectangle.
    RECT saved = dc.clip;
    bool savedSet = dc.clipSet;
    if (clip) {
        if (dc.clipSet)
            IntersectRect(&dc.clip, &dc.clip, clip);
        else
            dc.clip = *clip;
        dc.clipSet = true;
    }
    for (char16_t c : s) {
        LONG adv = Advance(m, c);
        // Blanks and control characters only advance. In a 6 x 13 cell with ascent 10, the stem
        // covers column x + 1 in rows y + 4 to y + 9, and the bar covers columns x + 1 to x + 4 in
        // row y + 9.
        if (c > u' ') {
            // A glyph mark: a stem and a bar within the cell, enough to see where text is.
            LONG top = y + m.height - m.ascent, base = y + m.ascent;
            RECT stem{x + 1, top + 1, x + 2, base};
            RECT bar{x + 1, base - 1, x + std::max<LONG>(2, adv - 1), base};
            plat::gdi::FillDevice(dc, stem, dc.textColor);
            plat::gdi::FillDevice(dc, bar, dc.textColor);
        }
        x += adv;
    }
    dc.clip = saved;
    dc.clipSet = savedSet;
}

std::vector<std::u16string> SplitLines(std::u16string_view s) {
    // Starts with one empty line, so empty text still counts as a line and a closing line break
    // adds an empty one.
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r') {
            // CR LF is one break; a lone CR or LF is a break of its own.
            if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else if (s[i] == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += s[i];
        }
    }
    return lines;
}

// Removes the '&' prefix marks ("&&" stays one '&').
std::u16string StripPrefix(std::u16string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after the mark is copied without being looked at again: "&File" becomes
        // "File" and "A&&B" becomes "A&B". A mark at the very end has nothing to prefix and is
        // dropped.
        if (s[i] == u'&' && i + 1 < s.size()) {
            out += s[++i];
            continue;
        }
        if (s[i] != u'&') out += s[i];
    }
    return out;
}

// Breaks a line into lines no wider than width at blanks (a word wider than
// the width stands alone).
std::vector<std::u16string> Wrap(const Metrics& m, const std::u16string& line, LONG width) {
    std::vector<std::u16string> out;
    std::u16string cur;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = line.find(u' ', i);
        std::u16string word = line.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
        std::u16string next = cur.empty() ? word : cur + u" " + word;
        // With cells of 6 pixels and a width of 60, "one two three" breaks after "one two": that
        // is 42 pixels, and adding "three" makes 78. The blank at the break is dropped. The first
        // word of a line is taken without a test, so an overlong word cannot stall the loop.
        if (!cur.empty() && Width(m, next) > width) {
            out.push_back(cur);
            cur = word;
        } else {
            cur = next;
        }
        if (j == std::u16string::npos) break;
        i = j + 1;
    }
    // An empty line comes back as one empty line, so blank lines keep their height.
    out.push_back(cur);
    return out;
}

}  // namespace

PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) {
    auto dc = DcOf(h);
    if (!dc || !size || count < 0 || (count > 0 && !text)) {
        // On a bad handle DcOf has already set its own error, which must not be overwritten.
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Metrics m = MetricsOf(*dc);
    size->cx = Width(m, std::u16string_view(text ? text : u"", size_t(count)));
    size->cy = m.height;
    return TRUE;
}

PLATAPI BOOL WINAPI GetTextMetricsW(HDC h, LPTEXTMETRICW tm) {
    auto dc = DcOf(h);
    if (!dc || !tm) return FALSE;
    Metrics m = MetricsOf(*dc);
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.height - m.ascent;
    // The part of the cell above the character height: for 13 it is 13 - (143 + 6) / 13 = 2.
    tm->tmInternalLeading = m.height - (m.height * 11 + 6) / 13;
    tm->tmAveCharWidth = m.charWidth;
    tm->tmMaxCharWidth = m.charWidth * 2;
    tm->tmWeight = FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmCharSet = DEFAULT_CHARSET;
    return TRUE;
}

PLATAPI BOOL WINAPI ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                const INT*) {
    auto dc = DcOf(h);
    if (!dc) return FALSE;
    RECT dev{};
    if (rect) {
        dev = *rect;
        OffsetRect(&dev, dc->origin.x, dc->origin.y);
        // Filled before the test for text, so a call without text can serve to paint a rectangle.
        if (options & ETO_OPAQUE) plat::gdi::FillDevice(*dc, dev, dc->bkColor);
    }
    if (!text || count == 0) return TRUE;
    std::u16string_view s(text, count);
    Metrics m = MetricsOf(*dc);
    // With ETO_OPAQUE the background is the rectangle handled above; only without it is the text's
    // own cell filled.
    if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        RECT cell{x + dc->origin.x, y + dc->origin.y, x + dc->origin.x + Width(m, s), y + dc->origin.y + m.height};
        if (rect && (options & ETO_CLIPPED)) IntersectRect(&cell, &cell, &dev);
        plat::gdi::FillDevice(*dc, cell, dc->bkColor);
    }
    DrawLine(*dc, x + dc->origin.x, y + dc->origin.y, s, rect && (options & ETO_CLIPPED) ? &dev : nullptr);
    return TRUE;
}

PLATAPI BOOL WINAPI TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
    // Refused here because the conversion to UINT would turn -1 into a huge count.
    if (count < 0) return FALSE;
    return ExtTextOutW(h, x, y, 0, nullptr, text, UINT(count), nullptr);
}

PLATAPI int WINAPI DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) {
    auto dc = DcOf(h);
    if (!dc || !rect || !text) return 0;
    // A negative count means that the text ends at its NUL.
    std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    // Prefix marks go before any measuring, so they take no width.
    if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
    // Tabs left in the text are eight cells wide in Advance; turned into blanks they take one.
    if (!(format & DT_EXPANDTABS))
        for (auto& c : s)
            if (c == u'\t') c = u' ';
    Metrics m = MetricsOf(*dc);
    LONG width = rect->right - rect->left;
    std::vector<std::u16string> lines;
    // Line breaks vanish without a blank in their place: "a\r\nb" becomes "ab".
    if (format & DT_SINGLELINE) {
        std::u16string one;
        for (char16_t c : s)
            if (c != u'\r' && c != u'\n') one += c;
        lines.push_back(one);
    } else {
        for (auto& l : SplitLines(s)) {
            if (format & DT_WORDBREAK)
                for (auto& w : Wrap(m, l, width)) lines.push_back(w);
            else
                lines.push_back(l);
        }
    }
    // With a width of 60 and cells of 6, "Hello world!" (72) shrinks to "Hello w..." (60). If not
    // even the dots fit, they remain alone. A measuring call skips this and gets the extent of the
    // full text.
    if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
        for (auto& l : lines) {
            if (Width(m, l) <= width) continue;
            while (!l.empty() && Width(m, l + u"...") > width) l.pop_back();
            l += u"...";
        }
    }
    LONG textHeight = LONG(lines.size()) * m.height;
    // Only the right and bottom edges change, and nothing is drawn. Two lines of 13 give a height
    // of 26.
    if (format & DT_CALCRECT) {
        LONG widest = 0;
        for (auto& l : lines) widest = std::max(widest, Width(m, l));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return int(textHeight);
    }
    LONG y = rect->top;
    // Vertical placement applies to single lines only: a cell of 13 in a rectangle 30 high starts
    // (30 - 13) / 2 = 8 below the top. DT_BOTTOM wins when both flags are given.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - m.height) / 2;
        if (format & DT_BOTTOM) y = rect->bottom - m.height;
    }
    RECT clip = *rect;
    // The rectangle is in logical coordinates, while the clip that DrawLine takes is in device
    // coordinates.
    OffsetRect(&clip, dc->origin.x, dc->origin.y);
    for (auto& l : lines) {
        LONG w = Width(m, l);
        LONG x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        if (format & DT_RIGHT) x = rect->right - w;
        if (dc->bkMode == OPAQUE) {
            RECT cell{x + dc->origin.x, y + dc->origin.y, x + w + dc->origin.x, y + m.height + dc->origin.y};
            if (!(format & DT_NOCLIP)) IntersectRect(&cell, &cell, &clip);
            plat::gdi::FillDevice(*dc, cell, dc->bkColor);
        }
        DrawLine(*dc, x + dc->origin.x, y + dc->origin.y, l, (format & DT_NOCLIP) ? nullptr : &clip);
        y += m.height;
    }
    return int(textHeight);
}

PLATAPI BOOL WINAPI DrawFocusRect(HDC h, const RECT* rect) {
    auto dc = DcOf(h);
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    // A dotted frame in the text colour.
    for (LONG x = r.left; x < r.right; x += 2) {
        // Right and bottom are exclusive, so the far edges lie at right - 1 and bottom - 1. Every
        // second pixel is set: a width of 5 gives dots at 0, 2 and 4.
        plat::gdi::FillDevice(*dc, RECT{x, r.top, x + 1, r.top + 1}, 0);
        plat::gdi::FillDevice(*dc, RECT{x, r.bottom - 1, x + 1, r.bottom}, 0);
    }
    for (LONG y = r.top; y < r.bottom; y += 2) {
        plat::gdi::FillDevice(*dc, RECT{r.left, y, r.left + 1, y + 1}, 0);
        plat::gdi::FillDevice(*dc, RECT{r.right - 1, y, r.right, y + 1}, 0);
    }
    return TRUE;
}

PLATAPI BOOL WINAPI MoveToEx(HDC h, int x, int y, LPPOINT old) {
    auto dc = DcOf(h);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

PLATAPI BOOL WINAPI LineTo(HDC h, int x, int y) {
    auto dc = DcOf(h);
    if (!dc) return FALSE;
    // Without a pen behind the handle the line is solid and black.
    COLORREF color = 0;
    int style = PS_SOLID;
    if (auto obj = plat::gdi::LookupObject(dc->pen); obj && obj->type() == OBJ_PEN) {
        color = static_cast<plat::gdi::Pen*>(obj.get())->color;
        style = static_cast<plat::gdi::Pen*>(obj.get())->style;
    }
    LONG x0 = dc->pos.x, y0 = dc->pos.y;
    // Moved before the test for PS_NULL, because an invisible pen still advances the current
    // position.
    dc->pos = POINT{x, y};
    if (style == PS_NULL) return TRUE;
    // Bresenham, the last point excluded as GDI draws it.
    LONG dx = std::abs(x - x0), dy = -std::abs(y - y0), sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1, err = dx + dy;
    // From (0,0) to (4,2), err starts at 4 - 2 = 2 and the loop fills (0,0), (1,1), (2,1) and
    // (3,2). A line to its own starting point fills nothing.
    while (x0 != x || y0 != y) {
        plat::gdi::FillDevice(*dc, RECT{x0 + dc->origin.x, y0 + dc->origin.y, x0 + dc->origin.x + 1, y0 + dc->origin.y + 1},
                              color);
        LONG e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return TRUE;
}

PLATAPI BOOL WINAPI Rectangle(HDC h, int left, int top, int right, int bottom) {
    auto dc = DcOf(h);
    if (!dc) return FALSE;
    // The interior is inset by one pixel to leave room for the outline: a rectangle from 0 to 10
    // fills 1 to 8, and the outline runs along 0 and 9.
    if (auto obj = plat::gdi::LookupObject(dc->brush); obj && obj->type() == OBJ_BRUSH) {
        auto* b = static_cast<plat::gdi::Brush*>(obj.get());
        if (b->style != BS_NULL)
            plat::gdi::FillDevice(*dc, RECT{left + 1 + dc->origin.x, top + 1 + dc->origin.y, right - 1 + dc->origin.x,
                                            bottom - 1 + dc->origin.y},
                                  b->color);
    }
    POINT old;
    // Each LineTo leaves out its end point, which the next side then draws as its start, so the
    // four sides must join into a closed loop for every corner to appear.
    MoveToEx(h, left, top, &old);
    LineTo(h, right - 1, top);
    LineTo(h, right - 1, bottom - 1);
    LineTo(h, left, bottom - 1);
    LineTo(h, left, top);
    MoveToEx(h, old.x, old.y, nullptr);
    return TRUE;
}
