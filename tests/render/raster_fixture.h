// A PDEV of the demo printer in vector mode with its device surface, its stream
// bound to a recording consumer, and the engine's device pointing at it, so that
// the raster entries can be called through the DRVFN table and their records
// read back.
#pragma once

#include <cstring>

#include "tests/render/pdev_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/ddikit.h"
#include "streamreader/vdlx_stream.h"

namespace rtest {

// Drives the raster entries of a PDEV in vector mode and gives back the records they wrote. SetUp
// registers the PDEV with the engine's device before it creates, associates and locks a surface,
// then points the stream at consumer_. BitBlt, CopyBits and StretchBlt call the entries on that
// locked surface, and Records flushes the stream, strips the frames and decodes what is left.
// TearDown cuts the stream off first and releases the surface before the base class takes down the
// PDEV.
class RasterTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        pdev_ = Enable().pdev;
        ASSERT_NE(pdev_, nullptr);
        pdev_->banded = 0;
        pdev_->skipDrawing = 0;
        pdev_->colourDevice = 1;  // colour output: 24-bit images stay in colour
        pdev_->colourJob = 2;
        plat::eng::Device dev;
        dev.dhpdev = pdev_;
        dev.realizeBrush = Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
        ASSERT_TRUE(plat::eng::SetDevice(device_, dev));
        // The PDEV is the surface's handle as well as the device's, so both lead an entry to the
        // same state.
        surface_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev_), SIZEL{1000, 800}, BMF_24BPP);
        ASSERT_NE(surface_, nullptr);
        ASSERT_TRUE(EngAssociateSurface(surface_, device_, 0));
        target_ = EngLockSurface(surface_);
        pdev_->surface = surface_;
        OutputStream* s = &pdev_->stream;
        s->consumer = reinterpret_cast<HMODULE>(&consumer_);
        s->spool = &consumer_;
        s->write = &Consumer::Write;
        // Comes last, so that the engine calls of this setup are not in the log a test reads.
        plat::eng::ClearCalls();
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, so each member may still be null
        // here.
        if (pdev_) {
            pdev_->stream.consumer = nullptr;
            pdev_->stream.write = nullptr;
        }
        if (target_) EngUnlockSurface(target_);
        if (surface_) EngDeleteSurface(surface_);
        PdevTest::TearDown();
    }

    // Every record written since the last call.
    std::vector<vdlxstream::Record> Records() {
        EXPECT_TRUE(GrFlushStream(&pdev_->stream));
        std::vector<uint8_t> payload;
        std::vector<vdlxstream::Piece> pieces;
        const std::vector<uint8_t>& in = consumer_.bytes;
        // A frame is 8 bytes, with 245 first and the payload length in bytes 4 to 7, low byte
        // first. A length of 24 at offset 0 puts the next frame at 32.
        for (size_t at = 0; at + 8 <= in.size();) {
            const uint32_t n = in[at + 4] | in[at + 5] << 8 | in[at + 6] << 16 | static_cast<uint32_t>(in[at + 7]) << 24;
            EXPECT_EQ(in[at], 245);
            // Taken before the payload grows: after a first frame of 24 bytes the second piece is
            // {24, 32}.
            pieces.push_back(vdlxstream::Piece{payload.size(), at});
            payload.insert(payload.end(), in.begin() + static_cast<ptrdiff_t>(at + 8),
                           in.begin() + static_cast<ptrdiff_t>(at + 8 + n));
            at += 8 + n;
        }
        // Emptied so that the next call starts at a frame header and returns new records only.
        consumer_.bytes.clear();
        std::vector<vdlxstream::Record> out;
        vdlxstream::Error error;
        EXPECT_TRUE(vdlxstream::DecodeRecords(payload, pieces, &out, &error)) << error.offset << ": " << error.message;
        return out;
    }
    // The records of the given opcodes, in order.
    static std::vector<vdlxstream::Record> Only(const std::vector<vdlxstream::Record>& all,
                                                std::initializer_list<uint8_t> ops) {
        std::vector<vdlxstream::Record> out;
        for (const auto& r : all)
            for (uint8_t op : ops)
                if (r.op == op) out.push_back(r);
        return out;
    }

    BOOL BitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL rect, POINTL srcPoint,
                POINTL maskPoint, BRUSHOBJ* brush, ROP4 rop4) {
        // A point is passed only together with its surface; the brush origin is always null.
        return Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(target_, src, mask, clip, xlate, &rect, src ? &srcPoint : nullptr,
                                                  mask ? &maskPoint : nullptr, brush, nullptr, rop4);
    }
    BOOL CopyBits(SURFOBJ* src, XLATEOBJ* xlate, RECTL rect, POINTL srcPoint) {
        return Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(target_, src, nullptr, xlate, &rect, &srcPoint);
    }
    BOOL StretchBlt(SURFOBJ* src, XLATEOBJ* xlate, RECTL rect, RECTL srcRect, CLIPOBJ* clip = nullptr) {
        // Mask, colour adjustment and halftone origin are null, and the mode is fixed at
        // COLORONCOLOR.
        return Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(target_, src, nullptr, clip, xlate, nullptr, nullptr, &rect,
                                                          &srcRect, nullptr, COLORONCOLOR);
    }

    Pdev* pdev_ = nullptr;
    HSURF surface_ = nullptr;
    SURFOBJ* target_ = nullptr;
    Consumer consumer_;
};

}  // namespace rtest
