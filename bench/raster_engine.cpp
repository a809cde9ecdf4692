// The engine's raster services on a band-sized and a page-sized bitmap: an A4
// page at 600 dpi (4960 x 7016 pixels) in 1 and 24 bits a pixel, copied,
// converted and stretched, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/win32_ddi.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 7016;

// An engine bitmap of the page's size, filled with a pattern.
struct Page {
    HBITMAP handle = nullptr;
    SURFOBJ* so = nullptr;
    Page(ULONG format, LONG width = kWidth, LONG height = kHeight) {
        handle = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(handle);
        auto* bytes = static_cast<BYTE*>(so->pvBits);
        for (ULONG i = 0; i < so->cjBits; ++i) bytes[i] = BYTE(i * 131 + (i >> 9));
    }
    ~Page() {
        EngUnlockSurface(so);
        EngDeleteSurface(handle);
    }
    size_t bytes() const { return so->cjBits; }
};

ULONG FormatOf(int64_t bits) { return bits == 1 ? BMF_1BPP : BMF_24BPP; }

void BM_Memcpy(benchmark::State& state) {
    Page src(FormatOf(state.range(0))), dst(FormatOf(state.range(0)));
    for (auto _ : state) {
        std::memcpy(dst.so->pvBits, src.so->pvBits, dst.bytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.bytes()));
}

// range(1): the page's left edge (an odd edge shifts 1-bit rows); range(2): the
// ROP4, SRCCOPY or SRCINVERT (which reads the page too).
void BM_EngBitBlt(benchmark::State& state) {
    Page src(FormatOf(state.range(0))), dst(FormatOf(state.range(0)));
    RECTL r{LONG(state.range(1)), 0, kWidth, kHeight};
    POINTL at{0, 0};
    const ROP4 rop4 = ROP4(state.range(2));
    for (auto _ : state) {
        EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, rop4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.bytes()));
}

// range(0), range(1): the source's and the page's bits a pixel (32 into 24
// converts every pixel).
void BM_EngCopyBits(benchmark::State& state) {
    auto format = [](int64_t bits) { return bits == 32 ? ULONG(BMF_32BPP) : FormatOf(bits); };
    Page src(format(state.range(0))), dst(format(state.range(1)));
    RECTL r{0, 0, kWidth, kHeight};
    POINTL at{0, 0};
    for (auto _ : state) {
        EngCopyBits(dst.so, src.so, nullptr, nullptr, &r, &at);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.bytes()));
}

// range(1): 1 for the page from a page-sized source, 2 for a half-sized source
// doubled, 3 for the page mirrored.
void BM_EngStretchBlt(benchmark::State& state) {
    const int kind = int(state.range(1));
    const LONG sw = kind == 2 ? kWidth / 2 : kWidth, sh = kind == 2 ? kHeight / 2 : kHeight;
    Page src(FormatOf(state.range(0)), sw, sh), dst(FormatOf(state.range(0)));
    RECTL d = kind == 3 ? RECTL{kWidth, 0, 0, kHeight} : RECTL{0, 0, kWidth, kHeight};
    RECTL s{0, 0, sw, sh};
    for (auto _ : state) {
        EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.bytes()));
}

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngBitBlt)
    ->Args({1, 0, 0xCCCC})
    ->Args({1, 3, 0xCCCC})
    ->Args({1, 0, 0x6666})
    ->Args({24, 0, 0xCCCC})
    ->Args({24, 0, 0x6666})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngCopyBits)->Args({1, 1})->Args({24, 24})->Args({32, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngStretchBlt)
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({24, 1})
    ->Args({24, 2})
    ->Args({24, 3})
    ->Unit(benchmark::kMillisecond);
