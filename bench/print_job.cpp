// A whole banded print job through the real graphics module and stream
// consumer: 20 pages of text and a picture each at 600 dpi, drawn through the
// host's drawing front end as an application would, to a VDLX file. Reports
// pages per second and bytes per page. With VDLX_BENCH_PS=FILE it also writes
// the same document as PostScript with its picture in FILE.rgb, for a raster
// peer to print (print_peer.sh).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/print_machine.h"
#include "host/print/print_dc.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

namespace hp = host::print;

constexpr int kPages = 20;
constexpr int kLines = 60;
constexpr int kPictureWidth = 1200, kPictureHeight = 800;  // 2 x 1.33 inches at 600 dpi

// The line of text of a page: printable ASCII of a report.
std::string LineText(int page, int line) {
    char buf[96];
    snprintf(buf, sizeof buf, "Page %02d line %02d: quarterly figures 1234.56 7890.12 and the remarks on them", page,
             line);
    return buf;
}

// A colour picture: gradients and a checker, 24 bits, bottom-up rows.
hp::Image Picture() {
    hp::Image im;
    im.header.biSize = sizeof im.header;
    im.header.biWidth = kPictureWidth;
    im.header.biHeight = kPictureHeight;
    im.header.biPlanes = 1;
    im.header.biBitCount = 24;
    const size_t row = (size_t(kPictureWidth) * 3 + 3) & ~size_t(3);
    im.bits.resize(row * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            BYTE* p = &im.bits[size_t(y) * row + size_t(x) * 3];
            p[0] = BYTE(((x / 50) + (y / 50)) % 2 ? 220 : 40);
            p[1] = BYTE(255 * y / kPictureHeight);
            p[2] = BYTE(255 * x / kPictureWidth);
        }
    return im;
}

// The demo printer in banded (qdmImagePrint) and monochrome (dmColor,
// qdmColorProcess) mode, as the raster peer prints.
class Machine : public benchkit::PrintMachine {
public:
    Machine() : PrintMachine({{174, 1}, {15, 1}, {175, 1}}) {}
};

// The document as an application draws it; false when the driver refused.
bool PrintDocument(const Machine& m, const hp::Image& picture, const std::u16string& output) {
    HDC dc = m.StartJob(u"Bench", output);
    if (!dc) return false;
    const int dpi = hp::GetDeviceCaps(dc, LOGPIXELSY), width = hp::GetDeviceCaps(dc, HORZRES);
    const int em = dpi * 10 / 72, line = em * 6 / 5, margin = dpi / 3;
    const LOGFONTW font = benchkit::TextFont(em);
    bool ok = true;
    const std::vector<BYTE> info = hp::InfoOf(picture);
    for (int page = 1; ok && page <= kPages; ++page) {
        ok = hp::StartPage(dc) > 0;
        hp::SelectFont(dc, font);
        hp::SetBkMode(dc, TRANSPARENT);
        for (int l = 0; ok && l < kLines; ++l) {
            const std::string text = LineText(page, l);
            const std::u16string wide(text.begin(), text.end());
            hp::TextOutW(dc, margin, margin + l * line, wide.c_str(), int(wide.size()));
        }
        const int top = margin + kLines * line + line;
        hp::StretchDIBits(dc, (width - kPictureWidth) / 2, top, kPictureWidth, kPictureHeight, 0, 0, kPictureWidth,
                          kPictureHeight, picture.bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS, SRCCOPY);
        ok = ok && hp::EndPage(dc) > 0;
    }
    ok = ok && hp::EndDoc(dc) > 0;
    hp::DeleteDC(dc);
    return ok;
}

// The same document as PostScript at the same places (points, 72 a inch). The
// picture's pixels, as compact as the driver gets them, are a file of their own
// beside it (PATH.rgb: red, green, blue, bottom row first) that each page reads.
void WritePostScript(const std::string& path, const hp::Image& picture) {
    const std::string rgbPath = path + ".rgb";
    {
        std::ofstream rgb(rgbPath, std::ios::binary);
        const size_t row = (size_t(kPictureWidth) * 3 + 3) & ~size_t(3);
        std::string out;
        for (int y = 0; y < kPictureHeight; ++y) {
            const BYTE* r = &picture.bits[size_t(y) * row];
            for (int x = 0; x < kPictureWidth; ++x)
                for (int c : {2, 1, 0}) out.push_back(char(r[x * 3 + c]));
        }
        rgb << out;
    }
    std::ofstream ps(path, std::ios::binary);
    const double margin = 24, line = 12;
    ps << "%!PS-Adobe-3.0\n%%Pages: " << kPages << "\n%%EndComments\n";
    for (int page = 1; page <= kPages; ++page) {
        ps << "%%Page: " << page << " " << page << "\n/Courier findfont 10 scalefont setfont\n";
        for (int l = 0; l < kLines; ++l)
            ps << margin << " " << (842 - margin - 10 - l * line) << " moveto (" << LineText(page, l) << ") show\n";
        const double w = kPictureWidth * 72.0 / 600, h = kPictureHeight * 72.0 / 600;
        const double top = 842 - (margin + kLines * line + line);
        ps << "gsave " << (595 - w) / 2 << " " << (top - h) << " translate " << w << " " << h << " scale\n"
           << kPictureWidth << " " << kPictureHeight << " 8 [" << kPictureWidth << " 0 0 " << kPictureHeight
           << " 0 0] (" << rgbPath << ") (r) file false 3 colorimage\n";
        ps << "grestore showpage\n";
    }
    ps << "%%EOF\n";
}

void BM_BandedJob20Pages(benchmark::State& state) {
    Machine m;
    const hp::Image picture = Picture();
    if (const char* ps = getenv("VDLX_BENCH_PS")) WritePostScript(ps, picture);
    const std::u16string output = u"C:\\bench\\job.vdlx";
    uint64_t bytes = 0;
    if (!m.Run(state, output, [&] { return PrintDocument(m, picture, output); }, &bytes)) return;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPages);
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(bytes) / kPages;
}
BENCHMARK(BM_BandedJob20Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
