// A test PDEV for the drawing calls: the stream fixture's PDEV with its guards,
// a 600 dpi resolution, a clip cache and a device surface, and the engine's
// objects from the kit; records are read back through the stream reader.
#pragma once

#include <cstring>
#include <vector>

#include "render/gr_draw.h"
#include "tests/render/render_fixture.h"
#include "tests/support/ddikit.h"

namespace rtest {

// A two-colour 32 x 32 brush as the module's brush realisation makes it: the
// record header followed by 4 bytes a row; the rows read 0xAA, 0x55, ...
inline BOOL APIENTRY RealizeTwoColour(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ* xlate, ULONG) {
    constexpr size_t kBits = 32 * 4;
    auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(RealizedBrush) + kBits));
    if (!rb) return FALSE;
    auto* bits = reinterpret_cast<uint8_t*>(rb + 1);
    for (size_t i = 0; i < kBits; ++i) bits[i] = (i / 4) % 2 ? 0x55 : 0xAA;
    rb->kind = 2;
    rb->bitsPerPixel = 1;
    rb->patternSize = 32;
    rb->foreground = xlate && xlate->pulXlate ? xlate->pulXlate[1] : 0;
    rb->background = xlate && xlate->pulXlate ? xlate->pulXlate[0] : 0xFFFFFF;
    rb->bits = bits;
    return TRUE;
}

// A 32 x 32 colour pattern of 24 bits a pixel, every byte its offset's low byte.
inline BOOL APIENTRY RealizeColourPattern(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    constexpr size_t kBits = 32 * 96;
    auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(RealizedBrush) + kBits));
    if (!rb) return FALSE;
    auto* bits = reinterpret_cast<uint8_t*>(rb + 1);
    for (size_t i = 0; i < kBits; ++i) bits[i] = static_cast<uint8_t>(i);
    rb->kind = 3;
    rb->bitsPerPixel = 24;
    rb->patternSize = 32;
    rb->foreground = 0x00000000;
    rb->background = 0x00FFFFFF;
    rb->bits = bits;
    return TRUE;
}

// A style array of floats, as geometric lines carry it.
inline std::vector<FLOAT_LONG> FloatStyle(const std::vector<float>& values) {
    std::vector<FLOAT_LONG> style;
    for (float v : values) {
        FLOAT_LONG fl{};
        fl.e = v;
        style.push_back(fl);
    }
    return style;
}

// A geometric line styled with `style`, which the caller keeps.
inline LINEATTRS StyledGeometricLine(float width, std::vector<FLOAT_LONG>* style, FLONG extra = 0) {
    LINEATTRS la = ddikit::GeometricLine(width);
    la.fl |= LA_STYLED | extra;
    la.cstyle = static_cast<ULONG>(style->size());
    la.pstyle = style->data();
    return la;
}

inline BOOL APIENTRY RealizeNothing(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }

class DrawTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        pdev_->guard = pdev_->guardEnd = kGrPdevGuard;
        pdev_->resolution = 600;
        ASSERT_TRUE(GrClipCacheCreate(pdev()));
        surface_.dhpdev = pdev();
        surface_.sizlBitmap = SIZEL{100, 80};
    }

    Pdev* pdev() { return pdev_.get(); }
    SURFOBJ* so() { return &surface_; }

    // The records a drawing step writes, page frame left out.
    template <class Fn>
    std::vector<vdlxstream::Record> Records(Fn draw) {
        vdlxstream::Page page = ReadBack(draw);
        if (page.records.size() < 2) return {};
        return std::vector<vdlxstream::Record>(page.records.begin() + 1, page.records.end() - 1);
    }
    static std::vector<uint8_t> Ops(const std::vector<vdlxstream::Record>& records) {
        std::vector<uint8_t> ops;
        for (const auto& r : records) ops.push_back(r.op);
        return ops;
    }
    // Leaves `room` bytes in the current block, so that the next record of that
    // size needs a new block from the pool.
    void LeaveRoom(uint32_t room) {
        DisplayListBlock* b = s()->current;
        const auto left = static_cast<uint32_t>(b->end - b->write);
        if (left > room) {
            ASSERT_NE(GrReserveRecord(s(), left - room), nullptr);
        }
    }

    static ddikit::Path Triangle(LONG x, LONG y, bool closed = true) {
        ddikit::FigureBuilder f(x, y);
        f.Lines({{x + 10, y}, {x, y + 10}});
        if (closed) f.Close();
        return ddikit::MakePath({f.Done()});
    }

    SURFOBJ surface_{};
};

}  // namespace rtest
