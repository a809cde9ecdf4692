// Line attributes: the engine's LINEATTRS as the device's line (width, cap,
// join, miter limit and a dash pattern of 32 units), and the line records
// written when they change on the page.
#include <cmath>
#include <cstring>

#include "render/gr_draw.h"
#include "render/gr_pdev.h"

namespace {

constexpr uint32_t kSolid = 0xFFFFFFFF;
constexpr uint32_t kMaxWidth = 0xFFFF;

// A float truncated toward zero, held to 0 .. 0x7FFFFFFF (NaN gives 0).
int64_t Truncate(float value) {
    if (!(value > 0)) return 0;
    if (value >= 2147483647.0f) return 0x7FFFFFFF;
    return static_cast<int64_t>(value);
}

// One axis of a transform in 1/256, as a magnitude.
int64_t AxisScale(float value) {
    const double scaled = std::fabs(static_cast<double>(value) * 256.0);
    if (!(scaled < 2147483647.0)) return std::isnan(scaled) ? 0 : 0x7FFFFFFF;
    return static_cast<int64_t>(scaled);
}

// Words of the PDEV pool, given back on every path out.
class PoolWords {
public:
    PoolWords(GrPool* pool, uint64_t count) : pool_(pool) {
        uint64_t bytes = 0;
        if (!__builtin_mul_overflow(count, uint64_t{4}, &bytes) && bytes <= SIZE_MAX)
            words_ = static_cast<uint32_t*>(GrPoolAlloc(pool, static_cast<size_t>(bytes)));
    }
    ~PoolWords() {
        if (words_) GrPoolFree(pool_, words_);
    }
    PoolWords(const PoolWords&) = delete;
    PoolWords& operator=(const PoolWords&) = delete;
    uint32_t* get() const { return words_; }
    void Swap(PoolWords& other) {
        uint32_t* w = words_;
        words_ = other.words_;
        other.words_ = w;
    }

private:
    GrPool* pool_;
    uint32_t* words_ = nullptr;
};

// The dash mask from its most significant bit: each drawn element then its gap,
// every element `rep` units long, the remainder `rest` spread one unit each
// over the leading elements, the last bit repeated for whatever is left over.
uint32_t BuildMask(const uint32_t* e, uint64_t n, uint64_t rep, int64_t rest) {
    uint32_t mask = 0;
    auto push = [&mask](uint64_t count, uint32_t bit) {
        if (count > 32) count = 32;
        for (uint64_t i = 0; i < count; ++i) mask = (mask << 1) | bit;
    };
    int64_t r = rest;
    for (uint64_t i = 0; i < n; i += 2) {
        push(e[i] * rep + (rest > 0 ? 1 : 0), 1);
        if (i + 1 >= n) {
            r = rest - 1;
            break;
        }
        push(e[i + 1] * rep + (rest - 1 > 0 ? 1 : 0), 0);
        rest -= 2;
        r = rest;
    }
    for (; r > 0; --r) mask = (mask << 1) | (mask & 1);
    return mask;
}

// The dash pattern of a styled line (width 1). Answers 1 with the mask, unit and
// phase set (a solid line when the style says nothing), or 0 to refuse a
// geometric line. `factor` is the transform's scale of the width, or -1.
int ConvertDash(Pdev* pdev, const LINEATTRS* la, bool geometric, int32_t factor, LineState* out) {
    uint64_t n = la->cstyle;
    if (n < 2) return 1;
    const FLOAT_LONG* style = la->pstyle;
    auto value = [geometric](const FLOAT_LONG& v) -> int64_t {
        return geometric ? Truncate(v.e) : (v.l > 0 ? v.l : 0);
    };
    const int64_t styleUnit = pdev->resolution / 50;
    uint32_t start = 0;
    if (la->fl & LA_STARTGAP) {
        start = static_cast<uint32_t>(value(style[0]) & 0xFF);
        ++style;
        --n;
        if (n < 2) return 1;
    }
    const int refuse = geometric ? 0 : 1;
    PoolWords words(pdev->pool, n + 1);
    uint32_t* e = words.get();
    if (!e) return refuse;

    // Elements in device pixels.
    uint64_t sum = 0;
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = value(style[i]);
        if (geometric && factor > 0) v = (v * factor) >> 8;
        if (!geometric) v *= styleUnit;
        e[i] = v > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(v);
        sum += e[i];
    }
    if (sum == 0) return 1;
    out->dashPhase = static_cast<uint16_t>(start * 32 / sum);

    // A gap or dash of zero takes its neighbour's length.
    uint64_t g = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (e[i] == 0) e[i] = i + 1 < n ? e[i + 1] : e[i - 1];
        g += e[i];
    }

    // Scaled into 32 units of (g / 32) pixels each.
    if (g <= 32) {
        out->dashUnit = 1;
    } else {
        uint64_t unit = g / 32;
        if (unit > 255) {
            if (geometric) return 0;
            unit = 255;
        }
        out->dashUnit = static_cast<uint16_t>(unit);
        uint64_t s = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t v = static_cast<uint32_t>((e[i] * uint64_t{32} / g) & 0xFF);
            e[i] = v ? v : 1;
            s += e[i];
        }
        if (s > 32) return refuse;
        for (uint64_t i = 0; i < n && s < 32; ++i, ++s) e[i] += 1;
        uint32_t others = 0;
        for (uint64_t i = 0; i + 1 < n; ++i) others += e[i];
        e[n - 1] = (32 - others) & 0xFF;
        g = 32;
    }

    // A short pattern is repeated to fill the 32 units, the remainder spread.
    uint64_t rep = 32 / g;
    int64_t rest = static_cast<int64_t>(32 % g);
    if (rep > 1) {
        uint64_t count = 0;
        PoolWords repeated(pdev->pool, __builtin_mul_overflow(n, rep, &count) ? UINT64_MAX : count + 1);
        if (uint32_t* r = repeated.get()) {
            for (uint64_t k = 0; k < rep; ++k) memcpy(r + k * n, e, n * sizeof *e);
            n = count;
            const uint64_t each = static_cast<uint64_t>(rest) / n, extra = static_cast<uint64_t>(rest) % n;
            for (uint64_t i = 0; i < n; ++i) r[i] += static_cast<uint32_t>(each + (i < extra ? 1 : 0));
            rep = 1;
            rest = 0;
            words.Swap(repeated);
            e = words.get();
        }
    }
    out->dashMask = BuildMask(e, n, rep, rest);
    return 1;
}

}  // namespace

int32_t GrXformScale(XFORMOBJ* xform) {
    if (!xform) return -1;
    XFORML m{};
    const ULONG kind = XFORMOBJ_iGetXform(xform, &m);
    if (kind == GX_IDENTITY || kind == DDI_ERROR) return -1;
    return static_cast<int32_t>((AxisScale(m.eM11) + AxisScale(m.eM22)) / 2);
}

// A geometric width is the float it is; below 1 it is one pixel. A dashed line
// wider than one pixel is left to the engine.
int GrConvertLineAttributes(Pdev* pdev, const LINEATTRS* la, uint32_t penColour, XFORMOBJ* xform, LineState* out,
                            uint16_t* geometricOut) {
    *out = LineState{};
    out->dashMask = kSolid;
    out->colour = penColour;
    const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
    if (geometricOut) *geometricOut = geometric ? 1 : 0;

    int32_t factor = -1;
    int64_t width = 1;
    if (geometric) {
        width = Truncate(la->elWidth.e);
        if (width < 1) {
            width = 1;
        } else {
            factor = GrXformScale(xform);
            if (factor == 0) return 0;
            if (factor > 0) width = (width * factor) >> 8;
            if (width == 0) width = 1;
        }
        out->join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
        out->cap = la->iEndCap == ENDCAP_SQUARE ? 2 : la->iEndCap == ENDCAP_BUTT ? 1 : 0;
    }
    out->width = static_cast<uint16_t>(width > kMaxWidth ? kMaxWidth : width);

    const bool styled = (la->fl & (LA_GEOMETRIC | LA_STYLED)) != 0;
    if (styled) {
        float miter = la->eMiterLimit;
        if (!(miter >= 1.0f)) miter = 1.0f;
        if (miter > 32767.0f) miter = 32767.0f;
        out->miterLimit = static_cast<int32_t>(miter * 256.0f);
    } else {
        out->miterLimit = 2560;
    }
    if (!styled || !la->pstyle || la->cstyle == 0) return 1;
    if (out->width != 1) return 0;
    return ConvertDash(pdev, la, geometric, factor, out);
}

// Each group of line state goes out when it differs from what the page holds.
int GrEmitLineAttributes(Pdev* pdev, const LineState* line) {
    GrDrawCache& c = pdev->drawCache;
    OutputStream* s = &pdev->stream;
    const auto unit = static_cast<uint8_t>(line->dashUnit);
    const auto phase = static_cast<uint8_t>(line->dashPhase);
    const auto cap = static_cast<uint8_t>(line->cap);
    const auto join = static_cast<uint8_t>(line->join);
    const auto miter = static_cast<uint32_t>(line->miterLimit);
    const bool all = !c.lineValid;

    if (all || c.lineWidth != line->width || c.dashMask != line->dashMask || c.dashUnit != line->dashUnit) {
        if (!GrRecLineStyle(s, line->width, line->dashMask, unit)) return 0;
        if (!all) c.lineWidth = line->width, c.dashMask = line->dashMask, c.dashUnit = line->dashUnit;
    }
    if (all || c.dashPhase != phase) {
        if (!GrRecDashPhase(s, phase)) return 0;
        if (!all) c.dashPhase = phase;
    }
    if (all || c.cap != cap) {
        if (!GrRecLineCap(s, cap)) return 0;
        if (!all) c.cap = cap;
    }
    if (all || c.join != join || static_cast<uint32_t>(c.miterLimit) != miter) {
        if (!GrRecLineJoin(s, join, miter)) return 0;
        if (!all) c.join = join, c.miterLimit = line->miterLimit;
    }
    if (all) {
        c.lineWidth = line->width;
        c.dashMask = line->dashMask;
        c.dashUnit = line->dashUnit;
        c.dashPhase = phase;
        c.cap = cap;
        c.join = join;
        c.miterLimit = line->miterLimit;
        c.lineValid = 1;
    }
    return 1;
}
