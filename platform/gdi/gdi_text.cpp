// Text on device contexts. The shell dialog font ("MS Shell Dlg", "MS Shell Dlg
// 2") is the dialog face of the machine (faces.h: one file, the same on every
// machine), measured as Windows measures a TrueType font: each character
// advances by its own hinted width and the cell is the face's Windows ascent and
// descent (8 points: 13 pixels high). Other fonts have fixed metrics taken from
// the font's height (6 x 13 pixels a character at 8 points), so that layout does
// not hang on which faces fontconfig finds; each character is drawn with the
// glyph of the machine's face that matches the font, centred in its cell along
// the font's escapement (narrowed when it is wider than the cell). Every line
// drawn is recorded for tests. The font families of the machine are a fixed
// catalogue that tests may replace.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/faces.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/testing.h"

namespace {

using plat::gdi::Dc;
using plat::gdi::Font;
using plat::gdi::Region;

struct Metrics {
    LONG height;   // cell height
    LONG ascent;
    LONG charWidth;  // the average
    LONG maxWidth;
    LONG weight;
    BYTE italic;
    BYTE pitchAndFamily;
    BYTE charSet;
    double angle;  // escapement in radians, counter-clockwise
    double em;     // the glyphs' em height in pixels
    bool proportional;  // each character advances by its glyph's width, else by charWidth
    plat::faces::FaceId face;  // what the glyphs are drawn with
};

// The face name of a font ("System" without one).
std::u16string FaceName(const LOGFONTW* font) {
    if (!font) return u"System";
    const auto* end = std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, u'\0');
    std::u16string name(font->lfFaceName, end);
    if (!name.empty() && name[0] == u'@') name.erase(0, 1);  // a vertical font draws with its face's glyphs
    return name;
}

bool IsShellDialogFont(const std::u16string& name) {
    return plat::EqualNoCase(name, u"MS Shell Dlg") || plat::EqualNoCase(name, u"MS Shell Dlg 2");
}

// The shell dialog font's metrics from its face: a negative height is the em,
// a positive one the cell (ascent and descent), none is 8 points.
bool DialogMetrics(const LOGFONTW& lf, Metrics* m) {
    const plat::faces::FaceId face = plat::faces::DialogFace(m->weight, m->italic != 0);
    const plat::faces::Extent unit = plat::faces::FaceExtent(face, 1.0);
    if (!face || unit.ascent + unit.descent <= 0) return false;
    double em = 11;
    if (lf.lfHeight < 0) em = -double(lf.lfHeight);
    if (lf.lfHeight > 0) em = lf.lfHeight / (unit.ascent + unit.descent);
    if (!(em >= 1 && em <= 4096)) return false;
    m->face = face;
    m->em = em;
    m->ascent = LONG(std::lround(unit.ascent * em));
    m->height = std::max<LONG>(1, m->ascent + LONG(std::lround(unit.descent * em)));
    m->charWidth = std::max<LONG>(1, LONG(std::lround(unit.averageWidth * em)));
    m->maxWidth = std::max<LONG>(m->charWidth, LONG(std::lround(unit.maxWidth * em)));
    m->pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    m->proportional = true;
    return true;
}

// The metrics of a font; without one, of the system font.
Metrics MetricsFor(const LOGFONTW* font) {
    LONG h = 16;
    Metrics m{};
    m.weight = FW_BOLD;
    m.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    m.charSet = DEFAULT_CHARSET;
    if (font) {
        const LOGFONTW& lf = *font;
        m.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
        m.italic = lf.lfItalic;
        m.pitchAndFamily = lf.lfPitchAndFamily;
        m.charSet = lf.lfCharSet;
        m.angle = (lf.lfEscapement % 3600) * M_PI / 1800.0;
        // Without its face, the dialog font has the fixed metrics of the others.
        if (IsShellDialogFont(FaceName(font)) && DialogMetrics(lf, &m)) return m;
        if (lf.lfHeight < 0)
            h = (-lf.lfHeight * 13 + 5) / 11;  // character height to cell height
        else if (lf.lfHeight > 0)
            h = lf.lfHeight;
        else
            h = 13;
    }
    if (h < 1) h = 1;
    m.height = h;
    m.em = double((h * 11 + 6) / 13);  // the cell less its internal leading
    m.face = plat::faces::MatchFace(FaceName(font), m.weight, m.italic != 0, m.pitchAndFamily);
    m.ascent = (h * 10 + 6) / 13;
    m.charWidth = std::max<LONG>(1, (h * 6 + 6) / 13 + (m.weight >= FW_BOLD ? 1 : 0));
    m.maxWidth = m.charWidth * 2;
    return m;
}

Metrics MetricsOf(const Dc& dc) {
    auto f = plat::gdi::ObjectAs<Font>(dc.font);
    return MetricsFor(f ? &f->log : nullptr);
}

// The character that starts at s[i]: a surrogate pair is one character.
char32_t CharacterAt(std::u16string_view s, size_t i) {
    const char32_t ch = s[i];
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
        return 0x10000 + ((ch - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    return ch;
}

bool IsTrailSurrogate(std::u16string_view s, size_t i) {
    return i > 0 && s[i] >= 0xDC00 && s[i] < 0xE000 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00;
}

// How far the pen moves for the unit s[i]: a tab is eight average characters; in
// a proportional font a character moves by its glyph's hinted width (a pair's
// second unit not at all), else every unit by the cell.
LONG Advance(const Metrics& m, std::u16string_view s, size_t i) {
    if (s[i] == u'\t') return m.charWidth * 8;
    if (!m.proportional) return m.charWidth;
    if (IsTrailSurrogate(s, i)) return 0;
    plat::faces::GlyphStyle style;
    style.height = m.em;
    plat::faces::Glyph g;
    if (!plat::faces::RenderGlyph(m.face, CharacterAt(s, i), style, &g)) return m.charWidth;
    return LONG(std::lround(g.advanceX));
}

LONG Width(const Metrics& m, std::u16string_view s) {
    LONG w = 0;
    for (size_t i = 0; i < s.size(); ++i) w += Advance(m, s, i);
    return w;
}

// ---- The record of drawn text ----

std::mutex g_logMutex;
std::deque<plattest::TextRecord>& Log() {
    static auto* log = [] {
        auto* l = new std::deque<plattest::TextRecord>;
        plat::OnRootChange([] {
            std::lock_guard<std::mutex> lock(g_logMutex);
            Log().clear();
        });
        return l;
    }();
    return *log;
}

std::mutex g_hookMutex;
std::function<void(const plattest::TextRecord&)>& Hook() {
    static auto* hook = new std::function<void(const plattest::TextRecord&)>;
    return *hook;
}

// What a line's drawing saw: where it could show (surface coordinates), whether
// some of its glyphs fell outside, and the characters no face has.
struct LineSeen {
    Region area;
    RECT ink{};  // the glyphs' pixels' bounds
    bool cut = false;
    std::u16string missing;
};

void Record(const Dc& dc, std::u16string_view text, RECT box, const LineSeen& seen) {
    plattest::TextRecord record;
    record.window = dc.window;
    record.text = std::u16string(text);
    record.box = box;
    record.color = dc.textColor;
    if (!dc.pathOpen) {
        record.clip = seen.area.Empty() ? RECT{} : seen.area.Box();
        if (!seen.area.Empty()) OffsetRect(&record.clip, -dc.origin.x, -dc.origin.y);
        record.ink = seen.ink;
        if (!IsRectEmpty(&seen.ink)) OffsetRect(&record.ink, -dc.origin.x, -dc.origin.y);
        record.cut = seen.cut;
    }
    record.missing = seen.missing;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        auto& log = Log();
        if (log.size() >= 100000) log.pop_front();
        log.push_back(record);
    }
    std::function<void(const plattest::TextRecord&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = Hook();
    }
    if (hook) hook(record);
}

// ---- Drawing ----

// Turns a point of the text's own frame (x along the baseline direction, y down)
// into surface coordinates around the origin.
POINT Turn(const Metrics& m, POINT origin, double x, double y) {
    const double c = std::cos(m.angle), s = std::sin(m.angle);
    return POINT{origin.x + LONG(std::lround(x * c + y * s)), origin.y + LONG(std::lround(-x * s + y * c))};
}

// Fills a rectangle of the text's frame (relative to the origin), turned by the
// escapement, or adds it to the DC's path.
void Mark(Dc& dc, const Metrics& m, POINT origin, RECT r, COLORREF colour, const RECT* clip) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    std::vector<POINT> corners{Turn(m, origin, r.left, r.top), Turn(m, origin, r.right, r.top),
                               Turn(m, origin, r.right, r.bottom), Turn(m, origin, r.left, r.bottom)};
    if (dc.pathOpen) {
        plat::gdi::AddPathFigure(dc, std::move(corners), true);
        return;
    }
    Region area;
    if (m.angle == 0) {
        area = Region(RECT{corners[0].x, corners[0].y, corners[2].x, corners[2].y});
    } else {
        // The turned rectangle, row by row.
        LONG top = corners[0].y, bottom = corners[0].y;
        for (auto& p : corners) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        std::vector<RECT> spans;
        for (LONG y = top; y < bottom; ++y) {
            const double cy = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < 4; ++i) {
                const POINT a = corners[i], b = corners[(i + 1) % 4];
                if (a.y == b.y || cy < std::min(a.y, b.y) || cy >= std::max(a.y, b.y)) continue;
                xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            if (xs.size() < 2) continue;
            std::sort(xs.begin(), xs.end());
            spans.push_back(RECT{LONG(std::ceil(xs.front() - 0.5)), y, LONG(std::ceil(xs.back() - 0.5)), y + 1});
        }
        area = Region::FromRows(std::move(spans));
    }
    if (clip) area = Region::Combine(area, Region(*clip), RGN_AND);
    plat::gdi::FillRegion(dc, area, colour);
}

// Fills the set pixels of a glyph whose pen stands at device point (penX,
// penY), inside the clip, or adds them to the DC's path; notes a glyph that
// does not lie wholly within where the line can show.
void PutGlyph(Dc& dc, const plat::faces::Glyph& g, double penX, double penY, COLORREF colour, const RECT* clip,
              LineSeen* seen) {
    const LONG left = LONG(std::lround(penX)) + g.left, top = LONG(std::lround(penY)) + g.top;
    const size_t rowBytes = (size_t(g.width) + 7) / 8;
    std::vector<RECT> spans;
    for (int32_t y = 0; y < g.height; ++y) {
        const uint8_t* row = g.bits.data() + size_t(y) * rowBytes;
        for (int32_t x = 0; x < g.width;) {
            if (!(row[x / 8] & (0x80 >> (x % 8)))) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < g.width && (row[x / 8] & (0x80 >> (x % 8)))) ++x;
            spans.push_back(RECT{left + start, top + y, left + x, top + y + 1});
        }
    }
    if (dc.pathOpen) {
        for (const RECT& r : spans)
            plat::gdi::AddPathFigure(dc, {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}},
                                     true);
        return;
    }
    Region area = Region::FromRows(std::move(spans));
    if (!area.Empty()) {
        const RECT box = area.Box();
        if (IsRectEmpty(&seen->ink)) seen->ink = box;
        else UnionRect(&seen->ink, &seen->ink, &box);
    }
    if (!seen->cut && !Region::Combine(area, seen->area, RGN_DIFF).Empty()) seen->cut = true;
    if (clip) area = Region::Combine(area, Region(*clip), RGN_AND);
    plat::gdi::FillRegion(dc, area, colour);
}

// The glyph of a character drawn into a cell `cell` pixels wide: the face's own
// glyph at the font's em height, narrowed to the cell when it is wider.
bool CellGlyph(const Metrics& m, char32_t ch, LONG cell, plat::faces::Glyph* g) {
    plat::faces::GlyphStyle style;
    style.height = m.em;
    style.angle = m.angle;
    if (!plat::faces::RenderGlyph(m.face, ch, style, g)) return false;
    const double advance = std::hypot(g->advanceX, g->advanceY);
    if (advance <= cell + 0.5) return true;
    style.width = style.height * cell / advance;
    return plat::faces::RenderGlyph(m.face, ch, style, g);
}

// Draws one line of text with its cell's top-left at surface point `origin`,
// inside the clip (surface coordinates) when one is given; with an opaque
// background the cells are filled with the background colour first. Answers
// what the drawing saw.
LineSeen DrawLine(Dc& dc, POINT origin, std::u16string_view s, const RECT* clip, bool opaque) {
    LineSeen seen;
    if (!dc.pathOpen) {
        auto target = plat::gdi::TargetOf(dc);
        seen.area = plat::gdi::DrawArea(dc, target.get());
        if (clip) seen.area = Region::Combine(seen.area, Region(*clip), RGN_AND);
    }
    const Metrics m = MetricsOf(dc);
    const LONG width = Width(m, s);
    if (opaque && !dc.pathOpen) Mark(dc, m, origin, RECT{0, 0, width, m.height}, dc.bkColor, clip);
    const double c = std::cos(m.angle), sn = std::sin(m.angle);
    LONG x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const LONG adv = Advance(m, s, i);
        // A surrogate pair is one character, drawn in the first unit's cell.
        const char32_t ch = CharacterAt(s, i);
        plat::faces::Glyph g;
        if (ch > u' ' && !IsTrailSurrogate(s, i) && !(ch >= 0xDC00 && ch < 0xE000) && CellGlyph(m, ch, adv, &g)) {
            // The pen on the baseline, the glyph centred in its cell; in the text's frame, then turned.
            const double fx = x + (adv - std::hypot(g.advanceX, g.advanceY)) / 2, fy = m.ascent;
            PutGlyph(dc, g, origin.x + fx * c + fy * sn, origin.y - fx * sn + fy * c, dc.textColor, clip, &seen);
            if (!plat::faces::FaceHasCharacter(g.face, ch)) seen.missing.append(s.substr(i, ch > 0xFFFF ? 2 : 1));
        }
        x += adv;
    }
    return seen;
}

std::vector<std::u16string> SplitLines(std::u16string_view s) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r') {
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
        if (!cur.empty() && Width(m, next) > width) {
            out.push_back(cur);
            cur = word;
        } else {
            cur = next;
        }
        if (j == std::u16string::npos) break;
        i = j + 1;
    }
    out.push_back(cur);
    return out;
}

// ---- Font families ----

std::mutex g_familyMutex;
std::vector<plattest::FontFamily> DefaultFamilies() {
    return {
        {u"Arial", true, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
        {u"Courier New", true, ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
        {u"Times New Roman", true, ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN},
        {u"Symbol", true, SYMBOL_CHARSET, VARIABLE_PITCH | FF_DECORATIVE},
        {u"MS Gothic", true, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
        {u"@MS Gothic", true, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
        {u"MS Sans Serif", false, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
        {u"System", false, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
    };
}
std::vector<plattest::FontFamily>& Families() {
    static auto* f = [] {
        auto* v = new std::vector<plattest::FontFamily>(DefaultFamilies());
        plat::OnRootChange([] {
            std::lock_guard<std::mutex> lock(g_familyMutex);
            Families() = DefaultFamilies();
        });
        return v;
    }();
    return *f;
}

}  // namespace

namespace plattest {

PLATTEST std::vector<TextRecord> TextLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::vector<TextRecord>(Log().begin(), Log().end());
}

PLATTEST void ClearTextLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    Log().clear();
}

PLATTEST void SetTextHook(std::function<void(const TextRecord&)> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    Hook() = std::move(hook);
}

PLATTEST void SetFontFamilies(const std::vector<FontFamily>& families) {
    std::lock_guard<std::mutex> lock(g_familyMutex);
    Families() = families;
}

}  // namespace plattest

PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !size || count < 0 || (count > 0 && !text)) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Metrics m = MetricsOf(*dc);
    size->cx = Width(m, std::u16string_view(text ? text : u"", size_t(count)));
    size->cy = m.height;
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

void FillMetrics(const Metrics& m, TEXTMETRICW* tm) {
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.height - m.ascent;
    tm->tmInternalLeading = std::max<LONG>(0, m.height - LONG(std::lround(m.em)));
    tm->tmAveCharWidth = m.charWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = m.italic;
    tm->tmCharSet = m.charSet;
    // TEXTMETRIC's pitch bit is set for variable-pitch fonts.
    tm->tmPitchAndFamily = BYTE((m.pitchAndFamily & 0xF0) | ((m.pitchAndFamily & 3) == FIXED_PITCH ? 0 : 1));
}

}  // namespace

PLATAPI BOOL WINAPI GetTextMetricsW(HDC h, LPTEXTMETRICW tm) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !tm) return FALSE;
    FillMetrics(MetricsOf(*dc), tm);
    return TRUE;
} PLAT_GUARD(FALSE)

// Each character's glyph fills its advance: no space before or after.
PLATAPI BOOL WINAPI GetCharABCWidthsW(HDC h, UINT first, UINT last, LPABC widths) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !widths || last < first) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Metrics m = MetricsOf(*dc);
    for (UINT c = first; c <= last; ++c) {
        const char16_t one = char16_t(c);
        widths[c - first] = ABC{0, UINT(Advance(m, std::u16string_view(&one, 1), 0)), 0};
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                const INT*) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || (count > 0 && !text)) return FALSE;
    RECT dev{};
    if (rect) {
        dev = *rect;
        OffsetRect(&dev, dc->origin.x, dc->origin.y);
        if ((options & ETO_OPAQUE) && !dc->pathOpen) plat::gdi::FillDevice(*dc, dev, dc->bkColor);
    }
    if (count == 0) return TRUE;
    const std::u16string_view s(text, count);
    const Metrics m = MetricsOf(*dc);
    const bool clipped = rect && (options & ETO_CLIPPED);
    const LineSeen seen = DrawLine(*dc, POINT{x + dc->origin.x, y + dc->origin.y}, s, clipped ? &dev : nullptr,
                                   dc->bkMode == OPAQUE && !(options & ETO_OPAQUE));
    Record(*dc, s, RECT{x, y, x + Width(m, s), y + m.height}, seen);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI TextOutW(HDC h, int x, int y, LPCWSTR text, int count) try {
    if (count < 0) return FALSE;
    return ExtTextOutW(h, x, y, 0, nullptr, text, UINT(count), nullptr);
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !rect || !text) return 0;
    std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
    if (!(format & DT_EXPANDTABS))
        for (auto& c : s)
            if (c == u'\t') c = u' ';
    const Metrics m = MetricsOf(*dc);
    const LONG width = rect->right - rect->left;
    std::vector<std::u16string> lines;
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
    if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
        for (auto& l : lines) {
            if (Width(m, l) <= width) continue;
            while (!l.empty() && Width(m, l + u"...") > width) l.pop_back();
            l += u"...";
        }
    }
    const LONG textHeight = LONG(lines.size()) * m.height;
    if (format & DT_CALCRECT) {
        LONG widest = 0;
        for (auto& l : lines) widest = std::max(widest, Width(m, l));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return int(textHeight);
    }
    LONG y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - m.height) / 2;
        if (format & DT_BOTTOM) y = rect->bottom - m.height;
    }
    RECT clip = *rect;
    OffsetRect(&clip, dc->origin.x, dc->origin.y);
    for (auto& l : lines) {
        const LONG w = Width(m, l);
        LONG x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        if (format & DT_RIGHT) x = rect->right - w;
        const LineSeen seen = DrawLine(*dc, POINT{x + dc->origin.x, y + dc->origin.y}, l,
                                       (format & DT_NOCLIP) ? nullptr : &clip, dc->bkMode == OPAQUE);
        Record(*dc, l, RECT{x, y, x + w, y + m.height}, seen);
        y += m.height;
    }
    return int(textHeight);
} PLAT_GUARD(0)

// Without a family, one call for each family; with one, one call for each of
// its styles. The answer is the callback's last answer (1 when it was not called).
PLATAPI int WINAPI EnumFontFamiliesW(HDC h, LPCWSTR family, FONTENUMPROCW proc, LPARAM param) try {
    if (!plat::gdi::DcOf(h) || !proc) return 0;
    std::vector<plattest::FontFamily> families;
    {
        std::lock_guard<std::mutex> lock(g_familyMutex);
        families = Families();
    }
    static const struct {
        const char16_t* name;
        LONG weight;
        BYTE italic;
    } kStyles[] = {{u"Regular", FW_NORMAL, 0}, {u"Bold", FW_BOLD, 0}, {u"Italic", FW_NORMAL, 1},
                   {u"Bold Italic", FW_BOLD, 1}};
    int answer = 1;
    for (const auto& f : families) {
        if (family && !plat::EqualNoCase(f.name, family)) continue;
        const int styles = family && f.trueType ? 4 : 1;
        for (int i = 0; i < styles; ++i) {
            ENUMLOGFONTW elf{};
            LOGFONTW& lf = elf.elfLogFont;
            lf.lfHeight = 16;
            lf.lfWeight = kStyles[i].weight;
            lf.lfItalic = kStyles[i].italic;
            lf.lfCharSet = f.charSet;
            lf.lfOutPrecision = f.trueType ? 3 : 1;  // OUT_STROKE_PRECIS, OUT_STRING_PRECIS
            lf.lfClipPrecision = 2;
            lf.lfQuality = 1;
            lf.lfPitchAndFamily = f.pitchAndFamily;
            std::u16string full = f.name;
            if (i > 0) full += std::u16string(u" ") + kStyles[i].name;
            std::copy_n(f.name.begin(), std::min<size_t>(f.name.size(), LF_FACESIZE - 1), lf.lfFaceName);
            std::copy_n(full.begin(), std::min<size_t>(full.size(), LF_FULLFACESIZE - 1), elf.elfFullName);
            std::u16string style = kStyles[i].name;
            std::copy_n(style.begin(), std::min<size_t>(style.size(), LF_FACESIZE - 1), elf.elfStyle);
            NEWTEXTMETRICW ntm{};
            FillMetrics(MetricsFor(&lf), &ntm.tm);
            ntm.ntmSizeEM = 2048;
            ntm.ntmCellHeight = UINT(ntm.tm.tmHeight);
            ntm.ntmAvgWidth = UINT(ntm.tm.tmAveCharWidth);
            const DWORD type = f.trueType ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
            answer = proc(&lf, &ntm.tm, type, param);
            if (answer == 0) return 0;
        }
    }
    return answer;
} PLAT_GUARD(0)
