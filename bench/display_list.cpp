// Display-list writing: a page of 10,000 mixed records (colours, state, paths,
// rectangles, text, a few images) per iteration, and the flush of such a page
// to a consumer that discards, beside memcpy of the same bytes. The flush frees
// the page's pool blocks; on glibc its figure depends on whether free() gives
// the memory back to the system each time (GLIBC_TUNABLES
// glibc.malloc.trim_threshold).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/gr_pdev.h"

namespace {

BOOL Discard(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
    benchmark::DoNotOptimize(data);
    *written = size;
    return TRUE;
}

struct Page {
    std::unique_ptr<Pdev> pdev{new Pdev{}};
    std::vector<uint8_t> image = std::vector<uint8_t>(64 * 3 * 64, 0x5A);
    Page() {
        pdev->pool = GrPoolCreate();
        pdev->stream.owner = pdev.get();
        pdev->stream.consumer = reinterpret_cast<HMODULE>(1);
        pdev->stream.write = Discard;
        pdev->colourDevice = 1;
        pdev->colourJob = 2;
        GrStreamReset(&pdev->stream);
    }
    ~Page() { GrPoolDestroy(pdev->pool); }

    // A path of one figure with four lines, reserved generously and trimmed
    // as the path writers do.
    static bool Path(OutputStream* s, int i) {
        auto* at = static_cast<uint8_t*>(GrReserveRecord(s, 2 * 40 + 40));
        if (!at) return false;
        auto* w = reinterpret_cast<int32_t*>(at);
        at[0] = 0x12, at[1] = 0, at[2] = 1, at[3] = 0;
        w[2] = i, w[3] = i, w[4] = i + 10, w[5] = i + 10;
        w[6] = 15;
        w[7] = 4, w[8] = i * 16, w[9] = i * 16;
        int32_t* seg = w + 10;
        for (int k = 0; k < 4; ++k, seg += 3) seg[0] = 0, seg[1] = (i + k) * 16, seg[2] = (i + 2 * k) * 16;
        w[1] = static_cast<int32_t>(reinterpret_cast<uint8_t*>(seg) - at);
        GrTrimRecord(s, seg);
        return true;
    }

    // 10,000 records: per 100, 30 colours, 20 state, 20 paths, 20 rectangles,
    // 9 text strings and, every 1,000 records, one 64 x 64 colour image.
    size_t Write() {
        OutputStream* s = &pdev->stream;
        const uint16_t chars[12] = {'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
        const int16_t advances[12] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0};
        DrawColourState c{};
        c.backgroundMode = 1;
        size_t records = 0;
        if (!GrRecPageBegin(s, 4800, 6600, 600, 600)) return 0;
        for (int i = 0; records < 10000; ++i) {
            const int k = i % 100;
            const RECTL r{i, i, i + 20, i + 30};
            bool ok = true;
            if (i % 1000 == 999) {
                GrImage im{};
                im.width = im.height = 64;
                im.pixels = im.rows = 64;
                im.flags = 4;
                im.bits = image.data();
                ok = GrWriteImage(s, &im) != nullptr;
            } else if (k < 30) {
                c.firstColour = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
                c.backgroundMode = (k & 1) ? 2 : 1;
                ok = GrRecColours(s, &c) != nullptr;
            } else if (k < 50) {
                ok = (k & 1 ? GrRecRop(s, 0xCC) : GrRecLineStyle(s, 3, 0xFFFFFFFF, 0)) != nullptr;
            } else if (k < 70) {
                ok = Path(s, i);
            } else if (k < 90) {
                ok = GrRecRectangle(s, &r, nullptr, 1) != nullptr;
            } else {
                ok = GrRecTextString(s, &r, i, i, chars, advances, 12, 12) != nullptr;
            }
            if (!ok) return 0;
            ++records;
        }
        return GrRecPageEnd(s) ? records + 2 : 0;
    }
};

void BM_RecordWriting(benchmark::State& state) {
    Page page;
    size_t records = 0, bytes = 0;
    for (auto _ : state) {
        records += page.Write();
        for (const DisplayListBlock* b = page.pdev->stream.head; b; b = b->next) {
            bytes += static_cast<size_t>(b->write - reinterpret_cast<const uint8_t*>(b + 1));
        }
        // The chain is dropped unwritten: only the writing is measured.
        page.pdev->stream.write = nullptr;
        if (!GrFlushStream(&page.pdev->stream)) state.SkipWithError("flush failed");
        page.pdev->stream.write = Discard;
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["bytes/record"] = static_cast<double>(bytes) / static_cast<double>(records);
}
BENCHMARK(BM_RecordWriting)->Unit(benchmark::kMicrosecond);

void BM_FlushToDiscardingConsumer(benchmark::State& state) {
    Page page;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.Write();
        const size_t pending = page.pdev->stream.pending;
        state.ResumeTiming();
        if (!GrFlushStream(&page.pdev->stream)) state.SkipWithError("flush failed");
        bytes += pending;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FlushToDiscardingConsumer)->Unit(benchmark::kMicrosecond);

// The same number of bytes copied in 4096-byte pieces, as the flush hands them on.
void BM_MemcpyOfAPage(benchmark::State& state) {
    Page page;
    page.Write();
    const size_t size = page.pdev->stream.pending;
    std::vector<uint8_t> from(size, 1), to(kGrWritePiece);
    size_t bytes = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < size; at += kGrWritePiece) {
            memcpy(to.data(), from.data() + at, size - at < kGrWritePiece ? size - at : kGrWritePiece);
            benchmark::ClobberMemory();
        }
        bytes += size;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOfAPage)->Unit(benchmark::kMicrosecond);

}  // namespace
