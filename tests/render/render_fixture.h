// A PDEV with its pool and stream, bound to a consumer that records every
// write call, for the display-list writer and record tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/testing.h"
#include "render/gr_pdev.h"
#include "streamreader/vdlx_stream.h"

namespace rtest {

// The stream consumer's write entry, recording the size of each call and the
// bytes; it can be told to write short once a number of calls went through.
struct Consumer {
    std::vector<uint32_t> calls;
    std::vector<uint8_t> bytes;
    int shortAfter = -1;  // calls that succeed before one writes one byte less
    bool refuse = false;  // answer FALSE

    static BOOL Write(HANDLE spool, LPVOID data, DWORD size, LPDWORD written) {
        auto* self = static_cast<Consumer*>(spool);
        self->calls.push_back(size);
        const auto* p = static_cast<const uint8_t*>(data);
        self->bytes.insert(self->bytes.end(), p, p + size);
        *written = size;
        if (self->shortAfter == 0) *written = size - 1;
        if (self->shortAfter >= 0) --self->shortAfter;
        return self->refuse ? FALSE : TRUE;
    }
};

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        plattest::FailAllocationAfter(0);
        plat::eng::RecordCalls(plat::eng::kCallLogLimit);  // tests read the engine's call log
        pdev_.reset(new Pdev{});
        pdev_->pool = GrPoolCreate();
        ASSERT_NE(pdev_->pool, nullptr);
        pdev_->stream.owner = pdev_.get();
        GrStreamReset(s());
        Bind();
    }
    void TearDown() override {
        plattest::FailAllocationAfter(0);
        plat::eng::RecordCalls(0);
        GrPoolDestroy(pdev_->pool);
    }

    OutputStream* s() { return &pdev_->stream; }
    void Bind() {
        s()->consumer = reinterpret_cast<HMODULE>(&consumer_);
        s()->spool = &consumer_;
        s()->write = &Consumer::Write;
    }
    void Unbind() {
        s()->consumer = nullptr;
        s()->write = nullptr;
    }
    // Blocks in the pool, head cell aside.
    size_t PoolBlocks() const {
        size_t n = 0;
        for (auto* b = reinterpret_cast<void**>(pdev_->pool->first); b; b = static_cast<void**>(*b)) ++n;
        return n;
    }
    // Records written through a page frame, flushed and read back.
    template <class Fn>
    vdlxstream::Page ReadBack(Fn draw) {
        EXPECT_TRUE(GrFlushStream(s()));  // records of the test before the page
        consumer_.bytes.clear();
        EXPECT_TRUE(GrWritePageHeader(s(), nullptr));
        EXPECT_NE(GrRecPageBegin(s(), 100, 80, 600, 600), nullptr);
        draw();
        EXPECT_NE(GrRecPageEnd(s()), nullptr);
        EXPECT_TRUE(GrFlushStream(s()));
        EXPECT_TRUE(GrWritePageTrailer(s(), nullptr));
        vdlxstream::Stream stream;
        vdlxstream::Error error;
        EXPECT_TRUE(vdlxstream::Decode(consumer_.bytes, &stream, &error)) << error.offset << ": " << error.message;
        if (stream.pages.size() != 1) return {};
        return stream.pages[0];
    }
    // The one record between page begin and page end.
    template <class Fn>
    vdlxstream::Record One(Fn draw) {
        vdlxstream::Page page = ReadBack(draw);
        EXPECT_EQ(page.records.size(), 3u);
        return page.records.size() == 3 ? page.records[1] : vdlxstream::Record{};
    }

    std::unique_ptr<Pdev> pdev_;
    Consumer consumer_;
};

inline std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

}  // namespace rtest
